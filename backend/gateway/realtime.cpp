/*
 * Turns database change notifications into WebSocket messages, with each row read again under the
 * role and claims of those who receive it. A notification is matched against the channels'
 * subscriptions and becomes a job whose callers are grouped by identity. Pool threads read the row
 * in slices, the results return to this object's thread, and the sends go out in short turns. A
 * matched channel reserves a place in its outbox when the change arrives, which keeps its messages
 * in arrival order however long the reads take. The pool threads work on copies and touch no
 * client, lane or delivery, so these carry no locks.
 */
#include "backend/gateway/realtime.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrent>
#include <cstdio>
#include <set>

#include "backend/gateway/client_address.h"

namespace kestrio::gateway {

namespace {

// Gives a record's value in the form a filter writes it: strings without JSON quotes, other values
// as dumped. Null is told apart through isNull, since its dump would equal a filter value spelled
// "null".
std::string valueText(const Json& v, bool* isNull) {
  *isNull = v.is_null();
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}

// True only when the whole text is a number: for "12a" strtod stops at the "a", which is not the
// end. out may be written even then, so it counts only after true.
bool asNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end && *end == '\0';
}

// Two numbers compare by value, so "10" is above "9" and "5.0" equals "5". If either side is not a
// number the bytes decide, and "10a" sorts below "9".
int compareValues(const std::string& a, const std::string& b) {
  double x, y;
  if (asNumber(a, &x) && asNumber(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

// One in-list item: a double-quoted text with \" and \\ escapes, or the text as written.
std::string unquoteItem(const std::string& s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return s;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    // A backslash gives way to the character after it, unless that character is the closing quote,
    // which must not end up in the text.
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// Splits at the separator where it stands outside double quotes and, with nested set,
// outside parentheses, so a quoted station name may hold commas and brackets.
std::vector<std::string> splitOutsideQuotes(const std::string& text, char sep, bool nested) {
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Quotes and backslashes stay in the part, because unquoteItem decodes them later. An escaped
    // character is copied together with its backslash, so \" does not end the quoted stretch.
    if (quoted) {
      cur += c;
      if (c == '\\' && i + 1 < text.size()) {
        cur += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (nested && c == '(') ++depth;
    if (nested && c == ')') --depth;
    if (c == sep && depth == 0) {
      parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  // The last part is added even when empty: "a," gives "a" and "", and an empty text gives one
  // empty part.
  parts.push_back(cur);
  return parts;
}

// What the policies read of a caller: its role and claims, less the claims of the
// sign-in itself (its session, its times, how it signed in), which no policy reads. A
// member's devices, each signed in on its own, then share one re-read.
std::string identityOf(const Caller& caller) {
  // A copy, because the caller itself must keep all of its claims.
  Json claims = caller.claims;
  if (claims.is_object())
    for (const char* k : {"session_id", "iat", "exp", "nbf", "amr", "jti"}) claims.erase(k);
  return caller.role + "|" + claims.dump();
}

// A deleted row cannot be re-read, so whether a caller may read it is decided by the
// table's select policies evaluated over the old row, as the caller: the table's
// privilege first, then any permissive policy for the role and every restrictive one,
// as row-level security itself combines them. One query per role (the policies are
// chosen by role); each gives the old row's key, or nothing when the caller may not see
// it. Empty when the policies cannot be read.
std::map<std::string, std::string> deletedRowQueries(PgConn& conn, const std::set<std::string>& roles,
                                                     const std::string& schema, const std::string& name,
                                                     long long oid, const std::vector<std::string>& pk) {
  PgError err;
  PgResult policies;
  // The left join yields a row even for a table without policies, with the policy columns null; no
  // row at all means the table is gone. Role 0 in polroles stands for public, and the commands 'r'
  // and '*' are the ones that govern SELECT.
  if (!conn.exec("SELECT c.relrowsecurity, p.polpermissive, pg_get_expr(p.polqual, p.polrelid), "
                 "ARRAY(SELECT CASE WHEN r = 0 THEN 'public' ELSE pg_get_userbyid(r)::text END "
                 "FROM unnest(p.polroles) AS r)::text "
                 "FROM pg_class c LEFT JOIN pg_policy p ON p.polrelid = c.oid AND p.polcmd IN ('r', '*') "
                 "WHERE c.oid = $1::oid",
                 {std::to_string(oid)}, &policies, &err) ||
      policies.rows() == 0)
    return {};
  std::string keys;
  // The key columns carry the table's name, as in "orders"."id", which matches the alias the old
  // row gets in the query below.
  for (const std::string& k : pk) keys += (keys.empty() ? "" : ", ") + quoteIdent(name) + "." + quoteIdent(k);
  if (keys.empty()) return {};
  std::map<std::string, std::string> out;
  for (const std::string& role : roles) {
    // service_role is held to the table privilege alone; its query leaves the policies out.
    const bool rowSecurity = policies.text(0, 0) == "t" && role != "service_role";
    std::vector<std::string> permissive, restrictive;
    for (int i = 0; i < policies.rows(); ++i) {
      if (policies.isNull(i, 1)) continue;
      std::string roleList = policies.text(i, 3);  // "{public}", "{authenticated,anon}"
      // The braces become commas, so "{authenticated,anon}" turns into ",authenticated,anon,".
      // Searching for ",anon," then cannot hit part of a longer role name.
      roleList = "," + roleList.substr(1, roleList.size() - 2) + ",";
      if (roleList.find(",public,") == std::string::npos && roleList.find("," + role + ",") == std::string::npos)
        continue;
      // A policy without a USING expression (possible for ALL with only WITH CHECK) reads as true.
      std::string qual = policies.isNull(i, 2) ? "true" : policies.text(i, 2);
      (policies.text(i, 1) == "t" ? permissive : restrictive).push_back("(" + qual + ")");
    }
    // current_user is resolved when the query runs, so the statement has to be executed under the
    // caller's role, not under the one that read the policies.
    std::string visible = "has_table_privilege(current_user, " + std::to_string(oid) + "::oid, 'SELECT')";
    if (rowSecurity) {
      std::string any;
      for (const std::string& q : permissive) any += (any.empty() ? "" : " OR ") + q;
      // With row security on and no permissive policy for the role nothing is visible, hence
      // false. Restrictive policies can only narrow what a permissive one has allowed.
      visible += " AND (" + (any.empty() ? std::string("false") : any) + ")";
      for (const std::string& q : restrictive) visible += " AND " + q;
    }
    // The policies name the table's columns (and, inside their subqueries, the table
    // itself), so the old row takes the table's name.
    out[role] = "SELECT row_to_json(_k)::text FROM (SELECT " + keys + " FROM jsonb_populate_record(NULL::" +
                quoteIdent(schema) + "." + quoteIdent(name) + ", $1::jsonb) AS " + quoteIdent(name) + " WHERE " +
                visible + ") AS _k";
  }
  return out;
}

}  // namespace

// Reads a comma-separated list of column=op.value. "price=gt.1.5" splits at the first "=" and the
// first dot after it, giving price, gt and "1.5". An empty text is valid and means no conditions.
// After false, out may hold the conditions read so far and must not be used.
bool parseChangeFilter(const std::string& text, std::vector<ChangeFilter>* out) {
  out->clear();
  if (text.empty()) return true;
  for (const std::string& p : splitOutsideQuotes(text, ',', true)) {
    size_t eq = p.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    ChangeFilter f;
    f.column = p.substr(0, eq);
    std::string rest = p.substr(eq + 1);
    size_t dot = rest.find('.');
    if (dot == std::string::npos) return false;
    f.op = rest.substr(0, dot);
    std::string value = rest.substr(dot + 1);
    if (f.op == "in") {
      if (value.size() < 2 || value.front() != '(' || value.back() != ')') return false;
      for (const std::string& item : splitOutsideQuotes(value.substr(1, value.size() - 2), ',', false))
        f.values.push_back(unquoteItem(item));
      // Bounds the work per change: changeFilterMatches searches this list from the front for each
      // record.
      if (f.values.size() > 100) return false;
    } else if (f.op == "eq" || f.op == "neq" || f.op == "lt" || f.op == "lte" || f.op == "gt" || f.op == "gte") {
      f.values.push_back(value);
    } else {
      return false;
    }
    out->push_back(std::move(f));
  }
  return true;
}

// All conditions must hold, so an empty list matches every record. A missing column or a null
// value fails its condition whatever the operator, neq included, much as a comparison with NULL
// does in SQL.
bool changeFilterMatches(const std::vector<ChangeFilter>& filters, const Json& record) {
  for (const ChangeFilter& f : filters) {
    if (!record.is_object() || !record.contains(f.column)) return false;
    bool isNull = false;
    std::string v = valueText(record[f.column], &isNull);
    if (isNull) return false;
    bool ok = false;
    if (f.op == "in") {
      ok = std::find(f.values.begin(), f.values.end(), v) != f.values.end();
    } else {
      // Every operator but "in" was stored by parseChangeFilter with exactly one value, so the
      // first element exists.
      int c = compareValues(v, f.values[0]);
      ok = (f.op == "eq" && c == 0) || (f.op == "neq" && c != 0) || (f.op == "lt" && c < 0) ||
           (f.op == "lte" && c <= 0) || (f.op == "gt" && c > 0) || (f.op == "gte" && c >= 0);
    }
    if (!ok) return false;
  }
  return true;
}

namespace {

// Keeps the string values of the three keys at the top level and skips the rest
// (the record may hold keys of the same names).
class ChangeHeadReader : public nlohmann::json_sax<Json> {
 public:
  explicit ChangeHeadReader(ChangeHead* out) : out_(out) {}
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  // target_ is set only by a wanted key directly before this value. Once the third is found,
  // returning false stops the parser, and a long record after it is never scanned.
  bool string(string_t& v) override {
    if (depth_ == 1 && target_) {
      *target_ = v;
      ++found_;
    }
    target_ = nullptr;
    return found_ < 3;  // all three read: the rest need not be scanned
  }
  bool start_object(std::size_t) override {
    // A wanted key whose value is an object or array is dropped here; otherwise the first string
    // inside would be taken for it.
    target_ = nullptr;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    target_ = nullptr;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    target_ = nullptr;
    // Depth 1 is the outermost object. Keys inside the record sit at depth 2 or more and are
    // passed over.
    if (depth_ != 1) return true;
    if (k == "schema" && out_->schema.empty()) target_ = &out_->schema;
    if (k == "table" && out_->table.empty()) target_ = &out_->table;
    if (k == "type" && out_->type.empty()) target_ = &out_->type;
    return true;
  }
  // Returning false ends the parse without an exception; complete() then tells whether enough had
  // been read.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  bool complete() const { return found_ == 3; }

 private:
  bool scalar() {
    target_ = nullptr;
    return true;
  }
  ChangeHead* out_;
  std::string* target_ = nullptr;
  int depth_ = 0;
  int found_ = 0;
};

}  // namespace

bool readChangeHead(const std::string& payload, ChangeHead* out) {
  *out = {};
  ChangeHeadReader reader(out);
  // The parser's own result is no use here: it is false on the early stop after a full success as
  // well as on bad text. Only the count of values found decides.
  Json::sax_parse(payload, &reader);
  return reader.complete();
}

// Chooses by major version, with an absent one read as 1: "1.0.0" gives Objects and "2.0.0" gives
// Arrays. The dot in the prefix keeps "10" from passing as 1; such a version is refused.
bool phoenixEncodingFor(const std::string& vsn, PhoenixEncoding* out) {
  if (vsn.empty() || vsn == "1" || vsn.rfind("1.", 0) == 0) {
    *out = PhoenixEncoding::Objects;
    return true;
  }
  if (vsn == "2" || vsn.rfind("2.", 0) == 0) {
    *out = PhoenixEncoding::Arrays;
    return true;
  }
  return false;
}

// The array form has fixed places, so a null ref is still written there. The object form leaves
// join_ref out when it is null.
std::string encodePhoenix(PhoenixEncoding enc, const std::string& topic, const std::string& event, const Json& payload,
                          const Json& ref, const Json& joinRef) {
  if (enc == PhoenixEncoding::Arrays) return Json::array({joinRef, ref, topic, event, payload}).dump();
  Json msg = Json::object();
  msg["topic"] = topic;
  msg["event"] = event;
  msg["payload"] = payload;
  msg["ref"] = ref;
  if (!joinRef.is_null()) msg["join_ref"] = joinRef;
  return msg.dump();
}

// Brings both encodings into one object with named keys, so the rest of the code need not know
// which was used. A null result means "not a message". On success topic and event are strings,
// which callers rely on; ref, join_ref and payload are unchecked and may be missing in the object
// form.
Json decodePhoenix(PhoenixEncoding enc, const std::string& text) {
  Json raw = Json::parse(text, nullptr, false);
  Json msg;
  if (enc == PhoenixEncoding::Arrays) {
    if (!raw.is_array() || raw.size() != 5) return Json();
    msg = Json{{"join_ref", raw[0]}, {"ref", raw[1]}, {"topic", raw[2]}, {"event", raw[3]}, {"payload", raw[4]}};
  } else {
    if (!raw.is_object()) return Json();
    msg = std::move(raw);
  }
  if (!msg.contains("topic") || !msg["topic"].is_string() || !msg.contains("event") || !msg["event"].is_string())
    return Json();
  return msg;
}

namespace {
// Re-read workers: stores' changes are re-read side by side, each store's in order.
constexpr size_t kRereadWorkers = 4;
// Callers per statement: a slice's time (about a third of a millisecond per caller under
// the store policies) is what another store's change may wait for a worker.
constexpr size_t kRereadSlice = 16;
// Targets a change sends to before the next waiting change takes its turn.
constexpr size_t kDeliverySlice = 16;
}  // namespace

Realtime::Realtime(Gateway& gw, QObject* parent) : QObject(parent), gw_(gw) {
  pool_.setMaxThreadCount(static_cast<int>(kRereadWorkers));
  // A negative expiry keeps idle threads alive, so the next change finds its workers running
  // instead of starting them.
  pool_.setExpiryTimeout(-1);
  sweepTimer_ = new QTimer(this);
  sweepTimer_->setInterval(5000);
  connect(sweepTimer_, &QTimer::timeout, this, &Realtime::sweep);
  sweepTimer_->start();
}

// Running re-reads hold a plain pointer to the gateway, so they have to end before the teardown
// goes on.
Realtime::~Realtime() {
  pool_.waitForDone();
  clients_.clear();
}

// Used for the first start and for every reconnect. The old connection is dropped first, so after
// a failure there is none in working order and the caller must try again.
bool Realtime::start(std::string* error) {
  listen_ = std::make_unique<PgConn>();
  if (!listen_->connect(gw_.config().dbUrl, error)) return false;
  PgError err;
  if (!listen_->exec("LISTEN kestrio_realtime", &err) || !listen_->exec("LISTEN pgrst", &err)) {
    *error = err.message;
    return false;
  }
  delete notifier_;
  // The notifier is bound to one socket number. A new connection has its own socket, so the
  // notifier is made anew each time, after both LISTEN commands succeeded.
  notifier_ = new QSocketNotifier(PQsocket(listen_->raw()), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &Realtime::onNotify);
  return true;
}

// Retires the notifier before start() closes the socket it watches. deleteLater leaves the object
// alive until control is back in the event loop. A failed attempt schedules the next one a second
// later, for as long as it takes.
void Realtime::reconnectListener() {
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
  }
  std::string error;
  if (!start(&error)) {
    std::fprintf(stderr, "kestrio-backend: realtime listener lost the database, retrying\n");
    QTimer::singleShot(1000, this, &Realtime::reconnectListener);
  }
}

void Realtime::onNotify() {
  PGconn* c = listen_->raw();
  if (!PQconsumeInput(c) || PQstatus(c) != CONNECTION_OK) {
    // Deferred to the event loop, because reconnecting replaces the notifier whose signal is being
    // handled here.
    QTimer::singleShot(0, this, &Realtime::reconnectListener);
    return;
  }
  // One wake-up can bring several notifications. All must be taken now: the socket signals again
  // only for new bytes, so one left in the queue would wait for the next change.
  while (PGnotify* n = PQnotifies(c)) {
    std::string channel = n->relname;
    std::string extra = n->extra ? n->extra : "";
    // The channel and payload were copied above, since libpq hands over the memory and this call
    // releases it.
    PQfreemem(n);
    if (channel == "pgrst") {
      PgError err;
      gw_.reloadCatalog(&err, true);
      continue;
    }
    ++gw_.stats().notifications;
    // Most of the cost lies in parsing the whole record, so a payload that nobody subscribes to is
    // dropped after a look at its head.
    if (!anySubscriberFor(extra)) continue;
    ++gw_.stats().payloadsParsed;
    Json change = Json::parse(extra, nullptr, false);
    if (change.is_object()) handleChange(change);
  }
}

// A cheap first check that may say true too often but never false wrongly: false ends the change
// for good, while true only leads to the full matching in handleChange. Filters and token expiry
// are not looked at here.
bool Realtime::anySubscriberFor(const std::string& payload) const {
  bool any = false;
  bool everyTable = false;
  for (const auto& [ws, c] : clients_)
    for (const auto& [topic, ch] : c->channels)
      for (const Subscription& s : ch.subs) {
        // Without subscriptions the payload is not read at all, and one wildcard subscription
        // makes reading the head pointless.
        any = true;
        if (s.schema == "*" || s.table == "*") everyTable = true;
      }
  if (!any) return false;
  ChangeHead head;
  if (everyTable || !readChangeHead(payload, &head)) return true;  // the full parse decides
  for (const auto& [ws, c] : clients_)
    for (const auto& [topic, ch] : c->channels)
      for (const Subscription& s : ch.subs)
        if (s.schema == head.schema && s.table == head.table && (s.event == "*" || s.event == head.type)) return true;
  return false;
}

// Verifies a token and fills caller and exp; on failure only reason is set, so a caller filled
// earlier keeps its values. The verifier's message is mapped to the reply text by its wording, so
// a changed wording there would fall through to MalformedJWT.
bool Realtime::callerFromToken(const std::string& token, Caller* caller, qint64* exp, std::string* reason) {
  std::string why;
  Json claims = gw_.verifyToken(token, &why);
  if (claims.is_null()) {
    if (why == "JWT expired")
      *reason = "InvalidJWTExpiration: Token has expired";
    else if (why.find("Signature") != std::string::npos)
      *reason = "JwtSignatureError: Failed to validate JWT signature";
    else
      *reason = "MalformedJWT: The token provided is not a valid JWT";
    return false;
  }
  if (!claims.contains("role") || !claims["role"].is_string() || !claims.contains("exp")) {
    *reason = "InvalidJWTToken: Fields `role` and `exp` are required in JWT";
    return false;
  }
  std::string role = claims["role"];
  if (role != "anon" && role != "authenticated" && role != "service_role") {
    *reason = "Unauthorized: role not allowed";
    return false;
  }
  caller->role = role;
  caller->claims = claims;
  // exp is kept in seconds. Where it is 0, sweep and handleChange apply no time limit to the
  // channel.
  caller->hadJwt = role != "anon";
  *exp = claims["exp"].is_number() ? static_cast<qint64>(claims["exp"].get<double>()) : 0;
  return true;
}

// Checks path, API key, protocol version and address quota in that order, and counts the socket
// only after the last of them, so a refused one leaves no trace in perAddress_. From then on the
// disconnected handler must lower the count again.
void Realtime::accept(std::unique_ptr<QWebSocket> ws) {
  QUrl url = ws->requestUrl();
  HttpRequest req;
  req.path = url.path().toStdString();
  req.query = decodeQueryString(url.query(QUrl::FullyEncoded).toLatin1());
  if (req.path != "/realtime/v1/websocket" && req.path != "/realtime/v1/websocket/") {
    ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "no Route matched with those values");
    return;
  }
  if (gw_.checkApiKey(req)) {
    ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "Invalid API key");
    return;
  }
  auto client = std::make_unique<Client>();
  if (!phoenixEncodingFor(req.queryValue("vsn"), &client->encoding)) {
    ws->close(QWebSocketProtocol::CloseCodePolicyViolated, "unsupported protocol version (vsn)");
    return;
  }
  // Sockets are counted by the address they come from (through a trusted proxy, its client's).
  const std::string bucket =
      addressBucket(clientAddress(gw_.config().trustedProxies, ws->peerAddress().toString().toStdString(),
                                  ws->request().rawHeader("X-Forwarded-For").toStdString()));
  if (perAddress_[bucket] >= gw_.config().realtimePerAddress) {
    ws->close(QWebSocketProtocol::CloseCodePolicyViolated,
              "ConnectionRateLimitReached: too many realtime connections from this address");
    return;
  }
  ++perAddress_[bucket];
  std::string reason;
  qint64 exp = 0;
  // The key's caller serves channels that join without a token of their own. A key that is not
  // accepted as a JWT leaves keyCaller as it was constructed.
  callerFromToken(req.queryValue("apikey"), &client->keyCaller, &exp, &reason);
  // Taken before the move: the raw pointer is the client's key in clients_ and is what the
  // handlers below capture.
  QWebSocket* raw = ws.get();
  client->ws = std::move(ws);
  client->lastSeenMs = QDateTime::currentMSecsSinceEpoch();
  connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { onMessage(raw, text); });
  connect(raw, &QWebSocket::disconnected, this, [this, raw, bucket]() {
    auto it = clients_.find(raw);
    if (it != clients_.end()) {
      // The signal comes from this very socket, so it must not be destroyed inside the handler.
      // release() takes it from the client, which is erased next, and deleteLater destroys it once
      // the event loop runs.
      it->second->ws.release()->deleteLater();
      clients_.erase(it);
      // Lowered only when the client was still listed, so a socket is counted down once. An
      // address whose count reaches zero is erased, which keeps the map from growing with every
      // visitor.
      if (auto n = perAddress_.find(bucket); n != perAddress_.end() && --n->second <= 0) perAddress_.erase(n);
    }
  });
  clients_[raw] = std::move(client);
}

void Realtime::send(Client& c, const std::string& topic, const std::string& event, const Json& payload, const Json& ref,
                    const Json& joinRef) {
  c.ws->sendTextMessage(QString::fromStdString(encodePhoenix(c.encoding, topic, event, payload, ref, joinRef)));
}

void Realtime::onMessage(QWebSocket* ws, const QString& text) {
  auto it = clients_.find(ws);
  if (it == clients_.end()) return;
  Client& c = *it->second;
  // Any message counts as a sign of life, even one that cannot be decoded; sweep closes the socket
  // after a minute without one.
  c.lastSeenMs = QDateTime::currentMSecsSinceEpoch();
  Json msg = decodePhoenix(c.encoding, text.toStdString());
  if (msg.is_null()) return;  // not a Phoenix message: ignored, as the hosted server does
  std::string topic = msg["topic"];
  std::string event = msg["event"];
  Json ref = msg.contains("ref") ? msg["ref"] : Json();
  Json joinRef = msg.contains("join_ref") ? msg["join_ref"] : Json();
  // Handled before the channel lookup, since nobody joins the "phoenix" topic and the lookup would
  // answer "unmatched topic". The same holds for phx_join, whose channel does not exist yet.
  if (topic == "phoenix" && event == "heartbeat") {
    send(c, "phoenix", "phx_reply", Json{{"status", "ok"}, {"response", Json::object()}}, ref);
    return;
  }
  if (event == "phx_join") {
    join(c, msg);
    return;
  }
  auto ch = c.channels.find(topic);
  if (ch == c.channels.end()) {
    send(c, topic, "phx_reply", Json{{"status", "error"}, {"response", {{"reason", "unmatched topic"}}}}, ref, joinRef);
    return;
  }
  if (event == "phx_leave") {
    send(c, topic, "phx_reply", Json{{"status", "ok"}, {"response", Json::object()}}, ref, joinRef);
    // Sent before the erase, because it reads the channel's joinRef. Changes still being re-read
    // for this channel find it gone later and are dropped.
    send(c, topic, "phx_close", Json::object(), ref, ch->second.joinRef);
    c.channels.erase(ch);
    return;
  }
  if (event == "access_token") {
    std::string token = msg.contains("payload") && msg["payload"].is_object() &&
                                msg["payload"].contains("access_token") && msg["payload"]["access_token"].is_string()
                            ? msg["payload"]["access_token"].get<std::string>()
                            : "";
    Caller caller;
    qint64 exp = 0;
    std::string reason;
    // A key of this kind is not a JWT; the channel keeps the caller and expiry it has.
    if (token.rfind("sb_", 0) == 0) return;
    if (!callerFromToken(token, &caller, &exp, &reason)) {
      std::string jr = ch->second.joinRef;
      send(c, topic, "system",
           Json{{"extension", "system"}, {"status", "error"}, {"message", reason}, {"channel", topic.substr(9)}},
           Json());
      // A refused token ends the channel, not the socket: the other channels of this client go on.
      // The topic passed join's check, so it is longer than the nine characters of "realtime:"
      // that substr removes.
      send(c, topic, "phx_close", Json::object(), Json(), jr);
      c.channels.erase(ch);
      return;
    }
    // caller and identity change together. handleChange groups by identity and re-reads as the
    // caller, so a stale identity would put the channel in a group read under other claims. Jobs
    // already queued keep the caller they copied.
    ch->second.caller = caller;
    ch->second.identity = identityOf(caller);
    ch->second.exp = exp;
    return;
  }
  // broadcast and presence are accepted and not relayed by this gateway.
  send(c, topic, "phx_reply", Json{{"status", "ok"}, {"response", Json::object()}}, ref, joinRef);
}

// Sets up a channel: topic, caller, then each requested subscription. A bad topic or token refuses
// the join. A bad subscription does not: it is left out, the others work, and the system message
// at the end reports an error.
void Realtime::join(Client& c, const Json& msg) {
  std::string topic = msg["topic"];
  Json ref = msg.contains("ref") ? msg["ref"] : Json();
  // A client that sends no join_ref is known by the ref of its join message, which later goes out
  // with phx_close.
  Json joinRef = msg.contains("join_ref") && !msg["join_ref"].is_null() ? msg["join_ref"] : ref;
  auto fail = [&](const std::string& reason) {
    send(c, topic, "phx_reply", Json{{"status", "error"}, {"response", {{"reason", reason}}}}, ref, joinRef);
  };
  if (topic.rfind("realtime:", 0) != 0 || topic.size() <= 9)
    return fail("TopicNameRequired: You must provide a topic name");
  Json payload = msg.contains("payload") && msg["payload"].is_object() ? msg["payload"] : Json::object();
  Channel ch;
  ch.topic = topic;
  ch.joinRef = joinRef.is_string() ? joinRef.get<std::string>() : joinRef.dump();
  ch.caller = c.keyCaller;
  // A token in the payload takes precedence over the key's caller. A value starting with "sb_" is
  // passed over, so such a client joins as its key's caller.
  if (payload.contains("access_token") && payload["access_token"].is_string() &&
      payload["access_token"].get<std::string>().rfind("sb_", 0) != 0) {
    std::string reason;
    if (!callerFromToken(payload["access_token"], &ch.caller, &ch.exp, &reason)) return fail(reason);
  }
  ch.identity = identityOf(ch.caller);
  Json config = payload.contains("config") && payload["config"].is_object() ? payload["config"] : Json::object();
  Json changes = config.contains("postgres_changes") && config["postgres_changes"].is_array()
                     ? config["postgres_changes"]
                     : Json::array();
  PgError perr;
  auto cat = gw_.catalog(&perr);
  bool subscribed = true;
  Json response = Json::array();
  for (const Json& spec : changes) {
    Subscription s;
    s.id = nextSubscriptionId_++;
    s.event = spec.value("event", "*");
    s.schema = spec.value("schema", "public");
    s.table = spec.value("table", "*");
    s.filterText = spec.value("filter", "");
    bool valid = (s.event == "INSERT" || s.event == "UPDATE" || s.event == "DELETE" || s.event == "*") &&
                 parseChangeFilter(s.filterText, &s.filters);
    if (valid && s.table != "*") {
      const Relation* rel = cat ? cat->relation(s.schema, s.table) : nullptr;
      // The table may be newer than the catalogue held in memory, so it is loaded again before the
      // table is called unknown. rel must then come from the new catalogue.
      if (!rel) {
        cat = gw_.reloadCatalog(&perr);
        rel = cat ? cat->relation(s.schema, s.table) : nullptr;
      }
      valid = rel != nullptr;
      // Columns are checked only for a named table. Under the wildcard table a filter on a column
      // that a record lacks simply does not match.
      for (const ChangeFilter& f : s.filters)
        if (rel && !rel->column(f.column)) valid = false;
    }
    if (!valid) subscribed = false;
    Json r = {{"id", s.id}, {"event", s.event}, {"schema", s.schema}, {"table", s.table}};
    if (!s.filterText.empty()) r["filter"] = s.filterText;
    // An invalid subscription is listed with its id too, so the reply has one entry for each
    // request, in the same order.
    response.push_back(r);
    if (valid) ch.subs.push_back(std::move(s));
  }
  // Joining a topic again replaces the old channel along with its outbox. Sends for changes that
  // arrived before find no entry with their number and are skipped.
  c.channels[topic] = ch;
  send(c, topic, "phx_reply", Json{{"status", "ok"}, {"response", {{"postgres_changes", response}}}}, ref, joinRef);
  if (!changes.empty()) {
    Json sys = {{"extension", "postgres_changes"},
                {"channel", topic.substr(9)},
                {"status", subscribed ? "ok" : "error"},
                {"message", subscribed ? "Subscribed to PostgreSQL"
                                       : "Subscribing to PostgreSQL failed: invalid filter or table"}};
    send(c, topic, "system", sys, Json());
  }
}

void Realtime::sweep() {
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::vector<QWebSocket*> stale;
  for (auto& [ws, c] : clients_) {
    // Without a heartbeat for a minute the client is gone.
    if (now - c->lastSeenMs > 60000) stale.push_back(ws);
    for (auto it = c->channels.begin(); it != c->channels.end();) {
      // exp is in seconds and now in milliseconds. The timer fires every five seconds, so the
      // close can come that much late; handleChange skips an expired channel in the meantime.
      if (it->second.exp && it->second.exp * 1000 < now) {
        send(*c, it->first, "system",
             Json{{"extension", "system"},
                  {"status", "error"},
                  {"message", "Token has expired"},
                  {"channel", it->first.substr(9)}},
             Json());
        send(*c, it->first, "phx_close", Json::object(), Json(), it->second.joinRef);
        it = c->channels.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Closed after the loop, since the disconnected handler erases from clients_ and would upset the
  // iteration above.
  for (QWebSocket* ws : stale) ws->close(QWebSocketProtocol::CloseCodeGoingAway, "heartbeat timeout");
}

// One change on its way from notification to sends. callers, targets, results, rows and dataTexts
// share one index, the group; within a target, ids and filters share another. The job holds copies
// of what it needs from the catalogue and the channels, so either may change while it waits.
struct Realtime::Reread {
  struct Target {
    // Becomes null when the socket is destroyed, so a late delivery can tell.
    QPointer<QWebSocket> ws;
    std::string topic;
    std::vector<long long> ids;
    std::vector<std::vector<ChangeFilter>> filters;  // one per id
  };
  // The same number stands in the outbox entry of each target, which is how a result finds its
  // reserved place.
  std::uint64_t seq = 0;
  std::string lane;
  std::vector<Caller> callers;               // one per distinct identity
  std::vector<std::vector<Target>> targets;  // per caller
  std::string schema, table, type;
  Json record;  // as notified
  Json change;
  bool truncated = false;
  Json columns;
  std::string relSchema, relName;
  long long relOid = 0;
  std::vector<std::string> pk;
  // Once re-read: per caller the row (null: hidden) and its change data as text, and
  // the next target to send to.
  std::vector<std::optional<std::string>> results;  // per caller, as the slices come back
  // nextSlice counts slices started and slicesLeft those not yet finished; pump works out from
  // both how many are running.
  size_t nextSlice = 0, slicesLeft = 0, slicesTotal = 0;
  std::vector<Json> rows;
  std::vector<std::string> dataTexts;
  size_t nextGroup = 0, nextTarget = 0;
  std::uint64_t sendsAtArrival = 0;  // the realtime thread's sends when it was queued to send
};

namespace {

// Runs on a worker: the changed row as each of the job's callers may read it, in one
// statement.
std::vector<std::optional<std::string>> rereadRows(Gateway& gw, const std::string& relSchema,
                                                   const std::string& relName, long long relOid,
                                                   const std::vector<std::string>& pk, const std::string& type,
                                                   const Json& record, const std::vector<Caller>& callers) {
  // One empty entry per caller. Every early return hands this back, so a failure looks like a
  // hidden row and sends nothing, and the result always lines up with callers.
  std::vector<std::optional<std::string>> rows(callers.size());
  PgError err;
  PgConn* conn = gw.connection(&err);
  if (!conn || pk.empty()) return rows;
  std::vector<std::string> queries;
  // Gives each caller the position of its query. With callers of roles anon, authenticated, anon
  // and two queries this is 0, 1, 0.
  std::vector<int> queryOf;
  Json key = Json::object();
  if (type == "DELETE") {
    std::set<std::string> roles;
    for (const Caller& c : callers) roles.insert(c.role);
    std::map<std::string, std::string> byRole = deletedRowQueries(*conn, roles, relSchema, relName, relOid, pk);
    if (byRole.empty()) return rows;
    std::map<std::string, int> index;
    for (const auto& [role, sql] : byRole) {
      index[role] = static_cast<int>(queries.size());
      queries.push_back(sql);
    }
    for (const Caller& c : callers) queryOf.push_back(index[c.role]);
    // The policies may read any column of the old row, so the whole record is bound, not just its
    // key.
    key = record;
  } else {
    std::string where;
    for (const std::string& k : pk) {
      // A key column missing from the notification is bound as null; comparing with it finds no
      // row.
      key[k] = record.contains(k) ? record[k] : Json();
      where += (where.empty() ? "" : " AND ") + std::string("_t0.") + quoteIdent(k) + " = _k." + quoteIdent(k);
    }
    const std::string table = quoteIdent(relSchema) + "." + quoteIdent(relName);
    // jsonb_populate_record turns the key's JSON values into the column types, so the comparison
    // is between like types whatever the key is made of. This one statement serves all callers of
    // the slice.
    queries.push_back("SELECT row_to_json(_t0)::text FROM " + table + " AS _t0, jsonb_populate_record(NULL::" + table +
                      ", $1) AS _k WHERE " + where);
    queryOf.assign(callers.size(), 0);
  }
  gw.stats().rereads.fetch_add(callers.size(), std::memory_order_relaxed);
  gw.stats().rereadStatements.fetch_add(1, std::memory_order_relaxed);
  std::vector<std::optional<std::string>> got;
  if (!gw.readAsEach(*conn, callers, queryOf, queries, key, &got, &err)) return rows;
  return got;
}

// A postgres_changes message with the change's data written once for all its targets.
std::string changeMessage(PhoenixEncoding enc, const std::string& topic, const std::vector<long long>& ids,
                          const std::string& dataText) {
  // dataText is finished JSON and goes in as it stands; only the ids and the topic differ between
  // targets and are written each time.
  const std::string payload = "{\"data\":" + dataText + ",\"ids\":" + Json(ids).dump() + "}";
  if (enc == PhoenixEncoding::Arrays) return "[null,null," + Json(topic).dump() + ",\"postgres_changes\"," + payload + "]";
  return "{\"event\":\"postgres_changes\",\"payload\":" + payload + ",\"ref\":null,\"topic\":" + Json(topic).dump() + "}";
}

}  // namespace

// Matches a change with the channels and builds the job for it. Nothing is sent here: the record
// in the notification is used for filtering and for the key, while what clients get comes from the
// re-read.
void Realtime::handleChange(const Json& change) {
  std::string schema = change.value("schema", "");
  std::string table = change.value("table", "");
  std::string type = change.value("type", "");
  Json record = change.contains("record") ? change["record"] : Json::object();
  // A truncated notification carries only the key: filters are checked on the re-read row.
  const bool truncated = change.value("truncated", false);
  PgError perr;
  auto cat = gw_.catalog(&perr);
  const Relation* rel = cat ? cat->relation(schema, table) : nullptr;
  if (!rel) return;
  auto job = std::make_shared<Reread>();
  // Numbers rise in order of arrival, which is the order the outboxes keep.
  job->seq = nextSeq_++;
  // Recipients grouped by identity: one re-read per distinct caller.
  std::map<std::string, size_t> groupOf;
  qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  for (auto& [ws, c] : clients_) {
    for (auto& [topic, ch] : c->channels) {
      if (ch.exp && ch.exp * 1000 < nowMs) continue;
      Reread::Target target{QPointer<QWebSocket>(ws), topic, {}, {}};
      for (const Subscription& s : ch.subs) {
        if (s.schema != "*" && s.schema != schema) continue;
        if (s.table != "*" && s.table != table) continue;
        if (s.event != "*" && s.event != type) continue;
        // A deletion is filtered on the old row as notified (a truncated one carries only
        // the key, so a filter on another column does not match it).
        if ((type == "DELETE" || !truncated) && !changeFilterMatches(s.filters, record)) continue;
        target.ids.push_back(s.id);
        target.filters.push_back(s.filters);
      }
      if (target.ids.empty()) continue;
      // A new identity gets the next index, and callers and targets grow by one together: the
      // first identity is 0, the second 1. A known identity returns its existing index and adds
      // only a target.
      auto [g, fresh] = groupOf.try_emplace(ch.identity, job->callers.size());
      if (fresh) {
        job->callers.push_back(ch.caller);
        job->targets.emplace_back();
      }
      // Reserves the channel's place at once, not ready and without text. A later change that is
      // read faster then queues behind this entry.
      ch.outbox.push_back({job->seq, false, {}});
      job->targets[g->second].push_back(std::move(target));
    }
  }
  // Without a matching channel no outbox got an entry, so the job can be dropped.
  if (job->callers.empty()) return;
  for (const Column& col : rel->columns) job->columns.push_back({{"name", col.name}, {"type", col.type}});
  // For a table without columns the loop leaves null; clients get an empty list instead.
  if (job->columns.is_null()) job->columns = Json::array();
  job->schema = schema;
  job->table = table;
  job->type = type;
  job->record = std::move(record);
  job->change = change;
  job->truncated = truncated;
  job->relSchema = rel->schema;
  job->relName = rel->name;
  job->relOid = rel->oid;
  job->pk = rel->pk;
  // One lane per store: a busy store's changes queue behind each other, not in front of
  // another store's.
  const Json& storeId = job->record.is_object() && job->record.contains("store_id") ? job->record["store_id"] : Json();
  // Records without a store_id text share a lane per table, so their changes also stay in order.
  job->lane = storeId.is_string() ? "store:" + storeId.get<std::string>() : "table:" + schema + "." + table;
  enqueue(std::move(job));
}

// Expects at least one caller, which handleChange ensures. A job with no slices would never finish
// and would block its lane.
void Realtime::enqueue(std::shared_ptr<Reread> job) {
  const size_t n = job->callers.size();
  job->results.assign(n, std::nullopt);
  // Rounded up: 16 callers make one slice, 17 make two, 40 make three.
  job->slicesTotal = job->slicesLeft = (n + kRereadSlice - 1) / kRereadSlice;
  lanes_[job->lane].push_back(std::move(job));
  pump();
}

// Starts slices until the workers are busy or no lane can use one. Only the front job of a lane is
// looked at, so a store's next change waits until the one before has all its rows.
void Realtime::pump() {
  while (slicesRunning_ < kRereadWorkers && !lanes_.empty()) {
    // The first lane after the last one served whose running change has callers left.
    auto it = lanes_.upper_bound(lastLane_);
    bool found = false;
    // Visits each lane at most once, going round from the end to the beginning. upper_bound works
    // even when the lane served last has been erased.
    for (size_t k = 0; k < lanes_.size(); ++k, ++it) {
      if (it == lanes_.end()) it = lanes_.begin();
      const Reread& front = *it->second.front();
      // One lane never takes every worker: another store's change finds one free.
      const size_t running = front.nextSlice - (front.slicesTotal - front.slicesLeft);
      if (front.nextSlice < front.slicesTotal && running + 1 < kRereadWorkers) {
        found = true;
        break;
      }
    }
    if (!found) return;
    lastLane_ = it->first;
    startSlice(it->second.front());
  }
}

void Realtime::startSlice(std::shared_ptr<Reread> job) {
  // For 40 callers the slices cover 0 to 16, 16 to 32 and 32 to 40, each without its end.
  const size_t begin = job->nextSlice * kRereadSlice;
  const size_t end = std::min(begin + kRereadSlice, job->callers.size());
  ++job->nextSlice;
  ++slicesRunning_;
  Gateway* gw = &gw_;
  // The worker gets copies of all it reads, so the job is used on this object's thread alone.
  std::vector<Caller> callers(job->callers.begin() + static_cast<long>(begin),
                              job->callers.begin() + static_cast<long>(end));
  QtConcurrent::run(&pool_,
                    [gw, relSchema = job->relSchema, relName = job->relName, relOid = job->relOid, pk = job->pk,
                     type = job->type, record = job->record, callers = std::move(callers)]() {
                      try {
                        return rereadRows(*gw, relSchema, relName, relOid, pk, type, record, callers);
                      } catch (const std::exception&) {
                        // An exception becomes a slice of empty rows. The step after it still
                        // runs, so the counters come down and the lane is not stuck.
                        return std::vector<std::optional<std::string>>(callers.size());
                      }
                    })
      .then(this, [this, job, begin](std::vector<std::optional<std::string>> rows) {
        // Back on this object's thread, because the continuation was given it as context. The
        // counters and lanes need no lock for that reason.
        --slicesRunning_;
        // Slices may end in any order; begin puts each row at its caller's own index.
        for (size_t i = 0; i < rows.size() && begin + i < job->results.size(); ++i)
          job->results[begin + i] = std::move(rows[i]);
        if (--job->slicesLeft == 0) {
          // The last slice to come back passes the job on and only then frees the lane, so the
          // store's next change is queued for sending behind this one.
          deliver(job, job->results);
          auto lane = lanes_.find(job->lane);
          if (lane != lanes_.end()) {
            lane->second.pop_front();
            if (lane->second.empty()) lanes_.erase(lane);
          }
        }
        pump();
      });
}

// Builds the message data once per group, since all targets of a group see the same row. A
// deletion puts the row, which holds only the key, in old_record and leaves record empty.
void Realtime::deliver(std::shared_ptr<Reread> job, const std::vector<std::optional<std::string>>& rows) {
  job->rows.resize(job->targets.size());
  job->dataTexts.resize(job->targets.size());
  for (size_t g = 0; g < job->targets.size(); ++g) {
    Json row = g < rows.size() && rows[g] ? Json::parse(*rows[g], nullptr, false) : Json();
    // The group's row stays null. Its targets still go through the drain, because their reserved
    // outbox entries have to be released.
    if (row.is_null() || row.is_discarded()) continue;
    Json data = {{"schema", job->schema},
                 {"table", job->table},
                 {"commit_timestamp", job->change.value("commit_timestamp", "")},
                 {"type", job->type},
                 {"columns", job->columns},
                 {"record", job->type == "DELETE" ? Json::object() : row},
                 {"old_record", job->type == "DELETE" ? row : Json::object()},
                 {"errors", nullptr}};
    job->dataTexts[g] = data.dump();
    job->rows[g] = std::move(row);
  }
  // The difference to sends_ at the job's first send tells how many sends of other changes it
  // waited for.
  job->sendsAtArrival = sends_;
  deliveries_.push_back(std::move(job));
  drainDeliveries();
}

void Realtime::drainDeliveries() {
  drainScheduled_ = false;
  // At most 64 targets per run, that is four slices of 16, before the event loop gets a turn for
  // sockets, timers and finished re-reads.
  int budget = 64;
  // The changes waiting take turns a slice of targets at a time: a store's change for a
  // thousand devices does not keep another store's waiting behind all of its sends. A
  // channel's own changes still go out in commit order: its outbox sends only what is
  // ready from its front.
  size_t slice = kDeliverySlice;
  while (budget > 0 && !deliveries_.empty()) {
    Reread& job = *deliveries_.front();
    // Looked at before the slice limit, so a job that ends exactly with its slice is removed
    // instead of queued again. job refers to the front element and must not be used after the pop.
    if (job.nextGroup >= job.targets.size()) {
      deliveries_.pop_front();
      slice = kDeliverySlice;
      continue;
    }
    const std::vector<Reread::Target>& group = job.targets[job.nextGroup];
    if (job.nextTarget >= group.size()) {
      ++job.nextGroup;
      job.nextTarget = 0;
      continue;
    }
    // The turn is used up: the job goes to the back and resumes later at its nextGroup and
    // nextTarget. Alone in the queue, it comes straight back with a fresh slice.
    if (slice == 0) {
      deliveries_.push_back(std::move(deliveries_.front()));
      deliveries_.pop_front();
      slice = kDeliverySlice;
      continue;
    }
    if (job.nextGroup == 0 && job.nextTarget == 0)  // its first send
      gw_.stats().deliverySendsWaited.fetch_add(sends_ - job.sendsAtArrival, std::memory_order_relaxed);
    const Reread::Target& t = group[job.nextTarget++];
    --budget;
    --slice;
    ++sends_;
    const Json& row = job.rows[job.nextGroup];
    // Socket, client and channel may each have gone during the re-read, so all three are looked up
    // again. Such a target still uses up budget.
    if (!t.ws) continue;
    auto it = clients_.find(t.ws.data());
    if (it == clients_.end()) continue;
    auto ch = it->second->channels.find(t.topic);
    if (ch == it->second->channels.end()) continue;
    auto out = std::find_if(ch->second.outbox.begin(), ch->second.outbox.end(),
                            [&](const Outgoing& o) { return o.seq == job.seq; });
    if (out == ch->second.outbox.end()) continue;  // the channel was joined anew meanwhile
    // Set even when the row is hidden or no filter matches. The entry then has no text, and flush
    // drops it; left unready it would hold back everything behind it.
    out->ready = true;
    if (!row.is_null()) {
      std::vector<long long> ids;
      // Only a truncated insert or update still has its filters unchecked, because the
      // notification lacked the columns; now the re-read row supplies them.
      for (size_t i = 0; i < t.ids.size(); ++i)
        if (!job.truncated || job.type == "DELETE" || changeFilterMatches(t.filters[i], row)) ids.push_back(t.ids[i]);
      if (!ids.empty()) out->text = changeMessage(it->second->encoding, t.topic, ids, job.dataTexts[job.nextGroup]);
    }
    flush(*it->second, ch->second);
  }
  if (!deliveries_.empty() && !drainScheduled_) {
    // The flag keeps several calls from each queueing a timer for the same work.
    drainScheduled_ = true;
    QTimer::singleShot(0, this, &Realtime::drainDeliveries);
  }
}

void Realtime::flush(Client& c, Channel& ch) {
  bool sent = false;
  // Stops at the first entry that is not ready. If change 7 is read before change 6 nothing goes
  // out; when 6 becomes ready both are sent, 6 first.
  while (!ch.outbox.empty() && ch.outbox.front().ready) {
    if (!ch.outbox.front().text.empty()) {
      c.ws->sendTextMessage(QString::fromStdString(ch.outbox.front().text));
      sent = true;
    }
    ch.outbox.pop_front();
  }
  // Onto the wire now, in the drain's order: left to the event loop, a thousand sockets'
  // writes go out in one pass in no order of ours, another store's among them.
  if (sent) c.ws->flush();
}

}  // namespace kestrio::gateway
