/*
 * Takes one payment from a tap on its button to a recorded void, or to a recorded decline for a
 * card sale that was never charged. Each public handler is a coroutine that claims the payment,
 * asks for access, moves money where there is any to move, and then writes keys on the order's
 * payment; the first refusal ends it with false. The claim and the money hold are locals, so they
 * last as long as the coroutine that took them. The dialog is held by a weak pointer and tested
 * again after the user was asked something. The function at the end builds the buttons that start
 * these handlers through the host's callbacks.
 */
#include "app/apps/payments/views/payment_void_helper.h"

#include "app/state/orders/order_session.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel_settings.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/services/access/store_access.h"
#include "app/state/settings_values.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using settings::textOr;
using settings::upper;

const QString kPaymentVoidHelperTag = QStringLiteral("PaymentVoidHelper");

// An absent key is read as null, so a missing field and a null one are treated alike by the
// handlers and the buttons.
std::string text(const Json& record, const char* key) { return textOr(record.value(key, Json(nullptr))); }

}  // namespace

// The handlers are member coroutines that go on reading these fields after each wait, so the
// helper must outlive every task it has handed out.
PaymentVoidHelper::PaymentVoidHelper(PaymentVoidHost host, QPointer<QWidget> screen, std::string orderId, int idx,
                                     QPointer<QWidget> snackPage)
    : host_(std::move(host)),
      screen_(std::move(screen)),
      orderId_(std::move(orderId)),
      idx_(idx),
      snackPage_(std::move(snackPage)) {}

// The page is tested only for being alive; the sink does the showing. As it is not the dialog that
// is tested, a result can still be told after the dialog has closed.
void PaymentVoidHelper::message(const QString& text, bool success) {
  if (!snackPage_ || !host_.snacks) return;
  SnackOptions options;
  options.background = success ? QColor(0x2e, 0x7d, 0x32) : QColor(0xd3, 0x2f, 0x2f);
  showSnack(*host_.snacks, PaySettings(host_.store).storeDocument(), text, options);
}

// The English text is the lookup key. A "{}" in it is filled by the caller after the translation,
// so the host needs one phrase whatever the reason put in.
QString PaymentVoidHelper::said(const char* english) const {
  const QString text = QString::fromLatin1(english);
  return host_.wording ? host_.wording(text) : text;
}

// A missing store, a failed request and a denied one all come back as false. The failure is
// logged, but no message is shown from here.
QCoro::Task<bool> PaymentVoidHelper::_requireAuth() {
  if (!host_.store) co_return false;
  const auto answer = co_await requestStoreAccess(*host_.store, QStringLiteral("pay_void"), host_.pad);
  if (!answer.ok()) logw(kPaymentVoidHelperTag, QStringLiteral("Access to pay_void refused"), QString::fromStdString(answer.message()));
  co_return answer.ok() && answer.value().granted;
}

// A null result has two meanings, so callers test `refused` and not the pointer: without a
// recorder there is nothing to claim and the void goes on; with one, null means the payment is
// taken. The caller keeps the returned pointer until its coroutine ends.
std::shared_ptr<void> PaymentVoidHelper::claimPayment(const std::string& paymentId, bool& refused) {
  refused = false;
  if (!host_.recorder) return nullptr;
  std::shared_ptr<void> claim = host_.recorder->claim(paymentId);
  if (!claim) {
    refused = true;
    message(said("This payment is already being voided"), false);
  }
  return claim;
}

// Reads the order as it is now, not the record the button was built from. Without an order session
// it lets the void pass, and the handlers stop on that themselves after the access check.
bool PaymentVoidHelper::soldGiftCardsAllowVoid() {
  if (!host_.orders) return true;
  const auto refusal = payment_voids::soldGiftCardRefusal(host_.orders->snapshot(orderId_, idx_), host_.wording);
  if (!refusal) return true;
  message(*refusal, false);
  return false;
}

// No text means the caller may report success. The direct way has no text to give, and it needs
// host_.orders, which each handler has tested before it gets here.
QCoro::Task<std::optional<QString>> PaymentVoidHelper::mark(std::string paymentId, Json keys, QString change) {
  if (host_.recorder) {
    PaymentRecorder::Mark mark{orderId_, idx_, std::move(paymentId), std::move(keys), std::nullopt};
    const RecordedPayment out = co_await PaymentRecorder::outcome(host_.recorder->markPayment(std::move(mark)));
    co_return payment_voids::unrecordedVoidText(out, change, host_.wording);
  }
  co_await payment_voids::markPayment(*host_.orders, orderId_, idx_, std::move(paymentId), std::move(keys));
  co_return std::nullopt;
}

