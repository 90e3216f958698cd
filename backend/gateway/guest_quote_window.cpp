/*
 * Puts two questions to the database: guest_quote_take, whose error becomes the HTTP refusal, and
 * whether either of two tables knows an order uuid.
 */
#include "backend/gateway/guest_quote_window.h"

#include "backend/gateway/guest_orders.h"

namespace kestrio::gateway {

std::optional<HttpResponse> takeQuoteWindow(PgConn& conn, const Caller& caller, const std::string& uuid,
                                            const std::string& storeId, const PgParam& tableId) {
  PgError err;
  // A caller without an address is sent as a default PgParam, not as empty text.
  if (!conn.exec(
          "SELECT app_public.guest_quote_take($1::uuid, $2, $3, $4, $5)",
          {guestUserId(caller), uuid, storeId, tableId, caller.address.empty() ? PgParam() : PgParam(caller.address)},
          nullptr, &err))
    return pgErrorResponse(err, caller.hadJwt);
  return std::nullopt;
}

bool heldOrQuoted(PgConn& conn, const std::string& uuid) {
  PgResult r;
  PgError err;
  // A failed query gives false, just like an unknown order.
  return conn.exec(
             "SELECT EXISTS (SELECT 1 FROM app_public.online_order_tb WHERE uuid = $1) "
             "OR EXISTS (SELECT 1 FROM app_public.guest_quote_rounds WHERE order_uuid = $1)",
             {uuid}, &r, &err) &&
         r.rows() == 1 && r.text(0, 0) == "t";
}

}  // namespace kestrio::gateway
