/*
 * Pins the wallet rules with tables of input and expected output, run without any widget. Most
 * tests loop over such a table and print the input on failure, so a new edge case is one more row.
 * Calls that pass no catalogue, or a default-made one, expect the English texts. The purchase test
 * chains the functions, feeding the amount from parseAmount to the points, the label and the
 * permission to pay.
 */
#include "app/apps/admin/wallet/wallet_rules.h"

#include <gtest/gtest.h>

#include "app/utils/money.h"

#include <QRegularExpression>

namespace kestrio::wallet {
namespace {

// 199980 is 9999 × 20, the largest total that fits the limit exactly; 10000000 would need 500000
// pages and is held.
TEST(WalletRules, PagesAreTheTotalOverTwentyRoundedUpAndHeld) {
  const std::pair<std::int64_t, int> cases[] = {{0, 1},  {-5, 1}, {1, 1},         {20, 1},         {21, 2},
                                                {40, 2}, {41, 3}, {199980, 9999}, {10000000, 9999}};
  for (auto [total, pages] : cases) EXPECT_EQ(pageCount(total), pages) << total;
}

// The first time has no offset and must keep its clock in whatever time zone the test runs. The
// third crosses midnight on its way to UTC and so changes its date as well. A number is no time,
// even though it could pass for a timestamp.
TEST(WalletRules, TimesKeepTheirWrittenPartsAndOffsetsReadAsUtc) {
  const std::pair<Json, const char*> cases[] = {
      {"2026-03-07T08:04:58", "2026-03-07 08:04"},
      {"2026-03-07T18:04:58.123456+00:00", "2026-03-07 18:04"},
      {"2026-03-07T01:30:00+02:00", "2026-03-06 23:30"},
      {"2026-12-31T23:59:59Z", "2026-12-31 23:59"},
      {"0999-01-02T03:04:00Z", "999-01-02 03:04"},
      {"yesterday", ""},
      {"", ""},
      {nullptr, ""},
      {12345, ""},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatDateTime(value), expected) << value.dump();
}

// Follows one amount through all the steps. "0.145" becomes 15 cents, so 0.15, 15 points and "Pay
// $0.15".
TEST(WalletRules, TheAmountGivesItsPointsAndThePayButton) {
  struct Case {
    const char* typed;
    double amount;
    std::int64_t points;
    const char* label;
    bool pays;
  };
  // "1.005" shows the label and the points parting: 101 points, but "Pay $1", since whole dollars
  // are shown from 1 up. "-3" is read as a real amount with -300 points, and it is canPay that
  // stops it.
  const Case cases[] = {
      {"1", 1, 100, "Pay $1", true},
      {"0.5", 0.5, 50, "Pay $0.50", true},
      {"12.34", 12.34, 1234, "Pay $12", true},
      {"12.5", 12.5, 1250, "Pay $13", true},
      {" 20 ", 20, 2000, "Pay $20", true},
      // Read as written, to the cent: the backend rounds the amount it is sent the same way.
      {"0.005", 0.01, 1, "Pay $0.01", true},
      {"1.005", 1.01, 101, "Pay $1", true},
      {"0.145", 0.15, 15, "Pay $0.15", true},
      {"0", 0, 0, "Pay $0.00", false},
      {"-3", -3, -300, "Pay $-3.00", false},
      {"abc", 0, 0, "Pay $0.00", false},
      {"", 0, 0, "Pay $0.00", false},
      {"inf", 0, 0, "Pay $0.00", false},
      {"nan", 0, 0, "Pay $0.00", false},
  };
  for (const Case& c : cases) {
    // The later checks use this parsed amount, not the text, so they see a value already settled
    // to the cent.
    const double amount = parseAmount(QString::fromUtf8(c.typed));
    EXPECT_DOUBLE_EQ(amount, c.amount) << c.typed;
    EXPECT_EQ(pointsForDollars(amount), c.points) << c.typed;
    EXPECT_EQ(payLabel(amount), QString::fromUtf8(c.label)) << c.typed;
    EXPECT_EQ(canPay(amount), c.pays) << c.typed;
    // What is sent: the points and an amount whose own cents are those points.
    EXPECT_EQ(dollarsToCents(centsToDollars(purchaseCents(amount))), c.points) << c.typed;
  }
}

TEST(WalletRules, PaymentIdsAreThirtyTwoFreshHexDigits) {
  const QString a = newPaymentId(), b = newPaymentId();
  // The pattern is anchored at both ends and takes lower case only, so braces, dashes or capitals
  // would fail it.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
}

// The rows fail for different reasons: "0" and "-4" are whole numbers below 1, while "1.5", "ten"
// and the empty text are not whole numbers at all.
TEST(WalletRules, AManualAmountIsAWholeNumberOfAtLeastOne) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"1", 1},           {" 250 ", 250},       {"0", std::nullopt}, {"-4", std::nullopt}, {"1.5", std::nullopt},
      {"", std::nullopt}, {"ten", std::nullopt}};
  for (const auto& [typed, expected] : cases) EXPECT_EQ(manualAmount(QString::fromUtf8(typed)), expected) << typed;
}

