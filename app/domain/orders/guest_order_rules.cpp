/*
 * Builds and changes the JSON of guest orders: new drafts for scan and web orders, their fee, tip
 * and cash discount rows, and the marks a submission leaves. Most functions edit the order in
 * place and create the maps they need under data.order, so a partial order is accepted. Published
 * settings are read leniently, and an entry that is inactive or unusable is passed over.
 * markSubmission records what it replaces, and undoSubmission takes that record to put the order
 * back.
 */
#include "app/domain/orders/guest_order_rules.h"

#include <algorithm>
#include <cctype>

#include "app/domain/orders/entry_json.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::guest_order {
namespace {

using entry_json::at;
using entry_json::textOf;

// Only a boolean true passes; the text "true" or the number 1 does not.
bool isTrue(const Json& v) { return v.is_boolean() && v.get<bool>(); }

// Returns the child map, creating it when absent and replacing any value that is not an object.
// The reference holds only until another key is added to or erased from the parent, which can move
// its values.
Json& mapAt(Json& parent, const char* key) {
  Json& child = parent[key];
  if (!child.is_object()) child = Json::object();
  return child;
}

Json& orderBlock(Json& order) { return mapAt(mapAt(order, "data"), "order"); }

// The published percent, such as 4, or none when the discount is inactive or the rate is not a
// number above zero. Written as !(rate > 0) so that NaN is turned away as well.
std::optional<double> rateOf(const Json& onlineCd) {
  if (!onlineCd.is_object() || !isTrue(at(onlineCd, "active"))) return std::nullopt;
  const std::optional<double> rate = parseDouble(textOf(at(onlineCd, "rate")));
  if (!rate || !(*rate > 0)) return std::nullopt;
  return rate;
}

std::string textOr(const Json& v, const char* fallback) {
  const std::string text = textOf(v);
  return v.is_null() || text.empty() ? std::string(fallback) : text;
}

// The template supplies whatever is not set here, including any detail lines it holds; identity,
// status and times are always overwritten.
Json draftBase(const Json& orderTemplate, const DraftStamp& stamp) {
  Json draft = orderTemplate.is_object() ? orderTemplate : Json::object();
  draft["uuid"] = stamp.uuid;
  draft["store_id"] = stamp.storeId;
  draft["table_id"] = stamp.tableId ? Json(*stamp.tableId) : Json(nullptr);
  draft["status"] = "cart";
  draft["created_at"] = stamp.now;
  draft["updated_at"] = stamp.now;
  draft["service_time"] = stamp.now;
  Json& data = mapAt(draft, "data");
  if (!data["details"].is_array()) data["details"] = Json::array();
  mapAt(data, "customer");
  // Looked up after "customer" is in place, since adding that key could move the order block. An
  // empty table id is stored on the draft but not in this block.
  Json& order = mapAt(data, "order");
  if (stamp.tableId && !stamp.tableId->empty()) {
    order["table"] = *stamp.tableId;
    order["table_id"] = *stamp.tableId;
  }
  if (!draft.contains("ui_flags") || draft["ui_flags"].is_null()) draft["ui_flags"] = Json::object();
  // A draft without tax settings gets a zero rate.
  if (!draft.contains("tax_info") || draft["tax_info"].is_null())
    draft["tax_info"] = Json{{"tax", "0.000"}, {"online_sep", false}, {"online_tax", nullptr}, {"liquor_tax", nullptr}};
  return draft;
}

double numberIn(const Json& block, const char* key, double fallback) {
  const Json& v = at(block, key);
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    if (const std::optional<double> d = parseDouble(v.get<std::string>())) return *d;
  }
  return fallback;
}

std::string upper(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

}  // namespace

std::string shortestNumberText(double value) { return numberText(Json(value)); }

// Turns the active published fees into rows keyed online_fee_0, online_fee_1 and so on. The number
// rises only for accepted entries, so a skipped first entry leaves online_fee_0 to the next one.
Json acceptedOnlineFees(const Json& onlineFees) {
  Json rows = Json::object();
  if (!onlineFees.is_array()) return rows;
  int i = 0;
  for (const Json& entry : onlineFees) {
    if (!entry.is_object() || !isTrue(at(entry, "active"))) continue;
    const Json& raw = at(entry, "value");
    const std::string value = raw.is_null() ? std::string("0") : textOf(raw);
    if (value.empty() || value == "0" || value == "0.00") continue;
    const std::string kind = textOr(at(entry, "type"), "$");
    std::string rowValue = value;
    // The admin publishes a percent ("3" beside "%"); pricing reads a "%" row as a rate.
    if (kind == "%") {
      const std::optional<double> percent = parseDouble(value);
      if (!percent || !(*percent > 0)) continue;
      // A published "3" with "%" is stored as 0.03.
      rowValue = shortestNumberText(*percent / 100.0);
    }
    rows["online_fee_" + std::to_string(i++)] =
        Json{{"name", textOr(at(entry, "name"), "Fee")}, {"value", rowValue}, {"kind", kind}};
  }
  return rows;
}

