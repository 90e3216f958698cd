#include "backend/gateway/guest_payments.h"

#include "app/domain/orders/guest_order_pricing.h"
#include "app/utils/money.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/guest_pay_lock.h"
#include "backend/gateway/planted_fault.h"
#include "backend/gateway/store_wallet.h"
#include "backend/gateway/tip_checkout.h"

#include <cmath>
#include <regex>

namespace kestrio::gateway {
namespace {

constexpr const char* kAnotherGuestPaying = "another guest is paying this order";

// A card function's answer before any money moved: the dry run's pricing was undone to its
// savepoint, so committing keeps only what the quote windows counted.
HttpResponse keptCounted(GuestPayLock& lock, HttpResponse answer) {
  lock.commit();
  return answer;
}

}  // namespace


namespace {

std::optional<long long> guestPayCents(const Json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_number()) return std::nullopt;
  const double v = body[key].get<double>();
  if (!std::isfinite(v) || v <= 0 || v > 1e7) return std::nullopt;
  return dollarsToCents(v);
}

bool guestPayLuhn(const std::string& digits) {
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (doubled && (d *= 2) > 9) d -= 9;
    sum += d;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

// The gateway's own connection: these tables are the service role's.
bool guestPayExec(Gateway& gw, const std::string& sql, const std::vector<PgParam>& params, PgResult* out) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  return conn && conn->exec(sql, params, out, &err);
}

}  // namespace

std::optional<HttpResponse> refuseUnpublishedStore(Gateway& gw, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  static const std::regex uuid("[0-9a-fA-F-]{36}");
  if (!std::regex_match(storeId, uuid)) return functionFailure(400, "\"store_id\" is required");
  PgResult r;
  if (!guestPayExec(gw, "SELECT EXISTS (SELECT 1 FROM app_public.online_settings WHERE store_id = $1)", {storeId},
                    &r) ||
      r.rows() != 1)
    return functionFailure(503, "database unavailable");
  if (r.text(0, 0) != "t") return functionFailure(403, "the store does not take guest orders");
  return std::nullopt;
}

HttpResponse codePayCheckout(Gateway& gw, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  const std::string orderId = bodyText(body, "order_id");
  const std::string paymentId = bodyText(body, "payment_id");
  const auto cents = guestPayCents(body, "amount");
  if (orderId.empty() || paymentId.empty() || !cents)
    return functionFailure(400, "\"order_id\", \"payment_id\" and \"amount\" are required");
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  GuestPayLock lock(*conn, orderId);
  if (!lock.held()) return functionFailure(503, "database unavailable");
  // The checkout is its opener's: another guest's page does not open it. A declined one
  // opens again, for the lines still held for it.
  const std::optional<std::string> uid = guestUserId(caller);
  PgResult owned;
  if (!guestPayExec(gw,
                    "SELECT app_public.guest_checkout_opener_ok($2, $3, $4::uuid), "
                    "app_public.guest_checkout_opener_ok($2, $3, $4::uuid) "
                    "AND app_public.guest_checkout_reopen($1::uuid, $2, $3)",
                    {storeId, orderId, paymentId, uid ? PgParam(*uid) : PgParam()}, &owned) ||
      owned.rows() != 1)
    return functionFailure(503, "database unavailable");
  // The checkout is for a pending record the order holds ...
  PgResult pending;
  if (!guestPayExec(gw, "SELECT app_public.guest_pending_payment($1::uuid, $2, $3)", {storeId, orderId, paymentId},
                    &pending) ||
      pending.rows() != 1)
    return functionFailure(503, "database unavailable");
  if (pending.isNull(0, 0)) return functionFailure(404, "no pending payment of this order");
  if (owned.text(0, 0) != "t") return functionFailure(403, "this checkout belongs to another guest");
  // ... and charges what the backend says that checkout pays: the lines held for it.
  const GuestAmountDue due =
      guestAmountDue(gw, caller, storeId, orderId, Json(), bodyText(body, "table_token"), paymentId);
  // A refused dry run still counts in its caller's quote windows: only that is kept.
  if (due.refused) return keptCounted(lock, *due.refused);
  if (due.cents <= 0) return keptCounted(lock, functionFailure(409, "this order has nothing left to pay"));
  // A checkout of what no checkout holds is one guest's at a time: while another guest's is
  // open, a second would charge the same due again. One left open past the charges' sweep
  // window is taken as abandoned; its late approval finds the order paid and is refused.
  if (due.lineIds.empty() && !plantedFault("oneCheckout")) {
    PgResult other;
    if (!guestPayExec(gw,
                      "SELECT EXISTS (SELECT 1 FROM app_public.hosted_checkouts h "
                      "LEFT JOIN app_public.guest_checkout_openers o "
                      "ON o.order_uuid = h.order_uuid AND o.payment_id = h.payment_id "
                      "WHERE h.store_id = $1::uuid AND h.order_uuid = $2 AND h.payment_id <> $3 "
                      "AND h.status = 'PENDING' AND cardinality(h.line_ids) = 0 "
                      "AND h.created_at > now() - interval '15 minutes' "
                      "AND ($4::uuid IS NULL OR o.opener IS DISTINCT FROM $4::uuid))",
                      {storeId, orderId, paymentId, uid ? PgParam(*uid) : PgParam()}, &other) ||
        other.rows() != 1)
      return functionFailure(503, "database unavailable");
    if (other.text(0, 0) == "t") return keptCounted(lock, functionFailure(409, kAnotherGuestPaying));
  }
  Json lineIds = Json::array();
  for (const std::string& id : due.lineIds) lineIds.push_back(id);
  PgResult r;
  // Asked again while open, the same checkout; once what it pays has changed, a new page
  // at what it pays now.
  if (!guestPayExec(gw,
                    "INSERT INTO app_public.hosted_checkouts AS h "
                    "(session, store_id, order_uuid, payment_id, amount, line_ids, cd) "
                    "VALUES ($1, $2::uuid, $3, $4, $5::numeric, ARRAY(SELECT jsonb_array_elements_text($6::jsonb)), "
                    "$7::numeric) "
                    "ON CONFLICT (store_id, payment_id) DO UPDATE SET "
                    "session = CASE WHEN h.status = 'PENDING' AND (h.amount <> EXCLUDED.amount OR h.line_ids <> "
                    "EXCLUDED.line_ids "
                    "OR h.cd <> EXCLUDED.cd) THEN EXCLUDED.session ELSE h.session END, "
                    "amount = CASE WHEN h.status = 'PENDING' THEN EXCLUDED.amount ELSE h.amount END, "
                    "line_ids = CASE WHEN h.status = 'PENDING' THEN EXCLUDED.line_ids ELSE h.line_ids END, "
                    "cd = CASE WHEN h.status = 'PENDING' THEN EXCLUDED.cd ELSE h.cd END "
                    "WHERE h.order_uuid = EXCLUDED.order_uuid "
                    "RETURNING session, status, amount::numeric(12,2)::text",
                    {randomHex(16), storeId, orderId, paymentId, due.text, lineIds.dump(), due.cdText}, &r))
    return functionFailure(500, "could not create the checkout");
  if (r.rows() != 1) return functionFailure(409, "this payment belongs to another order");
  if (r.text(0, 1) != "PENDING") return functionFailure(409, "this payment is already settled");
  if (!lock.commit()) return functionFailure(500, "could not create the checkout");
  const std::string url = gw.config().publicUrl.toStdString() + "/checkout/" + r.text(0, 0);
  return HttpResponse::json(200, Json{{"success", true}, {"checkout_url", url}, {"amount", r.text(0, 2)}});
}

