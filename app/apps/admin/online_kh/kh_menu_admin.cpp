#include "app/apps/admin/online_kh/kh_menu_admin.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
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

#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/services/delivery/kh_service.h"
#include "app/shell/store_shell.h"
#include "app/state/printers_settings_session.h"
#include "app/state/setting_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

std::optional<QString> khMenuText(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

KhMenuItem khMenuItemOf(const Json& e) {
  KhMenuItem item;
  item.id = khMenuText(e, "id").value_or(khMenuText(e, "item_id").value_or(QString()));
  item.name = khMenuText(e, "name").value_or(QStringLiteral("Unknown Item"));
  item.price = khMenuText(e, "base_price").value_or(khMenuText(e, "price").value_or(QStringLiteral("0.00")));
  item.description = khMenuText(e, "description").value_or(QString());
  item.provider = khMenuText(e, "provider_id").value_or(QString());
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
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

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

KhMenuAdmin::KhMenuAdmin(KhPaneDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  if (!deps_.shell || !deps_.document || !deps_.api) throw std::logic_error("KitchenHub menu pane built without its store");
  setObjectName(QStringLiteral("khMenuAdmin"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  sync_ = new SettingsSyncMixin(this, "thirdparty", deps_.shell->localizations(), {});
  sync_->initSync(deps_.sync);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(8);
  hint_ = new QLabel(QStringLiteral("Click the refresh button to fetch menu from KitchenHub"), this);
  hint_->setObjectName(QStringLiteral("khMenuHint"));
  ui::setRole(hint_, "banner");
  column->addWidget(hint_);
  errorBanner_ = new QFrame(this);
  ui::setRole(errorBanner_, "errorbox");
  auto* errorRow = new QHBoxLayout(errorBanner_);
  errorRow->setContentsMargins(12, 6, 6, 6);
  errorText_ = new QLabel(errorBanner_);
  errorText_->setWordWrap(true);
  errorRow->addWidget(errorText_, 1);
  auto* close = new QToolButton(errorBanner_);
  close->setObjectName(QStringLiteral("khMenuErrorClose"));
  close->setText(QStringLiteral("\u2715"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &KhMenuAdmin::clearError);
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
  busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
  body_->addWidget(busy_);

  browser_ = new QWidget(bodyHost);
  auto* split = new QHBoxLayout(browser_);
  split->setContentsMargins(0, 0, 0, 0);
  split->setSpacing(12);
  auto* printerColumn = new QVBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Kitchen Printers"), browser_);
  ui::setRole(heading, "heading");
  printerColumn->addWidget(heading);
  printerList_ = new QListWidget(browser_);
  printerList_->setObjectName(QStringLiteral("khPrinters"));
  ui::setRole(printerList_, "rail");
  printerList_->setFixedWidth(250);
  connect(printerList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectPrinter(item->data(Qt::UserRole).toString()); });
  printerColumn->addWidget(printerList_, 1);
  noPrinters_ = new QLabel(QStringLiteral("No kitchen printers configured"), browser_);
  ui::setRole(noPrinters_, "error");
  printerColumn->addWidget(noPrinters_);
  split->addLayout(printerColumn);

  auto* itemColumn = new QVBoxLayout;
  header_ = new QWidget(browser_);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(new QLabel(QStringLiteral("\u2630"), header_));
  auto* title = new QLabel(QStringLiteral("Menu Items"), header_);
  ui::setRole(title, "heading");
  headerRow->addWidget(title);
  count_ = new QLabel(header_);
  count_->setObjectName(QStringLiteral("khItemsCount"));
  ui::setRole(count_, "caption");
  headerRow->addWidget(count_);
  headerRow->addStretch(1);
  search_ = new QLineEdit(header_);
  search_->setObjectName(QStringLiteral("khSearch"));
  search_->setPlaceholderText(QStringLiteral("Search items..."));
  search_->setClearButtonEnabled(true);
  search_->setMinimumWidth(260);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
  headerRow->addWidget(search_);
  itemColumn->addWidget(header_);
  grid_ = new QScrollArea(browser_);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setWidgetResizable(true);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  itemColumn->addWidget(grid_, 1);
  placeholder_ = new QLabel(browser_);
  placeholder_->setObjectName(QStringLiteral("khPlaceholder"));
  placeholder_->setAlignment(Qt::AlignCenter);
  ui::setRole(placeholder_, "caption");
  itemColumn->addWidget(placeholder_, 1);
  split->addLayout(itemColumn, 1);
  body_->addWidget(browser_);

  save_ = new QPushButton(QStringLiteral("\U0001F4BE  Save"), this);
  save_->setObjectName(QStringLiteral("khSaveRouting"));
  ui::setRole(save_, "filled");
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { (void)saveRouting(); });
  snacks_ = new SnackBarHost(this);

  if (deps_.printers)
    for (const ZelmoraKitchenPrinter& p : zelmoraKitchenPrinters(deps_.printers->kitchen_printers()))
      printers_.emplace_back(p.id, p.name);
  if (!printers_.empty()) selected_ = printers_.front().first;
  routing_ = khSavedRouting(deps_.document->curr({"data", "settings", "kitchen"}));
  rebuild();
  QPointer<KhMenuAdmin> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) (void)self->fetchMenu();
  });
}

QWidget* KhMenuAdmin::buildSyncButton(QWidget* parent) {
  return sync_->buildSyncButton(parent, deps_.shell->themeData().appBarForeground());
}

