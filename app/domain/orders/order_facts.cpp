/*
 * Builds the flat "facts" map of a ticket: identity, totals, payment sums, flags, counts and
 * customer fields under fixed keys. buildOrderFacts does the mapping from figures it is handed,
 * while copyOrderToFacts first reads those figures back from the stored order and its lines. For a
 * ticket with splits, _sumSplitFactsToRoot then folds the splits' facts into the root's, so the
 * splits need their facts beforehand. When splits carry rounding, their lines are put on one
 * temporary ticket and priced together, which leaves the given splits unchanged.
 */
#include "app/domain/orders/order_facts.h"

#include <QDateTime>
#include <cmath>

#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/pricing_summary.h"
#include "app/domain/orders/pricing_values.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using pricing::appendNew;
using pricing::field;
using pricing::isTrue;
using pricing::textOf;

// The first of the two values that is present and not null.
const Json& firstOf(const Json& a, const Json& b) { return a.is_null() ? b : a; }

// Keeps the difference between no text, which gives null, and an empty text; textOrEmpty gives
// that difference up.
Json textOrNull(const Json& v) {
  auto t = textOf(v);
  return t ? Json(*t) : Json();
}

std::string textOrEmpty(const Json& v) { return textOf(v).value_or(""); }

// A text of blanks alone becomes empty, which the callers turn into null or a fallback.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Reads exactly n digits from position `from` and checks the bounds itself. On false, out may hold
// a partial number and must not be used.
bool digitsAt(const std::string& t, size_t from, size_t n, int& out) {
  out = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    out = out * 10 + (t[i] - '0');
  }
  return true;
}

// Hour of `created_at`: "yyyy-MM-dd HH:mm:ss" local time as the records hold it (read
// without a time-zone lookup, since the hour is as written), or any other ISO-8601
// date-time (one with a zone is read in UTC).
Json hourOf(const Json& createdAt) {
  if (!createdAt.is_string()) return Json();
  const std::string& t = createdAt.get_ref<const std::string&>();
  int y, mo, d, h, mi = 0, sec = 0;
  // The exact length of 19 sends texts with a zone or a fraction to the Qt parser below. The chain
  // stops at the first mismatch, so the numbers are used when each part was read.
  if (t.size() == 19 && digitsAt(t, 0, 4, y) && t[4] == '-' && digitsAt(t, 5, 2, mo) && t[7] == '-' &&
      digitsAt(t, 8, 2, d) && (t[10] == ' ' || t[10] == 'T') && digitsAt(t, 11, 2, h) && t[13] == ':' &&
      digitsAt(t, 14, 2, mi) && t[16] == ':' && digitsAt(t, 17, 2, sec)) {
    // The digits can still form an impossible date or time, such as day 30 of month 02 or hour 25;
    // these give null and no hour.
    if (!QDate(y, mo, d).isValid() || !QTime(h, mi, sec).isValid()) return Json();
    return h;
  }
  QString text = QString::fromStdString(t).trimmed();
  // Puts the T of ISO-8601 in place of a blank after the ten characters of the date, so both
  // spellings are parsed alike. The size test comes first because position 10 is read.
  if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
  const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!dt.isValid()) return Json();
  // Without a zone the hour is taken as written; with one the time is moved to UTC first, so 23:30
  // at -04:00 gives 3.
  return dt.timeSpec() == Qt::LocalTime ? dt.time().hour() : dt.toUTC().time().hour();
}

Json serverName(const Json& ticket, const Json& order, const std::string& serverId) {
  // First and last name are looked up separately, on the ticket and then on the order, so they may
  // come from different maps. An empty text on the ticket is not null and therefore hides the
  // order's.
  const std::string first = textOrEmpty(firstOf(field(ticket, "server_first_name"), field(order, "server_first_name")));
  const std::string last = textOrEmpty(firstOf(field(ticket, "server_last_name"), field(order, "server_last_name")));
  std::string joined = first;
  if (!last.empty()) joined = joined.empty() ? last : joined + " " + last;
  joined = trimmed(joined);
  if (!joined.empty()) return joined;
  // The id stands in for a missing name; with neither the result is null.
  if (!serverId.empty()) return serverId;
  return Json();
}

