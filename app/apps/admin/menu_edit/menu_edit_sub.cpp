#include "app/apps/admin/menu_edit/menu_edit_sub.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/group_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/json_text.h"
#include "app/widgets/color_hex.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kMenuEditPaneWidth = 320;

QString menuEditPriceText(const Json& node) {
  const Json& prices = jsonField(node, "prices");
  const Json& unit = jsonField(prices, "unit_price");
  const Json& price = jsonField(unit, "price");
  if (price.is_string()) return QString::fromStdString(price.get<std::string>());
  if (price.is_number()) return menu_edit::numberText(price);
  return {};
}

QToolButton* menuEditIconButton(const QString& glyph, const QString& tip, const QColor& colour, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(QIcon(tintedGlyph(iconGlyph(glyph), 18, colour)));
  b->setToolTip(tip);
  b->setAutoRaise(true);
  return b;
}

QToolButton* menuEditAddButton(const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(QStringLiteral("+"));
  b->setToolTip(tip);
  b->setFixedSize(36, 36);
  return b;
}

QFrame* menuEditDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(16);
  return line;
}

}  // namespace

MenuEditSub::MenuEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), menu_(&menu) {
  setObjectName(QStringLiteral("menuEditSub"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const l10n::AppLocalizations texts =
      context_.shell ? context_.shell->localizations() : l10n::localizationsForCode(QStringLiteral("en"));

  inspectorDeps_.menu = &menu;
  inspectorDeps_.store = context_.context;
  // The item pictures go to the store's gallery storage.
  if (context_.providers) {
    if (auto* client = context_.providers->read<supabase::SupabaseClient>()) {
      inspectorDeps_.gallery = gallery::makeSupabaseGalleryRemote(*client);
    }
  }
  if (context_.context) {
    inspectorDeps_.printers = &context_.context->documents().printers();
    inspectorDeps_.kds = &context_.context->documents().kds();
  }
  inspectorDeps_.texts = texts;
  QPointer<MenuEditSub> self(this);
  inspectorDeps_.onChanged = [self] {
    if (self) self->markDirtyAndNotify();
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool centred = context_.shell && context_.shell->themeData().components &&
                       context_.shell->themeData().components->appBarCenteredTitle;
  bar_ = new AppBar(QString(), centred, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);

  snacks_ = new SnackBarHost(this);
  sync_ = new SettingsSyncMixin(this, "menu", texts, [self](const QString& message) {
    if (self) self->snacks_->showSnackBar(SnackBar{message});
  });
  SettingsSyncService* service = context_.providers ? context_.providers->read<SettingsSyncService>() : nullptr;
  sync_->initSync(service);
  // The mixin sets its button itself, and every edit that marks the menu changed has
  // already redrawn the tiles through the session's notification: drawing 2,000 tiles
  // twice a keystroke would not fit a frame.
  connect(sync_, &SettingsSyncMixin::rebuildRequested, this, [this] { bar_->setTitle(title()); });
  const QColor foreground =
      context_.shell ? context_.shell->themeData().appBarForeground() : ui::paletteOf(this).onSurface;
  if (service) bar_->addAction(sync_->buildSyncButton(bar_, foreground));
  auto actions = adminAppBarActions(context_);
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, actions.get()));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, actions.get()));
  // A dollar sign, crossed out while prices are hidden: the money glyph reads poorly tinted.
  priceButton_ = new QToolButton(bar_);
  priceButton_->setText(QStringLiteral("$"));
  priceButton_->setToolTip(QStringLiteral("Hide Prices"));
  priceButton_->setAutoRaise(true);
  priceButton_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 600;").arg(ui::css(foreground)));
  priceButton_->setObjectName(QStringLiteral("priceButton"));
  connect(priceButton_, &QToolButton::clicked, this, &MenuEditSub::togglePrices);
  bar_->addAction(priceButton_);
  settingsButton_ = menuEditIconButton(QStringLiteral("settings"), QStringLiteral("Menu Settings"), foreground, bar_);
  settingsButton_->setObjectName(QStringLiteral("menuSettingsButton"));
  connect(settingsButton_, &QToolButton::clicked, this, [this] {
    const QString to = adminHomeLocation(context_.storeId) + QStringLiteral("/menu_settings");
    if (context_.push) context_.push(to);
  });
  bar_->addAction(settingsButton_);
  modifierButton_ = new QToolButton(bar_);
  modifierButton_->setObjectName(QStringLiteral("modifierButton"));
  modifierButton_->setText(QStringLiteral("Modifier"));
  modifierButton_->setIcon(QIcon(tintedGlyph(iconGlyph(QStringLiteral("tune")), 16, foreground)));
  modifierButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  modifierButton_->setAutoRaise(true);
  modifierButton_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(foreground)));
  connect(modifierButton_, &QToolButton::clicked, this, [this] {
    if (context_.push) context_.push(adminHomeLocation(context_.storeId) + QStringLiteral("/mod"));
  });
  bar_->addAction(modifierButton_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  column->addLayout(body, 1);
  pane_ = new QWidget(this);
  pane_->setObjectName(QStringLiteral("inspectorPane"));
  pane_->setFixedWidth(kMenuEditPaneWidth);
  pane_->setAttribute(Qt::WA_StyledBackground);
  auto* paneColumn = new QVBoxLayout(pane_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  noGroup_ = new QLabel(QStringLiteral("Add a group to start"), pane_);
  noGroup_->setObjectName(QStringLiteral("noGroupText"));
  noGroup_->setAlignment(Qt::AlignCenter);
  paneColumn->addWidget(noGroup_);
  body->addWidget(pane_);
  paneDivider_ = new QFrame(this);
  paneDivider_->setFixedWidth(1);
  body->addWidget(paneDivider_);

  auto* area = new QWidget(this);
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(12, 8, 12, 8);
  areaColumn->setSpacing(0);
  body->addWidget(area, 1);

  auto rowWith = [area](QWidget* content, QToolButton* add, int stretch) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(content, 1);
    line->addWidget(add, 0, Qt::AlignTop);
    return std::make_pair(line, stretch);
  };
  groups_ = new TileGridView(TileKind::group, 0, area);
  groups_->setObjectName(QStringLiteral("groupRow"));
  groups_->setFixedHeight(56);
  addGroup_ = menuEditAddButton(texts.text(QStringLiteral("btn_add_group")), area);
  addGroup_->setToolTip(QStringLiteral("Add Group"));
  auto [groupLine, gs] = rowWith(groups_, addGroup_, 0);
  areaColumn->addLayout(groupLine, gs);
  dividers_.push_back(menuEditDivider(area));
  areaColumn->addWidget(dividers_.back());

  categories_ = new TileGridView(TileKind::category, 2.5, area);
  categories_->setObjectName(QStringLiteral("categoryGrid"));
  addCategory_ = menuEditAddButton(QStringLiteral("Add Category"), area);
  auto [catLine, cs] = rowWith(categories_, addCategory_, 0);
  areaColumn->addLayout(catLine, cs);
  dividers_.push_back(menuEditDivider(area));
  areaColumn->addWidget(dividers_.back());

  auto* itemBox = new QWidget(area);
  auto* itemStack = new QVBoxLayout(itemBox);
  itemStack->setContentsMargins(0, 0, 0, 0);
  items_ = new TileGridView(TileKind::item, 2.8, itemBox);
  items_->setObjectName(QStringLiteral("itemGrid"));
  noCategory_ = new QLabel(QStringLiteral("Select a category to see items"), itemBox);
  noCategory_->setObjectName(QStringLiteral("noCategoryText"));
  noCategory_->setAlignment(Qt::AlignCenter);
  itemStack->addWidget(items_, 1);
  itemStack->addWidget(noCategory_, 1);
  addItem_ = menuEditAddButton(QStringLiteral("Add Item"), area);
  auto [itemLine, is] = rowWith(itemBox, addItem_, 1);
  areaColumn->addLayout(itemLine, is);

  connect(groups_, &TileGridView::tapped, this, &MenuEditSub::tapGroup);
  connect(categories_, &TileGridView::tapped, this, &MenuEditSub::tapCategory);
  connect(items_, &TileGridView::tapped, this, &MenuEditSub::tapItem);
  connect(categories_, &TileGridView::dropped, this, &MenuEditSub::dropCategory);
  connect(items_, &TileGridView::dropped, this, &MenuEditSub::dropItem);
  connect(addGroup_, &QToolButton::clicked, this, &MenuEditSub::addGroup);
  connect(addCategory_, &QToolButton::clicked, this, &MenuEditSub::addCategory);
  connect(addItem_, &QToolButton::clicked, this, &MenuEditSub::addItem);

  connect(&menu, &SettingSession::changed, this, &MenuEditSub::refresh);
  if (context_.context) connect(context_.context, &StoreContext::changed, this, &MenuEditSub::refresh);
  restyle();
}

