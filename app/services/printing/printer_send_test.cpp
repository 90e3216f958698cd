#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTcpServer>

#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_base.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/printer_test_support.h"

namespace kestrio {
namespace {

using testing::chars;
using testing::raw;
using testing::waitFor;

using testing::LoopbackPrinter;

const QByteArray kInit = raw({0x1B, 0x40});

// Captures standard output for its lifetime; text() ends the capture once.
class ConsoleCapture {
 public:
  ConsoleCapture() { ::testing::internal::CaptureStdout(); }
  ~ConsoleCapture() { text(); }
  const std::string& text() {
    if (!done_) {
      text_ = ::testing::internal::GetCapturedStdout();
      done_ = true;
    }
    return text_;
  }

 private:
  bool done_ = false;
  std::string text_;
};

class PrinterSend : public ::testing::Test {
 protected:
  PrinterBase printerAt(quint16 port, int bottomMargin = 3) {
    return PrinterBase({.ip = QStringLiteral("127.0.0.1"), .port = port, .bottomMargin = bottomMargin,
                        .transport = &transport});
  }
  // The one job the loopback printer received.
  QByteArray received() {
    EXPECT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
    return device.prints().empty() ? QByteArray() : device.prints().front();
  }
  static QByteArray gb(const QString& text) { return *PrinterBase::_encodeGb18030Safe(text); }

