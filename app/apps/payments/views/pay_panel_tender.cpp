// The tender flow of the pay panel: a pay tap becomes a payment on the ticket, then the
// display, drawer, completion, prints, confirmation and the page's event follow.
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>

#include "app/apps/ecr/ecr_service.h"
#include "app/domain/orders/order_temp.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/services/receipts/pay_panel_printing.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/apps/payments/views/pay_panel_settings.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("PayPanel");
const QColor kWarning(0xf5, 0x7c, 0x00);
const QColor kApproved(0x2e, 0x7d, 0x32);

using settings::isTrue;

std::optional<int> intAt(const std::optional<Json>& ticket, const char* key) {
  if (!ticket || !ticket->is_object()) return std::nullopt;
  const Json v = ticket->value(key, Json(nullptr));
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_number()) return static_cast<int>(v.get<double>());
  return std::nullopt;
}

// Clears the running flag when the tender ends, unless the panel went first.
struct TenderGuard {
  std::weak_ptr<bool> alive;
  bool* flag;
  ~TenderGuard() {
    if (!alive.expired() && *alive.lock()) *flag = false;
  }
};

// The card copies printed after a card payment, as the panel reports them.
// `texts`: the store's language when the payment was taken.
QCoro::Task<QString> payPanelCardCopies(PayPanelPrinting* printing, Json ticket, l10n::AppLocalizations texts) {
  if (!printing) co_return texts.text(QStringLiteral("pay_panel_no_receipt_data"));
  try {
    const bool merchantPrinted = co_await printing->printMerchantCopy(ticket, std::nullopt);
    if (!merchantPrinted) co_return texts.text(QStringLiteral("pay_panel_no_receipt_data"));
    // The customer's copy can fail on its own (the paper ran out between the two).
    const bool customerPrinted = co_await printing->printCustomerCopy(ticket, std::nullopt);
    if (!customerPrinted) co_return texts.text(QStringLiteral("pay_panel_customer_copy_not_printed"));
    co_return texts.text(QStringLiteral("recall_details_both_copies_sent"));
  } catch (const std::exception& e) {
    co_return l10n::filledIn(texts.text(QStringLiteral("recall_details_print_failed")), {QString::fromUtf8(e.what())});
  }
}

// What a payment does once it is on its ticket, as steps of the store's task: they use
// the store's printing only, never the panel. `printed` takes the card copies' outcome.
PaymentRecorder::Payment payPanelPayment(std::string orderId, int idx, Json record, PayMethod method,
                                         PayPanelPrinting* printing, OrderSession* orders, bool additionalReceipt,
                                         std::shared_ptr<QString> printed, l10n::AppLocalizations texts) {
  PaymentRecorder::Payment p;
  p.orderId = std::move(orderId);
  p.idx = idx;
  p.record = std::move(record);
  p.method = method;
  if (method == PayMethod::cash && printing)
    p.beforeCompletion = [printing](Json) -> QCoro::Task<> {
      try {
        // The drawer is a side step of the cash payment, which stands whether it opens;
        // the cashier sees it stay shut.
        (void)co_await printing->openDrawer();
      } catch (const std::exception& e) {
        logw(kTag, QStringLiteral("Cash drawer did not open: %1").arg(QString::fromUtf8(e.what())));
      }
    };
  if (method == PayMethod::credit_card)
    p.afterCompletion = [printing, orders, additionalReceipt, printed, texts, orderId = p.orderId,
                         idx](Json ticket) -> QCoro::Task<> {
      if (!ticket.is_object() || ticket.empty()) co_return;
      const QString outcome = co_await payPanelCardCopies(printing, ticket, texts);
      if (printed) *printed = outcome;
      if (!printing || !additionalReceipt) co_return;
      try {
        Json withoutMerchant = Json::object();
        withoutMerchant["_skip_appended_merchant"] = true;
        const bool receipted = co_await printing->printReceipt(std::move(ticket), std::move(withoutMerchant));
        if (receipted && orders) co_await orders->markReceiptedAndSave(orderId, idx);
      } catch (const std::exception& e) {
        logw(kTag, QStringLiteral("Additional receipt failed: %1").arg(QString::fromUtf8(e.what())));
      }
    };
  return p;
}

}  // namespace

