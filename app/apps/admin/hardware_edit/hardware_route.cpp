/*
 * Builds the hardware page for an open store by gathering its dependencies from the page context,
 * the store's providers and its settings documents. The page keeps plain pointers to most of them,
 * so they have to outlive it. The closures handed over copy what they need, because they run long
 * after the context argument is gone.
 */
#include "app/apps/admin/hardware_edit/hardware_route.h"

#include <QPointer>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/platform/preferences.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/dotenv.h"
#include "app/shell/startup.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

QString codePayDocsUrlFromEnv(const QString& envFile) {
  const EnvResult url = DotEnv::loadFile(envFile).env(QStringLiteral("CODEPAY_DOCS_URL"));
  // Trimmed, so a value of spaces alone also counts as no address.
  return url ? url.value().trimmed() : QString();
}

// The widget is returned without a parent, so the caller has to take ownership of it.
QWidget* createHardwareRoute(const AdminPageContext& page) {
  if (!page.providers || !page.context) return nullptr;
  StoreProviders& providers = *page.providers;
  // Guards the station callback below: once the context is destroyed it answers with an empty
  // string, the same as when no station is set.
  QPointer<StoreContext> context(page.context);
  HardwareEditSub::Deps deps;
  deps.station = [context] { return context ? context->station().value_or(QString()) : QString(); };
  deps.commSettings = providers.read<poslink::CommSettingViewModel>();
  deps.preferences = providers.read<Preferences>();
  auto go = page.go;
  const QString home = adminHomeLocation(page.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  SettingsDocuments& documents = page.context->documents();
  deps.printers.printers = &documents.printers();
  deps.printers.users = &documents.users();
  deps.printers.sync = providers.read<SettingsSyncService>();
  deps.printers.context = page.context;
  if (page.shell) deps.printers.texts = page.shell->localizations();
  deps.printers.receipts = providers.read<StoreReceiptPrinting>();
  deps.printers.client = providers.read<supabase::SupabaseClient>();
  // Only the station function is copied out, and it stays empty when the store has no KitchenWork.
  if (KitchenWork* work = providers.read<KitchenWork>()) deps.printers.kitchenStation = work->deps().station;
  // The client is dereferenced here, so the fetch is set up only when there is one.
  if (deps.printers.client) deps.platformSetting = platformSettingFetch(*deps.printers.client);
  deps.callerId = providers.read<CallerIdService>();
  // Read when the page opens, so a changed file shows without a restart.
  deps.codePayDocsUrl = codePayDocsUrlFromEnv(defaultEnvPath());
  deps.actions = adminAppBarActions(page);
  deps.storeSettings = &documents.store();
  return new HardwareEditSub(std::move(deps));
}

}  // namespace kestrio
