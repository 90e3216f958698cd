// The pay panel's actions on the payments already on its ticket: the selection, the
// void of a cash or gift-card payment, and the print of one payment.
#include <QColor>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/apps/payments/views/receipt_layout.h"
#include "app/l10n/app_localizations.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QColor kSuccess(0x2e, 0x7d, 0x32);
const QColor kPayPanelRecordsError(0xd3, 0x2f, 0x2f);

using settings::textOr;
using settings::upper;

// Falls back to English when there is no store.
payment_voids::Wording voidWords(const StoreContext* store) {
  return payment_voids::voidWording(l10n::localizationsForCode(store ? store->locale() : QStringLiteral("en")));
}

// Returns a copy of the record, so it stays valid after the snapshot is gone; null means no
// payment has that id.
Json findPayment(const std::optional<Json>& ticket, const std::string& id) {
  if (!ticket || !ticket->is_object()) return nullptr;
  const Json& pay = ticket->value("data", Json::object()).value("pay", Json::array());
  if (!pay.is_array()) return nullptr;
  for (const Json& record : pay)
    if (record.is_object() && textOr(record.value("id", Json(nullptr))) == id) return record;
  return nullptr;
}

}  // namespace

void PayPanelLogic::setSelectedPaymentId(std::optional<std::string> id) {
  _selectedPaymentId = std::move(id);
  if (onChanged_) onChanged_();
}

// A gift card payment with money on it goes to _handleGiftCardVoid; others are only marked VOID on
// the order, through the recorder when there is one. The selection is cleared only after the mark
// succeeded.
QCoro::Task<> PayPanelLogic::handleVoidPayment(std::string paymentId) {
  // Held weakly so that the coroutine can tell, after an await, whether this object still exists
  // before it touches a member.
  std::weak_ptr<bool> alive = alive_;
  const Json record = findPayment(readTicket(), paymentId);
  if (record.is_null() || !context_.orders) co_return;
  // Taken now: the panel may be gone once the mark is written.
  const payment_voids::Wording wording = voidWords(context_.store);
  // No money back while a gift card this ticket sold keeps its load.
  if (const auto refusal = payment_voids::soldGiftCardRefusal(readTicket(), wording)) {
    snack(*refusal, QColor(0xd3, 0x2f, 0x2f));
    co_return;
  }
  // A gift card payment of zero has nothing to credit back and takes the plain mark below.
  if (upper(textOr(record.value("method", Json(nullptr)))) == "GIFTCARD" && payment_voids::amountOf(record) > 0) {
    co_await _handleGiftCardVoid(std::move(paymentId), record);
    co_return;
  }
  Json keys = Json::object();
  keys["action"] = "VOID";
  // The stamp is merged second, so its value would win if it carried a key already set.
  keys.update(payment_voids::voidStamp(context_.store));
  std::optional<QString> unrecorded;
  if (context_.recorder) {
    PaymentRecorder::Mark mark{orderId_, idx_, paymentId, std::move(keys), std::nullopt};
    const RecordedPayment marked = co_await PaymentRecorder::outcome(context_.recorder->markPayment(std::move(mark)));
    // Holds a text only when the recorder could not confirm the mark; that text is then shown in
    // place of the success message.
    unrecorded = payment_voids::unrecordedVoidText(marked, QStringLiteral("Void"), wording);
  } else {
    co_await payment_voids::markPayment(*context_.orders, orderId_, idx_, paymentId, std::move(keys));
  }
  if (alive.expired() || !*alive.lock()) co_return;
  if (unrecorded) {
    snack(*unrecorded, kPayPanelRecordsError);
    co_return;
  }
  snack(payPanelSaid(context_.store, "pay_panel_payment_voided"), kSuccess);
  setSelectedPaymentId(std::nullopt);
}

