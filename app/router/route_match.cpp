/*
 * Splits a location into path and query, then compares the path with a pattern segment by segment.
 * The two steps are separate: matchPattern expects a path from which parseLocation has already
 * removed the query and fragment. Failure to match is an empty optional, while a match without
 * parameters is an empty hash.
 */
#include "app/router/route_match.h"

#include <QStringList>
#include <QUrlQuery>

namespace kestrio {

ParsedLocation parseLocation(const QString& location) {
  ParsedLocation parsed;
  QString rest = location;
  // The fragment goes first, so a question mark inside it starts no query: "/a#b?c=1" gives path
  // "/a".
  const qsizetype hash = rest.indexOf(u'#');
  if (hash >= 0) rest.truncate(hash);
  const qsizetype mark = rest.indexOf(u'?');
  parsed.path = mark >= 0 ? rest.left(mark) : rest;
  if (parsed.path.isEmpty()) parsed.path = QStringLiteral("/");
  if (mark >= 0) {
    const QUrlQuery query(rest.mid(mark + 1));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
      if (!parsed.query.contains(name)) parsed.query.insert(name, value);
    }
  }
  return parsed;
}

std::optional<QHash<QString, QString>> matchPattern(const QString& pattern, const QString& path) {
  const QStringList want = pattern.split(u'/', Qt::SkipEmptyParts);
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
  if (!trimmed.startsWith(u'/')) return std::nullopt;
  // Empty segments are kept here, so "/s//42" has three and does not match "/s/:storeId".
  const QStringList have = trimmed.split(u'/');
  // "/" splits into one empty segment; the root pattern has none.
  const QStringList segments = trimmed == u"/" ? QStringList{} : have.mid(1);
  if (segments.size() != want.size()) return std::nullopt;
  QHash<QString, QString> params;
  for (qsizetype i = 0; i < want.size(); ++i) {
    if (want[i].startsWith(u':')) {
      if (segments[i].isEmpty()) return std::nullopt;
      params.insert(want[i].mid(1), segments[i]);
    } else if (want[i] != segments[i]) {
      return std::nullopt;
    }
  }
  return params;
}

std::optional<QString> RouteMatch::queryValue(const QString& name) const {
  const auto it = query.constFind(name);
  if (it == query.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace kestrio