// Each void claims its payment first, so a second tap sends no second void; once the
// money moves the store's money is held, so the store stays until the mark is written
// (into the box when the store is being left). After each wait on the user the dialog is
// looked at again: gone, the store may have gone with it.
QCoro::Task<bool> PaymentVoidHelper::handleVoidPayment(Json record) {
  const std::string paymentId = text(record, "id");
  bool refused = false;
  // This runs before the first wait, so a second tap made while the access check or the dialog is
  // open already finds the payment claimed.
  const std::shared_ptr<void> claim = claimPayment(paymentId, refused);
  if (refused) co_return false;
  // Asked before access, so nobody enters a PIN for a void the order would refuse anyway.
  if (!soldGiftCardsAllowVoid()) co_return false;
  const bool authorized = co_await _requireAuth();
  if (!authorized || !screen_ || !host_.orders) co_return false;
  const std::string method = upper(text(record, "method"));
  const double amount = payment_voids::amountOf(record);
  // A gift card payment of zero or less has nothing to put back on the card and takes the plain
  // path below. The claim stays in this frame while the other coroutine runs.
  if (method == "GIFTCARD" && amount > 0) co_return co_await _handleGiftCardVoid(std::move(record), paymentId, amount);
  const QString methodText = QString::fromStdString(method);
  const bool confirmed = co_await payment_voids::confirmPlainVoid(screen_, methodText, amount, host_.wording);
  if (!confirmed || !screen_) co_return false;
  // Taken only after the confirmation, so a dialog left open does not hold the store's money. It
  // is null without a task owner.
  const StoreTaskOwner::MoneyHold hold = host_.tasks ? host_.tasks->holdMoney() : nullptr;
  Json keys = Json::object();
  keys["action"] = "VOID";
  // The stamp is merged last, so its value wins where both have the same key.
  keys.update(payment_voids::voidStamp(host_.store));
  // A void the order did not take is said as such, and no success.
  const std::optional<QString> untaken = co_await mark(paymentId, std::move(keys), QStringLiteral("Void"));
  if (untaken) {
    message(*untaken, false);
    co_return false;
  }
  message(said("Payment voided"), true);
  co_return true;
}

// The card is credited first and the payment marked after, so a failed credit leaves the payment
// unmarked here. The caller holds the claim and has already checked access and the order session.
QCoro::Task<bool> PaymentVoidHelper::_handleGiftCardVoid(Json record, std::string paymentId, double amount) {
  const Json ext = record.value("ext_info", Json::object());
  const std::string card = ext.is_object() ? text(ext, "card_number") : std::string();
  // The full number is needed to credit the card; "last4" serves only for the confirmation. An
  // "ext_info" that is not an object ends here too.
  if (card.empty()) {
    message(said("Cannot void: Gift card number not found"), false);
    co_return false;
  }
  const QString last4 = QString::fromStdString(text(record, "last4"));
  const bool confirmed = co_await payment_voids::confirmGiftCardVoid(screen_, last4, amount, host_.wording);
  if (!confirmed || !screen_) co_return false;
  // Either one is enough, since the recorder has its own way to credit a card. This is tested
  // before any money is held.
  if (!host_.giftCards && !host_.recorder) {
    message(said("Failed to credit gift card: gift cards are not available"), false);
    co_return false;
  }
  const StoreTaskOwner::MoneyHold hold = host_.tasks ? host_.tasks->holdMoney() : nullptr;
  const Json stamp = payment_voids::voidStamp(host_.store);
  // The stamp travels with the credit request, so this branch writes no mark of its own, unlike
  // the one without a recorder.
  if (host_.recorder) {
    PaymentRecorder::CreditBack back{orderId_, idx_, paymentId, card, amount, stamp};
    const auto run = host_.recorder->creditGiftCardBack(std::move(back));
    // The credit back's own answer is read from the run just below.
    (void)co_await PaymentRecorder::outcome(run);
    if (!run->credited) {
      const QString why = QString::fromStdString(run->message);
      message(said("Failed to credit gift card: {}").replace(QStringLiteral("{}"), why), false);
      co_return false;
    }
  } else {
    const auto credit = co_await payment_voids::creditBack(*host_.giftCards, card, amount, orderId_, paymentId);
    if (!credit.success) {
      const QString why = QString::fromStdString(credit.message);
      message(said("Failed to credit gift card: {}").replace(QStringLiteral("{}"), why), false);
      co_return false;
    }
    // The credit's own keys are the base and the stamp goes over them; both reach the payment in
    // one write.
    Json keys = credit.keys;
    keys.update(stamp);
    co_await payment_voids::markPayment(*host_.orders, orderId_, idx_, paymentId, std::move(keys));
  }
  message(said("Gift card payment voided"), true);
  co_return true;
}

