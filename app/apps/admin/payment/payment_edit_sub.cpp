/*
 * Assembles the payment settings page and the button that pushes the "payment" document to the
 * cloud. buildPaymentSettingsPage collects the collaborators from the page context, and the page
 * adds its own message callback to them before copying them into the factories that make the tabs
 * and the sync buttons. The tabs and the buttons therefore report through the same snack bar host,
 * which the page keeps above its frame. A button follows the document's sync status through both
 * the mixin and the sync service.
 */
#include "app/apps/admin/payment/payment_edit_sub.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/payment/station_payment_panel.h"
#include "app/apps/admin/payment/store_wide_payment_panel.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_sync_service.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/users_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

PaymentSyncButton::PaymentSyncButton(const PaymentPanelDeps& deps, QWidget* parent)
    : SettingsSyncButton(deps.shell->localizations(), QColor(Qt::white), parent),
      sync_(deps.sync),
      snack_(deps.snack),
      texts_(deps.shell->localizations()) {
  setObjectName(QStringLiteral("paymentSyncButton"));
  mixin_ = new SettingsSyncMixin(this, "payment", deps.shell->localizations(), {});
  mixin_->initSync(sync_);
  // The first status is read once initSync has given the mixin its service; later ones arrive
  // through the connections below.
  setStatus(mixin_->pageStatus());
  connect(mixin_, &SettingsSyncMixin::rebuildRequested, this, [this] { setStatus(mixin_->pageStatus()); });
  if (sync_) {
    // The service reports by document key, so changes of other documents are ignored here.
    connect(sync_, &SettingsSyncService::statusChanged, this, [this](const QString& key) {
      if (key == QLatin1String("payment")) setStatus(sync_->getStatus("payment"));
    });
  }
  connect(this, &SettingsSyncButton::syncRequested, this, &PaymentSyncButton::push);
}

void PaymentSyncButton::push() {
  if (!sync_) return;
  // The callbacks below capture these copies instead of the button, so they do not touch it even
  // if they run after it is gone.
  auto snack = snack_;
  const l10n::AppLocalizations texts = texts_;
  mixin_->syncToCloud(
      [snack, texts](const QString& error) {
        if (snack) snack(texts.text(QStringLiteral("user_sync_error")).replace(QStringLiteral("{}"), error), 4000);
      },
      [snack, texts](SyncStatus) {
        if (snack) snack(texts.text(QStringLiteral("payment_synced")), 4000);
      });
}

PaymentSettingsPage::PaymentSettingsPage(PaymentPanelDeps deps, std::shared_ptr<AppBarActions> actions, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), actions_(std::move(actions)) {
  // Checks the member, since the parameter has already been moved from. Users, sync and station
  // may be missing; the shell and the document may not.
  if (!deps_.shell || !deps_.payment) throw std::logic_error("payment page built without the payment document");
  setObjectName(QStringLiteral("paymentSettingsPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // The callback is copied into the tabs, the buttons and possibly the shared actions, which can
  // outlive the page. Once the page is destroyed the pointer reads null and the message is
  // dropped.
  QPointer<PaymentSettingsPage> self(this);
  deps_.snack = [self](const QString& message, int durationMs) {
    if (self) self->snack(message, durationMs);
  };
  // A message callback already set on the shared actions is kept.
  if (actions_ && !actions_->snack) actions_->snack = deps_.snack;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Taken after snack is set, because the factories hold this copy by value: anything assigned to
  // deps_ later would not reach the tabs or the buttons.
  const PaymentPanelDeps panelDeps = deps_;
  // Makes a new button at each call, as both items share this factory and a widget can sit under
  // only one parent.
  const auto syncAction = [panelDeps] { return QList<QWidget*>{new PaymentSyncButton(panelDeps)}; };
  const l10n::AppLocalizations texts = deps_.shell->localizations();
  std::vector<MasterDetailItem> items;
  items.push_back(MasterDetailItem{QStringLiteral("\U0001F3EA"), texts.text(QStringLiteral("payment_store_wide")),
                                   [panelDeps] { return new StoreWidePaymentPanel(panelDeps); }, std::nullopt,
                                   syncAction});
  items.push_back(MasterDetailItem{QStringLiteral("\U0001F5A5"), texts.text(QStringLiteral("payment_per_station")),
                                   [panelDeps] { return new StationPaymentPanel(panelDeps); }, std::nullopt,
                                   syncAction});
  frame_ =
      new MasterDetailShell(texts.text(QStringLiteral("payment_settings_title")), std::move(items), 0, this, actions_);
  column->addWidget(frame_);
  snacks_ = new SnackBarHost(this);
}

PaymentSettingsPage::~PaymentSettingsPage() = default;

void PaymentSettingsPage::snack(const QString& message, int durationMs) {
  lastSnack_ = message;
  SnackBar bar;
  bar.message = message;
  bar.durationMs = durationMs;
  snacks_->showSnackBar(std::move(bar));
  // The host and the frame are siblings, so the host is raised to keep the message from being
  // covered.
  snacks_->raise();
}

QWidget* buildPaymentSettingsPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  PaymentPanelDeps deps;
  deps.shell = context.shell;
  deps.payment = context.providers->read<PaymentSettingsSession>();
  // Returning null here and above keeps the page's constructor from throwing when no store is
  // open.
  if (!deps.payment) return nullptr;
  deps.users = context.providers->read<UsersSettingsSession>();
  deps.sync = context.providers->read<SettingsSyncService>();
  // Without a store context the station stays unset, and no row is marked as the current one.
  if (context.context) deps.station = context.context->station();
  return new PaymentSettingsPage(std::move(deps), adminAppBarActions(context));
}

}  // namespace kestrio
