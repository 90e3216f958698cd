#pragma once
// The identity controls' one-time-code calls over the backend client's auth: the
// signed-in account's contacts, a code sent (to an existing account only, unless the
// client may create the guest's account) and its check.
#include "app/services/otp/one_time_code_client.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}

class SupabaseOneTimeCodeClient final : public OneTimeCodeClient {
 public:
  // existingOnly: the staff re-check; newGuests: the guest pages, where a code may create
  // the guest's account.
  enum class Accounts { existingOnly, newGuests };
  explicit SupabaseOneTimeCodeClient(supabase::SupabaseClient& client, Accounts accounts = Accounts::existingOnly)
      : client_(client), createUser_(accounts == Accounts::newGuests) {}

  std::optional<OtpAccount> signedInAccount() const override;
  QCoro::Task<OtpReply> sendEmailCode(QString email) override;
  QCoro::Task<OtpReply> sendSmsCode(QString phone) override;
  QCoro::Task<OtpReply> verifyEmailCode(QString email, QString code) override;
  QCoro::Task<OtpReply> verifySmsCode(QString phone, QString code) override;

 private:
  supabase::SupabaseClient& client_;
  bool createUser_;
};

}  // namespace kestrio
