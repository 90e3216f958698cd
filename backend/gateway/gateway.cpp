/*
 * Turns an HTTP request into a checked caller and runs SQL in Postgres under that caller's role
 * and claims. checkApiKey and resolveCaller both go through verifyToken, and the Caller that
 * resolveCaller fills is what runAs and readAsEach put into the database session. connection()
 * gives each thread its own PgConn, while the schema catalog is shared between threads behind
 * catalogMutex_. Reloading the catalog raises a generation number, which runAs and readAsEach hand
 * to the connection before they send statements. SQL errors end in postgrestError, with the HTTP
 * status picked from the SQLSTATE.
 */
#include "backend/gateway/gateway.h"

#include "backend/gateway/client_address.h"

#include <QDateTime>

#include "backend/gateway/jwt.h"

namespace kestrio::gateway {

namespace {
// The scheme is compared without regard to case, and extra spaces before the token are skipped, so
// "BEARER   abc" gives "abc". Another scheme, a missing header or a bare "Bearer " gives an empty
// string, which resolveCaller treats as no bearer at all.
std::string bearerToken(const HttpRequest& req) {
  std::string h = req.header("authorization");
  if (h.size() > 7) {
    std::string scheme = h.substr(0, 7);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "bearer ") {
      size_t start = h.find_first_not_of(' ', 7);
      return start == std::string::npos ? std::string() : h.substr(start);
    }
  }
  return {};
}

// The apikey header, or the query parameter of the same name (for WebSocket addresses).
std::string projectKeyOf(const HttpRequest& req) {
  std::string key = req.header("apikey");
  return key.empty() ? req.queryValue("apikey") : key;
}

// The values are Postgres statement_timeout settings, where "0" means no limit. Since
// resolveCaller admits three roles, the last line is the one service_role reaches.
const char* roleTimeout(const std::string& role) {
  if (role == "anon") return "3s";
  if (role == "authenticated") return "8s";
  return "0";
}
}  // namespace

// tokens_ is built from config_ and not from the parameter, which has already been moved from.
Gateway::Gateway(GatewayConfig config)
    : config_(std::move(config)), tokens_(config_.jwtSecret, config_.jwtSecretFile) {
  // Joins the quoted schema names with ", ", in configured order; Postgres resolves unqualified
  // names in that order, so the first schema wins when two hold the same name.
  for (const std::string& s : config_.schemas) searchPath_ += (searchPath_.empty() ? "" : ", ") + quoteIdent(s);
}

// Each counter is loaded on its own, so numbers read while requests are running need not belong to
// the same instant.
Json Gateway::debugStats() const {
  return Json{
      {"realtime",
       {{"notifications", stats_.notifications.load()},
        {"payloads_parsed", stats_.payloadsParsed.load()},
        {"rereads", stats_.rereads.load()},
        {"reread_statements", stats_.rereadStatements.load()},
        {"delivery_sends_waited", stats_.deliverySendsWaited.load()}}},
      {"http", {{"plain_requests", stats_.plainRequests.load()}, {"framed_requests", stats_.framedRequests.load()}}}};
}

