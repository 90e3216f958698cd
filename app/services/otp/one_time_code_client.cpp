#include "app/services/otp/one_time_code_client.h"

namespace kestrio {
namespace {

// The two account faults read like the thrown errors they stand for.
const QString kNoUser = QStringLiteral("Exception: No user logged in");
const QString kNoContact = QStringLiteral("Exception: No email or phone associated with account");

}  // namespace

QString otpTarget(const OneTimeCodeClient* client) {
  const auto account = client ? client->signedInAccount() : std::nullopt;
  if (account && !account->email.isEmpty()) return account->email;
  if (account && !account->phone.isEmpty()) return account->phone;
  return QStringLiteral("your device");
}

QCoro::Task<std::optional<QString>> sendOtpCode(OneTimeCodeClient* client) {
  const auto account = client ? client->signedInAccount() : std::nullopt;
  if (!account) co_return QStringLiteral("Failed to send code: ") + kNoUser;
  OtpReply reply;
  if (!account->email.isEmpty())
    reply = co_await client->sendEmailCode(account->email);
  else if (!account->phone.isEmpty())
    reply = co_await client->sendSmsCode(account->phone);
  else
    co_return QStringLiteral("Failed to send code: ") + kNoContact;
  if (reply.ok()) co_return std::nullopt;
  if (reply.failure == OtpReply::Failure::auth) co_return reply.message;
  co_return QStringLiteral("Failed to send code: ") + reply.message;
}

QCoro::Task<std::optional<QString>> verifyOtpCode(OneTimeCodeClient* client, QString code) {
  code = code.trimmed();
  if (code.isEmpty()) co_return QStringLiteral("Please enter the verification code");
  const auto account = client ? client->signedInAccount() : std::nullopt;
  if (!account) co_return QStringLiteral("Verification failed: ") + kNoUser;
  OtpReply reply;
  if (!account->email.isEmpty())
    reply = co_await client->verifyEmailCode(account->email, code);
  else if (!account->phone.isEmpty())
    reply = co_await client->verifySmsCode(account->phone, code);
  else
    co_return QStringLiteral("Verification failed: ") + kNoContact;
  if (reply.ok()) co_return std::nullopt;
  if (reply.failure == OtpReply::Failure::auth)
    co_return reply.message == QLatin1String("Invalid OTP") ? QStringLiteral("Incorrect code. Please try again.")
                                                            : reply.message;
  co_return QStringLiteral("Verification failed: ") + reply.message;
}

}  // namespace kestrio
