#pragma once
// The pane beside the menu editor's grids while a group is selected: its names and
// colours, kiosk flag, description and icon, and the order channels it is kept out of.
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"

namespace kestrio::menu_edit {

class GroupInspector : public MenuNodeInspector {
  Q_OBJECT
 public:
  GroupInspector(InspectorDeps deps, std::string groupId, QWidget* parent = nullptr);

 protected:
  void onAfterHydrate() override;
};

}  // namespace kestrio::menu_edit
