#pragma once
// "/sign-in" and the page every sign-in guard shows while nobody is signed in: a
// one-time code by SMS or e-mail, typed back, then on to the landing page. Remembers
// the phone number or address on the station when asked to.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kestrio {

class OtpSignIn;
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
  QWidget* buildCard();
  QWidget* buildPhoneView();
  QWidget* buildEmailView();
  void restoreSaved();
  void setBusy(bool busy);
  void refresh();
  void focusLater(QLineEdit* field, int delayMs);
  void saveCredentials();

  OtpSignIn& auth_;
  Preferences& preferences_;
  Router& router_;

  AuthView view_ = AuthView::phone;
  bool smsSent_ = false;
  bool emailSent_ = false;
  bool busy_ = false;
  bool smsConsent_ = false;
  bool shownOnce_ = false;
  ResendCooldown* smsCooldown_;
  ResendCooldown* emailCooldown_;

  QFrame* card_ = nullptr;
  QWidget* phoneView_ = nullptr;
  QWidget* emailView_ = nullptr;
  QLineEdit* phoneField_ = nullptr;
  QLineEdit* smsCodeField_ = nullptr;
  QLineEdit* emailField_ = nullptr;
  QLineEdit* emailCodeField_ = nullptr;
  QPushButton* sendSms_ = nullptr;
  SmsDisclosure* smsDisclosure_ = nullptr;
  QWidget* smsCodeRow_ = nullptr;
  QPushButton* verifySms_ = nullptr;
  QPushButton* resendSms_ = nullptr;
  QPushButton* sendEmail_ = nullptr;
  QWidget* emailCodeRow_ = nullptr;
  QPushButton* verifyEmail_ = nullptr;
  QPushButton* resendEmail_ = nullptr;
  QCheckBox* remember_ = nullptr;
  QPushButton* switchView_ = nullptr;
  QProgressBar* busyBar_ = nullptr;
};

}  // namespace kestrio
