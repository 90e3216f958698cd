#pragma once
// The payment settings page: store-wide options and per-station gateways of the
// "payment" document in a master-detail frame, with the document's sync button.
#include <QWidget>

#include "app/apps/admin/payment/payment_panel_deps.h"
#include "app/mixins/settings_sync_button.h"

namespace kestrio {

class MasterDetailShell;
class SettingsSyncMixin;
class SnackBarHost;
struct AdminPageContext;
struct AppBarActions;

// Shows the sync status of "payment" as the sync service reports it; a press pushes
// the document and reports the outcome as a plain message.
class PaymentSyncButton : public SettingsSyncButton {
  Q_OBJECT
 public:
  PaymentSyncButton(const PaymentPanelDeps& deps, QWidget* parent = nullptr);
  void push();

 private:
  SettingsSyncService* sync_;
  std::function<void(const QString&, int)> snack_;
  l10n::AppLocalizations texts_;
  SettingsSyncMixin* mixin_;
};

class PaymentSettingsPage : public QWidget {
  Q_OBJECT
 public:
  PaymentSettingsPage(PaymentPanelDeps deps, std::shared_ptr<AppBarActions> actions, QWidget* parent = nullptr);
  ~PaymentSettingsPage() override;

  MasterDetailShell* shell() const { return frame_; }
  QString lastSnack() const { return lastSnack_; }

 private:
  void snack(const QString& message, int durationMs);

  PaymentPanelDeps deps_;
  std::shared_ptr<AppBarActions> actions_;
  MasterDetailShell* frame_;
  SnackBarHost* snacks_;
  QString lastSnack_;
};

// The page over the open store's "payment" document; null outside an open store.
QWidget* buildPaymentSettingsPage(const AdminPageContext& context);

}  // namespace kestrio
