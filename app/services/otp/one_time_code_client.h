#pragma once
// What the identity controls need of the backend's one-time-code sign-in: the signed-in
// account's contacts, sending a code and checking it. The backend client provides it;
// tests use a scripted one.
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "app/l10n/app_localizations.h"

namespace kestrio {

struct OtpAccount {
  QString email;
  QString phone;
};

struct OtpReply {
  enum class Failure { none, auth, other };
  Failure failure = Failure::none;
  QString message;  // the backend's message ("Invalid OTP" for a wrong code)
  bool ok() const { return failure == Failure::none; }
};

class OneTimeCodeClient {
 public:
  virtual ~OneTimeCodeClient() = default;
  virtual std::optional<OtpAccount> signedInAccount() const = 0;
  virtual QCoro::Task<OtpReply> sendEmailCode(QString email) = 0;
  virtual QCoro::Task<OtpReply> sendSmsCode(QString phone) = 0;
  virtual QCoro::Task<OtpReply> verifyEmailCode(QString email, QString code) = 0;
  virtual QCoro::Task<OtpReply> verifySmsCode(QString phone, QString code) = 0;
};

// The e-mail address, else the phone number, else "your device". The texts to show are
// in the catalogue's language, English unless the caller knows the store's.
QString otpTarget(const OneTimeCodeClient* client, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// Sends a code by e-mail, else by SMS. None on success, else the text to show.
QCoro::Task<std::optional<QString>> sendOtpCode(OneTimeCodeClient* client,
                                                l10n::AppLocalizations texts = l10n::AppLocalizations());
// Checks a code the same way. None on success, else the text to show.
QCoro::Task<std::optional<QString>> verifyOtpCode(OneTimeCodeClient* client, QString code,
                                                  l10n::AppLocalizations texts = l10n::AppLocalizations());

}  // namespace kestrio
