// One receipt print against the loopback printer: the images its marker lines ask for.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/apps/orders/page/qr_order_scanner.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/printer_test_support.h"
#include "app/services/receipts/receipt_printer.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;
using testing::waitFor;

QByteArray pngBase64() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out.toBase64();
}

const QByteArray kSignatureHeader("\x1D\x76\x30\x00\x48\x00\x96\x00", 8);

class ReceiptPrint : public ::testing::Test {
 protected:
  ReceiptPrinter printer() {
    ReceiptPrinter p({.ip = QStringLiteral("127.0.0.1"), .port = device.port(), .transport = &transport});
    p.setClock(QDateTime(QDate(2026, 3, 14), QTime(19, 5, 30)));
    return p;
  }
  QByteArray print(const Json& ticket, const Json& config) {
    ReceiptPrinter p = printer();
    const std::size_t before = device.prints().size();
    PrintResult result = awaitTask(p.printDefault(ticket, config));
    EXPECT_TRUE(result.ok()) << result.message();
    EXPECT_TRUE(waitFor([&] { return device.prints().size() == before + 1; }));
    return device.prints().empty() ? QByteArray() : device.prints().back();
  }
  IoPrinterTransport transport;
  LoopbackPrinter device;
};

TEST_F(ReceiptPrint, TheOrderQrCarriesTheNumberAndSplitThatTheScannerReads) {
  struct Case {
    Json seq;
    Json split;
    QString data;
  };
  for (const Case& c : {Case{12, 1, "12|1"}, Case{-1, nullptr, "-1"}, Case{"", nullptr, ""}}) {
    Json ticket = {{"daily_seq", c.seq}};
    if (!c.split.is_null()) ticket["split_idx"] = c.split;
    EXPECT_EQ(ReceiptPrinter::_buildOrderQrData(ticket), c.data);
    // An order not numbered yet (-1) opens nothing when its code is scanned.
    const std::int64_t seq = c.data.isEmpty() ? 0 : c.seq.get<std::int64_t>();
    if (!c.data.isEmpty())
      EXPECT_EQ(parseOrderQr(c.data), seq > 0 ? std::optional<std::int64_t>(seq) : std::nullopt) << c.data.toStdString();
  }
  // Not numbered by the backend yet: the station's own number, which the scanner takes.
  EXPECT_EQ(ReceiptPrinter::_buildOrderQrData(Json{{"daily_seq", -1}, {"local_seq", "L4-Kiosk 1"}}), "L4-Kiosk 1");
  EXPECT_EQ(parseLocalOrderQr("L4-Kiosk 1"), std::optional<QString>("L4-Kiosk 1"));
  EXPECT_EQ(ReceiptPrinter::_buildOrderQrData(Json{{"daily_seq", 15}, {"local_seq", "L4-Kiosk 1"}}), "15");
  ReceiptPrinter p = printer();
  const QByteArray qr = p.renderQrRaster("12|1").value();
  const QByteArray sent = print(Json{{"daily_seq", 12}, {"split_idx", 1}}, Json{{"order_qr", true}});
  EXPECT_TRUE(sent.endsWith("\n" + qr + p.feedAndCut()));
  EXPECT_FALSE(print(Json{{"split_idx", 1}}, Json{{"order_qr", true}}).contains(qr.left(8)));
}

TEST_F(ReceiptPrint, TheFirstCardSignatureStandsInForItsLineAndABadOneLeavesNoLine) {
  const Json pay = {{"method", "CREDIT"}, {"status", "APPROVED"}, {"gateway", "PAX"}, {"amount", 20},
                    {"ext_info", {{"signature", pngBase64().toStdString()}}}};
  Json ticket = {{"data", {{"pay", Json::array({pay})}}}};
  const QByteArray signed_ = print(ticket, Json::object());
  EXPECT_TRUE(signed_.contains(kSignatureHeader));
  EXPECT_FALSE(signed_.contains("[SIG]"));
  EXPECT_FALSE(signed_.contains("Signature: "));

  ticket["data"]["pay"][0]["ext_info"]["signature"] = "not base64 !!";
  const QByteArray unsigned_ = print(ticket, Json::object());
  EXPECT_FALSE(unsigned_.contains(kSignatureHeader));
  EXPECT_FALSE(unsigned_.contains("[SIG]"));
}

TEST_F(ReceiptPrint, TheDeliveryLabelAndTheCustomerQr) {
  ReceiptPrinter p = printer();
  const Json ticket = {{"source", "thirdparty"},
                       {"facts", {{"ext_info", {{"kh_provider", "KitchenHub"}, {"kh_number", "123456789"}}}}}};
  const QByteArray label = p.rasterInvertedLabel("KitchenHub - 456789").value();
  const QByteArray customer = p.renderQrRaster("https://example.test/review").value();
  const QByteArray sent = print(ticket, Json{{"cust_qr", "https://example.test/review"}});
  // The label line follows the header's size reset, which still goes out before it.
  EXPECT_TRUE(sent.contains(QByteArray("\x1B\x45\x00\x1D\x21\x00", 6) + label + "\n"));
  EXPECT_FALSE(sent.contains("[KHLABEL]"));
  EXPECT_TRUE(sent.contains("\n" + customer + "\n"));
  // Without a footer the customer QR is drawn but has no line to stand in for.
  EXPECT_FALSE(print(ticket, Json{{"cust_qr", "https://example.test/review"}, {"_skip_cust_footer", true}}).contains(customer));
}

// A guest's placing round carries its note twice: as the customer's note and as a NOTE
// line. The printer gets it once, on the two lines the guest typed, and no control byte of
// it: the job equals the one for the note typed without them.
TEST_F(ReceiptPrint, AGuestsNoteOfTwoLinesReachesThePrinterOnceOnTwoLinesWithoutItsControls) {
  auto ticketWith = [](const std::string& note) {
    return Json{{"kind", "pickup"},
                {"daily_seq", 8},
                {"data",
                 {{"customer", {{"name", "Gina"}, {"cust_msg", note}}},
                  {"details", Json::array({Json{{"name", "Spring Rolls"}, {"count", 1}, {"unit_price", "6.50"}},
                                           Json{{"name", note}, {"kind", "NOTE"}, {"count", 1}, {"unit_price", "0.00"}}})}}}};
  };
  const QByteArray sent = print(ticketWith("PEANUT ALLERGY\nno nuts \x1b" "d\x05 please\x7f"), Json::object());
  EXPECT_EQ(sent, print(ticketWith("PEANUT ALLERGY\nno nuts d please"), Json::object()));
  EXPECT_EQ(sent.count("PEANUT ALLERGY"), 1) << sent.toStdString();
  EXPECT_EQ(sent.count("no nuts"), 1) << sent.toStdString();
  const QList<QByteArray> lines = sent.split('\n');
  qsizetype at = -1;
  for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
    if (lines[i].endsWith("Note: PEANUT ALLERGY")) at = i;
  ASSERT_GE(at, 0) << sent.toStdString();
  EXPECT_EQ(lines.value(at + 1).trimmed(), "no nuts d please") << sent.toStdString();
  EXPECT_FALSE(lines[at].contains('?') || lines.value(at + 1).contains('?'));
}

}  // namespace
}  // namespace kestrio
