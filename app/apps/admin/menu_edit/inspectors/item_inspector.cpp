/*
 * Builds the editing form for one menu item and keeps its nested prices in step with the draft.
 * The constructor creates the rows, groups them into sections and hands them to the base
 * inspector, which supplies current(), original() and the plain rows. Price edits go the long way
 * round: an editor signal copies the whole prices entry, changes one value and passes the copy to
 * replaceEntry. The way back is a callback registered with onRefresh, which reads the draft and
 * the original and updates the widgets. onAfterHydrate fills in default values and gives the
 * pictures their ids.
 */
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"

#include <QVBoxLayout>

#include "app/utils/map_path.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"

namespace kestrio::menu_edit {
namespace {

// These are the keys under prices.services and also pick the label by index in byServiceRow, so
// both lists must keep the same order and length.
constexpr const char* kItemServices[] = {"dinein", "pickup", "togo", "delivery", "online", "ecr"};

// A missing prices entry, or one that is not an object, comes back as an empty object, so callers
// can add keys without checking. The result is a copy; changing it does nothing until it goes
// through replaceEntry.
Json itemInspectorPrices(const Json& node) {
  if (node.is_object()) {
    auto it = node.find("prices");
    if (it != node.end() && it->is_object()) return *it;
  }
  return Json::object();
}

// The unit price sits directly under prices and the service blocks one level deeper: "togo" gives
// prices, services, togo.
JsonPath itemInspectorBlock(const std::string& block) {
  if (block == "unit_price") return {"prices", "unit_price"};
  return {"prices", "services", block};
}

// Prices may be stored as text or as numbers, and both are shown. Anything else, null included,
// counts as no price, which is distinct from an empty string.
std::optional<QString> itemInspectorPriceText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return numberText(value);
  return std::nullopt;
}

// Keeps the objects and drops the rest, so [{...}, null, 3] gives one row. A value that is not an
// array gives an empty list.
Json itemInspectorRows(const Json& value) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  for (const Json& row : value) {
    if (row.is_object()) out.push_back(row);
  }
  return out;
}

}  // namespace

