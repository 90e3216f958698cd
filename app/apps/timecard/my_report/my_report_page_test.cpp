// The server's report and order list offscreen over a station whose time cards a loopback
// backend keeps, on a fake clock, with scripted order summaries and dialogs and a
// loopback printer. With KESTRIO_SCREENSHOT_DIR set the grabs are saved.
#include "app/apps/timecard/my_report/my_report_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/timecard/my_report/cashier_tip_saver.h"
#include "app/apps/timecard/my_report/my_orders_list_page.h"
#include "app/apps/timecard/test/timecard_station.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/shell/app_bar.h"
#include "app/state/settings_documents.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The result is taken by value, so it lives in the coroutine frame. The coroutine never suspends
// on work of its own, so a fake read is over as soon as it is awaited.
QCoro::Task<MyFactsResult> myReportPageAnswer(MyFactsResult result) { co_return result; }
QCoro::Task<QString> myReportPageChoice(QString choice) { co_return choice; }

// Shared ground for the report and order list tests. The pages get callbacks that record into the
// members below, so a test first sets `answer` and `choice`, then opens a page and checks what was
// asked, pushed or routed. The callbacks capture the fixture, and the pages that open() returns
// are locals of the test, so they are gone before the fixture is.
class MyReportPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer.listening());
    // From here a read succeeds with whatever rows the test adds; a test of failure replaces the
    // whole result.
    answer.ok = true;
    usePrinterPort(printer.port());
  }
  // Points the station's receipt printer at a local port. The port is stored as text, and a test
  // may call this again before Print to send the job elsewhere.
  void usePrinterPort(quint16 port) {
    station.context->documents().printers().set_curr(
        {"data"}, Json{{"receipt", {{"printers", Json::array({Json{{"name", "station1"},
                                                                    {"printer", {{"ip", "127.0.0.1"},
                                                                                 {"port", std::to_string(port)}}}}})}}}});
  }
  // The lambda looks at `answer` when the read runs, not when the page is built. A test can
  // therefore swap the result between two loads of one page, as the retry test does. The four
  // arguments are recorded in order: columns, store, server, date.
  MyFactsRead fakeRead() {
    return [this](QString columns, QString store, QString server, QString ymd) {
      queries.push_back(QStringList{columns, store, server, ymd});
      return myReportPageAnswer(answer);
    };
  }
  // Builds the page over the station and returns it once the first load has ended. The task owner
  // and printer transport stay unset, so saves run detached and print jobs go through the shared
  // transport to the loopback port.
  std::unique_ptr<MyReportPage> open(int width = 900, int height = 700) {
    MyReportPageDeps deps;
    deps.store = station.context.get();
    deps.session = station.session.get();
    deps.readFacts = fakeRead();
    deps.clock = &station.clock;
    // One fake clock gives both the wall time and the timers, so the save and leave delays pass
    // only when a test advances it.
    deps.timers = &station.clock;
    deps.back = [this] { ++backs; };
    deps.pushPage = [this](QWidget* page) { pushed.emplace_back(page); };
    deps.go = [this](const QString& route) { routes << route; };
    // Stands in for the real dialogs: it records title, text and buttons, then answers with
    // `choice` as it is at that moment. An empty `choice` counts as a dismissed dialog. Buttons
    // are joined as key=label, so a lone OK button is kept as "ok=OK".
    deps.ask = [this](QWidget*, MyReportDialog dialog) {
      dialogs << dialog.title;
      dialogTexts << dialog.text;
      QStringList answers;
      for (const auto& [key, label] : dialog.buttons) answers << key + "=" + label;
      buttons << answers.join(',');
      return myReportPageChoice(choice);
    };
    auto page = std::make_unique<MyReportPage>("s1", "e1", "Ann", std::move(deps));
    page->resize(width, height);
    page->show();
    // EXPECT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->loading(); }));
    settle();
    return page;
  }
  // Several rounds, since handling one event can post others, such as a layout after a rebuild.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // Clicks the first key whose text or accessible name matches; the second covers keys that show
  // something other than their name. A failed ASSERT or FAIL in here ends only this helper, and
  // the test goes on with a failure recorded.
  static void press(QWidget& page, const QString& key) {
    auto* pad = page.findChild<SimpleNumberPad*>("myReportPad");
    ASSERT_NE(pad, nullptr);
    for (QPushButton* b : pad->findChildren<QPushButton*>())
      if (b->text() == key || b->accessibleName() == key) {
        b->click();
        settle();
        // Leaves at once, so one call is one key press even if two buttons matched.
        return;
      }
    FAIL() << "no key " << key.toStdString();
  }
  // Reads an amount as the table shows it. Rows that are not visible are skipped, so the page must
  // be shown first. An unknown label gives an empty string, which fails against an expected
  // amount.
  static QString amountOf(QWidget& page, const QString& label) {
    for (QWidget* row : page.findChildren<QWidget*>("myReportRow"))
      if (row->isVisible() && row->property("label").toString() == label)
        return row->findChild<QLabel*>("myReportAmount")->text();
    return {};
  }
  void workflow(Json data) { station.context->documents().workflow().set_curr({"data"}, std::move(data)); }
  // Gives the server one time card entry that began at 09:00 and has an empty end, which is what
  // the clock-out rules take as still open.
  void clockedIn() {
    station.store({station.row("e1", Json::array({timecard_test::TimecardStation::entry("2026-03-10 09:00:00", "")}))});
  }
  // Clears the old message first; otherwise the wait would end at once on the text of an earlier
  // print. After a timeout the result is empty, so the caller's comparison fails.
  QString print(MyReportPage& page) {
    page.snacks()->dismiss();
    page.findChild<QToolButton*>("myReportPrint")->click();
    supabase::testing::waitUntil([&] { return !page.snacks()->current().isEmpty(); }, 15000);
    return page.snacks()->current();
  }
  // Text of the latest job without its first two bytes. The wait ends as soon as one job has
  // arrived, so a test that prints twice should read the first job before it prints again.
  QString printed() {
    if (!supabase::testing::waitUntil([this] { return !printer.prints().empty(); })) return {};
    return QString::fromLatin1(printer.prints().back().mid(2));
  }

  // Members are destroyed in reverse order, so the station outlives the pages kept in `pushed`.
  timecard_test::TimecardStation station;
  testing::LoopbackPrinter printer;
  MyFactsResult answer;
  std::vector<QStringList> queries;
  QString choice;
  QStringList dialogs, dialogTexts, buttons, routes;
  // Owns the pages the report hands over to be shown.
  std::vector<std::unique_ptr<QWidget>> pushed;
  int backs = 0;
};

