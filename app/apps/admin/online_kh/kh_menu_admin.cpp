/*
 * Shows the KitchenHub menu and lets the user choose which items each kitchen printer receives.
 * The stored routing and the printer list are read once at construction, and the menu arrives
 * later through requestMenu and takeMenu. Every edit changes the routing of the selected printer
 * in memory and then calls rebuild, which draws the view anew from the members. Nothing reaches
 * the document until the base pane saves what savedRouting returns.
 */
#include "app/apps/admin/online_kh/kh_menu_admin.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/services/delivery/kh_service.h"
#include "app/state/printers_settings_session.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Gives nothing for a missing or null value, so callers can chain fallbacks with value_or. An
// empty text counts as present and stops the chain. Other values become their JSON text: 12 gives
// "12".
std::optional<QString> khMenuText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Each field takes the first key that is present: with base_price "9" and price "11" the price is
// "9", and with neither it is "0.00".
KhMenuItem khMenuItemOf(const Json& e) {
  KhMenuItem item;
  item.id = khMenuText(e, "id").value_or(khMenuText(e, "item_id").value_or(QString()));
  item.name = khMenuText(e, "name").value_or(QStringLiteral("Unknown Item"));
  item.price = khMenuText(e, "base_price").value_or(khMenuText(e, "price").value_or(QStringLiteral("0.00")));
  item.description = khMenuText(e, "description").value_or(QString());
  item.provider = khMenuText(e, "provider_id").value_or(QString());
  // Only the boolean true counts; the text "true" or the number 1 leaves the item inactive.
  // contains comes first because operator[] on a const object needs the key to exist.
  item.active = e.contains("active") && e["active"] == true;
  return item;
}

