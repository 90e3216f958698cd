/*
 * Collects the names and time for a report's heading and footer from the store context, with a
 * fallback for each missing name.
 */
#include "app/services/reports/report_print_context.h"

#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"

namespace kestrio {

ReportPrintContext ReportPrintContext::fromStoreContext(const StoreContext& store, const QDateTime& now) {
  ReportPrintContext c;
  if (const SettingSession* doc = store.session("store")) {
    const Json& data = doc->curr({"data"});
    // Data that is not an object is skipped, leaving the default empty object for the heading.
    if (data.is_object()) c.storeData = data;
  }
  // An empty current server is no server: the pinned one signs the print-out.
  const bool current = store.server() && !store.server()->isEmpty();
  const std::optional<QString>& server = current ? store.server() : store.pinnedServer();
  // Checked again because the pinned server may itself be absent or empty; only then is the
  // operator Unknown.
  if (server && !server->isEmpty())
    c.operatorName = QString::fromStdString(store.documents().users().getUserName(server->toStdString()));
  else
    c.operatorName = QStringLiteral("Unknown");
  c.station = store.station().value_or(QStringLiteral("unknown"));
  c.printTime = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return c;
}

}  // namespace kestrio
