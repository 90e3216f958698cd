/*
 * Looks up a gift card, takes an amount from it for one order, and hands the outcome to whoever
 * awaits the dialog. searchCard() stores the answer in the found, active and balance state, and
 * processPayment() charges from that state only. Both are coroutines, so each sets its busy flag
 * before its first wait and checks a QPointer before touching widgets after an answer. Changes to
 * the state show on screen only through refresh(). The order in processPayment() matters: amount
 * check, last permission, kept intent, charge, settling of the intent, report.
 */
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/handheld_pay/handheld_gift_card_dialog.h"

#include <QCoro/QCoroSignal>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/apps/handheld_pay/handheld_pay_rules.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/domain/access/msr_utils.h"
#include "app/services/payments/gift_card_service.h"
#include "app/utils/string_utils.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Fixed two decimals, so a balance of 80 shows as "$80.00".
QString handheldGiftMoney(double v) { return QStringLiteral("$") + QString::number(v, 'f', 2); }

}  // namespace

// Both signals lead to one handler and the first to arrive wins: a dialog that is accepted and
// then deleted keeps its accepted code. The handler is connected with this object as context, so
// it goes when the waiter goes.
HandheldDialogEnd::HandheldDialogEnd(QDialog* dialog) {
  auto end = [this](int r) {
    if (ended) return;
    ended = true;
    result = r;
    // Sent after the flag and the code are stored, since the waiting coroutine reads the result as
    // soon as it resumes.
    emit ended_();
  };
  connect(dialog, &QDialog::finished, this, end);
  connect(dialog, &QObject::destroyed, this, [end] { end(QDialog::Rejected); });
}

// Call this before the dialog finishes. One that had already finished sends nothing more until it
// is destroyed, and the wait would last until then.
QCoro::Task<int> handheldDialogFinished(QDialog* dialog) {
  HandheldDialogEnd end(dialog);
  if (!end.ended) co_await qCoro(&end, &HandheldDialogEnd::ended_);
  const int result = end.result;
  co_return result;
}