// The returned pointer belongs to the calling thread's thread_local: don't delete it or hand it to
// another thread. A healthy connection is reused, and a broken one is replaced on the next call.
// Each failure path resets conn, so a half-prepared connection is not returned later and the next
// call starts afresh.
PgConn* Gateway::connection(PgError* err) {
  thread_local std::unique_ptr<PgConn> conn;
  if (conn && conn->ok()) return conn.get();
  conn = std::make_unique<PgConn>();
  std::string msg;
  if (!conn->connect(config_.dbUrl, &msg)) {
    if (err) *err = {"08006", "could not connect to the database", {}, {}};
    conn.reset();
    return nullptr;
  }
  if (!config_.sessionRole.empty() && !conn->exec("SET ROLE " + quoteIdent(config_.sessionRole), err)) {
    conn.reset();
    return nullptr;
  }
  // What a caller's kept settings are undone to (see runAs).
  PgResult own;
  // Read after SET ROLE and before a caller's settings are applied, so these are the connection's
  // own values.
  if (!conn->exec("SELECT current_setting('search_path'), current_setting('statement_timeout'), "
                  "current_setting('default_transaction_read_only')",
                  {}, &own, err) ||
      own.rows() != 1) {
    conn.reset();
    return nullptr;
  }
  // The false arguments make these settings last for the session, matching the ones a kept read
  // leaves behind. The role "none" is Postgres's way of going back to the session user when no
  // sessionRole is configured.
  conn->setSettingsReset(
      {"SELECT set_config('role', $1, false), set_config('request.jwt.claims', '', false), "
       "set_config('request.method', '', false), set_config('request.path', '', false), "
       "set_config('request.headers', '', false), set_config('search_path', $2, false), "
       "set_config('statement_timeout', $3, false), set_config('default_transaction_read_only', $4, false)",
       {config_.sessionRole.empty() ? std::string("none") : config_.sessionRole, own.text(0, 0), own.text(0, 1),
        own.text(0, 2)}});
  return conn.get();
}

std::shared_ptr<const Catalog> Gateway::catalog(PgError* err) {
  {
    // The inner block releases the lock before reloadCatalog takes the same mutex.
    std::lock_guard lock(catalogMutex_);
    if (catalog_) return catalog_;
  }
  return reloadCatalog(err, true);
}

// Without force, a catalog loaded less than 200 ms ago is reused: one stamped 1000 still serves at
// 1150 and is reloaded at 1200. The load itself runs outside the lock, so threads asking for the
// current catalog don't wait for the database. If the load fails, err is set but the previous
// catalog is still returned, so a non-null result alone doesn't prove that the reload worked.
// Without a connection the result is null.
std::shared_ptr<const Catalog> Gateway::reloadCatalog(PgError* err, bool force) {
  qint64 now = QDateTime::currentMSecsSinceEpoch();
  {
    std::lock_guard lock(catalogMutex_);
    if (!force && catalog_ && now - catalogLoadedMs_ < 200) return catalog_;
  }
  PgConn* conn = connection(err);
  if (!conn) return nullptr;
  std::string msg;
  auto cat = Catalog::load(*conn, config_.schemas, &msg);
  std::lock_guard lock(catalogMutex_);
  if (cat) {
    catalog_ = cat;
    catalogLoadedMs_ = now;
    // Raised after a successful load only; syncStatements receives it, so a connection can tell
    // that the schema it prepared statements against has been replaced.
    ++catalogGeneration_;
  } else if (err) {
    *err = {"PGRST002", "Could not query the database for the schema cache. Retrying.", msg, {}};
  }
  return catalog_;
}

// Failure is a null Json plus a message in error, which must not be a null pointer. On success
// error is left as it was.
Json Gateway::verifyToken(const std::string& token, std::string* error, bool remember) const {
  JwtError e;
  Json claims = tokens_.verify(token, QDateTime::currentSecsSinceEpoch(), &e, remember);
  switch (e) {
    case JwtError::None:
      break;
    case JwtError::Expired:
      *error = "JWT expired";
      return Json();
    case JwtError::BadSignature:
      *error = "JWSError JWSInvalidSignature";
      return Json();
    case JwtError::BadAlgorithm:
      *error = "JWSError (JSONDecodeError \"Unsupported algorithm\")";
      return Json();
    case JwtError::NotYetValid:
      *error = "JWT not yet valid";
      return Json();
    case JwtError::Malformed:
      *error = "JWSError (CompactDecodeError Invalid number of parts)";
      return Json();
  }
  return claims;
}

