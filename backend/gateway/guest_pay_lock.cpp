/*
 * Ties the order's lock and its transaction to a scope: leaving without commit() rolls back.
 */
#include "backend/gateway/guest_pay_lock.h"

namespace kestrio::gateway {

GuestPayLock::GuestPayLock(PgConn& conn, const std::string& orderUuid) : conn_(conn) {
  // At this level each statement takes a fresh snapshot, so reads after the lock wait see the
  // charge the previous holder committed.
  open_ = conn_.exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  if (!open_) return;
  held_ = conn_.exec("SELECT app_public.guest_order_pay_lock($1)", {orderUuid}, nullptr, nullptr);
}

GuestPayLock::~GuestPayLock() {
  if (open_ && conn_.ok()) conn_.exec("ROLLBACK");
}

bool GuestPayLock::commit() {
  if (!held_) return false;
  held_ = false;
  // Cleared first, so the destructor sends no ROLLBACK even when COMMIT fails.
  open_ = false;
  return conn_.exec("COMMIT");
}

bool guestChargeExists(PgConn& conn, const std::string& paymentId, bool* failed) {
  PgResult r;
  const bool ran =
      conn.exec("SELECT EXISTS (SELECT 1 FROM app_public.online_card_charges WHERE payment_id = $1)", {paymentId}, &r,
                nullptr) &&
      r.rows() == 1;
  // Without this flag, false could also mean the query failed.
  if (failed) *failed = !ran;
  return ran && r.text(0, 0) == "t";
}

}  // namespace kestrio::gateway
