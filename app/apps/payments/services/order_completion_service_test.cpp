// Completion of a paid ticket over the station's order session, with gift-card and
// coupon services that answer as the test says.
#include "app/apps/payments/services/order_completion_service.h"

#include <gtest/gtest.h>

#include <set>

#include "app/domain/orders/test/order_fixture.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/services/payments/coupon_redeemer.h"
#include "app/services/payments/gift_card_ledger.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;

// Runs a paid order through the completion service on a test station, then reads the stored ticket
// back to check its status, its open flag and the fulfilment marks on its lines. The fake ledger
// and fake coupon service record the cards and codes that reach them, so a test can compare what
// was charged with what was marked. The ledger can also refuse chosen cards or change the order in
// the middle of a charge. The cases cover closing, refusal, lines that move, an order that
// disappears, and split tickets.
class FakeLedger final : public GiftCardLedger {
 public:
  std::set<std::string> refused;
  std::vector<std::string> activated;
  std::function<QCoro::Task<>()> duringTransact;  // another edit while the card is charged

  QCoro::Task<Json> findByCardNumber(std::string) override { co_return Json{{"id", "g"}}; }
  QCoro::Task<Json> createCard(std::string, bool, double, GiftCardDetails) override { co_return Json{{"id", "g"}}; }
  QCoro::Task<GiftCardTxResult> transact(std::string card, GiftCardTxType, double amount,
                                         GiftCardTxOptions) override {
    // The hook runs before the answer is built, so the order has already changed when the service
    // gets its result.
    if (duringTransact) co_await duringTransact();
    GiftCardTxResult result;
    result.success = !refused.contains(card);
    result.message = result.success ? "ok" : "Gift card is not active";
    // A refused card gets no transaction id and no entry in the list, so activated holds approved
    // charges only, in the order they were made.
    if (result.success) {
      activated.push_back(card);
      result.txId = "tx-" + card;
      result.newBalance = amount;
    }
    co_return result;
  }
};

class FakeCoupons final : public CouponRedeemer {
 public:
  std::vector<std::string> used;
  QCoro::Task<bool> useRedemption(std::string code, std::string) override {
    used.push_back(code);
    co_return true;
  }
};

Json giftCardLine(const char* card) {
  return Json{{"kind", "GIFTCARD"}, {"gc_card_number", card}, {"gc_amount", 25}};
}

// An idx of -1 completes the whole order, 0 or higher one split. The fakes are passed as plain
// pointers and must outlive the awaited task.
QCoro::Task<std::optional<GiftCardFulfillmentResult>> complete(PayStation& s, int idx, FakeLedger* cards,
                                                               FakeCoupons* coupons,
                                                               PayMethod method = PayMethod::cash) {
  return OrderCompletionService::onOrderFullyPaid(*s.orders, "o1", idx, method, {cards, coupons, nullptr});
}

// Returns a reference, not a copy: call it again after an edit instead of holding on to the
// result.
const Json& lines(PayStation& s, int idx = -1) {
  return BaseOrderSession::ticketDataFor(*s.orders->getById("o1"), idx)["data"]["details"];
}

TEST(OrderCompletion, ThePaidTicketIsClosedOpenOnlyWhenTheSettingIsTrue) {
  const std::pair<const char*, Json> cases[] = {
      {"kept open", true}, {"the word true", "true"}, {"absent", nullptr}};
  for (const auto& [name, keep] : cases) {
    SCOPED_TRACE(name);
    PayStation station;
    station.setDocument("workflow", {"data", "keep_ticket_open"}, keep);
    station.putPricedOrder("o1", OrderFixture().line(10).payment("CASH", 10).json());
    EXPECT_FALSE(awaitTask(complete(station, -1, nullptr, nullptr)).has_value());
    const Json& order = *station.orders->getById("o1");
    EXPECT_EQ(order["status"], "CLOSED");
    EXPECT_EQ(order["pay_status"], "PAID");
    // Json compares by type as well, so the string "true" is not equal to the boolean and that
    // ticket must end up not open, like the one with null.
    EXPECT_EQ(order["open"], keep == Json(true));
  }
}

TEST(OrderCompletion, ARefusedCardIsReportedAndStaysUnfulfilled) {
  PayStation station;
  station.putPricedOrder(
      "o1", OrderFixture().line(25, "0.00", 1, giftCardLine("9001")).line(25, "0.00", 1, giftCardLine("9002"))
                .payment("CASH", 50).json());
  FakeLedger cards;
  cards.refused = {"9002"};
  const auto result = awaitTask(complete(station, -1, &cards, nullptr));
  ASSERT_TRUE(result.has_value());
  // Processed counts both cards tried, failed only 9002.
  EXPECT_EQ(result->processed, 2);
  EXPECT_EQ(result->failed, 1);
  EXPECT_EQ(lines(station)[0]["gc_fulfilled"], true);
  EXPECT_EQ(lines(station)[0]["gc_tx_id"], "tx-9001");
  // The refused line carries no mark at all, which leaves it due for the next run.
  EXPECT_FALSE(lines(station)[1].contains("gc_fulfilled"));

  // Both approved: nothing to warn about.
  cards.refused.clear();
  // The second run charges only 9002, because the mark on the first line keeps 9001 from being
  // loaded twice.
  EXPECT_FALSE(awaitTask(OrderCompletionService::_fulfillGiftCards(*station.orders, cards, "o1")).has_value());
  EXPECT_EQ(lines(station)[1]["gc_fulfilled"], true);
  EXPECT_EQ(cards.activated, (std::vector<std::string>{"9001", "9002"}));
}