QToolButton* MenuEditSub::addButton(InspectorKind row) const {
  switch (row) {
    case InspectorKind::group:
      return addGroup_;
    case InspectorKind::category:
      return addCategory_;
    case InspectorKind::item:
      return addItem_;
  }
  return nullptr;
}

std::string MenuEditSub::lang() const {
  return context_.context ? context_.context->locale().toStdString() : std::string("en");
}

QString MenuEditSub::title() const {
  if (!menu_ || group_.isEmpty()) return {};
  QString t = QString::fromStdString(menu_->localizedName("menu", group_.toStdString(), lang()));
  if (category_ && !category_->isEmpty())
    t += QStringLiteral(" › ") + QString::fromStdString(menu_->localizedName("menu", category_->toStdString(), lang()));
  return t;
}

void MenuEditSub::applySelectionRules() {
  if (!menu_) return;
  if (group_.isEmpty()) {
    const auto groups = menu_->groupIds("menu");
    if (!groups.empty()) group_ = QString::fromStdString(groups.front());
  }
  if (!category_ && !group_.isEmpty()) {
    const auto cats = menu_->subsOf("menu", group_.toStdString());
    if (!cats.empty()) category_ = QString::fromStdString(cats.front());
  }
}

void MenuEditSub::refresh() {
  applySelectionRules();
  bar_->setTitle(title());
  priceButton_->setToolTip(showPrices_ ? QStringLiteral("Hide Prices") : QStringLiteral("Show Prices"));
  QFont priceFont = priceButton_->font();
  priceFont.setStrikeOut(!showPrices_);
  priceButton_->setFont(priceFont);
  refreshTiles();
  showInspector();
}

