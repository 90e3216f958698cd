#pragma once
// The pure rules of store selection over `my_stores` rows ({id, name, org_id}, plus
// `org_name` once known): organisation names, the search, and the one-time auto open.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::stores {

// A row value as text: strings as they are, numbers in decimal, anything else empty.
QString textOf(const Json& row, const char* key);

// Distinct non-empty `org_id` texts, in first-seen order.
QStringList distinctOrgIds(const Json& rows);

// `org_name` for every row whose `org_id` has an entry; rows without one stay as they are.
Json withOrgNames(Json rows, const QHash<QString, QString>& orgNames);

// The field's text without surrounding blanks, lower-cased.
QString searchTerm(const QString& fieldText);

// Rows whose name or organisation name contains the term, case-blind; all of them for an empty term.
Json filterStores(const Json& rows, const QString& term);

// The store to open without a tap: the only row, unless the station asked not to.
std::optional<QString> autoOpenStoreId(const Json& rows, bool suppressed);

}  // namespace kestrio::stores
