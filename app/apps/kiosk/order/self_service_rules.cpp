/*
 * Turns raw menu and order JSON into the records, counts, amounts and labels that the kiosk and
 * tableside order screens show. Menu data comes in through MenuSource callbacks and leaves as
 * category and item records shaped by a SelfServiceVariant. Order data goes through one lookup of
 * "data.details", and the line predicates and lineQty then decide what is counted, so badges, cart
 * totals and buttons agree on what a line is. Inputs are only read and results are new values, so
 * calls need no order among themselves. The only lasting state is constant: the two variants and a
 * few empty fallback values.
 */
#include "app/apps/kiosk/order/self_service_rules.h"

#include <algorithm>
#include <cmath>

#include "app/domain/orders/price_utils.h"
#include "app/utils/json_utils.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::self_service {

namespace {

// Each byte passes as unsigned char because std::toupper is undefined for negative values, which
// bytes of non-ASCII text can be. A missing value becomes "", which the status checks rely on.
std::string selfServiceUpper(const Json& value) {
  std::string text = textOf(value);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string selfServiceLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string selfServiceTrim(const std::string& text) {
  // With " ab " the first kept index is 1 and the last is 2, so the length is 2. Once this search
  // has found a character the backward one must find one too, which is why only this result is
  // tested.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Guards the read-only [] lookups below, which need the key to exist. An explicit null counts as
// absent.
bool selfServicePresent(const Json& map, const char* key) {
  return map.is_object() && map.contains(key) && !map[key].is_null();
}

// Returns a reference into the order, so it must not outlive the order passed in. A missing order,
// or one of the wrong shape, yields the shared empty array, which lets callers loop without
// checks.
const Json& selfServiceDetails(const std::optional<Json>& order) {
  static const Json none = Json::array();
  if (!order || !order->is_object()) return none;
  const auto data = order->find("data");
  if (data == order->end() || !data->is_object()) return none;
  const auto it = data->find("details");
  return it != data->end() && it->is_array() ? *it : none;
}

// The first non-empty of two keys.
std::string selfServiceEither(const Json& map, const char* first, const char* second) {
  // A first key that is present but blank also falls through: size " " with lan2 "Grande" gives
  // "Grande".
  std::string text = selfServicePresent(map, first) ? selfServiceTrim(textOf(map[first])) : std::string();
  if (text.empty() && selfServicePresent(map, second)) text = selfServiceTrim(textOf(map[second]));
  return text;
}

// Values are matched to the struct fields by position, and neighbouring bools or ints would swap
// without a compile error, so a new field needs its value at the same place in both variants. The
// zero editor width and height are unused sizes here, since this editor is full width and limited
// to 0.85 of the screen height.
constexpr SelfServiceVariant kSelfServiceKiosk{
    SelfServiceApp::kiosk, "pickup", false, true, "kiosk", false, false, true, true, false, true, 0, 0, 0.85,
    {120, 120, 56, 20, 24, 24, 36, 48, 26, 14, 28, 80, 18, 14, 16, 22, 64}};
// Differs from the kiosk in more than sizes: it sorts categories, leaves "has_mods" out of the
// records, takes the table and room into the draft, and its cart sends to the kitchen.
constexpr SelfServiceVariant kSelfServiceTableSide{
    SelfServiceApp::tableside, "dinein", true, false, "tableside", true, true, false, false, true, false, 560, 720, 1.0,
    {100, 88, 48, 18, 20, 20, 32, 40, 22, 12, 24, 64, 16, 12, 15, 18, 56}};

}  // namespace

const SelfServiceVariant& variantFor(SelfServiceApp app) {
  return app == SelfServiceApp::kiosk ? kSelfServiceKiosk : kSelfServiceTableSide;
}

// Ids are compared through this text form, so an id stored as the number 7 matches one stored as
// "7". Booleans, arrays and objects come out as their JSON text.
std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) return numberText(value);
  return value.dump();
}

std::vector<MenuCategory> menuCategories(const MenuSource& menu, const SelfServiceVariant& variant) {
  std::vector<MenuCategory> out;
  const auto groups = menu.groupIds();
  if (groups.empty()) return out;
  for (const auto& id : menu.catIds(groups.front())) {
    const Json& node = menu.node(id);
    out.push_back({id, selfServicePresent(node, "name") ? textOf(node["name"]) : id});
  }
  // The stable sort keeps menu order between names that differ only in case, such as "Drinks" and
  // "drinks". Without sorting, the order is that of catIds.
  if (variant.sortCategories)
    std::stable_sort(out.begin(), out.end(), [](const MenuCategory& a, const MenuCategory& b) {
      return selfServiceLower(a.name) < selfServiceLower(b.name);
    });
  return out;
}

