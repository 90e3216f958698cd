/*
 * Shows a PIN pad over a window and collects a four-digit PIN, a card swipe or a one-time code.
 * Keypad, keyboard and hidden capture field fill the same PIN, whose fourth digit starts a short
 * timer that submits it to the owner's callback; a swipe has a callback of its own. On acceptance
 * the owner closes the sheet, while a refusal either gives its reason or shakes the card and
 * clears the PIN. Handlers change fields and then call refresh(), which derives the look from
 * them. An owner's callback may take the sheet down, so the PIN and card paths check that it still
 * exists after each wait.
 */
#include "app/widgets/pinpad_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/domain/access/msr_utils.h"
#include "app/utils/log.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The fourth digit submits by itself, and a right PIN closes the sheet at once; the
// "OK" the user was already reaching for would then land on the tile that lay behind
// the pad and open it. Only a touch that began before the close is eaten: a finger still
// down from the last digit, or a press on the card's place within the time a finger
// takes to lift; either is eaten until lifted, however long it is held. A later tap, or
// one elsewhere, is the user's own and ends the guard.
class StrayTapGuard : public QObject {
 public:
  // The time a finger takes to lift after the last digit; a press on the card's place
  // after it is a new tap.
  static constexpr int kReachMs = 300;

  // Lives as a child of the window it guards, so it goes with that window.
  StrayTapGuard(QWidget* window, QRect globalCard) : QObject(window), window_(window), card_(globalCard) {
    setObjectName(QStringLiteral("pinPadStrayTapGuard"));
    // A finger still down from the last digit: its lift is eaten too, and the guard stays.
    carried_ = QGuiApplication::mouseButtons() != Qt::NoButton;
    // Installed on the application because a press goes to the child under the pointer, not to the
    // window itself. eventFilter() lets events of other windows through.
    qApp->installEventFilter(this);
    // An idle guard ends here, but one with a finger down waits for the lift. A press on the
    // card's place at 250 ms that lifts at 900 ms has both its press and its release eaten.
    QTimer::singleShot(kReachMs, this, [this] {
      reachOver_ = true;
      if (!held_ && !carried_) finish();
    });
  }
  ~StrayTapGuard() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        // A new press means the earlier finger is no longer down, so the next release is judged by
        // this press alone.
        carried_ = false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (reachOver_ || !card_.contains(press->globalPosition().toPoint())) {
          finish();
          return false;
        }
        held_ = true;
        return true;
      }
      case QEvent::MouseMove:
        // Moves that belong to an eaten press are eaten too, so no widget sees a drag without its
        // press.
        return held_ || carried_;
      case QEvent::MouseButtonRelease:
        if (carried_) {
          carried_ = false;
          // Within the reach time the guard stays on after this lift, since the tap meant for OK
          // may still follow. After it there is nothing left to wait for.
          if (reachOver_) finish();
          return true;
        }
        // A release whose press was let through must reach the widget that got the press.
        if (!held_) return false;
        held_ = false;
        finish();
        return true;
      default:
        return false;
    }
  }

 private:
  void finish() {
    // Taken off at once, because deleteLater() waits for the event loop and later events would
    // still pass through the filter until then.
    qApp->removeEventFilter(this);
    deleteLater();
  }

  // Used for comparison and not dereferenced.
  QWidget* window_;
  // In global coordinates and copied at the start, because the sheet it describes is going away
  // while presses are tested against it.
  QRect card_;
  // A press this guard has eaten, with its release still to come.
  bool held_ = false;
  // A press made before the guard existed, with its release still to come.
  bool carried_ = false;
  bool reachOver_ = false;
};

}  // namespace
namespace {

const QString kTag = QStringLiteral("PinPad");
const QString kBack = QStringLiteral("⌫");
constexpr int kCardWidth = 360;

QToolButton* iconButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  // A click must not take the focus from the field that the keyboard and the card reader type
  // into.
  b->setFocusPolicy(Qt::NoFocus);
  ui::setRole(b, "icon");
  return b;
}

