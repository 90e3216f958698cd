#pragma once
// Leaving an open store for the store list: the signed-in account confirms itself with
// a one-time code (e-mail, else SMS); "Full Logout" needs no code.
#include <qcoro/qcorotask.h>
#include <QDialog>

class QLabel;
class QPushButton;

namespace kestrio {

class OneTimeCodeClient;
class OtpCodeFlow;

enum class ExitStoreResult { cancelled, verified, fullLogout };

class ExitStoreAuthDialog : public QDialog {
  Q_OBJECT
 public:
  ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent);

  ExitStoreResult answer() const { return answer_; }
  bool busy() const;
  bool sent() const;
  QString error() const;
  int cooldownSeconds() const;

  QCoro::Task<> sendCode();
  QCoro::Task<> verify();

 protected:
  void reject() override;

 private:
  void refresh();
  void closeWith(ExitStoreResult result);

  ExitStoreResult answer_ = ExitStoreResult::cancelled;
  OtpCodeFlow* otp_;
  QPushButton* fullLogout_;
  QLabel* line_;
  QPushButton* cancel_;
};

// Shows the dialog modally; closed without an answer it is `cancelled`.
QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client);

}  // namespace kestrio
