/*
 * Checks the recall rules as plain functions: each test hands in literal values or JSON and
 * compares the result, with no widget, backend or event loop. Paging comes first, then the live
 * list, the search labels and dates, the tiles made from summary rows, the details texts, and last
 * the state behind the ticket's buttons. Table cases print their name or inputs on failure. Most
 * checks stand alone, but some reuse one input object and change it step by step, so their order
 * matters.
 */
#include "app/apps/orders/recall/recall_rules.h"

#include <gtest/gtest.h>

#include "app/domain/orders/test/order_fixture.h"

namespace kestrio {
namespace {

using namespace recall;

// The count rounds up and never falls below one: 45 orders at 8 a page give 5 full pages and one
// of 5, so 6, while no orders still give page 1 of 1.
TEST(RecallPaging, PageCountsAndWindows) {
  struct Case {
    const char* name;
    std::size_t items;
    int pageSize;
    int expectedCount;
  };
  const Case cases[] = {
      {"none", 0, 20, 1},      {"one page exactly", 20, 20, 1}, {"one over", 21, 20, 2},
      {"45 wide", 45, 20, 3},  {"45 narrow", 45, 8, 6},          {"95 compact", 95, 8, 12},
  };
  for (const auto& c : cases) EXPECT_EQ(pageCount(c.items, c.pageSize), c.expectedCount) << c.name;

  // Window of nine page indexes (shown as index + 1).
  struct Window {
    int page, count;
    std::vector<int> expected;
  };
  // The window keeps four pages on either side of the current one until it meets an end, then
  // slides instead of shrinking. Page 6 of 12 gives 2 to 10; page 11 of 12 would reach past the
  // end, so it starts at 12 - 9 = 3. With fewer than nine pages it holds just those there are.
  const Window windows[] = {
      {6, 12, {2, 3, 4, 5, 6, 7, 8, 9, 10}},      // buttons 3-11
      {0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8}},       // 1-9
      {11, 12, {3, 4, 5, 6, 7, 8, 9, 10, 11}},    // 4-12
      {10, 20, {6, 7, 8, 9, 10, 11, 12, 13, 14}}, // 7-15
      {19, 20, {11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {0, 1, {0}},
  };
  for (const auto& w : windows) EXPECT_EQ(visiblePages(w.page, w.count), w.expected) << w.page << "/" << w.count;
  EXPECT_EQ(clampPage(1, pageCount(20, 20)), 0);  // the second page went away
  EXPECT_EQ(clampPage(-3, 4), 0);
}

// `extra` is copied over the defaults last, so a case can replace a default such as `status` as
// well as add keys. `seq` is Json so that a case can pass text where a number is expected.
Json order(const std::string& id, Json seq, Json extra = Json::object()) {
  Json o{{"uuid", id}, {"id", id}, {"daily_seq", seq}, {"status", "PENDING"}, {"open", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  return o;
}

std::vector<std::string> ids(const LiveList& list) {
  std::vector<std::string> out;
  for (const auto& t : list.tiles) out.push_back(t.order_id);
  return out;
}

TEST(RecallLiveList, ServerFilterSortCountsAndSelection) {
  // The four orders differ on purpose: "b" has no server and the number -1, "d" has text for a
  // number, and "c" spells its kind and source in another case than "a".
  const std::vector<Json> held = {
      order("a", 3, {{"server_id", "s1"}, {"kind", "dinein"}, {"source", "pos"}}),
      order("b", -1, {{"kind", "togo"}, {"source", "zelmora"}}),
      order("c", 1, {{"server_id", "s2"}, {"kind", "DineIn"}, {"source", "POS"}}),
      order("d", "x", {{"server_id", "s1"}, {"kind", "delivery"}, {"source", "kiosk"}}),
  };
  // The list takes pointers into `held`, so `held` has to outlive `orders` and must not grow after
  // this loop.
  std::vector<const Json*> orders;
  for (const auto& o : held) orders.push_back(&o);

  LiveInputs in;
  in.recallByServer = true;  // no current server: every order
  // Ascending order puts -1 first, then "x", which counts as 0, then 1 and 3.
  EXPECT_EQ(ids(buildLiveList(orders, in)), (std::vector<std::string>{"b", "d", "c", "a"}));
  in.server = "s1";  // orders without a server are hidden too
  EXPECT_EQ(ids(buildLiveList(orders, in)), (std::vector<std::string>{"d", "a"}));

  in = LiveInputs{};
  in.ascending = false;  // no daily number (-1) goes last
  LiveList list = buildLiveList(orders, in);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "c", "d", "b"}));
  // With nothing selected, the first tile in sorted order is the shown selection.
  EXPECT_EQ(list.shownSelection, "a");
  // Spelling is folded before counting: "pos" and "POS" make one entry of 2, as "dinein" and
  // "DineIn" do below.
  EXPECT_EQ(list.sourceCounts, (std::map<std::string, int>{{"kiosk", 1}, {"pos", 2}, {"zelmora", 1}}));
  EXPECT_EQ(list.kindCounts, (std::map<std::string, int>{{"delivery", 1}, {"dinein", 2}, {"togo", 1}}));

  // The first order stays the shown selection when a filter hides it; counts are unfiltered.
  in.kind = "togo";
  list = buildLiveList(orders, in);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"b"}));
  EXPECT_EQ(list.shownSelection, "a");
  EXPECT_EQ(list.kindCounts.at("dinein"), 2);
  // The kind filter has to go first, or both filters would apply and neither "a" nor "c" would be
  // listed.
  in.kind.reset();
  in.source = "pos";
  in.selected = "b";
  list = buildLiveList(orders, in);
  // The filter "pos" also finds "POS". The explicit selection "b" is hidden by it and yet stays
  // the shown selection.
  EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list.shownSelection, "b");
}