QWidget* busyBar(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // A range of zero to zero makes Qt show a moving busy bar instead of a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

}  // namespace

// window must not be null: the sheet takes its size and listens to its resizes. config is moved
// from in the first initializers, so everything after that reads config_.
PinPadSheet::PinPadSheet(PinPadConfig config, QWidget* window)
    : QWidget(window),
      config_(std::move(config)),
      highlightTimer_(new QTimer(this)),
      autoSubmit_(new QTimer(this)),
      otp_(new OtpCodeFlow(config_.otpClient, this)),
      shake_(new QVariantAnimation(this)) {
  otp_->setTexts(config_.texts);
  setAttribute(Qt::WA_StyledBackground, false);
  setGeometry(window->rect());
  window->installEventFilter(this);

  highlightTimer_->setSingleShot(true);
  highlightTimer_->setInterval(150);
  connect(highlightTimer_, &QTimer::timeout, this, [this] {
    highlightedKey_.clear();
    refresh();
  });
  // The 80 ms pause gives the event loop time to paint the fourth dot. An OK or Enter that comes
  // sooner stops this timer in submit().
  autoSubmit_->setSingleShot(true);
  autoSubmit_->setInterval(80);
  connect(autoSubmit_, &QTimer::timeout, this, [this] {
    // Set before submit() so that, once the PIN is accepted, it is known to have gone by itself
    // and the card's place gets guarded.
    autoSubmitted_ = true;
    (void)submit();
  });
  connect(otp_, &OtpCodeFlow::changed, this, &PinPadSheet::refresh);
  shake_->setDuration(350);
  shake_->setStartValue(0.0);
  shake_->setEndValue(12.0);
  shake_->setEasingCurve(QEasingCurve::InElastic);
  connect(shake_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { placeCard(static_cast<int>(v.toDouble())); });
  // The animation ends on an offset of 12, which would leave the card off centre without this
  // reset.
  connect(shake_, &QVariantAnimation::finished, this, [this] { placeCard(0); });

  // The hidden capture field: keyboard and card reader type into it while the keypad shows.
  capture_ = new QLineEdit(this);
  // Placed far outside the sheet instead of hidden, because a hidden widget cannot hold the
  // keyboard focus.
  capture_->setGeometry(-4000, -4000, 10, 10);
  capture_->setAttribute(Qt::WA_MacShowFocusRect, false);
  connect(capture_, &QLineEdit::textChanged, this, &PinPadSheet::onCaptureChanged);
  connect(capture_, &QLineEdit::returnPressed, this, [this] { (void)submit(); });

  card_ = new QFrame(this);
  card_->installEventFilter(this);
  ui::setRole(card_, "card");
  card_->setFixedWidth(kCardWidth);
  auto* col = new QVBoxLayout(card_);
  col->setContentsMargins(20, 14, 14, 20);
  col->setSpacing(12);

  auto* head = new QHBoxLayout;
  auto* icon = new GlyphIcon(
      config_.icon, 22, [](const ui::Palette& p) { return p.primary; }, card_);
  auto* title = new QLabel(config_.title, card_);
  ui::setRole(title, "title");
  title->setWordWrap(true);
  const l10n::AppLocalizations& texts = config_.texts;
  auto* close = iconButton(QStringLiteral("✕"), texts.text(QStringLiteral("pin_pad_close")), card_);
  close->setObjectName(QStringLiteral("pinPadClose"));
  connect(close, &QToolButton::clicked, this, [this] {
    // The sheet does not close itself: the owner takes it down from this callback.
    if (config_.onCancel) config_.onCancel();
  });
  head->addWidget(icon);
  head->addSpacing(6);
  head->addWidget(title, 1);
  head->addWidget(close);
  col->addLayout(head);

  auto* sub = new QHBoxLayout;
  sub->addStretch();
  subtitle_ = new QLabel(card_);
  ui::setRole(subtitle_, "caption");
  sub->addWidget(subtitle_);
  kbToggle_ = iconButton(QStringLiteral("⌨"), texts.text(QStringLiteral("pin_pad_keyboard")), card_);
  connect(kbToggle_, &QToolButton::clicked, this, &PinPadSheet::toggleKeyboard);
  sub->addWidget(kbToggle_);
  if (config_.onOtpVerified) {
    modeSwitch_ = iconButton(QStringLiteral("✉"), texts.text(QStringLiteral("pin_pad_verify")), card_);
    connect(modeSwitch_, &QToolButton::clicked, this, [this] { setOtpMode(!otpMode_); });
    sub->addWidget(modeSwitch_);
  }
  sub->addStretch();
  col->addLayout(sub);

  auto* content = new QWidget(card_);
  auto* contentCol = new QVBoxLayout(content);
  contentCol->setContentsMargins(0, 0, 0, 0);
  dots_ = new QLabel(content);
  dots_->setAlignment(Qt::AlignCenter);
  dots_->setMinimumHeight(48);
  ui::setRole(dots_, "pindots");
  // The order in which pages are added is their index in refresh(): 0 dots, 1 card reading, 2
  // keyboard field, 3 one-time code. A page added in between shifts the others.
  pages_ << dots_;
  auto* reading = new QLabel(QStringLiteral("💳  ") + texts.text(QStringLiteral("pin_pad_reading_card")), content);
  reading->setAlignment(Qt::AlignCenter);
  ui::setRole(reading, "reading");
  pages_ << reading;
  kbField_ = new QLineEdit(content);
  ui::setRole(kbField_, "pinfield");
  kbField_->setEchoMode(QLineEdit::Password);
  // This limit is what keeps the keyboard PIN to four digits; onKeyboardChanged() has no check of
  // its own.
  kbField_->setMaxLength(4);
  kbField_->setPlaceholderText(QStringLiteral("----"));
  kbField_->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(kbField_, &QLineEdit::textChanged, this, &PinPadSheet::onKeyboardChanged);
  connect(kbField_, &QLineEdit::returnPressed, this, [this] { (void)submit(); });
  auto* kbPage = new QWidget(content);
  auto* kbLay = new QHBoxLayout(kbPage);
  kbLay->setContentsMargins(60, 0, 60, 0);
  kbLay->addWidget(kbField_);
  pages_ << kbPage;
  pages_ << buildOtpPage(content);
  for (QWidget* page : pages_) contentCol->addWidget(page);
  col->addWidget(content);

  keypad_ = buildKeypad();
  col->addWidget(keypad_);
  ok_ = new QPushButton(texts.text(QStringLiteral("pin_pad_ok")), card_);
  ui::setRole(ok_, "filled");
  ok_->setFixedHeight(48);
  ok_->setFocusPolicy(Qt::NoFocus);
  connect(ok_, &QPushButton::clicked, this, [this] {
    autoSubmitted_ = false;  // the user's own OK: nothing is left to land behind
    (void)submit();
  });
  col->addWidget(ok_);

  refresh();
  show();
  raise();
  placeCard();
  // Focus is set on the next turn of the event loop, after the constructor has returned.
  QTimer::singleShot(0, this, &PinPadSheet::focusCapture);
}

