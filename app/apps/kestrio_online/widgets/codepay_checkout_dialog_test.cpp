/*
 * Drives the CodePay checkout dialog from opening to its true or false answer, with a fake clock,
 * a recording launcher and snack sink and a scripted backend in place of real ones. A test opens
 * the dialog through a detached coroutine that writes the result into the fixture's answer, then
 * moves the clock so that a status check falls due and waits for its effect. A check reads
 * backendStatus when it runs, so the word has to be set before the tick that should see it. The
 * last test needs no fixture and looks only at the dialog's width.
 */
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/platform/url_launcher.h"
#include "app/router/detached_task.h"
#include "app/state/store/test/fake_clock.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Keeps the URLs instead of opening a browser. canOpen decides only the question asked beforehand;
// launchUrl records the URL and reports success whatever canOpen holds.
class CodePayRecordingLauncher final : public UrlLauncher {
 public:
  bool canOpen = true;
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return canOpen; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// Keeps the message texts in order, so a test can compare the whole list and notice a missing or
// repeated message as well as a wrong one.
class CodePaySnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
};

// A closed dialog can stay a child of the window until it is deleted, so only a visible one
// counts. Null means that none is open.
CodePayCheckoutDialog* codePayOpen(QWidget* window) {
  for (auto* d : window->findChildren<CodePayCheckoutDialog*>()) {
    if (d->isVisible()) return d;
  }
  return nullptr;
}

// A plain function: a coroutine lambda's captures would die with the lambda.
QCoro::Task<> codePayRun(QWidget* page, CodePayCheckoutOptions options, CodePayCheckoutDeps deps,
                         std::optional<bool>* out) {
  *out = co_await CodePayCheckoutDialog::show("http://127.0.0.1:54321/checkout/s1", page, "pay-1",
                                              std::move(options), std::move(deps));
}

struct CodePayFixture : ::testing::Test {
  // The dialog's timers and launcher must outlive the page that holds it.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  CodePayRecordingLauncher launcher;
  CodePaySnacks snacks;
  QWidget page;
  QString backendStatus = "PENDING";
  int backendCalls = 0;
  // Empty while the dialog waits, then what show() returned. Empty and false are different
  // outcomes, so tests check has_value() before they read it.
  std::optional<bool> answer;
  CodePayCheckoutDialog* dialog = nullptr;