// An empty optional means the key passed; otherwise the value is the 401 to send. The key must
// itself be a valid JWT with the role anon or service_role, so a signed-in user's token, whose
// role is authenticated, is refused here even though resolveCaller accepts it.
std::optional<HttpResponse> Gateway::checkApiKey(const HttpRequest& req) const {
  const std::string key = projectKeyOf(req);
  if (key.empty()) {
    Json j{{"message", "No API key found in request"}, {"hint", "No `apikey` request header or url param was found."}};
    return HttpResponse::json(401, j);
  }
  std::string error;
  Json claims = verifyToken(key, &error, true);
  if (claims.is_null() || !claims.contains("role") || (claims["role"] != "anon" && claims["role"] != "service_role")) {
    Json j{{"message", "Invalid API key"}, {"hint", "Double check your Supabase `anon` or `service_role` API key."}};
    return HttpResponse::json(401, j);
  }
  return std::nullopt;
}

// Fills caller and returns an empty optional, or returns the 401 to send. The address is set
// before the first return, so it is present on refusals too, but role and claims are meaningful
// only on success.
std::optional<HttpResponse> Gateway::resolveCaller(const HttpRequest& req, Caller* caller) const {
  caller->address = addressBucket(clientAddressOf(config_, req));
  const std::string key = projectKeyOf(req);
  std::string token = bearerToken(req);
  // Without a bearer the API key speaks for the caller, as on the hosted gateway.
  if (token.empty()) token = key;
  if (token.empty()) {
    caller->role = "anon";
    caller->claims = Json{{"role", "anon"}};
    caller->hadJwt = false;
    return std::nullopt;
  }
  std::string error;
  // Verified once per token: a caller sends the same bearer on every request until it
  // is refreshed. Its time claims are still checked on every request.
  Json claims = verifyToken(token, &error, true);
  if (claims.is_null()) {
    HttpResponse r = postgrestError(401, "PGRST301", error);
    r.setHeader("WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=\"" + error + "\"");
    return r;
  }
  // A token with no role, or with one that isn't a string, counts as anon.
  std::string role = claims.contains("role") && claims["role"].is_string() ? claims["role"].get<std::string>() : "anon";
  // runAs passes this role to set_config('role'), so the list limits which database roles a token
  // can select.
  if (role != "anon" && role != "authenticated" && role != "service_role") {
    return postgrestError(401, "PGRST301", "JWT role is not allowed");
  }
  caller->role = role;
  caller->claims = claims;
  caller->hadJwt = role != "anon";  // PostgREST answers 401, not 403, to anonymous callers
  return std::nullopt;
}

