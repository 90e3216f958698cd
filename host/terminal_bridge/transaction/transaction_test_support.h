#pragma once
// Waiting for the replies of Transaction calls made straight on the host object.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/terminal_bridge/transaction/poslink_transaction_api.h"

namespace POSLinkTransaction::testing {

// Collects every reply of the calls it hands callbacks to; shared with workers
// that may outlive a failed test.
template <typename Response>
class Replies {
 public:
  Reply<Response> callback() {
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

}  // namespace POSLinkTransaction::testing