QCoro::Task<bool> PaymentVoidHelper::unknownSaleRunsElsewhere() {
  if (!host_.recorder) co_return false;
  // Its terminal may still charge the card: neither a void nor "Not Charged" settles it yet.
  const std::optional<QString> running = co_await host_.recorder->runningElsewhere(orderId_);
  if (running && screen_) message(*running, false);
  // The answer does not depend on whether the message could be shown: with the dialog gone it is
  // still true, and the caller stops.
  co_return running.has_value();
}

// Nothing is sent to a terminal and no money moves, so there is no confirmation and no money hold.
// Access is still required, as for a void.
QCoro::Task<bool> PaymentVoidHelper::markNotCharged(Json record) {
  const std::string paymentId = text(record, "id");
  bool refused = false;
  const std::shared_ptr<void> claim = claimPayment(paymentId, refused);
  if (refused) co_return false;
  const bool authorized = co_await _requireAuth();
  if (!authorized || !screen_ || !host_.orders) co_return false;
  const bool running = co_await unknownSaleRunsElsewhere();
  // The question to the other devices is a wait as well, so the dialog is tested again before the
  // order is written.
  if (running || !screen_) co_return false;
  Json keys = Json::object();
  // Both statuses change together and "action" is left alone: the record becomes a declined sale,
  // not a void. As it is no longer UNKNOWN, the buttons below treat it as an ordinary record.
  keys["status"] = "DECLINED";
  keys["gw_status"] = "DECLINED";
  keys["msg"] = "Not charged";
  keys.update(payment_voids::voidStamp(host_.store));
  const std::optional<QString> untaken = co_await mark(paymentId, std::move(keys), QStringLiteral("Not charged"));
  if (untaken) {
    message(*untaken, false);
    co_return false;
  }
  message(said("Marked not charged"), true);
  co_return true;
}

QCoro::Task<bool> PaymentVoidHelper::handleCreditVoid(Json record) {
  const std::string paymentId = text(record, "id");
  bool refused = false;
  const std::shared_ptr<void> claim = claimPayment(paymentId, refused);
  if (refused) co_return false;
  if (!soldGiftCardsAllowVoid()) co_return false;
  const bool authorized = co_await _requireAuth();
  if (!authorized || !screen_ || !host_.orders) co_return false;
  // A guest's online charge: no terminal of the store ever saw it.
  if (onlineGatewayOf(record) != OnlineGateway::none) co_return co_await _handleOnlineVoid(std::move(record));
  // Only a sale without an answer can still be running on another device; a settled one skips the
  // question.
  if (upper(text(record, "status")) == "UNKNOWN") {
    const bool running = co_await unknownSaleRunsElsewhere();
    if (running || !screen_) co_return false;
  }
  const std::string transId = text(record, "trans_id");
  const QString reference = QString::fromStdString(transId);
  const bool confirmed = co_await payment_voids::confirmCardVoid(screen_, reference, host_.wording);
  if (!confirmed || !screen_) co_return false;
  const StoreTaskOwner::MoneyHold hold = host_.tasks ? host_.tasks->holdMoney() : nullptr;
  const Json ext = record.value("ext_info", Json::object());
  // A copy, so that the store and the dialog set here do not change the host's own context.
  EcrContext ecr = host_.ecr;
  ecr.store = host_.store;
  ecr.view = screen_;
  EcrPaymentHelper helper(ecr);
  // This host sends `gateway` only, not the gw_kind fallback of the pay panel.
  std::string gateway = payment_voids::gatewayOf(record, false);
  auto tcp = payment_voids::tcpSettingsOf(ext);
  auto wlan = payment_voids::wlanSettingsOf(ext);
  // Read before the terminal is asked, so it tells of an earlier attempt and not of this one.
  // After a failure both facts are needed to settle what the order should say.
  const bool earlierUnknown = payment_voids::voidUnknown(host_.orders->snapshot(orderId_, idx_), paymentId);
  const auto result = co_await helper.processCreditVoid(transId, std::move(gateway), std::move(tcp), std::move(wlan),
                                                        isEcrReference(ext), markedClosed(record));
  // A Cancel that ended with no answer is as unknown as a void whose answer was lost.
  const bool unanswered = result ? !result->success && result->unanswered : helper.cancelledWithoutAnswer();
  // No result at all and a result without success are handled together: neither writes VOID here.
  // For example, a cancel that got no answer arrives with a null result and `unanswered` true.
  if (!result || !result->success) {
    const auto loads =
        co_await payment_voids::afterFailedCardVoid(*host_.orders, host_.recorder, host_.giftCards, orderId_, idx_,
                                                    paymentId, result, unanswered, earlierUnknown, host_.wording);
    // No text back means there is nothing to tell; the handler still returns false.
    if (loads) message(loads->message, loads->success);
    co_return false;
  }
  // The void's reference and approval code get keys of their own, so the sale's "trans_id" stays
  // as it was. Where the terminal gave none, an empty text is written.
  Json keys = Json::object();
  keys["action"] = "VOID";
  keys["gw_action"] = "VOID";
  keys["void_trans_id"] = result->referenceNumber.value_or("");
  keys["void_approval_code"] = result->approvalCode.value_or("");
  keys.update(payment_voids::voidStamp(host_.store));
  // The wording of the change matters: if the order does not take the mark, the message still says
  // that the terminal has done the void.
  const std::optional<QString> untaken = co_await mark(paymentId, std::move(keys), QStringLiteral("Voided on the terminal; the void"));
  if (untaken) {
    message(*untaken, false);
    co_return false;
  }
  message(said("Credit card transaction voided"), true);
  co_return true;
}

