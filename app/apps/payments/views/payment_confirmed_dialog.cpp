/*
 * Shows the figures of a payment in a modal dialog and reports which button ended it, as a short
 * text answer. One class serves two modes: confirm asks before the payment and waits without
 * limit, while confirmed offers a receipt and answers "ok" by itself when a countdown ends. The
 * two public functions at the end pack the figures and pass them to show(), which awaits the
 * dialog and reads its answer. Buttons and countdown both finish through closeWith(), so the
 * answer is set in one place.
 */
#include "app/apps/payments/views/payment_confirmed_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/payments/views/dialog_run.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString amountText(double dollars) { return QString::fromStdString(moneyText(dollars)); }

}  // namespace

// Adds the split position to the order number, counting from one for the reader. With dailySeq
// "42", splitIndex 0 and numOfSplit 3 the result is "42 [1/3]". Without an index, or with a split
// count that is missing, zero or negative, dailySeq is returned unchanged.
QString paymentOrderNumber(const QString& dailySeq, std::optional<int> splitIndex, std::optional<int> numOfSplit) {
  if (!splitIndex) return dailySeq;
  if (numOfSplit && *numOfSplit > 0)
    return QStringLiteral("%1 [%2/%3]").arg(dailySeq).arg(*splitIndex + 1).arg(*numOfSplit);
  return dailySeq;
}

PaymentConfirmedDialog::PaymentConfirmedDialog(PaymentDialogFigures figures, PaymentDialogMode mode, int seconds,
                                               QWidget* parent)
    : QDialog(parent), figures_(std::move(figures)), mode_(mode), _secondsRemaining(seconds) {
  setModal(true);
  setFixedWidth(400);
  const bool confirm = mode_ == PaymentDialogMode::confirm;
  setWindowTitle(confirm ? QStringLiteral("Confirm Payment") : QStringLiteral("Confirmed"));
  const ui::Palette& palette = ui::paletteOf(parent);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 16);
  col->setSpacing(16);
  // The header repeats the window title, so the title has to be set before this point.
  auto* header = new QLabel(windowTitle(), this);
  header->setAlignment(Qt::AlignCenter);
  header->setMinimumHeight(52);
  header->setStyleSheet(QStringLiteral("background:%1;color:%2;font-weight:bold;font-size:18px;"
                                       "border-top-left-radius:8px;border-top-right-radius:8px;")
                            .arg(ui::css(palette.primary), ui::css(palette.onPrimary)));
  col->addWidget(header);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 0, 24, 0);
  body->setSpacing(16);
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("Order #"), _buildOrderNumber()},
      {QStringLiteral("Method"), figures_.method},
      {QStringLiteral("Total"), amountText(figures_.total)},
      {QStringLiteral("Customer Pay"), amountText(figures_.customerPay)},
      {QStringLiteral("Tender"), amountText(figures_.tender)},
  };
  for (const auto& [label, value] : rows) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, this));
    row->addStretch();
    auto* v = new QLabel(value, this);
    // The Tender row is picked out by its label text; renaming the label in the table above would
    // silently drop its colour.
    v->setStyleSheet(label == QLatin1String("Tender") ? QStringLiteral("font-weight:bold;color:#f57c00;")
                                                      : QStringLiteral("font-weight:bold;"));
    row->addWidget(v);
    // Kept so that valueText() can find a value by its label.
    rows_.emplace_back(label, v);
    body->addLayout(row);
  }
  col->addLayout(body);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(24, 0, 24, 0);
  left_ = new QPushButton(confirm ? QStringLiteral("Cancel") : QStringLiteral("Receipt"), this);
  ui::setRole(left_, "tonal");
  // Created without text, because refresh() writes the caption at the end of the constructor and
  // again on each countdown step.
  right_ = new QPushButton(this);
  ui::setRole(right_, "filled");
  for (QPushButton* b : {left_, right_}) {
    b->setMinimumHeight(44);
    buttons->addWidget(b, 1);
  }
  connect(left_, &QPushButton::clicked, this,
          [this, confirm] { closeWith(confirm ? QStringLiteral("cancel") : QStringLiteral("receipt")); });
  connect(right_, &QPushButton::clicked, this,
          [this, confirm] { closeWith(confirm ? QStringLiteral("confirm") : QStringLiteral("ok")); });
  col->addLayout(buttons);
  if (!confirm) {
    auto* note = new QLabel(QStringLiteral("Please ask customer if receipt is needed."), this);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("font-style:italic;font-size:12px;"));
    col->addWidget(note);
    // The timer exists only in confirmed mode, so the methods that use timer_ test it first. It is
    // not started here but on the first show, so that no seconds run off before the dialog is
    // visible.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &PaymentConfirmedDialog::tick);
  }
  refresh();
}