  IoPrinterTransport transport;
  LoopbackPrinter device;
};

TEST_F(PrinterSend, PlainTextGoesInOnePiece) {
  PrinterBase p = printerAt(device.port());
  const QString text = p.boldOn() + QStringLiteral("Total 上\n") + p.boldOff() + QStringLiteral("[QR]\n[VOID] x");
  ASSERT_TRUE(awaitTask(p.sendRawText(text)).ok());
  EXPECT_EQ(received(), kInit + gb(text) + p.feedAndCut());
}

TEST_F(PrinterSend, EmojiLinesBecomeRastersInPlaceWithTheirCommandsFirst) {
  PrinterBase p = printerAt(device.port());
  const QString text = QStringLiteral("A\n\n") + p.boldOn() + QStringLiteral("Hi 😀") + p.boldOff() + "\nB\n";
  ASSERT_TRUE(awaitTask(p.sendRawText(text)).ok());
  const QByteArray emoji = p._rasterTextLine(QStringLiteral("Hi 😀"), 576).value();
  EXPECT_EQ(received(), kInit + "A\n\n" + raw({0x1B, 0x45, 0x01, 0x1B, 0x45, 0x00}) + emoji + "\nB\n\n" + p.feedAndCut());
}

TEST_F(PrinterSend, MarkerLinesTakeTheirImagesOrDisappear) {
  PrinterBase p = printerAt(device.port());
  const QByteArray qr = p.renderQrRaster(QStringLiteral("order")).value();
  const QByteArray label = p.rasterInvertedLabel(QStringLiteral("KH 9")).value();
  const QByteArray tail = raw({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF});
  const QString text = QStringLiteral("x\n  [QR]  \n[QR] x\n[TIPQR]\n[KHLABEL]\n[SIG]\n");
  ASSERT_TRUE(awaitTask(p.sendRawTextWithVoidRasterStrike(
                            text, {.qrRaster = qr, .khLabelRaster = label, .appendRaster = tail}))
                  .ok());
  EXPECT_EQ(received(), kInit + "x\n" + "\n" + qr + "\n" + "[QR] x\n" + label + "\n" + "[SIG]\n" + "\n" + "\n" + tail +
                            p.feedAndCut());
}

TEST_F(PrinterSend, AMarkerAfterLeftoverCommandsIsStillAMarker) {
  PrinterBase p = printerAt(device.port());
  const QByteArray qr = p.renderQrRaster(QStringLiteral("x")).value();
  const QString text = p.boldOff() + p.fontNormal() + QStringLiteral("[QR]\n") + p.boldOn() + "[SIG]";
  ASSERT_TRUE(awaitTask(p.sendRawTextWithSignatureRaster(text, QByteArray("S"), qr)).ok());
  EXPECT_EQ(received(), kInit + raw({0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00}) + "\n" + qr + "\n" + raw({0x1B, 0x45, 0x01}) +
                            "\nS\n" + p.feedAndCut());
}

TEST_F(PrinterSend, VoidLinesAreStruckOnlyByTheVoidOperation) {
  PrinterBase p = printerAt(device.port());
  const QString line = QStringLiteral("  1 [VOID] Soup              5.00");
  ASSERT_TRUE(awaitTask(p.sendRawTextWithVoidRasterStrike(p.boldOn() + line + "\n[VOID]: kept", {.appendRaster = QByteArray()})).ok());
  const QByteArray struck = p._rasterTextStrikeThrough(line, 576).value();
  EXPECT_EQ(received(), kInit + raw({0x1B, 0x45, 0x01}) + struck + "\n[VOID]: kept\n" + p.feedAndCut());
}

TEST_F(PrinterSend, SignatureOperationPlacesTheSignatureAndPrintsVoidsAsText) {
  PrinterBase p = printerAt(device.port());
  const QByteArray sig = raw({0x1D, 0x76, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80});
  const QString text = QStringLiteral("[VOID] Tea 2.00\n [SIG] \n[QR]\nend");
  ASSERT_TRUE(awaitTask(p.sendRawTextWithSignatureRaster(text, sig, std::nullopt, {.appendRaster = QByteArray()})).ok());
  EXPECT_EQ(received(), kInit + "[VOID] Tea 2.00\n" + "\n" + sig + "\n" + "end\n" + "\n\n" + p.feedAndCut());
}

TEST_F(PrinterSend, DrawerKickIsFiveBytesAlone) {
  PrinterBase p = printerAt(device.port());
  ASSERT_TRUE(awaitTask(p.openDrawer()).ok());
  EXPECT_EQ(received(), raw({0x1B, 0x70, 0x00, 0x19, 0xFA}));

  PrinterBase nowhere({.ip = QString(), .printerName = QString(), .transport = &transport});
  PrintResult none = awaitTask(nowhere.openDrawer());
  EXPECT_EQ(none.outcome(), PrintOutcome::noPrinter);
  EXPECT_EQ(none.message(), "No printer configured (IP or name).");
}

TEST_F(PrinterSend, JobsForOnePrinterGoOutInOrderOneAtATime) {
  PrinterBase p = printerAt(device.port());
  std::vector<PrintResult> results;
  auto send = [&](QString text) -> QCoro::Task<> {
    QCoro::Task<PrintResult> sent = p.sendRawText(std::move(text));
    results.push_back(co_await std::move(sent));
  };
  auto first = send(QStringLiteral("first"));
  auto second = send(QStringLiteral("second"));
  EXPECT_TRUE(transport.busy(QStringLiteral("tcp:127.0.0.1:%1").arg(device.port())));
  ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
  EXPECT_TRUE(results[0].ok() && results[1].ok());
  ASSERT_EQ(device.prints().size(), 2u);
  EXPECT_EQ(device.prints()[0], kInit + "first" + p.feedAndCut());
  EXPECT_EQ(device.prints()[1], kInit + "second" + p.feedAndCut());
  EXPECT_FALSE(transport.busy(QStringLiteral("tcp:127.0.0.1:%1").arg(device.port())));
}

TEST_F(PrinterSend, AStalledPrinterTimesOutWhileAnotherPortPrintsAlongside) {
  // Accepts connections and never reads them, so a large job stops moving.
  QTcpServer stalled;
  ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost, 0));
  stalled.pauseAccepting();
  transport.progressTimeout = std::chrono::milliseconds(400);
  PrinterBase hung = printerAt(stalled.serverPort());
  PrinterBase other = printerAt(device.port());

