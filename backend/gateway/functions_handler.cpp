#include "backend/gateway/functions_handler.h"

#include <functional>

#include "backend/gateway/rest_query.h"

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

// "to" as one text or as a list of texts (the program sends a list holding one
// number); empty when missing, empty or holding anything but non-empty texts.
std::vector<std::string> recipients(const Json& body) {
  std::vector<std::string> out;
  if (!body.contains("to")) return out;
  const Json& to = body["to"];
  if (to.is_string()) {
    if (!to.get<std::string>().empty()) out.push_back(to.get<std::string>());
    return out;
  }
  if (!to.is_array()) return out;
  for (const Json& item : to) {
    if (!item.is_string() || item.get<std::string>().empty()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

// One outbox row per recipient, all or none.
HttpResponse writeOutbox(FunctionCall& call, const std::string& channel, const std::vector<std::string>& to,
                         const PgParam& subject, const std::string& message) {
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return functionError(503, "database unavailable");
  PgResult r;
  if (!conn->exec("INSERT INTO dev.outbox (channel, recipient, subject, body) "
                  "SELECT $1, t.recipient, $3, $4 FROM unnest($2::text[]) WITH ORDINALITY AS t(recipient, n) "
                  "ORDER BY t.n RETURNING id",
                  {channel, pgArrayLiteral(to), subject, message}, &r, &err))
    return functionError(500, "could not queue the message");
  Json ids = Json::array();
  for (int i = 0; i < r.rows(); ++i) ids.push_back(std::stoll(r.text(i, 0)));
  return HttpResponse::json(200, Json{{"ok", true}, {"id", ids[0]}, {"ids", ids}, {"channel", channel}});
}

HttpResponse sendSms(FunctionCall& call) {
  std::vector<std::string> to = recipients(call.body);
  if (to.empty() && call.body.contains("phone") && call.body["phone"].is_string() &&
      !call.body["phone"].get<std::string>().empty())
    to.push_back(call.body["phone"].get<std::string>());
  std::string message = text(call.body, {"body", "message", "text"});
  if (to.empty() || message.empty()) return functionError(400, "\"to\" and \"body\" are required");
  if (message.size() > 1600) return functionError(400, "message too long");
  return writeOutbox(call, "sms", to, std::nullopt, message);
}

std::string dataText(const Json& data, const char* key) {
  if (!data.is_object() || !data.contains(key) || data[key].is_null()) return {};
  return data[key].is_string() ? data[key].get<std::string>() : data[key].dump();
}

// The order-state and operation notices carry their facts, not a text: the message
// is written here.
bool composeNotice(const Json& body, std::string* subject, std::string* message) {
  std::string type = text(body, {"type"});
  const Json data = body.contains("order_data") ? body["order_data"] : Json::object();
  std::string store = dataText(data, "store_name");
  std::string seq = dataText(data, "daily_seq");
  std::string order = seq.empty() ? "Your order" : "Order #" + seq;
  if (type == "order_state") {
    static const std::map<std::string, std::string> wording = {{"CONFIRMED", "has been received"},
                                                               {"PREPARING", "is now being prepared"},
                                                               {"READY", "is ready for pickup"},
                                                               {"COMPLETED", "is complete. Thank you"}};
    auto it = wording.find(text(body, {"order_status"}));
    if (it == wording.end()) return false;
    std::string name = dataText(data, "customer_name");
    *subject = order + (store.empty() ? "" : " at " + store) + " " + it->second;
    *message = (name.empty() ? "Hello" : "Hello " + name) + ",\n\n" + order + (store.empty() ? "" : " at " + store) +
               " " + it->second + "!\n";
    return true;
  }
  if (type == "order_operation") {
    std::string op = text(body, {"operation"});
    if (op.empty()) return false;
    *subject = op + (seq.empty() ? "" : " #" + seq) + (store.empty() ? "" : " — " + store);
    *message = "Operation: " + op + "\n";
    for (const char* key : {"daily_seq", "grand_total", "reason", "cashier", "timestamp", "store_name"}) {
      std::string v = dataText(data, key);
      if (!v.empty()) *message += std::string(key) + ": " + v + "\n";
    }
    return true;
  }
  return false;
}

HttpResponse sendEmail(FunctionCall& call) {
  std::vector<std::string> to = recipients(call.body);
  if (to.empty() && call.body.contains("email") && call.body["email"].is_string() &&
      !call.body["email"].get<std::string>().empty())
    to.push_back(call.body["email"].get<std::string>());
  std::string subject = text(call.body, {"subject"});
  std::string message = text(call.body, {"body", "text", "html"});
  if (message.empty()) {
    std::string composedSubject;
    if (composeNotice(call.body, &composedSubject, &message) && subject.empty()) subject = composedSubject;
  }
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