void MenuEditSub::refreshTiles() {
  if (!menu_) return;
  const ui::Palette& pal = ui::paletteOf(this);
  const Json settings = _menuSettings(menu_->curr());
  const auto groupSize = _readDoubleSetting(settings, "group_font_size");
  const auto categorySize = _readDoubleSetting(settings, "category_font_size");
  const auto itemSize = _readDoubleSetting(settings, "item_font_size");
  const auto priceSize = _readDoubleSetting(settings, "price_font_size");
  const std::string code = lang();
  // One pass over the tree's map: looking each node up by id would scan the map anew.
  static const Json kNoNode;
  std::unordered_map<std::string_view, const Json*> nodes;
  const Json& tree = menu_->curr({"data", "menu"});
  if (tree.is_object()) {
    nodes.reserve(tree.size());
    for (auto it = tree.begin(); it != tree.end(); ++it) nodes.emplace(it.key(), &it.value());
  }
  auto nodeOf = [&](const std::string& id) -> const Json& {
    auto it = nodes.find(id);
    return it == nodes.end() ? kNoNode : *it->second;
  };
  auto subsOf = [&](const std::string& id) {
    std::vector<std::string> out;
    const Json& list = jsonField(nodeOf(id), "subs");
    if (!list.is_array()) return out;
    for (const Json& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
  };
  auto look = [&](const char* prefix, const std::string& id, const char* bgDefault, const QColor& bgFallback,
                  bool selected) {
    const Json& node = nodeOf(id);
    TileLook t;
    t.key = QString::fromLatin1(prefix) + QString::fromStdString(id);
    t.id = QString::fromStdString(id);
    t.name = QString::fromStdString(MenuSession::localizedNameOf(node, id, code));
    t.selected = selected;
    const Json& bg = jsonField(node, "bg_color");
    const Json& fg = jsonField(node, "text_color");
    t.background = _safeColor(bg.is_null() ? Json(bgDefault) : bg, bgFallback);
    t.text = _safeColor(fg.is_null() ? Json("#000000") : fg, pal.onSurface);
    return std::make_pair(t, std::cref(node));
  };
  std::vector<TileLook> groupTiles;
  for (const std::string& id : subsOf("POS")) {
    auto [t, node] = look("group-", id, "#eeeeee", pal.primaryContainer, group_.toStdString() == id);
    t.fontSize = groupSize;
    groupTiles.push_back(std::move(t));
  }
  groups_->tiles()->setTiles(std::move(groupTiles));

  std::vector<TileLook> categoryTiles;
  const auto cats = group_.isEmpty() ? std::vector<std::string>{} : subsOf(group_.toStdString());
  for (const std::string& id : cats) {
    auto [t, node] = look("cat-", id, "#eeeeee", pal.secondaryContainer, category_ && category_->toStdString() == id);
    t.fontSize = categorySize;
    categoryTiles.push_back(std::move(t));
  }
  categories_->tiles()->setTiles(std::move(categoryTiles));
  layoutCategoryArea();

  const bool hasCategory = category_ && !category_->isEmpty();
  items_->setVisible(hasCategory);
  noCategory_->setVisible(!hasCategory);
  std::vector<TileLook> itemTiles;
  if (hasCategory) {
    for (const std::string& id : subsOf(category_->toStdString())) {
      auto [t, node] = look("item-", id, "#f9f9f9", pal.surfaceContainerLow, item_ && item_->toStdString() == id);
      t.fontSize = itemSize;
      t.priceFontSize = priceSize;
      const QString price = menuEditPriceText(node);
      t.price = price.isEmpty() ? QString() : _formatTilePrice(price);
      t.showPrice = showPrices_;
      itemTiles.push_back(std::move(t));
    }
  }
  items_->tiles()->setTiles(std::move(itemTiles));
}

void MenuEditSub::layoutCategoryArea() {
  const double box = categoryBoxHeight(static_cast<int>(categories_->tiles()->tiles().size()), width());
  const int limit = static_cast<int>(0.3 * height());
  categories_->setFixedHeight(std::max(1, std::min(static_cast<int>(std::ceil(box)) + 2, std::max(limit, 1))));
}

void MenuEditSub::restyle() {
  if (restyling_) return;
  restyling_ = true;
  const ui::Palette& pal = ui::paletteOf(this);
  pane_->setStyleSheet(QStringLiteral("#inspectorPane { background: %1; }").arg(ui::css(pal.surfaceContainerHighest)));
  paneDivider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ui::css(pal.outlineVariant)));
  for (QFrame* line : dividers_) {
    line->setStyleSheet(QStringLiteral("background: transparent; border: none; border-bottom: 1px solid %1;"
                                       " margin-bottom: 7px; margin-top: 8px;")
                            .arg(ui::css(ui::withAlpha(pal.outline, 0.35))));
  }
  for (QToolButton* b : {addGroup_, addCategory_, addItem_}) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                    " font-size: 20px; font-weight: 600; }")
                         .arg(ui::css(pal.primaryContainer), ui::css(pal.onPrimaryContainer)));
  }
  for (TileGridView* grid : {groups_, categories_, items_}) grid->delegate()->setSelectionColor(pal.primary);
  refresh();
  restyling_ = false;
}

