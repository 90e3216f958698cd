// The handheld pay pages' reading of orders and their records.
#include "app/apps/handheld_pay/handheld_pay_rules.h"

#include <gtest/gtest.h>

#include "app/domain/orders/order_temp.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

namespace hp = handheld_pay;

// Wraps the totals as data.order, the path that tileAmount and amountDue read.
Json handheldRulesTotals(Json totals) { return Json{{"data", {{"order", std::move(totals)}}}}; }

// Follows a tile from its place in the list to its texts. The orders are small JSON objects
// holding just the keys a case needs, so each fallback is reached by leaving a key out.
TEST(HandheldPayRules, TicketOrderKindLabelsMoneyAndSecondLine) {
  const Json a{{"uuid", "a"}, {"daily_seq", 12}};
  const Json b{{"uuid", "b"}, {"daily_seq", "3"}};
  const Json c{{"uuid", "c"}};
  const Json d{{"uuid", "d"}, {"daily_seq", "A7"}};
  // The orders go in as unnumbered, 3, 12 and must come out as 12, 3, unnumbered. The 3 is stored
  // as text and the 12 as a number, so both forms have to compare as integers.
  const std::vector<Json> sorted = hp::sortedByTicket({&c, &b, &a});
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0]["uuid"], "a");
  EXPECT_EQ(sorted[1]["uuid"], "b");
  EXPECT_EQ(sorted[2]["uuid"], "c");
  EXPECT_EQ(hp::ticketNumber(d), 0) << "A7 is no number";
  EXPECT_EQ(hp::ticketNumber(b), 3);

  const l10n::AppLocalizations en;
  // "ONLINE" and "ToGo" check that case is ignored. "dine in" with a space is not a known kind and
  // comes back unchanged, as "catering" does.
  struct KindCase {
    const char* kind;
    QString label;
  } kinds[] = {
      {"ONLINE", en.text(QStringLiteral("kind_online"))}, {"dinein", QStringLiteral("Dine-In")},
      {"ToGo", QStringLiteral("Togo")},                    {"catering", QStringLiteral("catering")},
      {"dine in", QStringLiteral("dine in")},              {"", QStringLiteral("Order")},
  };
  for (const auto& k : kinds) EXPECT_EQ(hp::kindLabel(QString::fromUtf8(k.kind), en), k.label) << k.kind;

  // Each order passes through tileAmount and then money, as one chain. A missing amount arrives at
  // money as null and becomes "0.00", and so does the text "abc", which tileAmount still picks
  // because it is not null.
  struct MoneyCase {
    const char* name;
    Json order;
    QString text;
  } amounts[] = {
      {"a grand total number", handheldRulesTotals({{"grand_total", 12.5}}), "12.50"},
      {"a balance as text", handheldRulesTotals({{"balance", "7"}}), "7.00"},
      {"the grand total wins", handheldRulesTotals({{"grand_total", "4"}, {"balance", 9}}), "4.00"},
      {"neither", handheldRulesTotals(Json::object()), "0.00"},
      {"no data", Json::object(), "0.00"},
      {"text that is no number", handheldRulesTotals({{"grand_total", "abc"}}), "0.00"},
  };
  for (const auto& m : amounts) EXPECT_EQ(hp::money(hp::tileAmount(m.order)), m.text) << m.name;

  // The lines cover the order of the parts and both fallbacks, from server to cashier and from the
  // data's table name to the top-level one. An order with no parts must give an empty line without
  // separators.
  struct LineCase {
    const char* name;
    Json order;
    QString line;
  } lines[] = {
      {"table, customer and cashier",
       Json{{"cashier", "C1"}, {"data", {{"table_name", "5"}, {"customer", {{"name", "Guest"}}}}}},
       QStringLiteral("Table 5 · Guest · C1")},
      {"the server before the cashier", Json{{"server", "S2"}, {"cashier", "C1"}}, QStringLiteral("S2")},
      {"the top-level table when data has none", Json{{"table_name", "9"}}, QStringLiteral("Table 9")},
      {"none of them", Json{{"data", Json::object()}}, QString()},
  };
  for (const auto& l : lines) EXPECT_EQ(hp::tileSecondLine(l.order, en), l.line) << l.name;
}

TEST(HandheldPayRules, TheAmountDueIsWhatIsLeftToPay) {
  // Each case is checked twice, as the dollar amount and as the cents that dollarsToCents makes of
  // it. The dollars must come back unrounded: 0.125 stays 0.125 and only the conversion turns its
  // 12.5 cents into 13.
  struct Case {
    const char* name;
    Json totals;
    double due;
    std::int64_t cents;
  } cases[] = {
      {"an earlier payment is not charged again", {{"grand_total", "20.00"}, {"balance", "20.00"}, {"remaining", "5.00"}},
       5.00, 500},
      {"nothing paid yet", {{"grand_total", "20.00"}, {"remaining", "20.00"}}, 20.00, 2000},
      {"priced without remaining, no grand total", {{"balance", 20}}, 20.00, 2000},
      {"priced without remaining, the grand total first", {{"grand_total", "20.00"}, {"balance", "5.00"}}, 20.00, 2000},
      {"halves go away from zero", {{"grand_total", 0.125}}, 0.125, 13},
      {"zero", {{"grand_total", 0}}, 0, 0},
  };
  for (const auto& c : cases) {
    const double due = hp::amountDue(handheldRulesTotals(c.totals));
    EXPECT_DOUBLE_EQ(due, c.due) << c.name;
    EXPECT_EQ(dollarsToCents(due), c.cents) << c.name;
  }
  // The same kind of totals without the flag would give the grand total, 20.
  EXPECT_DOUBLE_EQ(hp::amountDue(handheldRulesTotals({{"grand_total", "20.00"}, {"balance", "23.00"}}), true), 23.0)
      << "after a tip the balance is read first";
  EXPECT_EQ(hp::amountDue(std::nullopt), 0.0);
}

