// The guest's code gate on the real gateway: the code goes to the outbox, a wrong one
// shows the gateway's message, the right one signs the guest's client in, and a station's
// staff client on the same gateway stays as it was.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/state/store/snack.h"
#include "app/widgets/widget_test_support.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// Each client gets a memory session store of its own, so the staff and guest clients hold separate
// sessions although they talk to the same gateway.
std::unique_ptr<supabase::SupabaseClient> otpGateClient() {
  supabase::SupabaseOptions options;
  options.url = BackendHarness::shared().url();
  options.anonKey = BackendHarness::shared().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// Puts ten hex digits of a new UUID into the address. The gateway is shared, so a fresh address
// keeps earlier accounts and codes out of the test.
QString otpGateFresh(const char* prefix) {
  return QStringLiteral("%1-%2@example.com").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(10));
}

class OtpGateBackendSnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
};

// Walks one guest through a wrong and then a right code, with a signed-in staff client beside it
// to show that the guest's sign-in stays in the guest's client.
TEST(OtpGateBackendTest, ANewGuestGetsTheCodeFromTheOutboxAndIsSignedIn) {
  BackendHarness& harness = BackendHarness::shared();
  ASSERT_TRUE(harness.ok()) << harness.error().toStdString();

  // The staff client is signed in first, with a code from the outbox, so that there is a session
  // the guest's sign-in could disturb.
  auto staff = otpGateClient();
  QCoro::waitFor(staff->auth().initialize());
  const QString staffEmail = otpGateFresh("gate-staff");
  ASSERT_TRUE(awaitTask(staff->auth().signInWithOtpEmail(staffEmail)).ok());
  ASSERT_TRUE(awaitTask(staff->auth().verifyOtp("email", staffEmail, harness.latestCode(staffEmail))).ok());

  auto guestClient = otpGateClient();
  QCoro::waitFor(guestClient->auth().initialize());
  // The guest's address has no account yet; with newGuests the code request is expected to work
  // all the same.
  SupabaseOneTimeCodeClient codes(*guestClient, SupabaseOneTimeCodeClient::Accounts::newGuests);
  OtpGateBackendSnacks snacks;
  std::vector<std::pair<QString, std::optional<QString>>> verified;
  OnlineOrderOtpGate::Deps deps;
  deps.codes = &codes;
  deps.snacks = &snacks;
  // The gate keeps raw pointers to codes and snacks, and its callback refers to verified, so all
  // three are declared before it and outlive it.
  OnlineOrderOtpGate gate(
      "Noodle Bar", [&](QString contact, std::optional<QString> email) { verified.emplace_back(contact, email); },
      deps);
  gate.resize(420, 700);
  // verifyOtp reports success only while the gate is visible.
  gate.show();

  const QString email = otpGateFresh("gate-guest");
  gate.emailButton()->click();
  // The spaces are trimmed before sending, so the outbox is later searched for the plain address.
  gate.contactField()->setText("  " + email + " ");
  gate.sendButton()->click();
  // These are real requests to the gateway, hence the wait of up to 15 seconds.
  ASSERT_TRUE(testing::waitUntil([&] { return gate.codeSent(); }, 15000)) << "the code is sent to an unknown address";
  const QString code = harness.latestCode(email);
  ASSERT_EQ(code.size(), 6) << "the code is in the outbox";

  // Picks a code that surely differs from the real one, even if that happens to be all zeros.
  gate.codeField()->setText(code == "000000" ? "111111" : "000000");
  gate.verifyButton()->click();
  // The message about the sent code is already in the list, so it is the end of busy() that marks
  // the arrival of the reply.
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty() && !gate.busy(); }, 15000));
  EXPECT_FALSE(snacks.shown.back().isEmpty());
  EXPECT_TRUE(gate.codeSent()) << "a wrong code stays in the code stage";
  EXPECT_TRUE(verified.empty());

  gate.codeField()->setText(code);
  gate.verifyButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !verified.empty(); }, 15000));
  // For the e-mail method the callback gets the address twice, as the contact and as the e-mail.
  EXPECT_EQ(verified[0], (std::pair<QString, std::optional<QString>>{email, email}));
  // The sign-in lives in the client the gate was given, not in the gate.
  ASSERT_TRUE(guestClient->auth().session().has_value());
  ASSERT_TRUE(codes.signedInAccount().has_value());
  EXPECT_EQ(codes.signedInAccount()->email, email);
  // A second code client over the staff client reads that client's own session, which must still
  // name the staff address.
  SupabaseOneTimeCodeClient staffCodes(*staff);
  ASSERT_TRUE(staffCodes.signedInAccount().has_value());
  EXPECT_EQ(staffCodes.signedInAccount()->email, staffEmail) << "the station's staff client is unchanged";
}

}  // namespace
}  // namespace kestrio
