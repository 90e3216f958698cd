/*
 * Turns a restaurant's menu reply into categories and draws their items with one checkable chip
 * per kitchen printer. Free functions do the parsing, filtering and toggling on plain values, and
 * the pane holds the state they work on: categories_, selected_, routing_ and printers_. Clicks
 * change that state first and then redraw from it, so widgets are never read back to learn what is
 * routed. The routing is read from the document once, at construction, and later edits stay in
 * memory until savedRouting() hands the table over.
 */
#include "app/apps/admin/zelmora/zelmora_menu_admin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/state/printers_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A value as text: a text as it is, a number or flag in its JSON form; none otherwise.
std::optional<QString> zelmoraMenuText(const Json& map, const char* key) {
  // The type test comes first, so callers may pass an array element of any kind. A price stored as
  // the number 12.5 comes out as "12.5", with no padding to two decimals.
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Unlike zelmoraMenuText this has no "none" result: a null inside a saved list becomes the text
// "null".
std::string zelmoraMenuValueText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// Anything but an array gives an empty result, and elements that are not objects are skipped one
// by one, so a malformed entry does not cost the rest of the menu.
ZelmoraMenuCategories zelmoraMenuCategories(const Json& reply) {
  ZelmoraMenuCategories categories;
  if (!reply.is_array()) return categories;
  for (const Json& category : reply) {
    if (!category.is_object()) continue;
    const QString name = zelmoraMenuText(category, "name").value_or(QStringLiteral("Unknown"));
    std::vector<ZelmoraMenuItem> items;
    auto list = category.find("menu_items");
    if (list != category.end() && list->is_array()) {
      for (const Json& item : *list) {
        if (!item.is_object()) continue;
        items.push_back({zelmoraMenuText(item, "id").value_or(QString()),
                         zelmoraMenuText(item, "name").value_or(QStringLiteral("Unknown Item")),
                         zelmoraMenuText(item, "price").value_or(QStringLiteral("0.00"))});
      }
    }
    // This test stands before the lookup by name, so a later empty category cannot wipe the items
    // of an earlier one with the same name.
    if (items.empty()) continue;
    // With Soups, Drinks, Soups in the reply the result is Soups, Drinks: the first position is
    // kept and the last item list wins.
    auto same = std::find_if(categories.begin(), categories.end(), [&](const auto& c) { return c.first == name; });
    if (same != categories.end())
      same->second = std::move(items);
    else
      categories.emplace_back(name, std::move(items));
  }
  return categories;
}

// Accepts two shapes: {"7": ["Bar"]} and {"7": "Bar"} both give item 7 the list ["Bar"]. Null and
// "" give no entry, while an empty list is kept as an entry with no printers.
ZelmoraRouting zelmoraSavedRouting(const Json& saved) {
  ZelmoraRouting routing;
  if (!saved.is_object()) return routing;
  for (const auto& [item, value] : saved.items()) {
    if (value.is_array()) {
      std::vector<std::string> printers;
      for (const Json& printer : value) printers.push_back(zelmoraMenuValueText(printer));
      routing[item] = std::move(printers);
    } else if (!value.is_null()) {
      std::string one = zelmoraMenuValueText(value);
      if (!one.empty()) routing[item] = {std::move(one)};
    }
  }
  return routing;
}

Json zelmoraRoutingJson(const ZelmoraRouting& routing) {
  // Starting from an object makes an empty routing come out as {} and not as null.
  Json table = Json::object();
  for (const auto& [item, printers] : routing) table[item] = printers;
  return table;
}

// The printer's name doubles as its id, so the names are what the routing stores. Renaming a
// printer therefore leaves old routing entries pointing at the former name.
std::vector<ZelmoraKitchenPrinter> zelmoraKitchenPrinters(const Json& kitchenPrinters) {
  std::vector<ZelmoraKitchenPrinter> printers;
  if (!kitchenPrinters.is_array()) return printers;
  for (const Json& entry : kitchenPrinters) {
    const QString name = zelmoraMenuText(entry, "name").value_or(QString());
    if (name.isEmpty()) continue;
    // Two entries of one name are one printer id: one chip serves both.
    if (std::any_of(printers.begin(), printers.end(), [&](const auto& p) { return p.id == name; })) continue;
    printers.push_back({name, name});
  }
  return printers;
}

std::vector<ZelmoraMenuItem> zelmoraDisplayItems(const ZelmoraMenuCategories& categories,
                                                 const std::optional<QString>& selected, const QString& search) {
  std::vector<ZelmoraMenuItem> shown;
  // A search takes precedence over the selection, which is ignored until the text is empty again.
  // The result is a copy, so the caller may keep it while the categories change.
  if (!search.isEmpty()) {
    const QString wanted = search.toLower();
    for (const auto& [name, items] : categories)
      for (const ZelmoraMenuItem& item : items)
        if (item.name.toLower().contains(wanted)) shown.push_back(item);
    return shown;
  }
  if (!selected) return shown;
  for (const auto& [name, items] : categories)
    if (name == *selected) return items;
  return shown;
}

// Works on a copy of the item's list and writes it back at the end. Removal takes out every
// occurrence, so toggling "Bar" on ["Bar", "Bar"] leaves nothing and the entry goes.
void zelmoraTogglePrinter(ZelmoraRouting& routing, const std::string& itemId, const std::string& printerId) {
  std::vector<std::string> printers;
  if (auto it = routing.find(itemId); it != routing.end()) printers = it->second;
  auto at = std::find(printers.begin(), printers.end(), printerId);
  if (at != printers.end())
    printers.erase(std::remove(printers.begin(), printers.end(), printerId), printers.end());
  else
    printers.push_back(printerId);
  if (printers.empty())
    routing.erase(itemId);
  else
    routing[itemId] = std::move(printers);
}

namespace {

// Runs as an argument of the base constructor, which makes this the earliest place to check the
// pointers. It reads deps before the constructor moves it into deps_, so the constructor body must
// use deps_ only.
PartnerMenuPaneTexts zelmoraMenuPaneTexts(const ZelmoraPaneDeps& deps) {
  if (!deps.shell || !deps.document || !deps.api) throw std::logic_error("Zelmora menu pane built without its store");
  PartnerMenuPaneTexts t;
  t.prefix = QStringLiteral("zelmora");
  t.document = QStringLiteral("zelmora");
  t.hint = deps.shell->localizations().text(QStringLiteral("zelmora_menu_hint"));
  t.noKey = deps.shell->localizations().text(QStringLiteral("zelmora_no_key"));
  t.columnHeading = deps.shell->localizations().text(QStringLiteral("zelmora_categories"));
  t.columnName = QStringLiteral("zelmoraCategories");
  t.saveLabel = deps.shell->localizations().text(QStringLiteral("zelmora_save_routing"));
  t.saved = deps.shell->localizations().text(QStringLiteral("zelmora_routing_saved"));
  return t;
}

}  // namespace

ZelmoraMenuAdmin::ZelmoraMenuAdmin(ZelmoraPaneDeps deps, QWidget* parent)
    : PartnerMenuPane(zelmoraMenuPaneTexts(deps), deps.shell, deps.document, deps.sync, parent),
      deps_(std::move(deps)) {
  // The handler gets its own copy of the name. That matters because rebuild() clears the list and
  // deletes the clicked item while the name is still in use.
  connect(columnList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectCategory(item->data(Qt::UserRole).toString()); });
  placeholder_->setText(deps_.shell->localizations().text(QStringLiteral("zelmora_select_category")));

  // Without a printers session the list stays empty and items are drawn without chips. The list is
  // read only here, so printers added later do not show in an open pane.
  if (deps_.printers) printers_ = zelmoraKitchenPrinters(deps_.printers->kitchen_printers());
  routing_ = zelmoraSavedRouting(deps_.document->curr({"data", "menu_printer_routing"}));
  rebuild();
  fetchAfterFirstFrame();
}

