#include "backend/gateway/functions_handler.h"

#include <functional>
#include <optional>

namespace kestrio::gateway {

namespace {

struct FunctionCall {
  Gateway& gw;
  const HttpRequest& req;
  const Caller& caller;
  Json body;
};

using LocalFunction = std::function<HttpResponse(FunctionCall&)>;

HttpResponse functionError(int status, const std::string& message) {
  return HttpResponse::json(status, Json{{"error", message}});
}

std::string text(const Json& body, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (body.contains(k) && body[k].is_string()) return body[k].get<std::string>();
  return {};
}

// The recipient: a text, or the first text of a list (a receipt text names one number).
std::string recipient(const Json& body, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    if (!body.contains(k)) continue;
    if (body[k].is_string()) return body[k].get<std::string>();
    if (body[k].is_array() && body[k].size() == 1 && body[k][0].is_string()) return body[k][0].get<std::string>();
  }
  return {};
}

// Receipts a guest page may send per order; more looks like a page used to spam.
constexpr int kGuestSendsPerOrder = 3;

// One statement as the caller, so row-level security applies.
bool query(FunctionCall& call, const Caller& as, const std::string& sql, const std::vector<PgParam>& params,
           PgResult* out) {
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return false;
  std::vector<PgResult> results;
  if (!call.gw.runAs(*conn, as, call.req, true, {{sql, params}}, &results, &err, true) || results.empty()) return false;
  *out = std::move(results[0]);
  return true;
}

// Who may send what: a guest only a receipt of an existing order of the named store,
// a few per order; a signed-in user only for a store of their own organisation.
std::optional<HttpResponse> checkSender(FunctionCall& call) {
  if (call.caller.role == "service_role") return std::nullopt;
  const std::string storeId = text(call.body, {"store_id"});
  if (call.caller.role != "anon") {
    if (storeId.empty()) return std::nullopt;
    PgResult r;
    if (!query(call, call.caller, "SELECT app_public.is_store_member($1::uuid)", {storeId}, &r) || r.rows() != 1 ||
        r.text(0, 0) != "t")
      return functionError(403, "not a member of this store");
    return std::nullopt;
  }
  const std::string orderId = text(call.body, {"order_id"});
  if (text(call.body, {"type"}) != "receipt" || storeId.empty() || orderId.empty())
    return functionError(401, "sign-in required");
  // Read with the gateway's own rights, like the outbox itself: a guest can see neither.
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  PgResult r;
  if (!conn ||
      !conn->exec("SELECT EXISTS (SELECT 1 FROM app_public.order_tb WHERE id = $1 AND store_id::text = $2), "
                  "(SELECT count(*) FROM dev.outbox WHERE order_id = $1 AND store_id = $2)",
                  {orderId, storeId}, &r, &err) ||
      r.rows() != 1)
    return functionError(503, "database unavailable");
  if (r.text(0, 0) != "t") return functionError(403, "no such order of this store");
  if (std::stoi(r.text(0, 1)) >= kGuestSendsPerOrder) return functionError(429, "too many receipts for this order");
  return std::nullopt;
}

PgParam optionalText(const Json& body, const char* key) {
  return body.contains(key) && body[key].is_string() ? PgParam(body[key].get<std::string>()) : PgParam();
}

HttpResponse writeOutbox(FunctionCall& call, const std::string& channel, const std::string& to, const PgParam& subject,
                         const std::string& message) {
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return functionError(503, "database unavailable");
  PgResult r;
  if (!conn->exec("INSERT INTO dev.outbox (channel, recipient, subject, body, store_id, order_id) "
                  "VALUES ($1, $2, $3, $4, $5, $6) RETURNING id",
                  {channel, to, subject, message, optionalText(call.body, "store_id"), optionalText(call.body, "order_id")},
                  &r, &err))
    return functionError(500, "could not queue the message");
  return HttpResponse::json(200, Json{{"ok", true}, {"id", std::stoll(r.text(0, 0))}, {"channel", channel}});
}

HttpResponse sendSms(FunctionCall& call) {
  std::string to = recipient(call.body, {"to", "phone"});
  std::string message = text(call.body, {"body", "message", "text"});
  if (to.empty() || message.empty()) return functionError(400, "\"to\" and \"body\" are required");
  if (message.size() > 1600) return functionError(400, "message too long");
  return writeOutbox(call, "sms", to, std::nullopt, message);
}

HttpResponse sendEmail(FunctionCall& call) {
  std::string to = text(call.body, {"to", "email"});
  std::string subject = text(call.body, {"subject"});
  std::string message = text(call.body, {"body", "text", "html"});
  if (to.empty() || message.empty()) return functionError(400, "\"to\" and \"body\" are required");
  return writeOutbox(call, "email", to, subject.empty() ? PgParam() : PgParam(subject), message);
}

const std::map<std::string, LocalFunction>& registry() {
  static const std::map<std::string, LocalFunction> r = {{"send-sms", sendSms}, {"send-email", sendEmail}};
  return r;
}

HttpResponse platformError(int status, const std::string& code, const std::string& message) {
  HttpResponse r = HttpResponse::json(status, Json{{"code", status}, {"message", message}});
  r.setHeader("sb-error-code", code);
  return r;
}

}  // namespace

HttpResponse handleFunctions(Gateway& gw, const HttpRequest& req) {
  if (auto e = gw.checkApiKey(req)) return *e;
  std::string name = req.path.substr(std::string("/functions/v1").size());
  if (!name.empty() && name[0] == '/') name = name.substr(1);
  auto it = registry().find(name);
  if (it == registry().end()) {
    HttpResponse r =
        HttpResponse::json(404, Json{{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
    r.setHeader("sb-error-code", "NOT_FOUND");
    return r;
  }
  // verify_jwt, as the platform does before any function code runs.
  std::string auth = req.header("authorization");
  if (auth.empty()) return platformError(401, "UNAUTHORIZED_NO_AUTH_HEADER", "Missing authorization header");
  Caller caller;
  if (gw.resolveCaller(req, &caller)) return platformError(401, "UNAUTHORIZED_INVALID_JWT_FORMAT", "Invalid JWT");
  Json body = Json::object();
  if (!req.body.trimmed().isEmpty()) {
    body = Json::parse(req.body.constBegin(), req.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return functionError(400, "body must be a JSON object");
  }
  FunctionCall call{gw, req, caller, body};
  if (auto refused = checkSender(call)) return *refused;
  return it->second(call);
}

}  // namespace kestrio::gateway
