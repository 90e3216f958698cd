#pragma once
// The pane beside the menu editor's grids while a category is selected: names and
// colours, flags, popup modifier groups, kitchen printers and stations, channel
// exclusions, the weekly schedule and the kiosk fields.
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"

namespace kestrio::menu_edit {

class CategoryInspector : public MenuNodeInspector {
  Q_OBJECT
 public:
  CategoryInspector(InspectorDeps deps, std::string groupId, std::string categoryId, QWidget* parent = nullptr);

 protected:
  void onAfterHydrate() override;
};

}  // namespace kestrio::menu_edit
