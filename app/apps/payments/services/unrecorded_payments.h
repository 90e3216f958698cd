#pragma once
// Payments that were taken (a card charged, a gift card or points redeemed) but could
// not be written to their order, kept in the station's box until the order can be
// edited again, so no taken payment is lost.
#include <QCoro/QCoroTask>
#include <string>

#include "app/state/orders/base_order_session.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderSession;

class UnrecordedPayments {
 public:
  static constexpr const char* kBoxKey = "unrecorded_payments";

  explicit UnrecordedPayments(OrderSession& session) : session_(session) {}

  // Adds the record for the ticket (idx -1 or a split index); completes once it is on disk.
  QCoro::Task<bool> keep(std::string orderId, int idx, Json payment);
  // Appends every kept record whose order the session holds again (once: a record whose
  // id the ticket already has is only dropped from the box); returns how many were appended.
  QCoro::Task<int> flush();
  // The kept entries, {order_id, idx, payment} each.
  Json pending() const;

 private:
  OrderSession& session_;
};

// The edit that appends a payment record to a ticket's data.pay.
BaseOrderSession::EditFn appendPaymentEdit(Json payment);

// The reference a cashier can quote for a payment: the terminal or gift-card reference
// when there is one, else the payment's id.
std::string paymentReference(const Json& payment);

}  // namespace kestrio