void MenuEditSub::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
}

void MenuEditSub::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  restyle();
}

void MenuEditSub::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCategoryArea();
}

void MenuEditSub::showInspector() {
  if (buildingInspector_) return;
  if (group_.isEmpty()) {
    // A menu without groups: nothing to inspect, nothing written under an empty id.
    if (inspector_) {
      delete inspector_;
      inspector_ = nullptr;
    }
    noGroup_->show();
    return;
  }
  noGroup_->hide();
  const std::string groupId = group_.toStdString();
  const std::string categoryId = category_ ? category_->toStdString() : std::string();
  const std::string itemId = item_ ? item_->toStdString() : std::string();
  if (inspector_ && shownKind_ == kind_) {
    switch (kind_) {
      case InspectorKind::group:
        inspector_->setIds("POS", groupId);
        break;
      case InspectorKind::category:
        inspector_->setIds(groupId, categoryId);
        break;
      case InspectorKind::item:
        inspector_->setIds(categoryId, itemId);
        break;
    }
    return;
  }
  delete inspector_;
  inspector_ = nullptr;
  // A new inspector's hydration may write defaults, which redraws this page meanwhile.
  buildingInspector_ = true;
  switch (kind_) {
    case InspectorKind::group:
      inspector_ = new menu_edit::GroupInspector(inspectorDeps_, groupId, pane_);
      break;
    case InspectorKind::category:
      inspector_ = new menu_edit::CategoryInspector(inspectorDeps_, groupId, categoryId, pane_);
      break;
    case InspectorKind::item:
      inspector_ = new menu_edit::ItemInspector(inspectorDeps_, categoryId, itemId, {}, pane_);
      break;
  }
  buildingInspector_ = false;
  shownKind_ = kind_;
  pane_->layout()->addWidget(inspector_);
  inspector_->show();
}

