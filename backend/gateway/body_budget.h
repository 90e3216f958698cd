#pragma once
// Request bodies being read and not yet answered, counted across every connection and
// per client address: past either budget a connection is refused rather than read, so
// many slow or large senders together cannot take the server's memory.
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrio::gateway {

class BodyBudget {
 public:
  BodyBudget(long long total, long long perAddress) : total_(total), perAddress_(perAddress) {}
  enum class Take { Taken, ServerFull, AddressFull };
  Take take(const std::string& address, long long bytes);
  void give(const std::string& address, long long bytes);
  long long inFlight() const;

 private:
  mutable std::mutex mutex_;
  const long long total_, perAddress_;
  long long used_ = 0;
  std::map<std::string, long long> byAddress_;
};

// The process's budget: 96 MB in all, 24 MB per address (one upload at the largest bound fits).
BodyBudget& bodyBudget();

// What one request holds of a budget; given back when it goes.
class BodyHold {
 public:
  BodyHold(BodyBudget& budget, std::string address) : budget_(budget), address_(std::move(address)) {}
  ~BodyHold() { budget_.give(address_, held_); }
  BodyHold(const BodyHold&) = delete;
  BodyHold& operator=(const BodyHold&) = delete;
  // Holds bytes in all from now on (more or fewer than before).
  BodyBudget::Take holdTotal(long long bytes);
  const std::string& address() const { return address_; }

 private:
  BodyBudget& budget_;
  const std::string address_;
  long long held_ = 0;
};

}  // namespace kestrio::gateway