TEST(WalletRules, TransactionCardsSignOnlyCreditsWithPlus) {
  struct Case {
    Json tx;
    const char* title;
    const char* amount;
    const char* balance;
  };
  // The first card has no description and takes its category as title; the third has neither and
  // stays untitled. The last has a null description, which counts as missing, an unknown type,
  // which gets a minus, and 2.9 points, cut to 2. Without created_at the balance line ends right
  // after the bullet and its space.
  const Case cases[] = {
      {{{"tx_type", "DEBIT"},
        {"amount", 50},
        {"category", "EMAIL"},
        {"balance_before", 100},
        {"balance_after", 50},
        {"created_at", "2026-03-07T18:04:58+00:00"}},
       "EMAIL",
       "-50 pts",
       "Balance: 100 → 50 • 2026-03-07 18:04"},
      {{{"tx_type", "CREDIT"}, {"amount", 1234}, {"description", "Purchased"}, {"category", "PURCHASE"}},
       "Purchased",
       "+1234 pts",
       "Balance: 0 → 0 • "},
      {{{"tx_type", "ADJUSTMENT"}, {"amount", 7}}, "", "-7 pts", "Balance: 0 → 0 • "},
      {{{"tx_type", "GIFT"}, {"amount", 2.9}, {"description", nullptr}, {"category", "BONUS"}},
       "BONUS",
       "-2 pts",
       "Balance: 0 → 0 • "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transactionTitle(c.tx), QString::fromUtf8(c.title)) << c.tx.dump();
    EXPECT_EQ(transactionAmount(c.tx, l10n::AppLocalizations()), QString::fromUtf8(c.amount)) << c.tx.dump();
    EXPECT_EQ(transactionBalance(c.tx, l10n::AppLocalizations()), QString::fromUtf8(c.balance)) << c.tx.dump();
  }
}

TEST(WalletRules, LooksComeFromTheirTablesAndUnknownsTakeTheNeutralOne) {
  EXPECT_EQ(walletTypeChoices().size(), 4u);
  EXPECT_EQ(walletTypeChoices()[0].first, "POINTS");
  EXPECT_EQ(walletTypeChoices()[3].second, "Cashback");
  const std::pair<const char*, const char*> wallets[] = {{"POINTS", "#1E88E5"},   {"PROMOTIONAL", "#8E24AA"},
                                                         {"REFERRAL", "#00897B"}, {"CASHBACK", "#43A047"},
                                                         {"GOLD", "#757575"},     {"", "#757575"}};
  // An unknown code and an empty one both end at the grey fallback.
  for (auto [code, color] : wallets) EXPECT_EQ(walletTypeLook(code).color, color) << code;
  const std::pair<const char*, const char*> txs[] = {
      {"CREDIT", "#43A047"}, {"DEBIT", "#E53935"}, {"ADJUSTMENT", "#FB8C00"}, {"EXPIRE", "#757575"}, {"X", "#1E88E5"}};
  // "X" is unknown and turns blue, while grey is the proper colour of "EXPIRE".
  for (auto [type, color] : txs) EXPECT_EQ(txTypeLook(type).color, color) << type;
  EXPECT_NE(categoryIcon("SMS"), categoryIcon("EMAIL"));
  // Two unknown categories must share one icon, and the next check keeps that icon apart from a
  // known one.
  EXPECT_EQ(categoryIcon("NOPE"), categoryIcon("ALSO_NOPE"));
  EXPECT_NE(categoryIcon("NOPE"), categoryIcon("PURCHASE"));
}

