/*
 * Shows one order read-only and takes card, cash or gift-card payments for it. Each tender is a
 * free coroutine that copies what it needs from the page into a run struct, since the page may be
 * destroyed at any wait; after a wait the page is used only if its guarded pointer still holds.
 * Tenders follow one path: refuse if the order cannot be paid now, ask the guest, take the money,
 * record it, then upload the order and show the result. The processing flag on the page blocks a
 * second tender from its buttons. Order and store changes queue a rebuild of the whole content,
 * and the processing state is applied again to the new buttons.
 */
#include "app/apps/handheld_pay/handheld_pay_order_page.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/handheld_pay/handheld_gift_card_dialog.h"
#include "app/apps/handheld_pay/handheld_pay_rules.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/order_temp.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

namespace hp = handheld_pay;
namespace sp = self_service_pay;

const QString kHandheldPayTag = QStringLiteral("HandheldPay");

// Formats with two decimals for display only: 12.5 gives "$12.50". Amounts sent to a terminal go
// through cents instead.
QString handheldPayMoney(double v) { return QStringLiteral("$") + QString::number(v, 'f', 2); }

// Looks a key up without ever failing, so that lookups can be chained: a missing "tax" gives the
// shared null, and asking that for "total" gives null again. The result refers into the map passed
// in, so that map has to live as long as the result is used.
const Json& handheldPayAt(const Json& map, const char* key) {
  // Static, because a reference to it is returned; a local would be gone by then.
  static const Json none;
  if (!map.is_object()) return none;
  const auto it = map.find(key);
  return it == map.end() ? none : *it;
}

// Strings come out without the quotes a dump would add, null as empty, anything else as its JSON
// text, so a count of 3 reads "3" whether it was stored as a number or as a string.
QString handheldPayString(const Json& v) {
  if (v.is_null()) return {};
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

l10n::AppLocalizations handheldPayTexts(const OrderPageEnv& env) {
  return l10n::localizationsForCode(env.store ? env.store->locale() : QStringLiteral("en"));
}

// ---- The processing overlay ----

// The turning ring of the overlay, 64 wide with a stroke of 6.
class HandheldSpinner : public QWidget {
 public:
  explicit HandheldSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(64, 64);
    auto* spin = new QTimer(this);
    QObject::connect(spin, &QTimer::timeout, this, [this] {
      // Twelve degrees each 40 ms make a full turn in 30 steps, or 1.2 seconds. The remainder
      // keeps the angle below 360.
      angle_ = (angle_ + 12) % 360;
      update();
    });
    spin->start(40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ui::paletteOf(this).primary, 6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the ring turn clockwise; the span of 270 degrees is 4320 units. The rectangle is drawn
    // in by 3, half the stroke, because the pen is centred on the line and would be cut off at the
    // widget's edge.
    p.drawArc(rect().adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

// Covers the whole window, not only the page, so the app bar and the buttons beneath cannot be
// clicked while a terminal is working. It is a child of the window, so it can go before or after
// the page, and holders keep it in a guarded pointer.
class HandheldProcessingOverlay : public QWidget {
 public:
  HandheldProcessingOverlay(QWidget* over, bool tipIncluded, const l10n::AppLocalizations& texts,
                            std::function<void()> onCancel)
      : QWidget(over->window()) {
    setObjectName(QStringLiteral("handheldProcessing"));
    // Mouse events the overlay does not handle would otherwise pass on to its parent, the window.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("processingCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    const ui::Palette& pal = ui::paletteOf(over);
    card_->setStyleSheet(QStringLiteral("#processingCard { background: %1; border-radius: 16px; }")
                             .arg(ui::css(pal.surfaceContainerHigh)));
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(40, 32, 40, 20);
    layout->setAlignment(Qt::AlignHCenter);
    layout->addWidget(new HandheldSpinner(card_), 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto* heading = new QLabel(texts.text(QStringLiteral("processing")), card_);
    heading->setObjectName(QStringLiteral("processingText"));
    heading->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* wait = new QLabel(texts.text(QStringLiteral("please_wait")), card_);
    wait->setObjectName(QStringLiteral("processingWait"));
    wait->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(pal.primary)));
    wait->setAlignment(Qt::AlignCenter);
    layout->addWidget(wait);
    if (tipIncluded) {
      auto* tip = new QLabel(texts.text(QStringLiteral("tip_included")), card_);
      tip->setObjectName(QStringLiteral("processingTip"));
      tip->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(pal.onSurfaceVariant)));
      tip->setAlignment(Qt::AlignCenter);
      layout->addWidget(tip);
    }
    layout->addSpacing(8);
    auto* cancel = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), card_);
    cancel->setObjectName(QStringLiteral("processingCancel"));
    ui::setRole(cancel, "dangertext");
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // The callback is told first, then only this view goes away. Closing it does not end the
    // payment run, which goes on waiting for the terminal.
    QObject::connect(cancel, &QPushButton::clicked, this, [this, onCancel] {
      if (onCancel) onCancel();
      close();
    });
    outer->addWidget(card_);
    // The overlay is in no layout of the window, so it watches the window's resize events and
    // copies the new size itself.
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    show();
    raise();
  }
  // Hides at once but leaves the deletion to the event loop, because the call may come from the
  // overlay's own Cancel button. Until then the hidden overlay can still be found by name, so
  // processingOverlay() skips hidden ones.
  void close() {
    hide();
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only reads the event and passes it on; the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Black at 110 of 255, about 43 percent, so the order stays readable behind the card.
    p.fillRect(rect(), QColor(0, 0, 0, 110));
  }

 private:
  QWidget* card_ = nullptr;
};

// ---- The cash confirmation ----

QCoro::Task<bool> handheldCashConfirm(QWidget* over, QString amountText, const l10n::AppLocalizations& texts) {
  auto* dialog = new QDialog(over);
  dialog->setObjectName(QStringLiteral("handheldCashConfirm"));
  dialog->setModal(true);
  dialog->setWindowTitle(texts.text(QStringLiteral("handheld_cash_title")));
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(14);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new GlyphIcon(
      QStringLiteral("💵"), 20, [](const ui::Palette& p) { return p.primary; }, dialog));
  auto* title = new QLabel(texts.text(QStringLiteral("handheld_cash_title")), dialog);
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
  titleRow->addWidget(title, 1);
  layout->addLayout(titleRow);
  // The translated sentence carries "{}" where the amount goes.
  auto* body =
      new QLabel(texts.text(QStringLiteral("handheld_cash_collect")).replace(QStringLiteral("{}"), amountText), dialog);
  body->setObjectName(QStringLiteral("cashConfirmText"));
  layout->addWidget(body);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* cancel = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), dialog);
  cancel->setObjectName(QStringLiteral("cashCancel"));
  ui::setRole(cancel, "text");
  actions->addWidget(cancel);
  auto* ok = new QPushButton(texts.text(QStringLiteral("handheld_cash_confirm")), dialog);
  ok->setObjectName(QStringLiteral("cashConfirm"));
  ui::setRole(ok, "filled");
  actions->addWidget(ok);
  layout->addLayout(actions);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // The dialog is a child of the page and may be destroyed with it during the wait, so the pointer
  // is tested before the dialog is deleted.
  QPointer<QDialog> self(dialog);
  dialog->open();
  const int answer = co_await handheldDialogFinished(dialog);
  if (self) self->deleteLater();
  co_return answer == QDialog::Accepted;
}

