/*
 * Turns store rows into what the selection page shows, without keeping any state. Cell values are
 * read through textOf, where a missing key or a row that is no object reads as blank instead of
 * throwing. filterStores lower-cases just the row side and expects a term that has already been
 * through searchTerm.
 */
#include "app/pages/stores/store_rows.h"

namespace kestrio::stores {

QString textOf(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  const auto it = row.find(key);
  if (it == row.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // Integers go before the general number test, which they pass too: as a double, 12345678 would
  // come out as 1.23457e+07.
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number()) return QString::number(it->get<double>());
  return {};
}

QStringList distinctOrgIds(const Json& rows) {
  QStringList ids;
  for (const Json& row : rows) {
    const QString id = textOf(row, "org_id");
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  return ids;
}

Json withOrgNames(Json rows, const QHash<QString, QString>& orgNames) {
  for (Json& row : rows) {
    const QString id = textOf(row, "org_id");
    if (id.isEmpty()) continue;
    const auto it = orgNames.constFind(id);
    if (it != orgNames.constEnd()) row["org_name"] = it->toStdString();
  }
  return rows;
}

QString searchTerm(const QString& fieldText) { return fieldText.trimmed().toLower(); }

Json filterStores(const Json& rows, const QString& term) {
  if (term.isEmpty()) return rows;
  Json kept = Json::array();
  for (const Json& row : rows) {
    if (textOf(row, "name").toLower().contains(term) || textOf(row, "org_name").toLower().contains(term)) {
      kept.push_back(row);
    }
  }
  return kept;
}

std::optional<QString> autoOpenStoreId(const Json& rows, bool suppressed) {
  if (suppressed || !rows.is_array() || rows.size() != 1) return std::nullopt;
  return textOf(rows.at(0), "id");
}

}  // namespace kestrio::stores
