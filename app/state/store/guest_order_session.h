#pragma once
// What the public store boundary needs of the guest's order session: a load it can wait
// for and report. The session itself lives with the order sessions.
#include <QCoro/QCoroTask>
#include <variant>

#include "kestrio/result.h"

namespace kestrio {

enum class GuestOrderOutcome { loaded, failed };
using GuestOrderResult = Result<GuestOrderOutcome, std::monostate>;

class GuestOrderSession {
 public:
  virtual ~GuestOrderSession() = default;
  // Restores what the guest box holds; a failure reaches the caller.
  virtual QCoro::Task<GuestOrderResult> load() = 0;
};

}  // namespace kestrio