void MenuEditSub::tapGroup(const QString& id) {
  group_ = id;
  category_ = QString();
  item_ = QString();
  kind_ = InspectorKind::group;
  refresh();
}

void MenuEditSub::tapCategory(const QString& id) {
  category_ = id;
  item_.reset();
  kind_ = InspectorKind::category;
  refresh();
}

void MenuEditSub::tapItem(const QString& id) {
  item_ = id;
  kind_ = InspectorKind::item;
  refresh();
}

void MenuEditSub::addGroup() {
  if (!menu_) return;
  const std::string id = menu_->createGroup("menu");
  markDirtyAndNotify();
  tapGroup(QString::fromStdString(id));
}

void MenuEditSub::addCategory() {
  if (!menu_ || group_.isEmpty()) return;
  const std::string id = menu_->createCategory(group_.toStdString());
  markDirtyAndNotify();
  category_ = QString::fromStdString(id);
  kind_ = InspectorKind::category;
  refresh();
}

void MenuEditSub::addItem() {
  if (!menu_ || !category_ || category_->isEmpty()) return;
  const std::string id = menu_->createItem("menu", category_->toStdString());
  markDirtyAndNotify();
  item_ = QString::fromStdString(id);
  kind_ = InspectorKind::item;
  refresh();
}

void MenuEditSub::dropCategory(int from, int onto) {
  if (!menu_ || group_.isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "menu", group_.toStdString(), reorderTarget(from, onto));
  markDirtyAndNotify();
}

void MenuEditSub::dropItem(int from, int onto) {
  if (!menu_ || !category_ || category_->isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "menu", category_->toStdString(), reorderTarget(from, onto));
  markDirtyAndNotify();
}

void MenuEditSub::togglePrices() {
  showPrices_ = !showPrices_;
  refresh();
}

void MenuEditSub::markDirtyAndNotify() { sync_->markDirtyAndNotify(); }

QColor MenuEditSub::_safeColor(const Json& value, const QColor& fallback) {
  if (!value.is_string()) return fallback;
  const auto argb = color_hex::tryParseHex(QString::fromStdString(value.get<std::string>()));
  return argb ? QColor::fromRgba(*argb) : fallback;
}

QString MenuEditSub::_formatTilePrice(const QString& text) {
  QString bare = text;
  bare.remove(QLatin1Char('$'));
  bool ok = false;
  const double v = bare.trimmed().toDouble(&ok);
  if (ok && std::isfinite(v)) return QStringLiteral("$") + QString::number(v, 'f', 2);
  return QStringLiteral("$") + text;
}

Json MenuEditSub::_menuSettings(const Json& document) {
  const Json& settings = jsonField(jsonField(document, "data"), "settings");
  const Json& inner = jsonField(settings, "data");
  if (inner.is_object()) return inner;
  if (settings.is_object()) return settings;
  return Json::object();
}

std::optional<double> MenuEditSub::_readDoubleSetting(const Json& settings, const std::string& key) {
  const Json& v = jsonField(settings, key.c_str());
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok) return d;
  }
  return std::nullopt;
}

double MenuEditSub::categoryBoxHeight(int count, int windowWidth) {
  const int rows = std::clamp((count + TileGridView::kColumns - 1) / TileGridView::kColumns, 1, 999);
  const double tile = (windowWidth - kMenuEditPaneWidth - 24 - 18) / 4.0 / 2.5;
  return rows * tile + (rows - 1) * TileGridView::kSpacing;
}

int MenuEditSub::reorderTarget(int from, int onto) { return onto > from ? onto + 1 : onto; }

QWidget* buildMenuEditSub(const AdminPageContext& context) {
  if (!context.context) return nullptr;
  return new MenuEditSub(context, context.context->documents().menu());
}

}  // namespace kestrio
