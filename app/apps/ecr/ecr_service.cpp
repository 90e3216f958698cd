/*
 * Routes each card-terminal operation to one of three back ends, chosen from the payment settings
 * as they stand at the moment of the call. New charges follow the station's current provider
 * through charge(). Voids and tip adjusts go through onStoredPayment(), where the gateway name
 * kept with the payment decides first and the station's provider is the fallback. Terminal
 * services are made for one operation and dropped after it, so context_ is the only state the
 * calls share. A missing provider or a failed PAX connection comes back as an error result, not as
 * an exception.
 */
#include "app/apps/ecr/ecr_service.h"

#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/platform/local_box.h"

#include "app/apps/ecr/codepay_service.h"
#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/pax_operations.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kEcrServiceTag = QStringLiteral("EcrService");

std::string nullOr(const std::optional<std::string>& v) { return v ? *v : std::string("null"); }

}  // namespace

const char* providerLabel(PaymentProvider provider) {
  switch (provider) {
    case PaymentProvider::pax:
      return kGatewayPax;
    case PaymentProvider::codepay:
      return kGatewayCodePay;
    case PaymentProvider::codepayWlan:
      return kGatewayCodePayWlan;
  }
  // Reached only by a value the switch does not list. As a payment's gateway name this text
  // matches none of the three constants, so onStoredPaymentAsked falls back to the station's
  // provider.
  return "Unknown";
}

EcrService::EcrService(EcrContext context) : context_(std::move(context)) {}

// An empty provider has two meanings, told apart by `readable`: true means the settings were read
// and name no provider, false means reading them failed.
ProviderLookup EcrService::lookupProvider() const {
  try {
    if (!context_.store) throw std::runtime_error("no store context");
    const PaymentSettingsSession& payment = context_.store->documents().payment();
    // Thrown so that settings without a data object count as unreadable, not as a station that has
    // no provider.
    if (!payment.curr({"data"}).is_object()) throw std::runtime_error("payment settings have no data");
    const auto& station = context_.store->station();
    // Having no station is an ordinary empty answer: `readable` keeps its default of true.
    if (!station) return {};
    const std::string id = station->toStdString();
    // Each flag counts only when it is the boolean true.
    if (payment.isNoGateway(id)) return {};
    // The order of these tests is the precedence when several flags are set. A station with both
    // pax and codepay_wlan gets PAX, so reordering them would send charges to another terminal.
    if (payment.isPaxEnabled(id)) return {PaymentProvider::pax};
    if (payment.isCodePayEnabled(id)) return {PaymentProvider::codepay};
    if (payment.isCodePayWlanEnabled(id)) return {PaymentProvider::codepayWlan};
    return {};
  } catch (const std::exception& e) {
    loge(kEcrServiceTag, QStringLiteral("EcrService: Error reading payment settings"), QString::fromUtf8(e.what()));
    return {std::nullopt, false};
  }
}

// Drops the `readable` half, so the operations below answer kNoProvider for unreadable settings
// too.
std::optional<PaymentProvider> EcrService::activeProvider() const { return lookupProvider().provider; }