PinPadSheet::~PinPadSheet() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
}

QWidget* PinPadSheet::buildKeypad() {
  auto* pad = new QWidget(card_);
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(10);
  const QStringList keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", kBack};
  for (int i = 0; i < keys.size(); ++i) {
    if (keys[i].isEmpty()) continue;  // the empty cell does nothing
    auto* b = new QPushButton(keys[i], pad);
    ui::setRole(b, "pin-key");
    b->setFixedSize(88, 64);
    b->setFocusPolicy(Qt::NoFocus);
    const QString key = keys[i];
    connect(b, &QPushButton::clicked, this, [this, key] { pressKey(key); });
    // The list index gives the cell: "0" at index 10 lands in row 3, column 1, below the "8". The
    // empty string at index 9 keeps the corner to its left free.
    grid->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
    keys_ << b;
  }
  return pad;
}

QWidget* PinPadSheet::buildOtpPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  otpLine_ = new QLabel(page);
  otpLine_->setWordWrap(true);
  otpLine_->setAlignment(Qt::AlignCenter);
  col->addWidget(otpLine_);

  OtpCodeWidgets w;
  w.errorBox = makeOtpErrorBox(page, w.errorText);
  col->addWidget(w.errorBox);
  w.retry = new QPushButton(QStringLiteral("➤  ") + config_.texts.text(QStringLiteral("pinpad_retry")), page);
  ui::setRole(w.retry, "tonal");
  connect(w.retry, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.retry);

  w.progress = busyBar(page);
  col->addWidget(w.progress);
  w.send = new QPushButton(QStringLiteral("➤  ") + config_.texts.text(QStringLiteral("otp_send_code")), page);
  ui::setRole(w.send, "filled");
  w.send->setFixedHeight(48);
  connect(w.send, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  col->addWidget(w.send);

  w.codeBox = new QWidget(page);
  auto* sent = new QVBoxLayout(w.codeBox);
  sent->setContentsMargins(0, 0, 0, 0);
  w.code = new QLineEdit(w.codeBox);
  ui::setRole(w.code, "codefield");
  w.code->setMaxLength(6);
  w.code->setPlaceholderText(QStringLiteral("------"));
  w.code->setInputMethodHints(Qt::ImhDigitsOnly);
  connect(w.code, &QLineEdit::returnPressed, this, [this] { (void)verifyCode(); });
  sent->addWidget(w.code);
  // Must run before the next line, which uses w.cooldown: nothing else in this method sets it.
  addOtpCodeNotes(w.codeBox, sent, w);
  w.cooldown->setAlignment(Qt::AlignCenter);
  w.resend = new QPushButton(config_.texts.text(QStringLiteral("otp_resend_code")), w.codeBox);
  ui::setRole(w.resend, "text");
  connect(w.resend, &QPushButton::clicked, this, [this] { (void)sendCode(); });
  sent->addWidget(w.resend, 0, Qt::AlignCenter);
  w.verify = new QPushButton(config_.texts.text(QStringLiteral("otp_verify")), w.codeBox);
  ui::setRole(w.verify, "filled");
  w.verify->setFixedHeight(56);
  connect(w.verify, &QPushButton::clicked, this, [this] { (void)verifyCode(); });
  sent->addWidget(w.verify);
  col->addWidget(w.codeBox);
  col->addStretch();
  // Handed over last, when the struct is complete; refresh() and focusCapture() read it back
  // through widgets().
  otp_->setWidgets(w);
  return page;
}

