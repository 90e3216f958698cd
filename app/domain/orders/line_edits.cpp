/*
 * Edits the lines of a ticket, and the modifiers under them, directly in the ticket's JSON.
 * Entries are found by id, and the changes by a difference then branch on status. A rise on a
 * PLACED entry adds a PENDING one below it, a cut marks count as TO_VOID, and an unsent entry is
 * recounted or erased in place. A split-off TO_VOID entry sits directly below its PLACED one, and
 * raising or removing it can give count back there, so the order of the list carries meaning.
 * Counts are written as text.
 */
#include "app/domain/orders/line_edits.h"

#include <QString>
#include <algorithm>

#include "app/domain/orders/order_temp.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Lets values compare whatever their JSON type: the number 5 becomes "5" and equals a stored "5",
// while null gives "".
std::string asText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

std::string idOf(const Json& node) {
  return node.is_object() ? asText(node.value("id", Json(nullptr))) : std::string{};
}

// Upper case makes "placed" and "PLACED" take the same branch. An entry without a status gives "",
// which the quantity changes handle like an unsent one.
std::string statusOf(const Json& node) {
  if (!node.is_object()) return {};
  return QString::fromStdString(asText(node.value("status", Json(nullptr)))).toUpper().toStdString();
}

// Returns the first match, so a later entry with the same id is not reached. Entries without an id
// read as "", and an empty id finds the first of those.
int indexOf(const Json& list, const std::string& id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && idOf(list[i]) == id) return static_cast<int>(i);
  return -1;
}

// Puts an empty array in place of a missing or wrongly typed "subs", so callers can change the
// result at once. The line is written to even if the caller then finds no modifier.
Json& subsOf(Json& line) {
  if (!line.contains("subs") || !line["subs"].is_array()) line["subs"] = Json::array();
  return line["subs"];
}

void setSubsStatus(Json& line, const char* status) {
  for (auto& mod : subsOf(line))
    if (mod.is_object()) mod["status"] = status;
}

// Two entries without an item_id compare as equal, since both read as "".
bool sameItem(const Json& a, const Json& b) {
  return asText(a.value("item_id", Json(nullptr))) == asText(b.value("item_id", Json(nullptr)));
}

// Adds up counts, not entries: two modifiers of the group with counts 2 and 1 use 3 of its
// maximum.
std::int64_t groupTotal(const Json& subs, const std::vector<std::string>& groupIds) {
  std::int64_t sum = 0;
  for (const auto& mod : subs)
    if (mod.is_object() && std::find(groupIds.begin(), groupIds.end(), idOf(mod)) != groupIds.end())
      sum += lineCount(mod);
  return sum;
}

std::string countText(std::int64_t n) { return std::to_string(n); }

}  // namespace

// An entry that is no object, or has no count, stands for one piece.
std::int64_t lineCount(const Json& line) {
  if (!line.is_object()) return 1;
  return safeInt(line.value("count", Json(nullptr)), 1);
}

Json& _ensureDetailsList(Json& ticket) {
  if (!ticket.contains("data") || !ticket["data"].is_object()) ticket["data"] = Json::object();
  Json& data = ticket["data"];
  if (!data.contains("details") || !data["details"].is_array()) data["details"] = Json::array();
  return data["details"];
}

// The pointer leads into the ticket's own list, so use it before inserting or erasing lines there;
// null means no such line.
Json* findDetailInTicket(Json& ticket, const std::string& lineId) {
  Json& details = _ensureDetailsList(ticket);
  const int at = indexOf(details, lineId);
  return at < 0 ? nullptr : &details[at];
}

