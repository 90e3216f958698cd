#pragma once
// Accompanies a payment on CodePay's hosted checkout page: opens the page in the browser,
// asks every 3 s whether the payment has settled and closes by itself once it has.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "kestrio/json.h"
#include "kestrio/result.h"

class QLabel;
class QPushButton;
class QProgressBar;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class SnackSink;
class Timer;
class TimerFactory;
class UrlLauncher;

// `get_online_order_payment_status`: the reply, or a failure text.
using CodePayStatusQuery = std::function<QCoro::Task<Result<bool, Json>>(QString orderId, QString paymentId)>;
CodePayStatusQuery codePayStatusQuery(supabase::SupabaseClient& client);

struct CodePayCheckoutOptions {
  // The caller's own status query (tip page, wallet); its answer is compared as it comes.
  std::function<QCoro::Task<std::optional<QString>>()> customStatusChecker;
  bool isPendingPayment = false;  // the order is placed only once this payment succeeds
  std::optional<QString> orderId;
};

struct CodePayCheckoutDeps {
  UrlLauncher* launcher = nullptr;  // none: the system's
  TimerFactory* timers = nullptr;   // none: Qt timers
  CodePayStatusQuery statusQuery;   // needed when an order id is given
  SnackSink* snacks = nullptr;      // none: a snack bar over the caller's window
};

class CodePayCheckoutDialog : public QDialog {
  Q_OBJECT
 public:
  CodePayCheckoutDialog(QString checkoutUrl, QString paymentId, CodePayCheckoutOptions options,
                        CodePayCheckoutDeps deps, SnackSink* snacks, QWidget* parent);
  ~CodePayCheckoutDialog() override;

  // True once the payment was confirmed; false for a cancel, a declined or cancelled
  // payment, or a dialog closed without an answer.
  static QCoro::Task<bool> show(QString checkoutUrl, QWidget* context, QString paymentId,
                                CodePayCheckoutOptions options = {}, CodePayCheckoutDeps deps = {});

  bool launched() const { return launched_; }
  bool confirmed() const { return confirmed_; }
  bool timedOut() const { return timedOut_; }
  bool polling() const;
  QString titleText() const;
  QString statusText() const;  // the polling row's text, empty when hidden
  QPushButton* reopenButton() const { return reopen_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The cancel confirmation while it is open.
  QDialog* cancelConfirmation() const { return confirmation_; }
  bool answer() const { return answer_; }

 signals:
  void ended();

 private:
  void launchPaymentPage();
  void startStatusPolling();
  QCoro::Task<> checkPaymentStatus();
  QCoro::Task<std::optional<QString>> readStatus();
  QCoro::Task<> showCancelConfirmation();
  void onSuccess();
  void onCancel();
  void finishWith(bool answer);
  void render();

  QString checkoutUrl_;
  QString paymentId_;
  CodePayCheckoutOptions options_;
  CodePayCheckoutDeps deps_;
  SnackSink* snacks_;
  std::unique_ptr<Timer> pollTimer_;
  std::unique_ptr<Timer> timeoutTimer_;
  std::unique_ptr<Timer> closeTimer_;
  bool launched_ = false;
  bool launching_ = false;
  bool confirmed_ = false;
  bool timedOut_ = false;
  bool answer_ = false;
  bool ended_ = false;
  std::shared_ptr<bool> alive_;
  QPointer<QDialog> confirmation_;

  QLabel* badge_;
  QLabel* title_;
  QLabel* text_;
  QProgressBar* launchingBar_;
  QWidget* pollRow_;
  QProgressBar* spinner_;
  QLabel* pollIcon_;
  QLabel* pollText_;
  QPushButton* reopen_;
  QPushButton* cancel_;
};

}  // namespace kestrio