  void SetUp() override {
    page.resize(800, 900);
    page.show();
  }
  // The wait resumes on a later turn of the loop; it must end while the fixture lives.
  void TearDown() override {
    // With an answer the coroutine has already made its last write. Without one, rejecting the
    // dialog lets it finish before the members it points to are gone.
    if (answer.has_value()) return;
    if (auto* d = codePayOpen(&page)) d->reject();
    EXPECT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  }
  // The dialog gets plain pointers to the fixture's members, so a test can read or change them
  // while the dialog runs.
  CodePayCheckoutDeps deps() {
    CodePayCheckoutDeps d;
    d.launcher = &launcher;
    d.timers = &clock;
    d.snacks = &snacks;
    // The word to be judged travels in the JSON under "status"; the true beside it is the same for
    // pending, approved and declined payments. The ids are checked on each call, so a query for
    // the wrong payment fails whichever test makes it.
    d.statusQuery = [this](QString orderId, QString paymentId) -> QCoro::Task<Result<bool, Json>> {
      ++backendCalls;
      EXPECT_EQ(orderId, "order-1");
      EXPECT_EQ(paymentId, "pay-1");
      co_return Result<bool, Json>::success(true, Json{{"status", backendStatus.toStdString()}});
    };
    return d;
  }
  // Returns once the dialog is visible and has launched the page. The clock does not move here, so
  // a test starts with its first check still to come.
  void open(CodePayCheckoutOptions options) {
    runDetached(codePayRun(&page, std::move(options), deps(), &answer));
    ASSERT_TRUE(testing::waitUntil([&] { return codePayOpen(&page) != nullptr; }));
    dialog = codePayOpen(&page);
    ASSERT_TRUE(testing::waitUntil([&] { return dialog->launched(); }));
  }
  CodePayCheckoutOptions forOrder(bool pending = false) {
    CodePayCheckoutOptions o;
    o.orderId = "order-1";
    o.isPendingPayment = pending;
    return o;
  }
  // No real time passes: the fake clock jumps, then one pass of the event loop delivers what the
  // jump queued. Work that needs more turns is awaited with waitUntil.
  void tick(int seconds) {
    clock.advanceSecs(seconds);
    QCoreApplication::processEvents();
  }
  QDialog* confirmation() {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(testing::waitUntil([&] { return dialog->cancelConfirmation() != nullptr; }));
    return dialog->cancelConfirmation();
  }
  QPushButton* confirmationButton(const QString& text) {
    for (auto* b : confirmation()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST_F(CodePayFixture, WithoutOrderOrCheckerNothingIsAskedAndOnlyCancelCloses) {
  // Default options carry neither an order id nor a checker, so the dialog has nothing to poll
  // with.
  open({});
  EXPECT_EQ(launcher.opened, std::vector<QUrl>{QUrl("http://127.0.0.1:54321/checkout/s1")});
  EXPECT_EQ(dialog->titleText(), "Complete Your Payment");
  EXPECT_EQ(clock.activeTimers(), 0) << "no checks and no time-out";
  // 400 s is well past the 300 s after which a polling dialog times out, yet the text below still
  // says waiting.
  tick(400);
  EXPECT_EQ(backendCalls, 0);
  EXPECT_EQ(dialog->statusText(), "Waiting for payment...");
  dialog->cancelButton()->click();
  confirmationButton("Cancel")->click();
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(*answer);
}

TEST_F(CodePayFixture, ABackendApprovalInAnyCaseConfirmsAndClosesAfter800Ms) {
  open(forOrder());
  // Checks come 3 s apart and the first is not made at opening, so one tick of 3 s gives exactly
  // one call.
  tick(3);
  EXPECT_EQ(backendCalls, 1);
  EXPECT_FALSE(dialog->confirmed());
  backendStatus = "approved";
  tick(3);
  ASSERT_TRUE(testing::waitUntil([&] { return dialog->confirmed(); }));
  EXPECT_EQ(dialog->titleText(), "Payment Confirmed!");
  EXPECT_FALSE(dialog->polling());
  // 700 ms and then 100 ms add up to the 800 ms limit: the first step must leave the answer empty,
  // the second must bring it.
  clock.advance(std::chrono::milliseconds(700));
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer.has_value()) << "the confirmation shows for 800 ms";
  clock.advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
}

TEST_F(CodePayFixture, ACheckersOwnWordIsComparedAsItComes) {
  // No order id is set, so the checker is the only source of a status and the backend count must
  // stay at 0.
  CodePayCheckoutOptions o;
  QString word = "approved";
  // The word is captured by reference, so changing the local variable changes what the next check
  // returns.
  o.customStatusChecker = [&word]() -> QCoro::Task<std::optional<QString>> { co_return word; };
  open(std::move(o));
  tick(3);
  EXPECT_FALSE(dialog->confirmed()) << "a checker's lower-case word is not an approval";
  word = "APPROVED";
  tick(3);
  EXPECT_TRUE(testing::waitUntil([&] { return dialog->confirmed(); }));
  EXPECT_EQ(backendCalls, 0);
}

// Every word of a payment settled unpaid ends the wait at once, with its own text; a
// refund or a void is no pending payment to poll for until the limit.
TEST_F(CodePayFixture, EachUnpaidEndClosesWithFalseAndItsOwnText) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"DECLINED", "Payment DECLINED"},
      {"CANCELLED", "Payment CANCELLED"},
      {"REFUNDED", "Payment REFUNDED: the order was closed before your payment reached it"},
      {"VOID", "Payment VOIDED: the store voided this payment and nothing stays charged"},
      {"VOIDED", "Payment VOIDED: the store voided this payment and nothing stays charged"},
  };
  // One fixture serves all the cases, so the answer, the messages and the call count are reset
  // before each dialog opens.
  for (const auto& [status, text] : cases) {
    answer.reset();
    snacks.shown.clear();
    backendCalls = 0;
    open(forOrder());
    backendStatus = "PENDING";
    tick(3);
    ASSERT_TRUE(testing::waitUntil([&] { return backendCalls > 0; })) << status.toStdString();
    // The pending round shows that it is the final word, and not just any finished check, that
    // ends the wait.
    EXPECT_FALSE(answer.has_value()) << status.toStdString() << ": still waiting while pending";
    backendStatus = status;
    tick(3);
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); })) << status.toStdString();
    EXPECT_FALSE(*answer) << status.toStdString();
    EXPECT_EQ(snacks.shown, std::vector<QString>{text}) << status.toStdString();
    // The old dialog must be gone from view before the next round, or codePayOpen() could return
    // it in place of the new one.
    EXPECT_TRUE(testing::waitUntil([&] { return codePayOpen(&page) == nullptr; })) << status.toStdString();
  }
}

