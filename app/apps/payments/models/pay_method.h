#pragma once
// The pay panel's tender methods, with the word payment records store, the button
// label and the permission that guards them.
#include <array>
#include <optional>
#include <string_view>

namespace kestrio {

enum class PayMethod { cash, credit_card, gift_card, on_house, online_pay, points };

struct PayMethodInfo {
  PayMethod method;
  std::string_view name;           // also the word of a station's hidden-method list
  std::string_view storedWord;     // `method` and `mode` of a payment record
  std::string_view label;          // the pay button's caption
  std::string_view permissionKey;  // the app-registry key a user needs
};

// In index order.
const std::array<PayMethodInfo, 6>& payMethods();
const PayMethodInfo& payMethodInfo(PayMethod method);
// "PayMethod.<name>".
std::string payMethodText(PayMethod method);
// By stored word ("CASH"), exactly as stored; none for another word.
std::optional<PayMethod> payMethodFromStoredWord(std::string_view word);

}  // namespace kestrio
