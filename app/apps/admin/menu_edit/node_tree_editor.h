#pragma once
// What the menu and modifier editors share: a tree of the "menu" document shown as a
// row of group tiles and two grids below it (the group's middle row and the items),
// each with its "+" button, and the inspector of the selected node in a pane beside
// them. An editor says what its rows hold, which inspector a node gets, what its app
// bar offers and what its buttons do.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"
#include "kestrio/json.h"

class QFrame;
class QLabel;
class QToolButton;

namespace kestrio {

class AppBar;
class MenuSession;
class SnackBarHost;
class TileGridView;
struct TileLook;

enum class InspectorKind { group, category, item };

struct NodeTreeEditorLayout {
  QString objectName;
  QString title;            // the app bar's at first
  int groupRowHeight = 0;
  QString addGroupTip, addMiddleTip, addItemTip;
  QString emptyItemsName;   // the label shown instead of the item grid
  QString emptyItemsText;
};

// The nodes of one tree of the document by id, indexed once per redraw: looking each
// node up in the map by id would scan it anew.
class NodeIndex {
 public:
  explicit NodeIndex(const Json& tree);
  // An empty node for an id the tree does not hold.
  const Json& node(const std::string& id) const;
  // The ids of a node's list ("subs", "actions"); entries that are not texts are skipped.
  std::vector<std::string> list(const std::string& id, const char* key) const;

 private:
  std::unordered_map<std::string_view, const Json*> nodes_;
};

// The inspector of a node kind from an editor's three inspector classes, in the pane.
template <class Group, class Category, class Item>
menu_edit::MenuNodeInspector* makeNodeInspector(const menu_edit::InspectorDeps& deps, InspectorKind kind,
                                                const std::string& parentId, const std::string& nodeId,
                                                QWidget* pane) {
  switch (kind) {
    case InspectorKind::group:
      return new Group(deps, nodeId, pane);
    case InspectorKind::category:
      return new Category(deps, parentId, nodeId, pane);
    case InspectorKind::item:
      break;
  }
  return new Item(deps, parentId, nodeId, {}, pane);
}

class NodeTreeEditor : public QWidget {
  Q_OBJECT
 public:
  InspectorKind inspectorKind() const { return kind_; }
  bool showPrices() const { return showPrices_; }

  AppBar* appBar() const { return bar_; }
  TileGridView* groupRow() const { return groups_; }
  TileGridView* categoryGrid() const { return categories_; }
  TileGridView* itemGrid() const { return items_; }
  QToolButton* priceButton() const { return priceButton_; }
  QToolButton* settingsButton() const { return settingsButton_; }
  QToolButton* addButton(InspectorKind row) const;

  // A tap on a tile of each row selects it and shows its inspector; a group's tap
  // leaves the rows below with nothing selected.
  void tapGroup(const QString& id);
  void tapMiddle(const QString& id);
  void tapItem(const QString& id);
  void togglePrices();

  // The colour of a node's colour text, or the fallback when it does not read as one.
  static QColor _safeColor(const Json& value, const QColor& fallback);

 protected:
  NodeTreeEditor(AdminPageContext context, MenuSession& menu, NodeTreeEditorLayout layout, QWidget* parent);
  // The end of an editor's construction: the page follows the session and the store,
  // and takes the theme's colours.
  void start();

  static constexpr int kPaneWidth = 320;

  // The app bar's parts an editor adds in its own order.
  QColor barForeground() const;
  void addLanguageAndThemeToggles();
  void addPriceButton();
  void addSettingsButton();

  virtual void applySelectionRules() = 0;
  // The bar's title and the price button's tip, as the state stands.
  virtual void refreshBar() = 0;
  virtual void refreshTiles() = 0;
  virtual void layoutCategoryArea() = 0;
  // The parent and node ids of the inspector of a kind, from the selection.
  virtual std::pair<std::string, std::string> inspectorIds(InspectorKind kind) const = 0;
  // The new inspector's parent is the pane.
  virtual menu_edit::MenuNodeInspector* makeInspector(InspectorKind kind, const std::string& parentId,
                                                      const std::string& nodeId, QWidget* pane) = 0;

  void refresh();
  std::string lang() const;
  // A tile of a node of the tree's map: its name in the language and its colours.
  TileLook tileLook(const Json& node, const std::string& lang, const char* prefix, const std::string& id,
                    const char* bgDefault, const QColor& bgFallback, bool selected) const;

  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  AdminPageContext context_;
  QPointer<MenuSession> menu_;
  menu_edit::InspectorDeps inspectorDeps_;
  QString _selectedGroupKey;
  std::optional<QString> middle_;  // the selected category or action
  std::optional<QString> item_;
  InspectorKind kind_ = InspectorKind::group;
  bool showPrices_ = true;

  AppBar* bar_;
  SnackBarHost* snacks_;
  QToolButton* priceButton_ = nullptr;
  QToolButton* settingsButton_ = nullptr;
  TileGridView* groups_;
  TileGridView* categories_;
  TileGridView* items_;
  QLabel* emptyItems_;
  menu_edit::MenuNodeInspector* inspector_ = nullptr;

 private:
  void showInspector();
  // The theme's colours reach the page once it sits in the store frame.
  void restyle();

  QWidget* pane_;
  QLabel* noGroup_;
  InspectorKind shownKind_ = InspectorKind::group;
  QToolButton* addGroup_;
  QToolButton* addMiddle_;
  QToolButton* addItem_;
  QFrame* paneDivider_;
  std::vector<QFrame*> dividers_;
  bool started_ = false;  // the editor has all its parts
  bool restyling_ = false;
  bool buildingInspector_ = false;
};

}  // namespace kestrio