// Returns true when the line was erased from the list, not when its count changed. The caller
// supplies micros, which forms the id of a split-off line and so must differ between splits.
bool changeDetailQtyInTicket(Json& ticket, const std::string& lineId, std::int64_t d, std::int64_t micros) {
  Json& details = _ensureDetailsList(ticket);
  const int b = indexOf(details, lineId);
  if (b < 0) return false;
  Json& line = details[b];
  const std::int64_t c = lineCount(line);
  const std::string status = statusOf(line);

  if (status == "VOID") return false;
  if (status == "PLACED" && d > 0) {
    // The copy is taken before the insert, which may move the array's elements and leave the
    // reference "line" dangling.
    Json more = line;
    more["id"] = more["uuid"] = "detail-" + std::to_string(micros);
    more["count"] = countText(d);
    more["status"] = "PENDING";
    setSubsStatus(more, "PENDING");
    details.insert(details.begin() + b + 1, std::move(more));
    return false;
  }
  if (status == "PLACED" && d < 0) {
    if (c >= 2) {
      // With a count of 5 and d = -2 the sent line keeps 3 and a TO_VOID copy with 2 goes directly
      // below, where the give-back looks for its partner.
      line["count"] = countText(c + d);
      Json voided = line;
      voided["id"] = voided["uuid"] = "void-" + std::to_string(micros);
      voided["count"] = countText(-d);
      voided["status"] = "TO_VOID";
      setSubsStatus(voided, "TO_VOID");
      details.insert(details.begin() + b + 1, std::move(voided));
      return false;
    }
    // A single piece cannot be split, so the line itself is marked, with its modifiers and the
    // status inside their "node" objects.
    line["status"] = "TO_VOID";
    for (auto& mod : subsOf(line)) {
      if (!mod.is_object()) continue;
      mod["status"] = "TO_VOID";
      if (mod.contains("node") && mod["node"].is_object()) mod["node"]["status"] = "TO_VOID";
    }
    return false;
  }
  if (status == "TO_VOID") {
    // A void line gives its count back to the sent line it was split from.
    if (d < 1 || b < 1) return false;
    Json& above = details[b - 1];
    // Count goes back only to a sent line of the same item directly above; otherwise nothing
    // changes.
    if (!above.is_object() || statusOf(above) != "PLACED" || !sameItem(above, line)) return false;
    // No more can go back than the void line holds: with c = 2 and d = 3, k is 2, the line above
    // gains 2 and the void line is erased.
    const std::int64_t k = std::clamp<std::int64_t>(d, 1, std::max<std::int64_t>(c, 1));
    above["count"] = countText(lineCount(above) + k);
    if (c - k < 1) {
      details.erase(details.begin() + b);
      return true;
    }
    line["count"] = countText(c - k);
    return false;
  }
  const std::int64_t next = c + d;
  if (next < 1) {
    details.erase(details.begin() + b);
    return true;
  }
  line["count"] = countText(next);
  return false;
}

// A subPrice that is no object clears the choice: sub_price_id becomes "" and unit_price null.
void setDetailSubPriceInTicket(Json& ticket, const std::string& lineId, const Json& subPrice) {
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line) return;
  // Built from the base names rather than the current name, so text from an earlier choice does
  // not pile up.
  auto [name, lan2] =
      genFullName(line->value("base_name", Json(nullptr)), line->value("base_lan2", Json(nullptr)), subPrice);
  (*line)["sub_price_id"] = subPrice.is_object() ? asText(subPrice.value("id", Json(nullptr))) : std::string{};
  (*line)["unit_price"] = subPrice.is_object() ? subPrice.value("price", Json(nullptr)) : Json(nullptr);
  (*line)["name"] = name;
  (*line)["lan2"] = lan2;
}

