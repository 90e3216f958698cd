#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"

#include <QVBoxLayout>

#include "app/utils/map_path.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"

namespace kestrio::menu_edit {
namespace {

constexpr const char* kItemServices[] = {"dinein", "pickup", "togo", "delivery", "online", "ecr"};

Json itemInspectorPrices(const Json& node) {
  if (node.is_object()) {
    auto it = node.find("prices");
    if (it != node.end() && it->is_object()) return *it;
  }
  return Json::object();
}

JsonPath itemInspectorBlock(const std::string& block) {
  if (block == "unit_price") return {"prices", "unit_price"};
  return {"prices", "services", block};
}

std::optional<QString> itemInspectorPriceText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return numberText(value);
  return std::nullopt;
}

Json itemInspectorRows(const Json& value) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  for (const Json& row : value) {
    if (row.is_object()) out.push_back(row);
  }
  return out;
}

}  // namespace

ItemInspector::ItemInspector(InspectorDeps deps, std::string categoryId, std::string itemId, EndTimeEnv endTime,
                             QWidget* parent)
    : MenuNodeInspector(deps, std::move(categoryId), std::move(itemId),
                        {QStringLiteral("Delete item?"), deps.texts.text(QStringLiteral("dialog_delete_item_body")),
                         QStringLiteral("Item Deleted"), QStringLiteral("Failed to delete item: ")},
                        parent) {
  setObjectName(QStringLiteral("itemInspector"));
  const auto& t = this->deps().texts;
  outOfStock_ = _buildOutOfStockScheduleRow(this, t.text(QStringLiteral("label_out_of_stock_schedule")), std::move(endTime));
  addRow(kOutOfStockKey, outOfStock_);
  onRefresh([this] { outOfStock_->refresh(current(), original()); });

  QList<QWidget*> pricing{priceRow("unit_price", QStringLiteral("Unit Price")),
                          flagRow("prompt_price", QStringLiteral("Prompt For Price")),
                          flagRow("use_sub_price_name", QStringLiteral("Use Sub Price Name")),
                          flagRow("prompt_qty", QStringLiteral("Prompt Qty")),
                          numberRow("disc_percent", QStringLiteral("% Disc."), 100.0),
                          flagRow("self_tax", QStringLiteral("Self Tax")),
                          numberRow("tax_percent", QStringLiteral("Tax (%)"), 100.0),
                          textRow("code", QStringLiteral("Code"))};
  finish({
      section(QStringLiteral("Basic Info"), {textRow("name", t.text(QStringLiteral("name"))),
                                             textRow("lan2", QStringLiteral("2nd Lan")),
                                             colorRow("bg_color", QStringLiteral("Background Color")),
                                             colorRow("text_color", QStringLiteral("Text Color"))}),
      section(QStringLiteral("Pricing"), pricing),
      section(QStringLiteral("Availability & Flags"),
              {flagRow("out_of_stock", QStringLiteral("Out Of Stock")), outOfStock_,
               flagRow("blank", QStringLiteral("Blank")), flagRow("quick_group", QStringLiteral("Quick Group"))}),
      section(QStringLiteral("Modifiers"), {modifierListRow("popup", QStringLiteral("Popup Modifiers")),
                                            modifierListRow("kiosk", QStringLiteral("Kiosk Modifiers"))}),
      section(t.text(QStringLiteral("section_combo")),
              {modifierListRow("combo", QStringLiteral("Combo Modifiers")),
               numberRow("combo_min", QStringLiteral("Combo Min."))}),
      section(QStringLiteral("Price by Service"), {byServiceRow()}),
      section(QStringLiteral("Channel Exclusions"), {flagRow("exclude_online", QStringLiteral("Exclude From Online")),
                                                     flagRow("exclude_dinein", QStringLiteral("Exclude From Dinein")),
                                                     flagRow("exclude_togo", QStringLiteral("Exclude From Togo")),
                                                     flagRow("exclude_pickup", QStringLiteral("Exclude From Pickup"))}),
      section(QStringLiteral("Printing & KDS"),
              {printerListRow("kitchen", QStringLiteral("Kitchen Printers"), [this] { return kitchenPrinterEntries(); }),
               printerListRow("kds", QStringLiteral("KDS Stations"), [this] { return kdsStationEntries(); }),
               flagRow("kitchen_saver", QStringLiteral("Kitchen Saver")),
               flagRow("kitchen_base", QStringLiteral("Kitchen Base")),
               flagRow("individually_cut", QStringLiteral("Individually Cut"))}),
      section(QStringLiteral("Schedule"), {flagRow("use_schedule", QStringLiteral("Use Schedule")), scheduleRow()}),
      section(QStringLiteral("Kiosk & Misc"),
              {flagRow("kiosk", t.text(QStringLiteral("cb_kiosk"))), textRow("description", QStringLiteral("Description")),
               flagRow("use_icon", QStringLiteral("Use Icon")), iconRow(),
               flagRow("combined", QStringLiteral("Combined")), flagRow("hide_nav_bar", QStringLiteral("Hide Navigation Bar")),
               flagRow("no_print_0_mod", QStringLiteral("No Print 0 Mod")), flagRow("as_mod", QStringLiteral("As Mod"))}),
      section(QStringLiteral("Gallery"), {gallerySection()}),
  });
}

