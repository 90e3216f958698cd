/*
 * Drives the page through its real widgets, with a scripted service in place of the network and a
 * clock that moves when told to. A Fixture opens the page on its own temporary storage; the tests
 * then type, click and read back the snack, the recorded service calls, the route and the saved
 * preferences. Rows of a table get a fresh fixture, except in the test of what the views show,
 * whose steps build on one page. The last test puts the page in the application frame and can
 * write screenshots.
 */
#include "app/pages/auth/sign_in_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <QTest>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/pages/auth/page_snack.h"
#include "app/pages/auth/sign_in_test_support.h"
#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/shell/app_frame.h"
#include "app/shell/app_window_handle.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/sms_disclosure.h"

namespace kestrio {
namespace {

using namespace kestrio::testing;

// The page is declared last so that it is destroyed before the service, router and clock it refers
// to.
struct Fixture {
  QTemporaryDir dir;
  ScriptedOtp otp;
  TestRoutes routes;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
  std::unique_ptr<SignInPage> page;

  // The storage root moves before the seed runs, so seeded values land in the temporary directory.
  // Opening is a separate step because the page reads saved values once, in its constructor.
  explicit Fixture(std::function<void(Preferences&)> seed = {}) {
    useStorageRoot(dir.path());
    if (seed) seed(preferences());
  }
  ~Fixture() {
    page.reset();
    useStorageRoot({});
  }
  SignInPage& open() {
    page = std::make_unique<SignInPage>(otp, preferences(), *routes.router, clock);
    page->resize(800, 700);
    page->show();
    settle();
    return *page;
  }
  // A click toggles the box, so a second call would withdraw consent. Going through the widget
  // also exercises the changed() connection that enables the send button.
  void consent() {
    child<SmsDisclosure>(page.get(), "")->findChild<QCheckBox*>()->click();
    settle();
  }
  QString resendSms() { return child<QPushButton>(page.get(), "resendSmsButton")->text(); }
  bool resendSmsEnabled() { return child<QPushButton>(page.get(), "resendSmsButton")->isEnabled(); }
  // True when neither the widget nor a parent below the page is hidden. The SMS code field thus
  // counts as hidden in the e-mail view even though its own row is still marked as shown.
  bool visible(const char* name) { return child<QWidget>(page.get(), name)->isVisibleTo(page.get()); }
};

TEST(SignInPage, TextMeACodeNeedsConsentEmailDoesNot) {
  Fixture f;
  f.open();
  EXPECT_FALSE(child<QPushButton>(f.page.get(), "sendSmsButton")->isEnabled());
  f.consent();
  EXPECT_TRUE(child<QPushButton>(f.page.get(), "sendSmsButton")->isEnabled());
  f.page->switchView();
  EXPECT_TRUE(child<QPushButton>(f.page.get(), "sendEmailButton")->isEnabled());
}

// The two countdowns overlap: SMS starts at second 0 and e-mail at second 18. At second 29 they
// stand at 1 and 19, and at second 30 at 0 and 18.
TEST(SignInPage, ResendCooldownCountsDownPerChannelAcrossViewSwitches) {
  Fixture f;
  f.open();
  f.consent();
  // The blanks around the number show that the address is trimmed before it is sent.
  type(f.page.get(), "phoneField", "  +15551234567 ");
  click(f.page.get(), "sendSmsButton");
  ASSERT_EQ(f.otp.calls.size(), 1u);
  EXPECT_EQ(f.otp.calls[0].who, "+15551234567");
  EXPECT_EQ(pageSnackText(f.page.get()), "Code sent. Check your messages.");
  EXPECT_TRUE(f.visible("smsCodeField"));
  EXPECT_EQ(f.resendSms(), "Resend (30s)");
  EXPECT_FALSE(f.resendSmsEnabled());

  f.clock.advanceSecs(18);
  EXPECT_EQ(f.resendSms(), "Resend (12s)");
  f.page->switchView();
  EXPECT_EQ(f.page->view(), AuthView::email);
  EXPECT_FALSE(f.visible("smsCodeField"));
  // The e-mail channel has its own cooldown, untouched by the SMS one.
  type(f.page.get(), "emailField", "a@example.com");
  click(f.page.get(), "sendEmailButton");
  EXPECT_EQ(child<QPushButton>(f.page.get(), "resendEmailButton")->text(), "Resend (30s)");
  f.page->switchView();
  EXPECT_TRUE(f.visible("smsCodeField"));
  EXPECT_EQ(f.resendSms(), "Resend (12s)");

  f.clock.advanceSecs(11);
  EXPECT_EQ(f.resendSms(), "Resend (1s)");
  click(f.page.get(), "resendSmsButton");  // still disabled: no call
  EXPECT_EQ(f.otp.calls.size(), 2u);
  f.clock.advanceSecs(1);
  EXPECT_EQ(f.resendSms(), "Resend");
  EXPECT_TRUE(f.resendSmsEnabled());
  EXPECT_EQ(child<QPushButton>(f.page.get(), "resendEmailButton")->text(), "Resend (18s)");

  click(f.page.get(), "resendSmsButton");
  EXPECT_EQ(f.otp.calls.size(), 3u);
  EXPECT_EQ(f.resendSms(), "Resend (30s)");
  // 60 seconds outlasts both countdowns, the restarted SMS one and the 18 seconds left for e-mail.
  // Having no active timer then shows that tick() cancels its timer at zero instead of repeating.
  f.clock.advanceSecs(60);
  EXPECT_EQ(f.resendSms(), "Resend");
  EXPECT_EQ(f.clock.activeTimers(), 0);
}

// Walks one page through several answers in turn: a send refused, a send lost, a send accepted and
// a check lost. The code row must stay closed until a send is accepted, since sent changes only on
// success.
TEST(SignInPage, RefusalShowsTheServiceMessageAndKeepsState) {
  Fixture f;
  f.open();
  f.page->switchView();
  type(f.page.get(), "emailField", "a@example.com");
  f.otp.next = OtpOutcome::refused;
  f.otp.refusal = "Email rate limit exceeded";
  click(f.page.get(), "sendEmailButton");
  EXPECT_EQ(pageSnackText(f.page.get()), "Email rate limit exceeded");
  EXPECT_FALSE(f.visible("emailCodeField"));
  // busy() must drop after a failure too, or the buttons would stay disabled for the next try.
  EXPECT_FALSE(f.page->busy());

  // A lost answer is told as well, and the page stays ready for another try.
  f.otp.next = OtpOutcome::failed;
  click(f.page.get(), "sendEmailButton");
  EXPECT_EQ(pageSnackText(f.page.get()), "Code not sent: no answer from the server. Try again.");
  EXPECT_FALSE(f.visible("emailCodeField"));
  EXPECT_FALSE(f.page->busy());

  f.otp.next = OtpOutcome::accepted;
  click(f.page.get(), "sendEmailButton");
  type(f.page.get(), "emailCodeField", "123456");
  f.otp.next = OtpOutcome::failed;
  click(f.page.get(), "verifyEmailButton");
  EXPECT_EQ(pageSnackText(f.page.get()), "Code not checked: no answer from the server. Try again.");
  EXPECT_EQ(f.routes.router->location(), "/sign-in");
  EXPECT_FALSE(f.page->busy());
}

// One blank input and the message it should bring. codeSent says whether a code is requested
// first, which the code row needs in order to be shown; field and text are then typed over the
// valid input.
struct LocalCheckCase {
  const char* name;
  AuthView view;
  bool codeSent;
  const char* field;
  const char* text;
  const char* button;
  const char* snack;
};

TEST(SignInPage, EmptyInputsAreRefusedWithoutACall) {
  const LocalCheckCase cases[] = {
      {"blank phone", AuthView::phone, false, "phoneField", "   ", "sendSmsButton", "Enter your phone number"},
      {"blank e-mail", AuthView::email, false, "emailField", " ", "sendEmailButton", "Enter your email"},
      {"blank SMS code", AuthView::phone, true, "smsCodeField", "  ", "verifySmsButton", "Enter the 6-digit code"},
      {"blank e-mail code", AuthView::email, true, "emailCodeField", "", "verifyEmailButton",
       "Enter your email and the 6-digit code"},
      {"blank address with a code", AuthView::email, true, "emailField", " ", "verifyEmailButton",
       "Enter your email and the 6-digit code"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.open();
    // Consent is needed even for the blank phone row: without it the send button is disabled and
    // the click would bring no message.
    f.consent();
    if (c.view == AuthView::email) f.page->switchView();
    if (c.codeSent) {
      type(f.page.get(), c.view == AuthView::phone ? "phoneField" : "emailField", "x@example.com");
      click(f.page.get(), c.view == AuthView::phone ? "sendSmsButton" : "sendEmailButton");
      type(f.page.get(), c.view == AuthView::phone ? "smsCodeField" : "emailCodeField", "123456");
    }
    // Counted after the set-up, so the accepted send above is not taken for a call made by the
    // blank input.
    const size_t before = f.otp.calls.size();
    type(f.page.get(), c.field, QString::fromLatin1(c.text));
    click(f.page.get(), c.button);
    EXPECT_EQ(f.otp.calls.size(), before) << c.name;
    EXPECT_EQ(pageSnackText(f.page.get()).toStdString(), c.snack) << c.name;
  }
}

// calls[0] is the request for the code and calls[1] the check. " 12 " loses its blanks but is not
// padded or refused for its length.
TEST(SignInPage, ACodeOfAnyLengthIsSentAsTyped) {
  Fixture f;
  f.open();
  f.consent();
  type(f.page.get(), "phoneField", "+15550000000");
  click(f.page.get(), "sendSmsButton");
  type(f.page.get(), "smsCodeField", " 12 ");
  click(f.page.get(), "verifySmsButton");
  ASSERT_EQ(f.otp.calls.size(), 2u);
  EXPECT_EQ(f.otp.calls[1].what, "verify:sms");
  EXPECT_EQ(f.otp.calls[1].who, "+15550000000");
  EXPECT_EQ(f.otp.calls[1].code, "12");
}

// nullopt leaves the key unwritten and "" writes an empty value; the page must treat the two
// alike.
struct OpenCase {
  const char* name;
  std::optional<QString> savedPhone;
  std::optional<QString> savedEmail;
  AuthView view;
  const char* phoneText;
  const char* emailText;
};

TEST(SignInPage, OpensWithTheRememberedPhoneOrEmail) {
  const OpenCase cases[] = {
      {"nothing saved", std::nullopt, std::nullopt, AuthView::phone, "", ""},
      {"phone saved", "+15551112222", std::nullopt, AuthView::phone, "+15551112222", ""},
      {"e-mail saved", std::nullopt, "a@example.com", AuthView::email, "", "a@example.com"},
      {"both saved: phone wins", "+15551112222", "a@example.com", AuthView::phone, "+15551112222", ""},
      {"empty phone counts as none", "", "a@example.com", AuthView::email, "", "a@example.com"},
  };
  for (const auto& c : cases) {
    Fixture f([&](Preferences& p) {
      if (c.savedPhone) p.setString(SignInPage::kSavedPhoneKey, *c.savedPhone);
      if (c.savedEmail) p.setString(SignInPage::kSavedEmailKey, *c.savedEmail);
    });
    f.open();
    EXPECT_EQ(f.page->view(), c.view) << c.name;
    EXPECT_EQ(child<QLineEdit>(f.page.get(), "phoneField")->text().toStdString(), c.phoneText) << c.name;
    EXPECT_EQ(child<QLineEdit>(f.page.get(), "emailField")->text().toStdString(), c.emailText) << c.name;
  }
}

// phoneAfter and emailAfter are the preferences expected after sign-in; nullopt means the value
// must be gone, not merely empty.
struct RememberCase {
  const char* name;
  AuthView view;
  bool remember;
  std::optional<QString> phoneAfter;
  std::optional<QString> emailAfter;
};

TEST(SignInPage, VerifiedSignInRemembersOrForgetsThenLands) {
  const RememberCase cases[] = {
      {"phone remembered", AuthView::phone, true, "+15553334444", std::nullopt},
      {"e-mail remembered", AuthView::email, true, std::nullopt, "b@example.com"},
      {"remember off forgets both (phone)", AuthView::phone, false, std::nullopt, std::nullopt},
      {"remember off forgets both (e-mail)", AuthView::email, false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Both keys start with old values, so a row passes only if the one not used is removed as
    // well. The saved phone also makes the page open on the phone view, so the e-mail rows have to
    // switch.
    Fixture f([](Preferences& p) {
      p.setString(SignInPage::kSavedPhoneKey, "+1old");
      p.setString(SignInPage::kSavedEmailKey, "old@example.com");
    });
    f.open();
    f.consent();
    if (c.view != f.page->view()) f.page->switchView();
    const bool phone = c.view == AuthView::phone;
    type(f.page.get(), phone ? "phoneField" : "emailField", phone ? " +15553334444 " : " b@example.com ");
    click(f.page.get(), phone ? "sendSmsButton" : "sendEmailButton");
    type(f.page.get(), phone ? "smsCodeField" : "emailCodeField", "654321");
    // Set after the code was requested: the box is read at sign-in, not when the code is sent.
    child<QCheckBox>(f.page.get(), "rememberSwitch")->setChecked(c.remember);
    click(f.page.get(), phone ? "verifySmsButton" : "verifyEmailButton");
    EXPECT_EQ(f.routes.router->location(), "/landing") << c.name;
    EXPECT_EQ(preferences().getString(SignInPage::kSavedPhoneKey), c.phoneAfter) << c.name;
    EXPECT_EQ(preferences().getString(SignInPage::kSavedEmailKey), c.emailAfter) << c.name;
  }
}

// Enter in the code field verifies, as "Verify & continue" does, on both channels.
TEST(SignInPage, EnterInTheCodeFieldVerifies) {
  for (const AuthView view : {AuthView::phone, AuthView::email}) {
    Fixture f;
    f.open();
    f.consent();
    if (view != f.page->view()) f.page->switchView();
    const bool phone = view == AuthView::phone;
    type(f.page.get(), phone ? "phoneField" : "emailField", phone ? "+15553334444" : "b@example.com");
    click(f.page.get(), phone ? "sendSmsButton" : "sendEmailButton");
    type(f.page.get(), phone ? "smsCodeField" : "emailCodeField", "654321");
    auto* code = child<QLineEdit>(f.page.get(), phone ? "smsCodeField" : "emailCodeField");
    ASSERT_NE(code, nullptr);
    // The key event goes to the field itself, so the test covers the returnPressed connection to
    // the verify button rather than clicking the button directly.
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Return);
    settle();
    ASSERT_FALSE(f.otp.calls.empty());
    EXPECT_EQ(f.otp.calls.back().what, phone ? "verify:sms" : "verify:email");
    EXPECT_EQ(f.otp.calls.back().code, "654321");
    EXPECT_EQ(f.routes.router->location(), "/landing") << (phone ? "phone" : "e-mail");
  }
}

TEST(SignInPage, RefusedCodeStaysOnThePage) {
  Fixture f;
  f.open();
  f.page->switchView();
  type(f.page.get(), "emailField", "c@example.com");
  click(f.page.get(), "sendEmailButton");
  type(f.page.get(), "emailCodeField", "000000");
  f.otp.next = OtpOutcome::refused;
  click(f.page.get(), "verifyEmailButton");
  EXPECT_EQ(f.routes.router->location(), "/sign-in");
  EXPECT_EQ(pageSnackText(f.page.get()), "Token has expired or is invalid");
  // saveCredentials() runs only on an accepted code, so the address typed here must not have been
  // saved although the remember box is ticked.
  EXPECT_FALSE(preferences().contains(SignInPage::kSavedEmailKey));
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

using namespace kestrio::testing;

// The page inside the application frame, as the window shows it; saved as PNG when
// KESTRIO_SCREENSHOT_DIR is set.
// What each step of the sign-in shows: the screenshots below are taken at these steps.
TEST(SignInPage, EachViewShowsWhatItOffers) {
  // One page serves all three rows, so their order matters: the last row starts from a page whose
  // SMS code has been sent.
  Fixture f;
  f.open();
  struct View {
    const char* name;
    std::function<void()> reach;
    QStringList shown, hidden;
    const char* remember;
    const char* switchTo;
  };
  // In the last row smsCodeField is hidden because its view is, while emailCodeField is hidden
  // because the e-mail channel has sent nothing.
  const View views[] = {
      {"phone, nothing sent",
       [] {},
       {"phoneField", "sendSmsButton"},
       {"smsCodeField", "resendSmsButton", "emailField", "sendEmailButton"},
       "Remember phone number",
       "Use email instead"},
      {"phone, code sent",
       [&] {
         f.consent();
         type(f.page.get(), "phoneField", "+15551234567");
         click(f.page.get(), "sendSmsButton");
       },
       {"phoneField", "smsCodeField", "verifySmsButton", "resendSmsButton"},
       {"sendSmsButton", "emailField"},
       "Remember phone number",
       "Use email instead"},
      {"email, nothing sent",
       [&] { f.page->switchView(); },
       {"emailField", "sendEmailButton"},
       {"phoneField", "smsCodeField", "emailCodeField", "resendEmailButton"},
       "Remember email",
       "Use phone instead"},
  };
  for (const View& v : views) {
    v.reach();
    settle();
    for (const QString& name : v.shown) EXPECT_TRUE(f.visible(name.toLatin1())) << v.name << ": " << name.toStdString();
    for (const QString& name : v.hidden)
      EXPECT_FALSE(f.visible(name.toLatin1())) << v.name << ": " << name.toStdString();
    EXPECT_EQ(child<QCheckBox>(f.page.get(), "rememberSwitch")->text(), v.remember) << v.name;
    EXPECT_EQ(child<QPushButton>(f.page.get(), "switchViewButton")->text(), v.switchTo) << v.name;
  }
  // The consent line goes once the code is sent; the e-mail view never had one.
  EXPECT_FALSE(child<SmsDisclosure>(f.page.get(), "")->isVisibleTo(f.page.get()));
  EXPECT_EQ(child<QLabel>(f.page.get(), "signInTitle")->text(), "Sign In");
}

// Screenshots of the three views for docs/screens (what they show is checked above).
TEST(SignInPageScreens, PhoneEmailAndCodeViews) {
  // Set up by hand instead of with Fixture, as the page has to be handed to the frame rather than
  // held by a unique_ptr.
  QTemporaryDir dir;
  useStorageRoot(dir.path());
  ScriptedOtp otp;
  TestRoutes routes;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
  AppWindowHandle window;
  auto* page = new SignInPage(otp, preferences(), *routes.router, clock);
  AppFrame frame(window, page);
  frame.resize(1024, 768);
  frame.show();
  settle();
  // The size is checked on every call; a file is written only when the variable names a directory.
  auto save = [&](const char* file) {
    settle();
    const QImage image = frame.grab().toImage();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (!out.isEmpty()) image.save(QDir(out).filePath(QString::fromLatin1(file)));
  };
  save("signin_phone.png");
  child<SmsDisclosure>(page, "")->findChild<QCheckBox*>()->click();
  type(page, "phoneField", "+15551234567");
  click(page, "sendSmsButton");
  // Four ticks into the cooldown, so the resend button reads "Resend (26s)" in the picture.
  clock.advanceSecs(4);
  save("signin_sms_code.png");
  page->switchView();
  type(page, "emailField", "owner@example.com");
  save("signin_email.png");
  useStorageRoot({});
}

}  // namespace
}  // namespace kestrio
