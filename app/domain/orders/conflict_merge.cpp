/*
 * Reads and edits order JSON in which the order itself is ticket -1 and the maps in its `splits`
 * are tickets 0 and up. Lines are kept in a ticket's `data.details` and payments in its
 * `data.pay`. The additions work on a copy and write it back to `merged` only after the last step
 * succeeds, so a refused change leaves the order as it was. Duplicate checks for lines and
 * payments share one id search across the order and all its splits.
 */
#include "app/domain/orders/conflict_merge.h"

namespace kestrio::conflict_merge {
namespace {

std::string textOf(const Json& v) {
  if (v.is_null()) return {};
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Misses return a shared null, so calls can be chained without checks; hits refer into `map` and
// last only while it is unchanged.
const Json& field(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

// Shallow copies of the split tickets that are maps.
Json splitList(const Json& order) {
  Json out = Json::array();
  const Json& splits = field(order, "splits");
  if (splits.is_array())
    for (const auto& s : splits)
      if (s.is_object()) out.push_back(s);
  return out;
}

// Creates `data` and the list when either is absent or of the wrong type, so the caller can append
// at once.
Json& listOf(Json& ticket, const char* key) {
  if (!ticket["data"].is_object()) ticket["data"] = Json::object();
  Json& list = ticket["data"][key];
  if (!list.is_array()) list = Json::array();
  return list;
}

bool listHolds(const Json& ticket, const char* key, const std::string& id) {
  const Json& list = field(field(ticket, "data"), key);
  if (!list.is_array()) return false;
  for (const auto& node : list)
    if (node.is_object() && _nodeId(node) == id) return true;
  return false;
}

bool existsAnywhere(const Json& merged, const char* key, const std::string& id) {
  if (id.empty() || !merged.is_object()) return false;
  if (listHolds(merged, key, id)) return true;
  const Json splits = splitList(merged);
  for (const auto& s : splits)
    if (listHolds(s, key, id)) return true;
  return false;
}

// Applies `change` to the target ticket of a copy of the order and keeps the copy
// only when the change succeeds.
bool onTarget(Json& merged, int target, const std::function<bool(Json& ticket)>& change) {
  if (!merged.is_object()) return false;
  if (target == -1) {
    Json copy = merged;
    if (!change(copy)) return false;
    merged = std::move(copy);
    return true;
  }
  // Entries that are not maps vanish here and stay gone once the list is written back; for [null,
  // A, B], target 1 is B, as in `_ticketOf`.
  Json splits = splitList(merged);
  if (target < 0 || target >= static_cast<int>(splits.size())) return false;
  Json ticket = splits[static_cast<std::size_t>(target)];
  if (!change(ticket)) return false;
  splits[static_cast<std::size_t>(target)] = std::move(ticket);
  merged["splits"] = std::move(splits);
  return true;
}

}  // namespace

std::string _nodeId(const Json& node) {
  // A null value falls through to the next key, and a number becomes its JSON text, so 12 gives
  // "12".
  for (const char* key : {"uuid", "id", "key"}) {
    const Json& v = field(node, key);
    if (!v.is_null()) return textOf(v);
  }
  return {};
}

int _splitCountOf(const Json* order) { return order ? static_cast<int>(splitList(*order).size()) : 0; }

// The pointer refers into `order`, so a change to the order can invalidate it.
const Json* _ticketOf(const Json* order, int idx) {
  if (!order || !order->is_object()) return nullptr;
  if (idx == -1) return order;
  const Json& splits = field(*order, "splits");
  if (!splits.is_array() || idx < 0) return nullptr;
  int n = 0;
  for (const auto& s : splits) {
    if (!s.is_object()) continue;
    if (n++ == idx) return &s;
  }
  return nullptr;
}

Json _paysOfTicket(const Json* order, int idx) {
  Json out = Json::array();
  const Json* ticket = _ticketOf(order, idx);
  if (!ticket) return out;
  const Json& pays = field(field(*ticket, "data"), "pay");
  if (pays.is_array())
    for (const auto& p : pays)
      if (p.is_object()) out.push_back(p);
  return out;
}

int _normalizeSplitIdx(int idx, int count) {
  // A negative index or an order without splits means the order itself; index 3 with 2 splits
  // becomes 1.
  if (count <= 0 || idx < 0) return -1;
  return idx < count ? idx : count - 1;
}

std::optional<Json> _detailById(const Json* order, const std::string& lineId, int idx) {
  if (!order || lineId.empty()) return std::nullopt;
  const Json* ticket = _ticketOf(order, idx);
  if (!ticket) return std::nullopt;
  const Json& lines = field(field(*ticket, "data"), "details");
  if (!lines.is_array()) return std::nullopt;
  for (const auto& line : lines) {
    if (!line.is_object()) continue;
    // `id` comes first here, while `_nodeId` prefers `uuid`; a present but null `id` is not
    // replaced by `uuid` and matches nothing.
    const Json& id = line.contains("id") ? field(line, "id") : field(line, "uuid");
    if (textOf(id) == lineId) return line;
  }
  return std::nullopt;
}

bool _detailExistsInMerged(const Json& merged, const std::string& id) { return existsAnywhere(merged, "details", id); }
bool _payExistsInMerged(const Json& merged, const std::string& id) { return existsAnywhere(merged, "pay", id); }

void _removePayFromAllTickets(Json& merged, const std::string& id) {
  if (id.empty() || !merged.is_object()) return;
  auto clean = [&id](Json& ticket) {
    const Json& pays = field(field(ticket, "data"), "pay");
    if (!pays.is_array()) return;
    // Entries that are not maps have no id to match and are kept.
    Json kept = Json::array();
    for (const auto& p : pays)
      if (!(p.is_object() && _nodeId(p) == id)) kept.push_back(p);
    ticket["data"]["pay"] = std::move(kept);
  };
  clean(merged);
  Json splits = splitList(merged);
  for (auto& s : splits) clean(s);
  // The check avoids giving an order without splits an empty `splits` list.
  if (merged.contains("splits")) merged["splits"] = std::move(splits);
}

bool _addDetailToMerged(Json& merged, const Json& line, int target) {
  const std::string id = _nodeId(line);
  if (!id.empty() && _detailExistsInMerged(merged, id)) return false;
  return onTarget(merged, target, [&line](Json& ticket) {
    listOf(ticket, "details").push_back(line);
    return true;
  });
}

_AddPayResult _addPayToMerged(Json& merged, const Json& pay, int target, std::int64_t nowMs, bool addAsNew,
                              bool forceOverwrite) {
  if (!merged.is_object() || !_ticketOf(&merged, target)) return _AddPayResult::failed;
  const std::string id = _nodeId(pay);
  // The answer is the same when the id already sits in the target ticket itself.
  if (!id.empty() && !addAsNew && !forceOverwrite && _payExistsInMerged(merged, id))
    return _AddPayResult::existsInOtherTicket;
  // Removal comes before the append, so both happen on a copy; otherwise a failed append would
  // lose the payment.
  Json work = merged;
  if (!addAsNew && forceOverwrite) _removePayFromAllTickets(work, id);
  Json record = pay;
  if (addAsNew) record["id"] = std::to_string(nowMs);
  const bool ok = onTarget(work, target, [&record](Json& ticket) {
    listOf(ticket, "pay").push_back(record);
    return true;
  });
  if (!ok) return _AddPayResult::failed;
  merged = std::move(work);
  return _AddPayResult::added;
}

int _addSplitToMerged(Json& merged, const std::string& orderId, const Pricer& price) {
  if (!merged.is_object()) return -1;
  Json order = merged;
  const Json& orig = field(order, "orig");
  // The snapshot is taken at the first split, and later splits keep it. Leaving out `orig` and
  // `splits` prevents nesting.
  if (!orig.is_object() || orig.empty()) {
    Json before = order;
    before.erase("orig");
    before.erase("splits");
    order["orig"] = std::move(before);
  }
  Json splits = splitList(order);
  std::string parent = textOf(field(order, "id"));
  if (parent.empty()) parent = textOf(field(order, "uuid"));
  if (parent.empty()) parent = orderId;

  // The split starts with the order's remaining fields, then gets its own id and empty lists.
  Json split = order;
  split.erase("orig");
  split.erase("splits");
  // With two splits present and parent "ord" the id is "ord-S3".
  split["id"] = parent + "-S" + std::to_string(splits.size() + 1);
  split["parent_order_id"] = parent;
  if (!split["data"].is_object()) split["data"] = Json::object();
  split["data"]["details"] = Json::array();
  split["data"]["pay"] = Json::array();
  if (price) price(split, false);
  splits.push_back(std::move(split));
  const auto count = static_cast<std::int64_t>(splits.size());
  // Earlier splits need renumbering too, because `num_of_split` grows with each addition.
  for (std::size_t i = 0; i < splits.size(); ++i) {
    splits[i]["split_index"] = static_cast<std::int64_t>(i);
    splits[i]["num_of_split"] = count;
  }
  order["splits"] = std::move(splits);
  // The root is priced after the new list is attached, so the pricer sees all splits.
  if (price) price(order, true);
  merged = std::move(order);
  return static_cast<int>(count) - 1;
}

}  // namespace kestrio::conflict_merge
