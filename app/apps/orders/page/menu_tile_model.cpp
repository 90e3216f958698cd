/*
 * Builds the records that the order menu panel draws and serves them to views as a flat list.
 * buildMenuTiles takes the ids of one level, looks up a node for each through the callbacks in
 * MenuTileInputs and applies that level's colours, settings and badge threshold. It keeps no
 * state, so a change in stock, schedule, counts or selection shows up after a rebuild. The result
 * goes to MenuTileModel through setTiles, or through setTile for one row, and the model then
 * answers from those records without reading the menu again.
 */
#include "app/apps/orders/page/menu_tile_model.h"

#include "app/apps/orders/page/mod_rules.h"
#include "app/domain/orders/ticket_json_read.h"

namespace kestrio {
namespace {

struct LevelLook {
  const char* background;
  const char* text;
  std::uint32_t badBackground, badText;
  const char* codeSetting;  // none: never
  const char* labelSetting;
  std::int64_t minCount;  // the badge shows from this count
};

LevelLook lookOf(MenuLevel level) {
  switch (level) {
    case MenuLevel::group: return {"#ff5500", "#000000", 0xFF000000, 0xFFFFFFFF, nullptr, "group_font_size", 0};
    case MenuLevel::category:
      return {"#b0c000", "#000000", 0xFF000000, 0xFF000000, "show_cat_code", "category_font_size", 2};
    case MenuLevel::item:
      return {"#ffa500", "#000000", 0xFFFFFFFF, 0xFF000000, "show_item_code", "item_font_size", 1};
  }
  return {};
}

using ticket_read::textOf;

// A missing colour takes the level's default; an unreadable one the level's fallback.
std::uint32_t colourOf(const Json& node, const char* key, const char* missing, std::uint32_t unreadable) {
  const Json v = node.value(key, Json());
  const std::string text = v.is_null() ? missing : textOf(v);
  return mod_rules::_parseHexColor(text).value_or(unreadable);
}

// Counts the JSON boolean true and nothing else, so the text "true" or the number 1 leaves the
// flag off.
bool isTrue(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::vector<MenuTileEntry> buildMenuTiles(MenuLevel level, const std::vector<std::string>& ids, const MenuTileInputs& in) {
  const LevelLook look = lookOf(level);
  const bool counts = level != MenuLevel::group && menu_panel::showNumOnMenu(in.settings);
  std::vector<MenuTileEntry> tiles;
  tiles.reserve(ids.size());
  for (const std::string& id : ids) {
    Json node = in.node(id);
    // colourOf and the code lookup call value(), which throws on JSON that is not an object, so
    // null or another type becomes an empty object and takes the level's default colours.
    if (!node.is_object()) node = Json::object();
    MenuTileEntry t;
    t.id = id;
    t.label = in.label(id);
    t.background = colourOf(node, "bg_color", look.background, look.badBackground);
    t.text = colourOf(node, "text_color", look.text, look.badText);
    t.selected = in.selected && *in.selected == id;
    if (level != MenuLevel::group) {
      t.blank = isTrue(node, "blank");
      t.outOfSchedule = menu_panel::_isOutOfSchedule(node, in.now);
    }
    if (level == MenuLevel::item) {
      t.outOfStock = mod_rules::_isModItemOutOfStock(node, in.now);
      if (in.showPrice && in.priceText) t.price = in.priceText(node);
      t.priceFont = menu_panel::_readRealSetting(in.settings, "price_font_size");
    }
    // Reads the stock and schedule flags set above, so it must come after them.
    if (look.codeSetting && mod_rules::settingOn(in.settings, look.codeSetting) && !t.outOfStock && !t.outOfSchedule)
      t.code = QString::fromStdString(textOf(node.value("code", Json())));
    if (counts) {
      auto it = in.counts.find(id);
      // With the category threshold of 2, a count of 1 leaves the badge at 0 and a count of 2
      // shows as 2.
      if (it != in.counts.end() && it->second >= look.minCount && it->second >= 1) t.count = it->second;
    }
    t.labelFont = menu_panel::_readRealSetting(in.settings, look.labelSetting);
    // An item outside its schedule stays tappable; a blank or out-of-stock tile does not.
    t.tappable = !t.blank && !t.outOfStock;
    tiles.push_back(std::move(t));
  }
  return tiles;
}

void MenuTileModel::setTiles(std::vector<MenuTileEntry> tiles) {
  beginResetModel();
  tiles_ = std::move(tiles);
  endResetModel();
}

// A row outside the list is ignored, so a result of -1 from rowOf can be passed straight in.
void MenuTileModel::setTile(int row, MenuTileEntry tile) {
  if (row < 0 || row >= rowCount()) return;
  tiles_[static_cast<std::size_t>(row)] = std::move(tile);
  emit dataChanged(index(row), index(row));
}

// Scans from the front, so with duplicate ids the first row wins.
int MenuTileModel::rowOf(const std::string& id) const {
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i].id == id) return static_cast<int>(i);
  return -1;
}

int MenuTileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant MenuTileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const MenuTileEntry& t = tiles_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return t.label;
    case IdRole: return QString::fromStdString(t.id);
    case CodeRole: return t.code;
    case PriceRole: return t.price;
    case BackgroundRole: return QVariant::fromValue(t.background);
    case TextColorRole: return QVariant::fromValue(t.text);
    case SelectedRole: return t.selected;
    // std::int64_t is long on some platforms, which QVariant has no constructor of its own for, so
    // the stored type is named.
    case CountRole: return QVariant::fromValue<qlonglong>(t.count);
    case TappableRole: return t.tappable;
    case OutOfStockRole: return t.outOfStock;
    case BlankRole: return t.blank;
    case OutOfScheduleRole: return t.outOfSchedule;
    default: return {};
  }
}

QHash<int, QByteArray> MenuTileModel::roleNames() const {
  // The two font sizes have no role; a view reads them through tiles().
  return {{IdRole, "id"},           {LabelRole, "label"},           {CodeRole, "code"},
          {PriceRole, "price"},     {BackgroundRole, "background"}, {TextColorRole, "textColor"},
          {SelectedRole, "selected"}, {CountRole, "count"},         {TappableRole, "tappable"},
          {OutOfStockRole, "outOfStock"}, {BlankRole, "blank"},     {OutOfScheduleRole, "outOfSchedule"}};
}

}  // namespace kestrio
