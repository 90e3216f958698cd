/*
 * Condenses an order's JSON map into the flat summary a tile shows, then derives texts and colours
 * from that summary alone. tileFromOrder takes the value in `facts` first for the fields kept in
 * both places and falls back to the order's own keys, while some flags are read from one place
 * only. The merge picker has its own, smaller reader, which leaves the remaining fields at their
 * defaults.
 */
#include "app/apps/orders/ticket/recall_tile_data.h"

#include <QString>
#include <vector>

#include "app/apps/orders/ticket/ticket_time.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using ticket_read::at;
using ticket_read::textOf;

// Stands in when `facts` is missing or not a map, so the readers below get an object in either
// case.
const Json kEmptyMap = Json::object();

bool has(const Json& map, const char* key) { return map.is_object() && map.contains(key); }

// The order's value, or the second key's when the first is absent.
std::string orderText(const Json& order, const char* key, const char* otherKey) {
  // A key that is present but null still counts as present, so the other key is not tried. The
  // merge picker's ownOr differs here and passes over null.
  return textOf(has(order, key) ? at(order, key) : at(order, otherKey));
}

std::string recallTileDataUpper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

bool isTrueOrText(const Json& v) { return v == Json(true) || v == Json("true"); }

// An integer is taken as it is, even 0, and other values are parsed from their text, so "3" gives
// 3. Only an absent or unreadable count, such as "x", falls back to the length of `splits`.
std::int64_t readSplitCount(const Json& order, const Json& facts) {
  const Json& count = at(facts, "split_count");
  if (count.is_number_integer()) return count.get<std::int64_t>();
  if (!count.is_null())
    if (auto n = parseInt64(textOf(count))) return *n;
  const Json& splits = at(order, "splits");
  return splits.is_array() && !splits.empty() ? static_cast<std::int64_t>(splits.size()) : 0;
}

// The words must be given in upper case, since the status is upper-cased before the comparison.
// The nested order block counts only with a real boolean, while `facts` may also hold the text
// "true".
bool readState(const Json& order, const Json& facts, const std::string& status, const char* word1,
               const char* word2, const char* key) {
  const std::string s = recallTileDataUpper(status);
  if (s == word1 || s == word2) return true;
  if (at(at(at(order, "data"), "order"), key) == Json(true)) return true;
  return isTrueOrText(at(facts, key));
}

