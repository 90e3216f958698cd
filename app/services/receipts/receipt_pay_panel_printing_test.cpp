/*
 * Runs the pay panel printing through the real receipt service against a loopback device, so the
 * checks look at bytes that arrived. The fixture's context points at one settings session, and a
 * printer loaded by printerAt is therefore seen by the next call.
 */
#include "app/services/receipts/receipt_pay_panel_printing.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/printer_test_support.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;
using testing::waitFor;

// The pay panel's printing over the real receipt service and a loopback printer.
class ReceiptPayPanelPrintingTest : public ::testing::Test {
 protected:
  // The session is built on the box, so the box has to be open first.
  void SetUp() override {
    box = LocalBox::openFile(dir.filePath("store.db"), "store");
    printers = std::make_unique<PrintersSettingsSession>(box);
  }
  void printerAt(quint16 port) {
    const Json row = {{"name", "bar"}, {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}}};
    ASSERT_TRUE(awaitTask(printers->load(Json{{"data", {{"receipt", {{"printers", Json::array({row})}}}}}}, false)).ok());
  }
  ReceiptPrintContext context() {
    ReceiptPrintContext c;
    c.storeId = "store-1";
    c.station = QStringLiteral("bar");
    c.storeData = {{"name", "Kiko"}};
    c.printers = printers.get();
    c.transport = &transport;
    return c;
  }

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PrintersSettingsSession> printers;
  IoPrinterTransport transport;
  LoopbackPrinter device;
  StoreReceiptPrinting store{[this] { return context(); }};
  // Declared after store because it keeps a reference to it; members are destroyed in reverse
  // order, so store goes later.
  ReceiptPayPanelPrinting printing{store};
};

TEST_F(ReceiptPayPanelPrintingTest, TheDrawerKickReachesTheStationsReceiptPrinter) {
  printerAt(device.port());
  EXPECT_TRUE(awaitTask(printing.openDrawer()));
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  // The length is given because the third byte is zero: taken as a plain C string, the text would
  // end after two bytes.
  EXPECT_EQ(device.prints()[0], QByteArray("\x1B\x70\x00\x19\xFA", 5));

  const Json ticket = {{"uuid", "o-1"}, {"kind", "togo"}, {"daily_seq", 7},
                       {"data", {{"details", Json::array({Json{{"name", "Tea"}, {"count", 1}, {"unit_price", 2}}})}}}};
  EXPECT_TRUE(awaitTask(printing.printReceipt(ticket, Json::object())));
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 2; }));
  // The heading comes from the ticket's kind and daily_seq, here togo and 7.
  EXPECT_TRUE(device.prints()[1].contains("Togo # 7"));
}

// The failure as the pay panel sees it: the text of what the kick threw, or none.
QCoro::Task<std::optional<std::string>> kickFailure(PayPanelPrinting& printing) {
  try {
    co_await printing.openDrawer();
  } catch (const std::runtime_error& e) {
    // The text is copied out, since e is gone once the handler ends.
    co_return std::string(e.what());
  }
  // Reached for true and false alike; only a throw yields a text.
  co_return std::nullopt;
}

TEST_F(ReceiptPayPanelPrintingTest, NoPrinterIsFalseAndAFailedDeliveryThrowsItsReason) {
  // Nothing is loaded yet, so resolve finds neither address nor name and the noPrinter outcome
  // becomes false.
  EXPECT_FALSE(awaitTask(printing.openDrawer()));
  printerAt(LoopbackPrinter::closedPort());
  const std::optional<std::string> failure = awaitTask(kickFailure(printing));
  ASSERT_TRUE(failure.has_value()) << "a refused connection was reported as a kick";
  EXPECT_NE(failure->find("unreachable"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace kestrio
