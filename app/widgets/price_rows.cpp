#include "app/widgets/price_rows.h"

#include <QRegularExpression>
#include <QUuid>

namespace kestrio::price_rows {
namespace {

QString priceRowsTextOf(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key) || row[key].is_null()) return {};
  const Json& v = row[key];
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

double priceOf(const Json& row) {
  if (!row.is_object() || !row.contains("price")) return 0.0;
  const Json& v = row["price"];
  if (v.is_number()) return v.get<double>();
  if (v.is_null()) return 0.0;
  return readPrice(v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump()));
}

bool prefixOf(const Json& row) {
  if (!row.is_object() || !row.contains("prefix") || !row["prefix"].is_boolean()) return true;
  return row["prefix"].get<bool>();
}

}  // namespace

double readPrice(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(d) ? d : 0.0;
}

Json sanitize(const Json& row) {
  Json out = row.is_object() ? row : Json::object();
  out["size"] = priceRowsTextOf(row, "size").toStdString();
  out["price"] = priceOf(row);
  out["lan2"] = priceRowsTextOf(row, "lan2").toStdString();
  out["prefix"] = prefixOf(row);
  return out;
}

bool rowEqual(const Json& a, const Json& b) {
  return priceRowsTextOf(a, "size") == priceRowsTextOf(b, "size") && priceOf(a) == priceOf(b) && priceRowsTextOf(a, "lan2") == priceRowsTextOf(b, "lan2") &&
         prefixOf(a) == prefixOf(b);
}

QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Json ensureUid(const Json& row) {
  if (row.is_object() && row.contains("id")) return row;
  Json out = row.is_object() ? row : Json::object();
  out["id"] = newUid().toStdString();
  return out;
}

Json emptyRow() {
  Json row = Json::object();
  row["size"] = "M";
  row["price"] = 0.0;
  row["lan2"] = "";
  row["prefix"] = true;
  row["id"] = newUid().toStdString();
  return row;
}

QString numToText(const Json& value) {
  double d = 0.0;
  if (value.is_number())
    d = value.get<double>();
  else if (value.is_string())
    d = readPrice(QString::fromStdString(value.get<std::string>()));
  return QString::number(d, 'f', 2);
}

bool headerDirty(const std::optional<QString>& unitPrice, const std::optional<QString>& originalUnitPrice,
                 const Json& rows, const Json& originalRows) {
  if (originalUnitPrice && unitPrice != originalUnitPrice) return true;
  const std::size_t n = rows.is_array() ? rows.size() : 0;
  const std::size_t m = originalRows.is_array() ? originalRows.size() : 0;
  if (n != m) return true;
  for (std::size_t i = 0; i < n; ++i)
    if (!rowEqual(sanitize(rows[i]), sanitize(originalRows[i]))) return true;
  return false;
}

bool rowDirty(const Json& rows, const Json& originalRows, std::size_t i) {
  if (!originalRows.is_array() || i >= originalRows.size() || !rows.is_array() || i >= rows.size()) return false;
  return !rowEqual(sanitize(rows[i]), sanitize(originalRows[i]));
}

bool acceptsTwoDecimals(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}$"));
  return text.isEmpty() || pattern.match(text).hasMatch();
}

}  // namespace kestrio::price_rows
