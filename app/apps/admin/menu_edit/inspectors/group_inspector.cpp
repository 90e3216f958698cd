/*
 * Builds the form that edits one group of the menu and fills in its missing colours. The
 * constructor passes the base class the node id and the wording of the delete question, then lays
 * out the rows by section. onAfterHydrate shows four of the text rows and writes defaults for the
 * two colour rows. Both methods name the same keys, so a key renamed in one has to be renamed in
 * the other.
 */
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
  // The parameter deps has been moved from by now and hides the member function of that name, so
  // the body has to write this->deps().
  const auto& t = this->deps().texts;
  finish({
      section(this->deps().texts.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color")))}),
      section(QStringLiteral("Flags"), {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk")))}),
      section(this->deps().texts.text(QStringLiteral("section_kiosk_misc")),
              {textRow("description", this->deps().texts.text(QStringLiteral("label_description"))),
               textRow("icon", this->deps().texts.text(QStringLiteral("label_icon")))}),
      section(this->deps().texts.text(QStringLiteral("section_channel_exclusions")),
              {flagRow("exclude_online", this->deps().texts.text(QStringLiteral("cb_exclude_online"))),
               flagRow("exclude_dinein", this->deps().texts.text(QStringLiteral("cb_exclude_dinein"))),
               flagRow("exclude_togo", this->deps().texts.text(QStringLiteral("cb_exclude_togo"))),
               flagRow("exclude_pickup", this->deps().texts.text(QStringLiteral("cb_exclude_pickup")))}),
  });
}

void GroupInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "description", "icon"}) showText(key);
  bool wrote = setStr("bg_color", QStringLiteral("#ff5500"));
  // The call stands left of || so that it runs even when the background colour was written. The
  // other way round, a true wrote would skip the text colour.
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::menu_edit
