#include "app/state/orders/async_mutex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrio {
namespace {

// A point where a holder waits until the test lets it go on.
class Gate {
 public:
  // The coroutine promise may copy what it awaits, so the awaiter only points here.
  struct Awaiter {
    Gate* gate;
    bool await_ready() const noexcept { return gate->opened_; }
    void await_suspend(std::coroutine_handle<> h) { gate->waiter_ = h; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{this}; }
  void open() {
    opened_ = true;
    if (auto h = std::exchange(waiter_, nullptr)) h.resume();
  }

 private:
  bool opened_ = false;
  std::coroutine_handle<> waiter_;
};

struct Step {
  enum Kind { start, open } kind;
  char who;
};

struct InterleavingCase {
  const char* name;
  std::vector<Step> steps;
  std::string expected;  // "A+" took the lock, "A-" let it go, "A!" threw inside
  std::string throwers = "";
};

class Harness {
 public:
  explicit Harness(std::string throwers) : throwers_(std::move(throwers)) {}

  QCoro::Task<> holder(char who) {
    try {
      auto guard = co_await mutex_.lock();
      log_ += std::string{who, '+'};
      co_await gates_[who].wait();
      if (throwers_.find(who) != std::string::npos) throw std::runtime_error("edit failed");
      log_ += std::string{who, '-'};
    } catch (const std::runtime_error&) {
      log_ += std::string{who, '!'};
    }
  }

  // Each step runs, then the event loop hands the lock on (one turn per hand-over).
  void run(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
      if (s.kind == Step::start)
        tasks_.push_back(holder(s.who));
      else
        gates_[s.who].open();
      for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
    }
  }

  std::string log_;
  AsyncMutex mutex_;

 private:
  std::string throwers_;
  std::map<char, Gate> gates_;
  std::vector<QCoro::Task<>> tasks_;
};

TEST(AsyncMutex, Interleavings) {
  using S = Step;
  const std::vector<InterleavingCase> cases = {
      {"uncontended holder", {{S::start, 'A'}, {S::open, 'A'}}, "A+A-"},
      {"second asker waits for the first",
       {{S::start, 'A'}, {S::start, 'B'}, {S::open, 'B'}, {S::open, 'A'}},
       "A+A-B+B-"},
      {"three askers are served in request order whatever order they finish",
       {{S::start, 'A'}, {S::start, 'B'}, {S::start, 'C'}, {S::open, 'C'}, {S::open, 'B'}, {S::open, 'A'}},
       "A+A-B+B-C+C-"},
      {"an asker arriving while the next holder runs queues behind it",
       {{S::start, 'A'}, {S::start, 'B'}, {S::open, 'A'}, {S::start, 'C'}, {S::open, 'C'}, {S::open, 'B'}},
       "A+A-B+B-C+C-"},
      {"a gate opened before its holder gets the lock does not let it in early",
       {{S::start, 'A'}, {S::open, 'B'}, {S::start, 'B'}, {S::open, 'A'}},
       "A+A-B+B-"},
      // The lock is handed on while the exception leaves the guarded scope; B takes it
      // from the event loop, after A's handler has run.
      {"a holder that throws still releases the lock",
       {{S::start, 'A'}, {S::start, 'B'}, {S::open, 'A'}, {S::open, 'B'}},
       "A+A!B+B-",
       "A"},
      {"lock taken again after it fell free",
       {{S::start, 'A'}, {S::open, 'A'}, {S::start, 'B'}, {S::open, 'B'}},
       "A+A-B+B-"},
  };
  for (const auto& c : cases) {
    Harness h(c.throwers);
    h.run(c.steps);
    EXPECT_EQ(h.log_, c.expected) << c.name;
    EXPECT_FALSE(h.mutex_.locked()) << c.name;
    EXPECT_EQ(h.mutex_.waiting(), 0u) << c.name;
  }
}

TEST(AsyncMutex, HoldsWhileWaitersQueue) {
  Harness h("");
  h.run({{Step::start, 'A'}, {Step::start, 'B'}, {Step::start, 'C'}});
  EXPECT_TRUE(h.mutex_.locked());
  EXPECT_EQ(h.mutex_.waiting(), 2u);
  EXPECT_EQ(h.log_, "A+");
}

// Where a holder's stack is: waiters resumed on the releaser's stack sit ever deeper.
std::uintptr_t stackPosition() {
  volatile char here = 0;
  return reinterpret_cast<std::uintptr_t>(&here);
}

TEST(AsyncMutex, TenThousandQueuedHoldersRunInOrderAtOneStackDepth) {
  constexpr int kHolders = 10000;
  AsyncMutex mutex;
  Gate first;
  std::vector<int> order;
  std::vector<std::uintptr_t> depth;
  auto holder = [&](int n) -> QCoro::Task<> {
    auto guard = co_await mutex.lock();
    if (n == 0) co_await first.wait();
    order.push_back(n);
    depth.push_back(stackPosition());
  };
  std::vector<QCoro::Task<>> tasks;
  for (int n = 0; n < kHolders; ++n) tasks.push_back(holder(n));
  EXPECT_EQ(mutex.waiting(), static_cast<std::size_t>(kHolders - 1));
  first.open();
  while (order.size() < static_cast<std::size_t>(kHolders)) QCoreApplication::processEvents();

  for (int n = 0; n < kHolders; ++n) ASSERT_EQ(order[n], n);
  const auto [low, high] = std::minmax_element(depth.begin() + 1, depth.end());
  EXPECT_LT(*high - *low, 4096u) << "the hand-over nests the waiters";
  EXPECT_FALSE(mutex.locked());
}

}  // namespace
}  // namespace kestrio
