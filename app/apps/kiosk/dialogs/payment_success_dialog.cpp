/*
 * Shows a guest that the payment went through, with the amounts paid, and can send a receipt by
 * email or text message. The receipt part is a small state machine: mode_ says which step is on
 * screen, and a change of step sets the mode, rebuilds the section and refreshes the bottom
 * button. Outside the handheld copy a 15-second countdown closes the dialog; it stands still while
 * the guest types or a receipt is on its way, and starts afresh after going back or a successful
 * send. The handheld copy has no countdown and closes after a confirmation.
 */
#include "app/apps/kiosk/dialogs/payment_success_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kiosk/dialogs/guest_tip_rules.h"
#include "app/router/detached_task.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Plain text is forced because some labels carry text from elsewhere, such as a send error, and Qt
// would otherwise read markup in it.
QLabel* successDialogLabel(const QString& text, const char* role = nullptr, bool centred = true) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  if (centred) label->setAlignment(Qt::AlignCenter);
  return label;
}

// The label takes the spare width and wraps, so the amount keeps to the right edge. The name goes
// on the amount's label, by which it can be found later.
QWidget* successDialogRow(const QString& label, const QString& amount, const char* role, const QString& name) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(successDialogLabel(label, role, false), 1);
  auto* value = successDialogLabel(amount, role, false);
  value->setObjectName(name);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(value);
  return row;
}

}  // namespace

const QStringList& PaymentSuccessDialog::domainChips() {
  static const QStringList chips = {QStringLiteral("@gmail.com"), QStringLiteral("@yahoo.com"),
                                    QStringLiteral("@outlook.com"), QStringLiteral("@icloud.com")};
  return chips;
}

