#pragma once
// The value records every card-terminal operation takes and returns: the result, the
// two connection records kept with a payment so a later void or tip adjust reaches the
// same terminal, the view over a stored payment and the parameter records.
// Money towards terminals is whole cents as text; payment records keep dollars.
#include <cstdint>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// How a PAX terminal was reached.
struct TcpConnectionSettings {
  std::optional<std::string> ip;
  std::optional<std::string> port;
  std::int64_t timeout = 60000;
  std::string commType = "TCP";  // "TCP", "HTTP", "HTTPS" or "SSL"

  static TcpConnectionSettings fromMap(const Json& map);
  // "tcp_ip", "tcp_port", "tcp_timeout", "tcp_comm_type"; absent values as null.
  Json toMap() const;
  bool operator==(const TcpConnectionSettings&) const = default;
};

// How a CodePay terminal on the local network was reached.
struct WlanConnectionSettings {
  std::optional<std::string> ip;
  std::int64_t port = 35779;
  std::optional<std::string> appId;
  std::int64_t timeout = 60000;

  static WlanConnectionSettings fromMap(const Json& map);
  // "wlan_ip", "wlan_port", "wlan_app_id", "wlan_timeout".
  Json toMap() const;
  bool isValid() const { return ip && !ip->empty(); }
  bool operator==(const WlanConnectionSettings&) const = default;
};

// The outcome of one terminal operation; failures are reported here, never thrown.
struct EcrTransactionResult {
  bool success = false;
  std::string message;
  std::optional<std::string> approvalCode;
  std::optional<std::string> referenceNumber;
  std::optional<std::string> cardType;
  std::optional<std::string> maskedAccount;
  std::optional<std::string> approvedAmount;  // cents as text
  std::optional<std::string> entryMode;
  std::optional<Json> rawResponse;
  std::optional<TcpConnectionSettings> tcpSettings;
  std::optional<WlanConnectionSettings> wlanSettings;
  // A failure after the request reached the terminal with no answer read back (a time-out,
  // a lost connection): the terminal may have charged all the same.
  bool unanswered = false;
  // `referenceNumber` is the station's own, sent with the request, not the terminal's:
  // a later void or adjust addresses the sale by it.
  bool stationReference = false;

  static EcrTransactionResult error(std::string message);
  std::string toString() const;
};

// The station's kind of terminal, in the order the facade tests them.
enum class PaymentProvider { pax, codepay, codepayWlan };

// Whether a payment's reference is the station's own (kept from the sale's intent when
// the terminal's answer was lost) rather than the terminal's: `ext_info`'s "reference_kind".
bool isEcrReference(const Json& extInfo);

// A stored payment record seen by the operations that act on it later. Every value is
// derived on read.
class EcrPaymentContext {
 public:
  EcrPaymentContext(std::string orderId, int dailySeq, Json payment);

  const std::string& orderId() const { return orderId_; }
  int dailySeq() const { return dailySeq_; }
  const Json& payment() const { return payment_; }

  std::string gatewayKind() const;
  std::string referenceNumber() const;
  // The reference is the station's own (a sale whose answer was lost), not the terminal's.
  bool byEcrReference() const;
  std::string amountDollars() const;
  std::string last4() const;
  std::string cardType() const;
  // Map forms for TcpConnectionSettings::fromMap / WlanConnectionSettings::fromMap.
  std::optional<Json> tcpSettings() const;
  std::optional<Json> wlanSettings() const;
  std::string toString() const;

 private:
  std::string orderId_;
  int dailySeq_;
  Json payment_;
};

struct EcrTipAdjustParams {
  const EcrPaymentContext& context;
  std::int64_t tipAmountCents;
  std::string tipAmountDollars() const;
};

struct EcrVoidParams {
  const EcrPaymentContext& context;
};

struct EcrRefundParams {
  const EcrPaymentContext& context;
  std::int64_t amountCents;
  std::string amountDollars() const;
};

}  // namespace kestrio
