#pragma once
// Reading and writing one field of a terminal message by name, as a field-table
// value: the generated description of every message class (its fields in order,
// each with its kind, its enumeration or record class and two accessors) and the
// conversions between a member and a ReplyValue that the accessors are made of.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/poslink2/field_tables/field_table.h"
#include "app/poslink2/field_tables/reply_value.h"
#include "common/codec/value.h"

namespace kestrio::poslink {

enum class FieldAccess : std::uint8_t { Text, Integer, Flag, Enumeration, Record, Records, Texts };

struct MessageClass;

struct MessageField {
  const char* name;
  FieldAccess access;
  const codec::EnumerationInfo& (*enumeration)();  // Enumeration fields
  const MessageClass& (*target)();                 // Record and Records fields
  // The member as a reply value: a text, flag, number, enumeration value or list of
  // texts in `value`, a nested record in `record`, a record list in `records`.
  ReplyValue (*read)(const codec::Record& record);
  // Sets the member from a value of the same shape; nothing makes it absent.
  void (*write)(codec::Record& record, ReplyValue value);
};

struct MessageClass {
  const char* name;
  std::span<const MessageField> fields;
  std::shared_ptr<codec::Record> (*make)();

  const MessageField* field(std::string_view fieldName) const {
    for (const MessageField& f : fields) {
      if (fieldName == f.name) return &f;
    }
    return nullptr;
  }
};

// An absent item in a list of texts where a text is required.
class NullValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename R>
R requestAs(const std::shared_ptr<codec::Record>& record) {
  return std::move(static_cast<R&>(*record));
}

namespace access {

inline ReplyValue get(const std::optional<std::string>& v) { return reply::text(v); }
inline ReplyValue get(const std::optional<bool>& v) { return v ? ReplyValue{FieldValue(*v), {}, {}} : ReplyValue{}; }
inline ReplyValue get(const std::optional<std::int64_t>& v) {
  return v ? ReplyValue{FieldValue(*v), {}, {}} : ReplyValue{};
}
template <typename E>
  requires std::is_enum_v<E>
ReplyValue get(const std::optional<E>& v) {
  return reply::enumeration(v);
}
template <typename R>
  requires std::is_base_of_v<codec::Record, R>
ReplyValue get(const std::optional<R>& v) {
  return reply::record(v);
}
template <typename R>
  requires std::is_base_of_v<codec::Record, R>
ReplyValue get(const std::optional<std::vector<std::optional<R>>>& v) {
  return reply::records(v);
}
ReplyValue get(const std::optional<std::vector<std::string>>& v);
ReplyValue get(const std::optional<std::vector<std::optional<std::string>>>& v);

void put(std::optional<std::string>& member, ReplyValue v);
void put(std::optional<bool>& member, ReplyValue v);
void put(std::optional<std::int64_t>& member, ReplyValue v);
void put(std::optional<std::vector<std::string>>& member, ReplyValue v);
void put(std::optional<std::vector<std::optional<std::string>>>& member, ReplyValue v);

template <typename E>
  requires std::is_enum_v<E>
void put(std::optional<E>& member, ReplyValue v) {
  const auto* e = v.value.get<EnumValue>();
  member = e ? std::optional<E>(static_cast<E>(e->index)) : std::nullopt;
}

template <typename R>
  requires std::is_base_of_v<codec::Record, R>
void put(std::optional<R>& member, ReplyValue v) {
  const auto* r = dynamic_cast<const R*>(v.record.get());
  member = r ? std::optional<R>(*r) : std::nullopt;
}

template <typename R>
  requires std::is_base_of_v<codec::Record, R>
void put(std::optional<std::vector<std::optional<R>>>& member, ReplyValue v) {
  if (!v.records) {
    member.reset();
    return;
  }
  std::vector<std::optional<R>> items;
  items.reserve(v.records->size());
  for (const codec::RecordPtr& item : *v.records) {
    const auto* r = dynamic_cast<const R*>(item.get());
    items.push_back(r ? std::optional<R>(*r) : std::nullopt);
  }
  member = std::move(items);
}

}  // namespace access
}  // namespace kestrio::poslink
