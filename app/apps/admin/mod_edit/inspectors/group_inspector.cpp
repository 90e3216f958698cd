/*
 * Builds the form for a modifier group and fills in what a loaded group lacks. The constructor
 * lays out the rows through finish, and onAfterHydrate later shows the stored values and writes
 * defaults for colours and bounds. The base learns through passDefaults whether any were written.
 */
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
  // Both bounds pass true as their last argument, so text that is no number leaves the stored
  // bound alone: with max at 2, typing "x" keeps 2.
  finish({
      section(t.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color"))),
               textRow("icon", this->deps().texts.text(QStringLiteral("label_icon")))}),
      section(t.text(QStringLiteral("section_selection_rules")),
              {integerRow("min", this->deps().texts.text(QStringLiteral("label_min")), -1, true),
               integerRow("max", this->deps().texts.text(QStringLiteral("label_max")), 1, true),
               flagRow("choose_one", this->deps().texts.text(QStringLiteral("label_choose_one"))),
               flagRow("hide", this->deps().texts.text(QStringLiteral("label_hide")))}),
  });
}

void GroupInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "icon"}) showText(key);
  bool wrote = setStr("bg_color", QStringLiteral("#ffe5cc"));
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  // The fallbacks -1 and 1 repeat those given to integerRow; if they differed, loading and
  // reverting would yield different bounds. Only a missing or null bound is filled, so a stored
  // min of 0 stays 0.
  wrote = setInt("min", -1) || wrote;
  wrote = setInt("max", 1) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::mod_edit
