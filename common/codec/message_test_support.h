#pragma once
// What the groups' message tests share: a field list of nulls, a record as the
// value that carries it, and one table of classes with their type bytes and field
// counts checked against a group's codec.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/codec/standard_codec.h"
#include "common/codec/value.h"

namespace kestrio::codec::testing {

inline List nulls(std::size_t n) { return List(n, Value()); }

template <typename R>
Value tagged(const R& record) {
  return Value(std::make_shared<R>(record));
}

struct ClassRow {
  const char* name;
  int typeByte;
  std::size_t fields;
  std::function<Value()> make;
};

template <typename R>
ClassRow row(const char* name, int typeByte, std::size_t fields) {
  return {name, typeByte, fields, [] { return tagged(R()); }};
}

// Each class, with every field absent, travels as its type byte and a list of one
// null per field, and reads back the same.
inline void expectTypeTable(const StandardCodec& codec, const std::vector<ClassRow>& rows) {
  for (const ClassRow& r : rows) {
    const Value value = r.make();
    EXPECT_STREQ(value.as<RecordPtr>()->className(), r.name);
    const Bytes bytes = codec.encodeMessage(value);
    ASSERT_EQ(bytes.size(), 3 + r.fields) << r.name;
    EXPECT_EQ(bytes[0], r.typeByte) << r.name;
    EXPECT_EQ(bytes[1], 12) << r.name;  // the field list
    EXPECT_EQ(bytes[2], r.fields) << r.name;
    EXPECT_EQ(codec.decodeMessage(bytes), value) << r.name;
  }
}

}  // namespace kestrio::codec::testing
