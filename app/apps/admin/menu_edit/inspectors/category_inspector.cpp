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
  const auto& t = this->deps().texts;
  finish({
      section(QStringLiteral("Basic Info"),
              {textRow("name", t.text(QStringLiteral("name"))), textRow("lan2", QStringLiteral("2nd Lan")),
               colorRow("bg_color", QStringLiteral("Background Color")),
               colorRow("text_color", QStringLiteral("Text Color")), textRow("code", QStringLiteral("Code"))}),
      section(QStringLiteral("Flags"), {flagRow("disc_not_allowed", QStringLiteral("Disc. not Allowed")),
                                        flagRow("blank", QStringLiteral("Blank")),
                                        flagRow("liquor", QStringLiteral("Liquor"))}),
      section(QStringLiteral("Modifiers"), {modifierListRow("popup", QStringLiteral("Popup Modifiers"))}),
      section(QStringLiteral("Printing & KDS"),
              {printerListRow("kitchen", QStringLiteral("Kitchen Printers"), [this] { return kitchenPrinterEntries(); }),
               printerListRow("kds", QStringLiteral("KDS Stations"), [this] { return kdsStationEntries(); })}),
      section(QStringLiteral("Channel Exclusions"), {flagRow("exclude_online", QStringLiteral("Exclude From Online")),
                                                     flagRow("exclude_dinein", QStringLiteral("Exclude From Dinein")),
                                                     flagRow("exclude_togo", QStringLiteral("Exclude From Togo")),
                                                     flagRow("exclude_pickup", QStringLiteral("Exclude From Pickup"))}),
      section(QStringLiteral("Schedule"), {flagRow("use_schedule", QStringLiteral("Use Schedule")), scheduleRow()}),
      section(QStringLiteral("Kiosk & Misc"), {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk"))),
                                               textRow("description", QStringLiteral("Description")),
                                               textRow("icon", QStringLiteral("Icon"))}),
  });
}

void CategoryInspector::onAfterHydrate() {
  showText("name");
  showText("lan2");
  bool wrote = setStr("bg_color", QStringLiteral("#b0c000"));
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  for (const char* key : {"code", "description", "icon"}) showText(key);
  passDefaults(wrote);
}

}  // namespace kestrio::menu_edit
