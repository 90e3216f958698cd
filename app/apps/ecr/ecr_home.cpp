/*
 * Takes sales, refunds, voids and tip adjustments from a keypad screen to the payment terminal and
 * writes the outcome into the store's orders. A request first passes a gate (nothing else running,
 * and a provider unless the payment names no gateway), then gets an EcrOperation and a free
 * coroutine. That coroutine works on a Shared copy of the store's pointers, so it can finish after
 * the screen has gone, and reaches the screen through a QPointer it tests first. The operation
 * links the coroutine to the processing dialog: Cancel sets its flag, and the coroutine closes the
 * dialog and reads the flag to decide what staff see. Result dialogs then print on request and
 * leave the keypad ready for the next amount.
 */
#include "app/apps/ecr/ecr_home.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/apps/ecr/ecr_notices.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/ecr_settings.h"
#include "app/apps/ecr/ecr_unsettled.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/l10n/app_localizations.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/console/tt_size_fit.h"
#include "app/router/detached_task.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kEcrHomeTag = QStringLiteral("ECR");
const QColor kEcrHomeGreen(0x2E, 0x7D, 0x32);
const QColor kEcrHomeRed(0xD3, 0x2F, 0x2F);
const QColor kEcrHomeOrange(0xEF, 0x6C, 0x00);

// These codes come back as the argument of QDialog::finished. They start at 1 because a dialog
// dismissed in another way finishes with 0, which must match no button.
enum Action { kOk = 1, kPrint = 2, kCancel = 3, kRefund = 4 };

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives an empty string for a non-object or a missing key, so callers can treat empty as "no id".
// The contains test has to come first: a const Json cannot create a missing key on lookup.
std::string settings_text(const Json& map, const char* key) {
  return map.is_object() && map.contains(key) ? settings::textOr(map[key]) : std::string();
}

// Cancel goes to the terminal bridge; the dialog stays until the terminal answers.
QCoro::Task<> sendCancel(poslink::POSLinkSetApi* setApi, QString failure) {
  // Without a link the request ends here, but the operation goes on waiting for its own answer.
  if (!setApi) {
    loge(kEcrHomeTag, failure, QStringLiteral("no terminal link"));
    co_return;
  }
  // The reply to the cancel is used for the log alone. The transaction's own result still reaches
  // the operation's coroutine, which is what closes the dialog.
  const auto answer = co_await setApi->cancel();
  if (!answer.ok()) loge(kEcrHomeTag, failure, q(answer.error().message.value_or(answer.error().code)));
}

// The dialog is empty for a void or tip adjustment made without a provider, so it is tested first.
// As the dialog deletes itself on close, done(0) also frees it.
void closeProcessing(const std::shared_ptr<EcrOperation>& op) {
  if (op->dialog && op->dialog->isVisible()) op->dialog->done(0);
}

// Shared by new transactions and refunds of stored payments, through their common result dialog. A
// field the terminal did not send gets no line.
void addCardLines(EcrRegisterDialog* d, const EcrTransactionResult& r) {
  // The table holds pointers to the optionals, so nothing is copied and the array order is the
  // order on screen.
  const std::pair<const char*, const std::optional<std::string>*> lines[] = {
      {"Auth Code: ", &r.approvalCode}, {"Ref #: ", &r.referenceNumber}, {"Card: ", &r.cardType},
      {"Account: ", &r.maskedAccount},  {"Entry: ", &r.entryMode}};
  for (const auto& [label, value] : lines)
    if (*value) d->addText(QString::fromLatin1(label) + q(**value));
}

// The store's objects an operation needs after the screen has gone.
struct Shared {
  EcrContext ecr;
  OrderSession* orders;
  StoreContext* store;
  NoticeStore notices;
  // May be null: then no money hold is taken, and a new transaction skips the test for a closing
  // store.
  StoreTaskOwner* tasks = nullptr;
  // May be null: then no sale intent is written, no unrecorded approval is kept, and no unknown
  // void or tip is marked.
  PaymentRecorder* recorder = nullptr;
  // Held until the operation ends: the store waits for it before it lets its objects go.
  StoreTaskOwner::MoneyHold hold;
};

// Called while the operation is being started, so the hold is taken before the terminal is asked
// for anything. It lives in the coroutine's parameter and is let go when that coroutine ends.
Shared ecrHomeShared(const EcrHomeDeps& d, EcrContext ecr) {
  return Shared{std::move(ecr), d.orders,   d.store, d.notices, d.tasks, d.recorder,
                d.tasks ? d.tasks->holdMoney() : nullptr};
}

// Needs a store. New transactions and refunds have one by the time they get here, because
// activeProvider() gives nothing without a store and they are refused then.
EcrOrderStore orderStore(const Shared& s) {
  // Copied so that the callback below owns its context and does not depend on the Shared it came
  // from. The provider is looked up when the callback runs, not now.
  EcrContext ecr = s.ecr;
  return EcrOrderStore::of(*s.store, [ecr] { return EcrService(ecr).activeProvider(); });
}

