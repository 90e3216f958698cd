#include "app/domain/orders/guest_order_pricing.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/order_pricing.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::guest_order {

namespace {

// A guest orders at most this many of one line or one modifier at once.
constexpr std::int64_t kMaxGuestCount = 999;

const Json& guestPricingAt(const Json& map, const char* key) {
  static const Json none;
  if (!map.is_object()) return none;
  auto it = map.find(key);
  return it == map.end() ? none : *it;
}

std::string guestPricingText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

std::vector<std::string> guestPricingIds(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& v : list) {
    std::string id = guestPricingText(v);
    if (!id.empty()) out.push_back(std::move(id));
  }
  return out;
}

bool guestPricingHas(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A count the guest sent: a whole number from 1 up; none for anything else.
std::optional<std::int64_t> guestCount(const Json& raw) {
  if (raw.is_null()) return 1;
  std::optional<std::int64_t> n;
  if (raw.is_number_integer()) {
    n = raw.get<std::int64_t>();
  } else if (raw.is_string()) {
    n = parseInt64(raw.get<std::string>());
  }
  if (!n || *n < 1 || *n > kMaxGuestCount) return std::nullopt;
  return n;
}

// The published menu as the pricing reads it: data.<section>.<id>.
class PublishedMenu {
 public:
  explicit PublishedMenu(const Json& doc) {
    const Json& data = guestPricingAt(doc, "data");
    data_ = data.is_object() ? &data : &doc;
  }
  Json node(const std::string& section, const std::string& id) const {
    const Json& n = guestPricingAt(guestPricingAt(*data_, section.c_str()), id.c_str());
    return n.is_object() ? n : Json::object();
  }
  bool has(const std::string& section, const std::string& id) const {
    return guestPricingAt(guestPricingAt(*data_, section.c_str()), id.c_str()).is_object();
  }
  // The item is in the category, and the category in a group the menu shows.
  bool offers(const std::string& catId, const std::string& itemId) const {
    if (catId.empty() || itemId.empty() || !has("menu", itemId) || !has("menu", catId)) return false;
    if (!guestPricingHas(guestPricingIds(guestPricingAt(node("menu", catId), "subs")), itemId)) return false;
    for (const std::string& group : guestPricingIds(guestPricingAt(node("menu", "POS"), "subs")))
      if (guestPricingHas(guestPricingIds(guestPricingAt(node("menu", group), "subs")), catId)) return true;
    return false;
  }
  MenuNodeFn fn() const {
    return [this](const std::string& section, const std::string& id) { return node(section, id); };
  }

 private:
  const Json* data_;
};

// What one of a modifier adds, as the pricing reads a modifier line.
std::int64_t guestModifierCents(const Json& mod) {
  Json one = mod.is_object() ? mod : Json::object();
  one["count"] = "1";
  one.erase("status");
  one.erase("sub_total");
  Json line{{"subs", Json::array({std::move(one)})}};
  const SubsPrice price = _calcSubsPrice(line);
  return dollarsToCents(price.total - price.item_disc);
}

int guestLimit(const Json& v) {
  if (!v.is_number() && !v.is_string()) return -1;
  return static_cast<int>(safeInt(v, -1));
}

// Builds one line again from the menu; the refusal, or "" with `out` set.
std::string rebuildLine(const Json& sent, const PublishedMenu& menu, const Json& order, const QDateTime& now,
                        Json& out) {
  const std::string itemId = guestPricingText(guestPricingAt(sent, "item_id"));
  const std::string catId = guestPricingText(guestPricingAt(sent, "cat_id"));
  if (!menu.offers(catId, itemId)) return kNotOnMenu;
  const std::optional<std::int64_t> count = guestCount(guestPricingAt(sent, "count"));
  if (!count) return kOverLimit;

  const std::string orderId = guestPricingText(guestPricingAt(order, "uuid"));
  // A scratch ticket with the order's tax settings: only the line is taken from it.
  Json scratch = Json::object();
  scratch["tax_info"] = guestPricingAt(order, "tax_info");
  scratch["data"] = Json{{"details", Json::array()}};
  const std::string kind = guestPricingText(guestPricingAt(order, "kind"));
  const std::string lineId =
      insertDetailFromMenuIntoTicket(catId, nullptr, itemId, menu.fn(), orderId, *count, kind, scratch, now);
  Json* line = findDetailInTicket(scratch, lineId);
  if (!line) return kNotOnMenu;

  // The size: one of the item's own for this service.
  const std::string subPriceId = guestPricingText(guestPricingAt(sent, "sub_price_id"));
  if (!subPriceId.empty() && safeBool(guestPricingAt(*line, "has_sub_prices"))) {
    const Json* size = nullptr;
    for (const Json& s : guestPricingAt(*line, "sub_prices"))
      if (s.is_object() && guestPricingText(guestPricingAt(s, "id")) == subPriceId) size = &s;
    if (!size) return kNotOnMenu;
    setDetailSubPriceInTicket(scratch, lineId, *size);
    line = findDetailInTicket(scratch, lineId);
  } else if (!subPriceId.empty() && guestPricingText(guestPricingAt(*line, "sub_price_id")) != subPriceId) {
    return kNotOnMenu;
  }

  // Modifiers: each from one of the item's groups, within the group's and its own limit.
  const std::vector<std::string> groups = guestPricingIds(guestPricingAt(*line, "mod_groups"));
  std::map<std::string, std::int64_t> groupTotals;
  const Json& sentSubs = guestPricingAt(sent, "subs");
  if (!sentSubs.is_null() && !sentSubs.is_array()) return kNotOnMenu;
  for (const Json& mod : sentSubs.is_array() ? sentSubs : Json::array()) {
    const std::string modId = guestPricingText(guestPricingAt(mod, "id"));
    std::string groupId;
    for (const std::string& g : groups)
      if (guestPricingHas(guestPricingIds(guestPricingAt(menu.node("modifier", g), "subs")), modId)) {
        groupId = g;
        break;
      }
    if (modId.empty() || groupId.empty() || !menu.has("modifier", modId)) return kNotOnMenu;
    const std::optional<std::int64_t> modCount = guestCount(guestPricingAt(mod, "count"));
    if (!modCount) return kOverLimit;
    const Json modNode = menu.node("modifier", modId);
    const int ownMax = guestLimit(guestPricingAt(modNode, "max"));
    if (ownMax >= 1 && *modCount > ownMax) return kOverLimit;
    groupTotals[groupId] += *modCount;
    const int groupMax = guestLimit(guestPricingAt(menu.node("modifier", groupId), "max"));
    if (groupMax >= 1 && groupTotals[groupId] > groupMax) return kOverLimit;
    const std::vector<std::string> members =
        guestPricingIds(guestPricingAt(menu.node("modifier", groupId), "subs"));
    // Appended as sent (no toggling), then set to the guest's count.
    Json plain = modNode;
    plain["toggle"] = false;
    setDetailModsInTicket(scratch, lineId, members, -1, modId, plain, false, false, now);
    if (*modCount > 1) updateModifierQtyInTicket(scratch, lineId, modId, *modCount, members, -1);
    line = findDetailInTicket(scratch, lineId);
    if (!line) return kNotOnMenu;
    Json& subs = (*line)["subs"];
    for (Json& built : subs)
      if (built.is_object() && guestPricingText(guestPricingAt(built, "id")) == modId) {
        if (modNode.contains("toggle")) {
          built["toggle"] = modNode["toggle"];
        } else {
          built.erase("toggle");
        }
        if (guestModifierCents(built) != guestModifierCents(mod)) return kPriceChanged;
      }
  }
  if (recordMoneyToCents(guestPricingAt(*line, "unit_price")) != recordMoneyToCents(guestPricingAt(sent, "unit_price")))
    return kPriceChanged;

  // Of the guest's line only what the guest decides: which line it is and when it went.
  (*line)["id"] = guestPricingText(guestPricingAt(sent, "id"));
  for (const char* key : {"submitted", "submitted_at", "created_at"})
    if (sent.contains(key)) (*line)[key] = sent[key];
  out = std::move(*line);
  return {};
}

}  // namespace