TEST_F(MyReportPageTest, LoadsTheServersBusinessDayAndItsCashierTip) {
  // Another server's row stands first, so taking the first row instead of the one for e1 would
  // lose the tip.
  station.store({station.row("e2", Json::array()),
                 Json{{"store_id", "s1"}, {"employee_id", "e1"}, {"y_m_d", "2026-03-10"},
                      {"data", {{"cashier_tip", "4.50"}}}, {"updated_at", "2026-03-10T09:00:00+00:00"}}});
  // Amounts are in dollars: 1500 shows as 1,500.00. The open order brings no cash, so its 20 shows
  // up only under the open orders.
  answer.rows = Json::array({Json{{"status", "closed"}, {"cash_total", 1500}, {"cash_sale_count", 3}},
                             Json{{"status", "open"}, {"grand_total", 20}}});
  auto page = open();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0], (QStringList{"*", "s1", "e1", "2026-03-10"}));
  EXPECT_EQ(page->appBar()->title(), "My Report - Ann");
  EXPECT_EQ(page->cashierTipField(), "4.50");
  EXPECT_TRUE(page->tipActive());
  EXPECT_EQ(amountOf(*page, "Cashier Tip"), "$4.50");
  // The separator comes from the default locale, so the check holds on machines that group digits
  // differently.
  EXPECT_EQ(amountOf(*page, "Cash"), QString::fromStdString("$1" + QLocale().groupSeparator().toStdString() + "500.00"));
  EXPECT_EQ(amountOf(*page, "Open Orders (Not Closed)"), "$20.00");
  EXPECT_EQ(page->findChildren<QWidget*>("myReportRow").size(), 16) << "sixteen rows and four rules";
  EXPECT_EQ(page->findChildren<QWidget*>("myReportDivider").size(), 4);
}

