// The time card range report over a scripted row store: its sums and texts, the
// print-out, the edits and their write-back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/apps/reports/views/timecard_range_report.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/reports/report_print_context.h"
#include "app/services/reports/timecard_range_store.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

using testing::waitUntil;

// Every expected minute count and stamp in these tests is measured against this fixed noon, so a
// change here changes the open-entry sums, the loaded dates and the written "ts".
const QDateTime kTimecardNow(QDate(2026, 3, 10), QTime(12, 0));

// Stands in for the store's rows: it answers from the fields a test sets and records what it was
// asked. The arguments are recorded before the answer is chosen, so a refused read or write still
// counts.
class ScriptedTimecardRows final : public TimecardRangeStore {
 public:
  QCoro::Task<TimecardRangeRead> readRange(QString storeId, std::string from, std::string to) override {
    // One string per read, "store from to", lets a test compare the store and both dates at once,
    // as in "s1 2026-03-04 2026-03-10".
    reads.push_back(storeId.toStdString() + " " + from + " " + to);
    TimecardRangeRead r;
    // A set message makes each read fail until the test resets it, and the rows are then left out
    // of the answer.
    if (failRead) {
      r.error = *failRead;
      co_return r;
    }
    r.ok = true;
    r.rows = rows;
    co_return r;
  }
  QCoro::Task<TimecardDayWriteResult> writeIfUnchanged(Json row, std::optional<Json> read) override {
    written.push_back(row);
    // A write without a guard row is recorded as JSON null, so `guards` and `written` stay
    // parallel and index i of both belongs to the same save.
    guards.push_back(read.value_or(Json()));
    TimecardDayWriteResult w;
    w.outcome = outcome;
    // The error text goes out with whatever outcome is set, even a successful one, so a test can
    // show which outcomes make the report use it.
    w.error = writeError;
    co_return w;
  }
  Json rows = Json::array();
  std::optional<QString> failRead;
  TimecardDayWrite outcome = TimecardDayWrite::written;
  QString writeError;
  std::vector<std::string> reads;
  std::vector<Json> written, guards;
};

// Holds what a report needs to run: a store on a temporary box file, the scripted rows and the
// messages shown. The report gets raw pointers to the store and the rows and a callback holding
// `this`, so the station must stay in place and outlive every report made from it.
struct TimecardRangeStation {
  TimecardRangeStation() {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    (void)awaitTask(context->setStation(QStringLiteral("c1")));
    // Only e2 is in the users document. A name for e1 therefore has to come from a clock entry,
    // which lets the load test tell the two sources apart.
    context->documents().users().set_curr(
        {"data"}, Json{{"e2", {{"kind", "EMPLOYEE"}, {"first_name", "Bea"}, {"last_name", "Ng"}}}});
  }
  TimecardRangeDeps deps() {
    TimecardRangeDeps d;
    d.context.storeId = QStringLiteral("s1");
    d.context.store = context.get();
    d.context.now = [] { return kTimecardNow; };
    // Messages are collected in order and never cleared, so a test can compare the whole list as
    // well as the last one.
    d.context.snack = [this](const QString& text, int) { snacks << text; };
    d.rows = &rows;
    return d;
  }
  std::unique_ptr<TimecardRangeReport> open() {
    auto report = std::make_unique<TimecardRangeReport>(deps());
    report->resize(900, 700);
    report->show();
    // `loading()` is also false before the first load has begun, so the wait asks for a recorded
    // read too; otherwise it could end before any rows were asked for.
    EXPECT_TRUE(waitUntil([&] { return !rows.reads.empty() && !report->loading(); }));
    return report;
  }
  // The "group_id" is a key the entry editor has no field for; the edit test uses it to see that
  // such keys survive an edit.
  static Json entry(const char* start, const char* end, const char* name = "") {
    return Json{{"start", start}, {"end", end}, {"user_name", name}, {"group_id", "g1"}};
  }
  // Builds a row in its stored shape, where the entries sit at data.data beside the day's tip.
  static Json row(const char* employee, const char* ymd, Json entries, Json extra = Json::object()) {
    Json data{{"data", std::move(entries)}, {"cashier_tip", "0.00"}};
    Json r{{"store_id", "s1"}, {"employee_id", employee}, {"y_m_d", ymd}, {"data", data},
           {"status", "open"}, {"source", "pos"}, {"filter_key", nullptr}, {"updated_at", "2026-03-10T11:00:00+00:00"}};
    // `extra` replaces whole top-level keys and does not merge into them. A test that changes the
    // tip through "data" has to repeat the entries there, or the row would have none.
    for (const auto& [k, v] : extra.items()) r[k] = v;
    return r;
  }

