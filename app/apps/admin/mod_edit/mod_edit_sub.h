#pragma once
// The modifier editor: the modifier groups as a row of tiles, the actions and the items
// of the selected group as two grids, with the inspector of the selected node beside
// them. Creating and reordering change the "menu" document's working copy only; an
// inspector's Save writes it.
#include <optional>

#include "app/apps/admin/menu_edit/menu_edit_sub.h"
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"

namespace kestrio {

class ModEditSub : public NodeTreeEditor {
  Q_OBJECT
 public:
  ModEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent = nullptr);

  const QString& selectedGroupKey() const { return _selectedGroupKey; }
  const std::optional<QString>& selectedActionKey() const { return middle_; }
  const std::optional<QString>& selectedItemKey() const { return item_; }

  QLabel* noItemsText() const { return emptyItems_; }
  // The inspector in the pane; null while the tree has no group.
  mod_edit::ModNodeInspector* inspector() const { return static_cast<mod_edit::ModNodeInspector*>(inspector_); }
  mod_edit::InspectorDeps& inspectorDeps() { return inspectorDeps_; }

  void tapAction(const QString& id) { tapMiddle(id); }
  void addGroup();
  void addAction();
  void addItem();
  // The list's indices: `onto` is the tile the dragged one was dropped on.
  void _onReorderGroup(int from, int onto);
  void _onReorderCategory(int from, int onto);
  void _onReorderItem(int from, int onto);

  // The action grid's height: 1 to 10 rows of tiles 2.5 times as wide as high.
  static double categoryBoxHeight(int count, int windowWidth);

 private:
  void applySelectionRules() override;
  void refreshBar() override;
  void refreshTiles() override;
  void layoutCategoryArea() override;
  std::pair<std::string, std::string> inspectorIds(InspectorKind kind) const override;
  menu_edit::MenuNodeInspector* makeInspector(InspectorKind kind, const std::string& parentId,
                                              const std::string& nodeId, QWidget* pane) override;
};

// The page over the open store's menu document; null outside an open store.
QWidget* buildModEditSub(const AdminPageContext& context);

}  // namespace kestrio
