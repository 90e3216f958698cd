/*
 * Runs the menu editing page on top of NodeTreeEditor: groups, categories and items as tile grids,
 * plus an inspector for the chosen node. Edits go into the MenuSession first and are then reported
 * through markDirtyAndNotify to the sync mixin. The tiles are rebuilt from the session's working
 * copy. The selection is shared state in _selectedGroupKey, middle_, item_ and kind_; the title,
 * the inspector ids and the tile highlights are all derived from it.
 */
#include "app/apps/admin/menu_edit/menu_edit_sub.h"

#include <QLabel>
#include <QToolButton>
#include <cmath>

#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/group_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/app_bar.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/json_text.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A price stored as text is returned as it stands and a number through numberText, so 12.5 gives
// "12.5". Any other type gives an empty text, which leaves the tile without a price.
QString menuEditPriceText(const Json& node) {
  const Json& prices = jsonField(node, "prices");
  const Json& unit = jsonField(prices, "unit_price");
  const Json& price = jsonField(unit, "price");
  if (price.is_string()) return QString::fromStdString(price.get<std::string>());
  if (price.is_number()) return menu_edit::numberText(price);
  return {};
}

}  // namespace

MenuEditSub::MenuEditSub(AdminPageContext context, MenuSession& menu, QWidget* parent)
    : NodeTreeEditor(
          std::move(context), menu,
          NodeTreeEditorLayout{QStringLiteral("menuEditSub"), QString(), 56, QStringLiteral("Add Group"),
                               QStringLiteral("Add Category"), QStringLiteral("Add Item"),
                               QStringLiteral("noCategoryText"), QStringLiteral("Select a category to see items")},
          parent) {
  // The item pictures go to the store's gallery storage.
  if (context_.providers) {
    if (auto* client = context_.providers->read<supabase::SupabaseClient>()) {
      inspectorDeps_.gallery = gallery::makeSupabaseGalleryRemote(*client);
    }
  }
  // The callbacks below are handed to other objects, so they hold the page weakly and do nothing
  // once it is gone.
  QPointer<MenuEditSub> self(this);
  inspectorDeps_.onChanged = [self] {
    if (self) self->markDirtyAndNotify();
  };
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });

  // markDirtyAndNotify uses sync_ without a null test, so no edit may be reported before this line
  // has run.
  sync_ = new SettingsSyncMixin(this, "menu", inspectorDeps_.texts, [self](const QString& message) {
    if (self) self->snacks_->showSnackBar(SnackBar{message});
  });
  // May be null; the page then works without a sync button.
  SettingsSyncService* service = context_.providers ? context_.providers->read<SettingsSyncService>() : nullptr;
  sync_->initSync(service);
  // The mixin sets its button itself, and every edit that marks the menu changed has
  // already redrawn the tiles through the session's notification: drawing 2,000 tiles
  // twice a keystroke would not fit a frame.
  connect(sync_, &SettingsSyncMixin::rebuildRequested, this, [this] { bar_->setTitle(title()); });
  const QColor foreground = barForeground();
  if (service) bar_->addAction(sync_->buildSyncButton(bar_, foreground));
  addLanguageAndThemeToggles();
  addPriceButton();
  addSettingsButton();
  modifierButton_ = new QToolButton(bar_);
  modifierButton_->setObjectName(QStringLiteral("modifierButton"));
  modifierButton_->setText(inspectorDeps_.texts.text(QStringLiteral("btn_modifier")));
  modifierButton_->setIcon(QIcon(tintedGlyph(iconGlyph(QStringLiteral("tune")), 16, foreground)));
  modifierButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  modifierButton_->setAutoRaise(true);
  modifierButton_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(foreground)));
  connect(modifierButton_, &QToolButton::clicked, this, [this] {
    if (context_.push) context_.push(adminHomeLocation(context_.storeId) + QStringLiteral("/mod"));
  });
  bar_->addAction(modifierButton_);

  connect(categories_, &TileGridView::dropped, this, &MenuEditSub::dropCategory);
  connect(items_, &TileGridView::dropped, this, &MenuEditSub::dropItem);
  connect(addButton(InspectorKind::group), &QToolButton::clicked, this, &MenuEditSub::addGroup);
  connect(addButton(InspectorKind::category), &QToolButton::clicked, this, &MenuEditSub::addCategory);
  connect(addButton(InspectorKind::item), &QToolButton::clicked, this, &MenuEditSub::addItem);
  // Comes last, once sync_, the bar's buttons and the connections are set up: methods below use
  // sync_ and priceButton_ without testing them.
  start();
}

// Reads "Group › Category", the group's name alone while no category is chosen, and nothing
// without a group.
QString MenuEditSub::title() const {
  if (!menu_ || _selectedGroupKey.isEmpty()) return {};
  QString t = QString::fromStdString(menu_->localizedName("menu", _selectedGroupKey.toStdString(), lang()));
  if (middle_ && !middle_->isEmpty())
    t += QStringLiteral(" › ") + QString::fromStdString(menu_->localizedName("menu", middle_->toStdString(), lang()));
  return t;
}

