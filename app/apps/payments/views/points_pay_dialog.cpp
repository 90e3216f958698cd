/*
 * Takes a payment in loyalty points through two keyed steps in one dialog. Keypad keys edit
 * whichever field is the target, and OK either looks the customer up by phone or spends the
 * points, so a lookup has to succeed before a payment can go through. Both steps are coroutines
 * that raise a flag, wait on the customer service, then check through a QPointer that the dialog
 * still exists before touching it. A completed spend leaves its map in result_ and accepts the
 * dialog, or goes to the after-close callback when the dialog is gone.
 */
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/views/points_pay_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/apps/payments/views/pay_keypad.h"
#include "app/services/payments/customer_service.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString pointsPayDialogDollarsText(double dollars) { return QString::fromStdString(moneyText(dollars)); }

void tint(QLineEdit* field, bool target) {
  field->setStyleSheet(QStringLiteral("font-size:18px;border:1px solid palette(mid);border-radius:6px;padding:7px;%1")
                           .arg(target ? QStringLiteral("background:#e3f2fd;") : QString()));
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, "fieldlabel");
  return label;
}

}  // namespace

PointsPayDialog::PointsPayDialog(CustomerService& customers, std::int64_t custPayCents, std::int64_t balanceCents,
                                 QWidget* parent)
    : QDialog(parent),
      customers_(customers),
      custPayCents_(custPayCents),
      balanceCents_(balanceCents),
      paymentId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()) {
  setModal(true);
  setWindowTitle(QStringLiteral("Points Payment"));
  setMaximumSize(600, 600);
  setMinimumWidth(420);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 16);
  col->setSpacing(10);
  auto* header = new QHBoxLayout;
  auto* title =
      new QLabel(iconGlyph(QStringLiteral("account_balance_wallet")) + QStringLiteral("  Points Payment"), this);
  ui::setRole(title, "title");
  header->addWidget(title, 1);
  close_ = new QPushButton(QStringLiteral("✕"), this);
  close_->setFocusPolicy(Qt::NoFocus);
  ui::setRole(close_, "text");
  // The qualified call skips the empty reject() override, which would otherwise leave this button
  // without effect.
  connect(close_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  header->addWidget(close_);
  col->addLayout(header);

  col->addWidget(fieldLabel(iconGlyph(QStringLiteral("phone")) + QStringLiteral(" Phone Number"), this));
  phoneField_ = new QLineEdit(this);
  phoneField_->setReadOnly(true);
  phoneField_->installEventFilter(this);
  col->addWidget(phoneField_);

  balanceBox_ = new QFrame(this);
  balanceBox_->setStyleSheet(QStringLiteral("background:#e8f5e9;border-radius:6px;"));
  auto* balanceRow = new QHBoxLayout(balanceBox_);
  balanceRow->addWidget(new QLabel(QStringLiteral("Available Balance:"), balanceBox_));
  balanceRow->addStretch();
  balanceLine_ = new QLabel(balanceBox_);
  balanceLine_->setStyleSheet(QStringLiteral("font-weight:bold;color:#2e7d32;"));
  balanceRow->addWidget(balanceLine_);
  col->addWidget(balanceBox_);

  col->addWidget(fieldLabel(QStringLiteral("💵 Redeem Amount"), this));
  // custPayCents_ is only the suggested amount; a lookup replaces it, and the upper limits checked
  // at payment are the points balance and balanceCents_.
  amountField_ = new QLineEdit(QString::fromStdString(centsToMoneyText(custPayCents_)), this);
  amountField_->setReadOnly(true);
  amountField_->installEventFilter(this);
  col->addWidget(amountField_);

  messageLine_ = new QLabel(this);
  messageLine_->setAlignment(Qt::AlignCenter);
  messageLine_->setWordWrap(true);
  messageLine_->setStyleSheet(QStringLiteral("background:#fdecea;color:#c62828;border-radius:6px;padding:8px;"));
  col->addWidget(messageLine_);
  busy_ = new QLabel(QStringLiteral("…"), this);
  busy_->setAlignment(Qt::AlignCenter);
  col->addWidget(busy_);

  NumberPadOptions options;
  options.showDoubleZero = true;
  options.showOk = true;
  pad_ = new SimpleNumberPad(options, this);
  connect(pad_, &SimpleNumberPad::keyPressed, this, &PointsPayDialog::handleDigit);
  connect(pad_, &SimpleNumberPad::backspacePressed, this, &PointsPayDialog::handleBackspace);
  connect(pad_, &SimpleNumberPad::clearPressed, this, &PointsPayDialog::handleClear);
  connect(pad_, &SimpleNumberPad::okPressed, this, &PointsPayDialog::handleOk);
  for (auto* b : pad_->findChildren<QPushButton*>())
    if (b->text() == QLatin1String("OK")) ok_ = b;
  col->addWidget(pad_);
  refresh();
}

