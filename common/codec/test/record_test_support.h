#pragma once
// Helpers of the groups' wire-form tests: field lists of nulls, a record as the
// tagged value it travels as, and one row of a group's type table.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/codec/value.h"

namespace kestrio::codec::testing {

inline List nulls(std::size_t n) { return List(n, Value()); }

template <typename R>
Value tagged(const R& record) {
  return Value(std::make_shared<R>(record));
}

// A class's name, type byte and field count, and an empty record of it.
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

}  // namespace kestrio::codec::testing
