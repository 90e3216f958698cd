// kestrio-backend: the local gateway that speaks the Supabase protocol in front of
// PostgreSQL. Commands: migrate, serve, functions, keys, seed-demo (see README in the
// backend folder).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "backend/gateway/charge_sweep.h"
#include "backend/gateway/client_address.h"
#include "backend/gateway/gateway.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/migrate.h"
#include "backend/gateway/realtime.h"
#include "backend/gateway/seed.h"
#include "backend/gateway/server.h"
#include "backend/gateway/storage_handler.h"

using namespace kestrio::gateway;

namespace {

// Settings from an optional KEY=VALUE file (--config or KESTRIO_CONFIG), overridden
// by the environment.
std::map<std::string, std::string> settings(const QStringList& args) {
  std::map<std::string, std::string> s;
  QString file = qEnvironmentVariable("KESTRIO_CONFIG");
  int at = args.indexOf("--config");
  if (at >= 0 && at + 1 < args.size()) file = args[at + 1];
  if (!file.isEmpty()) {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) {
      for (const QByteArray& line : f.readAll().split('\n')) {
        QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith('#')) continue;
        int eq = t.indexOf('=');
        if (eq > 0) s[t.left(eq).trimmed().toStdString()] = t.mid(eq + 1).trimmed().toStdString();
      }
    } else {
      std::fprintf(stderr, "kestrio-backend: cannot read config %s\n", qPrintable(file));
    }
  }
  for (const char* key :
       {"KESTRIO_DB_URL", "KESTRIO_PORT", "KESTRIO_JWT_SECRET_FILE", "KESTRIO_DATA_DIR", "KESTRIO_BOOTSTRAP_DIR",
        "KESTRIO_MIGRATIONS_DIR", "KESTRIO_JWT_EXPIRY", "KESTRIO_OTP_EXPIRY", "KESTRIO_OTP_RESEND_INTERVAL",
        "KESTRIO_OTP_PER_ADDRESS_PER_HOUR", "KESTRIO_OTP_CEILING_PER_HOUR",
        "KESTRIO_THREADS", "KESTRIO_SEED_DIR", "KESTRIO_PUBLIC_WEB_BASE", "KESTRIO_GUEST_SITE_DIR",
        "KESTRIO_LISTEN_ADDRESS", "KESTRIO_FUNCTIONS", "KESTRIO_DEV_OUTBOX", "KESTRIO_PUBLIC_URL",
        "KESTRIO_PROJECT_URL", "KESTRIO_FUNCTIONS_URL", "KESTRIO_LOCAL_PAYMENTS", "KESTRIO_LOCAL_INTEGRATIONS",
        "KESTRIO_TRUSTED_PROXIES", "KESTRIO_SMTP_HOST", "KESTRIO_SMTP_PORT", "KESTRIO_SMTP_STARTTLS",
        "KESTRIO_SMTP_USERNAME", "KESTRIO_SMTP_PASSWORD_FILE", "KESTRIO_SMTP_FROM", "KESTRIO_SMS_URL",
        "KESTRIO_SMS_TOKEN_FILE", "KESTRIO_SMS_FROM", "KESTRIO_REQUEST_STALL_MS", "KESTRIO_CONNECTION_IDLE_MS",
        "KESTRIO_CONNECTIONS_PER_ADDRESS", "KESTRIO_REALTIME_PER_ADDRESS"}) {
    if (qEnvironmentVariableIsSet(key)) s[key] = qEnvironmentVariable(key).toStdString();
  }
  return s;
}

std::string get(const std::map<std::string, std::string>& s, const char* key, const std::string& fallback = {}) {
  auto it = s.find(key);
  return it == s.end() || it->second.empty() ? fallback : it->second;
}