// Runs a sale, or a refund with no original payment, in a fixed order: keep the intent, ask the
// terminal, store the order, settle the intent, then update the screen. Changing that order can
// leave a charge with no trace. The parameters are taken by value because the coroutine outlives
// its caller.
QCoro::Task<> runNewTransaction(Shared s, QPointer<EcrHome> home, std::shared_ptr<EcrOperation> op, EcrMode mode,
                                std::int64_t amount) {
  EcrService service(s.ecr);
  // Two recorders are in play: this one builds and stores orders, while s.recorder owns the box
  // for payments that have no order yet.
  EcrOrder recorder(*s.orders, orderStore(s));
  // The sale's intent, under the reference the terminal is given: should the station
  // stop before the answer, its next flush stores the order with the sale as unknown.
  std::string intentKey;
  // Stays empty for a refund, or when there is no box to keep an intent in.
  std::string reference;
  if (mode == EcrMode::sale && s.recorder) {
    reference = CodePayWlanService::_generateMerchantOrderNo();
    // Shaped like a sale whose answer was lost, so the kept record reads as unknown and not as
    // declined. stationReference says the number was made here and did not come from the terminal.
    EcrTransactionResult sent = EcrTransactionResult::error("Sent to the terminal");
    sent.unanswered = true;
    sent.referenceNumber = reference;
    sent.stationReference = true;
    const Json intent = UnrecordedPayments::orderEntry(orderStore(s).storeId, EcrOrder::orderOverrides(),
                                                       recorder.recordOf(centsText(amount), mode, sent));
    // Left alone by a flush while its sale runs here.
    const bool kept = co_await s.recorder->box().keepRunning(intent);
    if (!kept) {
      // A sale with no trace if the station stops is not started.
      if (home) {
        // The coroutine returns just below, so no later step would close the dialog.
        closeProcessing(op);
        home->snack(QStringLiteral("Payment cannot be recorded on this station"));
      }
      co_return;
    }
    // Set only after the intent was kept, so a non-empty key later means there is an intent to
    // settle.
    intentKey = intent["key"].get<std::string>();
  }
  // Two awaits in one conditional expression miscompile: one each.
  EcrTransactionResult result;
  if (mode == EcrMode::sale)
    result = co_await service.processSale(amount, reference);
  else
    result = co_await service.processSimpleRefund(amount);
  // A lost answer keeps the reference the terminal was given.
  if (mode == EcrMode::sale && !result.success && result.unanswered) {
    // A reference sent by the terminal wins; ours fills in only when it is missing or empty.
    if (!result.referenceNumber || result.referenceNumber->empty()) result.referenceNumber = reference;
    // Recomputed because the terminal may have sent its own number. The first test keeps two empty
    // strings from counting as a match.
    result.stationReference = !reference.empty() && *result.referenceNumber == reference;
  }
  bool partial = false;
  std::int64_t remaining = 0;
  // With 5000 cents asked and 3000 approved, partial is set and 2000 remains. A success without an
  // approved amount is taken as approved in full.
  if (result.success && result.approvedAmount) {
    const std::int64_t approved = parseCents(*result.approvedAmount).value_or(0);
    if (approved < amount) {
      partial = true;
      remaining = amount - approved;
    }
  }
  // Recorded whatever happens to the screen: an approved charge always leaves its order.
  std::optional<EcrOrderResult> recorded;
  // A store being left stores no new order: the approval waits in the box instead.
  if (!s.tasks || !s.tasks->closing()) recorded = co_await recorder.createEcrOrder(centsText(amount), mode, result);
  // Reached when storing gave no order or the store is closing. A plain decline is dropped here,
  // but an approval or a possible charge goes to the box so that it can still become an order.
  if (!recorded && (result.success || EcrPaymentHelper::mayHaveCharged(result)) && s.recorder) {
    const Json record = recorder.recordOf(centsText(amount), mode, result);
    const bool kept = co_await s.recorder->box().keepEntry(
        UnrecordedPayments::orderEntry(orderStore(s).storeId, EcrOrder::orderOverrides(), record));
    if (kept) logw(kEcrHomeTag, QStringLiteral("ECR: Approved but not recorded; kept for the next chance"));
  }
  // The answer's order (stored, or kept in its place) replaces the intent; a decline
  // leaves nothing to keep.
  if (!intentKey.empty()) co_await s.recorder->box().settle(intentKey, true);
  // The money side is finished by now; what follows only concerns the screen.
  if (!home) co_return;
  closeProcessing(op);
  // Staff who cancelled need no result dialog for a failure, just a warning if the card may still
  // have been charged. A cancel that came too late ends in success and falls through to the normal
  // dialog.
  if (op->cancelled && !result.success) {
    if (EcrPaymentHelper::mayHaveCharged(result)) home->snack(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal));
    co_return;
  }
  home->_showTransactionResultDialog(mode, recorded, result, partial, remaining, amount);
}

