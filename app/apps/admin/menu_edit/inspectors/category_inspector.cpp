/*
 * Builds the editing pane for one menu category out of row helpers that the base class provides.
 * The constructor binds each row to a field of the category by its key and hands all the sections
 * to finish() at once. After the data has been loaded, onAfterHydrate() fills the text rows and
 * gives the two colours their defaults.
 */
#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/schedule_editor.h"

namespace kestrio::menu_edit {

CategoryInspector::CategoryInspector(InspectorDeps deps, std::string groupId, std::string categoryId, QWidget* parent)
    : MenuNodeInspector(std::move(deps), std::move(groupId), std::move(categoryId),
                        {QStringLiteral("Delete category?"), QStringLiteral("This cannot be undone."),
                         QStringLiteral("Category Deleted"), QString()},
                        parent) {
  setObjectName(QStringLiteral("categoryInspector"));
  // The parameter deps was moved into the base class above and must not be read any more. In this
  // body the plain name still means the parameter, so the accessor has to be written as
  // this->deps().
  const auto& t = this->deps().texts;
  // The strings in the first argument of each row are stored field names, so changing one cuts the
  // row off from existing data. The printer and station lists are passed as functions, so their
  // entries are worked out when the row asks for them.
  finish({
      section(this->deps().texts.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color"))),
               textRow("code", this->deps().texts.text(QStringLiteral("label_code")))}),
      section(QStringLiteral("Flags"), {flagRow("disc_not_allowed", QStringLiteral("Disc. not Allowed")),
                                        flagRow("blank", this->deps().texts.text(QStringLiteral("cb_blank"))),
                                        flagRow("liquor", QStringLiteral("Liquor"))}),
      section(this->deps().texts.text(QStringLiteral("section_modifiers")),
              {modifierListRow("popup", this->deps().texts.text(QStringLiteral("list_popup_modifiers")))}),
      section(this->deps().texts.text(QStringLiteral("section_printing_kds")),
              {printerListRow("kitchen", this->deps().texts.text(QStringLiteral("list_kitchen_printers")),
                              [this] { return kitchenPrinterEntries(); }),
               printerListRow("kds", this->deps().texts.text(QStringLiteral("list_kds_stations")),
                              [this] { return kdsStationEntries(); })}),
      section(this->deps().texts.text(QStringLiteral("section_channel_exclusions")),
              {flagRow("exclude_online", this->deps().texts.text(QStringLiteral("cb_exclude_online"))),
               flagRow("exclude_dinein", this->deps().texts.text(QStringLiteral("cb_exclude_dinein"))),
               flagRow("exclude_togo", this->deps().texts.text(QStringLiteral("cb_exclude_togo"))),
               flagRow("exclude_pickup", this->deps().texts.text(QStringLiteral("cb_exclude_pickup")))}),
      section(this->deps().texts.text(QStringLiteral("section_schedule")),
              {flagRow("use_schedule", this->deps().texts.text(QStringLiteral("cb_use_schedule"))), scheduleRow()}),
      section(this->deps().texts.text(QStringLiteral("section_kiosk_misc")),
              {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk"))),
               textRow("description", this->deps().texts.text(QStringLiteral("label_description"))),
               textRow("icon", this->deps().texts.text(QStringLiteral("label_icon")))}),
  });
}

void CategoryInspector::onAfterHydrate() {
  showText("name");
  showText("lan2");
  bool wrote = setStr("bg_color", QStringLiteral("#b0c000"));
  // The call stands to the left of || so that it runs whatever the background colour reported.
  // With the operands swapped, a write of the first colour would skip the second one.
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  for (const char* key : {"code", "description", "icon"}) showText(key);
  // Passes on whether either colour reported a write, in one call for both.
  passDefaults(wrote);
}

}  // namespace kestrio::menu_edit
