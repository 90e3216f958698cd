#pragma once
// The menu editor: the menu's groups, the categories of the selected group and the
// items of the selected category as rows of tiles, with the inspector of the selected
// node beside them. Every edit goes into the working copy of the "menu" document.
#include <optional>

#include "app/apps/admin/menu_edit/node_tree_editor.h"

namespace kestrio {

class SettingsSyncMixin;

class MenuEditSub : public NodeTreeEditor {
  Q_OBJECT
 public:
  MenuEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent = nullptr);

  const QString& selectedGroupKey() const { return _selectedGroupKey; }
  const std::optional<QString>& selectedCategoryKey() const { return middle_; }
  const std::optional<QString>& selectedItemKey() const { return item_; }
  QString title() const;

  QLabel* noCategoryText() const { return emptyItems_; }
  QToolButton* modifierButton() const { return modifierButton_; }
  // The inspector in the pane; null while the menu has no group.
  menu_edit::MenuNodeInspector* inspector() const { return inspector_; }
  SettingsSyncMixin* syncMixin() const { return sync_; }
  // The inspectors' deps (tests put their own confirmation in).
  menu_edit::InspectorDeps& inspectorDeps() { return inspectorDeps_; }

  void tapCategory(const QString& id) { tapMiddle(id); }
  void addGroup();
  void addCategory();
  void addItem();
  // A tile of the category or item grid dropped onto the tile at `onto`.
  void dropCategory(int from, int onto);
  void dropItem(int from, int onto);
  void markDirtyAndNotify();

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

 private:
  void applySelectionRules() override;
  void refreshBar() override;
  void refreshTiles() override;
  void layoutCategoryArea() override;
  std::pair<std::string, std::string> inspectorIds(InspectorKind kind) const override;
  menu_edit::MenuNodeInspector* makeInspector(InspectorKind kind, const std::string& parentId,
                                              const std::string& nodeId, QWidget* pane) override;

  SettingsSyncMixin* sync_;
  QToolButton* modifierButton_;
};

// The page over the open store's menu document; null outside an open store.
QWidget* buildMenuEditSub(const AdminPageContext& context);

}  // namespace kestrio
