/*
 * Turns order and search-result snapshots into what the recall screens show. Result rows are first
 * reshaped to look like orders, so both kinds become tiles through tileFromOrder and are ordered
 * by sortBySeq. The live path filters by server, sorts, picks the selection, counts, and only then
 * filters by kind and source. Other functions read one order for its times, sums and button
 * states, while applyClose, releaseHeldLines and applyReady edit the given order in place.
 */
#include "app/apps/orders/recall/recall_rules.h"

#include <QLocale>
#include <QString>
#include <algorithm>

#include "app/apps/orders/ticket/ticket_time.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/utils/biz_date.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::recall {
namespace {

using ticket_read::at;
using ticket_read::numberOf;
using ticket_read::textOf;

std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }
std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

}  // namespace

// ---- paging -----------------------------------------------------------------------

int pageCount(std::size_t items, int pageSize) {
  // An empty list still has one page, and a size of zero or less does not reach the division. 16
  // items at 8 a page give 15 / 8 + 1 = 2; 17 give 3.
  if (items == 0 || pageSize <= 0) return 1;
  return static_cast<int>((items - 1) / static_cast<std::size_t>(pageSize)) + 1;
}

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. Page
// 5 of 3 becomes 2.
int clampPage(int page, int count) { return std::clamp(page, 0, std::max(0, count - 1)); }

std::vector<int> visiblePages(int page, int count) {
  std::vector<int> out;
  if (count <= 9) {
    for (int i = 0; i < count; ++i) out.push_back(i);
    return out;
  }
  // With 20 pages, page 10 starts at 6 and shows 6 to 14; page 18 would start at 14 but is held at
  // 11, so the window stays nine wide.
  const int start = std::clamp(page - 4, 0, count - 9);
  for (int i = start; i < start + 9; ++i) out.push_back(i);
  return out;
}

// ---- the live list ----------------------------------------------------------------

std::int64_t seqValue(const std::string& dailySeq) { return parseInt64(dailySeq).value_or(0); }

// Tiles with equal numbers keep their given order in both directions, since the comparison is
// turned round and not the sorted result.
void sortBySeq(std::vector<RecallTileData>& tiles, bool ascending) {
  std::stable_sort(tiles.begin(), tiles.end(), [ascending](const RecallTileData& a, const RecallTileData& b) {
    const auto x = seqValue(a.daily_seq), y = seqValue(b.daily_seq);
    return ascending ? x < y : x > y;
  });
}

// The filter works only when it is switched on and a server is known; then an order without that
// exact server_id is left out.
bool shownFor(const Json& order, const LiveInputs& in) {
  return !(in.recallByServer && !in.server.empty()) || textOf(at(order, "server_id")) == in.server;
}

LiveList buildLiveList(const std::vector<const Json*>& orders, const LiveInputs& in) {
  std::vector<RecallTileData> tiles;
  tiles.reserve(orders.size());
  for (const Json* order : orders)
    if (order && shownFor(*order, in)) tiles.push_back(tileFromOrder(*order));
  return liveListFromTiles(std::move(tiles), in);
}

LiveList liveListFromTiles(std::vector<RecallTileData> tiles, const LiveInputs& in) {
  LiveList out;
  sortBySeq(tiles, in.ascending);
  // A selection passed in is taken without a check. The fallback is the first tile after sorting
  // but before the kind and source filters, so it can name an order they hide.
  if (in.selected)
    out.shownSelection = *in.selected;
  else if (!tiles.empty())
    out.shownSelection = tiles.front().order_id;
  // Counted before filtering, so choosing one kind does not empty the other counts. "Pickup" and
  // "pickup" count as 2 under "pickup". This must precede the next loop, which moves tiles out.
  for (const auto& tile : tiles) {
    if (!tile.source.empty()) ++out.sourceCounts[lower(tile.source)];
    if (!tile.kind.empty()) ++out.kindCounts[lower(tile.kind)];
  }
  for (auto& tile : tiles) {
    // Only the tile's side is lower-cased, so in.kind and in.source must arrive in lower case,
    // like the keys of the counts.
    if (in.kind && lower(tile.kind) != *in.kind) continue;
    if (in.source && lower(tile.source) != *in.source) continue;
    out.tiles.push_back(std::move(tile));
  }
  return out;
}

