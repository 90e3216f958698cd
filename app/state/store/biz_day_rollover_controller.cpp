/*
 * Watches for the business day to change and reloads the day's data after a visible countdown. A
 * timer wakes checkNow() at the next boundary; a changed day start makes a rollover pending and
 * schedules its action, which the user can run early or delay. The reload then arms the next
 * boundary and, if it failed, a retry. All steps share running_ and pending_, and callbacks check
 * them because state may have changed since their timer was set.
 */
#include "app/state/store/biz_day_rollover_controller.h"

#include <QPointer>

#include "app/state/store/clock.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("BizDayRollover");
using std::chrono::seconds;
}  // namespace

BizDayRolloverController::BizDayRolloverController(RolloverAction onRollover, WorkflowReader readWorkflow, Clock& clock,
                                                   TimerFactory& timers, QObject* parent)
    : QObject(parent),
      onRollover_(std::move(onRollover)),
      readWorkflow_(std::move(readWorkflow)),
      clock_(clock),
      countdownTimer_(timers.create()),
      boundaryTimer_(timers.create()),
      actionTimer_(timers.create()),
      promptTimer_(timers.create()),
      retryTimer_(timers.create()) {}

BizDayRolloverController::~BizDayRolloverController() = default;

// Reads the workflow settings anew on each call, so a changed day start counts from the next check
// on.
QDateTime BizDayRolloverController::actualBizStart(const QDateTime& now) const {
  return startOfBizDay(readWorkflow_ ? readWorkflow_() : Json::object(), now);
}

// The date of the day's start, not of the moment: with a 04:00 start, 02:00 on the 17th still
// belongs to the 16th.
QString BizDayRolloverController::actualYmd(const QDateTime& now) const {
  return actualBizStart(now).date().toString(QStringLiteral("yyyy-MM-dd"));
}

void BizDayRolloverController::start() {
  if (running_) return;
  running_ = true;
  bizStart_ = actualBizStart(clock_.now());
  scheduleNextBoundary();
  emit changed();
}

// A reload already under way is not cancelled. When it returns, running_ is false, so it arms
// neither a boundary nor a retry.
void BizDayRolloverController::stop() {
  countdownTimer_->cancel();
  boundaryTimer_->cancel();
  actionTimer_->cancel();
  promptTimer_->cancel();
  retryTimer_->cancel();
  retryYmd_.reset();
  promptVisible_ = false;
  running_ = false;
  pending_ = false;
  actionAt_.reset();
  delayedUntil_.reset();
  secondsLeft_ = 0;
  emit changed();
}

void BizDayRolloverController::scheduleNextBoundary(std::optional<QDateTime> nowArg) {
  if (!running_) return;
  const QDateTime now = nowArg.value_or(clock_.now());
  bizStart_ = actualBizStart(now);
  // The same time of day on the next calendar day: 23 or 25 hours away on a clock-change
  // day, where a fixed 86,400 seconds would be an hour off.
  const QDateTime next = bizStart_->addDays(1);
  // While a rollover waits, the boundary stays unarmed; runAction() arms it after the reload.
  if (pending_) return;
  boundaryTimer_->start(msUntil(now, next), false, [this] { checkNow(); });
}

void BizDayRolloverController::checkNow() {
  if (!running_) return;
  const QDateTime now = clock_.now();
  const QDateTime s = actualBizStart(now);
  if (!bizStart_) {
    bizStart_ = s;
    scheduleNextBoundary(now);
    emit changed();
    return;
  }
  if (s == *bizStart_) {
    if (pending_ && actionAt_ && now >= *actionAt_) {
      // The action time passed while the timers did not run (sleep, background).
      actionTimer_->cancel();
      QCoro::connect(rolloverNow(), this, [] {});
    } else {
      // The timer fires once, so a check that comes before the boundary has to arm it again or
      // nothing would wake the controller.
      scheduleNextBoundary(now);
    }
    return;
  }
  // Must be set before scheduleAction(), because beginCountdown() returns at once when nothing is
  // pending.
  pending_ = true;
  bizStart_ = s;
  // The new rollover loads the data anyway, so a retry left from the last one is dropped.
  retryTimer_->cancel();
  retryYmd_.reset();
  scheduleAction(now.addSecs(kPromptLeadSeconds), true);
}

