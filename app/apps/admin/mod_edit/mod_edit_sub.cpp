#include "app/apps/admin/mod_edit/mod_edit_sub.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/apps/admin/mod_edit/inspectors/category_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/group_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/item_inspector.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/json_text.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kModEditPaneWidth = 320;
constexpr int kModEditGap = 10;

QString modEditPriceText(const Json& node) {
  const Json& price = jsonField(jsonField(jsonField(node, "prices"), "unit_price"), "price");
  if (price.is_string()) return QString::fromStdString(price.get<std::string>());
  if (price.is_number()) return menu_edit::numberText(price);
  return {};
}

QToolButton* modEditAddButton(const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(QStringLiteral("+"));
  b->setToolTip(tip);
  b->setFixedSize(36, 36);
  return b;
}

QFrame* modEditDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(16);
  return line;
}

}  // namespace

ModEditSub::ModEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), menu_(&menu) {
  setObjectName(QStringLiteral("modEditSub"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const l10n::AppLocalizations texts =
      context_.shell ? context_.shell->localizations() : l10n::localizationsForCode(QStringLiteral("en"));

  inspectorDeps_.menu = &menu;
  inspectorDeps_.section = "modifier";
  inspectorDeps_.store = context_.context;
  if (context_.context) {
    inspectorDeps_.printers = &context_.context->documents().printers();
    inspectorDeps_.kds = &context_.context->documents().kds();
  }
  inspectorDeps_.texts = texts;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool centred = context_.shell && context_.shell->themeData().components &&
                       context_.shell->themeData().components->appBarCenteredTitle;
  bar_ = new AppBar(texts.text(QStringLiteral("title_edit_modifier")), centred, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (context_.pop && context_.pop()) return;
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });
  makeWindowDragArea(bar_);
  column->addWidget(bar_);
  snacks_ = new SnackBarHost(this);

  const QColor foreground =
      context_.shell ? context_.shell->themeData().appBarForeground() : ui::paletteOf(this).onSurface;
  auto actions = adminAppBarActions(context_);
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, actions.get()));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, actions.get()));
  settingsButton_ = new QToolButton(bar_);
  settingsButton_->setObjectName(QStringLiteral("menuSettingsButton"));
  settingsButton_->setIcon(QIcon(tintedGlyph(iconGlyph(QStringLiteral("settings")), 18, foreground)));
  settingsButton_->setToolTip(QStringLiteral("Menu Settings"));
  settingsButton_->setAutoRaise(true);
  connect(settingsButton_, &QToolButton::clicked, this, [this] {
    if (context_.push) context_.push(adminHomeLocation(context_.storeId) + QStringLiteral("/menu_settings"));
  });
  bar_->addAction(settingsButton_);
  // A dollar sign, crossed out while prices are hidden, as on the menu editor.
  priceButton_ = new QToolButton(bar_);
  priceButton_->setObjectName(QStringLiteral("priceButton"));
  priceButton_->setText(QStringLiteral("$"));
  priceButton_->setAutoRaise(true);
  priceButton_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 600;").arg(ui::css(foreground)));
  connect(priceButton_, &QToolButton::clicked, this, &ModEditSub::togglePrices);
  bar_->addAction(priceButton_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  column->addLayout(body, 1);
  pane_ = new QWidget(this);
  pane_->setObjectName(QStringLiteral("inspectorPane"));
  pane_->setFixedWidth(kModEditPaneWidth);
  pane_->setAttribute(Qt::WA_StyledBackground);
  auto* paneColumn = new QVBoxLayout(pane_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  noGroup_ = new QLabel(QStringLiteral("Add a group to start"), pane_);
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
  auto addLine = [areaColumn](QWidget* content, QToolButton* add, int stretch) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(content, 1);
    line->addWidget(add, 0, Qt::AlignTop);
    areaColumn->addLayout(line, stretch);
  };
  groups_ = new TileGridView(TileKind::group, 0, area);
  groups_->setObjectName(QStringLiteral("groupRow"));
  groups_->setFixedHeight(48 + kModEditGap / 2);
  addGroup_ = modEditAddButton(texts.text(QStringLiteral("btn_add_group")), area);
  addLine(groups_, addGroup_, 0);
  dividers_.push_back(modEditDivider(area));
  areaColumn->addWidget(dividers_.back());

  categories_ = new TileGridView(TileKind::category, 2.5, area);
  categories_->setObjectName(QStringLiteral("categoryGrid"));
  categories_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  addAction_ = modEditAddButton(texts.text(QStringLiteral("btn_add_action")), area);
  addLine(categories_, addAction_, 0);
  dividers_.push_back(modEditDivider(area));
  areaColumn->addWidget(dividers_.back());

  auto* itemBox = new QWidget(area);
  auto* itemStack = new QVBoxLayout(itemBox);
  itemStack->setContentsMargins(0, 0, 0, 0);
  items_ = new TileGridView(TileKind::item, 2.8, itemBox);
  items_->setObjectName(QStringLiteral("itemGrid"));
  items_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  noItems_ = new QLabel(texts.text(QStringLiteral("msg_no_mod_items")), itemBox);
  noItems_->setObjectName(QStringLiteral("noItemsText"));
  noItems_->setAlignment(Qt::AlignCenter);
  itemStack->addWidget(items_, 1);
  itemStack->addWidget(noItems_, 1);
  addItem_ = modEditAddButton(texts.text(QStringLiteral("btn_add_item")), area);
  addLine(itemBox, addItem_, 1);

  connect(groups_, &TileGridView::tapped, this, &ModEditSub::tapGroup);
  connect(categories_, &TileGridView::tapped, this, &ModEditSub::tapAction);
  connect(items_, &TileGridView::tapped, this, &ModEditSub::tapItem);
  connect(groups_, &TileGridView::dropped, this, &ModEditSub::_onReorderGroup);
  connect(categories_, &TileGridView::dropped, this, &ModEditSub::_onReorderCategory);
  connect(items_, &TileGridView::dropped, this, &ModEditSub::_onReorderItem);
  connect(addGroup_, &QToolButton::clicked, this, &ModEditSub::addGroup);
  connect(addAction_, &QToolButton::clicked, this, &ModEditSub::addAction);
  connect(addItem_, &QToolButton::clicked, this, &ModEditSub::addItem);

  connect(&menu, &SettingSession::changed, this, &ModEditSub::refresh);
  if (context_.context) connect(context_.context, &StoreContext::changed, this, &ModEditSub::refresh);
  restyle();
}

