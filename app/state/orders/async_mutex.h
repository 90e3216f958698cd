#pragma once
// A first-in, first-out lock for coroutines on one event loop. QCoro has none. Holders
// are served in the order they asked; the lock is not re-entrant, so a holder that asks
// again waits for itself forever.
#include <QObject>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace kestrio {

class AsyncMutex {
 public:
  // Releases the lock when it goes out of scope (also when the holder throws).
  // A holder that outlives its mutex (its owner went while it waited on the backend)
  // releases nothing.
  class [[nodiscard]] Guard {
   public:
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex), alive_(mutex->alive_) {}
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)), alive_(std::move(other.alive_)) {}
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    ~Guard() { unlock(); }
    void unlock() {
      AsyncMutex* mutex = std::exchange(mutex_, nullptr);
      if (mutex && alive_ && *alive_) mutex->release();
    }

   private:
    AsyncMutex* mutex_;
    std::shared_ptr<bool> alive_;
  };

  class Awaiter {
   public:
    explicit Awaiter(AsyncMutex& mutex) : mutex_(mutex) {}
    bool await_ready() noexcept {
      if (mutex_.locked_) return false;
      mutex_.locked_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> handle) { mutex_.waiters_.push_back(handle); }
    Guard await_resume() noexcept { return Guard(&mutex_); }

   private:
    AsyncMutex& mutex_;
  };

  AsyncMutex() = default;
  ~AsyncMutex() { *alive_ = false; }
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // co_await lock() gives the guard once every earlier asker has released it.
  Awaiter lock() { return Awaiter(*this); }
  bool locked() const { return locked_; }
  std::size_t waiting() const { return waiters_.size(); }

 private:
  // The next waiter takes over without the lock ever being free in between, so a
  // newcomer cannot overtake the queue. It resumes from the event loop, not on the
  // releaser's stack: a long queue would otherwise nest one frame per waiter.
  void release() {
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    auto next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        &loop_, [next] { next.resume(); }, Qt::QueuedConnection);
  }

  bool locked_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
  QObject loop_;  // drops a pending hand-over when the mutex goes
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrio
