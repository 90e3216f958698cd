#include "app/domain/orders/guest_order_pricing.h"

#include <algorithm>
#include <map>
#include <set>

#include <QString>

#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/order_pricing.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::guest_order {

namespace {

// A guest orders at most this many of one line or one modifier at once.
constexpr std::int64_t kMaxGuestCount = 99;
// A guest's note on one line, at most this many characters.
constexpr std::size_t kMaxLineNote = 140;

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

// A count the guest sent: a whole number from 1 to 99; none for anything else. A
// modifier without a count is one; a line says how many.
std::optional<std::int64_t> guestCount(const Json& raw, bool required = false) {
  if (raw.is_null()) return required ? std::nullopt : std::optional<std::int64_t>(1);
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
  // The first group's category that holds the item: the pages show that group only. A
  // category the guest names must be that one.
  std::string category(const std::string& catId, const std::string& itemId) const {
    if (itemId.empty() || !has("menu", itemId)) return {};
    const std::vector<std::string> groups = guestPricingIds(guestPricingAt(node("menu", "POS"), "subs"));
    if (groups.empty()) return {};
    for (const std::string& cat : guestPricingIds(guestPricingAt(node("menu", groups.front()), "subs"))) {
      if (!catId.empty() && cat != catId) continue;
      if (has("menu", cat) && guestPricingHas(guestPricingIds(guestPricingAt(node("menu", cat), "subs")), itemId))
        return cat;
    }
    return {};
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
  const std::string catId = menu.category(guestPricingText(guestPricingAt(sent, "cat_id")), itemId);
  if (catId.empty()) return kNotOnMenu;
  const std::optional<std::int64_t> count = guestCount(guestPricingAt(sent, "count"), true);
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
  // A price the guest would name is not taken: without a menu price the item is not offered.
  if (safeBool(guestPricingAt(*line, "prompt_price")) && recordMoneyToCents(guestPricingAt(*line, "unit_price")) <= 0)
    return kNotOnMenu;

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
        if ((mod.contains("prices") || mod.contains("unit_price")) && guestModifierCents(built) != guestModifierCents(mod))
          return kPriceChanged;
      }
  }
  // Every group the item shows: its minimum and choose-one as well as its maximum.
  for (const std::string& g : groups) {
    const Json group = menu.node("modifier", g);
    if (safeBool(guestPricingAt(group, "hide")) || guestPricingIds(guestPricingAt(group, "subs")).empty()) continue;
    const std::int64_t chosen = groupTotals.count(g) ? groupTotals[g] : 0;
    const bool chooseOne = safeBool(guestPricingAt(group, "choose_one"));
    const int min = guestLimit(guestPricingAt(group, "min"));
    if (chooseOne && chosen > 1) return kOverLimit;
    if ((chooseOne && chosen < 1) || (!chooseOne && min > 0 && chosen < min)) return kMissingChoice;
  }
  // The price the guest was shown, when the device names one.
  if (sent.contains("unit_price") &&
      recordMoneyToCents(guestPricingAt(*line, "unit_price")) != recordMoneyToCents(guestPricingAt(sent, "unit_price")))
    return kPriceChanged;

  // The guest's note goes with the line to the kitchen.
  const Json& note = guestPricingAt(sent, "note");
  if (!note.is_null() && !note.is_string()) return kNoteTooLong;
  const std::string noteText = note.is_string() ? note.get<std::string>() : std::string();
  if (QString::fromStdString(noteText).size() > static_cast<qsizetype>(kMaxLineNote)) return kNoteTooLong;
  if (noteText.find_first_not_of(" \t\r\n") != std::string::npos) {
    Json sub{{"id", guestPricingText(guestPricingAt(sent, "id")) + "-note"}, {"kind", "NOTE"}, {"type", "NOTE"},
             {"name", noteText}, {"count", "1"}, {"unit_price", "0.00"}, {"status", "PENDING"}};
    (*line)["subs"].push_back(std::move(sub));
  }

  // Of the guest's line only which line it is.
  (*line)["id"] = guestPricingText(guestPricingAt(sent, "id"));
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

GuestPaidFigures guestPaidFigures(const Json& order) {
  GuestPaidFigures f;
  const Json& pays = guestPricingAt(guestPricingAt(order, "data"), "pay");
  if (!pays.is_array()) return f;
  for (const Json& p : pays) {
    if (!p.is_object() || guestPricingText(guestPricingAt(p, "status")) != "APPROVED" ||
        guestPricingText(guestPricingAt(p, "action")) != "SALE" || guestPricingAt(p, "voided") == Json(true))
      continue;
    f.paidCents += recordMoneyToCents(guestPricingAt(p, "amount"));
    f.surchargeCents += recordMoneyToCents(guestPricingAt(p, "cd"));
  }
  return f;
}

GuestOrderFigures guestOrderFigures(const Json& order, std::int64_t refundNoticedCents) {
  const Json& block = guestPricingAt(guestPricingAt(order, "data"), "order");
  GuestOrderFigures f;
  const std::int64_t noticed = std::max<std::int64_t>(0, refundNoticedCents);
  const std::int64_t grand = recordMoneyToCents(guestPricingAt(block, "grand_total"));
  const std::int64_t remaining =
      std::max<std::int64_t>(0, recordMoneyToCents(guestPricingAt(block, "remaining")) + noticed);
  std::int64_t due = remaining;
  // Under the online cash discount a card pays the card price: what the card price leaves
  // once the approved sales are counted. The part above the cash price is the charge's `cd`.
  const bool surcharge = safeBool(guestPricingAt(block, "enable_cd")) && !safeBool(guestPricingAt(block, "is_cd2")) &&
                         recordMoneyToCents(guestPricingAt(block, "cd_dollar")) > 0;
  if (surcharge && remaining > 0) {
    std::int64_t paid = 0;
    const Json& pays = guestPricingAt(guestPricingAt(order, "data"), "pay");
    if (pays.is_array())
      for (const Json& p : pays)
        if (p.is_object() && guestPricingText(guestPricingAt(p, "status")) == "APPROVED" &&
            guestPricingText(guestPricingAt(p, "action")) == "SALE")
          paid += recordMoneyToCents(guestPricingAt(p, "amount"));
    due = std::max(remaining, recordMoneyToCents(guestPricingAt(block, "pay_by_credit")) - (paid - noticed));
  }
  f.grandTotal = centsToMoneyText(grand);
  f.amountDue = centsToMoneyText(due);
  f.amountDueCents = due;
  f.cashDueCents = remaining;
  f.cdCents = due - remaining;
  return f;
}

}  // namespace kestrio::guest_order
