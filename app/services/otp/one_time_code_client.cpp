/*
 * Turns the one-time-code client's replies into the texts the identity controls show. The account
 * is read afresh on each call, and e-mail wins over phone in all three functions, so the contact
 * shown, the one sent to and the one checked agree while the account stays the same. A null client
 * counts as nobody signed in.
 */
#include "app/services/otp/one_time_code_client.h"

namespace kestrio {
namespace {

// A catalogue text with its "{}" filled. The two account faults ("otp_no_user",
// "otp_no_contact") read like the thrown errors they stand for.
QString otpText(const l10n::AppLocalizations& texts, const char* name, const QString& argument = {}) {
  // Without an argument the "{}" is simply removed, so a text that has one should be given its
  // filling.
  return texts.text(QString::fromLatin1(name)).replace(QStringLiteral("{}"), argument);
}

}  // namespace

QString otpTarget(const OneTimeCodeClient* client, const l10n::AppLocalizations& texts) {
  const auto account = client ? client->signedInAccount() : std::nullopt;
  if (account && !account->email.isEmpty()) return account->email;
  if (account && !account->phone.isEmpty()) return account->phone;
  return otpText(texts, "otp_your_device");
}

QCoro::Task<std::optional<QString>> sendOtpCode(OneTimeCodeClient* client, l10n::AppLocalizations texts) {
  const auto account = client ? client->signedInAccount() : std::nullopt;
  // The fault is put inside the failure text, giving "Failed to send code: Exception: No user
  // logged in" in English.
  if (!account) co_return otpText(texts, "otp_send_failed", otpText(texts, "otp_no_user"));
  OtpReply reply;
  if (!account->email.isEmpty())
    reply = co_await client->sendEmailCode(account->email);
  else if (!account->phone.isEmpty())
    reply = co_await client->sendSmsCode(account->phone);
  else
    co_return otpText(texts, "otp_send_failed", otpText(texts, "otp_no_contact"));
  if (reply.ok()) co_return std::nullopt;
  // A refusal is shown in the backend's own words; other failures get the "failed to send" wording
  // around them.
  if (reply.failure == OtpReply::Failure::auth) co_return reply.message;
  co_return otpText(texts, "otp_send_failed", reply.message);
}

QCoro::Task<std::optional<QString>> verifyOtpCode(OneTimeCodeClient* client, QString code,
                                                  l10n::AppLocalizations texts) {
  // Pasted spaces are dropped first, so a blank entry is answered here and costs no request.
  code = code.trimmed();
  if (code.isEmpty()) co_return otpText(texts, "otp_code_missing");
  const auto account = client ? client->signedInAccount() : std::nullopt;
  if (!account) co_return otpText(texts, "otp_verify_failed", otpText(texts, "otp_no_user"));
  OtpReply reply;
  if (!account->email.isEmpty())
    reply = co_await client->verifyEmailCode(account->email, code);
  else if (!account->phone.isEmpty())
    reply = co_await client->verifySmsCode(account->phone, code);
  else
    co_return otpText(texts, "otp_verify_failed", otpText(texts, "otp_no_contact"));
  if (reply.ok()) co_return std::nullopt;
  // "Invalid OTP" is matched exactly, so a client must report a wrong code with that very message
  // to get the catalogue's text.
  if (reply.failure == OtpReply::Failure::auth)
    co_return reply.message == QLatin1String("Invalid OTP") ? otpText(texts, "otp_incorrect_code") : reply.message;
  co_return otpText(texts, "otp_verify_failed", reply.message);
}

}  // namespace kestrio
