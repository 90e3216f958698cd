/*
 * Drives the gate through its buttons and fields with a scripted code client, a message recorder
 * and a fake clock. The fake client writes down each request, so the tests can compare exactly
 * what was sent and in what order. Time moves only when a test advances the clock, which lets the
 * 30-second cooldown be checked tick by tick. Requests are coroutines, so the tests wait for a
 * visible effect before they go on.
 */
#include "app/apps/online_order/widgets/otp_gate.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/services/otp/one_time_code_client.h"
#include "app/state/store/snack.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Sends to anyone and accepts one code; every call is recorded.
class OtpGateCodes final : public OneTimeCodeClient {
 public:
  // The one code both verify calls accept; any other gets the "Invalid OTP" reply.
  QString goodCode = "123456";
  std::vector<QString> calls;
  std::optional<OtpAccount> signedInAccount() const override { return std::nullopt; }
  // Records the contact exactly as the gate passed it, so trimming and the phone's international
  // form show up in calls. The default reply counts as success.
  QCoro::Task<OtpReply> sendEmailCode(QString email) override {
    calls.push_back("email:" + email);
    co_return OtpReply{};
  }
  QCoro::Task<OtpReply> sendSmsCode(QString phone) override {
    calls.push_back("sms:" + phone);
    co_return OtpReply{};
  }
  QCoro::Task<OtpReply> verifyEmailCode(QString email, QString code) override {
    calls.push_back("verify email:" + email + ":" + code);
    co_return code == goodCode ? OtpReply{} : OtpReply{OtpReply::Failure::auth, "Invalid OTP"};
  }
  QCoro::Task<OtpReply> verifySmsCode(QString phone, QString code) override {
    calls.push_back("verify sms:" + phone + ":" + code);
    co_return code == goodCode ? OtpReply{} : OtpReply{OtpReply::Failure::auth, "Invalid OTP"};
  }
};

class OtpGateSnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
  // Gives an empty string before the first message, so a comparison fails instead of reading an
  // empty list.
  QString last() const { return shown.empty() ? QString() : shown.back(); }
};

// The gate is declared last and so destroyed first, while the client, the message list and the
// clock it points to still exist.
struct OtpGateFixture : ::testing::Test {
  OtpGateCodes codes;
  OtpGateSnacks snacks;
  // Also serves as the gate's timer factory, so the cooldown follows this clock and not real time.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  std::vector<std::pair<QString, std::optional<QString>>> verified;
  std::unique_ptr<OnlineOrderOtpGate> gate;

  void SetUp() override {
    OnlineOrderOtpGate::Deps d;
    d.codes = &codes;
    d.snacks = &snacks;
    d.timers = &clock;
    gate = std::make_unique<OnlineOrderOtpGate>(
        "Noodle Bar", [this](QString c, std::optional<QString> e) { verified.emplace_back(c, e); }, d);
    gate->resize(420, 700);
    // The gate has to be visible, or an accepted code would not be reported.
    gate->show();
  }
  // Goes one second at a time and lets events run in between, so the repeating cooldown timer
  // fires and redraws for each second.
  void tick(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock.advanceSecs(1);
      QCoreApplication::processEvents();
    }
  }
  // Clicks the real check box inside the consent row, so the gate learns of it through the row's
  // signal. A second click takes the consent back.
  void tickConsent() { gate->consent()->findChild<QCheckBox*>()->click(); }
  // Brings the gate to the code page. The method comes first, because choosing it clears the
  // contact and the consent. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  void sendTo(OnlineOrderOtpGate::Method m, const QString& contact) {
    (m == OnlineOrderOtpGate::Method::email ? gate->emailButton() : gate->phoneButton())->click();
    if (m == OnlineOrderOtpGate::Method::phone) tickConsent();
    gate->contactField()->setText(contact);
    gate->sendButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }));
  }
};

