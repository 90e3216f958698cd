#include "app/guards/auth_gate.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "app/guards/sign_in_redirect.h"
#include "app/guards/test_auth_source.h"

namespace kestrio {
namespace {

struct GateFixture {
  TestAuthSource auth;
  int childBuilds = 0;
  AuthGate::Builder signIn = [] { return new QLabel("sign-in"); };
  AuthGate::Builder child = [this] {
    ++childBuilds;
    return new QLabel("child");
  };
  QString shown(const AuthGate& gate) const { return qobject_cast<QLabel*>(gate.content())->text(); }
};

TEST(AuthGate, ShowsTheSignInPageWithoutASession) {
  GateFixture f;
  AuthGate gate(&f.auth, f.signIn, f.child);
  EXPECT_EQ(f.shown(gate), "sign-in");
  EXPECT_EQ(f.childBuilds, 0);  // the guarded screen is never built signed out
}

TEST(AuthGate, FollowsSignInAndSignOutAtOnce) {
  GateFixture f;
  f.auth.signedIn = true;
  AuthGate gate(&f.auth, f.signIn, f.child);
  EXPECT_EQ(f.shown(gate), "child");
  emit f.auth.authStateChanged();  // e.g. a token refresh
  EXPECT_EQ(f.childBuilds, 1);
  f.auth.setSignedIn(false);
  EXPECT_EQ(f.shown(gate), "sign-in");
  EXPECT_FALSE(gate.showsChild());
  f.auth.setSignedIn(true);
  EXPECT_EQ(f.shown(gate), "child");
  EXPECT_EQ(f.childBuilds, 2);
}

TEST(AuthGate, NoBackendClientMeansSignedOut) {
  GateFixture f;
  AuthGate gate(nullptr, f.signIn, f.child);
  EXPECT_EQ(f.shown(gate), "sign-in");
}

TEST(SignInRedirect, LeadsToLandingOnlyWhileSignedIn) {
  TestAuthSource auth;
  EXPECT_EQ(signInRedirect(&auth), std::nullopt);
  auth.signedIn = true;
  EXPECT_EQ(signInRedirect(&auth), QString("/landing"));
  EXPECT_EQ(signInRedirect(nullptr), std::nullopt);
}

}  // namespace
}  // namespace kestrio
