/*
 * Replays a card approval and the catch-up after a restart, each through its own short-lived
 * PaymentRecorder over the caller's order session. The two share no recorder or task owner, so the
 * session is the one thing passed to both.
 */
#include "tests/chaos/terminal_tender.h"

#include <QCoro/QCoroTimer>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio::chaos {

QCoro::Task<> recordTerminalApproval(OrderSession& orders, std::string orderId, std::string payId, int idx,
                                     std::function<void()> approved) {
  // The terminal takes a moment to answer.
  co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  // The transaction id is derived from the payment id, so "p7" gives "WL-p7" and a repeated id
  // gives an identical record.
  Json record{{"id", payId},        {"type", "DEBIT"},    {"status", "APPROVED"}, {"method", "CREDIT"},
              {"action", "SALE"},   {"amount", "1.00"},   {"total", "1.00"},      {"gw_kind", "CodePay WLAN"},
              {"trans_id", "WL-" + payId}};
  // Runs before the recorder exists, so a caller stopping here has an approval that was never
  // handed over.
  if (approved) approved();
  // Declared before the recorder that refers to it, so it is destroyed after it.
  StoreTaskOwner tasks;
  PaymentRecorder recorder({orders, tasks, {}});
  PaymentRecorder::Payment payment;
  payment.orderId = std::move(orderId);
  payment.idx = idx;
  payment.record = std::move(record);
  payment.method = PayMethod::credit_card;
  (void)co_await PaymentRecorder::outcome(recorder.recordPayment(std::move(payment)));
}

QCoro::Task<int> flushKeptPayments(OrderSession& orders) {
  StoreTaskOwner tasks;
  PaymentRecorder recorder({orders, tasks, {}});
  co_return co_await recorder.flush();
}

}  // namespace kestrio::chaos
