/*
 * Checks the text of card slips by building small ticket and payment Json values, laying them out
 * with ReceiptPrinter and looking for exact lines in the result. A payment from sale() goes into
 * ticketWith(), and slip() turns the ticket into merchant records and then into one string. Whole
 * layouts go through expectGolden, single rules through contains and count. The last test also
 * builds a full receipt, which appends a slip.
 */
#include <gtest/gtest.h>

#include "app/services/receipts/receipt_printer.h"
#include "app/services/receipts/test/golden_text.h"

namespace kestrio {
namespace {

using R = ReceiptPrinter;
using testing::expectGolden;

// extra is merged over the defaults at the top level only: a new status replaces APPROVED, but a
// passed ext_info would replace the whole nested object.
Json sale(double amount, Json extra = Json::object()) {
  Json pay = {{"method", "CREDIT"}, {"status", "APPROVED"}, {"action", "SALE"}, {"amount", amount},
              {"card_type", "VISA"}, {"last4", "4242"}, {"trans_id", "T-1"}, {"entry_mode", "CHIP"},
              {"created_at", "2026-03-14 18:30"}, {"gateway", "PAX"}, {"ext_info", {{"approval_code", "A1B2"}}}};
  pay.update(extra);
  return pay;
}

Json ticketWith(Json pays, double tax = 0) {
  return {{"daily_seq", 105},
          {"facts", {{"customer_name", "Ana"}}},
          {"data", {{"order", {{"tax", {{"total", tax}}}}}, {"pay", std::move(pays)}}}};
}

Json slipConfig() {
  return {{"store", {{"name", "Kiko"}, {"phone", "555"}}}, {"tip1", 15}, {"tip2", 18}, {"tip3", 20}};
}

// Both record flags are true here, so a declined payment gets a slip too; the customer copy below
// passes false for both and loses it.
QString slip(const Json& ticket, const Json& config, R::SlipOptions options = {}) {
  ReceiptPrinter p;
  return p._buildMerchantSlipFromRecords(R::_merchantRecordsFromPayments(ticket, true, true), config,
                                         R::_orderTax(ticket), options);
}

TEST(CardSlips, SaleWithoutTipGetsEntryLinesAndSuggestions) {
  const QString text = slip(ticketWith(Json::array({sale(20)})), slipConfig());
  expectGolden("card_slip_sale_20", text);
  // The entry line fills 48 columns: 3 for Tip, 25 spaces, 2 for the space and dollar sign, 18
  // underscores.
  EXPECT_TRUE(text.contains("Tip" + QString(25, ' ') + " $" + QString(18, '_') + "\n"));
  // Each suggestion is centred: box, space and 28 characters of text take 30 of 48 columns,
  // leaving 9 on the left. The ESC E bold switches around the box take no width.
  for (const char* row : {"15%  Tip $3.00  Total $23.00", "18%  Tip $3.60  Total $23.60", "20%  Tip $4.00  Total $24.00"})
    EXPECT_TRUE(text.contains(QString(9, ' ') + QChar(0x1B) + "E" + QChar(1) + QStringLiteral("□") + QChar(0x1B) + "E" +
                              QChar(0) + " " + row + "\n"))
        << row;
  EXPECT_TRUE(text.contains("Signature: " + QString(26, '_')));
  EXPECT_TRUE(text.contains("I agree to pay the above amount!"));
  EXPECT_TRUE(text.contains("MERCHANT COPY"));
  Json config = slipConfig();
  config["tip_include_tax"] = true;
  // With tax included the base is 20 + 2, so 15% gives 3.30. Total is still the charged 20 plus
  // that tip, without the tax.
  EXPECT_TRUE(slip(ticketWith(Json::array({sale(20)}), 2), config).contains("15%  Tip $3.30  Total $23.30"));
}

TEST(CardSlips, BannersClosingLinesAndPaidTips) {
  struct Case {
    const char* name;
    Json pay;
    const char* banner;
    const char* closing;
    bool signatureLine;
  };
  // The void action is in lower case and the return in upper case, and both must bring up their
  // banner. A refund keeps the signature line but drops the sentence agreeing to pay.
  const Case cases[] = {
      {"declined", sale(20, {{"status", "DECLINED"}}), "** DECLINED **", nullptr, false},
      {"voided flag", sale(20, {{"voided", true}}), "** VOID **", "Transaction voided.", false},
      {"void action", sale(20, {{"action", "void"}}), "** VOID **", "Transaction voided.", false},
      {"return", sale(20, {{"action", "RETURN"}}), "** REFUND **", "Refund processed.", true},
  };
  for (const Case& c : cases) {
    const QString text = slip(ticketWith(Json::array({c.pay})), slipConfig());
    EXPECT_TRUE(text.contains(c.banner)) << c.name;
    EXPECT_EQ(text.contains("Signature: "), c.signatureLine) << c.name;
    for (const char* closing : {"Transaction voided.", "Refund processed.", "I agree to pay the above amount!"})
      EXPECT_EQ(text.contains(closing), c.closing && QString(c.closing) == closing) << c.name << " " << closing;
  }
  expectGolden("card_slip_refund", slip(ticketWith(Json::array({sale(20, {{"action", "RETURN"}})})), slipConfig()));
  // A tip already on the payment, here given as text, is added to the amount: 20 + 3.00 = 23.00.
  // The tip row again fills 48 columns (3 + 40 + 5), and the suggestions vanish.
  const QString tipped = slip(ticketWith(Json::array({sale(20, {{"tip", "3.00"}})})), slipConfig());
  EXPECT_TRUE(tipped.contains("Tip" + QString(40, ' ') + "$3.00\n"));
  EXPECT_TRUE(tipped.contains(QString(QChar(0x1B)) + "E" + QChar(1) + "Total" + QString(37, ' ') + "$23.00\n"));
  EXPECT_FALSE(tipped.contains(QStringLiteral("□")));
  EXPECT_TRUE(slip(ticketWith(Json::array({sale(-12.5)})), slipConfig()).contains("-$12.50\n"));
}

TEST(CardSlips, DailyNumberCopiesAndTheAppendedBlock) {
  R::SlipOptions numbered;
  numbered.showDailySeq = true;
  EXPECT_TRUE(slip(ticketWith(Json::array({sale(20)})), slipConfig(), numbered).contains("#105"));
  Json unnumbered = ticketWith(Json::array({sale(20)}));
  // A negative daily number is not printed, even with showDailySeq on.
  unnumbered["daily_seq"] = -1;
  EXPECT_FALSE(slip(unnumbered, slipConfig(), numbered).contains("#-1"));

  const Json two = ticketWith(Json::array({sale(20), sale(5, {{"status", "DECLINED"}})}));
  const QString both = slip(two, slipConfig());
  EXPECT_EQ(both.count("MERCHANT COPY"), 2);
  EXPECT_TRUE(both.contains("\n\n" + QString(48, '=') + "\n"));

  ReceiptPrinter p;
  R::SlipOptions customer;
  customer.copyLabel = "CUSTOMER COPY";
  Json config = slipConfig();
  config["cust_qr"] = "https://example.test";
  const QString copy = p._buildMerchantSlipFromRecords(R::_merchantRecordsFromPayments(two, false, false), config, 0, customer);
  expectGolden("card_slip_customer_copy", copy);
  EXPECT_EQ(copy.count("CUSTOMER COPY"), 1);
  EXPECT_FALSE(copy.contains("DECLINED"));
  EXPECT_TRUE(copy.endsWith("Thank You Very Much!\n\n[QR]\n\n\n"));

  // The receipt appends its PAX card payments only; gw_kind stands in for a missing gateway.
  Json pax = sale(20, {{"gw_kind", "pax"}});
  // sale() sets gateway and its merge cannot take a key away, so it is erased here to make gw_kind
  // decide.
  pax.erase("gateway");
  Json ticket = ticketWith(Json::array({pax, sale(9, {{"gateway", "codepay"}})}));
  ticket["kind"] = "togo";
  ReceiptPrinter receipt;
  // A fixed clock keeps the golden text from depending on the time of the run.
  receipt.setClock(QDateTime(QDate(2026, 3, 14), QTime(18, 30, 5)));
  const QString text = receipt._buildReceipt(ticket, slipConfig());
  expectGolden("receipt_with_appended_slip", text);
  EXPECT_EQ(text.count("MERCHANT COPY"), 1);
  EXPECT_TRUE(text.contains(QString(48, '=') + "\n\nDate/Time"));
  EXPECT_FALSE(text.contains("$9.00\n" + QString(20, ' ')));
  EXPECT_EQ(text.count("Amount"), 1);
  Json skip = slipConfig();
  skip["_skip_appended_merchant"] = true;
  EXPECT_FALSE(receipt._buildReceipt(ticket, skip).contains("MERCHANT COPY"));
}

}  // namespace
}  // namespace kestrio