QToolButton* ModEditSub::addButton(InspectorKind row) const {
  switch (row) {
    case InspectorKind::group:
      return addGroup_;
    case InspectorKind::category:
      return addAction_;
    case InspectorKind::item:
      return addItem_;
  }
  return nullptr;
}

std::string ModEditSub::lang() const {
  return context_.context ? context_.context->locale().toStdString() : std::string("en");
}

void ModEditSub::applySelectionRules() {
  if (!menu_) return;
  if (_selectedGroupKey.isEmpty()) {
    const auto groups = menu_->groupIds("modifier");
    if (!groups.empty()) _selectedGroupKey = QString::fromStdString(groups.front());
  }
  if (_selectedGroupKey.isEmpty()) return;
  const std::string group = _selectedGroupKey.toStdString();
  // Only an unset key picks the first: after a group tap both are empty and stay so.
  if (!action_) {
    const auto actions = menu_->actionsOf(group);
    if (!actions.empty()) action_ = QString::fromStdString(actions.front());
  }
  if (!item_) {
    const auto items = menu_->subsOf("modifier", group);
    if (!items.empty()) item_ = QString::fromStdString(items.front());
  }
}

void ModEditSub::refresh() {
  applySelectionRules();
  const auto texts = inspectorDeps_.texts;
  priceButton_->setToolTip(texts.text(showPrices_ ? QStringLiteral("btn_hide_prices") : QStringLiteral("btn_show_prices")));
  QFont priceFont = priceButton_->font();
  priceFont.setStrikeOut(!showPrices_);
  priceButton_->setFont(priceFont);
  refreshTiles();
  showInspector();
}

