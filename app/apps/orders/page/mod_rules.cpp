/*
 * Turns menu JSON into modifier groups and decides which quantities, tiles and prefixes they
 * permit. readGroup does the parsing: it resolves a group, its actions and its items through
 * MenuReader, with missing or unreadable limits becoming -1. The check functions then take those
 * groups with counts such as _syncSelectedMods gathers from a line, and return a filled-in message
 * on refusal or nothing when the choice passes. modifierEntry and actionModEntry build the JSON
 * for a chosen modifier. Apart from log output the functions keep no state, and callers pass in
 * the present time.
 */
#include "app/apps/orders/page/mod_rules.h"

#include <QString>
#include <cmath>
#include <initializer_list>

#include "app/domain/orders/ticket_json_read.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::mod_rules {
namespace {

const QString kTag = QStringLiteral("OrderItemEdit");

using ticket_read::textOf;

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The pattern with each "{}" taken by the next value.
std::string filledIn(std::string pattern, std::initializer_list<std::string> values) {
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t at = pattern.find("{}", from);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, value);
    // Searching resumes after the inserted value, so a name that itself contains {} is not filled
    // again.
    from = at + value.size();
  }
  return pattern;
}

const char* boolText(bool b) { return b ? "true" : "false"; }

std::string typeName(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_string()) return "String";
  if (v.is_number_integer()) return "int";
  if (v.is_number()) return "double";
  if (v.is_boolean()) return "bool";
  return v.type_name();
}

ModGroup readGroup(const MenuReader& menu, const std::string& id) {
  Json node = menu.node(id);
  // value() throws on JSON that is not an object, so such a node is read as an empty one: limits
  // of -1 and flags off.
  if (!node.is_object()) node = Json::object();
  ModGroup g;
  g.id = id;
  g.name = _displayName(node, menu.language);
  g.min = _readModInt(node.value("min", Json()));
  g.max = _readModInt(node.value("max", Json()));
  g.chooseOne = _readModBool(node.value("choose_one", Json()));
  g.hide = _readModBool(node.value("hide", Json()));
  logd(kTag, QString::fromStdString("ModGroup " + id + ": choose_one=" + boolText(g.chooseOne) + ", hide=" +
                                    boolText(g.hide) + ", min=" + std::to_string(g.min) +
                                    ", max=" + std::to_string(g.max)));
  for (const std::string& aid : menu.actions(id)) {
    Json an = menu.node(aid);
    if (!an.is_object()) an = Json::object();
    ModAction a{aid, _displayName(an, menu.language), an, _readModBool(an.value("no_price", Json())),
                _readModBool(an.value("as_mod", Json()))};
    logd(kTag, QString::fromStdString("ModAction " + aid + " (" + a.name + "): no_price=" + boolText(a.noPrice) +
                                      ", as_mod=" + boolText(a.asMod)));
    g.actions.push_back(std::move(a));
  }
  for (const std::string& iid : menu.subs(id)) {
    Json in = menu.node(iid);
    if (!in.is_object()) in = Json::object();
    const Json raw = in.value("max", Json());
    ModItem item{iid, _displayName(in, menu.language), in, _readModInt(raw)};
    logd(kTag, QString::fromStdString("ModItem " + iid + " (" + item.name + "): max raw=" + textOf(raw) + " (" +
                                      typeName(raw) + "), parsed=" + std::to_string(item.max)));
    g.items.push_back(std::move(item));
  }
  return g;
}

bool hasAsModAction(const ModGroup& g) {
  for (const ModAction& a : g.actions)
    if (a.asMod) return true;
  return false;
}

std::int64_t countOf(const SelectedMods& selected, const std::string& id) {
  auto it = selected.find(id);
  return it == selected.end() ? 0 : it->second;
}

}  // namespace

std::vector<std::string> ModGroup::itemIds() const {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const ModItem& i : items) ids.push_back(i.id);
  return ids;
}

// The number 3.7 gives 3, but the text "3.7" is not an integer text and gives -1, which the limit
// checks read as no limit.
int _readModInt(const Json& value) {
  if (value.is_number_integer()) return static_cast<int>(value.get<std::int64_t>());
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? static_cast<int>(std::trunc(d)) : -1;
  }
  if (value.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    return ok ? n : -1;
  }
  return -1;
}

