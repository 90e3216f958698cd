#pragma once
// The analytics export: the item rollup rows as CSV text, one line per row under a
// header, each value as the backend delivered it.
#include <QDate>
#include <QString>

#include "kestrio/json.h"

namespace kestrio::analytics {

// A text holding a comma, a double quote, a line feed or a carriage return, between
// double quotes with the quotes inside doubled; any other text unchanged.
QString _csvEscape(const QString& text);
// The header and one line per row, in order, every line ending in "\n".
QString analyticsCsv(const Json& rows);
// "yyyy-MM-dd".
QString _ymd(QDate date);
// "analytics_<start>_<end>.csv".
QString analyticsCsvFileName(QDate start, QDate end);

}  // namespace kestrio::analytics
