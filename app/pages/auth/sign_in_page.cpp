/*
 * Builds the sign-in card and runs its two channels, SMS and e-mail, through the same steps: ask
 * for a code, show the code row, check the code, go to the landing page. Button clicks start
 * detached coroutines; sendCode() and signIn() wait for the service and report failures in the
 * snack. What is visible and enabled is derived in refresh() from the view, the busy flag, the SMS
 * consent and each channel's sent flag and cooldown, so a change to any of these must be followed
 * by a refresh. The busy flag covers both channels, so the buttons start one request at a time.
 */
#include "app/pages/auth/sign_in_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/auth/account_logo.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/auth/resend_cooldown.h"
#include "app/shell/window_drag_area.h"
#include "app/platform/preferences.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/widgets/sms_disclosure.h"

namespace kestrio {
namespace {

const QString kProductWebsite = QStringLiteral("https://kestrio.app");

// The page keeps indigo as its accent whatever the theme.
const char* kCardStyle = R"(
QFrame#signInCard { background: palette(base); border: 1px solid rgba(63, 81, 181, 0.5); border-radius: 12px; }
QLabel#signInTitle { color: #3F51B5; font-size: 24px; font-weight: 600; }
QPushButton[accent="filled"] { background: #3F51B5; color: white; border: none; border-radius: 20px;
  padding: 10px 16px; font-weight: 600; }
QPushButton[accent="filled"]:disabled { background: rgba(63, 81, 181, 0.35); color: rgba(255, 255, 255, 0.8); }
QPushButton[accent="outlined"] { background: transparent; color: #3F51B5; border: 1px solid #3F51B5;
  border-radius: 20px; padding: 10px 16px; }
QPushButton[accent="outlined"]:disabled { color: rgba(63, 81, 181, 0.45); border-color: rgba(63, 81, 181, 0.3); }
QPushButton[accent="text"] { background: transparent; color: #3F51B5; border: none; padding: 8px; }
QPushButton[accent="text"]:disabled { color: rgba(63, 81, 181, 0.45); }
QLineEdit { padding: 10px; border: 1px solid rgba(0, 0, 0, 0.3); border-radius: 6px; font-size: 15px; }
QLineEdit:focus { border: 2px solid #3F51B5; }
QProgressBar { border: none; background: rgba(63, 81, 181, 0.2); }
QProgressBar::chunk { background: #3F51B5; }
)";

// The accent text must match one of the selectors in kCardStyle (filled, outlined or text); any
// other value leaves the button with the default look. The object name is how the tests find it.
QPushButton* accentButton(const QString& text, const char* accent, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setProperty("accent", QLatin1String(accent));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The label is kept as the accessible name, from which addLabelled() later makes the visible
// caption. The input hints steer an on-screen keyboard and do not reject characters, so the text
// still has to be trimmed and checked for blank.
QLineEdit* field(const QString& label, const QString& hint, Qt::InputMethodHints hints, const char* name,
                 QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(label);
  edit->setInputMethodHints(hints);
  return edit;
}

// The field under its label, as one item of the column.
void addLabelled(QVBoxLayout* column, QLineEdit* edit) {
  auto* box = new QVBoxLayout;
  box->setSpacing(4);
  auto* caption = new QLabel(edit->accessibleName(), edit->parentWidget());
  caption->setStyleSheet(QStringLiteral("color: #3F51B5; font-size: 12px;"));
  box->addWidget(caption);
  box->addWidget(edit);
  column->addLayout(box);
}

// A view's column of items: no margins, 12 px apart.
QVBoxLayout* itemColumn(QWidget* widget) {
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

QString resendText(int secondsLeft) {
  return secondsLeft > 0 ? QStringLiteral("Resend (%1s)").arg(secondsLeft) : QStringLiteral("Resend");
}

}  // namespace

// The card is built before restoreSaved() and refresh(), as both use its widgets, and
// restoreSaved() comes before refresh() because it chooses the view to show. The cooldowns are
// children of the page and go with it.
SignInPage::SignInPage(OtpSignIn& auth, Preferences& preferences, Router& router, TimerFactory& timers, QWidget* parent)
    : QWidget(parent),
      auth_(auth),
      preferences_(preferences),
      router_(router),
      sms_{.cooldown = new ResendCooldown(timers, this)},
      email_{.cooldown = new ResendCooldown(timers, this)} {
  setObjectName(QStringLiteral("SignInPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new AppBar(QString(), false, this);
  bar->showBackButton();
  if (auto* back = bar->findChild<QToolButton*>(QStringLiteral("appBarBack"))) {
    back->setToolTip(QStringLiteral("Back to login options"));
  }
  connect(bar, &AppBar::backRequested, this, [this] { router_.go(QStringLiteral("/landing")); });
  makeWindowDragArea(bar);
  layout->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget(scroll);
  auto* centre = new QVBoxLayout(holder);
  centre->setContentsMargins(0, 24, 0, 24);
  centre->addStretch();
  centre->addWidget(buildCard(), 0, Qt::AlignHCenter);
  centre->addStretch();
  scroll->setWidget(holder);
  layout->addWidget(scroll, 1);

  connect(sms_.cooldown, &ResendCooldown::changed, this, &SignInPage::refresh);
  connect(email_.cooldown, &ResendCooldown::changed, this, &SignInPage::refresh);
  restoreSaved();
  refresh();
}

SignInPage::~SignInPage() = default;

QWidget* SignInPage::buildCard() {
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("signInCard"));
  card_->setStyleSheet(QString::fromLatin1(kCardStyle));
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(24, 24, 24, 0);
  column->setSpacing(14);

  auto* title = new QLabel(QStringLiteral("Sign In"), card_);
  title->setObjectName(QStringLiteral("signInTitle"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* logo = new QLabel(card_);
  logo->setPixmap(accountLogo(100));
  logo->setAlignment(Qt::AlignCenter);
  column->addWidget(logo);

  phoneView_ = buildPhoneView();
  emailView_ = buildEmailView();
  column->addWidget(phoneView_);
  column->addWidget(emailView_);

  remember_ = new QCheckBox(card_);
  remember_->setObjectName(QStringLiteral("rememberSwitch"));
  remember_->setChecked(true);
  column->addWidget(remember_);

  switchView_ = accentButton(QString(), "text", "switchViewButton", card_);
  connect(switchView_, &QPushButton::clicked, this, &SignInPage::switchView);
  column->addWidget(switchView_, 0, Qt::AlignHCenter);

  busyBar_ = new QProgressBar(card_);
  busyBar_->setObjectName(QStringLiteral("busyBar"));
  // A range of 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
  busyBar_->setRange(0, 0);
  busyBar_->setTextVisible(false);
  busyBar_->setFixedHeight(2);
  column->addSpacing(10);
  column->addWidget(busyBar_);
  // Holds the bar's place while it is hidden, so the card does not jump.
  auto policy = busyBar_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  busyBar_->setSizePolicy(policy);
  return card_;
}

QWidget* SignInPage::buildPhoneView() {
  auto* view = new QWidget(card_);
  auto* column = itemColumn(view);
  sms_.address = field(QStringLiteral("Phone number"), QStringLiteral("+1 555 123 4567"), Qt::ImhDialableCharactersOnly,
                       "phoneField", view);
  addLabelled(column, sms_.address);

  sms_.send = accentButton(QStringLiteral("Text me a code"), "filled", "sendSmsButton", view);
  connect(sms_.send, &QPushButton::clicked, this, [this] { runDetached(sendSmsCode()); });
  column->addWidget(sms_.send);
  smsDisclosure_ = new SmsDisclosure(QStringLiteral("one-time verification codes"), smsConsent_, kProductWebsite, view);
  connect(smsDisclosure_, &SmsDisclosure::changed, this, [this](bool value) {
    smsConsent_ = value;
    smsDisclosure_->setValue(value);
    refresh();
  });
  column->addWidget(smsDisclosure_);
  column->addWidget(buildCodeRow(sms_, "smsCodeField", "verifySmsButton", "resendSmsButton", &SignInPage::verifySmsCode,
                                 &SignInPage::sendSmsCode, view));
  return view;
}

QWidget* SignInPage::buildEmailView() {
  auto* view = new QWidget(card_);
  auto* column = itemColumn(view);
  email_.address =
      field(QStringLiteral("Email"), QStringLiteral("you@example.com"),
            Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase, "emailField", view);
  connect(email_.address, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  addLabelled(column, email_.address);

  email_.send = accentButton(QStringLiteral("Email me a code"), "filled", "sendEmailButton", view);
  connect(email_.send, &QPushButton::clicked, this, [this] { runDetached(sendEmailCode()); });
  column->addWidget(email_.send);
  column->addWidget(buildCodeRow(email_, "emailCodeField", "verifyEmailButton", "resendEmailButton",
                                 &SignInPage::verifyEmailCode, &SignInPage::sendEmailCode, view));
  return view;
}

// The code field with its "Verify" and "Resend" buttons, shown once a code is sent.
QWidget* SignInPage::buildCodeRow(Channel& channel, const char* codeName, const char* verifyName,
                                  const char* resendName, Action verify, Action resend, QWidget* view) {
  channel.codeRow = new QWidget(view);
  auto* codeColumn = itemColumn(channel.codeRow);
  channel.code =
      field(QStringLiteral("6-digit code"), QStringLiteral("123456"), Qt::ImhDigitsOnly, codeName, channel.codeRow);
  addLabelled(codeColumn, channel.code);
  auto* buttons = new QHBoxLayout;
  channel.verify = accentButton(QStringLiteral("Verify && continue"), "filled", verifyName, channel.codeRow);
  channel.resend = accentButton(QStringLiteral("Resend"), "outlined", resendName, channel.codeRow);
  connect(channel.verify, &QPushButton::clicked, this, [this, verify] { runDetached((this->*verify)()); });
  // Enter in the code field verifies, as the button does (and not while it is disabled).
  connect(channel.code, &QLineEdit::returnPressed, channel.verify, [button = channel.verify] {
    if (button->isEnabled()) button->click();
  });
  // Resend runs the same coroutine as the first send, so it reads the address field afresh and
  // goes to an address edited since.
  connect(channel.resend, &QPushButton::clicked, this, [this, resend] { runDetached((this->*resend)()); });
  buttons->addWidget(channel.verify, 1);
  buttons->addWidget(channel.resend);
  codeColumn->addLayout(buttons);
  return channel.codeRow;
}

void SignInPage::restoreSaved() {
  const QString phone = preferences_.getString(kSavedPhoneKey).value_or(QString());
  const QString email = preferences_.getString(kSavedEmailKey).value_or(QString());
  if (!phone.isEmpty()) {
    sms_.address->setText(phone);
    view_ = AuthView::phone;
  } else if (!email.isEmpty()) {
    email_.address->setText(email);
    view_ = AuthView::email;
  }
}

// Reads state and writes widgets without changing any state, so it can run at any time after the
// card is built. Both channels are refreshed whichever view is shown.
void SignInPage::refresh() {
  const bool phone = view_ == AuthView::phone;
  phoneView_->setVisible(phone);
  emailView_->setVisible(!phone);

  // Consent gates the first SMS send and not the resend; the disclosure leaves with the send
  // button once a code is sent.
  refreshChannel(sms_, smsConsent_);
  smsDisclosure_->setVisible(!sms_.sent);
  refreshChannel(email_, true);

  remember_->setText(phone ? QStringLiteral("Remember phone number") : QStringLiteral("Remember email"));
  switchView_->setText(phone ? QStringLiteral("Use email instead") : QStringLiteral("Use phone instead"));
  switchView_->setEnabled(!busy_);
  busyBar_->setVisible(busy_);
}

// The sent flag swaps the send button for the code row, while the address stays visible and
// editable in both states. Resend needs two things, no request under way and a finished countdown,
// so it is off at 1 second left and on at 0.
void SignInPage::refreshChannel(const Channel& channel, bool sendAllowed) {
  channel.send->setVisible(!channel.sent);
  channel.codeRow->setVisible(channel.sent);
  channel.send->setEnabled(!busy_ && sendAllowed);
  channel.verify->setEnabled(!busy_);
  channel.resend->setText(resendText(channel.cooldown->secondsLeft()));
  channel.resend->setEnabled(!busy_ && !channel.cooldown->running());
}

void SignInPage::setBusy(bool busy) {
  busy_ = busy;
  refresh();
}

// The target is also the timer's context object, so a field destroyed before the delay ends is not
// touched. A delay of 0 still waits for the event loop, letting the current handler finish its
// visibility changes first.
void SignInPage::focusLater(QLineEdit* target, int delayMs) {
  QTimer::singleShot(delayMs, target, [target] { target->setFocus(Qt::OtherFocusReason); });
}

void SignInPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Later shows leave the focus where it is; the first one sends it to the address field of the
  // restored view.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (view_ == AuthView::phone) {
    focusLater(sms_.address, 0);
  } else if (!email_.sent) {
    focusLater(email_.address, 0);
  }
}

void SignInPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width follows the page between two limits: 300 gives 360, 400 gives 400 and 800 gives 520.
  card_->setFixedWidth(qBound(360, width(), 520));
  // The scroll area does not ask wrapped text for its height; the consent text would be cut.
  const int inner = card_->width() - 48;
  smsDisclosure_->setMinimumHeight(smsDisclosure_->layout()->heightForWidth(inner));
}

void SignInPage::switchView() {
  // Switching during a request is refused because saveCredentials() uses view_ to tell which
  // channel has just signed in.
  if (busy_) return;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  view_ = view_ == AuthView::phone ? AuthView::email : AuthView::phone;
  refresh();
  focusLater(view_ == AuthView::phone ? sms_.address : email_.address, 100);
}

QCoro::Task<void> SignInPage::sendSmsCode() {
  co_await sendCode(sms_, &OtpSignIn::requestSmsCode, QStringLiteral("Enter your phone number"),
                    QStringLiteral("Code sent. Check your messages."));
}

QCoro::Task<void> SignInPage::sendEmailCode() {
  co_await sendCode(email_, &OtpSignIn::requestEmailCode, QStringLiteral("Enter your email"),
                    QStringLiteral("Code sent to your email."));
}

// Text arguments are taken by value so that they live in the coroutine frame across the wait. The
// channel is a reference into the page, so it must not be touched after the co_await until self
// has been checked.
QCoro::Task<void> SignInPage::sendCode(Channel& channel, Request request, QString missing, QString sentText) {
  const QString address = channel.address->text().trimmed();
  if (address.isEmpty()) {
    showPageSnack(this, missing);
    co_return;
  }
  QPointer<SignInPage> self(this);
  setBusy(true);
  const OtpResult result = co_await (auth_.*request)(address);
  if (!self) co_return;
  if (result.ok()) {
    // Set before the cooldown starts, because start() emits changed() at once and the refresh it
    // triggers then shows the code row. A resend passes here too and restarts the count at 30.
    channel.sent = true;
    channel.cooldown->start();
    showPageSnack(this, sentText);
    focusLater(channel.code, 0);
  } else if (result.outcome() == OtpOutcome::refused) {
    // On a refusal or a lost answer, sent and the cooldown are left alone: a failed first send
    // keeps the send button, and a failed resend keeps the code row.
    showPageSnack(this, QString::fromStdString(result.message()));
  } else {
    // A lost answer is said too, or the tap looks as if it did nothing.
    showPageSnack(this, QStringLiteral("Code not sent: no answer from the server. Try again."));
  }
  setBusy(false);
}

QCoro::Task<void> SignInPage::verifySmsCode() {
  // A blank code is caught here without a request. Length is not checked: " 12 " goes out as "12"
  // and the service decides.
  const QString code = sms_.code->text().trimmed();
  if (code.isEmpty()) {
    showPageSnack(this, QStringLiteral("Enter the 6-digit code"));
    co_return;
  }
  co_await signIn(QStringLiteral("sms"), sms_.address->text().trimmed(), code);
}

QCoro::Task<void> SignInPage::verifyEmailCode() {
  const QString email = email_.address->text().trimmed();
  const QString code = email_.code->text().trimmed();
  if (email.isEmpty() || code.isEmpty()) {
    showPageSnack(this, QStringLiteral("Enter your email and the 6-digit code"));
    co_return;
  }
  co_await signIn(QStringLiteral("email"), email, code);
}

// Shared last step of both channels; type is "sms" or "email". A refusal or lost answer keeps the
// code row and the typed code, and the buttons come back for another try.
QCoro::Task<void> SignInPage::signIn(QString type, QString phoneOrEmail, QString code) {
  QPointer<SignInPage> self(this);
  setBusy(true);
  const OtpResult result = co_await auth_.verifyCode(type, phoneOrEmail, code);
  if (!self) co_return;
  if (result.ok()) {
    // Saved while busy_ is still set, which keeps view_ on the channel that was verified.
    // Navigation comes last and no member is used after it, so it does not matter here whether the
    // route change removes the page.
    saveCredentials();
    setBusy(false);
    router_.go(QStringLiteral("/landing"));
    co_return;
  }
  if (result.outcome() == OtpOutcome::refused) {
    showPageSnack(this, QString::fromStdString(result.message()));
  } else {
    showPageSnack(this, QStringLiteral("Code not checked: no answer from the server. Try again."));
  }
  setBusy(false);
}

void SignInPage::saveCredentials() {
  // Unticked means forget, not leave as it was: both keys go, including one saved by an earlier
  // sign-in.
  if (!remember_->isChecked()) {
    preferences_.remove(kSavedPhoneKey);
    preferences_.remove(kSavedEmailKey);
  } else if (view_ == AuthView::phone) {
    preferences_.setString(kSavedPhoneKey, sms_.address->text().trimmed());
    preferences_.remove(kSavedEmailKey);
  } else {
    // The other key is removed so that one value remains; a leftover phone number would win in
    // restoreSaved() and open the phone view next time.
    preferences_.setString(kSavedEmailKey, email_.address->text().trimmed());
    preferences_.remove(kSavedPhoneKey);
  }
}

}  // namespace kestrio
