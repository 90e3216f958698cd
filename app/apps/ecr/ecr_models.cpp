/*
 * Reads connection records and stored payments out of loosely typed JSON and writes the connection
 * records back. textAt and intAt absorb missing keys, so the fromMap functions can fill in
 * defaults field by field. A payment context keeps the payment JSON and works its values out on
 * each call; the map its settings accessors return is meant for the matching fromMap.
 */
#include "app/apps/ecr/ecr_models.h"

#include "app/state/settings_values.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

using settings::textOf;

// A missing key and a stored null both come back absent, so value_or at the callers covers both. A
// stored number becomes its text, 10009 giving "10009".
std::optional<std::string> textAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return textOf(*it);
}

// Stored integers only; anything else keeps the default.
std::int64_t intAt(const Json& map, const char* key, std::int64_t fallback) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  // The text "4000" is not an integer here, so a wlan_port stored that way reads as 35779.
  if (it == map.end() || !it->is_number_integer()) return fallback;
  return it->get<std::int64_t>();
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
std::string orNullText(const std::optional<std::string>& v) { return v ? *v : std::string("null"); }

// A map entry under `nested`, else the flat ext_info when it has `flatKey`.
std::optional<Json> settingsMap(const Json& payment, const char* nested, const char* flatKey) {
  if (!payment.is_object()) return std::nullopt;
  // A top-level entry that is not an object does not end the search; ext_info is still tried.
  if (auto it = payment.find(nested); it != payment.end() && it->is_object()) return *it;
  auto ext = payment.find("ext_info");
  if (ext == payment.end() || !ext->is_object()) return std::nullopt;
  // Inside ext_info the nested key decides alone: when it is there but is no object the answer is
  // absent, even if the flat key exists too.
  if (auto it = ext->find(nested); it != ext->end()) {
    if (it->is_object()) return *it;
    return std::nullopt;
  }
  // The whole ext_info goes out, unrelated keys included, which works because fromMap picks only
  // the keys it knows.
  if (ext->contains(flatKey)) return *ext;
  return std::nullopt;
}

}  // namespace

TcpConnectionSettings TcpConnectionSettings::fromMap(const Json& map) {
  TcpConnectionSettings s;
  s.ip = textAt(map, "tcp_ip");
  s.port = textAt(map, "tcp_port");
  s.timeout = intAt(map, "tcp_timeout", 60000);
  s.commType = textAt(map, "tcp_comm_type").value_or("TCP");
  return s;
}

Json TcpConnectionSettings::toMap() const {
  Json m = Json::object();
  m["tcp_ip"] = orNull(ip);
  m["tcp_port"] = orNull(port);
  m["tcp_timeout"] = timeout;
  m["tcp_comm_type"] = commType;
  return m;
}

WlanConnectionSettings WlanConnectionSettings::fromMap(const Json& map) {
  WlanConnectionSettings s;
  s.ip = textAt(map, "wlan_ip");
  s.port = intAt(map, "wlan_port", 35779);
  s.appId = textAt(map, "wlan_app_id");
  s.timeout = intAt(map, "wlan_timeout", 60000);
  return s;
}

Json WlanConnectionSettings::toMap() const {
  Json m = Json::object();
  m["wlan_ip"] = orNull(ip);
  m["wlan_port"] = port;
  m["wlan_app_id"] = orNull(appId);
  m["wlan_timeout"] = timeout;
  return m;
}

// Leaves the other fields at their defaults, so unanswered is false and EcrOrder records the
// failure as a decline unless the caller sets that flag afterwards.
EcrTransactionResult EcrTransactionResult::error(std::string message) {
  EcrTransactionResult r;
  r.message = std::move(message);
  return r;
}

// The raw response, both connection records and the two flags are not part of this text.
std::string EcrTransactionResult::toString() const {
  return "EcrTransactionResult(success: " + std::string(success ? "true" : "false") + ", message: " + message +
         ", approvalCode: " + orNullText(approvalCode) + ", referenceNumber: " + orNullText(referenceNumber) +
         ", cardType: " + orNullText(cardType) + ", maskedAccount: " + orNullText(maskedAccount) +
         ", approvedAmount: " + orNullText(approvedAmount) + ", entryMode: " + orNullText(entryMode) + ")";
}

EcrPaymentContext::EcrPaymentContext(std::string orderId, int dailySeq, Json payment)
    : orderId_(std::move(orderId)), dailySeq_(dailySeq), payment_(std::move(payment)) {}

std::string EcrPaymentContext::gatewayKind() const { return textAt(payment_, "gw_kind").value_or(""); }
std::string EcrPaymentContext::referenceNumber() const {
  if (auto id = textAt(payment_, "trans_id")) return *id;
  return textAt(payment_, "merchant_order_no").value_or("");
}
// A missing key compares as null and gives false. EcrOrder writes the "ecr" marker when it keeps
// an operation whose answer was lost.
bool isEcrReference(const Json& extInfo) {
  return extInfo.is_object() && extInfo.value("reference_kind", Json(nullptr)) == Json("ecr");
}

bool EcrPaymentContext::byEcrReference() const { return isEcrReference(payment_.value("ext_info", Json(nullptr))); }

std::string EcrPaymentContext::amountDollars() const { return textAt(payment_, "amount").value_or("0.00"); }
std::string EcrPaymentContext::last4() const { return textAt(payment_, "last4").value_or(""); }
std::string EcrPaymentContext::cardType() const { return textAt(payment_, "card_type").value_or(""); }
std::optional<Json> EcrPaymentContext::tcpSettings() const { return settingsMap(payment_, "tcp_settings", "tcp_ip"); }
std::optional<Json> EcrPaymentContext::wlanSettings() const {
  return settingsMap(payment_, "wlan_settings", "wlan_ip");
}

std::string EcrPaymentContext::toString() const {
  return "EcrPaymentContext(orderId: " + orderId_ + ", dailySeq: " + std::to_string(dailySeq_) +
         ", ref: " + referenceNumber() + ", amount: " + amountDollars() + ", card: " + cardType() + " " + last4() + ")";
}

std::string EcrTipAdjustParams::tipAmountDollars() const { return centsToMoneyText(tipAmountCents); }
std::string EcrRefundParams::amountDollars() const { return centsToMoneyText(amountCents); }

}  // namespace kestrio