// The timer source serves both the frame and this dialog's own countdown_. The frame's 60-second
// countdown is not started here; secondsLeft_ in this class counts the 15 seconds.
PaymentSuccessDialog::PaymentSuccessDialog(QWidget* over, SuccessDialogCopy copy, PaymentSuccessInputs in,
                                           l10n::AppLocalizations texts, ReceiptSender send, SuccessConfirm confirm,
                                           TimerFactory* timers)
    : GuestDialogFrame(over, copy == SuccessDialogCopy::kiosk ? 600 : copy == SuccessDialogCopy::tableside ? 480 : 4000,
                       timers),
      copy_(copy),
      in_(std::move(in)),
      texts_(std::move(texts)),
      send_(std::move(send)),
      confirm_(std::move(confirm)),
      countdown_((timers ? *timers : qtTimers()).create()) {
  setObjectName(QStringLiteral("paymentSuccessDialog"));
  const bool kiosk = copy_ == SuccessDialogCopy::kiosk;
  const QString primary = ui::css(ui::paletteOf(over).primary);
  auto* layout = new QVBoxLayout(card());
  layout->setSpacing(12);
  auto* icon = successDialogLabel(QStringLiteral("✔"));
  icon->setObjectName(QStringLiteral("successIcon"));
  const int iconSize = kiosk ? 100 : 56;
  icon->setFixedHeight(iconSize);
  // The glyph gets two thirds of the box height, in whole pixels: 66 for 100 and 37 for 56.
  icon->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(primary).arg(iconSize * 2 / 3));
  layout->addWidget(icon);
  layout->addWidget(successDialogLabel(texts_.text(QStringLiteral("payment_successful")), "title"));
  layout->addWidget(successDialogLabel(
      texts_.text(copy_ == SuccessDialogCopy::handheld ? QStringLiteral("thank_you") : QStringLiteral("thank_you_purchase"))));

  auto* summary = new QWidget;
  summary->setObjectName(QStringLiteral("successSummary"));
  summary->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one widget; a bare border rule would also frame the labels inside it.
  summary->setStyleSheet(QStringLiteral("#successSummary { border: 1px solid palette(mid); border-radius: 12px; }"));
  auto* rows = new QVBoxLayout(summary);
  rows->setContentsMargins(16, 12, 16, 12);
  // What was paid before the tip is the order's total, tax and fees in: no subtotal.
  // Without a tip it is the total itself, shown once.
  if (in_.tipAmount > 0) {
    rows->addWidget(successDialogRow(texts_.text(QStringLiteral("order_total")), guest_tip::moneyShown(in_.paidAmount),
                                     nullptr, QStringLiteral("successOrderTotal")));
    auto* tip = successDialogRow(texts_.text(QStringLiteral("tip")), guest_tip::moneyShown(in_.tipAmount), nullptr,
                                 QStringLiteral("successTip"));
    // Set on the row, so that the label and the amount both take the colour.
    tip->setStyleSheet(QStringLiteral("color: %1;").arg(primary));
    rows->addWidget(tip);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    rows->addWidget(line);
  }
  rows->addWidget(successDialogRow(texts_.text(QStringLiteral("total")),
                                   guest_tip::moneyShown(in_.paidAmount + in_.tipAmount), "bignumber",
                                   QStringLiteral("successTotal")));
  summary->findChild<QLabel*>(QStringLiteral("successTotal"))
      ->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(primary));
  layout->addWidget(summary);

  if (!in_.cardLast4.isEmpty()) {
    auto* cardLine = successDialogLabel(in_.cardLabel.value_or(QStringLiteral("Card")) + QStringLiteral(" •••• ") +
                                        in_.cardLast4);
    cardLine->setObjectName(QStringLiteral("successCard"));
    layout->addWidget(cardLine);
  }

  // Made once and moved in and out of the receipt section, so the typed contact survives a
  // rebuild, for instance after a failed send.
  contact_ = new QLineEdit(card());
  contact_->setObjectName(QStringLiteral("successContact"));
  contact_->hide();
  QObject::connect(contact_, &QLineEdit::returnPressed, this, [this] {
    // Enter works as the Send button, and only in the two steps that ask for a contact.
    if (mode_ == ReceiptMode::email || mode_ == ReceiptMode::sms)
      runDetached(_sendReceipt(mode_ == ReceiptMode::email));
  });
  // With neither way offered section_ stays null, and the code that builds or reads the section
  // returns early on that.
  if (in_.offerEmail || in_.offerText) {
    section_ = new QWidget;
    section_->setObjectName(QStringLiteral("successReceipt"));
    sectionLayout_ = new QVBoxLayout(section_);
    sectionLayout_->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(section_);
  }

  bottom_ = new QPushButton;
  bottom_->setObjectName(QStringLiteral("successBottom"));
  ui::setRole(bottom_, "filled");
  if (kiosk) bottom_->setFixedHeight(72);
  else bottom_->setMinimumHeight(48);
  QObject::connect(bottom_, &QPushButton::clicked, this, [this] { pressBottom(); });
  layout->addWidget(bottom_);

  _buildReceiptSection();
  // The handheld copy waits for its button, however long that takes.
  if (copy_ != SuccessDialogCopy::handheld) {
    secondsLeft_ = 15;
    _startTimer();
  }
  // Comes after the timer start, because the text includes the seconds only once countdownOn_ is
  // set.
  refreshButton();
}

PaymentSuccessDialog::~PaymentSuccessDialog() {
  *alive_ = false;
  // The tick calls into this object, so it must not fire once the dialog is gone.
  countdown_->cancel();
}

// The success dialog asks nothing: its button only closes it, so its answer carries nothing.
QCoro::Task<> PaymentSuccessDialog::run(PaymentSuccessDialog* dialog) { (void)co_await OrderDialogFrame::run(dialog); }

bool PaymentSuccessDialog::counting() const { return countdownOn_; }

// The handheld texts carry no seconds. Elsewhere the sent step shows them with its closing word,
// and the other steps show them only while the countdown runs, so a paused dialog has a plain
// button.
QString PaymentSuccessDialog::buttonText() const {
  const QString seconds = QString::number(secondsLeft_);
  if (copy_ == SuccessDialogCopy::handheld)
    return texts_.text(mode_ == ReceiptMode::sent ? QStringLiteral("done") : QStringLiteral("no_thanks"));
  if (mode_ == ReceiptMode::sent) return texts_.done_countdown(seconds);
  return countdownOn_ ? texts_.no_thanks_countdown(seconds) : texts_.text(QStringLiteral("no_thanks"));
}

