// The terminal operation dialogs, offscreen, over the scripted CodePay terminal: what
// the user sees, what Cancel sends, and what the screen gets back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/test/ecr_station.h"
#include "app/platform/await_task_for_test.h"

namespace kestrio {
namespace {

using testing::EcrStation;
using testing::PeerAnswer;
using testing::ScriptedCodePayPeer;
using Answer = std::optional<EcrTransactionResult>;

// Looks through the visible top-level widgets every 10 ms until one of type T turns up. The qWait
// between looks runs the event loop, which is what lets the operation move on. Null after the time
// limit, so a short limit such as 100 ms serves to show that no dialog came.
template <class T>
T* openDialog(int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    QTest::qWait(10);
  }
  return nullptr;
}

// Runs the helper's operation while the test plays the user.
struct Run {
  // Two layers: the outer optional is empty until the operation ends, the inner one is what the
  // helper answered. A finished run whose helper gave none has done() true and *answer empty.
  std::optional<Answer> answer;
  QCoro::Task<> task;
  bool done() const { return answer.has_value(); }
  // Gives up after 5 seconds instead of hanging, so callers check done() afterwards.
  void finish() {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QTest::qWait(10);
  }
};

// Starts the operation without waiting for it. Run lives on the heap so that the pointer held by
// the coroutine stays valid when the unique_ptr is handed to the test.
template <class F>
std::unique_ptr<Run> start(F&& operation) {
  auto run = std::make_unique<Run>();
  Run* r = run.get();
  // The Run pointer and the operation are passed as parameters, which are kept in the coroutine's
  // frame. Captures would live in the temporary lambda, which is gone after this line while the
  // coroutine may still be suspended.
  run->task = [](Run* r, F op) -> QCoro::Task<> { r->answer.emplace(co_await op()); }(r, std::forward<F>(operation));
  return run;
}

TEST(EcrPaymentHelper, AnApprovedSaleClosesProcessingAndAnswersWithoutAResultDialog) {
  EcrStation s;
  s.useCodePayPeer();
  s.setPaymentFlags(Json{{"codepay_wlan", true}});
  s.peer.script = [](const Json& r) {
    auto a = ScriptedCodePayPeer::approve(r);
    // Holds the approval back so that there is a processing dialog to look at before the sale
    // ends.
    a.delayMs = 150;
    return a;
  };
  EcrPaymentHelper helper(s.ecrContext());
  auto run = start([&] { return helper.processCreditSale(2500); });
  auto* processing = openDialog<EcrProcessingDialog>();
  ASSERT_NE(processing, nullptr);
  EXPECT_EQ(processing->titleText(), "Processing SALE...");
  EXPECT_TRUE(processing->isModal());
  run->finish();
  ASSERT_TRUE(run->done());
  ASSERT_TRUE(*run->answer);
  EXPECT_TRUE((*run->answer)->success);
  // An approved sale returns straight to its caller, so a brief look must find no result dialog.
  EXPECT_EQ(openDialog<EcrResultDialog>(100), nullptr);
}

TEST(EcrPaymentHelper, FailuresShowDeclinedWithTheirLinesBeforeAnswering) {
  EcrStation s;
  s.useCodePayPeer(300);
  s.setPaymentFlags(Json{{"codepay_wlan", true}});
  struct Case {
    const char* name;
    std::function<PeerAnswer(const Json&)> script;
    QStringList lines;
  };
  // In the first case the reference comes from the terminal's reply. In the second nothing comes
  // back, so the dialog has to show the reference that the sale was sent with, and the warning
  // follows as the last line.
  const std::vector<Case> cases{
      {"declined with a reference",
       [](const Json& r) {
         return ScriptedCodePayPeer::reply(r, "106", "Insufficient funds",
                                           Json{{"merchant_order_no", "WL5"}, {"auth_code", "X1"}});
       },
       {"Insufficient funds", "Auth Code: X1", "Ref #: WL5"}},
      {"silence may have charged",
       [](const Json&) { return ScriptedCodePayPeer::silence(); },
       {"Transaction timed out", "Ref #: {sent}", EcrPaymentHelper::kCheckTerminal}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.peer.script = c.script;
    // Declared before the run, whose operation refers to it, so it is destroyed after the run.
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditSale(2500); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->titleText(), "Declined");
    // "{sent}" stands for the reference the sale went out with.
    QStringList lines = c.lines;
    // The reference is not known in advance, so it is read from the last request that the scripted
    // terminal received. A case without the placeholder is left as it is.
    if (!s.peer.requests().empty())
      lines.replaceInStrings(QStringLiteral("{sent}"), QString::fromStdString(s.peer.requests().back()["biz_data"].value(
                                                           "merchant_order_no", std::string())));
    // Compares the whole list, so order counts and an extra line fails too: the decline must not
    // carry the warning to check the terminal.
    EXPECT_EQ(result->lines(), lines);
    EXPECT_FALSE(run->done()) << "the answer waits for OK";
    result->okButton()->click();
    run->finish();
    ASSERT_TRUE(run->done() && *run->answer);
    EXPECT_FALSE((*run->answer)->success);
  }
}

TEST(EcrPaymentHelper, NoProviderShowsWhySaleCannotRunAndAnswersNone) {
  EcrStation s;
  EcrPaymentHelper helper(s.ecrContext());
  // No payment flags are set on this station, so the helper stops at its provider check.
  auto run = start([&] { return helper.processCreditSale(100); });
  auto* result = openDialog<EcrResultDialog>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->titleText(), "Declined");
  EXPECT_EQ(result->lines(), QStringList{EcrService::kNoProvider});
  result->okButton()->click();
  run->finish();
  ASSERT_TRUE(run->done());
  // The run has ended, but with none: a sale that could not start is not handed back as a declined
  // result.
  EXPECT_FALSE(*run->answer);
}