// ---- The payment runs ----

// What a run reads at its start; the page may go at any wait.
struct HandheldPayRun {
  // Turns null when the page is destroyed, which is the only sign a run gets of it. Test it after
  // each wait before using the page.
  QPointer<HandheldPayOrderPage> page;
  OrderPageEnv env;
  std::string orderId;
  l10n::AppLocalizations texts;
  HandheldPayDeps deps;
  PayPanelContext pay;
  Json admin;  // "handheld_pay_admin" as the run started
};

// Copies the page's environment, ids and hooks, so a run does not reach through the page for them
// later. It has to be called before the first wait, while the page is known to exist.
HandheldPayRun handheldPayRun(HandheldPayOrderPage* page) {
  HandheldPayRun run;
  run.page = page;
  run.env = page->env();
  run.orderId = page->orderId().toStdString();
  run.texts = handheldPayTexts(run.env);
  run.deps = page->deps();
  // Without a payContext the pay part stays default-made and has no recorder. Each step that takes
  // or records money tests for that.
  if (run.env.payContext) run.pay = run.env.payContext();
  // Copied by value, because the pointer leads into live settings. With no such settings the
  // member stays null JSON.
  if (const Json* admin = run.env.settingsData("handheld_pay_admin")) run.admin = *admin;
  return run;
}

// True means that the page object still exists, not that it is visible on the screen.
bool handheldShown(const HandheldPayRun& run) { return !run.page.isNull(); }

// Messages are dropped once the page is gone, so anything that must not be lost also has to be
// logged by the caller.
void handheldSnack(const HandheldPayRun& run, const QString& text, std::optional<int> ms = std::nullopt) {
  if (handheldShown(run)) run.env.snack(text, std::nullopt, ms);
}

// Station and user names for the payment template. A value the store does not have goes in as an
// empty string, so both keys are present in each case.
Json handheldPayContext(const OrderPageEnv& env) {
  Json context = Json::object();
  context["station"] = env.store && env.store->station() ? env.store->station()->toStdString() : std::string();
  context["current_user"] = env.store && env.store->server() ? env.store->server()->toStdString() : std::string();
  return context;
}

// Shows the final dialog, or hands the result to the hook in the deps when one is set and shows
// nothing itself.
QCoro::Task<> handheldShowSuccess(const HandheldPayRun& run, HandheldPaySuccess shown) {
  if (run.deps.successDialog) {
    co_await run.deps.successDialog(run.page, std::move(shown));
    co_return;
  }
  // The function is copied into the sender, so the sender does not depend on the run that made it.
  auto send = run.env.sendReceipt;
  ReceiptSender sender = [send](bool isEmail, QString to, Json order) {
    return send(isEmail, std::move(to), std::move(order));
  };
  co_await showPaymentSuccessDialog(run.page, SuccessDialogCopy::handheld, std::move(shown), run.texts,
                                    std::move(sender), run.deps.confirm);
}

// After the recorder has answered: the upload, then the success dialog and the cover
// when nothing remains due; the rest due keeps the page on the order.
QCoro::Task<> handheldAfterRecord(HandheldPayRun run, RecordedPayment outcome, Json record, HandheldPaySuccess shown) {
  // The callers have already turned back when there is no order session, so the pointer is not
  // tested here.
  OrderSession& orders = *run.env.orders;
  if (!outcome.recorded) {
    // Kept in the station's box: the next flush puts it on the order.
    const QString reference = QString::fromStdString(paymentReference(record));
    loge(kHandheldPayTag, QStringLiteral("Payment %1 of order %2 taken but not recorded")
                              .arg(reference, QString::fromStdString(run.orderId)));
    // Shown for ten seconds with the payment's reference, which is also in the error log, so that
    // the staff can find the payment later.
    handheldSnack(run, QStringLiteral("Payment taken but not recorded (%1)").arg(reference), 10000);
    if (handheldShown(run)) run.page->goCover();
    co_return;
  }
  try {
    // A failed upload is logged and does not stop the run: the payment is already recorded, and
    // the guest must not be told otherwise.
    const SaveResult saved = co_await orders.upsertOrderRemote(run.orderId);
    if (!saved.ok())
      logw(kHandheldPayTag, QStringLiteral("Upload of %1: %2")
                                .arg(QString::fromStdString(run.orderId), QString::fromStdString(saved.message())));
  } catch (const std::exception& e) {
    logw(kHandheldPayTag, QStringLiteral("Upload: %1").arg(QString::fromUtf8(e.what())));
  }
  // The upload is done whether or not the page is there; what follows only shows things, so it
  // ends here when the page is gone.
  if (!handheldShown(run)) co_return;
  // A sold gift card the completion could not load: told as the pay panel tells it.
  if (outcome.completion && outcome.completion->failed > 0)
    handheldSnack(run,
                  QStringLiteral("Warning: %1 gift card(s) failed to activate. Please check the order details.")
                      .arg(outcome.completion->failed),
                  5000);
  if (!outcome.paid) {
    // Read again from the order after recording. A gift card that covers 20.00 of 50.00 ends here
    // with "Paid $20.00, $30.00 still due", and the page stays open for the next tender.
    const double left = hp::amountDue(orders.snapshot(run.orderId));
    handheldSnack(
        run, QStringLiteral("Paid %1, %2 still due").arg(handheldPayMoney(shown.paidAmount), handheldPayMoney(left)));
    co_return;
  }
  // Taken only now, so that the dialog and a receipt sent from it see the order with this payment
  // on it.
  shown.orderSnapshot = orders.snapshot(run.orderId);
  // A station that cannot send receipts offers none.
  shown.offerEmail = hp::setting(&run.admin, "email_receipt", true) && run.env.sendReceipt;
  shown.offerText = hp::setting(&run.admin, "text_receipt", true) && run.env.sendReceipt;
  try {
    co_await handheldShowSuccess(run, std::move(shown));
  } catch (const std::exception& e) {
    logw(kHandheldPayTag, QStringLiteral("Success dialog: %1").arg(QString::fromUtf8(e.what())));
  }
  // Reached after an error in the dialog too: the order is paid, so the page has no more to do
  // with it.
  if (handheldShown(run)) run.page->goCover();
}