// Touches two orders: the refund is recorded as an order of its own, and the sale named by the
// context is then marked as refunded.
QCoro::Task<> runRefund(Shared s, QPointer<EcrHome> home, std::shared_ptr<EcrOperation> op, EcrPaymentContext context,
                        std::int64_t amount) {
  EcrService service(s.ecr);
  const EcrTransactionResult result = co_await service.processRefund(EcrRefundParams{context, amount});
  EcrOrder recorder(*s.orders, orderStore(s));
  const auto recorded = co_await recorder.createEcrOrder(centsText(amount), EcrMode::refund, result);
  if (result.success) {
    // The refunded sale is marked, so it is not offered for a refund again.
    const std::string paymentId = settings_text(context.payment(), "id");
    try {
      // The callback captures locals by reference. That holds because this coroutine is suspended,
      // with its frame alive, until editOrder has finished.
      co_await s.orders->editOrder(context.orderId(), [&](Json& order) {
        // Set before the payments are looked at, so the order is marked even when no payment in it
        // matches.
        order["data"]["order"]["refunded"] = true;
        Json& pay = order["data"]["pay"];
        if (!pay.is_array()) return;
        for (Json& p : pay) {
          if (!p.is_object()) continue;
          // The payment's id decides when the context has one; otherwise the terminal's reference
          // is compared with trans_id. Only the first match is marked, so two payments sharing a
          // reference are not both flagged.
          const bool same = !paymentId.empty() ? settings_text(p, "id") == paymentId
                                               : settings_text(p, "trans_id") == context.referenceNumber();
          if (same) {
            p["refunded"] = true;
            break;
          }
        }
      });
      // The refund is on this station's copy; a push that fails now goes with the next save.
      (void)co_await s.orders->upsertOrderRemote(context.orderId());
    } catch (const std::exception& e) {
      // The card has already been refunded, so a failed edit is logged and the notice and result
      // dialog still follow.
      loge(kEcrHomeTag, QStringLiteral("ECR: Error marking order as refunded"), QString::fromUtf8(e.what()));
    }
    // Placed outside the try block and before the screen test, so it goes out even if the marking
    // failed or the screen is closed.
    notifyEcrOperation(*s.store, s.notices, QStringLiteral("refund"),
                       Json{{"daily_seq", context.dailySeq()},
                            {"grand_total", context.amountDollars()},
                            {"order_id", context.orderId()}});
  }
  if (!home) co_return;
  closeProcessing(op);
  if (op->cancelled && !result.success) co_return;
  // No remainder is worked out for this kind of refund, hence false and 0. The dialog shows the
  // refunded amount from the result itself.
  home->_showTransactionResultDialog(EcrMode::refund, recorded, result, false, 0, amount);
}

// Creates no new order: the outcome is written onto the sale's own order and payment.
QCoro::Task<> runVoid(Shared s, QPointer<EcrHome> home, std::shared_ptr<EcrOperation> op, EcrPaymentContext context) {
  EcrService service(s.ecr);
  const EcrTransactionResult result = co_await service.processVoid(EcrVoidParams{context});
  // The terminal may have voided it: kept on the record so staff check there first.
  if (EcrPaymentHelper::mayHaveCharged(result) && s.recorder) {
    // Written just for an answer that leaves the outcome open. A clear refusal adds no mark to the
    // payment.
    Json keys = Json::object();
    keys["void_status"] = "UNKNOWN";
    keys["void_msg"] = result.message;
    keys["void_asked_at"] = s.orders->now();
    PaymentRecorder::Mark mark{context.orderId(), -1, settings_text(context.payment(), "id"), std::move(keys),
                               std::nullopt};
    // The result dialog below says the void's own answer; a mark the order cannot take now is
    // kept in the box and written at the next flush.
    (void)co_await PaymentRecorder::outcome(s.recorder->markPayment(std::move(mark)));
  }
  if (result.success) {
    try {
      const std::string paymentId = settings_text(context.payment(), "id");
      // Read once, so the payment and its ext_info carry the same time.
      const std::string voidTime = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
      co_await s.orders->editOrder(context.orderId(), [&](Json& order) {
        // The order's status changes even if the context has no payment id. In that case the
        // callback stops below without marking any payment.
        order["status"] = "VOIDED";
        order["data"]["order"]["voided"] = true;
        Json& pay = order["data"]["pay"];
        if (paymentId.empty() || !pay.is_array()) return;
        for (Json& p : pay) {
          if (!p.is_object() || settings_text(p, "id") != paymentId) continue;
          p["voided"] = true;
          p["action"] = "VOID";
          p["gw_action"] = "VOID";
          p["voided_on"] = voidTime;
          // Setting a key on a string, number or array would throw and lose the edit, so anything
          // that is not an object is replaced first.
          if (!p.contains("ext_info") || !p["ext_info"].is_object()) p["ext_info"] = Json::object();
          // A missing reference or approval code is stored as an empty string, so both keys exist
          // on a voided payment.
          p["ext_info"]["void_ref"] = result.referenceNumber.value_or("");
          p["ext_info"]["void_approval_code"] = result.approvalCode.value_or("");
          p["ext_info"]["voided_on"] = voidTime;
          break;
        }
      });
      // The void is on this station's copy; a push that fails now goes with the next save.
      (void)co_await s.orders->upsertOrderRemote(context.orderId());
      logi(kEcrHomeTag, QStringLiteral("ECR: Marked order and payment as voided"),
           QStringLiteral("orderId=%1, paymentId=%2").arg(q(context.orderId()), q(paymentId)));
    } catch (const std::exception& e) {
      // The void already stands at the terminal; the failure is logged and staff still get the
      // terminal's answer.
      loge(kEcrHomeTag, QStringLiteral("ECR: Error marking order as voided"), QString::fromUtf8(e.what()));
    }
  }
  // There is no early return here, unlike in the other operations, because the void notice below
  // must go out even when the screen has gone.
  if (home) closeProcessing(op);
  if (home && !(op->cancelled && !result.success))
    home->_showVoidResultDialog(context.dailySeq(), context.orderId(), result);
  if (result.success)
    notifyEcrOperation(*s.store, s.notices, QStringLiteral("void"),
                       Json{{"daily_seq", context.dailySeq()},
                            {"grand_total", context.amountDollars()},
                            {"order_id", context.orderId()}});
}

