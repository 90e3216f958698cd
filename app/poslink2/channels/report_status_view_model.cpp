/*
 * Polls the terminal's report status on a timer and shows each answer as text. startPolling adds a
 * poll with its own timer; each tick either sends one status request or, once the shared stopped
 * flag is set, ends its poll. Requests run detached from the ticks, so answers may overlap and
 * arrive out of order. Ended polls stay in the list until the next start removes them.
 */
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/utils/log.h"

namespace kestrio::poslink {

namespace {

constexpr std::chrono::milliseconds kPollPeriod(100);

class QtPollTimer final : public PollTimer {
 public:
  QtPollTimer(std::chrono::milliseconds period, std::function<void()> tick) {
    timer_.setInterval(period);
    // The timer is also the connection's context object, so the tick is disconnected when the
    // timer is destroyed.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    timer_.start();
  }
  void stop() override { timer_.stop(); }

 private:
  QTimer timer_;
};

const QString kTag = QStringLiteral("ReportStatus");

// One tick's request; its answer is shown whenever it comes, so a slow one holds
// back no later tick.
QCoro::Task<void> showStatus(QPointer<ReportStatusViewModel> model, BinaryMessenger& messenger,
                             std::function<void(const QString&)> show) {
  const auto status = co_await ReportStatusViewModel::_start(messenger);
  // The model may be destroyed while the request is under way; QPointer then reads null, and the
  // late answer is dropped.
  if (!model) co_return;
  if (!status) {
    const PlatformError& e = status.error();
    logw(kTag, QStringLiteral("Report status request failed: %1").arg(QString::fromStdString(e.code)),
         QString::fromStdString(e.message.value_or(std::string())));
    co_return;
  }
  show(QString::fromStdString(status.value()));
}

}  // namespace

// Held by pointer, so its address stays the same when the list of polls grows; the timer's tick
// relies on that.
struct ReportStatusViewModel::Poll {
  std::unique_ptr<PollTimer> timer;
  bool ended = false;
};

ReportStatusViewModel::ReportStatusViewModel(QObject* parent)
    : SdkViewModel(parent),
      toast_([](const QString& text) { logd(kTag, QStringLiteral("Report status: ") + text); }),
      timers_([](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<PollTimer> {
        return std::make_unique<QtPollTimer>(period, std::move(tick));
      }) {}

// Defined here because destroying the polls needs the full Poll type, which this file supplies.
ReportStatusViewModel::~ReportStatusViewModel() = default;

// Does not touch the stopped flag: if it is still set from an earlier run, the new poll ends at
// its first tick without a request. With the Qt timer that first tick comes after 100 ms, not at
// once. The messenger must outlive the poll.
void ReportStatusViewModel::startPolling(BinaryMessenger& messenger) {
  // Polls that ended since the last start go now; none of their ticks is running.
  std::erase_if(polls_, [](const std::unique_ptr<Poll>& p) { return p->ended; });
  auto poll = std::make_unique<Poll>();
  Poll* at = poll.get();
  BinaryMessenger* m = &messenger;
  polls_.push_back(std::move(poll));
  at->timer = timers_(kPollPeriod, [this, at, m] { tick(*at, *m); });
}

void ReportStatusViewModel::tick(Poll& poll, BinaryMessenger& messenger) {
  if (poll.ended) return;
  // An unset flag counts as not stopped.
  if (stopped.value_or(false)) {
    poll.ended = true;
    // The poll is marked and kept, not erased: this code runs inside the timer's own callback, and
    // erasing would destroy that timer under it.
    poll.timer->stop();
    return;
  }
  // The task is not awaited; QCoro lets the coroutine run on after its task object is gone.
  showStatus(QPointer<ReportStatusViewModel>(this), messenger, toast_);
}

QCoro::Task<ChannelResult<std::string>> ReportStatusViewModel::_start(BinaryMessenger& messenger) {
  POSLinkGetReportStatusApi client(messenger);
  const auto status = co_await client.getReportStatus();
  // The failure is passed on unchanged; a status of 4 becomes the text "4".
  if (!status) co_return ChannelResult<std::string>::failureOf(status);
  co_return ChannelResult<std::string>::success(std::to_string(status.value()));
}

}  // namespace kestrio::poslink
