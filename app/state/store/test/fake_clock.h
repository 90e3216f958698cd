#pragma once
// A clock and timers for tests. Timers run on elapsed time, as real ones do, so moving
// the wall clock (a clock change, a corrected time) does not fire them; advance() moves
// both and fires every timer that falls due, in due order.
#include <QDateTime>
#include <map>
#include <vector>

#include "app/state/store/clock.h"

namespace kestrio::testing {

class FakeClock final : public Clock, public TimerFactory {
 public:
  explicit FakeClock(QDateTime start) : now_(std::move(start)) {}
  ~FakeClock() override;

  QDateTime now() const override { return now_; }
  std::unique_ptr<Timer> create() override;

  // Moves time forward, firing timers (and whatever they start) as they fall due.
  void advance(std::chrono::milliseconds by);
  void advanceSecs(qint64 s) { advance(std::chrono::seconds(s)); }
  // Sets the wall clock only.
  void setWallClock(QDateTime t) { now_ = std::move(t); }
  int activeTimers() const;

 private:
  friend class FakeTimer;
  struct Entry {
    qint64 due = 0;
    qint64 period = 0;  // 0: one-shot
    std::function<void()> callback;
    bool active = false;
    quint64 order = 0;
  };
  QDateTime now_;
  qint64 elapsed_ = 0;
  quint64 nextOrder_ = 0;
  std::map<int, Entry> timers_;
  int nextId_ = 0;
};

}  // namespace kestrio::testing