// One line for each label of the current step; button texts and the contact field are not part of
// it. Empty when no receipt is offered.
QString PaymentSuccessDialog::sectionText() const {
  if (!section_) return {};
  QStringList parts;
  for (auto* label : section_->findChildren<QLabel*>())
    // Labels taken out were hidden on the way; new ones show with the next turn of the loop.
    if (!(label->testAttribute(Qt::WA_WState_ExplicitShowHide) && label->isHidden())) parts << label->text();
  return parts.join(QLatin1Char('\n'));
}

void PaymentSuccessDialog::refreshButton() { bottom_->setText(buttonText()); }

// Leaves secondsLeft_ alone, so callers set it first. The cancel stops an earlier run before a new
// one begins, and on the handheld the call does nothing, which lets the shared steps call it
// freely.
void PaymentSuccessDialog::_startTimer() {
  if (copy_ == SuccessDialogCopy::handheld) return;
  countdown_->cancel();
  countdownOn_ = true;
  countdown_->start(std::chrono::seconds(1), true, [this] { tick(); });
}

// Keeps secondsLeft_ as it is; callers that start again set 15 themselves. The button changes its
// text at the next refreshButton.
void PaymentSuccessDialog::_pauseTimer() {
  countdown_->cancel();
  countdownOn_ = false;
}

void PaymentSuccessDialog::tick() {
  // Seconds in which the dialog is hidden do not count, so it cannot close itself unseen.
  if (!isVisible()) return;
  --secondsLeft_;
  refreshButton();
  if (secondsLeft_ <= 0) {
    // Stopped before closing, so that no further tick can call finish again.
    _pauseTimer();
    finish();
  }
}

void PaymentSuccessDialog::chooseEmail() {
  // Ignored unless the guest is at the choice, so a late second click cannot restart the entry or
  // disturb a send.
  if (mode_ != ReceiptMode::choose || !in_.offerEmail) return;
  // No time limit while the guest types an address; the countdown returns with back or a
  // successful send.
  _pauseTimer();
  mode_ = ReceiptMode::email;
  _buildReceiptSection();
  refreshButton();
}

void PaymentSuccessDialog::chooseText() {
  if (mode_ != ReceiptMode::choose || !in_.offerText) return;
  _pauseTimer();
  mode_ = ReceiptMode::sms;
  _buildReceiptSection();
  refreshButton();
}

// Drops the typed contact and the last error, so the other way of sending starts with an empty
// field, and gives the guest a full 15 seconds again.
void PaymentSuccessDialog::back() {
  mode_ = ReceiptMode::choose;
  contact_->clear();
  sendError_.reset();
  secondsLeft_ = 15;
  _buildReceiptSection();
  _startTimer();
  refreshButton();
}

void PaymentSuccessDialog::tapChip(int index) {
  if (index < 0 || index >= domainChips().size()) return;
  QString text = contact_->text().trimmed();
  const int at = text.indexOf(QLatin1Char('@'));
  // Cutting at the first @ lets a chip replace a domain: "guest@ya" becomes "guest" before the new
  // one is added, where plain appending would leave two @ signs. In an empty field the domain
  // stands alone.
  if (at >= 0) text = text.left(at);
  contact_->setText(text + domainChips()[index]);
  contact_->setCursorPosition(static_cast<int>(contact_->text().size()));
}