TEST(RecallSearchRules, PhoneLabelsAndDates) {
  // A number still being typed is formatted as far as it goes. Digits past the tenth are dropped,
  // so the trailing 99 below disappears.
  EXPECT_EQ(formatPhone("5551"), "(555) 1");
  EXPECT_EQ(formatPhone("555-123-4567 99"), "(555) 123-4567");
  EXPECT_EQ(formatPhone("abc"), "");
  EXPECT_EQ(digitsOnly("(555) 123-4567"), "5551234567");

  // The result is used as a column name by the search. A label with no column gives nullopt, which
  // adds no condition instead of failing the search.
  EXPECT_EQ(statusFlagFor("UnKitchened"), "unkitchened");
  EXPECT_EQ(statusFlagFor("Order Voided"), "order_voided");
  EXPECT_EQ(statusFlagFor("Nope"), std::nullopt);
  EXPECT_EQ(paymentFlagFor("credit card"), "credit_pay");
  EXPECT_EQ(paymentFlagFor("Online Pay"), "online_pay");
  EXPECT_EQ(paymentFlagFor(""), std::nullopt);

  struct Case {
    const char* name;
    const char* dayStart;
    QDate selected;
    const char* expected;
  };
  // The date asked for moves back one day when the business day starts in the afternoon; a start
  // at exactly 12:00 does not move it.
  const Case cases[] = {
      {"afternoon start asks the day before", "14:00", {2024, 5, 10}, "2024-05-09"},
      {"noon start is the day itself", "12:00", {2024, 5, 10}, "2024-05-10"},
      {"morning start", "03:00", {2024, 5, 10}, "2024-05-10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(searchBizDate(Json{{"day_start", c.dayStart}}, c.selected), c.expected) << c.name;

  // At 02:00 before a 03:00 start the shown date is the previous calendar date.
  const QDateTime early(QDate(2024, 5, 10), QTime(2, 0));
  EXPECT_EQ(selectedDate(Json::object(), std::nullopt, early), QDate(2024, 5, 9));
  // A chosen date is returned as it is; the clock counts only when none was chosen.
  EXPECT_EQ(selectedDate(Json::object(), QDate(2024, 1, 2), early), QDate(2024, 1, 2));
}

TEST(RecallSearchRules, TilesFromFactRows) {
  const Json rows = Json::array({
      {{"order_id", "o1"}, {"daily_seq", 4}, {"kind", "togo"}, {"ext_info", {{"attention", true}}}},
      {{"order_id", "o2"}, {"daily_seq", 9}, {"status", "CLOSED"}, {"is_conflict", false},
       {"ext_info", {{"is_conflict", true}}}},
      {{"id", "o3"}, {"daily_seq", "oops"}},
  });
  // `false` sorts descending: 9, then 4, then "oops" as 0, which makes o2 the first tile and o1
  // the second.
  const auto tiles = searchTiles(rows, false);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0].order_id, "o2");
  EXPECT_TRUE(tiles[0].is_conflict);  // ext_info overlays the row
  EXPECT_TRUE(tiles[1].attention);
  EXPECT_EQ(searchTiles(rows, true).front().daily_seq, "oops");  // no integer counts as 0
  // The third row has no `order_id`, so it is found by its `id`. An unknown id gives an empty
  // value, not an error.
  EXPECT_EQ(factForTile(rows, "o3").value("daily_seq", Json()), Json("oops"));
  EXPECT_TRUE(factForTile(rows, "zz").empty());

  // The summary in `facts` with the row's columns over it.
  const Json row{{"order_id", "o9"}, {"daily_seq", 9}, {"facts", {{"is_hold", true}, {"daily_seq", 1}}}};
  // Both places carry `daily_seq`; the row's 9 replaces the summary's 1, while `is_hold`, which
  // the row lacks, survives.
  const Json source = tileSourceFromFact(row);
  EXPECT_EQ(source["facts"]["is_hold"], true);
  EXPECT_EQ(source["facts"]["daily_seq"], 9);
  const RecallTileData tile = tileFromFact(row);
  EXPECT_EQ(tile.order_id, "o9");
  EXPECT_TRUE(tile.is_hold);
}

