/*
 * Runs the receipt print service against a printers session in a temporary store, a loopback
 * printer and a queue that merely records its jobs. A test loads a printers document, builds the
 * context of one station and then looks at one of two ends: the bytes at the device or the jobs in
 * the recorder. A network row leads to the device, a USB row naming another station leads to the
 * recorder. Two tests also play the executing station, handing a job to the job printer under that
 * station's context. Settings are loaded before the print, since the context reaches them through
 * a pointer to the session.
 */
#include "app/services/receipts/receipt_print_service.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/receipts/receipt_print_job_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/services/printing/test/printer_test_support.h"

namespace kestrio {
namespace {

using testing::chars;
using testing::raw;
using testing::waitFor;

using testing::LoopbackPrinter;

// The four arguments of one call to the remote print queue, in the order of its signature, so the
// aggregate push in the fixture depends on the field order.
struct QueuedJob {
  Json order;
  QString type;
  QString station;
  Json extra;
};

class ReceiptPrintServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box = LocalBox::openFile(dir.filePath("store.db"), "store");
    printers = std::make_unique<PrintersSettingsSession>(box);
  }
  void loadPrinters(const Json& data) { ASSERT_TRUE(awaitTask(printers->load(Json{{"data", data}}, false)).ok()); }
  // The context borrows the session and the transport from the fixture, so it must not outlive the
  // test. It leaves receiptIp empty: a test that wants the fallback address sets it itself or
  // loads a receipt_ip.
  ReceiptPrintContext context(const QString& station) {
    ReceiptPrintContext c;
    c.storeId = "store-1";
    c.station = station;
    c.storeData = {{"name", "Kiko"}};
    c.printers = printers.get();
    c.transport = &transport;
    // The job is recorded before the answer is given, so a refused job (queueAnswer false) lands
    // in queued as well.
    c.queue = [this](Json order, QString type, QString target, Json extra) -> QCoro::Task<bool> {
      queued.push_back({std::move(order), std::move(type), std::move(target), std::move(extra)});
      co_return queueAnswer;
    };
    return c;
  }
  Json networkRow(const QString& station, const QString& ip, quint16 port) {
    return {{"name", station.toStdString()},
            {"printer", {{"type", "network"}, {"ip", ip.toStdString()}, {"port", port}}}};
  }

  // Members are destroyed in reverse order: the folder is declared first so that it is removed
  // last, after the fixture has let go of the session and the box whose file lies in it.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<PrintersSettingsSession> printers;
  IoPrinterTransport transport;
  LoopbackPrinter device;
  std::vector<QueuedJob> queued;
  bool queueAnswer = true;
  const Json order = {{"uuid", "o-1"}, {"kind", "togo"}, {"daily_seq", 12},
                      {"data", {{"details", Json::array({Json{{"name", "Tea"}, {"count", 1}, {"unit_price", 2}}})}}}};
};

// The session is there but holds no row for "bar", and receiptIp is empty, so neither source gives
// a printer. The print tells this by its own outcome, the drawer by its message.
TEST_F(ReceiptPrintServiceTest, NoRowAndNoFallbackAddressPrintsNothing) {
  loadPrinters(Json::object());
  EXPECT_FALSE(ReceiptPrintService::resolve(context("bar")).has_value());
  PrintResult result = awaitTask(ReceiptPrintService::printReceipt(context("bar"), order));
  EXPECT_EQ(result.outcome(), PrintOutcome::noPrinter);
  EXPECT_EQ(awaitTask(ReceiptPrintService::openDrawer(context("bar"))).message(), "No receipt printer configured");
}

TEST_F(ReceiptPrintServiceTest, TheFallbackAddressWithoutAPrintersSession) {
  ReceiptPrintContext c = context("bar");
  c.printers = nullptr;
  c.receiptIp = "10.0.0.9";
  const auto resolved = ReceiptPrintService::resolve(c);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->printer.ip(), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(resolved->printer.port(), 9100);
  QStringList keys;
  for (const auto& [key, value] : resolved->config.items()) keys << QString::fromStdString(key);
  // Comparing lists pins the order of the keys as well as their names. It also shows that without
  // a session no _pool_entry and no layout defaults are added.
  EXPECT_EQ(keys, (QStringList{"store", "fees", "station_id", "store_id", "lan2_code"}));
}

TEST_F(ReceiptPrintServiceTest, ARowPrintsTheReceiptWithTheStoredLayoutAndMargin) {
  struct Case {
    Json margin;
    int expected;
  };
  // A fraction is cut, not rounded (6.9 gives 6), a numeric text is read as its number ("7" gives
  // 7), and a text that is no number falls back to 5.
  for (const Case c : {Case{6.9, 6}, Case{"7", 7}, Case{"x", 5}}) {
    // The row has an empty ip, so the address must come from receipt_ip while the row still
    // supplies the station's entry. Nothing is sent in this loop, so port 9100 needs no listener.
    loadPrinters({{"receipt", {{"printers", Json::array({networkRow("bar", "", 9100)})}, {"settings", {{"bottom_margin", c.margin}}}}},
                  {"receipt_ip", "127.0.0.1"}});
    const auto resolved = ReceiptPrintService::resolve(context("bar"));
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->printer.bottomMargin(), c.expected) << c.margin.dump();
    EXPECT_EQ(resolved->printer.ip(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(resolved->config.at("kind_size"), 2);
    EXPECT_TRUE(resolved->config.contains("_pool_entry"));
  }
  loadPrinters({{"receipt", {{"printers", Json::array({networkRow("bar", "127.0.0.1", device.port())})}}}});
  ASSERT_TRUE(awaitTask(ReceiptPrintService::printReceipt(context("bar"), order, Json{{"cust_trailer", "Bye"}})).ok());
  // The loopback printer records a print on its own side of the connection, so the test waits for
  // the count before it reads the bytes.
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  const QByteArray sent = device.prints().front();
  EXPECT_TRUE(sent.startsWith("\x1B@"));
  EXPECT_TRUE(sent.contains("Togo # 12"));
  EXPECT_TRUE(sent.contains("Bye"));
  EXPECT_TRUE(sent.contains("[receipt-bar]"));

  ASSERT_TRUE(awaitTask(ReceiptPrintService::openDrawer(context("bar"))).ok());
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 2; }));
  // The length is given because the command holds a zero byte: without it the array would end
  // after the first two bytes.
  EXPECT_EQ(device.prints()[1], QByteArray("\x1B\x70\x00\x19\xFA", 5));
  EXPECT_TRUE(queued.empty());
}

TEST_F(ReceiptPrintServiceTest, AUsbPrinterOfAnotherStationGetsTheJobWithItsOverrides) {
  const Json usb = {{"name", "bar"}, {"printer", {{"type", "usb"}, {"usb_name", "Star"}, {"station", "kitchen-pc"}}}};
  loadPrinters({{"receipt", {{"printers", Json::array({usb})}}}});
  const Json overrides = {{"print_void_item", true}, {"void_overprint", true}};
  ASSERT_TRUE(awaitTask(ReceiptPrintService::printReceipt(context("bar"), order, overrides)).ok());
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].type, "receipt");
  EXPECT_EQ(queued[0].station, "kitchen-pc");
  EXPECT_EQ(queued[0].order, order);
  // The overrides travel apart from the order, under their own key, so the station that prints can
  // merge them into its own configuration.
  EXPECT_EQ(queued[0].extra, (Json{{"receipt_copy", "receipt"}, {"overrides", overrides}}));
  EXPECT_TRUE(device.prints().empty());

  // With the queue refusing, the print has to fail as a whole: a job that was not queued must not
  // pass for a printed receipt.
  queueAnswer = false;
  EXPECT_FALSE(awaitTask(ReceiptPrintService::printReceipt(context("bar"), order)).ok());
  // Overrides can move the decision: the rule reads the merged configuration.
  EXPECT_FALSE(ReceiptPrintService::_remoteUsbStation(Json{{"_pool_entry", {{"type", "usb"}, {"station", "bar"}}}},
                                                     context("bar")));
  // A USB entry that names no station counts as local, like the one above that names the asking
  // station itself.
  EXPECT_FALSE(ReceiptPrintService::_remoteUsbStation(Json{{"_pool_entry", {{"type", "usb"}}}}, context("bar")));
}

