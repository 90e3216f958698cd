// The receipt variants against their golden texts in docs/receipts/, with the printer
// commands shown as tags. KESTRIO_UPDATE_GOLDEN=1 rewrites the files from the layout.
#include <gtest/gtest.h>


#include "app/services/receipts/receipt_printer.h"
#include "app/services/receipts/test/golden_text.h"

namespace kestrio {
namespace {

using R = ReceiptPrinter;
using testing::expectGolden;

// The settings most tests start from. Each call returns a new object, so a test can change its
// copy without touching the others.
Json baseConfig() {
  return {{"kind_size", 2},
          {"item_size", 1},
          {"store", {{"name", "Kiko Noodle Bar"}, {"phone", "555-0100"}, {"addr1", "1 Main St"}, {"city", "Reno"},
                     {"state", "NV"}, {"zip", "89501"}}},
          {"fees", Json::object()},
          {"station_id", "counter"},
          {"store_id", "store-1"},
          {"lan2_code", "zh"}};
}

// The sums agree with the lines: 11.00 + 2 for the extra beef + 2 teas at 1.00 make 15.00, with
// 1.20 tax 16.20, paid in full by one cash payment. A test that changes an amount has to replace
// the matching totals itself, as the layout prints them as stored.
Json baseTicket() {
  return {{"uuid", "order-1"},
          {"kind", "dinein"},
          {"daily_seq", 12},
          {"status", "PAID"},
          {"facts", {{"table_name", "T4"}, {"server_name", "Ana"}}},
          {"data",
           {{"order", {{"sub_total", "15.00"}, {"tax", {{"total", "1.20"}}}, {"grand_total", "16.20"}}},
            {"details", Json::array({Json{{"name", "Beef noodle soup"}, {"lan2", "牛肉面"}, {"count", 1}, {"unit_price", "11.00"},
                                          {"subs", Json::array({Json{{"name", "Extra beef"}, {"lan", "加牛肉"}, {"unit_price", 2}}})}},
                                     Json{{"name", "Green tea"}, {"lan2", "绿茶"}, {"count", 2}, {"unit_price", "1.00"}}})},
            {"pay", Json::array({Json{{"method", "CASH"}, {"amount", "16.20"}}})}}}};
}

// The clock is fixed because the date line is part of the golden texts. Wide paper has 48 columns,
// narrow paper 32. No web base is set here, so a test that needs a tip link makes its own printer.
QString build(const Json& ticket, const Json& config, bool wide = true) {
  ReceiptPrinter p({.is80mm = wide});
  p.setClock(QDateTime(QDate(2026, 3, 14), QTime(18, 30, 5)));
  return p._buildReceipt(ticket, config);
}

TEST(ReceiptLayout, PlainReceiptOnBothPaperWidths) {
  expectGolden("plain_80mm", build(baseTicket(), baseConfig()));
  // The narrow variant hands over its own 32 columns.
  expectGolden("plain_58mm", build(baseTicket(), baseConfig(), false), 32);
  const QString text = build(baseTicket(), baseConfig());
  EXPECT_TRUE(text.contains("Dine In # 12\n"));
  EXPECT_TRUE(text.contains("2026-03-14 18:30:05 [receipt-counter]"));
  EXPECT_TRUE(text.endsWith("Thank You Very Much!\n\n"));
}

TEST(ReceiptLayout, ServiceTimeOnlyWhenTheServiceKindSaysWhen) {
  struct Case {
    const char* name;
    Json serviceKind;
    const char* line;  // nullptr: no service time line
  };
  // Each case sets the same service_time, so only the service kind decides whether a line appears.
  // "DineIn" shows that the order's own kind is recognised whatever its letter case.
  const Case cases[] = {
      {"as soon as possible", "ASAP", "ASAP"},
      {"scheduled", "SCHEDULED", "Scheduled: 2026-03-14 19:15"},
      {"the order's own kind, as a new order carries it", "dinein", nullptr},
      {"the own kind in other letters", "DineIn", nullptr},
      {"no service kind", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Json ticket = baseTicket();
    ticket["service_time"] = "2026-03-14 19:15:00";
    // A null kind leaves the key out of the ticket altogether.
    if (!c.serviceKind.is_null()) ticket["service_kind"] = c.serviceKind;
    const QString text = build(ticket, baseConfig());
    if (c.line) {
      EXPECT_TRUE(text.contains(QString::fromLatin1(c.line) + "\n")) << c.name << "\n" << text.toStdString();
    } else {
      EXPECT_FALSE(text.contains("Scheduled") || text.contains("ASAP")) << c.name << "\n" << text.toStdString();
    }
  }
}

TEST(ReceiptLayout, SplitTicketTitle) {
  Json ticket = baseTicket();
  // The index counts from zero, so 1 of 3 is the second ticket: "[2/3]" in the title, but "12|1"
  // in the code's data.
  ticket["split_idx"] = 1;
  ticket["split_count"] = 3;
  const QString text = build(ticket, baseConfig());
  expectGolden("split_2_of_3", text);
  EXPECT_TRUE(text.contains("Dine In # 12 [2/3]\n"));
  EXPECT_EQ(R::_buildOrderQrData(ticket), "12|1");
  // A ticket without a kind falls back to the title "ORDER" as long as it has a number; an empty
  // ticket has nothing to name and gets no title.
  Json bare = Json{{"daily_seq", 7}};
  EXPECT_TRUE(build(bare, Json::object()).contains("ORDER # 7\n"));
  EXPECT_FALSE(build(Json::object(), Json::object()).contains("ORDER"));
}

TEST(ReceiptLayout, PackingSlipHasSumsButNoPaymentsOrTips) {
  Json config = baseConfig();
  config["is_packing_slip"] = true;
  config["pack_printer_name"] = "Bagging";
  // The tip table is switched on with a preset and the ticket has a positive total, so its absence
  // comes from the packing slip setting and not from missing input.
  config["tip_prompt_on_receipt"] = true;
  config["tip1"] = 15;
  config["tip_qr"] = true;
  const QString text = build(baseTicket(), config);
  expectGolden("packing_slip", text);
  EXPECT_TRUE(text.contains("PACKING SLIP # 12\n"));
  EXPECT_TRUE(text.contains("[pack-Bagging]"));
  EXPECT_FALSE(text.contains("Payments:"));
  EXPECT_FALSE(text.contains("Tip $"));
  EXPECT_FALSE(text.contains("[TIPQR]"));
}

TEST(ReceiptLayout, DualLanguageWithTheSecondLanguageOnTop) {
  Json config = baseConfig();
  config["dual_lan"] = true;
  config["lan2_top"] = true;
  const QString text = build(baseTicket(), config);
  expectGolden("dual_lan2_top", text);
  // Both names have to be present and in this order; comparing positions leaves the spacing
  // between them to the golden text.
  EXPECT_LT(text.indexOf(QStringLiteral("牛肉面")), text.indexOf(QStringLiteral("Beef noodle soup")));
}

TEST(ReceiptLayout, CashDiscountInBothForms) {
  Json ticket = baseTicket();
  // The amounts fit together: 16.20 in cash plus 0.60 is 16.80 by credit.
  ticket["data"]["order"].update({{"enable_cd", true}, {"cd_dollar", "0.60"}, {"pay_by_cash", "16.20"}, {"pay_by_credit", "16.80"}});
  const QString surcharge = build(ticket, baseConfig());
  expectGolden("cash_discount_surcharge", surcharge);
  EXPECT_TRUE(surcharge.contains("Credit Card Fee"));
  EXPECT_FALSE(surcharge.contains("Grand Total"));
  // Only the flag changes; with the same amounts the 0.60 is now shown as a discount and not as a
  // fee.
  ticket["data"]["order"]["is_cd2"] = true;
  const QString discount = build(ticket, baseConfig());
  expectGolden("cash_discount_discount", discount);
  // The label fills 48 - 10 = 38 columns and the amount the remaining 10.
  EXPECT_TRUE(discount.contains(QStringLiteral("Cash Discount").leftJustified(38) + "    -$0.60\n"));
}

TEST(ReceiptLayout, SuggestedTipTable) {
  Json ticket = baseTicket();
  // update replaces whole top-level values, so the tax object is exchanged and not merged. Net of
  // tax the base is 21.60 - 1.60 = 20.00, which gives tips of 3.00, 3.60 and 4.00.
  ticket["data"]["order"].update({{"sub_total", "20.00"}, {"tax", {{"total", "1.60"}}}, {"grand_total", "21.60"}});
  Json config = baseConfig();
  config.update({{"tip_prompt_on_receipt", true}, {"tip1", 15}, {"tip2", 18}, {"tip3", 20}});
  const QString text = build(ticket, config);
  expectGolden("suggested_tips", text);
  for (const char* row : {"15%  Tip $3.00  Total $24.60", "18%  Tip $3.60  Total $25.20", "20%  Tip $4.00  Total $25.60"})
    EXPECT_TRUE(text.contains(QString(9, ' ') + row + "\n")) << row;
  // With tax the base becomes 21.60: 15% is 3.24, and 21.60 + 3.24 = 24.84.
  config["tip_include_tax"] = true;
  EXPECT_TRUE(build(ticket, config).contains("15%  Tip $3.24  Total $24.84"));
}

TEST(ReceiptLayout, GrandTotalZeroIsRecomputedAndDiscountsPrintAlike) {
  Json ticket = baseTicket();
  // A stored total of 0 is worked out again: 10.00 + 0.80 + 0 + 1.50 - 2.00 = 10.30. The discount
  // is negative here and positive in the second half, and has to reduce the total and print as
  // "-$2.00" both ways.
  ticket["data"]["order"] = {{"sub_total", "10.00"}, {"tax", {{"total", "0.80"}}}, {"fee", {{"total", 0}}},
                             {"grat", {{"total", "1.50"}}}, {"disc", {{"total", "-2.00"}}}, {"grand_total", 0}};
  ticket["data"]["pay"] = Json::array();
  const QString negative = build(ticket, baseConfig());
  // The total prints at double size, so its line has 24 columns: 14 for the label and 10 for the
  // amount.
  EXPECT_TRUE(negative.contains(QStringLiteral("Grand Total").rightJustified(14) + "    $10.30\n")) << negative.toStdString();
  ticket["data"]["order"]["disc"]["total"] = "2.00";
  ticket["data"]["order"]["grand_total"] = "10.30";
  const QString positive = build(ticket, baseConfig());
  expectGolden("grand_total_recomputed", negative);
  EXPECT_TRUE(positive.contains(QStringLiteral("Discount").rightJustified(38) + "    -$2.00\n"));
  EXPECT_TRUE(negative.contains(QStringLiteral("Discount").rightJustified(38) + "    -$2.00\n"));
}

TEST(ReceiptLayout, VoidLinePaymentsAndPlatformNumber) {
  Json ticket = baseTicket();
  ticket["data"]["details"].push_back(Json{{"name", "Dumplings"}, {"status", "VOID"}, {"unit_price", "6.50"}});
  // One payment for each path: a tip, which adds two lines; a zero amount, which is skipped; and a
  // void, which prints in spite of its zero. The lower-case "void" checks that the letter case of
  // the action does not matter.
  ticket["data"]["pay"] = Json::array({Json{{"method", "CREDIT"}, {"amount", 20}, {"tip", "3.00"}},
                                       Json{{"method", "CASH"}, {"amount", 0}},
                                       Json{{"method", "GIFT"}, {"amount", 0}, {"action", "void"}}});
  ticket["facts"]["ext_info"] = {{"kh_number", "123456789"}};
  Json config = baseConfig();
  config.update({{"print_void_item", true}, {"print_kh_number", true}});
  const QString text = build(ticket, config);
  expectGolden("void_line_and_payments", text);
  EXPECT_TRUE(text.contains("1  [VOID] Dumplings"));
  // Nine digits are cut to the last six.
  EXPECT_TRUE(text.contains("KH# 456789"));
  EXPECT_TRUE(text.contains(QStringLiteral("    = Total").leftJustified(38) + "    $23.00\n"));
  EXPECT_TRUE(text.contains(QStringLiteral("[VOID]: GIFT").leftJustified(38) + "     $0.00\n"));
  // The zero payment is the only cash one on this ticket, so the word must not appear anywhere.
  EXPECT_FALSE(text.contains("CASH"));
  // As a platform order with a provider, the ticket gets the label marker, and the KH# line gives
  // way to it although its setting is still on.
  ticket["source"] = "thirdparty";
  ticket["facts"]["ext_info"]["kh_provider"] = "KitchenHub";
  const QString platform = build(ticket, config);
  EXPECT_TRUE(platform.contains("[KHLABEL]\n"));
  EXPECT_FALSE(platform.contains("KH# "));
}

TEST(ReceiptLayout, TipLinkAndTipQrKinds) {
  ReceiptPrinter p;
  p.setPublicWebBase("https://pages.example.test");
  Json ticket = baseTicket();
  // A blank in the uuid shows the encoding: it has to arrive as %20 in the link.
  ticket["uuid"] = "a b";
  EXPECT_EQ(p._buildTipQrUrl(ticket, baseConfig()), "https://pages.example.test/tip/store-1?order_id=a%20b&seq=12");
  Json config = baseConfig();
  // The ticket is a dine-in order, so a list with only "togo" rules it out, although the link
  // itself could be built.
  config.update({{"tip_qr", true}, {"tip_qr_kinds", Json::array({"togo"})}});
  EXPECT_FALSE(p._buildReceipt(ticket, config).contains("[TIPQR]"));
  config["tip_qr_kinds"] = Json::array({"dinein"});
  EXPECT_TRUE(p._buildReceipt(ticket, config).contains("Scan to add tip\n[TIPQR]\n\n"));
  // Without a uuid there is no link, and the marker goes even though the kind is still listed.
  ticket.erase("uuid");
  EXPECT_FALSE(p._buildReceipt(ticket, config).contains("[TIPQR]"));
}

TEST(ReceiptLayout, ItemsAfterAModifierKeepTheItemSize) {
  Json config = baseConfig();
  config["item_size"] = 2;
  const QString text = build(baseTicket(), config);
  expectGolden("double_size_items", text);
  const QString big = QString(QChar(0x1D)) + QChar(0x21) + QChar(0x11);
  // The soup's modifier line, then the tea at the item size again.
  const qsizetype tea = text.indexOf(QStringLiteral("Green tea"));
  // Without this check a missing name would give -1, and left(-1) returns the whole text, so the
  // next check would look at the end of the receipt.
  ASSERT_GT(tea, 0);
  // The soup's modifier prints at its own size, so the item size command has to come again right
  // before the tea's count.
  EXPECT_TRUE(text.left(tea).endsWith("\n" + big + "2  ")) << text.toStdString();
}

TEST(ReceiptLayout, TheDateLineFitsThePaper) {
  struct Case {
    const char* name;
    const char* station;
    const char* server;
    bool wide;
    bool boldServer;
    const char* line;
  };
  const Case cases[] = {
      {"room for all", "counter", "Ana", true, false, "2026-03-14 18:30:05 [receipt-counter]        Ana"},
      {"the tag gives way first", "Counter 1", "Sam Server", true, false,
       "2026-03-14 18:30:05 [receipt-Counter] Sam Server"},
      {"no room for a tag", "Counter 1", "Sam Server", false, false, "2026-03-14 18:30:05   Sam Server"},
      {"then the name", "Counter 1", "Alexandra Montgomery", false, false, "2026-03-14 18:30:05 Alexandra Mo"},
      {"bold name", "Counter 1", "Sam Server", true, true, "2026-03-14 18:30:05 [receipt-Counter]{bold} Sam Server"},
      {"a station and no server", "Bar counter by the window", "", true, false,
       "2026-03-14 18:30:05   @Bar counter by the window"},
  };
  for (const Case& c : cases) {
    Json ticket = baseTicket();
    // An empty server name is set on purpose in the last case, which makes the line fall back to
    // the station.
    ticket["facts"]["server_name"] = c.server;
    Json config = baseConfig();
    config["station_id"] = c.station;
    config["bold_server_name"] = c.boldServer;
    const QString text = build(ticket, config, c.wide);
    QString line;
    // The text is compared with its commands shown as tags, so the bold case can check where bold
    // begins. Cutting at the date drops any tags that stand before it on the same line.
    for (const QString& l : testing::tagged(text).split('\n'))
      if (l.contains(QLatin1String("2026-03-14 18:30:05"))) line = l.mid(l.indexOf(QLatin1String("2026-03-14")));
    EXPECT_EQ(line.toStdString(), c.line) << c.name << "\n" << text.toStdString();
    testing::expectFitsPaper(QString::fromLatin1(c.name), text, c.wide ? 48 : 32);
  }
}

TEST(ReceiptLayout, NoTipQrWithoutAPublicWebBase) {
  Json config = baseConfig();
  // The setting alone is not enough: without a web base both the marker and the line inviting the
  // guest to scan must be missing.
  config["tip_qr"] = true;
  const QString text = build(baseTicket(), config);
  expectGolden("tip_qr_without_web_base", text);
  EXPECT_FALSE(text.contains("[TIPQR]"));
  EXPECT_FALSE(text.contains("Scan to add tip"));
  EXPECT_TRUE(ReceiptPrinter()._buildTipQrUrl(baseTicket(), config).isEmpty());
}

// Notes as the guest typed them: the placing round's note (the customer's note and its
// NOTE line) once under the customer, a later round's note and a line's own note among the
// items, each on its lines, their control characters dropped.
TEST(ReceiptLayout, NotesPrintOnceOnTheLinesTheyWereTypedIn) {
  // The literal is split after \x1b because a hex escape takes in every hex digit that follows it,
  // and the "d" would become part of the number.
  const std::string note = "PEANUT ALLERGY\nno nuts \x1b" "d\x05 please";
  Json ticket = baseTicket();
  ticket["data"]["customer"] = {{"cust_msg", note}};
  // A reference into the ticket, so later changes through it show up in the next build.
  Json& details = ticket["data"]["details"];
  // A note on a single line goes in as a sub of that item, unlike the two notes below, which are
  // lines of their own.
  details[0]["subs"].push_back(Json{{"kind", "NOTE"}, {"name", "extra spicy\nbroth on the side"}});
  details.push_back(Json{{"kind", "NOTE"}, {"name", note}, {"count", 1}, {"unit_price", "0.00"}});
  details.push_back(Json{{"kind", "NOTE"}, {"name", "later: extra napkins\r\nand chopsticks"}, {"count", 1}});
  const QString text = build(ticket, baseConfig());
  expectGolden("guest_notes", text);
  // The note is stored twice, as the customer's message and as a NOTE line, but may print only
  // once.
  EXPECT_EQ(text.count("PEANUT ALLERGY"), 1) << text.toStdString();
  // The escape character, and with it the command it would form with the "d", has to be gone. No
  // question mark may stand in for a dropped character either.
  EXPECT_FALSE(text.contains(QString(QChar(0x1B)) + "d") || text.contains(QChar(0x05)) || text.contains(u'?'))
      << text.toStdString();
  // In both languages a note without a second name still prints once.
  Json dual = baseConfig();
  dual["dual_lan"] = true;
  EXPECT_EQ(build(ticket, dual).count("later: extra napkins"), 1);
  // A voided copy of the note is not the note: shown with its mark where voids are.
  details[2]["status"] = "VOID";
  Json voids = baseConfig();
  voids["print_void_item"] = true;
  EXPECT_TRUE(build(ticket, voids).contains("[Note] [VOID] PEANUT ALLERGY "));
}

// A stored phone and how a ticket prints it: ten digits (or eleven with the 1) as a phone,
// anything else as stored.
struct PrintedPhone {
  const char* stored;
  const char* printed;
};
// The British number has twelve digits, so it matches neither form and keeps its own spacing.
const PrintedPhone kPrintedPhones[] = {{"7025550143", "(702) 555-0143"},
                                       {"17025550143", "(702) 555-0143"},
                                       {"702-555-0143", "(702) 555-0143"},
                                       {"+44 20 7946 0018", "+44 20 7946 0018"}};

// The customer's phone, kept as digits in the facts, prints as a phone on the text receipt
// (the handheld's and the station's alike), with the name beneath it.
TEST(ReceiptLayout, TheCustomersPhonePrintsAsAPhone) {
  for (const PrintedPhone& c : kPrintedPhones) {
    Json ticket = baseTicket();
    ticket["facts"]["customer_phone"] = c.stored;
    // The phone is what makes the layout print the customer block; the name is added only beneath
    // it.
    ticket["facts"]["customer_name"] = "Ann";
    const QString receipt = build(ticket, baseConfig());
    EXPECT_TRUE(receipt.contains(QString::fromUtf8(c.printed))) << c.stored << "\n" << receipt.toStdString();
  }
}

}  // namespace
}  // namespace kestrio
