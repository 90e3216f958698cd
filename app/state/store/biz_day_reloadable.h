#pragma once
// A session holding lists of the current business day (orders, timecards, waitlist).
#include <QCoro/QCoroTask>
#include <variant>

#include "kestrio/result.h"

namespace kestrio {

enum class ReloadOutcome { reloaded, failed };
using ReloadResult = Result<ReloadOutcome, std::monostate>;

class BizDayReloadable {
 public:
  virtual ~BizDayReloadable() = default;
  // Forget the current day's data and load it again for the current business date.
  virtual QCoro::Task<ReloadResult> reloadForBizDay() = 0;
};

}  // namespace kestrio
