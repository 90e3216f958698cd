#pragma once
// What follows a ticket paid in full: the ticket (and the whole order once every split
// ticket is paid) is closed, the customer's loyalty is counted, and when the whole
// order is closed the gift cards and coupons it sold are fulfilled.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/payments/models/pay_method.h"
#include "app/services/payments/order_fulfillment.h"

namespace kestrio {

class CouponRedeemer;
class CustomerService;
class GiftCardLedger;
class OrderSession;

// The store's services completion works with; each may be absent, which skips its step.
struct CompletionServices {
  GiftCardLedger* giftCardService = nullptr;
  CouponRedeemer* couponService = nullptr;
  CustomerService* customerService = nullptr;
  // Where each card load of a ticket is kept as an intent before it is sent; none: loads
  // are sent without one.
  std::function<GiftCardLoadIntents(const std::string& orderId, int idx)> loadIntentsFor;
};

class OrderCompletionService {
 public:
  // A result only when gift-card fulfilment ran and at least one card failed. The
  // closing edit of the paid ticket fails the call for an order the session does not
  // hold; every backend failure after it is absorbed.
  // Settings ("workflow", "customer") are read through the order session.
  static QCoro::Task<std::optional<GiftCardFulfillmentResult>> onOrderFullyPaid(OrderSession& session,
                                                                                std::string orderId, int idx,
                                                                                PayMethod method,
                                                                                CompletionServices services);

  // Closes the whole order when every split ticket is paid; true when it did.
  static QCoro::Task<bool> _checkAndMarkRootAsPaid(OrderSession& session, std::string orderId);
  static QCoro::Task<> _autoAccumulateCustomerData(OrderSession& session, CustomerService* customers,
                                                   std::string orderId, int idx);
  // Over the root ticket (idx -1) or one split ticket.
  static QCoro::Task<std::optional<GiftCardFulfillmentResult>> _fulfillGiftCards(OrderSession& session,
                                                                                 GiftCardLedger& service,
                                                                                 std::string orderId, int idx = -1,
                                                                                 const GiftCardLoadIntents* intents = nullptr);
  static QCoro::Task<> _fulfillCoupons(OrderSession& session, CouponRedeemer& service, std::string orderId,
                                       int idx = -1);
};

}  // namespace kestrio