QString PinPadSheet::displayText() const {
  // Four dots stay up during the wrong effect whatever the PIN holds, so a refused card shows them
  // even when no digit was typed.
  if (wrongPin_) return QStringLiteral("• • • •");
  QStringList dots;
  for (int i = 0; i < pin_.size(); ++i) dots << QStringLiteral("•");
  return dots.join(QLatin1Char(' '));
}

// Derives the whole look from the fields and leaves the PIN and the modes alone, so a handler can
// call it after any change. It ends by placing the card, since a changed page or text can change
// the card's height.
void PinPadSheet::refresh() {
  subtitle_->setText(otpMode_                ? config_.texts.text(QStringLiteral("pinpad_code_mode"))
                     : !refusal_.isEmpty() ? refusal_
                                           : config_.subtitle);
  ui::setState(subtitle_, "wrong", !otpMode_ && !refusal_.isEmpty());
  kbToggle_->setVisible(!otpMode_);
  kbToggle_->setText(keyboardMode_ ? QStringLiteral("▦") : QStringLiteral("⌨"));
  if (modeSwitch_) {
    modeSwitch_->setText(otpMode_ ? QStringLiteral("▦") : QStringLiteral("✉"));
    ui::setState(modeSwitch_, "accent", otpMode_);
  }
  // The modes can overlap, so the order decides: the code page hides a card being read, which
  // hides the keyboard field, which hides the dots.
  const int page = otpMode_ ? 3 : cardReading_ ? 1 : keyboardMode_ ? 2 : 0;
  for (int i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(i == page);
  dots_->setText(displayText());
  ui::setState(dots_, "wrong", wrongPin_);
  ui::setState(kbField_, "wrong", wrongPin_);
  keypad_->setVisible(!otpMode_ && !keyboardMode_);
  ok_->setVisible(!otpMode_);
  // The button may stay enabled during the wrong effect, when the PIN still has four digits;
  // submit() turns that click away.
  ok_->setEnabled(pin_.size() == 4);
  for (QPushButton* k : keys_) ui::setState(k, "highlighted", k->text() == highlightedKey_);

  if (otpMode_) {
    const QString target = otp_->target();
    otpLine_->setText(
        config_.texts.text(otp_->sent() ? QStringLiteral("otp_code_sent_to") : QStringLiteral("otp_code_goes_to"))
            .replace(QStringLiteral("{}"), target));
    otp_->present();
    // Inside the code box, which shows only once a code is sent.
    const OtpCodeWidgets& w = otp_->widgets();
    w.codeError->setVisible(!otp_->error().isEmpty());
    w.resend->setVisible(otp_->cooldownSeconds() == 0);
    w.verify->setText(otp_->busy() ? QStringLiteral("…") : config_.texts.text(QStringLiteral("otp_verify")));
  }
  card_->adjustSize();
  placeCard();
}

void PinPadSheet::placeCard(int shake) {
  // The height the rows need at the card's width (a wrapped title takes more lines).
  QLayout* rows = card_->layout();
  // Applies pending layout changes first; otherwise the heights below could be those from before
  // the last change.
  rows->activate();
  const int needed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(kCardWidth) : rows->totalSizeHint().height();
  card_->resize(kCardWidth, std::max(needed, rows->totalMinimumSize().height()));
  // Centred, but at least 8 pixels from the top. A card 600 high in a window 560 high would start
  // at -20 and starts at 8 instead, which keeps the close button in view. shake moves it sideways
  // for one animation step.
  card_->move((width() - kCardWidth) / 2 + shake, std::max(8, (height() - card_->height()) / 2));
}

void PinPadSheet::highlight(const QString& key) {
  highlightedKey_ = key;
  highlightTimer_->start();
}

void PinPadSheet::pressKey(const QString& key) {
  highlight(key);
  if (key == kBack)
    backspace();
  else
    press(key);
  refresh();
}

void PinPadSheet::press(const QString& digit) {
  // Nothing is taken during the wrong effect, which empties the PIN itself when it ends, and a
  // fifth digit is dropped.
  if (wrongPin_ || pin_.size() >= 4) return;
  refusal_.clear();
  pin_ += digit;
  if (pin_.size() == 4) scheduleSubmit();
}

void PinPadSheet::backspace() {
  // A digit taken back within the 80 ms does not stop the timer, but submit() then finds three
  // digits and does nothing.
  if (wrongPin_ || pin_.isEmpty()) return;
  pin_.chop(1);
}

void PinPadSheet::scheduleSubmit() { autoSubmit_->start(); }

QCoro::Task<> PinPadSheet::submit() {
  // submitting_ stays set while the owner's check is awaited, so a second OK or Enter cannot send
  // the PIN again.
  if (wrongPin_ || pin_.size() != 4 || submitting_ || !config_.onSubmit) co_return;
  autoSubmit_->stop();  // "OK" or Enter came first: the PIN goes once
  QPointer<PinPadSheet> self(this);
  submitting_ = true;
  const bool accepted = co_await config_.onSubmit(pin_);
  // The sheet may have been deleted during the wait, and from then on no member may be touched.
  if (!self) co_return;
  submitting_ = false;
  if (!accepted) {
    autoSubmitted_ = false;
    refused(pin_, false);
    co_return;
  }
  // An accepted PIN closes the sheet; one that went by itself leaves its place guarded.
  if (autoSubmitted_ && card_->isVisible())
    new StrayTapGuard(window(), QRect(card_->mapToGlobal(QPoint(0, 0)), card_->size()));
}

void PinPadSheet::onCaptureChanged(const QString& text) {
  // Each clear() below re-enters this slot with an empty text and stops here.
  if (text.isEmpty()) return;
  // A reader types its track like a keyboard, and the field reports its whole text at each change.
  // Text that starts with ";" is left to grow until "?" ends it; other text is taken as digits and
  // cleared at once. So ";12" waits, while "7" goes straight into the PIN.
  if (text.startsWith(QLatin1Char(';'))) {
    if (!cardReading_) {
      cardReading_ = true;
      logd(kTag, QStringLiteral("PinPad: MSR capture started via text input"));
      refresh();
    }
    if (!text.endsWith(QLatin1Char('?'))) return;
    const QString number = msr_utils::parseMsrCard(text);
    capture_->clear();
    cardReading_ = false;
    refresh();
    // A swipe that yields no number is dropped without a refusal, and the pad returns to its
    // former page.
    if (!number.isEmpty()) (void)submitCard(number);
    return;
  }
  // isDigit() also accepts the digits of other scripts; the limit of 128 keeps just 0 to 9.
  for (QChar c : text)
    if (c.isDigit() && c.unicode() < 128 && pin_.size() < 4) {
      highlight(QString(c));
      press(QString(c));
    }
  capture_->clear();
  refresh();
}

// number is taken by value because it is read again after the wait, when the caller's string may
// be gone. A swipe during the wrong effect is ignored.
QCoro::Task<> PinPadSheet::submitCard(QString number) {
  if (wrongPin_ || !config_.onCardSubmit) co_return;
  QPointer<PinPadSheet> self(this);
  const bool accepted = co_await config_.onCardSubmit(number);
  if (!self) co_return;
  logd(kTag, QStringLiteral("PinPad: onCardSubmit returned: ") + (accepted ? "true" : "false"));
  if (!accepted) refused(number, true);
}

void PinPadSheet::onKeyboardChanged(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit() && c.unicode() < 128) digits += c;
  if (digits != text) {
    // Writing the cleaned text back would fire textChanged and run this slot again from inside
    // itself. With "12a" the field is set to "12" and the method carries on with those digits.
    const QSignalBlocker block(kbField_);
    kbField_->setText(digits);
    kbField_->setCursorPosition(digits.size());
  }
  // The PIN mirrors the whole field here, unlike press(), which appends a digit, so deleting in
  // the field shortens it as well.
  pin_ = digits;
  // An empty field leaves the refusal on show; the next digit takes it away.
  if (!pin_.isEmpty()) refusal_.clear();
  if (pin_.size() == 4) scheduleSubmit();
  refresh();
}

