#include "app/guards/supabase_auth_source.h"

#include "app/platform/supabase/supabase_auth.h"

namespace kestrio {

SupabaseAuthSource::SupabaseAuthSource(supabase::SupabaseAuth& auth, QObject* parent)
    : AuthSessionSource(parent), auth_(auth) {
  connect(&auth_, &supabase::SupabaseAuth::authStateChanged, this, &AuthSessionSource::authStateChanged);
}

bool SupabaseAuthSource::hasSession() const { return auth_.session().has_value(); }

QCoro::Task<SignOutResult> SupabaseAuthSource::signOut() {
  const auto result = co_await auth_.signOut();
  if (!result.ok()) co_return SignOutResult::failure(SignOutOutcome::failed, result.error().toString().toStdString());
  co_return SignOutResult::success(SignOutOutcome::done, SignedOut{});
}

}  // namespace kestrio
