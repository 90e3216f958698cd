/*
 * Turns a menu item into a ticket line and keeps the routing of unsent lines in step with the
 * menu. Insertion resolves price, modifier groups, kitchen and kds lists and tax from the item,
 * its category and the settings, then either raises the count of a matching line or builds a new
 * one. The small readers at the top turn missing or wrongly typed values into null or empty ones,
 * so lookups can be chained without checks. The refresh uses the same routing functions as
 * insertion, so both follow the same rules. Tickets are changed in place.
 */
#include "app/domain/orders/menu_insert.h"

#include <QString>
#include <algorithm>

#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/order_temp.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Null gives an empty text, which callers treat as absent. Other non-text values give their JSON
// form, so the number 5 and the text "5" compare equal as ids.
std::string menuInsertAsText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

// Returns a copy, so writing to the result does not reach the map. A non-object gives null just
// like a missing key.
Json field(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? Json(nullptr) : *it;
}

Json mapOf(Json v) { return v.is_object() ? v : Json::object(); }

// An empty menu function, or a node that is not an object, gives an empty object, so callers can
// test for a missing node with empty().
Json nodeOf(const MenuNodeFn& menu, const std::string& section, const std::string& id) {
  return menu ? mapOf(menu(section, id)) : Json::object();
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// A null entry becomes an empty text and stays in the list, so it still counts when a caller tests
// for empty().
std::vector<std::string> textList(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) out.push_back(menuInsertAsText(v));
  return out;
}

std::vector<std::string> printerList(const Json& node, const char* key) {
  const Json printer = field(node, "printer");
  if (!printer.is_object()) return {};
  return textList(field(printer, key));
}

// The item's own list wins outright, and its flags are then ignored. Otherwise the category's list
// comes first, followed by the settings list of each flag set on the item. With category ["p1"]
// and an open_bar list ["p1", "p2"], the result is ["p1", "p2"].
std::vector<std::string> routed(const MenuNodeFn& menu, const std::string& itemId, const std::string& catId,
                                const char* key, const char* barKey, const char* foodKey, const char* noteKey) {
  const Json item = nodeOf(menu, "menu", itemId);
  auto own = printerList(item, key);
  if (!own.empty()) return own;
  auto out = printerList(nodeOf(menu, "menu", catId), key);
  const Json settings = nodeOf(menu, "settings", "data");
  const std::pair<const char*, const char*> flags[] = {{"open_bar", barKey}, {"open_food", foodKey}, {"note", noteKey}};
  for (const auto& [flag, listKey] : flags) {
    if (!safeBool(field(item, flag))) continue;
    const Json extra = field(settings, listKey);
    if (!extra.is_array()) continue;
    for (const auto& v : extra) {
      const std::string id = menuInsertAsText(v);
      // Only ids added from the settings are checked for blanks and repeats; the category's list
      // is taken as it is.
      if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
  }
  return out;
}

std::vector<std::string> popupGroups(const Json& node) {
  const Json modifier = field(node, "modifier");
  const Json popup = field(modifier, "popup");
  // enable must be the boolean true; the number 1 or the text "true" does not switch the popup on.
  if (!modifier.is_object() || !popup.is_object() || field(popup, "enable") != Json(true)) return {};
  const Json data = field(popup, "data");
  if (!data.is_array() || data.empty()) return {};
  return textList(data);
}

std::string upper(const Json& v) { return QString::fromStdString(menuInsertAsText(v)).toUpper().toStdString(); }

// Decides whether a line can take more count in place of a new line. It must be unsent and not
// held, be the same item, have no modifiers and still carry the plain menu name, so a line renamed
// to "Coke (Large)" does not match "Coke".
bool absorbs(const Json& line, const std::string& itemId, const std::string& name) {
  if (!line.is_object()) return false;
  const std::string status = upper(field(line, "status"));
  // A missing status passes, as it is not in this list.
  for (const char* sent : {"PLACED", "VOID", "TO_VOID", "HOLD", "DELETE"})
    if (status == sent) return false;
  if (menuInsertAsText(field(line, "item_id")) != itemId) return false;
  const Json subs = field(line, "subs");
  if (subs.is_array() && !subs.empty()) return false;
  if (menuInsertAsText(field(line, "name")) != name) return false;
  // The caller hands this id back as the result of the insertion, so a line without a usable one
  // cannot be chosen.
  const Json id = field(line, "id");
  return id.is_string() && !id.get<std::string>().empty();
}

Json toJsonList(const std::vector<std::string>& v) {
  Json out = Json::array();
  for (const auto& s : v) out.push_back(s);
  return out;
}

}  // namespace