std::string addr(const Json& facts) {
  std::string cityState;
  for (const char* key : {"customer_city", "customer_state"}) {
    const std::string t = textOf(at(facts, key));
    if (t.empty()) continue;
    if (!cityState.empty()) cityState += " ";
    cityState += t;
  }
  // A city of blanks alone trims to nothing and is then skipped like an empty part, so no stray
  // comma appears.
  cityState = QString::fromStdString(cityState).trimmed().toStdString();
  std::string out;
  for (const std::string& part :
       {textOf(at(facts, "customer_addr1")), textOf(at(facts, "customer_addr2")), cityState,
        textOf(at(facts, "customer_zip"))}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// "7" becomes "7.00", while "n/a" and an empty text stay as they are.
std::string moneyOrText(const std::string& text) {
  auto v = parseDouble(text);
  return v ? moneyText(*v) : text;
}

}  // namespace

std::string pref(const Json& facts, const char* key, const std::string& fallback) {
  const std::string t = textOf(at(facts, key));
  return t.empty() ? fallback : t;
}

RecallTileData tileFromOrder(const Json& order) {
  const Json& facts = at(order, "facts").is_object() ? at(order, "facts") : kEmptyMap;
  RecallTileData d;
  d.order_id = pref(facts, "order_id", orderText(order, "uuid", "id"));
  d.kind = pref(facts, "kind", textOf(at(order, "kind")));
  d.status = pref(facts, "status", textOf(at(order, "status")));
  d.grand_total = moneyOrText(pref(facts, "grand_total", orderText(order, "grand_total", "grandTotal")));
  d.daily_seq = pref(facts, "daily_seq", orderText(order, "daily_seq", "seq"));
  d.server_name = pref(facts, "server_name", orderText(order, "server", "cashier"));
  d.customer_name = textOf(at(facts, "customer_name"));
  d.customer_phone = textOf(at(facts, "customer_phone"));
  d.address = addr(facts);
  d.table_name = textOf(at(facts, "table_name"));
  d.split_count = readSplitCount(order, facts);
  // These two read d.status, so it must be filled first. A status of REFUND in `facts` therefore
  // wins over PENDING on the order.
  d.voided = readState(order, facts, d.status, "VOIDED", "VOID", "voided");
  d.refunded = readState(order, facts, d.status, "REFUNDED", "REFUND", "refunded");
  d.is_conflict = at(order, "is_conflict") == Json(true);
  // An order that sold nothing owes nothing, but it was not paid either: no PAID badge.
  const Json& items = at(facts, "item_count");
  // All three conditions are needed: an order with 2 items and totals of 0 still counts as paid,
  // and so does one without a numeric item_count.
  const bool soldNothing = items.is_number() && items.get<double>() == 0 &&
                           safeFloat(at(facts, "grand_total")) == 0 && safeFloat(at(facts, "paid_total")) == 0;
  // Only an explicit false counts; an order without the `unpaid` fact is not shown as paid.
  d.paid = at(facts, "unpaid") == Json(false) && !soldNothing;
  d.receipted = !textOf(at(facts, "receipted_at")).empty() || isTrueOrText(at(order, "receipted"));
  // True unless `unkitchened` is true, so an order without facts counts as kitchened. has_placed
  // set to true keeps it so even then.
  d.kitchened = at(facts, "unkitchened") == Json(true) ? at(facts, "has_placed") == Json(true) : true;
  d.is_hold = at(facts, "is_hold") == Json(true);
  d.attention = at(order, "attention") == Json(true);
  d.source = pref(facts, "source", textOf(at(order, "source")));
  d.kh_provider = textOf(at(order, "kh_provider"));
  d.service_time = textOf(at(order, "service_time"));
  d.service_kind = textOf(at(order, "service_kind"));
  d.created_at = textOf(at(order, "created_at"));
  return d;
}

std::string _formatCreatedAt(const RecallTileData& data, const l10n::AppLocalizations& texts) {
  if (data.created_at.empty()) return {};
  auto time = parseTicketDateTime(data.created_at);
  // The creation time is converted to local time, whereas _formatServiceTime prints the service
  // time as parsed.
  return time ? clockIn(time->toLocalTime(), texts).toStdString() : std::string();
}

std::string _formatServiceTime(const RecallTileData& data, const l10n::AppLocalizations& texts) {
  // ASAP in any letter case wins over a stored service time.
  if (recallTileDataUpper(data.service_kind) == "ASAP")
    return texts.language() == l10n::AppLanguage::en ? "ASAP" : texts.text(QStringLiteral("online_asap")).toStdString();
  if (data.service_time.empty()) return {};
  auto time = parseTicketDateTime(data.service_time);
  return time ? clockIn(*time, texts).toStdString() : data.service_time;
}

std::string _sourceLabel(const RecallTileData& data) {
  // The match is exact: "THIRDPARTY" does not use the provider's name.
  if (data.source == "thirdparty" && !data.kh_provider.empty()) return data.kh_provider;
  return sourceShortLabel(data.source);
}

std::uint32_t _sourceColor(const std::string& source) { return orderSourceColor(source); }

// The first matching state decides: voided, then refunded, then selected. Selecting a voided tile
// therefore does not change its look.
TileStateColors tileStateColors(const RecallTileData& data, bool selected, std::uint32_t surface,
                                std::uint32_t outline, std::uint32_t accent) {
  if (data.voided) return {0xFFFFEBEE, 0xFFE57373, 2, 0xFFEF5350, true};
  if (data.refunded) return {0xFFFFF3E0, 0xFFFFB74D, 2, 0xFFF57C00, false};
  if (selected) {
    // 0.12 * 255 + 0.5 is 31.1, cut to 31 or 0x1F; over the accent 0xFF4CA64C this gives the
    // background 0x1F4CA64C.
    const std::uint32_t alpha12 = static_cast<std::uint32_t>(0.12 * 255 + 0.5) << 24;
    return {(accent & 0x00FFFFFF) | alpha12, accent, 2, 0, false};
  }
  return {surface, outline, 1, 0, false};
}

bool tileShowsPaidStamp(const RecallTileData& data) { return data.paid && !data.voided && !data.refunded; }

namespace order_split {

// Voided and refunded stay false here, so tileStateColors gives these tiles only the selected or
// the plain look. The server's name comes from the order itself, not from `facts`.
RecallTileData _tileDataFromOrder(const Json& order) {
  RecallTileData d;
  const Json facts = order.is_object() && order.value("facts", Json()).is_object() ? order["facts"] : Json::object();
  auto own = [&](const char* key) {
    // Keys are checked before they are indexed, because a const map cannot add a missing one.
    return order.is_object() && order.contains(key) ? ticket_read::textOf(order[key]) : std::string();
  };
  auto ownOr = [&](const char* a, const char* b) {
    return order.is_object() && order.contains(a) && !order[a].is_null() ? ticket_read::textOf(order[a]) : own(b);
  };
  d.order_id = pref(facts, "order_id", orderIdOf(order));
  d.kind = pref(facts, "kind", own("kind"));
  d.status = pref(facts, "status", own("status"));
  std::string total = pref(facts, "grand_total", ownOr("grand_total", "grandTotal"));
  // A total that is not a number keeps its stored text.
  if (auto v = parseDouble(total)) total = fixedText(*v, 2);
  d.grand_total = total;
  d.daily_seq = pref(facts, "daily_seq", ownOr("daily_seq", "seq"));
  d.server_name = ownOr("server", "cashier");
  d.customer_name = facts.contains("customer_name") ? ticket_read::textOf(facts["customer_name"]) : std::string();
  d.customer_phone = facts.contains("customer_phone") ? ticket_read::textOf(facts["customer_phone"]) : std::string();
  d.table_name = facts.contains("table_name") ? ticket_read::textOf(facts["table_name"]) : std::string();
  d.is_conflict = order.is_object() && order.value("is_conflict", Json()) == Json(true);
  return d;
}

}  // namespace order_split

}  // namespace kestrio
