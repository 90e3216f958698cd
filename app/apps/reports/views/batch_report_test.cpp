// The batch close report over the simulated terminal behind the terminal bridge, and
// its history dialog over scripted answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/ecr/test/pax_bridge.h"
#include "app/apps/reports/report_page.h"
#include "app/apps/reports/views/batch_report.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

using terminal::SimulatedTerminalLibrary;
using testing::waitUntil;

// Every test declares its station before the report or dialog, so it is destroyed after them. The
// callbacks handed out by deps() capture this object and must not outlive it.
struct BatchReportStation : testing::PaxBridge {
  // The store is loaded and its station set before a test writes any documents. Both tasks are
  // awaited here, so a test body starts from a settled context.
  BatchReportStation() {
    // Built in the body because it opens its file inside dir and takes backend by reference; both
    // members are constructed by then. The temporary directory gives each station an empty store
    // of its own.
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    (void)awaitTask(context->setStation(QStringLiteral("pos")));
  }
  // Replaces both documents whole, keyed by station id. An id in users with no entry in pax is a
  // station without an IP: with users pos and bar and only pos in pax, bar shows "No IP". Call it
  // before building the report.
  void stations(Json users, Json pax) {
    context->documents().users().set_curr({"data"}, std::move(users));
    context->documents().pax().set_curr({"data"}, std::move(pax));
  }
  // Leaves orders and recorder unset, so a start asks nothing about unsettled orders, and leaves
  // the printer unset too. Set clock before calling this, since it is copied here and a later
  // change would not reach the report.
  BatchReportDeps deps() {
    BatchReportDeps d;
    d.store = context.get();
    d.messenger = &messenger;
    d.tasks = &tasks;
    // Keeps the row and finishes without suspending, so rows fills in the order the run saves its
    // stations. The tests read that order back.
    d.insertRow = [this](Json row) -> QCoro::Task<std::optional<std::string>> {
      rows.push_back(std::move(row));
      co_return std::nullopt;
    };
    d.snack = [this](const QString& text, int) { snacks << text; };
    if (clock) d.clock = clock;
    return d;
  }
  static Json station() { return Json{{"kind", "STATION"}}; }

  // Declared first so that it is destroyed last: the directory has to be there for as long as the
  // context has its store file open. For the same reason backend stands before context.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  StoreTaskOwner tasks;
  std::vector<Json> rows;
  QStringList snacks;
  // Left empty, deps() passes no clock and the report falls back to the system clock.
  std::function<QDateTime()> clock;
};

// The reply of the terminal's batch close, over what the simulation answers.
struct BatchReply {
  // Unset and empty differ in all these fields. An unset code leaves the simulation's own answer,
  // while an empty string is sent as an empty code, which the run must treat as a failure.
  std::optional<std::u16string> code;
  std::optional<std::u16string> hostCode, hostMessage;
  // Whole cents as text: "12345" is logged as $123.45.
  std::optional<std::u16string> credit, debit;
};

// Turns the set fields into properties of the simulated batchClose reply. It has to run before the
// batch starts, because the reply is read when the terminal answers.
void scriptReply(BatchReportStation& s, const BatchReply& reply) {
  SimulatedTerminalLibrary::MemberScript script;
  if (reply.code) script.properties.emplace_back("responseCode", terminal::ComText(*reply.code));
  // One given host field is enough to create the object, and the other is then sent as empty text.
  // The terminal thus answers with both properties present.
  if (reply.hostCode || reply.hostMessage) {
    auto host = s.library.makeObject("POSLinkSemiIntegration.Batch.HostInformationResponse");
    host->set("hostResponseCode", terminal::ComText(reply.hostCode.value_or(u"")));
    host->set("hostResponseMessage", terminal::ComText(reply.hostMessage.value_or(u"")));
    script.properties.emplace_back("hostInformation", std::shared_ptr<terminal::LibraryObject>(host));
  }
  // A missing amount goes out as "0", which the run saves as null. A credit of "12345" alone gives
  // credit_amount "123.45" and debit_amount null.
  if (reply.credit || reply.debit) {
    auto amount = s.library.makeObject("POSLinkSemiIntegration.Batch.TotalAmount");
    amount->set("creditAmount", terminal::ComText(reply.credit.value_or(u"0")));
    amount->set("debitAmount", terminal::ComText(reply.debit.value_or(u"0")));
    script.properties.emplace_back("totalAmount", std::shared_ptr<terminal::LibraryObject>(amount));
  }
  s.library.setMemberScript("batch", "batchClose", script);
}