// Fills in a missing selection and leaves an existing one alone. The group comes first, because
// the default category is the first one of that group.
void MenuEditSub::applySelectionRules() {
  if (!menu_) return;
  if (_selectedGroupKey.isEmpty()) {
    const auto groups = menu_->groupIds("menu");
    if (!groups.empty()) _selectedGroupKey = QString::fromStdString(groups.front());
  }
  // An unset middle_ is filled, while one holding an empty text counts as set and stays.
  if (!middle_ && !_selectedGroupKey.isEmpty()) {
    const auto cats = menu_->subsOf("menu", _selectedGroupKey.toStdString());
    if (!cats.empty()) middle_ = QString::fromStdString(cats.front());
  }
}

void MenuEditSub::refreshBar() {
  bar_->setTitle(title());
  // The tooltip names what a click will do, not the current state.
  priceButton_->setToolTip(showPrices_ ? QStringLiteral("Hide Prices") : QStringLiteral("Show Prices"));
}

// Gives the parent id and the node id. "POS" is the parent of the groups, the same id refreshTiles
// lists them from. With nothing selected the node id is empty.
std::pair<std::string, std::string> MenuEditSub::inspectorIds(InspectorKind kind) const {
  const std::string groupId = _selectedGroupKey.toStdString();
  const std::string categoryId = middle_ ? middle_->toStdString() : std::string();
  switch (kind) {
    case InspectorKind::group:
      return {"POS", groupId};
    case InspectorKind::category:
      return {groupId, categoryId};
    case InspectorKind::item:
      break;
  }
  return {categoryId, item_ ? item_->toStdString() : std::string()};
}

menu_edit::MenuNodeInspector* MenuEditSub::makeInspector(InspectorKind kind, const std::string& parentId,
                                                         const std::string& nodeId, QWidget* pane) {
  return makeNodeInspector<menu_edit::GroupInspector, menu_edit::CategoryInspector, menu_edit::ItemInspector>(
      inspectorDeps_, kind, parentId, nodeId, pane);
}

void MenuEditSub::refreshTiles() {
  if (!menu_) return;
  const ui::Palette& pal = ui::paletteOf(this);
  // Each size is optional; an unset one is passed to the tile as unset.
  const Json settings = _menuSettings(menu_->curr());
  const auto groupSize = _readDoubleSetting(settings, "group_font_size");
  const auto categorySize = _readDoubleSetting(settings, "category_font_size");
  const auto itemSize = _readDoubleSetting(settings, "item_font_size");
  const auto priceSize = _readDoubleSetting(settings, "price_font_size");
  const std::string code = lang();
  // One index serves all three grids. The node references that look() returns are used within this
  // call and must not be kept after it.
  const NodeIndex index(menu_->curr({"data", "menu"}));
  auto subsOf = [&](const std::string& id) { return index.list(id, "subs"); };
  // Returns the tile together with its node, since items also read their price from it. std::cref
  // makes the pair hold a reference, so the node's JSON is not copied for every tile.
  auto look = [&](const char* prefix, const std::string& id, const char* bgDefault, const QColor& bgFallback,
                  bool selected) {
    const Json& node = index.node(id);
    return std::make_pair(tileLook(node, code, prefix, id, bgDefault, bgFallback, selected), std::cref(node));
  };
  std::vector<TileLook> groupTiles;
  for (const std::string& id : subsOf("POS")) {
    auto [t, node] = look("group-", id, "#eeeeee", pal.primaryContainer, _selectedGroupKey.toStdString() == id);
    t.fontSize = groupSize;
    groupTiles.push_back(std::move(t));
  }
  groups_->tiles()->setTiles(std::move(groupTiles));

  std::vector<TileLook> categoryTiles;
  const auto cats = _selectedGroupKey.isEmpty() ? std::vector<std::string>{} : subsOf(_selectedGroupKey.toStdString());
  for (const std::string& id : cats) {
    auto [t, node] = look("cat-", id, "#eeeeee", pal.secondaryContainer, middle_ && middle_->toStdString() == id);
    t.fontSize = categorySize;
    categoryTiles.push_back(std::move(t));
  }
  categories_->tiles()->setTiles(std::move(categoryTiles));
  // Needs the new category tiles in place, because the height follows from their number.
  layoutCategoryArea();

  const bool hasCategory = middle_ && !middle_->isEmpty();
  items_->setVisible(hasCategory);
  emptyItems_->setVisible(!hasCategory);
  std::vector<TileLook> itemTiles;
  if (hasCategory) {
    for (const std::string& id : subsOf(middle_->toStdString())) {
      auto [t, node] = look("item-", id, "#f9f9f9", pal.surfaceContainerLow, item_ && item_->toStdString() == id);
      t.fontSize = itemSize;
      t.priceFontSize = priceSize;
      const QString price = menuEditPriceText(node);
      // The empty case is kept apart because _formatTilePrice would turn an empty text into a lone
      // "$".
      t.price = price.isEmpty() ? QString() : _formatTilePrice(price);
      // The price is set even while hidden; this flag alone decides whether it shows.
      t.showPrice = showPrices_;
      itemTiles.push_back(std::move(t));
    }
  }
  items_->tiles()->setTiles(std::move(itemTiles));
}

