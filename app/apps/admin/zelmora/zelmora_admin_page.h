#pragma once
// The store's Zelmora page ("/s/<storeId>/admin/zelmora"): a column of two tiles, the
// settings pane and the menu-to-kitchen routing pane, under an app bar whose actions
// follow the tab shown (the pane's sync button; on the menu tab also "Fetch Menu").
#include <QWidget>
#include <functional>
#include <memory>

#include "app/apps/admin/zelmora/zelmora_pane_deps.h"

class QHBoxLayout;
class QListWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class ZelmoraMenuAdmin;
class ZelmoraSettingsPane;
struct AdminPageContext;
struct AppBarActions;

enum class ZelmoraTab { zelmora, zelmoraMenu };

struct ZelmoraPageDeps {
  ZelmoraPaneDeps panes;
  std::function<void()> back;              // to the store's admin home
  std::shared_ptr<AppBarActions> actions;  // the toggles' actions; none: they only click
};

class ZelmoraAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit ZelmoraAdminPage(ZelmoraPageDeps deps, QWidget* parent = nullptr);

  ZelmoraTab tab() const { return tab_; }
  void setTab(ZelmoraTab tab);

  // The live pane of each tab; null while the other tab is shown.
  ZelmoraSettingsPane* settingsPane() const { return settings_; }
  ZelmoraMenuAdmin* menuPane() const { return menu_; }
  AppBar* appBar() const { return bar_; }
  QListWidget* tiles() const { return tiles_; }
  // "Fetch Menu": null on the settings tab.
  QToolButton* fetchMenuButton() const { return fetch_; }
  // The shown pane's sync button; null without a sync service.
  QWidget* syncButton() const { return syncButton_; }

 private:
  void showPane();
  void rebuildActions();

  ZelmoraPageDeps deps_;
  ZelmoraTab tab_ = ZelmoraTab::zelmora;
  AppBar* bar_ = nullptr;
  QWidget* tabActions_ = nullptr;
  QHBoxLayout* tabActionsRow_ = nullptr;
  QListWidget* tiles_ = nullptr;
  QHBoxLayout* paneSlot_ = nullptr;
  ZelmoraSettingsPane* settings_ = nullptr;
  ZelmoraMenuAdmin* menu_ = nullptr;
  QToolButton* fetch_ = nullptr;
  QWidget* syncButton_ = nullptr;
};

// The page over the open store; null outside one or without the Zelmora requests.
QWidget* buildZelmoraAdminPage(const AdminPageContext& context);

}  // namespace kestrio