TEST_F(MyReportPageTest, AfterMidnightTheBusinessDateIsRead) {
  // At 01:30 the business day is still the 9th, as the day starts at 03:00 here. With a start of
  // 00:30 the same moment belongs to the 10th. The second fetch picks up the changed setting
  // without a new page.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(1, 30)));
  auto page = open();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0][3], "2026-03-09") << "before the 03:00 day start";
  workflow(Json{{"day_start", "00:30"}});
  QCoro::waitFor(page->_fetchData());
  EXPECT_EQ(queries.back()[3], "2026-03-10");
}

TEST_F(MyReportPageTest, AFailedLoadShowsTheErrorAndRetryLoadsAgain) {
  answer = MyFactsResult{false, Json::array(), "timeout"};
  auto page = open();
  auto* error = page->findChild<QLabel*>("myReportError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "Error: timeout");
  // A report of zeros is no report: with the open-order rule on it would also pass.
  workflow(Json{{"no_open_order_required", true}});
  EXPECT_FALSE(page->findChild<QToolButton*>("myReportPrint")->isEnabled());
  // Called directly because a disabled button ignores click(); this shows that the method refuses
  // by itself as well.
  QCoro::waitFor(page->_printMyReport());
  settle();
  EXPECT_TRUE(dialogs.isEmpty());
  EXPECT_TRUE(printer.prints().empty());
  EXPECT_TRUE(page->snacks()->current().isEmpty());
  EXPECT_TRUE(routes.isEmpty());
  answer = MyFactsResult{true, Json::array({Json{{"cash_total", 5}}}), {}};
  page->findChild<QPushButton*>("myReportRetry")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !page->loading(); }));
  settle();
  // Two reads in all: the first load and the retry. The refused Print did not load anything.
  EXPECT_EQ(queries.size(), 2u);
  EXPECT_EQ(page->findChild<QLabel*>("myReportError"), nullptr);
  EXPECT_EQ(amountOf(*page, "Cash"), "$5.00");
  EXPECT_TRUE(page->findChild<QToolButton*>("myReportPrint")->isEnabled());
}

TEST_F(MyReportPageTest, TheKeypadEditsTheTipInCents) {
  auto page = open();
  // Digits enter from the right as cents: 0.01, then 0.12, then 1.25. Backspace drops the last
  // digit, so 125 cents become 12, and the point key changes nothing.
  for (const char* key : {"1", "2", "5"}) press(*page, key);
  EXPECT_EQ(page->cashierTipField(), "1.25");
  EXPECT_EQ(amountOf(*page, "Cashier Tip"), "$1.25");
  press(*page, "←");
  EXPECT_EQ(page->cashierTipField(), "0.12");
  press(*page, ".");
  EXPECT_EQ(page->cashierTipField(), "0.12");
  press(*page, "CC");
  EXPECT_EQ(page->cashierTipField(), "0.00");
  // A key keeps the table where it was scrolled.
  page->resize(500, 500);
  settle();
  auto* table = page->findChild<QScrollArea*>("myReportTable");
  ASSERT_NE(table, nullptr);
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
  const int scrolled = table->verticalScrollBar()->value();
  // Without something to scroll, the comparison after the key press would pass for any behaviour.
  ASSERT_GT(scrolled, 0);
  press(*page, "7");
  // The table is looked up again, so the check does not depend on the key press keeping the same
  // widget.
  EXPECT_EQ(page->findChild<QScrollArea*>("myReportTable")->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(amountOf(*page, "Cashier Tip"), "$0.07");
  auto* pad = page->findChild<SimpleNumberPad*>("myReportPad");
  QStringList keys;
  for (QPushButton* b : pad->findChildren<QPushButton*>()) keys << b->text();
  EXPECT_FALSE(keys.contains("00"));
  EXPECT_FALSE(keys.contains("OK"));
}

TEST_F(MyReportPageTest, ATipIsSaved450msAfterTheLastKeyAndOnClose) {
  station.store({station.row("e1", Json::array())});
  auto page = open();
  press(*page, "3");
  // One millisecond short of the delay nothing may be written; the next millisecond completes 450
  // and starts the save.
  station.clock.advance(std::chrono::milliseconds(449));
  EXPECT_EQ(station.writes, 0);
  station.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return station.writes == 1; }));
  EXPECT_EQ(station.rows[0]["data"]["cashier_tip"], "0.03");
  // The first save must be over before the next key, so that the second write can only come from
  // the 4, which turns 0.03 into 0.34.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !page->saver().saving(); }));
  press(*page, "4");
  station.clock.advance(std::chrono::milliseconds(200));
  // The clock is not advanced after this, so the delay never runs out. The second write comes from
  // closing the page, and it must finish although the page is gone.
  page.reset();  // closed 200 ms after the key
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return station.writes == 2; }));
  EXPECT_EQ(station.rows[0]["data"]["cashier_tip"], "0.34");
}

