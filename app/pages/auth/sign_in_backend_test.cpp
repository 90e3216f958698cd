// The sign-in page against the real local gateway: the code comes from the outbox.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include "app/pages/auth/otp_sign_in.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/auth/sign_in_page.h"
#include "app/pages/auth/sign_in_test_support.h"
#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/sms_disclosure.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using namespace kestrio::testing;
using supabase::testing::waitUntil;

// One signed-out page wired to a client of the shared gateway, with its own temporary storage
// root. The page is declared last, so it is destroyed before the objects it holds references to.
struct Station {
  QTemporaryDir dir;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<SupabaseOtpSignIn> otp;
  TestRoutes routes;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
  std::unique_ptr<SignInPage> page;

  Station() {
    // Set before preferences() is handed to the page, so that the saved phone and e-mail are read
    // from and written to the empty temporary directory.
    useStorageRoot(dir.path());
    supabase::SupabaseOptions options;
    options.url = BackendHarness::shared().url();
    options.anonKey = BackendHarness::shared().anonKey();
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    client = std::make_unique<supabase::SupabaseClient>(options);
    QCoro::waitFor(client->auth().initialize());
    otp = std::make_unique<SupabaseOtpSignIn>(client->auth());
    page = std::make_unique<SignInPage>(*otp, preferences(), *routes.router, clock);
    page->resize(800, 700);
    page->show();
    settle();
  }
  ~Station() {
    // The page goes while its preferences still point at the temporary directory; member
    // destruction alone would come after the root is reset.
    page.reset();
    useStorageRoot({});
  }
  // The click handler sets busy() before its request goes out, so the flag is already up when a
  // click returns. Waiting for it to clear therefore waits for the answer.
  bool idle() {
    return waitUntil([this] { return !page->busy(); }, 20000);
  }
};

struct ChannelCase {
  const char* name;
  AuthView view;
};

TEST(SignInBackend, CodeFromTheOutboxSignsInAndLands) {
  ASSERT_TRUE(BackendHarness::shared().ok()) << BackendHarness::shared().error().toStdString();
  const ChannelCase cases[] = {{"e-mail", AuthView::email}, {"SMS", AuthView::phone}};
  for (const auto& c : cases) {
    Station s;
    const bool phone = c.view == AuthView::phone;
    // Each run makes a fresh address, so the outbox lookup is unlikely to meet a code from an
    // earlier run. bounded() excludes its upper limit and gives seven digits, for a number such as
    // +15551234567.
    const QString who =
        phone ? QStringLiteral("+1555%1").arg(QRandomGenerator::global()->bounded(1000000, 9999999))
              : QStringLiteral("signin-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    // With nothing saved the page opens on the phone view, so the e-mail case switches first; the
    // SMS case must tick consent or its send button stays disabled.
    if (!phone) s.page->switchView();
    if (phone) child<SmsDisclosure>(s.page.get(), "")->findChild<QCheckBox*>()->click();
    type(s.page.get(), phone ? "phoneField" : "emailField", who);
    click(s.page.get(), phone ? "sendSmsButton" : "sendEmailButton");
    ASSERT_TRUE(s.idle()) << c.name;
    EXPECT_EQ(pageSnackText(s.page.get()), phone ? "Code sent. Check your messages." : "Code sent to your email.")
        << c.name;
    const QString code = BackendHarness::shared().latestCode(who);
    ASSERT_EQ(code.size(), 6) << c.name;

    // A wrong code is refused with the service's own words and leaves the page as it was.
    type(s.page.get(), phone ? "smsCodeField" : "emailCodeField", code == "000000" ? "111111" : "000000");
    click(s.page.get(), phone ? "verifySmsButton" : "verifyEmailButton");
    ASSERT_TRUE(s.idle()) << c.name;
    EXPECT_FALSE(pageSnackText(s.page.get()).isEmpty()) << c.name;
    EXPECT_FALSE(s.client->auth().session()) << c.name;
    EXPECT_EQ(s.routes.router->location(), "/sign-in") << c.name;

    type(s.page.get(), phone ? "smsCodeField" : "emailCodeField", code);
    click(s.page.get(), phone ? "verifySmsButton" : "verifyEmailButton");
    ASSERT_TRUE(waitUntil([&] { return s.routes.router->location() == "/landing"; }, 20000)) << c.name;
    ASSERT_TRUE(s.client->auth().session()) << c.name;
    const Json user = s.client->auth().currentUser();
    // The plus sign is dropped on both sides, so the comparison holds whether or not the service
    // keeps it in the phone number.
    EXPECT_EQ(QString::fromStdString(user.value(phone ? "phone" : "email", std::string())).remove('+'),
              QString(who).remove('+'))
        << c.name;
    // signIn() saves before it navigates, so reaching /landing means the preference is already
    // written.
    EXPECT_EQ(preferences().getString(phone ? SignInPage::kSavedPhoneKey : SignInPage::kSavedEmailKey), who) << c.name;
  }
}

TEST(SignInBackend, ResendTooSoonShowsTheServiceRefusal) {
  ASSERT_TRUE(BackendHarness::shared().ok());
  Station s;
  const QString who = QStringLiteral("resend-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  s.page->switchView();
  type(s.page.get(), "emailField", who);
  click(s.page.get(), "sendEmailButton");
  ASSERT_TRUE(s.idle());
  // The page's own cooldown is 30 s; the service allows one send a minute.
  s.clock.advanceSecs(30);
  // The fake clock ran all 30 ticks, so the page allows a resend although almost no real time has
  // passed for the service.
  ASSERT_TRUE(child<QPushButton>(s.page.get(), "resendEmailButton")->isEnabled());
  click(s.page.get(), "resendEmailButton");
  ASSERT_TRUE(s.idle());
  const QString shown = pageSnackText(s.page.get());
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_NE(shown, "Code sent to your email.");
  // A refusal does not start the cooldown, so the label stays plain and another try is possible at
  // once.
  EXPECT_EQ(child<QPushButton>(s.page.get(), "resendEmailButton")->text(), "Resend");
}

}  // namespace
}  // namespace kestrio
