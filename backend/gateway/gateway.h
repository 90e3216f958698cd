#pragma once
// What every handler shares: the settings, the schema cache, one database connection
// per worker thread, the caller's identity and the per-request transaction.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/gateway/catalog.h"
#include "backend/gateway/http_types.h"
#include "backend/gateway/message_delivery.h"
#include "backend/gateway/pg.h"
#include "backend/gateway/token_verifier.h"
#include "kestrio/json.h"

namespace kestrio::gateway {

struct GatewayConfig {
  std::string dbUrl;
  QByteArray jwtSecret;    // as read at start; Gateway::jwtSecret() follows the file
  QString jwtSecretFile;   // empty: the secret never changes
  quint16 port = 54321;
  QString dataDir;
  QString publicUrl;  // "http://127.0.0.1:<port>", the JWT issuer's base
  // Whether the deployment named that address (KESTRIO_PUBLIC_URL): otherwise a caller's
  // own view of this server (a phone's LAN address) is the better one.
  bool publicUrlNamed = false;
  // Where guests open receipts ("https://pages.example"); none: no guest receipts.
  QString publicWebBase;
  // The built guest site (index.html and guest-assets/); empty: the site is not served.
  QString guestSiteDir;
  int jwtExpirySeconds = 3600;
  int otpExpirySeconds = 600;
  int otpResendSeconds = 60;
  int otpMaxPerHour = 10;
  // Codes one client address may ask for in an hour (KESTRIO_OTP_PER_ADDRESS_PER_HOUR), and
  // codes of all addresses in an hour past which only addresses already asking are
  // answered (KESTRIO_OTP_CEILING_PER_HOUR).
  int otpPerAddressPerHour = 30;
  int otpCeilingPerHour = 360;
  int otpMaxAttempts = 5;
  int refreshReuseSeconds = 10;
  qsizetype maxBodyBytes = 16 * 1024 * 1024;
  // What one client costs the server in time and connections: a request head or body
  // that sends less than minRequestBytesPerSecond over a window of requestStallMs is
  // cut with 408 (KESTRIO_REQUEST_STALL_MS), a kept-alive connection with no request is
  // closed after connectionIdleMs (KESTRIO_CONNECTION_IDLE_MS), and one address (an IPv6
  // one by its /64) holds at most connectionsPerAddress connections and
  // realtimePerAddress realtime sockets.
  int requestStallMs = 15000;
  int minRequestBytesPerSecond = 1024;
  int connectionIdleMs = 60000;
  int connectionsPerAddress = 2000;
  int realtimePerAddress = 1500;
  // Proxies in front of this server whose X-Forwarded-For names the client (KESTRIO_TRUSTED_PROXIES).
  std::vector<std::string> trustedProxies;
  std::vector<std::string> schemas{"app_public", "public"};
  // What this server answers: the project's own services (auth, REST, realtime, storage,
  // the guest site) and the program's functions (/functions/v1/*, the guest order
  // service, the checkout pages). `serve` answers both unless its functions are switched
  // off; `functions` answers the functions beside a hosted project.
  bool servesProject = true;
  bool servesFunctions = true;
  // Where the guest pages this server serves call the functions (a functions server of
  // the deployment's); empty: this server's own "/functions/v1".
  QString functionsUrl;
  // Where the project's own services are reached (storage's public objects); the
  // server's own address when it is the project itself.
  QString projectUrl;
  // Messages go to the developer outbox (dev.outbox), which only the local bootstrap
  // creates; off, a message is refused rather than written to a table a project lacks.
  bool devOutbox = true;
  // Without the outbox: e-mail and texts through the deployment's providers, where set up.
  MessageDelivery delivery;
  // Card payments go to the local stand-ins (test cards approved, a checkout page that
  // settles on one press), which are for this machine only: a server beside a hosted
  // project refuses payments unless they are switched on for its tests.
  bool localPayments = true;
  // KitchenHub and Instagram through local stand-ins (a made-up kitchen, accepts and
  // posts that reach nobody): the same, for this machine and for tests only.
  bool localIntegrations = true;
  // The role every statement of a connection runs as outside a caller's transaction;
  // empty: the connecting user. The functions server works as "service_role", through
  // the grants the migrations give it.
  std::string sessionRole;
};

// Where a guest opens a receipt: beside a hosted project this server's own address, which
// answers receipt links; the local gateway links them under the deployment's public base.
inline QString receiptLinkBase(const GatewayConfig& config) {
  return config.servesProject ? config.publicWebBase : config.publicUrl;
}

// Who is calling, from the bearer token (or the API key when there is none).
struct Caller {
  std::string role = "anon";
  Json claims = Json::object();
  bool hadJwt = false;
  std::string address;  // where the request came from, as the limits count it (addressBucket)
};

// Counters for /debug/v1/stats.
struct GatewayStats {
  std::atomic<quint64> notifications{0};    // changes announced by the database
  std::atomic<quint64> payloadsParsed{0};   // of those, read because a subscriber could want them
  std::atomic<quint64> rereads{0};          // callers a change was re-read as
  std::atomic<quint64> rereadStatements{0};  // statements those re-reads took
  // Targets of other changes sent while a re-read change waited to send its first.
  std::atomic<quint64> deliverySendsWaited{0};
  std::atomic<quint64> plainRequests{0};    // requests read by the gateway's own reader
  std::atomic<quint64> framedRequests{0};   // requests read head first, then their body as it came
};

class Gateway {
 public:
  explicit Gateway(GatewayConfig config);
  const GatewayConfig& config() const { return config_; }
  // The secret tokens are signed and verified with now.
  QByteArray jwtSecret() const { return tokens_.secret(); }
  GatewayStats& stats() { return stats_; }
  Json debugStats() const;