// Covers the contact page: blank input, the consent that guards the phone method, and the clearing
// when a method is chosen again.
TEST_F(OtpGateFixture, ContactStage) {
  struct Case {
    OnlineOrderOtpGate::Method method;
    // A pointer to the getter, since the row needs a button by method and the call is made on the
    // fixture's gate.
    QPushButton* (OnlineOrderOtpGate::*button)() const;
    const char* empty;
  } cases[] = {{OnlineOrderOtpGate::Method::email, &OnlineOrderOtpGate::emailButton, "Enter your email"},
               {OnlineOrderOtpGate::Method::phone, &OnlineOrderOtpGate::phoneButton, "Enter your phone number"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empty);
    (gate.get()->*c.button)()->click();
    EXPECT_EQ(gate->method(), c.method);
    if (c.method == OnlineOrderOtpGate::Method::phone) tickConsent();
    // Blanks alone leave the send button enabled; sendOtp trims them to nothing, shows the message
    // and returns before any request.
    gate->contactField()->setText("   ");
    gate->sendButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(snacks.last(), c.empty);
    EXPECT_TRUE(codes.calls.empty()) << "nothing is sent";
    gate->backButton()->click();
    EXPECT_EQ(gate->method(), OnlineOrderOtpGate::Method::none);
  }

  // The phone's send follows the consent box, the keyboard's too.
  gate->phoneButton()->click();
  gate->contactField()->setText("+1 555 123 4567");
  EXPECT_FALSE(gate->sendButton()->isEnabled());
  // Enter in the field bypasses the disabled button, so the handler has to check for itself that
  // sending is allowed.
  QTest::keyClick(gate->contactField(), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(codes.calls.empty());
  tickConsent();
  EXPECT_TRUE(gate->sendButton()->isEnabled());
  tickConsent();
  EXPECT_FALSE(gate->sendButton()->isEnabled());
  tickConsent();

  // Back and again: both fields and the consent are cleared.
  gate->backButton()->click();
  gate->phoneButton()->click();
  // It is choosing the method again that clears the fields, not the Back button.
  EXPECT_TRUE(gate->contactField()->text().isEmpty());
  EXPECT_FALSE(gate->consent()->value());
  EXPECT_FALSE(gate->sendButton()->isEnabled());
  tickConsent();
  gate->contactField()->setText("  +1 555 123 4567 ");
  QTest::keyClick(gate->contactField(), Qt::Key_Return);
  ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }));
  // Exactly one request: the earlier tries without consent sent nothing, and the blanks around and
  // inside the number are gone.
  EXPECT_EQ(codes.calls, (std::vector<QString>{"sms:+15551234567"})) << "sent in the international form";
  EXPECT_EQ(snacks.last(), "Code sent. Check your messages.");
}

// Follows the countdown through a change of contact. One tick gives 29 and nine more give 20
// although the contact page is showing. The new send sets 30 again, 29 ticks lead to 1, and the
// last one frees the button.
TEST_F(OtpGateFixture, CooldownAndChange) {
  sendTo(OnlineOrderOtpGate::Method::email, "ada@example.com");
  EXPECT_EQ(gate->resendButton()->text(), "Resend in 30 s");
  EXPECT_FALSE(gate->resendButton()->isEnabled());
  tick(1);
  EXPECT_EQ(gate->resendButton()->text(), "Resend in 29 s");
  gate->changeButton()->click();
  EXPECT_FALSE(gate->codeSent());
  EXPECT_EQ(gate->contactField()->text(), "ada@example.com") << "the contact is kept";
  tick(9);
  EXPECT_EQ(gate->cooldown(), 20) << "the cooldown goes on";
  // The send button works with 20 seconds left, because the cooldown holds back only the resend
  // button.
  gate->sendButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }));
  EXPECT_EQ(gate->cooldown(), 30) << "a new code starts it again";
  tick(29);
  EXPECT_EQ(gate->resendButton()->text(), "Resend in 1 s");
  tick(1);
  EXPECT_EQ(gate->resendButton()->text(), "Resend Code");
  EXPECT_TRUE(gate->resendButton()->isEnabled());
  gate->resendButton()->click();
  // The third request, after the first send and the one after Change. codeSent() is already true
  // here, so only the number of calls shows that the resend went out.
  ASSERT_TRUE(testing::waitUntil([&] { return codes.calls.size() == 3; }));
  EXPECT_EQ(codes.calls.back(), "email:ada@example.com");
}

