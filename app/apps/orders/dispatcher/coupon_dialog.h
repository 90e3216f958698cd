#pragma once
// The "Apply Coupon" dialog: a redemption code typed or keyed on the pad, looked up, and
// what its coupon gives shown before it is applied.
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

struct CouponDialogDeps {
  // The redemption record of a trimmed code, or null when there is none.
  std::function<QCoro::Task<Json>(std::string code)> lookup;
  // Whether the redemption code is already on the order; none: never.
  std::function<bool(const std::string& redemptionCode)> alreadyApplied;
  l10n::AppLocalizations texts;  // the store's language
};

namespace order_ui_dispatcher {

// {"redemption": the record found}; none on Cancel or dismissal.
QCoro::Task<std::optional<Json>> _showCouponDialog(QWidget* over, CouponDialogDeps deps);

}  // namespace order_ui_dispatcher
}  // namespace kestrio