bool _readModBool(const Json& value) {
  return (value.is_boolean() && value.get<bool>()) || (value.is_string() && value.get<std::string>() == "true");
}

// An empty lan2 falls back to name, so other languages show the name. There is no fallback the
// other way: English with an empty name gives an empty text.
std::string _displayName(const Json& node, const std::string& language) {
  const std::string name = node.is_object() ? textOf(node.value("name", Json(""))) : "";
  std::string lan2 = node.is_object() ? textOf(node.value("lan2", Json(""))) : "";
  if (lan2.empty()) lan2 = name;
  return language == "en" ? name : lan2;
}

std::vector<ModGroup> _extract_popup_groups(const MenuReader& menu, const std::vector<std::string>& groupIds) {
  std::vector<ModGroup> groups;
  for (const std::string& id : groupIds) {
    ModGroup g = readGroup(menu, id);
    if (g.items.empty() && !hasAsModAction(g)) continue;
    groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<ModGroup> _extract_general_mod_groups(const MenuReader& menu) {
  std::vector<ModGroup> groups = _extract_popup_groups(menu, menu.subs("POS"));
  // Hidden groups are dropped here and not in _extract_popup_groups, so a group asked for by id
  // can still be returned when hidden.
  std::erase_if(groups, [](const ModGroup& g) { return g.hide; });
  return groups;
}

std::optional<double> _read_double_setting(const Json& settings, const std::string& key) {
  if (!settings.is_object() || !settings.contains(key)) return std::nullopt;
  const Json& v = settings[key];
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string t = trimmed(v.get<std::string>());
    if (t.empty()) return std::nullopt;
    return parseDouble(t);
  }
  return std::nullopt;
}

std::optional<int> _read_int_setting(const Json& settings) {
  if (!settings.is_object() || !settings.contains("mod_item_col")) return std::nullopt;
  const Json& v = settings["mod_item_col"];
  if (v.is_number_integer()) return static_cast<int>(v.get<std::int64_t>());
  if (v.is_number()) return static_cast<int>(std::trunc(v.get<double>()));
  if (v.is_string()) {
    bool ok = false;
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
    const int n = t.toInt(&ok);
    if (!t.isEmpty() && ok) return n;
  }
  return std::nullopt;
}

bool settingOn(const Json& settings, const std::string& key) {
  if (!settings.is_object()) return false;
  auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() && it->get<bool>();
}

// proposedQty is the full count after the tap, not the step. The item's own cap is tested first
// and holds even with showAll, which skips the group rules. Example: with a group max of 3, no
// item cap, 2 of other items and a proposedQty of 2, the sum 4 exceeds 3 and the groupMax message
// is returned.
std::optional<std::string> _checkCanIncrease(const ModGroup& group, const std::string& modId,
                                             std::int64_t proposedQty, const ModItem* item, bool showAll,
                                             const SelectedMods& selected, const ModRuleWords& words) {
  const int itemMax = item ? item->max : -1;
  const bool wouldBlock = itemMax >= 1 && itemMax < proposedQty;
  logd(kTag, QString::fromStdString("_checkCanIncrease: item=" + (item ? item->name : std::string()) +
                                    ", itemMax=" + std::to_string(itemMax) + ", proposedQty=" +
                                    std::to_string(proposedQty) + ", wouldBlock=" + boolText(wouldBlock)));
  if (itemMax > 0 && proposedQty > itemMax) {
    logd(kTag, QString::fromStdString("  -> BLOCKING: proposedQty " + std::to_string(proposedQty) + " > itemMax " +
                                      std::to_string(itemMax)));
    // item can't be null here, since a null item gives an itemMax of -1.
    return filledIn(words.itemMax, {std::to_string(itemMax), quoted(item->name)});
  }
  if (showAll) return std::nullopt;
  std::int64_t others = 0;
  // The tapped item is left out because proposedQty already includes its present count; adding it
  // would count it twice.
  for (const ModItem& i : group.items)
    if (i.id != modId) others += countOf(selected, i.id);
  if (group.chooseOne && proposedQty + others > 1) return filledIn(words.onlyOne, {quoted(group.name)});
  // An item with a positive cap of its own is exempt from the group's max, as in modifierLimit.
  if (itemMax < 0 && group.max > 0 && proposedQty + others > group.max)
    return filledIn(words.groupMax, {std::to_string(group.max), quoted(group.name)});
  return std::nullopt;
}

// Reports the first group that fails, in list order. chooseOne needs a total of exactly 1 whatever
// min says; otherwise a min of 2 refuses a total of 1. The group's max is logged here but enforced
// in _checkCanIncrease.
std::optional<std::string> _checkGroupRequirements(const std::vector<ModGroup>& groups, const SelectedMods& selected,
                                                   const ModRuleWords& words) {
  logd(kTag, QString::fromStdString("_checkGroupRequirements: checking " + std::to_string(groups.size()) + " groups"));
  for (const ModGroup& g : groups) {
    std::int64_t total = 0;
    for (const ModItem& i : g.items) total += countOf(selected, i.id);
    logd(kTag, QString::fromStdString("  Group " + quoted(g.name) + ": chooseOne=" + boolText(g.chooseOne) +
                                      ", min=" + std::to_string(g.min) + ", max=" + std::to_string(g.max) +
                                      ", selected=" + std::to_string(total)));
    if (g.chooseOne && total != 1) return filledIn(words.exactlyOne, {quoted(g.name)});
    if (g.min > 0 && total < g.min)
      return filledIn(words.atLeast, {std::to_string(g.min), quoted(g.name)});
  }
  return std::nullopt;
}

// The flag must be the boolean true; the schedule text then says until when. Blank or unreadable
// text keeps the item out with no end. With an end at 12:00, the item is out of stock at 11:59 and
// back at 12:00, as the comparison is strict.
bool _isModItemOutOfStock(const Json& node, const QDateTime& now) {
  if (!node.is_object()) return false;
  const Json flag = node.value("out_of_stock", Json());
  if (!(flag.is_boolean() && flag.get<bool>())) return false;
  const QString until = QString::fromStdString(textOf(node.value("out_of_stock_schedule", Json("")))).trimmed();
  if (until.isEmpty()) return true;
  QDateTime at = QDateTime::fromString(until, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(until, Qt::ISODate);
  if (!at.isValid()) {
    // A date without a time means midnight at its start, so the item is back for the whole of that
    // day.
    const QDate day = QDate::fromString(until, Qt::ISODate);
    if (day.isValid()) at = QDateTime(day, QTime(0, 0));
  }
  if (!at.isValid()) return true;
  return now < at;
}

bool _isZeroPrice(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_number()) return value.get<double>() == 0.0;
  const auto d = parseDouble(trimmed(textOf(value)));
  return !d || *d == 0.0;
}

std::optional<std::string> _modifier_price_label(const Json& node) {
  if (!node.is_object()) return std::nullopt;
  auto prices = node.find("prices");
  if (prices == node.end() || !prices->is_object()) return std::nullopt;
  auto unit = prices->find("unit_price");
  if (unit == prices->end() || !unit->is_object()) return std::nullopt;
  const Json price = unit->value("price", Json());
  if (_isZeroPrice(price)) return std::nullopt;
  return format_price_compact(price);
}

std::optional<std::uint32_t> _parseHexColor(const std::string& text) {
  QString t = QString::fromStdString(text).trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (!t.startsWith('#')) t.prepend('#');
  // Six digits get an opaque alpha: b0c000 becomes #ffb0c000, while #80112233 keeps its own alpha
  // of 80.
  if (t.size() == 7) t.insert(1, QStringLiteral("ff"));
  bool ok = false;
  const qulonglong v = t.mid(1).toULongLong(&ok, 16);
  if (!ok || t.size() == 1) return std::nullopt;
  return static_cast<std::uint32_t>(v & 0xFFFFFFFFu);
}

// Without an action an object node goes through unchanged. With one, the names are joined, action
// first: "Extra" and "Cheese" give "Extra Cheese". In lan2 each half falls back to its own name
// when empty, so one may be translated and the other not.
Json modifierEntry(const Json& node, const ModAction* action) {
  Json entry = node.is_object() ? node : Json::object();
  if (!action) return entry;
  const std::string modName = textOf(entry.value("name", Json("")));
  const std::string modLan2 = textOf(entry.value("lan2", Json("")));
  const std::string actName = textOf(action->node.value("name", Json("")));
  const std::string actLan2 = textOf(action->node.value("lan2", Json("")));
  entry["name"] = trimmed(actName + " " + modName);
  entry["lan2"] = trimmed((actLan2.empty() ? actName : actLan2) + " " + (modLan2.empty() ? modName : modLan2));
  entry["action_id"] = action->id;
  entry["action_name"] = actName;
  if (action->noPrice) entry["prices"] = Json{{"unit_price", Json{{"price", "0.00"}}}};
  return entry;
}

std::int64_t modifierLimit(const ModGroup& group, const ModItem* item) {
  return item && item->max > 0 ? -1 : group.max;
}

Json actionModEntry(const ModAction& action, bool on) {
  // Taking it off hands back the menu node as it is; the entry built below is for putting it on,
  // at a zero price whatever noPrice says.
  if (!on) return action.node;
  return Json{{"id", action.id},
              {"name", textOf(action.node.value("name", Json("")))},
              {"lan2", textOf(action.node.value("lan2", Json("")))},
              {"kind", "MOD"},
              {"prices", Json{{"unit_price", Json{{"price", "0.00"}}}}},
              {"is_action_mod", true}};
}

// Repeated ids add up: an entry with count 2 and another of the same id with no count give 3.
SelectedMods _syncSelectedMods(const Json& subs) {
  SelectedMods counts;
  if (!subs.is_array()) return counts;
  for (const Json& e : subs) {
    if (!e.is_object()) continue;
    std::string id;
    if (e.contains("id") && !e["id"].is_null()) id = textOf(e["id"]);
    else if (e.contains("node") && e["node"].is_object()) id = textOf(e["node"].value("id", Json("")));
    if (id.empty()) continue;
    const std::string text = trimmed(textOf(e.value("count", Json(1))));
    std::int64_t n = 1;
    // A count of "2.9" becomes 2, while "0.5" truncates to 0 and is then raised to 1.
    if (auto i = parseInt64(text)) n = *i;
    else if (auto d = parseDouble(text); d && std::isfinite(*d)) n = static_cast<std::int64_t>(std::trunc(*d));
    if (n <= 0) n = 1;
    counts[id] += n;
  }
  return counts;
}

// At width 460 with 10 items, floor(460 / 114) gives 4. A setting of 5 leaves tiles of (460 - 16)
// / 5 = 88.8 and is used; a setting of 6 leaves (460 - 20) / 6 = 73.3, below 77, so 4 is used.
int modItemColumns(double width, std::optional<int> setting, int itemCount) {
  // At least 1 even with no items, because clamp needs an upper bound that is not below its lower
  // one.
  const int most = std::max(1, itemCount);
  const int byWidth = std::clamp(static_cast<int>(std::floor(width / 114.0)), 1, most);
  if (!setting || *setting < 1) return byWidth;
  const int c = std::clamp(*setting, 1, most);
  const double tile = (width - (c - 1) * 4.0) / c;
  return tile < 77.0 ? byWidth : c;
}

// A toggle tile goes from 0 to 1, then back to 0 if tapped while active; when it has a count but
// is inactive, the tap changes no count. Other tiles go up by 1.
std::optional<std::int64_t> nextTileCount(std::int64_t count, bool toggle, bool active) {
  if (!toggle) return count + 1;
  if (count == 0) return 1;
  if (active) return 0;
  return std::nullopt;
}

// As-modifier actions aren't counted, so one prefix beside two of them is still chosen. With no
// prefix or several, nothing is picked.
std::optional<std::string> soleChoosableAction(const ModGroup& group) {
  const ModAction* only = nullptr;
  int prefixes = 0;
  for (const ModAction& a : group.actions)
    if (!a.asMod) {
      ++prefixes;
      only = &a;
    }
  if (prefixes == 1) return only->id;
  return std::nullopt;
}

// Groups without actions, or with an as-modifier action, are open from the start. Otherwise the
// chosen id must be one of this group's actions; an id left from another group keeps the grid
// locked.
bool gridLocked(const ModGroup& group, const std::optional<std::string>& chosenActionId) {
  if (!group.hasActions() || hasAsModAction(group)) return false;
  if (!chosenActionId) return true;
  for (const ModAction& a : group.actions)
    if (a.id == *chosenActionId) return false;
  return true;
}

}  // namespace kestrio::mod_rules