Json subPricesForService(const Json& node, const std::string& serviceType) {
  // Static because the lambda hands out references to it. A missing step gives null, and child()
  // of null gives null again, so the lookups can be chained without copying or checking between
  // them.
  static const Json none;
  const auto child = [](const Json& map, const std::string& key) -> const Json& {
    if (!map.is_object()) return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
  };
  const Json& prices = child(node, "prices");
  if (!prices.is_object()) return Json::array();
  // Only a real boolean true selects the service map. With by_service true and no entry for
  // "dinein", target is null and the result is an empty list.
  const Json& target = child(prices, "by_service") == Json(true) ? child(child(prices, "services"), serviceType)
                                                                  : child(prices, "unit_price");
  if (!target.is_object()) return Json::array();
  return safeListOfMaps(child(target, "sub_prices"));
}

// One enabled branch with a non-empty "data" list is enough. An enabled branch with no entries
// does not count, so the item is treated as having no modifiers.
bool itemHasMods(const Json& modifier) {
  if (!modifier.is_object()) return false;
  for (const char* branch : {"popup", "v_mod"}) {
    const Json b = modifier.value(branch, Json());
    if (!b.is_object() || b.value("enable", Json()) != Json(true)) continue;
    const Json data = b.value("data", Json());
    if (data.is_array() && !data.empty()) return true;
  }
  return false;
}

std::vector<Json> itemsForCategory(const MenuSource& menu, const std::string& catId,
                                   const SelfServiceVariant& variant) {
  std::vector<Json> out;
  for (const auto& id : menu.itemIds(catId)) {
    static const Json empty = Json::object();
    const Json& found = menu.node(id);
    // Anything but an object is replaced by an empty map, so an id without a usable node still
    // gets a record, named by its id.
    const Json& node = found.is_object() ? found : empty;
    const Json subPrices = subPricesForService(node, variant.serviceType);
    // A single sub-price is no choice to offer, so the item keeps its normal price label; from two
    // on, the label asks the guest to select.
    const bool multi = subPrices.size() > 1;
    Json gallery = Json::array();
    if (const auto g = node.find("gallery"); g != node.end() && g->is_array())
      for (const auto& entry : *g) gallery.push_back(textOf(entry));
    Json record = Json::object();
    record["id"] = id;
    record["name"] = selfServicePresent(node, "name") ? textOf(node["name"]) : id;
    record["description"] = textOf(node.value("description", Json()));
    record["price_label"] = multi ? std::string("Select price")
                                  : priceSubtitleForItem(node, std::string(variant.serviceType)).value_or("");
    record["image_url"] = gallery.empty() ? Json() : gallery.front();
    record["gallery"] = gallery;
    record["icon"] = node.value("use_icon", Json()) == Json(true) ? textOf(node.value("icon", Json())) : std::string();
    record["has_multi_price"] = multi;
    record["sub_prices"] = subPrices;
    // The key is left out, not set to false, when the variant does not ask for it, so readers must
    // allow for its absence.
    if (variant.recordsHaveMods) {
      const auto m = node.find("modifier");
      record["has_mods"] = m != node.end() && itemHasMods(*m);
    }
    out.push_back(std::move(record));
  }
  return out;
}