// ---- the search -------------------------------------------------------------------

std::string digitsOnly(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

// Punctuation waits for the digit that follows it, so partly typed numbers work: "555" gives
// "(555" and "5551" gives "(555) 1". Digits after the tenth are dropped.
std::string formatPhone(const std::string& text) {
  const std::string d = digitsOnly(text).substr(0, 10);
  std::string out;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i == 0) out += "(";
    if (i == 3) out += ") ";
    if (i == 6) out += "-";
    out.push_back(d[i]);
  }
  return out;
}

std::optional<std::string> statusFlagFor(const std::string& label) {
  static const std::pair<const char*, const char*> kFlags[] = {
      {"order voided", "order_voided"}, {"refunded", "refunded"},     {"discounted", "discounted"},
      {"unpaid", "unpaid"},             {"pay voided", "pay_voided"}, {"splitted", "splitted"},
      {"offline", "offline"},           {"scheduled", "scheduled"},   {"unkitchened", "unkitchened"},
  };
  const std::string key = lower(label);
  for (const auto& [name, column] : kFlags)
    if (key == name) return std::string(column);
  return std::nullopt;
}

std::optional<std::string> paymentFlagFor(const std::string& label) {
  static const std::pair<const char*, const char*> kFlags[] = {
      {"cash", "cash_pay"},       {"credit card", "credit_pay"}, {"gift card", "giftcard_pay"},
      {"on house", "house_pay"}, {"online pay", "online_pay"},
  };
  const std::string key = lower(label);
  for (const auto& [name, column] : kFlags)
    if (key == name) return std::string(column);
  return std::nullopt;
}

QDate selectedDate(const Json& workflow, const std::optional<QDate>& chosen, const QDateTime& now) {
  if (chosen) return *chosen;
  return startOfBizDay(workflow, now).date();
}

std::string searchBizDate(const Json& workflow, const QDate& selected) {
  // Midnight could still belong to the business day before when the day starts later than that;
  // noon stays in the selected one for a morning start.
  const QDateTime noon(selected, QTime(12, 0));
  return startOfBizDay(workflow, noon).date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// In facts the row's columns win over the summary; at the top level ext_info wins over the
// columns. A row {order_id: A7, facts: {grand_total: 12}} gives {order_id: A7, facts:
// {grand_total: 12, order_id: A7}}.
Json tileSourceFromFact(const Json& row) {
  Json out = Json::object();
  if (!row.is_object()) {
    out["facts"] = row;
    return out;
  }
  // The summary with the row's own columns over it, so a value the trigger derived and
  // the order's id are found whichever the tile reads.
  const Json& summary = at(row, "facts");
  Json facts = summary.is_object() ? summary : Json::object();
  for (auto it = row.begin(); it != row.end(); ++it) {
    // Skipped, or the summary would be nested inside itself.
    if (it.key() == "facts") continue;
    facts[it.key()] = it.value();
    out[it.key()] = it.value();
  }
  out["facts"] = std::move(facts);
  const Json& ext = at(row, "ext_info");
  if (ext.is_object())
    for (auto it = ext.begin(); it != ext.end(); ++it) out[it.key()] = it.value();
  return out;
}

RecallTileData tileFromFact(const Json& row) { return tileFromOrder(tileSourceFromFact(row)); }

Json factForTile(const Json& rows, const std::string& orderId) {
  if (rows.is_array())
    for (const auto& row : rows) {
      if (!row.is_object()) continue;
      // The key's presence decides, not its value: a row with order_id is not matched by its id.
      const Json& id = row.contains("order_id") ? at(row, "order_id") : at(row, "id");
      if (textOf(id) == orderId) return row;
    }
  return Json::object();
}

std::vector<RecallTileData> searchTiles(const Json& rows, bool ascending) {
  std::vector<RecallTileData> tiles;
  if (rows.is_array())
    for (const auto& row : rows)
      if (row.is_object()) tiles.push_back(tileFromFact(row));
  sortBySeq(tiles, ascending);
  return tiles;
}

// ---- the details dialog -----------------------------------------------------------

bool isOpenValue(const Json& value) {
  return value == Json(true) || (value.is_number() && value.get<double>() == 1.0);
}

// Null, and text that does not parse, become 0; " 12.5 " gives 12.5.
double asDouble(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_null()) return 0;
  return parseDouble(QString::fromStdString(textOf(value)).trimmed().toStdString()).value_or(0);
}