// Waits for both ends of a run: the report's flag is down and the store's task owner has nothing
// left. Either one alone could hold while the other is still busy. Call it only after a start,
// since an idle report satisfies it at once, and only while the report exists. It returns false
// when the time runs out.
bool batchReportDone(BatchReport& report, BatchReportStation& s) {
  return waitUntil([&] { return !report.batch().isBatching() && s.tasks.running() == 0; }, 8000);
}

// Each case gets a new station and report, so no log, selection or row carries over. Documents and
// terminal script are set first, then the report opens and selects, then the run goes through the
// real start button. The log and the saved rows are compared only once the run is over.
TEST(BatchReport, RunsTheSelectedStationsAndSavesOneRowEach) {
  const Json withIp{{"ip", "127.0.0.1"}};
  struct Case {
    const char* name;
    Json users;
    Json pax;
    // Toggling an id that the opening selection already holds would deselect it, so list only ids
    // that are not selected yet.
    std::vector<std::string> alsoSelect;  // toggled after the opening selection
    bool everyStation = false;            // Select All rather than those with an IP
    std::optional<BatchReply> reply;
    std::function<void(BatchReportStation&)> script;
    std::vector<std::string> order;     // station ids of the rows, in order
    // Each piece is searched for after the end of the one before, so their order in this list
    // matters. logLacks is searched over the whole log.
    std::vector<QString> logHas;        // in the log, in this order
    std::vector<QString> logLacks;
    // Only the fields named here are compared; an empty object checks none of them.
    Json data;                          // fields of the first row's data
  };
  // Success depends on the code's text, not its number: "00", "000000" and "001234" begin with 00
  // and succeed, "0" and "" fail, and "100023" succeeds under its own label. Stations sort without
  // regard to case, giving a, B, C where byte order would give B, C, a. An amount can be logged
  // and still saved as null: -500 cents prints $-5.00, but only positive amounts are stored.
  const Case cases[] = {
      {"stations run in the list's order", Json{{"B", BatchReportStation::station()}, {"a", BatchReportStation::station()},
                                                {"C", BatchReportStation::station()}},
       Json{{"B", withIp}, {"a", withIp}, {"C", withIp}}, {}, false, std::nullopt, {}, {"a", "B", "C"},
       {"Selected stations: 3\n\n--- Station: a [", "--- Station: B [", "--- Station: C ["}, {}, Json{{"success", true}}},
      {"a selected id missing from the list is not counted", Json{{"pos", BatchReportStation::station()}},
       Json{{"pos", withIp}}, {"gone"}, false, std::nullopt, {}, {"pos"}, {"Selected stations: 1\n"}, {"gone"}, Json::object()},
      {"a station without an IP is skipped with its row", Json{{"bar", BatchReportStation::station()}}, Json::object(), {},
       true, std::nullopt, {}, {"bar"}, {"  SKIPPED: No IP address configured\n\n=== Batch Close Complete ==="},
       {"Connecting"},
       Json{{"success", false}, {"error_message", "No IP address configured"}, {"port", "10009"}, {"ip", ""},
            {"response_code", nullptr}}},
      {"a terminal that is not reached", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       std::nullopt, [](BatchReportStation& s) { s.library.setReachesTerminal(false); }, {"pos"},
       {"  FAILED: Could not connect to terminal\n\n"}, {"executing batch close"},
       Json{{"success", false}, {"error_message", "Could not connect to terminal"}}},
      {"a link that cannot be set", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       std::nullopt, [](BatchReportStation& s) { s.library.setRegistered(false); }, {"pos"},
       {"  Connecting via TCP to 127.0.0.1:10009...\n  ERROR: "}, {"Handshake"}, Json{{"success", false}}},
      {"code 000000 succeeds", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u"000000"}, {}, {"pos"}, {"  Response: 000000 - ", "  SUCCESS\n"}, {},
       Json{{"success", true}, {"response_code", "000000"}, {"error_message", nullptr}}},
      {"code 00 succeeds", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u"00"}, {}, {"pos"}, {"  SUCCESS\n"}, {}, Json{{"success", true}}},
      {"a code beginning 00 succeeds", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u"001234"}, {}, {"pos"}, {"  SUCCESS\n"}, {}, Json{{"success", true}, {"response_code", "001234"}}},
      {"100023 succeeds with no transactions", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {},
       false, BatchReply{u"100023"}, {}, {"pos"}, {"  SUCCESS (No Transactions)\n"}, {}, Json{{"success", true}}},
      {"an empty code fails", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u""}, {}, {"pos"}, {"  Response:  - ", "  FAILED\n"}, {"SUCCESS"},
       Json{{"success", false}, {"response_code", ""}, {"error_message", nullptr}}},
      {"code 0 fails", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false, BatchReply{u"0"},
       {}, {"pos"}, {"  FAILED\n"}, {"SUCCESS"}, Json{{"success", false}}},
      {"credit and no debit", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u"000000", std::nullopt, std::nullopt, u"12345", u"0"}, {}, {"pos"},
       {"  Credit: $123.45, Debit: $0.00\n"}, {}, Json{{"credit_amount", "123.45"}, {"debit_amount", nullptr}}},
      {"no amounts, no amounts line", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {}, false,
       BatchReply{u"000000", std::nullopt, std::nullopt, u"0", u"0"}, {}, {"pos"}, {"  SUCCESS\n"}, {"Credit:"},
       Json{{"credit_amount", nullptr}, {"debit_amount", nullptr}}},
      {"a negative amount is shown and saved as null", Json{{"pos", BatchReportStation::station()}},
       Json{{"pos", withIp}}, {}, false, BatchReply{u"000000", std::nullopt, std::nullopt, u"-500", u"250"}, {}, {"pos"},
       {"  Credit: $-5.00, Debit: $2.50\n"}, {}, Json{{"credit_amount", nullptr}, {"debit_amount", "2.50"}}},
      {"a host message without a host code", Json{{"pos", BatchReportStation::station()}}, Json{{"pos", withIp}}, {},
       false, BatchReply{u"000000", u"", u"HOST BUSY"}, {}, {"pos"}, {"  SUCCESS\n"}, {"  Host: "},
       Json{{"host_code", nullptr}, {"host_message", "HOST BUSY"}}},
      {"a lower-case comm type goes over TCP, upper-cased", Json{{"pos", BatchReportStation::station()}},
       Json{{"pos", {{"ip", "127.0.0.1"}, {"comm_type", "usb"}}}}, {}, false, std::nullopt, {}, {"pos"},
       {"  Connecting via USB to 127.0.0.1:10009...\n"}, {}, Json{{"comm_type", "USB"}}},
      {"a port stored as a number", Json{{"pos", BatchReportStation::station()}},
       Json{{"pos", {{"ip", "127.0.0.1"}, {"port", 10009}}}}, {}, false, std::nullopt, {}, {"pos"},
       {"  Connecting via TCP to 127.0.0.1:10009...\n"}, {}, Json{{"port", "10009"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchReportStation s;
    s.stations(c.users, c.pax);
    if (c.reply) scriptReply(s, *c.reply);
    if (c.script) c.script(s);
    BatchReport report(QStringLiteral("s1"), s.deps(), {});
    report.show();
    // The opening selection arrives some time after show(), so it is waited for. In the
    // everyStation case no station has an IP and the selection would stay empty, so that case goes
    // straight on to _selectAll().
    ASSERT_TRUE(waitUntil([&] { return report.batch().selectedStations().size() > 0 || c.everyStation; }));
    if (c.everyStation) report._selectAll();
    // Runs after the opening selection is in place, so the extra ids add to it. "gone" enters the
    // selection this way, yet the run counts and logs one station.
    for (const std::string& id : c.alsoSelect) report._toggleStation(id);
    report.startButton()->click();
    ASSERT_TRUE(batchReportDone(report, s));
    const QString log = report.batch().log();
    // The pane must show the batch's log exactly, with nothing lost or added by the redraws during
    // the run.
    EXPECT_EQ(report.logPane()->toPlainText(), log);
    qsizetype at = 0;
    for (const QString& piece : c.logHas) {
      const qsizetype found = log.indexOf(piece, at);
      EXPECT_GE(found, 0) << piece.toStdString() << "\n" << log.toStdString();
      // Moves past the match so that the next piece must follow it. After a miss the position
      // stays, and the remaining pieces are still checked from the last hit.
      if (found >= 0) at = found + piece.size();
    }
    for (const QString& piece : c.logLacks) EXPECT_FALSE(log.contains(piece)) << piece.toStdString();
    std::vector<std::string> order;
    for (const Json& row : s.rows) order.push_back(row["station_id"].get<std::string>());
    EXPECT_EQ(order, c.order);
    // Stops here when nothing was saved, because the checks below index the first row.
    ASSERT_FALSE(s.rows.empty());
    EXPECT_EQ(s.rows[0]["store_id"], "s1");
    for (const auto& [key, value] : c.data.items()) EXPECT_EQ(s.rows[0]["data"][key], value) << key;
  }
}

// A run that crosses the start of the business day must not split its stations over two dates. The
// date is taken once, at the start, while the log goes on showing the actual time.
TEST(BatchReport, TheBusinessDateOfTheRunsStartServesEveryStation) {
  BatchReportStation s;
  s.context->documents().workflow().set_curr({"data"}, Json{{"day_start", "03:00"}});
  s.stations(Json{{"a", BatchReportStation::station()}, {"b", BatchReportStation::station()}},
             Json{{"a", {{"ip", "127.0.0.1"}}}, {"b", {{"ip", "127.0.0.1"}}}});
  // The run starts at 02:00; every later reading of the clock is past the day start.
  auto readings = std::make_shared<int>(0);
  // The counter is shared through a pointer because the clock is copied into the deps; every copy
  // must count the same readings. Reading zero gives 02:00 and each later one 03:30.
  s.clock = [readings] {
    return QDateTime(QDate(2026, 3, 10), (*readings)++ == 0 ? QTime(2, 0) : QTime(3, 30));
  };
  BatchReport report(QStringLiteral("s1"), s.deps(), {});
  report.show();
  ASSERT_TRUE(waitUntil([&] { return report.batch().selectedStations().size() == 2; }));
  *readings = 0;
  // The counter was set back just before this, since opening the report may already have read the
  // clock. The first reading of the run itself is therefore 02:00.
  report._startBatch();
  ASSERT_TRUE(batchReportDone(report, s));
  ASSERT_EQ(s.rows.size(), 2u);
  // 02:00 on March 10 lies before the 03:00 day start, so it belongs to March 9. The second
  // station is reached at 03:30, which taken alone would be March 10, and still gets March 9.
  for (const Json& row : s.rows) {
    EXPECT_EQ(row["y_m_d"], "2026-03-09");
    EXPECT_EQ(row["batch_date"], "2026-03-09");
  }
  // Shows that the clock had really passed the day start when b was reached; without this the
  // equal dates above would prove little.
  EXPECT_TRUE(report.batch().log().contains("--- Station: b [2026-03-10 03:30:00] ---"));
}

TEST(BatchReport, SelectionTableAndEmptyStart) {
  BatchReportStation s;
  // bar has no terminal entry at all, which must still give it a table row, with the default port
  // and no IP.
  s.stations(Json{{"pos", BatchReportStation::station()}, {"bar", BatchReportStation::station()}},
             Json{{"pos", {{"ip", "10.1.1.9"}, {"port", "9000"}}}});
  BatchReport report(QStringLiteral("s1"), s.deps(), {});
  report.show();
  // Opens with the stations that have an IP.
  ASSERT_TRUE(waitUntil([&] { return !report.batch().selectedStations().empty(); }));
  EXPECT_EQ(report.batch().selectedStations(), (std::set<std::string>{"pos"}));
  BatchStationModel* m = report.stationModel();
  ASSERT_EQ(m->rowCount(), 2);
  struct Cell {
    int row, column;
    QString text;
  };
  // bar comes first although pos is written first above. Its port is the default 10009, while pos
  // shows its own 9000. Column 0 has no text here; it carries the check state tested below.
  const Cell cells[] = {{0, 1, "bar"}, {0, 2, "-"}, {0, 3, "10009"}, {0, 4, "No IP"},
                        {1, 1, "pos"}, {1, 2, "10.1.1.9"}, {1, 3, "9000"}, {1, 4, "Ready"}};
  for (const Cell& c : cells) EXPECT_EQ(m->data(m->index(c.row, c.column), Qt::DisplayRole).toString(), c.text);
  EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  // Selects bar as well, which has no IP; only the opening selection leaves such stations out.
  report._selectAll();
  EXPECT_EQ(report.batch().selectedStations(), (std::set<std::string>{"bar", "pos"}));
  report._toggleStation("pos");
  EXPECT_EQ(report.batch().selectedStations(), (std::set<std::string>{"bar"}));
  report._deselectAll();
  // With nothing selected the start ends at once with a message, so the result is checked without
  // waiting and no row may be saved.
  report._startBatch();
  EXPECT_EQ(s.snacks, QStringList{"No stations selected"});
  EXPECT_TRUE(s.rows.empty());
  // The refused start wrote nothing to the log, so there is still nothing to print. The earlier
  // message stays in snacks, hence back().
  report._printBatchLog();
  EXPECT_EQ(s.snacks.back(), "No batch log to print");
}

// The run is owned by the store's task owner, not by the widget. Closing the report lets the
// station in progress finish and save its row, and stops the run before the next station.
TEST(BatchReport, ClosedWhileATerminalAnswersTheStationStillGetsItsRow) {
  BatchReportStation s;
  s.stations(Json{{"a", BatchReportStation::station()}, {"b", BatchReportStation::station()}},
             Json{{"a", {{"ip", "127.0.0.1"}}}, {"b", {{"ip", "127.0.0.1"}}}});
  // Held by pointer so the test can destroy the report in the middle of the run.
  auto report = std::make_unique<BatchReport>(QStringLiteral("s1"), s.deps(), BatchReport::Registration{});
  report->show();
  ASSERT_TRUE(waitUntil([&] { return report->batch().selectedStations().size() == 2; }));
  // Must come before the start: otherwise the terminal could answer a before the report is closed,
  // and the test would no longer cover a pending answer.
  s.library.holdAnswers();
  report->_startBatch();
  ASSERT_TRUE(s.library.waitForHeldCalls(1));
  // Read before the reset below, as the batch is reached through the report.
  const QString logAtClose = report->batch().log();
  EXPECT_TRUE(logAtClose.contains("--- Station: a ["));
  report.reset();
  s.library.releaseAnswers();
  // batchReportDone() needs a living report, so only the task owner is polled here.
  ASSERT_TRUE(waitUntil([&] { return s.tasks.running() == 0; }, 8000));
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0]["station_id"], "a");
  EXPECT_EQ(s.rows[0]["data"]["success"], true);
  // Counts the closes that reached the terminal. One saved row would not rule out that b was
  // closed as well and merely went unrecorded.
  int closes = 0;
  for (const std::string& e : s.library.events()) closes += e.starts_with("batchClose");
  EXPECT_EQ(closes, 1);
}

