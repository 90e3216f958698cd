#pragma once
// What the recall screens work out from snapshots: the live list with its counts, the
// page windows, the search's business date, labels and result tiles, the details
// dialog's texts and the ticket buttons' choices. Pure; time and settings come in.
#include <QDate>
#include <QDateTime>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "kestrio/json.h"

namespace kestrio::recall {

// ---- paging -----------------------------------------------------------------------
// 1 for no items, else (n - 1) / size + 1.
int pageCount(std::size_t items, int pageSize);
int clampPage(int page, int count);
// Every index up to nine pages; otherwise nine from page - 4, kept inside the count.
std::vector<int> visiblePages(int page, int pageCount);

// ---- the live list ----------------------------------------------------------------
// The integer value of a daily number; 0 for a text that is no integer.
std::int64_t seqValue(const std::string& dailySeq);
void sortBySeq(std::vector<RecallTileData>& tiles, bool ascending);

struct LiveInputs {
  bool recallByServer = false;
  std::string server;  // the current server; empty: none
  std::optional<std::string> kind;
  std::optional<std::string> source;
  bool ascending = true;
  std::optional<std::string> selected;
};
struct LiveList {
  std::vector<RecallTileData> tiles;  // sorted and filtered
  std::string shownSelection;         // chosen before the filters; empty: none
  std::map<std::string, int> sourceCounts, kindCounts;
};
LiveList buildLiveList(const std::vector<const Json*>& orders, const LiveInputs& in);
// The same from the tiles of the orders the server filter keeps, in any order.
LiveList liveListFromTiles(std::vector<RecallTileData> tiles, const LiveInputs& in);
// Whether the server filter keeps the order.
bool shownFor(const Json& order, const LiveInputs& in);

// ---- the search -------------------------------------------------------------------
// "(555) 123-4567" from the first ten digits; "" for no digits.
std::string formatPhone(const std::string& text);
std::string digitsOnly(const std::string& text);
// The order_facts columns of the status and payment labels (compared lower-cased).
std::optional<std::string> statusFlagFor(const std::string& label);
std::optional<std::string> paymentFlagFor(const std::string& label);
// The calendar date shown: the chosen one, else the current business date.
QDate selectedDate(const Json& workflow, const std::optional<QDate>& chosen, const QDateTime& now);
// The business date asked for: startOfBizDay at 12:00 on the selected date.
std::string searchBizDate(const Json& workflow, const QDate& selected);
// The result row as a tile source: the row under `facts`, its columns, then `ext_info`.
Json tileSourceFromFact(const Json& row);
RecallTileData tileFromFact(const Json& row);
// The first row naming the order (`order_id`, else `id`); an empty map when none.
Json factForTile(const Json& rows, const std::string& orderId);
std::vector<RecallTileData> searchTiles(const Json& rows, bool ascending);

// ---- the details dialog -----------------------------------------------------------
bool isOpenValue(const Json& value);  // true or 1
double asDouble(const Json& value);
std::string formatMoneyValue(const Json& value);  // "$12.50"; "-" when no number
// "9:05 PM" today, "3/7 9:05 PM" another day; "" when no date-time. Outside English the
// language's own month and day and short time.
std::string formatTimestamp(const Json& value, const QDate& today, const l10n::AppLocalizations& texts = {});
std::vector<std::pair<std::string, double>> paymentSummary(const Json& facts);
std::string shortOrderId(const std::string& id);
std::string buildNoOf(const Json& ticketFacts, const Json& order);
struct TimelineStep {
  std::string label;
  std::string time;  // formatted; empty: not reached
};
std::array<TimelineStep, 4> timeline(const Json& order, const Json& ticketFacts, const QDate& today,
                                     const l10n::AppLocalizations& texts = {});
// Close is offered for an open order that is not marked unpaid.
bool closeAllowed(const Json* order);
// The close edit: open false and status "CLOSED", on the order and in data.order.
void applyClose(Json& order);

// ---- the ticket action buttons ----------------------------------------------------
struct TicketActionState {
  bool closed = false;
  bool web = false;
  bool kitchen = false;  // only for an open web order
  bool hold = false;     // only for an open order
  bool voided = false;   // nothing due: no pay button
  bool paid = false;     // priced and nothing left to pay
  std::int64_t count = 0;
  double amount = 0;     // what is due
};
bool hasHoldItems(const Json& order);
double subtotalOf(const Json& order);
// `needsKitchenPrint`: the session's answer for the whole order.
TicketActionState ticketActionState(const Json* order, bool needsKitchenPrint);
// Held lines back to "PENDING" without their hold time.
void releaseHeldLines(Json& order);
void applyReady(Json& order);

}  // namespace kestrio::recall
