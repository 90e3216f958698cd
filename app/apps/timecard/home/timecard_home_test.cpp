// The time clock offscreen over a station whose time cards a loopback backend keeps,
// on a fake clock, with the PIN pad driven by its keys. With KESTRIO_SCREENSHOT_DIR
// set the grabs are saved.
#include "app/apps/timecard/home/timecard_home.h"
#include "app/apps/reports/views/tip_transactions_report.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/apps/reports/views/batch_report.h"
#include "app/apps/timecard/all_cards/all_timecard_page.h"
#include "app/apps/timecard/my_report/my_report_page.h"
#include "app/apps/timecard/test/timecard_station.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/shell/app_bar.h"
#include "app/shell/unavailable_page.h"
#include "app/state/settings_documents.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;
using timecard_test::TimecardStation;

// Each test stores its rows, opens the screen, identifies an employee through the pad and then
// reads widgets by object name. The home is a local of the test and holds raw pointers into the
// station, which as a fixture member outlives it. Navigation goes no further than the lists below:
// routes are noted and pages are kept, but not shown.
class TimecardHomeTest : public ::testing::Test {
 protected:
  // e1 belongs to one group, so that one is chosen on identification; e2 belongs to two, which
  // leaves the choice open. Tests pick the PIN 1111 or 2222 according to which case they need.
  void SetUp() override {
    station.context->documents().users().set_curr(
        {"data"}, Json{{"e1", {{"kind", "EMPLOYEE"}, {"code", "1111"}, {"first_name", "Ann"}}},
                       {"e2", {{"kind", "EMPLOYEE"}, {"code", "2222"}, {"name", "Bo"}}},
                       {"g2", {{"kind", "GROUP"}, {"name", "Kitchen"}, {"subs", {"e1"}}}},
                       {"g-b", {{"kind", "GROUP"}, {"name", "bar"}, {"subs", {"e2"}}}},
                       {"g-h", {{"kind", "GROUP"}, {"name", "Host"}, {"subs", {"e2"}}}}});
  }