std::string formatMoneyValue(const Json& value) {
  if (value.is_null()) return "-";
  const auto n = numberOf(value);
  if (!n) return "-";
  return money(*n);
}

// The accepted forms are tried in turn, and text that fits none gives "". Conversion to UTC comes
// before the comparison with today, so it can move the day as well. In English, 21:05 at +02:00
// shows as 7:05 PM, while 21:05 without a zone stays 9:05 PM.
std::string formatTimestamp(const Json& value, const QDate& today, const l10n::AppLocalizations& texts) {
  if (value.is_null()) return {};
  const QString text = QString::fromStdString(textOf(value)).trimmed();
  if (text.isEmpty()) return {};
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) return {};
  // A stated zone is shown in UTC; no other conversion.
  if (t.timeSpec() != Qt::LocalTime) t = t.toUTC();
  if (texts.language() != l10n::AppLanguage::en) {
    const QString clock = clockIn(t, texts);
    if (t.date() == today) return clock.toStdString();
    const QLocale locale(texts.languageCode());
    return (locale.toString(t.date(), texts.text(QStringLiteral("ticket_hold_day_pattern"))) + u' ' + clock)
        .toStdString();
  }
  const int hour = t.time().hour();
  // Hours 0 and 12 both show as 12: 0 is 12 AM, 12 is 12 PM, 13 is 1 PM.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  const QString clock = QStringLiteral("%1:%2 %3")
                            .arg(h12)
                            .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
  if (t.date() == today) return clock.toStdString();
  return QStringLiteral("%1/%2 %3").arg(t.date().month()).arg(t.date().day()).arg(clock).toStdString();
}

std::vector<std::pair<std::string, double>> paymentSummary(const Json& facts) {
  static const std::pair<const char*, const char*> kRows[] = {
      {"Total", "grand_total"}, {"Balance", "balance_total"},  {"Cash", "cash_total"},  {"Credit", "credit_total"},
      {"House", "house_total"}, {"Gift Card", "giftcard_total"}, {"Online", "online_total"},
  };
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [label, key] : kRows) out.emplace_back(label, asDouble(at(facts, key)));
  return out;
}

std::string shortOrderId(const std::string& id) {
  const std::string tail = id.size() > 6 ? id.substr(id.size() - 6) : id;
  return upper(tail);
}

std::string buildNoOf(const Json& ticketFacts, const Json& order) {
  const Json& ext = at(ticketFacts, "ext_info");
  // An ext_info object settles the answer even without a build_no in it; the order is read only
  // when there is no such object.
  if (ext.is_object()) return textOf(at(ext, "build_no"));
  return textOf(at(order, "build_no"));
}

namespace {
const Json& firstOfList(const Json& list) {
  // Static, because the function returns a reference and needs a null that outlives the call.
  static const Json kNull;
  return list.is_array() && !list.empty() ? list.front() : kNull;
}
}  // namespace

// Created, Kitchen and Receipt prefer the order's own value and fall back to the facts; of a list
// the first entry counts. A step without a time stays in the array with an empty text.
std::array<TimelineStep, 4> timeline(const Json& order, const Json& ticketFacts, const QDate& today,
                                     const l10n::AppLocalizations& texts) {
  const Json& created = at(order, "created_at").is_null() ? at(ticketFacts, "created_at") : at(order, "created_at");
  const Json& kitchenList = at(order, "kitchen_time");
  const Json& kitchen = kitchenList.is_array() && !kitchenList.empty() ? firstOfList(kitchenList)
                                                                       : at(ticketFacts, "sent_to_kitchen_at");
  const Json& receiptList = at(order, "receipt_time");
  const Json& receipt =
      receiptList.is_array() && !receiptList.empty() ? firstOfList(receiptList) : at(ticketFacts, "receipted_at");
  // The session's own pricing summary has no closing time: a closed order it holds
  // reaches "Closed" at its last change, which for a closed order is the close or later.
  const Json& closedAt = at(ticketFacts, "closed_at");
  const bool closed = upper(textOf(at(order, "status"))) == "CLOSED" || at(order, "open") == Json(false);
  // closed_at wins when present. updated_at stands in only for a closed order, so an open order's
  // last change is not shown as its closing.
  const Json& closedStep = closedAt.is_null() && closed ? at(order, "updated_at") : closedAt;
  return {{{"Created", formatTimestamp(created, today, texts)},
           {"Kitchen", formatTimestamp(kitchen, today, texts)},
           {"Receipt", formatTimestamp(receipt, today, texts)},
           {"Closed", formatTimestamp(closedStep, today, texts)}}};
}