// Runs stmts with the caller's role, claims and request details set, and appends one result per
// statement. With commit false, success leaves the transaction open and the caller must end it
// with finish() on the same connection.
bool Gateway::runAs(PgConn& conn, const Caller& caller, const HttpRequest& req, bool readOnly,
                    const std::vector<PgConn::Statement>& stmts, std::vector<PgResult>* results, PgError* err,
                    bool commit) {
  conn.syncStatements(catalogGeneration_.load());
  // Credential headers are left out because SQL run for the caller can read request.headers
  // through current_setting.
  Json headers = Json::object();
  for (const auto& [k, v] : req.headers)
    if (k != "authorization" && k != "apikey" && k != "cookie") headers[k] = v;
  // A session-level set_config made inside an open transaction is undone if that transaction rolls
  // back, so settings are kept only on an idle connection. Other reads take the transaction-local
  // route below.
  if (commit && readOnly && PQtransactionStatus(conn.raw()) == PQTRANS_IDLE) {
    // A read keeps its caller's settings on the connection for the session: while the
    // same caller's reads follow, with the same request settings, nothing but the
    // statements is sent. The transaction is read-only through the session's default.
    const std::string claims = caller.claims.dump();
    const std::string headerText = headers.dump();
    PgConn::Statement settings{
        "SELECT set_config('role', $1, false), set_config('request.jwt.claims', $2, false), "
        "set_config('search_path', $3, false), set_config('statement_timeout', $4, false), "
        "set_config('request.method', $5, false), set_config('request.path', $6, false), "
        "set_config('request.headers', $7, false), set_config('default_transaction_read_only', 'on', false)",
        {caller.role, claims, searchPath_, std::string(roleTimeout(caller.role)), req.method, req.path, headerText}};
    // The key has to cover each setting that varies between requests. The timeout follows from the
    // role, and the search path is the same for all callers of this gateway.
    const std::string key = caller.role + '\n' + claims + '\n' + req.method + '\n' + req.path + '\n' + headerText;
    std::vector<PgResult> got;
    if (!conn.pipelineKept(key, settings, stmts, &got, err)) return false;
    if (results)
      for (PgResult& r : got) results->push_back(std::move(r));
    return true;
  }
  std::vector<PgConn::Statement> all;
  all.reserve(stmts.size() + 3);
  // A request that ends with its pipeline runs in the implicit transaction the pipeline's
  // sync closes (committed, or rolled back at the first error): no BEGIN or COMMIT to
  // execute. One that stays open for a check before its commit needs the explicit block.
  // Both run at the cluster's default isolation, read committed.
  const bool implicit = commit;
  if (!implicit)
    all.push_back(
        {readOnly ? "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY" : "BEGIN ISOLATION LEVEL READ COMMITTED READ WRITE",
         {}});
  // Read-only can be set inside a running transaction; read-write cannot, and is the default.
  all.push_back(
      {implicit && readOnly
           ? "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
             "set_config('search_path', $3, true), set_config('statement_timeout', $4, true), "
             "set_config('request.method', $5, true), set_config('request.path', $6, true), "
             "set_config('request.headers', $7, true), set_config('transaction_read_only', 'on', true)"
           : "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
             "set_config('search_path', $3, true), set_config('statement_timeout', $4, true), "
             "set_config('request.method', $5, true), set_config('request.path', $6, true), "
             "set_config('request.headers', $7, true)",
       {caller.role, caller.claims.dump(), searchPath_, std::string(roleTimeout(caller.role)), req.method, req.path,
        headers.dump()}});
  // The settings come ahead of these in the pipeline, so the statements already run under the
  // caller's role.
  for (const auto& s : stmts) all.push_back(s);
  std::vector<PgResult> got;
  bool good = conn.pipeline(all, &got, err);
  if (!good) {
    // A failed explicit block stays aborted until it is rolled back, and the connection would
    // refuse further statements.
    if (!implicit && conn.ok()) conn.exec("ROLLBACK");
    return false;
  }
  if (results) {
    // Drop the BEGIN and set_config results so indexes match stmts.
    const size_t first = implicit ? 1 : 2;
    // With two statements, the explicit block yields BEGIN, settings, A, B and keeps indexes 2 and
    // 3; the implicit one keeps 1 and 2.
    for (size_t i = first; i < first + stmts.size() && i < got.size(); ++i) results->push_back(std::move(got[i]));
  }
  return true;
}

