/*
 * Shows the "modifier" tree as three tile areas and turns drops and add clicks into calls on the
 * menu session. The shared state is the group key, middle_, item_ and kind_: the add methods set
 * their part of it and end in refresh(), applySelectionRules() fills in what is unset, and
 * refreshTiles() and inspectorIds() read the result. For middle_ and item_ an unset optional and
 * an empty string mean different things, so the two must not be merged. menu_ may be null, and the
 * methods that use it return early then.
 */
#include "app/apps/admin/mod_edit/mod_edit_sub.h"

#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/apps/admin/mod_edit/inspectors/category_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/group_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/item_inspector.h"
#include "app/shell/app_bar.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_text.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kModEditGap = 10;

// A price stored as text comes back unchanged, so "0.50" keeps its trailing zero; a number goes
// through numberText. A missing value or one of another type gives an empty string, which
// refreshTiles() turns into a tile without a price.
QString modEditPriceText(const Json& node) {
  const Json& price = jsonField(jsonField(jsonField(node, "prices"), "unit_price"), "price");
  if (price.is_string()) return QString::fromStdString(price.get<std::string>());
  if (price.is_number()) return menu_edit::numberText(price);
  return {};
}

}  // namespace

// The context is moved into the base here, so the body and its lambdas must read context_ and not
// the parameter.
ModEditSub::ModEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent)
    : NodeTreeEditor(std::move(context), menu,
                     NodeTreeEditorLayout{QStringLiteral("modEditSub"), {}, 48 + kModEditGap / 2, {}, {}, {},
                                          QStringLiteral("noItemsText"), {}},
                     parent) {
  const l10n::AppLocalizations& texts = inspectorDeps_.texts;
  bar_->setTitle(texts.text(QStringLiteral("title_edit_modifier")));
  addButton(InspectorKind::group)->setToolTip(texts.text(QStringLiteral("btn_add_group")));
  addButton(InspectorKind::category)->setToolTip(texts.text(QStringLiteral("btn_add_action")));
  addButton(InspectorKind::item)->setToolTip(texts.text(QStringLiteral("btn_add_item")));
  emptyItems_->setText(texts.text(QStringLiteral("msg_no_mod_items")));
  // Has to be set before start(), since makeInspector() hands these deps to the inspectors it
  // builds.
  inspectorDeps_.section = "modifier";
  // Both callbacks may be unset, so each is tested before its call. A pop that returns true ends
  // the request; false, or no pop at all, leads on to the store's admin home.
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (context_.pop && context_.pop()) return;
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });
  addLanguageAndThemeToggles();
  addSettingsButton();
  addPriceButton();
  categories_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar always on, the item grid's viewport keeps the same width whether or not its rows
  // overflow.
  items_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  connect(groups_, &TileGridView::dropped, this, &ModEditSub::_onReorderGroup);
  connect(categories_, &TileGridView::dropped, this, &ModEditSub::_onReorderCategory);
  connect(items_, &TileGridView::dropped, this, &ModEditSub::_onReorderItem);
  connect(addButton(InspectorKind::group), &QToolButton::clicked, this, &ModEditSub::addGroup);
  connect(addButton(InspectorKind::category), &QToolButton::clicked, this, &ModEditSub::addAction);
  connect(addButton(InspectorKind::item), &QToolButton::clicked, this, &ModEditSub::addItem);
  // Kept last: the texts, the section and the connections are in place by now, and virtual calls
  // made from here reach this class's overrides, which they would not do from the base
  // constructor.
  start();
}

// Works downwards from the group, because the action and item defaults are looked up under it. On
// the test tree a first opening gives mg1, then ma1 and mi1. A tree without groups leaves all
// three keys as they were.
void ModEditSub::applySelectionRules() {
  if (!menu_) return;
  if (_selectedGroupKey.isEmpty()) {
    const auto groups = menu_->groupIds("modifier");
    if (!groups.empty()) _selectedGroupKey = QString::fromStdString(groups.front());
  }
  if (_selectedGroupKey.isEmpty()) return;
  const std::string group = _selectedGroupKey.toStdString();
  // Only an unset key picks the first: after a group tap both are empty and stay so.
  if (!middle_) {
    const auto actions = menu_->actionsOf(group);
    if (!actions.empty()) middle_ = QString::fromStdString(actions.front());
  }
  // Checked apart from the action, so an action tap that unsets only the item gets the group's
  // first item here while the tapped action stays.
  if (!item_) {
    const auto items = menu_->subsOf("modifier", group);
    if (!items.empty()) item_ = QString::fromStdString(items.front());
  }
}

void ModEditSub::refreshBar() {
  // The tip names what the next click does: while prices are shown it offers to hide them.
  priceButton_->setToolTip(
      inspectorDeps_.texts.text(showPrices_ ? QStringLiteral("btn_hide_prices") : QStringLiteral("btn_show_prices")));
}

// Returns the parent's id first, then the node's own. Groups hang under the root node "POS",
// actions and items under the selected group; an unset or cleared key comes out as an empty node
// id.
std::pair<std::string, std::string> ModEditSub::inspectorIds(InspectorKind kind) const {
  const std::string groupId = _selectedGroupKey.toStdString();
  switch (kind) {
    case InspectorKind::group:
      return {"POS", groupId};
    case InspectorKind::category:
      return {groupId, middle_ ? middle_->toStdString() : std::string()};
    case InspectorKind::item:
      break;
  }
  return {groupId, item_ ? item_->toStdString() : std::string()};
}