bool closeAllowed(const Json* order) {
  if (!order) return false;
  // Only an unpaid of true blocks closing; a missing or null one does not.
  return isOpenValue(at(*order, "open")) && at(at(*order, "facts"), "unpaid") != Json(true);
}

void applyClose(Json& order) {
  order["open"] = false;
  order["status"] = "CLOSED";
  // A data or data.order that is no object is replaced by an empty one first, since a key cannot
  // be set on a text or a list.
  if (!order["data"].is_object()) order["data"] = Json::object();
  Json& data = order["data"];
  if (!data["order"].is_object()) data["order"] = Json::object();
  data["order"]["open"] = false;
  data["order"]["status"] = "CLOSED";
}

// ---- the ticket action buttons ----------------------------------------------------

namespace {
const Json& details(const Json& order) { return at(at(order, "data"), "details"); }
bool isHeld(const Json& line) { return line.is_object() && upper(textOf(at(line, "status"))) == "HOLD"; }
}  // namespace

bool hasHoldItems(const Json& order) {
  const Json& lines = details(order);
  if (!lines.is_array()) return false;
  return std::any_of(lines.begin(), lines.end(), isHeld);
}

double subtotalOf(const Json& order) {
  const Json& facts = at(order, "facts");
  const Json& inner = at(at(order, "data"), "order");
  // The first value that is not null decides, and gives 0 if it is no number. Grand totals come
  // first: 21.60 in data.order beats a sub_total of 20 in facts.
  for (const Json* v : {&at(facts, "grand_total"), &at(inner, "grand_total"), &at(facts, "sub_total"),
                        &at(inner, "sub_total"), &at(at(order, "calc"), "subtotal")}) {
    if (v->is_null()) continue;
    return numberOf(*v).value_or(0);
  }
  return 0;
}

TicketActionState ticketActionState(const Json* order, bool needsKitchenPrint) {
  TicketActionState s;
  if (!order) return s;
  s.closed = lower(textOf(at(*order, "status"))) == "closed";
  s.voided = lower(textOf(at(*order, "status"))) == "voided" || at(*order, "voided") == Json(true);
  const std::string source = lower(textOf(at(*order, "source")));
  s.web = source == "zelmora" || source == "onlineorder";
  const bool held = hasHoldItems(*order);
  // Held lines alone are enough for the kitchen button of an open web order, while hold applies to
  // any source.
  s.kitchen = s.web && !s.closed && (needsKitchenPrint || held);
  s.hold = !s.closed && held;
  s.count = countPayments(*order);
  // What is due, not what the order came to: nothing once it is paid, its rest once part paid.
  s.paid = isTicketPaid(*order);
  const double rest = readRemaining(*order);
  // For a total of 30 with 10 paid and 20 left, the amount is 20; without payments it is 30, and
  // once paid it is 0.
  s.amount = s.paid ? 0 : (s.count > 0 && rest > 0 ? rest : subtotalOf(*order));
  return s;
}

// Lines in other states are untouched. Afterwards hasHoldItems() is false for the order, which
// also turns off hold in ticketActionState().
void releaseHeldLines(Json& order) {
  Json& lines = order["data"]["details"];
  if (!lines.is_array()) return;
  for (auto& line : lines) {
    if (!isHeld(line)) continue;
    line["status"] = "PENDING";
    line.erase("hold_till");
  }
}

// Like applyClose(), this keeps both copies of the status in step, but it leaves the open values
// as they are.
void applyReady(Json& order) {
  order["status"] = "READY";
  if (!order["data"].is_object()) order["data"] = Json::object();
  if (!order["data"]["order"].is_object()) order["data"]["order"] = Json::object();
  order["data"]["order"]["status"] = "READY";
}

}  // namespace kestrio::recall