  // Members are destroyed from the last to the first, so the store closes before the backend it
  // was given and before the directory that holds its box file.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  ScriptedTimecardRows rows;
  QStringList snacks;
};

TEST(TimecardRangeReport, MinutesAndDurations) {
  struct Case {
    const char* name;
    Json entries;
    std::int64_t minutes;
    bool open;
  };
  // The truncation case tells two ways of summing apart: 59:59 twice is 59 + 59 = 118 minutes when
  // each entry is cut by itself, but 119 if the seconds were added first. The last two cases
  // separate a blank end, which means open, from an unreadable one, which counts to noon as well
  // but does not mark the day open.
  const Case cases[] = {
      {"past midnight", Json::array({TimecardRangeStation::entry("2026-03-09 23:30:00", "2026-03-10 00:15:00")}), 45,
       false},
      {"each entry truncated by itself",
       Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00", "2026-03-09 09:59:59"),
                    TimecardRangeStation::entry("2026-03-09 11:00:00", "2026-03-09 11:59:59")}),
       118, false},
      {"an unparsable start adds nothing", Json::array({TimecardRangeStation::entry("soon", "2026-03-09 10:00:00")}), 0,
       false},
      {"an open entry counts to now", Json::array({TimecardRangeStation::entry("2026-03-10 10:30:00", " ")}), 90, true},
      {"an unreadable end counts to now and is not open",
       Json::array({TimecardRangeStation::entry("2026-03-10 11:00:00", "later")}), 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `_totalMinutes` and `_hasOpen` take a vector, so the JSON array is copied into one first.
    std::vector<Json> entries(c.entries.begin(), c.entries.end());
    EXPECT_EQ(TimecardRangeReport::_totalMinutes(entries, kTimecardNow), c.minutes);
    EXPECT_EQ(TimecardRangeReport::_hasOpen(entries), c.open);
  }
  // Hours are padded to two digits but do not roll over into days: 6000 minutes is 100 hours. The
  // print-out's form of 725 minutes, 12 * 60 + 5, has no space.
  const std::pair<std::int64_t, const char*> durations[] = {{125, "02h 05m"}, {6000, "100h 00m"}, {0, "00h 00m"}};
  for (const auto& [m, text] : durations) EXPECT_EQ(TimecardRangeReport::_formatDuration(m), text);
  EXPECT_EQ(TimecardRangeReport::printHours(725), "12h05m");
}