_MenuPriceInfo _extractPriceInfo(const std::string& serviceKind, const Json& item) {
  const Json prices = field(item, "prices");
  if (!prices.is_object()) return {};
  Json entry = field(prices, "unit_price");
  const Json services = field(prices, "services");
  // A service price replaces the whole entry, sub prices included. A service kind not listed there
  // falls back to unit_price.
  if (field(prices, "by_service") == Json(true) && services.is_object() && services.contains(serviceKind))
    entry = services[serviceKind];
  if (!entry.is_object()) return {};
  const Json price = field(entry, "price");
  std::optional<std::string> text;
  if (!price.is_null()) text = trimmed(menuInsertAsText(price));
  _MenuPriceInfo info;
  const Json subs = field(entry, "sub_prices");
  if (subs.is_array())
    for (const auto& s : subs)
      if (s.is_object()) info.subPrices.push_back(s);
  // A single sub price is no choice: its price replaces the entry's and hasSubPrices stays false.
  // If that price is null the result is "0.00", even when the entry has a price of its own.
  if (info.subPrices.size() == 1) {
    const Json only = field(info.subPrices[0], "price");
    text = only.is_null() ? std::nullopt : std::optional<std::string>(menuInsertAsText(only));
  } else if (info.subPrices.size() >= 2) {
    info.hasSubPrices = true;
  }
  info.unitPrice = text ? *text : std::string("0.00");
  return info;
}

// The first rate that applies wins: the item's own, online delivery, liquor, then the general tax.
// Liquor ordered for online delivery therefore gets the online rate when online_sep is on and that
// rate is filled in.
std::string _extractTax(bool categoryLiquor, const Json& item, const std::string& serviceKind, const Json& taxInfo) {
  const std::string own = menuInsertAsText(field(item, "tax_percent"));
  if (field(item, "self_tax") == Json(true) && !own.empty()) return own;
  const std::string online = menuInsertAsText(field(taxInfo, "online_tax"));
  if (field(taxInfo, "online_sep") == Json(true) && serviceKind == "online_delivery" && !online.empty()) return online;
  const std::string liquor = menuInsertAsText(field(taxInfo, "liquor_tax"));
  if (categoryLiquor && !liquor.empty()) return liquor;
  const Json tax = field(taxInfo, "tax");
  return tax.is_null() ? std::string("0.000") : menuInsertAsText(tax);
}

std::vector<std::string> _extractKitchenPrinters(const MenuNodeFn& menu, const std::string& itemId,
                                                 const std::string& catId) {
  return routed(menu, itemId, catId, "kitchen", "open_bar", "open_food", "note");
}

std::vector<std::string> _extractKdsStations(const MenuNodeFn& menu, const std::string& itemId,
                                             const std::string& catId) {
  return routed(menu, itemId, catId, "kds", "open_bar_kds", "open_food_kds", "note_kds");
}

// The item's groups replace the category's; the two are not merged.
std::vector<std::string> _extractModRoots(const MenuNodeFn& menu, const std::string& itemId, const std::string& catId) {
  auto own = popupGroups(nodeOf(menu, "menu", itemId));
  if (!own.empty()) return own;
  return popupGroups(nodeOf(menu, "menu", catId));
}