// A credential kept in a file of its own, as the JWT secret is; its text never printed.
bool readCredential(const std::map<std::string, std::string>& s, const char* key, QByteArray* out) {
  const std::string path = get(s, key);
  if (path.empty()) return true;
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "kestrio-backend: cannot read %s (%s)\n", key, path.c_str());
    return false;
  }
  *out = f.readAll().trimmed();
  return true;
}

// The e-mail and text providers beside a hosted project.
bool readDelivery(const std::map<std::string, std::string>& s, MessageDelivery* d) {
  d->smtpHost = QString::fromStdString(get(s, "KESTRIO_SMTP_HOST"));
  d->smtpPort = std::stoi(get(s, "KESTRIO_SMTP_PORT", "587"));
  const std::string tls = get(s, "KESTRIO_SMTP_STARTTLS", "on");
  if (tls != "on" && tls != "off") {
    std::fprintf(stderr, "kestrio-backend: KESTRIO_SMTP_STARTTLS is \"on\" or \"off\"\n");
    return false;
  }
  d->smtpStartTls = tls == "on";
  d->smtpUser = QString::fromStdString(get(s, "KESTRIO_SMTP_USERNAME"));
  d->smtpFrom = QString::fromStdString(get(s, "KESTRIO_SMTP_FROM"));
  if (d->email() && d->smtpFrom.isEmpty()) {
    std::fprintf(stderr, "kestrio-backend: KESTRIO_SMTP_FROM names the sender of the e-mail it sends\n");
    return false;
  }
  d->smsUrl = QString::fromStdString(get(s, "KESTRIO_SMS_URL"));
  d->smsFrom = QString::fromStdString(get(s, "KESTRIO_SMS_FROM"));
  return readCredential(s, "KESTRIO_SMTP_PASSWORD_FILE", &d->smtpPassword) &&
         readCredential(s, "KESTRIO_SMS_TOKEN_FILE", &d->smsToken);
}