std::optional<TcpConnectionSettings> EcrService::getCurrentTcpSettings() const {
  using poslink::CommSettingType;
  try {
    if (!context_.commSettings) throw std::runtime_error("no comm settings");
    const auto& comm = *context_.commSettings;
    const char* name = nullptr;
    switch (comm.type()) {
      case CommSettingType::TCP:
        name = "TCP";
        break;
      case CommSettingType::HTTP:
        name = "HTTP";
        break;
      case CommSettingType::HTTPS:
        name = "HTTPS";
        break;
      case CommSettingType::SSL:
        name = "SSL";
        break;
      default:
        // Connection types outside the four above yield no settings. charge() does not stop for
        // that: it hands the empty optional on to the PAX service.
        return std::nullopt;
    }
    return TcpConnectionSettings{comm.ip, comm.port, comm.timeout, name};
  } catch (const std::exception& e) {
    loge(kEcrServiceTag, QStringLiteral("EcrService: Error reading comm settings"), QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

// May return null. The callers treat null as a failed connection, so `service` is used only after
// `connected` has become true.
std::unique_ptr<PaxOperations> EcrService::pax() const { return context_.paxService ? context_.paxService() : nullptr; }

// The provider is read once here and holds for the whole charge. Amounts travel as whole cents in
// decimal text: 2500 becomes "2500", with no decimal point.
QCoro::Task<EcrTransactionResult> EcrService::charge(Charge kind, std::int64_t amountCents, std::string reference) {
  const auto provider = activeProvider();
  if (!provider) co_return EcrTransactionResult::error(kNoProvider);
  const std::string amount = std::to_string(amountCents);
  const auto tcp = getCurrentTcpSettings();
  switch (*provider) {
    case PaymentProvider::codepayWlan: {
      // Lives in the coroutine's frame, so it outlasts the awaited operation.
      CodePayWlanService wlan(context_.store, context_.codePayTestLimit);
      if (kind == Charge::sale) co_return co_await wlan.processSale(amount, std::move(reference));
      if (kind == Charge::auth) co_return co_await wlan.processAuth(amount);
      co_return co_await wlan.processRefund(amount, std::move(reference));
    }
    case PaymentProvider::codepay: {
      CodePayService same;
      if (kind == Charge::sale) co_return co_await same.processSale();
      if (kind == Charge::auth) co_return co_await same.processAuth();
      co_return co_await same.processRefund(std::move(reference));
    }
    case PaymentProvider::pax: {
      auto service = pax();
      bool connected = false;
      if (service) connected = co_await service->ensureConnection();
      // Covers both a null service and a refused connection, and returns before any amount is
      // sent.
      if (!connected) co_return EcrTransactionResult::error(kPaxConnectFailed);
      if (kind == Charge::sale) co_return co_await service->processSale(amount, tcp, std::move(reference));
      if (kind == Charge::auth) co_return co_await service->processAuth(amount, tcp);
      // The PAX refund takes no reference to the original payment, which is why
      // processSimpleRefund can serve PAX alone.
      co_return co_await service->processRefund(amount, tcp);
    }
  }
  co_return EcrTransactionResult::error(kNoProvider);
}

QCoro::Task<EcrTransactionResult> EcrService::processSale(std::int64_t amountCents, std::string reference) {
  co_return co_await charge(Charge::sale, amountCents, std::move(reference));
}

QCoro::Task<EcrTransactionResult> EcrService::processAuth(std::int64_t amountCents) {
  std::string none;
  co_return co_await charge(Charge::auth, amountCents, std::move(none));
}

// Goes to the station's current provider, whatever gateway took the original payment; a void or
// tip adjust looks at the payment's gateway first.
QCoro::Task<EcrTransactionResult> EcrService::processRefund(EcrRefundParams params) {
  std::string reference = params.context.referenceNumber();
  co_return co_await charge(Charge::refund, params.amountCents, std::move(reference));
}

QCoro::Task<EcrTransactionResult> EcrService::processSimpleRefund(std::int64_t amountCents) {
  const auto provider = activeProvider();
  if (!provider) co_return EcrTransactionResult::error(kNoProvider);
  // Must be tested before charge(), which would otherwise pass a refund that names no original
  // payment to a CodePay service.
  if (*provider != PaymentProvider::pax) co_return EcrTransactionResult::error(kSimpleRefundUnsupported);
  std::string none;
  co_return co_await charge(Charge::refund, amountCents, std::move(none));
}

// `params` is taken by value and stays in this coroutine's frame, which keeps the context
// reference handed on below valid while the terminal is awaited.
QCoro::Task<EcrTransactionResult> EcrService::processVoid(EcrVoidParams params) {
  co_return co_await onStoredPayment(params.context, std::nullopt);
}

QCoro::Task<EcrTransactionResult> EcrService::processTipAdjust(EcrTipAdjustParams params) {
  // Having a value is what marks a tip adjust, so a tip of 0 cents is still an adjust and does not
  // turn into a void.
  co_return co_await onStoredPayment(params.context, params.tipAmountCents);
}

QCoro::Task<EcrTransactionResult> EcrService::onStoredPayment(const EcrPaymentContext& context,
                                                              std::optional<std::int64_t> tipCents) {
  EcrTransactionResult result = co_await onStoredPaymentAsked(context, tipCents);
  // Refused by a terminal whose batch held the payment and was closed since, on this
  // station or another (the payment's mark): staff are told so, not that the terminal
  // never had it.
  const bool closedHere =
      context_.store && context_.store->box() && inClosedBatch(*context_.store->box(), context.referenceNumber());
  // Either sign of a closed batch is enough: this station's local box or the mark on the payment.
  // A success or an unanswered request keeps its own message.
  if (!result.success && !result.unanswered && (closedHere || markedClosed(context.payment()))) {
    // Logged before the message is overwritten, since the result no longer carries the original
    // wording afterwards.
    logw(QStringLiteral("EcrService"), QStringLiteral("Refused after its batch closed: %1")
                                           .arg(QString::fromStdString(result.message)));
    result.message = kBatchClosedRefusal;
  }
  co_return result;
}

QCoro::Task<EcrTransactionResult> EcrService::onStoredPaymentAsked(const EcrPaymentContext& context,
                                                                   std::optional<std::int64_t> tipCents) {
  const bool tip = tipCents.has_value();
  const std::string reference = context.referenceNumber();
  const std::string gateway = context.gatewayKind();
  const std::string tipText = tip ? std::to_string(*tipCents) : std::string();
  // Asked before a provider is chosen, so a refused payment reaches no terminal.
  if (auto refused = tip ? canProcessTipAdjust(gateway) : canProcessVoid(gateway))
    co_return EcrTransactionResult::error(*refused);

  const auto active = activeProvider();
  // With neither a gateway on the payment nor a provider on the station there is no terminal to
  // ask, and the operation succeeds at once. If the station does have a provider, a payment
  // without a gateway name goes to that one.
  if (gateway.empty() && !active) {
    EcrTransactionResult done;
    done.success = true;
    done.message = tip ? "Tip adjusted (no gateway)" : "Voided (no gateway)";
    co_return done;
  }
  // The payment's gateway outranks the station's flags: a PAX payment goes to PAX even where no
  // provider is enabled. A same-device payment stays on the device only if that is the active
  // provider. Otherwise it goes to the network terminal, the one other provider that passed the
  // refusal above.
  std::optional<PaymentProvider> provider;
  if (gateway == kGatewayCodePayWlan)
    provider = PaymentProvider::codepayWlan;
  else if (gateway == kGatewayCodePay)
    provider = active == PaymentProvider::codepay ? PaymentProvider::codepay : PaymentProvider::codepayWlan;
  else if (gateway == kGatewayPax)
    provider = PaymentProvider::pax;
  else
    provider = active;
  if (!provider) co_return EcrTransactionResult::error(kGatewayNotRecognized);

  switch (*provider) {
    case PaymentProvider::codepayWlan: {
      std::optional<WlanConnectionSettings> stored;
      // Stays empty when the payment kept no network settings; the service is then called with an
      // empty optional.
      if (auto map = context.wlanSettings()) stored = WlanConnectionSettings::fromMap(*map);
      CodePayWlanService wlan(context_.store, context_.codePayTestLimit);
      if (tip) co_return co_await wlan.processAdjust(reference, tipText, stored);
      co_return co_await wlan.processVoid(reference, stored);
    }
    case PaymentProvider::codepay: {
      CodePayService same;
      if (tip) co_return co_await same.processAdjust(reference);
      co_return co_await same.processVoid(reference);
    }
    case PaymentProvider::pax: {
      auto service = pax();
      // The address stored with the payment comes before the station's own, because the payment
      // may have been taken on another terminal. Only a payment without one uses the station's
      // connection.
      if (auto map = context.tcpSettings()) {
        const auto stored = TcpConnectionSettings::fromMap(*map);
        bool connected = false;
        if (service) connected = co_await service->ensureConnectionWithSettings(stored);
        if (!connected)
          co_return EcrTransactionResult::error("Cannot connect to PAX terminal at " + nullOr(stored.ip) + ":" +
                                                nullOr(stored.port));
      } else {
        bool connected = false;
        if (service) connected = co_await service->ensureConnection();
        if (!connected) co_return EcrTransactionResult::error(kPaxConnectFailed);
      }
      if (tip) co_return co_await service->processAdjust(reference, tipText, context.byEcrReference());
      co_return co_await service->processVoid(reference, context.byEcrReference());
    }
  }
  co_return EcrTransactionResult::error(kGatewayNotRecognized);
}

// No payment is involved, so the station's current provider alone decides whose batch is closed.
QCoro::Task<EcrTransactionResult> EcrService::processBatchClose() {
  const auto provider = activeProvider();
  if (!provider) co_return EcrTransactionResult::error(kNoProvider);
  switch (*provider) {
    case PaymentProvider::codepayWlan: {
      CodePayWlanService wlan(context_.store, context_.codePayTestLimit);
      co_return co_await wlan.processBatch();
    }
    case PaymentProvider::codepay: {
      CodePayService same;
      co_return co_await same.processBatch();
    }
    case PaymentProvider::pax: {
      auto service = pax();
      bool connected = false;
      if (service) connected = co_await service->ensureConnection();
      if (!connected) co_return EcrTransactionResult::error(kPaxConnectFailed);
      co_return co_await service->processBatch();
    }
  }
  co_return EcrTransactionResult::error(kNoProvider);
}

// An empty answer means there is no objection. Only same-device CodePay payments are judged: on a
// PAX station they get the message, on a station with either CodePay provider they pass. `ending`
// completes the sentence, full stop included.
std::optional<std::string> EcrService::refusal(const std::string& gatewayKind, const char* ending) const {
  if (gatewayKind != kGatewayCodePay) return std::nullopt;
  // Unreadable settings look like no provider here, so the payment is refused then as well.
  const auto active = activeProvider();
  if (active == PaymentProvider::codepay || active == PaymentProvider::codepayWlan) return std::nullopt;
  return std::string(
             "This transaction was processed on CodePay Same Terminal. Please use the original station or a "
             "station with CodePay WLAN to ") +
         ending;
}

std::optional<std::string> EcrService::canProcessVoid(const std::string& gatewayKind) const {
  return refusal(gatewayKind, "void.");
}

std::optional<std::string> EcrService::canProcessTipAdjust(const std::string& gatewayKind) const {
  return refusal(gatewayKind, "adjust tip.");
}

}  // namespace kestrio