TEST(BatchReport, PrintableLogFramesAndCutsTheBody) {
  ReportPrintContext context;
  context.storeData = Json{{"store_name", "Kestrio Cafe"}};
  context.operatorName = QStringLiteral("Ann");
  context.station = QStringLiteral("pos");
  context.printTime = QStringLiteral("2026-03-10 09:05:01");
  // Longer than the 48 columns of the print-out, so 12 characters have to go.
  const QString piece60 = QString(60, QLatin1Char('x'));
  const QString out = BatchReport::_buildPrintableBatchLog(QStringLiteral("first\n") + piece60 + "\n", context);
  // The zero characters are added one by one because fromLatin1() on a C string stops at the first
  // zero byte. After the 48 x's come two line breaks with nothing between them, so the 12 cut
  // characters are dropped and not wrapped onto a line of their own.
  const QString framed = QString::fromLatin1("\x1D\x21\x11\x1B\x45\x01      BATCH CLOSE\n\x1B\x45") + QChar(0) +
                         QString::fromLatin1("\x1D\x21") + QChar(0) + "\n" + QString(48, '=') + "\nfirst\n" +
                         QString(48, 'x') + "\n\n";
  EXPECT_TRUE(out.contains(framed)) << out.toStdString();
  EXPECT_FALSE(out.contains(QString(49, 'x')));
  // The operator's name belongs below the body. indexOf() finds its first occurrence, so it may
  // not appear above either.
  EXPECT_TRUE(out.indexOf(framed) < out.indexOf(QStringLiteral("Ann")));
}