// Returns the id of the line that holds the items, whether new or already there.
std::string insertDetailFromMenuIntoTicket(const std::string& catId, Json* event, const std::string& itemId,
                                           const MenuNodeFn& menu, const std::string& orderId, std::int64_t qty,
                                           const std::string& serviceKind, Json& ticket, const QDateTime& now) {
  const Json flags = field(ticket, "ui_flags");
  const bool insertItem = field(flags, "insert_item") == Json(true);
  const bool groupItems = field(flags, "group_items") == Json(true);
  Json taxInfo = field(ticket, "tax_info");
  if (!taxInfo.is_object())
    taxInfo = Json{{"tax", "0.000"}, {"online_sep", false}, {"online_tax", nullptr}, {"liquor_tax", nullptr}};

  const Json item = nodeOf(menu, "menu", itemId);
  const Json category = nodeOf(menu, "menu", catId);
  const std::string name = menuInsertAsText(field(item, "name"));
  std::string lan2 = menuInsertAsText(field(item, "lan2"));
  if (lan2.empty()) lan2 = name;
  const bool liquor = safeBool(field(category, "liquor"));

  const _MenuPriceInfo price = _extractPriceInfo(serviceKind, item);
  const auto groups = _extractModRoots(menu, itemId, catId);
  const auto kitchen = _extractKitchenPrinters(menu, itemId, catId);
  const auto kds = _extractKdsStations(menu, itemId, catId);
  const std::string tax = _extractTax(liquor, item, serviceKind, taxInfo);

  // This reference points into the ticket, and details is created here when absent, so even a new
  // ticket has a list to insert into.
  Json& details = _ensureDetailsList(ticket);
  const Json selected = field(ticket, "selected");
  const std::string selectedId = menuInsertAsText(field(selected, "detail_id"));
  // Gives -1 when nothing is selected or the selected id is no longer on the ticket; both uses
  // below have a fallback for that.
  auto selectedPos = [&]() -> int {
    if (selectedId.empty()) return -1;
    for (std::size_t i = 0; i < details.size(); ++i)
      if (details[i].is_object() && menuInsertAsText(field(details[i], "id")) == selectedId) return static_cast<int>(i);
    return -1;
  };

  // Items with modifier groups are not merged, since each one may get different modifiers.
  if (groupItems && groups.empty() && !details.empty()) {
    const int n = static_cast<int>(details.size());
    int anchor = selectedPos();
    // Without a selection the last line decides, so the search covers the last section.
    if (anchor < 0) anchor = n - 1;
    auto isSeparator = [&](int i) { return upper(field(details[i], "kind")) == "SEPARATOR"; };
    int from = 0, to = n;
    // The search stays between the separators around the anchor. For lines A, SEPARATOR, B, C with
    // C selected, from is 2 and to is 4, so A is not considered. The walk starts at the anchor
    // itself, so a selected separator stands for the section below it.
    for (int i = anchor; i >= 0; --i)
      if (isSeparator(i)) {
        from = i + 1;
        break;
      }
    for (int i = anchor + 1; i < n; ++i)
      if (isSeparator(i)) {
        to = i;
        break;
      }
    for (int i = from; i < to; ++i) {
      Json& line = details[i];
      if (!absorbs(line, itemId, name)) continue;
      // The topmost match takes the quantity, stored as text: "2" plus 3 gives "5". Returning here
      // skips everything below, so event is not written.
      line["count"] = std::to_string(lineCount(line) + qty);
      return line["id"].get<std::string>();
    }
  }

  Json line = detailTemplate(orderId, now);
  line["order_id"] = orderId;
  line["item_id"] = itemId;
  std::string menuId = menuInsertAsText(field(item, "id"));
  if (menuId.empty()) menuId = menuInsertAsText(field(item, "uuid"));
  line["menu_id"] = menuId;
  line["cat_id"] = catId;
  line["name"] = name;
  line["lan2"] = lan2;
  // The plain names are kept apart from name and lan2, which get the size added further down.
  line["base_name"] = name;
  line["base_lan2"] = lan2;
  line["unit_price"] = price.unitPrice;
  // A price text that cannot be parsed counts as 0.0 here, while unit_price keeps the text.
  line["price"] = parseDouble(price.unitPrice).value_or(0.0);
  line["count"] = std::to_string(qty);
  line["status"] = "PENDING";
  line["tax"] = tax;
  line["subs"] = Json::array();
  line["parent"] = "";
  line["extra_dollar"] = "0";
  line["extra_dollar_v"] = 0.0;
  line["sub_price_id"] = price.hasSubPrices ? menuInsertAsText(field(price.subPrices[0], "id")) : std::string{};
  line["has_sub_prices"] = price.hasSubPrices;
  line["sub_prices"] = price.subPrices;
  line["prompt_price"] = field(item, "prompt_price");
  line["prompt_qty"] = field(item, "prompt_qty");
  line["mod_groups"] = toJsonList(groups);
  line["has_mods"] = !groups.empty();
  line["kitchen"] = toJsonList(kitchen);
  line["kds"] = toJsonList(kds);
  line["no_disc"] = safeBool(field(category, "no_disc"));
  line["liquor"] = liquor;
  line["cat_code"] = menuInsertAsText(field(category, "code"));
  line["item_code"] = menuInsertAsText(field(item, "code"));
  for (const char* flag : {"indi_cut", "no_zero_mod_print", "quick_group", "as_mod"})
    line[flag] = safeBool(field(item, flag));
  const Json perc = field(item, "perc_disc");
  line["perc_disc"] = perc.is_null() ? std::string("0.00") : menuInsertAsText(perc);
  // With two or more sub prices the first is preselected, matching the sub_price_id set above. It
  // overwrites the price and names already stored, so this block has to follow those assignments.
  if (price.hasSubPrices) {
    const Json& first = price.subPrices[0];
    line["unit_price"] = field(first, "price");
    auto [fullName, fullLan2] = genFullName(Json(name), Json(lan2), first);
    line["name"] = fullName;
    line["lan2"] = fullLan2;
  }
  // event may be null; it tells the caller which prompts the item calls for.
  if (event && event->is_object()) {
    (*event)["prompt_price"] = field(item, "prompt_price");
    (*event)["prompt_qty"] = field(item, "prompt_qty");
    (*event)["prompt_mod"] = !groups.empty();
  }
  int position = static_cast<int>(details.size());
  if (insertItem) {
    // A new line goes directly below the selected one only when insert_item is on; without a
    // selection it goes to the end.
    const int at = selectedPos();
    if (at >= 0) position = at + 1;
  }
  position = std::clamp(position, 0, static_cast<int>(details.size()));
  // The id is read before the insert, because line is moved from there.
  const std::string id = menuInsertAsText(line["id"]);
  details.insert(details.begin() + position, std::move(line));
  return id;
}

