#pragma once
// Consumes the coupon redemption codes of a paid order. Works on the caller's
// snapshot: marks what succeeded on it and stores nothing.
#include <QCoro/QCoroTask>
#include <string>
#include <vector>

#include "app/services/payments/coupon_redeemer.h"
#include "kestrio/json.h"

namespace kestrio {

struct CouponFulfillmentResult {
  int processed = 0;
};

// Codes of live lines, then the order's own code, each once, in first-seen order.
std::vector<std::string> _collectRedemptionCodes(const Json& order);
bool hasUnfulfilledCoupons(const Json& order);
QCoro::Task<CouponFulfillmentResult> fulfillCouponsInOrder(CouponRedeemer& service, Json& order, std::string orderId);

}  // namespace kestrio