// True for an active entry even when its value is zero, so it can hold while acceptedOnlineFees
// returns no rows.
bool onlineFeesApply(const Json& onlineFees) {
  if (!onlineFees.is_array()) return false;
  return std::any_of(onlineFees.begin(), onlineFees.end(),
                     [](const Json& e) { return e.is_object() && isTrue(at(e, "active")); });
}

bool cashDiscountApplies(const Json& onlineCd) { return rateOf(onlineCd).has_value(); }

// Returns false and leaves the order untouched when no discount applies. A rate of 4 is stored as
// the fraction 0.04, as text in cd_rate and as a number in cd_rate_v.
bool applyCashDiscount(Json& order, const Json& onlineCd) {
  const std::optional<double> rate = rateOf(onlineCd);
  if (!rate) return false;
  Json& block = orderBlock(order);
  const double fraction = *rate / 100.0;
  block["enable_cd"] = true;
  block["cd2"] = false;
  block["is_cd2"] = false;
  block["cd_rate"] = shortestNumberText(fraction);
  block["cd_rate_v"] = fraction;
  block["cd_text"] = textOr(at(onlineCd, "name"), "Convenience Fee");
  // A surcharge's line on the receipt reads this name.
  block["cd_fee_text"] = block["cd_text"];
  return true;
}

Json scanDraft(const Json& orderTemplate, const DraftStamp& stamp) {
  Json draft = draftBase(orderTemplate, stamp);
  draft["kind"] = "dinein";
  draft["source"] = "scanorder";
  draft["type"] = "instore";
  return draft;
}

// Works on a copy of the stamp without its table, so a web order never carries one, whatever the
// caller passed.
Json webDraft(const Json& orderTemplate, const DraftStamp& stamp, const Json& onlineFees, const Json& onlineCd) {
  DraftStamp web = stamp;
  web.tableId.reset();
  Json draft = draftBase(orderTemplate, web);
  draft["kind"] = "pickup";
  draft["source"] = "onlineorder";
  draft["type"] = "online";
  // Kept in a local because items() refers to the object it walks, which must outlive the loop.
  const Json fees = acceptedOnlineFees(onlineFees);
  if (onlineFees.is_array()) {
    Json& rows = mapAt(mapAt(orderBlock(draft), "fee"), "data");
    for (const auto& [key, row] : fees.items()) rows[key] = row;
  }
  applyCashDiscount(draft, onlineCd);
  return draft;
}

// Safe to repeat on the same order: a row already present under its key is kept, and the discount
// settings are left alone once enable_cd is true.
void mergeOnlineFees(Json& order, const Json& onlineFees, const Json& onlineCd) {
  if (onlineFeesApply(onlineFees)) {
    Json& rows = mapAt(mapAt(orderBlock(order), "fee"), "data");
    const Json accepted = acceptedOnlineFees(onlineFees);
    for (const auto& [key, row] : accepted.items())
      if (!rows.contains(key)) rows[key] = row;
  }
  if (!isTrue(at(orderBlock(order), "enable_cd"))) applyCashDiscount(order, onlineCd);
}

// Takes the first listed fee when there is a list, otherwise the single published fee, otherwise
// "0.00".
std::string deliveryFeeText(const Json& deliveryFees, const Json& onlineDeliveryFee) {
  if (deliveryFees.is_array() && !deliveryFees.empty()) return moneyText(safeFloat(deliveryFees.front()));
  return onlineDeliveryFee.is_null() ? std::string("0.00") : textOf(onlineDeliveryFee);
}

// Pairs each fee with the upper distance at the same index, and the first match wins, so the
// bounds need to ascend. With fees 3, 5, 8 and bounds 2, 5, a distance of 4 costs 5, and a
// distance of 9 reaches the third fee, which has no bound, and costs 8.
std::string deliveryFeeByDistance(double distance, const Json& deliveryFees, const Json& bounds,
                                  const Json& onlineDeliveryFee) {
  if (!deliveryFees.is_array() || deliveryFees.empty())
    return onlineDeliveryFee.is_null() ? std::string("0.00") : textOf(onlineDeliveryFee);
  // Stands when every fee has a bound and the distance exceeds them all: the last fee is charged.
  double value = safeFloat(deliveryFees.back());
  for (std::size_t i = 0; i < deliveryFees.size(); ++i) {
    const bool bounded = bounds.is_array() && i < bounds.size();
    if (!bounded || distance <= safeFloat(bounds[i])) {
      value = safeFloat(deliveryFees[i]);
      break;
    }
  }
  return moneyText(value);
}

