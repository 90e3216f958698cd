// The card tender: a sale on the station's terminal through the store's card sale, or a
// manual card entry where the station has no terminal. The record keeps the terminal's
// answer and the connection that ran the sale, so a later void or tip adjust reaches the
// same terminal.
#include <QColor>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/state/store/store_context.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

const QColor kError(0xd3, 0x2f, 0x2f);
const QColor kCardWarning(0xf5, 0x7c, 0x00);

Json declined(Json record) {
  record["status"] = "DECLINED";
  record["msg"] = "Payment cancelled or failed";
  return record;
}

}  // namespace

EcrContext PayPanelLogic::ecrContext() const {
  EcrContext ecr = context_.ecr;
  ecr.store = context_.store;
  ecr.view = dialogParent();
  return ecr;
}

Json PayPanelLogic::_serializeRawResponse(const Json& raw) { return CardSale::rawReply(raw); }

QCoro::Task<Json> PayPanelLogic::_handleCreditCardPay(Json record) {
  const ProviderLookup lookup = EcrService(ecrContext()).lookupProvider();
  if (!lookup.readable) {
    // Without the settings the station may well have a terminal: a manual entry
    // would record a charge that never ran.
    snack(payPanelSaid(context_.store, "pay_panel_settings_unreadable"), kError);
    co_return declined(std::move(record));
  }
  record["gw_status"] = "APPROVED";
  record["msg"] = "Manual credit card entry";
  record["total"] = centsToMoneyText(_custPayCents);
  record["amount"] = centsToMoneyText(_custPayCents);
  record["tender"] = "0.00";
  co_return record;
}

QCoro::Task<> PayPanelLogic::_payByTerminal(Json record, PaymentProvider provider) {
  std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  const EcrContext ecr = ecrContext();
  CardSale::Deps deps;
  deps.recorder = context_.recorder;
  deps.tasks = context_.tasks;
  if (context_.store && context_.store->station()) deps.station = context_.store->station()->toStdString();
  CardSale sale(deps);
  CardSale::Sale s;
  s.orderId = orderId_;
  s.idx = idx_;
  s.cents = _custPayCents;
  s.record = std::move(record);
  s.providerLabel = providerLabel(provider);
  s.connection = cardSaleConnection(ecr, provider);
  // The card copies, printed by the recorder's task whatever becomes of the panel.
  auto printed = std::make_shared<QString>();
  s.afterCompletion = cardCopiesStep(printed);
  _cdBroadcast(QStringLiteral("awaitingCard"));
  // The terminal behind its processing dialog; a Cancel that ended with no answer leaves
  // the sale unknown, not declined.
  CardSale::Request request = [ecr](std::int64_t cents,
                                    std::string reference) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    EcrPaymentHelper helper(ecr);
    std::optional<EcrTransactionResult> result = co_await helper.processCreditSale(cents, std::move(reference));
    if (!result && helper.cancelledWithoutAnswer()) {
      EcrTransactionResult unanswered = EcrTransactionResult::error("Cancelled with no answer from the terminal");
      unanswered.unanswered = true;
      co_return unanswered;
    }
    co_return result;
  };
  const CardSale::Answer answer = co_await sale.run(std::move(s), std::move(request));
  sale.release();
  if (gone()) co_return;
  switch (answer.outcome) {
    case CardSale::Outcome::refused:
      snack(answer.message, kCardWarning);
      co_return;
    case CardSale::Outcome::declined:
      _cdBroadcast(QStringLiteral("declined"));
      co_return;
    case CardSale::Outcome::unknown:
      _cdBroadcast(QStringLiteral("unknown"));
      snack(QStringLiteral("%1: %2").arg(QString::fromLatin1(CardSale::kUnknown), QString::fromLatin1(CardSale::kCheckTerminal)),
            kError, 10000);
      co_return;
    case CardSale::Outcome::partial:
      snack(QStringLiteral("%1: %2 still due")
                .arg(QString::fromLatin1(CardSale::kPartial), QString::fromStdString(centsToMoneyText(answer.dueCents))),
            kCardWarning, 10000);
      break;
    case CardSale::Outcome::approved:
      break;
  }
  co_await _afterRecorded(answer.record, PayMethod::credit_card, answer.recorded, printed);
}

}  // namespace kestrio
