/*
 * Looks a gift card up by its number and then redeems an amount from it, with one number pad
 * feeding whichever of the two fields is the target. Control runs from the card text through
 * searchCard(), which on an active card fills in the number and balance and moves the target to
 * the amount, to processPayment(), which checks the amount, keeps the intent and charges. An edit
 * of the card text drops the look-up, so a charge needs a fresh search. Handlers change the state
 * flags and then call refresh(), which redraws the widgets from them. Both coroutines can outlast
 * the dialog, so they hold a QPointer to it and test that after waits before touching members.
 */
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"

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
#include "app/domain/access/msr_utils.h"
#include "app/services/payments/gift_card_service.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString dollarsText(double dollars) { return QString::fromStdString(moneyText(dollars)); }

// Both styles take up 8px a side (2px border with 6px padding, 1px with 7px), so moving the target
// between the fields doesn't shift the layout.
void outline(QLineEdit* field, bool strong) {
  field->setStyleSheet(strong ? QStringLiteral("border:2px solid palette(highlight);border-radius:6px;padding:6px;")
                              : QStringLiteral("border:1px solid palette(mid);border-radius:6px;padding:7px;"));
}

}  // namespace

// The payment id is made here, once per dialog, so reference() has a value before the first charge
// and two dialogs for one order charge under different references.
GiftCardPayDialog::GiftCardPayDialog(GiftCardService& service, std::string orderId, std::int64_t custPayCents,
                                     std::int64_t balanceCents, QWidget* parent)
    : QDialog(parent),
      service_(service),
      orderId_(std::move(orderId)),
      paymentId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      custPayCents_(custPayCents),
      balanceCents_(balanceCents) {
  setModal(true);
  setWindowTitle(QStringLiteral("Gift Card Payment"));
  setMinimumWidth(420);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(10);
  auto* title = new QLabel(iconGlyph(QStringLiteral("card_giftcard")) + QStringLiteral("  Gift Card Payment"), this);
  ui::setRole(title, "title");
  col->addWidget(title);

  auto* cardLabel = new QLabel(QStringLiteral("Card Number"), this);
  ui::setRole(cardLabel, "fieldlabel");
  col->addWidget(cardLabel);
  auto* cardRow = new QHBoxLayout;
  cardField_ = new QLineEdit(this);
  cardField_->setPlaceholderText(QStringLiteral("Enter or swipe card"));
  // The filter lets a tap or focus on this field choose where the pad's keys go; amountField_ gets
  // the same filter.
  cardField_->installEventFilter(this);
  // A card reader types the swipe followed by Enter.
  connect(cardField_, &QLineEdit::returnPressed, this, [this] { (void)searchCard(); });
  // Typing, the pad and setText() from code all raise textChanged, so this one connection covers
  // each way the card text can change.
  connect(cardField_, &QLineEdit::textChanged, this, [this] { forgetLookup(); });
  cardRow->addWidget(cardField_, 1);
  search_ = new QPushButton(QStringLiteral("🔍"), this);
  // Without focus, a tap on the button leaves the cursor in the card field and raises no FocusIn
  // that could move the target.
  search_->setFocusPolicy(Qt::NoFocus);
  connect(search_, &QPushButton::clicked, this, [this] { (void)searchCard(); });
  cardRow->addWidget(search_);
  col->addLayout(cardRow);

  statusBox_ = new QFrame(this);
  auto* statusCol = new QVBoxLayout(statusBox_);
  statusLine_ = new QLabel(statusBox_);
  statusLine_->setStyleSheet(QStringLiteral("font-weight:bold;"));
  balanceLine_ = new QLabel(statusBox_);
  statusCol->addWidget(statusLine_);
  statusCol->addWidget(balanceLine_);
  col->addWidget(statusBox_);

  auto* amountLabel = new QLabel(QStringLiteral("Redeem Amount"), this);
  ui::setRole(amountLabel, "fieldlabel");
  col->addWidget(amountLabel);
  auto* amountRow = new QHBoxLayout;
  auto* prefix = new QLabel(QStringLiteral("$ "), this);
  prefix->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
  amountRow->addWidget(prefix);
  amountField_ = new QLineEdit(QString::fromStdString(centsToMoneyText(custPayCents_)), this);
  // Read-only keeps the keyboard out: the amount changes through the pad's cents arithmetic or the
  // look-up's starting value.
  amountField_->setReadOnly(true);
  amountField_->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
  amountField_->installEventFilter(this);
  amountRow->addWidget(amountField_, 1);
  col->addLayout(amountRow);

  messageLine_ = new QLabel(this);
  messageLine_->setWordWrap(true);
  messageLine_->setStyleSheet(
      QStringLiteral("background:#fdecea;color:#c62828;border:1px solid #e57373;border-radius:6px;padding:8px;"));
  col->addWidget(messageLine_);

  NumberPadOptions options;
  options.showDoubleZero = true;
  options.showOk = true;
  pad_ = new SimpleNumberPad(options, this);
  connect(pad_, &SimpleNumberPad::keyPressed, this, &GiftCardPayDialog::handleDigit);
  connect(pad_, &SimpleNumberPad::backspacePressed, this, &GiftCardPayDialog::handleBackspace);
  connect(pad_, &SimpleNumberPad::clearPressed, this, &GiftCardPayDialog::handleClear);
  connect(pad_, &SimpleNumberPad::okPressed, this, &GiftCardPayDialog::handleOk);
  // The pad's own OK button is found by its label so that refresh() can enable and disable it. If
  // no button has that label, ok_ stays null and refresh() skips it; handleOk() checks
  // isOkEnabled() itself either way.
  for (auto* b : pad_->findChildren<QPushButton*>())
    if (b->text() == QLatin1String("OK")) ok_ = b;
  col->addWidget(pad_);

  auto* actions = new QHBoxLayout;
  busy_ = new QLabel(QStringLiteral("…"), this);
  actions->addWidget(busy_);
  actions->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel_, "text");
  // The qualified call goes past this class's reject(), which does nothing, and really closes the
  // dialog.
  connect(cancel_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  actions->addWidget(cancel_);
  col->addLayout(actions);
  cardField_->setFocus();
  // The first refresh() hides the status box, the message and the busy mark, which are visible by
  // default once the dialog is shown.
  refresh();
}

