/*
 * Runs one card operation behind a processing dialog and turns its outcome into what the caller
 * gets back. Sales, voids and tip adjusts are packed into a callable and meet in
 * _processWithDialog, which opens the dialog, awaits the terminal, closes the dialog and decides
 * whether a result dialog follows. Cancel does not end that wait: it sets a flag and, where the
 * terminal takes it, sends a request beside the running operation, whose own result then settles
 * the matter. The dialogs belong to the view and can vanish during a wait, so they are held
 * through QPointer and tested before use.
 */
#include "app/apps/ecr/ecr_payment_helper.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/utils/log.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// Ends the wait for a result dialog once: on OK, or when the dialog goes unfinished.
class EcrPaymentHelperDialogEnd : public QObject {
  Q_OBJECT
 public:
  // Stays set after the signal, so code that comes to wait later can see that the end has already
  // happened.
  bool fired = false;
  void fire() {
    // A dialog closed with OK emits finished and later destroyed; only the first of the two gets
    // through.
    if (fired) return;
    fired = true;
    emit done();
  }
 signals:
  void done();
};

namespace {

const QString kEcrPaymentHelperTag = QStringLiteral("ECR Payment");
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kRed(0xc6, 0x28, 0x28);

// A small turning arc: the terminal is working.
class Spinner : public QWidget {
 public:
  Spinner(QWidget* parent, int size) : QWidget(parent) {
    setFixedSize(size, size);
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // A step of 30 degrees every 50 ms makes a full turn in 12 ticks, or 600 ms; the modulo
      // keeps the angle below 360.
      angle_ = (angle_ + 30) % 360;
      update();
    });
    timer_.start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::paletteOf(this).primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the arc clockwise and 270 * 16 draws three quarters of a circle. The inset of 3 pixels
    // keeps the 2.5 wide pen from being cut off at the edge.
    p.drawArc(rect().adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
  }

 private:
  QTimer timer_;
  int angle_ = 0;
};

QLabel* iconLabel(const QString& glyph, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(tintedGlyph(glyph, 22, colour, parent->devicePixelRatioF()));
  return label;
}

QString modeWord(EcrPaymentHelper::Mode mode) {
  switch (mode) {
    case EcrPaymentHelper::Mode::sale:
      return QStringLiteral("SALE");
    case EcrPaymentHelper::Mode::voidSale:
      return QStringLiteral("VOID");
    case EcrPaymentHelper::Mode::tip:
      return QStringLiteral("TIP");
  }
  // Reached only by a value outside the enum; the word is then empty.
  return {};
}

void styleLike(QWidget* dialog, QWidget* from) { ui::applyStyle(dialog, ui::paletteOf(from)); }

// The cancel goes to the PAX terminal link; the operation runs on until it answers.
QCoro::Task<> cancelOnTerminal(poslink::POSLinkSetApi* setApi) {
  // Without a link nothing is sent and the operation simply runs on, so the dialog waits for the
  // operation's own end.
  if (!setApi) {
    loge(kEcrPaymentHelperTag, QStringLiteral("ECR Payment: Error cancelling transaction"), QStringLiteral("no terminal link"));
    co_return;
  }
  // The reply to the cancel is only logged. Whether the card was charged is read from the
  // operation's result, not from here.
  const auto answer = co_await setApi->cancel();
  if (answer.ok())
    logd(kEcrPaymentHelperTag, QStringLiteral("ECR Payment: Transaction cancelled by user"));
  else
    loge(kEcrPaymentHelperTag, QStringLiteral("ECR Payment: Error cancelling transaction"),
         QString::fromStdString(answer.error().message.value_or(answer.error().code)));
}

// Whether the terminal that runs the operation takes a cancel request: PAX does; the
// CodePay client has none.
bool ecrCanCancel(const EcrService& service, const std::string& gatewayKind) {
  // The gateway stored with a payment outranks the station's active provider: a payment of kind
  // "CodePay WLAN" gives false even on a PAX station. Only an empty kind, as a sale passes, falls
  // through to the active provider, and having no provider counts as not cancellable.
  if (gatewayKind == kGatewayPax) return true;
  if (!gatewayKind.empty()) return false;
  return service.activeProvider() == PaymentProvider::pax;
}

}  // namespace