TEST(TimecardRangeReport, LoadsTheWeekAndSumsEachEmployee) {
  TimecardRangeStation s;
  // Three rows for two employees, with e2 ahead of e1. The tips are a number in one row and text
  // in another, so both stored forms have to be read.
  s.rows.rows = Json::array(
      {TimecardRangeStation::row("e2", "2026-03-10", Json::array({TimecardRangeStation::entry("2026-03-10 11:00:00", "")})),
       TimecardRangeStation::row("e1", "2026-03-10",
                                 Json::array({TimecardRangeStation::entry("2026-03-10 08:00:00", "2026-03-10 10:00:00",
                                                                          "ann lee")}),
                                 Json{{"data", {{"data", Json::array({TimecardRangeStation::entry(
                                                                 "2026-03-10 08:00:00", "2026-03-10 10:00:00", "ann lee")})},
                                                {"cashier_tip", 4.5}}}}),
       TimecardRangeStation::row("e2", "2026-03-09",
                                 Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00", "2026-03-09 10:00:00"),
                                              TimecardRangeStation::entry("2026-03-09 12:00:00", "2026-03-09 12:30:00")}),
                                 Json{{"data", {{"data", Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00",
                                                                                                  "2026-03-09 10:00:00"),
                                                                      TimecardRangeStation::entry("2026-03-09 12:00:00",
                                                                                                  "2026-03-09 12:30:00")})},
                                                {"cashier_tip", "12.25"}}}})});
  auto report = s.open();
  // Today and the six dates before; the seventh date back is outside.
  EXPECT_EQ(s.rows.reads, std::vector<std::string>{"s1 2026-03-04 2026-03-10"});
  // Ann comes first although a row of Bea's was loaded before hers, so the list does not follow
  // the order of the rows.
  ASSERT_EQ(report->employees().size(), 2u);
  const _EmployeeAgg& ann = report->employees()[0];
  const _EmployeeAgg& bea = report->employees()[1];
  // The entry's own name is used as it was stored, lower case included.
  EXPECT_EQ(ann.name, "ann lee");
  EXPECT_EQ(ann.totalMinutes, 120);
  EXPECT_DOUBLE_EQ(ann.cashierTips, 4.5);
  EXPECT_EQ(bea.name, "Bea Ng");  // the users document's name when the entry has none
  EXPECT_EQ(bea.days, 2);
  EXPECT_EQ(bea.openDays, 1);
  // Shifts count entries and days count rows: one entry on the 10th and two on the 9th make three
  // shifts over two days.
  EXPECT_EQ(bea.shifts, 3);
  EXPECT_EQ(bea.totalMinutes, 60 + 60 + 30);  // the open entry to the load's noon
  EXPECT_DOUBLE_EQ(bea.cashierTips, 12.25);
  EXPECT_TRUE(report->printButton()->isEnabled());
  EXPECT_NE(report->findChild<QPushButton*>("timecardEmployee_e2"), nullptr);

  // Tapping selects, tapping again expands; another employee closes the detail.
  report->tapEmployee("e2");
  // The first tap only selects, so nothing may be expanded yet; it is the second tap on the same
  // employee that opens the detail.
  EXPECT_EQ(report->selected(), "e2");
  EXPECT_FALSE(report->expanded());
  report->tapEmployee("e2");
  EXPECT_EQ(report->expanded(), "e2");
  EXPECT_NE(report->findChild<QWidget*>("timecardDetail"), nullptr);
  report->tapEmployee("e1");
  EXPECT_FALSE(report->expanded());

  // A failed reload keeps the list and shows the error; the list may be another range's, so it is not printed.
  s.rows.failRead = "timeout";
  QCoro::waitFor(report->_load());
  EXPECT_EQ(report->error(), "timeout");
  EXPECT_EQ(report->employees().size(), 2u);
  EXPECT_FALSE(report->printButton()->isEnabled());
  s.rows.failRead.reset();
  // A successful load after the failed one has to clear the error, or printing would stay
  // disabled.
  QCoro::waitFor(report->_load());
  EXPECT_TRUE(report->printButton()->isEnabled());
  // A failed load of another range keeps none of this range's employees.
  s.rows.failRead = "timeout";
  QCoro::waitFor(report->setRange(QDate(2026, 2, 1), QDate(2026, 2, 7)));
  EXPECT_EQ(report->error(), "timeout");
  EXPECT_TRUE(report->employees().empty());
}

