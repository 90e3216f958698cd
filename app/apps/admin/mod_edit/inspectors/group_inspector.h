#pragma once
// The pane beside the modifier editor while a modifier group is selected: its names,
// colours and icon, and how many of its items an order may choose.
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"

namespace kestrio::mod_edit {

class GroupInspector : public ModNodeInspector {
  Q_OBJECT
 public:
  GroupInspector(InspectorDeps deps, std::string groupId, QWidget* parent = nullptr);

 protected:
  void onAfterHydrate() override;
};

}  // namespace kestrio::mod_edit
