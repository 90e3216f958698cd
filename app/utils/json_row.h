#pragma once
// A read-only typed view over one backend row (organisations, stores, members, ...).
#include <cstdint>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class JsonRow {
 public:
  // Keeps a copy of the row; a value that is not a map gives an empty row.
  explicit JsonRow(Json row);

  // The value as T (double, std::int64_t, std::string, bool, Json), none when absent
  // or null. Numbers read as integers truncate toward zero, texts read numbers and
  // booleans in their text form; other mismatches throw JsonTypeError.
  template <typename T>
  std::optional<T> get(const std::string& key) const;

  std::optional<std::string> s(const std::string& key) const;
  std::optional<bool> b(const std::string& key) const;
  // The text, or a std::logic_error `Missing "key"`.
  std::string reqS(const std::string& key) const;
  std::string operator[](const std::string& key) const;

  const Json& toJson() const { return row_; }

 private:
  const Json* find(const std::string& key) const;
  Json row_;
};

template <>
std::optional<Json> JsonRow::get<Json>(const std::string& key) const;
template <>
std::optional<std::string> JsonRow::get<std::string>(const std::string& key) const;
template <>
std::optional<std::int64_t> JsonRow::get<std::int64_t>(const std::string& key) const;
template <>
std::optional<double> JsonRow::get<double>(const std::string& key) const;
template <>
std::optional<bool> JsonRow::get<bool>(const std::string& key) const;

}  // namespace kestrio
