#pragma once
// Using a coupon redemption for an order, as a seam: order fulfilment runs on it, the
// coupon service implements it over the backend, tests use a fake.
#include <QCoro/QCoroTask>
#include <string>

namespace kestrio {

class CouponRedeemer {
 public:
  virtual ~CouponRedeemer() = default;
  // True when the redemption is (now, or already for this order) used for the order. Never throws.
  virtual QCoro::Task<bool> useRedemption(std::string code, std::string orderId) = 0;
};

}  // namespace kestrio