// ---- the history ----

struct BatchHistoryStation : BatchReportStation {
  // Fixes the clock at March 10, 15:00, which makes the dialog's opening date known. The loader
  // reads answer and failWith at the time of each call, so a test can change them between two
  // loads of the same dialog.
  BatchReportDeps historyDeps() {
    BatchReportDeps d = deps();
    d.clock = [] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); };
    d.loadResults = [this](std::string store, std::string ymd) -> QCoro::Task<BatchResultsAnswer> {
      asked.push_back(store + " " + ymd);
      BatchResultsAnswer a;
      // On a failure the rows stay the empty default even if answer still holds some, as a failed
      // request would bring none.
      if (failWith) a.error = *failWith;
      else a.rows = answer;
      co_return a;
    };
    return d;
  }
  Json answer = Json::array();
  std::optional<std::string> failWith;
  // One "store date" entry for each load, such as "s1 2026-03-10", noted before the answer is
  // made, so failed loads are listed too.
  std::vector<std::string> asked;
};

// Takes the station as a C string, so the case with a null station_id writes its row out in full.
Json historyRow(const char* station, const char* createdAt, Json data) {
  return Json{{"station_id", station}, {"created_at", createdAt}, {"data", std::move(data)}};
}

QString historyDetail(_BatchHistoryDialog& d, const char* label) {
  auto* value = d.findChild<QLabel*>(QStringLiteral("batchDetail_") + label);
  return value ? value->text() : QStringLiteral("<none>");
}