QCoro::Task<bool> PaymentVoidHelper::_handleOnlineVoid(Json record) {
  // Tested before the confirmation, so the user is not asked about a void this screen cannot carry
  // out.
  if (!host_.recorder) {
    message(said("Online payments cannot be voided on this screen"), false);
    co_return false;
  }
  const bool confirmed = co_await payment_voids::confirmOnlineVoid(screen_, record, host_.wording);
  if (!confirmed || !screen_) co_return false;
  const StoreTaskOwner::MoneyHold hold = host_.tasks ? host_.tasks->holdMoney() : nullptr;
  // The record is moved only now, after the confirmation has used it. One flag decides both the
  // colour of the message and the result, so the two cannot disagree.
  const OnlineVoidEnd end = co_await giveOnlinePaymentBack(*host_.recorder, orderId_, idx_, std::move(record),
                                                           payment_voids::voidStamp(host_.store), host_.wording);
  message(end.message, end.voided);
  co_return end.voided;
}

namespace payment_void_helper {

// Returns a row even when no button applies, so the caller can place it without a test. The
// callbacks are copied into the connections and may be called long after this returns; the wording
// is used only during the call.
QWidget* buildPaymentActionButtons(const Json& record, std::function<void()> onPrint, std::function<void()> onVoid,
                                   QWidget* parent, std::function<void()> onNotCharged,
                                   std::function<QString(const QString&)> wording) {
  const auto said = [&wording](const char* english) {
    return wording ? wording(QString::fromLatin1(english)) : QString::fromLatin1(english);
  };
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  // A record without an answer offers no Print. It gets Void, and "Not Charged" when the host
  // passed a callback for it; one whose action is already VOID gets an empty row.
  if (upper(text(record, "status")) == "UNKNOWN") {
    if (upper(text(record, "action")) == "VOID") return row;
    auto* v = new QPushButton(said("Void"), row);
    ui::setRole(v, "dangerfilled");
    v->setFixedHeight(28);
    // The row is the connection's context, so the callback is dropped when the row is deleted. An
    // empty callback leaves a button that does nothing.
    QObject::connect(v, &QPushButton::clicked, row, [onVoid] {
      if (onVoid) onVoid();
    });
    layout->addWidget(v, 1);
    if (onNotCharged) {
      auto* n = new QPushButton(said("Not Charged"), row);
      ui::setRole(n, "tonal");
      n->setFixedHeight(28);
      QObject::connect(n, &QPushButton::clicked, row, [onNotCharged] { onNotCharged(); });
      layout->addWidget(n, 1);
    }
    return row;
  }
  // The two offers are decided apart, so the row may hold Void, Print, both or neither. Equal
  // stretch lets a single button fill the row.
  if (payment_voids::offersVoid(record, false)) {
    auto* b = new QPushButton(said("Void"), row);
    ui::setRole(b, "dangerfilled");
    b->setFixedHeight(28);
    QObject::connect(b, &QPushButton::clicked, row, [onVoid] {
      if (onVoid) onVoid();
    });
    layout->addWidget(b, 1);
  }
  if (payment_voids::offersPrint(record)) {
    auto* b = new QPushButton(said("Print"), row);
    ui::setRole(b, "tonal");
    b->setFixedHeight(28);
    QObject::connect(b, &QPushButton::clicked, row, [onPrint] {
      if (onPrint) onPrint();
    });
    layout->addWidget(b, 1);
  }
  return row;
}

}  // namespace payment_void_helper
}  // namespace kestrio
