#include "app/apps/admin/menu_edit/inspectors/group_inspector.h"

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"

namespace kestrio::menu_edit {

GroupInspector::GroupInspector(InspectorDeps deps, std::string groupId, QWidget* parent)
    : MenuNodeInspector(std::move(deps), "POS", std::move(groupId),
                        {QStringLiteral("Delete group?"),
                         QStringLiteral("This will remove the group from the menu. This cannot be undone."),
                         QStringLiteral("Group Deleted"), QStringLiteral("Failed to delete group: ")},
                        parent) {
  setObjectName(QStringLiteral("groupInspector"));
  const auto& t = this->deps().texts;
  finish({
      section(QStringLiteral("Basic Info"), {textRow("name", t.text(QStringLiteral("name"))),
                                             textRow("lan2", QStringLiteral("2nd Lan")),
                                             colorRow("bg_color", QStringLiteral("Background Color")),
                                             colorRow("text_color", QStringLiteral("Text Color"))}),
      section(QStringLiteral("Flags"), {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk")))}),
      section(QStringLiteral("Kiosk & Misc"),
              {textRow("description", QStringLiteral("Description")), textRow("icon", QStringLiteral("Icon"))}),
      section(QStringLiteral("Channel Exclusions"), {flagRow("exclude_online", QStringLiteral("Exclude From Online")),
                                                     flagRow("exclude_dinein", QStringLiteral("Exclude From Dinein")),
                                                     flagRow("exclude_togo", QStringLiteral("Exclude From Togo")),
                                                     flagRow("exclude_pickup", QStringLiteral("Exclude From Pickup"))}),
  });
}

void GroupInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "description", "icon"}) showText(key);
  bool wrote = setStr("bg_color", QStringLiteral("#ff5500"));
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::menu_edit