TEST(BatchHistory, ListsTheDatesResultsAndTellsAFailedLoad) {
  BatchHistoryStation s;
  s.answer = Json::array({historyRow("pos", "2026-03-10T14:05:09+00:00",
                                     Json{{"success", true}, {"batch_number", "7"}, {"response_message", "OK"}})});
  _BatchHistoryDialog dialog(QStringLiteral("s1"), s.historyDeps());
  dialog.show();
  // loading() is also false before the first load begins, so the recorded request is needed to
  // know that a load has taken place.
  ASSERT_TRUE(waitUntil([&] { return !s.asked.empty() && !dialog.loading(); }));
  EXPECT_EQ(s.asked, std::vector<std::string>{"s1 2026-03-10"});
  // Compares only the end of the text, leaving whatever the button shows before the date out of
  // the test.
  EXPECT_EQ(dialog.dateButton()->text().endsWith("Tue, Mar 10, 2026"), true) << dialog.dateButton()->text().toStdString();
  ASSERT_EQ(dialog.results().size(), 1u);
  EXPECT_EQ(dialog.findChildren<QPushButton*>(QStringLiteral("batchHistoryRow")).size(), 1);

  // A failed load under another date shows no rows of the earlier date (nor prints them) and says so.
  dialog.findChild<QPushButton*>(QStringLiteral("batchHistoryRow"))->click();
  s.failWith = "connection refused";
  // waitFor() runs the event loop until the load is over, so the state can be checked right after
  // it. The row picked before this gives the failed load a selection and a details panel to clear.
  QCoro::waitFor(dialog.setDate(QDate(2026, 3, 9)));
  EXPECT_EQ(s.asked.back(), "s1 2026-03-09");
  EXPECT_TRUE(dialog.dateButton()->text().endsWith("Mon, Mar 9, 2026"));
  EXPECT_TRUE(dialog.results().empty());
  EXPECT_EQ(dialog.detailsPanel(), nullptr);
  EXPECT_FALSE(dialog.loading());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the earlier list's widgets
  auto* failed = dialog.findChild<QLabel*>(QStringLiteral("batchHistoryEmpty"));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->text(), "Could not load the batch results: connection refused");

  // A date with no rows.
  s.failWith.reset();
  s.answer = Json::array();
  QCoro::waitFor(dialog.setDate(QDate(2026, 3, 8)));
  EXPECT_TRUE(dialog.results().empty());
  // The label of the failed load has the same object name as the one expected now. A widget given
  // to deleteLater() stays a child until its delete event is handled, so findChild() could
  // otherwise return the old text.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(dialog.findChild<QLabel*>(QStringLiteral("batchHistoryEmpty")), nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("batchHistoryEmpty"))->text(), "No batch results for this date");
  EXPECT_EQ(dialog.detailsPanel(), nullptr);
}

