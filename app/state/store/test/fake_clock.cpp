/*
 * Runs test timers on simulated elapsed time. A FakeTimer is a handle whose id keys an entry in
 * the clock's map: start() writes the due time there, and advance() picks due entries one by one,
 * moving both clocks to that time before the callback runs.
 */
#include "app/state/store/test/fake_clock.h"

#include <limits>

namespace kestrio::testing {

class FakeTimer final : public Timer {
 public:
  FakeTimer(FakeClock* clock, int id) : clock_(clock), id_(id) {}
  ~FakeTimer() override {
    if (clock_) clock_->timers_.erase(id_);
  }
  void start(std::chrono::milliseconds delay, bool repeat, std::function<void()> onTimeout) override {
    auto& e = clock_->timers_[id_];
    const qint64 ms = delay.count() > 0 ? delay.count() : 0;
    e.due = clock_->elapsed_ + ms;
    // A repeating period of zero would stay due at the same instant and advance() would never end,
    // so it becomes 1 ms.
    e.period = repeat ? (ms > 0 ? ms : 1) : 0;
    e.callback = std::move(onTimeout);
    e.active = true;
    e.order = clock_->nextOrder_++;
  }
  void cancel() override { clock_->timers_[id_].active = false; }
  bool isActive() const override { return clock_->timers_[id_].active; }

 private:
  FakeClock* clock_;
  int id_;
};

FakeClock::~FakeClock() = default;

std::unique_ptr<Timer> FakeClock::create() {
  const int id = nextId_++;
  timers_[id] = Entry{};
  return std::make_unique<FakeTimer>(this, id);
}

int FakeClock::activeTimers() const {
  int n = 0;
  for (const auto& [id, e] : timers_) n += e.active;
  return n;
}

void FakeClock::advance(std::chrono::milliseconds by) {
  const qint64 end = elapsed_ + by.count();
  for (;;) {
    int next = -1;
    qint64 due = std::numeric_limits<qint64>::max();
    quint64 order = 0;
    for (const auto& [id, e] : timers_) {
      if (!e.active || e.due > end) continue;
      // Timers due at the same time fire in the order they were started.
      if (e.due < due || (e.due == due && e.order < order)) {
        next = id;
        due = e.due;
        order = e.order;
      }
    }
    if (next < 0) break;
    now_ = now_.addMSecs(due - elapsed_);
    elapsed_ = due;
    Entry& e = timers_[next];
    // Rescheduled or switched off before the callback, so that a callback restarting or cancelling
    // its own timer has the last word. A 10 ms repeat under advance(25) fires at 10 and 20 and
    // stays due at 30.
    if (e.period > 0) {
      e.due += e.period;
    } else {
      e.active = false;
    }
    // Copied, because the callback may destroy its timer and with it the entry.
    auto cb = e.callback;
    if (cb) cb();
  }
  now_ = now_.addMSecs(end - elapsed_);
  elapsed_ = end;
}

}  // namespace kestrio::testing
