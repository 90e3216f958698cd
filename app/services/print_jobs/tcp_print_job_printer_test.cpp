/*
 * Runs the printer class against a loopback printer on the same thread, then checks how station
 * printers are found in the settings document. Sending and receiving share one event loop, so the
 * tests must keep it running while they wait.
 */
#include "app/services/print_jobs/tcp_print_job_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/raw_ticket.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;

// Runs at most 500 rounds of events, so a condition that never holds fails the test instead of
// hanging it. The last check counts an answer that came in the final round.
bool waitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 500 && !condition(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

TEST(TcpPrintJobPrinter, SendsTheTicketBytesToThePrinter) {
  LoopbackPrinter printer;
  TcpPrintJobPrinter tcp([&](const QString&) { return PrinterAddress{QStringLiteral("127.0.0.1"), printer.port()}; });
  Json order = {{"daily_seq", 3}, {"data", {{"details", Json::array({Json{{"name", "Rice"}, {"count", 1}}})}}}};
  PrintResult result = awaitTask(tcp.print(QStringLiteral("kitchen"), order));
  ASSERT_TRUE(result.ok()) << result.message();
  // A successful send does not mean the loopback printer has stored the job, which it does on
  // disconnect. The assert also keeps front() off an empty vector.
  ASSERT_TRUE(waitFor([&] { return printer.prints().size() == 1; }));
  // Comparing with the builder's output checks the title chosen for "kitchen" and the transfer,
  // not the layout again.
  EXPECT_EQ(printer.prints().front(), orderTicketBytes(QStringLiteral("KITCHEN"), order));
}

TEST(TcpPrintJobPrinter, FailuresSayWhyNothingPrinted) {
  TcpPrintJobPrinter none([](const QString&) { return std::nullopt; });
  PrintResult missing = awaitTask(none.print(QStringLiteral("receipt"), Json::object()));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.outcome(), PrintOutcome::noPrinter);
  EXPECT_EQ(missing.message(), "No receipt printer configured on this station");

  // An address is found here, but nothing listens on it, so the outcome is unreachable rather than
  // noPrinter.
  const quint16 closed = LoopbackPrinter::closedPort();
  TcpPrintJobPrinter offline([&](const QString&) { return PrinterAddress{QStringLiteral("127.0.0.1"), closed}; });
  PrintResult refused = awaitTask(offline.print(QStringLiteral("receipt"), Json::object()));
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.outcome(), PrintOutcome::unreachable);
  EXPECT_NE(refused.message().find("unreachable"), std::string::npos) << refused.message();
}

TEST(TcpPrintJobPrinter, StationReceiptPrinterComesFromThePrintersDocument) {
  // Declared first so that it is destroyed last, after the session and the box that use the store
  // file.
  QTemporaryDir dir;
  auto box = LocalBox::openFile(dir.filePath("store.db"), "store");
  PrintersSettingsSession printers(box);
  Json doc = {{"data",
               {{"receipt",
                 {{"printers", Json::array({
                                   Json{{"name", "bar"}, {"printer", {{"ip", "10.0.0.5"}, {"port", 9101}}}},
                                   Json{{"name", "counter"}, {"printer", {{"ip", "10.0.0.6"}}}},
                               })}}}}}};
  ASSERT_TRUE(awaitTask(printers.load(doc, false)).ok());
  // Asking for "pack" still gives the receipt printer, since the resolver ignores the print type.
  auto bar = stationReceiptPrinter(printers, QStringLiteral("bar"))(QStringLiteral("pack"));
  ASSERT_TRUE(bar.has_value());
  EXPECT_EQ(bar->host, QStringLiteral("10.0.0.5"));
  EXPECT_EQ(bar->port, 9101);
  auto counter = stationReceiptPrinter(printers, QStringLiteral("counter"))(QStringLiteral("receipt"));
  ASSERT_TRUE(counter.has_value());
  // The counter entry has no port, so this is the default of PrinterAddress.
  EXPECT_EQ(counter->port, 9100);
  EXPECT_FALSE(stationReceiptPrinter(printers, QStringLiteral("patio"))(QStringLiteral("receipt")).has_value());
}

}  // namespace
}  // namespace kestrio