QCoro::Task<> PaymentSuccessDialog::_sendReceipt(bool isEmail) {
  QString contact = contact_->text().trimmed();
  // Without a contact, an order snapshot or a sender nothing happens: the step stays as it is and
  // no error is shown.
  if (contact.isEmpty() || !in_.orderSnapshot || !send_) co_return;
  // A number goes out, and reads back in the field, in the app's form of a phone.
  if (!isEmail) {
    contact = formatPhoneNumber(contact);
    contact_->setText(contact);
  }
  // Taken before the wait, because the dialog may be deleted while this coroutine is suspended;
  // the weak pointer is what can still be asked afterwards.
  std::weak_ptr<bool> alive = alive_;
  _pauseTimer();
  // Set before the send begins, so that Enter is ignored meanwhile, and the rebuild takes the Send
  // button away.
  mode_ = ReceiptMode::sending;
  sendError_.reset();
  _buildReceiptSection();
  refreshButton();
  std::optional<QString> error;
  try {
    // An empty result means success; a text is the error to show.
    error = co_await send_(isEmail, contact, *in_.orderSnapshot);
  } catch (const std::exception& e) {
    // A thrown error takes the same path as a returned one; otherwise the dialog would stay at the
    // sending step.
    error = QString::fromUtf8(e.what());
  }
  // A closed dialog drops the outcome; the delivery itself went on.
  if (alive.expired() || !isVisible()) co_return;
  if (!error) {
    mode_ = ReceiptMode::sent;
    secondsLeft_ = 15;
    _buildReceiptSection();
    _startTimer();
  } else {
    // Back to the same entry step with the contact still in the field, so the guest can correct it
    // and send again. The countdown stays paused.
    mode_ = isEmail ? ReceiptMode::email : ReceiptMode::sms;
    sendError_ = *error;
    _buildReceiptSection();
  }
  refreshButton();
}

// On the kiosk and at the table the press closes at once, even during a send. The handheld asks
// first and stays open when the answer is no; with no confirm function its button does nothing.
void PaymentSuccessDialog::pressBottom() {
  if (copy_ != SuccessDialogCopy::handheld) {
    _pauseTimer();
    finish();
    return;
  }
  if (!confirm_) return;
  std::weak_ptr<bool> alive = alive_;
  // The lambda captures nothing and gets its data as parameters, which are kept in the coroutine's
  // frame. Captures would live in the lambda object, which is gone once this statement ends, while
  // the confirmation is still open.
  runDetached([](PaymentSuccessDialog* self, std::weak_ptr<bool> alive, SuccessConfirm confirm) -> QCoro::Task<> {
    const bool confirmed = co_await confirm(self);
    // The order matters: self may be touched only after alive shows that the dialog still exists.
    if (confirmed && !alive.expired() && self->isVisible()) self->finish();
  }(this, alive, confirm_));
}

