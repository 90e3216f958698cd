#include "app/apps/admin/zelmora/zelmora_menu_admin.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/store_shell.h"
#include "app/theme/theme_data.h"
#include "app/state/printers_settings_session.h"
#include "app/state/setting_session.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A value as text: a text as it is, a number or flag in its JSON form; none otherwise.
std::optional<QString> zelmoraMenuText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

std::string zelmoraMenuValueText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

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
    if (items.empty()) continue;
    auto same = std::find_if(categories.begin(), categories.end(), [&](const auto& c) { return c.first == name; });
    if (same != categories.end())
      same->second = std::move(items);
    else
      categories.emplace_back(name, std::move(items));
  }
  return categories;
}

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
  Json table = Json::object();
  for (const auto& [item, printers] : routing) table[item] = printers;
  return table;
}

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

ZelmoraMenuAdmin::ZelmoraMenuAdmin(ZelmoraPaneDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  if (!deps_.shell || !deps_.document || !deps_.api) throw std::logic_error("Zelmora menu pane built without its store");
  setObjectName(QStringLiteral("zelmoraMenuAdmin"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  sync_ = new SettingsSyncMixin(this, "zelmora", deps_.shell->localizations(), {});
  sync_->initSync(deps_.sync);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);
  hint_ = new QLabel(QStringLiteral("Click the refresh button to fetch menu from Zelmora"), this);
  hint_->setObjectName(QStringLiteral("zelmoraMenuHint"));
  ui::setRole(hint_, "banner");
  column->addWidget(hint_);

  errorBanner_ = new QFrame(this);
  errorBanner_->setObjectName(QStringLiteral("zelmoraMenuError"));
  ui::setRole(errorBanner_, "errorbox");
  auto* errorRow = new QHBoxLayout(errorBanner_);
  errorRow->setContentsMargins(12, 6, 6, 6);
  errorText_ = new QLabel(errorBanner_);
  errorText_->setWordWrap(true);
  errorRow->addWidget(errorText_, 1);
  auto* close = new QToolButton(errorBanner_);
  close->setObjectName(QStringLiteral("zelmoraMenuErrorClose"));
  close->setText(QStringLiteral("\u2715"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &ZelmoraMenuAdmin::clearError);
  errorRow->addWidget(close);
  column->addWidget(errorBanner_);

  auto* bodyHost = new QWidget(this);
  body_ = new QStackedLayout(bodyHost);
  column->addWidget(bodyHost, 1);

  busy_ = new QWidget(bodyHost);
  auto* busyLayout = new QVBoxLayout(busy_);
  auto* spinner = new QProgressBar(busy_);
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(240);
  busyLayout->addStretch(1);
  busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
  busyLayout->addStretch(1);
  body_->addWidget(busy_);

  browser_ = new QWidget(bodyHost);
  auto* split = new QHBoxLayout(browser_);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(12);
  auto* categoryColumn = new QVBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Categories"), browser_);
  ui::setRole(heading, "heading");
  categoryColumn->addWidget(heading);
  categoryList_ = new QListWidget(browser_);
  categoryList_->setObjectName(QStringLiteral("zelmoraCategories"));
  ui::setRole(categoryList_, "rail");
  categoryList_->setFixedWidth(250);
  connect(categoryList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectCategory(item->data(Qt::UserRole).toString()); });
  categoryColumn->addWidget(categoryList_, 1);
  split->addLayout(categoryColumn);

  auto* itemColumn = new QVBoxLayout;
  header_ = new QWidget(browser_);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(QStringLiteral("\u2630"), header_);
  headerRow->addWidget(icon);
  title_ = new QLabel(header_);
  title_->setObjectName(QStringLiteral("zelmoraItemsTitle"));
  ui::setRole(title_, "heading");
  headerRow->addWidget(title_);
  count_ = new QLabel(header_);
  count_->setObjectName(QStringLiteral("zelmoraItemsCount"));
  ui::setRole(count_, "caption");
  headerRow->addWidget(count_);
  headerRow->addStretch(1);
  search_ = new QLineEdit(header_);
  search_->setObjectName(QStringLiteral("zelmoraSearch"));
  search_->setPlaceholderText(QStringLiteral("Search items..."));
  search_->setClearButtonEnabled(true);
  search_->setMinimumWidth(260);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
  headerRow->addWidget(search_);
  itemColumn->addWidget(header_);
  items_ = new QScrollArea(browser_);
  items_->setFrameShape(QFrame::NoFrame);
  items_->setWidgetResizable(true);
  items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  itemColumn->addWidget(items_, 1);
  pickCategory_ = new QLabel(QStringLiteral("Select a category"), browser_);
  pickCategory_->setAlignment(Qt::AlignCenter);
  ui::setRole(pickCategory_, "caption");
  itemColumn->addWidget(pickCategory_, 1);
  split->addLayout(itemColumn, 1);
  body_->addWidget(browser_);

  save_ = new QPushButton(QStringLiteral("\U0001F4BE  Save Routing"), this);
  save_->setObjectName(QStringLiteral("zelmoraSaveRouting"));
  ui::setRole(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { (void)saveRouting(); });
  snacks_ = new SnackBarHost(this);

  if (deps_.printers) printers_ = zelmoraKitchenPrinters(deps_.printers->kitchen_printers());
  routing_ = zelmoraSavedRouting(deps_.document->curr({"data", "menu_printer_routing"}));
  rebuild();
  // The menu comes after the first frame, so the page shows while it loads.
  QPointer<ZelmoraMenuAdmin> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) (void)self->fetchMenu();
  });
}