// What pricing's line pass would have found, read back from the order's summary fields
// and its lines as they stand.
pricing::LineSummary summaryOfOrder(const Json& details, const Json& order) {
  pricing::LineSummary s;
  // The amounts and the item count come from the order as stored; modifiers, holds and placed
  // lines are counted again from the lines.
  s.subtotal = safeFloat(field(order, "sub_total"));
  s.liquorSubtotal = safeFloat(field(order, "liquor"));
  s.itemCount = safeInt(field(order, "item_count"));
  s.modDiscTotal = safeFloat(field(order, "item_disc_amt"));
  if (!details.is_array()) return s;
  for (const Json& line : details) {
    const Json& subs = field(line, "subs");
    // Counts the entries of subs whatever their kind, so a discount entry counts as well as a
    // modifier.
    if (subs.is_array()) s.modCount += static_cast<std::int64_t>(subs.size());
    const std::string status = pricing::upperText(field(line, "status"));
    if (status == "HOLD") {
      ++s.holdCount;
      s.isHold = true;
      const std::string till = textOrEmpty(field(line, "hold_till"));
      // Hold times are compared as texts, which finds the earliest one as long as they share one
      // year-first, fixed-width form. A held line without a time still raises the hold count.
      if (!till.empty() && (!s.earliestHoldTill || till < *s.earliestHoldTill)) s.earliestHoldTill = till;
    } else if (status == "PLACED") {
      s.hasPlaced = true;
    }
  }
  return s;
}

// The facts of the split tickets' lines on one ticket, their fixed charges summed.
Json splitsPricedTogether(const Json& splits) {
  // Null until the first split that is a map is copied; that copy supplies the order data the
  // joined lines are priced with.
  Json merged;
  Json lines = Json::array();
  for (const Json& split : splits) {
    if (!split.is_object()) continue;
    if (merged.is_null()) merged = split;
    const Json& details = field(field(split, "data"), "details");
    if (details.is_array())
      for (const Json& line : details) lines.push_back(line);
  }
  // Without a usable split there is nothing to price, and the caller gets an empty map.
  if (!merged.is_object()) return Json::object();
  // From here on the copy is one plain ticket: nested splits go, the joined lines replace its own,
  // and the payments are emptied because the caller takes just sales figures from the result.
  merged.erase("splits");
  Json& data = merged["data"];
  if (!data.is_object()) data = Json::object();
  data["details"] = std::move(lines);
  data["pay"] = Json::array();
  // The first split's own rounding must not enter the joint price, since that price is what
  // replaces the separately rounded figures.
  if (data.contains("order") && data["order"].is_object()) data["order"].erase("split_round");
  // The charges have to be on the merged ticket before it is priced. The range runs from the first
  // split, 0, to the last, hence size minus 1.
  sumSplitCharges(merged, splits, 0, static_cast<int>(splits.size()) - 1);
  _calcPricesInternal(merged);
  return field(merged, "facts");
}

// The units a split ticket sells: its lines' counts, voided lines and separators left out
// as pricing leaves them out of the item count.
double itemUnits(const Json& split) {
  double units = 0;
  const Json& details = field(field(split, "data"), "details");
  if (!details.is_array()) return 0;
  for (const Json& line : details) {
    const std::string status = pricing::upperText(field(line, "status"));
    if (status == "VOID" || status == "TO_VOID" || textOrEmpty(field(line, "kind")) == "SEPARATOR") continue;
    // A missing count stands for one unit. Fractions are kept, because a divided line has part of
    // a count on each ticket; rounding waits for the sum over the tickets.
    const double n = safeFloat(field(line, "count"), 1.0);
    // One NaN or infinite count would spoil the whole sum, so it is skipped.
    if (std::isfinite(n)) units += n;
  }
  return units;
}

}  // namespace