// Checks one row in three forms: the Message column, the details panel and the print-out. They
// treat missing fields differently, so each has its own expectation.
TEST(BatchHistory, RowsDetailsAndPrintOut) {
  struct Case {
    const char* name;
    Json row;
    QString message;                                    // the Message column
    std::vector<std::pair<const char*, QString>> shown;  // detail lines, "<none>" when absent
    QString errorBlock;                                 // empty: none
    std::vector<QString> printHas, printLacks;
  };
  // Empty and missing are not the same. An empty response_message still wins over the error "late"
  // in the Message column, while a row lacking the field shows its error. A missing debit has no
  // line in the panel but prints as $0 beside a credit of $12.50. An empty IP leaves ":10009", and
  // a row with null data has no IP line and prints as FAILED.
  const Case cases[] = {
      {"a skipped station",
       historyRow("bar", "2026-03-10T09:00:00", Json{{"success", false}, {"ip", ""}, {"port", "10009"},
                                                     {"comm_type", "TCP"}, {"error_message", "No IP address configured"}}),
       "No IP address configured",
       {{"IP", ":10009"}, {"Comm Type", "TCP"}, {"Credit", "<none>"}},
       "No IP address configured",
       {"--- Station: bar [09:00:00] ---\n  IP: :10009\n  FAILED\n  Error: No IP address configured\n"},
       {"Response:"}},
      {"an empty response message with an error message",
       historyRow("pos", "2026-03-10T10:00:00", Json{{"success", false}, {"response_code", "E1"},
                                                     {"response_message", ""}, {"error_message", "late"}}),
       "",
       {{"Response Code", "E1"}, {"Response", ""}},
       "late",
       {"  Response: E1 - \n"},
       {}},
      {"only a credit amount",
       historyRow("pos", "2026-03-10T11:00:00", Json{{"success", true}, {"credit_amount", "12.50"}}),
       "",
       {{"Credit", "$12.50"}, {"Debit", "<none>"}},
       "",
       {"  Credit: $12.50, Debit: $0\n  SUCCESS\n"},
       {"Error"}},
      {"a time with an offset shows the time as written",
       historyRow("pos", "2026-03-10T14:05:09+00:00", Json{{"success", true}, {"batch_number", "7"}}),
       "",
       {{"Time", "14:05:09"}, {"Batch #", "7"}},
       "",
       {"--- Station: pos [14:05:09] ---\n  Batch #: 7\n"},
       {}},
      {"a row without data", Json{{"station_id", nullptr}, {"created_at", "2026-03-10T12:00:00Z"}, {"data", nullptr}},
       "",
       {{"Station", ""}, {"Time", "12:00:00"}, {"IP", "<none>"}},
       "",
       {"--- Station:  [12:00:00] ---\n  FAILED\n"},
       {"IP:"}},
  };
  // Another zone on the station: the time of day must not move.
  qputenv("TZ", "America/New_York");
  // Converted to New York time, 14:05:09+00:00 would read 10:05:09 on that day, so any conversion
  // shows up as a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchHistoryStation s;
    s.answer = Json::array({c.row});
    _BatchHistoryDialog dialog(QStringLiteral("s1"), s.historyDeps());
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !s.asked.empty() && !dialog.loading(); }));
    EXPECT_EQ(_BatchHistoryDialog::messageOf(c.row), c.message);
    // The details panel is created only once a row is picked, so it is asserted before its labels
    // are read.
    dialog.findChild<QPushButton*>(QStringLiteral("batchHistoryRow"))->click();
    ASSERT_NE(dialog.detailsPanel(), nullptr);
    for (const auto& [label, value] : c.shown) EXPECT_EQ(historyDetail(dialog, label), value) << label;
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("batchDetailError"));
    // An absent error label counts as an empty text, which is how a case says that it expects no
    // error block.
    EXPECT_EQ(error ? error->text() : QString(), c.errorBlock);
    const QString text = _BatchHistoryDialog::resultText(c.row, QDate(2026, 3, 10));
    // The date in the heading is the one passed in; created_at supplies only the time in the
    // station line.
    EXPECT_TRUE(text.startsWith("=== Batch Result ===\nDate: 2026-03-10\n\n--- Station: "));
    for (const QString& piece : c.printHas) EXPECT_TRUE(text.contains(piece)) << text.toStdString();
    for (const QString& piece : c.printLacks) EXPECT_FALSE(text.contains(piece)) << text.toStdString();
  }
  // The environment is shared by the whole process, so the zone is removed again before other
  // tests run.
  qunsetenv("TZ");
}


