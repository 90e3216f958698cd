#pragma once
// Which modifier groups a line offers, read from the menu document, and the rules that
// allow or refuse a modifier quantity. Pure: the menu is read through MenuReader and the
// present time is an argument.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::mod_rules {

struct ModItem {
  std::string id;
  std::string name;
  Json node = Json::object();
  int max = -1;  // the most of this modifier on a line; -1 none
};

struct ModAction {
  std::string id;
  std::string name;
  Json node = Json::object();
  bool noPrice = false;  // items chosen under it cost nothing
  bool asMod = false;    // put on the line itself; otherwise a prefix for the items tapped under it
};

struct ModGroup {
  std::string id;
  std::string name;
  std::vector<ModItem> items;
  std::vector<ModAction> actions;
  int min = -1;
  int max = -1;
  bool chooseOne = false;
  bool hide = false;

  bool hasActions() const { return !actions.empty(); }
  std::vector<std::string> itemIds() const;
};

// Modifier id to its count on the line.
using SelectedMods = std::map<std::string, std::int64_t>;

// The modifier tree of the menu document: nodes from the saved copy, child lists from
// the edited copy.
struct MenuReader {
  std::function<Json(const std::string& id)> node;                           // empty map when absent
  std::function<std::vector<std::string>(const std::string& id)> subs;       // "subs" of a node
  std::function<std::vector<std::string>(const std::string& id)> actions;    // "actions" of a group
  std::string language = "en";
};

// Integers as they are, reals truncated, integer texts parsed; anything else -1.
int _readModInt(const Json& value);
// The boolean true or the text "true".
bool _readModBool(const Json& value);
std::string _displayName(const Json& node, const std::string& language);

std::vector<ModGroup> _extract_popup_groups(const MenuReader& menu, const std::vector<std::string>& groupIds);
// The top-level groups of the modifier tree ("subs" of "POS") that are not hidden.
std::vector<ModGroup> _extract_general_mod_groups(const MenuReader& menu);

std::optional<double> _read_double_setting(const Json& settings, const std::string& key);
// Always reads "mod_item_col".
std::optional<int> _read_int_setting(const Json& settings);
// On only when the value is the boolean true.
bool settingOn(const Json& settings, const std::string& key);

// The refusals' patterns, "{}" for the count and the quoted name in that order; a
// screen gives its language's.
struct ModRuleWords {
  std::string itemMax = "Maximum {} allowed for {}";
  std::string onlyOne = "Only 1 selection allowed for {}";
  std::string groupMax = "Maximum {} selections allowed for {}";
  std::string exactlyOne = "Please select exactly 1 item from {}";
  std::string atLeast = "Please select at least {} item(s) from {}";
};

// None when allowed, else the message to show.
std::optional<std::string> _checkCanIncrease(const ModGroup& group, const std::string& modId,
                                             std::int64_t proposedQty, const ModItem* item, bool showAll,
                                             const SelectedMods& selected, const ModRuleWords& words = {});
std::optional<std::string> _checkGroupRequirements(const std::vector<ModGroup>& groups, const SelectedMods& selected,
                                                   const ModRuleWords& words = {});

bool _isModItemOutOfStock(const Json& node, const QDateTime& now);
bool _isZeroPrice(const Json& value);
std::optional<std::string> _modifier_price_label(const Json& node);
// 0xAARRGGBB; none for an empty or unreadable text.
std::optional<std::uint32_t> _parseHexColor(const std::string& text);

// The entry handed to the order store for a tapped item, with the chosen prefix action.
Json modifierEntry(const Json& node, const ModAction* action);
// The group limit passed with it: -1 when the item has a limit of its own.
std::int64_t modifierLimit(const ModGroup& group, const ModItem* item);
// The entry that puts an as-modifier action on the line (on) or takes it off.
Json actionModEntry(const ModAction& action, bool on);

// The counts of the line's modifier entries by id (a missing or non-positive count is 1).
SelectedMods _syncSelectedMods(const Json& subs);

// Columns of a modifier item grid: floor(width / 114), or the setting unless its tiles
// would be narrower than 77; between 1 and the number of items.
int modItemColumns(double width, std::optional<int> setting, int itemCount);

// A tile tap: the count it asks for, or none when it only makes the tile active.
std::optional<std::int64_t> nextTileCount(std::int64_t count, bool toggle, bool active);

// The group whose only prefix action is chosen on its own; none otherwise.
std::optional<std::string> soleChoosableAction(const ModGroup& group);
// The grid waits for a prefix to be chosen.
bool gridLocked(const ModGroup& group, const std::optional<std::string>& chosenActionId);

}  // namespace kestrio::mod_rules
