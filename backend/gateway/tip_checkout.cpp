/*
 * Turns a guest's tip into a stored payment by one of two routes. tipCheckout checks the ids and
 * the amount, makes sure the order belongs to the store, and then asks which gateway the store
 * uses. For magensa it decides on the card at once and writes the charge and the tip together
 * under the order's lock. For any other gateway it stores a PENDING tip with a random session and
 * returns an address. tipCheckoutPage later finds the tip by that session, shows it and settles
 * the guest's answer.
 */
#include "backend/gateway/tip_checkout.h"

#include <cmath>
#include <regex>

#include "backend/gateway/function_kit.h"
#include "backend/gateway/guest_pay_lock.h"
#include "backend/gateway/guest_payments.h"

namespace kestrio::gateway {

namespace {

// Works on whole cents so that no floating-point amount reaches the database: 1234 becomes "12.34"
// and 5 becomes "0.05". It expects a positive number, which tipCents guarantees.
std::string tipCheckoutMoney(long long cents) {
  char amount[32];
  std::snprintf(amount, sizeof amount, "%lld.%02lld", cents / 100, cents % 100);
  return amount;
}

// A larger tip than this is a mistyped amount, not a tip.
constexpr long long kTipCheckoutMaxCents = 1000000;

}  // namespace

// The only way an amount gets in. A text such as "5" is not a number and gives none, as does the
// null that tipCheckout passes for a missing field.
std::optional<long long> tipCents(const Json& amount) {
  if (!amount.is_number()) return std::nullopt;
  const double v = amount.get<double>();
  // The range is tested before rounding, which keeps std::llround within what a long long can
  // hold. An amount of exactly 10000.00 still passes.
  if (!std::isfinite(v) || v <= 0 || v * 100 > static_cast<double>(kTipCheckoutMaxCents)) return std::nullopt;
  // std::llround takes halves away from zero, as the page's button does.
  const long long cents = std::llround(v * 100);
  // A tiny positive amount can still round to nothing: 0.004 is 0.4 cents and becomes 0, while
  // 0.005 is half a cent and becomes 1.
  if (cents <= 0) return std::nullopt;
  return cents;
}

HttpResponse tipCheckout(Gateway& gw, const Json& body) {
  // Compiled once and reused for later requests. Checking the form here also keeps a malformed
  // store id from failing the uuid cast in the query, which would be answered as an unavailable
  // database.
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  static const std::regex paymentIdForm("[0-9a-fA-F]{32}");
  const std::string storeId = bodyText(body, "store_id");
  const std::string orderId = bodyText(body, "order_id");
  const std::string paymentId = bodyText(body, "payment_id");
  if (!std::regex_match(storeId, uuid) || orderId.empty() || !std::regex_match(paymentId, paymentIdForm))
    return functionFailure(400, "\"store_id\", \"order_id\" and \"payment_id\" are required");
  const std::optional<long long> cents = tipCents(body.contains("tip_amount") ? body["tip_amount"] : Json());
  if (!cents) return functionFailure(400, "the tip must be an amount above 0");
  const std::string amount = tipCheckoutMoney(*cents);

  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  // Whose the order is, and which gateway the store takes cards through.
  PgResult r;
  // One round trip answers both questions. The SELECT has no FROM of its own, so it gives a single
  // row even for an unknown order.
  if (!conn->exec("SELECT EXISTS (SELECT 1 FROM app_public.order_tb WHERE id = $1 AND store_id = $2::uuid), "
                  "app_public.get_payment_gateway_info($2::uuid) ->> 'payment_gateway'",
                  {orderId, storeId}, &r, &err) ||
      r.rows() != 1)
    return functionFailure(503, "database unavailable");
  // An unknown order and an order of another store get the same 404, so the reply doesn't tell a
  // caller which it was.
  if (r.text(0, 0) != "t") return functionFailure(404, "Order not found");
  const std::string gateway = r.text(0, 1);

  // Whatever isn't "magensa" takes the local page, and the tip is stored as codepay whatever name
  // the store's gateway has.
  if (gateway != "magensa") {
    const std::string session = randomHex(16);
    PgResult written;
    // An id that is already there makes the insert return no row, which becomes the 409 below. A
    // repeated request therefore can't open a second session for the tip.
    if (!conn->exec("INSERT INTO app_public.tip_payments (id, store_id, order_id, tip_amount, gateway, status, "
                    "checkout_session) VALUES ($1, $2::uuid, $3, $4::numeric, 'codepay', 'PENDING', $5) "
                    "ON CONFLICT (id) DO NOTHING RETURNING id",
                    {paymentId, storeId, orderId, amount, session}, &written, &err))
      return functionFailure(500, "could not create the checkout");
    if (written.rows() != 1) return functionFailure(409, "this tip was already started");
    const std::string url = gw.config().publicUrl.toStdString() + "/checkout/" + session;
    return HttpResponse::json(200, Json{{"success", true}, {"checkout_url", url}});
  }

  const std::string number = bodyText(body, "card_number");
  // A mistyped card and a declined one both return before anything is written, so the guest can
  // try again with the same payment id. The first is success false with the problem, the second
  // success true with approved false.
  if (std::string problem = cardProblem(number, bodyText(body, "expiration"), bodyText(body, "cvv"),
                                        bodyText(body, "card_holder_name"));
      !problem.empty())
    return HttpResponse::json(200, Json{{"success", false}, {"error", problem}});
  const TestCardAnswer answer = testCardAnswer(number);
  if (!answer.approved)
    return HttpResponse::json(200, Json{{"success", true}, {"approved", false}, {"message", answer.message}});
  const std::string last4 = number.substr(number.size() - 4);
  const std::string approval = randomHex(3);
  const std::string transaction = randomHex(8);
  // The charge and the tip are written together, under the order's lock as every card
  // function of the order: one charge per tip payment id.
  GuestPayLock lock(*conn, orderId);
  if (!lock.held()) return functionFailure(503, "database unavailable");
  PgResult charged, tip;
  bool ran = conn->exec("INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, last4, "
                        "approval_code, transaction_id, customer_transaction_id, kind) "
                        "VALUES ($1::uuid, $2, $3::numeric, $4, $5, $6, $2, 'tip') "
                        "ON CONFLICT DO NOTHING RETURNING payment_id",
                        {storeId, paymentId, amount, last4, approval, transaction}, &charged, &err);
  // The tip is written only when the charge is new. A repeated payment id leaves charged empty,
  // skips this insert and ends in the 409.
  if (ran && charged.rows() == 1)
    ran = conn->exec("INSERT INTO app_public.tip_payments (id, store_id, order_id, tip_amount, gateway, last4, "
                     "status, paid_at) VALUES ($1, $2::uuid, $3, $4::numeric, 'magensa', $5, 'APPROVED', now()) "
                     "ON CONFLICT (id) DO NOTHING RETURNING id",
                     {paymentId, storeId, orderId, amount, last4}, &tip, &err);
  // Both rows must be new before the commit is reached. With one of them missing the function
  // returns without committing: 409 when the statements ran, 500 when one failed.
  const bool both = ran && charged.rows() == 1 && tip.rows() == 1;
  if (!both)
    return ran ? functionFailure(409, "this tip was already charged")
               : functionFailure(500, "could not record the tip");
  // The guest is told of an approval only after the commit has succeeded.
  if (!lock.commit()) return functionFailure(500, "could not record the tip");
  return HttpResponse::json(200, Json{{"success", true},
                                      {"approved", true},
                                      {"message", answer.message},
                                      {"transaction_id", transaction},
                                      {"last4", last4}});
}

// Returns none for an unknown session and for a database that can't be asked alike. The cast to
// two decimals makes a tip of 3 read "3.00" on the page.
std::optional<HttpResponse> tipCheckoutPage(Gateway& gw, const HttpRequest& req, const std::string& session) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn ||
      !conn->exec("SELECT tip_amount::numeric(12,2)::text, status FROM app_public.tip_payments "
                  "WHERE checkout_session = $1",
                  {session}, &r, &err) ||
      r.rows() != 1)
    return std::nullopt;
  LocalCheckoutShown shown{r.text(0, 0), "Tip", r.text(0, 1)};
  return localCheckoutPage(
      req, shown,
      [&gw, &session](bool approved) {
        return settleLocalCheckout(gw, "SELECT app_public.settle_tip_checkout($1, $2)", session, approved);
      },
      htmlPage(503, "<!doctype html><p>The tip could not be settled; try again.</p>"));
}

}  // namespace kestrio::gateway