// Covers the two limits, the texts that are no amount and the order of the checks. " 30 " against
// a card of 30 shows that spaces are trimmed and that the whole balance may be used.
TEST(HandheldPayRules, RedeemAmountChecksInOrder) {
  struct Case {
    const char* typed;
    double balance, due;
    std::optional<double> amount;
    const char* message;
  } cases[] = {
      {"45.00", 80, 45, 45.0, nullptr},
      {" 30 ", 30, 45, 30.0, nullptr},
      {"50", 80, 45, std::nullopt, "Amount exceeds order total"},
      {"90", 80, 45, std::nullopt, "Amount exceeds card balance"},
      {"90", 80, 60, std::nullopt, "Amount exceeds card balance"},
      {"0", 80, 45, std::nullopt, "Invalid amount"},
      {"abc", 80, 45, std::nullopt, "Invalid amount"},
      {"-5", 80, 45, std::nullopt, "Invalid amount"},
      {"12.345", 80, 45, 12.345, nullptr},
  };
  // 12.345 passes as typed, because the check does not round; two decimals come in only when a
  // record is built.
  for (const auto& c : cases) {
    const hp::RedeemCheck check = hp::checkRedeemAmount(QString::fromUtf8(c.typed), c.balance, c.due);
    EXPECT_EQ(check.amount, c.amount) << c.typed;
    // A null message in the table stands for no message at all, which is different from an empty
    // text.
    EXPECT_EQ(check.message, c.message ? std::optional<QString>(QString::fromUtf8(c.message)) : std::nullopt) << c.typed;
  }
  EXPECT_EQ(hp::cardLastFour(QStringLiteral("123")), QStringLiteral("123"));
  EXPECT_EQ(hp::cardLastFour(QStringLiteral("6006491234567890")), QStringLiteral("7890"));
}

TEST(HandheldPayRules, CashAndGiftCardRecords) {
  // Both records start from this one template. The builders take it by value, so the cash record
  // leaves no keys behind for the gift-card one.
  const Json tmpl = payTemplate("o1", Json{{"station", "hh"}, {"current_user", "Ann"}});
  const Json cash = hp::cashRecord(tmpl, 12.5);
  EXPECT_EQ(cash["tender"], "12.50");
  EXPECT_EQ(cash["total"], "12.50");
  EXPECT_EQ(cash["amount"], "12.50");
  EXPECT_EQ(cash["method"], "CASH");
  EXPECT_EQ(cash["kind"], "handheld_pay");
  EXPECT_EQ(cash["gateway"], "");
  // "action" and "station" are not among the keys cashRecord writes, so they must come through
  // from the template.
  EXPECT_EQ(cash["action"], "SALE") << "the template's keys stay";
  EXPECT_EQ(cash["station"], "hh");

  // txId is left unset on purpose for the two forms of a missing id: an empty trans_id and a null
  // tx_id. The three-character card number checks that last4 takes a short number whole.
  hp::GiftCardRedemption r;
  r.cardNumber = QStringLiteral("123");
  r.amount = 30;
  r.balance = 30;
  r.newBalance = 0;
  const Json gift = hp::giftCardRecord(tmpl, r);
  EXPECT_EQ(gift["last4"], "123");
  EXPECT_EQ(gift["gw_action"], "REDEEM");
  EXPECT_EQ(gift["total"], "30.00");
  EXPECT_EQ(gift["tender"], "0.00");
  EXPECT_EQ(gift["trans_id"], "");
  EXPECT_EQ(gift["type"], "DEBIT");
  // The expected object stands in parentheses because the macro would otherwise split it at the
  // commas inside its braces.
  EXPECT_EQ(gift["ext_info"], (Json{{"card_number", "123"}, {"previous_balance", 30.0}, {"new_balance", 0.0},
                                    {"tx_id", nullptr}}));
}

TEST(HandheldPayRules, SettingsFallBackToTheirDefaults) {
  // The fallbacks below are chosen opposite to the stored booleans, so a result that ignored the
  // data would fail. "yes" is a text and must lose to the fallback.
  const Json data{{"allow_cash", true}, {"prompt_tip", false}, {"text_receipt", "yes"}};
  EXPECT_TRUE(hp::setting(&data, "allow_cash", false));
  EXPECT_FALSE(hp::setting(&data, "prompt_tip", true));
  EXPECT_TRUE(hp::setting(&data, "text_receipt", true)) << "only a boolean counts";
  EXPECT_FALSE(hp::setting(&data, "allow_giftcard", false));
  // Without a settings map the fallback is the answer.
  EXPECT_TRUE(hp::setting(nullptr, "email_receipt", true));
}

}  // namespace
}  // namespace kestrio
