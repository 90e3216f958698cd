#pragma once
// The pane beside the modifier editor while an action of a group is selected.
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"

namespace kestrio::mod_edit {

class CategoryInspector : public ModNodeInspector {
  Q_OBJECT
 public:
  CategoryInspector(InspectorDeps deps, std::string groupId, std::string actionId, QWidget* parent = nullptr);

 protected:
  void onAfterHydrate() override;
};

}  // namespace kestrio::mod_edit