TEST(RecallDetailsRules, ValuesTimesAndSummary) {
  // Open may be stored as a number or a boolean, but the text "true" does not count.
  EXPECT_TRUE(isOpenValue(Json(1)));
  EXPECT_TRUE(isOpenValue(Json(true)));
  EXPECT_FALSE(isOpenValue(Json("true")));
  EXPECT_FALSE(isOpenValue(Json(0)));

  // Money shows a dash for a value it cannot read, while `asDouble` turns the same kind of value
  // into 0.
  EXPECT_EQ(formatMoneyValue(Json("12.5")), "$12.50");
  EXPECT_EQ(formatMoneyValue(Json("abc")), "-");
  EXPECT_EQ(formatMoneyValue(Json()), "-");
  EXPECT_EQ(asDouble(Json(" 3.25 ")), 3.25);
  EXPECT_EQ(asDouble(Json("x")), 0);

  const QDate day(2024, 3, 7);
  struct Case {
    const char* name;
    Json value;
    QDate today;
    const char* expected;
  };
  // The date is left out when it equals `today`. A trailing Z does not shift the clock: 12:04Z
  // shows as 12:04 PM.
  const Case cases[] = {
      {"today", "2024-03-07 21:05:00", day, "9:05 PM"},
      {"another day", "2024-03-07 21:05:00", day.addDays(1), "3/7 9:05 PM"},
      {"after midnight", "2024-03-07T00:30:00", day, "12:30 AM"},
      {"zone shown in UTC", "2024-03-07T12:04:00Z", day, "12:04 PM"},
      {"no date", "soon", day, ""},
      {"absent", Json(), day, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(formatTimestamp(c.value, c.today), c.expected) << c.name;
  // Outside English, the language's month and day and its own clock.
  const l10n::AppLocalizations zh(l10n::AppLanguage::zh);
  const l10n::AppLocalizations vi(l10n::AppLanguage::vi);
  EXPECT_EQ(formatTimestamp("2024-03-07 21:05:00", day, zh), "21:05");
  EXPECT_EQ(formatTimestamp("2024-03-07 21:05:00", day.addDays(1), zh), "3月7日 21:05");
  EXPECT_EQ(formatTimestamp("2024-03-07 21:05:00", day.addDays(1), vi), "7/3 21:05");
  EXPECT_EQ(formatTimestamp("soon", day, zh), "");

  EXPECT_EQ(shortOrderId("abcdef"), "ABCDEF");
  // The short form is the last six characters in upper case.
  EXPECT_EQ(shortOrderId("0f8fad5b-d9cb-469f-a165-70867728950e"), "28950E");

  // Totals missing from the input still get their row, so seven rows come from three values. A
  // negative balance is kept.
  const auto summary = paymentSummary(Json{{"grand_total", "20.00"}, {"balance_total", -1}, {"cash_total", 20}});
  ASSERT_EQ(summary.size(), 7u);
  EXPECT_EQ(summary[0], (std::pair<std::string, double>{"Total", 20.0}));
  EXPECT_EQ(summary[1].second, -1.0);
  EXPECT_EQ(summary[6].first, "Online");

  // The first argument's `ext_info` wins over the second argument, and a number comes back as
  // text.
  EXPECT_EQ(buildNoOf(Json{{"ext_info", {{"build_no", 42}}}}, Json{{"build_no", "7"}}), "42");
  EXPECT_EQ(buildNoOf(Json::object(), Json{{"build_no", "7"}}), "7");

  Json open{{"open", 1}, {"facts", Json::object()}};
  EXPECT_TRUE(closeAllowed(&open));
  open["facts"]["unpaid"] = true;
  EXPECT_FALSE(closeAllowed(&open));
  EXPECT_FALSE(closeAllowed(nullptr));

  // The order starts without `data`; closing creates the nested path as well as setting the
  // status.
  Json o{{"open", true}};
  applyClose(o);
  EXPECT_EQ(o["status"], "CLOSED");
  EXPECT_EQ(o["data"]["order"]["open"], false);
}

TEST(RecallDetailsRules, TimelinePrefersTheOrdersLists) {
  const QDate day(2024, 3, 7);
  const Json order{{"created_at", "2024-03-07 10:00:00"}, {"kitchen_time", Json::array({"2024-03-07 10:05:00"})},
                   {"receipt_time", Json::array()}};
  // The facts hold later times on purpose: 10:05 from the order's list beats 11:00, while the
  // empty receipt list falls back to 11:30.
  const Json facts{{"sent_to_kitchen_at", "2024-03-07 11:00:00"}, {"receipted_at", "2024-03-07 11:30:00"}};
  const auto steps = timeline(order, facts, day);
  EXPECT_EQ(steps[0].time, "10:00 AM");
  EXPECT_EQ(steps[1].time, "10:05 AM");
  EXPECT_EQ(steps[2].time, "11:30 AM");
  EXPECT_EQ(steps[3].time, "");  // an open order is not closed
  Json closed = order;
  closed["status"] = "CLOSED";
  closed["open"] = false;
  closed["updated_at"] = "2024-03-07T12:15:00.000";
  EXPECT_EQ(timeline(closed, facts, day)[3].time, "12:15 PM") << "a closed order reaches Closed at its close";
}

TEST(TicketActionState, ClosedWebHoldAndAmount) {
  Json closed{{"status", "closed"}, {"data", {{"details", Json::array({{{"status", "HOLD"}}})}}}};
  auto s = ticketActionState(&closed, true);
  EXPECT_TRUE(s.closed);
  EXPECT_FALSE(s.hold);  // held lines never bring Release on a closed order
  EXPECT_FALSE(s.kitchen);

  Json web{{"status", "PENDING"}, {"source", "OnlineOrder"},
           {"data", {{"details", Json::array({{{"status", "hold"}}, {{"status", "SENT"}}})},
                     {"pay", Json::array({{{"status", "APPROVED"}}, {{"status", "VOID"}}})}}}};
  s = ticketActionState(&web, false);
  EXPECT_TRUE(s.web);
  EXPECT_TRUE(s.kitchen);  // a held line needs the kitchen
  EXPECT_TRUE(s.hold);
  EXPECT_EQ(s.count, 1);

  Json pos{{"source", "pos"}, {"data", {{"details", Json::array()}}}};
  EXPECT_FALSE(ticketActionState(&pos, true).kitchen);  // only web orders are sent from recall

  struct Amount {
    const char* name;
    Json order;
    double expected;
  };
  // The first total present decides, even when it cannot be read: "n/a" gives 0 and does not fall
  // through to the 3 below it.
  const Amount amounts[] = {
      {"grand total first", {{"facts", {{"grand_total", "25.40"}, {"sub_total", "20.00"}}}}, 25.40},
      {"calc subtotal alone", {{"calc", {{"subtotal", 10}}}}, 10.0},
      {"unreadable first value", {{"facts", {{"grand_total", "n/a"}, {"sub_total", "3"}}}}, 0.0},
      {"nothing", Json::object(), 0.0},
  };
  for (const auto& a : amounts) EXPECT_DOUBLE_EQ(subtotalOf(a.order), a.expected) << a.name;

  // The pay button's amount is what is due.
  const Json approved = Json::array({{{"status", "APPROVED"}, {"amount", "10.00"}}});
  struct Due {
    const char* name;
    Json order;
    bool paid;
    double amount;
  };
  // Paid and amount follow `remaining`, not the approved sum: in the last case only 10.00 of 28.88
  // is approved, yet 0.00 remaining makes it paid.
  const Due dues[] = {
      {"unpaid", {{"facts", {{"grand_total", "28.88"}}}, {"data", {{"order", {{"remaining", "28.88"}}}}}}, false, 28.88},
      {"part paid", {{"facts", {{"grand_total", "28.88"}}}, {"data", {{"order", {{"remaining", "18.88"}}}, {"pay", approved}}}},
       false, 18.88},
      {"paid", {{"facts", {{"grand_total", "28.88"}}}, {"data", {{"order", {{"remaining", "0.00"}}}, {"pay", approved}}}},
       true, 0.0},
  };
  for (const Due& d : dues) {
    const TicketActionState due = ticketActionState(&d.order, false);
    EXPECT_EQ(due.paid, d.paid) << d.name;
    EXPECT_DOUBLE_EQ(due.amount, d.amount) << d.name;
  }

  // This changes `web` in place, so it has to come after the checks above that need its held line.
  releaseHeldLines(web);
  EXPECT_EQ(web["data"]["details"][0]["status"], "PENDING");
  EXPECT_FALSE(hasHoldItems(web));
}

}  // namespace
}  // namespace kestrio