void BizDayRolloverController::cancelActionTimers() {
  promptTimer_->cancel();
  countdownTimer_->cancel();
  actionTimer_->cancel();
}

void BizDayRolloverController::scheduleAction(const QDateTime& at, bool countdownNow) {
  // Set first, as the countdown begun below computes its seconds from it.
  actionAt_ = at;
  cancelActionTimers();
  if (countdownNow) {
    beginCountdown();
  } else {
    promptVisible_ = false;
    secondsLeft_ = 0;
    schedulePromptAt(at.addSecs(-kPromptLeadSeconds));
  }
  actionTimer_->start(msUntil(clock_.now(), at), false, [this] { QCoro::connect(rolloverNow(), this, [] {}); });
  emit changed();
}

void BizDayRolloverController::schedulePromptAt(const QDateTime& at) {
  promptTimer_->start(msUntil(clock_.now(), at), false, [this] { beginCountdown(); });
}

void BizDayRolloverController::beginCountdown() {
  if (!running_ || !pending_) return;
  promptVisible_ = true;
  // Ticks once directly so the first number shows now and not a second later.
  tickCountdown();
  countdownTimer_->start(seconds(1), true, [this] { tickCountdown(); });
  emit changed();
}

void BizDayRolloverController::tickCountdown() {
  if (!actionAt_) {
    secondsLeft_ = 0;
  } else {
    // Worked out from the clock each time, so late ticks do not add up. It rounds down: 1,999 ms
    // shows 1, and 900 ms shows 0 and ends the ticking while the action timer runs on.
    const qint64 left = clock_.now().msecsTo(*actionAt_) / 1000;
    secondsLeft_ = left > 0 ? int(left) : 0;
  }
  if (secondsLeft_ == 0) countdownTimer_->cancel();
  emit changed();
}

QCoro::Task<> BizDayRolloverController::rolloverNow() {
  if (!running_ || !pending_) co_return;
  co_await performRollover(actualYmd(clock_.now()));
}

QCoro::Task<> BizDayRolloverController::performRollover(QString ymd) {
  promptVisible_ = false;
  secondsLeft_ = 0;
  delayedUntil_.reset();
  // Cleared before the first wait, so a second rolloverNow(), from the user or the timer, returns
  // without reloading again.
  pending_ = false;
  cancelActionTimers();
  emit changed();
  co_await runAction(ymd);
}

QCoro::Task<> BizDayRolloverController::runAction(QString ymd) {
  QPointer<BizDayRolloverController> self(this);
  retryYmd_.reset();
  std::optional<ReloadResult> result;
  QString error;
  try {
    if (onRollover_) result.emplace(co_await onRollover_(ymd));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The controller may have been destroyed during the reload, so this check has to come before any
  // member is touched.
  if (!self) co_return;
  if (result && !result->ok()) error = QString::fromStdString(result->message());
  actionAt_.reset();
  scheduleNextBoundary();
  if (!error.isEmpty() && running_ && !pending_) {
    // The sessions still hold the old day's lists: keep the next boundary and try again.
    logw(kTag, QStringLiteral("Business-day reload for %1 failed, retrying in %2 s").arg(ymd).arg(kRetrySeconds),
         error);
    retryYmd_ = ymd;
    retryTimer_->start(seconds(kRetrySeconds), false, [this] {
      if (!running_ || pending_ || !retryYmd_) return;
      // Asks for the date again, as the business day may have moved on since the failure. A retry
      // that fails arms another one.
      QCoro::connect(runAction(actualYmd(clock_.now())), this, [] {});
    });
  }
  emit changed();
}

void BizDayRolloverController::delay() {
  if (!running_) return;
  // Counts from now, not from the planned time, so delaying twice does not add up. The prompt
  // returns kPromptLeadSeconds before the new time.
  delayedUntil_ = clock_.now().addSecs(kDelaySeconds);
  if (pending_) {
    scheduleAction(*delayedUntil_, false);
  } else {
    emit changed();
  }
}

void BizDayRolloverController::showPromptNow() {
  if (!running_) return;
  if (!actionAt_) return;
  promptTimer_->cancel();
  beginCountdown();
}

}  // namespace kestrio
