#include "app/apps/analytics/analytics_csv.h"

namespace kestrio::analytics {
namespace {

struct AnalyticsCsvCell {
  const char* column;
  const char* fallback;  // written for an absent or none value
};

constexpr AnalyticsCsvCell kAnalyticsCsvCells[] = {
    {"y_m_d", ""},     {"hour", ""},      {"order_kind", ""}, {"order_source", ""}, {"cat_id", ""},
    {"item_id", ""},   {"item_name", ""}, {"item_qty", "0"},  {"item_sales", "0"},  {"mod_id", ""},
    {"mod_name", ""},  {"mod_qty", "0"},  {"mod_sales", "0"}, {"order_count", "0"},
};

// A text as it came; a number in its JSON form (integers as digits, reals in the shortest
// form that reads back the same, with a decimal point). Every text cell is escaped: an id,
// kind or source holding a comma would otherwise shift the columns after it.
QString analyticsCsvCell(const Json& row, const AnalyticsCsvCell& cell) {
  if (!row.is_object()) return QString::fromLatin1(cell.fallback);
  auto it = row.find(cell.column);
  if (it == row.end() || it->is_null()) return QString::fromLatin1(cell.fallback);
  if (it->is_string()) return _csvEscape(QString::fromStdString(it->get_ref<const std::string&>()));
  if (it->is_number()) return QString::fromStdString(it->dump());
  return _csvEscape(QString::fromStdString(it->dump()));
}

}  // namespace

QString _csvEscape(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
      !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString analyticsCsv(const Json& rows) {
  QString out = QStringLiteral(
      "date,hour,order_kind,order_source,cat_id,item_id,item_name,item_qty,item_sales,mod_id,mod_name,mod_qty,"
      "mod_sales,order_count\n");
  if (!rows.is_array()) return out;
  QStringList cells;
  for (const Json& row : rows) {
    cells.clear();
    for (const AnalyticsCsvCell& cell : kAnalyticsCsvCells) cells << analyticsCsvCell(row, cell);
    out += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  return out;
}

QString _ymd(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QString analyticsCsvFileName(QDate start, QDate end) {
  return QStringLiteral("analytics_%1_%2.csv").arg(_ymd(start), _ymd(end));
}

}  // namespace kestrio::analytics
