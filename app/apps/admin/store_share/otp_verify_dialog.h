#pragma once
// Before settings leave the store or are overwritten from another store, the person at
// the station proves again that they hold the signed-in account: a one-time code goes
// to its e-mail address (else by SMS to its phone) and must be typed back.
#include <qcoro/qcorotask.h>
#include <QDialog>

#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;

namespace kestrio {

class OneTimeCodeClient;
class OtpCodeFlow;

class _OtpVerifyDialog : public QDialog {
  Q_OBJECT
 public:
  _OtpVerifyDialog(OneTimeCodeClient* client, QWidget* parent, l10n::AppLocalizations texts = l10n::AppLocalizations());

  bool verified() const { return verified_; }
  OtpCodeFlow* flow() const { return otp_; }
  QLabel* line() const { return line_; }
  QPushButton* cancelButton() const { return cancel_; }
  QString _destination() const;

  QCoro::Task<> _sendOtp();
  QCoro::Task<> _verifyOtp();

 protected:
  void reject() override;

 private:
  void refresh();

  OneTimeCodeClient* client_;
  l10n::AppLocalizations texts_;
  OtpCodeFlow* otp_;
  QLabel* line_;
  QPushButton* cancel_;
  bool verified_ = false;
  bool closed_ = false;  // answered no; a request still running is dropped
};

// Opens the dialog modally over host, in the store's language; true only after a
// successful verification.
QCoro::Task<bool> showOtpVerifyDialog(QWidget* host, OneTimeCodeClient* client,
                                      l10n::AppLocalizations texts = l10n::AppLocalizations());

}  // namespace kestrio
