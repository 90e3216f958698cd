/*
 * Checks report printing from the choice of printer to the bytes that arrive. Each case or test
 * that needs a store builds a fresh ReportPrintStore, sets its station, server or printers
 * document, and then calls the report functions on its context. The layout functions are checked
 * on their own with plain text, while the last two tests run printReport whole, against a loopback
 * printer and against a closed port. Times come from one fixed moment so that the printed text can
 * be compared exactly.
 */
#include "app/services/reports/report_print.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio::reports {
namespace {

// The seconds are a single digit, so the expected 12:00:05 also covers zero padding.
const QDateTime kReportPrintNow(QDate(2026, 3, 10), QTime(12, 0, 5));

// A loaded store in a temporary folder, with a named store document and two users. It starts with
// no printers set by the test, so each test states its own.
struct ReportPrintStore {
  ReportPrintStore() {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    context->documents().store().set_curr({"data"}, Json{{"name", "Kiko"}, {"phone", "555-0100"}});
    // "ann" has both names and prints as Ann Lee; "bare" has none, so its own key is what the
    // footer shows.
    context->documents().users().set_curr(
        {"data"}, Json{{"ann", {{"kind", "EMPLOYEE"}, {"first_name", "Ann"}, {"last_name", "Lee"}}},
                       {"bare", {{"kind", "EMPLOYEE"}}}});
  }
  // Replaces the whole data of the printers document, so nothing from an earlier call remains.
  void printers(Json data) { context->documents().printers().set_curr({"data"}, std::move(data)); }
  // One receipt row: "name" holds the station the row belongs to, and "printer" its address and
  // port.
  static Json row(const char* station, Json printer) { return Json{{"name", station}, {"printer", std::move(printer)}}; }

