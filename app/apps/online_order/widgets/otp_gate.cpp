/*
 * Leads a guest through three stacked pages: method, contact and code. Clicks and replies change a
 * few state fields, and render() turns those into the visible page, the texts and the enabled
 * buttons, so a handler that changes state has to end in render(). Sending and checking a code are
 * coroutines that share busy_, which lets one request run at a time. A sent code opens the code
 * page and starts the resend cooldown; an accepted one is reported through onVerified_. Code that
 * resumes after a wait checks a QPointer before it touches the gate again.
 */
#include "app/apps/online_order/widgets/otp_gate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/domain/access/phone_number.h"
#include "app/router/detached_task.h"
#include "app/services/otp/one_time_code_client.h"
#include "app/state/store/clock.h"
#include "app/state/store/snack.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// The icon font has no mail icon.
QString otpGateMailGlyph() { return QStringLiteral("✉"); }

// The label has no parent yet; the layout it is added to gives it one, and with that an owner.
// Wrapping lets long texts fit the narrow card.
QLabel* otpGateLabel(const QString& text, const char* role) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  ui::setRole(l, role);
  return l;
}

QPushButton* otpGateButton(const QString& text, const char* role) {
  auto* b = new QPushButton(text);
  ui::setRole(b, role);
  b->setMinimumHeight(44);
  return b;
}

}  // namespace

// Builds all three pages once; later changes only switch between them. The parameters have been
// moved from when the body runs, so the body reads storeName_ and deps_ instead.
OnlineOrderOtpGate::OnlineOrderOtpGate(QString storeName, Verified onVerified, Deps deps, QWidget* parent)
    : QWidget(parent), storeName_(std::move(storeName)), onVerified_(std::move(onVerified)), deps_(std::move(deps)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* holder = new QWidget;
  auto* hh = new QHBoxLayout(holder);
  hh->addStretch();
  auto* card = new QWidget;
  // The card takes the width it gets between 280 and 400, and the stretches on both sides keep it
  // centred in a wider window.
  card->setMaximumWidth(400);
  card->setMinimumWidth(280);
  hh->addWidget(card, 1);
  hh->addStretch();
  scroll->setWidget(holder);

  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(16, 16, 16, 16);
  v->setSpacing(10);
  auto* icon = otpGateLabel(iconGlyph("store"), "heading");
  icon->setAlignment(Qt::AlignCenter);
  auto* title = otpGateLabel(storeName_, "title");
  title->setAlignment(Qt::AlignCenter);
  auto* sub = otpGateLabel(tr("Online Ordering"), "caption");
  sub->setAlignment(Qt::AlignCenter);
  v->addWidget(icon);
  v->addWidget(title);
  v->addWidget(sub);

  // render() picks pages by index, so they must be added in the order method 0, contact 1, code 2.
  stages_ = new QStackedWidget;
  v->addWidget(stages_);
  v->addStretch();

  // Stage 1: the method.
  auto* s1 = new QWidget;
  auto* v1 = new QVBoxLayout(s1);
  v1->setContentsMargins(0, 8, 0, 0);
  auto* hello = otpGateLabel(tr("Verify your identity to get started"), "text");
  hello->setAlignment(Qt::AlignCenter);
  emailButton_ = otpGateButton(otpGateMailGlyph() + "  " + tr("Continue with Email"), "filled");
  phoneButton_ = otpGateButton(iconGlyph("phone") + "  " + tr("Continue with Phone"), "tonal");
  v1->addWidget(hello);
  v1->addWidget(emailButton_);
  v1->addWidget(phoneButton_);
  v1->addStretch();
  stages_->addWidget(s1);
  connect(emailButton_, &QPushButton::clicked, this, [this] { selectMethod(Method::email); });
  connect(phoneButton_, &QPushButton::clicked, this, [this] { selectMethod(Method::phone); });

  // Stage 2: the contact.
  auto* s2 = new QWidget;
  auto* v2 = new QVBoxLayout(s2);
  v2->setContentsMargins(0, 8, 0, 0);
  prompt_ = otpGateLabel({}, "text");
  contact_ = new QLineEdit;
  contact_->setMinimumHeight(40);
  consent_ = new SmsDisclosure(tr("one-time verification codes and order updates"), false, deps_.websiteBase);
  send_ = otpGateButton(tr("Send Code"), "filled");
  back_ = otpGateButton(tr("← Back"), "text");
  v2->addWidget(prompt_);
  v2->addWidget(contact_);
  v2->addWidget(consent_);
  v2->addWidget(send_);
  v2->addWidget(back_, 0, Qt::AlignLeft);
  v2->addStretch();
  stages_->addWidget(s2);
  // smsConsent_ mirrors the box, and render() then enables or disables the send button for the
  // phone method.
  connect(consent_, &SmsDisclosure::changed, this, [this](bool on) {
    smsConsent_ = on;
    render();
  });
  // A click handler cannot wait for a coroutine, so the task is handed to runDetached.
  connect(send_, &QPushButton::clicked, this, [this] { runDetached(sendOtp()); });
  // Enter reaches this handler even while the send button is disabled. Without the check it would
  // send to a phone whose owner has not ticked the consent.
  connect(contact_, &QLineEdit::returnPressed, this, [this] {
    if (send_->isEnabled()) runDetached(sendOtp());
  });
  // Only the method is reset here. The typed contact and the consent are cleared by selectMethod
  // when a method is chosen again.
  connect(back_, &QPushButton::clicked, this, [this] {
    method_ = Method::none;
    render();
  });

  // Stage 3: the code.
  auto* s3 = new QWidget;
  auto* v3 = new QVBoxLayout(s3);
  v3->setContentsMargins(0, 8, 0, 0);
  codePrompt_ = otpGateLabel({}, "text");
  auto* box = new QWidget;
  ui::setRole(box, "banner");
  box->setAttribute(Qt::WA_StyledBackground);
  auto* bh = new QHBoxLayout(box);
  sentTo_ = otpGateLabel({}, "strong");
  change_ = otpGateButton(tr("Change"), "text");
  bh->addWidget(sentTo_, 1);
  bh->addWidget(change_);
  code_ = new QLineEdit;
  code_->setMinimumHeight(40);
  code_->setPlaceholderText(tr("6-digit code"));
  // Letters and dashes are refused as they are typed. The pattern accepts fewer than six digits as
  // well, and QLineEdit signals Enter only for acceptable text, so Enter on an empty or short code
  // still reaches verifyOtp.
  code_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), code_));
  code_->setMaxLength(6);
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  verify_ = otpGateButton(tr("Verify"), "filled");
  resend_ = otpGateButton(tr("Resend Code"), "text");
  v3->addWidget(codePrompt_);
  v3->addWidget(box);
  v3->addWidget(code_);
  v3->addWidget(verify_);
  v3->addWidget(resend_);
  v3->addStretch();
  stages_->addWidget(s3);
  // Goes back to the contact page with the contact still filled in. The cooldown is left running.
  connect(change_, &QPushButton::clicked, this, [this] {
    codeSent_ = false;
    code_->clear();
    render();
  });
  connect(verify_, &QPushButton::clicked, this, [this] { runDetached(verifyOtp()); });
  connect(code_, &QLineEdit::returnPressed, this, [this] {
    if (verify_->isEnabled()) runDetached(verifyOtp());
  });
  connect(resend_, &QPushButton::clicked, this, [this] { runDetached(sendOtp()); });

  // startCooldown uses the timer without a null check, so it is created here, from Qt timers when
  // no factory was given.
  cooldownTimer_ = (deps_.timers ? *deps_.timers : qtTimers()).create();
  render();
}