  std::optional<PrintResult> big, queued, beside;
  auto run = [](PrinterBase& printer, QString text, std::optional<PrintResult>& out) -> QCoro::Task<> {
    QCoro::Task<PrintResult> sent = printer.sendRawText(std::move(text));
    out.emplace(co_await std::move(sent));
  };
  // Checked after the capture ends: a failure message would go to the capture too.
  ConsoleCapture capture;
  auto t1 = run(hung, QString(32 << 20, QLatin1Char('x')), big);
  auto t2 = run(hung, QStringLiteral("after"), queued);
  auto t3 = run(other, QStringLiteral("beside"), beside);
  const bool besideDone = waitFor([&] { return beside.has_value(); });
  const bool bigDoneBeforeBeside = big.has_value();
  const bool allDone = waitFor([&] { return big.has_value() && queued.has_value(); });
  const std::string console = capture.text();
  ASSERT_TRUE(besideDone && allDone) << console;
  EXPECT_TRUE(beside->ok()) << beside->message();
  EXPECT_FALSE(bigDoneBeforeBeside);
  EXPECT_EQ(big->outcome(), PrintOutcome::timedOut) << big->message();
  EXPECT_TRUE(queued->ok()) << queued->message();
  EXPECT_NE(console.find(QStringLiteral("Printer send timeout (tcp:127.0.0.1:%1): ").arg(stalled.serverPort()).toStdString()),
            std::string::npos)
      << console;
}

TEST_F(PrinterSend, ARefusedConnectionIsReportedAndWrittenToTheConsole) {
  const quint16 closed = LoopbackPrinter::closedPort();
  PrinterBase p = printerAt(closed);
  ConsoleCapture capture;
  PrintResult result = awaitTask(p.sendRawText(QStringLiteral("lost")));
  const std::string console = capture.text();
  EXPECT_EQ(result.outcome(), PrintOutcome::unreachable);
  EXPECT_EQ(console.rfind(QStringLiteral("Printer socket error (tcp:127.0.0.1:%1): ").arg(closed).toStdString(), 0), 0u)
      << console;
}

// A refused connection answers when the socket is refused, not at the end of the connect
// limit: with a limit of an hour the job still comes back, as unreachable.
TEST_F(PrinterSend, ARefusedConnectionAnswersAtOnceWhateverTheLimit) {
  transport.connectTimeout = std::chrono::hours(1);
  PrinterBase p = printerAt(LoopbackPrinter::closedPort());
  ConsoleCapture capture;
  const PrintResult result = awaitTask(p.sendRawText(QStringLiteral("lost")));
  EXPECT_EQ(result.outcome(), PrintOutcome::unreachable);
  EXPECT_NE(result.message().find("refused"), std::string::npos) << result.message();
}

// A port no socket has is not cut to 16 bits: the job would go to the wrapped port.
TEST_F(PrinterSend, APortOutsideTheRangeIsRefusedNotWrapped) {
  for (const int port : {device.port() + 65536, -(65536 - device.port()), 0}) {
    PrinterBase p({.ip = QStringLiteral("127.0.0.1"), .port = port, .transport = &transport});
    ConsoleCapture capture;
    PrintResult result = awaitTask(p.sendRawText(QStringLiteral("lost")));
    const std::string console = capture.text();
    EXPECT_EQ(result.outcome(), PrintOutcome::unreachable) << port;
    EXPECT_EQ(console.rfind(QStringLiteral("Printer socket error (tcp:127.0.0.1:%1): ").arg(port).toStdString(), 0), 0u)
        << console;
  }
  // The printer on the wrapped port got nothing before the next right job.
  PrinterBase right = printerAt(device.port());
  ASSERT_TRUE(awaitTask(right.sendRawText(QStringLiteral("kept"))).ok());
  EXPECT_TRUE(received().contains("kept"));
}

}  // namespace
}  // namespace kestrio