TEST(EcrPaymentHelper, CancelKeepsTheDialogUntilTheTerminalAnswersAndOnlyALateApprovalComesBack) {
  struct Case {
    const char* name;
    bool pax;
    bool approves;
  };
  // Crosses a terminal that takes a cancel with one that does not, and an approval with a decline,
  // since each pair ends differently.
  const std::vector<Case> cases{{"PAX, late approval", true, true},
                                {"PAX, late decline", true, false},
                                {"CodePay, late approval", false, true},
                                {"CodePay, late decline", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EcrStation s;
    if (c.pax) {
      s.setPaymentFlags(Json{{"pax", true}});
      // 400 ms is well past the 50 ms wait after the click, so the checks on the open dialog run
      // while the sale is still pending.
      s.pax.saleDelayMs = 400;
      if (!c.approves) s.pax.answer = EcrTransactionResult::error("Declined");
    } else {
      s.useCodePayPeer();
      s.setPaymentFlags(Json{{"codepay_wlan", true}});
      // The flag is captured by value, so the script stored in the peer does not depend on the
      // loop's case.
      s.peer.script = [approves = c.approves](const Json& r) {
        auto a = ScriptedCodePayPeer::reply(r, approves ? "000" : "106", "", Json::object());
        a.delayMs = 400;
        return a;
      };
    }
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditSale(2500); });
    // The helper deletes this dialog while the test is still waiting, so a plain pointer would
    // dangle in the later checks.
    QPointer<EcrProcessingDialog> processing = openDialog<EcrProcessingDialog>();
    ASSERT_NE(processing, nullptr);
    processing->cancelButton()->click();
    // Lets the click's slot and the cancel task it starts run before their effects are checked.
    QTest::qWait(50);
    // The dialog stays: closing it would let a second charge start while this one runs.
    ASSERT_TRUE(processing && processing->isVisible());
    EXPECT_FALSE(processing->cancelButton()->isEnabled());
    if (c.pax) {
      EXPECT_EQ(processing->titleText(), "Cancelling…");
      // Exactly one message: the click sent the cancel and nothing else went out on this link.
      ASSERT_EQ(s.messenger.sent.size(), 1u);
      EXPECT_TRUE(s.messenger.sent[0].contains(QStringLiteral("cancel"))) << s.messenger.sent[0].toStdString();
    } else {
      EXPECT_EQ(processing->bodyText(), "This sale can only be stopped on the terminal.");
      // The click on a CodePay sale changes only the dialog, so that run goes on as if it had not
      // been cancelled.
      EXPECT_TRUE(s.messenger.sent.empty()) << "the CodePay client has no cancel";
    }
    if (c.pax && c.approves) {
      // An approval despite the Cancel is shown, so the cashier knows it went through.
      auto* result = openDialog<EcrResultDialog>();
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->titleText(), "Approved");
      EXPECT_TRUE(!processing || !processing->isVisible());
      result->okButton()->click();
    }
    if (!c.pax && !c.approves) {
      // Without a cancel sent, the decline is shown like any other.
      auto* result = openDialog<EcrResultDialog>();
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->titleText(), "Declined");
      result->okButton()->click();
    }
    run->finish();
    ASSERT_TRUE(run->done());
    // Whichever way the sale ended, the processing dialog must be hidden or already deleted.
    EXPECT_TRUE(!processing || !processing->isVisible());
    if (c.pax) {
      // A cancel that was answered by a decline is a plain cancel.
      EXPECT_EQ(run->answer->has_value(), c.approves);
      if (!c.approves) EXPECT_EQ(openDialog<EcrResultDialog>(100), nullptr);
    } else {
      // No cancel was recorded here, so the result comes back in both cases, and only success
      // tells them apart.
      ASSERT_TRUE(run->answer->has_value());
      EXPECT_EQ((*run->answer)->success, c.approves);
    }
  }
}

