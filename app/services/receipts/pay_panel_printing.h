#pragma once
// What the pay panel prints, as a seam: the station's receipt service behind it, a
// recording fake in tests. Each call fails by throwing with the transport's error.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class PayPanelPrinting {
 public:
  virtual ~PayPanelPrinting() = default;
  // False when the station has no receipt printer. `configOverrides` is laid over the
  // receipt configuration ({"_skip_appended_merchant": true} leaves the merchant copy out).
  virtual QCoro::Task<bool> printReceipt(Json ticket, Json configOverrides) = 0;
  // False when there is no printer or no card payment to print a copy for; no payment
  // id: every payment of the ticket that gets one.
  virtual QCoro::Task<bool> printMerchantCopy(Json ticket, std::optional<std::string> paymentId) = 0;
  virtual QCoro::Task<bool> printCustomerCopy(Json ticket, std::optional<std::string> paymentId) = 0;
  // Kicks the cash drawer on the station's receipt printer; false when there is none.
  virtual QCoro::Task<bool> openDrawer() = 0;
};

}  // namespace kestrio
