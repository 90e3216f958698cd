// The report-status poll on a timer the test ticks and a messenger that records
// each status request and answers it when the test says.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/command_runs.h"
#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/channels/test/recording_messenger.h"
#include "app/poslink2/channels/test/runner_tables.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "common/codec/channel_name.h"

namespace kestrio::poslink {
namespace {

using codec::Map;
using codec::Value;
using testing::RecordingMessenger;

// Stands in for the real timer, so that a test decides when a period ends and no test has to wait
// for the clock.
class TickedTimer final : public PollTimer {
 public:
  void stop() override { stopped = true; }
  // What Qt's timer does at the end of a period: nothing once stopped.
  void fire() {
    if (!stopped) tick();
  }
  std::chrono::milliseconds period{};
  std::function<void()> tick;
  bool stopped = false;
};

// A status reply is a map with the value under "result"; a failure, below, is a map with "error"
// instead.
QByteArray statusReply(std::int64_t status) {
  return testing::encoded(codec::StandardCodec::instance(), Value(Map{{Value("result"), Value(status)}}));
}

QByteArray statusFailure() {
  const Value error(
      Map{{Value("code"), Value("Error")}, {Value("message"), Value("no terminal")}, {Value("details"), Value()}});
  return testing::encoded(codec::StandardCodec::instance(), Value(Map{{Value("error"), error}}));
}

// Built with the same helper the client uses, so requests() counts by the name that is really
// sent.
const QString kStatusChannel = QString::fromStdString(codec::terminalChannelName("GetReportStatus", "getReportStatus"));

class ReportStatusPoll : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setToastSink([this](const QString& text) { toasts.push_back(text); });
    model.setTimerFactory([this](std::chrono::milliseconds period, std::function<void()> tick) {
      auto timer = std::make_unique<TickedTimer>();
      timer->period = period;
      timer->tick = std::move(tick);
      // The plain pointer is noted before ownership goes to the model. It stays good until the
      // model drops the ended poll, which happens at a later startPolling.
      timers.push_back(timer.get());
      return timer;
    });
  }
  // The status requests sent so far.
  std::size_t requests() const {
    std::size_t n = 0;
    // Counts by channel, because a test may send other commands over the same messenger.
    for (const auto& s : messenger.sent) n += s.channel == kStatusChannel ? 1 : 0;
    return n;
  }

  RecordingMessenger messenger;
  ReportStatusViewModel model;
  std::vector<TickedTimer*> timers;  // owned by the model
  std::vector<QString> toasts;
};

// Setting the flag stops nothing by itself: the next tick finds it, stops the timer and sends no
// request.
TEST_F(ReportStatusPoll, TheFlagEndsThePollAtTheNextTick) {
  std::int64_t next = 0;
  // The counter rises before each reply, so three ticks show 1, 2 and 3.
  messenger.answer = [&](const QString&, const QByteArray&) { return statusReply(++next); };
  EXPECT_FALSE(model.stopped.has_value());
  model.startPolling(messenger);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0]->period, std::chrono::milliseconds(100));
  for (int i = 0; i < 3; ++i) timers[0]->fire();
  EXPECT_EQ(requests(), 3u);
  EXPECT_EQ(toasts, (std::vector<QString>{"1", "2", "3"}));

  model.stopped = true;
  // This fourth tick is the one that sees the flag, so the counts below stay at three.
  timers[0]->fire();
  EXPECT_TRUE(timers[0]->stopped);
  EXPECT_EQ(requests(), 3u);
  EXPECT_EQ(toasts.size(), 3u);
}

TEST_F(ReportStatusPoll, AFailingRequestFailsOnlyItsOwnTick) {
  int asked = 0;
  messenger.answer = [&](const QString&, const QByteArray&) {
    // Replies 1 and 3 carry 10 and 30; the second is an error, which shows no toast and leaves the
    // timer running.
    return ++asked == 2 ? statusFailure() : statusReply(asked * 10);
  };
  model.startPolling(messenger);
  for (int i = 0; i < 3; ++i) timers[0]->fire();
  EXPECT_EQ(requests(), 3u);
  EXPECT_FALSE(timers[0]->stopped);
  EXPECT_EQ(toasts, (std::vector<QString>{"10", "30"}));
}