void ModEditSub::refreshTiles() {
  if (!menu_) return;
  const ui::Palette& pal = ui::paletteOf(this);
  const Json settings = MenuEditSub::_menuSettings(menu_->curr());
  const auto groupSize = MenuEditSub::_readDoubleSetting(settings, "mod_group_font_size");
  const auto actionSize = MenuEditSub::_readDoubleSetting(settings, "mod_action_font_size");
  const auto itemSize = MenuEditSub::_readDoubleSetting(settings, "mod_item_font_size");
  const auto priceSize = MenuEditSub::_readDoubleSetting(settings, "price_font_size");
  const std::string code = lang();
  static const Json kNoModNode;
  std::unordered_map<std::string_view, const Json*> nodes;
  const Json& tree = menu_->curr({"data", "modifier"});
  if (tree.is_object()) {
    nodes.reserve(tree.size());
    for (auto it = tree.begin(); it != tree.end(); ++it) nodes.emplace(it.key(), &it.value());
  }
  auto nodeOf = [&](const std::string& id) -> const Json& {
    auto it = nodes.find(id);
    return it == nodes.end() ? kNoModNode : *it->second;
  };
  auto listOf = [&](const std::string& id, const char* list) {
    std::vector<std::string> out;
    const Json& ids = jsonField(nodeOf(id), list);
    if (!ids.is_array()) return out;
    for (const Json& v : ids)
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
    return t;
  };
  const std::string group = _selectedGroupKey.toStdString();
  std::vector<TileLook> groupTiles;
  for (const std::string& id : listOf("POS", "subs")) {
    TileLook t = look("group-", id, "#eeeeee", pal.primaryContainer, group == id);
    t.fontSize = groupSize;
    groupTiles.push_back(std::move(t));
  }
  groups_->tiles()->setTiles(std::move(groupTiles));

  std::vector<TileLook> actionTiles;
  if (!group.empty()) {
    for (const std::string& id : listOf(group, "actions")) {
      TileLook t = look("cat-", id, "#eeeeee", pal.secondaryContainer, action_ && action_->toStdString() == id);
      t.fontSize = actionSize;
      actionTiles.push_back(std::move(t));
    }
  }
  categories_->tiles()->setTiles(std::move(actionTiles));
  layoutCategoryArea();

  std::vector<TileLook> itemTiles;
  if (!group.empty()) {
    for (const std::string& id : listOf(group, "subs")) {
      TileLook t = look("item-", id, "#f9f9f9", pal.surfaceContainerLow, item_ && item_->toStdString() == id);
      t.fontSize = itemSize;
      t.priceFontSize = priceSize;
      const QString price = modEditPriceText(nodeOf(id));
      t.price = price.isEmpty() ? QString() : MenuEditSub::_formatTilePrice(price);
      t.showPrice = showPrices_;
      itemTiles.push_back(std::move(t));
    }
  }
  const bool hasItems = !itemTiles.empty();
  items_->tiles()->setTiles(std::move(itemTiles));
  items_->setVisible(hasItems);
  noItems_->setVisible(!hasItems);
}

void ModEditSub::layoutCategoryArea() {
  const double box = categoryBoxHeight(static_cast<int>(categories_->tiles()->tiles().size()), width());
  categories_->setFixedHeight(std::max(1, static_cast<int>(std::ceil(box)) + 2));
}

void ModEditSub::restyle() {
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
  for (QToolButton* b : {addGroup_, addAction_, addItem_}) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                    " font-size: 20px; font-weight: 600; }")
                         .arg(ui::css(pal.primaryContainer), ui::css(pal.onPrimaryContainer)));
  }
  for (TileGridView* grid : {groups_, categories_, items_}) grid->delegate()->setSelectionColor(pal.primary);
  refresh();
  restyling_ = false;
}

void ModEditSub::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
}

void ModEditSub::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  restyle();
}

void ModEditSub::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCategoryArea();
}

