#pragma once
// The three one-time-code calls of the sign-in page, as a seam over the backend's auth.
#include <qcoro/qcorotask.h>
#include <QString>

#include "kestrio/result.h"

namespace kestrio::supabase {
class SupabaseAuth;
}

namespace kestrio {

// refused: the auth service answered with an error (its message is for the user);
// failed: anything else (no answer, unreadable answer), which is only logged.
enum class OtpOutcome { accepted, refused, failed };
struct OtpAccepted {};
using OtpResult = Result<OtpOutcome, OtpAccepted>;

class OtpSignIn {
 public:
  virtual ~OtpSignIn() = default;
  // The backend's defaults: SMS channel, an account made for a new number.
  virtual QCoro::Task<OtpResult> requestSmsCode(QString phone) = 0;
  // With account creation on.
  virtual QCoro::Task<OtpResult> requestEmailCode(QString email) = 0;
  // `type` "sms" with a phone number or "email" with an address; success signs in.
  virtual QCoro::Task<OtpResult> verifyCode(QString type, QString phoneOrEmail, QString code) = 0;
};

class SupabaseOtpSignIn final : public OtpSignIn {
 public:
  explicit SupabaseOtpSignIn(supabase::SupabaseAuth& auth) : auth_(auth) {}
  QCoro::Task<OtpResult> requestSmsCode(QString phone) override;
  QCoro::Task<OtpResult> requestEmailCode(QString email) override;
  QCoro::Task<OtpResult> verifyCode(QString type, QString phoneOrEmail, QString code) override;

 private:
  supabase::SupabaseAuth& auth_;
};

}  // namespace kestrio
