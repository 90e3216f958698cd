// The gift card page's rules: the list's pages, search and sort, the texts, the expiry
// the inspector writes, the amounts typed, and the printed slip.
#include "app/apps/admin/giftcard/gift_card_table.h"

#include <gtest/gtest.h>


#include "app/services/printing/printer_base.h"
#include "app/services/reports/report_print_context.h"

namespace kestrio::giftcard {
namespace {

// Card i has number 60001000 + i and balance i, except card 3 with 12.5. Phones run the other way:
// of 23 cards the first has 555123 and the last 555101, so a sort by phone can't pass by leaving
// the cards as they were. Only card 7 has another store.
std::vector<Json> giftCardTableCards(int count) {
  std::vector<Json> cards;
  for (int i = 0; i < count; ++i)
    cards.push_back(Json{{"id", "id-" + std::to_string(i)},
                         {"store_id", i == 7 ? "store-seven" : "store-a"},
                         {"card_number", "6000" + std::to_string(1000 + i)},
                         {"balance", i == 3 ? 12.5 : static_cast<double>(i)},
                         {"phone", "555" + std::to_string(100 + (count - i))},
                         {"code", nullptr},
                         {"org_wide", false}});
  return cards;
}

// Keeps the order of the rows, so comparing its result checks order as well as content.
std::vector<std::string> giftCardTableNumbers(const std::vector<const Json*>& rows) {
  std::vector<std::string> out;
  for (const Json* row : rows) out.push_back((*row)["card_number"].get<std::string>());
  return out;
}

TEST(GiftCardTableList, PagesOfTheChosenSize) {
  const std::vector<Json> cards = giftCardTableCards(23);
  GiftCardList list;
  EXPECT_EQ(list.pageCount(cards.size()), 3);
  EXPECT_EQ(list.pageCount(0), 1);
  list.setPage(2);
  EXPECT_EQ(list.pageRows(cards).size(), 3u);
  // Past the end on purpose: of three pages the last index is 2.
  list.setPage(7);
  EXPECT_EQ(list.page(cards.size()), 2);
  // A new page size returns to page 0, and 23 cards then fit on one page.
  list.setPageSize(25);
  EXPECT_EQ(list.page(cards.size()), 0);
  EXPECT_EQ(list.pageCount(cards.size()), 1);
  list.setPageSize(10);
  list.setPage(2);
  // The query matches 60001000 to 60001009 and must also bring the list back from page 2 to page
  // 0.
  list.setQuery(QStringLiteral("6000100"));  // ten cards
  EXPECT_EQ(list.pageRows(cards).size(), 10u);
  EXPECT_EQ(list.page(10), 0);
  list.setQuery(QString());
  list.setPage(2);
  // With false the page is kept, as when the query is set again without the user having typed a
  // new one.
  list.setQuery(QString(), false);
  EXPECT_EQ(list.page(cards.size()), 2);
}

TEST(GiftCardTableList, SearchOverEveryValue) {
  const std::vector<Json> cards = giftCardTableCards(23);
  struct Case {
    const char* query;
    std::vector<std::string> numbers;
  };
  // The cases cover a value in no column (the store, in another case), spaces around the query, a
  // number matched by its plain text, and no match at all.
  const Case cases[] = {{"STORE-SEVEN", {"60001007"}}, {" id-21 ", {"60001021"}}, {"12.5", {"60001003"}},
                        {"nothing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    GiftCardList list;
    list.setQuery(QString::fromUtf8(c.query));
    EXPECT_EQ(giftCardTableNumbers(list.filtered(cards)), c.numbers);
  }
}

TEST(GiftCardTableList, BalanceSortsByValueThenPhoneAscending) {
  const std::vector<Json> cards = giftCardTableCards(23);
  GiftCardList list;
  list.sort(kGiftCardBalanceColumn);
  auto rows = list.filtered(cards);
  EXPECT_EQ((*rows.front())["balance"], 0.0);
  EXPECT_EQ((*rows.back())["balance"], 22.0);
  // The second sort on the same column flips it to descending.
  list.sort(kGiftCardBalanceColumn);
  rows = list.filtered(cards);
  EXPECT_EQ((*rows.front())["balance"], 22.0);
  EXPECT_EQ((*rows.at(10))["balance"], 12.5);  // after 22 down to 13
  // Another column starts ascending again, although the last sort was descending. The smallest
  // phone, 555101, belongs to the last card.
  list.sort(2);
  EXPECT_TRUE(list.ascending());
  rows = list.filtered(cards);
  EXPECT_EQ((*rows.front())["phone"], "555101");
}

TEST(GiftCardTableText, DatesAmountsAndHistory) {
  // The expected days depend on the zone, so it is pinned to one five hours behind UTC; tzset()
  // makes the C library read the variable again.
  qputenv("TZ", "America/Bogota");
  tzset();
  // 03:00 UTC is 22:00 of the day before in Bogota, while 05:00 UTC on the next line is exactly
  // local midnight and stays on the 31st.
  EXPECT_EQ(expDate(Json("2025-12-31T03:00:00+00:00")), "2025-12-30");
  EXPECT_EQ(expDate(Json("2025-12-31 05:00:00+00")), "2025-12-31");
  EXPECT_EQ(expDate(Json("2025-03-07")), "2025-03-07");
  EXPECT_EQ(expDate(Json("soon")), "");
  EXPECT_EQ(expDate(Json(nullptr)), "");
  const auto written = expiryToWrite(QStringLiteral("2025-12-31"));
  ASSERT_TRUE(std::holds_alternative<Json>(written));
  EXPECT_EQ(std::get<Json>(written), "2025-12-31T00:00:00.000-05:00");
  // Round trip: what the field writes must read back as the day that was typed.
  EXPECT_EQ(expDate(std::get<Json>(written)), "2025-12-31");
  // The zone is dropped before the remaining checks, none of which depends on it.
  qunsetenv("TZ");
  tzset();
  EXPECT_TRUE(std::get<Json>(expiryToWrite(QStringLiteral("  "))).is_null());
  // A day written in another order is refused rather than guessed, and the typed text comes back
  // with the refusal.
  ASSERT_TRUE(std::holds_alternative<RefusedExpiry>(expiryToWrite(QStringLiteral("31/12/2025"))));
  EXPECT_EQ(std::get<RefusedExpiry>(expiryToWrite(QStringLiteral("31/12/2025"))).text, "31/12/2025");

  EXPECT_EQ(plainText(Json(12.5)), "12.5");
  EXPECT_EQ(plainText(Json(12.0)), "12");
  EXPECT_EQ(balanceCell(Json{{"balance", nullptr}}), "$0.00");
  // The sign follows the dollar mark, because the amount is formatted by itself and joined after
  // it.
  EXPECT_EQ(txTitle(Json{{"tx_type", "ADJUST"}, {"amount", -5}}), "ADJUST $-5.00");
  EXPECT_EQ(txSubtitle(Json{{"balance_after", 7.5}, {"created_at", "2025-03-07"}}), "Balance: $7.50 • 2025-03-07");

  struct Amount {
    const char* text;
    std::optional<double> amount;
  };
  // Zero and negative numbers are refused just like texts that are no number; spaces around a
  // number are allowed.
  for (const Amount& a : {Amount{"5", 5}, Amount{" 2.5 ", 2.5}, Amount{"0", std::nullopt}, Amount{"-5", std::nullopt},
                          Amount{"abc", std::nullopt}, Amount{"", std::nullopt}})
    EXPECT_EQ(adjustAmount(QString::fromUtf8(a.text)), a.amount) << a.text;
  EXPECT_EQ(initialBalance(QStringLiteral("abc")), 0);
  EXPECT_EQ(initialBalance(QString()), 0);
  EXPECT_EQ(initialBalance(QStringLiteral("-3")), -3);
}

TEST(GiftCardTableSlip, ValueLinesEndAtThePapersLastColumn) {
  ReportPrintContext context;
  context.operatorName = QStringLiteral("Ana");
  context.station = QStringLiteral("S1");
  context.printTime = QStringLiteral("2026-01-02 03:04:05");
  PrinterOptions narrow;
  narrow.is80mm = false;
  PrinterBase printer(narrow);
  const Json full{{"card_number", "6011000011112222"}, {"customer_name", "Bo"}, {"phone", "555"}, {"code", "12"},
                  {"expires_at", "2027-01-01"}, {"org_wide", true}, {"balance", 20}};
  const QString slip = slipText(printer, full, context);
  // The narrow paper has 32 columns: 6 for the label, 10 spaces and 16 digits. The "Expires" line
  // adds up the same way, 7 + 15 + 10.
  EXPECT_TRUE(slip.contains(QStringLiteral("Card #          6011000011112222\n")));
  EXPECT_TRUE(slip.contains(QStringLiteral("Org-wide: Yes\n")));
  EXPECT_TRUE(slip.contains(QStringLiteral("Expires") + QString(15, QLatin1Char(' ')) + QStringLiteral("2027-01-01\n")));
  EXPECT_TRUE(slip.contains(QStringLiteral("Cashier: Ana\n")));
  EXPECT_TRUE(slip.contains(QString(32, QLatin1Char('='))));

  // Only the number and the balance are stored here, so the labels of all other fields must be
  // missing, not printed with an empty value.
  const QString bare = slipText(printer, Json{{"card_number", "42"}, {"balance", 3}}, context);
  EXPECT_TRUE(bare.contains(QStringLiteral("Balance")));
  for (const char* absent : {"Name", "Phone", "Code", "Expires", "Org-wide"})
    EXPECT_FALSE(bare.contains(QString::fromUtf8(absent))) << absent;

  // A name in CJK still ends at the paper's edge: each of its characters takes two columns.
  const QString named =
      slipText(printer, Json{{"card_number", "42"}, {"customer_name", "王小明"}, {"balance", 3}}, context);
  // 4 for the label, 22 spaces and 3 characters of two columns each make 32. Counting characters
  // would give 25 spaces and a line of 35 columns.
  EXPECT_TRUE(named.contains(QStringLiteral("Name") + QString(22, QLatin1Char(' ')) + QStringLiteral("王小明\n")))
      << named.toStdString();

  PrinterBase wide{PrinterOptions{}};
  // The default paper has 48 columns, so the same line gets 6 + 26 + 16.
  EXPECT_TRUE(slipText(wide, full, context).contains(QStringLiteral("Card #") + QString(26, QLatin1Char(' ')) +
                                                     QStringLiteral("6011000011112222\n")));
}

TEST(GiftCardTableList, OneKeystrokeOverFiveThousandCards) {
  const std::vector<Json> cards = giftCardTableCards(5000);
  GiftCardList list;
  list.sort(kGiftCardBalanceColumn);
  // This query leaves 1000 cards, 60001000 to 60001999, and stands for the list before the
  // keystroke.
  list.setQuery(QStringLiteral("60001"));
  (void)list.pageRows(cards);
  // Its speed is measured by bench/gift_cards.
  list.setQuery(QStringLiteral("600012"));
  // One more digit leaves the 100 cards from 60001200 to 60001299, of which a page shows 10.
  const auto rows = list.pageRows(cards);
  EXPECT_EQ(rows.size(), 10u);
}

}  // namespace
}  // namespace kestrio::giftcard
