#pragma once
// Percent-encoding of query parameters and storage paths. Every value goes through
// here, so "+" in a timestamp reaches the server as %2B and "&" cannot start a new parameter.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrio::supabase {

using QueryItems = QList<QPair<QString, QString>>;

QByteArray encodeQueryComponent(const QString& text);
// "a=1&b=x%2By"; empty for no items.
QByteArray encodeQuery(const QueryItems& items);
// One path segment (a table, a function, a bucket): "/" is encoded too.
QByteArray encodePathSegment(const QString& text);
// An object path: segments encoded, "/" kept; leading and trailing "/" removed and "//" collapsed.
QByteArray encodeObjectPath(const QString& path);
QString normaliseObjectPath(const QString& path);

}  // namespace kestrio::supabase