QWidget* ZelmoraMenuAdmin::buildSyncButton(QWidget* parent) {
  return sync_->buildSyncButton(parent, deps_.shell->themeData().appBarForeground());
}

QCoro::Task<> ZelmoraMenuAdmin::fetchMenu() {
  loading_ = true;
  error_.clear();
  rebuild();
  QPointer<ZelmoraMenuAdmin> self(this);
  try {
    const Json& key = deps_.document->curr({"data", "settings", "api_key"});
    const QString apiKey = key.is_string() ? QString::fromStdString(key.get<std::string>()).trimmed() : QString();
    if (apiKey.isEmpty()) throw std::runtime_error("No API key configured. Please set up Zelmora settings first.");
    const Json reply = co_await deps_.api->getMenu(apiKey);
    if (!self) co_return;
    categories_ = zelmoraMenuCategories(reply);
    loading_ = false;
    if (!categories_.empty()) selected_ = categories_.front().first;
    rebuild();
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    loading_ = false;
    rebuild();
  }
}

QCoro::Task<> ZelmoraMenuAdmin::saveRouting() {
  QPointer<ZelmoraMenuAdmin> self(this);
  JsonPath path{"data", "menu_printer_routing"};
  co_await deps_.document->set_curr_and_save(std::move(path), zelmoraRoutingJson(routing_));
  if (!self) co_return;
  sync_->markDirtyAndNotify();
  lastSnack_ = QStringLiteral("Printer routing saved successfully");
  SnackBar snack;
  snack.message = lastSnack_;
  snack.background = QColor(0x2e, 0x7d, 0x32);
  snack.durationMs = 4000;
  snacks_->showSnackBar(std::move(snack));
}

void ZelmoraMenuAdmin::selectCategory(const QString& name) {
  selected_ = name;
  searchText_.clear();
  search_->blockSignals(true);
  search_->clear();
  search_->blockSignals(false);
  rebuild();
}

void ZelmoraMenuAdmin::setSearch(const QString& text) {
  if (search_->text() != text) {
    search_->blockSignals(true);
    search_->setText(text);
    search_->blockSignals(false);
  }
  searchText_ = text.trimmed();
  rebuild();
}

void ZelmoraMenuAdmin::toggle(const std::string& itemId, const std::string& printerId) {
  zelmoraTogglePrinter(routing_, itemId, printerId);
  rebuildItems();
}

void ZelmoraMenuAdmin::clearError() {
  error_.clear();
  rebuild();
}

void ZelmoraMenuAdmin::rebuild() {
  const bool any = !categories_.empty();
  hint_->setVisible(!any && !loading_);
  errorText_->setText(error_);
  errorBanner_->setVisible(!error_.isEmpty());
  body_->parentWidget()->setVisible(loading_ || any);
  body_->setCurrentWidget(loading_ ? busy_ : browser_);
  save_->setVisible(any);
  if (any) save_->raise();

  categoryList_->blockSignals(true);
  categoryList_->clear();
  for (const auto& [name, items] : categories_) {
    auto* entry = new QListWidgetItem(QStringLiteral("%1\n%2 items").arg(name).arg(items.size()), categoryList_);
    entry->setData(Qt::UserRole, name);
    const bool chosen = selected_ && *selected_ == name && searchText_.isEmpty();
    QFont font = categoryList_->font();
    font.setBold(selected_ && *selected_ == name);
    entry->setFont(font);
    entry->setSelected(chosen);
  }
  categoryList_->blockSignals(false);
  rebuildItems();
  placeSave();
}

void ZelmoraMenuAdmin::rebuildItems() {
  const bool browsing = selected_.has_value() || !searchText_.isEmpty();
  header_->setVisible(browsing);
  items_->setVisible(browsing);
  pickCategory_->setVisible(!browsing);
  const std::vector<ZelmoraMenuItem> shown = zelmoraDisplayItems(categories_, selected_, searchText_);
  title_->setText(!searchText_.isEmpty() ? QStringLiteral("Search Results") : selected_.value_or(QString()));
  count_->setText((shown.size() == 1 ? QStringLiteral("(%1 item)") : QStringLiteral("(%1 items)")).arg(shown.size()));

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
    const std::string itemId = item.id.toStdString();
    const auto routed = routing_.find(itemId);
    for (const ZelmoraKitchenPrinter& printer : printers_) {
      const std::string printerId = printer.id.toStdString();
      const bool on = routed != routing_.end() &&
                      std::find(routed->second.begin(), routed->second.end(), printerId) != routed->second.end();
      auto* chip = new QPushButton(printer.name, card);
      chip->setObjectName(QStringLiteral("zelmoraChip_%1_%2").arg(item.id, printer.id));
      chip->setCheckable(true);
      chip->setChecked(on);
      chip->setStyleSheet(chipSheet);
      connect(chip, &QPushButton::clicked, this, [this, itemId, printerId] { toggle(itemId, printerId); });
      row->addWidget(chip);
    }
    list->addWidget(card);
  }
  list->addStretch(1);
  // The clicked chip may still be on the stack: the old content goes later.
  if (QWidget* old = items_->takeWidget()) old->deleteLater();
  items_->setWidget(content);
}

void ZelmoraMenuAdmin::placeSave() {
  save_->adjustSize();
  save_->move(width() - save_->width() - 24, height() - save_->height() - 24);
}

void ZelmoraMenuAdmin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSave();
}

}  // namespace kestrio