// Goes through the page's own buttons to show that the actions registered by the report reach it.
// Here messages go to the page's snack bar, not to a test list.
TEST(BatchReport, TheReportsPageOffersItsHistoryAndPrintActions) {
  BatchReportStation s;
  s.stations(Json{{"pos", BatchReportStation::station()}}, Json{{"pos", {{"ip", "127.0.0.1"}}}});
  ReportsPageDeps deps;
  deps.store = s.context.get();
  ReportsPage page(QStringLiteral("s1"), std::move(deps), [] {});
  page.resize(900, 700);
  page.show();
  // Looks the tab up by its key, so the report can change places in the table without breaking the
  // test.
  std::size_t batchIndex = 0;
  while (std::string(kReportKeys[batchIndex].key) != "batch") ++batchIndex;
  QCoro::waitFor(page._selectTab(static_cast<int>(batchIndex)));
  ASSERT_NE(qobject_cast<BatchReport*>(page.detail()), nullptr);
  // Selecting the tab does not mean the actions are usable yet, so both buttons have to be present
  // and enabled first. Print stands before Batch History, the reverse of the order in which
  // Registration passes them.
  ASSERT_TRUE(waitUntil([&] {
    const auto buttons = page.actionButtons();
    return buttons.size() == 2 && buttons[0]->isEnabled() && buttons[1]->isEnabled();
  }));
  EXPECT_EQ(page.actionButtons()[0]->toolTip(), "Print");
  EXPECT_EQ(page.actionButtons()[1]->toolTip(), "Batch History");
  page.actionButtons()[0]->click();
  ASSERT_TRUE(waitUntil([&] { return page.snacks()->current() == "No batch log to print"; }));
  page.actionButtons()[1]->click();
  // Searched from the window, and directly after the click: opening the modal dialog does not
  // block the caller.
  auto* history = page.window()->findChild<_BatchHistoryDialog*>();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->size(), QSize(900, 600));
  history->close();
}