TEST_F(MyReportPageTest, AFailedSaveIsSaid) {
  station.store({station.row("e1", Json::array())});
  station.refuseWrites = true;
  auto page = open();
  press(*page, "3");
  station.clock.advance(std::chrono::milliseconds(450));
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page->snacks()->current() == "Failed to save cashier tip"; }));
  // A refused save does not roll the field back; the typed tip stays.
  EXPECT_EQ(page->cashierTipField(), "0.03");
}

TEST_F(MyReportPageTest, PrintRulesInTheirOrder) {
  clockedIn();
  answer.rows = Json::array({Json{{"status", "open"}, {"grand_total", 9}}});
  // All three rules are broken at the start: no tip, one open order, no clock-out. Each Print
  // reports just the first broken rule, so the test lifts them one by one to see their order.
  workflow(Json{{"cashier_tip_required", true}, {"no_open_order_required", true}, {"clockout_required", true}});
  auto page = open();
  page->findChild<QToolButton*>("myReportPrint")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return dialogs.size() == 1; }));
  EXPECT_EQ(dialogs.back(), "Cashier Tip Required");
  EXPECT_EQ(dialogTexts.back(), "Please enter a cashier tip amount before printing.");
  EXPECT_EQ(buttons.back(), "ok=OK");
  // Five cents is enough to satisfy the tip rule.
  press(*page, "5");
  page->findChild<QToolButton*>("myReportPrint")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return dialogs.size() == 2; }));
  EXPECT_EQ(dialogs.back(), "Can't print");
  EXPECT_EQ(dialogTexts.back(), "There are open orders (1). Close them first.");
  // The text "true" leaves the open-order rule off although the order is still open, so Print gets
  // as far as the clock-out rule. The new settings apply without reloading the page.
  workflow(Json{{"cashier_tip_required", true}, {"no_open_order_required", "true"}, {"clockout_required", true}});
  page->findChild<QToolButton*>("myReportPrint")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return dialogs.size() == 3; }));
  EXPECT_EQ(dialogs.back(), "Clock out required") << "only the JSON true turns a rule on";
  EXPECT_EQ(dialogTexts.back(), "You must clock out before printing your report.");
  settle();
  EXPECT_TRUE(printer.prints().empty());
}

TEST_F(MyReportPageTest, PrintWithoutClockingOutLeavesTheEntryOpen) {
  clockedIn();
  // With no workflow rule set, an open entry does not forbid printing; it leads to a question with
  // three answers.
  choice = "print";
  auto page = open();
  EXPECT_EQ(print(*page), "My report sent to printer");
  EXPECT_EQ(dialogs, QStringList{"Unclosed timecard"});
  EXPECT_EQ(buttons.back(), "cancel=Cancel,print=Print,clockout_print=Clock Out & Print");
  const QString text = printed();
  EXPECT_TRUE(text.contains("MY REPORT"));
  // The two long totals print cut at 36 characters, then their amounts.
  EXPECT_TRUE(text.contains("Total Credit (Credit + Credit Tip - " + QString("$0.00").rightJustified(12) + "\n"));
  // Label and amount fill 48 characters, 36 and 12, so $0.00 is preceded by seven spaces.
  EXPECT_TRUE(text.contains("Total Cash (Cash - Cash Refund - Tot" + QString("$0.00").rightJustified(12) + "\n"));
  EXPECT_EQ(station.rows[0]["data"]["data"][0].value("end", ""), "");
  // The page leaves for the store only after a delay on the fake clock, so no route may show
  // before the advance.
  EXPECT_TRUE(routes.isEmpty());
  station.clock.advance(std::chrono::milliseconds(150));
  EXPECT_EQ(routes, QStringList{"/s/s1"});
}

