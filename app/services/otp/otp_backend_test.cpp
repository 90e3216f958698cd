// The re-check by one-time code against the real gateway: the code goes to the signed-in
// account's address, a wrong code is the user's to fix, the right one passes.
#include <gtest/gtest.h>

#include <QUuid>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// Each client gets its own in-memory session store, so two clients in one test can be signed in as
// different accounts and nothing is left on disk.
std::unique_ptr<supabase::SupabaseClient> makeClient() {
  supabase::SupabaseOptions options;
  options.url = BackendHarness::shared().url();
  options.anonKey = BackendHarness::shared().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  return std::make_unique<supabase::SupabaseClient>(options);
}

class OtpBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so an unavailable backend shows
    // up as its own error text.
    ASSERT_TRUE(BackendHarness::shared().ok()) << BackendHarness::shared().error().toStdString();
  }
};

TEST_F(OtpBackendTest, CodeGoesToTheAccountAndOnlyTheRightOnePasses) {
  BackendHarness& harness = BackendHarness::shared();
  auto client = makeClient();
  // Ten random hex digits make the address new for each run, so latestCode cannot return a code
  // left over from an earlier one.
  const QString email =
      QStringLiteral("recheck-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  QCoro::waitFor(client->auth().initialize());
  ASSERT_TRUE(awaitTask(client->auth().signInWithOtpEmail(email)).ok());
  // The re-check needs a signed-in account, so the test first signs in with a code of its own.
  ASSERT_TRUE(awaitTask(client->auth().verifyOtp("email", email, harness.latestCode(email))).ok());
  // Kept so that the later comparison can prove a second code was sent; without it the spent
  // sign-in code could be mistaken for the new one.
  const QString firstCode = harness.latestCode(email);
  // The sign-in code was just sent; the service holds a new one back for a while.
  harness.query(
      "UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {email});

  SupabaseOneTimeCodeClient otp(*client);
  EXPECT_EQ(otpTarget(&otp), email);
  EXPECT_EQ(awaitTask(sendOtpCode(&otp)), std::nullopt);
  const QString code = harness.latestCode(email);
  ASSERT_EQ(code.size(), 6);
  ASSERT_NE(code, firstCode) << "no new code reached the outbox";

  // The wrong code must differ from the real one even in the rare case where that is 000000; then
  // 111111 is used.
  const QString wrong = code == "000000" ? "111111" : "000000";
  const std::optional<QString> refused = awaitTask(verifyOtpCode(&otp, wrong));
  // This text covers the whole path: the gateway's refusal becomes "Invalid OTP" in the client,
  // and verifyOtpCode turns that into the catalogue's wording.
  EXPECT_EQ(refused, QString("Incorrect code. Please try again."));

  // The right code comes after the wrong one on purpose: one failed try must not use it up.
  EXPECT_EQ(awaitTask(verifyOtpCode(&otp, code)), std::nullopt);
  EXPECT_TRUE(client->auth().session().has_value());
}

// The guest pages' client may create the guest's account; the staff re-check still sends
// nothing to an unknown account, and a guest's sign-in leaves the staff client alone.
TEST_F(OtpBackendTest, GuestCodesCreateTheAccountStaffReChecksDoNot) {
  BackendHarness& harness = BackendHarness::shared();
  const auto fresh = [](const char* prefix) {
    return QStringLiteral("%1-%2@example.com").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(10));
  };
  auto staff = makeClient();
  QCoro::waitFor(staff->auth().initialize());
  const QString staffEmail = fresh("staff");
  ASSERT_TRUE(awaitTask(staff->auth().signInWithOtpEmail(staffEmail)).ok());
  ASSERT_TRUE(awaitTask(staff->auth().verifyOtp("email", staffEmail, harness.latestCode(staffEmail))).ok());

  const QString unknown = fresh("nobody");
  SupabaseOneTimeCodeClient recheck(*staff);
  // Calls the client directly, since sendOtpCode would only ever use the signed-in account's
  // address.
  EXPECT_FALSE(awaitTask(recheck.sendEmailCode(unknown)).ok());
  EXPECT_TRUE(harness.latestCode(unknown).isEmpty()) << "a re-check creates no account";

  auto guestClient = makeClient();
  QCoro::waitFor(guestClient->auth().initialize());
  // The same kind of call as the refused one above; newGuests is what lets it create the account.
  SupabaseOneTimeCodeClient guest(*guestClient, SupabaseOneTimeCodeClient::Accounts::newGuests);
  const QString guestEmail = fresh("guest");
  EXPECT_TRUE(awaitTask(guest.sendEmailCode(guestEmail)).ok());
  const QString code = harness.latestCode(guestEmail);
  ASSERT_EQ(code.size(), 6);
  EXPECT_FALSE(awaitTask(guest.verifyEmailCode(guestEmail, code == "000000" ? "111111" : "000000")).ok());
  EXPECT_TRUE(awaitTask(guest.verifyEmailCode(guestEmail, code)).ok());
  ASSERT_TRUE(guest.signedInAccount().has_value());
  EXPECT_EQ(guest.signedInAccount()->email, guestEmail);
  // Checked after the guest has signed in, when a session shared between the clients would show
  // the guest's address here.
  ASSERT_TRUE(recheck.signedInAccount().has_value());
  EXPECT_EQ(recheck.signedInAccount()->email, staffEmail) << "the staff client is still signed in as before";
}

TEST_F(OtpBackendTest, WithoutASessionNothingIsSent) {
  auto client = makeClient();
  QCoro::waitFor(client->auth().initialize());
  SupabaseOneTimeCodeClient otp(*client);
  // With no session there is no contact to name, so the general wording stands in for an address.
  EXPECT_EQ(otpTarget(&otp), "your device");
  EXPECT_EQ(awaitTask(sendOtpCode(&otp)), QString("Failed to send code: Exception: No user logged in"));
}

}  // namespace
}  // namespace kestrio
