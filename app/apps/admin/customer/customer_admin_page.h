#pragma once
// The store's customers: the searchable, sortable, paged list, the inspector of the
// selected customer, the add dialog, and the loyalty settings of the "customer"
// document with its sheet and sync button. Records are read and written on each action
// through CustomerService; nothing is kept beyond the page.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/admin/customer/customer_table.h"
#include "kestrio/json.h"

class QPushButton;
class QToolButton;

namespace kestrio {

class AppBar;
class CouponService;
class CustomerService;
class SettingSession;
class SettingsSyncMixin;
class SettingsSyncService;
class SnackBarHost;
class StoreSettingsSession;
class StoreShell;
struct AdminPageContext;
struct AppBarActions;

namespace l10n {
class AppLocalizations;
}
namespace customer {
class CustomerInspector;
class CustomerListPane;
class CustomerSettingsSheet;
}  // namespace customer

struct CustomerAdminPageDeps {
  StoreShell* shell = nullptr;
  CustomerService* customers = nullptr;   // none: the list stays empty and edits do nothing
  CouponService* coupons = nullptr;       // the coupons the sheet offers; none: only "None"
  SettingSession* settings = nullptr;     // the "customer" document
  SettingsSyncService* sync = nullptr;    // none: no sync button
  std::function<void()> back;
  std::shared_ptr<AppBarActions> actions;
  const StoreSettingsSession* storeSettings = nullptr;  // the snack duration
  // Asks yes or no; the default asks in a dialog over the page.
  std::function<bool(QWidget* page, const QString& title, const QString& text)> confirm;
  // Collects a new customer from the initial values; the default shows the add dialog.
  std::function<std::optional<Json>(QWidget* page, const Json& initial)> askNewCustomer;
};

class CustomerAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit CustomerAdminPage(CustomerAdminPageDeps deps, QWidget* parent = nullptr);
  ~CustomerAdminPage() override;

  QCoro::Task<> _loadCustomers();
  void _select(int pageRow);
  QCoro::Task<> _onUpdate();
  QCoro::Task<> _confirmDeleteCustomer();
  QCoro::Task<> _onAdd();
  void _onImport();
  void _onExport();
  customer::CustomerSettingsSheet* openSettingsSheet();
  void _saveSettings();

  customer::CustomerList& list() { return list_; }
  customer::LoyaltySettingsEditor& settingsEditor() { return settings_; }
  customer::CustomerListPane* listPane() const { return pane_; }
  customer::CustomerInspector* inspector() const { return inspector_; }
  const std::optional<Json>& selected() const { return selected_; }
  std::int64_t balanceRate() const;
  QString lastSnack() const { return lastSnack_; }
  QWidget* syncButton() const { return syncButton_; }
  QPushButton* addButton() const { return add_; }
  QToolButton* settingsButton() const { return settingsOpener_; }

 private:
  void refresh();
  void retranslate();
  void _recomputeInspectorDirty();
  void _revertField(const QString& key);
  void _revertInspector();
  void snack(const QString& text);
  const l10n::AppLocalizations& texts() const;

  CustomerAdminPageDeps deps_;
  customer::CustomerList list_;
  customer::LoyaltySettingsEditor settings_;
  std::optional<Json> selected_;        // the row in the inspector
  int selectedIndex_ = -1;              // its place in the list; -1 after a reload
  std::optional<Json> baseline_;        // what the inspector compares with
  std::map<std::string, bool> inspectorDirty_;
  bool anyInspectorDirty_ = false;
  AppBar* bar_ = nullptr;
  customer::CustomerListPane* pane_ = nullptr;
  customer::CustomerInspector* inspector_ = nullptr;
  SettingsSyncMixin* sync_ = nullptr;
  QWidget* syncButton_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* export_ = nullptr;
  QToolButton* settingsOpener_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QString lastSnack_;
  QPointer<customer::CustomerSettingsSheet> sheet_;
};

// The page over the open store; null outside an open store.
QWidget* buildCustomerAdminPage(const AdminPageContext& context);

}  // namespace kestrio