TEST_F(MyReportPageTest, ClockOutAndPrintClosesTheEntryFirst) {
  clockedIn();
  choice = "clockout_print";
  auto page = open();
  EXPECT_EQ(print(*page), "My report sent to printer");
  // The end time is checked in the backend's rows, so the clock-out was really saved and not just
  // shown.
  EXPECT_NE(station.rows[0]["data"]["data"][0].value("end", ""), "");
  EXPECT_FALSE(printed().isEmpty());
  // Nothing is left open: a second Print goes straight to the printer.
  EXPECT_EQ(print(*page), "My report sent to printer");
  EXPECT_EQ(dialogs.size(), 1);
}

TEST_F(MyReportPageTest, CancelPrintsNothing) {
  clockedIn();
  choice = "cancel";
  auto page = open();
  page->findChild<QToolButton*>("myReportPrint")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return dialogs.size() == 1; }));
  // Gives a job started by mistake the chance to run before the printer is checked.
  settle();
  EXPECT_TRUE(printer.prints().empty());
  EXPECT_EQ(station.rows[0]["data"]["data"][0].value("end", ""), "");
}

TEST_F(MyReportPageTest, ARefusedPrinterFailsAndThePageStays) {
  usePrinterPort(testing::LoopbackPrinter::closedPort());
  auto page = open();
  // Only the start is compared, as the rest is the text of the connection error.
  EXPECT_TRUE(print(*page).startsWith("Print failed: "));
  // Far longer than the 150 ms that suffice after a good print, so a failed one has set no timer
  // to leave.
  station.clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(routes.isEmpty());
  // Without any printer in the settings the message differs from that of a printer that cannot be
  // reached.
  station.context->documents().printers().set_curr({"data"}, Json::object());
  EXPECT_EQ(print(*page), "No receipt printer configured");
}

TEST_F(MyReportPageTest, ThePrintOutCarriesTheBusinessDateAndTipOuts) {
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 8), QTime(1, 30)));  // Sunday night, business Saturday
  // The bar rates are listed by weekday from Sunday, so Saturday is the last, 0.05. Using the
  // calendar day would pick Sunday's 0.5 instead. The liquor is split off: the tip-out is taken on
  // 500 - 120 = 380 and the bar tip-out on the 120.
  station.context->documents().fees().set_curr(
      {"data"}, Json{{"tip_out", 0.02}, {"bar_tip_out", Json::array({0.5, 0, 0, 0, 0, 0, 0.05})}, {"liquor_only", true}});
  answer.rows = Json::array({Json{{"status", "closed"}, {"sub_total", 500}, {"liquor", 120}}});
  auto page = open();
  EXPECT_EQ(print(*page), "My report sent to printer");
  const QString text = printed();
  EXPECT_TRUE(text.contains("Report Date: 2026-03-07\n"));
  EXPECT_TRUE(text.contains("Tip Out ($380.00 * 2.00%)      "));
  EXPECT_TRUE(text.contains("\nBar Tip Out ($120.00 * 5.00%)")) << "Saturday's rate";
}

TEST_F(MyReportPageTest, WideAndNarrowLayouts) {
  auto page = open(1000, 700);
  EXPECT_FALSE(page->stacked());
  auto* table = page->findChild<QWidget*>("myReportTable");
  auto* side = page->findChild<QWidget*>("myReportPadSide");
  ASSERT_TRUE(table && side);
  // A 60 to 40 split of 1000 pixels, with a few pixels allowed for borders and spacing.
  EXPECT_NEAR(table->width(), 600, 8);
  EXPECT_NEAR(side->width(), 400, 8);
  page->resize(500, 800);
  settle();
  EXPECT_TRUE(page->stacked());
  auto* band = page->findChild<QWidget*>("myReportPadBand");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->height(), 280);
  // Both positions are mapped to the page, since y() alone is relative to each widget's own
  // parent.
  EXPECT_GT(band->mapTo(page.get(), QPoint()).y(), page->findChild<QWidget*>("myReportTable")->mapTo(page.get(), QPoint()).y());
}

