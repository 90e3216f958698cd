#pragma once
// The modifier editor: the modifier groups as a row of tiles, the actions and the items
// of the selected group as two grids, with the inspector of the selected node beside
// them. Creating and reordering change the "menu" document's working copy only; an
// inspector's Save writes it.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"
#include "kestrio/json.h"

class QFrame;
class QLabel;
class QToolButton;

namespace kestrio {

class AppBar;
class MenuSession;
class SnackBarHost;
class TileGridView;

class ModEditSub : public QWidget {
  Q_OBJECT
 public:
  ModEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent = nullptr);

  const QString& selectedGroupKey() const { return _selectedGroupKey; }
  const std::optional<QString>& selectedActionKey() const { return action_; }
  const std::optional<QString>& selectedItemKey() const { return item_; }
  InspectorKind inspectorKind() const { return kind_; }
  bool showPrices() const { return showPrices_; }

  AppBar* appBar() const { return bar_; }
  TileGridView* groupRow() const { return groups_; }
  TileGridView* categoryGrid() const { return categories_; }
  TileGridView* itemGrid() const { return items_; }
  QLabel* noItemsText() const { return noItems_; }
  QToolButton* priceButton() const { return priceButton_; }
  QToolButton* settingsButton() const { return settingsButton_; }
  QToolButton* addButton(InspectorKind row) const;
  // The inspector in the pane; null while the tree has no group.
  mod_edit::ModNodeInspector* inspector() const { return inspector_; }
  mod_edit::InspectorDeps& inspectorDeps() { return inspectorDeps_; }

  void tapGroup(const QString& id);
  void tapAction(const QString& id);
  void tapItem(const QString& id);
  void addGroup();
  void addAction();
  void addItem();
  // The list's indices: `onto` is the tile the dragged one was dropped on.
  void _onReorderGroup(int from, int onto);
  void _onReorderCategory(int from, int onto);
  void _onReorderItem(int from, int onto);
  void togglePrices();

  static QColor _safeColor(const Json& value, const QColor& fallback);
  // The action grid's height: 1 to 10 rows of tiles 2.5 times as wide as high.
  static double categoryBoxHeight(int count, int windowWidth);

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
  void restyle();
  std::string lang() const;

  AdminPageContext context_;
  QPointer<MenuSession> menu_;
  mod_edit::InspectorDeps inspectorDeps_;
  QString _selectedGroupKey;
  std::optional<QString> action_;
  std::optional<QString> item_;
  InspectorKind kind_ = InspectorKind::group;
  bool showPrices_ = true;

  AppBar* bar_;
  QToolButton* priceButton_;
  QToolButton* settingsButton_;
  QWidget* pane_;
  QLabel* noGroup_;
  mod_edit::ModNodeInspector* inspector_ = nullptr;
  InspectorKind shownKind_ = InspectorKind::group;
  TileGridView* groups_;
  TileGridView* categories_;
  TileGridView* items_;
  QLabel* noItems_;
  SnackBarHost* snacks_;
  QToolButton* addGroup_;
  QToolButton* addAction_;
  QToolButton* addItem_;
  QFrame* paneDivider_;
  std::vector<QFrame*> dividers_;
  bool restyling_ = false;
  bool buildingInspector_ = false;
};

// The page over the open store's menu document; null outside an open store.
QWidget* buildModEditSub(const AdminPageContext& context);

}  // namespace kestrio
