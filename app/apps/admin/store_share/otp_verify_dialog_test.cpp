/*
 * Checks the verification dialog against a scripted client that records each call and returns
 * prepared replies, so no real code is sent. Some tests build the dialog directly and wait for its
 * coroutines one by one. Others go through showOtpVerifyDialog(), find the dialog among the host's
 * children and check the answer the caller receives. The expected strings are the texts of a
 * default AppLocalizations.
 */
#include "app/apps/admin/store_share/otp_verify_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include "app/platform/await_task_for_test.h"
#include "app/widgets/otp_code_flow.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::ScriptedOtpClient;

// Reads the label beside the code field and not the flow's own error, so a test can compare the
// two.
QString otpVerifyCodeError(_OtpVerifyDialog& dialog) { return dialog.flow()->widgets().codeError->text(); }

TEST(OtpVerifyDialog, TheCodeGoesToTheEmailElseThePhoneAndIsCheckedThere) {
  struct Case {
    const char* name;
    std::optional<OtpAccount> account;
    QString destination;
    QStringList calls;  // after a send and a verify of "123456"
  };
  const Case cases[] = {
      {"e-mail wins over phone", OtpAccount{"boss@example.com", "+15550100"}, "boss@example.com",
       {"email:boss@example.com", "verify-email:boss@example.com:123456"}},
      {"an empty e-mail uses SMS", OtpAccount{"", "+15550100"}, "+15550100",
       {"sms:+15550100", "verify-sms:+15550100:123456"}},
  };
  for (const Case& c : cases) {
    ScriptedOtpClient otp;
    // The account must be set before the dialog is built, because the constructor already writes
    // the destination into the line.
    otp.account = c.account;
    _OtpVerifyDialog dialog(&otp, nullptr);
    EXPECT_EQ(dialog.line()->text(), "A verification code will be sent to " + c.destination) << c.name;
    EXPECT_TRUE(otp.calls.isEmpty()) << "nothing is sent on opening: " << c.name;
    QCoro::waitFor(dialog._sendOtp());
    EXPECT_EQ(dialog.line()->text(), "Enter the code sent to " + c.destination) << c.name;
    dialog.flow()->widgets().code->setText("123456");
    QCoro::waitFor(dialog._verifyOtp());
    // The list is compared whole and in order, so an extra call or one on the wrong channel fails
    // the case as well.
    EXPECT_EQ(otp.calls, c.calls) << c.name;
    EXPECT_TRUE(dialog.verified()) << c.name;
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
  }
}

TEST(OtpVerifyDialog, WithoutAnAccountItNamesTheDeviceAndTheSendFails) {
  ScriptedOtpClient otp;
  otp.account = std::nullopt;
  _OtpVerifyDialog dialog(&otp, nullptr);
  EXPECT_EQ(dialog._destination(), "your device");
  QCoro::waitFor(dialog._sendOtp());
  EXPECT_FALSE(dialog.flow()->sent());
  EXPECT_TRUE(dialog.flow()->error().startsWith("Failed to send code: ")) << dialog.flow()->error().toStdString();
  EXPECT_TRUE(dialog.flow()->error().contains("No user logged in"));
  // The dialog is never shown here, so isVisible() would be false whatever the flow did;
  // isHidden() tells whether the box itself was hidden.
  EXPECT_FALSE(dialog.flow()->widgets().errorBox->isHidden());
  EXPECT_EQ(dialog.flow()->cooldownSeconds(), 0) << "a failed send starts no cooldown";
  // The missing account is noticed before any call is recorded by the client.
  EXPECT_TRUE(otp.calls.isEmpty());
}

TEST(OtpVerifyDialog, WrongBlankAndFailedCodesKeepTheDialogOpen) {
  struct Case {
    const char* name;
    QString typed;
    std::optional<OtpReply> reply;  // none: nothing is asked
    QString error;
  };
  // Only the message "Invalid OTP" is reworded. Another auth message is shown as it came, and a
  // failure of another kind gets a prefix, so "timeout" becomes "Verification failed: timeout".
  const Case cases[] = {
      {"blank code", "   ", std::nullopt, "Please enter the verification code"},
      {"Invalid OTP", "111111", OtpReply{OtpReply::Failure::auth, "Invalid OTP"}, "Incorrect code. Please try again."},
      {"another auth message", "111111", OtpReply{OtpReply::Failure::auth, "Token has expired"}, "Token has expired"},
      {"a network failure", "111111", OtpReply{OtpReply::Failure::other, "timeout"}, "Verification failed: timeout"},
  };
  for (const Case& c : cases) {
    ScriptedOtpClient otp;
    _OtpVerifyDialog dialog(&otp, nullptr);
    QCoro::waitFor(dialog._sendOtp());
    // Queued after the send has finished, so the reply is there for the check and not for the
    // send.
    if (c.reply) otp.replies.push_back(*c.reply);
    dialog.flow()->widgets().code->setText(c.typed);
    QCoro::waitFor(dialog._verifyOtp());
    // The send is one call and a check that reaches the client is the second; the blank code stops
    // at one.
    EXPECT_EQ(otp.calls.size(), c.reply ? 2 : 1) << c.name;
    EXPECT_EQ(dialog.flow()->error(), c.error) << c.name;
    EXPECT_EQ(otpVerifyCodeError(dialog), c.error) << c.name;
    EXPECT_FALSE(dialog.verified()) << c.name;
    EXPECT_FALSE(dialog.flow()->busy()) << c.name;
  }
}