QString PointsPayDialog::phoneText() const { return phoneField_->text(); }
QString PointsPayDialog::amountText() const { return amountField_->text(); }

void PointsPayDialog::setTarget(Target target) {
  target_ = target;
  refresh();
}

bool PointsPayDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
    if (watched == phoneField_) setTarget(Target::phone);
    if (watched == amountField_) setTarget(Target::amount);
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog routes Escape and the window's close request here, so the empty body keeps both from
// dismissing the dialog, even while a charge runs.
void PointsPayDialog::reject() {
  // Only the close button closes it.
}

// A running charge blocks both steps, which keeps a second press from starting another spend. In
// the amount step OK needs only a found customer; the amount itself is checked in
// processPayment(), which can explain a refusal.
bool PointsPayDialog::isOkEnabled() const {
  if (processing_) return false;
  if (target_ == Target::phone) return !phoneText().trimmed().isEmpty();
  return found_;
}

void PointsPayDialog::handleOk() {
  if (!isOkEnabled()) return;
  // QCoro tasks start at once and run on without being awaited, so dropping the returned task does
  // not cancel the work.
  if (target_ == Target::phone)
    (void)searchCustomer();
  else
    (void)processPayment();
}

// The three pad handlers meet here: backspace and clear arrive as the key names "←" and "CC", and
// the helpers work out the new text from the old text and the key.
void PointsPayDialog::applyKey(const QString& key) {
  if (target_ == Target::amount) {
    amountField_->setText(pay_keypad::amountAfterKey(amountField_->text(), key));
  } else {
    phoneField_->setText(pay_keypad::phoneAfterKey(phoneField_->text(), key));
    phoneField_->setCursorPosition(static_cast<int>(phoneField_->text().size()));
  }
  refresh();
}

void PointsPayDialog::handleDigit(const QString& key) { applyKey(key); }
void PointsPayDialog::handleBackspace() { applyKey(QStringLiteral("←")); }
void PointsPayDialog::handleClear() { applyKey(QStringLiteral("CC")); }

QCoro::Task<> PointsPayDialog::searchCustomer() {
  if (phoneText().trimmed().isEmpty()) co_return;
  QPointer<PointsPayDialog> self(this);
  searching_ = true;
  message_.reset();
  refresh();
  const QString digits = pay_keypad::digitsOf(phoneText());
  const Json customer = co_await customers_.getByPhone(digits.toStdString());
  if (!self) co_return;
  searching_ = false;
  if (!customer.is_object()) {
    found_ = false;
    // Clearing the balance also stops processPayment(), which needs one, from spending for a
    // customer found by an earlier search.
    balance_.reset();
    message_ = QStringLiteral("Customer not found");
  } else {
    const std::int64_t points = safeInt(customer.value("point", Json(0)), 0);
    rate_ = static_cast<double>(customers_.pointsPerDollar());
    found_ = true;
    // The spend uses these looked-up digits, not the text of the phone field.
    phone_ = digits;
    // With 155 points at 10 points per dollar the balance is 15.50. A rate of zero gives 0 instead
    // of dividing by it, and then no positive amount passes the balance check.
    balance_ = rate_ > 0 ? static_cast<double>(points) / rate_ : 0.0;
    target_ = Target::amount;
    // Offers the smaller of the two: a 15.50 balance against 2000 cents due fills in 15.50,
    // against 1200 cents it fills in 12.00.
    amountField_->setText(pointsPayDialogDollarsText(std::min(*balance_, centsToDollars(custPayCents_))));
    amountField_->setFocus();
  }
  refresh();
}

// Call this before processPayment() if the spend is to leave an intent: without both a box and a
// recordFor the spend goes ahead with none kept. The box is held as a plain pointer and must
// outlive the charge.
void PointsPayDialog::keepIntentIn(UnrecordedPayments* box, std::string orderId, int idx,
                                   std::function<Json(Json charged)> recordFor) {
  box_ = box;
  orderId_ = std::move(orderId);
  idx_ = idx;
  recordFor_ = std::move(recordFor);
}