// The number the code goes to, and the one the guest is known by, is the international
// form the hint shows, whatever way the guest wrote it.
TEST(OtpGatePhone, NumbersTakeTheFormTheHintShows) {
  struct Case {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"5550104567", "+15550104567"},         {"(555) 010-4567", "+15550104567"},
      {"555.010.4567", "+15550104567"},       {"1 555 010 4567", "+15550104567"},
      {"+1 (555) 010-4567", "+15550104567"},  {" +15550104567 ", "+15550104567"},
      {"+44 20 7946 0958", "+442079460958"},  {"0044 20 7946 0958", "+442079460958"},
      {"010 4567", "010 4567"},               {"25550104567", "25550104567"},
      {"call me", "call me"},
  };
  for (const Case& c : cases) EXPECT_EQ(OnlineOrderOtpGate::guestPhoneNumber(c.typed), c.sent) << c.typed;
}

// One form of the number has to run through the send, the check and the report; if the check used
// the typed digits, it would ask about another contact than the one the code went to.
TEST_F(OtpGateFixture, APhoneTypedWithoutItsCountryIsSentVerifiedAndReportedWithIt) {
  sendTo(OnlineOrderOtpGate::Method::phone, "5550104567");
  gate->codeField()->setText("123456");
  gate->verifyButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !verified.empty(); }));
  EXPECT_EQ(codes.calls, (std::vector<QString>{"sms:+15550104567", "verify sms:+15550104567:123456"}));
  // The phone method reports no e-mail address.
  EXPECT_EQ(verified[0], (std::pair<QString, std::optional<QString>>{"+15550104567", std::nullopt}));
}

// Covers the code page: what can be typed, an empty code, a wrong one, and a right one for each
// method on the same gate.
TEST_F(OtpGateFixture, CodeStage) {
  sendTo(OnlineOrderOtpGate::Method::email, " ada@example.com ");
  // Real key presses pass through the validator, unlike setText. The letter and the dash are
  // refused, and 7 and 8 no longer fit after six digits.
  QTest::keyClicks(gate->codeField(), "12a34-5678");
  EXPECT_EQ(gate->codeField()->text(), "123456") << "six digits only";
  gate->codeField()->clear();
  gate->verifyButton()->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(snacks.last(), "Enter the 6-digit code");

  gate->codeField()->setText("999999");
  gate->verifyButton()->click();
  // The message comes after busy_ has been cleared in the same step, so the verify button is
  // enabled again for the next try.
  ASSERT_TRUE(testing::waitUntil([&] { return snacks.last() == "Invalid OTP"; }));
  EXPECT_TRUE(gate->codeSent()) << "stays in the code stage";
  EXPECT_TRUE(verified.empty());

  gate->codeField()->setText("123456");
  // Enter takes the same path as the verify button.
  QTest::keyClick(gate->codeField(), Qt::Key_Return);
  ASSERT_TRUE(testing::waitUntil([&] { return !verified.empty(); }));
  EXPECT_EQ(verified[0], (std::pair<QString, std::optional<QString>>{"ada@example.com", "ada@example.com"}));
  EXPECT_EQ(codes.calls.back(), "verify email:ada@example.com:123456");

  // An accepted code leaves the gate on the code page, and Back belongs to the contact page, so
  // Change comes first.
  gate->changeButton()->click();
  gate->backButton()->click();
  // Choosing the phone method resets codeSent_, so the wait inside sendTo is for the new code and
  // not for the earlier one.
  sendTo(OnlineOrderOtpGate::Method::phone, "+15551234567");
  gate->codeField()->setText("123456");
  gate->verifyButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return verified.size() == 2; }));
  EXPECT_EQ(verified[1], (std::pair<QString, std::optional<QString>>{"+15551234567", std::nullopt}));
}

}  // namespace
}  // namespace kestrio