bool readSecret(const std::map<std::string, std::string>& s, QByteArray* secret) {
  std::string path = get(s, "KESTRIO_JWT_SECRET_FILE");
  if (path.empty()) {
    std::fprintf(stderr, "kestrio-backend: KESTRIO_JWT_SECRET_FILE is not set\n");
    return false;
  }
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "kestrio-backend: cannot read the JWT secret file\n");
    return false;
  }
  *secret = f.readAll().trimmed();
  if (secret->size() < 32) {
    std::fprintf(stderr, "kestrio-backend: the JWT secret must have at least 32 characters\n");
    return false;
  }
  if (QFileInfo(f).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
    std::fprintf(stderr, "kestrio-backend: warning: the JWT secret file is readable by others\n");
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: kestrio-backend migrate [--hosted] | serve | functions | keys | seed-demo --store ID [--reset-demo]\n"
               "       [--config FILE]\n"
               "  migrate  apply bootstrap and migrations to KESTRIO_DB_URL (--hosted: the migrations only)\n"
               "  serve    listen on 127.0.0.1:KESTRIO_PORT (secret from KESTRIO_JWT_SECRET_FILE,\n"
               "           files under KESTRIO_DATA_DIR); KESTRIO_FUNCTIONS=off leaves the functions out\n"
               "  functions  serve only /functions/v1/* and the checkout pages against KESTRIO_DB_URL,\n"
               "           beside a hosted project (its JWT secret in KESTRIO_JWT_SECRET_FILE)\n"
               "  keys     print anon=<jwt> and service=<jwt>\n"
               "  seed-demo  write the demo store's settings documents (KESTRIO_SEED_DIR) that the\n"
               "           store lacks; --reset-demo restores every one that differs\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's poll loop, not GLib's: GLib's keeps socket notifiers in a list it walks to remove
  // one, and each write to a realtime socket adds and removes one; with a thousand
  // devices connected, a change's sends took a third longer.
  qputenv("QT_NO_GLIB", "1");
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments();
  if (args.size() < 2) return usage();
  QString command = args[1];
  auto s = settings(args);

  if (command == "keys") {
    QByteArray secret;
    if (!readSecret(s, &secret)) return 1;
    std::printf("anon=%s\nservice=%s\n", projectKey("anon", secret).constData(),
                projectKey("service_role", secret).constData());
    return 0;
  }
  std::string dbUrl = get(s, "KESTRIO_DB_URL");
  if (dbUrl.empty()) {
    std::fprintf(stderr, "kestrio-backend: KESTRIO_DB_URL is not set\n");
    return 1;
  }
  if (command == "migrate") {
    // --hosted: a hosted project's database, which has its own roles, auth, storage and
    // realtime; only the migrations are applied.
    QString bootstrap = args.contains("--hosted")
                            ? QString()
                            : QString::fromStdString(get(s, "KESTRIO_BOOTSTRAP_DIR", KESTRIO_BOOTSTRAP_DIR));
    QString migrations = QString::fromStdString(get(s, "KESTRIO_MIGRATIONS_DIR", KESTRIO_MIGRATIONS_DIR));
    MigrateResult r = migrate(dbUrl, bootstrap, migrations);
    if (!r.ok) {
      std::fprintf(stderr, "migrate: failed: %s\n", r.error.c_str());
      return 1;
    }
    std::printf("migrate: done, %d applied\n", r.applied);
    return 0;
  }
  if (command == "seed-demo") {
    const int at = args.indexOf("--store");
    if (at < 0 || at + 1 >= args.size()) return usage();
    const QString dir = QString::fromStdString(get(s, "KESTRIO_SEED_DIR", KESTRIO_SEED_DIR));
    SeedResult r = seedDocuments(dbUrl, dir, args[at + 1].toStdString(), args.contains("--reset-demo"));
    if (!r.ok) {
      std::fprintf(stderr, "seed-demo: failed: %s\n", r.error.c_str());
      return 1;
    }
    std::printf("seed-demo: %d documents written, %d unchanged\n", r.written, r.unchanged);
    return 0;
  }
  if (command != "serve" && command != "functions") return usage();
  const bool functionsOnly = command == "functions";
  // Every connection holds a file: the soft limit's usual 1,024 would stop the server
  // long before the connections per address do.
  prepareServerProcess();

  GatewayConfig cfg;
  cfg.dbUrl = dbUrl;
  if (!readSecret(s, &cfg.jwtSecret)) return 1;
  cfg.jwtSecretFile = QString::fromStdString(get(s, "KESTRIO_JWT_SECRET_FILE"));
  cfg.port = static_cast<quint16>(std::stoi(get(s, "KESTRIO_PORT", functionsOnly ? "54331" : "54321")));
  if (functionsOnly) {
    cfg.servesProject = false;
    // Every statement outside a caller's own transaction runs as the project's service
    // role, through the grants the migrations give it, whoever the database address names.
    cfg.sessionRole = "service_role";
    // Only a database the local bootstrap made has the developer outbox.
    cfg.devOutbox = get(s, "KESTRIO_DEV_OUTBOX") == "on";
    // The card stand-ins approve test cards: on a public server only when asked for.
    cfg.localPayments = get(s, "KESTRIO_LOCAL_PAYMENTS") == "on";
    // So do the KitchenHub and Instagram stand-ins, which would report accepts and posts
    // that never happened.
    cfg.localIntegrations = get(s, "KESTRIO_LOCAL_INTEGRATIONS") == "on";
  } else {
    const std::string functions = get(s, "KESTRIO_FUNCTIONS", "on");
    if (functions != "on" && functions != "off") {
      std::fprintf(stderr, "kestrio-backend: KESTRIO_FUNCTIONS is \"on\" or \"off\"\n");
      return 1;
    }
    cfg.servesFunctions = functions == "on";
    cfg.functionsUrl = QString::fromStdString(get(s, "KESTRIO_FUNCTIONS_URL"));
    while (cfg.functionsUrl.endsWith('/')) cfg.functionsUrl.chop(1);
  }
  cfg.dataDir = QString::fromStdString(get(s, "KESTRIO_DATA_DIR", "."));
  cfg.jwtExpirySeconds = std::stoi(get(s, "KESTRIO_JWT_EXPIRY", "3600"));
  cfg.otpExpirySeconds = std::stoi(get(s, "KESTRIO_OTP_EXPIRY", "600"));
  cfg.otpResendSeconds = std::stoi(get(s, "KESTRIO_OTP_RESEND_INTERVAL", "60"));
  cfg.requestStallMs = std::max(1, std::stoi(get(s, "KESTRIO_REQUEST_STALL_MS", "15000")));
  cfg.connectionIdleMs = std::max(1, std::stoi(get(s, "KESTRIO_CONNECTION_IDLE_MS", "60000")));
  cfg.connectionsPerAddress = std::max(1, std::stoi(get(s, "KESTRIO_CONNECTIONS_PER_ADDRESS", "2000")));
  cfg.realtimePerAddress = std::max(1, std::stoi(get(s, "KESTRIO_REALTIME_PER_ADDRESS", "1500")));
  cfg.otpPerAddressPerHour = std::stoi(get(s, "KESTRIO_OTP_PER_ADDRESS_PER_HOUR", "30"));
  cfg.otpCeilingPerHour = std::stoi(get(s, "KESTRIO_OTP_CEILING_PER_HOUR", "360"));
  cfg.publicWebBase = QString::fromStdString(get(s, "KESTRIO_PUBLIC_WEB_BASE"));
  cfg.trustedProxies = addressList(get(s, "KESTRIO_TRUSTED_PROXIES"));
  if (!readDelivery(s, &cfg.delivery)) return 1;
  cfg.guestSiteDir = QString::fromStdString(get(s, "KESTRIO_GUEST_SITE_DIR", KESTRIO_GUEST_SITE_DIR));
  // Loopback unless the owner opens it to the network (a phone on the same Wi-Fi).
  const QString listenText = QString::fromStdString(get(s, "KESTRIO_LISTEN_ADDRESS", "127.0.0.1"));
  const QHostAddress listenAddress(listenText);
  if (listenAddress.isNull()) {
    std::fprintf(stderr, "kestrio-backend: KESTRIO_LISTEN_ADDRESS is not an address: %s\n", qPrintable(listenText));
    return 1;
  }
  int threads = std::stoi(get(s, "KESTRIO_THREADS", "8"));

  auto* tcp = new QTcpServer(&app);
  if (!tcp->listen(listenAddress, cfg.port)) {
    std::fprintf(stderr, "kestrio-backend: cannot listen on %s:%d: %s\n", qPrintable(listenText), cfg.port,
                 qPrintable(tcp->errorString()));
    return 1;
  }
  cfg.port = tcp->serverPort();
  tcp->close();  // only to learn a free port when 0 was asked for
  // The address callers reach this server by (behind an HTTPS proxy, the proxy's).
  cfg.publicUrl = QString::fromStdString(get(s, "KESTRIO_PUBLIC_URL", "http://127.0.0.1:" + std::to_string(cfg.port)));
  cfg.publicUrlNamed = !get(s, "KESTRIO_PUBLIC_URL").empty();
  while (cfg.publicUrl.endsWith('/')) cfg.publicUrl.chop(1);
  cfg.projectUrl = functionsOnly ? QString::fromStdString(get(s, "KESTRIO_PROJECT_URL")) : cfg.publicUrl;
  while (cfg.projectUrl.endsWith('/')) cfg.projectUrl.chop(1);
  Gateway gw(cfg);
  PgError err;
  if (functionsOnly) {
    PgResult r;
    PgConn* conn = gw.connection(&err);
    // The guest order service's own procedure, as a probe of the migrations and the grants.
    const std::string intake = "to_regprocedure('app_public.guest_order_store(uuid,text,text,text,text,jsonb,text,text)')";
    if (!conn ||
        !conn->exec("SELECT coalesce(" + intake + " IS NOT NULL AND has_function_privilege(" + intake +
                        "::oid, 'EXECUTE'), false)",
                    {}, &r, &err) ||
        r.rows() != 1) {
      std::fprintf(stderr, "kestrio-backend: cannot work in the database as service_role: %s %s\n",
                   err.message.c_str(), err.detail.c_str());
      return 1;
    }
    if (r.text(0, 0) != "t") {
      std::fprintf(stderr, "kestrio-backend: the database does not carry the migrations (kestrio-backend migrate)\n");
      return 1;
    }
    // Each call runs as its caller's role: the database user must be able to take all
    // three, tried here in a transaction that is rolled back.
    for (const char* role : {"anon", "authenticated", "service_role"}) {
      PgError roleErr;
      const bool may = conn->exec("BEGIN", &roleErr) &&
                       conn->exec(std::string("SET LOCAL ROLE ") + role, &roleErr);
      conn->exec("ROLLBACK");
      if (!may) {
        std::fprintf(stderr,
                     "kestrio-backend: the database user of KESTRIO_DB_URL cannot act as %s (%s); grant it the "
                     "roles anon, authenticated and service_role\n",
                     role, roleErr.message.c_str());
        return 1;
      }
    }
    if (cfg.projectUrl.isEmpty())
      std::fprintf(stderr, "kestrio-backend: warning: KESTRIO_PROJECT_URL is not set: deleted stores' files stay in "
                           "the project's storage\n");
  } else if (!gw.catalog(&err)) {
    std::fprintf(stderr, "kestrio-backend: cannot read the schema from the database: %s %s\n", err.message.c_str(),
                 err.detail.c_str());
    return 1;
  }
  // A functions server has no realtime: the project has its own.
  std::unique_ptr<Realtime> realtime;
  if (cfg.servesProject) {
    realtime = std::make_unique<Realtime>(gw);
    std::string rtError;
    if (!realtime->start(&rtError)) {
      std::fprintf(stderr, "kestrio-backend: realtime listener failed: %s\n", rtError.c_str());
      return 1;
    }
  }
  // A deleted store's files go a moment after the store: the database queues the store,
  // and whichever server serves the functions removes its objects (a hosted project does
  // not): its own files on `serve`, through the project's storage service on `functions`.
  QTimer storeSweep;
  std::string sweepError;
  QNetworkAccessManager net;
  QObject::connect(&storeSweep, &QTimer::timeout, [&gw, &net, &sweepError, functionsOnly] {
    int removed = 0;
    std::string why;
    const bool ok = functionsOnly ? sweepDeletedStoresThroughProject(gw, net, &why)
                                  : sweepDeletedStoreObjects(gw, &removed, &why);
    if (ok) {
      sweepError.clear();
    } else if (why != sweepError) {
      std::fprintf(stderr, "kestrio-backend: removing deleted stores' files failed: %s\n", why.c_str());
      sweepError = why;
    }
  });
  if (cfg.servesFunctions && (!functionsOnly || !cfg.projectUrl.isEmpty())) storeSweep.start(2000);
  FrontDoor door(gw, realtime.get(), threads);
  if (!door.listen(listenAddress, cfg.port)) {
    std::fprintf(stderr, "kestrio-backend: cannot listen on %s:%d\n", qPrintable(listenText), cfg.port);
    return 1;
  }
  // Guest charges belong to the functions: whichever server takes them sweeps them.
  if (cfg.servesFunctions) startChargeSweep(gw, &app);
  std::printf("kestrio-backend %slistening on %s\n", functionsOnly ? "functions " : "", qPrintable(cfg.publicUrl));
  std::fflush(stdout);
  return app.exec();
}