  // Returns with the pad already up, since nothing can be identified before it. The check inside
  // is an EXPECT because a function that returns a value cannot use ASSERT; a missing pad is
  // therefore caught again in identify().
  std::unique_ptr<TimecardHome> open(int width = 900) {
    TimecardHomeDeps deps;
    deps.store = station.context.get();
    deps.session = station.session.get();
    deps.clock = &station.clock;
    // The same fake clock gives the time and drives the timers, so advancing it both moves "now"
    // and fires what is due.
    deps.timers = &station.clock;
    deps.requestAccess = [this](QString key) -> QCoro::Task<bool> {
      // The key is noted before the answer is given, so a refused request is recorded too.
      asked << key;
      co_return grant;
    };
    deps.go = [this](const QString& route) { routes << route; };
    // The list takes ownership of the page, and popping it below destroys the page. Raw pointers a
    // test took from it are dangling from then on.
    deps.pushPage = [this](QWidget* page) { pushed.emplace_back(page); };
    deps.popPage = [this] { pushed.pop_back(); };
    auto home = std::make_unique<TimecardHome>(QStringLiteral("s1"), std::move(deps), [] {});
    home->resize(width, 700);
    home->show();
    EXPECT_TRUE(waitUntil([&] { return home->pad() != nullptr; })) << "the pad opens after the first frame";
    return home;
  }
  // Types the PIN on the pad and waits until it has closed.
  bool identify(TimecardHome& home, const char* pin = "1111") {
    // Null when the pad never opened or has closed; the test then fails on the false result
    // instead of crashing.
    PinPadSheet* pad = home.pad();
    if (!pad) return false;
    for (const char* c = pin; *c; ++c) pad->pressKey(QString(QChar(*c)));
    // Both conditions are needed: a dismissed pad is closed as well, but leaves no user. With a
    // wrong PIN this runs into the timeout and returns false.
    return waitUntil([&] { return home.pad() == nullptr && home.userId().has_value(); });
  }
  // Gives null for a widget that is not there, which tests use to prove that a button or row is
  // missing.
  template <class W = QWidget>
  static W* child(QWidget& home, const char* name) {
    return home.findChild<W*>(QString::fromLatin1(name));
  }
  // Collects every label of that name, so comparing with a list of one also proves there is no
  // second one.
  static QStringList texts(QWidget& home, const char* name) {
    QStringList out;
    for (QLabel* label : home.findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
  }
  // Lets events that are already posted, and those they post in turn, run before widgets are read.
  // It does not wait for a network reply; use waitUntil for that.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  // Declared first, so it is destroyed last, after the pages in the list that may still use its
  // context and session.
  TimecardStation station;
  // Read at the moment access is asked for, so a test can change it between two clicks.
  bool grant = true;
  QStringList asked;
  QStringList routes;
  std::vector<std::unique_ptr<QWidget>> pushed;
};

// Covers the screen before identification, after an unknown PIN and after a known one, in that
// order on the same pad.
TEST_F(TimecardHomeTest, TheOnlyGroupIsChosenAndTheEmployeeServesTheStation) {
  auto home = open();
  EXPECT_EQ(texts(*home, "timecardGroupsState"), QStringList{"Authenticate to load groups"});
  EXPECT_EQ(texts(*home, "timecardEntriesState"), QStringList{"No entries until user is authenticated."});
  EXPECT_FALSE(child<QPushButton>(*home, "timecardMyTip")->isEnabled());
  EXPECT_EQ(child<QPushButton>(*home, "timecardBatch"), nullptr);
  for (int i = 0; i < 4; ++i) home->pad()->pressKey("9");
  // The digits are still there right after the fourth key, so the PIN is judged later. That is why
  // the next line waits for them to be cleared.
  ASSERT_EQ(home->pad()->pin(), "9999");
  ASSERT_TRUE(waitUntil([&] { return home->pad() && home->pad()->pin().isEmpty(); }));
  EXPECT_EQ(home->userId(), std::nullopt) << "an unknown PIN stays on the pad";

  ASSERT_TRUE(identify(*home));
  EXPECT_EQ(home->userId(), std::optional<QString>("e1"));
  EXPECT_EQ(home->selectedGroupId(), std::optional<QString>("g2"));
  // Identifying on the pad also makes the employee the server of the whole store context, not just
  // of this screen.
  EXPECT_EQ(station.context->server(), std::optional<QString>("e1"));
  settle();
  EXPECT_EQ(texts(*home, "timecardEmployee"), QStringList{"Ann (e1)"});
  EXPECT_EQ(texts(*home, "timecardEntriesState"), QStringList{"No entries for today."});
  EXPECT_TRUE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
  EXPECT_TRUE(child<QPushButton>(*home, "timecardMyTip")->isEnabled());
  EXPECT_NE(child<QPushButton>(*home, "timecardBatch"), nullptr);
  EXPECT_FALSE(child<QToolButton>(*home, "timecardPrint")->isEnabled()) << "nothing to print";
}

TEST_F(TimecardHomeTest, SeveralGroupsAreListedByNameAndNoneIsChosen) {
  auto home = open();
  ASSERT_TRUE(identify(*home, "2222"));
  settle();
  QStringList names;
  // The button text has a part before a double space; section 1 is what follows it, the group's
  // name.
  for (QPushButton* b : home->findChildren<QPushButton*>("timecardGroup")) names << b->text().section("  ", 1);
  EXPECT_EQ(names, (QStringList{"bar", "Host"}));
  EXPECT_EQ(home->selectedGroupId(), std::nullopt);
  // No entry is open and nothing runs, so the missing group alone keeps the button disabled.
  // Choosing one below enables it without another settle, which shows that the update is
  // immediate.
  EXPECT_FALSE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
  home->selectGroup("g-h");
  EXPECT_TRUE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
}

// The displayed minutes are whole ones. From 09:55:00, 12:00:59 is still 2 hours 5 minutes, and
// the sixtieth second makes it 6. The texts are read straight after the clock moves, so the tick
// must update the labels synchronously.
TEST_F(TimecardHomeTest, AnOpenEntryBlocksClockInAndCountsUpEachSecond) {
  station.store({station.row("e1", Json::array({TimecardStation::entry("2026-03-10 09:55:00", "")}))});
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  EXPECT_FALSE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
  EXPECT_NE(child<QPushButton>(*home, "timecardClockOut"), nullptr);
  EXPECT_EQ(child<QLabel>(*home, "timecardEntryOut"), nullptr);
  EXPECT_EQ(texts(*home, "timecardEntryDuration"), QStringList{"2 Hours 5 Minutes"});
  station.clock.advanceSecs(59);
  EXPECT_EQ(texts(*home, "timecardEntryDuration"), QStringList{"2 Hours 5 Minutes"});
  station.clock.advanceSecs(1);
  EXPECT_EQ(texts(*home, "timecardEntryDuration"), QStringList{"2 Hours 6 Minutes"});
  EXPECT_EQ(texts(*home, "timecardClock"), QStringList{"2026-03-10 Tue 12:01:00"});
}

TEST_F(TimecardHomeTest, AnEndThatIsNotATimeShowsAndDoesNotBlock) {
  // The entry carries no group name, so the title takes g2, the group chosen for e1 as the only
  // one.
  Json entries = Json::array({TimecardStation::entry("2026-03-10 08:00:00", "later", "")});
  station.store({station.row("e1", entries)});
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  EXPECT_EQ(texts(*home, "timecardEntryTitle"), QStringList{"👤 Ann (g2)"}) << "the chosen group stands in";
  EXPECT_EQ(texts(*home, "timecardEntryOut"), QStringList{"🕘 Clock out: later"});
  EXPECT_EQ(child<QPushButton>(*home, "timecardClockOut"), nullptr);
  EXPECT_TRUE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
  EXPECT_TRUE(child<QToolButton>(*home, "timecardPrint")->isEnabled());
}

// The limit belongs to the wide layout: 599 stacks, 600 does not. Resizing the open screen shows
// that the layout is decided again on every such change and not just at the start.
TEST_F(TimecardHomeTest, StackedBelowSixHundredSideBySideFromIt) {
  auto home = open(599);
  settle();
  EXPECT_TRUE(home->stacked());
  EXPECT_TRUE(child(*home, "timecardBody")->property("stacked").toBool());
  home->resize(600, 700);
  settle();
  EXPECT_FALSE(home->stacked());
  EXPECT_FALSE(child(*home, "timecardBody")->property("stacked").toBool());
}

// Closing the pad without a PIN must not leave an unidentified screen behind, so it leads to the
// store's route with the user still unset.
TEST_F(TimecardHomeTest, ADismissedPadGoesToTheStoreHome) {
  auto home = open();
  auto* close = home->pad()->findChild<QToolButton*>(QStringLiteral("pinPadClose"));
  ASSERT_NE(close, nullptr);
  close->click();
  ASSERT_TRUE(waitUntil([&] { return home->pad() == nullptr; }));
  EXPECT_EQ(routes, QStringList{"/s/s1"});
  EXPECT_EQ(home->userId(), std::nullopt);
}

TEST_F(TimecardHomeTest, ATapBesideThePadDismissesItAndOneOnItDoesNot) {
  auto home = open();
  PinPadSheet* pad = home->pad();
  // The card is known by its kRole property among the pad's direct children; a deeper search could
  // find a frame inside the card instead. The clicks below are sent to the pad itself, so it has
  // to tell inside from outside by position.
  QWidget* card = nullptr;
  for (QFrame* w : pad->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
    if (w->property("kRole").toString() == "card") card = w;
  ASSERT_NE(card, nullptr);
  // On the card's own background (its top-left corner): the pad stays.
  QTest::mouseClick(pad, Qt::LeftButton, {}, card->geometry().topLeft() + QPoint(2, 2));
  // Gives a close that was started by mistake the time to show; without it the check could pass
  // too early.
  settle();
  EXPECT_EQ(home->pad(), pad);
  // Near the pad's own corner and outside the card, which is what counts as beside it.
  QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(waitUntil([&] { return home->pad() == nullptr; }));
  EXPECT_EQ(routes, QStringList{"/s/s1"});
}

TEST_F(TimecardHomeTest, GuardedPagesAskForAccessFirst) {
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  // The refusal comes first, so the empty page list proves that the page is not built before
  // access is granted.
  grant = false;
  child<QPushButton>(*home, "timecardBatch")->click();
  ASSERT_TRUE(waitUntil([&] { return home->snacks()->current() == "Not authorized"; }));
  EXPECT_EQ(asked, QStringList{"batch"});
  EXPECT_TRUE(pushed.empty());
  grant = true;
  child<QPushButton>(*home, "timecardAllTimeCard")->click();
  ASSERT_TRUE(waitUntil([&] { return !pushed.empty(); }));
  EXPECT_EQ(asked, (QStringList{"batch", "time_card_all"}));
  EXPECT_NE(qobject_cast<AllTimecardPage*>(pushed.back().get()), nullptr);
  // The employee's own report is there as soon as the click returns, with no wait for an access
  // answer.
  child<QPushButton>(*home, "timecardMyReport")->click();
  ASSERT_EQ(pushed.size(), 2u);
  auto* report = qobject_cast<MyReportPage*>(pushed.back().get());
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->appBar()->title(), "My Report - Ann");
  // Going back pops the last page, so the report pointer must not be used after this line. The
  // time card page beneath it remains.
  emit report->appBar()->backRequested();
  EXPECT_EQ(pushed.size(), 1u);
}

TEST_F(TimecardHomeTest, BatchOpensTheBatchCloseReportWithItsPrintAction) {
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  child<QPushButton>(*home, "timecardBatch")->click();
  ASSERT_TRUE(waitUntil([&] { return !pushed.empty(); }));
  EXPECT_EQ(asked, QStringList{"batch"});
  QWidget* page = pushed.back().get();
  auto* report = page->findChild<reports::BatchReport*>();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(page->findChild<AppBar*>()->title(), "Batch Close");
  EXPECT_NE(page->findChild<LangToggleBtn*>(), nullptr);
  EXPECT_NE(page->findChild<ThemeToggleBtn*>(), nullptr);
  // The button lies in the page around the report and gets its action from the report, so it
  // starts disabled.
  auto* print = page->findChild<QToolButton*>("timecardBatchPrint");
  EXPECT_FALSE(print->isEnabled()) << "until the report hands over its print action";
  // The fixture just stores pushed pages, so the test has to show this one before the report hands
  // over its action.
  page->show();
  ASSERT_TRUE(waitUntil([&] { return print->isEnabled(); }));
  // Nothing ran yet: the print action says so.
  print->click();
  ASSERT_TRUE(waitUntil([&] { return page->findChild<SnackBarHost*>()->current() == "No batch log to print"; }));
}

TEST_F(TimecardHomeTest, TheSelectedEntryPrintsOnTheStationsReceiptPrinter) {
  // Must be listening before the printers document is written, because the port it was given goes
  // into that document.
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  // The receipt printer is found by station name, so "station1" here has to match the name the
  // test station goes by.
  station.context->documents().printers().set_curr(
      {"data"},
      Json{{"receipt",
            {{"printers", Json::array({Json{{"name", "station1"},
                                            {"printer", {{"ip", "127.0.0.1"}, {"port", printer.port()}}}}})}}}});
  station.store({station.row(
      "e1", Json::array({TimecardStation::entry("2026-03-10 09:55:00", ""),
                         TimecardStation::entry("2026-03-10 06:00:00", "2026-03-10 09:30:00", "Kitchen", "Ann")}))});
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  // Without this the first entry, index 0, would print. That one is still open, so the end time
  // expected below can come only from the second entry.
  home->selectEntry(1);
  child<QToolButton>(*home, "timecardPrint")->click();
  ASSERT_TRUE(waitUntil([&] { return home->snacks()->current() == "Timecard entry sent to printer"; }));
  // The message on the screen and the arrival of the bytes are separate events, so each is waited
  // for.
  ASSERT_TRUE(waitUntil([&] { return !printer.prints().empty(); }));
  const QString text = QString::fromLatin1(printer.prints().back());
  // The line breaks at both ends pin two complete, neighbouring lines, not just the times
  // somewhere in the text.
  EXPECT_TRUE(text.contains("\nClock In : 2026-03-10 06:00:00\nClock Out: 2026-03-10 09:30:00\n"))
      << "the chosen entry";
  EXPECT_TRUE(text.contains("Employee: Ann (e1)"));
}

// At 04:30 on the 11th a day that starts at 05:00 has not begun yet, so the business day is still
// the 10th and the report opens at 05:00 on that date. Both the day start and the clock are set
// before the screen opens.
TEST_F(TimecardHomeTest, MyTipsOpensOnTheBusinessDayOfTheServer) {
  station.context->documents().workflow().set_curr({"data", "day_start"}, "05:00");
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(4, 30)));
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  child<QPushButton>(*home, "timecardMyTip")->click();
  ASSERT_EQ(pushed.size(), 1u);
  auto* tips = pushed.back()->findChild<reports::TipTransactionsReport*>();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips->date(), QDateTime(QDate(2026, 3, 10), QTime(5, 0)));
  EXPECT_EQ(tips->serverId(), QStringLiteral("e1"));
  EXPECT_FALSE(tips->dateChangeable());
  EXPECT_FALSE(tips->findChild<QPushButton*>("tipDateBar")->isEnabled());
  EXPECT_TRUE(asked.isEmpty()) << "the employee's own tips need no further check";
  EXPECT_EQ(pushed.back()->findChild<AppBar*>()->title(), "My Tips - Ann");
}