// A known PIN without the right is not a wrong PIN: the sheet says so and takes the next one.
void PinPadSheet::refused(const QString& credential, bool card) {
  // An empty text means the credential is unknown, or that the owner gives no reasons, and leads
  // to the wrong effect. Otherwise the reason replaces the subtitle and the pad takes new input at
  // once, without the 380 ms lock.
  refusal_ = config_.refusalText ? config_.refusalText(credential, card) : QString();
  if (refusal_.isEmpty()) {
    wrongEffect();
    return;
  }
  pin_.clear();
  capture_->clear();
  if (keyboardMode_) {
    const QSignalBlocker block(kbField_);
    kbField_->clear();
  }
  refresh();
}

void PinPadSheet::wrongEffect() {
  wrongPin_ = true;
  shake_->stop();
  shake_->start();
  refresh();
  // 380 ms outlasts the 350 ms shake, so the card is back in its place before input opens again.
  // With this as context the call is dropped if the sheet is deleted first.
  QTimer::singleShot(380, this, [this] {
    wrongPin_ = false;
    pin_.clear();
    if (keyboardMode_) {
      // The PIN is already empty, so the field is cleared without telling onKeyboardChanged().
      const QSignalBlocker block(kbField_);
      kbField_->clear();
      kbField_->setFocus();
    } else {
      capture_->clear();
      capture_->setFocus();
    }
    refresh();
  });
}