// Reads for many callers in one round trip. queryOf[i] is the index into queries for callers[i],
// so it needs at least as many entries as callers. On success rows has one entry per caller, empty
// where no row came back or the row was null.
bool Gateway::readAsEach(PgConn& conn, const std::vector<Caller>& callers, const std::vector<int>& queryOf,
                         const std::vector<std::string>& queries, const Json& key,
                         std::vector<std::optional<std::string>>* rows, PgError* err) {
  conn.syncStatements(catalogGeneration_.load());
  Json list = Json::array();
  // One statement, one time limit: the longest of its callers'.
  std::string timeout = roleTimeout("anon");
  // "0" means unlimited and so ranks as longest: once a service_role caller is met, a later
  // authenticated one can't bring the limit back to 8s. Anon and authenticated callers together
  // get 8s.
  for (size_t i = 0; i < callers.size(); ++i) {
    list.push_back({{"role", callers[i].role}, {"claims", callers[i].claims}, {"q", queryOf[i]}});
    if (callers[i].role == "service_role") timeout = roleTimeout("service_role");
    else if (callers[i].role == "authenticated" && timeout != roleTimeout("service_role"))
      timeout = roleTimeout("authenticated");
  }
  std::vector<PgConn::Statement> all = {
      {"SELECT set_config('search_path', $1, true), set_config('statement_timeout', $2, true), "
       "set_config('request.method', 'GET', true), set_config('request.path', '/realtime/v1/websocket', true), "
       "set_config('request.headers', '{}', true), set_config('transaction_read_only', 'on', true)",
       {searchPath_, timeout}},
      {"SELECT caller, row_json FROM realtime.read_as_each($1::jsonb, $2::jsonb, $3::jsonb)",
       {list.dump(), Json(queries).dump(), key.dump()}}};
  std::vector<PgResult> got;
  if (!conn.pipeline(all, &got, err) || got.size() < 2) return false;
  rows->assign(callers.size(), std::nullopt);
  for (int r = 0; r < got[1].rows(); ++r) {
    const int i = std::atoi(got[1].text(r, 0).c_str());
    // The caller number from the result is range-checked before it is used as an index.
    if (i >= 0 && i < static_cast<int>(callers.size()) && !got[1].isNull(r, 1)) (*rows)[i] = got[1].text(r, 1);
  }
  return true;
}

// Ends the transaction that runAs leaves open when its commit argument is false.
bool Gateway::finish(PgConn& conn, bool commit, PgError* err) { return conn.exec(commit ? "COMMIT" : "ROLLBACK", err); }

// Order matters, since exact codes must be tested before their class prefix: P0001 gives 400 while
// the rest of P0 gives 500, and 53400 gives 500 while the rest of 53 gives 503. Codes that match
// nothing, such as 23502, end as 400.
int httpStatusForSqlState(const std::string& s, bool hadJwt) {
  if (s.rfind("PGRST", 0) == 0) return 400;
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "42501") return hadJwt ? 403 : 401;
  if (s == "42883") return 404;
  if (s == "42P01") return 404;
  if (s == "P0001") return 400;
  if (s == "53400") return 500;
  if (s.rfind("08", 0) == 0 || s.rfind("53", 0) == 0) return 503;
  if (s.rfind("57", 0) == 0) return 500;
  if (s.rfind("28", 0) == 0 || s.rfind("0P", 0) == 0 || s.rfind("0L", 0) == 0) return 403;
  // SQL can choose its own status through the code: PT418 answers 418. PT099 is below 100 and
  // PTabc parses as 0, so both fall through to 400.
  if (s.rfind("PT", 0) == 0 && s.size() == 5) {
    int code = std::atoi(s.c_str() + 2);
    if (code >= 100 && code < 600) return code;
  }
  if (s.rfind("P0", 0) == 0 || s.rfind("XX", 0) == 0 || s.rfind("40", 0) == 0 || s.rfind("F0", 0) == 0 ||
      s.rfind("HV", 0) == 0 || s.rfind("54", 0) == 0 || s.rfind("55", 0) == 0 || s.rfind("58", 0) == 0)
    return 500;
  return 400;
}

// An error with no SQLSTATE is answered like a lost connection; httpStatusForSqlState would turn
// it into a 400 and blame the request. The reply then carries a fixed text, not the message in
// err.
HttpResponse pgErrorResponse(const PgError& err, bool hadJwt) {
  if (err.sqlstate == "08006" || err.sqlstate.empty())
    return postgrestError(503, "PGRST001", "Database client error. Retrying the connection.");
  return postgrestError(httpStatusForSqlState(err.sqlstate, hadJwt), err.sqlstate, err.message, err.detail, err.hint);
}

}  // namespace kestrio::gateway
