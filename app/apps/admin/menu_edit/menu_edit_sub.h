#pragma once
// The menu editor: the menu's groups, the categories of the selected group and the
// items of the selected category as rows of tiles, with the inspector of the selected
// node beside them. Every edit goes into the working copy of the "menu" document.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"
#include "kestrio/json.h"

class QFrame;
class QLabel;

class QToolButton;

namespace kestrio {

class AppBar;
class SnackBarHost;
class MenuSession;
class SettingsSyncMixin;
class TileGridView;

enum class InspectorKind { group, category, item };

class MenuEditSub : public QWidget {
  Q_OBJECT
 public:
  MenuEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent = nullptr);

  const QString& selectedGroupKey() const { return group_; }
  const std::optional<QString>& selectedCategoryKey() const { return category_; }
  const std::optional<QString>& selectedItemKey() const { return item_; }
  InspectorKind inspectorKind() const { return kind_; }
  bool showPrices() const { return showPrices_; }
  QString title() const;

  TileGridView* groupRow() const { return groups_; }
  TileGridView* categoryGrid() const { return categories_; }
  TileGridView* itemGrid() const { return items_; }
  QLabel* noCategoryText() const { return noCategory_; }
  QToolButton* priceButton() const { return priceButton_; }
  QToolButton* addButton(InspectorKind row) const;
  QToolButton* settingsButton() const { return settingsButton_; }
  QToolButton* modifierButton() const { return modifierButton_; }
  // The inspector in the pane; null while the menu has no group.
  menu_edit::MenuNodeInspector* inspector() const { return inspector_; }
  SettingsSyncMixin* syncMixin() const { return sync_; }
  // The inspectors' deps (tests put their own confirmation in).
  menu_edit::InspectorDeps& inspectorDeps() { return inspectorDeps_; }

  void tapGroup(const QString& id);
  void tapCategory(const QString& id);
  void tapItem(const QString& id);
  void addGroup();
  void addCategory();
  void addItem();
  // A tile of the category or item grid dropped onto the tile at `onto`.
  void dropCategory(int from, int onto);
  void dropItem(int from, int onto);
  void togglePrices();
  void markDirtyAndNotify();

  // The colour of a node's colour text, or the fallback when it does not read as one.
  static QColor _safeColor(const Json& value, const QColor& fallback);
  // "$" and two decimals when the text (without "$") reads as a number, else "$" and
  // the text as given.
  static QString _formatTilePrice(const QString& text);
  // data.settings.data, else data.settings, else an empty map.
  static Json _menuSettings(const Json& document);
  static std::optional<double> _readDoubleSetting(const Json& settings, const std::string& key);
  // The category grid's box: the rows the count needs (1 to 999) at the tile height the
  // window width gives.
  static double categoryBoxHeight(int count, int windowWidth);
  // A drop index in the list as `reorderSubs` counts it (before the removal).
  static int reorderTarget(int from, int onto);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void applySelectionRules();
  void refreshTiles();
  void showInspector();
  void layoutCategoryArea();
  // The theme's colours reach the page once it sits in the store frame.
  void restyle();
  std::string lang() const;

  AdminPageContext context_;
  QPointer<MenuSession> menu_;
  menu_edit::InspectorDeps inspectorDeps_;
  QString group_;
  std::optional<QString> category_;
  std::optional<QString> item_;
  InspectorKind kind_ = InspectorKind::group;
  bool showPrices_ = true;

  AppBar* bar_;
  SettingsSyncMixin* sync_;
  QToolButton* priceButton_;
  QToolButton* settingsButton_;
  QToolButton* modifierButton_;
  QWidget* pane_;
  QLabel* noGroup_;
  menu_edit::MenuNodeInspector* inspector_ = nullptr;
  InspectorKind shownKind_ = InspectorKind::group;
  TileGridView* groups_;
  TileGridView* categories_;
  TileGridView* items_;
  QLabel* noCategory_;
  SnackBarHost* snacks_;
  QToolButton* addGroup_;
  QToolButton* addCategory_;
  QToolButton* addItem_;
  QFrame* paneDivider_;
  std::vector<QFrame*> dividers_;
  bool restyling_ = false;
  bool buildingInspector_ = false;
};

// The page over the open store's menu document; null outside an open store.
QWidget* buildMenuEditSub(const AdminPageContext& context);

}  // namespace kestrio