// A terminal's reply may carry bytes that are not UTF-8; its text form keeps them, and
// such a record could be neither kept in the station's box nor sent. Those bytes are
// replaced, so an approved charge is never lost over them.
Json handheldStorable(Json record) {
  // The dump is made only to see whether it throws, which strict UTF-8 checking does on a bad
  // byte. A record that passes is returned unchanged; only a bad one is dumped with replacement
  // characters and parsed again.
  try {
    (void)record.dump();
    return record;
  } catch (const std::exception&) {
    return Json::parse(record.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// Hands a payment to the station's recorder and waits for its outcome. It throws when there is no
// recorder, which the callers turn into a message. The side step, when given, is passed on as the
// recorder's beforeCompletion.
QCoro::Task<RecordedPayment> handheldRecord(const HandheldPayRun& run, Json record, PayMethod method,
                                            PaymentRecorder::SideStep beforeCompletion = {}) {
  if (!run.pay.recorder) throw std::runtime_error("this station has no payment recorder");
  PaymentRecorder::Payment payment;
  payment.orderId = run.orderId;
  payment.idx = -1;
  payment.record = handheldStorable(std::move(record));
  payment.method = method;
  payment.beforeCompletion = std::move(beforeCompletion);
  const std::shared_ptr<PaymentRecording> recording = run.pay.recorder->recordPayment(std::move(payment));
  co_return co_await PaymentRecorder::outcome(recording);
}

// The station's receipt printer opens its drawer; no printer, no drawer, and a failure
// does not stop the payment.
QCoro::Task<> handheldKickDrawer(QPointer<HandheldPayOrderPage> page, const StoreReceiptPrinting* receipts) {
  if (!page || !receipts) co_return;
  std::optional<ReceiptPrintContext> context;
  try {
    context = receipts->context();
    // A context that resolves to no printer is dropped, which ends the step quietly, without a log
    // line.
    if (!ReceiptPrintService::resolve(*context)) context.reset();
  } catch (const std::exception& e) {
    logw(kHandheldPayTag, QStringLiteral("Cash drawer: %1").arg(QString::fromUtf8(e.what())));
    context.reset();
  }
  if (!context) co_return;
  std::optional<QString> failure;
  try {
    QCoro::Task<PrintResult> kick = ReceiptPrintService::openDrawer(*context);
    const PrintResult kicked = co_await std::move(kick);
    if (!kicked.ok()) failure = QString::fromStdString(kicked.message());
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure) logw(kHandheldPayTag, QStringLiteral("Cash drawer not opened: %1").arg(*failure));
}

// While a card sale of the order has not answered, from this page after a Cancel and
// back or from any other screen of the station, no other tender of it starts.
const QString kHandheldSaleRunning = QStringLiteral("A card transaction is still running");

// Keyed by the order, not the page, so it also sees a sale started elsewhere on the station.
// Without a recorder the answer is false, and the later steps deal with that case.
bool handheldSaleRunning(const HandheldPayRun& run) {
  return run.pay.recorder && run.pay.recorder->saleRunning(run.orderId);
}

// Why no cash or gift card may pay the order now (none: it may); snacked when refused.
QCoro::Task<bool> handheldTenderRefused(HandheldPayRun run) {
  if (!run.pay.recorder) co_return false;
  const std::optional<QString> refused = co_await run.pay.recorder->tenderRefusal(run.orderId);
  if (refused && handheldShown(run)) handheldSnack(run, *refused, 3000);
  co_return refused.has_value() || !handheldShown(run);
}

// Builds the record, has it stored with the cash drawer as a side step, then goes through the
// shared end. The processing flag and the handling of errors are left to handheldCash().
QCoro::Task<> handheldCashRun(HandheldPayRun run, double amount) {
  const Json record = hp::cashRecord(payTemplate(run.orderId, handheldPayContext(run.env)), amount);
  QPointer<HandheldPayOrderPage> page = run.page;
  const StoreReceiptPrinting* receipts = run.env.receipts;
  // The side step captures only the guarded page and the printing service. It is given the
  // payment's JSON but does not need it.
  PaymentRecorder::SideStep drawer = [page, receipts](Json) { return handheldKickDrawer(page, receipts); };
  const RecordedPayment outcome = co_await handheldRecord(run, record, PayMethod::cash, std::move(drawer));
  HandheldPaySuccess shown;
  shown.paidAmount = amount;
  shown.cardLabel = QStringLiteral("Cash");
  co_await handheldAfterRecord(run, outcome, record, std::move(shown));
}

// The checks are made twice, before and after the confirmation, because the guest may take a while
// and the order can change hands meanwhile. Only then is the page marked as processing.
QCoro::Task<> handheldCash(QPointer<HandheldPayOrderPage> page) {
  // The buttons are disabled while processing, but a click handled just before could still arrive,
  // so the flag is tested here as well.
  if (!page || page->isProcessing()) co_return;
  const HandheldPayRun run = handheldPayRun(page);
  if (!run.env.orders) co_return;
  if (handheldSaleRunning(run)) {
    handheldSnack(run, kHandheldSaleRunning, 3000);
    co_return;
  }
  const bool refused = co_await handheldTenderRefused(run);
  if (refused) co_return;
  // Read once: the amount the guest confirms is the same value that is recorded, without a second
  // look at the order.
  const double amount = hp::amountDue(run.env.orders->snapshot(run.orderId));
  if (amount <= 0) {
    handheldSnack(run, run.texts.text(QStringLiteral("invalid_order_amount")));
    co_return;
  }
  const QString amountText = handheldPayMoney(amount);
  bool confirmed = false;
  // The hook replaces the built-in dialog; both answer the same yes or no.
  if (run.deps.cashConfirm)
    confirmed = co_await run.deps.cashConfirm(page, amountText);
  else
    confirmed = co_await handheldCashConfirm(page, amountText, run.texts);
  if (!confirmed || !handheldShown(run) || run.page->isProcessing()) co_return;
  // The sale may have started on another screen while the guest confirmed.
  if (handheldSaleRunning(run)) {
    handheldSnack(run, kHandheldSaleRunning, 3000);
    co_return;
  }
  const bool refusedNow = co_await handheldTenderRefused(run);
  // No wait lies between this test and setting the flag, so two cash runs that both reach this
  // point cannot both go on.
  if (refusedNow || run.page->isProcessing()) co_return;
  run.page->setProcessing(true);
  try {
    // Errors are caught around the whole run so that the flag is always cleared afterwards; left
    // set, it would keep the pay buttons disabled.
    co_await handheldCashRun(run, amount);
  } catch (const std::exception& e) {
    handheldSnack(run,
                  run.texts.text(QStringLiteral("payment_error")) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  if (handheldShown(run)) run.page->setProcessing(false);
}

// The gift-card payment record of a charge the dialog made (or is about to make).
Json handheldGiftCardRecord(const HandheldPayRun& run, const Json& redeemed) {
  hp::GiftCardRedemption r;
  r.cardNumber = handheldPayString(handheldPayAt(redeemed, "card_number"));
  // Read leniently through safeFloat, since the values come from JSON and may be absent.
  r.amount = safeFloat(handheldPayAt(redeemed, "amount"));
  r.balance = safeFloat(handheldPayAt(redeemed, "balance"));
  r.newBalance = safeFloat(handheldPayAt(redeemed, "new_balance"));
  const Json& tx = handheldPayAt(redeemed, "tx_id");
  // The id may be a number or a string and is stored as text, so 42 becomes "42". With none given
  // the field stays unset, which is not the same as an empty id.
  if (!tx.is_null()) r.txId = handheldPayString(tx).toStdString();
  Json record = hp::giftCardRecord(payTemplate(run.orderId, handheldPayContext(run.env)), r);
  // The payment the dialog charged for, by its id.
  if (const Json& id = handheldPayAt(redeemed, "payment_id"); id.is_string()) record["id"] = id;
  return record;
}

QCoro::Task<> handheldGiftCardRun(HandheldPayRun run, Json redeemed) {
  const Json record = handheldGiftCardRecord(run, redeemed);
  // What the card was charged, not what the order had due; the two differ when the balance covers
  // only a part.
  const double paid = safeFloat(handheldPayAt(redeemed, "amount"));
  const QString cardNumber = handheldPayString(handheldPayAt(redeemed, "card_number"));
  const RecordedPayment outcome = co_await handheldRecord(run, record, PayMethod::gift_card);
  HandheldPaySuccess shown;
  shown.paidAmount = paid;
  shown.cardLast4 = hp::cardLastFour(cardNumber);
  shown.cardLabel = QStringLiteral("Gift Card");
  co_await handheldAfterRecord(run, outcome, record, std::move(shown));
}

// Lets no standard exception out. One caller runs it detached, where nobody would catch it, and
// the other has to go on and clear the processing flag. The log line matters most when the page is
// gone, because the message is then not shown.
QCoro::Task<> handheldGiftCardGuarded(HandheldPayRun run, Json redeemed) {
  try {
    co_await handheldGiftCardRun(run, std::move(redeemed));
  } catch (const std::exception& e) {
    loge(kHandheldPayTag, QStringLiteral("Gift card payment of %1: %2")
                              .arg(QString::fromStdString(run.orderId), QString::fromUtf8(e.what())));
    handheldSnack(run,
                  run.texts.text(QStringLiteral("payment_error")) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
}

// The dialog makes the charge itself, and this run only records the result. That is why everything
// needed for recording is checked before the dialog opens, and why the result is taken through a
// callback that outlives this coroutine.
QCoro::Task<> handheldGiftCard(QPointer<HandheldPayOrderPage> page) {
  if (!page || page->isProcessing()) co_return;
  const HandheldPayRun run = handheldPayRun(page);
  if (!run.env.orders) co_return;
  if (handheldSaleRunning(run)) {
    handheldSnack(run, kHandheldSaleRunning, 3000);
    co_return;
  }
  const bool refused = co_await handheldTenderRefused(run);
  if (refused) co_return;
  const double amount = hp::amountDue(run.env.orders->snapshot(run.orderId));
  if (amount <= 0) {
    handheldSnack(run, run.texts.text(QStringLiteral("invalid_order_amount")));
    co_return;
  }
  // Nothing is charged on a station that could not record it.
  if (!run.pay.giftCards || !run.pay.recorder) {
    handheldSnack(run, run.texts.text(QStringLiteral("payment_error")) + QStringLiteral(": no gift-card service"));
    co_return;
  }
  auto* dialog = new HandheldGiftCardDialog(*run.pay.giftCards, run.orderId, amount, page);
  // A redemption is recorded whatever becomes of the dialog and the page: one that
  // answers after the dialog went with its page is recorded on its own.
  struct Wait {
    std::optional<Json> redeemed;
    bool waiting = true;
  };
  auto wait = std::make_shared<Wait>();
  // The callback owns a copy of the run and a share of the wait state, so it can be called after
  // this function has ended.
  dialog->setOnRedeemed([wait, run](Json map) {
    if (wait->waiting)
      wait->redeemed = std::move(map);
    else
      runDetached(handheldGiftCardGuarded(run, std::move(map)));
  });
  dialog->keepIntentIn(&run.pay.recorder->box(), [run](Json charged) { return handheldGiftCardRecord(run, charged); });
  QPointer<HandheldGiftCardDialog> shownDialog(dialog);
  if (run.deps.giftCardOpened) run.deps.giftCardOpened(dialog);
  // The dialog hands its charge over through setOnRedeemed; its own answer adds nothing.
  (void)co_await HandheldGiftCardDialog::run(dialog);
  // Must come before the slot is read. From here on a late redemption takes the detached way, so
  // each one is recorded by one side only.
  wait->waiting = false;
  if (shownDialog) shownDialog->deleteLater();
  // Nothing was charged while the dialog was open, as when the guest cancels; the page was never
  // marked as processing, so there is nothing to undo.
  if (!wait->redeemed) co_return;
  if (handheldShown(run)) run.page->setProcessing(true);
  co_await handheldGiftCardGuarded(run, *wait->redeemed);
  if (handheldShown(run)) run.page->setProcessing(false);
}

// The card run on the store's card sale: the terminal behind the processing overlay, the
// approval recorded, then the signature (with a tip) written into that record.
QCoro::Task<> handheldCardSale(HandheldPayRun run, PaymentProvider provider, EcrContext ecr, std::int64_t cents,
                               bool tipIncluded, bool tipAsked, std::vector<double> presets) {
  // The overlay is built on the page's window just below, so the page has to exist here.
  if (!handheldShown(run)) co_return;
  CardSale::Deps deps;
  deps.recorder = run.pay.recorder;
  // The environment's task holder is preferred; the pay context's serves when there is none.
  deps.tasks = run.env.tasks ? run.env.tasks : run.pay.tasks;
  const Json context = handheldPayContext(run.env);
  deps.station = settings::textOr(context.value("station", Json(nullptr)));
  CardSale sale(deps);
  CardSale::Sale request;
  request.orderId = run.orderId;
  request.cents = cents;
  request.record = payTemplate(run.orderId, context);
  request.record["kind"] = "handheld_pay";
  request.providerLabel = providerLabel(provider);
  // A copy with the store filled in, used only to describe the connection. The charge itself
  // captures the context as it was passed.
  EcrContext linked = ecr;
  if (!linked.store) linked.store = run.env.store;
  request.connection = cardSaleConnection(linked, provider);
  QPointer<HandheldPayOrderPage> page = run.page;
  // Guarded, because Cancel or the window can remove the overlay before the sale answers.
  QPointer<HandheldProcessingOverlay> overlay = new HandheldProcessingOverlay(run.page, tipIncluded, run.texts, [page] {
    // Only the waiting view goes: the sale is still open on the terminal, and its answer
    // is recorded when it comes.
    if (page) page->requestCancel();
  });
  StoreContext* store = run.env.store;
  // Tells the sale how to reach the terminal. The captures are values, so nothing here depends on
  // the page. As in any coroutine lambda they live in the function object, which therefore has to
  // outlive the running charge.
  CardSale::Request charge = [provider, store, ecr](
                                 std::int64_t asked,
                                 std::string reference) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    if (provider == PaymentProvider::codepayWlan) {
      CodePayWlanService wlan(store);
      // This service takes the cents as text, so 1250 goes out as "1250". The string is a named
      // local and so stays alive in the coroutine's frame during the wait.
      const std::string text = std::to_string(asked);
      co_return co_await wlan.processSale(text, std::move(reference));
    }
    EcrService terminal(ecr);
    co_return co_await terminal.processSale(asked, std::move(reference));
  };
  const CardSale::Answer answer = co_await sale.run(std::move(request), std::move(charge));
  if (overlay) overlay->close();
  if (!answer.charged()) {
    // An unknown outcome may still have charged the card, so it is told apart from a refusal: the
    // message stays for ten seconds and asks to check the terminal. A plain refusal shows the
    // terminal's own message for three.
    if (answer.outcome == CardSale::Outcome::unknown)
      handheldSnack(run,
                    QStringLiteral("%1. %2").arg(QString::fromLatin1(CardSale::kUnknown),
                                                 QString::fromLatin1(CardSale::kCheckTerminal)),
                    10000);
    else
      handheldSnack(run, answer.message, 3000);
    co_return;
  }
  const EcrTransactionResult& result = answer.result;
  // The approved amount, not the one asked for: 1250 cents become 12.50. With a partial approval
  // it is less than was asked.
  const double paid = static_cast<double>(answer.approvedCents) / 100.0;
  std::optional<std::string> signature;
  double afterSaleTip = 0;
  double unknownTip = 0;
  // A partial approval skips the tip and signature, as does a page that has gone. Both tips then
  // stay 0 and the signature unset.
  if (handheldShown(run) && answer.outcome == CardSale::Outcome::approved) {
    try {
      // The tip is asked once: a guest who answered before the sale, "No Tip" included,
      // only signs after it.
      if (!tipAsked && hp::setting(&run.admin, "prompt_tip_after_pay", true) && sp::takesAfterSaleTip(provider)) {
        std::optional<HandheldSignatureResult> signed_;
        // The hook and the built-in dialog return the same result, except that only the built-in
        // one is given the tip base worked out from the order.
        if (run.deps.signatureWithTipDialog)
          signed_ = co_await run.deps.signatureWithTipDialog(run.page, presets, paid);
        else
          signed_ = co_await showHandheldPaySignatureWithTipDialog(
              run.page, presets, paid, run.texts, nullptr,
              sp::tipBaseAfterSale(run.env.orders->snapshot(run.orderId), paid));
        // An empty drawing counts as no signature. What is stored is the image as base64 text.
        if (signed_ && signed_->signature && !signed_->signature->isEmpty())
          signature = signed_->signature->toBase64().toStdString();
        const double typed = signed_ ? signed_->tip : 0;
        // Recorded only once the terminal has added it to the sale; a lost answer is kept
        // on the record as unknown.
        sp::TipAdjusted adjusted = sp::TipAdjusted::no;
        if (typed > 0) adjusted = co_await sp::adjustAfterSaleTip(ecr, provider, result, typed);
        if (adjusted == sp::TipAdjusted::yes) afterSaleTip = typed;
        if (adjusted == sp::TipAdjusted::unknown) unknownTip = typed;
      } else {
        std::optional<QByteArray> drawn;
        if (run.deps.signatureDialog)
          drawn = co_await run.deps.signatureDialog(run.page);
        else
          drawn = co_await showHandheldPaySignatureDialog(run.page, run.texts);
        if (drawn && !drawn->isEmpty()) signature = drawn->toBase64().toStdString();
      }
    } catch (const std::exception& e) {
      logw(kHandheldPayTag, QStringLiteral("Signature step: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  // The signature and the tip are marks on the recorded payment: one the order cannot take
  // now is kept in the box and written at the next flush (the recorder logs one it could
  // not keep).
  (void)co_await sale.finish(signature, dollarsToCents(afterSaleTip), dollarsToCents(unknownTip));
  HandheldPaySuccess shown;
  shown.paidAmount = paid;
  // Adds the tip the terminal reported to the one added after the sale: 200 cents and 1.50 show as
  // 3.50. A tip whose fate is unknown is left out.
  shown.tipAmount = static_cast<double>(answer.terminalTipCents) / 100.0 + afterSaleTip;
  shown.cardLast4 = QString::fromStdString(sp::lastFour(result.maskedAccount));
  if (result.cardType) shown.cardLabel = QString::fromStdString(*result.cardType);
  // Tells the rest still due and returns before the shared end, so no success dialog appears and
  // the page stays on the order. Without a page, a partial payment goes on to the shared end
  // instead.
  if (answer.outcome == CardSale::Outcome::partial && handheldShown(run)) {
    // What the card paid is on the order; the page stays for the rest.
    handheldSnack(run,
                  QStringLiteral("%1: %2 still due")
                      .arg(QString::fromLatin1(CardSale::kPartial),
                           handheldPayMoney(static_cast<double>(answer.dueCents) / 100.0)),
                  10000);
    co_return;
  }
  co_await handheldAfterRecord(run, answer.recorded, answer.record, std::move(shown));
}

// Decides the amount and the terminal before anything is charged. The order matters: refusals come
// before the tip, the tip is put on the order before the amount is read again, and the processing
// flag is set only once no question to the guest remains.
QCoro::Task<> handheldCard(QPointer<HandheldPayOrderPage> page) {
  if (!page || page->isProcessing()) co_return;
  const HandheldPayRun run = handheldPayRun(page);
  if (!run.env.orders) co_return;
  OrderSession& orders = *run.env.orders;
  double amount = hp::amountDue(orders.snapshot(run.orderId));
  if (amount <= 0) {
    handheldSnack(run, run.texts.text(QStringLiteral("invalid_order_amount")), 2000);
    co_return;
  }
  // Refused before the tip, which would change the order under the running sale.
  if (handheldSaleRunning(run)) {
    handheldSnack(run, kHandheldSaleRunning, 3000);
    co_return;
  }
  const bool refused = co_await handheldTenderRefused(run);
  if (refused) co_return;
  const Json* fees = run.env.settingsData("fees");
  // Works with missing fee settings too, since a null value is passed in their place. The same
  // presets serve the tip question after the sale.
  const std::vector<double> presets =
      sp::tableSideTipOptions(fees && fees->is_object() ? fees->value("gratuity", Json()) : Json());
  double preSaleTip = 0;
  bool tipAsked = false;
  if (hp::setting(&run.admin, "prompt_tip", true)) {
    std::optional<double> tip;
    const double base = sp::tipBase(orders.snapshot(run.orderId));
    if (run.deps.tipDialog)
      tip = co_await run.deps.tipDialog(page, presets, base);
    else
      tip = co_await showHandheldPayTipDialog(page, presets, base, run.texts);
    // No value means that the dialog was left, and the whole payment stops there. A value of 0 is
    // an answer, "no tip": the sale goes on, and tipAsked keeps the guest from being asked again
    // afterwards.
    if (!handheldShown(run) || !tip) co_return;
    tipAsked = true;
    preSaleTip = *tip;
    if (preSaleTip > 0) {
      co_await sp::_applyTipToOrder(orders, run.orderId, preSaleTip);
      if (!handheldShown(run)) co_return;
      // The tip now belongs to the order, so what is due is read again instead of being added up
      // here. If the order now has 46.00 due, the terminal is asked for 4600 cents.
      amount = hp::amountDue(orders.snapshot(run.orderId), true);
    }
  }
  // The waits above gave another tender time to start on this page. From here to setting the flag
  // there is no wait, so the test still holds when the flag is set.
  if (run.page->isProcessing()) co_return;
  const std::int64_t cents = dollarsToCents(amount);
  run.page->resetCancel();
  run.page->setProcessing(true);
  EcrContext ecr = run.pay.ecr;
  ecr.store = run.env.store;
  ecr.view = run.page.data();
  // Asked for at each payment, so a change of terminal settings takes effect without reopening the
  // page.
  const std::optional<PaymentProvider> provider = EcrService(ecr).activeProvider();
  // Nothing is charged on a station that could not record it.
  if (!provider || !run.pay.recorder) {
    handheldSnack(run, run.texts.text(QStringLiteral("no_payment_terminal")), 3000);
    // The flag was set before the terminal was looked up, so this early return has to clear it.
    if (handheldShown(run)) run.page->setProcessing(false);
    co_return;
  }
  try {
    co_await handheldCardSale(run, *provider, ecr, cents, preSaleTip > 0, tipAsked, presets);
  } catch (const std::exception& e) {
    handheldSnack(run,
                  run.texts.text(QStringLiteral("payment_error")) + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                  3000);
  }
  if (handheldShown(run)) run.page->setProcessing(false);
}

}  // namespace

// Finds the overlay by its object name among the window's children, so any widget in the window
// can be passed. It returns null when none is visible; one that is closed but not yet deleted does
// not count.
QWidget* handheld_pay::processingOverlay(QWidget* over) {
  for (auto* o : over->window()->findChildren<QWidget*>(QStringLiteral("handheldProcessing")))
    if (o->isVisible()) return o;
  return nullptr;
}

// ---- The page ----

HandheldPayOrderPage::HandheldPayOrderPage(OrderPageEnv env, QString storeId, QString orderId, HandheldPayDeps deps,
                                           QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      storeId_(std::move(storeId)),
      orderId_(std::move(orderId)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("handheldPayOrderPage"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(QString(), false, this);
  makeWindowDragArea(bar_);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] { goCover(); });
  root_->addWidget(bar_);
  // Both signals queue instead of rebuilding directly. The page is built once at the end of the
  // constructor, after the bar and the root layout exist.
  if (env_.orders) connect(env_.orders, &BaseOrderSession::ordersChanged, this, [this] { queueRebuild(); });
  if (env_.store) connect(env_.store, &StoreContext::changed, this, [this] { queueRebuild(); });
  rebuild();
}

void HandheldPayOrderPage::queueRebuild() {
  // Rebuilt once the change is over: a change may come from a button of this page.
  if (rebuildQueued_) return;
  // Several changes in one turn of the event loop, say three order updates, lead to one rebuild.
  // Clearing the flag before rebuild() lets a change made during it queue another.
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuild();
  });
}

void HandheldPayOrderPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new theme draws the page again in its colours.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    const ui::Palette& pal = ui::paletteOf(this);
    // Only a change of the two remembered colours counts, which filters out style events that
    // leave the page looking the same.
    if (pal.surface != builtSurface_ || pal.primary != builtPrimary_) queueRebuild();
  }
}

// The three handlers pass this page on as a guarded pointer, so the returned task may outlive the
// page.
QCoro::Task<> HandheldPayOrderPage::_handleCreditCardPayment() { return handheldCard(this); }
QCoro::Task<> HandheldPayOrderPage::_handleCashPayment() { return handheldCash(this); }
QCoro::Task<> HandheldPayOrderPage::_handleGiftCardPayment() { return handheldGiftCard(this); }

// Keeps the state in the page, not in the buttons, so a rebuild during a payment brings up new
// buttons that are disabled as well.
void HandheldPayOrderPage::setProcessing(bool on) {
  processing_ = on;
  refreshButtons();
}

void HandheldPayOrderPage::goCover() {
  if (env_.go) env_.go(QStringLiteral("/s/%1/app/handheld_pay").arg(storeId_), QVariant());
}

// Throws the old content away and builds it anew from a fresh snapshot of the order; nothing is
// updated in place. The bar and the root layout stay. A missing order ends early with a message
// and no pay buttons.
void HandheldPayOrderPage::rebuild() {
  const l10n::AppLocalizations texts = handheldPayTexts(env_);
  if (content_) {
    // Hidden and taken out of the layout at once, but deleted only later, so the old and new
    // content do not show together in between.
    content_->hide();
    root_->removeWidget(content_);
    content_->deleteLater();
  }
  // These hold plain pointers into the content just given up, so they are emptied before anything
  // can use them. After the early return below they stay empty, which refreshButtons() and
  // kindChipText() allow for.
  lineRows_.clear();
  totalRows_.clear();
  payButtons_.clear();
  card_ = cash_ = gift_ = nullptr;
  kindChip_ = nullptr;
  content_ = new QWidget(this);
  root_->addWidget(content_, 1);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const std::optional<Json> order = env_.orders ? env_.orders->snapshot(orderId_.toStdString(), -1) : std::nullopt;
  // A snapshot that is not an object is treated like a missing order, so the lookups below work on
  // real data.
  notFound_ = !order || !order->is_object();
  if (notFound_) {
    bar_->setTitle(texts.text(QStringLiteral("order_not_found")));
    auto* message = new QLabel(texts.text(QStringLiteral("order_not_found_msg")), content_);
    message->setObjectName(QStringLiteral("orderNotFound"));
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message, 1);
    return;
  }
  const ui::Palette& pal = ui::paletteOf(this);
  builtSurface_ = pal.surface;
  builtPrimary_ = pal.primary;
  // These references point into the local snapshot and are good only until this function returns;
  // widgets get copies of the text.
  const Json& data = handheldPayAt(*order, "data");
  const Json& totals = handheldPayAt(data, "order");
  const QString kind = handheldPayString(handheldPayAt(*order, "kind"));
  bar_->setTitle(texts.order_num(handheldPayString(handheldPayAt(*order, "daily_seq"))));

  // The header strip.
  auto* strip = new QWidget(content_);
  strip->setObjectName(QStringLiteral("handheldOrderStrip"));
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(16, 10, 16, 10);
  stripRow->setSpacing(8);
  const QColor kindColour = QColor::fromRgba(orderKindColor(kind.toStdString()));
  kindChip_ = new QLabel(hp::kindLabel(kind, texts), strip);
  kindChip_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 10px; "
                                          "font-weight: 600;")
                               .arg(ui::css(kindColour), ui::css(ui::withAlpha(kindColour, 0.15))));
  stripRow->addWidget(kindChip_);
  const QString table = handheldPayString(handheldPayAt(data, "table_name"));
  if (!table.isEmpty()) {
    stripRow->addSpacing(8);
    stripRow->addWidget(new GlyphIcon(
        QStringLiteral("🪑"), 15, [](const ui::Palette& p) { return p.onSurfaceVariant; }, strip));
    auto* tableLabel = new QLabel(table, strip);
    tableLabel->setObjectName(QStringLiteral("tableName"));
    stripRow->addWidget(tableLabel);
  }
  stripRow->addStretch();
  layout->addWidget(strip);
  auto* stripLine = new QWidget(content_);
  ui::setRole(stripLine, "divider");
  stripLine->setFixedHeight(1);
  layout->addWidget(stripLine);

  // The lines, read-only.
  auto* scroll = new QScrollArea(content_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* list = new QWidget(scroll);
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(16, 4, 16, 4);
  listLayout->setSpacing(0);
  const Json& details = handheldPayAt(data, "details");
  bool firstLine = true;
  // Anything but an array is read as an empty list, so a damaged order still shows its totals. The
  // loop keeps the value it walks over alive, so the references to single lines hold for one pass
  // of the body.
  for (const Json& line : details.is_array() ? details : Json::array()) {
    if (!firstLine) {
      auto* d = new QWidget(list);
      ui::setRole(d, "divider");
      d->setFixedHeight(1);
      listLayout->addWidget(d);
    }
    firstLine = false;
    auto* row = new QWidget(list);
    row->setObjectName(QStringLiteral("handheldItemRow"));
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 8, 0, 8);
    rowLayout->setSpacing(2);
    bool countOk = false;
    // Goes through text so that numbers and numeric strings both work. An absent or unreadable
    // count is taken as 1, and an unreadable price further down as 0.
    int count = handheldPayString(handheldPayAt(line, "count")).trimmed().toInt(&countOk);
    if (!countOk) count = 1;
    bool priceOk = false;
    double unit = handheldPayString(handheldPayAt(line, "unit_price")).trimmed().toDouble(&priceOk);
    if (!priceOk) unit = 0;
    QString name = handheldPayString(handheldPayAt(line, "name"));
    if (count > 1) name += QStringLiteral(" x%1").arg(count);
    auto* first = new QHBoxLayout;
    auto* nameLabel = new QLabel(name, row);
    nameLabel->setObjectName(QStringLiteral("lineName"));
    nameLabel->setWordWrap(true);
    first->addWidget(nameLabel, 1);
    // Unit price times count: two at 4.50 read as "x2" in the name and "$9.00" here. The names of
    // the sub-items are listed below without amounts.
    auto* price = new QLabel(handheldPayMoney(unit * count), row);
    price->setObjectName(QStringLiteral("lineAmount"));
    price->setStyleSheet(QStringLiteral("font-weight: 600;"));
    first->addWidget(price, 0, Qt::AlignTop);
    rowLayout->addLayout(first);
    const Json& subs = handheldPayAt(line, "subs");
    for (const Json& sub : subs.is_array() ? subs : Json::array()) {
      auto* subLabel = new QLabel(QStringLiteral("+ ") + handheldPayString(handheldPayAt(sub, "name")), row);
      subLabel->setObjectName(QStringLiteral("lineSub"));
      subLabel->setContentsMargins(16, 0, 0, 0);
      subLabel->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ui::css(pal.onSurfaceVariant)));
      rowLayout->addWidget(subLabel);
    }
    listLayout->addWidget(row);
    lineRows_.push_back(row);
  }
  listLayout->addStretch();
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);

  // The totals panel.
  auto* panel = new QWidget(content_);
  panel->setObjectName(QStringLiteral("handheldTotals"));
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#handheldTotals { background: %1; border-top: 1px solid %2; }")
                           .arg(ui::css(pal.surface), ui::css(pal.outlineVariant)));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(16, 12, 16, 16);
  panelLayout->setSpacing(6);
  // Adds one line to the panel and remembers it. Label and value are also kept as properties of
  // the row, from where totalTexts() reads them. It captures locals by reference and must not be
  // kept beyond this function.
  auto addRow = [&](const QString& label, const QString& value, std::optional<QColor> colour, bool big) {
    auto* row = new QWidget(panel);
    row->setObjectName(QStringLiteral("totalRow"));
    row->setProperty("label", label);
    row->setProperty("value", value);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QString style =
        big ? QStringLiteral("font-size: 20px; font-weight: 700;") : QStringLiteral("font-size: 14px;");
    auto* l = new QLabel(label, row);
    l->setStyleSheet(style);
    h->addWidget(l, 1);
    auto* v = new QLabel(value, row);
    v->setStyleSheet(style + (colour ? QStringLiteral(" color: %1;").arg(ui::css(*colour)) : QString()));
    h->addWidget(v);
    panelLayout->addWidget(row);
    totalRows_.push_back(row);
  };
  const double subTotal = safeFloat(handheldPayAt(totals, "sub_total"));
  const double discount = safeFloat(handheldPayAt(handheldPayAt(totals, "disc"), "total"));
  const double tax = safeFloat(handheldPayAt(handheldPayAt(totals, "tax"), "total"));
  const double tip = safeFloat(handheldPayAt(handheldPayAt(totals, "grat"), "total"));
  const Json& grand = handheldPayAt(totals, "grand_total");
  // The balance stands in only when there is no grand total or it is null; a grand total of 0 is
  // used as it is.
  const double total = safeFloat(grand.is_null() ? handheldPayAt(totals, "balance") : grand);
  addRow(texts.text(QStringLiteral("subtotal")), handheldPayMoney(subTotal), std::nullopt, false);
  // Stored as a positive number and shown with a minus, so 5 reads "-$5.00". A discount or tip of
  // zero gets no row, while subtotal and tax are shown even at zero.
  if (discount > 0)
    addRow(texts.text(QStringLiteral("discount")), QStringLiteral("-") + handheldPayMoney(discount),
           pal.tertiary.isValid() ? pal.tertiary : pal.secondary, false);
  addRow(texts.text(QStringLiteral("tax_label")), handheldPayMoney(tax), std::nullopt, false);
  if (tip > 0) addRow(texts.text(QStringLiteral("tip")), handheldPayMoney(tip), pal.primary, false);
  auto* divider = new QWidget(panel);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  panelLayout->addWidget(divider);
  addRow(texts.text(QStringLiteral("total")), handheldPayMoney(total), pal.primary, true);
  panelLayout->addSpacing(16);
  // The buttons work with what is still due, not with the total above: an order of 50.00 with
  // 20.00 already paid offers to pay 30.00.
  panelLayout->addWidget(buildPayButtons(panel, hp::amountDue(order)));
  layout->addWidget(panel);
  // Comes last, once the buttons exist, to put the paid and processing states on them.
  refreshButtons();
}

