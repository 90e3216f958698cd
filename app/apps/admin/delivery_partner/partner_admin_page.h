#pragma once
// A delivery partner's admin page: a column of two tiles (its settings and its menu
// routing) beside the shown pane, under an app bar whose actions follow the tab. The
// partners differ only in their description: texts, names, panes and menu actions.
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QListWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class StoreShell;
struct AppBarActions;

// One app-bar button of the menu tab; it acts on the live menu pane.
struct PartnerMenuAction {
  QString objectName;
  QString glyph;
  QString toolTip;
  std::function<void(QWidget* menuPane)> run;
};

struct PartnerPageDescription {
  QString objectName;  // the page's
  QString tilesName;   // the tile column's
  QString title;
  QString settingsTile, menuTile;
  // Each tab's pane is made afresh when it is shown.
  std::function<QWidget*(QWidget* parent)> makeSettings;
  std::function<QWidget*(QWidget* parent)> makeMenu;
  // The shown pane's sync button; only asked for when the store has a sync service.
  std::function<QWidget*(QWidget* pane, QWidget* parent)> syncButton;
  std::vector<PartnerMenuAction> menuActions;
};

class PartnerAdminPage : public QWidget {
  Q_OBJECT
 public:
  PartnerAdminPage(StoreShell& shell, PartnerPageDescription description, bool hasSync, std::function<void()> back,
                   std::shared_ptr<AppBarActions> actions, QWidget* parent = nullptr);

  // 0: the settings tab, 1: the menu tab.
  int tabIndex() const { return tab_; }
  void setTabIndex(int tab);

  AppBar* appBar() const { return bar_; }
  QListWidget* tiles() const { return tiles_; }
  // The live pane of each tab; null while the other tab is shown.
  QWidget* settingsWidget() const { return settings_; }
  QWidget* menuWidget() const { return menu_; }
  // The menu tab's action of that place in the description; null on the settings tab.
  QToolButton* menuAction(std::size_t index) const { return index < menuButtons_.size() ? menuButtons_[index] : nullptr; }
  // The shown pane's sync button; null without a sync service.
  QWidget* syncButton() const { return syncButton_; }

 private:
  void showPane();
  void rebuildActions();

  StoreShell& shell_;
  PartnerPageDescription description_;
  bool hasSync_;
  std::function<void()> back_;
  std::shared_ptr<AppBarActions> actions_;
  int tab_ = 0;
  AppBar* bar_ = nullptr;
  QWidget* tabActions_ = nullptr;
  QHBoxLayout* tabActionsRow_ = nullptr;
  QListWidget* tiles_ = nullptr;
  QHBoxLayout* paneSlot_ = nullptr;
  QWidget* settings_ = nullptr;
  QWidget* menu_ = nullptr;
  std::vector<QToolButton*> menuButtons_;
  QWidget* syncButton_ = nullptr;
};

}  // namespace kestrio
