/*
 * Turns CodePay codes into display text and converts amounts between dollar and cent texts. The
 * name functions share one path: nameOf handles an absent code, lookup scans the table, and an
 * unknown code falls back to itself. Response messages use lookup directly, with a fallback of
 * their own. The tables are constant and nothing else is kept, so calls don't depend on each
 * other.
 */
#include "app/apps/ecr/codepay_constants.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/utils/money.h"

namespace kestrio::codepay {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// The array size has to match the number of rows. Too small a size does not compile; too large a
// one leaves empty pairs at the end, and an empty code would then match one of them.
constexpr std::array<Entry, 5> kEntryModes{{
    {"1", "Swipe"},
    {"2", "Manual"},
    {"3", "Chip"},
    {"4", "Contactless"},
    {"5", "Fallback"},
}};

constexpr std::array<Entry, 4> kCardTypes{{
    {"1", "Debit"},
    {"2", "Credit"},
    {"3", "EBT"},
    {"4", "Gift"},
}};

constexpr std::array<Entry, 10> kPaymentMethods{{
    {"Visa", "Visa"},
    {"MasterCard", "MasterCard"},
    {"Amex", "Amex"},
    {"Discover", "Discover"},
    {"JCB", "JCB"},
    {"DinersClub", "Diners Club"},
    {"UnionPay", "UnionPay"},
    {"Alipay", "Alipay"},
    {"WeChatPay", "WeChat Pay"},
    {"CashPay", "Cash"},
}};

// Success is listed under both "000" and "0", the same two codes that isSuccess accepts.
constexpr std::array<Entry, 21> kResponseMessages{{
    {"000", "Success"},
    {"0", "Success"},
    {"101", "Transaction in progress, please try again later"},
    {"102", "Transaction cancelled"},
    {"103", "Transaction successful"},
    {"104", "Transaction does not exist"},
    {"105", "Transaction refunded"},
    {"106", "Transaction failed"},
    {"107", "Transaction timeout"},
    {"108", "Transaction result unknown"},
    {"110", "Operator cancelled"},
    {"111", "Read card timeout"},
    {"112", "QR code timeout"},
    {"113", "Duplicate merchant order number"},
    {"114", "Unsupported transaction type"},
    {"117", "Unsupported payment scenario"},
    {"119", "Cannot void this transaction"},
    {"120", "Amount out of limit"},
    {"121", "Incorrect amount format"},
    {"201", "Transaction parameter error"},
    {"999", "Unknown error"},
}};

// Compares whole keys from the first row on and returns a copy of the text. No match gives
// nullopt, which leaves the fallback to the caller.
template <std::size_t N>
std::optional<std::string> lookup(const std::array<Entry, N>& table, std::string_view code) {
  for (const auto& [key, text] : table)
    if (key == code) return std::string(text);
  return std::nullopt;
}

// With the entry modes, "3" gives "Chip", an unlisted "9" stays "9", and an absent code gives "".
template <std::size_t N>
std::string nameOf(const std::array<Entry, N>& table, const std::optional<std::string>& code) {
  if (!code) return {};
  return lookup(table, *code).value_or(*code);
}

}  // namespace

std::string CodePayEntryMode::getName(const std::optional<std::string>& code) { return nameOf(kEntryModes, code); }
std::string CodePayCardType::getName(const std::optional<std::string>& code) { return nameOf(kCardTypes, code); }
std::string CodePayPaymentMethod::getName(const std::optional<std::string>& id) { return nameOf(kPaymentMethods, id); }

// Works on the display names, not the codes: "DinersClub" with "2" gives "Diners Club (Credit)".
// If only one name is present it stands alone, and equal names are not repeated, so "Gift" with
// "4" gives just "Gift".
std::optional<std::string> CodePayPaymentMethod::buildDisplayType(const std::optional<std::string>& methodId,
                                                                  const std::optional<std::string>& cardType) {
  const std::string method = getName(methodId);
  const std::string type = CodePayCardType::getName(cardType);
  if (method.empty()) {
    if (type.empty()) return std::nullopt;
    return type;
  }
  if (type.empty() || type == method) return method;
  return method + " (" + type + ")";
}

bool CodePayResponseCode::isSuccess(const std::string& code) { return code == "000" || code == "0"; }

// An unlisted code stays visible to the reader: "555" gives "Error: 555".
std::string CodePayResponseCode::getMessage(const std::string& code) {
  return lookup(kResponseMessages, code).value_or("Error: " + code);
}

bool CodePayTransStatus::isSuccess(const std::string& status) { return status == "2"; }

std::optional<std::string> CodePayUtils::centsToDollars(const std::string& cents) {
  if (cents.empty()) return std::nullopt;
  // Only an empty text gives nullopt; one that parseCents rejects is converted as 0.
  return centsToMoneyText(parseCents(cents).value_or(0));
}

std::optional<std::string> CodePayUtils::dollarsToCents(const std::string& dollars) {
  if (dollars.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(dollars.c_str(), &end);
  // strtod stops at the first character it can't use, so the end must be the end of the text.
  // "12.34x" therefore counts as 0, not as 12.34.
  const bool whole = end && *end == '\0' && end != dollars.c_str();
  // The namespace is spelled out because the plain name would find this member function instead of
  // the money helper.
  return centsText(kestrio::dollarsToCents(whole ? value : 0.0));
}

}  // namespace kestrio::codepay