TEST_F(CodePayFixture, TimedOutThenCancelledAfterPayingStillCountsAsPaid) {
  open(forOrder(true));
  // One jump to the 300 s limit, with the status still pending.
  tick(300);
  EXPECT_TRUE(dialog->timedOut());
  EXPECT_EQ(dialog->statusText(), "Status check timed out");
  // The count at the time-out is the baseline. The approval set next can be found only by a check
  // made after it, and the two 30 s ticks must not make one.
  const int calls = backendCalls;
  backendStatus = "APPROVED";
  tick(30);
  EXPECT_EQ(backendCalls, calls) << "no checks after the time-out";
  dialog->reopenButton()->click();
  tick(30);
  EXPECT_EQ(backendCalls, calls) << "reopening the page does not restart the checks";
  EXPECT_EQ(launcher.opened.size(), 2u);
  dialog->cancelButton()->click();
  // The order is a pending payment here, so the box says it has not been placed; the next test
  // gets the other text with the flag off.
  const auto texts = confirmation()->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel* l) {
    return l->text() == "Your order has not been placed yet. You can try again later.";
  }));
  confirmationButton("Cancel")->click();
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer) << "the last check found the payment approved";
  // Exactly one more call: confirming the cancel asks the backend a last time, and that reply
  // turns the answer into true.
  EXPECT_EQ(backendCalls, calls + 1);
}

TEST_F(CodePayFixture, AnApprovalWhileTheCancelConfirmationIsOpenClosesBothWithTrue) {
  open(forOrder());
  dialog->cancelButton()->click();
  // The box may be deleted when it closes. QPointer then reads null, which the wait below accepts
  // as closed.
  QPointer<QDialog> box = confirmation();
  const auto texts = box->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel* l) {
    return l->text() == "Your order has been placed. You can pay later at the counter if you cancel.";
  }));
  backendStatus = "APPROVED";
  tick(3);
  EXPECT_TRUE(testing::waitUntil([&] { return box.isNull() || !box->isVisible(); }));
  // Closing the box does not end the wait; the confirmation still shows for its 800 ms on the fake
  // clock.
  clock.advance(std::chrono::milliseconds(800));
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
}

TEST_F(CodePayFixture, APageThatCannotOpenSaysSoAndTheDialogStays) {
  launcher.canOpen = false;
  // Starts the coroutine directly, because open() would also wait for launched() and this page
  // cannot be opened.
  runDetached(codePayRun(&page, forOrder(), deps(), &answer));
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty(); }));
  EXPECT_EQ(snacks.shown, std::vector<QString>{"Could not open payment page"});
  dialog = codePayOpen(&page);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText(), "Opening Payment Page...");
  EXPECT_TRUE(dialog->cancelButton()->isVisible());
  EXPECT_FALSE(dialog->reopenButton()->isVisible());
  tick(3);
  EXPECT_EQ(backendCalls, 1) << "checks run regardless";
}

TEST(CodePayWidth, FollowsANarrowScreen) {
  // The widths fit nine tenths of the page with a cap of 380: 360 gives 324, 400 gives 360, and
  // 800 would give 720 but stops at 380.
  for (auto [screen, expected] : {std::pair{360, 324}, std::pair{400, 360}, std::pair{800, 380}}) {
    QWidget page;
    page.resize(screen, 700);
    CodePaySnacks snacks;
    CodePayRecordingLauncher launcher;
    CodePayCheckoutDeps d;
    d.launcher = &launcher;
    // Declared after the page and the fakes, so it is destroyed before them. Its destructor takes
    // it off the page's child list, and the page does not delete it a second time.
    CodePayCheckoutDialog dialog("http://x/checkout/1", "p", {}, d, &snacks, &page);
    EXPECT_EQ(dialog.width(), expected) << screen;
  }
}

}  // namespace
}  // namespace kestrio