// Writes the new tip onto the existing payment; no order is created. The amount is in cents, and
// params turns it into the dollar text that is stored.
QCoro::Task<> runTipAdjust(Shared s, QPointer<EcrHome> home, std::shared_ptr<EcrOperation> op,
                           EcrPaymentContext context, std::int64_t tipCents) {
  EcrService service(s.ecr);
  const EcrTipAdjustParams params{context, tipCents};
  const EcrTransactionResult result = co_await service.processTipAdjust(params);
  // The terminal may have added it: kept on the record with the tip asked.
  if (EcrPaymentHelper::mayHaveCharged(result) && s.recorder) {
    // The tip asked for is kept beside the status, so staff can compare it with what the terminal
    // shows.
    Json keys = Json::object();
    keys["tip_adjust_status"] = "UNKNOWN";
    keys["tip_adjust_asked"] = params.tipAmountDollars();
    PaymentRecorder::Mark mark{context.orderId(), -1, settings_text(context.payment(), "id"), std::move(keys),
                               std::nullopt};
    // The result dialog below says the adjust's own answer; a mark the order cannot take now
    // is kept in the box and written at the next flush.
    (void)co_await PaymentRecorder::outcome(s.recorder->markPayment(std::move(mark)));
  }
  if (result.success) {
    try {
      // The payment to edit is found by the terminal's reference in trans_id, whereas the unknown
      // mark above names it by its id.
      const std::string wanted = context.referenceNumber();
      const std::string tip = params.tipAmountDollars();
      const std::string when = s.orders->now();
      co_await s.orders->editOrder(context.orderId(), [&](Json& order) {
        Json& pay = order["data"]["pay"];
        if (!pay.is_array()) return;
        for (Json& p : pay) {
          if (!p.is_object() || settings_text(p, "trans_id") != wanted) continue;
          // Replaces the earlier tip and does not add to it: an adjust of 300 cents followed by
          // one of 500 leaves the text for 500.
          p["tip"] = tip;
          p["tip_adjusted_on"] = when;
          // This adjust was answered: an earlier lost one no longer stands.
          p.erase("tip_adjust_status");
          // Erasing a key that is not there does nothing, so this also suits a payment with no
          // earlier lost adjust.
          p.erase("tip_adjust_asked");
          break;
        }
      });
      // The tip is on this station's copy; a push that fails now goes with the next save.
      (void)co_await s.orders->upsertOrderRemote(context.orderId());
      logi(kEcrHomeTag, QStringLiteral("ECR: Updated order with tip"),
           QStringLiteral("orderId=%1, tip=$%2").arg(q(context.orderId()), q(tip)));
    } catch (const std::exception& e) {
      loge(kEcrHomeTag, QStringLiteral("ECR: Error updating order with tip"), QString::fromUtf8(e.what()));
    }
  }
  // A tip adjust sends no notice, so nothing is left to do without a screen.
  if (!home) co_return;
  closeProcessing(op);
  if (op->cancelled && !result.success) co_return;
  home->_showTipAdjustResultDialog(context.dailySeq(), context.orderId(), result, tipCents);
}

}  // namespace

