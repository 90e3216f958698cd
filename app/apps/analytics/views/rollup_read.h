#pragma once
// How the analytics tabs read one item rollup row (a JSON map from column to value): the
// same rules in every tab, so a value counts the same wherever it is shown.
#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::analytics {

// The rows of one load, shared read-only by the tabs; a new load is a new list object.
using RollupRows = std::shared_ptr<const Json>;

// The rows as a list (an empty one for none).
inline const Json& rollupList(const RollupRows& rows) {
  static const Json kEmpty = Json::array();
  return rows && rows->is_array() ? *rows : kEmpty;
}

// The column's value; null when the row has no such column.
inline const Json& rollupField(const Json& row, const char* column) {
  static const Json kNone;
  if (!row.is_object()) return kNone;
  auto it = row.find(column);
  return it == row.end() ? kNone : *it;
}

// An integer unchanged, another number truncated toward zero, a text holding an integer
// parsed (one with a decimal point, or anything else, is unreadable); none otherwise.
inline std::optional<std::int64_t> _asIntNull(const Json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (v.is_string()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(v.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// As _asIntNull, 0 when unreadable or absent.
inline std::int64_t _asInt(const Json& v) { return _asIntNull(v).value_or(0); }

// A number as a real number, a text parsed as one (unparsable gives 0); 0 otherwise.
inline double _asNum(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    bool ok = false;
    const double d = QString::fromStdString(v.get_ref<const std::string&>()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return 0;
}

// A key or label column as text: a text unchanged, a number or flag in its JSON form,
// `fallback` when absent or none.
inline QString rollupText(const Json& row, const char* column, const QString& fallback = QString()) {
  const Json& v = rollupField(row, column);
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  if (v.is_null()) return fallback;
  return QString::fromStdString(v.dump());
}

// A modifier row carries a non-empty mod_id; every other row is an item row.
inline bool isModifierRow(const Json& row) { return !rollupText(row, "mod_id").isEmpty(); }

}  // namespace kestrio::analytics