TEST_F(TimecardHomeTest, ClockingInWritesTheEntryAndGoesHome) {
  auto home = open();
  ASSERT_TRUE(identify(*home));
  settle();
  child<QPushButton>(*home, "timecardClockIn")->click();
  ASSERT_TRUE(waitUntil([&] { return home->snacks()->current() == "Clocked in"; }));
  // By the time the message shows, the session's rows already hold the open entry, so other
  // screens that ask the session agree with it.
  EXPECT_TRUE(station.session->isClockedIn("e1"));
  EXPECT_TRUE(routes.isEmpty()) << "the snack shows first";
  ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
  EXPECT_EQ(routes, QStringList{"/s/s1"});
  // The row as sent, with its keys in order.
  QByteArray body;
  // Reads are skipped and each later write replaces the earlier one, so the last write sent is
  // what remains.
  for (const auto& request : station.server.requests())
    if (request.method != "GET") body = request.body;
  Json sent = Json::parse(body.toStdString());
  // The body may be a list of rows or a single row; both are brought to one object.
  if (sent.is_array()) sent = sent.front();
  // Lists the keys in the order the object holds them. The first expected list is not
  // alphabetical, so it could not match if parsing sorted the keys.
  auto keys = [](const Json& map) {
    std::vector<std::string> out;
    for (auto it = map.begin(); it != map.end(); ++it) out.push_back(it.key());
    return out;
  };
  EXPECT_EQ(keys(sent),
            (std::vector<std::string>{"store_id", "employee_id", "y_m_d", "filter_key", "data", "status", "source"}));
  EXPECT_EQ(keys(sent["data"]),
            (std::vector<std::string>{"cashier_tip", "data", "modifier", "service_time", "station", "ts", "user_id"}));
  EXPECT_EQ(keys(sent["data"]["data"][0]), (std::vector<std::string>{"end", "group_id", "group_name", "group_rate",
                                                                     "service_time", "start", "user_id", "user_name"}));

  // The rows are emptied so that the entry just made no longer blocks the button; the refused
  // write then reaches the failure path.
  station.refuseWrites = true;
  station.store({});
  child<QPushButton>(*home, "timecardClockIn")->click();
  ASSERT_TRUE(waitUntil([&] { return home->snacks()->current() == "Clock-in failed"; }));
  // A failure has to release the busy state, or the button would stay disabled and the employee
  // could not try again.
  EXPECT_FALSE(home->busy());
  EXPECT_TRUE(child<QPushButton>(*home, "timecardClockIn")->isEnabled());
}