PricesField* ItemInspector::priceEditor(const std::string& block) const {
  auto it = prices_.find(block);
  return it == prices_.end() ? nullptr : it->second;
}

PricesField* ItemInspector::priceRow(const std::string& block, const QString& label) {
  auto* editor = new PricesField(label);
  editor->setObjectName(QString::fromStdString("prices_" + block));
  prices_[block] = editor;
  addRow("prices." + block, editor);
  const JsonPath path = itemInspectorBlock(block);
  // Both edits carry the whole prices entry with the one value replaced.
  auto setInBlock = [this, path](const char* key, Json value) {
    JsonPath inPrices(path.begin() + 1, path.end());
    inPrices.push_back(key);
    replaceEntry("prices", setIn(itemInspectorPrices(current()), inPrices, std::move(value)));
  };
  connect(editor, &PricesField::unitPriceChanged, this,
          [setInBlock](const QString& text) { setInBlock("price", text.toStdString()); });
  connect(editor, &PricesField::rowsChanged, this, [setInBlock](const Json& rows) { setInBlock("sub_prices", rows); });
  auto shown = std::make_shared<Json>();
  onRefresh([this, editor, path, shown] {
    JsonPath pricePath = path, rowsPath = path;
    pricePath.push_back("price");
    rowsPath.push_back("sub_prices");
    Json now{getIn(current(), pricePath), getIn(current(), rowsPath), getIn(original(), pricePath),
             getIn(original(), rowsPath)};
    if (now == *shown) return;
    *shown = now;
    editor->setValues(itemInspectorPriceText(now[0]), itemInspectorRows(now[1]), itemInspectorPriceText(now[2]),
                      itemInspectorRows(now[3]));
  });
  return editor;
}

QWidget* ItemInspector::byServiceRow() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  auto* flag = new CheckboxRow(QStringLiteral("Price By Service"), false, false, [this] {
    // Only the flag goes back; the item's other prices stay.
    const Json saved = getIn(original(), {"prices", "by_service"});
    Json prices = itemInspectorPrices(current());
    if (saved.is_null())
      prices.erase("by_service");
    else
      prices["by_service"] = saved;
    replaceEntry("prices", prices);
  });
  flag->setObjectName(QStringLiteral("flag_by_service"));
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
  const QString labels[] = {QStringLiteral("Dine In"), t.text(QStringLiteral("pickup")), t.text(QStringLiteral("togo")),
                            t.text(QStringLiteral("delivery")), QStringLiteral("Online"), t.text(QStringLiteral("ecr"))};
  for (std::size_t i = 0; i < std::size(kItemServices); ++i) services->addWidget(priceRow(kItemServices[i], labels[i]));
  column->addWidget(servicePrices_);
  onRefresh([this, flag] {
    const Json now = getIn(current(), {"prices", "by_service"});
    const bool on = now.is_boolean() && now.get<bool>();
    flag->setValue(on);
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
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  wrote = setNum("disc_percent", 0.0) || wrote;
  wrote = setNum("tax_percent", 0.0) || wrote;
  for (const char* key : {"code", "description", "icon"}) showText(key);
  wrote = setNum("combo_min", 0.0) || wrote;
  passDefaults(wrote);
  _syncGalleryIdsFor(_gallery());
}

}  // namespace kestrio::menu_edit
