/*
 * Builds the form for a modifier item, including its price, printer lists and stock schedule.
 * Loading passes through loadHydrated, which completes both copies of the node before they are
 * compared, and then onAfterHydrate, which shows the values and fills missing defaults in the
 * draft. The stock schedule row comes from the menu editor and is refreshed through its own
 * callback.
 */
#include "app/apps/admin/mod_edit/inspectors/item_inspector.h"

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"

namespace kestrio::mod_edit {

ItemInspector::ItemInspector(InspectorDeps deps, std::string groupId, std::string itemId, menu_edit::EndTimeEnv endTime,
                             QWidget* parent)
    : ModNodeInspector(deps, std::move(groupId), std::move(itemId),
                       {deps.texts.text(QStringLiteral("dialog_delete_item_title")),
                        deps.texts.text(QStringLiteral("dialog_delete_item_body")), QStringLiteral("Item Deleted"),
                        QStringLiteral("Failed to delete item: ")},
                       parent) {
  setObjectName(QStringLiteral("modItemInspector"));
  const auto& t = this->deps().texts;
  // This row is made before finish, since the last section takes the pointer; inside that call it
  // would still be null.
  outOfStock_ = menu_edit::_buildOutOfStockScheduleRow(this, t.text(QStringLiteral("label_out_of_stock_schedule")),
                                                       std::move(endTime));
  addRow(menu_edit::kOutOfStockKey, outOfStock_);
  // The schedule row gets both the edited and the original node on each refresh.
  onRefresh([this] { outOfStock_->refresh(current(), original()); });
  // Unlike a group's bounds, max passes false here: text that is no number stores -1 at once.
  // Typing "3a" first stores 3 and then -1.
  finish({
      section(this->deps().texts.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color"))),
               unitPriceRow(this->deps().texts.text(QStringLiteral("unitprice")))}),
      section(QStringLiteral("Flags"),
              {flagRow("sticky_top", QStringLiteral("Sticky Top")),
               integerRow("max", this->deps().texts.text(QStringLiteral("label_max")), -1, false),
               flagRow("by_service", QStringLiteral("By Service")), textRow("doordash", QStringLiteral("DoorDash")),
               textRow("ubereats", QStringLiteral("UberEats")), textRow("grabhub", QStringLiteral("GrabHub"))}),
      section(t.text(QStringLiteral("section_modifiers")),
              {flagRow("popup_modifiers", this->deps().texts.text(QStringLiteral("list_popup_modifiers"))),
               flagRow("toggle", QStringLiteral("Toggle")),
               printerListRow("kitchen", this->deps().texts.text(QStringLiteral("list_kitchen_printers")),
                              [this] { return kitchenPrinterEntries(); }),
               printerListRow("kds", this->deps().texts.text(QStringLiteral("list_kds_stations")),
                              [this] { return kdsStationEntries(); })}),
      section(t.text(QStringLiteral("section_availability_flags")),
              {flagRow("out_of_stock", this->deps().texts.text(QStringLiteral("cb_out_of_stock"))), outOfStock_}),
  });
}

QCoro::Task<Json> ItemInspector::loadHydrated() {
  Json pair = co_await ModNodeInspector::loadHydrated();
  // An item without the key toggles: ticked, and not a change of the form.
  for (const char* which : {"original", "current"}) {
    // A reference is needed here, since a copy would leave the pair unchanged.
    Json& node = pair[which];
    // A stored false is kept, because only a missing key is filled. The object check matters:
    // assigning a key to a null node would turn it into an object.
    if (node.is_object() && !node.contains("toggle")) node["toggle"] = true;
  }
  co_return pair;
}

void ItemInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "doordash", "ubereats", "grabhub"}) showText(key);
  // This only shows a price. An item without one displays 0.00 while its draft gains no prices
  // entry.
  showUnitPrice();
  bool wrote = setStr("bg_color", QStringLiteral("#ffaa7f"));
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  // The -1 has to match the fallback of the max row above. The call stands left of the || so that
  // an earlier default cannot skip it.
  wrote = setInt("max", -1) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::mod_edit
