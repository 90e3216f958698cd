#pragma once
// "/sign-in" and the page every sign-in guard shows while nobody is signed in: a
// one-time code by SMS or e-mail, typed back, then on to the landing page. Remembers
// the phone number or address on the station when asked to.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include "app/pages/auth/otp_sign_in.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kestrio {

class Preferences;
class ResendCooldown;
class Router;
class SmsDisclosure;
class TimerFactory;

enum class AuthView { phone, email };

class SignInPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSavedPhoneKey = QStringLiteral("saved_phone");
  static inline const QString kSavedEmailKey = QStringLiteral("saved_email");

  // All four must outlive the page; `timers` drives the resend cooldowns.
  SignInPage(OtpSignIn& auth, Preferences& preferences, Router& router, TimerFactory& timers,
             QWidget* parent = nullptr);
  ~SignInPage() override;

  AuthView view() const { return view_; }
  bool busy() const { return busy_; }

  // The page's actions, as its buttons run them.
  QCoro::Task<void> sendSmsCode();
  QCoro::Task<void> sendEmailCode();
  QCoro::Task<void> verifySmsCode();
  QCoro::Task<void> verifyEmailCode();
  void switchView();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // What the SMS and the e-mail path each have: the address, its send button, the code
  // row shown once a code is sent, and the resend cooldown.
  struct Channel {
    bool sent = false;
    ResendCooldown* cooldown = nullptr;
    QLineEdit* address = nullptr;
    QPushButton* send = nullptr;
    QWidget* codeRow = nullptr;
    QLineEdit* code = nullptr;
    QPushButton* verify = nullptr;
    QPushButton* resend = nullptr;
  };
  using Action = QCoro::Task<void> (SignInPage::*)();
  using Request = QCoro::Task<OtpResult> (OtpSignIn::*)(QString);

  QWidget* buildCard();
  QWidget* buildPhoneView();
  QWidget* buildEmailView();
  QWidget* buildCodeRow(Channel& channel, const char* codeName, const char* verifyName, const char* resendName,
                        Action verify, Action resend, QWidget* view);
  void restoreSaved();
  void setBusy(bool busy);
  void refresh();
  void refreshChannel(const Channel& channel, bool sendAllowed);
  void focusLater(QLineEdit* field, int delayMs);
  void saveCredentials();
  QCoro::Task<void> sendCode(Channel& channel, Request request, QString missing, QString sentText);
  QCoro::Task<void> signIn(QString type, QString phoneOrEmail, QString code);

  OtpSignIn& auth_;
  Preferences& preferences_;
  Router& router_;

  AuthView view_ = AuthView::phone;
  bool busy_ = false;
  bool smsConsent_ = false;
  bool shownOnce_ = false;
  Channel sms_;
  Channel email_;

  QFrame* card_ = nullptr;
  QWidget* phoneView_ = nullptr;
  QWidget* emailView_ = nullptr;
  SmsDisclosure* smsDisclosure_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QPushButton* switchView_ = nullptr;
  QProgressBar* busyBar_ = nullptr;
};

}  // namespace kestrio