TEST_F(MyReportPageTest, TheOrderRowsOpenTheServersLists) {
  auto page = open();
  for (QWidget* row : page->findChildren<QWidget*>("myReportRow")) {
    if (row->property("label").toString() != "Voided Orders") continue;
    // The rows are plain widgets without click(), so a left-button release is sent by hand; the
    // release alone opens the list.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(row, &release);
  }
  ASSERT_EQ(pushed.size(), 1u);
  auto* list = qobject_cast<MyOrdersListPage*>(pushed.back().get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->appBar()->title(), "Voided Orders - Ann (2026-03-10)");
  // The list's back button must reach the callback given to the report, which passes it on to the
  // page it opens.
  emit list->appBar()->backRequested();
  EXPECT_EQ(backs, 1);
}

// ---- The order list

class MyOrdersListPageTest : public MyReportPageTest {
 protected:
  // Opens the list on a fixed date, the 9th, which does not come from the station's clock.
  std::unique_ptr<MyOrdersListPage> openList(MyOrdersListFilter filter, int width = 900,
                                             std::optional<l10n::AppLocalizations> l10n = {}) {
    MyOrdersListPageDeps deps;
    deps.l10n = std::move(l10n);
    deps.readFacts = fakeRead();
    deps.back = [this] { ++backs; };
    auto page = std::make_unique<MyOrdersListPage>("s1", "e1", "Ann", QDate(2026, 3, 9), filter, std::move(deps));
    page->resize(width, 700);
    page->show();
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->loading(); }));
    settle();
    return page;
  }
  static QStringList tileTitles(QWidget& page) {
    QStringList out;
    for (RecallOrderTile* tile : page.findChildren<RecallOrderTile*>()) out << tile->titleText();
    return out;
  }
};

TEST_F(MyOrdersListPageTest, OpenOrdersAsTilesInAGrid) {
  // Shows what counts as open: o1 says so, and o4 has no status at all. o2 is out because case is
  // ignored in "CLOSED", and o3 because it is voided.
  answer.rows = Json::array({
      Json{{"order_id", "o1"}, {"daily_seq", 12}, {"status", "open"}, {"kind", "togo"}, {"grand_total", 9.5}},
      Json{{"order_id", "o2"}, {"daily_seq", 11}, {"status", "CLOSED"}},
      Json{{"order_id", "o3"}, {"daily_seq", 10}, {"order_voided", true}},
      Json{{"order_id", "o4"}, {"daily_seq", 9}},
  });
  auto page = openList(MyOrdersListFilter::openNotClosed);
  ASSERT_EQ(queries.size(), 1u);
  // The list asks for its own set of columns, while the report asks for all of them.
  EXPECT_EQ(queries[0], (QStringList{my_orders::kMyOrdersColumns, "s1", "e1", "2026-03-09"}));
  EXPECT_EQ(page->appBar()->title(), "Open Orders - Ann (2026-03-09)");
  EXPECT_EQ(tileTitles(*page), (QStringList{"#12", "#9"}));
  ASSERT_EQ(page->tiles().size(), 2u);
  // The rows carry no server name, so the page fills in its own.
  EXPECT_EQ(page->tiles()[0].server_name, "Ann");
  EXPECT_EQ(page->columns(), 3);
  auto tiles = page->findChildren<RecallOrderTile*>();
  EXPECT_EQ(tiles[0]->height(), 160);
  page->resize(200, 700);
  settle();
  EXPECT_EQ(page->columns(), 1);
}