  // The calling thread's own connection, opened on first use; null when the
  // database cannot be reached (err filled).
  PgConn* connection(PgError* err);

  std::shared_ptr<const Catalog> catalog(PgError* err);
  // Reloads the cache, at most once every 200 ms; used when a name is not found. Every
  // reload retires the prepared statements of every connection.
  std::shared_ptr<const Catalog> reloadCatalog(PgError* err, bool force = false);

  // Checks the apikey (header or query parameter): a token signed with our secret
  // whose role is anon or service_role. Returns an error response or none.
  std::optional<HttpResponse> checkApiKey(const HttpRequest& req) const;
  // Resolves the caller from "Authorization: Bearer"; on a bad token returns the
  // PostgREST 401 error.
  std::optional<HttpResponse> resolveCaller(const HttpRequest& req, Caller* caller) const;
  // remember: the token is a project key or a caller's bearer, kept once verified (see
  // TokenVerifier).
  Json verifyToken(const std::string& token, std::string* error, bool remember = false) const;

  // Starts the request transaction as the caller, then runs the statements in the
  // same round trip. With commit the transaction is committed too; otherwise the
  // handler ends it with finish(). On failure the transaction is rolled back.
  bool runAs(PgConn& conn, const Caller& caller, const HttpRequest& req, bool readOnly,
             const std::vector<PgConn::Statement>& stmts, std::vector<PgResult>* results, PgError* err, bool commit);
  bool finish(PgConn& conn, bool commit, PgError* err);
  // Reads one row as several callers in one statement (realtime.read_as_each): caller i
  // runs queries[queryOf[i]] over key as its own role and claims. rows gets one entry
  // per caller, none where that caller may not read the row.
  bool readAsEach(PgConn& conn, const std::vector<Caller>& callers, const std::vector<int>& queryOf,
                  const std::vector<std::string>& queries, const Json& key,
                  std::vector<std::optional<std::string>>* rows, PgError* err);

 private:
  GatewayConfig config_;
  std::string searchPath_;  // the exposed schemas, quoted
  mutable TokenVerifier tokens_;
  std::mutex catalogMutex_;
  std::shared_ptr<const Catalog> catalog_;
  qint64 catalogLoadedMs_ = 0;
  std::atomic<std::uint64_t> catalogGeneration_{0};
  GatewayStats stats_;
};

// SQLSTATE and PostgREST codes to HTTP, as the hosted service maps them.
int httpStatusForSqlState(const std::string& sqlstate, bool hadJwt);
HttpResponse pgErrorResponse(const PgError& err, bool hadJwt);

}  // namespace kestrio::gateway