// Stops the repeating tick before the gate's members go away.
OnlineOrderOtpGate::~OnlineOrderOtpGate() {
  if (cooldownTimer_) cooldownTimer_->cancel();
}

// Sets the focus on the next pass of the event loop. sendOtp asks for it before render() has
// switched the page, so by then the field is on the visible page. The QPointer covers a field
// deleted in between.
void OnlineOrderOtpGate::focusLater(QWidget* field) {
  QPointer<QWidget> f = field;
  QTimer::singleShot(0, this, [f] {
    if (f) f->setFocus();
  });
}

// Starts the chosen method from a clean slate, so an e-mail address is not left in the phone field
// and an earlier consent does not count again. smsConsent_ is reset directly, not left to the
// box's signal.
void OnlineOrderOtpGate::selectMethod(Method method) {
  method_ = method;
  codeSent_ = false;
  smsConsent_ = false;
  contact_->clear();
  code_->clear();
  consent_->setValue(false);
  render();
  focusLater(contact_);
}

void OnlineOrderOtpGate::snack(const QString& text) {
  if (deps_.snacks) deps_.snacks->showSnackBar(SnackBar{text, {}, 2000});
}

// Cancelling first makes a second send restart the one countdown at 30. The timer repeats each
// second: 29 ticks bring it from 30 to 1, and the thirtieth stops it and sets 0, which frees the
// resend button.
void OnlineOrderOtpGate::startCooldown() {
  cooldownTimer_->cancel();
  cooldown_ = 30;
  QPointer<OnlineOrderOtpGate> self = this;
  cooldownTimer_->start(std::chrono::seconds(1), true, [self] {
    // A tick that comes after the gate is gone does nothing.
    if (!self) return;
    if (self->cooldown_ > 1) {
      --self->cooldown_;
    } else {
      self->cooldownTimer_->cancel();
      self->cooldown_ = 0;
    }
    self->render();
  });
}

QString OnlineOrderOtpGate::guestPhoneNumber(const QString& typed) { return internationalPhoneNumber(typed); }

