#pragma once
// Leaving an open store for the store list: the signed-in account confirms itself with
// a one-time code (e-mail, else SMS); "Full Logout" needs no code.
#include <qcoro/qcorotask.h>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QFrame;

namespace kestrio {

class OneTimeCodeClient;

enum class ExitStoreResult { cancelled, verified, fullLogout };

class ExitStoreAuthDialog : public QDialog {
  Q_OBJECT
 public:
  ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent);

  ExitStoreResult answer() const { return answer_; }
  bool busy() const { return busy_; }
  bool sent() const { return sent_; }
  QString error() const { return error_; }
  int cooldownSeconds() const { return cooldown_; }

  QCoro::Task<> sendCode();
  QCoro::Task<> verify();

 protected:
  void reject() override;

 private:
  void refresh();
  void closeWith(ExitStoreResult result);

  OneTimeCodeClient* client_;
  ExitStoreResult answer_ = ExitStoreResult::cancelled;
  bool busy_ = false;
  bool sent_ = false;
  QString error_;
  int cooldown_ = 0;
  QTimer* cooldownTimer_;
  QPushButton* fullLogout_;
  QLabel* line_;
  QFrame* errorBox_;
  QLabel* errorText_;
  QPushButton* retry_;
  QWidget* progress_;
  QPushButton* send_;
  QWidget* codeBox_;
  QLineEdit* code_;
  QLabel* codeError_;
  QLabel* cooldownLabel_;
  QPushButton* cancel_;
  QPushButton* resend_;
  QPushButton* verify_;
};

// Shows the dialog modally; closed without an answer it is `cancelled`.
QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client);

}  // namespace kestrio