bool changeModifierQtyInTicket(Json& ticket, const std::string& lineId, const std::string& modId, std::int64_t d,
                               const std::vector<std::string>& groupIds, std::int64_t groupMax, std::int64_t micros) {
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line || statusOf(*line) == "VOID") return false;
  // Works on a copy that is written back at the end, so the early returns below leave the line's
  // modifiers as they were.
  Json subs = subsOf(*line);
  const int c = indexOf(subs, modId);
  if (c < 0) return false;
  Json& mod = subs[c];
  const std::int64_t n = lineCount(mod);
  const std::string status = statusOf(mod);
  bool removed = false;

  if (status == "VOID") return false;
  if (status == "PLACED" && d > 0) {
    Json more = mod;
    more["id"] = "mod-" + std::to_string(micros);
    more["count"] = countText(d);
    more["status"] = "PENDING";
    subs.insert(subs.begin() + c + 1, std::move(more));
  } else if (status == "PLACED" && d < 0) {
    if (n > 1) {
      mod["count"] = countText(n + d);
      Json voided = mod;
      voided["id"] = "void-mod-" + std::to_string(micros);
      voided["count"] = countText(-d);
      voided["status"] = "TO_VOID";
      subs.insert(subs.begin() + c + 1, std::move(voided));
    } else {
      mod["status"] = "TO_VOID";
    }
  } else if (status == "TO_VOID") {
    if (d < 1 || c < 1) return false;
    Json& above = subs[c - 1];
    // Same give-back rule as for lines, one level down: the modifier directly above must be sent
    // and of the same item.
    if (!above.is_object() || statusOf(above) != "PLACED" || !sameItem(above, mod)) return false;
    const std::int64_t k = std::clamp<std::int64_t>(d, 1, std::max<std::int64_t>(n, 1));
    above["count"] = countText(lineCount(above) + k);
    if (n - k > 0) {
      mod["count"] = countText(n - k);
    } else {
      subs.erase(subs.begin() + c);
      removed = true;
    }
  } else {
    std::int64_t next = n + d;
    if (groupMax > 0 && d > 0 && !groupIds.empty()) {
      // A rise is cut to what the group has left: with a maximum of 5, a total of 4, n = 1 and d =
      // 3, room is 1 and next is 2. Without room nothing changes.
      const std::int64_t room = groupMax - groupTotal(subs, groupIds);
      if (room < 1) return false;
      next = n + std::min(room, d);
    }
    if (next > 0) {
      mod["count"] = countText(next);
    } else {
      subs.erase(subs.begin() + c);
      removed = true;
    }
  }
  (*line)["subs"] = std::move(subs);
  return removed;
}

// Sets an absolute count, where changeModifierQtyInTicket takes a difference. The group maximum is
// checked only when q raises the count.
ModResult updateModifierQtyInTicket(Json& ticket, const std::string& lineId, const std::string& modId, std::int64_t q,
                                    const std::vector<std::string>& groupIds, std::int64_t groupMax) {
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line) return ModResult::failed;
  Json& subs = subsOf(*line);
  const int at = indexOf(subs, modId);
  if (at < 0) return ModResult::failed;
  const std::int64_t n = lineCount(subs[at]);
  if (groupMax > 0 && n < q && !groupIds.empty()) {
    const std::int64_t room = groupMax - groupTotal(subs, groupIds);
    if (room < 1) return ModResult::maxReached;
    // A request above the room is met in part and still reports success: maximum 5, total 3, n = 1
    // and q = 6 leave room 2, so q becomes 3.
    q = n + std::min(room, q - n);
  }
  subs[at]["count"] = countText(q);
  return ModResult::success;
}

namespace {

// The modifier line's own values agree with the node's (the keys the line sets itself aside).
bool matchesNode(const Json& mod, const Json& node) {
  if (!node.is_object()) return false;
  // Goes through the node's keys only, so extra keys on the modifier, such as those from the
  // template, do not prevent a match.
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it.key() == "id" || it.key() == "kind" || it.key() == "count") continue;
    auto own = mod.find(it.key());
    if (own == mod.end() || *own != it.value()) return false;
  }
  return true;
}

// The fallback here is 0, unlike lineCount's 1, so a modifier without a count ends up at "1".
Json raised(const Json& mod) {
  Json copy = mod;
  copy["count"] = countText(safeInt(mod.value("count", Json(nullptr)), 0) + 1);
  return copy;
}

}  // namespace