void copyOrderToFacts(Json& ticket) {
  if (!ticket.is_object()) return;
  const Json& data = field(ticket, "data");
  const Json& order = field(data, "order");
  // Static, so that the reference below can bind to a list that outlives the expression, without
  // copying the payments.
  static const Json noPayments = Json::array();
  const Json& payments = field(data, "pay").is_array() ? field(data, "pay") : noPayments;
  const pricing::LineSummary s = summaryOfOrder(field(data, "details"), order);
  pricing::Totals t;
  t.taxTotal = safeFloat(field(field(order, "tax"), "total"));
  t.feeTotal = safeFloat(field(field(order, "fee"), "total"));
  t.gratTotal = safeFloat(field(field(order, "grat"), "total"));
  t.discTotal = safeFloat(field(field(order, "disc"), "total"));
  t.grandTotal = safeFloat(field(order, "grand_total"));
  t.remaining = safeFloat(field(order, "remaining"));
  // Replaces the whole facts map. The empty last argument means that no build number is recorded.
  ticket["facts"] = buildOrderFacts(ticket, s, t, _calcPay(payments), cardLast4List(payments), {});
  // Looked up after the write above: adding a key to the ordered map can move its members, so
  // references taken earlier into ticket may no longer hold.
  const Json& splits = field(ticket, "splits");
  // Must follow the root's own facts, which the summing reads where the root still has lines.
  if (splits.is_array() && !splits.empty()) _sumSplitFactsToRoot(ticket, splits);
}

