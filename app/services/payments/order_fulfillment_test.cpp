/*
 * Runs the coupon and gift-card fulfilment of an order against two fakes held in memory, then
 * reads the marks left on the same JSON order that was passed in. The fakes write down the calls
 * they receive in order, so a test can compare the whole sequence, and sets on them choose which
 * codes or cards are refused or make the ledger throw. Two tests also capture the log through
 * setLogSink. Their sinks refer to a local vector, so the sink is reset to nullptr before the test
 * ends.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <set>
#include <stdexcept>

#include "app/services/payments/order_fulfillment.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// Blocks until the task has ended and returns its value. The optional lets T go without a default
// constructor. The coroutine reaches `task` and `out` by reference, which holds because waitFor
// returns only after it has finished.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
  return *out;
}

// Answers false for a code in `refused` and true otherwise, ignoring the order id. A code is
// recorded before the answer is chosen, so refused codes show up in `used` too.
class FakeCoupons final : public CouponRedeemer {
 public:
  std::vector<std::string> used;
  std::set<std::string> refused;
  QCoro::Task<bool> useRedemption(std::string code, std::string) override {
    used.push_back(code);
    co_return !refused.contains(code);
  }
};

TEST(CouponFulfillment, EachCodeOnceAndMarkedEverywhere) {
  // C1 stands in three places (two lines and the order itself), V is on a void line, OLD already
  // carries its mark and R will be refused. That leaves two codes to send: C1 and R.
  Json order{{"data",
              {{"details",
                {{{"redemption_code", "C1"}},
                 {{"redemption_code", "C1"}},
                 {{"redemption_code", "V"}, {"status", "void"}},
                 {{"redemption_code", "OLD"}, {"coupon_fulfilled", true}},
                 {{"redemption_code", "R"}}}},
               {"order", {{"redemption_code", "C1"}}}}}};
  EXPECT_TRUE(hasUnfulfilledCoupons(order));
  FakeCoupons coupons;
  coupons.refused.insert("R");
  const auto result = run(fulfillCouponsInOrder(coupons, order, "o1"));
  // One use of C1 covers all three places that hold it; V and OLD are never asked for.
  EXPECT_EQ(coupons.used, (std::vector<std::string>{"C1", "R"}));
  EXPECT_EQ(result.processed, 2);  // a refused code is still counted
  const Json& d = order["data"]["details"];
  EXPECT_EQ(d[0]["coupon_fulfilled"], true);
  EXPECT_EQ(d[1]["coupon_fulfilled"], true);
  EXPECT_FALSE(d[2].contains("coupon_fulfilled"));
  EXPECT_FALSE(d[4].contains("coupon_fulfilled"));
  EXPECT_EQ(order["data"]["order"]["coupon_fulfilled"], true);
  // The missing mark is what keeps a refused code due, so a mark set on refusal would stop the
  // retry.
  EXPECT_TRUE(hasUnfulfilledCoupons(order));  // "R" is tried again next time
}

// Keeps a set of known card numbers but no balances. A number outside `known` is answered with
// null, which makes the activation create the card first, and createCard then adds it.
class FakeGiftCards final : public GiftCardLedger {
 public:
  std::set<std::string> known;
  std::vector<std::string> calls;
  std::set<std::string> declined;  // refused with a message that quotes the card
  std::set<std::string> throwing;  // the ledger call fails with the card in its text
  QCoro::Task<Json> findByCardNumber(std::string card) override {
    calls.push_back("find " + card);
    co_return known.contains(card) ? Json{{"card_number", card}} : Json(nullptr);
  }
  QCoro::Task<Json> createCard(std::string card, bool orgWide, double balance, GiftCardDetails = {}) override {
    calls.push_back("create " + card + (orgWide ? " org" : " store") + " " + std::to_string(static_cast<int>(balance)));
    known.insert(card);
    co_return Json{{"card_number", card}};
  }
  // The recorded text shows "-" when no reference was passed and ends in " order" only when an
  // order id was. The amount is cut to a whole number. The card is not looked up in `known`, so a
  // reload of an unlisted number succeeds.
  QCoro::Task<GiftCardTxResult> transact(std::string card, GiftCardTxType type, double amount,
                                         GiftCardTxOptions options = {}) override {
    // Each line's own reference, and the order it belongs to.
    calls.push_back(std::string(type == GiftCardTxType::RELOAD ? "reload " : "activate ") + card + " " +
                    std::to_string(static_cast<int>(amount)) + " " + options.refNumber.value_or("-") +
                    (options.orderId ? " order" : ""));
    // This number is declined whatever the sets hold, and the message does not quote it, unlike
    // the `declined` branch below.
    if (card == "4000000000009999") co_return GiftCardTxResult{.success = false, .message = "declined"};
    if (declined.contains(card)) co_return GiftCardTxResult{.success = false, .message = "card " + card + " declined"};
    if (throwing.contains(card)) throw std::runtime_error("ledger: no card " + card + " (" + card + ")");
    // With no balance kept, the new balance is just the amount: loading 25 answers 25.
    co_return GiftCardTxResult{.success = true, .txId = "tx-" + card, .newBalance = amount};
  }
};

TEST(GiftCardFulfillment, ActivatesReloadsAndCountsFailures) {
  // Six lines: an activation, a reload, a card the ledger declines, an amount of 0, a line marked
  // TO_VOID and one that is no gift card. The second spells its kind in lower case and is loaded
  // all the same.
  Json order{
      {"data",
       {{"details",
         {{{"kind", "GIFTCARD"}, {"uuid", "l-1"}, {"gc_card_number", "4000000000001111"}, {"gc_amount", 25}},
          {{"kind", "giftcard"}, {"id", "l-2"}, {"gc_card_number", "4000000000002222"}, {"gc_amount", 10},
           {"gc_is_reload", true}},
          {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000009999"}, {"gc_amount", 5}},
          {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000003333"}, {"gc_amount", 0}},
          {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000004444"}, {"gc_amount", 5}, {"status", "TO_VOID"}},
          {{"kind", "ITEM"}}}}}}};
  std::vector<std::string> logged;
  setLogSink([&](LogLevel, const QString&, const QString& message, const QString& detail) {
    logged.push_back((message + " " + detail).toStdString());
  });
  FakeGiftCards cards;
  // Being known already, this card is found and goes straight to its activation, with no create
  // call in between.
  cards.known.insert("4000000000009999");
  const auto result = run(fulfillGiftCardsInOrder(cards, order, "o1"));
  setLogSink(nullptr);
  // Three cards reach the ledger, yet four lines are processed: the one with amount 0 counts as
  // processed and failed without a call. With the declined card that makes two failures.
  EXPECT_EQ(result.processed, 4);
  EXPECT_EQ(result.failed, 2);
  // An activation looks the card up first, a reload does not. A new card is created with balance
  // 0, so its money comes from the transaction alone. The third line has neither uuid nor id, so
  // its reference is built from the order id and its zero-based index: LOAD-o1:2.
  EXPECT_EQ(cards.calls, (std::vector<std::string>{"find 4000000000001111", "create 4000000000001111 org 0",
                                                   "activate 4000000000001111 25 LOAD-l-1 order",
                                                   "reload 4000000000002222 10 LOAD-l-2 order", "find 4000000000009999",
                                                   "activate 4000000000009999 5 LOAD-o1:2 order"}));
  const Json& d = order["data"]["details"];
  EXPECT_EQ(d[0]["gc_fulfilled"], true);
  EXPECT_EQ(d[0]["gc_tx_id"], "tx-4000000000001111");
  EXPECT_EQ(d[0]["gc_new_balance"], 25.0);
  EXPECT_EQ(d[1]["gc_fulfilled"], true);
  EXPECT_FALSE(d[2].contains("gc_fulfilled"));
  EXPECT_FALSE(d[3].contains("gc_fulfilled"));
  EXPECT_TRUE(hasUnfulfilledGiftCards(order));
  // Card numbers never appear in full in the log.
  ASSERT_FALSE(logged.empty());
  for (const auto& line : logged) {
    EXPECT_EQ(line.find("4000000000001111"), std::string::npos) << line;
    EXPECT_EQ(line.find("4000000000009999"), std::string::npos) << line;
  }
  EXPECT_EQ(maskedCardNumber("4000000000009999"), "****9999");
}

// A completion run again (its first answer lost) and two lines loading one card: each
// line asks under its own reference, the same on every run.
TEST(GiftCardFulfillment, EachLineLoadsUnderItsOwnReferenceOnEveryRun) {
  // Card and amount are equal on both lines, so the uuid is all that tells the two loads apart.
  Json order{{"data",
              {{"details",
                {{{"kind", "GIFTCARD"}, {"uuid", "a"}, {"gc_card_number", "5000"}, {"gc_amount", 10}, {"gc_is_reload", true}},
                 {{"kind", "GIFTCARD"}, {"uuid", "b"}, {"gc_card_number", "5000"}, {"gc_amount", 10}, {"gc_is_reload", true}}}}}}};
  FakeGiftCards cards;
  cards.declined.insert("5000");  // the first run gets no answer it can use: the lines stay due
  (void)run(fulfillGiftCardsInOrder(cards, order, "o2"));
  cards.declined.clear();
  (void)run(fulfillGiftCardsInOrder(cards, order, "o2"));
  // Four calls under two references. A reference built from card and amount would merge lines a
  // and b; one made anew per run would hide from the ledger that the second run is a repeat.
  EXPECT_EQ(cards.calls, (std::vector<std::string>{"reload 5000 10 LOAD-a order", "reload 5000 10 LOAD-b order",
                                                   "reload 5000 10 LOAD-a order", "reload 5000 10 LOAD-b order"}));
  EXPECT_FALSE(hasUnfulfilledGiftCards(order));
  // The uuid wins over the id, a null uuid counts as absent, a numeric id is written as text, and
  // a line with neither falls back to order id and index.
  struct Case {
    Json line;
    const char* reference;
  } cases[] = {{Json{{"uuid", "u-1"}, {"id", "i-1"}}, "LOAD-u-1"},
               {Json{{"id", "i-1"}}, "LOAD-i-1"},
               {Json{{"uuid", nullptr}, {"id", 7}}, "LOAD-7"},
               {Json::object(), "LOAD-o3:4"}};
  for (const Case& c : cases) EXPECT_EQ(giftCardLoadReference(c.line, "o3", 4), c.reference) << c.line.dump();
}

TEST(GiftCardFulfillment, CardNumbersNeverReachTheLog) {
  struct Line {
    const char* card;
    bool reload;
    const char* outcome;  // what the ledger does with it
  };
  // The last four digits differ from card to card, so a masked number in the log still tells which
  // line it belongs to.
  const Line lines[] = {
      {"6000000000001234", false, "activated"},
      {"6000000000005678", true, "reloaded"},
      {"6000000000002468", false, "declined, quoting the card"},
      {"6000000000001357", true, "declined, quoting the card"},
      {"6000000000009753", false, "fails, quoting the card"},
      {"6000000000008642", true, "fails, quoting the card"},
  };
  Json order{{"data", {{"details", Json::array()}}}};
  FakeGiftCards cards;
  for (const auto& l : lines) {
    order["data"]["details"].push_back(
        Json{{"kind", "GIFTCARD"}, {"gc_card_number", l.card}, {"gc_amount", 10}, {"gc_is_reload", l.reload}});
    // The outcome text does two jobs: its first word sets up the fake, and the whole of it labels
    // a failed check.
    const std::string outcome = l.outcome;
    if (outcome.starts_with("declined")) cards.declined.insert(l.card);
    if (outcome.starts_with("fails")) cards.throwing.insert(l.card);
  }
  // What the console prints and what the file logger receives, record by record.
  std::vector<std::string> logged;
  // The record is joined by consoleLine before it is kept, so a card number in the tag or the
  // detail would be caught as well as one in the message.
  setLogSink([&](LogLevel level, const QString& tag, const QString& message, const QString& detail) {
    logged.push_back(consoleLine(level, tag, message, detail).toStdString());
  });
  const auto result = run(fulfillGiftCardsInOrder(cards, order, "o9"));
  setLogSink(nullptr);
  EXPECT_EQ(result.processed, 6);
  // Two declined and two throwing cards. An exception from the ledger is counted as that line's
  // failure and does not end the run, as all six lines are processed.
  EXPECT_EQ(result.failed, 4);
  ASSERT_EQ(logged.size(), 6u);  // one line per card
  for (std::size_t i = 0; i < logged.size(); ++i) {
    const std::string card = lines[i].card;
    // Log record i has to belong to order line i. The numbers have 16 digits, so substr(12) gives
    // the last four: "6000000000001234" is looked for as "****1234".
    EXPECT_NE(logged[i].find("****" + card.substr(12)), std::string::npos) << lines[i].outcome << ": " << logged[i];
    for (const auto& l : lines) EXPECT_EQ(logged[i].find(l.card), std::string::npos) << logged[i];
  }
}

}  // namespace
}  // namespace kestrio
