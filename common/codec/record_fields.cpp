#include "common/codec/record_fields.h"

namespace kestrio::codec::fields {

void requireCount(const List& list, std::size_t fieldCount, const char* className) {
  if (list.size() < fieldCount) {
    throw std::out_of_range(std::string(className) + " needs " + std::to_string(fieldCount) +
                            " fields, the message has " + std::to_string(list.size()));
  }
}

std::optional<std::string> text(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return v.as<std::string>();
}

std::optional<std::int64_t> integer(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return v.as<std::int64_t>();
}

std::optional<bool> flag(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return v.as<bool>();
}

std::optional<std::vector<std::optional<std::string>>> texts(const Value& v) {
  if (v.isNull()) return std::nullopt;
  std::vector<std::optional<std::string>> items;
  for (const Value& item : v.as<List>()) items.push_back(text(item));
  return items;
}

std::optional<std::int64_t> enumIndex(const Value& v, std::size_t count, const char* enumName) {
  if (v.isNull()) return std::nullopt;
  // The terminal library's enumerations travel as 32-bit numbers: the 64-bit form is a
  // value of another kind, whatever number it holds.
  if (v.isWideInteger()) throw TypeError("bad variant access");
  const std::int64_t index = v.as<std::int64_t>();
  if (index < 0 || static_cast<std::uint64_t>(index) >= count) {
    throw std::out_of_range(std::string(enumName) + " has no value " + std::to_string(index));
  }
  return index;
}

Value toValue(const std::optional<std::vector<std::optional<std::string>>>& v) {
  if (!v) return Value();
  List items;
  items.reserve(v->size());
  for (const std::optional<std::string>& item : *v) items.push_back(toValue(item));
  return Value(std::move(items));
}

}  // namespace kestrio::codec::fields