HandheldGiftCardDialog::HandheldGiftCardDialog(GiftCardService& service, std::string orderId, double amountDue,
                                               QWidget* parent)
    : QDialog(parent),
      service_(service),
      orderId_(std::move(orderId)),
      paymentId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      due_(amountDue) {
  setObjectName(QStringLiteral("handheldGiftCardDialog"));
  setModal(true);
  setWindowTitle(QStringLiteral("Gift Card Payment"));
  const ui::Palette& pal = ui::paletteOf(parent);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(24, 20, 24, 16);
  root->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(new GlyphIcon(QStringLiteral("🎁"), 20, [](const ui::Palette& p) { return p.primary; }, this));
  auto* title = new QLabel(QStringLiteral("Gift Card Payment"), this);
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
  titleRow->addWidget(title, 1);
  root->addLayout(titleRow);

  auto* content = new QWidget(this);
  content->setFixedWidth(340);
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(6);
  auto* cardLabel = new QLabel(QStringLiteral("Card Number"), content);
  ui::setRole(cardLabel, "fieldlabel");
  body->addWidget(cardLabel);
  auto* cardRow = new QHBoxLayout;
  cardRow->setSpacing(6);
  cardRow->addWidget(new GlyphIcon(QStringLiteral("💳"), 16, [](const ui::Palette& p) { return p.onSurfaceVariant; },
                                   content));
  cardField_ = new QLineEdit(content);
  cardField_->setObjectName(QStringLiteral("giftCardNumber"));
  cardField_->setPlaceholderText(QStringLiteral("Scan or enter card number"));
  cardField_->setMinimumHeight(40);
  cardRow->addWidget(cardField_, 1);
  search_ = new QPushButton(QStringLiteral("🔍"), content);
  search_->setObjectName(QStringLiteral("giftCardSearch"));
  search_->setFixedSize(40, 40);
  ui::setRole(search_, "tonal");
  cardRow->addWidget(search_);
  searchBusy_ = new QLabel(QStringLiteral("…"), content);
  // The same 40 by 40 as the search button it replaces, so the row does not move when refresh()
  // swaps the two.
  searchBusy_->setFixedSize(40, 40);
  searchBusy_->setAlignment(Qt::AlignCenter);
  searchBusy_->hide();
  cardRow->addWidget(searchBusy_);
  body->addLayout(cardRow);

  balanceBox_ = new QFrame(content);
  balanceBox_->setObjectName(QStringLiteral("giftCardBalance"));
  // A theme may leave primaryContainer unset; the primary colour is tinted then.
  const QColor tint = pal.primaryContainer.isValid() ? pal.primaryContainer : pal.primary;
  // The rule selects by object name, so the background stays on the box and does not spread to the
  // labels inside it.
  balanceBox_->setStyleSheet(QStringLiteral("#giftCardBalance { background: %1; border-radius: 8px; }")
                                 .arg(ui::css(ui::withAlpha(tint, 0.3))));
  auto* boxRow = new QHBoxLayout(balanceBox_);
  boxRow->setContentsMargins(12, 10, 12, 10);
  boxRow->addWidget(new QLabel(QStringLiteral("Balance"), balanceBox_), 1);
  balanceValue_ = new QLabel(balanceBox_);
  balanceValue_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(ui::css(pal.primary)));
  boxRow->addWidget(balanceValue_);
  body->addSpacing(10);
  body->addWidget(balanceBox_);
  amountRow_ = new QWidget(content);
  auto* amountLayout = new QVBoxLayout(amountRow_);
  amountLayout->setContentsMargins(0, 6, 0, 0);
  amountLayout->setSpacing(4);
  auto* amountLabel = new QLabel(QStringLiteral("Redeem Amount"), amountRow_);
  ui::setRole(amountLabel, "fieldlabel");
  amountLayout->addWidget(amountLabel);
  auto* amountInner = new QHBoxLayout;
  amountInner->addWidget(new GlyphIcon(QStringLiteral("$"), 16, [](const ui::Palette& p) { return p.onSurfaceVariant; },
                                       amountRow_));
  amountField_ = new QLineEdit(QString::number(amountDue, 'f', 2), amountRow_);
  amountField_->setObjectName(QStringLiteral("giftCardAmount"));
  amountField_->setMinimumHeight(40);
  // A hint to the on-screen keyboard only. Other text can still arrive here, so processPayment()
  // has the amount checked again.
  amountField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amountInner->addWidget(amountField_, 1);
  amountLayout->addLayout(amountInner);
  body->addWidget(amountRow_);
  messageLine_ = new QLabel(content);
  messageLine_->setObjectName(QStringLiteral("giftCardMessage"));
  messageLine_->setWordWrap(true);
  messageLine_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(pal.error)));
  body->addWidget(messageLine_);
  root->addWidget(content);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("giftCardCancel"));
  ui::setRole(cancel_, "text");
  actions->addWidget(cancel_);
  redeem_ = new QPushButton(QStringLiteral("Redeem"), this);
  redeem_->setObjectName(QStringLiteral("giftCardRedeem"));
  ui::setRole(redeem_, "filled");
  redeem_->setMinimumWidth(110);
  actions->addWidget(redeem_);
  root->addLayout(actions);

  // A card found stays the one charged only while its number stands in the field.
  connect(cardField_, &QLineEdit::textEdited, this, [this] { forgetLookup(); });
  // The empty callback is there because nothing follows a search: the coroutine shows its own
  // outcome through refresh().
  connect(search_, &QPushButton::clicked, this, [this] { QCoro::connect(searchCard(), this, [] {}); });
  connect(cardField_, &QLineEdit::returnPressed, this, [this] { QCoro::connect(searchCard(), this, [] {}); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(redeem_, &QPushButton::clicked, this, [this] { QCoro::connect(processPayment(), this, [] {}); });
  // Enter in the card field searches; it must not press Redeem.
  redeem_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  search_->setAutoDefault(false);
  refresh();
  cardField_->setFocus();
}

HandheldGiftCardDialog::~HandheldGiftCardDialog() {
  // A waiter hears the end also when the dialog goes with its page.
  if (!closed_) {
    // done() has set the flag when the dialog closed in the usual way, so listeners do not hear
    // finished twice.
    closed_ = true;
    emit finished(QDialog::Rejected);
  }
}

// Static, with its own guarded pointer, because the dialog can be deleted during the wait. The
// caller keeps ownership: nothing here deletes the dialog. A dialog that was destroyed gives none,
// the same as a cancelled one.
QCoro::Task<std::optional<Json>> HandheldGiftCardDialog::run(HandheldGiftCardDialog* dialog) {
  QPointer<HandheldGiftCardDialog> self(dialog);
  dialog->open();
  dialog->cardField_->setFocus();
  // The dialog's answer is its result_, read below; the finish code adds nothing.
  (void)co_await handheldDialogFinished(dialog);
  if (!self) co_return std::nullopt;
  std::optional<Json> result = self->result_;
  co_return result;
}

QString HandheldGiftCardDialog::balanceText() const { return balanceValue_->text(); }

// Cancel, Escape and closing the window all come through here, so this one check covers them.
void HandheldGiftCardDialog::reject() {
  // The card may be charged by now: the dialog waits for the answer.
  if (redeeming_) return;
  QDialog::reject();
}

void HandheldGiftCardDialog::done(int result) {
  // Set before the base class emits finished, because a listener may delete the dialog at that
  // moment and the destructor reads the flag.
  closed_ = true;
  QDialog::done(result);
}

// Ignores a blank field, a second search while one runs, and any search during a charge. Three
// outcomes follow: usable, inactive and not found.
QCoro::Task<> HandheldGiftCardDialog::searchCard() {
  const QString typed = cardField_->text().trimmed();
  if (typed.isEmpty() || searching_ || redeeming_) co_return;
  QPointer<HandheldGiftCardDialog> self(this);
  searching_ = true;
  message_.reset();
  refresh();
  // A swipe delivers the whole track, so ";6006491234567890=2512101?" becomes "6006491234567890"
  // before the service is asked.
  const QString number = msr_utils::parseMsrCard(typed);
  // Ties the answer to the text it was asked for. If this search takes number 1 and the operator
  // then edits the field, the counter goes to 2 and answer 1 is dropped below.
  const int seq = ++lookupSeq_;
  const Json row = co_await service_.checkBalance(number.toStdString());
  if (!self) co_return;
  if (seq != lookupSeq_) {
    // Only the busy mark is cleared. The edit has already reset the rest in forgetLookup(), and
    // the late answer must not fill it again.
    searching_ = false;
    refresh();
    co_return;
  }
  searching_ = false;
  const bool isRow = row.is_object();
  const double balance = isRow ? safeFloat(row.value("balance", Json(nullptr))) : 0.0;
  // A missing flag counts as false, so an incomplete answer never makes a card usable.
  if (isRow && row.value("found", Json(false)) == Json(true) && row.value("active", Json(false)) == Json(true)) {
    found_ = true;
    active_ = true;
    foundCardNumber_ = number;
    balance_ = balance;
    // Replaces a swiped track with the plain number. setText() does not emit textEdited, so this
    // does not forget the card just found.
    cardField_->setText(number);
    message_.reset();
    // Proposes the most that can be taken: 30 on the card with 45 due gives "30.00", while 80 with
    // 45 due gives "45.00".
    amountField_->setText(QString::number(std::min(balance, due_), 'f', 2));
  } else if (isRow && row.value("found", Json(false)) == Json(true)) {
    found_ = true;
    active_ = false;
    balance_ = balance;
    message_ = QStringLiteral("Gift card is inactive");
  } else {
    found_ = false;
    balance_.reset();
    message_ = QStringLiteral("Gift card not found");
  }
  refresh();
}

QCoro::Task<> HandheldGiftCardDialog::processPayment() {
  // Needs a finished look-up with a balance; a second press during a charge ends here.
  if (!foundCardNumber_ || !balance_ || redeeming_) co_return;
  const handheld_pay::RedeemCheck check = handheld_pay::checkRedeemAmount(amountField_->text(), *balance_, due_);
  if (!check.amount) {
    message_ = check.message;
    refresh();
    co_return;
  }
  QPointer<HandheldGiftCardDialog> self(this);
  // Set before the first wait, so that from here on reject(), a new search and a second press are
  // all refused.
  redeeming_ = true;
  message_.reset();
  refresh();
  // Local copies, because the report after the charge is built from these values even when the
  // dialog no longer exists.
  const QString card = *foundCardNumber_;
  const double balance = *balance_;
  const double amount = *check.amount;
  // The amount goes to the backend as typed; the record shows two decimals.
  GiftCardTxOptions byOrder;
  byOrder.orderId = orderId_;
  // The same reference on every try: a charge whose answer was lost is not taken twice.
  byOrder.refNumber = reference();
  const std::string paymentId = paymentId_;
  // Copied for the same reason: it is called after the answer, before the dialog is known to be
  // alive.
  const std::function<void(Json)> onRedeemed = onRedeemed_;
  // The callback unlocks the dialog and shows the reason. After a refusal this coroutine returns
  // without touching a member.
  const bool allowed = co_await chargeAllowed(beforeCharge_, self.data(), [this](QString why) {
    redeeming_ = false;
    message_ = std::move(why);
    refresh();
  });
  if (!allowed) co_return;
  // The intent is kept before the call, so a stop before the record leaves a trace.
  UnrecordedPayments* box = box_ && recordFor_ ? box_ : nullptr;
  std::string intentKey;
  if (box) {
    // Has the same keys as the map built after a success, so recordFor_ can read either one. The
    // movement's id is not known yet and stays null, and the new balance is worked out: 80 less 10
    // gives 70.
    const Json asked{{"card_number", card.toStdString()}, {"amount", amount},  {"balance", balance},
                     {"new_balance", balance - amount},   {"tx_id", nullptr}, {"payment_id", paymentId}};
    Json intent = UnrecordedPayments::redeemEntry(
        orderId_, -1, recordFor_(asked),
        Json{{"kind", "gift_card"}, {"card_number", card.toStdString()}, {"amount", amount}, {"reference", reference()}});
    // Read before the intent is moved into the box, since settling needs the key later.
    intentKey = intent["key"].get<std::string>();
    const bool kept = co_await box->keepRunning(std::move(intent));
    if (!kept) {
      // A charge with no trace if the station stops is not made.
      if (!self) co_return;
      redeeming_ = false;
      message_ = QString::fromLatin1(CardSale::kNotRecordable);
      refresh();
      co_return;
    }
  }
  // Settling gets true only for an answered refusal. A call without an answer may have charged the
  // card, so it passes false.
  const GiftCardTxResult tx = co_await service_.transact(card.toStdString(), GiftCardTxType::REDEEM, amount, byOrder);
  // Refused: nothing was taken. Otherwise the intent stays until the record replaces it.
  if (box) co_await box->settle(intentKey, tx.answered && !tx.success);
  if (tx.success) {
    // Prefers the balance the service reports and works it out only when none came, as in 100 less
    // 45 gives 55.
    const double newBalance = tx.newBalance.is_number() ? tx.newBalance.get<double>() : balance - amount;
    Json redeemed{{"card_number", card.toStdString()},
                  {"amount", amount},
                  {"balance", balance},
                  {"new_balance", newBalance},
                  {"tx_id", tx.txId},
                  {"payment_id", paymentId}};
    // Comes before the check for the dialog, because a charge must be reported even when the
    // dialog has gone. The check follows the call, as the listener itself might close the dialog.
    if (onRedeemed) onRedeemed(redeemed);
    if (!self) co_return;
    // Stored before accept(), because run() reads it once the dialog has finished.
    result_ = std::move(redeemed);
    redeeming_ = false;
    accept();
    co_return;
  }
  if (!self) co_return;
  // After a failure the dialog stays open with the card still found, so Redeem can be pressed
  // again under the same reference.
  redeeming_ = false;
  message_ = QString::fromStdString(tx.message);
  refresh();
}

// Leaves the searching mark alone: a look-up still under way clears it when its answer arrives,
// and until then a new search is refused.
void HandheldGiftCardDialog::forgetLookup() {
  if (redeeming_) return;
  ++lookupSeq_;
  found_ = false;
  active_ = true;
  foundCardNumber_.reset();
  balance_.reset();
  message_.reset();
  refresh();
}

// Call it after every change of state; it derives visibility, texts and locks from the members and
// keeps nothing of its own.
void HandheldGiftCardDialog::refresh() {
  const bool ready = found_ && active_ && balance_.has_value();
  search_->setVisible(!searching_);
  searchBusy_->setVisible(searching_);
  balanceBox_->setVisible(ready);
  amountRow_->setVisible(ready);
  // Without a balance the old text remains, which does no harm because the box is hidden then.
  if (balance_) balanceValue_->setText(handheldGiftMoney(*balance_));
  messageLine_->setVisible(message_.has_value());
  messageLine_->setText(message_.value_or(QString()));
  redeem_->setVisible(found_ && active_);
  redeem_->setEnabled(!redeeming_);
  redeem_->setText(redeeming_ ? QStringLiteral("…") : QStringLiteral("Redeem"));
  cancel_->setEnabled(!redeeming_);
  cardField_->setReadOnly(redeeming_);
  // Rows appear and disappear above, so the window is fitted to what is left.
  adjustSize();
}

}  // namespace kestrio
