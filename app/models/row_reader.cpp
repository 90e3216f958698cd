#include "app/models/row_reader.h"

namespace kestrio::rows {

std::optional<QString> text(const Json& row, const char* key) {
  if (!row.is_object()) return std::nullopt;
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> nonEmptyText(const Json& row, const char* key) {
  auto value = text(row, key);
  if (value && value->isEmpty()) return std::nullopt;
  return value;
}

}  // namespace kestrio::rows
