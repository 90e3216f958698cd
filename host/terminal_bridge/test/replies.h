#pragma once
// Waiting for the replies of calls made straight on a group's host object.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "host/terminal_bridge/core/channel_error.h"

namespace kestrio::host::testing {

// Collects every reply of the calls it hands callbacks to; keep it in a shared
// pointer, since workers may outlive a failed test.
template <typename Response>
class Replies {
 public:
  std::function<void(ErrorOr<Response>)> callback() {
    return [this](ErrorOr<Response> r) {
      std::lock_guard lock(mutex_);
      replies_.push_back(std::move(r));
      changed_.notify_all();
    };
  }
  // The replies once there are `count`, or what came within 10 s.
  std::vector<ErrorOr<Response>> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return replies_.size() >= count; });
    return replies_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ErrorOr<Response>> replies_;
};

}  // namespace kestrio::host::testing
