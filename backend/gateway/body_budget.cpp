/*
 * Keeps a sum over all requests and one per address under a single mutex, so a take is booked to
 * both or to neither. BodyHold turns a request's changing total into takes and gives of the
 * difference: going from 10 to 25 bytes takes 15, and a refusal leaves the 10 held.
 */
#include "backend/gateway/body_budget.h"

namespace kestrio::gateway {

BodyBudget::Take BodyBudget::take(const std::string& address, long long bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  long long& mine = byAddress_[address];
  if (mine + bytes > perAddress_) {
    // The lookup above has just inserted a zero entry; it is dropped again so that refused
    // addresses do not pile up in the map.
    if (mine == 0) byAddress_.erase(address);
    return Take::AddressFull;
  }
  if (used_ + bytes > total_) {
    if (mine == 0) byAddress_.erase(address);
    return Take::ServerFull;
  }
  mine += bytes;
  used_ += bytes;
  return Take::Taken;
}

void BodyBudget::give(const std::string& address, long long bytes) {
  if (bytes <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  used_ -= bytes;
  auto it = byAddress_.find(address);
  if (it != byAddress_.end() && (it->second -= bytes) <= 0) byAddress_.erase(it);
}

long long BodyBudget::inFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

BodyBudget& bodyBudget() {
  static BodyBudget budget(96LL << 20, 24LL << 20);
  return budget;
}

BodyBudget::Take BodyHold::holdTotal(long long bytes) {
  if (bytes < held_) {
    budget_.give(address_, held_ - bytes);
    held_ = bytes;
    return BodyBudget::Take::Taken;
  }
  const BodyBudget::Take t = budget_.take(address_, bytes - held_);
  if (t == BodyBudget::Take::Taken) held_ = bytes;
  return t;
}

}  // namespace kestrio::gateway
