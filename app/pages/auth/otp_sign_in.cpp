/*
 * Passes each one-time-code call to the backend's auth client and sorts the answer into accepted,
 * refused or failed. The three coroutines share toOtpResult(), so they differ only in the call
 * they await and the text that is logged.
 */
#include "app/pages/auth/otp_sign_in.h"

#include "app/platform/supabase/supabase_auth.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

template <typename T>
OtpResult toOtpResult(const supabase::ApiResult<T>& result, const char* what) {
  if (result.ok()) return OtpResult::success(OtpOutcome::accepted, OtpAccepted{});
  const supabase::SupabaseError& error = result.error();
  if (error.isServiceError()) return OtpResult::failure(OtpOutcome::refused, error.message.toStdString());
  logw(QStringLiteral("SignIn"), QString::fromLatin1(what), error.toString());
  return OtpResult::failure(OtpOutcome::failed, error.toString().toStdString());
}

}  // namespace

// The argument is taken by value so that it lives in the coroutine frame across co_await. This
// object and the auth client it refers to must also last until the task ends.
QCoro::Task<OtpResult> SupabaseOtpSignIn::requestSmsCode(QString phone) {
  const auto result = co_await auth_.signInWithOtpPhone(phone);
  co_return toOtpResult(result, "SMS code request failed");
}

QCoro::Task<OtpResult> SupabaseOtpSignIn::requestEmailCode(QString email) {
  const auto result = co_await auth_.signInWithOtpEmail(email, /*createUser=*/true);
  co_return toOtpResult(result, "E-mail code request failed");
}

QCoro::Task<OtpResult> SupabaseOtpSignIn::verifyCode(QString type, QString phoneOrEmail, QString code) {
  const auto result = co_await auth_.verifyOtp(type, phoneOrEmail, code);
  co_return toOtpResult(result, "Code verification failed");
}

}  // namespace kestrio
