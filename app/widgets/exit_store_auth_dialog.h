#pragma once
// Leaving an open store for the store list: the signed-in account confirms itself with
// a one-time code (e-mail, else SMS); "Full Logout" needs no code.
#include <qcoro/qcorotask.h>
#include <QDialog>

#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;

namespace kestrio {

class OneTimeCodeClient;
class OtpCodeFlow;

enum class ExitStoreResult { cancelled, verified, fullLogout };

class ExitStoreAuthDialog : public QDialog {
  Q_OBJECT
 public:
  // In `texts`, the store's language, as are the code client's failures.
  ExitStoreAuthDialog(OneTimeCodeClient* client, QWidget* parent,
                      const l10n::AppLocalizations& texts = l10n::AppLocalizations());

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

  l10n::AppLocalizations texts_;
  ExitStoreResult answer_ = ExitStoreResult::cancelled;
  OtpCodeFlow* otp_;
  QPushButton* fullLogout_;
  QLabel* line_;
  QPushButton* cancel_;
};

// Shows the dialog modally; closed without an answer it is `cancelled`.
QCoro::Task<ExitStoreResult> showExitStoreAuthDialog(QWidget* host, OneTimeCodeClient* client,
                                                     l10n::AppLocalizations texts = l10n::AppLocalizations());

}  // namespace kestrio