TEST(WalletRules, ServicesGroupByFirstCategoryAndFreeShowsFree) {
  // The second service has no category and stands between two "SMS" ones. It must open the "OTHER"
  // group in second place without splitting "SMS", which gathers "a" and "c".
  const Json services = Json::array({
      {{"id", "a"}, {"category", "SMS"}, {"points_cost", 2}},
      {{"id", "b"}, {"points_cost", 0}, {"is_active", false}},
      {{"id", "c"}, {"category", "SMS"}},
      {{"id", "d"}, {"category", "EMAIL"}, {"points_cost", 5}},
  });
  const auto groups = serviceGroups(services);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].first, "SMS");
  ASSERT_EQ(groups[0].second.size(), 2u);
  EXPECT_EQ(groups[0].second[1]["id"], "c");
  EXPECT_EQ(groups[1].first, "OTHER");
  EXPECT_EQ(groups[2].first, "EMAIL");
  // Null is not an array and gives no groups instead of an exception.
  EXPECT_TRUE(serviceGroups(nullptr).empty());
  // A cost of 0 and a missing cost both show as free.
  const std::pair<Json, const char*> badges[] = {
      {services[0], "2 pts"}, {services[1], "FREE"}, {services[2], "FREE"}, {services[3], "5 pts"}};
  for (const auto& [s, badge] : badges) EXPECT_EQ(serviceBadge(s, l10n::AppLocalizations()), badge) << s.dump();
  EXPECT_FALSE(serviceActive(services[1]));
  // This service has no is_active key, which counts as active.
  EXPECT_TRUE(serviceActive(services[2]));
}

TEST(WalletRules, BackendAnswersMeanWhatThePageShows) {
  // The text "true" and the number 1 must not grant the role: no conversion to boolean takes
  // place.
  const std::pair<Json, bool> admins[] = {{true, true}, {false, false}, {nullptr, false}, {"true", false}, {1, false}};
  for (const auto& [reply, admin] : admins) EXPECT_EQ(superAdminAnswer(reply), admin) << reply.dump();

  struct Case {
    int status;
    Json body;
    const char* url;
    const char* snack;
  };
  // Runs through the checks in their order. An empty address counts as none; success "yes" is not
  // a boolean true; a body that is plain text or null has no error to show and so falls back to
  // the catalogue. With status 409 the backend's own words are shown.
  const Case cases[] = {
      {200, {{"success", true}, {"checkout_url", "http://x/checkout/1"}}, "http://x/checkout/1", ""},
      {200, {{"success", true}}, "", "No checkout URL returned"},
      {200, {{"success", true}, {"checkout_url", ""}}, "", "No checkout URL returned"},
      {200, {{"success", false}, {"error", "Gateway down"}}, "", "Gateway down"},
      {200, {{"success", "yes"}}, "", "Checkout creation failed"},
      {200, "text", "", "Checkout creation failed"},
      {409, {{"error", "already settled"}}, "", "already settled"},
      {500, nullptr, "", "Failed to create checkout"},
  };
  for (const Case& c : cases) {
    const CheckoutOutcome o = checkoutOutcome(c.status, c.body);
    EXPECT_EQ(o.url, c.url) << c.body.dump();
    EXPECT_EQ(o.snack, c.snack) << c.body.dump();
  }
  // The status comes back in upper case however it was written.
  EXPECT_EQ(paymentStatus(Json{{"status", "approved"}}), "APPROVED");
  // An object without a status and a null reply both give none, not an empty text.
  EXPECT_EQ(paymentStatus(Json{{"points", 1}}), std::nullopt);
  EXPECT_EQ(paymentStatus(nullptr), std::nullopt);
}

TEST(WalletRules, PointsAreWholeNumbersWithTheirDefaults) {
  // One field for each kind: the text "12" is not converted and gives the fallback 3, null gives
  // 4, and 12.9 is cut to 12. A fallback left out is 0, and a record that is not an object gives
  // the fallback for any key.
  const Json record{{"n", 12}, {"f", 12.9}, {"s", "12"}, {"z", nullptr}};
  EXPECT_EQ(points(record, "n"), 12);
  EXPECT_EQ(points(record, "f"), 12);
  EXPECT_EQ(points(record, "s", 3), 3);
  EXPECT_EQ(points(record, "z", 4), 4);
  EXPECT_EQ(points(record, "missing"), 0);
  EXPECT_EQ(points(nullptr, "n", 7), 7);
}

}  // namespace
}  // namespace kestrio::wallet