TEST_F(ReceiptPrintServiceTest, TheExecutingStationPrintsAQueuedReceiptWithItsOverrides) {
  loadPrinters({{"receipt", {{"printers", Json::array({networkRow("kitchen-pc", "127.0.0.1", device.port())})}}}});
  Json voided = order;
  voided["data"]["details"][0]["status"] = "VOID";
  // The second argument is null, so this receipt has to go through the service with the context
  // given here and cannot be passed on to another printer.
  ReceiptPrintJobPrinter executing([this] { return context("kitchen-pc"); }, nullptr);
  const Json job = {{"print_type", "receipt"}, {"order", voided}, {"receipt_copy", "receipt"},
                    {"overrides", {{"print_void_item", true}}}};
  ASSERT_TRUE(awaitTask(executing.print("receipt", voided, job)).ok());
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  // The void line is struck: a raster block stands where its text would be.
  EXPECT_FALSE(device.prints()[0].contains("[VOID] Tea"));
  EXPECT_TRUE(device.prints()[0].contains(QByteArray("\x1D\x76\x30\x00", 4)));
}

TEST_F(ReceiptPrintServiceTest, ACardCopyQueuedForAnotherStationStaysACardCopy) {
  const Json usb = {{"name", "bar"}, {"printer", {{"type", "usb"}, {"usb_name", "Star"}, {"station", "kitchen-pc"}}}};
  loadPrinters({{"receipt", {{"printers", Json::array({usb, networkRow("kitchen-pc", "127.0.0.1", device.port())})}}}});
  Json paid = order;
  paid["data"]["pay"] = Json::array({Json{{"method", "CREDIT"}, {"status", "APPROVED"}, {"amount", 2}, {"trans_id", "T-9"}}});
  ASSERT_TRUE(awaitTask(ReceiptPrintService::printMerchantCopy(context("bar"), paid, QStringLiteral("T-9"), true)).ok());
  ASSERT_EQ(queued.size(), 1u);
  // The payload names the copy, the payment and the number switch. Without receipt_copy the
  // executing station could not tell a card slip from the full receipt, as the print type is
  // "receipt" for both.
  EXPECT_EQ(queued[0].extra, (Json{{"receipt_copy", "merchant"}, {"payment_id", "T-9"}, {"show_daily_seq", true}}));
  EXPECT_TRUE(device.prints().empty());

  // Builds the job as the executing station takes it: the queued payload at the top level, with
  // the print type and the order added beside it.
  Json job = queued[0].extra;
  job["print_type"] = "receipt";
  job["order"] = paid;
  ReceiptPrintJobPrinter executing([this] { return context("kitchen-pc"); }, nullptr);
  ASSERT_TRUE(awaitTask(executing.print("receipt", paid, job)).ok());
  ASSERT_TRUE(waitFor([&] { return device.prints().size() == 1; }));
  EXPECT_TRUE(device.prints()[0].contains("MERCHANT COPY"));
  EXPECT_TRUE(device.prints()[0].contains("#12"));
  // The slip shows the number as "#12", while the full receipt's title reads "Togo # 12", so the
  // two checks together tell the slip from a receipt.
  EXPECT_FALSE(device.prints()[0].contains("Togo # 12"));

  // No card payment with that id: nothing to print.
  EXPECT_FALSE(awaitTask(ReceiptPrintService::printCustomerCopy(context("kitchen-pc"), paid, QStringLiteral("other"))).ok());
}

}  // namespace
}  // namespace kestrio