void PinPadSheet::focusCapture() {
  if (keyboardMode_)
    kbField_->setFocus();
  else if (otpMode_ && otp_->sent())
    otp_->widgets().code->setFocus();
  else
    capture_->setFocus();
}

// Digits do not carry over between the two ways of typing. The field is emptied on the way in, so
// text left from an earlier visit cannot differ from the empty PIN.
void PinPadSheet::toggleKeyboard() {
  keyboardMode_ = !keyboardMode_;
  pin_.clear();
  if (keyboardMode_) {
    const QSignalBlocker block(kbField_);
    kbField_->clear();
  }
  refresh();
  QTimer::singleShot(0, this, &PinPadSheet::focusCapture);
}

void PinPadSheet::setOtpMode(bool on) {
  if (!config_.onOtpVerified) return;
  otpMode_ = on;
  otp_->clearError();
  // Leaving the code mode forgets that a code was sent, so coming back starts again from the send
  // step, and PIN entry starts empty.
  if (!on) {
    otp_->forgetSent();
    pin_.clear();
  }
  refresh();
  QTimer::singleShot(0, this, &PinPadSheet::focusCapture);
}

QString PinPadSheet::otpError() const { return otp_->error(); }
int PinPadSheet::cooldownSeconds() const { return otp_->cooldownSeconds(); }