QWidget* ecrSpinner(QWidget* parent, int size) { return new Spinner(parent, size); }

EcrProcessingDialog::EcrProcessingDialog(const QString& mode, QWidget* parent) : QDialog(parent) {
  setModal(true);
  setWindowTitle(QStringLiteral("Processing"));
  setMinimumWidth(360);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(ecrSpinner(this));
  title_ = new QLabel(QStringLiteral("Processing %1...").arg(mode), this);
  ui::setRole(title_, "title");
  head->addWidget(title_, 1);
  col->addLayout(head);
  body_ = new QLabel(QStringLiteral("Please wait while the transaction is being processed."), this);
  body_->setWordWrap(true);
  col->addWidget(body_);
  auto* hint = new QLabel(QStringLiteral("Present card on terminal when prompted."), this);
  ui::setRole(hint, "caption");
  col->addWidget(hint);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel_, "text");
  row->addWidget(cancel_);
  col->addLayout(row);
  // The button only reports the wish. The dialog neither closes nor changes by itself; the helper
  // answers with showCancelSent or showTerminalOnly.
  connect(cancel_, &QPushButton::clicked, this, &EcrProcessingDialog::cancelRequested);
}

QString EcrProcessingDialog::titleText() const { return title_->text(); }
QString EcrProcessingDialog::bodyText() const { return body_->text(); }

void EcrProcessingDialog::showCancelSent() {
  title_->setText(QStringLiteral("Cancelling…"));
  body_->setText(QStringLiteral("The cancel was sent. Waiting for the terminal to answer."));
  cancel_->setText(QStringLiteral("Cancelling…"));
  // Disabled so that a second click cannot ask for another cancel while the first is pending.
  cancel_->setEnabled(false);
}

void EcrProcessingDialog::showTerminalOnly(const QString& what) {
  // The title keeps saying that the operation is being processed, because nothing was sent to stop
  // it.
  body_->setText(QStringLiteral("This %1 can only be stopped on the terminal.").arg(what));
  cancel_->setEnabled(false);
}

