// The station's box of kept payments and the store's recorder of money outcomes, over
// the real order session.
#include <gtest/gtest.h>

#include <QTest>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;

Json recorderPayments(PayStation& s, const std::string& id, int idx = -1) {
  const auto ticket = s.orders->snapshot(id, idx);
  return ticket ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json::array();
}

Json recorderCashRecord(const char* id, const char* amount) {
  return Json{{"id", id},         {"status", "APPROVED"}, {"method", "CASH"}, {"mode", "CASH"},
              {"action", "SALE"}, {"amount", amount},     {"total", amount},  {"tip", "0.00"}};
}

TEST(UnrecordedPayments, AKeepWhileAFlushEditIsBlockedStaysAndIsRecordedToo) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  UnrecordedPayments box(*s.orders);
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "5.00"))));

  // A long edit holds the order's lock: the flush waits for it, and p2 is kept meanwhile.
  std::optional<QCoro::Task<>> flush;
  std::optional<int> flushed;
  auto blocker = s.orders->editOrder("o1", [&](Json&) {
    flush.emplace([](UnrecordedPayments& box, std::optional<int>& out) -> QCoro::Task<> {
      out = co_await box.flush();
    }(box, flushed));
    bool kept = false;
    auto keep = [](UnrecordedPayments& box, bool& done) -> QCoro::Task<> {
      done = co_await box.keep("o1", -1, recorderCashRecord("p2", "6.00"));
    }(box, kept);
    QTest::qWaitFor([&] { return kept; }, 5000);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(flushed) << "the flush is still waiting for the order";
  });
  QCoro::waitFor(std::move(blocker));
  ASSERT_TRUE(flush);
  QCoro::waitFor(std::move(*flush));
  ASSERT_TRUE(flushed);
  EXPECT_EQ(*flushed, 1);
  // The flush took out only what it wrote.
  ASSERT_EQ(box.pending().size(), 1u) << box.pending().dump();
  EXPECT_EQ(box.pending()[0]["payment"]["id"], "p2");
  EXPECT_EQ(awaitTask(box.flush()), 1);
  EXPECT_TRUE(box.pending().empty());
  const Json pay = recorderPayments(s, "o1");
  ASSERT_EQ(pay.size(), 2u) << pay.dump();
  EXPECT_EQ(pay[0]["id"], "p1");
  EXPECT_EQ(pay[1]["id"], "p2");
}

TEST(UnrecordedPayments, KeptMarksAndPaymentsWaitForTheirTicketAndGoOnOnce) {
  PayStation s;
  UnrecordedPayments box(*s.orders);
  // A void and a tip of a payment kept before its ticket was back.
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "10.00"))));
  ASSERT_TRUE(awaitTask(box.keepEntry(UnrecordedPayments::markEntry("o1", -1, "p1", Json{{"void_by", "Ann"}}, 250))));
  EXPECT_EQ(awaitTask(box.flush()), 0) << "the order is not here";
  EXPECT_EQ(box.pending().size(), 2u);

  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  EXPECT_EQ(awaitTask(box.flush()), 2);
  EXPECT_TRUE(box.pending().empty());
  const Json pay = recorderPayments(s, "o1");
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]["void_by"], "Ann");
  EXPECT_EQ(pay[0]["total"], "12.50");

  // The same payment kept again (a flush that stopped before it took the entry out).
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "10.00"))));
  EXPECT_EQ(awaitTask(box.flush()), 0);
  EXPECT_TRUE(box.pending().empty());
  EXPECT_EQ(recorderPayments(s, "o1").size(), 1u);
}

TEST(PaymentRecorder, ARecordingNeedsNoScreenAndWaitsInTheBoxWhileTheStoreCloses) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(10.00).json());
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});

  // Paid in full: recorded once and the ticket closed, without anyone waiting for it.
  (void)recorder.recordPayment({"o1", -1, recorderCashRecord("p1", "10.00"), PayMethod::cash, {}, {}});
  QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  ASSERT_EQ(recorderPayments(s, "o1").size(), 1u);
  EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
  EXPECT_TRUE(recorder.box().pending().empty());

  // The store is being left: the next one waits in the box until it opens again.
  s.putPricedOrder("o2", OrderFixture().line(4.00).json());
  tasks.setClosing();
  const RecordedPayment kept =
      awaitTask(PaymentRecorder::outcome(recorder.recordPayment({"o2", -1, recorderCashRecord("p2", "4.00"), PayMethod::cash, {}, {}})));
  EXPECT_FALSE(kept.recorded);
  EXPECT_TRUE(kept.kept);
  EXPECT_TRUE(recorderPayments(s, "o2").empty());

  StoreTaskOwner reopened;
  PaymentRecorder next({*s.orders, reopened, {}});
  EXPECT_EQ(awaitTask(next.flush()), 1);
  ASSERT_EQ(recorderPayments(s, "o2").size(), 1u);
  EXPECT_EQ(s.orders->snapshot("o2", -1)->value("status", std::string()), "CLOSED")
      << "a kept payment that pays its ticket completes it";
}

TEST(PaymentRecorder, ARecordingEndsWhenItsPaymentCannotBeKept) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(10.00).json());
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});
  Json record = recorderCashRecord("p1", "10.00");
  record["raw_response"] = std::string("\xff\xfe reply", 8);  // not UTF-8: the box cannot write it
  const auto recording = recorder.recordPayment({"o1", -1, record, PayMethod::cash, {}, {}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return recording->done; }, 5000)) << "a screen waiting on it goes on";
  EXPECT_FALSE(recording->outcome.kept);
  QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  EXPECT_EQ(tasks.running(), 0);
}

TEST(PaymentRecorder, AVoidIsClaimedOncePerPayment) {
  PayStation s;
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});
  auto first = recorder.claim("p1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(recorder.claim("p1")) << "a second tap while the first runs";
  EXPECT_TRUE(recorder.claim("p2"));
  first.reset();
  EXPECT_TRUE(recorder.claim("p1")) << "free again once the first has ended";
}

}  // namespace
}  // namespace kestrio
