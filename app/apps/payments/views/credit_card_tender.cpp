// The card tender: a sale on the station's terminal, or a manual card entry where the
// station has no terminal. The record keeps the terminal's answer and the connection
// that ran the sale, so a later void or tip adjust reaches the same terminal.
#include <QColor>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

const QColor kError(0xd3, 0x2f, 0x2f);

std::string last4Of(const std::optional<std::string>& masked) {
  std::string digits;
  for (char c : masked.value_or(""))
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits.size() >= 4 ? digits.substr(digits.size() - 4) : std::string();
}

Json declined(Json record) {
  record["status"] = "DECLINED";
  record["msg"] = "Payment cancelled or failed";
  return record;
}

// A map's entries as "{key: value, ...}", for a value JSON cannot hold.
std::string mapText(const Json& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map.items()) {
    if (!first) out += ", ";
    first = false;
    out += key + ": " +
           (value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return out + "}";
}

}  // namespace

EcrContext PayPanelLogic::ecrContext() const {
  EcrContext ecr = context_.ecr;
  ecr.store = context_.store;
  ecr.view = dialogParent();
  return ecr;
}

Json PayPanelLogic::_serializeRawResponse(const Json& raw) {
  if (raw.is_null()) return nullptr;
  try {
    return Json::parse(raw.dump());
  } catch (const std::exception&) {
    if (raw.is_object()) return mapText(raw);
    return raw.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

QCoro::Task<Json> PayPanelLogic::_handleCreditCardPay(Json record) {
  std::weak_ptr<bool> alive = alive_;
  const EcrContext ecr = ecrContext();
  const ProviderLookup lookup = EcrService(ecr).lookupProvider();
  if (!lookup.readable) {
    // Without the settings the station may well have a terminal: a manual entry
    // would record a charge that never ran.
    snack(QStringLiteral("Payment settings could not be read"), kError);
    co_return declined(std::move(record));
  }
  if (!lookup.provider) {
    record["gw_status"] = "APPROVED";
    record["msg"] = "Manual credit card entry";
    record["total"] = centsToMoneyText(_custPayCents);
    record["amount"] = centsToMoneyText(_custPayCents);
    record["tender"] = "0.00";
    co_return record;
  }
  const std::string label = providerLabel(*lookup.provider);
  const std::int64_t cents = _custPayCents;
  _cdBroadcast(QStringLiteral("awaitingCard"));
  EcrPaymentHelper helper(ecr);
  const std::optional<EcrTransactionResult> result = co_await helper.processCreditSale(cents);
  // The panel may have gone meanwhile: an approval is built from what this call holds and
  // recorded all the same; only the display and the snack need the panel.
  const bool gone = alive.expired() || !*alive.lock();
  if (!result || !result->success) {
    if (!gone) {
      _cdBroadcast(QStringLiteral("declined"));
      if (helper.cancelledWithoutAnswer())
        snack(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal), kError, 10000);
    }
    co_return declined(std::move(record));
  }
  const EcrTransactionResult& r = *result;
  const std::int64_t approved = parseCents(r.approvedAmount.value_or("")).value_or(cents);
  record["gw_kind"] = label;
  record["gw_action"] = "SALE";
  record["gw_status"] = "APPROVED";
  record["trans_id"] = r.referenceNumber.value_or("");
  record["last4"] = last4Of(r.maskedAccount);
  record["card_type"] = r.cardType.value_or("");
  record["msg"] = r.message;
  record["total"] = centsToMoneyText(approved);
  record["amount"] = centsToMoneyText(approved);
  record["tender"] = "0.00";
  record["entry_mode"] = r.entryMode.value_or("");
  Json ext = Json::object();
  ext["approval_code"] = r.approvalCode.value_or("");
  ext["reference_number"] = r.referenceNumber.value_or("");
  ext["card_type"] = r.cardType.value_or("");
  ext["masked_account"] = r.maskedAccount.value_or("");
  ext["entry_mode"] = r.entryMode.value_or("");
  ext["response_message"] = r.message;
  ext["raw_response"] = _serializeRawResponse(r.rawResponse.value_or(Json(nullptr)));
  if (r.tcpSettings) ext.update(r.tcpSettings->toMap());
  if (r.wlanSettings) ext.update(r.wlanSettings->toMap());
  record["ext_info"] = std::move(ext);
  record["gateway"] = label;
  co_return record;
}

}  // namespace kestrio