bool refreshPendingRouting(Json& ticket, const MenuNodeFn& menu) {
  if (!menu || !ticket.is_object()) return false;
  // find does not create missing keys, so a ticket without details is left exactly as it was.
  auto data = ticket.find("data");
  if (data == ticket.end() || !data->is_object()) return false;
  auto details = data->find("details");
  if (details == data->end() || !details->is_array()) return false;
  bool changed = false;
  for (Json& line : *details) {
    if (!line.is_object()) continue;
    const std::string kind = upper(field(line, "kind"));
    if (kind == "NOTE" || kind == "SEPARATOR") continue;
    const std::string status = upper(field(line, "status"));
    // Held lines are skipped along with sent ones; a line with no status counts as pending.
    if (!status.empty() && status != "PENDING") continue;
    const std::string itemId = menuInsertAsText(field(line, "item_id"));
    // An item no longer on the menu keeps its stored routing; otherwise its lists would be rebuilt
    // from the category alone.
    if (itemId.empty() || nodeOf(menu, "menu", itemId).empty()) continue;
    const std::string catId = menuInsertAsText(field(line, "cat_id"));
    Json kitchen = toJsonList(_extractKitchenPrinters(menu, itemId, catId));
    Json kds = toJsonList(_extractKdsStations(menu, itemId, catId));
    // Comparing before writing keeps the result false when the menu gives the same lists in the
    // same order. A changed order counts as a change.
    if (field(line, "kitchen") != kitchen) {
      line["kitchen"] = std::move(kitchen);
      changed = true;
    }
    if (field(line, "kds") != kds) {
      line["kds"] = std::move(kds);
      changed = true;
    }
  }
  return changed;
}

}  // namespace kestrio
