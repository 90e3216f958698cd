/*
 * Records the void of a guest's card charge in the database and answers with that void's details.
 * A request passes three gates in order: the shape of its ids, a database connection, and the
 * caller's membership of the store. One UPDATE then claims the charge if it is still unvoided, and
 * a SELECT runs only when that claim matched no row. Both return the same columns, so a first void
 * and a repeat share one answer builder and differ only in `already_voided`.
 */
#include "backend/gateway/guest_card_void.h"

#include <regex>

#include "backend/gateway/function_kit.h"

namespace kestrio::gateway {

namespace {

const std::regex kUuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
const std::regex kPaymentId("[0-9A-Za-z-]{1,64}");

// Reads row 0 by position without checking it, so callers must first make sure that the result
// holds a row.
Json voidAnswer(const PgResult& r, bool already) {
  return Json{{"success", true},
              {"voided", true},
              {"already_voided", already},
              {"void_transaction_id", r.text(0, 0)},
              {"amount", r.text(0, 1)},
              {"last4", r.text(0, 2)},
              {"transaction_id", r.text(0, 3)}};
}

}  // namespace

HttpResponse magensaVoid(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  const std::string orderId = bodyText(body, "order_id");
  const std::string paymentId = bodyText(body, "payment_id");
  // `store_id` must have the full UUID form because the SQL casts it: a malformed one would fail
  // there and answer 503 instead of 400.
  if (!std::regex_match(storeId, kUuid) || orderId.empty() || orderId.size() > 64 ||
      !std::regex_match(paymentId, kPaymentId))
    return functionFailure(400, "\"store_id\", \"order_id\" and \"payment_id\" are required");
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  // Staff of the store only: the one membership rule, asked as the caller.
  std::vector<PgResult> member;
  if (!gw.runAs(*conn, caller, req, true, {{"SELECT app_public.is_store_member($1::uuid)", {storeId}}}, &member, &err,
                true) ||
      member.empty() || member[0].rows() != 1)
    return functionFailure(503, "database unavailable");
  if (member[0].text(0, 0) != "t") return functionFailure(403, "not a member of this store");
  const Json sub = caller.claims.is_object() ? caller.claims.value("sub", Json()) : Json();
  static const std::regex uuidForm("[0-9a-fA-F-]{36}");
  std::string who = sub.is_string() ? sub.get<std::string>() : std::string();
  // An empty `who` becomes NULL through `nullif` in the UPDATE, so a missing or ill-formed `sub`
  // leaves `voided_by` unset without stopping the void.
  if (!std::regex_match(who, uuidForm)) who.clear();
  // The order here must match the indexes in `voidAnswer`; an amount of 12.5 comes out as "12.50".
  const char* columns =
      "void_transaction_id, amount::numeric(12,2)::text, coalesce(last4, ''), coalesce(transaction_id, '')";
  // The first void records itself in the one statement that finds the charge unvoided.
  PgResult r;
  if (!conn->exec(std::string("UPDATE app_public.online_card_charges SET voided_at = now(), "
                              "void_transaction_id = $4, voided_by = nullif($5, '')::uuid "
                              "WHERE store_id = $1::uuid AND payment_id = $2 AND order_uuid = $3 AND voided_at IS NULL "
                              "RETURNING ") +
                      columns,
                  {storeId, paymentId, orderId, randomHex(8), who}, &r, &err))
    return functionFailure(500, "could not record the void");
  if (r.rows() == 1) return HttpResponse::json(200, voidAnswer(r, false));
  PgResult earlier;
  if (!conn->exec(std::string("SELECT ") + columns +
                      " FROM app_public.online_card_charges WHERE store_id = $1::uuid AND payment_id = $2 "
                      "AND order_uuid = $3 AND voided_at IS NOT NULL",
                  {storeId, paymentId, orderId}, &earlier, &err))
    return functionFailure(503, "database unavailable");
  // A repeat gets the stored transaction id; the `randomHex` value its own UPDATE was given is
  // never saved.
  if (earlier.rows() == 1) return HttpResponse::json(200, voidAnswer(earlier, true));
  return functionFailure(404, "no card charge of this order");
}

}  // namespace kestrio::gateway