// Serves the send button, Enter and the resend button alike. The method and the contact are read
// before the wait, so the reply's message fits the request that was made.
QCoro::Task<> OnlineOrderOtpGate::sendOtp() {
  const bool email = method_ == Method::email;
  const QString typed = contact_->text().trimmed();
  const QString contact = email ? typed : guestPhoneNumber(typed);
  if (contact.isEmpty()) {
    snack(email ? tr("Enter your email") : tr("Enter your phone number"));
    co_return;
  }
  // Nothing suspends between this check and setting busy_, so a second click cannot start a second
  // request.
  if (busy_ || !deps_.codes) co_return;
  QPointer<OnlineOrderOtpGate> self = this;
  busy_ = true;
  render();
  OneTimeCodeClient* codes = deps_.codes;
  // One named task: a co_await on a conditional of two tasks misbehaves under GCC 12.
  QCoro::Task<OtpReply> request = email ? codes->sendEmailCode(contact) : codes->sendSmsCode(contact);
  const OtpReply reply = co_await std::move(request);
  // The gate may have been destroyed during the wait, so no member is used before this check.
  if (!self) co_return;
  // Cleared on success and failure alike; otherwise the send, verify and resend buttons would stay
  // disabled.
  busy_ = false;
  if (reply.ok()) {
    codeSent_ = true;
    startCooldown();
    snack(email ? tr("Code sent. Check your email.") : tr("Code sent. Check your messages."));
    focusLater(code_);
  } else {
    // A failure leaves codeSent_ and the cooldown as they were, so a failed first send stays on
    // the contact page and a failed resend on the code page.
    snack(reply.message);
  }
  render();
}

// Any code that is not empty goes to the client, even one shorter than six digits; the client's
// reply decides.
QCoro::Task<> OnlineOrderOtpGate::verifyOtp() {
  const QString code = code_->text().trimmed();
  if (code.isEmpty()) {
    snack(tr("Enter the 6-digit code"));
    co_return;
  }
  if (busy_ || !deps_.codes) co_return;
  const bool email = method_ == Method::email;
  // The contact is worked out the same way as in sendOtp, so the code is checked against the same
  // address or number it was sent to.
  const QString typed = contact_->text().trimmed();
  const QString contact = email ? typed : guestPhoneNumber(typed);
  QPointer<OnlineOrderOtpGate> self = this;
  busy_ = true;
  render();
  OneTimeCodeClient* codes = deps_.codes;
  QCoro::Task<OtpReply> request = email ? codes->verifyEmailCode(contact, code) : codes->verifySmsCode(contact, code);
  const OtpReply reply = co_await std::move(request);
  if (!self) co_return;
  busy_ = false;
  render();
  if (!reply.ok()) {
    snack(reply.message);
    co_return;
  }
  // A gate hidden during the wait reports nothing. The callback is the last step, after busy_ is
  // cleared and the page drawn, so no member is used once it has run.
  if (isVisible() && onVerified_) onVerified_(contact, email ? std::optional<QString>(contact) : std::nullopt);
}

// Derives the whole display from the state fields and changes none of them, so it can be called at
// any time and as often as needed.
void OnlineOrderOtpGate::render() {
  const bool email = method_ == Method::email;
  // Having no method wins over codeSent_, so Back leads to the first page.
  stages_->setCurrentIndex(method_ == Method::none ? 0 : codeSent_ ? 2 : 1);
  prompt_->setText(email ? tr("Enter your email to get started") : tr("Enter your phone number to get started"));
  contact_->setPlaceholderText(email ? QStringLiteral("you@example.com") : QStringLiteral("+1 (555) 123-4567"));
  contact_->setInputMethodHints(email ? Qt::ImhEmailCharactersOnly : Qt::ImhDialableCharactersOnly);
  consent_->setVisible(method_ == Method::phone);
  send_->setText(busy_ ? tr("Sending...") : tr("Send Code"));
  // Only the phone method needs the consent. The cooldown plays no part here, so after Change a
  // corrected contact can be sent to at once.
  send_->setEnabled(!busy_ && (method_ != Method::phone || smsConsent_));
  codePrompt_->setText(tr("Enter the verification code sent to your %1").arg(email ? tr("email") : tr("phone")));
  sentTo_->setText((email ? otpGateMailGlyph() : iconGlyph("phone")) + "  " + contact_->text().trimmed());
  verify_->setText(busy_ ? tr("Verifying...") : tr("Verify"));
  verify_->setEnabled(!busy_);
  resend_->setText(cooldown_ > 0 ? tr("Resend in %1 s").arg(cooldown_) : tr("Resend Code"));
  // Resending waits for both the countdown and any request under way, a check of a code included.
  resend_->setEnabled(cooldown_ <= 0 && !busy_);
}

}  // namespace kestrio