// Writes the figures it is given without recomputing them, so the line summary, totals and payment
// sums must belong to the same ticket. Splits are counted here but not summed;
// _sumSplitFactsToRoot does that afterwards. The result is a new map and the ticket is not
// changed.
Json buildOrderFacts(const Json& ticket, const pricing::LineSummary& s, const pricing::Totals& t, const PaySums& pay,
                     const Json& last4, std::string_view buildNo) {
  const Json& data = field(ticket, "data");
  const Json& order = field(data, "order");
  const Json& customer = field(data, "customer");
  const Json& splits = field(ticket, "splits");
  const std::size_t splitCount = splits.is_array() ? splits.size() : 0;

  const std::string roomId = textOrEmpty(field(order, "room_id"));
  const std::string tableId = textOrEmpty(field(order, "table_id"));
  // The ticket's server wins over the order's. With neither, the id is an empty text and not null,
  // and serverName then gives null unless it finds a name.
  const std::string serverId =
      textOf(field(ticket, "server_id")).value_or(textOf(field(order, "server_id")).value_or(""));
  // The station that took the order is the ticket's own "station"; the order map's
  // station_id, written by nobody on this side, wins when it is there.
  const std::string stationId =
      textOf(field(order, "station_id")).value_or(textOf(field(ticket, "station")).value_or(""));

  Json f = Json::object();
  // Makes room up front, so that the map's storage need not grow again and again while the long
  // list of keys is added.
  f.get_ref<Json::object_t&>().reserve(80);
  // The argument order of firstOf decides which map wins when both have a value: the ticket for
  // the id and the kind, the order for the store and the status.
  appendNew(f, "order_id", firstOf(field(ticket, "uuid"), field(ticket, "id")));
  appendNew(f, "store_id", firstOf(field(order, "store_id"), field(ticket, "store_id")));
  appendNew(f, "y_m_d", field(ticket, "y_m_d"));
  appendNew(f, "hour", hourOf(field(ticket, "created_at")));
  appendNew(f, "kind", firstOf(field(ticket, "kind"), field(order, "kind")));
  appendNew(f, "status", firstOf(field(order, "status"), field(ticket, "status")));
  appendNew(f, "daily_seq", field(ticket, "daily_seq"));
  appendNew(f, "version", field(order, "version"));
  appendNew(f, "room_id", roomId);
  // A missing name falls back to the id, here and for the table and the station.
  appendNew(f, "room_name", textOf(field(order, "room_name")).value_or(roomId));
  appendNew(f, "table_id", tableId);
  appendNew(f, "table_name", textOf(field(order, "table")).value_or(tableId));
  appendNew(f, "server_id", serverId);
  appendNew(f, "server_name", serverName(ticket, order, serverId));
  appendNew(f, "station_id", stationId);
  appendNew(f, "station_name", textOf(field(order, "station_name")).value_or(stationId));
  // Read from the order and not from the passed totals or summary, so the order's sub_total must
  // be up to date before this call.
  appendNew(f, "sub_total", safeFloat(field(order, "sub_total")));
  appendNew(f, "tax_total", t.taxTotal);
  appendNew(f, "fee_total", t.feeTotal);
  appendNew(f, "grat_total", t.gratTotal);
  appendNew(f, "discount_total", t.discTotal);
  appendNew(f, "grand_total", t.grandTotal);
  appendNew(f, "paid_total", pay.total);
  appendNew(f, "balance_total", t.remaining);
  appendNew(f, "liquor", s.liquorSubtotal);
  appendNew(f, "cash_total", pay.cash_total);
  appendNew(f, "credit_total", pay.credit_total);
  appendNew(f, "house_total", pay.house_total);
  appendNew(f, "giftcard_total", pay.giftcard_total);
  appendNew(f, "online_total", pay.online_total);
  appendNew(f, "cash_refund", pay.cash_refund);
  appendNew(f, "credit_refund", pay.credit_refund);
  appendNew(f, "credit_cd", pay.credit_cd);
  appendNew(f, "credit_tip", pay.credit_tip);
  appendNew(f, "cash_pay", pay.cash_pay);
  appendNew(f, "credit_pay", pay.credit_pay);
  appendNew(f, "house_pay", pay.house_pay);
  appendNew(f, "giftcard_pay", pay.giftcard_pay);
  appendNew(f, "online_pay", pay.online_pay);
  appendNew(f, "last4", last4);
  appendNew(f, "item_disc_total", s.modDiscTotal);
  // The same figure as discount_total above; discounts on items are kept apart in item_disc_total.
  appendNew(f, "order_disc_total", t.discTotal);
  appendNew(f, "order_voided", isTrue(order, "voided"));
  appendNew(f, "refunded", isTrue(order, "refunded"));
  appendNew(f, "unpaid", isTrue(order, "unpaid"));
  appendNew(f, "pay_voided", pay.voided);
  appendNew(f, "splitted", splitCount > 0);
  appendNew(f, "scheduled", isTrue(ticket, "scheduled"));
  // Marked unless the kitchened flag is true, so a ticket that lacks the flag counts as
  // unkitchened.
  appendNew(f, "unkitchened", !isTrue(ticket, "kitchened"));
  appendNew(f, "is_hold", s.isHold);
  appendNew(f, "has_placed", s.hasPlaced);
  appendNew(f, "held_item_count", s.holdCount);
  appendNew(f, "earliest_hold_till", s.earliestHoldTill ? Json(*s.earliestHoldTill) : Json());
  appendNew(f, "item_count", s.itemCount);
  appendNew(f, "mod_count", s.modCount);
  appendNew(f, "guest_count", safeInt(field(order, "guest_count")));
  appendNew(f, "split_count", static_cast<std::int64_t>(splitCount));
  appendNew(f, "cash_sale_count", pay.cash_sale_count);
  appendNew(f, "credit_sale_count", pay.credit_sale_count);
  appendNew(f, "giftcard_sale_count", pay.giftcard_sale_count);
  appendNew(f, "house_sale_count", pay.house_sale_count);
  appendNew(f, "online_sale_count", pay.online_sale_count);
  appendNew(f, "cash_refund_count", pay.cash_refund_count);
  appendNew(f, "credit_refund_count", pay.credit_refund_count);
  appendNew(f, "giftcard_refund_count", pay.giftcard_refund_count);
  appendNew(f, "house_refund_count", pay.house_refund_count);
  appendNew(f, "online_refund_count", pay.online_refund_count);
  // A name of blanks is stored as null; the other customer texts below are not trimmed.
  const std::string name = trimmed(textOrEmpty(field(customer, "name")));
  appendNew(f, "customer_name", name.empty() ? Json() : Json(name));
  appendNew(f, "customer_phone", textOrNull(firstOf(field(customer, "normed_phone"), field(customer, "phone"))));
  appendNew(f, "customer_email", textOrNull(field(customer, "email")));
  appendNew(f, "customer_addr1", textOrNull(field(customer, "addr1")));
  appendNew(f, "customer_addr2", textOrNull(field(customer, "addr2")));
  appendNew(f, "customer_city", textOrNull(field(customer, "city")));
  appendNew(f, "customer_state", textOrNull(field(customer, "state")));
  appendNew(f, "customer_zip", textOrNull(field(customer, "zip")));
  appendNew(f, "cust_msg", textOrNull(field(customer, "cust_msg")));
  appendNew(f, "pvt_msg", textOrNull(field(customer, "pvt_msg")));
  appendNew(f, "created_at", field(ticket, "created_at"));
  appendNew(f, "updated_at", field(ticket, "updated_at"));
  // A key appears in ext_info when it has a value and is left out otherwise, unlike the fixed keys
  // above, which stay in the map as null.
  Json ext = Json::object();
  for (const char* key : {"kh_number", "kh_provider"}) {
    const Json& v = field(ticket, key);
    if (!v.is_null()) ext[key] = v;
  }
  if (!buildNo.empty()) ext["build_no"] = std::string(buildNo);
  appendNew(f, "ext_info", std::move(ext));
  return f;
}