QString GiftCardPayDialog::cardText() const { return cardField_->text(); }
QString GiftCardPayDialog::amountText() const { return amountField_->text(); }

void GiftCardPayDialog::setTarget(Target target) {
  target_ = target;
  refresh();
}

// Only observes: the event is passed on to the base class, so the field still gets its focus,
// cursor and click.
bool GiftCardPayDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
    if (watched == cardField_) setTarget(Target::card);
    if (watched == amountField_) setTarget(Target::amount);
  }
  return QDialog::eventFilter(watched, event);
}

// Qt calls this virtual for Escape and for closing the window. As it does nothing, the dialog
// stays open then; the Cancel button, disabled during a charge, calls the base version.
void GiftCardPayDialog::reject() {
  // Only "Cancel" closes it; not while the card is being charged.
}

// What OK needs depends on the target: some non-blank text to search for, or a found, active card
// to charge. The amount itself isn't judged here but in processPayment(), which can say what is
// wrong with it.
bool GiftCardPayDialog::isOkEnabled() const {
  if (processing_) return false;
  if (target_ == Target::card) return !cardText().trimmed().isEmpty();
  return cardShown_ && cardActive_;
}

void GiftCardPayDialog::handleOk() {
  if (!isOkEnabled()) return;
  if (target_ == Target::card)
    (void)searchCard();
  else
    (void)processPayment();
}

// The pad's three signals arrive here as one key string: digits as they are, "←" for backspace and
// "CC" for clear. On the amount the keys work in cents, so "12.34" and then "5" gives "123.45"; on
// the card they edit plain text.
void GiftCardPayDialog::applyKey(const QString& key) {
  if (target_ == Target::amount) {
    amountField_->setText(pay_keypad::amountAfterKey(amountField_->text(), key));
  } else {
    QString text = cardField_->text();
    if (key == QLatin1String("CC"))
      text.clear();
    else if (key == QStringLiteral("←"))
      text.chop(1);
    else
      text += key;
    // Sets off forgetLookup() through textChanged whenever the text really changes. Clearing or
    // backspacing an empty field changes nothing and raises no signal.
    cardField_->setText(text);
    cardField_->setCursorPosition(static_cast<int>(text.size()));
  }
  refresh();
}

// Any change of the card text: the card shown belongs to another text, and a look-up
// still running answers for that other text.
void GiftCardPayDialog::forgetLookup() {
  // A running searchCard() compares this number after its wait and leaves without touching the
  // state if it has moved on.
  ++lookupSeq_;
  cardShown_ = false;
  // Back to the starting value; with cardShown_ false, isOkEnabled() still refuses a charge.
  cardActive_ = true;
  cardNumber_.reset();
  cardBalance_.reset();
  message_.reset();
  // Cleared here because the overtaken look-up returns before it reaches its own reset, which
  // would leave the busy mark on and the search button hidden.
  searching_ = false;
  refresh();
}