QCoro::Task<Json> ZelmoraMenuAdmin::requestMenu(QString apiKey) { return deps_.api->getMenu(std::move(apiKey)); }

// Only stores the reply; nothing is redrawn here. routing_ is left alone, so entries for items
// absent from the new menu survive and are saved again. An empty menu leaves selected_ as it was.
void ZelmoraMenuAdmin::takeMenu(const Json& reply) {
  categories_ = zelmoraMenuCategories(reply);
  if (!categories_.empty()) selected_ = categories_.front().first;
}

// Gives the whole table under the same path the constructor reads, including printers that have no
// chip at present.
std::pair<JsonPath, Json> ZelmoraMenuAdmin::savedRouting() const {
  return {JsonPath{"data", "menu_printer_routing"}, zelmoraRoutingJson(routing_)};
}

void ZelmoraMenuAdmin::selectCategory(const QString& name) {
  selected_ = name;
  searchText_.clear();
  // searchText_ is already emptied by hand, so the field is cleared silently: its change signal
  // would only ask for more work before the single rebuild below.
  search_->blockSignals(true);
  search_->clear();
  search_->blockSignals(false);
  rebuild();
}

// Only the items are redrawn, since the category column does not depend on the routing.
void ZelmoraMenuAdmin::toggle(const std::string& itemId, const std::string& printerId) {
  zelmoraTogglePrinter(routing_, itemId, printerId);
  rebuildItems();
}

