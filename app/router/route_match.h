#pragma once
// Matching a location against route patterns such as "/orgs/:orgId/stores". Pure
// text work: no widgets.
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace kestrio {

struct ParsedLocation {
  QString path;                   // without the query, never empty ("/" at least)
  QHash<QString, QString> query;  // the first value of each name
};

ParsedLocation parseLocation(const QString& location);

// The parameters of `path` under `pattern` ("/s/:storeId"), or none when it does not
// match. Segments compare exactly; a parameter takes one non-empty segment.
std::optional<QHash<QString, QString>> matchPattern(const QString& pattern, const QString& path);

struct RouteMatch {
  QString location;  // as given to the router
  QString path;
  QString pattern;
  QHash<QString, QString> params;
  QHash<QString, QString> query;
  QVariant extra;  // the navigation's extra value, invalid when none

  QString param(const QString& name) const { return params.value(name); }
  std::optional<QString> queryValue(const QString& name) const;
};

}  // namespace kestrio
