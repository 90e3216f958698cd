/*
 * Reads the menu through MenuSession and the guest's order as JSON, and gives the pages plain
 * values: categories, item cards, quantities and line ids. The functions keep no state; item cards
 * are built from subPricesForService and itemHasMultiPrice, while the counts and look-ups all walk
 * linesOf and skip lines already sent. Badly typed or missing JSON mostly reads as empty, so a
 * half-filled menu or a null order still gives a usable answer.
 */
#include "app/apps/kestrio_online/utils/menu_data_helper.h"

#include <algorithm>

#include "app/domain/orders/entry_json.h"
#include "app/domain/orders/price_utils.h"
#include "app/state/menu_session.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using entry_json::at;
using entry_json::textOf;

// Strictly the boolean true: the text "true" or the number 1 counts as false.
bool menuHelperTrue(const Json& v) { return v.is_boolean() && v.get<bool>(); }

std::string menuHelperTrim(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// An enabled branch with an empty data list offers nothing to choose, so it does not count as in
// use.
bool branchInUse(const Json& item, const char* branch) {
  const Json& b = at(at(item, "modifier"), branch);
  if (!b.is_object() || !menuHelperTrue(at(b, "enable"))) return false;
  const Json& data = at(b, "data");
  return data.is_array() && !data.empty();
}

bool nonEmptyList(const Json& v) { return v.is_array() && !v.empty(); }

// A line stands for at least one piece. "3" gives 3 and 2.7 is cut to 2, while "0", "lots" and a
// missing count all give 1.
int quantityOf(const Json& line) {
  const Json& count = at(line, "count");
  std::int64_t q = 1;
  if (count.is_number()) q = count.is_number_integer() ? count.get<std::int64_t>()
                                                       : static_cast<std::int64_t>(count.get<double>());
  else if (count.is_string()) q = parseInt64(count.get<std::string>()).value_or(1);
  return q < 1 ? 1 : static_cast<int>(q);
}

const Json& linesOf(const Json* order) {
  // Static, because the function returns a reference and needs an empty list that outlives the
  // call. Otherwise the reference leads into the order, which the caller must keep alive.
  static const Json none = Json::array();
  if (!order) return none;
  const Json& lines = at(at(*order, "data"), "details");
  return lines.is_array() ? lines : none;
}

// A sent line is the store's: the guest's steppers count and change only unsent lines.
bool sentLine(const Json& line) { return menuHelperTrue(at(line, "submitted")); }

std::map<std::string, int> countsBy(const Json* order, const char* key) {
  std::map<std::string, int> out;
  for (const Json& line : linesOf(order)) {
    const std::string id = textOf(at(line, key));
    // A line without the asked id is left out, so a line with an item id but no category id counts
    // for its item and for no category.
    if (!line.is_object() || id.empty() || sentLine(line)) continue;
    out[id] += quantityOf(line);
  }
  return out;
}

// The first line from the end that has the item id and passes `accept`; its id, or none.
template <typename Accept>
std::optional<std::string> lastLine(const Json* order, const std::string& itemId, Accept accept) {
  const Json& lines = linesOf(order);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!it->is_object() || textOf(at(*it, "item_id")) != itemId || sentLine(*it) || !accept(*it)) continue;
    const std::string id = textOf(at(*it, "id"));
    // The search ends at the first match even when that line has no id; an earlier line that also
    // matches is not offered in its place.
    if (id.empty()) return std::nullopt;
    return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::vector<MenuCategory>, std::string>> MenuDataHelper::loadMenuCategories(
    const MenuSession& menu) {
  const std::vector<std::string> groups = menu.groupIds("menu");
  if (groups.empty()) return std::nullopt;
  std::vector<MenuCategory> categories;
  for (const std::string& id : menu.catIds(groups.front())) {
    const Json node = menu.node("menu", id);
    MenuCategory c;
    c.id = id;
    // A category whose node is absent, or whose name is not a string, is called by its id.
    c.name = node.is_object() && at(node, "name").is_string() ? at(node, "name").get<std::string>() : id;
    c.description = menuHelperTrim(textOf(at(node, "description")));
    // Counts the ids listed under the category without looking up whether each has a node.
    c.itemCount = static_cast<int>(menu.subsOf("menu", id).size());
    categories.push_back(std::move(c));
  }
  return std::make_pair(std::move(categories), groups.front());
}

// With by_service set, only the named service's prices are read. A service that is not listed
// gives no sub-prices and does not fall back to unit_price.
std::vector<Json> MenuDataHelper::subPricesForService(const Json& item, const std::string& serviceType) {
  std::vector<Json> out;
  const Json& prices = at(item, "prices");
  if (!prices.is_object()) return out;
  const Json& map = menuHelperTrue(at(prices, "by_service")) ? at(at(prices, "services"), serviceType.c_str())
                                                             : at(prices, "unit_price");
  if (!map.is_object()) return out;
  const Json& subs = at(map, "sub_prices");
  if (!subs.is_array()) return out;
  for (const Json& s : subs)
    if (s.is_object()) out.push_back(s);
  return out;
}

// Looks at unit_price and at each service, whatever by_service says, and one sub-price is enough.
// The has_multi_price of a card is narrower: it needs two for the service at hand.
bool MenuDataHelper::itemHasMultiPrice(const Json& item) {
  const Json& prices = at(item, "prices");
  if (!prices.is_object()) return false;
  if (nonEmptyList(at(at(prices, "unit_price"), "sub_prices"))) return true;
  const Json& services = at(prices, "services");
  if (!services.is_object()) return false;
  return std::any_of(services.begin(), services.end(),
                     [](const Json& s) { return nonEmptyList(at(s, "sub_prices")); });
}

std::vector<Json> MenuDataHelper::loadItemsForCategory(const MenuSession& menu, const std::string& categoryId,
                                                       const std::string& serviceType) {
  std::vector<Json> cards;
  for (const std::string& id : menu.subsOf("menu", categoryId)) {
    Json node = menu.node("menu", id);
    // An id without a node still gets a card, which shows the id as its name and has no price
    // label from sub-prices.
    if (!node.is_object()) node = Json::object();
    const std::vector<Json> subs = subPricesForService(node, serviceType);
    const bool multi = subs.size() >= 2;
    Json gallery = Json::array();
    if (at(node, "gallery").is_array())
      for (const Json& g : at(node, "gallery")) gallery.push_back(textOf(g));
    // Used when there are two or more sub-prices; a single one leaves the label to
    // priceSubtitleForItem.
    std::string label = "Select price";
    if (!multi) label = priceSubtitleForItem(node, serviceType).value_or("");
    Json card = Json::object();
    card["id"] = id;
    card["name"] = at(node, "name").is_null() ? Json(id) : Json(textOf(at(node, "name")));
    card["lan2"] = textOf(at(node, "lan2"));
    card["description"] = textOf(at(node, "description"));
    card["price_label"] = label;
    // The first picture is the card's image; null tells the tile there is none.
    card["image_url"] = gallery.empty() ? Json(nullptr) : gallery.front();
    card["gallery"] = gallery;
    card["icon"] = menuHelperTrue(at(node, "use_icon")) ? textOf(at(node, "icon")) : std::string();
    // Quick means a tap can add the item with nothing left to choose. itemHasMultiPrice spans the
    // services, so an item with two sub-prices for dinein is not quick for togo either, though
    // has_multi_price is false there.
    card["quick_eligible"] = !(branchInUse(node, "popup") || branchInUse(node, "v_mod")) && !itemHasMultiPrice(node);
    card["has_multi_price"] = multi;
    card["sub_prices"] = Json(subs);
    card["category"] = categoryId;
    cards.push_back(std::move(card));
  }
  return cards;
}

std::map<std::string, int> MenuDataHelper::itemCountsForDraft(const Json* order) { return countsBy(order, "item_id"); }
std::map<std::string, int> MenuDataHelper::catCountsForDraft(const Json* order) { return countsBy(order, "cat_id"); }

std::map<std::string, int> MenuDataHelper::subPriceCountsForItem(const Json* order, const std::string& itemId) {
  std::map<std::string, int> out;
  for (const Json& line : linesOf(order)) {
    if (!line.is_object() || textOf(at(line, "item_id")) != itemId || sentLine(line)) continue;
    // Lines of the item without a sub-price are left out, so these counts can add up to less than
    // the item's own count.
    const std::string sub = textOf(at(line, "sub_price_id"));
    if (!sub.empty()) out[sub] += quantityOf(line);
  }
  return out;
}

std::optional<std::string> MenuDataHelper::findLastDetailIdForItem(const Json* order, const std::string& itemId) {
  return lastLine(order, itemId, [](const Json&) { return true; });
}

std::optional<std::string> MenuDataHelper::findSimpleDetailIdForItem(const Json* order, const std::string& itemId) {
  return lastLine(order, itemId, [](const Json& l) {
    // Missing flags count as false, so a line that carries none of the three is plain.
    return !menuHelperTrue(at(l, "has_mods")) && !menuHelperTrue(at(l, "has_sub_prices")) &&
           !menuHelperTrue(at(l, "prompt_price"));
  });
}

std::optional<std::string> MenuDataHelper::findDetailIdForSubPrice(const Json* order, const std::string& itemId,
                                                                   const std::string& subPriceId) {
  return lastLine(order, itemId, [&](const Json& l) { return textOf(at(l, "sub_price_id")) == subPriceId; });
}

}  // namespace kestrio