Json PayPanelLogic::_createPaymentTemplate(PayMethod method) const {
  const std::string word(payMethodInfo(method).storedWord);
  const std::string pay = moneyText(_payAmount);
  const std::string cd = moneyText(_cdAmount);
  Json station = nullptr;
  std::string cashier;
  if (context_.store) {
    if (context_.store->station()) station = context_.store->station()->toStdString();
    if (context_.store->server()) cashier = context_.store->server()->toStdString();
  }
  if (!context_.openedBy.empty()) cashier = context_.openedBy;
  if (!authorizedBy_.empty()) cashier = authorizedBy_;
  return Json{{"type", "DEBIT"},
              {"kind", "pos"},
              {"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
              {"status", "APPROVED"},
              {"station", station},
              {"gw_kind", ""},
              {"gw_action", ""},
              {"gw_status", ""},
              {"trans_id", ""},
              {"last4", ""},
              {"card_type", ""},
              {"cust_name", ""},
              {"msg", ""},
              {"mode", word},
              {"action", "SALE"},
              {"method", word},
              {"total", pay},
              {"amount", pay},
              {"tender", centsToMoneyText(_changeCents)},
              {"tip", "0.00"},
              {"cd", cd},
              {"cd_collected", cd},
              {"order_id", orderId_},
              {"cashier", cashier},
              {"master_id", ""},
              {"created_at", localTimeText(QDateTime::currentDateTime())},
              {"ext_info", Json::object()},
              {"subs", Json::array()},
              {"orig", Json::object()},
              {"gateway", ""}};
}

QCoro::Task<> PayPanelLogic::handlePay(PayMethod method) {
  // One tender at a time: a second tap while one runs does nothing.
  if (tenderRunning_ || disposed_ || _custPayCents == 0) co_return;
  // One money operation at a time on the station, across panels too: the panel that
  // started the running one may have been replaced by this one.
  if (context_.tasks && context_.tasks->moneyRunning()) {
    snack(payPanelSaid(context_.store, "pay_panel_card_running"), kWarning);
    co_return;
  }
  PaymentRecorder* recorder = context_.recorder;
  // No tender of an order whose card sale runs on another screen of the station (a
  // handheld, a tableside tablet): it would pay what the card is paying.
  if (recorder && recorder->saleRunning(orderId_)) {
    snack(payPanelSaid(context_.store, "pay_panel_card_running"), kWarning);
    co_return;
  }
  tenderRunning_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  TenderGuard guard{alive, &tenderRunning_};
  const StoreTaskOwner::MoneyHold hold = context_.tasks ? context_.tasks->holdMoney() : nullptr;
  // What records the money once a tender has taken it needs nothing of this panel.
  const std::function<void(Json)> recordLater = recordWithoutPanel(method);

  if (recorder) {
    // No tender of any method while the guest may have paid already: an unknown card
    // sale not settled, or a payment of the order still in the box after the flush.
    const std::optional<QString> refused = co_await recorder->tenderRefusal(orderId_);
    if (gone()) co_return;
    if (refused) {
      snack(*refused, kWarning);
      co_return;
    }
  }
  _custDisp();
  if (_isCustomerPay && _custDispHelper) {
    _cdBroadcast(QStringLiteral("customerPay"));
    co_return;
  }
  Json record = _createPaymentTemplate(method);
  // A PIN authorises one tender.
  authorizedBy_.clear();
  switch (method) {
    case PayMethod::cash: {
      if (PaySettings(context_.store).workflowOn("cash_confirm")) {
        const auto ticket = readTicket();
        const auto answer = co_await payment_confirmed_dialog::showPaymentConfirmDialog(
            dialogParent(), intAt(ticket, "num_of_split"), QString::fromStdString(ticketNumber(ticket)),
            intAt(ticket, "split_index"), centsToDollars(_custPayCents), centsToDollars(_changeCents),
            centsToDollars(_balanceCents));
        if (gone() || answer != QStringLiteral("confirm")) co_return;
      }
      break;
    }
    case PayMethod::on_house:
      record = co_await _handleOnHousePay(std::move(record));
      break;
    case PayMethod::online_pay:
      record = co_await _handleOnlinePay(std::move(record));
      break;
    case PayMethod::gift_card:
      record = co_await _handleGiftCardPay(std::move(record));
      break;
    case PayMethod::points:
      record = co_await _handlePointsPay(std::move(record));
      break;
    case PayMethod::credit_card: {
      const ProviderLookup lookup = EcrService(ecrContext()).lookupProvider();
      if (lookup.readable && lookup.provider) {
        // The card sale records its own outcome, whatever becomes of the panel.
        co_await _payByTerminal(std::move(record), *lookup.provider);
        co_return;
      }
      record = co_await _handleCreditCardPay(std::move(record));
      break;
    }
  }
  // Nothing has moved yet for these: asked again after their dialogs, as a card sale of the
  // order may have started on another device meanwhile.
  const bool movesAtRecord =
      method == PayMethod::cash || method == PayMethod::on_house || method == PayMethod::online_pay;
  if (recorder && movesAtRecord && record.value("status", Json(nullptr)) == Json("APPROVED")) {
    const std::optional<QString> refusedNow = co_await recorder->tenderRefusal(orderId_);
    if (refusedNow) {
      if (!gone()) snack(*refusedNow, kWarning);
      co_return;
    }
  }
  if (gone()) {
    // The panel went while the tender ran (another tab, a turned tablet, the idle exit):
    // a charge it took is recorded all the same.
    recordLater(std::move(record));
    co_return;
  }
  co_await _postPay(std::move(record), method);
}

QCoro::Task<> PayPanelLogic::_postPay(Json record, PayMethod method) {
  if (record.value("status", Json(nullptr)) != Json("APPROVED")) co_return;
  std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  const QString reference = QString::fromStdString(paymentReference(record));

  if (!context_.recorder) {
    loge(kTag, QStringLiteral("Payment taken but no recorder on order %1").arg(QString::fromStdString(orderId_)));
    snack(payPanelSaid(context_.store, "pay_panel_taken_not_recorded", {reference}), kWarning, 10000);
    co_return;
  }
  // The ticket edit, the drawer, the completion and the card copies run in the store's
  // task; the panel shows what they did while it is still there.
  auto printed = std::make_shared<QString>();
  auto recording = context_.recorder->recordPayment(
      payPanelPayment(orderId_, idx_, record, method, context_.printing, context_.orders,
                      PaySettings(context_.store).additionalReceiptOnCc(), printed, payPanelTexts(context_.store)));
  const RecordedPayment done = co_await PaymentRecorder::outcome(recording);
  if (gone()) co_return;
  co_await _afterRecorded(std::move(record), method, done, std::move(printed));
}

QCoro::Task<> PayPanelLogic::_afterRecorded(Json record, PayMethod method, RecordedPayment done,
                                            std::shared_ptr<QString> printed) {
  std::weak_ptr<bool> alive = alive_;
  auto gone = [&] { return alive.expired() || !*alive.lock(); };
  const double change = safeFloat(record.value("tender", Json(nullptr)), 0.0);
  const QString word = QString::fromStdString(settings::textOr(record.value("method", Json(nullptr))));
  const double amount = safeFloat(record.value("amount", Json(nullptr)), 0.0);
  const auto before = readTicket();
  const QString number = QString::fromStdString(ticketNumber(before));
  const auto splitIndex = intAt(before, "split_index");
  const auto numOfSplit = intAt(before, "num_of_split");
  const QString reference = QString::fromStdString(paymentReference(record));
  if (!done.recorded) {
    // The money was taken: the record waits in the station's box for the order to be
    // editable again, and the cashier gets its reference.
    snack(payPanelSaid(context_.store, "pay_panel_taken_not_recorded", {reference}), kWarning, 10000);
    co_return;
  }

  _cdBroadcast(QStringLiteral("approved"));
  if (change > 0) _cdBroadcast(QStringLiteral("changeDue"));
  const bool confirmAfter = method == PayMethod::credit_card
                                ? PaySettings(context_.store).workflowOn("post_credit_confirm")
                                : PaySettings(context_.store).workflowOn("post_confirm");
  // Without its confirmation a card sale would leave for the home without a word: the
  // word goes on the store's bar, which the home still shows once the panel has gone.
  if (method == PayMethod::credit_card && !confirmAfter)
    snackAfterPanel(payPanelSaid(context_.store, "cd_overlay_approved"), kApproved);
  if (!printed->isEmpty()) snack(*printed);
  const bool paid = done.paid;

  if (confirmAfter) {
    const auto answer = co_await payment_confirmed_dialog::showPaymentConfirmedDialog(
        PaySettings(context_.store).tenderCloseSeconds(), dialogParent(), word, numOfSplit, number, splitIndex, amount,
        change, centsToDollars(_balanceCents));
    if (gone()) co_return;
    if (answer == QStringLiteral("receipt")) {
      co_await _printReceipt();
      if (gone()) co_return;
      if (method == PayMethod::credit_card && context_.printing) {
        if (const auto ticket = readTicket()) {
          try {
            co_await context_.printing->printCustomerCopy(*ticket, std::nullopt);
          } catch (const std::exception& e) {
            logw(kTag, QStringLiteral("Customer copy failed: %1").arg(QString::fromUtf8(e.what())));
          }
          if (gone()) co_return;
        }
      }
    }
  }

  if (done.completion && done.completion->failed > 0)
    snack(payPanelSaid(context_.store, "pay_panel_gift_activate_failed", {QString::number(done.completion->failed)}),
          kWarning, 5000);

  if (!paid || !onEvent_) co_return;
  QString op = QStringLiteral("payment_complete");
  if (idx_ != -1) {
    const auto order = context_.orders ? context_.orders->snapshot(orderId_, -1) : std::nullopt;
    if (!order || !isOrderFullyPaid(*order)) op = QStringLiteral("split_payment_complete");
  }
  Json event = Json::object();
  event["op"] = op.toStdString();
  event["method"] = word.toStdString();
  event["amount"] = amount;
  event["order_id"] = orderId_;
  co_await onEvent_(std::move(event));
}

PaymentRecorder::SideStep PayPanelLogic::cardCopiesStep(std::shared_ptr<QString> printed) const {
  return payPanelPayment(orderId_, idx_, Json::object(), PayMethod::credit_card, context_.printing, context_.orders,
                         PaySettings(context_.store).additionalReceiptOnCc(), std::move(printed),
                         payPanelTexts(context_.store))
      .afterCompletion;
}

std::function<void(Json)> PayPanelLogic::recordWithoutPanel(PayMethod method) const {
  PaymentRecorder* recorder = context_.recorder;
  PayPanelPrinting* printing = context_.printing;
  OrderSession* orders = context_.orders;
  const bool additionalReceipt = PaySettings(context_.store).additionalReceiptOnCc();
  const l10n::AppLocalizations texts = payPanelTexts(context_.store);
  return [recorder, printing, orders, additionalReceipt, method, texts, orderId = orderId_, idx = idx_](Json record) {
    if (!recorder || record.value("status", Json(nullptr)) != Json("APPROVED")) return;
    (void)recorder->recordPayment(
        payPanelPayment(orderId, idx, std::move(record), method, printing, orders, additionalReceipt, nullptr, texts));
  };
}

QCoro::Task<> PayPanelLogic::_printReceipt() {
  std::weak_ptr<bool> alive = alive_;
  const auto ticket = readTicket();
  if (!ticket) co_return;
  // The mark outlives the panel: the order session, the store's tasks and the ids are
  // taken now.
  OrderSession* orders = context_.orders;
  StoreTaskOwner* tasks = context_.tasks;
  const std::string orderId = orderId_;
  const int idx = idx_;
  QString outcome;
  bool printed = false;
  try {
    if (context_.printing) printed = co_await context_.printing->printReceipt(*ticket, Json::object());
    outcome = payPanelSaid(context_.store, printed ? "recall_details_receipt_sent" : "recall_details_no_printer");
  } catch (const std::exception& e) {
    outcome = payPanelSaid(context_.store, "recall_details_print_failed", {QString::fromUtf8(e.what())});
  }
  if (!alive.expired() && *alive.lock()) snack(outcome);
  if (!printed || !orders) co_return;
  // In the store's task where there is one: the mark's save does not hold up the payment.
  QCoro::Task<> marking = orders->markReceiptedAndSave(orderId, idx);
  if (tasks)
    tasks->start(QStringLiteral("receipt mark"), std::move(marking));
  else
    co_await std::move(marking);
}

QCoro::Task<> PayPanelLogic::_printMerchantCopy(std::optional<std::string> paymentId, bool skipCustomerCopy) {
  std::weak_ptr<bool> alive = alive_;
  const auto ticket = readTicket();
  if (!ticket) co_return;
  QString outcome;
  try {
    const bool printed = context_.printing && co_await context_.printing->printMerchantCopy(*ticket, paymentId);
    if (!printed) {
      outcome = payPanelSaid(context_.store, "pay_panel_no_receipt_data");
    } else if (skipCustomerCopy) {
      outcome = payPanelSaid(context_.store, "pay_panel_merchant_copy_sent");
    } else {
      // The customer's copy can fail on its own (the paper ran out between the two).
      const bool customerPrinted = co_await context_.printing->printCustomerCopy(*ticket, paymentId);
      outcome = payPanelSaid(
          context_.store, customerPrinted ? "recall_details_both_copies_sent" : "pay_panel_customer_copy_not_printed");
    }
  } catch (const std::exception& e) {
    outcome = payPanelSaid(context_.store, "recall_details_print_failed", {QString::fromUtf8(e.what())});
  }
  if (!alive.expired() && *alive.lock()) snack(outcome);
}

QCoro::Task<> PayPanelLogic::_showUnsupportedPaymentMethodDialog(PayMethod method) {
  QPointer<QMessageBox> box = new QMessageBox(
      QMessageBox::Critical, payPanelSaid(context_.store, "pay_panel_unsupported_method_title"),
      payPanelSaid(context_.store, "pay_panel_unsupported_method", {QString::fromStdString(payMethodText(method))}),
      QMessageBox::Ok, dialogParent());
  co_await openAndWait(box, context_.panel);
  if (box) box->deleteLater();
}

}  // namespace kestrio