QString PaymentConfirmedDialog::_buildOrderNumber() const {
  return paymentOrderNumber(figures_.dailySeq, figures_.splitIndex, figures_.numOfSplit);
}

// Matches the label exactly as it was built in the constructor, such as "Customer Pay", and
// returns an empty string for an unknown one.
QString PaymentConfirmedDialog::valueText(const QString& label) const {
  for (const auto& [name, value] : rows_)
    if (name == label) return value->text();
  return {};
}

void PaymentConfirmedDialog::refresh() {
  right_->setText(mode_ == PaymentDialogMode::confirm ? QStringLiteral("Confirm")
                                                      : QStringLiteral("Ok (%1)").arg(_secondsRemaining));
}

void PaymentConfirmedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can receive several show events, for instance after being hidden and shown again; the
  // flag keeps the countdown from being started anew.
  if (!started_) {
    started_ = true;
    _startCountdown();
  }
}

void PaymentConfirmedDialog::_startCountdown() {
  if (timer_) timer_->start();
}

// The zero is shown for a full second before the dialog closes. Starting from 2, the first tick
// shows 1, the second shows 0 and the third closes, so the dialog stays open for about one second
// more than the number given.
void PaymentConfirmedDialog::tick() {
  if (!timer_) return;
  if (_secondsRemaining < 1) {
    timer_->stop();
    // A dialog that is already hidden just stops counting and gets no answer from here.
    if (isVisible()) closeWith(QStringLiteral("ok"));
    return;
  }
  --_secondsRemaining;
  refresh();
}

void PaymentConfirmedDialog::closeWith(const QString& answer) {
  // Stopping the timer first keeps a later tick from replacing the answer of a button.
  if (timer_) timer_->stop();
  // Set before done(), which emits finished, so that whoever is waiting for the close finds the
  // answer in place.
  answer_ = answer;
  // The result code is Accepted even for "cancel"; callers have to look at the answer, not at the
  // code.
  done(QDialog::Accepted);
}

// The title bar's close button is ignored too, since QDialog routes it through reject().
// closeWith() calls done() directly and is not affected.
void PaymentConfirmedDialog::reject() {
  // Only the buttons close it; Escape does nothing.
}

namespace payment_confirmed_dialog {
namespace {

// The figures are taken by value because a coroutine outlives the call that started it. The result
// is nullopt if the dialog was destroyed during the wait, which the QPointer reveals; callers must
// handle that apart from "cancel".
QCoro::Task<std::optional<QString>> show(QWidget* parent, PaymentDialogFigures figures, PaymentDialogMode mode,
                                         int seconds) {
  QPointer<PaymentConfirmedDialog> dialog =
      new PaymentConfirmedDialog(std::move(figures), mode, seconds, parent ? parent->window() : nullptr);
  co_await openAndWait(dialog, parent);
  if (!dialog) co_return std::nullopt;
  const std::optional<QString> answer = dialog->answer();
  dialog->deleteLater();
  co_return answer;
}

}  // namespace

QCoro::Task<std::optional<QString>> showPaymentConfirmDialog(QWidget* parent, std::optional<int> numOfSplit,
                                                             QString dailySeq, std::optional<int> splitIndex,
                                                             double customerPay, double change, double balance) {
  // The fields are filled by position. The balance, the customer's payment and the change are all
  // doubles, so swapping two of them would compile and show wrong figures.
  PaymentDialogFigures figures{std::move(dailySeq), QStringLiteral("CASH"), balance, customerPay, change,
                               splitIndex,          numOfSplit};
  // The 15 has no effect in confirm mode, which creates no timer and does not show the seconds.
  return show(parent, std::move(figures), PaymentDialogMode::confirm, 15);
}

QCoro::Task<std::optional<QString>> showPaymentConfirmedDialog(int seconds, QWidget* parent, QString method,
                                                               std::optional<int> numOfSplit, QString dailySeq,
                                                               std::optional<int> splitIndex, double amount,
                                                               double change, double balance) {
  // Same positional order as above, with the caller's method instead of the fixed "CASH" and with
  // amount as the customer's payment.
  PaymentDialogFigures figures{std::move(dailySeq), std::move(method), balance, amount, change, splitIndex,
                               numOfSplit};
  return show(parent, std::move(figures), PaymentDialogMode::confirmed, seconds);
}

}  // namespace payment_confirmed_dialog
}  // namespace kestrio
