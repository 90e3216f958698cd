/*
 * Loads the user's stores in two steps: the store rows in name order, then one lookup of the names
 * of the organisations they refer to, merged into the rows. Only the first read can fail the load;
 * a failed second read is logged and the rows go out as they were.
 */
#include "app/pages/stores/store_directory.h"

#include <QDebug>

#include "app/pages/stores/store_rows.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {

// The coroutine still uses client_ after its first wait, so this object and the client must
// outlive the task.
QCoro::Task<StoreLoadResult> SupabaseStoreDirectory::loadStores() {
  const auto stores = co_await client_.from(QStringLiteral("my_stores"))
                          .select(QStringLiteral("id, name, org_id"))
                          .order("name", true)
                          .execute();
  if (!stores.ok())
    co_return StoreLoadResult::failure(StoreLoadOutcome::failed, stores.error().toString().toStdString());
  // An answer that is not an array counts as no stores, and the load still succeeds.
  Json rows = stores->data.is_array() ? stores->data : Json::array();

  const QStringList orgIds = stores::distinctOrgIds(rows);
  if (!orgIds.isEmpty()) {
    Json ids = Json::array();
    for (const QString& id : orgIds) ids.push_back(id.toStdString());
    const auto orgs = co_await client_.from(QStringLiteral("organizations"))
                          .select(QStringLiteral("id, name"))
                          .in("id", ids)
                          .execute();
    if (orgs.ok() && orgs->data.is_array()) {
      QHash<QString, QString> names;
      for (const Json& org : orgs->data) names.insert(stores::textOf(org, "id"), stores::textOf(org, "name"));
      rows = stores::withOrgNames(std::move(rows), names);
    } else {
      // The names are a nicety: the stores still show without them.
      const QString error = orgs.ok() ? QStringLiteral("unexpected answer") : orgs.error().toString();
      qDebug().noquote() << QStringLiteral("DEBUG: Error fetching org names: %1").arg(error);
    }
  }
  co_return StoreLoadResult::success(StoreLoadOutcome::loaded, std::move(rows));
}

}  // namespace kestrio