TEST(OtpVerifyDialog, TheResendWaitsThirtySecondsCountingDown) {
  ScriptedOtpClient otp;
  _OtpVerifyDialog dialog(&otp, nullptr);
  dialog.show();
  QCoro::waitFor(dialog._sendOtp());
  const OtpCodeWidgets& w = dialog.flow()->widgets();
  EXPECT_EQ(dialog.flow()->cooldownSeconds(), 30);
  EXPECT_EQ(w.cooldown->text(), "Resend code in 30s");
  EXPECT_TRUE(w.resend->isHidden());
  EXPECT_EQ(w.code->maxLength(), 6);
  EXPECT_EQ(w.code->placeholderText(), "------");
  // A real second has to pass for 30 to become 29, and 2500 ms leaves room for a slow machine.
  // Only the first tick is waited for, not the whole countdown.
  ASSERT_TRUE(testing::waitUntil([&] { return dialog.flow()->cooldownSeconds() == 29; }, 2500));
  EXPECT_EQ(w.cooldown->text(), "Resend code in 29s");
}

TEST(OtpVerifyDialog, CancelYieldsFalseInEveryStateAndOnlyAVerificationYieldsTrue) {
  struct Case {
    const char* name;
    bool send;
    bool verify;
    bool expected;
  };
  const Case cases[] = {
      {"before a send", false, false, false},
      {"after a send", true, false, false},
      {"after a verification", true, true, true},
  };
  for (const Case& c : cases) {
    ScriptedOtpClient otp;
    QWidget host;
    host.show();
    // The task starts running at once and stops at its wait for finished, so the dialog is already
    // a child of host when the next line looks for it.
    QCoro::Task<bool> answer = showOtpVerifyDialog(&host, &otp);
    auto* dialog = host.findChild<_OtpVerifyDialog*>();
    ASSERT_NE(dialog, nullptr) << c.name;
    if (c.send) QCoro::waitFor(dialog->_sendOtp());
    if (c.verify) {
      dialog->flow()->widgets().code->setText("123456");
      // Return starts the check through returnPressed without a task to wait for; awaiting the
      // answer below lets it finish.
      QTest::keyClick(dialog->flow()->widgets().code, Qt::Key_Return);
    } else {
      dialog->cancelButton()->click();
    }
    EXPECT_EQ(awaitTask(std::move(answer)), c.expected) << c.name;
  }
}

// Verify and Cancel tapped as a finger taps them, inside the running event loop: the
// answer reaches the caller (a dialog deleted as it closed took the caller's resumption
// along, and the verification was never heard of).
TEST(OtpVerifyDialog, ATappedAnswerReachesTheCaller) {
  struct Case {
    const char* name;
    bool verify;  // else Cancel
    bool expected;
  } cases[] = {
      {"Verify", true, true},
      {"Cancel", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedOtpClient otp;
    QWidget host;
    host.show();
    testing::Answer<bool> answer(showOtpVerifyDialog(&host, &otp));
    auto* dialog = host.findChild<_OtpVerifyDialog*>();
    ASSERT_NE(dialog, nullptr);
    QCoro::waitFor(dialog->_sendOtp());
    dialog->flow()->widgets().code->setText("123456");
    testing::tapInLoop(c.verify ? dialog->flow()->widgets().verify : dialog->cancelButton());
    // Checked before value() is read, so an answer that never arrives fails the test here.
    ASSERT_TRUE(answer.given());
    EXPECT_EQ(answer.value(), c.expected);
  }
}

// A send that takes its time, so Cancel can come while it runs.
class OtpVerifySlowClient final : public ScriptedOtpClient {
 public:
  // The base class records the call only after the 150 ms pause, so calls stays empty while the
  // send is held up.
  QCoro::Task<OtpReply> sendEmailCode(QString email) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
    co_return co_await ScriptedOtpClient::sendEmailCode(email);
  }
};

TEST(OtpVerifyDialog, CancelWhileASendRunsAnswersFalseAndDropsItsOutcome) {
  OtpVerifySlowClient otp;
  QWidget host;
  host.show();
  QCoro::Task<bool> answer = showOtpVerifyDialog(&host, &otp);
  // Held weakly because showOtpVerifyDialog() deletes the dialog once its answer is read, while
  // this test goes on.
  QPointer<_OtpVerifyDialog> dialog = host.findChild<_OtpVerifyDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The send runs up to its first pause before returning, which is why the flow is busy on the
  // next line with no event loop turn between.
  QCoro::Task<> sending = dialog->_sendOtp();
  ASSERT_TRUE(dialog->flow()->busy());
  EXPECT_TRUE(dialog->cancelButton()->isEnabled());
  dialog->cancelButton()->click();
  EXPECT_FALSE(awaitTask(std::move(answer)));
  QCoro::waitFor(std::move(sending));
  // Cancel does not stop the request: it still reaches the client, and the coroutine ends normally
  // though its dialog was closed.
  EXPECT_EQ(otp.calls, QStringList({"email:cashier@example.com"})) << "the send ended after the dialog went";
}

}  // namespace
}  // namespace kestrio
