/*
 * Reads single keys from loosely typed JSON and falls back to the caller's default when the value
 * cannot serve as the asked type. The specialisations share one lookup that treats a map that is
 * no object, a missing key and a null alike.
 */
#include "app/apps/admin/common/typed_setting.h"

#include <cmath>
#include <limits>

namespace kestrio::admin {
namespace {

const Json* typedSettingValue(const Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto found = map.find(std::string(key));
  if (found == map.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

template <>
int _get<int>(const Json& map, std::string_view key, int fallback) {
  const Json* value = typedSettingValue(map, key);
  if (!value) return fallback;
  if (value->is_number_integer()) {
    // Unsigned values are read as such: 18446744073709551615 taken as a signed 64-bit number would
    // become -1 and pass the range check below.
    const auto n = value->is_number_unsigned() ? static_cast<long double>(value->get<std::uint64_t>())
                                               : static_cast<long double>(value->get<std::int64_t>());
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) return fallback;
    return static_cast<int>(n);
  }
  if (value->is_number_float()) {
    const double truncated = std::trunc(value->get<double>());
    // Out of range for the field: the default rather than an undefined cast.
    if (!std::isfinite(truncated) || truncated > std::numeric_limits<int>::max() ||
        truncated < std::numeric_limits<int>::min())
      return fallback;
    return static_cast<int>(truncated);
  }
  if (value->is_string()) {
    bool ok = false;
    // Surrounding blanks are allowed, so " 45 " gives 45, while "2.5" and text beyond the int
    // range give the default.
    const int parsed = QString::fromStdString(value->get<std::string>()).trimmed().toInt(&ok, 10);
    return ok ? parsed : fallback;
  }
  return fallback;
}

template <>
bool _get<bool>(const Json& map, std::string_view key, bool fallback) {
  const Json* value = typedSettingValue(map, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

template <>
QString _get<QString>(const Json& map, std::string_view key, QString fallback) {
  const Json* value = typedSettingValue(map, key);
  if (!value) return fallback;
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  // Only non-text values are dumped, since dumping the text S1 would add quotation marks.
  return QString::fromStdString(value->dump());
}

Json dataCopy(const Json& data) { return data.is_object() ? data : Json::object(); }

}  // namespace kestrio::admin
