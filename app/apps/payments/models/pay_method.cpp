#include "app/apps/payments/models/pay_method.h"

#include <string>

namespace kestrio {

const std::array<PayMethodInfo, 6>& payMethods() {
  static const std::array<PayMethodInfo, 6> methods{{
      {PayMethod::cash, "cash", "CASH", "Cash", "pay_cash"},
      {PayMethod::credit_card, "credit_card", "CREDIT", "Credit Card", "pay_credit"},
      {PayMethod::gift_card, "gift_card", "GIFTCARD", "Gift Card", "pay_giftcard"},
      {PayMethod::on_house, "on_house", "HOUSE", "On House", "pay_house"},
      {PayMethod::online_pay, "online_pay", "ONLINE", "Online Pay", "pay_online"},
      {PayMethod::points, "points", "POINTS", "Points", "pay_points"},
  }};
  return methods;
}

const PayMethodInfo& payMethodInfo(PayMethod method) { return payMethods()[static_cast<std::size_t>(method)]; }

std::string payMethodText(PayMethod method) { return "PayMethod." + std::string(payMethodInfo(method).name); }

std::optional<PayMethod> payMethodFromStoredWord(std::string_view word) {
  for (const auto& info : payMethods())
    if (info.storedWord == word) return info.method;
  return std::nullopt;
}

}  // namespace kestrio