TestCardAnswer testCardAnswer(const std::string& number) {
  static const std::map<std::string, TestCardAnswer> cards = {
      {"4111111111111111", {true, "Approved"}},
      {"5555555555554444", {true, "Approved"}},
      {"378282246310005", {true, "Approved"}},
      {"6011111111111117", {true, "Approved"}},
      {"4000000000000002", {false, "Card declined"}},
      {"4000000000009995", {false, "Insufficient funds"}},
  };
  auto it = cards.find(number);
  if (it == cards.end()) return {false, "Card not accepted by the test gateway"};
  return it->second;
}

std::string cardProblem(const std::string& number, const std::string& expiration, const std::string& cvv,
                        const std::string& holder) {
  static const std::regex digits13to19("[0-9]{13,19}"), mmyy("(0[1-9]|1[0-2])[0-9]{2}"), code("[0-9]{3,4}");
  if (!std::regex_match(number, digits13to19)) return "Enter a valid card number";
  if (!guestPayLuhn(number)) return "Invalid card number";
  if (!std::regex_match(expiration, mmyy)) return "Invalid expiry";
  if (!std::regex_match(cvv, code)) return "Invalid security code";
  if (holder.find_first_not_of(" \t") == std::string::npos) return "Cardholder name required";
  return {};
}

