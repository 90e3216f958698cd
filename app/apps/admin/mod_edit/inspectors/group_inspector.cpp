#include "app/apps/admin/mod_edit/inspectors/group_inspector.h"

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"

namespace kestrio::mod_edit {

GroupInspector::GroupInspector(InspectorDeps deps, std::string groupId, QWidget* parent)
    : ModNodeInspector(deps, "POS", std::move(groupId),
                       {deps.texts.text(QStringLiteral("dialog_delete_group_title")),
                        deps.texts.text(QStringLiteral("dialog_delete_group_body")),
                        QStringLiteral("Modifier group deleted"), QStringLiteral("Failed to delete group: ")},
                       parent) {
  setObjectName(QStringLiteral("modGroupInspector"));
  const auto& t = this->deps().texts;
  finish({
      section(t.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))), textRow("lan2", QStringLiteral("2nd Lan")),
               colorRow("bg_color", QStringLiteral("Background Color")),
               colorRow("text_color", QStringLiteral("Text Color")), textRow("icon", QStringLiteral("Icon"))}),
      section(t.text(QStringLiteral("section_selection_rules")),
              {integerRow("min", QStringLiteral("Min."), -1, true), integerRow("max", QStringLiteral("Max."), 1, true),
               flagRow("choose_one", QStringLiteral("Choose One")), flagRow("hide", QStringLiteral("Hide"))}),
  });
}

void GroupInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "icon"}) showText(key);
  bool wrote = setStr("bg_color", QStringLiteral("#ffe5cc"));
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  wrote = setInt("min", -1) || wrote;
  wrote = setInt("max", 1) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::mod_edit