QCoro::Task<> KhMenuAdmin::fetchMenu() {
  loading_ = true;
  error_.clear();
  rebuild();
  QPointer<KhMenuAdmin> self(this);
  try {
    const Json& key = deps_.document->curr({"data", "settings", "api_key"});
    const QString apiKey = key.is_string() ? QString::fromStdString(key.get<std::string>()).trimmed() : QString();
    if (apiKey.isEmpty()) throw std::runtime_error("No API key configured. Please set up KitchenHub settings first.");
    const Json reply = co_await deps_.api->getMenu(apiKey);
    if (!self) co_return;
    items_ = khMenuItems(reply.is_object() && reply.contains("result") ? reply["result"] : Json());
    loading_ = false;
    rebuild();
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    loading_ = false;
    rebuild();
  }
}

QCoro::Task<> KhMenuAdmin::saveRouting() {
  Json table = Json::object();
  for (const auto& [printer, ids] : routing_) table[printer] = ids;
  QPointer<KhMenuAdmin> self(this);
  JsonPath path{"data", "settings", "kitchen"};
  co_await deps_.document->set_curr_and_save(std::move(path), std::move(table));
  if (!self) co_return;
  sync_->markDirtyAndNotify();
  lastSnack_ = QStringLiteral("Kitchen routing saved successfully");
  SnackBar snack;
  snack.message = lastSnack_;
  snack.background = QColor(0x2e, 0x7d, 0x32);
  snack.durationMs = 4000;
  snacks_->showSnackBar(std::move(snack));
}

void KhMenuAdmin::selectAll() {
  if (!selected_) return;
  std::vector<std::string> ids;
  for (const KhMenuItem& item : items_) ids.push_back(item.id.toStdString());
  routing_[selected_->toStdString()] = std::move(ids);
  rebuild();
}

void KhMenuAdmin::clearAll() {
  if (!selected_) return;
  routing_[selected_->toStdString()] = {};
  rebuild();
}

void KhMenuAdmin::selectPrinter(const QString& id) {
  selected_ = id;
  rebuild();
}

void KhMenuAdmin::setSearch(const QString& text) {
  if (search_->text() != text) {
    search_->blockSignals(true);
    search_->setText(text);
    search_->blockSignals(false);
  }
  searchText_ = text.trimmed();
  rebuild();
}

bool KhMenuAdmin::_isItemSelected(const QString& itemId) const {
  if (!selected_) return false;
  auto it = routing_.find(selected_->toStdString());
  if (it == routing_.end()) return false;
  return std::find(it->second.begin(), it->second.end(), itemId.toStdString()) != it->second.end();
}

void KhMenuAdmin::_toggleItem(const QString& itemId) {
  if (!selected_) return;
  std::vector<std::string>& ids = routing_[selected_->toStdString()];
  const std::string id = itemId.toStdString();
  auto at = std::find(ids.begin(), ids.end(), id);
  if (at != ids.end())
    ids.erase(at);
  else
    ids.push_back(id);
  rebuild();
}

std::vector<KhMenuItem> KhMenuAdmin::_filteredItems() const {
  if (searchText_.isEmpty()) return items_;
  std::vector<KhMenuItem> shown;
  const QString wanted = searchText_.toLower();
  for (const KhMenuItem& item : items_)
    if (item.name.toLower().contains(wanted)) shown.push_back(item);
  return shown;
}

void KhMenuAdmin::clearError() {
  error_.clear();
  rebuild();
}

void KhMenuAdmin::rebuild() {
  hint_->setVisible(items_.empty() && !loading_ && error_.isEmpty());
  errorText_->setText(error_);
  errorBanner_->setVisible(!error_.isEmpty());
  body_->setCurrentWidget(loading_ ? busy_ : browser_);
  save_->setVisible(!(items_.empty() && routing_.empty()));
  save_->raise();

  printerList_->clear();
  const QIcon printerIcon(tintedGlyph(iconGlyph(QStringLiteral("print")), 18, ui::paletteOf(this).onSurfaceVariant));
  for (const auto& [id, name] : printers_) {
    auto it = routing_.find(id.toStdString());
    const std::size_t n = it == routing_.end() ? 0 : it->second.size();
    auto* entry = new QListWidgetItem(printerIcon, QStringLiteral("%1\n%2 items assigned").arg(name).arg(n), printerList_);
    entry->setData(Qt::UserRole, id);
    QFont font = printerList_->font();
    font.setBold(selected_ && *selected_ == id);
    entry->setFont(font);
    entry->setSelected(selected_ && *selected_ == id);
  }
  printerList_->setVisible(!printers_.empty());
  noPrinters_->setVisible(printers_.empty());

  const bool listing = selected_.has_value() && !items_.empty();
  header_->setVisible(listing);
  grid_->setVisible(listing);
  placeholder_->setVisible(!listing);
  placeholder_->setText(!selected_ ? QStringLiteral("Select a printer to assign items")
                                   : QStringLiteral("No menu items loaded"));
  std::size_t assigned = 0;
  if (selected_)
    if (auto it = routing_.find(selected_->toStdString()); it != routing_.end()) assigned = it->second.size();
  count_->setText(QStringLiteral("(%1 / %2 selected)").arg(assigned).arg(items_.size()));

  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 8, 72);
  grid->setSpacing(8);
  int at = 0;
  for (const KhMenuItem& item : _filteredItems()) {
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
    grid->addWidget(tile, at / 2, at % 2);
    ++at;
  }
  grid->setRowStretch(at / 2 + 1, 1);
  if (QWidget* old = grid_->takeWidget()) old->deleteLater();
  grid_->setWidget(content);
  placeSave();
}

void KhMenuAdmin::placeSave() {
  save_->adjustSize();
  save_->move(width() - save_->width() - 24, height() - save_->height() - 24);
}

void KhMenuAdmin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSave();
}

}  // namespace kestrio