TEST_F(TimecardHomeTest, Screenshots) {
  station.store({station.row(
      "e1", Json::array({TimecardStation::entry("2026-03-10 09:55:00", ""),
                         TimecardStation::entry("2026-03-10 06:00:00", "2026-03-10 09:30:00", "Kitchen", "Ann")}))});
  // Every combination of theme and layout gets a new home, since an identified one no longer shows
  // the pad. The widths 480 and 1100 lie on either side of the 600 limit.
  for (const char* theme : {"modern", "dark"}) {
    for (const auto& [layout, size] : {std::pair{"narrow", QSize(480, 820)}, std::pair{"wide", QSize(1100, 720)}}) {
      auto home = open(size.width());
      home->resize(size);
      ASSERT_TRUE(identify(*home));
      const ThemeData& data = getThemeData(QString::fromLatin1(theme));
      applyTheme(home.get(), data);
      ui::applyStyle(home.get(), ui::paletteFor(data));
      settle();
      // The condition is never true, so this simply keeps events running for the whole time limit
      // before the grab.
      waitUntil([] { return false; }, 300);
      const QImage image = home->grab().toImage();
      // A grab on a high-density screen has more pixels than the widget has units: at a ratio of
      // 2, 480 by 820 becomes 960 by 1640. Dividing makes the sizes comparable.
      EXPECT_EQ(image.size() / image.devicePixelRatio(), size);
      const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
      // Skips the saving alone; the screen has been built, themed and measured by then in every
      // run.
      if (out.isEmpty()) continue;
      QDir().mkpath(out);
      image.save(QDir(out).filePath(QStringLiteral("timecard_home_%1_%2.png").arg(layout, theme)));
    }
  }
}

}  // namespace
}  // namespace kestrio
