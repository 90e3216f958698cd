#include "backend/gateway/functions_handler.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <functional>
#include <optional>
#include <regex>

#include "backend/gateway/function_kit.h"
#include "backend/gateway/guest_card_void.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/guest_payments.h"
#include "backend/gateway/guest_receipt.h"
#include "backend/gateway/campaign_send.h"
#include "backend/gateway/places_proxy.h"
#include "backend/gateway/instagram.h"
#include "backend/gateway/store_wallet.h"
#include "backend/gateway/tip_checkout.h"
#include "backend/gateway/rest_query.h"

namespace kestrio::gateway {

namespace {

struct FunctionCall {
  Gateway& gw;
  const HttpRequest& req;
  const Caller& caller;
  Json body;
  // Sent under the guest receipt rule (anonymous, or signed in outside the store): the
  // per-order limit applies.
  bool guestSender = false;
  // Whose share of the store's day budget a guest message takes: the signed-in guest,
  // else the key the guest holds.
  std::string senderKey;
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

PgParam optionalText(const Json& body, const char* key) {
  return body.contains(key) && body[key].is_string() ? PgParam(body[key].get<std::string>()) : PgParam();
}

// One statement as the caller, so row-level security applies.
// A store id the database can read: any other names no store.
bool storeIdForm(const std::string& id) {
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(id, uuid);
}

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

// The receipt link the program itself sends: the deployment's public base, then the
// store's PDF named by upload time, order id and ticket. The stored object's name, when
// it is one.
bool isReceiptLink(const std::string& link, const std::string& base, const std::string& storeId,
                   const std::string& orderId, const std::string& ticket, std::string* object = nullptr) {
  if (base.empty()) return false;
  const std::string prefix = base + "/receipt/" + storeId + "/";
  if (link.rfind(prefix, 0) != 0) return false;
  static const std::regex file("[0-9]{1,16}_([0-9A-Za-z-]{1,64})(_([0-9A-Za-z-]{1,20}))?\\.pdf");
  std::smatch m;
  const std::string name = link.substr(prefix.size());
  if (!std::regex_match(name, m, file) || m[1].str() != orderId) return false;
  if (object) *object = storeId + "/" + name;
  return m[3].str() == ticket;
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string receiptEmailHtml(const std::string& ticket, const std::string& store, const std::string& link) {
  std::string out = "<div style=\"font-family: sans-serif; max-width: 480px; margin: 0 auto; padding: 24px;\">\n";
  out += "  <h2 style=\"color: #333;\">Thank you for visiting " + escapeHtml(store) + "!</h2>\n";
  out += ticket.empty() ? "  \n" : "  <p style=\"color: #888;\">Order #" + escapeHtml(ticket) + "</p>\n";
  out += "  <p style=\"font-size: 16px; color: #555;\">Your receipt is ready to download:</p>\n";
  out += "  <p><a href=\"" + escapeHtml(link) + "\" style=\"color: #1a73e8;\">View Receipt</a></p>\n";
  out += "  <p style=\"margin-top: 24px; color: #aaa; font-size: 12px;\">This link expires in 24 hours.</p>\n";
  out += "</div>\n";
  return out;
}

namespace {

// A guest's message must be the receipt form itself, in the store's own name, so the
// functions cannot carry a stranger's text. Gives the ticket it names and the stored
// object its link names.
bool isReceiptMessage(FunctionCall& call, const std::string& function, const std::string& storeId,
                      const std::string& orderId, const std::string& storeName, std::string* ticketOut,
                      std::string* object) {
  const std::string base = receiptLinkBase(call.gw.config()).toStdString();
  if (function == "send-sms") {
    static const std::regex sms("Your( #([0-9A-Za-z-]{1,20}))? receipt from (.+): (\\S+)");
    std::smatch m;
    const std::string message = text(call.body, {"body", "message", "text"});
    if (!std::regex_match(message, m, sms) || m[3].str() != storeName) return false;
    *ticketOut = m[2].str();
    return isReceiptLink(m[4].str(), base, storeId, orderId, m[2].str(), object);
  }
  static const std::regex ticketPart(" \\(#([0-9A-Za-z-]{1,20})\\)");
  static const std::regex href("<a href=\"([^\"]*)\"");
  const std::string title = text(call.body, {"subject"});
  const std::string message = text(call.body, {"body", "text", "html"});
  const std::string prefix = "Your receipt from " + storeName;
  if (title.rfind(prefix, 0) != 0) return false;
  std::string ticket;
  std::smatch s, h;
  const std::string rest = title.substr(prefix.size());
  if (!rest.empty()) {
    if (!std::regex_match(rest, s, ticketPart)) return false;
    ticket = s[1].str();
  }
  if (!std::regex_search(message, h, href)) return false;
  std::string link = h[1].str();
  for (auto [escaped, plain] : {std::pair{"&amp;", "&"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}})
    for (size_t at; (at = link.find(escaped)) != std::string::npos;)
      link.replace(at, std::string(escaped).size(), plain);
  *ticketOut = ticket;
  return isReceiptLink(link, base, storeId, orderId, ticket, object) &&
         message == receiptEmailHtml(ticket, storeName, link);
}

// The one answer to a guest past a limit; which limit stays the backend's.
HttpResponse tooManyMessages() { return functionError(429, "too many messages"); }

// An order-state notice of a guest web order goes only to the contact its guest's
// sign-in proved: a stranger's device cannot have the store write to someone else.
std::optional<HttpResponse> checkNoticeRecipient(FunctionCall& call, const std::string& function) {
  if (function != "send-email" || text(call.body, {"type"}) != "order_state") return std::nullopt;
  if (!call.body.contains("to")) return std::nullopt;  // the backend picks the proven contact
  const std::string orderId = text(call.body, {"order_id"});
  const std::vector<std::string> to = recipients(call.body);
  if (orderId.empty()) return std::nullopt;
  // Whether it is a guest order: read with the gateway's own rights, as no member lists
  // the guest rows; the proven contact as the caller, a member of the order's store.
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  PgResult guest, r;
  if (!conn ||
      !conn->exec("SELECT EXISTS (SELECT 1 FROM app_public.online_order_tb WHERE uuid = $1)", {orderId}, &guest, &err) ||
      guest.rows() != 1)
    return functionError(503, "database unavailable");
  if (guest.text(0, 0) != "t") return std::nullopt;  // a station's or a platform's order
  if (!query(call, call.caller, "SELECT app_public.guest_order_contact($1) ->> 'email'", {orderId}, &r) ||
      r.rows() != 1)
    return functionError(503, "database unavailable");
  const std::string proven = r.isNull(0, 0) ? std::string() : r.text(0, 0);
  auto lower = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  };
  if (to.size() != 1 || proven.empty() || lower(to[0]) != lower(proven))
    return functionError(403, "an order's notice goes to the contact its guest proved");
  return std::nullopt;
}

// Who may send what: a guest, anonymous or signed in outside the store's organisation,
// only the receipt of an order with lines that the guest placed (as its owner, with its
// secret or its table's token) and the store took, in the store's own name, under the
// order's backend number, linking the PDF the backend laid out for it, to one recipient;
// a member of the store whatever the store sends, except a guest order's notice to a
// contact its guest did not prove.
std::optional<HttpResponse> checkSender(FunctionCall& call, const std::string& function) {
  if (call.caller.role == "service_role") return std::nullopt;
  const std::string storeId = text(call.body, {"store_id"});
  const bool anonymous = call.caller.role == "anon";
  if (!anonymous) {
    // A message goes out in a store's name.
    if (storeId.empty()) return functionError(400, "\"store_id\" is required");
    PgResult r;
    if (!storeIdForm(storeId)) return functionError(403, "not a member of this store");
    // A query that failed says nothing of the caller: the database is the problem.
    if (!query(call, call.caller, "SELECT app_public.is_store_member($1::uuid)", {storeId}, &r) || r.rows() != 1)
      return functionError(503, "database unavailable");
    if (r.text(0, 0) == "t") return checkNoticeRecipient(call, function);
    if (text(call.body, {"type"}) != "receipt") return functionError(403, "not a member of this store");
  }
  const std::string orderId = text(call.body, {"order_id"});
  if (text(call.body, {"type"}) != "receipt" || storeId.empty() || orderId.empty())
    return functionError(401, "sign-in required");
  if (recipients(call.body).size() != 1) return functionError(400, "a receipt goes to one recipient");
  // Read with the gateway's own rights: a guest can read neither the guest orders nor
  // the store's settings row.
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  PgResult r;
  const std::optional<std::string> uid = guestUserId(call.caller);
  if (!conn ||
      !conn->exec("SELECT app_public.guest_store_name($1), "
                  "app_public.guest_placed_order($1, $2, $3::uuid, $4, $5), app_public.guest_order_number($2)",
                  {storeId, orderId, uid ? PgParam(*uid) : PgParam(), optionalText(call.body, "order_secret"),
                   optionalText(call.body, "table_token")},
                  &r, &err) ||
      r.rows() != 1)
    return functionError(503, "database unavailable");
  if (r.isNull(0, 0)) return functionError(403, "no such store");
  std::string ticket, object;
  if (!isReceiptMessage(call, function, storeId, orderId, r.text(0, 0), &ticket, &object))
    return functionError(403, "only a receipt in the store's own name can be sent");
  if (r.text(0, 1) != "t") return functionError(403, "no such order of yours at this store");
  // The number is the order's, never one the device put in a file name.
  if (ticket != r.text(0, 2)) return functionError(403, "a receipt carries its order's number");
  PgResult file;
  if (!conn->exec("SELECT app_public.guest_receipt_file_ok($1, $2)", {object, orderId}, &file, &err) ||
      file.rows() != 1)
    return functionError(503, "database unavailable");
  if (file.text(0, 0) != "t") return functionError(403, "a receipt links the store's own copy of the order");
  call.guestSender = true;
  const std::string token = text(call.body, {"table_token"});
  call.senderKey = uid               ? "user:" + *uid
                   : !token.empty() ? "table:" + QCryptographicHash::hash(QByteArray::fromStdString(token),
                                                                          QCryptographicHash::Sha256)
                                                       .toHex()
                                                       .left(32)
                                                       .toStdString()
                                    : "order:" + orderId;
  return std::nullopt;
}


// One outbox row per recipient, all or none. A guest's message is recorded against the
// guest limits in the same transaction, so parallel calls cannot pass a limit together.
HttpResponse writeOutbox(FunctionCall& call, const std::string& channel, const std::vector<std::string>& to,
                         const PgParam& subject, const std::string& message) {
  const bool outbox = call.gw.config().devOutbox;
  const MessageDelivery& provider = call.gw.config().delivery;
  if (!outbox && !(channel == "email" ? provider.email() : provider.sms()))
    return functionError(503, kNoMessageProvider);
  // Beside a hosted project the message goes to the provider where the outbox row would
  // be written, under the same limits; its refusal is the answer, in its own words.
  std::string refusal;
  const auto deliver = [&]() {
    for (const std::string& recipient : to) {
      const Delivered d = channel == "email" ? deliverEmail(provider, recipient, subject.value_or(""), message)
                                             : deliverSms(provider, recipient, message);
      if (!d.ok) {
        refusal = d.reason;
        return false;
      }
    }
    return true;
  };
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return functionError(503, "database unavailable");
  const bool guest = call.caller.role == "anon" || call.guestSender;
  const std::vector<PgParam> params{channel,
                                    pgArrayLiteral(to),
                                    subject,
                                    message,
                                    optionalText(call.body, "store_id"),
                                    optionalText(call.body, "order_id")};
  const std::string insert =
      "INSERT INTO dev.outbox (channel, recipient, subject, body, store_id, order_id) "
      "SELECT $1, t.recipient, $3, $4, $5, $6 FROM unnest($2::text[]) WITH ORDINALITY AS t(recipient, n) ";
  PgResult r;
  if (!guest) {
    if (!outbox && !deliver()) return functionError(502, refusal);
    if (outbox && !conn->exec(insert + "ORDER BY t.n RETURNING id", params, &r, &err))
      return functionError(500, "could not queue the message");
  } else {
    PgResult taken;
    const bool counted = conn->exec("BEGIN", &err) &&
                         conn->exec("SELECT app_public.guest_receipt_take($1::uuid, $2, $3, $4, $5, $6)",
                                    {optionalText(call.body, "store_id"), optionalText(call.body, "order_id"), channel,
                                     to.empty() ? PgParam() : PgParam(to[0]), call.senderKey,
                                     call.caller.address.empty() ? PgParam() : PgParam(call.caller.address)},
                                    &taken, &err) &&
                         taken.rows() == 1;
    if (counted && !taken.isNull(0, 0)) {
      conn->exec("ROLLBACK");
      return tooManyMessages();
    }
    if (counted && !outbox && !deliver()) {
      conn->exec("ROLLBACK");
      return functionError(502, refusal);
    }
    const bool written = counted && (!outbox || conn->exec(insert + "ORDER BY t.n RETURNING id", params, &r, &err)) &&
                         conn->exec("COMMIT", &err);
    if (!written) {
      if (conn->ok()) conn->exec("ROLLBACK");
      return functionError(500, "could not queue the message");
    }
  }
  Json ids = Json::array();
  for (int i = 0; i < r.rows(); ++i) ids.push_back(std::stoll(r.text(i, 0)));
  return HttpResponse::json(200, Json{{"ok", true}, {"success", true}, {"id", ids[0]}, {"ids", ids}, {"channel", channel}});
}

HttpResponse sendSms(FunctionCall& call) {
  if (isCampaignSend("send-sms", call.body)) return sendCampaign(call.gw, "send-sms", call.body);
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

// "{{name}}" in a given body takes order_data's value as text; a value is escaped, so
// a guest's name cannot add markup to the store's message. Unknown names stay as typed.
std::string fillPlaceholders(const std::string& body, const Json& data) {
  if (!data.is_object()) return body;
  static const std::regex placeholder(R"(\{\{\s*([A-Za-z0-9_]+)\s*\}\})");
  std::string out;
  auto last = body.cbegin();
  for (std::sregex_iterator it(body.begin(), body.end(), placeholder), end; it != end; ++it) {
    const std::smatch& m = *it;
    out.append(last, m[0].first);
    const std::string key = m[1].str();
    out += data.contains(key) ? escapeHtml(dataText(data, key.c_str())) : m[0].str();
    last = m[0].second;
  }
  out.append(last, body.cend());
  return out;
}

// One email_log row per recipient, "sent" or "failed"; points are not charged here.
void logEmails(FunctionCall& call, const std::vector<std::string>& to, bool sent) {
  const std::string storeId = text(call.body, {"store_id"});
  if (storeId.empty() || to.empty()) return;
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  if (!conn) return;
  PgResult r;
  // A store id that is no store leaves no row; the send's own answer stands.
  conn->exec(
      "INSERT INTO app_public.email_log (store_id, status, email_type, recipient, points_used) "
      "SELECT s.id, $2, $3, t.recipient, 0 FROM app_public.stores s, unnest($4::text[]) WITH ORDINALITY AS "
      "t(recipient, n) WHERE s.id::text = $1 ORDER BY t.n",
      std::vector<PgParam>{storeId, std::string(sent ? "sent" : "failed"), optionalText(call.body, "type"),
                           pgArrayLiteral(to)},
      &r, &err);
}

HttpResponse sendEmail(FunctionCall& call);

// The text message of an order-state notice, as the stations word it.
std::string noticeSms(const Json& body) {
  static const std::map<std::string, std::string> wording = {{"CONFIRMED", "your order has been received!"},
                                                             {"PREPARING", "your order is now being prepared."},
                                                             {"READY", "your order is ready for pickup!"},
                                                             {"COMPLETED", "your order is complete. Thank you!"}};
  auto it = wording.find(text(body, {"order_status"}));
  if (it == wording.end()) return {};
  const Json data = body.contains("order_data") ? body["order_data"] : Json::object();
  const std::string name = dataText(data, "customer_name"), seq = dataText(data, "daily_seq"),
                    store = dataText(data, "store_name");
  return (name.empty() ? "" : "Hi " + name + ", ") + (seq.empty() ? "" : "Order #" + seq + " — ") + it->second +
         (store.empty() ? "" : " — " + store);
}

// An order-state notice sent without a recipient: it goes to the contact the order's
// own guest proved by signing in, by e-mail when there is one, else by text message;
// never to one a device wrote. An order without such a guest hears nothing.
HttpResponse sendProvenNotice(FunctionCall& call) {
  PgResult r;
  if (!query(call, call.caller, "SELECT app_public.guest_order_contact($1)::text", {text(call.body, {"order_id"})}, &r) ||
      r.rows() != 1)
    return functionError(503, "database unavailable");
  const Json contact = Json::parse(r.text(0, 0), nullptr, false);
  const std::string email = contact.is_object() ? contact.value("email", "") : "";
  std::string phone = contact.is_object() ? contact.value("phone", "") : "";
  // A sign-in keeps the number's digits; a text goes to it in full international form.
  if (!phone.empty() && phone[0] != '+') phone = "+" + phone;
  if (!email.empty()) {
    call.body["to"] = email;
    return sendEmail(call);
  }
  if (!phone.empty()) {
    const std::string message = noticeSms(call.body);
    if (message.empty()) return functionError(400, "no notice for this state");
    return writeOutbox(call, "sms", {phone}, std::nullopt, message);
  }
  return HttpResponse::json(200, Json{{"ok", true}, {"success", true}, {"sent", false}});
}

HttpResponse sendEmail(FunctionCall& call) {
  if (isCampaignSend("send-email", call.body)) return sendCampaign(call.gw, "send-email", call.body);
  if (!call.body.contains("to") && text(call.body, {"type"}) == "order_state" && !text(call.body, {"order_id"}).empty())
    return sendProvenNotice(call);
  std::vector<std::string> to = recipients(call.body);
  if (to.empty() && call.body.contains("email") && call.body["email"].is_string() &&
      !call.body["email"].get<std::string>().empty())
    to.push_back(call.body["email"].get<std::string>());
  std::string subject = text(call.body, {"subject"});
  std::string message = text(call.body, {"body", "text", "html"});
  const Json data = call.body.contains("order_data") ? call.body["order_data"] : Json::object();
  if (message.empty()) {
    std::string composedSubject;
    if (composeNotice(call.body, &composedSubject, &message) && subject.empty()) subject = composedSubject;
  } else {
    message = fillPlaceholders(message, data);
    subject = fillPlaceholders(subject, data);
  }
  if (to.empty() || message.empty()) return functionError(400, "\"to\" and \"body\" are required");
  HttpResponse answer = writeOutbox(call, "email", to, subject.empty() ? PgParam() : PgParam(subject), message);
  logEmails(call, to, answer.status == 200);
  return answer;
}

HttpResponse googlePlacesProxy(FunctionCall& call) {
  PlacesReply reply = placesProxy(call.body);
  return HttpResponse::json(reply.status, reply.body);
}

// KitchenHub through the local backend: the proxy answers from local data what a hosted
// project's function would relay to KitchenHub, and the webhook takes KitchenHub's
// deliveries of orders.

// Answers the query as the caller: a single true.
bool khAsCallerTrue(FunctionCall& call, const std::string& sql, const std::vector<PgParam>& params) {
  PgResult r;
  return query(call, call.caller, sql, params, &r) && r.rows() == 1 && r.text(0, 0) == "t";
}

Json khLocalStore(const std::string& khStoreId) {
  return Json{{"id", khStoreId}, {"name", "KitchenHub Demo Kitchen"}, {"street", "812 SE Hawthorne Blvd"},
              {"city", "Portland"}, {"state", "OR"}, {"zipcode", "97214"}, {"lat", 45.5122}, {"lon", -122.6543}};
}

Json khLocalMenu() {
  const auto item = [](const char* id, const char* name, const char* price, const char* provider) {
    return Json{{"id", id}, {"name", name}, {"price", price}, {"provider_id", provider}, {"active", true}};
  };
  return Json{{"Noodles", Json::array({item("kh-item-1", "Beef Pho", "14.50", "doordash"),
                                       item("kh-item-2", "Chicken Pho", "13.50", "ubereats"),
                                       item("kh-item-3", "Spicy Miso Ramen", "15.00", "grubhub")})},
              {"Drinks", Json::array({item("kh-item-4", "Thai Iced Tea", "5.00", "doordash")})}};
}

HttpResponse khApiProxy(FunctionCall& call) {
  const std::string action = text(call.body, {"action"});
  const std::string store = text(call.body, {"kestrio_store_id"});
  if (store.empty()) return functionError(400, "\"kestrio_store_id\" is required");
  if (call.caller.role != "service_role") {
    if (!storeIdForm(store)) return functionError(403, "not a member of this store");
    PgResult member;
    if (!query(call, call.caller, "SELECT app_public.is_store_member($1::uuid)", {store}, &member) ||
        member.rows() != 1)
      return functionError(503, "database unavailable");
    if (member.text(0, 0) != "t") return functionError(403, "not a member of this store");
  }
  std::string khStore = text(call.body, {"store_id"});
  if (action == "acceptOrder") {
    // The order names its KitchenHub store; the caller sees only its own store's rows.
    PgResult r;
    if (!query(call, call.caller,
               "SELECT store_id FROM app_public.kh_orders WHERE order_id = $1 AND kestrio_store_id = $2::uuid",
               {text(call.body, {"order_id"}), store}, &r) ||
        r.rows() != 1)
      return functionError(403, "no such order of this store");
    khStore = r.text(0, 0);
  }
  if (khStore.empty()) return functionError(400, "\"store_id\" is required");
  if (!khAsCallerTrue(call,
                      "SELECT EXISTS (SELECT 1 FROM app_public.kh_store_map WHERE kh_store_id = $1 AND "
                      "store_id = $2::uuid AND is_active)",
                      {khStore, store}))
    return functionError(403, "this KitchenHub store is not mapped to the store");
  if (action == "getStore") return HttpResponse::json(200, Json{{"result", khLocalStore(khStore)}});
  if (action == "getMenu") return HttpResponse::json(200, Json{{"result", khLocalMenu()}});
  if (action == "acceptOrder") {
    const Json& prep = call.body.contains("prep_time_minutes") ? call.body["prep_time_minutes"] : Json();
    return HttpResponse::json(200, Json{{"result", {{"order_id", text(call.body, {"order_id"})},
                                                    {"prep_time_minutes", prep},
                                                    {"status", "accepted"}}}});
  }
  return HttpResponse::json(200, Json{{"error", "Unknown action: " + action}});
}

// The deployment's webhook secret, beside the JWT secret: made on first use, owner-only.
std::string khWebhookSecret(Gateway& gw) {
  const GatewayConfig& cfg = gw.config();
  const QString dir = !cfg.jwtSecretFile.isEmpty() ? QFileInfo(cfg.jwtSecretFile).absolutePath() : cfg.dataDir;
  if (dir.isEmpty()) return {};
  QFile file(QDir(dir).filePath(QStringLiteral("kh_webhook_secret")));
  if (file.open(QIODevice::ReadOnly)) return file.readAll().trimmed().toStdString();
  QByteArray secret;
  for (int i = 0; i < 32; ++i) secret += "0123456789abcdef"[QRandomGenerator::system()->bounded(16)];
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return {};
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(secret) != secret.size()) return {};
  return secret.toStdString();
}

bool khSameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// KitchenHub's delivery of one order: the payload with its KitchenHub store id.
HttpResponse khWebhook(FunctionCall& call) {
  const std::string secret = khWebhookSecret(call.gw);
  if (secret.empty()) return functionError(503, "webhook secret unavailable");
  if (!khSameSecret(call.req.header("x-kh-webhook-secret"), secret)) return functionError(401, "wrong webhook secret");
  const Json& order = call.body.contains("order") ? call.body["order"] : Json();
  const std::string khStore = text(call.body, {"store_id"});
  std::string orderId;
  if (order.is_object() && order.contains("id"))
    orderId = order["id"].is_string() ? order["id"].get<std::string>() : order["id"].dump();
  if (orderId.empty() || khStore.empty()) return functionError(400, "an order needs order.id and store_id");
  PgError err;
  PgConn* conn = call.gw.connection(&err);
  PgResult r;
  if (!conn || !conn->exec("INSERT INTO app_public.kh_orders (order_id, store_id, raw_payload) "
                           "VALUES ($1, $2, $3::jsonb) ON CONFLICT (order_id) DO NOTHING RETURNING kestrio_store_id",
                           {orderId, khStore, call.body.dump()}, &r, &err))
    return functionError(503, "database unavailable");
  return HttpResponse::json(200, Json{{"ok", true}, {"order_id", orderId}, {"duplicate", r.rows() == 0}});
}

// Who may call a function: anonymous guests, signed-in users (guests outside the store's
// organisation, or its members), each function with its own further check. The service
// role may call every function.
enum FunctionCallers : unsigned { kAnonymousCallers = 1, kSignedInCallers = 2 };
using CallerCheck = std::function<std::optional<HttpResponse>(FunctionCall&, const std::string& name)>;

struct RegisteredFunction {
  LocalFunction run;
  unsigned callers = kSignedInCallers;
  CallerCheck check;  // none: the callers above is all
  // Reached by a browser's redirect, which carries neither the project key nor a
  // sign-in; the function checks what it is sent itself.
  bool browser = false;
  // Takes a card payment through the local stand-ins.
  bool payment = false;
  // The largest body the function reads, measured before it is parsed; 0: the server's.
  std::size_t maxBody = 0;
  // Answered by a local stand-in that reaches no outside service: without the local
  // integrations, this reason with 503 instead.
  const char* standIn = nullptr;
};

// Guest payments: for a store that takes guest orders, whoever calls.
std::optional<HttpResponse> checkGuestStore(FunctionCall& call, const std::string&) {
  return refuseUnpublishedStore(call.gw, call.body);
}

// Place lookups a caller may make in a minute: enough to type an address or two. A
// hosted deployment pays for each one.
constexpr int kPlacesPerCallerPerMinute = 30;
// Anonymous guests carry no identity of their own: each client address has an allowance,
// and past the store's ceiling only addresses without a lookup in the minute are refused.
constexpr int kAnonymousPlacesPerAddressPerMinute = 30;
constexpr int kAnonymousPlacesPerStorePerMinute = 60;

// Place lookups: a member of the store, or a member of any store naming none (the order
// entry and the store's address); every other caller names a store that takes guest
// orders. Each caller's lookups are counted.
std::optional<HttpResponse> checkPlacesCaller(FunctionCall& call, const std::string&) {
  if (call.caller.role == "service_role") return std::nullopt;
  const std::string storeId = text(call.body, {"store_id"});
  const std::optional<std::string> uid = guestUserId(call.caller);
  if (call.caller.role == "anon" || !uid) {
    if (storeId.empty()) return functionError(401, "sign-in required");
    if (auto refused = refuseUnpublishedStore(call.gw, call.body)) return refused;
    const std::string& from = call.caller.address;
    switch (takeFromSharedWindow("places anon " + storeId, kAnonymousPlacesPerStorePerMinute,
                                 from.empty() ? "" : "places anon from " + from, kAnonymousPlacesPerAddressPerMinute,
                                 60000)) {
      case WindowRefusal::None: break;
      case WindowRefusal::Caller: return functionError(429, "too many lookups: please wait a moment");
      case WindowRefusal::Shared: return functionError(429, "too many lookups: please sign in to look up addresses");
    }
    return std::nullopt;
  }
  PgResult r;
  // Staff are the members of the store the lookup is for, which it names: a member of
  // some store (or of one made for the purpose) is no staff of the others.
  if (storeId.empty() || !storeIdForm(storeId)) {
    return functionError(403, "name a store that takes guest orders");
  } else if (!query(call, call.caller, "SELECT app_public.is_store_member($1::uuid)", {storeId}, &r) ||
             r.rows() != 1) {
    return functionError(503, "database unavailable");
  } else if (r.text(0, 0) != "t") {
    if (auto refused = refuseUnpublishedStore(call.gw, call.body)) return refused;
  }
  if (!takeFromWindow("places user " + *uid, kPlacesPerCallerPerMinute, 60000))
    return functionError(429, "too many lookups: please wait a moment");
  return std::nullopt;
}

const std::map<std::string, RegisteredFunction>& registry() {
  static const std::map<std::string, RegisteredFunction> r = {
      // A guest's order or its quote: anonymous guests and signed-in ones; who may add to
      // which order is the database's intake to decide.
      // The arguments the old procedure took, answered the same way (a refusal is its
      // status with {code, message}).
      {"guest-order",
       {[](FunctionCall& call) { return submitGuestOrder(call.gw, call.caller, call.body); },
        kAnonymousCallers | kSignedInCallers, nullptr, false, false, kGuestOrderBodyLimit}},
      {"guest-order-quote",
       {[](FunctionCall& call) { return quoteGuestOrder(call.gw, call.caller, call.body); },
        kAnonymousCallers | kSignedInCallers, nullptr, false, false, kGuestOrderBodyLimit}},
      {"send-sms", {sendSms, kAnonymousCallers | kSignedInCallers, checkSender}},
      // The receipt a guest's message links: laid out by the backend from the order the
      // store took; who may have it is the function's own check.
      {"guest-receipt",
       {[](FunctionCall& call) { return guestReceipt(call.gw, call.caller, call.body); },
        kAnonymousCallers | kSignedInCallers, nullptr}},
      {"send-email", {sendEmail, kAnonymousCallers | kSignedInCallers, checkSender}},
      {"google-places-proxy", {googlePlacesProxy, kAnonymousCallers | kSignedInCallers, checkPlacesCaller}},
      {"codepay-checkout",
       {[](FunctionCall& call) { return codePayCheckout(call.gw, call.caller, call.body); }, kAnonymousCallers | kSignedInCallers,
        checkGuestStore, false, true}},
      {"magensa-checkout",
       {[](FunctionCall& call) { return magensaCheckout(call.gw, call.caller, call.body); }, kAnonymousCallers | kSignedInCallers,
        checkGuestStore, false, true}},
      // A guest's card charge given back by the store's staff: the function checks the
      // caller reaches the store.
      {"magensa-void",
       {[](FunctionCall& call) { return magensaVoid(call.gw, call.req, call.caller, call.body); }, kSignedInCallers,
        nullptr, false, true}},
      // A receipt's tip link: guests signed in or not; the order must be the store's.
      {"tip-checkout",
       {[](FunctionCall& call) { return tipCheckout(call.gw, call.body); }, kAnonymousCallers | kSignedInCallers,
        nullptr, false, true}},
      // KitchenHub checks its callers itself: the proxy its store members, the webhook the
      // deployment's secret (KitchenHub delivers without a sign-in).
      {"kh-api-proxy", {khApiProxy, kSignedInCallers, nullptr, false, false, 0, kNoKitchenHub}},
      {"kh-webhook", {khWebhook, kAnonymousCallers | kSignedInCallers, nullptr}},
      // The store wallet's purchase checks its caller's membership itself.
      {"wallet-checkout",
       {[](FunctionCall& call) { return walletCheckout(call.gw, call.req, call.caller, call.body); }, kSignedInCallers,
        nullptr, false, true}},
      // Instagram: the login's callback comes from the browser with a single-use state;
      // publishing and disconnecting check the caller's membership themselves.
      {"instagram-auth-callback",
       {[](FunctionCall& call) { return instagramAuthCallback(call.gw, call.req); }, kAnonymousCallers, nullptr, true,
        false, 0, kNoInstagram}},
      {"instagram-publish",
       {[](FunctionCall& call) { return instagramPublish(call.gw, call.req, call.caller, call.body); },
        kSignedInCallers, nullptr, false, false, 0, kNoInstagram}},
      {"instagram-disconnect",
       {[](FunctionCall& call) { return instagramDisconnect(call.gw, call.req, call.caller, call.body); },
        kSignedInCallers, nullptr}},
  };
  return r;
}

HttpResponse platformError(int status, const std::string& code, const std::string& message) {
  HttpResponse r = HttpResponse::json(status, Json{{"code", status}, {"message", message}});
  r.setHeader("sb-error-code", code);
  return r;
}

}  // namespace

HttpResponse handleFunctions(Gateway& gw, const HttpRequest& req) {
  std::string name = req.path.substr(std::string("/functions/v1").size());
  if (!name.empty() && name[0] == '/') name = name.substr(1);
  auto it = registry().find(name);
  if (it != registry().end() && it->second.browser) {
    if (req.method != "GET") return functionError(405, "the browser's redirect is a GET");
    if (it->second.standIn && !gw.config().localIntegrations) return functionError(503, it->second.standIn);
    Caller anonymous;
    FunctionCall call{gw, req, anonymous, Json::object()};
    return it->second.run(call);
  }
  if (auto e = gw.checkApiKey(req)) return *e;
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
  const RegisteredFunction& function = it->second;
  if (function.maxBody && static_cast<std::size_t>(req.body.size()) > function.maxBody)
    return postgrestError(413, "PGRST413", kGuestOrderTooLarge);
  Json body = Json::object();
  if (!req.body.trimmed().isEmpty()) {
    body = Json::parse(req.body.constBegin(), req.body.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return functionError(400, "body must be a JSON object");
  }
  if (caller.role != "service_role") {
    const unsigned kind = caller.role == "anon" ? kAnonymousCallers : kSignedInCallers;
    if (!(function.callers & kind)) return functionError(401, "sign-in required");
  }
  if (function.payment && !gw.config().localPayments) return functionError(503, kNoCardGateway);
  if (function.standIn && !gw.config().localIntegrations) return functionError(503, function.standIn);
  FunctionCall call{gw, req, caller, body};
  if (function.check)
    if (auto refused = function.check(call, name)) return *refused;
  return function.run(call);
}

}  // namespace kestrio::gateway
