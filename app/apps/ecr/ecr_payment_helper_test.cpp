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
  std::optional<Answer> answer;
  QCoro::Task<> task;
  bool done() const { return answer.has_value(); }
  void finish() {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QTest::qWait(10);
  }
};

template <class F>
std::unique_ptr<Run> start(F&& operation) {
  auto run = std::make_unique<Run>();
  Run* r = run.get();
  run->task = [](Run* r, F op) -> QCoro::Task<> { r->answer.emplace(co_await op()); }(r, std::forward<F>(operation));
  return run;
}

TEST(EcrPaymentHelper, AnApprovedSaleClosesProcessingAndAnswersWithoutAResultDialog) {
  EcrStation s;
  s.useCodePayPeer();
  s.setPaymentFlags(Json{{"codepay_wlan", true}});
  s.peer.script = [](const Json& r) {
    auto a = ScriptedCodePayPeer::approve(r);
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
  const std::vector<Case> cases{
      {"declined with a reference",
       [](const Json& r) {
         return ScriptedCodePayPeer::reply(r, "106", "Insufficient funds",
                                           Json{{"merchant_order_no", "WL5"}, {"auth_code", "X1"}});
       },
       {"Insufficient funds", "Auth Code: X1", "Ref #: WL5"}},
      {"silence may have charged",
       [](const Json&) { return ScriptedCodePayPeer::silence(); },
       {"Transaction timed out", EcrPaymentHelper::kCheckTerminal}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.peer.script = c.script;
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditSale(2500); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->titleText(), "Declined");
    EXPECT_EQ(result->lines(), c.lines);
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
  auto run = start([&] { return helper.processCreditSale(100); });
  auto* result = openDialog<EcrResultDialog>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->titleText(), "Declined");
  EXPECT_EQ(result->lines(), QStringList{EcrService::kNoProvider});
  result->okButton()->click();
  run->finish();
  ASSERT_TRUE(run->done());
  EXPECT_FALSE(*run->answer);
}

TEST(EcrPaymentHelper, CancelSendsTheTerminalCancelAndOnlyALateApprovalComesBack) {
  struct Case {
    const char* name;
    std::string code;
    bool recorded;
  };
  for (const auto& c : std::vector<Case>{{"late approval", "000", true}, {"late decline", "106", false}}) {
    SCOPED_TRACE(c.name);
    EcrStation s;
    s.useCodePayPeer();
    s.setPaymentFlags(Json{{"codepay_wlan", true}});
    s.peer.script = [code = c.code](const Json& r) {
      auto a = ScriptedCodePayPeer::reply(r, code, "", Json::object());
      a.delayMs = 400;
      return a;
    };
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditSale(2500); });
    QPointer<EcrProcessingDialog> processing = openDialog<EcrProcessingDialog>();
    ASSERT_NE(processing, nullptr);
    processing->cancelButton()->click();
    QElapsedTimer t;
    t.start();
    while (processing && processing->isVisible() && t.elapsed() < 2000) QTest::qWait(10);
    EXPECT_TRUE(!processing || !processing->isVisible()) << "the dialog closes once the cancel is answered";
    ASSERT_EQ(s.messenger.sent.size(), 1u);
    EXPECT_TRUE(s.messenger.sent[0].contains(QStringLiteral("cancel"))) << s.messenger.sent[0].toStdString();
    EXPECT_FALSE(run->done()) << "the terminal's answer is still awaited";
    if (c.recorded) {
      auto* result = openDialog<EcrResultDialog>();
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->titleText(), "Approved");
      result->okButton()->click();
    }
    run->finish();
    ASSERT_TRUE(run->done());
    EXPECT_EQ(run->answer->has_value(), c.recorded);
    if (!c.recorded) EXPECT_EQ(openDialog<EcrResultDialog>(100), nullptr);
  }
}

TEST(EcrPaymentHelper, VoidAndTipOfStoredPayments) {
  EcrStation s;
  s.useCodePayPeer();
  // A tip of a payment taken without a gateway, on a station without one: no dialog.
  {
    EcrPaymentHelper helper(s.ecrContext());
    const Answer tip = awaitTask(helper.processCreditTip("", 500, "", std::nullopt, std::nullopt));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->message, "Tip adjusted (no gateway)");
    EXPECT_EQ(openDialog<EcrProcessingDialog>(50), nullptr);
  }
  // A network void to the stored terminal shows Approved.
  {
    EcrPaymentHelper helper(s.ecrContext());
    const WlanConnectionSettings stored{"127.0.0.1", s.peer.port(), std::nullopt, 2000};
    auto run = start([&] { return helper.processCreditVoid("WL9", "CodePay WLAN", std::nullopt, stored); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->titleText(), "Approved");
    result->okButton()->click();
    run->finish();
    ASSERT_TRUE(run->done() && *run->answer);
    EXPECT_EQ(s.peer.requests().back()["biz_data"]["orig_merchant_order_no"], "WL9");
  }
  // A same-device payment voided on a PAX station: the refusal, declined.
  {
    s.setPaymentFlags(Json{{"pax", true}});
    EcrPaymentHelper helper(s.ecrContext());
    auto run = start([&] { return helper.processCreditVoid("R1", "CodePay Same Terminal", std::nullopt, std::nullopt); });
    auto* result = openDialog<EcrResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->titleText(), "Declined");
    EXPECT_TRUE(result->lines()[0].startsWith("This transaction was processed on CodePay Same Terminal"));
    result->okButton()->click();
    run->finish();
    EXPECT_TRUE(s.pax.calls.empty());
  }
}

}  // namespace
}  // namespace kestrio