void ZelmoraMenuAdmin::rebuild() {
  const bool any = !categories_.empty();
  showFrame(!any && !loading_, any);
  bodyHost_->setVisible(loading_ || any);

  // Clearing and selecting rows emits selection signals, which must not be taken for the user's
  // choice while the column is being filled.
  columnList_->blockSignals(true);
  columnList_->clear();
  for (const auto& [name, items] : categories_) {
    auto* entry = new QListWidgetItem(name + u'\n' +
                                          deps_.shell->localizations()
                                              .text(QStringLiteral("zelmora_items_count"))
                                              .replace(QStringLiteral("{}"), QString::number(items.size())),
                                      columnList_);
    // The visible text also carries the item count, so the bare name is kept as data for the click
    // handler.
    entry->setData(Qt::UserRole, name);
    // During a search no row is highlighted because the results span categories, but the bold font
    // still marks the category that returns once the search is cleared.
    const bool chosen = selected_ && *selected_ == name && searchText_.isEmpty();
    QFont font = columnList_->font();
    font.setBold(selected_ && *selected_ == name);
    entry->setFont(font);
    entry->setSelected(chosen);
  }
  columnList_->blockSignals(false);
  rebuildItems();
  placeSave();
}

void ZelmoraMenuAdmin::rebuildItems() {
  const bool browsing = selected_.has_value() || !searchText_.isEmpty();
  header_->setVisible(browsing);
  list_->setVisible(browsing);
  placeholder_->setVisible(!browsing);
  const std::vector<ZelmoraMenuItem> shown = zelmoraDisplayItems(categories_, selected_, searchText_);
  title_->setText(!searchText_.isEmpty() ? deps_.shell->localizations().text(QStringLiteral("zelmora_search_results"))
                                         : selected_.value_or(QString()));
  count_->setText(
      deps_.shell->localizations()
          .text(shown.size() == 1 ? QStringLiteral("zelmora_shown_item") : QStringLiteral("zelmora_shown_items"))
          .replace(QStringLiteral("{}"), QString::number(shown.size())));

  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(0, 0, 8, 72);
  list->setSpacing(8);
  const ui::Palette& palette = ui::paletteOf(this);
  const QString chipSheet =
      QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
                     " padding: 4px 12px; }"
                     "QPushButton:checked { background: %3; color: %4; border-color: %5; }")
          .arg(ui::css(palette.onSurfaceVariant), ui::css(palette.outline), ui::css(palette.secondaryContainer),
               ui::css(palette.onSecondaryContainer), ui::css(palette.primary));
  for (const ZelmoraMenuItem& item : shown) {
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("zelmoraItem_") + item.id);
    ui::setRole(card, "card");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(item.name, card);
    ui::setRole(name, "strong");
    text->addWidget(name);
    auto* price = new QLabel(QStringLiteral("$") + item.price, card);
    ui::setRole(price, "caption");
    text->addWidget(price);
    row->addLayout(text, 1);
    // Routing keys are std::string, and the click handler needs its own copy because item belongs
    // to the local list shown.
    const std::string itemId = item.id.toStdString();
    const auto routed = routing_.find(itemId);
    for (const ZelmoraKitchenPrinter& printer : printers_) {
      const std::string printerId = printer.id.toStdString();
      // A routed printer missing from printers_ simply gets no chip; its routing entry is not
      // touched.
      const bool on = routed != routing_.end() &&
                      std::find(routed->second.begin(), routed->second.end(), printerId) != routed->second.end();
      auto* chip = new QPushButton(printer.name, card);
      chip->setObjectName(QStringLiteral("zelmoraChip_%1_%2").arg(item.id, printer.id));
      chip->setCheckable(true);
      chip->setChecked(on);
      chip->setStyleSheet(chipSheet);
      // The chip's own checked state is not consulted: toggle() flips routing_ and builds new
      // chips from it.
      connect(chip, &QPushButton::clicked, this, [this, itemId, printerId] { toggle(itemId, printerId); });
      row->addWidget(chip);
    }
    list->addWidget(card);
  }
  list->addStretch(1);
  // The clicked chip may still be on the stack: the old content goes later.
  if (QWidget* old = list_->takeWidget()) old->deleteLater();
  // QScrollArea deletes its current widget when given another, so the old one has to be taken out
  // before this call.
  list_->setWidget(content);
}

}  // namespace kestrio
