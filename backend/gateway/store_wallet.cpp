/*
 * Turns a pending points purchase into a page on the local checkout and carries the payer's
 * decision back to the database. walletCheckout asks the database, as the signed-in caller, for a
 * session and answers with its /checkout/ address. walletCheckoutPage later looks that session up,
 * shows its amount, points and status, and settles it through a callback. The two share no memory:
 * the session text in app_public.wallet_payments links them.
 */
#include "backend/gateway/store_wallet.h"

#include <regex>

#include "backend/gateway/function_kit.h"

namespace kestrio::gateway {

namespace {

}  // namespace

HttpResponse walletCheckout(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body) {
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  static const std::regex paymentId("[0-9a-f]{32}");
  const std::string storeId = bodyText(body, "store_id");
  const std::string payment = bodyText(body, "payment_id");
  if (!std::regex_match(storeId, uuid) || !std::regex_match(payment, paymentId))
    return functionFailure(400, "\"store_id\" and \"payment_id\" are required");
  // The body's amount is not trusted: the session charges what the record holds.
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  std::vector<PgResult> results;
  // Membership is decided in the database: SQLSTATE 42501, insufficient privilege, becomes 403,
  // while other failures, or a result without exactly one row, become 503.
  if (!gw.runAs(*conn, caller, req, false,
                {{"SELECT app_public.wallet_checkout_session($1::uuid, $2, $3)", {storeId, payment, randomHex(16)}}},
                &results, &err, true) ||
      results.empty() || results[0].rows() != 1) {
    if (err.sqlstate == "42501") return functionFailure(403, "not a member of this store");
    return functionFailure(503, "database unavailable");
  }
  // Parsing without exceptions turns malformed text into a discarded value, which fails is_object
  // and gives 500 instead of throwing.
  const Json answer = Json::parse(results[0].text(0, 0), nullptr, false);
  if (!answer.is_object()) return functionFailure(500, "could not create the checkout");
  if (answer.contains("error")) return functionFailure(409, bodyText(answer, "error"));
  const std::string url = gw.config().publicUrl.toStdString() + "/checkout/" + bodyText(answer, "session");
  return HttpResponse::json(200, Json{{"success", true}, {"checkout_url", url}});
}

// A failed connection or query gives nullopt just as an unknown session does, so the caller cannot
// tell them apart.
std::optional<HttpResponse> walletCheckoutPage(Gateway& gw, const HttpRequest& req, const std::string& session) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn ||
      !conn->exec("SELECT amount_usd::text, points::text, status FROM app_public.wallet_payments "
                  "WHERE checkout_session = $1",
                  {session}, &r, &err) ||
      r.rows() != 1)
    return std::nullopt;
  LocalCheckoutShown shown{r.text(0, 0), r.text(0, 1) + " wallet points", r.text(0, 2)};
  return localCheckoutPage(
      req, shown,
      [&gw, &session](bool approved) {
        return settleLocalCheckout(gw, "SELECT app_public.settle_wallet_checkout($1, $2)", session, approved);
      },
      htmlPage(503, "<!doctype html><p>The payment could not be settled; try again.</p>"));
}

}  // namespace kestrio::gateway
