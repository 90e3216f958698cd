// The receipt a guest gets from the backend and the one a station sends of the same order
// read the same, line for line, as a PDF reader extracts them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/domain/orders/test/order_fixture.h"
#include "app/services/receipts/pdf_receipt_service.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/test/pdf_reader.h"
#include "app/utils/money.h"
#include "backend/gateway/guest_receipt.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

// A card order of a store, a guest and dishes named in three scripts, with a tip, under
// the card surcharge; `paid` of what the card price asks is paid by card.
Json cardOrder(double share) {
  OrderFixture f("pickup");
  f.top("daily_seq", 41)
      .top("uuid", "0b7f8c1e-5a0e-4c55-9d2a-7a1d2f0c0a41")
      .top("server_name", "Minh")
      .order("enable_cd", true)
      .order("cd_rate_v", 0.04)
      .order("cd_fee_text", "Card Fee")
      .customer("name", "김민수")
      .customer("phone", "7025550100")
      .customer("cust_msg", "Ít cay")
      .line(12.50, "0.00", 1, {{"name", "Phở bò"}})
      .modifier(1.25, {{"name", "Thêm trứng"}})
      .line(9.00, "0.00", 2, {{"name", "和食 bento"}})
      .charge("grat", "tip", "$", 3.00);
  f.top("data", [&] {
    Json data = f.json()["data"];
    data["store"] = {
        {"phone", "7025550199"}, {"addr1", "12 Main St"}, {"city", "Reno"}, {"state", "NV"}, {"zip", "89501"}};
    return data;
  }());
  const Json quoted = f.priced();
  const double credit = std::stod(quoted["data"]["order"]["pay_by_credit"].get<std::string>());
  const double cd = std::stod(quoted["data"]["order"]["cd_dollar"].get<std::string>());
  const double amount = std::round(credit * share * 100) / 100;
  f.payment("CREDIT", amount, {{"last4", "1111"}, {"cd", moneyText(std::round(cd * share * 100) / 100)}});
  return f.priced();
}

TEST(GuestReceipt, ReadsAsTheStationsReceiptOfTheSameOrder) {
  const struct {
    const char* name;
    double share;  // of the card price
  } cases[] = {{"paid in full by card", 1.0}, {"partly paid by card", 0.5}};
  const QDateTime now(QDate(2026, 3, 14), QTime(19, 5, 30));
  for (const auto& c : cases) {
    const Json order = cardOrder(c.share);
    // The station's copy, as its e-mail and text receipts lay it out for the open store.
    ReceiptPrintContext context;
    context.storeId = "a3a3c6b4-0c1d-4a53-a0a8-2b6c43b1d001";
    context.station = "bar";
    context.storeData = {{"name", "和食 Kiko"}};
    const QStringList station =
        testing::pdfLines(PdfReceiptService::generateReceipt(PdfReceiptService::buildConfig(context), order, now));
    const QStringList backend = testing::pdfLines(gateway::guestReceiptPdf(order, "和食 Kiko", now));
    ASSERT_FALSE(station.isEmpty()) << c.name << ": pdftotext reads the station's receipt";
    EXPECT_EQ(station.join(u'\n').toStdString(), backend.join(u'\n').toStdString()) << c.name;
    // Both say what the order's data says of its payment, its tip, its surcharge and its names.
    const QString all = backend.join(u'|');
    for (const char* text :
         {"和食 Kiko", "김민수", "Phở bò", "Thêm trứng", "Gratuity $3.00", "Paid $", "incl. Card Fee $"})
      EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << c.name << ": " << text << " in " << all.toStdString();
    EXPECT_EQ(all.contains(QStringLiteral("Amount Due $")), c.share < 1) << c.name << ": " << all.toStdString();
  }
}

// A guest's online charge holds the order's tip inside its amount, a station's card sale
// beside it: both print what the card paid for the food, the tip, and what was charged.
TEST(GuestReceipt, ACardPaymentsTipIsPrintedOnceWhereverTheRecordKeepsIt) {
  const struct {
    const char* name;
    const char* kind;
    double amount;
  } cases[] = {{"a station's card sale", "", 9.43},
               {"a guest's card charge", "magensa_manual", 11.43},
               {"a guest's hosted checkout", "codepay_hosted", 11.43}};
  const QDateTime now(QDate(2026, 3, 14), QTime(19, 5, 30));
  for (const auto& c : cases) {
    OrderFixture f("pickup");
    f.top("daily_seq", 7).line(9.43, "0.00", 1, {{"name", "Pho"}});
    // A guest's tip is the order's gratuity, which its charge pays with the food.
    if (*c.kind) f.charge("grat", "tip", "$", 2.00);
    Json extra = {{"tip", "2.00"}, {"last4", "1111"}};
    if (*c.kind) extra["kind"] = c.kind;
    f.payment("CREDIT", c.amount, extra);
    const QString all = testing::pdfLines(gateway::guestReceiptPdf(f.priced(), "Kiko", now)).join(u'|');
    for (const char* text : {"CREDIT $9.43", "+ Tip $2.00", "= Total $11.43"})
      EXPECT_TRUE(all.contains(QString::fromLatin1(text))) << c.name << ": " << text << " in " << all.toStdString();
  }
}

// A guest's note is the order's customer note and, with the round it came with, a NOTE
// line: both copies print it once, on the lines the guest typed, without its controls.
TEST(GuestReceipt, ANoteTypedOnTwoLinesPrintsOnceOnTwoLines) {
  const std::string note = "PEANUT ALLERGY\nno nuts in the \x1bsauce please";
  OrderFixture f("pickup");
  f.top("daily_seq", 8)
      .customer("cust_msg", note)
      .line(6.50, "0.00", 1, {{"name", "Spring Rolls"}})
      .line(0, "0.00", 1, {{"name", note}, {"kind", "NOTE"}})
      .line(0, "0.00", 1, {{"name", "later: extra napkins"}, {"kind", "NOTE"}});
  const Json order = f.priced();
  const QDateTime now(QDate(2026, 3, 14), QTime(19, 5, 30));
  ReceiptPrintContext context;
  context.storeId = "a3a3c6b4-0c1d-4a53-a0a8-2b6c43b1d001";
  context.station = "bar";
  context.storeData = {{"name", "Kiko"}};
  const struct {
    const char* name;
    QStringList lines;
  } copies[] = {
      {"the guest's copy", testing::pdfLines(gateway::guestReceiptPdf(order, "Kiko", now))},
      {"the station's copy",
       testing::pdfLines(PdfReceiptService::generateReceipt(PdfReceiptService::buildConfig(context), order, now))}};
  for (const auto& c : copies) {
    const QString all = c.lines.join(u'|');
    EXPECT_EQ(all.count(QStringLiteral("PEANUT ALLERGY")), 1) << c.name << ": " << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("no nuts")), 1) << c.name << ": " << all.toStdString();
    EXPECT_TRUE(c.lines.contains(QStringLiteral("Note: PEANUT ALLERGY"))) << c.name << ": " << all.toStdString();
    EXPECT_TRUE(c.lines.contains(QStringLiteral("no nuts in the sauce please"))) << c.name << ": " << all.toStdString();
    EXPECT_FALSE(all.contains(u'?')) << c.name << ": " << all.toStdString();
    // A later round's own note is still an item line.
    EXPECT_TRUE(all.contains(QStringLiteral("[Note] later: extra napkins"))) << c.name << ": " << all.toStdString();
  }
}

}  // namespace
}  // namespace kestrio