// deps goes to the base without std::move because the same call reads deps.texts, and the order in
// which arguments are evaluated is not fixed.
ItemInspector::ItemInspector(InspectorDeps deps, std::string categoryId, std::string itemId, EndTimeEnv endTime,
                             QWidget* parent)
    : MenuNodeInspector(deps, std::move(categoryId), std::move(itemId),
                        {QStringLiteral("Delete item?"), deps.texts.text(QStringLiteral("dialog_delete_item_body")),
                         QStringLiteral("Item Deleted"), QStringLiteral("Failed to delete item: ")},
                        parent) {
  setObjectName(QStringLiteral("itemInspector"));
  // Inside the constructor the parameter deps hides the method of the same name, hence
  // this->deps().
  const auto& t = this->deps().texts;
  outOfStock_ =
      _buildOutOfStockScheduleRow(this, t.text(QStringLiteral("label_out_of_stock_schedule")), std::move(endTime));
  outOfStock_->setHint(t.text(QStringLiteral("tap_to_set_end_time")));
  // The schedule row is made and registered here but placed further down, next to the out_of_stock
  // flag.
  addRow(kOutOfStockKey, outOfStock_);
  onRefresh([this] { outOfStock_->refresh(current(), original()); });

  QList<QWidget*> pricing{
      priceRow("unit_price", this->deps().texts.text(QStringLiteral("unitprice"))),
      flagRow("prompt_price", this->deps().texts.text(QStringLiteral("cb_prompt_for_price"))),
      flagRow("use_sub_price_name", this->deps().texts.text(QStringLiteral("cb_use_sub_price_name"))),
      flagRow("prompt_qty", this->deps().texts.text(QStringLiteral("cb_prompt_qty"))),
      numberRow("disc_percent", this->deps().texts.text(QStringLiteral("label_percent_discount")), 100.0),
      flagRow("self_tax", this->deps().texts.text(QStringLiteral("cb_self_tax"))),
      numberRow("tax_percent", this->deps().texts.text(QStringLiteral("label_tax_percent")), 100.0),
      textRow("code", this->deps().texts.text(QStringLiteral("label_code")))};
  // A braced list is evaluated left to right, so the remaining rows are created in the order in
  // which they appear. The pricing rows and the schedule row already exist by then. The two
  // printer lists get callbacks instead of ready entries, so the entries are looked up when the
  // row asks for them.
  finish({
      section(this->deps().texts.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color")))}),
      section(this->deps().texts.text(QStringLiteral("section_pricing")), pricing),
      section(this->deps().texts.text(QStringLiteral("section_availability_flags")),
              {flagRow("out_of_stock", this->deps().texts.text(QStringLiteral("cb_out_of_stock"))), outOfStock_,
               flagRow("blank", this->deps().texts.text(QStringLiteral("cb_blank"))),
               flagRow("quick_group", this->deps().texts.text(QStringLiteral("cb_quick_group")))}),
      section(this->deps().texts.text(QStringLiteral("section_modifiers")),
              {modifierListRow("popup", this->deps().texts.text(QStringLiteral("list_popup_modifiers"))),
               modifierListRow("kiosk", this->deps().texts.text(QStringLiteral("list_kiosk_modifiers")))}),
      section(t.text(QStringLiteral("section_combo")),
              {modifierListRow("combo", this->deps().texts.text(QStringLiteral("list_combo_modifiers"))),
               numberRow("combo_min", this->deps().texts.text(QStringLiteral("label_combo_min")))}),
      section(this->deps().texts.text(QStringLiteral("section_price_by_service")), {byServiceRow()}),
      section(this->deps().texts.text(QStringLiteral("section_channel_exclusions")),
              {flagRow("exclude_online", this->deps().texts.text(QStringLiteral("cb_exclude_online"))),
               flagRow("exclude_dinein", this->deps().texts.text(QStringLiteral("cb_exclude_dinein"))),
               flagRow("exclude_togo", this->deps().texts.text(QStringLiteral("cb_exclude_togo"))),
               flagRow("exclude_pickup", this->deps().texts.text(QStringLiteral("cb_exclude_pickup")))}),
      section(this->deps().texts.text(QStringLiteral("section_printing_kds")),
              {printerListRow("kitchen", this->deps().texts.text(QStringLiteral("list_kitchen_printers")),
                              [this] { return kitchenPrinterEntries(); }),
               printerListRow("kds", this->deps().texts.text(QStringLiteral("list_kds_stations")),
                              [this] { return kdsStationEntries(); }),
               flagRow("kitchen_saver", this->deps().texts.text(QStringLiteral("cb_kitchen_saver"))),
               flagRow("kitchen_base", this->deps().texts.text(QStringLiteral("cb_kitchen_base"))),
               flagRow("individually_cut", this->deps().texts.text(QStringLiteral("cb_individually_cut")))}),
      section(this->deps().texts.text(QStringLiteral("section_schedule")),
              {flagRow("use_schedule", this->deps().texts.text(QStringLiteral("cb_use_schedule"))), scheduleRow()}),
      section(this->deps().texts.text(QStringLiteral("section_kiosk_misc")),
              {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk"))),
               textRow("description", this->deps().texts.text(QStringLiteral("label_description"))),
               flagRow("use_icon", this->deps().texts.text(QStringLiteral("cb_use_icon"))), iconRow(),
               flagRow("combined", this->deps().texts.text(QStringLiteral("cb_combined"))),
               flagRow("hide_nav_bar", this->deps().texts.text(QStringLiteral("cb_hide_nav_bar"))),
               flagRow("no_print_0_mod", this->deps().texts.text(QStringLiteral("cb_no_print_0_mod"))),
               flagRow("as_mod", this->deps().texts.text(QStringLiteral("cb_as_mod")))}),
      section(this->deps().texts.text(QStringLiteral("gallery")), {gallerySection()}),
  });
}

// Gives null for a block that has no row. Known blocks are unit_price and the six service keys,
// entered by priceRow.
PricesField* ItemInspector::priceEditor(const std::string& block) const {
  auto it = prices_.find(block);
  return it == prices_.end() ? nullptr : it->second;
}

// Creates the editor for one price block and ties it to the draft in both directions. The row key
// leaves out the services level: "togo" is registered as prices.togo, though its data lies in
// prices.services.togo.
PricesField* ItemInspector::priceRow(const std::string& block, const QString& label) {
  auto* editor = new PricesField(label);
  editor->setObjectName(QString::fromStdString("prices_" + block));
  prices_[block] = editor;
  addRow("prices." + block, editor);
  const JsonPath path = itemInspectorBlock(block);
  // Both edits carry the whole prices entry with the one value replaced.
  auto setInBlock = [this, path](const char* key, Json value) {
    // The leading "prices" is dropped because replaceEntry names that entry itself. For togo the
    // rest is services, togo, price. current() is read at the moment of the edit, so changes made
    // to other blocks since the row was built are kept.
    JsonPath inPrices(path.begin() + 1, path.end());
    inPrices.push_back(key);
    replaceEntry("prices", setIn(itemInspectorPrices(current()), inPrices, std::move(value)));
  };
  // The price is stored as the text typed, not as a number; itemInspectorPriceText reads either
  // form back.
  connect(editor, &PricesField::unitPriceChanged, this,
          [setInBlock](const QString& text) { setInBlock("price", text.toStdString()); });
  connect(editor, &PricesField::rowsChanged, this, [setInBlock](const Json& rows) { setInBlock("sub_prices", rows); });
  // Remembers what the editor last showed. It is shared because the callback needs state that
  // lasts from one refresh to the next. It starts as null, which never equals the array built
  // below, so the first refresh always fills the editor.
  auto shown = std::make_shared<Json>();
  onRefresh([this, editor, path, shown] {
    JsonPath pricePath = path, rowsPath = path;
    pricePath.push_back("price");
    rowsPath.push_back("sub_prices");
    // Four values in fixed order: current price, current rows, original price, original rows. The
    // setValues call below relies on these indexes.
    Json now{getIn(current(), pricePath), getIn(current(), rowsPath), getIn(original(), pricePath),
             getIn(original(), rowsPath)};
    // A refresh caused by some other field leaves the editor alone. The originals are part of the
    // comparison, so a change in them alone still updates it.
    if (now == *shown) return;
    *shown = now;
    editor->setValues(itemInspectorPriceText(now[0]), itemInspectorRows(now[1]), itemInspectorPriceText(now[2]),
                      itemInspectorRows(now[3]));
  });
  return editor;
}

// Puts the by_service flag above the six service price rows, which are shown only while the flag
// is on.
QWidget* ItemInspector::byServiceRow() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  auto* flag = new CheckboxRow(this->deps().texts.text(QStringLiteral("cb_price_by_service")), false, false, [this] {
    // Only the flag goes back; the item's other prices stay.
    const Json saved = getIn(original(), {"prices", "by_service"});
    Json prices = itemInspectorPrices(current());
    // If the original had no flag the key is erased, so that no explicit null is left in the
    // draft.
    if (saved.is_null())
      prices.erase("by_service");
    else
      prices["by_service"] = saved;
    replaceEntry("prices", prices);
  });
  flag->setObjectName(QStringLiteral("flag_by_service"));
  // Starts from the current prices, so toggling the flag keeps the unit price and the service
  // blocks.
  connect(flag, &CheckboxRow::changed, this, [this](bool on) {
    Json prices = itemInspectorPrices(current());
    prices["by_service"] = on;
    replaceEntry("prices", prices);
  });
  column->addWidget(flag);
  addRow("prices.by_service", flag);
  servicePrices_ = new QWidget(holder);
  servicePrices_->setObjectName(QStringLiteral("servicePrices"));
  auto* services = new QVBoxLayout(servicePrices_);
  services->setContentsMargins(0, 0, 0, 0);
  const auto& t = deps().texts;
  const QString labels[] = {t.text(QStringLiteral("dinein")), t.text(QStringLiteral("pickup")),
                            t.text(QStringLiteral("togo")),   t.text(QStringLiteral("delivery")),
                            t.text(QStringLiteral("online")), t.text(QStringLiteral("ecr"))};
  // The loop is bounded by kItemServices, so a key added there without a matching label would read
  // past the end of labels.
  for (std::size_t i = 0; i < std::size(kItemServices); ++i) services->addWidget(priceRow(kItemServices[i], labels[i]));
  column->addWidget(servicePrices_);
  onRefresh([this, flag] {
    const Json now = getIn(current(), {"prices", "by_service"});
    // Only a JSON true switches the rows on; a missing key, the number 1 or the text "true" all
    // count as off.
    const bool on = now.is_boolean() && now.get<bool>();
    flag->setValue(on);
    // Compares the stored values, not the tick. With no key in the original, ticking and unticking
    // leaves false in the draft, which differs from null, so the row stays marked until it is
    // reverted.
    flag->setDirty(now != getIn(original(), {"prices", "by_service"}));
    // Hidden, not removed: the six blocks stay in the node and come back as they were.
    servicePrices_->setVisible(on);
  });
  return holder;
}

void ItemInspector::onAfterHydrate() {
  showText("name");
  showText("lan2");
  bool wrote = setStr("bg_color", QStringLiteral("#ffa500"));
  // The call stands to the left of || on purpose: with wrote first, an earlier true would
  // short-circuit and the field would never be set. The same holds for the setNum lines below.
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  wrote = setNum("disc_percent", 0.0) || wrote;
  wrote = setNum("tax_percent", 0.0) || wrote;
  for (const char* key : {"code", "description", "icon"}) showText(key);
  wrote = setNum("combo_min", 0.0) || wrote;
  // Called once, after all the defaults, with true if at least one of them was written.
  passDefaults(wrote);
  // Matches the ids to the pictures of the item just loaded, so that moves and removals have an id
  // to carry for each picture.
  _syncGalleryIdsFor(_gallery());
}

}  // namespace kestrio::menu_edit
