#pragma once
// Time and timers as seams, so the business day and the idle exit can be driven by a
// fake clock in tests. The real ones read the system clock and use precise QTimers
// (a coarse timer may drift by minutes over a day-long wait).
#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

namespace kestrio {

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time.
  virtual QDateTime now() const = 0;
};

class Timer {
 public:
  virtual ~Timer() = default;
  // Replaces any earlier start. A delay of zero or less fires on the next turn of the loop.
  virtual void start(std::chrono::milliseconds delay, bool repeat, std::function<void()> onTimeout) = 0;
  virtual void cancel() = 0;
  virtual bool isActive() const = 0;
};

class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> create() = 0;
};

// The system clock and Qt timers on the calling thread's event loop.
Clock& systemClock();
TimerFactory& qtTimers();

// Milliseconds from `from` to `to`, zero when `to` has passed.
std::chrono::milliseconds msUntil(const QDateTime& from, const QDateTime& to);

}  // namespace kestrio
