#pragma once
// Watches the clock while a store is open. When a new business day begins it raises a
// prompt with a 30-second countdown, lets the staff delay the switch by five minutes at
// a time, then runs the rollover action that reloads the current day's lists.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "app/state/store/biz_day_reloadable.h"
#include "kestrio/json.h"

namespace kestrio {

class Clock;
class Timer;
class TimerFactory;

class BizDayRolloverController : public QObject {
  Q_OBJECT
 public:
  // Receives the new business date "yyyy-MM-dd".
  using RolloverAction = std::function<QCoro::Task<ReloadResult>(QString ymd)>;
  // The "workflow" document's data (an empty map when there is none).
  using WorkflowReader = std::function<Json()>;

  static constexpr int kPromptLeadSeconds = 30;
  static constexpr int kDelaySeconds = 300;
  // A rollover whose reload failed is tried again after this long.
  static constexpr int kRetrySeconds = 60;

  BizDayRolloverController(RolloverAction onRollover, WorkflowReader readWorkflow, Clock& clock, TimerFactory& timers,
                           QObject* parent = nullptr);
  ~BizDayRolloverController() override;

  void start();
  void stop();
  void checkNow();
  QCoro::Task<> rolloverNow();
  void delay();
  void showPromptNow();

  QString actualYmd(const QDateTime& now) const;

  bool promptVisible() const { return promptVisible_; }
  int secondsLeft() const { return secondsLeft_; }
  const std::optional<QDateTime>& actionAt() const { return actionAt_; }
  const std::optional<QDateTime>& delayedUntil() const { return delayedUntil_; }
  bool pending() const { return pending_; }
  bool running() const { return running_; }
  const std::optional<QDateTime>& bizStart() const { return bizStart_; }
  // A failed reload is waiting for its retry.
  bool retrying() const { return retryYmd_.has_value(); }

 signals:
  void changed();

 private:
  QDateTime actualBizStart(const QDateTime& now) const;
  void scheduleNextBoundary(std::optional<QDateTime> now = std::nullopt);
  void scheduleAction(const QDateTime& at, bool countdownNow);
  void schedulePromptAt(const QDateTime& at);
  void beginCountdown();
  void tickCountdown();
  QCoro::Task<> performRollover(QString ymd);
  QCoro::Task<> runAction(QString ymd);
  void cancelActionTimers();

  RolloverAction onRollover_;
  WorkflowReader readWorkflow_;
  Clock& clock_;
  std::unique_ptr<Timer> countdownTimer_;
  std::unique_ptr<Timer> boundaryTimer_;
  std::unique_ptr<Timer> actionTimer_;
  std::unique_ptr<Timer> promptTimer_;
  std::unique_ptr<Timer> retryTimer_;
  bool promptVisible_ = false;
  int secondsLeft_ = 0;
  std::optional<QDateTime> actionAt_;
  std::optional<QDateTime> delayedUntil_;
  bool pending_ = false;
  bool running_ = false;
  std::optional<QDateTime> bizStart_;
  std::optional<QString> retryYmd_;
};

}  // namespace kestrio