// Draws the running, finished and history views in two themes. The images are always made and
// checked, but written only when the directory variable is set, so an ordinary run leaves no
// files.
TEST(BatchReport, Screenshots) {
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  for (const char* theme : {"modern", "dark"}) {
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    // The theme is part of the file name, as in batch_history_dark.png, so the second pass does
    // not overwrite the first.
    auto save = [&](QWidget& w, const char* name) {
      const QImage image = w.grab().toImage();
      EXPECT_FALSE(image.isNull());
      if (out.isEmpty()) return;
      QDir().mkpath(out);
      image.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(QString::fromLatin1(name), theme)));
    };
    {
      BatchReportStation s;
      // Bar has no IP and stays unselected, so the picture shows both kinds of row and the wait
      // below expects two selected stations, not three.
      s.stations(Json{{"Bar", BatchReportStation::station()}, {"Counter", BatchReportStation::station()},
                      {"Patio", BatchReportStation::station()}},
                 Json{{"Counter", {{"ip", "127.0.0.1"}}}, {"Patio", {{"ip", "127.0.0.1"}, {"comm_type", "http"}}}});
      scriptReply(s, BatchReply{u"000000", u"00", u"APPROVED", u"48215", u"1250"});
      QWidget host;
      auto* layout = new QVBoxLayout(&host);
      layout->setContentsMargins(0, 0, 0, 0);
      applyTheme(&host, data);
      ui::applyStyle(&host, ui::paletteFor(data));
      host.resize(900, 680);
      // Owned by host, which is declared after the station and so takes the report down before the
      // objects its callbacks use.
      auto* report = new BatchReport(QStringLiteral("s1"), s.deps(), {}, &host);
      layout->addWidget(report);
      host.show();
      ASSERT_TRUE(waitUntil([&] { return report->batch().selectedStations().size() == 2; }));
      // Holding the answer keeps the run at its first terminal long enough to be drawn in
      // progress.
      s.library.holdAnswers();
      report->_startBatch();
      ASSERT_TRUE(s.library.waitForHeldCalls(1));
      // Lets the event loop handle pending layout and painting before the picture is taken.
      QTest::qWait(200);
      save(host, "batch_report_running");
      s.library.releaseAnswers();
      ASSERT_TRUE(batchReportDone(*report, s));
      QTest::qWait(200);
      save(host, "batch_report_done");
    }
    {
      BatchHistoryStation s;
      s.answer = Json::array(
          {historyRow("Counter", "2026-03-10T23:41:07+00:00",
                      Json{{"success", true}, {"ip", "192.168.1.40"}, {"port", "10009"}, {"comm_type", "TCP"},
                           {"response_code", "000000"}, {"response_message", "OK"}, {"host_code", "00"},
                           {"host_message", "APPROVED"}, {"batch_number", "118"}, {"credit_amount", "482.15"},
                           {"debit_amount", "12.50"}}),
           historyRow("Bar", "2026-03-10T23:41:09+00:00",
                      Json{{"success", false}, {"ip", ""}, {"port", "10009"}, {"comm_type", "TCP"},
                           {"error_message", "No IP address configured"}}),
           historyRow("Patio", "2026-03-10T23:41:30+00:00",
                      Json{{"success", false}, {"ip", "192.168.1.41"}, {"port", "10009"}, {"comm_type", "HTTP"},
                           {"error_message", "Could not connect to terminal"}})});
      QWidget host;
      applyTheme(&host, data);
      ui::applyStyle(&host, ui::paletteFor(data));
      // Lives on the stack with host as parent, so it must be declared after host. It is then
      // destroyed first and leaves the parent's child list, and host does not try to delete it.
      _BatchHistoryDialog dialog(QStringLiteral("s1"), s.historyDeps(), &host);
      applyTheme(&dialog, data);
      ui::applyStyle(&dialog, ui::paletteFor(data));
      dialog.show();
      ASSERT_TRUE(waitUntil([&] { return !s.asked.empty() && !dialog.loading(); }));
      // Picks the first row so that the details panel is in the picture; that row has every field
      // filled, host lines and both amounts included.
      dialog.select(0);
      QTest::qWait(200);
      save(dialog, "batch_history");
    }
  }
}

}  // namespace
}  // namespace kestrio::reports
