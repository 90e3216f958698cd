// The process-wide objects under concurrent workers; run under the thread and
// address sanitizers too.
#include "host/terminal_bridge/core/terminal_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "host/terminal_bridge/get_report_status/poslink_plugin_get_report_status.h"
#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::host {
namespace {

using terminal::SimulatedTerminalLibrary;

POSLinkSet::TCPSetting tcp(const char* ip) { return POSLinkSet::TCPSetting(60000, ip, "10009"); }

// Returns the position of the first match, or -1 when the event was not recorded, so a test can
// check both absence and order with it.
std::ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& event) {
  const auto it = std::find(events.begin(), events.end(), event);
  return it == events.end() ? -1 : it - events.begin();
}

class TerminalSessionTest : public ::testing::Test {
 protected:
  // Declaration order matters: the session is built over the library and the plugins over the
  // session, so destruction in reverse takes the plugins down first and the library last.
  SimulatedTerminalLibrary library;
  TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet set{session};
  POSLinkLogSet::POSLinkPluginLogSet logSet{session};
  POSLinkGetReportStatus::POSLinkPluginGetReportStatus reportStatus{session, [](const QString&) {}};

  // Blocks until the worker has replied, and folds an error reply and a false answer into the same
  // false.
  bool handshake() {
    std::promise<bool> opened;
    set.handshake([&](const ErrorOr<bool>& r) { opened.set_value(!r.hasError() && r.value()); });
    return opened.get_future().get();
  }
};

TEST_F(TerminalSessionTest, ConcurrentHandshakesAllAnswerAndKeepOneTerminal) {
  ASSERT_FALSE(set.setTCPSetting(tcp("10.0.0.5")));
  constexpr int kCount = 8;
  // Sized once before the calls start, because each callback keeps a reference to its own element;
  // growing the vector later would leave those references dangling.
  std::vector<std::promise<bool>> answers(kCount);
  for (auto& answer : answers) {
    set.handshake([&answer](const ErrorOr<bool>& r) { answer.set_value(!r.hasError() && r.value()); });
  }
  for (auto& answer : answers) EXPECT_TRUE(answer.get_future().get());
  EXPECT_EQ(library.liveTerminals(), 1);
  EXPECT_NE(session.currentTerminal(), nullptr);
}

TEST_F(TerminalSessionTest, AWorkerKeepsItsTerminalWhileAHandshakeReplacesIt) {
  ASSERT_FALSE(set.setTCPSetting(tcp("10.0.0.5")));
  ASSERT_TRUE(handshake());
  // From here the simulated calls wait inside the library until releaseAnswers(), which lets the
  // test look at the session while a worker is in the middle of a call.
  library.holdAnswers();
  std::promise<POSLinkLogSet::UploadResult> uploaded;
  logSet.upload([&](const ErrorOr<POSLinkLogSet::UploadResult>& r) { uploaded.set_value(r.value()); });
  ASSERT_TRUE(library.waitForHeldCalls(1));  // the upload waits inside terminal #1

  std::promise<bool> opened;
  set.handshake([&](const ErrorOr<bool>& r) { opened.set_value(r.value()); });
  // The count takes in the upload that is still waiting, hence 2 and not 1. The handshake has
  // emptied the session's reference before it asks for a new terminal, which is what the next
  // check sees.
  ASSERT_TRUE(library.waitForHeldCalls(2));  // the handshake waits inside getTerminal
  // The session let go of terminal #1, but the upload still holds it.
  EXPECT_EQ(session.currentTerminal(), nullptr);
  EXPECT_EQ(indexOf(library.events(), "release terminal #1"), -1);

  library.releaseAnswers();
  EXPECT_EQ(uploaded.get_future().get().sn, "SIM0001");
  EXPECT_TRUE(opened.get_future().get());
  const auto events = library.events();
  // A release that was never recorded would index as -1 and fail this comparison, so the line also
  // proves that terminal #1 was released in the end.
  EXPECT_LT(indexOf(events, "logUpload #1"), indexOf(events, "release terminal #1"));
  EXPECT_EQ(library.liveTerminals(), 1);
}

TEST_F(TerminalSessionTest, CancelLetsACommandWaitingOnTheTerminalGoOn) {
  ASSERT_FALSE(set.setTCPSetting(tcp("10.0.0.5")));
  ASSERT_TRUE(handshake());
  library.holdAnswers();
  std::promise<std::int64_t> status;
  reportStatus.getReportStatus([&](const ErrorOr<std::int64_t>& r) { status.set_value(r.value()); });
  ASSERT_TRUE(library.waitForHeldCalls(1));
  EXPECT_FALSE(set.cancel());
  // The answers are still held at this point, so the command can only have finished because of the
  // cancel; moving releaseAnswers() above this line would make the test prove nothing.
  EXPECT_EQ(status.get_future().get(), 0);
  EXPECT_GE(indexOf(library.events(), "cancel #1"), 0);
  library.releaseAnswers();
}

TEST_F(TerminalSessionTest, SettingsHandshakesAndCommandsInterleave) {
  constexpr int kRounds = 40;
  std::atomic<int> answered{0};
  std::promise<void> all;
  const auto done = [&] {
    // Three calls a round answer through done(), so 40 rounds give 120 answers. The atomic
    // increment hands each callback a different number, so just one of them sees 120 and the
    // promise is set once; setting it twice would throw.
    if (++answered == kRounds * 3) all.set_value();
  };
  for (int i = 0; i < kRounds; ++i) {
    ASSERT_FALSE(set.setTCPSetting(tcp(i % 2 ? "10.0.0.5" : "10.0.0.6")));
    // The result is ignored on purpose: a command may find no terminal while a handshake is
    // replacing it. What counts here is that every call answers.
    set.handshake([&](const ErrorOr<bool>&) { done(); });
    reportStatus.getReportStatus([&](const ErrorOr<std::int64_t>&) { done(); });
    logSet.upload([&](const ErrorOr<POSLinkLogSet::UploadResult>&) { done(); });
    EXPECT_FALSE(set.cancel());
  }
  all.get_future().get();
  EXPECT_EQ(answered.load(), kRounds * 3);
  // The worker that answered last may still hold a terminal it replaced; once the
  // workers let go, one terminal is left.
  EXPECT_TRUE(library.waitForLiveTerminalsAtMost(1)) << library.liveTerminals();
}

TEST_F(TerminalSessionTest, ReleaseAllWhileAWorkerRunsLeavesItsObjectsAlive) {
  ASSERT_FALSE(set.setTCPSetting(tcp("10.0.0.5")));
  ASSERT_TRUE(handshake());
  library.holdAnswers();
  std::promise<std::int64_t> status;
  reportStatus.getReportStatus([&](const ErrorOr<std::int64_t>& r) { status.set_value(r.value()); });
  ASSERT_TRUE(library.waitForHeldCalls(1));
  // This empties the session's references while the worker still holds its own, so one terminal
  // stays live and the held command can finish with 0 afterwards.
  session.releaseAll();
  EXPECT_EQ(session.currentTerminal(), nullptr);
  EXPECT_EQ(session.posLinkSemi(), nullptr);
  EXPECT_EQ(library.liveTerminals(), 1);
  library.releaseAnswers();
  EXPECT_EQ(status.get_future().get(), 0);
}

}  // namespace
}  // namespace kestrio::host
