#pragma once
#include "app/guards/auth_session_source.h"

namespace kestrio::supabase {
class SupabaseAuth;
}

namespace kestrio {

// The guards' view of the backend client's auth.
class SupabaseAuthSource final : public AuthSessionSource {
  Q_OBJECT
 public:
  explicit SupabaseAuthSource(supabase::SupabaseAuth& auth, QObject* parent = nullptr);
  bool hasSession() const override;
  QCoro::Task<SignOutResult> signOut() override;

 private:
  supabase::SupabaseAuth& auth_;
};

}  // namespace kestrio