// Copies only the settings that are present, so a missing key stays missing. The radius always
// leaves as text, even when stored as a number.
Json publishedDeliveryFees(const Json& feesData) {
  Json out = Json::object();
  if (const Json& fees = at(feesData, "delivery_fee"); fees.is_array()) out["delivery_fees"] = fees;
  if (const Json& bounds = at(feesData, "by_distance"); bounds.is_array()) out["by_distance"] = bounds;
  if (const Json& radius = at(feesData, "store_radius"); !radius.is_null())
    out["store_radius"] = radius.is_string() ? radius.get<std::string>() : radius.dump();
  return out;
}

// Updates the row in place; other keys already in it survive.
void mergeFeeRow(Json& order, const std::string& key, const std::string& name, const Json& value) {
  Json& row = mapAt(mapAt(mapAt(orderBlock(order), "fee"), "data"), key.c_str());
  row["value"] = value;
  row["name"] = name;
  row["kind"] = "$";
}

void applyOrderKind(Json& order, const std::string& kind, const std::string& deliveryFee, const Json& onlineFee) {
  order["kind"] = kind;
  // The row is written for every kind, so changing from delivery to pickup resets an earlier fee
  // to zero.
  mergeFeeRow(order, "delivery", "Delivery Fee", kind == "delivery" ? deliveryFee : std::string("0.00"));
  mergeFeeRow(order, "online", "Online Fee", onlineFee.is_null() ? Json("0.00") : onlineFee);
}

// There is a single tip row, so a second call replaces the amount and does not add to it.
void applyTip(Json& order, const std::string& amount) {
  Json& row = mapAt(mapAt(mapAt(orderBlock(order), "grat"), "data"), "tip");
  row["name"] = "Tip";
  row["value"] = amount;
  row["amount"] = amount;
  row["kind"] = "$";
}

void applyServiceTime(Json& order, const std::string& serviceTime, bool asap) {
  // Called for its effect only: it makes sure data.order exists.
  orderBlock(order);
  order["service_time"] = serviceTime;
  order["service_kind"] = asap ? "ASAP" : "SCHEDULED";
}

// Picks the card price when there is a cash discount amount, then a balance of zero or more, then
// the grand total. A balance of "0.00" therefore gives 0 and does not fall through to the grand
// total; an unreadable one does.
double cardAmount(const Json& order) {
  const Json& block = at(at(order, "data"), "order");
  if (numberIn(block, "cd_dollar", 0) > 0) return numberIn(block, "pay_by_credit", 0);
  const Json& balance = at(block, "balance");
  if (!balance.is_null()) {
    const double value = numberIn(block, "balance", -1);
    if (value >= 0) return value;
  }
  return numberIn(block, "grand_total", 0);
}

bool hasPendingCodePay(const Json& order) {
  const Json& pays = at(at(order, "data"), "pay");
  if (!pays.is_array()) return false;
  return std::any_of(pays.begin(), pays.end(), [](const Json& p) {
    return p.is_object() && textOf(at(p, "gateway")) == "codepay" && upper(textOf(at(p, "status"))) == "PENDING";
  });
}

bool hasApprovedPayment(const Json& order) {
  const Json& pays = at(at(order, "data"), "pay");
  if (!pays.is_array()) return false;
  return std::any_of(pays.begin(), pays.end(),
                     [](const Json& p) { return p.is_object() && upper(textOf(at(p, "status"))) == "APPROVED"; });
}

int submittedLineCount(const Json& order) {
  const Json& lines = at(at(order, "data"), "details");
  if (!lines.is_array()) return 0;
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [](const Json& l) { return l.is_object() && isTrue(at(l, "submitted")); }));
}