// Creates the buttons and also sets members that other methods read: the button pointers, the paid
// flag and the card button's text. It is run in each rebuild, so a changed setting shows once the
// page is built again.
QWidget* HandheldPayOrderPage::buildPayButtons(QWidget* parent, double amountDue) {
  const l10n::AppLocalizations texts = handheldPayTexts(env_);
  const Json* admin = env_.settingsData("handheld_pay_admin");
  // Cash and gift cards have to be switched on by the store, with false as the fallback; the card
  // button is always there.
  const bool allowCash = hp::setting(admin, "allow_cash", false);
  const bool allowGift = hp::setting(admin, "allow_giftcard", false);
  auto* block = new QWidget(parent);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QPointer<HandheldPayOrderPage> self(this);
  card_ = new QPushButton(block);
  card_->setObjectName(QStringLiteral("payCard"));
  ui::setRole(card_, "filled");
  card_->setCursor(Qt::PointingHandCursor);
  const QString money = handheldPayMoney(amountDue);
  // An order its payments cover (online, at the table) offers no Pay, and says so.
  paid_ = amountDue < 0.005;
  if (paid_) {
    cardText_ = QStringLiteral("✓  ") + texts.text(QStringLiteral("order_paid"));
    card_->setMinimumHeight(56);
  } else if (!allowCash && !allowGift) {
    cardText_ = QStringLiteral("💳  ") + texts.pay_amount(money);
    card_->setMinimumHeight(56);
  } else {
    cardText_ = QStringLiteral("💳  ") + texts.text(QStringLiteral("credit")) + QStringLiteral("  ") + money;
    card_->setMinimumHeight(52);
  }
  card_->setStyleSheet(QStringLiteral("QPushButton { font-weight: 600; font-size: 16px; }"));
  connect(card_, &QPushButton::clicked, this, [self] {
    // A slot cannot wait for a coroutine, so the task is started detached. From then on the run
    // looks after its own errors and the page's lifetime.
    if (self) runDetached(self->_handleCreditCardPayment());
  });
  layout->addWidget(card_);
  payButtons_.push_back(card_);
  if (allowCash || allowGift) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const ui::Palette& pal = ui::paletteOf(this);
    // Shared by the cash and gift-card buttons so that they look alike, with a muted disabled
    // state for the time a payment is running.
    auto outlined = [block, &pal](const QString& text, const char* name) {
      auto* b = new QPushButton(text, block);
      b->setObjectName(QString::fromLatin1(name));
      b->setMinimumHeight(48);
      b->setCursor(Qt::PointingHandCursor);
      b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                      "border-radius: 10px; font-size: 15px; font-weight: 600; }"
                                      "QPushButton:disabled { color: %3; border-color: %3; }")
                           .arg(ui::css(pal.primary), ui::css(pal.outline), ui::css(pal.outlineVariant)));
      return b;
    };
    if (allowCash) {
      cash_ = outlined(QStringLiteral("💵  ") + texts.text(QStringLiteral("cash")), "payCash");
      connect(cash_, &QPushButton::clicked, this, [self] {
        if (self) runDetached(self->_handleCashPayment());
      });
      row->addWidget(cash_, 1);
      payButtons_.push_back(cash_);
    }
    if (allowGift) {
      gift_ = outlined(QStringLiteral("🎁  ") + texts.text(QStringLiteral("giftcard")), "payGiftCard");
      connect(gift_, &QPushButton::clicked, this, [self] {
        if (self) runDetached(self->_handleGiftCardPayment());
      });
      row->addWidget(gift_, 1);
      payButtons_.push_back(gift_);
    }
    layout->addLayout(row);
  }
  return block;
}