EcrResultDialog::EcrResultDialog(const EcrTransactionResult& result, const QStringList& notes, QWidget* parent)
    : QDialog(parent) {
  setModal(true);
  setWindowTitle(result.success ? QStringLiteral("Approved") : QStringLiteral("Declined"));
  setMinimumWidth(360);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  head->addWidget(result.success ? iconLabel(QStringLiteral("✔"), kGreen, this)
                                 : iconLabel(QStringLiteral("⊗"), kRed, this));
  // Copies the window title, which therefore has to be set before this.
  title_ = new QLabel(windowTitle(), this);
  ui::setRole(title_, "title");
  head->addWidget(title_, 1);
  col->addLayout(head);

  lines_ << QString::fromStdString(result.message);
  auto line = [&](const char* label, const std::optional<std::string>& value) {
    // An absent value leaves no line at all, while one that is present but empty still shows its
    // label. Both parts go into a single arg call, so a "%1" inside a terminal's text is not
    // expanded again.
    if (value) lines_ << QStringLiteral("%1: %2").arg(QLatin1String(label), QString::fromStdString(*value));
  };
  line("Auth Code", result.approvalCode);
  line("Ref #", result.referenceNumber);
  line("Card", result.cardType);
  line("Account", result.maskedAccount);
  // Notes must go in last: the loop below finds them by counting back from the end.
  lines_ << notes;
  for (int i = 0; i < lines_.size(); ++i) {
    auto* label = new QLabel(lines_[i], this);
    label->setWordWrap(true);
    // With a message, a "Ref #" line and one note there are 3 lines, and index 2 >= 3 - 1 makes
    // only the note strong.
    if (i >= lines_.size() - notes.size()) ui::setRole(label, "strong");
    col->addWidget(label);
  }
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ui::setRole(ok_, "filled");
  row->addWidget(ok_);
  col->addLayout(row);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QString EcrResultDialog::titleText() const { return title_->text(); }

EcrPaymentHelper::EcrPaymentHelper(EcrContext context) : context_(std::move(context)) {}
EcrPaymentHelper::~EcrPaymentHelper() = default;

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::processCreditSale(std::int64_t amountCents,
                                                                                     std::string reference) {
  co_return co_await _processSimpleTransaction(amountCents, std::move(reference));
}

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::_processSimpleTransaction(std::int64_t amountCents,
                                                                                            std::string reference) {
  EcrService service(context_);
  // Checked before any processing dialog opens. The reason is shown if there is a view, and the
  // caller gets none either way, the same value as for a cancelled sale.
  if (!service.activeProvider()) {
    if (context_.view) {
      EcrTransactionResult failure = EcrTransactionResult::error(EcrService::kNoProvider);
      co_await _showResultDialog(std::move(failure), Mode::sale);
    }
    co_return std::nullopt;
  }
  // The callable refers to service and reference in this coroutine's frame. Awaiting here, rather
  // than handing the task on, keeps them alive until the operation has ended.
  co_return co_await _processWithDialog(
      Mode::sale, [&service, amountCents, &reference] { return service.processSale(amountCents, reference); },
      ecrCanCancel(service, ""));
}

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::processCreditVoid(
    std::string referenceNumber, std::string gatewayKind, std::optional<TcpConnectionSettings> tcp,
    std::optional<WlanConnectionSettings> wlan, bool byEcrReference, bool batchClosed) {
  co_return co_await onStored(Mode::voidSale, std::move(referenceNumber), 0, std::move(gatewayKind), std::move(tcp),
                              std::move(wlan), byEcrReference, batchClosed);
}

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::processCreditTip(
    std::string referenceNumber, std::int64_t tipCents, std::string gatewayKind,
    std::optional<TcpConnectionSettings> tcp, std::optional<WlanConnectionSettings> wlan, bool byEcrReference,
    bool batchClosed) {
  co_return co_await onStored(Mode::tip, std::move(referenceNumber), tipCents, std::move(gatewayKind), std::move(tcp),
                              std::move(wlan), byEcrReference, batchClosed);
}

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::onStored(Mode mode, std::string reference,
                                                                            std::int64_t tipCents,
                                                                            std::string gatewayKind,
                                                                            std::optional<TcpConnectionSettings> tcp,
                                                                            std::optional<WlanConnectionSettings> wlan,
                                                                            bool byEcrReference, bool batchClosed) {
  EcrService service(context_);
  // Rebuilds the stored payment's record from the arguments, since the service takes an
  // EcrPaymentContext. Optional keys are written only when there is something to say, so a missing
  // key means not given.
  Json payment = Json::object();
  payment["trans_id"] = reference;
  if (byEcrReference) payment["ext_info"] = Json{{"reference_kind", "ecr"}};
  if (batchClosed) payment[kBatchClosedMark] = true;
  if (tcp) payment["tcp_settings"] = tcp->toMap();
  if (wlan) payment["wlan_settings"] = wlan->toMap();
  // Copied, not moved: the kind is still needed below for the provider check and for ecrCanCancel.
  if (!gatewayKind.empty()) payment["gw_kind"] = gatewayKind;
  const EcrPaymentContext paymentContext("", 0, std::move(payment));
  const bool tip = mode == Mode::tip;
  // Any mode other than tip runs as a void. The captured references point into this frame, so both
  // ways out below await the operation before returning.
  Operation operation = [&service, &paymentContext, tip, tipCents] {
    return tip ? service.processTipAdjust(EcrTipAdjustParams{paymentContext, tipCents})
               : service.processVoid(EcrVoidParams{paymentContext});
  };
  // A payment with no gateway on a station with no provider has no terminal to wait for, so the
  // service answers directly, with neither a processing nor a result dialog.
  if (gatewayKind.empty() && !service.activeProvider()) co_return co_await operation();
  co_return co_await _processWithDialog(mode, std::move(operation), ecrCanCancel(service, gatewayKind));
}

QCoro::Task<std::optional<EcrTransactionResult>> EcrPaymentHelper::_processWithDialog(Mode mode, Operation operation,
                                                                                     bool canCancel) {
  // Both flags describe the latest run, so a reused helper must not carry over an earlier cancel.
  cancelled_ = false;
  cancelledWithoutAnswer_ = false;
  QPointer<EcrProcessingDialog> dialog;
  if (context_.view) {
    dialog = new EcrProcessingDialog(modeWord(mode), context_.view);
    styleLike(dialog, context_.view);
    // The dialog is also the connection's context object, so the slot goes away with it. The slot
    // uses this helper too, which has to live until the operation has ended.
    QObject::connect(dialog, &EcrProcessingDialog::cancelRequested, dialog, [this, dialog, canCancel, mode] {
      if (cancelled_ || !dialog) return;
      if (!canCancel) {
        dialog->showTerminalOnly(mode == Mode::sale ? QStringLiteral("sale") : QStringLiteral("transaction"));
        return;
      }
      cancelled_ = true;
      // The dialog stays up until the terminal answers or the operation's own time limit
      // ends: closing it would let a second charge start while this one still runs.
      dialog->showCancelSent();
      // A slot cannot await, so the task is kept in a member while it runs alongside the
      // operation.
      cancelTask_.emplace(cancelOnTerminal(context_.setApi));
    });
    // Unlike exec, open returns at once, so the operation below starts while the dialog is up.
    dialog->open();
  }
  // The view may go away during this wait and take the dialog with it; the operation still
  // finishes and its result is still returned.
  EcrTransactionResult result = co_await operation();
  if (dialog) {
    // Goes through done because reject does nothing in this dialog. It is closed before any result
    // dialog opens, so the two never stack.
    dialog->done(QDialog::Accepted);
    dialog->deleteLater();
  }
  if (cancelled_) {
    // The terminal's answer still counts: a charge that went through despite the
    // Cancel must reach the ticket, anything else ends as cancelled.
    if (!result.success) {
      // Kept apart for the caller, because none alone does not tell a refusal after the cancel
      // from a terminal that never answered.
      cancelledWithoutAnswer_ = result.unanswered;
      co_return std::nullopt;
    }
    logi(kEcrPaymentHelperTag, QStringLiteral("ECR Payment: Approved after cancel"), QString::fromStdString(result.toString()));
    // Shown even for a sale, unlike the ordinary approval below, because the user pressed Cancel
    // and would otherwise take it as stopped.
    if (context_.view) co_await _showResultDialog(result, mode);
    co_return result;
  }
  // An approved sale returns without a dialog. An approved void or tip, and a failure of any mode,
  // is shown first and returned after the dialog ends.
  if (result.success && mode == Mode::sale) co_return result;
  if (context_.view) co_await _showResultDialog(result, mode);
  co_return result;
}

QCoro::Task<> EcrPaymentHelper::_showResultDialog(EcrTransactionResult result, Mode mode) {
  QStringList notes;
  // Added for sales alone; an unanswered void or tip shows its lines without this warning.
  if (mode == Mode::sale && mayHaveCharged(result)) notes << QString::fromLatin1(kCheckTerminal);
  QPointer<EcrResultDialog> dialog = new EcrResultDialog(result, notes, context_.view);
  styleLike(dialog, context_.view);
  // A dialog that goes with its screen ends the wait as well as OK does.
  EcrPaymentHelperDialogEnd end;
  // Signals finished for OK and for Escape alike, so either one ends the wait.
  QObject::connect(dialog, &QDialog::finished, &end, &EcrPaymentHelperDialogEnd::fire);
  QObject::connect(dialog, &QObject::destroyed, &end, &EcrPaymentHelperDialogEnd::fire);
  dialog->open();
  // Awaiting a signal sees only later emissions, so if the end had already come this wait would
  // never finish.
  if (!end.fired) co_await qCoro(&end, &EcrPaymentHelperDialogEnd::done);
  // Null when the dialog was destroyed with its parent; otherwise it is only hidden by now and
  // still has to be deleted.
  if (dialog) dialog->deleteLater();
}

}  // namespace kestrio

#include "ecr_payment_helper.moc"
