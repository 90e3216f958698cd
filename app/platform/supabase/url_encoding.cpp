/*
 * Turns text into percent-encoded bytes for the parts of a request URL. Query keys and values keep
 * a few punctuation marks readable, path segments do not, and object paths are split at "/" so
 * that each segment is encoded alone and the separators survive.
 */
#include "app/platform/supabase/url_encoding.h"

#include <QStringList>
#include <QUrl>

namespace kestrio::supabase {

QByteArray encodeQueryComponent(const QString& text) {
  // Sub-delimiters PostgREST's grammar uses stay readable; everything else that is
  // not unreserved is encoded, "+" "&" "=" "%" "#" and quotes included.
  return QUrl::toPercentEncoding(text, ",:()*!");
}

QByteArray encodeQuery(const QueryItems& items) {
  QByteArray out;
  for (const auto& [key, value] : items) {
    if (!out.isEmpty()) out += '&';
    out += encodeQueryComponent(key);
    out += '=';
    out += encodeQueryComponent(value);
  }
  return out;
}

QByteArray encodePathSegment(const QString& text) { return QUrl::toPercentEncoding(text); }

QString normaliseObjectPath(const QString& path) {
  QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.join(QLatin1Char('/'));
}

QByteArray encodeObjectPath(const QString& path) {
  QByteArray out;
  // Empty parts are skipped, so "/a//b c/" becomes "a/b%20c".
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!out.isEmpty()) out += '/';
    out += QUrl::toPercentEncoding(part);
  }
  return out;
}

}  // namespace kestrio::supabase
