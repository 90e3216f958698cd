#pragma once
// The store's KitchenHub page ("/s/<storeId>/admin/thirdparty"): the Zelmora page's
// frame over the KitchenHub settings pane and the printer-to-items routing pane; on
// the menu tab the app bar also offers "Select All", "Clear All" and "Fetch Menu".
#include <QWidget>
#include <functional>
#include <memory>

#include "app/apps/admin/online_kh/kh_pane_deps.h"

class QHBoxLayout;
class QListWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class KhMenuAdmin;
class KhSettingsPane;
struct AdminPageContext;
struct AppBarActions;

enum class KhTab { settings, menu };

struct KhPageDeps {
  KhPaneDeps panes;
  std::function<void()> back;              // to the store's admin home
  std::shared_ptr<AppBarActions> actions;  // the toggles' actions; none: they only click
};

class KhAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit KhAdminPage(KhPageDeps deps, QWidget* parent = nullptr);

  KhTab tab() const { return tab_; }
  void setTab(KhTab tab);
  KhSettingsPane* settingsPane() const { return settings_; }
  KhMenuAdmin* menuPane() const { return menu_; }
  AppBar* appBar() const { return bar_; }
  QListWidget* tiles() const { return tiles_; }
  // The menu tab's actions; null on the settings tab.
  QToolButton* selectAllButton() const { return selectAll_; }
  QToolButton* clearAllButton() const { return clearAll_; }
  QToolButton* fetchMenuButton() const { return fetch_; }
  QWidget* syncButton() const { return syncButton_; }

 private:
  void showPane();
  void rebuildActions();

  KhPageDeps deps_;
  KhTab tab_ = KhTab::settings;
  AppBar* bar_ = nullptr;
  QWidget* tabActions_ = nullptr;
  QHBoxLayout* tabActionsRow_ = nullptr;
  QListWidget* tiles_ = nullptr;
  QHBoxLayout* paneSlot_ = nullptr;
  KhSettingsPane* settings_ = nullptr;
  KhMenuAdmin* menu_ = nullptr;
  QToolButton* selectAll_ = nullptr;
  QToolButton* clearAll_ = nullptr;
  QToolButton* fetch_ = nullptr;
  QWidget* syncButton_ = nullptr;
};

// The page over the open store; null outside one or without the KitchenHub requests.
QWidget* buildKhAdminPage(const AdminPageContext& context);

}  // namespace kestrio