HttpResponse magensaCheckout(Gateway& gw, const Caller& caller, const Json& body) {
  const std::string storeId = bodyText(body, "store_id");
  const std::string paymentId = bodyText(body, "payment_id");
  const std::string orderId = bodyText(body, "order_id");
  const auto cents = guestPayCents(body, "amount");
  static const std::regex id("[0-9a-fA-F]{32}");
  if (!std::regex_match(paymentId, id) || !cents || orderId.empty())
    return functionFailure(400, "\"order_id\", \"payment_id\" and \"amount\" are required");
  // The charge is the backend's amount due of the order as it would stand once submitted;
  // a device that shows another figure is told to review its cart first.
  const Json order = body.contains("order") && body["order"].is_object() ? body["order"] : Json();
  if (order.is_object() && bodyText(order, "uuid") != orderId)
    return functionFailure(400, "the order does not match \"order_id\"");
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn) return functionFailure(503, "database unavailable");
  // Priced and charged under the order's lock: a second payer of the same amount due
  // waits for this charge and then finds it counted.
  GuestPayLock lock(*conn, orderId);
  if (!lock.held()) return functionFailure(503, "database unavailable");
  // The same payment asked again after a lost reply is told it was charged, not priced.
  bool failed = false;
  if (guestChargeExists(*conn, paymentId, &failed)) return functionFailure(409, "this payment was already charged");
  if (failed) return functionFailure(503, "database unavailable");
  const GuestAmountDue due = guestAmountDue(gw, caller, storeId, orderId, plantedFault("charge") ? Json() : order,
                                            bodyText(body, "table_token"), {},
                                            bodyText(body, "order_secret"));
  // A refused dry run still counts in its caller's quote windows: only that is kept.
  if (due.refused) return keptCounted(lock, *due.refused);
  if (due.cents <= 0) return keptCounted(lock, functionFailure(409, "this order has nothing left to pay"));
  if (due.cents != *cents)
    return keptCounted(lock, HttpResponse::json(409, Json{{"success", false},
                                                          {"error", guest_order::kPriceChanged},
                                                          {"amount_due", due.text}}));
  const std::string number = bodyText(body, "card_number");
  const std::string holder = bodyText(body, "card_holder_name");
  if (std::string problem = cardProblem(number, bodyText(body, "expiration"), bodyText(body, "cvv"), holder);
      !problem.empty())
    return HttpResponse::json(200, Json{{"success", false}, {"error", problem}});
  const TestCardAnswer answer = testCardAnswer(number);
  if (!answer.approved)
    return HttpResponse::json(200, Json{{"success", true}, {"approved", false}, {"message", answer.message}});
  const std::string last4 = number.substr(number.size() - 4);
  const std::string approval = randomHex(3);
  const std::string transaction = randomHex(8);
  char amount[32];
  std::snprintf(amount, sizeof amount, "%lld.%02lld", *cents / 100, *cents % 100);
  PgResult r;
  Json newLines = Json::array();
  for (const std::string& id : due.newLineIds) newLines.push_back(id);
  // One charge per payment id: a repeated request charges nothing more. The charge keeps
  // the lines it priced, so it lowers another guest's due only by what it pays of theirs.
  if (!guestPayExec(gw,
                    "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, last4, approval_code, "
                    "transaction_id, customer_transaction_id, order_uuid, kind, charged_by, line_ids, stored_cents) "
                    "VALUES ($1::uuid, $2, $3::numeric, $4, $5, $6, $2, $7, 'order', $8::uuid, "
                    "ARRAY(SELECT jsonb_array_elements_text($9::jsonb)), $10::bigint) "
                    "ON CONFLICT DO NOTHING RETURNING payment_id",
                    {storeId, paymentId, std::string(amount), last4, approval, transaction, orderId,
                     guestUserId(caller), newLines.dump(), std::to_string(due.storedCents)},
                    &r))
    return functionFailure(500, "could not record the charge");
  if (r.rows() != 1) return functionFailure(409, "this payment was already charged");
  if (!lock.commit()) return functionFailure(500, "could not record the charge");
  return HttpResponse::json(200, Json{{"success", true},
                                      {"approved", true},
                                      {"message", answer.message},
                                      {"customer_transaction_id", paymentId},
                                      {"transaction_id", transaction},
                                      {"last4", last4},
                                      {"card_holder_name", holder},
                                      {"auth_code", approval},
                                      {"processor_name", "Magensa (local)"}});
}

HttpResponse handleCheckoutPage(Gateway& gw, const HttpRequest& req) {
  const std::string prefix = "/checkout/";
  const std::string session = req.path.size() > prefix.size() ? req.path.substr(prefix.size()) : std::string();
  static const std::regex sessionId("[0-9a-f]{32}");
  if (!std::regex_match(session, sessionId)) return htmlPage(404, "<!doctype html><p>No such checkout.</p>");
  // A points purchase of a store's wallet has its own session on the same page.
  if (auto wallet = walletCheckoutPage(gw, req, session)) return *wallet;
  if (auto tip = tipCheckoutPage(gw, req, session)) return *tip;
  const HttpResponse unknown = htmlPage(404, "<!doctype html><p>No such checkout.</p>");
  PgResult r;
  if (!guestPayExec(gw, "SELECT amount::text, status FROM app_public.hosted_checkouts WHERE session = $1", {session},
                    &r) ||
      r.rows() != 1)
    return unknown;
  LocalCheckoutShown shown{r.text(0, 0), "", r.text(0, 1)};
  bool refunded = false;
  bool refused = false;
  HttpResponse page = localCheckoutPage(
      req, shown,
      [&gw, &session, &refunded, &refused](bool approved) {
        return settleGuestCheckout(gw, session, approved, &refunded, &refused);
      },
      unknown);
  if (refused)
    return htmlPage(200,
                    "<!doctype html><title>Payment</title><h1>Payment DECLINED</h1>"
                    "<p>This order has nothing left to pay: your card was not charged.</p>"
                    "<p>You can close this window.</p>");
  if (refunded)
    return htmlPage(200,
                    "<!doctype html><title>Payment</title><h1>Payment APPROVED</h1>"
                    "<p>This order was already closed: the store will refund this payment.</p>"
                    "<p>You can close this window.</p>");
  return page;
}

}  // namespace kestrio::gateway