TEST_F(MyOrdersListPageTest, NoOrdersAndAFailedLoad) {
  // Spaces around the status are ignored, so this order is closed and the list is empty.
  answer.rows = Json::array({Json{{"order_id", "o2"}, {"status", " closed "}}});
  auto page = openList(MyOrdersListFilter::openNotClosed);
  ASSERT_NE(page->findChild<QLabel*>("myOrdersEmpty"), nullptr);
  EXPECT_EQ(page->findChild<QLabel*>("myOrdersEmpty")->text(), "No orders");
  answer = MyFactsResult{false, Json::array(), "refused"};
  page->findChild<QToolButton*>("myOrdersRefresh")->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page->findChild<QLabel*>("myOrdersError") != nullptr; }));
  EXPECT_EQ(page->findChild<QLabel*>("myOrdersError")->text(), "refused");
  // Swapped before the second list opens; this time the voided order is the one kept.
  answer = MyFactsResult{true, Json::array({Json{{"order_id", "o9"}, {"daily_seq", 3}, {"order_voided", true}}}), {}};
  auto voided = openList(MyOrdersListFilter::voided);
  EXPECT_EQ(tileTitles(*voided), QStringList{"#3"});
}

TEST_F(MyOrdersListPageTest, Screenshots) {
  station.context->documents().fees().set_curr(
      {"data"}, Json{{"tip_out", 0.03}, {"bar_tip_out", Json::array({0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05})}});
  const Json reportRows = Json::array({
      Json{{"status", "closed"}, {"sub_total", 1180}, {"liquor", 240}, {"cash_total", 420}, {"credit_total", 905.4},
           {"credit_tip", 96.5}, {"grat_total", 30}, {"cash_sale_count", 7}, {"credit_sale_count", 12},
           {"cash_refund", 12}, {"cash_refund_count", 1}},
      Json{{"status", "open"}, {"grand_total", 64.2}, {"sub_total", 58}},
      Json{{"order_voided", true}, {"grand_total", 18}},
  });
  const Json listRows = Json::array({
      Json{{"order_id", "o1"}, {"daily_seq", 41}, {"status", "open"}, {"kind", "dinein"}, {"grand_total", 64.2},
           {"table_name", "T4"}, {"created_at", "2026-03-10T18:02:00"}},
      Json{{"order_id", "o2"}, {"daily_seq", 38}, {"status", "paid"}, {"kind", "togo"}, {"grand_total", 23.75},
           {"customer_name", "Lee"}, {"customer_phone", "5550101"}},
      Json{{"order_id", "o3"}, {"daily_seq", 35}, {"kind", "delivery"}, {"grand_total", 41},
           {"customer_addr1", "9 Elm St"}},
  });
  // Without the variable the test still runs and checks the sizes; it just writes no files.
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  auto save = [&out](QWidget& page, const QString& name, QSize size) {
    settle();
    const QImage image = page.grab().toImage();
    // grab() works in device pixels, so the size is divided by the pixel ratio before it is
    // compared on a scaled display.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), size);
    if (out.isEmpty()) return;
    QDir().mkpath(out);
    image.save(QDir(out).filePath(name));
  };
  for (const char* theme : {"modern", "dark"}) {
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    // One size on each side of the point where the pad moves from below the table to beside it.
    for (const auto& [layout, size] : {std::pair{"narrow", QSize(480, 900)}, std::pair{"wide", QSize(1100, 900)}}) {
      answer.rows = reportRows;
      auto page = open(size.width(), size.height());
      // Clears first, so a tip already in the field cannot mix in; the digits then give 20.00.
      for (const char* key : {"CC", "2", "0", "0", "0"}) press(*page, key);
      applyTheme(page.get(), data);
      ui::applyStyle(page.get(), ui::paletteFor(data));
      // The style can change row heights, so the layout must settle before the scroll maximum is
      // read.
      settle();
      // The tip-out rows at the foot of the table in view.
      auto* table = page->findChild<QScrollArea*>("myReportTable");
      table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
      save(*page, QStringLiteral("my_report_%1_%2.png").arg(layout, theme), size);
    }
    answer.rows = listRows;
    auto list = openList(MyOrdersListFilter::openNotClosed, 1000, l10n::localizationsForCode("en"));
    list->resize(1000, 700);
    applyTheme(list.get(), data);
    ui::applyStyle(list.get(), ui::paletteFor(data));
    save(*list, QStringLiteral("my_orders_open_%1.png").arg(theme), QSize(1000, 700));
  }
}

}  // namespace
}  // namespace kestrio