// Empties the section and fills it for the current mode. It runs at each change of step, and from
// the constructor, where the dialog is not yet visible and the placing at the end is left out.
void PaymentSuccessDialog::_buildReceiptSection() {
  if (!section_) return;
  contact_->hide();
  // Moved out of the section before the clearing, which disposes of the other widgets there.
  contact_->setParent(card());
  while (QLayoutItem* item = sectionLayout_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != contact_) {
      // Hidden at once since deletion comes later; until then the old widgets would show among the
      // new ones.
      w->hide();
      // The rebuild often runs inside a click of one of these very buttons, so deleting it
      // directly would destroy the sender in the middle of its signal.
      w->deleteLater();
    }
    else if (QLayout* l = item->layout()) {
      // Deleting a layout does not delete the widgets in it, so those in a nested row are removed
      // one by one. This goes one level deep, which is as far as the rows built below nest.
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (inner->widget() && inner->widget() != contact_) {
          inner->widget()->hide();
          inner->widget()->deleteLater();
        }
        delete inner;
      }
    }
    delete item;
  }
  switch (mode_) {
    case ReceiptMode::choose: {
      sectionLayout_->addWidget(successDialogLabel(texts_.text(QStringLiteral("need_receipt"))));
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      if (in_.offerEmail) {
        auto* email = new QPushButton(QStringLiteral("✉  ") + texts_.text(QStringLiteral("email_label")));
        email->setObjectName(QStringLiteral("successEmail"));
        ui::setRole(email, "outlined");
        email->setMinimumHeight(48);
        QObject::connect(email, &QPushButton::clicked, this, [this] { chooseEmail(); });
        row->addWidget(email, 1);
      }
      if (in_.offerText) {
        auto* text = new QPushButton(QStringLiteral("💬  ") + texts_.text(QStringLiteral("text_label")));
        text->setObjectName(QStringLiteral("successText"));
        ui::setRole(text, "outlined");
        text->setMinimumHeight(48);
        QObject::connect(text, &QPushButton::clicked, this, [this] { chooseText(); });
        row->addWidget(text, 1);
      }
      sectionLayout_->addLayout(row);
      break;
    }
    case ReceiptMode::email:
    case ReceiptMode::sms: {
      const bool email = mode_ == ReceiptMode::email;
      contact_->setPlaceholderText(texts_.text(email ? QStringLiteral("enter_email") : QStringLiteral("enter_phone")));
      contact_->setInputMethodHints(email ? Qt::ImhEmailCharactersOnly : Qt::ImhDialableCharactersOnly);
      contact_->setMinimumHeight(48);
      sectionLayout_->addWidget(contact_);
      // It was hidden explicitly above, and adding it to a layout does not undo that.
      contact_->show();
      contact_->setFocus();
      if (sendError_) {
        auto* error = successDialogLabel(*sendError_, nullptr, false);
        error->setObjectName(QStringLiteral("successError"));
        error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
        sectionLayout_->addWidget(error);
      }
      if (email) {
        auto* chips = new QHBoxLayout;
        for (int i = 0; i < domainChips().size(); ++i) {
          auto* chip = new QPushButton(domainChips()[i]);
          chip->setObjectName(QStringLiteral("successChip"));
          ui::setRole(chip, "tonal");
          QObject::connect(chip, &QPushButton::clicked, this, [this, i] { tapChip(i); });
          chips->addWidget(chip);
        }
        sectionLayout_->addLayout(chips);
      }
      auto* actions = new QHBoxLayout;
      auto* backButton = new QPushButton(texts_.text(QStringLiteral("back_arrow")));
      backButton->setObjectName(QStringLiteral("successBack"));
      ui::setRole(backButton, "text");
      QObject::connect(backButton, &QPushButton::clicked, this, [this] { back(); });
      actions->addWidget(backButton);
      actions->addStretch(1);
      auto* sendButton = new QPushButton(texts_.text(QStringLiteral("send_label")));
      sendButton->setObjectName(QStringLiteral("successSend"));
      ui::setRole(sendButton, "filled");
      QObject::connect(sendButton, &QPushButton::clicked, this,
                       [this, email] { runDetached(_sendReceipt(email)); });
      actions->addWidget(sendButton);
      sectionLayout_->addLayout(actions);
      break;
    }
    case ReceiptMode::sending:
      sectionLayout_->addWidget(successDialogLabel(QStringLiteral("⏳ ") + texts_.text(QStringLiteral("sending_receipt"))));
      break;
    case ReceiptMode::sent: {
      auto* sent = successDialogLabel(QStringLiteral("✔ ") + texts_.text(QStringLiteral("receipt_sent")));
      sent->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(ui::paletteOf(this).primary)));
      sectionLayout_->addWidget(sent);
      break;
    }
  }
  // The card takes the section's new height, so the button under it is never cut: now,
  // and once the new rows have shown.
  if (!isVisible()) return;
  placeCard();
  QTimer::singleShot(0, this, [self = QPointer<PaymentSuccessDialog>(this)] {
    if (self && self->isVisible()) self->placeCard();
  });
}

// Completes when the dialog has closed, whether by its button or by the countdown.
QCoro::Task<> showPaymentSuccessDialog(QWidget* over, SuccessDialogCopy copy, PaymentSuccessInputs in,
                                       l10n::AppLocalizations texts, ReceiptSender send, SuccessConfirm confirm,
                                       TimerFactory* timers) {
  auto* dialog = new PaymentSuccessDialog(over, copy, std::move(in), std::move(texts), std::move(send),
                                          std::move(confirm), timers);
  co_await PaymentSuccessDialog::run(dialog);
}

}  // namespace kestrio