// Fits the category grid to its rows, up to 30% of the page height. At height 900 the limit is
// 270: a box of 181.2 gives 182 + 2 = 184, a box of 400 is cut to 270. The result is at least 1,
// also when the page has no height yet or the box comes out negative.
void MenuEditSub::layoutCategoryArea() {
  const double box = categoryBoxHeight(static_cast<int>(categories_->tiles()->tiles().size()), width());
  const int limit = static_cast<int>(0.3 * height());
  categories_->setFixedHeight(std::max(1, std::min(static_cast<int>(std::ceil(box)) + 2, std::max(limit, 1))));
}

void MenuEditSub::addGroup() {
  if (!menu_) return;
  const std::string id = menu_->createGroup("menu");
  markDirtyAndNotify();
  // The new group is selected through tapGroup, after the edit has been reported.
  tapGroup(QString::fromStdString(id));
}

void MenuEditSub::addCategory() {
  if (!menu_ || _selectedGroupKey.isEmpty()) return;
  const std::string id = menu_->createCategory(_selectedGroupKey.toStdString());
  markDirtyAndNotify();
  // Selecting the new node and setting kind_ before refresh() makes the page redraw with the new
  // category as its selection.
  middle_ = QString::fromStdString(id);
  kind_ = InspectorKind::category;
  refresh();
}

void MenuEditSub::addItem() {
  // Both an unset and an empty middle_ mean there is no category to add to.
  if (!menu_ || !middle_ || middle_->isEmpty()) return;
  const std::string id = menu_->createItem("menu", middle_->toStdString());
  markDirtyAndNotify();
  item_ = QString::fromStdString(id);
  kind_ = InspectorKind::item;
  refresh();
}

// Dropping a tile onto itself returns early, so it does not mark the menu changed.
void MenuEditSub::dropCategory(int from, int onto) {
  if (!menu_ || _selectedGroupKey.isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "menu", _selectedGroupKey.toStdString(), reorderTarget(from, onto));
  markDirtyAndNotify();
}

void MenuEditSub::dropItem(int from, int onto) {
  if (!menu_ || !middle_ || middle_->isEmpty() || from == onto) return;
  menu_->reorderSubs(from, "menu", middle_->toStdString(), reorderTarget(from, onto));
  markDirtyAndNotify();
}

// Reached from the add and drop handlers here and, through onChanged, from the inspectors.
void MenuEditSub::markDirtyAndNotify() { sync_->markDirtyAndNotify(); }

QString MenuEditSub::_formatTilePrice(const QString& text) {
  QString bare = text;
  bare.remove(QLatin1Char('$'));
  bool ok = false;
  const double v = bare.trimmed().toDouble(&ok);
  if (ok && std::isfinite(v)) return QStringLiteral("$") + QString::number(v, 'f', 2);
  return QStringLiteral("$") + text;
}

// Settings may sit in data.settings.data or directly in data.settings; the inner object wins when
// both exist. With neither, an empty object lets the size lookups come back unset.
Json MenuEditSub::_menuSettings(const Json& document) {
  const Json& settings = jsonField(jsonField(document, "data"), "settings");
  const Json& inner = jsonField(settings, "data");
  if (inner.is_object()) return inner;
  if (settings.is_object()) return settings;
  return Json::object();
}

// Accepts a number or a text holding one: 14 and " 14 " both give 14. Empty text, words, booleans
// and a missing key give no value.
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
  // Rounds up to whole rows; an empty group still takes the height of one row.
  const int rows = std::clamp((count + TileGridView::kColumns - 1) / TileGridView::kColumns, 1, 999);
  // The width left for tiles is divided by 4 and then by 2.5, so 800 gives a tile height of 80,
  // and three rows take 240 plus two spacings. The 4.0 is a literal and does not follow kColumns.
  const double tile = (windowWidth - kPaneWidth - 24 - 18) / 4.0 / 2.5;
  return rows * tile + (rows - 1) * TileGridView::kSpacing;
}

// A forward drag targets the position after the tile dropped onto, a backward drag that tile's own
// position: from 1 onto 3 gives 4, from 3 onto 1 gives 1.
int MenuEditSub::reorderTarget(int from, int onto) { return onto > from ? onto + 1 : onto; }

QWidget* buildMenuEditSub(const AdminPageContext& context) {
  if (!context.context) return nullptr;
  // Created without passing a parent, so the caller has to take the page over.
  return new MenuEditSub(context, context.context->documents().menu());
}

}  // namespace kestrio
