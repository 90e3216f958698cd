#pragma once
// The one screen on which an employee identifies at the station: a four-digit PIN on
// the keypad or the keyboard, or a card swiped through a keyboard-wedge reader; when
// the caller offers it, the signed-in account confirms itself with a one-time code.
// The sheet decides nothing: it hands each PIN or card number to its caller, shakes
// on a refusal, and the caller closes it.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/l10n/app_localizations.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QVariantAnimation;
class QFrame;

namespace kestrio {

class OneTimeCodeClient;
class OtpCodeFlow;

struct PinPadConfig {
  QString title;
  QString subtitle;
  QString icon;  // a glyph shown left of the title
  std::function<QCoro::Task<bool>(QString pin)> onSubmit;
  std::function<void()> onCancel;
  std::function<QCoro::Task<bool>(QString card)> onCardSubmit;
  // Asked after a refused PIN (card false) or card (true): a text names why in place of the
  // wrong-PIN shake, for one known but without the right; empty for an unknown one.
  std::function<QString(const QString& credential, bool card)> refusalText;
  // Present: the one-time-code mode is offered, through otpClient.
  std::function<void()> onOtpVerified;
  OneTimeCodeClient* otpClient = nullptr;
  // The sheet's own words, its code mode's and its code client's failures'; English unless
  // the store's language is known.
  l10n::AppLocalizations texts;
  // A tap on the backdrop beside the card cancels, as the close button does.
  bool dismissOnTapOutside = false;
};

class PinPadSheet : public QWidget {
  Q_OBJECT
 public:
  // Covers `window` with a translucent backdrop and the centred card.
  PinPadSheet(PinPadConfig config, QWidget* window);
  ~PinPadSheet() override;

  // What tests and owners may look at.
  QString pin() const { return pin_; }
  bool wrongPin() const { return wrongPin_; }
  // Why the last PIN or card was refused when it was known; empty otherwise.
  QString refusal() const { return refusal_; }
  bool cardReading() const { return cardReading_; }
  bool keyboardMode() const { return keyboardMode_; }
  bool otpMode() const { return otpMode_; }
  QString displayText() const;
  QString otpError() const;
  int cooldownSeconds() const;

  void pressKey(const QString& key);  // "0".."9" or "⌫"
  void toggleKeyboard();
  void setOtpMode(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* buildKeypad();
  QWidget* buildOtpPage(QWidget* parent);
  void refresh();
  void placeCard(int shake = 0);
  void highlight(const QString& key);
  void press(const QString& digit);
  void backspace();
  void scheduleSubmit();
  void onCaptureChanged(const QString& text);
  void onKeyboardChanged(const QString& text);
  void wrongEffect();
  void refused(const QString& credential, bool card);
  void focusCapture();
  QCoro::Task<> submit();
  QCoro::Task<> submitCard(QString number);
  QCoro::Task<> sendCode();
  QCoro::Task<> verifyCode();

  PinPadConfig config_;
  QString pin_;
  bool wrongPin_ = false;
  QString refusal_;
  bool submitting_ = false;  // the auto-submit and "OK" within 80 ms send the PIN once
  QString highlightedKey_;
  bool cardReading_ = false;
  bool keyboardMode_ = false;
  bool otpMode_ = false;

  QTimer* highlightTimer_;
  QTimer* autoSubmit_;
  // The last submission came by itself at the fourth digit: once accepted, the sheet's
  // place is guarded against the tap that follows for a moment.
  bool autoSubmitted_ = false;
  OtpCodeFlow* otp_;
  QVariantAnimation* shake_;
  QFrame* card_;
  QLineEdit* capture_;
  QLineEdit* kbField_;
  QLabel* subtitle_;
  QToolButton* kbToggle_;
  QToolButton* modeSwitch_ = nullptr;
  QList<QWidget*> pages_;  // one shown at a time; hidden ones take no room
  QLabel* dots_;
  QWidget* keypad_;
  QPushButton* ok_;
  QList<QPushButton*> keys_;
  QLabel* otpLine_;  // the rest of the code page is the flow's
};

}  // namespace kestrio