std::string priceGuestOrder(Json& order, const std::vector<std::string>& newLineIds, const Json& menu,
                            const QDateTime& now) {
  if (!order.is_object()) return kNotOnMenu;
  const PublishedMenu published(menu);
  Json& details = _ensureDetailsList(order);
  const std::set<std::string> fresh(newLineIds.begin(), newLineIds.end());
  for (Json& sent : details) {
    if (!sent.is_object() || !fresh.count(guestPricingText(guestPricingAt(sent, "id")))) continue;
    Json built;
    if (std::string refusal = rebuildLine(sent, published, order, now, built); !refusal.empty()) return refusal;
    sent = std::move(built);
  }
  calcPrices(order);
  return {};
}

GuestOrderFigures guestOrderFigures(const Json& order) {
  const Json& block = guestPricingAt(guestPricingAt(order, "data"), "order");
  GuestOrderFigures f;
  const std::int64_t grand = recordMoneyToCents(guestPricingAt(block, "grand_total"));
  const std::int64_t due = std::max<std::int64_t>(0, recordMoneyToCents(guestPricingAt(block, "remaining")));
  f.grandTotal = centsToMoneyText(grand);
  f.amountDue = centsToMoneyText(due);
  f.amountDueCents = due;
  return f;
}

}  // namespace kestrio::guest_order
