/*
 * Builds the customisation page as a master-detail shell of six tabs and gives the tabs that edit
 * a synced document a button to push it. The builder gathers the services from the admin context
 * into one environment, the page completes it with its own snack host where none was given, and
 * each tab's factory keeps a copy from which it creates its panel on demand. A sync button follows
 * the status of one document and reports the outcome of a push through that same environment. The
 * share backend is handed round as a plain pointer, so it is tied to the page's lifetime.
 */
#include "app/apps/admin/customization/customization_edit_sub.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/customization/display_panel.h"
#include "app/apps/admin/customization/presets_panel.h"
#include "app/apps/admin/customization/station_apps_panel.h"
#include "app/apps/admin/customization/store_wide_apps_panel.h"
#include "app/apps/admin/store_share/fetch_panel.h"
#include "app/apps/admin/store_share/share_panel.h"
#include "app/apps/admin/store_share/store_share_remote.h"
#include "app/mixins/settings_sync_button.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/otp/one_time_code_client.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {

// Shows the status the mixin reports at first, then follows two sources: the mixin's rebuild
// requests and, when there is a sync service, its status signal.
_SyncButton::_SyncButton(std::string settingId, CustomizationEnv env, QWidget* parent)
    : QWidget(parent), settingId_(std::move(settingId)), env_(std::move(env)) {
  setObjectName(QStringLiteral("syncButton_") + QString::fromStdString(settingId_));
  auto* line = new QVBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  mixin_ = new SettingsSyncMixin(this, settingId_, env_.shell->localizations(), {});
  mixin_->initSync(env_.sync);
  button_ = new SettingsSyncButton(env_.shell->localizations(), std::nullopt, this);
  button_->setStatus(mixin_->pageStatus());
  line->addWidget(button_);
  // The click handler drops the task on purpose: a QCoro task starts at once and runs on without
  // its handle.
  connect(button_, &SettingsSyncButton::syncRequested, this, [this] { (void)press(); });
  connect(mixin_, &SettingsSyncMixin::rebuildRequested, this, [this] { button_->setStatus(mixin_->pageStatus()); });
  if (env_.sync) {
    // The signal carries the key of whichever document changed, so a change to "users" must leave
    // the "store" button alone.
    connect(env_.sync, &SettingsSyncService::statusChanged, this, [this](const QString& key) {
      if (key.toStdString() == settingId_) button_->setStatus(env_.sync->getStatus(settingId_));
    });
  }
}

// Pushes the button's document and shows a snack for success or failure; without a sync service it
// ends at once.
QCoro::Task<> _SyncButton::press() {
  if (!env_.sync) co_return;
  // The callbacks hold their own copy of the environment, so reporting the result does not read
  // the button's members after a wait.
  const CustomizationEnv env = env_;
  auto failed = [env](const QString& why) {
    customization::plainSnack(env, customization::text(env, QStringLiteral("user_sync_error"), why));
  };
  auto done = [env](SyncStatus) {
    customization::plainSnack(env, customization::texts(env).text(QStringLiteral("custom_synced")));
  };
  QCoro::Task<> run = mixin_->syncToCloud(failed, done);
  co_await std::move(run);
}

CustomizationEditSub::CustomizationEditSub(CustomizationEnv env, std::shared_ptr<const AppBarActions> actions,
                                           QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("customizationEditSub"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  snacks_ = new SnackBarHost(this);
  // Must come before the tab factories below are made. They copy the environment, so a sink set
  // later would not reach their panels.
  if (!env_.snacks) env_.snacks = snacks_;
  const CustomizationEnv& e = env_;
  // Makes a tab's app-bar factory: a new button at each call, or none without a sync service. It
  // keeps only the key's pointer, so pass string literals.
  auto sync = [this](const char* key) {
    return [this, key]() -> QList<QWidget*> {
      if (!env_.sync) return {};
      return {new _SyncButton(key, env_)};
    };
  };
  const l10n::AppLocalizations t = customization::texts(env_);
  // Store-wide apps and display both edit the "store" document and so carry the same key; stations
  // are kept under "users". The last three tabs have an empty factory and get no sync button.
  std::vector<MasterDetailItem> items;
  items.push_back({QStringLiteral("▦"), t.text(QStringLiteral("custom_store_wide_apps")),
                   [e] { return static_cast<QWidget*>(new StoreWideAppsPanel(e)); }, std::nullopt, sync("store")});
  items.push_back({QStringLiteral("🖥"), t.text(QStringLiteral("custom_per_station_apps")),
                   [e] { return static_cast<QWidget*>(new StationAppsPanel(e)); }, std::nullopt, sync("users")});
  items.push_back({QStringLiteral("🖵"), t.text(QStringLiteral("custom_display")),
                   [e] { return static_cast<QWidget*>(new DisplayPanel(e)); }, std::nullopt, sync("store")});
  items.push_back({QStringLiteral("◫"),
                   t.text(QStringLiteral("custom_presets")),
                   [e] { return static_cast<QWidget*>(new PresetsPanel(e)); },
                   std::nullopt,
                   {}});
  items.push_back({QStringLiteral("⇪"),
                   t.text(QStringLiteral("custom_share")),
                   [e] { return static_cast<QWidget*>(new SharePanel(e)); },
                   std::nullopt,
                   {}});
  items.push_back({QStringLiteral("⇩"),
                   t.text(QStringLiteral("custom_fetch")),
                   [e] { return static_cast<QWidget*>(new FetchPanel(e)); },
                   std::nullopt,
                   {}});
  shell_ = new MasterDetailShell(t.text(QStringLiteral("customization")), std::move(items), 0, this, actions);
  column->addWidget(shell_);
  // The shell was created after the snack host and so lies above it; without this, messages would
  // show up behind the tabs.
  snacks_->raise();
}

namespace {

// The page's share backend and code client, owned by the page.
struct CustomizationOwned : QObject {
  std::unique_ptr<StoreShareRemote> shares;
};

}  // namespace

// Returns a page without a parent, for the caller to place. It needs the shell, the store and the
// providers; a sync service, code client or backend client that is not provided just leaves its
// pointer null.
QWidget* buildCustomizationEditSub(const AdminPageContext& context) {
  if (!context.shell || !context.context || !context.providers) return nullptr;
  CustomizationEnv env;
  env.shell = context.shell;
  env.store = context.context;
  env.sync = context.providers->read<SettingsSyncService>();
  env.otp = context.providers->read<OneTimeCodeClient>();
  auto* owned = new CustomizationOwned;
  if (auto* client = context.providers->read<supabase::SupabaseClient>()) {
    owned->shares = makeSupabaseStoreShareRemote(*client);
    env.shares = owned->shares.get();
  }
  const std::shared_ptr<AppBarActions> actions = adminAppBarActions(context);
  auto* page = new CustomizationEditSub(std::move(env), actions);
  // Only possible once the page exists. Until here nothing owns this object; from here the backend
  // lives exactly as long as the page.
  owned->setParent(page);
  return page;
}

}  // namespace kestrio