void GiftCardPayDialog::handleDigit(const QString& key) { applyKey(key); }
void GiftCardPayDialog::handleBackspace() { applyKey(QStringLiteral("←")); }
void GiftCardPayDialog::handleClear() { applyKey(QStringLiteral("CC")); }

QCoro::Task<> GiftCardPayDialog::searchCard() {
  const QString text = cardText().trimmed();
  if (text.isEmpty()) co_return;
  QPointer<GiftCardPayDialog> self(this);
  searching_ = true;
  message_.reset();
  refresh();
  // A swipe carries more than the number: ";4000123=2512?" becomes "4000123", and that is what is
  // looked up and later charged.
  const QString number = msr_utils::parseMsrCard(text);
  // Taken before the wait, so that an edit made while the answer is on its way can be noticed.
  const int seq = lookupSeq_;
  const Json reply = co_await service_.checkBalance(number.toStdString());
  if (!self || seq != lookupSeq_) co_return;
  searching_ = false;
  // A reply that isn't an object, or has no balance, ends as 0.0 here; without "found" it then
  // falls through to "Gift card not found".
  const Json balanceValue = reply.is_object() ? reply.value("balance", Json(nullptr)) : Json(nullptr);
  const double balance = safeFloat(balanceValue, 0.0);
  if (reply.is_object() && reply.value("found", Json(false)) == Json(true) &&
      reply.value("active", Json(false)) == Json(true)) {
    // The swipe's text becomes the number before the card is shown: the change forgets.
    cardField_->setText(number);
    cardShown_ = true;
    cardActive_ = true;
    cardNumber_ = number;
    cardBalance_ = balance;
    // Set directly as well as through the focus below, since a field in a window that isn't active
    // gets no FocusIn event.
    target_ = Target::amount;
    // Offers what the customer pays, but no more than the card holds: 25.00 to pay with 50.00 on
    // the card starts at 25.00, with 10.00 on the card at 10.00.
    const double start = std::min(balance, centsToDollars(custPayCents_));
    amountField_->setText(dollarsText(start));
    amountField_->setFocus();
  } else if (reply.is_object() && reply.value("found", Json(false)) == Json(true)) {
    // An inactive card is shown with its balance, but cardNumber_ stays unset, so processPayment()
    // returns at its first check even if it is called directly.
    cardShown_ = true;
    cardActive_ = false;
    cardBalance_ = balance;
    message_ = QStringLiteral("Gift card is inactive");
  } else {
    cardShown_ = false;
    cardBalance_.reset();
    message_ = QStringLiteral("Gift card not found");
  }
  refresh();
}

// The box is borrowed, not owned, and is used again after the charge's waits, so it has to outlive
// them. With a null box or an empty recordFor the charge runs without a kept intent.
void GiftCardPayDialog::keepIntentIn(UnrecordedPayments* box, int idx, std::function<Json(Json charged)> recordFor) {
  box_ = box;
  idx_ = idx;
  recordFor_ = std::move(recordFor);
}

// An empty id is ignored, and so is one that comes after the first try: a new id then would change
// the reference, and a repeat would no longer be recognised as the same charge.
void GiftCardPayDialog::setPaymentId(std::string id) {
  if (!id.empty() && !tried_) paymentId_ = std::move(id);
}