// The one place that decides whether paying is possible. Called after each rebuild and each change
// of the processing flag, it works from the stored state alone and can be repeated freely.
void HandheldPayOrderPage::refreshButtons() {
  for (QPushButton* b : payButtons_) b->setEnabled(!processing_ && !paid_);
  if (card_)
    card_->setText(processing_ ? QStringLiteral("…  ") + handheldPayTexts(env_).text(QStringLiteral("processing"))
                               : cardText_);
}

// Gives each line as name and amount joined by a bar, such as "Tea x2|$9.00", followed by its
// sub-items with their leading plus. It reads the labels by object name, so the names given in
// rebuild() have to match.
QStringList HandheldPayOrderPage::lineTexts() const {
  QStringList out;
  for (QWidget* row : lineRows_) {
    auto* name = row->findChild<QLabel*>(QStringLiteral("lineName"));
    auto* amount = row->findChild<QLabel*>(QStringLiteral("lineAmount"));
    out << name->text() + QStringLiteral("|") + amount->text();
    for (auto* sub : row->findChildren<QLabel*>(QStringLiteral("lineSub"))) out << sub->text();
  }
  return out;
}

QStringList HandheldPayOrderPage::totalTexts() const {
  QStringList out;
  for (QWidget* row : totalRows_)
    out << row->property("label").toString() + QStringLiteral("|") + row->property("value").toString();
  return out;
}

// Empty when the order was not found, since no chip is made then.
QString HandheldPayOrderPage::kindChipText() const { return kindChip_ ? kindChip_->text() : QString(); }

}  // namespace kestrio
