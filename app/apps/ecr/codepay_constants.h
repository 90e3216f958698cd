#pragma once
// The CodePay protocol's topics, transaction types and code tables, and its dollar
// and cent conversions.
#include <optional>
#include <string>

namespace kestrio::codepay {

inline constexpr const char* kTopicOrder = "ecrhub.pay.order";
inline constexpr const char* kTopicTipAdjustment = "ecrhub.pay.tip.adjustment";
inline constexpr const char* kTopicBatchClose = "ecrhub.pay.batch.close";
inline constexpr const char* kPayScenarioSwipeCard = "SWIPE_CARD";
inline constexpr int kDefaultPort = 35779;

namespace trans_type {
inline constexpr const char* sale = "1";
inline constexpr const char* voidSale = "2";
inline constexpr const char* refund = "3";
inline constexpr const char* auth = "4";
inline constexpr const char* batchClose = "23";
inline constexpr const char* tipAdjustment = "24";
}  // namespace trans_type

// Each table maps a code to its display text; other codes come back unchanged, an
// absent code as "".
struct CodePayEntryMode {
  static std::string getName(const std::optional<std::string>& code);
};
struct CodePayCardType {
  static std::string getName(const std::optional<std::string>& code);
};
struct CodePayPaymentMethod {
  static std::string getName(const std::optional<std::string>& id);
  // "Visa (Credit)", "Visa", "Debit", or none when both are empty.
  static std::optional<std::string> buildDisplayType(const std::optional<std::string>& methodId,
                                                     const std::optional<std::string>& cardType);
};
struct CodePayResponseCode {
  static bool isSuccess(const std::string& code);
  static std::string getMessage(const std::string& code);
};
struct CodePayTransStatus {
  static bool isSuccess(const std::string& status);
};
struct CodePayUtils {
  // "1234" to "12.34"; "" to none; a text that is not a whole number counts as 0.
  static std::optional<std::string> centsToDollars(const std::string& cents);
  // "12.34" to "1234"; "" to none; a text that is not a number counts as 0.
  static std::optional<std::string> dollarsToCents(const std::string& dollars);
};

}  // namespace kestrio::codepay