EcrHome::EcrHome(EcrHomeDeps deps, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), onExit_(std::move(onExit)) {
  setObjectName(QStringLiteral("ecrHome"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  bar_ = new AppBar(QStringLiteral("ECR Terminal"), false, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, &EcrHome::_handleBackPress);
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  col->addWidget(bar_);
  // Created before the keypad and the settings context, since both are given this pointer.
  snacks_ = new SnackBarHost(this);

  // The handlers capture this directly because the keypad is a child of this widget and is
  // destroyed with it.
  EcrKeypadDeps k;
  k.handlers.onSale = [this](std::int64_t c) { _onSaleTransaction(c); };
  k.handlers.onSimpleRefund = [this](std::int64_t c) { _onSimpleRefundTransaction(c); };
  k.handlers.onRefund = [this](EcrPaymentContext ctx, std::int64_t c) { _onRefundTransaction(std::move(ctx), c); };
  k.handlers.onVoid = [this](EcrPaymentContext ctx) { _onVoidTransaction(std::move(ctx)); };
  k.handlers.onTipAdjust = [this](EcrPaymentContext ctx, std::int64_t c) {
    _onTipAdjustTransaction(std::move(ctx), c);
  };
  // Holds the screen as a QPointer and is copied into both handlers, because a detached save or
  // connection test may finish after the screen has closed.
  const PaxSettings::Context settingsContext{deps_.ecr.commSettings, snacks_, QPointer<QWidget>(this)};
  k.handlers.onSaveSettings = [settingsContext] { runDetached(PaxSettings::saveSettings(settingsContext)); };
  k.handlers.onTestConnection = [settingsContext] { runDetached(PaxSettings::testConnection(settingsContext)); };
  // Passed as a callback and not as a value, so the keypad gets the provider as it stands at the
  // time of asking.
  k.provider = [this] { return activeProvider(); };
  k.orders = deps_.orders;
  k.store = deps_.store;
  k.receipts = deps_.receipts;
  k.snacks = snacks_;
  k.commSettings = deps_.ecr.commSettings;
  k.codePayTestLimit = deps_.ecr.codePayTestLimit;
  k.batch.store = deps_.store;
  k.batch.messenger = deps_.messenger;
  k.batch.insertRow = deps_.insertBatchResult;
  k.batch.printerTransport = deps_.printerTransport;
  // Before a close: what the station's orders and box leave unsettled, and staff asked.
  askAboutUnsettled(k.batch, deps_.orders, deps_.recorder, deps_.store, this);
  // k is moved from here, so every field, including what askAboutUnsettled adds to the batch, must
  // be set before this line.
  keypad_ = new EcrKeypad(std::move(k), this);
  col->addWidget(keypad_, 1);
}

// A show event comes each time the screen appears again, hence the flag.
void EcrHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (initialized_) return;
  // Once per screen: the console's size readings and its toasts on this screen.
  initialized_ = true;
  // window() is read here and not in the constructor, where the widget may not yet sit in its
  // final top-level window.
  poslink::TTSizeFit::initialize(window());
  poslink::ToastUtil::init(this);
}

// Stops no operation. A running coroutine keeps its Shared, and its QPointer to this screen turns
// null.
EcrHome::~EcrHome() = default;

// Built anew for each use from deps_, with the store and this screen filled in. The const_cast is
// there because the context takes a non-const pointer while this method is const.
EcrContext EcrHome::ecrContext() const {
  EcrContext c = deps_.ecr;
  c.store = deps_.store;
  c.view = const_cast<EcrHome*>(this);
  return c;
}

// Having no store counts as having no provider, which is what keeps new transactions and refunds
// from starting without one.
std::optional<PaymentProvider> EcrHome::activeProvider() const {
  if (!deps_.store) return std::nullopt;
  return EcrService(ecrContext()).activeProvider();
}

// A QCoro task runs as soon as its coroutine is called, so this does not launch the work. It gives
// the running task an owner, or detaches it when the store has none.
void EcrHome::start(QString name, QCoro::Task<> task) {
  if (deps_.tasks)
    deps_.tasks->start(std::move(name), std::move(task));
  else
    runDetached(std::move(task));
}

void EcrHome::snack(const QString& text) {
  SnackBar bar;
  bar.message = text;
  bar.durationMs = 3000;
  snacks_->showSnackBar(bar);
}

// The keypad gets the press first and returns true if it used it. Only an unused press leaves the
// screen.
void EcrHome::_handleBackPress() {
  if (keypad_ && keypad_->handleBackPress()) return;
  if (onExit_) onExit_();
}

void EcrHome::_onSaleTransaction(std::int64_t amountCents) {
  logd(kEcrHomeTag, QStringLiteral("ECR Sale"), QStringLiteral("amount=%1 cents").arg(amountCents));
  _processNewTransaction(EcrMode::sale, amountCents);
}

void EcrHome::_onSimpleRefundTransaction(std::int64_t amountCents) {
  logd(kEcrHomeTag, QStringLiteral("ECR Simple Refund"), QStringLiteral("amount=%1 cents").arg(amountCents));
  // Capturing this alone is enough, because confirmRefund tests its own QPointer before it calls
  // back.
  confirmRefund(amountCents, [this, amountCents] { _processNewTransaction(EcrMode::refund, amountCents); });
}

// Returns at once; the callback runs later, and only if staff press the refund button. Since
// another transaction may have started meanwhile, the callbacks test for a running one again.
void EcrHome::confirmRefund(std::int64_t amountCents, std::function<void()> refund) {
  // Money goes back to a card only once staff have seen its amount and said so.
  const l10n::AppLocalizations texts =
      l10n::localizationsForCode(deps_.store ? deps_.store->locale() : QStringLiteral("en"));
  auto* d = new EcrRegisterDialog(QStringLiteral("↩"), kEcrHomeOrange, texts.text(QStringLiteral("refund")), this);
  d->setObjectName(QStringLiteral("ecrRefundConfirmDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->addText(l10n::filledIn(texts.text(QStringLiteral("refund_confirm")),
                            {QStringLiteral("$") + q(centsToMoneyText(amountCents))}));
  d->addAction(texts.text(QStringLiteral("dialog_cancel")), kCancel);
  d->addAction(texts.text(QStringLiteral("refund")), kRefund, "filled");
  QPointer<EcrHome> self(this);
  // Any other way of closing the dialog gives a different code, and the refund is dropped.
  connect(d, &QDialog::finished, this, [self, refund = std::move(refund)](int code) {
    if (self && code == kRefund) refund();
  });
  d->open();
}

// Tells staff itself when it returns true, so callers simply return. running_ covers this screen:
// it expires once the coroutine and the dialog's Cancel handler have both let the operation go.
// The task owner is asked as well because a new screen has an empty running_.
bool EcrHome::refuseWhileRunning() {
  // The one before may still wait at the terminal (its screen closed, or Cancel sent).
  const bool running = !running_.expired() || (deps_.tasks && deps_.tasks->moneyRunning());
  if (running) snack(QStringLiteral("A card transaction is still running"));
  return running;
}

// running_ is a weak pointer, so the caller must pass the result on to the coroutine. Otherwise
// the operation ends at once and refuseWhileRunning lets the next one through.
std::shared_ptr<EcrOperation> EcrHome::newOperation() {
  auto op = std::make_shared<EcrOperation>();
  running_ = op;
  return op;
}

// The running test comes before newOperation, which overwrites running_ and would make the gate
// forget the earlier transaction.
void EcrHome::_processNewTransaction(EcrMode mode, std::int64_t amountCents) {
  if (refuseWhileRunning()) return;
  if (!activeProvider()) {
    _showNoProviderError();
    return;
  }
  auto op = newOperation();
  // Set before the coroutine is called: it runs at once up to its first suspension and must find
  // the dialog if it has to close it.
  op->dialog = _showProcessingDialog(mode, op);
  start(QStringLiteral("ECR %1").arg(QString::fromLatin1(ecrModeLabel(mode))),
        runNewTransaction(ecrHomeShared(deps_, ecrContext()), this, op, mode, amountCents));
}

void EcrHome::_onRefundTransaction(EcrPaymentContext context, std::int64_t amountCents) {
  logd(kEcrHomeTag, QStringLiteral("ECR Refund"),
       QStringLiteral("amount=%1 cents, origRef=%2").arg(amountCents).arg(q(context.referenceNumber())));
  // The context is copied into the callback, as this method returns long before staff answer.
  confirmRefund(amountCents, [this, context, amountCents] { refundConfirmed(context, amountCents); });
}

// The second half of a refund, entered after staff have agreed. Both gates are tested here and not
// before the question, because the answer may take a while.
void EcrHome::refundConfirmed(EcrPaymentContext context, std::int64_t amountCents) {
  if (refuseWhileRunning()) return;
  if (!activeProvider()) {
    _showNoProviderError();
    return;
  }
  auto op = newOperation();
  op->dialog = _showProcessingDialog(EcrMode::refund, op, QStringLiteral("Refunding $") + q(centsToMoneyText(amountCents)));
  start(QStringLiteral("ECR REFUND"), runRefund(ecrHomeShared(deps_, ecrContext()), this, op, std::move(context), amountCents));
}

void EcrHome::_onVoidTransaction(EcrPaymentContext context) {
  logd(kEcrHomeTag, QStringLiteral("ECR Void"),
       QStringLiteral("ticket=#%1, ref=%2").arg(context.dailySeq()).arg(q(context.referenceNumber())));
  if (refuseWhileRunning()) return;
  // With no provider active, a payment that names no gateway may still go through, handled without
  // a dialog. One that names a gateway is refused, as its terminal has to be asked.
  const bool localOnly = !activeProvider();
  if (localOnly && !context.gatewayKind().empty()) {
    _showNoProviderError();
    return;
  }
  auto op = newOperation();
  // Reads the context, so it must come before the next line moves it away.
  if (!localOnly) op->dialog = showVoidProcessing(context, op);
  start(QStringLiteral("ECR VOID"), runVoid(ecrHomeShared(deps_, ecrContext()), this, op, std::move(context)));
}

void EcrHome::_onTipAdjustTransaction(EcrPaymentContext context, std::int64_t tipCents) {
  logd(kEcrHomeTag, QStringLiteral("ECR Tip Adjust"),
       QStringLiteral("tip=%1 cents, ref=%2").arg(tipCents).arg(q(context.referenceNumber())));
  if (refuseWhileRunning()) return;
  // The same rule as for a void: without a provider, only a payment that names no gateway is let
  // through.
  const bool localOnly = !activeProvider();
  if (localOnly && !context.gatewayKind().empty()) {
    _showNoProviderError();
    return;
  }
  auto op = newOperation();
  if (!localOnly)
    op->dialog = _showProcessingDialog(EcrMode::adjust, op, QStringLiteral("Tip: $") + q(centsToMoneyText(tipCents)),
                                       context.gatewayKind());
  start(QStringLiteral("ECR TIP"), runTipAdjust(ecrHomeShared(deps_, ecrContext()), this, op, std::move(context), tipCents));
}

// An empty subtitle adds no line. An empty gateway leaves it to the active provider whether Cancel
// can work.
QPointer<EcrRegisterDialog> EcrHome::_showProcessingDialog(EcrMode mode, std::shared_ptr<EcrOperation> op,
                                                           const QString& subtitle, const std::string& gateway) {
  QStringList lines;
  if (!subtitle.isEmpty()) lines << subtitle;
  return processingDialog(QStringLiteral("Processing %1...").arg(QString::fromLatin1(ecrModeLabel(mode))), lines,
                          QStringLiteral("Present card on terminal when prompted."), std::move(op),
                          QStringLiteral("ECR: Error cancelling"), gateway);
}

// Passes the gateway that took the payment, so Cancel follows that one and not the provider active
// now.
QPointer<EcrRegisterDialog> EcrHome::showVoidProcessing(const EcrPaymentContext& context,
                                                        std::shared_ptr<EcrOperation> op) {
  return processingDialog(QStringLiteral("Processing VOID..."),
                          {QStringLiteral("Voiding ticket #%1").arg(context.dailySeq())},
                          QStringLiteral("Amount: $") + q(context.amountDollars()), std::move(op),
                          QStringLiteral("ECR: Error cancelling void"), context.gatewayKind());
}

// Builds the waiting dialog for all the operations and returns without blocking. The result is a
// QPointer because the dialog deletes itself on close.
QPointer<EcrRegisterDialog> EcrHome::processingDialog(const QString& title, const QStringList& lines,
                                                      const QString& muted, std::shared_ptr<EcrOperation> op,
                                                      const QString& cancelFailure, const std::string& gateway) {
  auto* d = new EcrRegisterDialog(QString(), QColor(), title, this, true);
  d->setObjectName(QStringLiteral("ecrProcessingDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  for (const QString& line : lines) d->addText(line);
  d->addText(muted, "caption");
  QPushButton* cancel = d->addAction(QStringLiteral("Cancel"), -1);
  // Cancel sets the operation's flag and asks the terminal; the dialog stays until the
  // terminal answers or the operation's own time limit ends, so nothing else starts.
  disconnect(cancel, &QPushButton::clicked, d, nullptr);
  poslink::POSLinkSetApi* setApi = deps_.ecr.setApi;
  // The payment's own gateway decides first: a PAX payment can be cancelled even while another
  // provider is active. The active provider counts only when no gateway is named.
  const bool canCancel = gateway == kGatewayPax || (gateway.empty() && activeProvider() == PaymentProvider::pax);
  QPointer<EcrRegisterDialog> dialog(d);
  QPointer<QPushButton> button(cancel);
  connect(cancel, &QPushButton::clicked, d, [op, setApi, dialog, button, cancelFailure, canCancel] {
    // Once cancelled is set, a further click sends no second request.
    if (!dialog || !button || op->cancelled) return;
    button->setEnabled(false);
    if (!canCancel) {
      // The CodePay client has no cancel request: only the terminal stops it.
      dialog->addText(QStringLiteral("This transaction can only be stopped on the terminal."));
      return;
    }
    // Set before the request goes out, so an answer that arrives quickly already finds it. The
    // branch above leaves it unset, and that transaction's result is shown in full.
    op->cancelled = true;
    button->setText(QStringLiteral("Cancelling…"));
    runDetached(sendCancel(setApi, cancelFailure));
  });
  d->open();
  return dialog;
}

// Shown before an operation exists, so there is nothing to record or close.
void EcrHome::_showNoProviderError() {
  auto* d = new EcrRegisterDialog(QStringLiteral("⚠"), kEcrHomeRed, QStringLiteral("Declined"), this);
  d->setObjectName(QStringLiteral("ecrNoProviderDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->addText(QStringLiteral("No payment provider enabled. Please configure payment settings."));
  d->addAction(QStringLiteral("OK"), kOk);
  d->open();
}

// A partial approval puts the rest on the keypad: with 2000 cents left it shows 2000, ready for a
// second card. A full approval clears the amount, and a failure leaves it there for another try.
void EcrHome::afterResult(bool approved, std::optional<std::string> remainingCents) {
  if (!keypad_) return;
  if (remainingCents)
    keypad_->setAmount(*remainingCents);
  else if (approved)
    keypad_->resetAmount();
}

void EcrHome::_showTransactionResultDialog(EcrMode mode, std::optional<EcrOrderResult> recorded,
                                           EcrTransactionResult r, bool partial, std::int64_t remainingCents,
                                           std::int64_t amountCents) {
  // Starts as a plain approval and is overridden by the first case that fits. An approval that was
  // not recorded outranks a partial one, and an unknown result is tested before a plain failure so
  // that it is not shown as declined.
  QString glyph = QStringLiteral("✓"), title = QStringLiteral("Approved");
  QColor color = kEcrHomeGreen;
  if (r.success && !recorded) {
    glyph = QStringLiteral("⚠");
    title = QStringLiteral("Approved but not recorded");
    color = kEcrHomeOrange;
  } else if (r.success && partial) {
    glyph = QStringLiteral("⚠");
    title = QStringLiteral("Partial Payment");
    color = kEcrHomeOrange;
  } else if (EcrPaymentHelper::mayHaveCharged(r)) {
    glyph = QStringLiteral("⚠");
    title = QStringLiteral("Result unknown");
    color = kEcrHomeOrange;
  } else if (!r.success) {
    glyph = QStringLiteral("✕");
    title = QStringLiteral("Declined");
    color = kEcrHomeRed;
  }
  auto* d = new EcrRegisterDialog(glyph, color, title, this);
  d->setObjectName(QStringLiteral("ecrResultDialog"));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->addText(q(r.message));
  if (EcrPaymentHelper::mayHaveCharged(r)) d->addText(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal), "strong");
  // What went back to the card: the terminal's approved amount, else the amount asked.
  if (mode == EcrMode::refund && r.success) {
    // A missing or unreadable amount becomes 0, and the amount asked is shown instead. With 1250
    // asked and nothing returned, the line reads as 1250 cents.
    const std::int64_t approved = parseCents(r.approvedAmount.value_or("")).value_or(0);
    QLabel* refunded = d->addText(QStringLiteral("Refunded: $") + q(centsToMoneyText(approved > 0 ? approved : amountCents)));
    refunded->setObjectName(QStringLiteral("ecrRefundedAmount"));
    refunded->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  }
  // The ticket number exists only once an order was stored; an approval without one tells staff to
  // keep the reference.
  if (recorded) {
    QLabel* ticket = d->addText(QStringLiteral("Ticket #%1").arg(recorded->dailySeq));
    ticket->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  } else if (r.success) {
    d->addText(QStringLiteral("The charge went through but could not be stored here. Keep the reference."));
  }
  if (partial) {
    auto* box = new QFrame(d);
    box->setObjectName(QStringLiteral("ecrPartialBox"));
    box->setStyleSheet(
        QStringLiteral("#ecrPartialBox{background:%1;border-radius:8px;}").arg(ui::css(ui::withAlpha(kEcrHomeOrange, 0.12))));
    auto* col = new QVBoxLayout(box);
    auto* head = new QLabel(QStringLiteral("Partial Payment Warning"), box);
    head->setStyleSheet(QStringLiteral("font-weight:700;color:#E65100;"));
    col->addWidget(head);
    col->addWidget(new QLabel(
        QStringLiteral("Approved: $") + q(centsToMoneyText(parseCents(r.approvedAmount.value_or("")).value_or(0))), box));
    auto* rest = new QLabel(QStringLiteral("Remaining: $") + q(centsToMoneyText(remainingCents)), box);
    rest->setStyleSheet(QStringLiteral("font-weight:700;"));
    col->addWidget(rest);
    d->addWidget(box);
  }
  addCardLines(d, r);
  // Printing looks the order up by its id, so the button needs a recorded order.
  if (r.success && recorded) d->addAction(QStringLiteral("🖶  Print"), kPrint);
  d->addAction(partial ? QStringLiteral("Continue") : QStringLiteral("OK"), kOk, "filled");
  QPointer<EcrHome> self(this);
  const bool approved = r.success;
  std::optional<std::string> rest;
  // Left empty unless part of the amount is still due, which is how afterResult tells the two
  // approvals apart.
  if (approved && partial) rest = std::to_string(remainingCents);
  connect(d, &QDialog::finished, this, [self, recorded, approved, rest](int code) {
    if (!self) return;
    // The inner lambda captures nothing and takes everything as parameters. Captures would live in
    // a temporary that is gone after the first suspension, while parameters are kept in the
    // coroutine's frame.
    runDetached([](QPointer<EcrHome> self, std::optional<EcrOrderResult> recorded, bool approved,
                   std::optional<std::string> rest, bool print) -> QCoro::Task<> {
      if (print && recorded) co_await self->_printMerchantCopyForOrder(recorded->orderId);
      // Printing can take a while, so the screen is tested again after the await.
      if (!self) co_return;
      if (recorded && self->deps().orders) {
        // A new order is pushed here, after the dialog has closed. A failed push is logged and the
        // keypad is still updated.
        const SaveResult pushed = co_await self->deps().orders->upsertOrderRemote(recorded->orderId);
        if (!pushed.ok()) loge(kEcrHomeTag, QStringLiteral("ECR: Error upserting order"), q(pushed.message()));
      }
      if (self) self->afterResult(approved, rest);
    }(self, recorded, approved, rest, code == kPrint));
  });
  d->open();
}

void EcrHome::_showVoidResultDialog(int dailySeq, std::string orderId, EcrTransactionResult r) {
  showStoredPaymentResult(StoredResult{"ecrVoidResultDialog", QStringLiteral("Voided"), QStringLiteral("Void Failed"),
                                       QStringLiteral("VOID"), kEcrHomeRed},
                          dailySeq, std::move(orderId), r);
}

void EcrHome::_showTipAdjustResultDialog(int dailySeq, std::string orderId, EcrTransactionResult r,
                                         std::int64_t tipCents) {
  showStoredPaymentResult(StoredResult{"ecrTipResultDialog", QStringLiteral("Tip Adjusted"),
                                       QStringLiteral("Tip Adjust Failed"),
                                       QStringLiteral("TIP $") + q(centsToMoneyText(tipCents)), ecr_parts::kTipPurple},
                          dailySeq, std::move(orderId), r);
}

// Common to voids and tip adjustments, which change an existing order; kind supplies only the
// titles, tag and object name. The ticket row and Print appear on success alone.
void EcrHome::showStoredPaymentResult(const StoredResult& kind, int dailySeq, std::string orderId,
                                      const EcrTransactionResult& r) {
  auto* d = new EcrRegisterDialog(r.success ? QStringLiteral("✓") : QStringLiteral("✕"), r.success ? kEcrHomeGreen : kEcrHomeRed,
                                  r.success ? kind.approvedTitle : kind.failedTitle, this);
  d->setObjectName(QString::fromLatin1(kind.objectName));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->addText(q(r.message));
  if (r.success) {
    auto* line = new QWidget(d);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* ticket = new QLabel(QStringLiteral("Ticket #%1").arg(dailySeq), line);
    ticket->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
    row->addWidget(ticket);
    row->addWidget(ecrTag(kind.tag, kind.tagColor, line));
    row->addStretch(1);
    d->addWidget(line);
  }
  if (r.referenceNumber) d->addText(QStringLiteral("Ref #: ") + q(*r.referenceNumber));
  if (r.success) d->addAction(QStringLiteral("🖶  Print"), kPrint);
  d->addAction(QStringLiteral("OK"), kOk, "filled");
  QPointer<EcrHome> self(this);
  const bool approved = r.success;
  // The order was already pushed by the operation.
  connect(d, &QDialog::finished, this, [self, orderId, approved](int code) {
    // Arguments go in as parameters, not captures, so that they last across the print.
    runDetached([](QPointer<EcrHome> self, std::string orderId, bool approved, bool print) -> QCoro::Task<> {
      if (print && self) co_await self->_printMerchantCopyForOrder(orderId);
      // There is never a remainder here: success clears the keypad and failure keeps its amount.
      if (self) self->afterResult(approved, std::nullopt);
    }(self, orderId, approved, code == kPrint));
  });
  d->open();
}

// Prints the merchant copy, then the customer copy, and reports the outcome as a snack. Members
// are read only before the first await; after it the code uses locals and the tested pointer, so
// the screen may close during a print.
QCoro::Task<> EcrHome::_printMerchantCopyForOrder(std::string orderId) {
  QPointer<EcrHome> self(this);
  auto say = [self](const QString& text) {
    if (self) self->snack(text);
  };
  try {
    const std::optional<Json> order = deps_.orders ? deps_.orders->snapshot(orderId) : std::nullopt;
    if (!order) {
      say(QStringLiteral("Order not found"));
      co_return;
    }
    if (!deps_.receipts) {
      say(QStringLiteral("No receipt data to print (check printer config)"));
      co_return;
    }
    // Taken once as a local, so both copies use the same printing context.
    const ReceiptPrintContext context = deps_.receipts->context();
    const PrintResult merchant = co_await ReceiptPrintService::printMerchantCopy(context, *order, std::nullopt, true);
    // If the merchant copy fails, the customer copy is not tried.
    if (!merchant.ok()) {
      say(QStringLiteral("No receipt data to print (check printer config)"));
      co_return;
    }
    // The customer's copy can fail on its own (the paper ran out between the two).
    const PrintResult customer = co_await ReceiptPrintService::printCustomerCopy(context, *order, std::nullopt, true);
    if (!customer.ok()) {
      say(QStringLiteral("Merchant copy printed; customer copy: Print failed: ") +
          QString::fromStdString(customer.message()));
      co_return;
    }
    say(QStringLiteral("Merchant & customer copy sent to printer"));
  } catch (const std::exception& e) {
    // The exception ends here, so the caller that awaited the print goes on to push the order or
    // update the keypad.
    loge(kEcrHomeTag, QStringLiteral("ECR Print failed"), QString::fromUtf8(e.what()));
    say(QStringLiteral("Print failed: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace kestrio
