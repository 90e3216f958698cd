#include "backend/gateway/functions_handler.h"

#include <functional>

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

HttpResponse writeOutbox(FunctionCall& call, const std::string& channel, const std::string& to, const PgParam& subject,
                         const std::string& message) {
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return functionError(503, "database unavailable");
  PgResult r;
  if (!conn->exec("INSERT INTO dev.outbox (channel, recipient, subject, body) VALUES ($1, $2, $3, $4) RETURNING id",
                  {channel, to, subject, message}, &r, &err))
    return functionError(500, "could not queue the message");
  return HttpResponse::json(200, Json{{"ok", true}, {"id", std::stoll(r.text(0, 0))}, {"channel", channel}});
}

HttpResponse sendSms(FunctionCall& call) {
  std::string to = text(call.body, {"to", "phone"});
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
  if (caller.role == "anon") return functionError(401, "sign-in required");
  Json body = Json::object();
  if (!req.body.trimmed().isEmpty()) {
    body = Json::parse(req.body.constBegin(), req.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return functionError(400, "body must be a JSON object");
  }
  FunctionCall call{gw, req, caller, body};
  return it->second(call);
}

}  // namespace kestrio::gateway