TEST_F(ReportStatusPoll, HeldBackAnswersDelayNoTickAndShowAsTheyArrive) {
  // No answer function is set, so requests stay open until the test replies to them by their
  // index.
  model.startPolling(messenger);
  for (int i = 0; i < 3; ++i) timers[0]->fire();
  ASSERT_EQ(requests(), 3u);  // none answered yet
  EXPECT_TRUE(toasts.empty());

  // Answered out of order: the third, the first, then a new tick sends a fourth request, then the
  // second and the fourth. The toasts follow the arrivals, 3, 1, 2, 4, and not the sending.
  messenger.sent[2].reply(statusReply(3));
  messenger.sent[0].reply(statusReply(1));
  timers[0]->fire();
  messenger.sent[1].reply(statusReply(2));
  messenger.sent[3].reply(statusReply(4));
  EXPECT_EQ(toasts, (std::vector<QString>{"3", "1", "2", "4"}));
}

// A second start does not replace the first poll. Both tick on their own, and both look at the
// same flag.
TEST_F(ReportStatusPoll, EveryPollStartedEndsWithTheOneFlag) {
  messenger.answer = [](const QString&, const QByteArray&) { return statusReply(0); };
  model.startPolling(messenger);
  model.startPolling(messenger);
  ASSERT_EQ(timers.size(), 2u);
  timers[0]->fire();
  timers[1]->fire();
  EXPECT_EQ(requests(), 2u);

  model.stopped = true;
  // Each timer needs its own tick to notice the flag; one poll's end does not stop the other.
  timers[1]->fire();
  timers[0]->fire();
  EXPECT_TRUE(timers[0]->stopped);
  EXPECT_TRUE(timers[1]->stopped);
  EXPECT_EQ(requests(), 2u);

  // The console's next command clears the flag and polls afresh; the ended polls stay ended.
  model.stopped = false;
  model.startPolling(messenger);
  // The third start dropped the two ended polls together with their timers, so timers[0] and
  // timers[1] now dangle and just timers[2] may be used.
  ASSERT_EQ(timers.size(), 3u);
  timers[2]->fire();
  EXPECT_EQ(requests(), 3u);
  EXPECT_FALSE(timers[2]->stopped);
}

TEST_F(ReportStatusPoll, AFailedCommandStillEndsThePollAtTheNextTick) {
  // As the console runs a command: the flag cleared, the poll started, the command
  // refused by the terminal, the flag set.
  const QByteArray refused = testing::encoded(POSLinkBatch::POSLinkBatchApiCodecSerializer::instance(),
                                              Value(codec::List{Value("E1"), Value("busy"), Value()}));
  messenger.answer = [&](const QString& channel, const QByteArray&) {
    // Both channels share one answer function, so the status keeps working while the batch command
    // is refused.
    return channel == kStatusChannel ? statusReply(4) : refused;
  };
  model.stopped = false;
  model.startPolling(messenger);
  timers[0]->fire();
  ResponseDataBase responses;
  const auto ran =
      QCoro::waitFor(runCommand(groupCalls(Command::BATCH), testing::runnerTables(Command::BATCH), messenger, responses,
                                testing::commandOnly(Command::BATCH, "BatchCloseRequest")));
  // Shows that the command really failed with the refusal's code before the flag is set.
  EXPECT_EQ(ran.error().code, "E1");
  model.stopped = true;

  timers[0]->fire();
  EXPECT_TRUE(timers[0]->stopped);
  // One request from the tick before the command; the tick after the flag sent none.
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(toasts, (std::vector<QString>{"4"}));
}

}  // namespace
}  // namespace kestrio::poslink