// Never returns less than 1: counts of 0, -3 and "abc" all give 1, while 2.9 gives 2.
int lineQty(const Json& line) {
  const Json count = line.is_object() ? line.value("count", Json()) : Json();
  std::int64_t qty = 1;
  if (count.is_number_integer() || count.is_number_unsigned()) qty = count.get<std::int64_t>();
  else if (count.is_number_float()) qty = static_cast<std::int64_t>(std::trunc(count.get<double>()));
  else if (count.is_string()) qty = parseInt64(count.get<std::string>()).value_or(1);
  // The cap is applied in 64 bits before narrowing, so a huge integer count cannot wrap around to
  // a negative int.
  return qty < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(qty, 1'000'000'000));
}

// A line without a kind is an item. So is a value that is not an object, which is why the counting
// loops test is_object first.
bool isItemLine(const Json& line) {
  const std::string kind = selfServiceUpper(line.is_object() ? line.value("kind", Json()) : Json());
  return kind != "SEPARATOR" && kind != "NOTE";
}

// Stricter than "not placed": a "HOLD" line is neither pending nor sent.
bool isPendingLine(const Json& line) {
  const std::string status = selfServiceUpper(line.is_object() ? line.value("status", Json()) : Json());
  return status.empty() || status == "PENDING";
}

bool isSentLine(const Json& line) {
  return selfServiceUpper(line.is_object() ? line.value("status", Json()) : Json()) == "PLACED";
}

namespace {
// Quantities of lines with the same id add up, so two lines of one item with counts 2 and 1 give
// 3. Lines without an id are skipped, so these sums can be lower than totalCartItems.
Counts selfServiceCountsBy(const std::optional<Json>& order, const char* key) {
  Counts counts;
  for (const auto& line : selfServiceDetails(order)) {
    if (!line.is_object() || !isItemLine(line)) continue;
    const std::string id = textOf(line.value(key, Json()));
    if (!id.empty()) counts[id] += lineQty(line);
  }
  return counts;
}
}  // namespace

Counts catCountsForDraft(const std::optional<Json>& order) { return selfServiceCountsBy(order, "cat_id"); }
Counts itemCountsForDraft(const std::optional<Json>& order) { return selfServiceCountsBy(order, "item_id"); }
// Counts "PLACED" lines only, so a held line appears in itemCountsForDraft but not here.
Counts sentItemCountsForDraft(const std::optional<Json>& order) {
  Counts counts;
  for (const auto& line : selfServiceDetails(order)) {
    if (!line.is_object() || !isItemLine(line) || !isSentLine(line)) continue;
    const std::string id = textOf(line.value("item_id", Json()));
    if (!id.empty()) counts[id] += lineQty(line);
  }
  return counts;
}

int totalCartItems(const std::optional<Json>& order) {
  int total = 0;
  for (const auto& line : selfServiceDetails(order))
    if (line.is_object() && isItemLine(line)) total += lineQty(line);
  return total;
}

int sumCounts(const Counts& counts) {
  int total = 0;
  for (const auto& [id, n] : counts) total += n;
  return total;
}

std::optional<std::string> findAnyDetailIdForItem(const std::optional<Json>& order, const std::string& itemId) {
  const Json& details = selfServiceDetails(order);
  // Searches backwards so the newest matching line is found first. If the last line of the item is
  // placed and an earlier one is pending, the pending one is returned.
  for (auto it = details.rbegin(); it != details.rend(); ++it) {
    if (!it->is_object() || textOf(it->value("item_id", Json())) != itemId) continue;
    // A guest's "−" never reaches a line the kitchen has: voiding that is staff's.
    if (!isItemLine(*it) || !isPendingLine(*it)) continue;
    // The search ends here without falling back to an older line when the newest unsent one has no
    // id.
    if (!selfServicePresent(*it, "id")) return std::nullopt;
    return textOf((*it)["id"]);
  }
  return std::nullopt;
}

// The first line with this id decides. The kind is not checked, so an unsent note also gives true.
bool isUnsentDetail(const std::optional<Json>& order, const std::string& lineId) {
  for (const auto& line : selfServiceDetails(order))
    if (line.is_object() && selfServicePresent(line, "id") && textOf(line["id"]) == lineId) return isPendingLine(line);
  return false;
}

std::string subPriceLabel(const Json& subPrice, bool lan2) {
  std::string size;
  if (subPrice.is_object()) {
    const char* first = lan2 ? "lan2" : "size";
    const char* second = lan2 ? "size" : "lan2";
    size = selfServiceTrim(textOf(selfServicePresent(subPrice, first) ? subPrice[first] : subPrice.value(second, Json())));
  }
  const std::string price =
      subPrice.is_object() ? format_price_compact(subPrice.value("price", Json())).value_or("") : std::string();
  // Joins only the parts that exist, so no stray space appears when the size or the price is
  // missing.
  if (size.empty()) return price;
  return price.empty() ? size : size + " " + price;
}

// Lines with any other status stay, in their order. A note without a status is dropped like an
// unsent item, and input that is not an array gives an empty array.
Json detailsAfterClear(const Json& details) {
  Json kept = Json::array();
  if (!details.is_array()) return kept;
  for (const auto& line : details) {
    const std::string status = selfServiceUpper(line.is_object() ? line.value("status", Json()) : Json());
    if (status.empty() || status == "PENDING" || status == "HOLD") continue;
    kept.push_back(line);
  }
  return kept;
}

CartCounts cartCounts(const std::optional<Json>& order) {
  CartCounts counts;
  const Json& details = selfServiceDetails(order);
  // Taken from the whole list before the item filter, so a cart holding only a note has lines but
  // zero items.
  counts.hasLines = !details.empty();
  for (const auto& line : details) {
    if (!line.is_object() || !isItemLine(line)) continue;
    const int qty = lineQty(line);
    counts.items += qty;
    if (isPendingLine(line)) {
      counts.pending += qty;
      counts.hasPending = true;
    }
  }
  return counts;
}

// Pay shows only with creditPay on, at least one line and nothing pending. One new unsent item
// turns the button back to placing the order, and an empty cart shows that action disabled.
TableSideButton tableSideButton(const CartCounts& counts, bool creditPay, bool placing, bool paying) {
  if (creditPay && counts.hasLines && !counts.hasPending) return {TableSideAction::pay, !paying};
  return {TableSideAction::placeOrder, !placing && counts.hasLines && counts.hasPending};
}

SummaryValues summaryValues(const std::optional<Json>& order) {
  SummaryValues v;
  if (!order || !order->is_object()) return v;
  const Json o = asMap(asMap(order->value("data", Json())).value("order", Json()));
  const auto total = [&](const char* key) { return safeFloat(asMap(o.value(key, Json())).value("total", Json())); };
  v.subtotal = safeFloat(o.value("sub_total", Json()));
  v.discount = total("disc");
  v.tax = total("tax");
  v.tip = total("grat");
  v.total = o.contains("balance") ? safeFloat(o["balance"]) : safeFloat(o.value("grand_total", Json()));
  // Only "remaining" is net of what is already paid (at the table, online, elsewhere).
  v.due = o.contains("remaining") ? std::max(0.0, safeFloat(o["remaining"])) : v.total;
  // Half a cent of tolerance absorbs floating-point remainders. A total of 40 with 0 remaining is
  // paid; a total of 0 never is, so an empty bill does not read as settled.
  v.paid = v.total > 0 && v.due < 0.005;
  return v;
}

bool isWebText(const std::string& text) {
  const std::string t = selfServiceTrim(text);
  // The prefix test is case-sensitive and needs the full scheme, so plain icon names and file
  // names fail it.
  return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0;
}

std::optional<std::string> tilePictureSource(const std::string& iconText, const std::vector<std::string>& gallery,
                                             const std::optional<std::string>& pictureUrl) {
  std::optional<std::string> source;
  // One candidate is chosen first and checked afterwards. A gallery whose first entry is not a web
  // address therefore gives no picture, even when pictureUrl would qualify.
  if (isWebText(iconText)) source = iconText;
  else if (!gallery.empty()) source = gallery.front();
  else if (pictureUrl) source = *pictureUrl;
  if (!source || !isWebText(*source)) return std::nullopt;
  return selfServiceTrim(*source);
}

std::vector<std::string> webGallery(const Json& gallery) {
  std::vector<std::string> out;
  if (!gallery.is_array()) return out;
  for (const auto& entry : gallery) {
    const std::string t = selfServiceTrim(textOf(entry));
    if (!t.empty() && isWebText(t)) out.push_back(t);
  }
  return out;
}

// Entries 0 and 1 give 0, 2 gives 1, and 4 or more give 3. Testing for more than one first keeps
// the unsigned subtraction from wrapping at 0.
int galleryBars(std::size_t entries) { return entries > 1 ? static_cast<int>(std::min<std::size_t>(entries - 1, 3)) : 0; }

std::string countBadgeText(int count) {
  if (count <= 0) return {};
  return count >= 100 ? std::string("99+") : std::to_string(count);
}

std::string tilePriceText(const std::string& priceText) { return priceText.empty() ? std::string("$0.00") : priceText; }

std::string quickLineName(const Json& line, bool lan2) {
  return line.is_object() ? textOf(line.value(lan2 ? "lan2" : "name", Json())) : std::string();
}

// A positive "sub_total" wins; otherwise the amount is computed, so a unit price of 4.50 with
// count 2 gives 9.00. This fallback reads no modifier prices.
double quickLineAmount(const Json& line) {
  const double subTotal = safeFloat(line.value("sub_total", Json()));
  if (subTotal > 0) return subTotal;
  return safeFloat(line.value("unit_price", Json())) * lineQty(line);
}

bool lineHasSeveralSizes(const Json& line) { return safeListOfMaps(line.value("sub_prices", Json())).size() > 1; }

// Both conditions are needed: the flag alone, without any modifier group, leaves nothing to edit.
bool lineEditable(const Json& line) {
  const Json groups = line.value("mod_groups", Json());
  return line.value("has_mods", Json()) == Json(true) && groups.is_array() && !groups.empty();
}

// Gives nothing when no size was chosen, and also when the chosen id is not among the line's
// sub-prices.
std::optional<Json> chosenSubPrice(const Json& line) {
  if (!selfServicePresent(line, "sub_price_id")) return std::nullopt;
  const std::string chosen = textOf(line["sub_price_id"]);
  for (const auto& entry : safeListOfMaps(line.value("sub_prices", Json())))
    if (textOf(entry.value("id", Json())) == chosen) return entry;
  return std::nullopt;
}

std::string lineSizeLabel(const Json& line, bool lan2) {
  const auto chosen = chosenSubPrice(line);
  if (!chosen) return {};
  return lan2 ? selfServiceEither(*chosen, "lan2", "size") : selfServiceEither(*chosen, "size", "lan2");
}

// Parses like lineQty but keeps 0 and negative values, so callers must handle those themselves.
std::int64_t modifierQty(const Json& count) {
  if (count.is_number_integer() || count.is_number_unsigned()) return count.get<std::int64_t>();
  if (count.is_number_float()) return static_cast<std::int64_t>(std::trunc(count.get<double>()));
  if (count.is_string()) return parseInt64(count.get<std::string>()).value_or(1);
  return 1;
}

// A null "price" counts as missing and lets "price_v" stand in. Text that does not parse gives 0,
// which modifierPriceText turns into no price at all.
double modifierPriceValue(const Json& node) {
  const Json value = selfServicePresent(node, "price") ? node["price"] : node.value("price_v", Json());
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parseDouble(value.get<std::string>()).value_or(0.0);
  return 0.0;
}

std::optional<std::string> modifierPriceText(const Json& node) {
  const double v = modifierPriceValue(node);
  if (v == 0) return std::nullopt;
  return v > 0 ? "+" + money(v) : money(v);
}

std::string modifierChipText(const Json& sub, bool lan2) {
  // The modifier's data may sit under "node" or directly in sub; in the second case node refers to
  // sub itself and the lookups below work unchanged.
  const Json& node = sub.is_object() && sub.value("node", Json()).is_object() ? sub["node"] : sub;
  const char* first = lan2 ? "lan2" : "name";
  const char* second = lan2 ? "name" : "lan2";
  std::string name;
  // The wanted language is tried in both places before the other language is tried in either. The
  // first key present wins even if its text is blank, and the name then becomes "Modifier".
  for (const auto& [map, key] : {std::pair{&sub, first}, {&node, first}, {&sub, second}, {&node, second}})
    if (selfServicePresent(*map, key)) {
      name = selfServiceTrim(textOf((*map)[key]));
      break;
    }
  if (name.empty()) name = "Modifier";
  // A count on the entry itself goes before the one in its node. The quantity is shown only from 2
  // on: a count of 2 for "Bacon" gives "(2) Bacon", a count of 1 just "Bacon".
  const Json count = selfServicePresent(sub, "count") ? sub["count"] : selfServicePresent(node, "count") ? node["count"] : Json(1);
  const std::int64_t qty = modifierQty(count);
  std::string text = qty > 1 ? "(" + std::to_string(qty) + ") " + name : name;
  if (const auto price = modifierPriceText(node)) text += " " + *price;
  return text;
}

// The name is built from the line's base names and the entry's size, not from the line's current
// name. The price is added only when it can be formatted.
std::string subPriceChipLabel(const Json& line, const Json& entry, bool lan2) {
  const auto [name, name2] = genFullName(line.value("base_name", Json()), line.value("base_lan2", Json()), entry);
  std::string label = selfServiceTrim(lan2 ? name2 : name);
  if (const auto price = format_price_compact(entry.value("price", Json()))) label += " " + *price;
  return label;
}

}  // namespace kestrio::self_service
