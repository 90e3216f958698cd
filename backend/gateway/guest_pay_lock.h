#pragma once
// The per-order lock of guest money: the card functions and the intake price an order and
// write its charge inside one transaction that holds it, so two payers of one amount due
// are priced one after the other and the second sees the first one's charge.
#include <string>

#include "backend/gateway/pg.h"

namespace kestrio::gateway {

class GuestPayLock {
 public:
  // Opens a transaction on conn and waits for the order's lock.
  GuestPayLock(PgConn& conn, const std::string& orderUuid);
  // Rolls back what was not committed; the lock goes with the transaction.
  ~GuestPayLock();
  GuestPayLock(const GuestPayLock&) = delete;
  GuestPayLock& operator=(const GuestPayLock&) = delete;

  bool held() const { return held_; }
  bool commit();

 private:
  PgConn& conn_;
  bool open_ = false;
  bool held_ = false;
};

// Whether an approved charge with this payment id exists already (for any order): a
// request sent again after a lost reply is told so before any pricing.
bool guestChargeExists(PgConn& conn, const std::string& paymentId, bool* failed);

}  // namespace kestrio::gateway