QCoro::Task<> GiftCardPayDialog::processPayment() {
  // Both are set together only for a found, active card and reset by any edit of the card text, so
  // this is the check that ties a charge to the card on show.
  if (!cardNumber_ || !cardBalance_) co_return;
  const auto amount = parseDouble(amountText().trimmed().toStdString());
  if (!amount || !(*amount > 0)) {
    message_ = QStringLiteral("Invalid amount");
  } else if (*amount > *cardBalance_) {
    // The card is checked before the order. With 50.00 on the card and 25.00 due, 60.00 is refused
    // for the card and 30.00 for the order.
    message_ = QStringLiteral("Amount exceeds card balance");
  } else if (*amount > centsToDollars(balanceCents_)) {
    message_ = QStringLiteral("Amount exceeds order balance");
  } else {
    QPointer<GiftCardPayDialog> self(this);
    // Set before the first wait: it turns OK and Cancel off, so a second charge can't be started
    // with OK while this one runs.
    processing_ = true;
    message_.reset();
    refresh();
    const std::string card = cardNumber_->toStdString();
    const double balance = *cardBalance_;
    GiftCardTxOptions byOrder;
    byOrder.orderId = orderId_;
    // The same reference on every try: a charge whose answer was lost is not taken twice.
    byOrder.refNumber = reference();
    // Copied, like the card, balance and amount, because the result is also built when the dialog
    // has gone.
    const std::string paymentId = paymentId_;
    tried_ = true;
    // Taken before the wait: the dialog may be gone when the card has been charged.
    const std::function<void(Json)> afterClose = chargedAfterClose_;
    const double charged = *amount;
    // The check runs before the intent is written, so a refusal leaves nothing in the box. The
    // callback unlocks the dialog and shows the reason.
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
      // The same fields as a finished charge, with a null tx_id and a computed balance, as the
      // backend hasn't answered yet.
      const Json asked{{"card_number", card}, {"amount", charged},  {"balance", balance},
                       {"new_balance", balance - charged}, {"tx_id", nullptr}, {"payment_id", paymentId}};
      Json intent = UnrecordedPayments::redeemEntry(
          orderId_, idx_, recordFor_(asked),
          Json{{"kind", "gift_card"}, {"card_number", card}, {"amount", charged}, {"reference", reference()}});
      // Read before the entry is moved into the box; settle() needs the key afterwards.
      intentKey = intent["key"].get<std::string>();
      const bool kept = co_await box->keepRunning(std::move(intent));
      if (!kept) {
        // A charge with no trace if the station stops is not made.
        if (!self) co_return;
        processing_ = false;
        message_ = QString::fromLatin1(CardSale::kNotRecordable);
        refresh();
        co_return;
      }
    }
    const GiftCardTxResult tx = co_await service_.transact(card, GiftCardTxType::REDEEM, charged, byOrder);
    // Refused: nothing was taken. Otherwise the intent stays until the record replaces it.
    if (box) co_await box->settle(intentKey, tx.answered && !tx.success);
    if (tx.success) {
      // A reply without a numeric balance falls back to arithmetic: 50.00 less 20.00 gives 30.00.
      const double newBalance = tx.newBalance.is_number() ? tx.newBalance.get<double>() : balance - charged;
      Json redeemed{{"card_number", card},
                    {"amount", charged},
                    {"balance", balance},
                    {"new_balance", newBalance},
                    {"tx_id", tx.txId},
                    {"payment_id", paymentId}};
      // The money has been taken though nobody can read redeemed() any more, so the result goes to
      // the sink copied before the wait.
      if (!self) {
        if (afterClose) afterClose(std::move(redeemed));
        co_return;
      }
      // Stored before accept(), which emits finished and lets the waiting caller read it.
      result_ = std::move(redeemed);
      accept();
      co_return;
    }
    if (!self) co_return;
    // The dialog stays open with card and amount as they were; another OK asks again under the
    // same reference.
    processing_ = false;
    message_ = QString::fromStdString(tx.message);
  }
  refresh();
}

// Redraws from the state alone and can be called at any time. A change of target_, message_ or a
// flag shows up only after this has run.
void GiftCardPayDialog::refresh() {
  outline(cardField_, target_ == Target::card);
  outline(amountField_, target_ == Target::amount);
  search_->setVisible(!searching_);
  busy_->setVisible(searching_ || processing_);
  statusBox_->setVisible(cardShown_);
  if (cardShown_) {
    statusLine_->setText(cardActive_ ? QStringLiteral("✔ Card Found") : QStringLiteral("✖ Card Inactive"));
    statusBox_->setStyleSheet(cardActive_ ? QStringLiteral("background:#e8f5e9;color:#2e7d32;border-radius:6px;")
                                          : QStringLiteral("background:#fdecea;color:#c62828;border-radius:6px;"));
    balanceLine_->setText(QStringLiteral("Balance: $") + (cardBalance_ ? dollarsText(*cardBalance_) : "0.00"));
  }
  messageLine_->setVisible(message_.has_value());
  messageLine_->setText(message_ ? QStringLiteral("⚠ ") + *message_ : QString());
  // ok_ is null until the constructor has found the pad's button, and stays so if there is none.
  if (ok_) ok_->setEnabled(isOkEnabled());
  cancel_->setEnabled(!processing_);
}

}  // namespace kestrio
