/*
 * Backs the Clock and Timer interfaces with the system time and QTimer, and hands out one
 * process-wide clock and one factory as function-local statics. Each timer keeps its callback
 * beside its QTimer, so destroying the timer also ends the wait.
 */
#include "app/state/store/clock.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace kestrio {
namespace {

class SystemClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class QtTimer final : public Timer {
 public:
  QtTimer() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      // Copy first: the callback may restart or cancel this timer.
      auto cb = callback_;
      if (cb) cb();
    });
  }
  void start(std::chrono::milliseconds delay, bool repeat, std::function<void()> onTimeout) override {
    // Starting a running timer swaps the callback, and QTimer then begins the wait anew.
    callback_ = std::move(onTimeout);
    timer_.setSingleShot(!repeat);
    // QTimer takes an int of milliseconds: about 24 days, far beyond one business day.
    const auto ms = std::clamp<std::int64_t>(delay.count(), 0, std::numeric_limits<int>::max());
    timer_.start(int(ms));
  }
  // The callback is kept, so whatever it captured lives until the next start or the timer's
  // destruction.
  void cancel() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> callback_;
};

class QtTimerFactory final : public TimerFactory {
 public:
  std::unique_ptr<Timer> create() override { return std::make_unique<QtTimer>(); }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

TimerFactory& qtTimers() {
  static QtTimerFactory factory;
  return factory;
}

std::chrono::milliseconds msUntil(const QDateTime& from, const QDateTime& to) {
  // A target five seconds ago gives -5000 here and 0 below.
  const qint64 ms = from.msecsTo(to);
  return std::chrono::milliseconds(ms > 0 ? ms : 0);
}

}  // namespace kestrio
