#pragma once
// The one entry point for card-terminal operations: finds the station's provider in
// the payment settings on every call and hands the operation to PAX, the CodePay
// network terminal or the same-device CodePay. Failures come back as result records.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_models.h"

namespace kestrio {

// The gateway names payment records carry.
inline constexpr const char* kGatewayPax = "PAX";
inline constexpr const char* kGatewayCodePay = "CodePay Same Terminal";
inline constexpr const char* kGatewayCodePayWlan = "CodePay WLAN";
const char* providerLabel(PaymentProvider provider);

// The station's provider, and whether the payment settings could be read at all.
struct ProviderLookup {
  std::optional<PaymentProvider> provider;
  bool readable = true;
};

class EcrService {
 public:
  static constexpr const char* kNoProvider = "No payment provider enabled. Please configure payment settings.";
  static constexpr const char* kPaxConnectFailed = "Cannot connect to PAX terminal. Please check terminal settings.";
  static constexpr const char* kGatewayNotRecognized =
      "No payment provider found. Original payment gateway not recognized.";
  static constexpr const char* kSimpleRefundUnsupported =
      "Simple refund not supported for this provider. Select a transaction to refund.";

  explicit EcrService(EcrContext context);

  std::optional<PaymentProvider> activeProvider() const;
  ProviderLookup lookupProvider() const;
  bool hasActiveProvider() const { return activeProvider().has_value(); }
  std::optional<TcpConnectionSettings> getCurrentTcpSettings() const;

  // `reference`: the sale's own, made before it was kept (CodePay's merchant order number,
  // PAX's ECR reference number); empty: the link makes one.
  QCoro::Task<EcrTransactionResult> processSale(std::int64_t amountCents, std::string reference = {});
  QCoro::Task<EcrTransactionResult> processAuth(std::int64_t amountCents);
  QCoro::Task<EcrTransactionResult> processRefund(EcrRefundParams params);
  QCoro::Task<EcrTransactionResult> processSimpleRefund(std::int64_t amountCents);
  QCoro::Task<EcrTransactionResult> processVoid(EcrVoidParams params);
  QCoro::Task<EcrTransactionResult> processTipAdjust(EcrTipAdjustParams params);
  QCoro::Task<EcrTransactionResult> processBatchClose();

  std::optional<std::string> canProcessVoid(const std::string& gatewayKind) const;
  std::optional<std::string> canProcessTipAdjust(const std::string& gatewayKind) const;

 private:
  enum class Charge { sale, auth, refund };
  // `reference`: a refund's original, or a sale's own.
  QCoro::Task<EcrTransactionResult> charge(Charge kind, std::int64_t amountCents, std::string reference);
  // Void (no tip) or tip adjust of a stored payment.
  QCoro::Task<EcrTransactionResult> onStoredPayment(const EcrPaymentContext& context,
                                                    std::optional<std::int64_t> tipCents);
  // The same, the terminal's answer as it came.
  QCoro::Task<EcrTransactionResult> onStoredPaymentAsked(const EcrPaymentContext& context,
                                                         std::optional<std::int64_t> tipCents);
  std::unique_ptr<PaxOperations> pax() const;
  std::optional<std::string> refusal(const std::string& gatewayKind, const char* ending) const;

  EcrContext context_;
};

}  // namespace kestrio