// The columns are 26 + 6 + 6 + 10 = 48 characters: name, open days, shifts and hours.
TEST(TimecardRangeReport, PrintOutColumns) {
  _EmployeeAgg longName;
  longName.name = QStringLiteral("Alexandria Montgomery-Smyth");  // 27 characters
  // The three added letters bring the name to 30 characters, so it has to be cut to 26 to leave
  // the number columns in place.
  longName.name += QStringLiteral("xxx");
  longName.openDays = 1;
  longName.shifts = 12;
  longName.totalMinutes = 725;
  _EmployeeAgg hundred;
  hundred.name = QStringLiteral("Bo");
  hundred.shifts = 40;
  hundred.totalMinutes = 6000;
  ReportPrintContext context;
  context.printTime = QStringLiteral("2026-03-10 12:00:00");
  const QString out =
      TimecardRangeReport::_buildPrintableTimecardRange({longName, hundred}, QStringLiteral("2026-03-04 ~ 2026-03-10"), context);
  const QStringList lines = out.split(QLatin1Char('\n'));
  auto has = [&](const QString& line) { return lines.contains(line); };
  // The open days, shifts and hours are right-aligned, so the spaces in these expected lines are
  // part of the check.
  EXPECT_TRUE(has(QStringLiteral("Alexandria Montgomery-Smyt") + "     1    12    12h05m")) << out.toStdString();
  EXPECT_TRUE(has(QStringLiteral("Bo").leftJustified(26) + "     0    40   100h00m")) << out.toStdString();
  EXPECT_TRUE(has("Employees: 2"));
  EXPECT_TRUE(has("Open: 1"));
  // The total is summed in minutes before it is formatted: 725 + 6000 = 6725, which is 112 hours
  // and 5 minutes.
  EXPECT_TRUE(has("Total Hours: 112h05m"));
  // The line is centred: its 30 characters leave 18 of the 48 free, so nine spaces go in front.
  EXPECT_TRUE(has(QString(9, ' ') + "Range: 2026-03-04 ~ 2026-03-10"));
  EXPECT_TRUE(has(QString::fromLatin1("\x1B\x45\x01") + QStringLiteral("Name").leftJustified(26) + "  Open  Shft       Hrs"));
  EXPECT_TRUE(out.endsWith(QString(48, '=') + "\n\n"));
  // Lines that begin with a printer control byte are left out, because their control bytes add to
  // the string's length without taking up paper.
  for (const QString& line : lines)
    if (!line.startsWith('\x1B') && !line.startsWith('\x1D')) EXPECT_LE(line.size(), 48) << line.toStdString();
}

TEST(TimecardRangeReport, WithoutAStationNoReceiptRowIsLookedUp) {
  TimecardRangeStation s;
  (void)awaitTask(s.context->setStation(std::nullopt));
  testing::LoopbackPrinter printer;
  // The test ends by checking that nothing was printed, which would prove nothing if the printer
  // could not have received a job.
  ASSERT_TRUE(printer.listening());
  // A row for "station1" alone: a station-less print must not take it.
  s.context->documents().printers().set_curr(
      {"data"}, Json{{"receipt", {{"printers", Json::array({Json{{"name", "station1"},
                                                                  {"printer", {{"ip", "127.0.0.1"}, {"port", printer.port()}}}}})}}}});
  // The row gives the report something to print, so a refusal can only come from the printer
  // lookup and not from an empty list.
  s.rows.rows = Json::array({TimecardRangeStation::row(
      "e2", "2026-03-10", Json::array({TimecardRangeStation::entry("2026-03-10 08:00:00", "2026-03-10 10:00:00")}))});
  auto report = s.open();
  ASSERT_FALSE(report->employees().empty());
  QCoro::waitFor(report->_print());
  // The message and the empty print list are both checked: the report must say why it stopped, and
  // nothing may have reached the printer on the way.
  EXPECT_EQ(s.snacks.last(), QStringLiteral("No receipt printer configured"));
  EXPECT_TRUE(printer.prints().empty());
}

