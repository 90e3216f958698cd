#pragma once
// The guest's proof of an e-mail address or phone number before ordering: choose the
// method, enter the contact, type back the six-digit code. A successful check leaves the
// guest backend client signed in as that guest; the gate keeps nothing.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kestrio {

class OneTimeCodeClient;
class SmsDisclosure;
class SnackSink;
class Timer;
class TimerFactory;

class OnlineOrderOtpGate : public QWidget {
  Q_OBJECT
 public:
  enum class Method { none, email, phone };
  // contact as entered and trimmed (a phone number as guestPhoneNumber gives it); the
  // e-mail address for the e-mail method, else none.
  using Verified = std::function<void(QString contact, std::optional<QString> email)>;
  struct Deps {
    OneTimeCodeClient* codes = nullptr;  // the guest backend client's, creating the guest's account
    SnackSink* snacks = nullptr;
    TimerFactory* timers = nullptr;  // none: Qt timers
    QString websiteBase;             // for the SMS consent row's links
  };
  OnlineOrderOtpGate(QString storeName, Verified onVerified, Deps deps, QWidget* parent = nullptr);
  ~OnlineOrderOtpGate() override;

  // A phone number as the code is asked for it: in the international form the hint shows
  // ("+1 (555) 123-4567"), a national number taken as one of the store's country (+1).
  // "5550104567", "(555) 010-4567" and "1 555 010 4567" all give "+15550104567"; a number
  // written with "+" or "00" keeps its own country; anything else stays as typed.
  static QString guestPhoneNumber(const QString& typed);

  Method method() const { return method_; }
  bool codeSent() const { return codeSent_; }
  bool busy() const { return busy_; }
  int cooldown() const { return cooldown_; }

  QPushButton* emailButton() const { return emailButton_; }
  QPushButton* phoneButton() const { return phoneButton_; }
  QLabel* prompt() const { return prompt_; }
  QLineEdit* contactField() const { return contact_; }
  SmsDisclosure* consent() const { return consent_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* backButton() const { return back_; }
  QLabel* sentTo() const { return sentTo_; }
  QPushButton* changeButton() const { return change_; }
  QLineEdit* codeField() const { return code_; }
  QPushButton* verifyButton() const { return verify_; }
  QPushButton* resendButton() const { return resend_; }

 private:
  void selectMethod(Method method);
  QCoro::Task<> sendOtp();
  QCoro::Task<> verifyOtp();
  void startCooldown();
  void snack(const QString& text);
  void render();
  void focusLater(QWidget* field);

  QString storeName_;
  Verified onVerified_;
  Deps deps_;
  Method method_ = Method::none;
  bool codeSent_ = false;
  bool busy_ = false;
  bool smsConsent_ = false;
  int cooldown_ = 0;
  std::unique_ptr<Timer> cooldownTimer_;

  QStackedWidget* stages_;
  QPushButton* emailButton_;
  QPushButton* phoneButton_;
  QLabel* prompt_;
  QLineEdit* contact_;
  SmsDisclosure* consent_;
  QPushButton* send_;
  QPushButton* back_;
  QLabel* codePrompt_;
  QLabel* sentTo_;
  QPushButton* change_;
  QLineEdit* code_;
  QPushButton* verify_;
  QPushButton* resend_;
};

}  // namespace kestrio