// A tile that toggles its item when tapped.
class KhItemTile final : public QFrame {
 public:
  KhItemTile(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // A release outside the tile does not toggle, so a press can be cancelled by dragging away.
    // onTap_ comes last because it rebuilds the list this tile belongs to.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// The lists of a map are joined into one and their group names are lost. Entries that are not
// objects and groups that are not lists are skipped, so any other reply gives an empty result.
std::vector<KhMenuItem> khMenuItems(const Json& result) {
  std::vector<KhMenuItem> items;
  const auto take = [&items](const Json& list) {
    for (const Json& e : list)
      if (e.is_object()) items.push_back(khMenuItemOf(e));
  };
  if (result.is_array()) {
    take(result);
  } else if (result.is_object()) {
    for (const auto& [key, value] : result.items())
      if (value.is_array()) take(value);
  }
  return items;
}

// Ids that are not text become their JSON text, as in khMenuItemOf, so a stored 7 still matches an
// item whose id is the number 7. An empty list stays as an entry.
KhRouting khSavedRouting(const Json& saved) {
  KhRouting routing;
  if (!saved.is_object()) return routing;
  for (const auto& [printer, value] : saved.items()) {
    if (!value.is_array()) continue;
    std::vector<std::string> ids;
    for (const Json& id : value) ids.push_back(id.is_string() ? id.get<std::string>() : id.dump());
    routing[printer] = std::move(ids);
  }
  return routing;
}

namespace {

// Called while the base class is being initialised, so the check throws before the base pane
// receives a null pointer. A missing printers session is allowed; the constructor handles it.
PartnerMenuPaneTexts khMenuPaneTexts(const KhPaneDeps& deps) {
  if (!deps.shell || !deps.document || !deps.api)
    throw std::logic_error("KitchenHub menu pane built without its store");
  const l10n::AppLocalizations& texts = deps.shell->localizations();
  PartnerMenuPaneTexts t;
  t.prefix = QStringLiteral("kh");
  t.document = QStringLiteral("thirdparty");
  t.hint = texts.text(QStringLiteral("kh_menu_hint"));
  t.noKey = texts.text(QStringLiteral("kh_menu_no_key"));
  t.columnHeading = texts.text(QStringLiteral("kh_menu_printers"));
  t.columnName = QStringLiteral("khPrinters");
  t.saveLabel = texts.text(QStringLiteral("save"));
  t.saved = texts.text(QStringLiteral("kh_menu_saved"));
  return t;
}

}  // namespace

// deps may be moved into deps_ here because the base class is initialised first and has already
// read its parts.
KhMenuAdmin::KhMenuAdmin(KhPaneDeps deps, QWidget* parent)
    : PartnerMenuPane(khMenuPaneTexts(deps), deps.shell, deps.document, deps.sync, parent), deps_(std::move(deps)) {
  // toString makes a copy of the id. It must outlive the item, since selectPrinter rebuilds the
  // column and so deletes the clicked entry.
  connect(columnList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectPrinter(item->data(Qt::UserRole).toString()); });
  noPrinters_ = new QLabel(catalogue().text(QStringLiteral("kh_menu_no_printers")), browser_);
  ui::setRole(noPrinters_, "error");
  column_->addWidget(noPrinters_);
  title_->setText(catalogue().text(QStringLiteral("kh_menu_items")));

  if (deps_.printers)
    for (const ZelmoraKitchenPrinter& p : zelmoraKitchenPrinters(deps_.printers->kitchen_printers()))
      printers_.emplace_back(p.id, p.name);
  // Without printers selected_ stays empty, and selecting all, clearing and toggling then do
  // nothing.
  if (!printers_.empty()) selected_ = printers_.front().first;
  // Must come before the first rebuild, which shows the number of items assigned to each printer.
  routing_ = khSavedRouting(deps_.document->curr({"data", "settings", "kitchen"}));
  rebuild();
  fetchAfterFirstFrame();
}

QCoro::Task<Json> KhMenuAdmin::requestMenu(QString apiKey) { return deps_.api->getMenu(std::move(apiKey)); }

// A reply without a result empties the items but leaves the routing alone, so a failed or odd menu
// does not lose the assignments.
void KhMenuAdmin::takeMenu(const Json& reply) {
  items_ = khMenuItems(reply.is_object() && reply.contains("result") ? reply["result"] : Json());
}

// Writes the whole table, built from routing_ and not from the printers on show, so entries of
// printers that are no longer listed are kept. The path ends at "kitchen", which leaves the other
// settings untouched.
std::pair<JsonPath, Json> KhMenuAdmin::savedRouting() const {
  Json table = Json::object();
  for (const auto& [printer, ids] : routing_) table[printer] = ids;
  return {JsonPath{"data", "settings", "kitchen"}, std::move(table)};
}

// Works on items_ and not on the filtered list. The printer's list is replaced, so ids that are no
// longer on the menu drop out.
void KhMenuAdmin::selectAll() {
  if (!selected_) return;
  std::vector<std::string> ids;
  for (const KhMenuItem& item : items_) ids.push_back(item.id.toStdString());
  routing_[selected_->toStdString()] = std::move(ids);
  rebuild();
}

void KhMenuAdmin::clearAll() {
  if (!selected_) return;
  // Assigns an empty list instead of erasing the entry, so the cleared state is saved as [].
  routing_[selected_->toStdString()] = {};
  rebuild();
}

void KhMenuAdmin::selectPrinter(const QString& id) {
  selected_ = id;
  rebuild();
}

// Looks up with find, so asking about a printer without a routing does not create an entry for it.
bool KhMenuAdmin::_isItemSelected(const QString& itemId) const {
  if (!selected_) return false;
  auto it = routing_.find(selected_->toStdString());
  if (it == routing_.end()) return false;
  return std::find(it->second.begin(), it->second.end(), itemId.toStdString()) != it->second.end();
}

void KhMenuAdmin::_toggleItem(const QString& itemId) {
  if (!selected_) return;
  // operator[] creates the list at the first toggle. Removing the last id leaves an empty list
  // behind, and an id added again goes to the end: toggling n1 twice turns [n1, n2] into [n2, n1].
  std::vector<std::string>& ids = routing_[selected_->toStdString()];
  const std::string id = itemId.toStdString();
  auto at = std::find(ids.begin(), ids.end(), id);
  if (at != ids.end())
    ids.erase(at);
  else
    ids.push_back(id);
  rebuild();
}

// Matches part of the name without regard to case, so "tea" finds "Iced Tea"; ids and descriptions
// are not searched.
std::vector<KhMenuItem> KhMenuAdmin::_filteredItems() const {
  if (searchText_.isEmpty()) return items_;
  std::vector<KhMenuItem> shown;
  const QString wanted = searchText_.toLower();
  for (const KhMenuItem& item : items_)
    if (item.name.toLower().contains(wanted)) shown.push_back(item);
  return shown;
}

void KhMenuAdmin::rebuild() {
  // The first flag is true when there is nothing to show and neither a load nor an error explains
  // it. The second is true while there is an item or a routing, so a stored routing can still be
  // saved when the menu came back empty.
  showFrame(items_.empty() && !loading_ && error_.isEmpty(), !(items_.empty() && routing_.empty()));

  columnList_->clear();
  const QIcon printerIcon(tintedGlyph(iconGlyph(QStringLiteral("print")), 18, ui::paletteOf(this).onSurfaceVariant));
  for (const auto& [id, name] : printers_) {
    auto it = routing_.find(id.toStdString());
    const std::size_t n = it == routing_.end() ? 0 : it->second.size();
    auto* entry = new QListWidgetItem(printerIcon,
                                      name + u'\n' +
                                          catalogue()
                                              .text(QStringLiteral("kh_menu_items_assigned"))
                                              .replace(QStringLiteral("{}"), QString::number(n)),
                                      columnList_);
    // The id travels with the entry because its text holds only the name and the count.
    entry->setData(Qt::UserRole, id);
    QFont font = columnList_->font();
    font.setBold(selected_ && *selected_ == id);
    entry->setFont(font);
    entry->setSelected(selected_ && *selected_ == id);
  }
  columnList_->setVisible(!printers_.empty());
  noPrinters_->setVisible(printers_.empty());

  const bool listing = selected_.has_value() && !items_.empty();
  header_->setVisible(listing);
  list_->setVisible(listing);
  placeholder_->setVisible(!listing);
  placeholder_->setText(
      catalogue().text(!selected_ ? QStringLiteral("kh_menu_pick_printer") : QStringLiteral("kh_menu_no_items")));
  // Counts the stored ids, including those without an item on the menu: [n1] with an empty menu
  // counts as 1 of 0 items.
  std::size_t assigned = 0;
  if (selected_)
    if (auto it = routing_.find(selected_->toStdString()); it != routing_.end()) assigned = it->second.size();
  // The catalogue's two holes, in their order: assigned, then all.
  QString count = catalogue().text(QStringLiteral("kh_menu_selected_count"));
  // Filling the first hole removes it, so the same search finds the second one next: "{} of {}"
  // with 2 and 5 becomes "2 of 5".
  for (const QString& n : {QString::number(assigned), QString::number(items_.size())})
    if (const int at = count.indexOf(QStringLiteral("{}")); at >= 0) count.replace(at, 2, n);
  count_->setText(count);

  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 8, 72);
  grid->setSpacing(8);
  int at = 0;
  for (const KhMenuItem& item : _filteredItems()) {
    // Copied for the lambda, because the filtered list is a temporary that ends with this loop
    // while the tile lives on.
    const QString id = item.id;
    auto* tile = new KhItemTile([this, id] { _toggleItem(id); }, content);
    tile->setObjectName(QStringLiteral("khItem_") + item.id);
    ui::setRole(tile, "card");
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    const bool on = _isItemSelected(item.id);
    auto* mark = new QLabel(on ? QStringLiteral("\u2714") : QStringLiteral("\u25CB"), tile);
    mark->setObjectName(QStringLiteral("khMark"));
    mark->setStyleSheet(QStringLiteral("QLabel { font-size: 18px; color: %1; }")
                            .arg(ui::css(on ? ui::paletteOf(this).primary : ui::paletteOf(this).outline)));
    row->addWidget(mark);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(item.name, tile);
    ui::setRole(name, "strong");
    text->addWidget(name);
    auto* priceRow = new QHBoxLayout;
    auto* price = new QLabel(QStringLiteral("$") + item.price, tile);
    ui::setRole(price, "caption");
    priceRow->addWidget(price);
    if (!item.provider.isEmpty()) {
      auto* badge = new QLabel(item.provider, tile);
      ui::setRole(badge, "chip");
      priceRow->addWidget(badge);
    }
    priceRow->addStretch(1);
    text->addLayout(priceRow);
    if (!item.description.isEmpty()) {
      auto* description = new QLabel(item.description, tile);
      ui::setRole(description, "caption");
      text->addWidget(description);
    }
    row->addLayout(text, 1);
    // Two tiles to a row: the third one, at 2, lands in row 1, column 0.
    grid->addWidget(tile, at / 2, at % 2);
    ++at;
  }
  // Gives the spare height to a row below the last tile, so a few tiles stay at the top: with 3
  // tiles, rows 0 and 1 are used and row 2 stretches.
  grid->setRowStretch(at / 2 + 1, 1);
  // setWidget would delete the old content at once, yet this may run inside the mouse handler of
  // one of its tiles. Taking it out and deleting it later keeps that tile alive until the handler
  // returns.
  if (QWidget* old = list_->takeWidget()) old->deleteLater();
  list_->setWidget(content);
  placeSave();
}

}  // namespace kestrio