// Expects the root's facts to hold the root's own figures on entry, as copyOrderToFacts has just
// built them. The results are written over them, so a second run on the same facts, while the root
// holds lines, would add the splits once more.
void _sumSplitFactsToRoot(Json& root, const Json& splits) {
  Json facts = field(root, "facts").is_object() ? field(root, "facts") : Json::object();
  // paid_total has to stay last: the balance at the end reads the last entry of these sums.
  static constexpr const char* kSums[] = {"cash_total",   "credit_total", "house_total",   "giftcard_total",
                                          "online_total", "cash_refund",  "credit_refund", "credit_cd",
                                          "credit_tip",   "paid_total"};
  static constexpr const char* kCounts[] = {"cash_sale_count",   "credit_sale_count",   "giftcard_sale_count",
                                            "house_sale_count",  "online_sale_count",   "cash_refund_count",
                                            "credit_refund_count", "giftcard_refund_count", "house_refund_count",
                                            "online_refund_count"};
  // True on the root when at least one split has it true; the root's own earlier value is not
  // taken in.
  static constexpr const char* kFlags[] = {"cash_pay",   "credit_pay", "house_pay", "giftcard_pay",
                                           "online_pay", "pay_voided", "refunded"};
  // What the check sold is on its tickets; an even split empties the master, so its own
  // figures count only for the lines it still holds.
  static constexpr const char* kSales[] = {"sub_total", "tax_total", "fee_total",       "grat_total",
                                           "discount_total", "grand_total", "liquor", "item_disc_total",
                                           "order_disc_total"};
  static constexpr const char* kSaleCounts[] = {"mod_count"};
  const Json& ownLines = field(field(root, "data"), "details");
  const bool masterHoldsLines = ownLines.is_array() && !ownLines.empty();
  double sums[std::size(kSums)] = {};
  std::int64_t counts[std::size(kCounts)] = {};
  bool flags[std::size(kFlags)] = {};
  double sales[std::size(kSales)] = {};
  std::int64_t saleCounts[std::size(kSaleCounts)] = {};
  // Unlike the flags above, unpaid starts from the root's own value while the root still holds
  // lines.
  bool unpaid = masterHoldsLines && isTrue(facts, "unpaid");
  for (std::size_t i = 0; i < std::size(kSaleCounts); ++i)
    saleCounts[i] = masterHoldsLines ? safeInt(field(facts, kSaleCounts[i])) : 0;
  // A line divided over the tickets counts as its whole count, not as parts of none.
  double units = masterHoldsLines ? static_cast<double>(safeInt(field(facts, "item_count"))) : 0.0;
  Json last4 = Json::array();
  for (const Json& split : splits) {
    const Json& sf = field(split, "facts");
    for (std::size_t i = 0; i < std::size(kSums); ++i) sums[i] += safeFloat(field(sf, kSums[i]));
    for (std::size_t i = 0; i < std::size(kCounts); ++i) counts[i] += safeInt(field(sf, kCounts[i]));
    for (std::size_t i = 0; i < std::size(kFlags); ++i) flags[i] = flags[i] || isTrue(sf, kFlags[i]);
    for (std::size_t i = 0; i < std::size(kSales); ++i) sales[i] += safeFloat(field(sf, kSales[i]));
    for (std::size_t i = 0; i < std::size(kSaleCounts); ++i) saleCounts[i] += safeInt(field(sf, kSaleCounts[i]));
    // Counted from the lines and not from the split's item_count, as whole numbers would lose the
    // parts: three tickets with 0.333 of one line come to 0.999, which llround makes 1 at the end.
    units += itemUnits(split);
    unpaid = unpaid || isTrue(sf, "unpaid");
    const Json& l4 = field(sf, "last4");
    if (l4.is_array()) {
      for (const Json& e : l4) {
        if (e.is_object()) last4.push_back(e);
      }
    }
  }
  // Payment sums, counts and flags are overwritten with the splits' results, so payments in the
  // root's own facts drop out.
  for (std::size_t i = 0; i < std::size(kSums); ++i) facts[kSums[i]] = sums[i];
  for (std::size_t i = 0; i < std::size(kCounts); ++i) facts[kCounts[i]] = counts[i];
  for (std::size_t i = 0; i < std::size(kFlags); ++i) facts[kFlags[i]] = flags[i];
  // An even split's tickets, each rounded on its own, carry the cents that rounding lost
  // as split rounding: what they sold before tax, and the tax, are what their lines come
  // to together, as the check was priced.
  bool rounded = false;
  // One split with a rounding other than 0 is enough; without one the extra pricing below is
  // spared.
  for (const Json& split : splits) rounded = rounded || safeFloat(field(field(field(split, "data"), "order"), "split_round")) != 0;
  if (rounded) {
    const Json together = splitsPricedTogether(splits);
    // Seven of the nine sales figures are replaced. grand_total and item_disc_total are not in
    // this list and keep the sum over the tickets.
    for (const char* key : {"sub_total", "tax_total", "fee_total", "grat_total", "discount_total", "liquor",
                            "order_disc_total"})
      for (std::size_t i = 0; i < std::size(kSales); ++i)
        if (std::string_view(kSales[i]) == key) sales[i] = safeFloat(field(together, key));
  }
  // The root's own figure is read before it is overwritten, and it counts as 0 once the root holds
  // no lines.
  for (std::size_t i = 0; i < std::size(kSales); ++i)
    facts[kSales[i]] = roundMoney(sales[i] + (masterHoldsLines ? safeFloat(field(facts, kSales[i])) : 0.0));
  for (std::size_t i = 0; i < std::size(kSaleCounts); ++i) facts[kSaleCounts[i]] = saleCounts[i];
  facts["item_count"] = static_cast<std::int64_t>(std::llround(units));
  facts["unpaid"] = unpaid;
  facts["last4"] = std::move(last4);
  // Each ticket's total is already net of its discount, so only the split payments
  // come off their sum.
  const double paid = sums[std::size(kSums) - 1];
  // Has to follow the loop over the sales figures, which puts the summed grand_total into facts.
  // Two tickets of 10.00 with 10.00 paid between them leave 10.00.
  facts["balance_total"] = roundMoney(safeFloat(field(facts, "grand_total")) - paid);
  // Written last, because splits and ownLines may point into root, and adding a key there could
  // move what they refer to.
  root["facts"] = std::move(facts);
}

}  // namespace kestrio
