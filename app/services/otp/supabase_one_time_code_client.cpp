#include "app/services/otp/supabase_one_time_code_client.h"

#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

using supabase::SupabaseError;

// A refusal by the auth service (wrong or spent code, unknown account) is the user's to
// fix; a network or server fault is not.
OtpReply replyFor(const std::optional<SupabaseError>& error) {
  if (!error) return {};
  OtpReply reply;
  const bool refused = error->isServiceError() && error->status >= 400 && error->status < 500;
  reply.failure = refused ? OtpReply::Failure::auth : OtpReply::Failure::other;
  reply.message = error->message.isEmpty() ? error->toString() : error->message;
  return reply;
}

// The gateway refuses a wrong code and a spent one alike, as otp_expired ("Token has
// expired or is invalid"); to the user both are a wrong code.
OtpReply verifyReplyFor(const std::optional<SupabaseError>& error) {
  OtpReply reply = replyFor(error);
  const bool wrongCode = error && (error->code == QLatin1String("otp_expired") ||
                                   error->message == QLatin1String("Token has expired or is invalid"));
  if (reply.failure == OtpReply::Failure::auth && wrongCode) reply.message = QStringLiteral("Invalid OTP");
  return reply;
}

template <typename T>
std::optional<SupabaseError> errorOf(const supabase::ApiResult<T>& result) {
  if (result.ok()) return std::nullopt;
  return result.error();
}

QString textAt(const Json& user, const char* key) {
  const auto it = user.find(key);
  return it != user.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

std::optional<OtpAccount> SupabaseOneTimeCodeClient::signedInAccount() const {
  if (!client_.auth().session()) return std::nullopt;
  const Json user = client_.auth().currentUser();
  return OtpAccount{textAt(user, "email"), textAt(user, "phone")};
}

// A staff re-check never creates an account.
QCoro::Task<OtpReply> SupabaseOneTimeCodeClient::sendEmailCode(QString email) {
  auto sent = co_await client_.auth().signInWithOtpEmail(email, createUser_);
  co_return replyFor(errorOf(sent));
}

QCoro::Task<OtpReply> SupabaseOneTimeCodeClient::sendSmsCode(QString phone) {
  auto sent = co_await client_.auth().signInWithOtpPhone(phone, createUser_);
  co_return replyFor(errorOf(sent));
}

QCoro::Task<OtpReply> SupabaseOneTimeCodeClient::verifyEmailCode(QString email, QString code) {
  auto verified = co_await client_.auth().verifyOtp(QStringLiteral("email"), email, code);
  co_return verifyReplyFor(errorOf(verified));
}

QCoro::Task<OtpReply> SupabaseOneTimeCodeClient::verifySmsCode(QString phone, QString code) {
  auto verified = co_await client_.auth().verifyOtp(QStringLiteral("sms"), phone, code);
  co_return verifyReplyFor(errorOf(verified));
}

}  // namespace kestrio