  // The folder and backend are declared before the context because members are destroyed in
  // reverse order: the context, built on both, goes first.
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
};

// One line of the target table: the station and printers document going in, the address and port
// expected out. An unset station means the store has none.
struct TargetCase {
  const char* name;
  std::optional<const char*> station;
  Json printers;
  ReportStationLookup lookup;
  const char* ip;
  int port;
};

// Covers the order of the address sources, and that address and port are settled separately: a row
// can lend its port to receipt_ip, and an empty address still comes with port 9100.
TEST(ReportPrint, PrinterTargetTable) {
  // Both rows belong to c1 and differ in address and port, so taking the wrong one, or mixing the
  // two, shows up.
  const Json two = Json::array({ReportPrintStore::row("c1", {{"ip", "10.0.0.1"}, {"port", 9100}}),
                                ReportPrintStore::row("c1", {{"ip", "10.0.0.2"}, {"port", 9200}})});
  const TargetCase cases[] = {
      {"first of two rows", "c1", {{"receipt", {{"printers", two}}}}, ReportStationLookup::station1WhenNone,
       "10.0.0.1", 9100},
      {"port as text", "c1", {{"receipt", {{"printers", {ReportPrintStore::row("c1", {{"ip", "h"}, {"port", "9101"}})}}}}},
       ReportStationLookup::station1WhenNone, "h", 9101},
      {"unreadable port", "c1", {{"receipt", {{"printers", {ReportPrintStore::row("c1", {{"ip", "h"}, {"port", "x"}})}}}}},
       ReportStationLookup::station1WhenNone, "h", 9100},
      {"row without ip uses receipt_ip and the row's port", "c1",
       {{"receipt_ip", "10.9.9.9"}, {"receipt", {{"printers", {ReportPrintStore::row("c1", {{"port", 9300}})}}}}},
       ReportStationLookup::station1WhenNone, "10.9.9.9", 9300},
      {"empty ip is no printer", "c1",
       {{"receipt_ip", "10.9.9.9"}, {"receipt", {{"printers", {ReportPrintStore::row("c1", {{"ip", ""}})}}}}},
       ReportStationLookup::station1WhenNone, "", 9100},
      {"no printer at all", "c1", Json::object(), ReportStationLookup::station1WhenNone, "", 9100},
      {"another station's row", "c2", {{"receipt", {{"printers", two}}}}, ReportStationLookup::station1WhenNone, "",
       9100},
      {"no station reads station1", std::nullopt,
       {{"receipt", {{"printers", {ReportPrintStore::row("station1", {{"ip", "s1"}})}}}}},
       ReportStationLookup::station1WhenNone, "s1", 9100},
      {"no lookup: receipt_ip only", "c1", {{"receipt_ip", "10.9.9.9"}, {"receipt", {{"printers", two}}}},
       ReportStationLookup::none, "10.9.9.9", 9100},
  };
  // A new store for each case keeps the station and printers of one from reaching the next.
  for (const auto& c : cases) {
    ReportPrintStore store;
    (void)awaitTask(store.context->setStation(c.station ? std::optional<QString>(*c.station) : std::nullopt));
    store.printers(c.printers);
    const auto target = reportPrinterTarget(*store.context, c.lookup);
    EXPECT_EQ(target.ip, c.ip) << c.name;
    EXPECT_EQ(target.port, c.port) << c.name;
  }
}

// The current server wins over the pinned one, and an empty current server counts as none. A user
// without names is shown by key, and Unknown is left for when neither server is set.
TEST(ReportPrint, FooterNamesTheOperator) {
  const struct {
    const char* name;
    std::optional<const char*> server;
    const char* cashier;
    // Defaults to none so that the cases without a pinned server can leave it out.
    std::optional<const char*> pinned = std::nullopt;
  } cases[] = {{"no server", std::nullopt, "Unknown"},
               {"named", "ann", "Ann Lee"},
               {"no names", "bare", "bare"},
               {"no server, pinned", std::nullopt, "Ann Lee", "ann"},
               {"empty server, pinned", "", "Ann Lee", "ann"},
               {"current before pinned", "bare", "bare", "ann"}};
  for (const auto& c : cases) {
    ReportPrintStore store;
    (void)awaitTask(store.context->setServer(c.server ? std::optional<QString>(*c.server) : std::nullopt));
    if (c.pinned) (void)awaitTask(store.context->setPinnedServer(QString::fromLatin1(*c.pinned)));
    // No information lines and no body: only the frame is built, which is enough to hold the
    // footer.
    const QString text =
        buildReportText(ReportPrintContext::fromStoreContext(*store.context, kReportPrintNow), "X", {}, {});
    // The line end is part of the match, so a longer name that merely begins with the expected one
    // fails.
    EXPECT_TRUE(text.contains(QStringLiteral("Cashier: %1\n").arg(c.cashier))) << c.name << text.toStdString();
  }
}

// Tries labels that fit exactly, are too long and are too short, then a section heading, and last
// the centring of single lines.
TEST(ReportPrint, RowsEndInColumnFortyEight) {
  const QString value = QStringLiteral("$12.50");  // 6 long: labels get 40 columns
  const QString exact(40, QLatin1Char('L'));
  // 43 characters, so the last three must be cut to keep the value in place.
  const QString longer = exact + QStringLiteral("XYZ");
  const QString text = reportRowsText({{exact, value}, {longer, value}, {"Short", value}, {"< POS >", {}, true}});
  const QStringList lines = text.split(QLatin1Char('\n'));
  EXPECT_EQ(lines[0], exact + "  " + value);
  EXPECT_EQ(lines[1], exact + "  " + value);
  EXPECT_EQ(lines[2], QStringLiteral("Short").leftJustified(40) + "  " + value);
  // Ordinary rows carry no printer commands, so their character count is their printed width.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].size(), 48) << i;
  // A heading takes three lines: an empty one, the bold label, and the rule, which begins with the
  // command that ends bold.
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], QString::fromLatin1("\x1B\x45\x01") + "< POS >");
  EXPECT_EQ(lines[5], QString::fromLatin1("\x1B\x45") + QChar(0) + QString(48, '-'));
  EXPECT_EQ(reportInfoLine(QString(48, 'i')), QString(48, 'i') + "\n");
  // (48 - 47) / 2 is 0 in whole numbers, so a single spare column adds no space in front.
  EXPECT_EQ(reportInfoLine(QString(47, 'i')), QString(47, 'i') + "\n");
  // (48 - 20) / 2 = 14 spaces in front, and none added behind.
  EXPECT_EQ(reportInfoLine(QString(20, 'i')), QString(14, ' ') + QString(20, 'i') + "\n");
}