menu_edit::MenuNodeInspector* ModEditSub::makeInspector(InspectorKind kind, const std::string& parentId,
                                                        const std::string& nodeId, QWidget* pane) {
  // ModEditSub::inspector() casts the pane's inspector to ModNodeInspector without a check, so
  // each class named here must derive from that one.
  return makeNodeInspector<mod_edit::GroupInspector, mod_edit::CategoryInspector, mod_edit::ItemInspector>(inspectorDeps_, kind, parentId,
                                                                                          nodeId, pane);
}

// Rebuilds the three tile lists from the working copy. With no group selected the action and item
// lists are still set, as empty ones, so that no tiles of an earlier selection remain.
void ModEditSub::refreshTiles() {
  if (!menu_) return;
  const ui::Palette& pal = ui::paletteOf(this);
  const Json settings = MenuEditSub::_menuSettings(menu_->curr());
  const auto groupSize = MenuEditSub::_readDoubleSetting(settings, "mod_group_font_size");
  const auto actionSize = MenuEditSub::_readDoubleSetting(settings, "mod_action_font_size");
  const auto itemSize = MenuEditSub::_readDoubleSetting(settings, "mod_item_font_size");
  const auto priceSize = MenuEditSub::_readDoubleSetting(settings, "price_font_size");
  const std::string code = lang();
  const NodeIndex index(menu_->curr({"data", "modifier"}));
  auto listOf = [&](const std::string& id, const char* list) { return index.list(id, list); };
  // The prefix goes in front of the node id to form the tile's key, as in "group-mg1" or
  // "cat-ma2"; the tests look tiles up by these keys.
  auto look = [&](const char* prefix, const std::string& id, const char* bgDefault, const QColor& bgFallback,
                  bool selected) { return tileLook(index.node(id), code, prefix, id, bgDefault, bgFallback, selected); };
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
      // middle_ is tested before it is read, as it can still be unset when the group has no
      // actions.
      TileLook t = look("cat-", id, "#eeeeee", pal.secondaryContainer, middle_ && middle_->toStdString() == id);
      t.fontSize = actionSize;
      actionTiles.push_back(std::move(t));
    }
  }
  categories_->tiles()->setTiles(std::move(actionTiles));
  // Must follow setTiles(), because the height is worked out from the number of tiles now in the
  // grid.
  layoutCategoryArea();

  std::vector<TileLook> itemTiles;
  if (!group.empty()) {
    for (const std::string& id : listOf(group, "subs")) {
      TileLook t = look("item-", id, "#f9f9f9", pal.surfaceContainerLow, item_ && item_->toStdString() == id);
      t.fontSize = itemSize;
      t.priceFontSize = priceSize;
      const QString price = modEditPriceText(index.node(id));
      t.price = price.isEmpty() ? QString() : MenuEditSub::_formatTilePrice(price);
      t.showPrice = showPrices_;
      itemTiles.push_back(std::move(t));
    }
  }
  // Read before the move below, after which the vector's content can no longer be relied on.
  const bool hasItems = !itemTiles.empty();
  items_->tiles()->setTiles(std::move(itemTiles));
  items_->setVisible(hasItems);
  emptyItems_->setVisible(!hasItems);
}

void ModEditSub::layoutCategoryArea() {
  // Five tiles at a width of 1280 and a pane width of 320 give 191.2, which is rounded up to 192
  // and becomes 194 with the 2 extra pixels. The lower bound of 1 covers windows so narrow that
  // the formula turns negative.
  const double box = categoryBoxHeight(static_cast<int>(categories_->tiles()->tiles().size()), width());
  categories_->setFixedHeight(std::max(1, static_cast<int>(std::ceil(box)) + 2));
}

// Needs no selected group, unlike the other two add methods, since the new node goes under the
// root.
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
  middle_ = QString::fromStdString(id);
  // Selection and kind are both set before refresh(), so the redraw already opens the inspector of
  // the new action.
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

// Drops without a selected group, or onto the dragged tile itself, change nothing. reorderTarget()
// converts the index of the tile dropped on into the one the session's reorder call takes.
void ModEditSub::_onReorderCategory(int from, int onto) {
  if (!menu_ || _selectedGroupKey.isEmpty() || from == onto) return;
  menu_->reorderActions(from, _selectedGroupKey.toStdString(), MenuEditSub::reorderTarget(from, onto));
}

void ModEditSub::_onReorderItem(int from, int onto) {
  if (!menu_ || _selectedGroupKey.isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "modifier", _selectedGroupKey.toStdString(), MenuEditSub::reorderTarget(from, onto));
}

double ModEditSub::categoryBoxHeight(int count, int windowWidth) {
  // Rounds up to full rows of four: 4 tiles give 1 row, 5 give 2. No tiles would give 0 and are
  // raised to 1, while 41 tiles would give 11 and are held at 10.
  const int rows = std::clamp((count + 3) / 4, 1, 10);
  // At a width of 1280 and a pane width of 320, 906 pixels remain for four columns, so a tile is
  // 226.5 wide and 90.6 high.
  const double tile = (windowWidth - kPaneWidth - 24 - 30) / 4.0 / 2.5;
  return rows * tile + (rows - 1) * kModEditGap;
}

// The page is created without a parent, so whoever receives it has to place or delete it.
QWidget* buildModEditSub(const AdminPageContext& context) {
  if (!context.context) return nullptr;
  return new ModEditSub(context, context.context->documents().menu());
}

}  // namespace kestrio
