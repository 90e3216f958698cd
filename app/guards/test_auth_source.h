#pragma once
// An auth source for tests: signed in or out by hand, sign-out counted.
#include "app/guards/auth_session_source.h"

namespace kestrio {

class TestAuthSource final : public AuthSessionSource {
 public:
  bool signedIn = false;
  bool failSignOut = false;
  int signOuts = 0;

  bool hasSession() const override { return signedIn; }
  void setSignedIn(bool value) {
    signedIn = value;
    emit authStateChanged();
  }
  QCoro::Task<SignOutResult> signOut() override {
    ++signOuts;
    setSignedIn(false);
    if (failSignOut) co_return SignOutResult::failure(SignOutOutcome::failed, "offline");
    co_return SignOutResult::success(SignOutOutcome::done, SignedOut{});
  }
};

}  // namespace kestrio