// The second part of the result is the id of the modifier now chosen; it is empty after a removal
// or a refusal.
ModChoice setDetailModsInTicket(Json& ticket, const std::string& lineId, const std::vector<std::string>& groupIds,
                                std::int64_t groupMax, const std::string& modId, const Json& modNode, bool groupMods,
                                bool insertAfterSelected, const QDateTime& now) {
  const std::string selectedMod = ticket.contains("selected") && ticket["selected"].is_object()
                                      ? asText(ticket["selected"].value("mod_id", Json(nullptr)))
                                      : std::string{};
  Json* line = findDetailInTicket(ticket, lineId);
  if (!line || statusOf(*line) == "VOID") return {};
  Json& subs = subsOf(*line);
  const int existing = indexOf(subs, modId);

  // A modifier already on the line passes this check, so a toggle can still take it off when the
  // group is full.
  if (groupMax > 0 && existing < 0 && !groupIds.empty() && groupTotal(subs, groupIds) >= groupMax)
    return {ModResult::maxReached, std::nullopt};

  const Json node = modNode.is_object() ? modNode : Json::object();
  const bool toggle = safeBool(node.value("toggle", Json(nullptr)), true);
  const bool sticky = safeBool(node.value("sticky_top", Json(nullptr)), false);

  std::size_t position = subs.size();
  if (sticky) {
    position = 0;
    // A sticky modifier goes after the last sticky one, which keeps them in the order they were
    // added.
    for (std::size_t i = 0; i < subs.size(); ++i)
      if (subs[i].is_object() && safeBool(subs[i].value("sticky_top", Json(nullptr)), false)) position = i + 1;
  } else if (insertAfterSelected && !selectedMod.empty()) {
    const int at = indexOf(subs, selectedMod);
    if (at >= 0) position = static_cast<std::size_t>(at) + 1;
  }

  // Later writes win: the node's values cover the template, then id, kind and count are set last
  // so the node cannot change them. matchesNode skips the same three keys for that reason.
  auto build = [&] {
    Json mod = detailTemplate(asText(line->value("order_id", Json(""))), now);
    for (auto it = node.begin(); it != node.end(); ++it) mod[it.key()] = it.value();
    mod["id"] = modId;
    mod["kind"] = "MOD";
    mod["count"] = "1";
    return mod;
  };

  if (toggle) {
    if (existing >= 0) {
      // Choosing a toggle modifier a second time takes it off, whatever its count.
      subs.erase(subs.begin() + existing);
      return {ModResult::success, std::nullopt};
    }
    subs.insert(subs.begin() + static_cast<std::ptrdiff_t>(position), build());
    return {ModResult::success, modId};
  }
  if (!groupMods) {
    if (existing >= 0)
      subs[existing] = raised(subs[existing]);
    else
      subs.push_back(build());
    return {ModResult::success, modId};
  }
  for (auto& mod : subs) {
    // Raises a modifier only if its values agree with the node. The same id with, say, another
    // price is kept as a separate entry, so ids can repeat within "subs".
    if (!mod.is_object() || idOf(mod) != modId || !matchesNode(mod, node)) continue;
    mod = raised(mod);
    const std::string id = idOf(mod);
    return {ModResult::success, id.empty() ? std::nullopt : std::optional<std::string>(id)};
  }
  subs.insert(subs.begin() + static_cast<std::ptrdiff_t>(position), build());
  return {ModResult::success, modId};
}

void removeDetailFromTicket(Json& ticket, const std::string& lineId) {
  Json& details = _ensureDetailsList(ticket);
  const int a = indexOf(details, lineId);
  if (a < 0) return;
  Json& line = details[a];
  // Dropping a void line cancels the void: a sent line of 3 above a void of 2 returns to 5. The
  // item_id must not be empty, because sameItem would also pair two lines that have none.
  if (statusOf(line) == "TO_VOID" && !asText(line.value("item_id", Json(nullptr))).empty() && a >= 1) {
    Json& above = details[a - 1];
    if (above.is_object() && statusOf(above) == "PLACED" && sameItem(above, line))
      above["count"] = countText(lineCount(above) + lineCount(line));
  }
  // Rebuilding the list drops each line with this id, not just the first one found, and keeps the
  // others in order. The "line" reference must not be used from here on.
  Json kept = Json::array();
  for (auto& l : details)
    if (!(l.is_object() && idOf(l) == lineId)) kept.push_back(std::move(l));
  details = std::move(kept);
}

}  // namespace kestrio