// Marks the lines not yet submitted and sets the order's status, returning what undoSubmission
// needs. None is returned when there is no new line, before anything is marked.
std::optional<SubmissionMarks> markSubmission(Json& order, const SubmissionInput& in) {
  SubmissionMarks marks;
  // Keys are added at several levels: each level is looked up again, since adding a key
  // to an ordered map moves the values already in it.
  mapAt(order, "data");
  if (!order["data"]["details"].is_array()) order["data"]["details"] = Json::array();
  std::vector<std::size_t> fresh;
  {
    const Json& lines = order["data"]["details"];
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].is_object() && !isTrue(at(lines[i], "submitted"))) fresh.push_back(i);
  }
  if (fresh.empty()) return std::nullopt;

  const bool web = in.kind == SubmissionKind::web;
  // Saved before anything is overwritten. The source and type are included only for web, the one
  // kind that changes them.
  std::vector<std::string> keys = {"status", "submitted_at", "y_m_d"};
  if (web) keys.insert(keys.end(), {"source", "type"});
  for (const std::string& key : keys)
    marks.fields.emplace_back(key, order.contains(key) ? std::optional<Json>(order[key]) : std::nullopt);

  for (std::size_t i : fresh) {
    Json& line = order["data"]["details"][i];
    line["submitted"] = true;
    line["submitted_at"] = in.now;
    const std::string id = textOf(at(line, "id"));
    // A line without an id can be found again only by position, so the lines must not be reordered
    // before an undo.
    if (id.empty()) marks.lineIndexes.push_back(i);
    else marks.lineIds.push_back(id);
  }
  if (in.withCreditPayment && in.pendingPayment) {
    const double amount = cardAmount(order);
    if (amount > 0) {
      Json& pays = order["data"]["pay"];
      if (!pays.is_array()) pays = Json::array();
      // One open hosted checkout per order: a later round brings the open record up to
      // the new amount instead of adding a second one for the whole order.
      Json* open = nullptr;
      // The loop does not stop at a match, so with several pending records the last one is taken.
      for (Json& p : pays)
        if (p.is_object() && textOf(at(p, "gateway")) == "codepay" && upper(textOf(at(p, "status"))) == "PENDING")
          open = &p;
      if (open) {
        // The copy must be made before the new amounts are written, or an undo would restore the
        // changed record.
        marks.replacedPayment = *open;
        (*open)["amount"] = moneyText(amount);
        (*open)["total"] = moneyText(amount);
      } else {
        Json record = in.pendingPayment(moneyText(amount));
        marks.paymentId = textOf(at(record, "id"));
        pays.push_back(std::move(record));
      }
    }
  }
  if (web && in.storeInfo) {
    // Tells an order that had no store block from one whose block was never touched; an undo
    // erases the key only in the first case.
    marks.touchedStore = true;
    if (order["data"].contains("store")) marks.store = order["data"]["store"];
    order["data"]["store"] = *in.storeInfo;
  }
  if (web) {
    order["source"] = "onlineorder";
    order["type"] = "online";
    order["status"] = in.withCreditPayment ? "pending_payment" : "submitted";
  } else {
    // A round sent without card payment still waits while an earlier checkout is open.
    order["status"] = !in.withCreditPayment && hasPendingCodePay(order) ? "pending_payment" : "submitted";
  }
  order["submitted_at"] = in.now;
  order["y_m_d"] = in.ymd;
  return marks;
}

// Reverses one markSubmission from its marks. Lines submitted in earlier rounds are not in the
// marks and keep theirs.
void undoSubmission(Json& order, const SubmissionMarks& marks) {
  if (!order.is_object()) return;
  Json& data = mapAt(order, "data");
  if (data.contains("details") && data["details"].is_array()) {
    Json& lines = data["details"];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Json& line = lines[i];
      if (!line.is_object()) continue;
      const std::string id = textOf(at(line, "id"));
      const bool mine = id.empty() ? std::find(marks.lineIndexes.begin(), marks.lineIndexes.end(), i) !=
                                         marks.lineIndexes.end()
                                   : std::find(marks.lineIds.begin(), marks.lineIds.end(), id) != marks.lineIds.end();
      if (!mine) continue;
      line.erase("submitted");
      line.erase("submitted_at");
    }
  }
  if (marks.paymentId && data.contains("pay") && data["pay"].is_array()) {
    Json& pays = data["pay"];
    for (auto it = pays.begin(); it != pays.end(); ++it) {
      if (it->is_object() && textOf(at(*it, "id")) == *marks.paymentId) {
        pays.erase(it);
        break;
      }
    }
  }
  // Puts the whole earlier record back under its id, not just the amounts.
  if (marks.replacedPayment && data.contains("pay") && data["pay"].is_array()) {
    const std::string id = textOf(at(*marks.replacedPayment, "id"));
    for (Json& p : data["pay"])
      if (p.is_object() && textOf(at(p, "id")) == id) p = *marks.replacedPayment;
  }
  if (marks.touchedStore) {
    if (marks.store) data["store"] = *marks.store;
    else data.erase("store");
  }
  // A field saved without a value did not exist before and is erased. This comes last because
  // changing the order's keys can move "data", which the steps above still refer to.
  for (const auto& [key, value] : marks.fields) {
    if (value) order[key] = *value;
    else order.erase(key);
  }
}

}  // namespace kestrio::guest_order
