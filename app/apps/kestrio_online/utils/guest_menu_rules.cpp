/*
 * Turns menu, line and order JSON into the texts and decisions of the guest views, keeping no
 * state between calls. For the editor, extractPopupGroups builds the groups from the menu session
 * and loadCurrentSelections reads the counts already on the line. checkGroupRequirements then
 * joins the two by modifier id, while groupHint words the same limits for display. Cart functions
 * read order lines directly, and modifierPriceLabel serves both the editor chips and the cart
 * chips, so a change to it shows in both places.
 */
#include "app/apps/kestrio_online/utils/guest_menu_rules.h"

#include <QString>
#include <cmath>

#include "app/l10n/app_localizations.h"
#include "app/domain/orders/entry_json.h"
#include "app/state/setting_session.h"
#include "app/utils/json_utils.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::guest_menu {

namespace {

std::string guestMenuRulesTrim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

bool guestMenuRulesIsWeb(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

const Json& guestMenuRulesAt(const Json& map, const char* key) { return entry_json::at(map, key); }

std::string guestMenuRulesText(const Json& map, const char* key) {
  return entry_json::textOf(guestMenuRulesAt(map, key));
}

// Accepts the boolean true or the exact text "true"; 1, "True" and a missing value are all false.
// lineSizes and isSentLine are stricter and take the boolean alone.
bool guestMenuRulesFlag(const Json& value) {
  return (value.is_boolean() && value.get<bool>()) || (value.is_string() && value.get<std::string>() == "true");
}

}  // namespace

std::vector<std::string> webGallery(const Json& gallery) {
  std::vector<std::string> out;
  if (!gallery.is_array()) return out;
  for (const Json& entry : gallery) {
    const std::string url = guestMenuRulesTrim(entry_json::textOf(entry));
    if (guestMenuRulesIsWeb(url)) out.push_back(url);
  }
  return out;
}

std::optional<std::string> tilePictureUrl(const std::string& icon, const std::vector<std::string>& gallery,
                                          const std::optional<std::string>& imageUrl) {
  const std::string trimmedIcon = guestMenuRulesTrim(icon);
  if (guestMenuRulesIsWeb(trimmedIcon)) return trimmedIcon;
  // The first gallery entry is returned unchecked, so the list passed in should already hold web
  // addresses, as webGallery's result does.
  if (!gallery.empty()) return gallery.front();
  if (imageUrl) {
    const std::string image = guestMenuRulesTrim(*imageUrl);
    if (guestMenuRulesIsWeb(image)) return image;
  }
  return std::nullopt;
}

std::string displayName(const std::string& name, const std::string& lan2, bool useLan2) {
  return useLan2 && !lan2.empty() ? lan2 : name;
}

std::string categorySubtitle(int itemCount, const std::string& description) {
  // The count also picks the plural form: 1 gives "1 item", 0 gives "0 items".
  std::string text = l10n::AppLocalizations().count(QStringLiteral("items_count"), itemCount).toStdString();
  if (!description.empty()) text += " · " + description;
  return text;
}

std::string countBadge(int count) { return count >= 100 ? "99+" : std::to_string(count); }

bool multiPriceOn(bool hasMultiPrice, const Json& subPrices) {
  return hasMultiPrice && safeListOfMaps(subPrices).size() > 1;
}

std::string subPriceRowText(const Json& row, bool useLan2) {
  const std::string lan2 = guestMenuRulesTrim(guestMenuRulesText(row, "lan2"));
  const std::string size = guestMenuRulesTrim(guestMenuRulesText(row, "size"));
  // The fallback works both ways: without a size the second-language label is used even when lan2
  // was not asked for, so a row never loses a label it has.
  const std::string label = useLan2 ? (lan2.empty() ? size : lan2) : (size.empty() ? lan2 : size);
  const std::string price = format_price_compact(guestMenuRulesAt(row, "price")).value_or("");
  if (label.empty()) return price;
  if (price.empty()) return label;
  return label + "  " + price;
}

std::string tilePriceText(const std::string& priceLabel) { return priceLabel.empty() ? "$0.00" : priceLabel; }

std::vector<std::string> GuestModGroup::itemIds() const {
  std::vector<std::string> ids;
  for (const GuestModItem& item : items) ids.push_back(item.id);
  return ids;
}

int limitOf(const Json& value) {
  // Null, booleans, lists and maps stop here. -1 stands for "no limit", which works because the
  // rules below act on limits of 1 or more.
  if (!value.is_number() && !value.is_string()) return -1;
  return static_cast<int>(safeInt(value, -1));
}

// Groups come back in the order of the ids, and a repeated id gives a repeated group. Because
// names, limits and flags are read with orig and the member list with curr, an unsaved rename
// stays unseen while an unsaved change of members takes effect.
std::vector<GuestModGroup> extractPopupGroups(const SettingSession* menu, const std::vector<std::string>& groupIds,
                                              bool lan2) {
  std::vector<GuestModGroup> groups;
  if (!menu || groupIds.empty()) return groups;
  const auto nameOf = [lan2](const Json& node) {
    const std::string name = guestMenuRulesText(node, "name");
    const std::string second = guestMenuRulesText(node, "lan2");
    return lan2 ? (second.empty() ? name : second) : name;
  };
  for (const std::string& groupId : groupIds) {
    const Json& node = asMap(menu->orig({"data", "modifier", groupId}));
    GuestModGroup group;
    group.id = groupId;
    group.name = nameOf(node);
    group.min = limitOf(guestMenuRulesAt(node, "min"));
    group.max = limitOf(guestMenuRulesAt(node, "max"));
    group.chooseOne = guestMenuRulesFlag(guestMenuRulesAt(node, "choose_one"));
    group.hide = guestMenuRulesFlag(guestMenuRulesAt(node, "hide"));
    const Json& subs = menu->curr({"data", "modifier", groupId, "subs"});
    if (subs.is_array()) {
      for (const Json& sub : subs) {
        const std::string modId = entry_json::textOf(sub);
        if (modId.empty()) continue;
        const Json& modNode = asMap(menu->orig({"data", "modifier", modId}));
        // The item carries its modifier's node along, so modifierChipText can work out the price
        // later without the menu session.
        group.items.push_back(GuestModItem{modId, nameOf(modNode), modNode, limitOf(guestMenuRulesAt(modNode, "max"))});
      }
    }
    // Dropping a group without members matters beyond looks: with choose_one set its sum would
    // stay 0, and checkGroupRequirements would refuse OK whatever the guest picked. Unknown group
    // ids have no members and leave here too.
    if (!group.items.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

std::map<std::string, int> loadCurrentSelections(const Json& line) {
  std::map<std::string, int> selections;
  for (const Json& entry : safeListOfMaps(guestMenuRulesAt(line, "subs"))) {
    std::string id = guestMenuRulesText(entry, "id");
    // The id may sit on the entry or inside its nested node; an entry with neither is skipped.
    if (id.empty()) id = guestMenuRulesText(asMap(guestMenuRulesAt(entry, "node")), "id");
    if (id.empty()) continue;
    const Json& raw = guestMenuRulesAt(entry, "count");
    int count = 1;
    if (!raw.is_null()) {
      const std::string text = guestMenuRulesTrim(entry_json::textOf(raw));
      // Whole numbers are tried first, then decimals cut toward zero: "2.9" gives 2. Text that is
      // neither leaves the count at 1.
      if (const auto whole = parseInt64(text)) {
        count = static_cast<int>(*whole);
      } else if (const auto dec = parseDouble(text); dec && std::isfinite(*dec)) {
        count = static_cast<int>(std::trunc(*dec));
      }
    }
    // The floor of 1 is applied before adding, so entries sharing an id add up and a negative one
    // cannot cancel another: "-3" and 2 give 1 + 2 = 3.
    selections[id] += count <= 0 ? 1 : count;
  }
  return selections;
}

std::vector<std::string> extractGalleryUrls(const Json& line) {
  const Json& gallery = guestMenuRulesAt(line, "gallery");
  // A gallery holding no web address at all still ends the search, so ["a.png"] gives an empty
  // list even beside a good image_url.
  if (gallery.is_array() && !gallery.empty()) return webGallery(gallery);
  // The image address is tried before the icon here, the reverse of tilePictureUrl.
  for (const char* key : {"image_url", "icon"}) {
    const std::string url = guestMenuRulesTrim(guestMenuRulesText(line, key));
    if (guestMenuRulesIsWeb(url)) return {url};
  }
  return {};
}

std::optional<std::string> modifierPriceLabel(const Json& node) {
  const Json& price = guestMenuRulesAt(node, "price");
  // "price_v" is read when "price" is null or missing, not when it is unreadable: price true with
  // price_v 3 gives no label.
  const Json& raw = price.is_null() ? guestMenuRulesAt(node, "price_v") : price;
  const double value = raw.is_number() || raw.is_string() ? safeFloat(raw, 0.0) : 0.0;
  if (value == 0.0 || !std::isfinite(value)) return std::nullopt;
  // A negative amount already gets its minus from money, as in "$-1.00", so a sign is added for
  // positive ones alone.
  return (value > 0 ? "+" : "") + money(value);
}

// The first rule that applies wins: a group with min 2 and max 3 says "(Select at least 2)" and
// leaves the maximum out.
std::string groupHint(const GuestModGroup& group) {
  if (group.chooseOne) return "(Select 1)";
  if (group.min >= 1) return "(Select at least " + std::to_string(group.min) + ")";
  if (group.max >= 1) return "(Select up to " + std::to_string(group.max) + ")";
  return {};
}

std::string modifierChipText(const GuestModItem& item, int count) {
  std::string text = item.name;
  if (const auto price = modifierPriceLabel(item.node)) text += " " + *price;
  if (count > 1) text += " (" + std::to_string(count) + ")";
  return text;
}

// Adds up counts rather than distinct modifiers. One sauce taken twice therefore meets a minimum
// of 2, while one option taken twice fails a choose-one group because its sum is 2.
std::optional<std::string> checkGroupRequirements(const std::vector<GuestModGroup>& groups,
                                                  const std::map<std::string, int>& selections) {
  for (const GuestModGroup& group : groups) {
    // Hidden groups are passed over, so the guest is not held up by a choice that is not on show.
    if (group.hide) continue;
    int sum = 0;
    for (const std::string& id : group.itemIds()) {
      const auto it = selections.find(id);
      if (it != selections.end()) sum += it->second;
    }
    // Choose-one needs a sum of exactly 1 and takes the place of the group's minimum, which is
    // tested for the other groups.
    if (group.chooseOne && sum != 1) return "Please select 1 option from \"" + group.name + "\"";
    if (!group.chooseOne && group.min > 0 && sum < group.min) {
      return "Please select at least " + std::to_string(group.min) + " from \"" + group.name + "\"";
    }
  }
  return std::nullopt;
}

std::vector<Json> lineSizes(const Json& line) {
  const Json& has = guestMenuRulesAt(line, "has_sub_prices");
  // The flag must be a real boolean; the text "true" gives no sizes.
  if (!has.is_boolean() || !has.get<bool>()) return {};
  const Json maps = safeListOfMaps(guestMenuRulesAt(line, "sub_prices"));
  if (maps.size() < 2) return {};
  return std::vector<Json>(maps.begin(), maps.end());
}

std::string sizeChipText(const Json& line, const Json& subPrice, bool lan2) {
  const auto names =
      genFullName(guestMenuRulesAt(line, "base_name"), guestMenuRulesAt(line, "base_lan2"), subPrice);
  // genFullName gives a pair, the main-language name first and the second-language one after it.
  // "Soup" with the size "Small" at 12 ends up as "Soup (Small) $12".
  std::string text = guestMenuRulesTrim(lan2 ? names.second : names.first);
  if (const auto price = format_price_compact(guestMenuRulesAt(subPrice, "price"))) text += " " + *price;
  return text;
}

std::vector<Json> visibleLines(const Json* order) {
  std::vector<Json> lines;
  if (!order) return lines;
  for (const Json& line : safeListOfMaps(getIn(*order, {"data", "details"}))) {
    // Upper-casing lets "note" and "Separator" match as well. A line without a kind gives an empty
    // text and stays in the list.
    const std::string kind = QString::fromStdString(guestMenuRulesText(line, "kind")).toUpper().toStdString();
    if (kind == "SEPARATOR" || kind == "NOTE") continue;
    lines.push_back(line);
  }
  return lines;
}

bool isSentLine(const Json& line) {
  const Json& sent = guestMenuRulesAt(line, "submitted");
  return sent.is_boolean() && sent.get<bool>();
}

int lineQuantity(const Json& line) {
  const Json& raw = guestMenuRulesAt(line, "count");
  // A number loses its fraction, 2.7 giving 2, but the text "2.7" falls back to 1.
  // loadCurrentSelections differs: it cuts decimal texts too.
  const std::int64_t qty = raw.is_number() || raw.is_string() ? safeInt(raw, 1) : 1;
  return qty < 1 ? 1 : static_cast<int>(qty);
}

double lineAmount(const Json& line, int quantity) {
  const double subTotal = safeFloat(guestMenuRulesAt(line, "sub_total"));
  // A positive sub_total already covers the whole line and is not multiplied by the quantity. At
  // "0.00", a unit price of 3.5 and a quantity of 2 give 7.0.
  if (subTotal > 0) return subTotal;
  return safeFloat(guestMenuRulesAt(line, "unit_price")) * quantity;
}

std::string modifierEntryChipText(const Json& entry, bool lan2) {
  const Json& nodeField = guestMenuRulesAt(entry, "node");
  // An entry without a nested node serves as its own node, so flat and nested entries go through
  // the same lookups.
  const Json& node = nodeField.is_object() ? nodeField : entry;
  const auto first = [&](std::initializer_list<std::pair<const Json*, const char*>> keys) -> const Json& {
    for (const auto& [map, key] : keys) {
      // An empty name counts as absent, so an empty second-language name falls back.
      const Json& v = guestMenuRulesAt(*map, key);
      if (!v.is_null() && !(v.is_string() && guestMenuRulesTrim(v.get<std::string>()).empty())) return v;
    }
    // The lambda returns a reference, so the empty result has to outlive the call; a local value
    // would leave it dangling.
    static const Json guestMenuRulesNone;
    return guestMenuRulesNone;
  };
  // Both places are searched for the wanted language before the other language is tried, so a
  // second-language name on the node beats a plain name on the entry.
  const Json& nameValue = lan2 ? first({{&entry, "lan2"}, {&node, "lan2"}, {&entry, "name"}, {&node, "name"}})
                               : first({{&entry, "name"}, {&node, "name"}, {&entry, "lan2"}, {&node, "lan2"}});
  std::string name = guestMenuRulesTrim(entry_json::textOf(nameValue));
  if (name.empty()) name = "Modifier";
  // A blank count on the entry falls through to the node's count, but an unreadable one such as
  // "x" is taken as found and then read as 1.
  const Json& countValue = first({{&entry, "count"}, {&node, "count"}});
  const std::int64_t count =
      countValue.is_number() || countValue.is_string() ? safeInt(countValue, 1) : 1;
  std::string text;
  if (count > 1) text = "(" + std::to_string(count) + ") ";
  text += name;
  // The price comes from the node, so a price on an entry that also has a nested node is not read.
  if (const auto price = modifierPriceLabel(node)) text += " " + *price;
  return text;
}

}  // namespace kestrio::guest_menu
