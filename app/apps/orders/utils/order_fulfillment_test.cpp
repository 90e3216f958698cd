/*
 * Runs coupon and gift card fulfilment over hand-built orders, with fake services that record the
 * calls they get and answer from preset lists. Each order is passed by reference and marked in
 * place, so the test reads the same object afterwards to see what succeeded and what is still
 * open. The recorded calls show which lines reached the service and in what order.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <set>

#include "app/apps/orders/utils/coupon_fulfillment.h"
#include "app/apps/orders/utils/giftcard_fulfillment.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// Blocks until the task is done and hands back its result. The optional lets T do without a
// default constructor, and the lambda lives until waitFor returns, so its captured references stay
// valid.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
  return *out;
}

// Records a code before deciding on it, so refused codes also appear in the list of calls.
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
  // C1 stands on two lines and on the order itself, V on a void line, OLD on a line already
  // fulfilled, and R is a code the service will refuse.
  Json order{{"data",
              {{"details", {{{"redemption_code", "C1"}}, {{"redemption_code", "C1"}}, {{"redemption_code", "V"}, {"status", "void"}},
                            {{"redemption_code", "OLD"}, {"coupon_fulfilled", true}}, {{"redemption_code", "R"}}}},
               {"order", {{"redemption_code", "C1"}}}}}};
  EXPECT_TRUE(hasUnfulfilledCoupons(order));
  FakeCoupons coupons;
  coupons.refused.insert("R");
  const auto result = run(fulfillCouponsInOrder(coupons, order, "o1"));
  // C1 is sent once for its three places; V and OLD are never sent.
  EXPECT_EQ(coupons.used, (std::vector<std::string>{"C1", "R"}));
  EXPECT_EQ(result.processed, 2);  // a refused code is still counted
  const Json& d = order["data"]["details"];
  // One successful call marks all the places that hold the code: both lines here and the order
  // below.
  EXPECT_EQ(d[0]["coupon_fulfilled"], true);
  EXPECT_EQ(d[1]["coupon_fulfilled"], true);
  EXPECT_FALSE(d[2].contains("coupon_fulfilled"));
  EXPECT_FALSE(d[4].contains("coupon_fulfilled"));
  EXPECT_EQ(order["data"]["order"]["coupon_fulfilled"], true);
  EXPECT_TRUE(hasUnfulfilledCoupons(order));  // "R" is tried again next time
}

// Writes each call as one line of text, with amounts cut to whole numbers, so a complete run can
// be compared as a list.
class FakeGiftCards final : public GiftCardLedger {
 public:
  std::set<std::string> known;
  std::vector<std::string> calls;
  QCoro::Task<Json> findByCardNumber(std::string card) override {
    calls.push_back("find " + card);
    // A null answer means the card does not exist, which is what leads to its creation.
    co_return known.contains(card) ? Json{{"card_number", card}} : Json(nullptr);
  }
  QCoro::Task<Json> createCard(std::string card, bool orgWide, double balance) override {
    calls.push_back("create " + card + (orgWide ? " org" : " store") + " " + std::to_string(static_cast<int>(balance)));
    known.insert(card);
    co_return Json{{"card_number", card}};
  }
  QCoro::Task<GiftCardTxResult> transact(std::string card, GiftCardTxType type, double amount,
                                         std::string ref) override {
    calls.push_back(std::string(type == GiftCardTxType::RELOAD ? "reload " : "activate ") + card + " " +
                    std::to_string(static_cast<int>(amount)) + " " + ref);
    // This one card is declined whether it is known or not, giving the test a failure from the
    // service.
    if (card == "4000000000009999") co_return GiftCardTxResult{false, "declined", nullptr, nullptr};
    co_return GiftCardTxResult{true, "", "tx-" + card, amount};
  }
};

TEST(GiftCardFulfillment, ActivatesReloadsAndCountsFailures) {
  // The lines cover a new card, a reload with its kind in lower case, a declined card, a zero
  // amount, a line being voided and an ordinary item.
  Json order{{"data", {{"details",
                        {{{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000001111"}, {"gc_amount", 25}},
                         {{"kind", "giftcard"}, {"gc_card_number", "4000000000002222"}, {"gc_amount", 10}, {"gc_is_reload", true}},
                         {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000009999"}, {"gc_amount", 5}},
                         {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000003333"}, {"gc_amount", 0}},
                         {{"kind", "GIFTCARD"}, {"gc_card_number", "4000000000004444"}, {"gc_amount", 5}, {"status", "TO_VOID"}},
                         {{"kind", "ITEM"}}}}}}};
  std::vector<std::string> logged;
  // The sink holds a reference to a local vector, so it has to be removed before the test returns;
  // that is done right after the run.
  setLogSink([&](LogLevel, const QString&, const QString& message, const QString& detail) {
    logged.push_back((message + " " + detail).toStdString());
  });
  FakeGiftCards cards;
  // Known beforehand, so the lookup succeeds and no card is created before the declined
  // activation.
  cards.known.insert("4000000000009999");
  const auto result = run(fulfillGiftCardsInOrder(cards, order, "o1"));
  setLogSink(nullptr);
  // Four gift card lines count as processed: 1111, 2222, 9999 and 3333. The voided line and the
  // plain item are left out.
  EXPECT_EQ(result.processed, 4);
  // The declined card and the line with amount 0 both fail, although the second never reaches the
  // service.
  EXPECT_EQ(result.failed, 2);
  // A new card is created with balance 0 and then activated for 25, so the money is added once. A
  // reload skips the lookup.
  EXPECT_EQ(cards.calls, (std::vector<std::string>{
                             "find 4000000000001111", "create 4000000000001111 org 0", "activate 4000000000001111 25 o1",
                             "reload 4000000000002222 10 o1", "find 4000000000009999",
                             "activate 4000000000009999 5 o1"}));
  const Json& d = order["data"]["details"];
  EXPECT_EQ(d[0]["gc_fulfilled"], true);
  EXPECT_EQ(d[0]["gc_tx_id"], "tx-4000000000001111");
  EXPECT_EQ(d[0]["gc_new_balance"], 25.0);
  EXPECT_EQ(d[1]["gc_fulfilled"], true);
  EXPECT_FALSE(d[2].contains("gc_fulfilled"));
  EXPECT_FALSE(d[3].contains("gc_fulfilled"));
  // The declined line carries no mark, so the order still has work for a later run.
  EXPECT_TRUE(hasUnfulfilledGiftCards(order));
  // Card numbers never appear in full in the log.
  ASSERT_FALSE(logged.empty());
  for (const auto& line : logged) {
    EXPECT_EQ(line.find("4000000000001111"), std::string::npos) << line;
    EXPECT_EQ(line.find("4000000000009999"), std::string::npos) << line;
  }
  EXPECT_EQ(maskedCardNumber("4000000000009999"), "****9999");
}

}  // namespace
}  // namespace kestrio
