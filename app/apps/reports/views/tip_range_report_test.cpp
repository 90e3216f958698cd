/*
 * Runs the server and room tip reports against a fixture whose reader answers from rows held in
 * memory and records the queries it gets, so a test can check both what is shown and how often
 * data was read. The view tests share one path: fill the reader's rows, show the view, which
 * starts its first load, wait for that load to settle, then act through setRange, tapLine,
 * toggleDay, _load or _print. Results are read from the view's accessors, or from child widgets
 * found by type or object name once pending deletions have run. The print layout is checked on its
 * own, from lines built by hand.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/reports/test/report_store_fixture.h"
#include "app/apps/reports/views/report_tile_grid.h"
#include "app/apps/reports/views/room_tip_range_report.h"
#include "app/apps/reports/views/server_tip_range_report.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/reports/report_print_context.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

// The fixture's clock. The first ranges hang on it: 2026-03-10 alone for servers, 2026-03-04 to
// 2026-03-10 for rooms.
const QDateTime kTipNow(QDate(2026, 3, 10), QTime(15, 0));

// Id, name, tip and gratuity are Json rather than typed values, so a case can pass text, a number
// or null for the same column.
Json tipRow(const char* orderId, const char* day, Json id, Json name, Json tip, Json grat, bool voided = false,
            const char* idColumn = "server_id", const char* nameColumn = "server_name") {
  // Rows of one day share the time 12:00, so a test that checks the order of tiles within a day
  // has to change created_at itself.
  Json row{{"store_id", "s1"}, {"order_id", orderId}, {"y_m_d", day}, {"credit_tip", tip}, {"grat_total", grat},
           {"order_voided", voided}, {"created_at", std::string(day) + "T12:00:00"}, {"kind", "dinein"}};
  // A null id or name leaves the column out of the row altogether; an empty string keeps it, as a
  // blank value.
  if (!id.is_null()) row[idColumn] = id;
  if (!name.is_null()) row[nameColumn] = name;
  return row;
}

// Gratuity is fixed at 0, so a room's expected total is simply the sum of its tips.
Json roomRow(const char* orderId, const char* day, Json id, Json name, double tip) {
  return tipRow(orderId, day, std::move(id), std::move(name), tip, 0, false, "room_id", "room_name");
}

// "name total orders" per line.
QStringList tipLines(const std::vector<TipRangeLine>& lines) {
  QStringList out;
  for (const TipRangeLine& l : lines) out << QStringLiteral("%1 %2 %3").arg(l.name).arg(l.total()).arg(l.orders);
  return out;
}

// Both conditions are needed: loading() is also false before the first load starts, and the query
// count is reached while the answer is still outstanding. The count runs from the fixture's
// creation, so a second load is awaited with 2, and one query too many makes the wait fail.
template <typename View>
bool tipSettled(View& view, testing::ReportStoreFixture& store, std::size_t queries) {
  return testing::waitUntil([&] { return store.reader.queries.size() == queries && !view.loading(); });
}

TEST(ServerTipRange, LinesOfTheDefaultRange) {
  // Amounts are read leniently. In the second case the text "5.5" gives 5.5, the number 4 gives 4
  // and the gratuity "x" gives 0, hence "Ann 9.5 2".
  const struct {
    const char* name;
    Json rows;
    QStringList lines;
  } cases[] = {
      {"zero tips and voided orders are left out; gratuity only counts",
       Json::array({tipRow("1", "2026-03-10", "s1", "Ann", 0, 0), tipRow("2", "2026-03-10", "s1", "Ann", 3, 0, true),
                    tipRow("3", "2026-03-10", "s1", "Ann", 0, 2.5)}),
       {"Ann 2.5 1"}},
      {"tips as text and number add; no number adds 0",
       Json::array({tipRow("1", "2026-03-10", "s1", "Ann", "5.5", 0), tipRow("2", "2026-03-10", "s1", "Ann", 4, "x")}),
       {"Ann 9.5 2"}},
      {"a blank server id is left out of every count",
       Json::array({tipRow("1", "2026-03-10", "  ", "Ghost", 50, 0), tipRow("2", "2026-03-10", nullptr, "Ghost", 50, 0),
                    tipRow("3", "2026-03-10", "s1", "Ann", 1, 0)}),
       {"Ann 1 1"}},
      {"one order in two rows counts once",
       Json::array({tipRow("1", "2026-03-10", "s1", "Ann", 1, 0), tipRow("1", "2026-03-10", "s1", "Ann", 2, 0)}),
       {"Ann 3 1"}},
      {"two ids of one name are two lines, largest first",
       Json::array({tipRow("1", "2026-03-10", "s1", "Sam", 1, 0), tipRow("2", "2026-03-10", "s2", "Sam", 2, 0)}),
       {"Sam 2 1", "Sam 1 1"}},
      {"only today's rows with the first range",
       Json::array({tipRow("1", "2026-03-10", "s1", "Ann", 1, 0), tipRow("2", "2026-03-09", "s1", "Ann", 2, 0),
                    tipRow("3", "2026-03-11", "s1", "Ann", 4, 0)}),
       {"Ann 1 1"}},
  };
  for (const auto& c : cases) {
    // A new store and view per case, so that the query count starts at 0 and no lines carry over.
    // The view is declared last and is therefore destroyed before the store it reads from.
    testing::ReportStoreFixture store(kTipNow);
    store.reader.rows = {{"order_facts", c.rows}};
    ServerTipRangeReport view(store.reportContext());
    view.show();
    ASSERT_TRUE(tipSettled(view, store, 1)) << c.name;
    EXPECT_EQ(view.range(), (DateRange{kTipNow.date(), kTipNow.date()})) << c.name;
    EXPECT_EQ(tipLines(view.lines()), c.lines) << c.name;
  }
}

TEST(ServerTipRange, TheNewestRowNamesTheLine) {
  // Rows arrive newest first: the name of the newest one, else the id.
  const Json rows = Json::array({tipRow("1", "2026-03-09", "s1", "Ann", 1, 0), tipRow("2", "2026-03-10", "s1", "", 1, 0),
                                 tipRow("3", "2026-03-10", "s2", "Bo", 1, 0), tipRow("4", "2026-03-08", "s2", "Bob", 1, 0)});
  // The rows are listed out of date order on purpose. For s1 the newest row has a blank name, so
  // the line falls back to the id and not to the older "Ann"; for s2 the newer "Bo" wins over
  // "Bob".
  testing::ReportStoreFixture store(kTipNow);
  store.reader.rows = {{"order_facts", rows}};
  ServerTipRangeReport view(store.reportContext());
  view.show();
  ASSERT_TRUE(tipSettled(view, store, 1));
  // The first load covers 2026-03-10 only; the wider range brings in the older rows through a
  // second query.
  view.setRange({QDate(2026, 3, 1), QDate(2026, 3, 10)});
  ASSERT_TRUE(tipSettled(view, store, 2));
  ASSERT_EQ(view.lines().size(), 2u);
  // Both lines total 2, so their order is not settled by the total; sorting the names keeps the
  // check independent of it.
  QStringList names{view.lines()[0].name, view.lines()[1].name};
  names.sort();
  EXPECT_EQ(names, (QStringList{"Bo", "s1"}));
  // Days of a line, newest first, with their distinct orders.
  for (const TipRangeLine& l : view.lines())
    if (l.key == "s1") {
      ASSERT_EQ(l.days.size(), 2u);
      EXPECT_EQ(l.days[0].date, "2026-03-10");
      EXPECT_EQ(l.days[0].orderIds, (std::vector<QString>{"2"}));
    }
}

TEST(RoomTipRange, GroupsByNameThenIdThenUnknown) {
  // Rows 1 and 2 join by name despite different ids. Row 3 has a blank name and falls back to its
  // id "R1", which joins it with row 4, whose name is "R1". Rows 5 and 6 have neither. Row 7 lies
  // a day before the range, and its 100 would show at once in Patio's total.
  testing::ReportStoreFixture store(kTipNow);
  store.reader.rows = {{"order_facts", Json::array({
                                           roomRow("1", "2026-03-10", "r1", "Patio", 5),
                                           roomRow("2", "2026-03-09", "r2", "Patio", 5),
                                           roomRow("3", "2026-03-08", "R1", "  ", 2),
                                           roomRow("4", "2026-03-08", "r9", "R1", 2),
                                           roomRow("5", "2026-03-04", nullptr, nullptr, 1),
                                           roomRow("6", "2026-03-04", "", "", 1),
                                           roomRow("7", "2026-03-03", "r1", "Patio", 100),
                                       })}};
  RoomTipRangeReport view(store.reportContext());
  view.show();
  ASSERT_TRUE(tipSettled(view, store, 1));
  // Today and the six days before it; seven days back is out.
  EXPECT_EQ(view.range(), (DateRange{QDate(2026, 3, 4), QDate(2026, 3, 10)}));
  EXPECT_EQ(tipLines(view.lines()), (QStringList{"Patio 10 2", "R1 4 2", "Unknown 2 2"}));
  EXPECT_EQ(view.lines()[2].key, "unknown");
  // Widgets handed to deleteLater stay children until this event is delivered; without it the
  // search could also return labels of a replaced layout.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QStringList summary;
  for (auto* l : view.findChildren<QLabel*>(QStringLiteral("tipRangeSummaryValue"))) summary << l->text();
  // The number of lines, then the sum of their totals: 10 + 4 + 2.
  EXPECT_EQ(summary, (QStringList{"3", "$16.00"}));
  // The unknown line's day cards are keyed by "unknown".
  view.tapLine("unknown");
  // The first tap only selected the line; this one expands it, so that its day can be opened.
  view.tapLine("unknown");
  view.toggleDay("unknown", "2026-03-04");
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 2; }));
  // True as soon as an entry exists, even while its tiles are pending or after they failed.
  EXPECT_TRUE(view.cached("unknown|2026-03-04"));
}

TEST(ServerTipRange, TapsSelectThenExpandAndDayCardsLoadOnce) {
  testing::ReportStoreFixture store(kTipNow);
  store.reader.rows = {{"order_facts", Json::array({
                                           tipRow("o1", "2026-03-10", "s1", "Ann", 5, 0),
                                           tipRow("o2", "2026-03-10", "s1", "Ann", 2, 0),
                                           tipRow("", "2026-03-10", "s2", "Bo", 1, 0),
                                           tipRow("x", "2026-03-10", "s9", "Other store", 1, 0),
                                       })}};
  // Moves the fourth row to another store before the load, so server s9 must not get a line.
  store.reader.rows["order_facts"][3]["store_id"] = "s2";
  ServerTipRangeReport view(store.reportContext());
  view.resize(1700, 900);
  view.show();
  ASSERT_TRUE(tipSettled(view, store, 1));
  // Bo's row has an empty order id and still counts as one order; only the tile lookup later
  // leaves it out.
  ASSERT_EQ(tipLines(view.lines()), (QStringList{"Ann 7 2", "Bo 1 1"}));
  view.tapLine("s1");
  EXPECT_EQ(view.selected(), QStringLiteral("s1"));
  EXPECT_FALSE(view.expanded());
  view.tapLine("s1");
  EXPECT_EQ(view.expanded(), QStringLiteral("s1"));
  ASSERT_NE(view.findChild<QWidget*>(QStringLiteral("expanded_s1")), nullptr);
  // Tapping another line moves the selection and closes the open detail rather than expanding the
  // new line.
  view.tapLine("s2");
  EXPECT_EQ(view.selected(), QStringLiteral("s2"));
  EXPECT_FALSE(view.expanded());
  // A day whose only order id is empty shows "No orders" without a query.
  view.tapLine("s2");
  view.toggleDay("s2", "2026-03-10");
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChild<QLabel*>(QStringLiteral("dayEmpty")) != nullptr;
  }));
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("dayEmpty"))->text(), "No orders");
  EXPECT_EQ(store.reader.queries.size(), 1u);
  // Ann's day: the tiles of this store's orders, newest first, read once.
  store.reader.rows["order_facts"][1]["created_at"] = "2026-03-10T18:00:00";
  // The selection is on s2 by now, so s1 needs two taps again: one to select, one to expand.
  view.tapLine("s1");
  view.tapLine("s1");
  view.toggleDay("s1", "2026-03-10");
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChild<ReportTileGrid*>() != nullptr;
  }));
  ASSERT_EQ(store.reader.queries.size(), 2u);
  // The tile query names 19 columns; adding or dropping one means changing this number too.
  EXPECT_EQ(store.reader.queries[1].select.split(',').size(), 19);
  auto* grid = view.findChild<ReportTileGrid*>();
  QStringList ids;
  for (auto* tile : grid->findChildren<RecallOrderTile*>()) ids << QString::fromStdString(tile->data().order_id);
  // o2 now has the time 18:00 against 12:00 for o1, so it comes first.
  EXPECT_EQ(ids, (QStringList{"o2", "o1"}));
  // Closes the card and opens it again; the tiles must come from the cache.
  view.toggleDay("s1", "2026-03-10");
  view.toggleDay("s1", "2026-03-10");
  // A query that should not happen cannot be waited for, so the event loop gets a short while in
  // which one would show up.
  QTest::qWait(20);
  EXPECT_EQ(store.reader.queries.size(), 2u);
}

TEST(ServerTipRange, AFailedDayShowsItsErrorUntilTheNextLoad) {
  testing::ReportStoreFixture store(kTipNow);
  store.reader.rows = {{"order_facts", Json::array({tipRow("o1", "2026-03-10", "s1", "Ann", 5, 0)})}};
  ServerTipRangeReport view(store.reportContext());
  view.show();
  ASSERT_TRUE(tipSettled(view, store, 1));
  view.tapLine("s1");
  view.tapLine("s1");
  // Set only after the lines have loaded, so that just the read of the day's tiles fails.
  store.reader.failure = QStringLiteral("timeout");
  view.toggleDay("s1", "2026-03-10");
  ASSERT_TRUE(testing::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return view.findChild<QLabel*>(QStringLiteral("dayError")) != nullptr;
  }));
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("dayError"))->text(), "Load failed: timeout");
  // The reader would succeed from here on, so a count that stays at 2 shows that the failed entry
  // is kept and reopening the card does not retry.
  store.reader.failure.clear();
  view.toggleDay("s1", "2026-03-10");
  view.toggleDay("s1", "2026-03-10");
  QTest::qWait(20);
  EXPECT_EQ(store.reader.queries.size(), 2u);
  // A failed load keeps the lines and the cache; a good one clears both selection and cache.
  store.reader.failure = QStringLiteral("offline");
  QCoro::waitFor(view._load());
  EXPECT_EQ(view.error(), "offline");
  EXPECT_EQ(view.lines().size(), 1u);
  EXPECT_TRUE(view.cached("s1|2026-03-10"));
  // The lines held may be another range's: they are not printed under the range shown.
  auto printEnabled = [&] {
    // The button is looked up afresh on each call, after pending deletions, because a rebuild may
    // have replaced it. No button at all counts as disabled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* print = view.findChild<QPushButton*>(QStringLiteral("tipRangePrint"));
    return print && print->isEnabled();
  };
  EXPECT_FALSE(printEnabled());
  store.reader.failure.clear();
  QCoro::waitFor(view._load());
  // With the entry gone, opening the day again would read its tiles anew.
  EXPECT_FALSE(view.cached("s1|2026-03-10"));
  EXPECT_FALSE(view.selected());
  EXPECT_TRUE(printEnabled());
}

TEST(ServerTipRange, ARangePickedDuringALoadEndsWithThatRange) {
  testing::ReportStoreFixture store(kTipNow);
  store.reader.rows = {{"order_facts", Json::array({tipRow("1", "2026-03-10", "s1", "Ann", 5, 0),
                                                    tipRow("2", "2026-03-01", "s2", "Bo", 1, 0)})}};
  // Today's load answers late.
  store.reader.delayMs = [](const ReportQuery& q) { return q.filters[1].value == "2026-03-10" ? 300 : 0; };
  ServerTipRangeReport view(store.reportContext());
  view.show();
  // Waits for the query only, not for the load to settle: the range has to change while today's
  // answer is still outstanding.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 1; }));
  view.setRange({QDate(2026, 3, 1), QDate(2026, 3, 1)});
  ASSERT_TRUE(testing::waitUntil([&] { return !view.loading(); }));
  // Longer than the 300 ms delay, so today's answer has come in by now. Had it been taken over,
  // the line would be "Ann 5 1".
  QTest::qWait(450);
  EXPECT_EQ(tipLines(view.lines()), (QStringList{"Bo 1 1"}));
  EXPECT_FALSE(view.loading());
}

TEST(TipRangePrint, ServerAndRoomPrintOuts) {
  ReportPrintContext context;
  context.printTime = QStringLiteral("2026-03-10 15:00:00");
  // Gratuity and credit tip add up to 1234.50 for the first line and 1.00 for the second, 1235.50
  // together. The 40-letter name is longer than its column.
  std::vector<TipRangeLine> lines{{"s1", QString(40, QLatin1Char('N')), 1000, 234.5, 12, {}}, {"s2", "Bo", 0, 1, 1, {}}};
  // The title is centred in 24 columns, half the width of the other lines: 17 characters leave (24
  // - 17) / 2 = 3 spaces, 15 leave 4. The range and print time are centred in 48.
  const struct {
    TipRangeRule rule;
    const char* title;
    const char* count;
    const char* heading;
  } cases[] = {{serverTipRule(), "   SERVER TIP REPORT\n", "Servers: 2\n", "Server                             Total  Orders"},
               {roomTipRule(), "    ROOM TIP REPORT\n", "Rooms: 2\n", "Room                               Total  Orders"}};
  for (const auto& c : cases) {
    const QString text = buildPrintableTipRange(c.rule, QStringLiteral("2026-03-04 ~ 2026-03-10"), context, lines);
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.title))) << c.title;
    EXPECT_TRUE(text.contains(QStringLiteral("         Range: 2026-03-04 ~ 2026-03-10\n"))) << c.title;
    EXPECT_TRUE(text.contains(QStringLiteral("          Printed: 2026-03-10 15:00:00\n"))) << c.title;
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.count))) << c.title;
    EXPECT_TRUE(text.contains(QStringLiteral("Total Tips: $1235.50\n"))) << c.title;
    // ESC E 1 switches bold on and ESC E 0 switches it off. The literal is split after \x1B
    // because E is a hex digit and would otherwise become part of the escape.
    EXPECT_TRUE(text.contains(QStringLiteral("\x1B" "E\x01") + QString::fromLatin1(c.heading) + QStringLiteral("\x1B" "E") +
                              QChar(0) + QLatin1Char('\n')))
        << c.title;
    // A row is 48 characters wide: the name cut or padded to 28, the total right-aligned in 12,
    // the orders right-aligned in 8.
    EXPECT_TRUE(text.contains(QString(28, QLatin1Char('N')) + QStringLiteral("    $1234.50      12\n"))) << c.title;
    EXPECT_TRUE(text.contains(QStringLiteral("\nBo                                 $1.00       1\n"))) << c.title;
    EXPECT_TRUE(text.endsWith(QString(48, QLatin1Char('=')) + QStringLiteral("\n\n"))) << c.title;
    EXPECT_FALSE(text.contains(QStringLiteral("Cashier:"))) << c.title;
  }
}

TEST(ServerTipRange, PrintsOnTheStationsPrinter) {
  testing::ReportStoreFixture store(kTipNow);
  ServerTipRangeReport view(store.reportContext());
  view.show();
  ASSERT_TRUE(tipSettled(view, store, 1));
  // There are no lines and no printer at this point, and the message names the printer: that check
  // comes before the one for lines.
  view._print();
  EXPECT_EQ(store.snacks.value(0), "No receipt printer configured");
  testing::LoopbackPrinter printer;
  // The view picks up the new printer on the next print, without a reload.
  store.receiptPrinterOn(printer.port());
  view._print();
  EXPECT_EQ(store.snacks.value(1), "Nothing to print");
  store.reader.rows = {{"order_facts", Json::array({tipRow("1", "2026-03-10", "s1", "Ann", 5, 0)})}};
  QCoro::waitFor(view._load());
  view._print();
  // The message and the arrival of the data are separate events that may come in either order, so
  // both are awaited.
  ASSERT_TRUE(testing::waitUntil([&] { return store.snacks.size() == 3 && !printer.prints().empty(); }));
  EXPECT_EQ(store.snacks.value(2), "Server tip report sent to printer");
  EXPECT_TRUE(printer.prints().back().contains("Ann                                $5.00       1\n"));
}

}  // namespace
}  // namespace kestrio::reports
