#pragma once
// Uses the coupon redemptions and activates or reloads the gift cards of a paid order,
// over the redeemer and ledger seams. Works on the caller's snapshot: marks what
// succeeded on it and stores nothing.
#include <QCoro/QCoroTask>
#include <cstddef>
#include <string>

#include "app/domain/orders/coupon_fulfillment.h"
#include "app/domain/orders/giftcard_fulfillment.h"
#include "app/services/payments/coupon_redeemer.h"
#include "app/services/payments/gift_card_ledger.h"
#include "kestrio/json.h"

namespace kestrio {

struct CouponFulfillmentResult {
  int processed = 0;
};

struct GiftCardFulfillmentResult {
  int processed = 0;
  int failed = 0;
};

// The reference a gift-card line's ACTIVATE or RELOAD is made under: "LOAD-<line id>".
std::string giftCardLoadReference(const Json& line, const std::string& orderId, std::size_t index);

QCoro::Task<CouponFulfillmentResult> fulfillCouponsInOrder(CouponRedeemer& service, Json& order, std::string orderId);
QCoro::Task<GiftCardFulfillmentResult> fulfillGiftCardsInOrder(GiftCardLedger& service, Json& order,
                                                               std::string orderId);

}  // namespace kestrio