QCoro::Task<> PointsPayDialog::processPayment() {
  if (!phone_ || !balance_) co_return;
  const auto amount = parseDouble(amountText().trimmed().toStdString());
  // The cost is truncated, so a few cents can cost no points; such a redemption would
  // record a payment for nothing.
  if (!amount || !(*amount > 0) || pointsForAmount(static_cast<std::int64_t>(rate_), *amount) < 1) {
    // At 10 points per dollar, 0.05 costs half a point, which truncates to 0 and lands here, while
    // 0.50 costs 5 points and passes.
    message_ = QStringLiteral("Invalid amount");
  } else if (*amount > *balance_) {
    message_ = QStringLiteral("Amount exceeds customer balance");
  } else if (*amount > centsToDollars(balanceCents_)) {
    message_ = QStringLiteral("Amount exceeds order balance");
  } else {
    QPointer<PointsPayDialog> self(this);
    // Set before the first wait so that a second OK is ignored. The paths that fail clear it
    // again, while success leaves it set as the dialog closes.
    processing_ = true;
    message_.reset();
    refresh();
    // Taken before the wait: the dialog may be gone when the points have been spent.
    const std::function<void(Json)> afterClose = chargedAfterClose_;
    // Copied into the coroutine because members cannot be read once the dialog is destroyed, and a
    // spend has to be finished and reported even then.
    const std::string phone = phone_->toStdString();
    const double balance = *balance_;
    const double rateNow = rate_;
    const std::string paymentId = paymentId_;
    const std::string reference = "PAY-" + paymentId;
    const bool allowed = co_await chargeAllowed(beforeCharge_, self.data(), [this](QString why) {
      processing_ = false;
      message_ = std::move(why);
      refresh();
    });
    if (!allowed) co_return;
    // The intent is kept before the call, so a stop before the record leaves a trace.
    UnrecordedPayments* box = box_ && recordFor_ ? box_ : nullptr;
    std::string intentKey;
    if (box) {
      // The outcome is not known yet, so the new balance is worked out here: with 15.50 at rate
      // 10, redeeming 5.00 costs 50 points and leaves 10.50. new_points is left out, as only the
      // service's answer gives it.
      const std::int64_t rate = static_cast<std::int64_t>(rateNow);
      const std::int64_t points = pointsForAmount(rate, *amount);
      const Json asked{{"phone", phone},
                       {"amount", *amount},
                       {"balance", balance},
                       {"new_balance", balance - (rateNow > 0 ? static_cast<double>(points) / rateNow : 0.0)},
                       {"points_redeemed", points},
                       {"payment_id", paymentId}};
      Json intent = UnrecordedPayments::redeemEntry(
          orderId_, idx_, recordFor_(asked),
          Json{{"kind", "points"}, {"phone", phone}, {"amount", *amount}, {"reference", reference}});
      intentKey = intent["key"].get<std::string>();
      const bool kept = co_await box->keepRunning(std::move(intent));
      if (!kept) {
        // A spend with no trace if the station stops is not made.
        if (!self) co_return;
        processing_ = false;
        message_ = QString::fromLatin1(CardSale::kNotRecordable);
        refresh();
        co_return;
      }
    }
    // The answer has three cases: points present means spent, answered without points means
    // refused, and unanswered means unknown. Only the refusal passes true to settle(), because
    // after a lost answer the points may already be gone.
    const CustomerService::PointsSpend spent = co_await customers_.spendPoints(phone, *amount, reference);
    // Refused: nothing was spent. Otherwise the intent stays until the record replaces it.
    if (box) co_await box->settle(intentKey, spent.answered && !spent.points);
    const std::optional<std::int64_t> newPoints = spent.points;
    if (newPoints) {
      const std::int64_t rate = static_cast<std::int64_t>(rateNow);
      Json redeemed{{"phone", phone},
                    {"amount", *amount},
                    {"balance", balance},
                    {"new_balance", rateNow > 0 ? static_cast<double>(*newPoints) / rateNow : 0.0},
                    {"points_redeemed", pointsForAmount(rate, *amount)},
                    {"new_points", *newPoints},
                    {"payment_id", paymentId}};
      if (!self) {
        if (afterClose) afterClose(std::move(redeemed));
        co_return;
      }
      // Stored before accept(), so whoever is woken by the dialog finishing finds redeemed()
      // filled.
      result_ = std::move(redeemed);
      accept();
      co_return;
    }
    if (!self) co_return;
    processing_ = false;
    message_ = QStringLiteral("Failed to redeem points");
  }
  refresh();
}

// Has to follow a change to the state members, since styles, visibility and the OK button are
// derived from them here.
void PointsPayDialog::refresh() {
  tint(phoneField_, target_ == Target::phone);
  tint(amountField_, target_ == Target::amount);
  balanceBox_->setVisible(found_ && balance_.has_value());
  if (balance_) balanceLine_->setText(QStringLiteral("$") + pointsPayDialogDollarsText(*balance_));
  messageLine_->setVisible(message_.has_value());
  messageLine_->setText(message_.value_or(QString()));
  busy_->setVisible(searching_ || processing_);
  if (ok_) ok_->setEnabled(isOkEnabled());
}

}  // namespace kestrio