TEST(OrderCompletion, MarksLandOnTheirLinesAfterLinesMoved) {
  PayStation station;
  station.putPricedOrder("o1", OrderFixture()
                                   .line(3)
                                   .line(25, "0.00", 1, giftCardLine("9001"))
                                   .line(2, "0.00", 1, {{"redemption_code", "R-1"}})
                                   .payment("CASH", 30)
                                   .json());
  // The ids are copied before completion because positions will shift: the card line moves from 1
  // to 2 and the coupon line from 2 to 3.
  const std::string cardLine = lines(station)[1]["id"];
  const std::string couponLine = lines(station)[2]["id"];
  FakeLedger cards;
  // Another edit puts a new line first while the card is charged.
  const BaseOrderSession::EditFn insertFirst = [](Json& t) {
    auto& d = t["data"]["details"];
    d.insert(d.begin(), Json{{"id", "note-new"}, {"kind", "NOTE"}, {"name", "allergy"}});
  };
  cards.duringTransact = [&]() -> QCoro::Task<> { co_await station.orders->editOrder("o1", insertFirst); };
  FakeCoupons coupons;
  EXPECT_FALSE(awaitTask(complete(station, -1, &cards, &coupons)).has_value());
  // Marks written by the old positions would fail here: after the insert, 1 is the plain line and
  // 2 is the card line.
  for (const Json& line : lines(station)) {
    const std::string id = line["id"];
    EXPECT_EQ(line.value("gc_fulfilled", false), id == cardLine) << id;
    EXPECT_EQ(line.value("coupon_fulfilled", false), id == couponLine) << id;
  }
  EXPECT_EQ(coupons.used, (std::vector<std::string>{"R-1"}));
}

TEST(OrderCompletion, AFulfilmentThatFailsAsAWholeIsReportedAsFailedCards) {
  PayStation station;
  station.putPricedOrder("o1", OrderFixture().line(25, "0.00", 1, giftCardLine("9001")).payment("CASH", 25).json());
  FakeLedger cards;
  // The order goes away before the marks are copied back.
  cards.duringTransact = [&]() -> QCoro::Task<> { co_await station.orders->discardLocalOrder("o1"); };
  const auto result = awaitTask(OrderCompletionService::_fulfillGiftCards(*station.orders, cards, "o1"));
  ASSERT_TRUE(result.has_value());
  // The ledger approved 9001, yet the card counts as failed because its mark had no order to land
  // on. The caller gets a result, not an exception.
  EXPECT_EQ(result->processed, 1);
  EXPECT_EQ(result->failed, 1);
}

TEST(OrderCompletion, AnOrderPaidSplitBySplitIsFulfilledWhenItsLastSplitIsPaid) {
  PayStation station;
  OrderFixture first;
  first.line(25, "0.00", 1, giftCardLine("9001")).payment("CASH", 25);
  OrderFixture second;
  second.line(4, "0.00", 1, {{"redemption_code", "R-2"}});
  station.putPricedOrder("o1", OrderFixture().split(first).split(second).json());
  FakeLedger cards;
  FakeCoupons coupons;

  EXPECT_FALSE(awaitTask(complete(station, 0, &cards, &coupons)).has_value());
  EXPECT_EQ(BaseOrderSession::ticketDataFor(*station.orders->getById("o1"), 0)["status"], "CLOSED");
  // Closing split 0 must not close the order while split 1 still owes 4.
  EXPECT_NE(station.orders->getById("o1")->value("status", std::string()), "CLOSED");
  EXPECT_TRUE(cards.activated.empty()) << "the order is not paid yet";
  EXPECT_TRUE(coupons.used.empty());

  // The last argument selects split 1, so the edit receives that split's ticket and adds the cash
  // payment of 4 there.
  QCoro::waitFor(station.orders->editOrder(
      "o1", [](Json& t) { t["data"]["pay"].push_back(OrderFixture().payment("CASH", 4).json()["data"]["pay"][0]); },
      1));
  EXPECT_FALSE(awaitTask(complete(station, 1, &cards, &coupons)).has_value());
  EXPECT_EQ(station.orders->getById("o1")->value("status", std::string()), "CLOSED");
  // Completing split 1 also fulfils the card line on split 0, and charges it just once.
  EXPECT_EQ(cards.activated, (std::vector<std::string>{"9001"}));
  EXPECT_EQ(coupons.used, (std::vector<std::string>{"R-2"}));
  EXPECT_EQ(lines(station, 0)[0]["gc_fulfilled"], true);
  EXPECT_EQ(lines(station, 1)[0]["coupon_fulfilled"], true);
}

}  // namespace
}  // namespace kestrio