// Runs the whole path over a real local connection and compares the received job with text written
// out by hand, so a change in any command, space or line end of the report shows.
TEST(ReportPrint, DailySummaryBytesOnTheLoopbackPrinter) {
  ReportPrintStore store;
  (void)awaitTask(store.context->setStation(QStringLiteral("c1")));
  (void)awaitTask(store.context->setServer(QStringLiteral("ann")));
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  store.printers({{"receipt", {{"printers", {ReportPrintStore::row("c1", {{"ip", "127.0.0.1"}, {"port", printer.port()}})}}}}});
  const std::vector<SummaryRow> rows{{"< SUMMARY >", {}, true}, {"Credit", "$20.00"}, {"Cash", "$10.00"}};
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Summary sent to printer");
  // Replaces the system clock, which makes the "Printed:" line predictable.
  request.now = [] { return kReportPrintNow; };
  const QString message = QCoro::waitFor(printReport(
      *store.context,
      [&](const ReportPrintContext& c) {
        return buildReportText(c, QStringLiteral("DAILY SUMMARY"), {QStringLiteral("Report Date: 2026-03-10")},
                               reportRowsText(rows));
      },
      request));
  EXPECT_EQ(message, "Summary sent to printer");
  // back() needs at least one recorded print, so the test waits for the job to be there.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !printer.prints().empty(); }));
  const QByteArray job = printer.prints().back();
  // ESC @ resets the printer. These two bytes come before the report text, hence the mid(2) below.
  ASSERT_TRUE(job.startsWith("\x1b@"));
  // The heading is taken from the printer class itself, so this test pins only what the report
  // adds around it.
  const QString header = ReceiptPrinter().buildStoreHeader(Json{{"name", "Kiko"}, {"phone", "555-0100"}});
  // The literals are split before E because E is a hex digit and would otherwise be read as part
  // of the \x1b escape. The title gets (24 - 13) / 2 = 5 spaces and the date line (48 - 23) / 2 =
  // 12.
  const QString expected =
      header + QString("\x1d!\x11\x1b" "E\x01") + "     DAILY SUMMARY\n" + QString("\x1b" "E") + QChar(0) +
      QString("\x1d!") + QChar(0) + "\n" + QString(12, ' ') + "Report Date: 2026-03-10\n" + QString(48, '=') + "\n" +
      "\n" + QString("\x1b" "E\x01") + "< SUMMARY >\n" + QString("\x1b" "E") + QChar(0) + QString(48, '-') + "\n" +
      QStringLiteral("Credit").leftJustified(40) + "  $20.00\n" + QStringLiteral("Cash").leftJustified(40) +
      "  $10.00\n" + "\n" + QString(48, '=') + "\n\n" + "Cashier: Ann Lee\n" + "Station: c1\n" +
      "Printed: 2026-03-10 12:00:05\n\n\n";
  // Latin-1 turns each byte into one character, so the commands can be compared as text. Only the
  // start is compared, which leaves open what the printer class sends after the report.
  EXPECT_TRUE(QString::fromLatin1(job.mid(2)).startsWith(expected)) << QString::fromLatin1(job.mid(2)).toStdString();
}

// The two ways to get no print-out give different messages: a configured printer that cannot be
// reached, and no printer at all.
TEST(ReportPrint, UnreachablePrinterSaysPrintFailed) {
  ReportPrintStore store;
  (void)awaitTask(store.context->setStation(QStringLiteral("c1")));
  store.printers({{"receipt",
                   {{"printers", {ReportPrintStore::row("c1", {{"ip", "127.0.0.1"},
                                                              {"port", testing::LoopbackPrinter::closedPort()}})}}}}});
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Summary sent to printer");
  const QString message =
      QCoro::waitFor(printReport(*store.context, [](const ReportPrintContext&) { return QStringLiteral("x\n"); }, request));
  // Only the prefix is fixed, as the rest is the error text of the failed send.
  EXPECT_TRUE(message.startsWith("Print failed: ")) << message.toStdString();
  // With neither a row nor a receipt_ip left, printReport answers before it calls the build
  // function.
  store.printers(Json::object());
  EXPECT_EQ(QCoro::waitFor(printReport(*store.context, [](const ReportPrintContext&) { return QString(); }, request)),
            "No receipt printer configured");
}

}  // namespace
}  // namespace kestrio::reports
