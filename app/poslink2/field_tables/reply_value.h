#pragma once
// What a reply holds at the path an entry's kID names: a text or enumeration value
// (or nothing), a record, or a list of records.
#include <optional>
#include <vector>

#include "app/poslink2/field_tables/field_table.h"
#include "common/codec/value.h"

namespace kestrio::poslink {

struct ReplyValue {
  FieldValue value;                                      // texts, enumeration values, text lists
  codec::RecordPtr record;                               // a record on the path
  std::optional<std::vector<codec::RecordPtr>> records;  // a list of records
};

namespace reply {

inline ReplyValue text(const std::optional<std::string>& t) { return t ? ReplyValue{FieldValue(*t), {}, {}} : ReplyValue{}; }

template <typename E>
ReplyValue enumeration(const std::optional<E>& e) {
  return e ? ReplyValue{FieldValue(enumValueOf(*e)), {}, {}} : ReplyValue{};
}

inline ReplyValue texts(const std::optional<std::vector<std::string>>& items) {
  if (!items) return {};
  FieldList list;
  for (const std::string& item : *items) list.emplace_back(item);
  return ReplyValue{FieldValue(std::move(list)), {}, {}};
}

template <typename R>
ReplyValue record(const std::optional<R>& r) {
  return r ? ReplyValue{{}, std::make_shared<R>(*r), {}} : ReplyValue{};
}

// An absent item stays in its place as a null record, which a fill refuses.
template <typename R>
ReplyValue records(const std::optional<std::vector<std::optional<R>>>& items) {
  if (!items) return {};
  std::vector<codec::RecordPtr> list;
  for (const auto& item : *items) list.push_back(item ? std::make_shared<R>(*item) : nullptr);
  return ReplyValue{{}, {}, std::move(list)};
}

}  // namespace reply
}  // namespace kestrio::poslink
