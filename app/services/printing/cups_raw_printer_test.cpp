/*
 * Sends raw jobs through a private CUPS scheduler and compares what the queue's backend printed,
 * both by direct call and through a printer object. A separate test uses a server that never
 * answers to check the time limit. All of them point CUPS at their server with cupsSetServer
 * before sending and reset it afterwards, since that setting outlasts a single call.
 */
#include "app/services/printing/cups_raw_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include "app/platform/await_task_for_test.h"
#include "app/services/printing/printer_base.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/private_cups_scheduler.h"

namespace kestrio {
namespace {

using testing::PrivateCupsScheduler;

// The scheduler hands the job to the queue's backend a moment after taking it.
QByteArray waitForPrinted(const PrivateCupsScheduler& cups, qsizetype size) {
  // After 20 seconds the bytes so far are returned, so a lost job shows up as a failed comparison.
  QElapsedTimer waited;
  waited.start();
  while (cups.printed().size() < size && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return cups.printed();
}

class CupsRawPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body, but TearDown still runs.
    if (!cups.problem().isEmpty()) GTEST_SKIP() << "No private CUPS scheduler: " << cups.problem().toStdString();
    cupsSetServer(cups.socketPath().toUtf8().constData());
  }
  void TearDown() override { cupsSetServer(nullptr); }
  PrivateCupsScheduler cups;
};

TEST_F(CupsRawPrinter, AJobReachesTheQueueByteForByte) {
  QByteArray job("\x1B\x40", 2);
  // Every byte value, zero included, shows that nothing on the way treats the job as text. The job
  // is 2 + 256 = 258 bytes long.
  for (int i = 0; i < 256; ++i) job.append(static_cast<char>(i));
  PrintResult sent = cups_raw_printer::sendRawToPrinter(QStringLiteral("kestrio-raw"), job);
  ASSERT_TRUE(sent.ok()) << sent.message();
  EXPECT_EQ(waitForPrinted(cups, job.size()), job);

  // Through a printer object that has only a printer name.
  IoPrinterTransport transport;
  PrinterBase drawer({.printerName = QStringLiteral("kestrio-raw"), .transport = &transport});
  ASSERT_TRUE(awaitTask(drawer.openDrawer()).ok());
  // The scheduler's output adds up over jobs, so 258 + 5 = 263 bytes are expected. The length is
  // given because the drawer command contains a zero byte.
  EXPECT_EQ(waitForPrinted(cups, job.size() + 5), job + QByteArray("\x1B\x70\x00\x19\xFA", 5));
}

TEST_F(CupsRawPrinter, AnUnknownQueueFailsAtOpenPrinter) {
  PrintResult sent = cups_raw_printer::sendRawToPrinter(QStringLiteral("no-such-queue"), QByteArray("x"));
  EXPECT_EQ(sent.outcome(), PrintOutcome::rejected);
  // 1030 is 0x0406, the IPP status for "not found", printed in decimal. rfind from position 0
  // returning 0 means the message starts with this text.
  EXPECT_EQ(sent.message().rfind("OpenPrinter failed: 1030", 0), 0u) << sent.message();

  IoPrinterTransport transport;
  PrinterBase printer({.printerName = QStringLiteral("no-such-queue"), .transport = &transport});
  ::testing::internal::CaptureStdout();
  PrintResult viaTransport = awaitTask(printer.sendRawText(QStringLiteral("x")));
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(viaTransport.ok());
  EXPECT_EQ(console.rfind("Printer send failed (win:no-such-queue): OpenPrinter failed: ", 0), 0u) << console;
}

// A print server that takes the connection and never answers must not hold up the
// program: the job fails as timed out while the event loop keeps running.
TEST(CupsRawPrinterStall, ASilentPrintServerTimesOutOffTheEventLoop) {
  // Connections are never read or answered, so a client connects and then waits.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // CUPS keeps this setting per thread; sendRawToPrinterOffLoop copies it into its worker.
  cupsSetServer(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()).toUtf8().constData());
  IoPrinterTransport transport;
  transport.progressTimeout = std::chrono::milliseconds(500);
  PrinterBase printer({.printerName = QStringLiteral("kestrio-raw"), .transport = &transport});
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
  tick.start(20);
  QElapsedTimer waited;
  waited.start();
  ::testing::internal::CaptureStdout();
  PrintResult sent = awaitTask(printer.sendRawText(QStringLiteral("x")));
  ::testing::internal::GetCapturedStdout();
  // There is no fixture here to reset the server, so the test does it before checking results.
  cupsSetServer(nullptr);
  EXPECT_EQ(sent.outcome(), PrintOutcome::timedOut) << sent.message();
  EXPECT_LT(waited.elapsed(), 5000);
  // A 20 ms timer could fire about 25 times in the 500 ms limit; asking for 10 leaves room for a
  // slow machine.
  EXPECT_GE(ticks, 10) << "the event loop stood still while the print server was silent";
  // The destination's queue moved on: the printer is free for the next job.
  EXPECT_FALSE(transport.busy(QStringLiteral("win:kestrio-raw")));
}

}  // namespace
}  // namespace kestrio