void ModEditSub::showInspector() {
  if (buildingInspector_) return;
  if (_selectedGroupKey.isEmpty()) {
    delete inspector_;
    inspector_ = nullptr;
    noGroup_->show();
    return;
  }
  noGroup_->hide();
  const std::string groupId = _selectedGroupKey.toStdString();
  const std::string actionId = action_ ? action_->toStdString() : std::string();
  const std::string itemId = item_ ? item_->toStdString() : std::string();
  if (inspector_ && shownKind_ == kind_) {
    switch (kind_) {
      case InspectorKind::group:
        inspector_->setIds("POS", groupId);
        break;
      case InspectorKind::category:
        inspector_->setIds(groupId, actionId);
        break;
      case InspectorKind::item:
        inspector_->setIds(groupId, itemId);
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
      inspector_ = new mod_edit::GroupInspector(inspectorDeps_, groupId, pane_);
      break;
    case InspectorKind::category:
      inspector_ = new mod_edit::CategoryInspector(inspectorDeps_, groupId, actionId, pane_);
      break;
    case InspectorKind::item:
      inspector_ = new mod_edit::ItemInspector(inspectorDeps_, groupId, itemId, {}, pane_);
      break;
  }
  buildingInspector_ = false;
  shownKind_ = kind_;
  pane_->layout()->addWidget(inspector_);
  inspector_->show();
}

void ModEditSub::tapGroup(const QString& id) {
  _selectedGroupKey = id;
  action_ = QString();
  item_ = QString();
  kind_ = InspectorKind::group;
  refresh();
}

void ModEditSub::tapAction(const QString& id) {
  action_ = id;
  item_.reset();
  kind_ = InspectorKind::category;
  refresh();
}

void ModEditSub::tapItem(const QString& id) {
  item_ = id;
  kind_ = InspectorKind::item;
  refresh();
}

void ModEditSub::addGroup() {
  if (!menu_) return;
  const std::string id = menu_->createGroup("modifier");
  _selectedGroupKey = QString::fromStdString(id);
  kind_ = InspectorKind::group;
  refresh();
}

void ModEditSub::addAction() {
  // Without a group the action would hang under an empty id: nothing to add to.
  if (!menu_ || _selectedGroupKey.isEmpty()) return;
  const std::string id = menu_->createAction(_selectedGroupKey.toStdString());
  action_ = QString::fromStdString(id);
  kind_ = InspectorKind::category;
  refresh();
}

void ModEditSub::addItem() {
  if (!menu_ || _selectedGroupKey.isEmpty()) return;
  const std::string id = menu_->createItem("modifier", _selectedGroupKey.toStdString());
  item_ = QString::fromStdString(id);
  kind_ = InspectorKind::item;
  refresh();
}

void ModEditSub::_onReorderGroup(int from, int onto) {
  if (!menu_ || from == onto) return;
  // The row reports the tile dropped on, like the grids.
  menu_->reorderSubs(from, "modifier", "POS", MenuEditSub::reorderTarget(from, onto));
}

void ModEditSub::_onReorderCategory(int from, int onto) {
  if (!menu_ || _selectedGroupKey.isEmpty() || from == onto) return;
  menu_->reorderActions(from, _selectedGroupKey.toStdString(), MenuEditSub::reorderTarget(from, onto));
}

void ModEditSub::_onReorderItem(int from, int onto) {
  if (!menu_ || _selectedGroupKey.isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "modifier", _selectedGroupKey.toStdString(), MenuEditSub::reorderTarget(from, onto));
}

void ModEditSub::togglePrices() {
  showPrices_ = !showPrices_;
  refresh();
}

QColor ModEditSub::_safeColor(const Json& value, const QColor& fallback) {
  return MenuEditSub::_safeColor(value, fallback);
}

double ModEditSub::categoryBoxHeight(int count, int windowWidth) {
  const int rows = std::clamp((count + 3) / 4, 1, 10);
  const double tile = (windowWidth - kModEditPaneWidth - 24 - 30) / 4.0 / 2.5;
  return rows * tile + (rows - 1) * kModEditGap;
}

QWidget* buildModEditSub(const AdminPageContext& context) {
  if (!context.context) return nullptr;
  return new ModEditSub(context, context.context->documents().menu());
}

}  // namespace kestrio
