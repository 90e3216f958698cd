#pragma once
// The pieces the generated record classes are made of: reading one element of a
// field list as its field's kind, and writing a field back as a value. Absent
// fields travel as null; enumerations as their index; nested records as their own
// field list; lists of records as record values, each with its type byte.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/codec/value.h"

namespace kestrio::codec::fields {

// A field list needs one element per field; more are ignored.
void requireCount(const List& list, std::size_t fieldCount, const char* className);

std::optional<std::string> text(const Value& v);
std::optional<std::int64_t> integer(const Value& v);
std::optional<bool> flag(const Value& v);
// A list of texts whose items may be null (an absent item).
std::optional<std::vector<std::optional<std::string>>> texts(const Value& v);
// The enumeration's index; an index outside [0, count) is an index error.
std::optional<std::int64_t> enumIndex(const Value& v, std::size_t count, const char* enumName);

template <typename E>
std::optional<E> enumeration(const Value& v, std::size_t count, const char* enumName) {
  const std::optional<std::int64_t> index = enumIndex(v, count, enumName);
  if (!index) return std::nullopt;
  return static_cast<E>(*index);
}

template <typename R>
std::optional<R> nested(const Value& v) {
  if (v.isNull()) return std::nullopt;
  return R::decode(v.as<List>());
}

template <typename R>
std::optional<std::vector<std::optional<R>>> records(const Value& v) {
  if (v.isNull()) return std::nullopt;
  std::vector<std::optional<R>> items;
  for (const Value& item : v.as<List>()) {
    if (item.isNull()) {
      items.emplace_back();
    } else {
      items.emplace_back(item.record<R>());
    }
  }
  return items;
}

inline Value toValue(const std::optional<std::string>& v) { return v ? Value(*v) : Value(); }
inline Value toValue(const std::optional<std::int64_t>& v) { return v ? Value(*v) : Value(); }
inline Value toValue(const std::optional<bool>& v) { return v ? Value(*v) : Value(); }
Value toValue(const std::optional<std::vector<std::optional<std::string>>>& v);

template <typename E>
Value enumValue(const std::optional<E>& v) {
  return v ? Value(static_cast<std::int64_t>(*v)) : Value();
}

template <typename R>
Value nestedValue(const std::optional<R>& v) {
  return v ? Value(v->encode()) : Value();
}

template <typename R>
Value recordsValue(const std::optional<std::vector<std::optional<R>>>& v) {
  if (!v) return Value();
  List items;
  items.reserve(v->size());
  for (const std::optional<R>& item : *v) {
    items.push_back(item ? Value(std::make_shared<R>(*item)) : Value());
  }
  return Value(std::move(items));
}

}  // namespace kestrio::codec::fields