TEST(EcrPaymentHelper, OnlyASaleWhoseAnswerWasLostAsksToCheckTheTerminal) {
  struct Case {
    const char* name;
    std::function<void(EcrStation&)> setUp;
    bool mayHaveCharged;
  };
  // The first three cases lose the answer after the request went out, by silence, a closed
  // connection or unreadable text, so a charge is possible. A decoded decline and a terminal that
  // could not be reached both rule it out.
  const std::vector<Case> cases{
      {"CodePay silence", [](EcrStation& s) { s.peer.script = [](const Json&) { return ScriptedCodePayPeer::silence(); }; },
       true},
      {"CodePay closes without a reply",
       [](EcrStation& s) { s.peer.script = [](const Json&) { return ScriptedCodePayPeer::closeWithoutReply(); }; },
       true},
      {"CodePay garbled reply",
       [](EcrStation& s) { s.peer.script = [](const Json&) { return ScriptedCodePayPeer::text("{not json"); }; },
       true},
      {"CodePay decline",
       [](EcrStation& s) {
         s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::reply(r, "106", "Insufficient funds", Json::object()); };
       },
       false},
      {"CodePay terminal not there",
       [](EcrStation& s) {
         // Points the station at a loopback port other than the scripted terminal's, so the
         // connection fails before any sale is sent.
         s.setDocument("thirdparty", {"data", "codepay_wlan"},
                       Json{{"ip", "127.0.0.1"}, {"port", 1}, {"app_id", "app-7"}, {"timeout", 300}});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EcrStation s;
    s.useCodePayPeer(300);
    s.setPaymentFlags(Json{{"codepay_wlan", true}});
    // Runs after the common setup, so that the case's own script or address is the one in force
    // when the sale starts.
    c.setUp(s);
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditSale(2500); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    // Checks both ways: the warning must appear when a charge is possible and must be absent when
    // it is not.
    EXPECT_EQ(result->lines().contains(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal)), c.mayHaveCharged)
        << result->lines().join(" | ").toStdString();
    // The check for requests also guards back(), which needs at least one entry.
    if (c.mayHaveCharged && !s.peer.requests().empty()) {
      // The terminal's own reference of the sale, to look it up there.
      const std::string no = s.peer.requests().back()["biz_data"].value("merchant_order_no", std::string());
      EXPECT_TRUE(result->lines().contains(QStringLiteral("Ref #: %1").arg(QString::fromStdString(no))));
    }
    result->okButton()->click();
    run->finish();
    ASSERT_TRUE(run->done() && *run->answer);
    // The returned result must lead to the same verdict as the dialog did, since a caller can ask
    // mayHaveCharged about it.
    EXPECT_EQ(EcrPaymentHelper::mayHaveCharged(**run->answer), c.mayHaveCharged);
  }
}

TEST(EcrPaymentHelper, VoidAndTipOfStoredPayments) {
  EcrStation s;
  s.useCodePayPeer();
  // A tip of a payment taken without a gateway, on a station without one: no dialog.
  {
    EcrPaymentHelper helper(s.ecrContext());
    // Awaited directly instead of through start, because no dialog is expected and nobody has to
    // press OK.
    const Answer tip = awaitTask(helper.processCreditTip("", 500, "", std::nullopt, std::nullopt));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->message, "Tip adjusted (no gateway)");
    EXPECT_EQ(openDialog<EcrProcessingDialog>(50), nullptr);
  }
  // A network void to the stored terminal shows Approved.
  {
    EcrPaymentHelper helper(s.ecrContext());
    const WlanConnectionSettings stored{"127.0.0.1", s.peer.port(), std::nullopt, 2000};
    // The station still has no provider switched on; the stored gateway kind and address alone
    // lead the void to the terminal.
    auto run = start([&] { return helper.processCreditVoid("WL9", "CodePay WLAN", std::nullopt, stored); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    // Unlike an approved sale, an approved void is shown and waits for OK.
    EXPECT_EQ(result->titleText(), "Approved");
    result->okButton()->click();
    run->finish();
    ASSERT_TRUE(run->done() && *run->answer);
    // The payment's reference has to reach the terminal as the original order's number, which is
    // how it finds what to void.
    EXPECT_EQ(s.peer.requests().back()["biz_data"]["orig_merchant_order_no"], "WL9");
  }
  // A same-device payment voided on a PAX station: the refusal, declined.
  {
    // Same station as before, now with PAX active, so the stored gateway and the station's
    // provider disagree.
    s.setPaymentFlags(Json{{"pax", true}});
    EcrPaymentHelper helper(s.ecrContext());
    auto run =
        start([&] { return helper.processCreditVoid("R1", "CodePay Same Terminal", std::nullopt, std::nullopt); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->titleText(), "Declined");
    EXPECT_TRUE(result->lines()[0].startsWith("This transaction was processed on CodePay Same Terminal"));
    result->okButton()->click();
    run->finish();
    // The refusal came without the PAX terminal being called: a payment of another gateway is not
    // sent to it.
    EXPECT_TRUE(s.pax.calls.empty());
  }
}

}  // namespace
}  // namespace kestrio