QCoro::Task<> PinPadSheet::sendCode() { return otp_->send(); }

QCoro::Task<> PinPadSheet::verifyCode() {
  // Gone while the check ran: the flow went with the sheet and answers false.
  const bool verified = co_await otp_->verify();
  if (!verified) co_return;
  otp_->settle();
  // Comes last, after the flow has settled, because the owner may take the sheet down from here.
  if (config_.onOtpVerified) config_.onOtpVerified();
}

bool PinPadSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The look of the screen it covers comes after the sheet is built and makes its rows
  // taller: the card grows with them instead of squeezing the keypad under OK.
  if (watched == card_ && event->type() == QEvent::LayoutRequest) QTimer::singleShot(0, this, [this] { placeCard(); });
  // The filter just watches: the base class returns false, so the window and the card still get
  // their events.
  return QWidget::eventFilter(watched, event);
}

void PinPadSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An alpha of 140 out of 255 is about 55 percent black, so the screen behind is dimmed but can
  // still be seen.
  p.fillRect(rect(), QColor(0, 0, 0, 140));
}

void PinPadSheet::mousePressEvent(QMouseEvent* event) {
  if (config_.dismissOnTapOutside && config_.onCancel && card_ && !card_->geometry().contains(event->pos())) {
    config_.onCancel();
    return;
  }
  // A press that does not dismiss the sheet gives the focus back to the active input field, so
  // typing and swiping go on working.
  focusCapture();
}

void PinPadSheet::keyPressEvent(QKeyEvent* event) {
  // Escape is the system dismissal: the same as the close button.
  if (event->key() == Qt::Key_Escape && config_.onCancel) {
    config_.onCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PinPadSheet::resizeEvent(QResizeEvent*) { placeCard(); }

}  // namespace kestrio