TEST(TimecardRangeReport, EntryEditsAreCheckedBeforeTheyApply) {
  struct Case {
    const char* name;
    QString start, end;
    std::optional<QString> refused;
    // Compared only when the edit is accepted; the refused cases leave it blank.
    const char* storedEnd;
  };
  // An end equal to the start is accepted, while one minute earlier is refused. The unreadable end
  // comes with a good start, so it would show up a start stored before the end was checked.
  const Case cases[] = {
      {"end one minute before start", "2026-03-10 09:00:00", "2026-03-10 08:59:00", "End must be after start", ""},
      {"blank end opens the day", " 2026-03-10 09:00:00 ", "  ", std::nullopt, ""},
      {"end equal to start", "2026-03-10 09:00:00", "2026-03-10 09:00:00", std::nullopt, "2026-03-10 09:00:00"},
      {"unreadable start", "nine", "", "Invalid start datetime", ""},
      {"unreadable end", "2026-03-10 09:00:00", "ten", "Invalid end datetime", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json entry = TimecardRangeStation::entry("2026-03-10 08:00:00", "2026-03-10 10:00:00", "Ann");
    // Kept to show that a refusal leaves the whole entry as it was, with no field half applied.
    const Json before = entry;
    const auto refused = TimecardRangeReport::applyEntryEdit(entry, c.start, c.end, QStringLiteral(" late bus "));
    EXPECT_EQ(refused, c.refused);
    if (refused) {
      EXPECT_EQ(entry, before);
      continue;
    }
    // The start, the end and the note are stored without their surrounding spaces; an end of
    // spaces only becomes an empty string, which marks the entry open.
    EXPECT_EQ(entry["start"], "2026-03-10 09:00:00");
    EXPECT_EQ(entry["end"], c.storedEnd);
    EXPECT_EQ(entry["note"], "late bus");
    EXPECT_EQ(entry["group_id"], "g1");
  }
}

TEST(TimecardRangeReport, CashierTipPad) {
  TimecardTipDialog pad(QStringLiteral("Cashier Tip"), 0);
  struct Step {
    QString key;
    const char* shown;
  };
  // Digits enter from the right as cents: 0, 1, 12, 125, 1250. The point changes nothing, the
  // arrow drops the last digit (1250 to 125) and "CC" goes back to zero.
  const Step steps[] = {{"1", "$0.01"}, {"2", "$0.12"}, {"5", "$1.25"}, {"0", "$12.50"}, {".", "$12.50"},
                        {"\u2190", "$1.25"}, {"CC", "$0.00"}};
  for (const Step& step : steps) {
    pad.press(step.key);
    EXPECT_EQ(pad.amountText(), step.shown) << step.key.toStdString();
  }
  // Another digit on a full pad would pass the limit, so the key is ignored and the amount stays.
  // An opening amount above the limit is brought down to it instead.
  TimecardTipDialog full(QStringLiteral("Cashier Tip"), TimecardTipDialog::kMaxCents);
  full.press("7");
  EXPECT_EQ(full.cents(), TimecardTipDialog::kMaxCents);
  TimecardTipDialog over(QStringLiteral("Cashier Tip"), 5'000'000'000);
  EXPECT_EQ(over.cents(), TimecardTipDialog::kMaxCents);
}

TEST(TimecardRangeReport, SavesTheWholeRowOnlyOverTheLoadedOne) {
  struct Case {
    const char* name;
    Json filterKey;
    TimecardDayWrite outcome;
    const char* writtenKey;
    QStringList snacks;
    // The opening load is the first read. A second one shows that the report reloaded, which it
    // does after a written row and after a conflict, but not after a backend failure.
    int reads;  // after the save
  };
  // A row without a filter key is written with one made of store and date, "s1:2026-03-09", while
  // a key of its own is kept as it is.
  const Case cases[] = {
      {"a row without a filter key", nullptr, TimecardDayWrite::written, "s1:2026-03-09", {}, 2},
      {"a row with its own key", "s1|2026-03-09|x", TimecardDayWrite::written, "s1|2026-03-09|x", {}, 2},
      {"the day changed on another station", nullptr, TimecardDayWrite::changedMeanwhile, "s1:2026-03-09",
       {"Save failed: the day changed on another station"}, 2},
      {"the backend refused", nullptr, TimecardDayWrite::failed, "s1:2026-03-09", {"Save failed: permission denied"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new station for each case, so the counts of reads, writes and messages start from nothing.
    TimecardRangeStation s;
    (void)awaitTask(s.context->setServer(QStringLiteral("boss")));
    s.rows.rows = Json::array({TimecardRangeStation::row(
        "e1", "2026-03-09", Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00", "2026-03-09 17:00:00", "Ann")}),
        Json{{"filter_key", c.filterKey}})});
    // A key the report does not know; it has to come back in the written row, because the save
    // replaces the whole day document.
    s.rows.rows[0]["data"]["extra"] = "kept";
    s.rows.outcome = c.outcome;
    // Set in every case, but only the refused write may show it; a conflict has its own message.
    s.rows.writeError = QStringLiteral("permission denied");
    auto report = s.open();
    ASSERT_EQ(report->rows().size(), 1u);
    QCoro::waitFor(report->_saveDayRow(0));
    ASSERT_EQ(s.rows.written.size(), 1u);
    const Json& w = s.rows.written[0];
    EXPECT_EQ(w["filter_key"], c.writtenKey);
    EXPECT_EQ(w["store_id"], "s1");
    EXPECT_EQ(w["status"], "open");
    EXPECT_EQ(w["source"], "pos");
    EXPECT_EQ(w["data"]["extra"], "kept");
    EXPECT_EQ(w["data"]["cashier_tip"], "0.00");
    // The server set above is written both as the modifier and as the user, beside the station
    // that made the change.
    EXPECT_EQ(w["data"]["modifier"], "boss");
    EXPECT_EQ(w["data"]["user_id"], "boss");
    EXPECT_EQ(w["data"]["station"], "c1");
    EXPECT_EQ(w["data"]["service_time"], "2026-03-09");
    EXPECT_EQ(w["data"]["ts"], "2026-03-10 12:00:00");
    EXPECT_EQ(w["data"]["data"].size(), 1u);
    // The guard is the row with the stamp it was loaded with, which is what lets the store notice
    // that another station has written the day since.
    EXPECT_EQ(s.rows.guards[0]["updated_at"], "2026-03-10T11:00:00+00:00");
    EXPECT_EQ(s.snacks, c.snacks);
    EXPECT_EQ(static_cast<int>(s.rows.reads.size()), c.reads);
  }
}

TEST(TimecardRangeReport, EditDialogsWriteThroughTheReport) {
  TimecardRangeStation s;
  s.rows.rows = Json::array({TimecardRangeStation::row(
      "e1", "2026-03-09", Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00", "2026-03-09 17:00:00", "Ann")}))});
  auto report = s.open();
  // The entry: the end cleared opens the day.
  auto edit = report->_editEntry(0, 0);
  // A QCoro task runs at once until it first suspends, so the dialog is already there when
  // `_editEntry` returns its unfinished task.
  TimecardEntryDialog* entry = report->findChild<TimecardEntryDialog*>();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->windowTitle(), "Edit Entry (e1 2026-03-09)");
  EXPECT_EQ(entry->start()->text(), "2026-03-09 09:00:00");
  entry->end()->clear();
  entry->findChild<QPushButton*>("timecardEntrySave")->click();
  // The save has to run to its end before the tip is edited, since the second edit takes row index
  // 0 from the rows held after it.
  QCoro::waitFor(std::move(edit));
  ASSERT_EQ(s.rows.written.size(), 1u);
  EXPECT_EQ(s.rows.written[0]["data"]["data"][0]["end"], "");
  // The tip: 1 2 5 0 and Save stores "12.50".
  auto tip = report->_editCashierTip(0);
  TimecardTipDialog* pad = report->findChild<TimecardTipDialog*>();
  ASSERT_NE(pad, nullptr);
  // The stored tip is "0.00", so the pad opens at zero and the four keys give 1250 cents.
  for (const char* key : {"1", "2", "5", "0"}) pad->press(key);
  pad->findChild<QPushButton*>("timecardTipSave")->click();
  QCoro::waitFor(std::move(tip));
  ASSERT_EQ(s.rows.written.size(), 2u);
  EXPECT_EQ(s.rows.written[1]["data"]["cashier_tip"], "12.50");
}

// The same two edits with Save tapped as a finger taps it, inside the running event loop:
// each reaches the report and is written (a dialog deleted as it closed took the report's
// resumption along, and the edit was silently dropped).
TEST(TimecardRangeReport, ATappedSaveOfEitherDialogIsWritten) {
  TimecardRangeStation s;
  s.rows.rows = Json::array({TimecardRangeStation::row(
      "e1", "2026-03-09", Json::array({TimecardRangeStation::entry("2026-03-09 09:00:00", "2026-03-09 17:00:00", "Ann")}))});
  auto report = s.open();
  {
    SCOPED_TRACE("entry");
    testing::Answer<bool> editing(testing::ended(report->_editEntry(0, 0)));
    TimecardEntryDialog* entry = nullptr;
    // The dialog is looked up from inside the wait, so it is found whenever the event loop has
    // brought it up.
    ASSERT_TRUE(testing::waitUntil([&] { return (entry = report->findChild<TimecardEntryDialog*>()) != nullptr; }));
    entry->end()->clear();
    testing::tapInLoop(entry->findChild<QPushButton*>("timecardEntrySave"));
    ASSERT_TRUE(editing.given());
    ASSERT_EQ(s.rows.written.size(), 1u);
    EXPECT_EQ(s.rows.written[0]["data"]["data"][0]["end"], "");
  }
  {
    SCOPED_TRACE("cashier tip");
    testing::Answer<bool> editing(testing::ended(report->_editCashierTip(0)));
    TimecardTipDialog* pad = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (pad = report->findChild<TimecardTipDialog*>()) != nullptr; }));
    // 7, 5, 0 is 750 cents and is stored as "7.50".
    for (const char* key : {"7", "5", "0"}) pad->press(key);
    testing::tapInLoop(pad->findChild<QPushButton*>("timecardTipSave"));
    ASSERT_TRUE(editing.given());
    ASSERT_EQ(s.rows.written.size(), 2u);
    EXPECT_EQ(s.rows.written[1]["data"]["cashier_tip"], "7.50");
  }
}

TEST(TimecardRangeReport, Screenshots) {
  // Without this variable the test still builds, expands and grabs both views in each theme; only
  // the image files are left out.
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  for (const char* theme : {"modern", "dark"}) {
    TimecardRangeStation s;
    s.rows.rows = Json::array();
    const char* names[] = {"Ann Lee", "Bea Ng", "Cy Diaz"};
    for (int d = 0; d < 3; ++d)
      for (int e = 0; e < 3; ++e) {
        const QString day = QDate(2026, 3, 10).addDays(-d).toString("yyyy-MM-dd");
        const std::string in = (day + " 0" + QString::number(7 + e) + ":00:00").toStdString();
        // Bea's entry today has no end, so the picture shows an open day beside closed ones.
        const std::string outAt = d == 0 && e == 1 ? "" : (day + " 1" + QString::number(5 + e) + ":30:00").toStdString();
        Json row = TimecardRangeStation::row(("e" + std::to_string(e)).c_str(), day.toStdString().c_str(),
                                             Json::array({TimecardRangeStation::entry(in.c_str(), outAt.c_str(), names[e])}));
        row["data"]["cashier_tip"] = e == 0 ? "18.75" : "6.00";
        s.rows.rows.push_back(row);
      }
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    applyTheme(&host, data);
    ui::applyStyle(&host, ui::paletteFor(data));
    host.resize(900, 760);
    // The host owns the report and is declared after the station, so the report is gone before the
    // rows and store it points to.
    auto* report = new TimecardRangeReport(s.deps(), &host);
    layout->addWidget(report);
    host.show();
    // The list must be filled as well, since the report is not loading before its first load
    // either.
    ASSERT_TRUE(waitUntil([&] { return !report->loading() && !report->employees().empty(); }));
    // The first tap selects e1 and the second expands it, so the grab includes the detail.
    report->tapEmployee("e1");
    report->tapEmployee("e1");
    QTest::qWait(300);
    const QImage list = host.grab().toImage();
    // `rowsByDate` runs from the newest date and maps to an index into the loaded rows, which is
    // what the tip editor takes.
    auto tip = report->_editCashierTip(report->employees()[1].rowsByDate.begin()->second);
    TimecardTipDialog* pad = report->findChild<TimecardTipDialog*>();
    ASSERT_NE(pad, nullptr);
    applyTheme(pad, data);
    ui::applyStyle(pad, ui::paletteFor(data));
    QTest::qWait(100);
    const QImage padImage = pad->grab().toImage();
    // Rejecting the pad lets the suspended edit finish; it is waited for here, while the report
    // and the station still exist.
    pad->reject();
    QCoro::waitFor(std::move(tip));
    EXPECT_FALSE(list.isNull());
    if (out.isEmpty()) continue;
    QDir().mkpath(out);
    list.save(QDir(out).filePath(QStringLiteral("timecard_range_report_%1.png").arg(theme)));
    padImage.save(QDir(out).filePath(QStringLiteral("timecard_range_tip_pad_%1.png").arg(theme)));
  }
}

}  // namespace
}  // namespace kestrio::reports
