#pragma once
// What the Zelmora intake asks of the platform: the pending orders of a window and
// accepting one. ZelmoraService is the REST client; tests put in their own.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class ZelmoraApi {
 public:
  virtual ~ZelmoraApi() = default;
  // Each fails with a std::exception whose text says what failed.
  virtual QCoro::Task<std::vector<Json>> listOrders(QDateTime start, QDateTime end,
                                                    std::vector<std::string> exclusion) = 0;
  virtual QCoro::Task<> acceptOrder(std::string orderId) = 0;
};

}  // namespace kestrio