// Credits the card first and marks the payment afterwards, so a refused credit leaves the payment
// standing. The steps up to the confirmation move no money and may simply stop.
QCoro::Task<> PayPanelLogic::_handleGiftCardVoid(std::string paymentId, Json record) {
  std::weak_ptr<bool> alive = alive_;
  // True once the panel was disposed or this object destroyed. After an await it must be asked
  // before snack, context_ or any other member is used.
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  // Taken now: the panel may be gone once the card has its money back.
  const payment_voids::Wording wording = voidWords(context_.store);
  const Json ext = record.value("ext_info", Json::object());
  const std::string card = ext.is_object() ? textOr(ext.value("card_number", Json(nullptr))) : std::string();
  if (card.empty()) {
    snack(payPanelSaid(context_.store, "payment_void_no_card_number"), kPayPanelRecordsError);
    co_return;
  }
  // One credit back per payment: a second tap while the first runs is refused.
  PaymentRecorder* recorder = context_.recorder;
  // The claim lives as long as this coroutine, through the dialog and the credit, and is released
  // on whichever return ends it. A null claim means another void of this payment holds it.
  const std::shared_ptr<void> claim = recorder ? recorder->claim(paymentId) : nullptr;
  if (recorder && !claim) {
    snack(payPanelSaid(context_.store, "payment_void_in_progress"), kPayPanelRecordsError);
    co_return;
  }
  const double amount = payment_voids::amountOf(record);
  // The balance stored with the payment, used only for the confirmation dialog; it counts as 0
  // when absent.
  const double balance = ext.is_object() ? safeFloat(ext.value("new_balance", Json(nullptr)), 0.0) : 0.0;
  const QString last4 = QString::fromStdString(textOr(record.value("last4", Json(nullptr))));
  const bool confirmed =
      co_await payment_voids::confirmGiftCardVoidWithBalances(dialogParent(), last4, amount, balance, wording);
  if (!confirmed) co_return;
  // Closing the panel while the dialog was open stops the void here, before any money moves.
  if (gone()) co_return;
  if (!context_.giftCards) {
    snack(payPanelSaid(context_.store, "payment_void_credit_failed",
                       {payPanelSaid(context_.store, "payment_void_no_gift_card_service")}),
          kPayPanelRecordsError);
    co_return;
  }
  // From the credit back on, the void is written whatever becomes of the panel.
  const StoreTaskOwner::MoneyHold hold = context_.tasks ? context_.tasks->holdMoney() : nullptr;
  // Copied to locals, as are the stamp and the order session pointer, because the work after the
  // next await must not depend on this object.
  const std::string orderId = orderId_;
  const int idx = idx_;
  const Json stamp = payment_voids::voidStamp(context_.store);
  OrderSession* orders = context_.orders;
  if (recorder) {
    PaymentRecorder::CreditBack back{orderId, idx, paymentId, card, amount, stamp};
    const auto run = recorder->creditGiftCardBack(std::move(back));
    const RecordedPayment marked = co_await PaymentRecorder::outcome(run);
    // Checked before the mark: without a credit the card has nothing back, and the message must
    // say so rather than speak of an unwritten void.
    if (!run->credited) {
      if (!gone())
        snack(payPanelSaid(context_.store, "payment_void_credit_failed", {QString::fromStdString(run->message)}),
              kPayPanelRecordsError);
      co_return;
    }
    // The card has the money back; the order shows the void only once it is marked.
    if (const auto unrecorded = payment_voids::unrecordedVoidText(marked, QStringLiteral("Void"), wording)) {
      if (!gone())
        snack(
            payPanelSaid(context_.store, "pay_panel_credited_back", {QString::fromStdString(moneyText(amount)), *unrecorded}),
            kPayPanelRecordsError);
      co_return;
    }
  } else {
    const auto credit = co_await payment_voids::creditBack(*context_.giftCards, card, amount, orderId, paymentId);
    if (!credit.success) {
      if (!gone())
        snack(payPanelSaid(context_.store, "payment_void_credit_failed", {QString::fromStdString(credit.message)}),
              kPayPanelRecordsError);
      co_return;
    }
    // The mark combines what the credit returned with the void stamp, so the payment record
    // carries both.
    Json keys = credit.keys;
    keys.update(stamp);
    co_await payment_voids::markPayment(*orders, orderId, idx, paymentId, std::move(keys));
  }
  // The void is complete at this point; a closed panel only misses the message and the clearing of
  // the selection.
  if (gone()) co_return;
  snack(payPanelSaid(context_.store, "pay_panel_gift_voided_credited", {QString::fromStdString(moneyText(amount))}),
        kSuccess);
  setSelectedPaymentId(std::nullopt);
}

// Only a CREDIT payment has card copies; other methods print the ticket's receipt instead.
QCoro::Task<> PayPanelLogic::handlePrintPaymentTile(std::string method, std::string transId) {
  if (upper(method) != "CREDIT") {
    co_await _printReceipt();
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  const Json layout = receiptLayout(context_.store);
  // With this setting the order's receipt comes out first and the card copy follows. The panel is
  // checked in between because the copy is printed by a member function.
  if (settings::isTrue(layout.value("print_order_on_pay_slip", Json(nullptr)))) {
    co_await _printReceipt();
    if (alive.expired() || !*alive.lock()) co_return;
  }
  // The tile's transaction id is handed on as the payment id, which limits the copy to this one
  // payment.
  std::optional<std::string> paymentId = std::move(transId);
  const bool skipCustomer = settings::isTrue(layout.value("skip_cust_pay_slip", Json(nullptr)));
  co_await _printMerchantCopy(std::move(paymentId), skipCustomer);
}

}  // namespace kestrio
