/*
 * Gives a test program a PostgreSQL cluster of its own with the gateway running on it, and helpers
 * to query the database, make users and sign tokens. setUp works in a fixed order, since each step
 * uses the last: folder, cluster, secret, migrations, keys, servers, and a direct database
 * connection. Servers are child processes whose logs tell when they are ready and whether a failed
 * start is worth another port. tearDown undoes it all at exit or after a failed setUp, and a
 * signal handler stops the children when the test program is interrupted.
 */
#include "backend/harness/backend_harness.h"
#include "common/testing/free_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kestrio::backend {

namespace {

// The gateway program: this build's, or another build's named by KESTRIO_HARNESS_BACKEND
// (a benchmark run side by side with an earlier build).
QString backendBinary() {
  const QString other = qEnvironmentVariable("KESTRIO_HARNESS_BACKEND");
  return other.isEmpty() ? QString(KESTRIO_HARNESS_BACKEND_BINARY) : other;
}

// The first folder that has the tool wins, so a machine with both 15 and 16 uses 15.
QString pgBin(const char* tool) {
  for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/local/pgsql/bin"}) {
    QString p = QString("%1/%2").arg(dir, tool);
    if (QFile::exists(p)) return p;
  }
  return tool;
}

// Filled in by position in several places below, so a new field belongs at the end and the order
// must stay as it is. uid and gid count only when drop is set.
struct Spawn {
  QStringList argv;
  std::map<std::string, std::string> env;
  QString outputFile;  // stdout and stderr go here (appended)
  bool drop = false;
  unsigned uid = 0, gid = 0;
};

// Starts a program and returns its pid without waiting. All strings and arrays are built before
// the fork, because the child of a program with several threads should do little more than system
// calls until it execs: another thread may have held the allocator's lock at the fork.
int spawn(const Spawn& s) {
  std::vector<std::string> args;
  for (const QString& a : s.argv) args.push_back(a.toStdString());
  std::vector<std::string> envs;
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // The caller's settings replace inherited ones of the same name; going through a map leaves one
  // entry for each name.
  for (const auto& [k, v] : s.env) merged[k] = v;
  for (const auto& [k, v] : merged) envs.push_back(k + "=" + v);
  // These hold pointers into args and envs, so neither may change from here until the exec.
  std::vector<char*> argp, envp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string out = s.outputFile.toStdString();
  pid_t pid = ::fork();
  if (pid == 0) {
    // Opened for appending, so the commands that share a log don't wipe each other's output.
    int fd = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::close(fd);
    }
    int nul = ::open("/dev/null", O_RDONLY);
    if (nul >= 0) ::dup2(nul, 0);
    if (s.drop) {
      // The group goes first: once the user is no longer root, the process may not change its
      // group. Failing here ends the child, so the program isn't run as root by mistake.
      if (::setgid(s.gid) != 0 || ::setuid(s.uid) != 0) ::_exit(126);
    }
    ::setpgid(0, 0);
    // A gateway must not outlive a test binary that was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// Gives the exit code, or -1 when the process was killed by a signal or couldn't be waited for, so
// a caller's test for 0 treats those as failures too.
int waitFor(int pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file reads as empty. The log checks rely on that before a server's first start, when
// there is no log yet.
QString readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray b64url(const QByteArray& b) {
  return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Turns a cell's text into JSON by the id of its column type: a boolean, a 64-bit integer, a
// double or parsed JSON. Types not listed stay strings, and SQL NULL becomes JSON null. A test
// that wants an exact integer from a sum therefore casts it in its SQL.
Json cellValue(PGresult* r, int row, int col) {
  if (PQgetisnull(r, row, col)) return Json();
  std::string v(PQgetvalue(r, row, col), PQgetlength(r, row, col));
  switch (PQftype(r, col)) {
    case 16:
      return v == "t";
    case 20:
    case 21:
    case 23:
      return std::stoll(v);
    case 700:
    case 701:
    case 1700:
      return std::stod(v);
    case 114:
    case 3802:
      // Exceptions are turned off for this parse, so bad text gives a discarded value instead of
      // throwing.
      return Json::parse(v, nullptr, false);
    default:
      return v;
  }
}

BackendHarness* g_instance = nullptr;
// For the signal handler: what to stop when the test binary is interrupted.
volatile pid_t g_gatewayPid = 0;
// Kept outside the class because a signal handler has no object to ask. 0 means that there is
// nothing to stop.
volatile pid_t g_functionsPid = 0;
volatile pid_t g_postmasterPid = 0;

// Stops the children and then raises the signal again with its default action, so whoever started
// the test program sees it die by that signal. The temporary folder stays behind in this case.
void onFatalSignal(int sig) {
  if (g_gatewayPid > 0) ::kill(g_gatewayPid, SIGTERM);
  if (g_functionsPid > 0) ::kill(g_functionsPid, SIGTERM);
  if (g_postmasterPid > 0) ::kill(g_postmasterPid, SIGQUIT);  // immediate shutdown
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void cleanupAtExit() { delete g_instance; }

}  // namespace

// The first call builds the harness, which takes a whole cluster start; later calls return the
// same one. It is held by pointer and deleted from an exit handler, which runs tearDown while the
// program ends.
BackendHarness& BackendHarness::shared() {
  static BackendHarness* instance = [] {
    auto* h = new BackendHarness();
    g_instance = h;
    std::atexit(cleanupAtExit);
    return h;
  }();
  return *instance;
}

// A failed setUp is cleaned up at once, but the object lives on with ok_ false and error_ saying
// why.
BackendHarness::BackendHarness() {
  ok_ = setUp();
  if (!ok_) tearDown();
}

BackendHarness::~BackendHarness() {
  tearDown();
  g_instance = nullptr;
}

bool BackendHarness::setUp() {
  // As root the cluster's user must reach the folder, so a private TMPDIR will not do.
  QByteArray tmpl = (::geteuid() == 0 ? QByteArray("/tmp") : QDir::tempPath().toUtf8()) + "/kestrio-backend-XXXXXX";
  // mkdtemp replaces the X's inside the array itself, so tmpl holds the real path from here on.
  if (!::mkdtemp(tmpl.data())) {
    error_ = "cannot create a temporary folder";
    return false;
  }
  root_ = QString::fromUtf8(tmpl);
  ::chmod(tmpl.constData(), 0700);
  if (::geteuid() == 0) {
    // PostgreSQL refuses to run as root: the cluster belongs to "nobody".
    passwd* pw = ::getpwnam("nobody");
    if (!pw) {
      error_ = "running as root and no user \"nobody\" to run PostgreSQL as";
      return false;
    }
    // Remembered for tearDown as well, since pg_ctl has to run as the cluster's user to stop it.
    // The outer folder is opened for others to pass through, while the cluster's own folder stays
    // with that user.
    dropPrivileges_ = true;
    runUid_ = pw->pw_uid;
    runGid_ = pw->pw_gid;
    ::chmod(tmpl.constData(), 0755);
  }
  QString pgDir = root_ + "/pg";
  QDir().mkpath(pgDir);
  if (dropPrivileges_) ::chown(pgDir.toUtf8().constData(), runUid_, runGid_);
  ::chmod(pgDir.toUtf8().constData(), 0700);
  QString log = root_ + "/setup.log";
  int pgPort = 0;
  // Runs a tool to its end and returns its exit code. asPg selects the cluster tools' log and,
  // when running as root, the switch to the cluster's user.
  auto run = [&](const QStringList& argv, bool asPg, std::map<std::string, std::string> env = {}) {
    Spawn s{argv, env, asPg ? pgDir + "/tool.log" : log, asPg && dropPrivileges_, runUid_, runGid_};
    return waitFor(spawn(s));
  };
  if (run({pgBin("initdb"), "-D", pgDir + "/data", "-U", "kestrio", "--auth=trust", "-E", "UTF8", "--no-locale", "-N"},
          true) != 0) {
    error_ = "initdb failed: " + readFile(pgDir + "/tool.log");
    return false;
  }
  // The same race as the gateway's port below: a port taken before the cluster binds it
  // gets another try.
  for (int attempt = 0;; ++attempt) {
    pgPort = kestrio::testing::freeLoopbackPort();
    // Durability is switched off because the cluster is thrown away after the tests, and that
    // makes the writes faster. The socket goes into the cluster's own folder, away from other
    // servers on the machine.
    QString opts = QString(
                       "-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off "
                       "-c full_page_writes=off -c max_connections=60")
                       .arg(pgPort)
                       .arg(pgDir);
    // Removed before each attempt, so a "could not bind" found below belongs to this start and not
    // to an earlier one.
    QFile::remove(pgDir + "/server.log");
    if (run({pgBin("pg_ctl"), "-D", pgDir + "/data", "-l", pgDir + "/server.log", "-o", opts, "-w", "-t", "60",
             "start"},
            true) == 0)
      break;
    const QString serverLog = readFile(pgDir + "/server.log");
    // Only a taken port is worth another try, five attempts in all; any other failure would repeat
    // itself.
    if (attempt >= 4 || !serverLog.contains("could not bind")) {
      error_ = "pg_ctl start failed: " + readFile(pgDir + "/tool.log") + serverLog;
      return false;
    }
  }
  // From here on tearDown has a server to stop, even if a later step of setUp fails.
  clusterStarted_ = true;
  {
    QFile pidFile(pgDir + "/data/postmaster.pid");
    // The first line of this file is the postmaster's pid. pg_ctl has already exited, so spawn's
    // pid would be of no use.
    if (pidFile.open(QIODevice::ReadOnly)) g_postmasterPid = pidFile.readLine().trimmed().toInt();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT, SIGSEGV}) ::signal(sig, onFatalSignal);
  }
  dbUrl_ = QString("host=127.0.0.1 port=%1 dbname=postgres user=kestrio").arg(pgPort);

  QByteArray secret(48, Qt::Uninitialized);
  // Twelve 32-bit numbers fill the 48 bytes, and base64 turns those into 64 characters, well above
  // the 32 that the token verifier asks of a new secret.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret.data()), 12);
  secret_ = b64url(secret);
  QString secretFile = root_ + "/jwt_secret";
  {
    QFile f(secretFile);
    if (!f.open(QIODevice::WriteOnly)) {
      error_ = "cannot write the secret";
      return false;
    }
    f.write(secret_);
  }
  ::chmod(secretFile.toUtf8().constData(), 0600);

  // The base for migrate, keys and both servers, so they all work on the same database with the
  // same secret.
  std::map<std::string, std::string> env = {{"KESTRIO_DB_URL", dbUrl_.toStdString()},
                                            {"KESTRIO_JWT_SECRET_FILE", secretFile.toStdString()},
                                            {"KESTRIO_BOOTSTRAP_DIR", KESTRIO_HARNESS_BOOTSTRAP_DIR},
                                            {"KESTRIO_MIGRATIONS_DIR", KESTRIO_HARNESS_MIGRATIONS_DIR}};
  if (run({backendBinary(), "migrate"}, false, env) != 0) {
    error_ = "kestrio-backend migrate failed: " + readFile(log);
    return false;
  }
  QString keysFile = root_ + "/keys.txt";
  {
    // Written to a file of its own, because the output is parsed below and the other commands'
    // messages would be mixed in with it.
    Spawn s{{backendBinary(), "keys"}, env, keysFile, false, 0, 0};
    if (waitFor(spawn(s)) != 0) {
      error_ = "kestrio-backend keys failed: " + readFile(keysFile);
      return false;
    }
  }
  for (const QString& line : readFile(keysFile).split('\n')) {
    // mid(5) skips "anon=" and mid(8) below skips "service=". Lines with another start are
    // ignored, so a message among the keys does no harm.
    if (line.startsWith("anon=")) anonKey_ = line.mid(5).trimmed();
    if (line.startsWith("service=")) serviceKey_ = line.mid(8).trimmed();
  }
  if (anonKey_.isEmpty() || serviceKey_.isEmpty()) {
    error_ = "kestrio-backend keys printed no keys";
    return false;
  }
  QDir().mkpath(root_ + "/gateway");
  env["KESTRIO_DATA_DIR"] = (root_ + "/gateway").toStdString();
  // The guest pages' base the tests' receipts link under.
  env["KESTRIO_PUBLIC_WEB_BASE"] = "https://pages.example.test";
  // A test program signs in many times from one address; the test of the sign-in limit
  // itself names the deployment's figure.
  if (!qEnvironmentVariableIsSet("KESTRIO_OTP_PER_ADDRESS_PER_HOUR")) env["KESTRIO_OTP_PER_ADDRESS_PER_HOUR"] = "100000";
  split_ = qEnvironmentVariable("KESTRIO_TEST_SPLIT_FUNCTIONS") == "1";
  // A free port can be taken again before the gateway binds it (other test programs open
  // connections from the same range): try another one then.
  int port = 0;
  // Each attempt starts again from this copy, so nothing that a failed attempt put into env
  // carries over to the next.
  const std::map<std::string, std::string> base = env;
  for (int attempt = 0;; ++attempt) {
    port = kestrio::testing::freeLoopbackPort();
    env = base;
    env["KESTRIO_PORT"] = std::to_string(port);
    // Split: the gateway stands in for a hosted project, which runs none of the program's
    // functions (nor sweeps a deleted store's files); a functions server of its own
    // answers them and reaches the project at the gateway's address.
    if (split_) {
      // On a second attempt the functions server from the first still points at the port the
      // gateway failed to get, so it is stopped and started anew.
      if (functionsPid_ > 0) {
        ::kill(functionsPid_, SIGTERM);
        waitFor(functionsPid_);
        functionsPid_ = 0;
      }
      std::map<std::string, std::string> functions = base;
      functions["KESTRIO_PROJECT_URL"] = "http://127.0.0.1:" + std::to_string(port);
      // A folder of its own, as beside a hosted project: a file it kept in the project's
      // folder would pass for one in the project's storage.
      QDir().mkpath(root_ + "/functions");
      functions["KESTRIO_DATA_DIR"] = (root_ + "/functions").toStdString();
      // Started before the gateway, because the gateway's settings need the address it ended up
      // with.
      if (!startFunctions(functions)) return false;
      env["KESTRIO_FUNCTIONS"] = "off";
      // The guest pages the gateway serves call the functions server.
      env["KESTRIO_FUNCTIONS_URL"] = (functionsUrl_ + "/functions/v1").toStdString();
    }
    // Kept for later: a restart uses the same settings, port included, and startFunctionsServer
    // builds its own from them.
    gatewayEnv_ = env;
    if (startGatewayOnce()) break;
    // startGatewayOnce leaves the server's own output in error_, and "cannot listen" in it marks a
    // taken port. Anything else ends the setup at once, as does a fifth failure.
    if (attempt >= 4 || !error_.contains("cannot listen")) return false;
  }
  url_ = QString("http://127.0.0.1:%1").arg(port);
  PGconn* c = PQconnectdb(dbUrl_.toUtf8().constData());
  if (PQstatus(c) != CONNECTION_OK) {
    error_ = QString("cannot connect to the cluster: ") + PQerrorMessage(c);
    // libpq hands back an object even when the connection fails, and it has to be released all the
    // same.
    PQfinish(c);
    return false;
  }
  PQexec(c, "SET client_min_messages = warning");
  conn_ = c;
  return true;
}

namespace {

// Waits until the process writes its "listening on" line to the log (appended to what
// it held before), or exits, or a minute passes.
bool waitListening(int* pid, const QString& log, const QString& earlier, const QString& what, QString* error) {
  // The log may already hold lines from earlier starts. With one "listening on" in it beforehand,
  // this start is ready when there are two.
  const int before = earlier.count("listening on");
  const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 60000;
  while (true) {
    if (readFile(log).count("listening on") > before) return true;
    int status = 0;
    // This call also reaps the process, so its pid may be given to another one; the pid is cleared
    // to keep it from being signalled later. The error holds only what was logged since earlier,
    // so an old message can't cause another try.
    if (::waitpid(*pid, &status, WNOHANG) == *pid) {
      *pid = 0;
      *error = what + " exited: " + readFile(log).mid(earlier.size());
      return false;
    }
    if (QDateTime::currentMSecsSinceEpoch() > deadline) {
      *error = what + " did not start: " + readFile(log).mid(earlier.size());
      return false;
    }
    QThread::msleep(20);
  }
}

}  // namespace

// `kestrio-backend functions` over the same database, as beside a hosted project: the
// same secret, its own port, the developer outbox on (the tests read messages there) and
// the local card stand-ins the tests pay with.
bool BackendHarness::startFunctions(std::map<std::string, std::string> env) {
  env["KESTRIO_DEV_OUTBOX"] = "on";
  env["KESTRIO_LOCAL_PAYMENTS"] = "on";
  const QString log = root_ + "/functions.log";
  for (int attempt = 0;; ++attempt) {
    const int port = kestrio::testing::freeLoopbackPort();
    env["KESTRIO_PORT"] = std::to_string(port);
    // Read before the spawn; otherwise a fast server's line could be counted as an old one and
    // waited for in vain.
    const QString earlier = readFile(log);
    functionsPid_ = spawn(Spawn{{backendBinary(), "functions"}, env, log, false, 0, 0});
    g_functionsPid = functionsPid_;
    if (waitListening(&functionsPid_, log, earlier, "kestrio-backend functions", &error_)) {
      functionsUrl_ = QString("http://127.0.0.1:%1").arg(port);
      return true;
    }
    g_functionsPid = 0;
    if (attempt >= 4 || !error_.contains("cannot listen")) return false;
  }
}

// Starts an extra functions server beside the harness's own, for a test that needs other settings.
// It begins with the gateway's settings, data folder included, and the caller's replace them,
// except for the port, which is chosen below. The caller ends it with stopServer. When the start
// fails, output holds the reason.
BackendHarness::Server BackendHarness::startFunctionsServer(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> env = gatewayEnv_;
  // These two would turn the functions off, or send their callers to another server, in a split
  // run.
  env.erase("KESTRIO_FUNCTIONS");
  env.erase("KESTRIO_FUNCTIONS_URL");
  env["KESTRIO_PROJECT_URL"] = url_.toStdString();
  for (const auto& [k, v] : settings) env[k] = v;
  // Gives each server a log of its own, so one's "listening on" isn't taken for another's.
  static int n = 0;
  const QString log = root_ + QString("/functions-%1.log").arg(++n);
  Server server;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = kestrio::testing::freeLoopbackPort();
    env["KESTRIO_PORT"] = std::to_string(port);
    const QString earlier = readFile(log);
    int pid = spawn(Spawn{{backendBinary(), "functions"}, env, log, false, 0, 0});
    QString why;
    if (waitListening(&pid, log, earlier, "kestrio-backend functions", &why)) {
      server.pid = pid;
      server.url = QString("http://127.0.0.1:%1").arg(port);
      server.output = readFile(log);
      return server;
    }
    server.output = why;
    if (!why.contains("cannot listen")) break;
  }
  return server;
}

// Waits for the process to end before returning. Clearing the pid makes a second call do nothing.
void BackendHarness::stopServer(Server& server) {
  if (server.pid <= 0) return;
  ::kill(server.pid, SIGTERM);
  waitFor(server.pid);
  server.pid = 0;
}

// Picks the server for a path by whole segments: "/checkout/ab12" and "/checkout?x=1" go to the
// functions side, while "/checkouts" goes to the gateway.
QString BackendHarness::baseFor(const QString& path) const {
  const auto under = [&](const QString& prefix) {
    return path == prefix || path.startsWith(prefix + "/") || path.startsWith(prefix + "?");
  };
  return under("/functions/v1") || under("/checkout") ? functionsBase() : url_;
}

QString BackendHarness::functionsLog() const { return split_ ? readFile(root_ + "/functions.log") : QString(); }

bool BackendHarness::startGateway() {
  // The stations keep the gateway's URL, so a restart binds the same port; something else
  // may hold it for a moment (a connection's local end): wait for it a few seconds.
  for (int attempt = 0;; ++attempt) {
    if (startGatewayOnce()) return true;
    // 25 pauses of 200 ms make five seconds. A failure other than a taken port is returned at
    // once.
    if (attempt >= 25 || !error_.contains("cannot listen")) return false;
    QThread::msleep(200);
  }
}

bool BackendHarness::startGatewayOnce() {
  // Appends, so a restart's log follows the first run's; the start is seen by the count.
  QString gatewayLog = root_ + "/gateway.log";
  const QString earlier = readFile(gatewayLog);
  const int before = earlier.count("listening on");
  // Only this start's part of the log goes into error_; a "cannot listen" from an earlier run
  // would otherwise make startGateway try again for the wrong reason.
  const auto sinceStart = [&] { return readFile(gatewayLog).mid(earlier.size()); };
  gatewayPid_ = spawn(Spawn{{backendBinary(), "serve"}, gatewayEnv_, gatewayLog, false, 0, 0});
  g_gatewayPid = gatewayPid_;
  qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 60000;
  while (true) {
    if (readFile(gatewayLog).count("listening on") > before) return true;
    int status = 0;
    if (::waitpid(gatewayPid_, &status, WNOHANG) == gatewayPid_) {
      gatewayPid_ = 0;
      error_ = "kestrio-backend serve exited: " + sinceStart();
      return false;
    }
    if (QDateTime::currentMSecsSinceEpoch() > deadline) {
      error_ = "kestrio-backend serve did not start: " + sinceStart();
      return false;
    }
    QThread::msleep(20);
  }
}

// Asks first and forces later: 100 looks 20 ms apart give the gateway about two seconds to finish,
// then it is killed. Either way the process is reaped and the pid cleared, so calling this without
// a running gateway does nothing.
void BackendHarness::stopGateway() {
  if (gatewayPid_ <= 0) return;
  ::kill(gatewayPid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(gatewayPid_, &status, WNOHANG) == gatewayPid_) {
      gatewayPid_ = 0;
      break;
    }
    ::usleep(20000);
  }
  if (gatewayPid_ > 0) {
    ::kill(gatewayPid_, SIGKILL);
    ::waitpid(gatewayPid_, nullptr, 0);
    gatewayPid_ = 0;
  }
  g_gatewayPid = 0;
}

bool BackendHarness::restartGateway() {
  stopGateway();
  return startGateway();
}

QString BackendHarness::gatewayLog() const { return readFile(root_ + "/gateway.log"); }

// Undoes setUp from the top: connection, gateway, functions server, cluster, folder. The clients
// go before the database they use. After a failed setUp it runs twice, from the constructor and
// from the destructor, so each part clears its own mark once it is done.
void BackendHarness::tearDown() {
  if (conn_) {
    PQfinish(static_cast<PGconn*>(conn_));
    conn_ = nullptr;
  }
  stopGateway();
  if (functionsPid_ > 0) {
    ::kill(functionsPid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(functionsPid_, nullptr, WNOHANG) != functionsPid_; ++i) ::usleep(20000);
    // waitpid gives 0 only while the child is still running. If the loop above has already reaped
    // it, the call fails instead and nothing is killed.
    if (::waitpid(functionsPid_, nullptr, WNOHANG) == 0) {
      ::kill(functionsPid_, SIGKILL);
      ::waitpid(functionsPid_, nullptr, 0);
    }
    functionsPid_ = 0;
    g_functionsPid = 0;
  }
  if (clusterStarted_) {
    QString pgDir = root_ + "/pg";
    // An immediate stop skips the orderly shutdown, which is fine for data about to be deleted.
    // Waiting for it matters, because the folder is removed next.
    Spawn s{{pgBin("pg_ctl"), "-D", pgDir + "/data", "-m", "immediate", "-w", "stop"},
            {},
            pgDir + "/tool.log",
            dropPrivileges_,
            runUid_,
            runGid_};
    waitFor(spawn(s));
    clusterStarted_ = false;
    g_postmasterPid = 0;
  }
  g_gatewayPid = 0;
  // With the variable set, the cluster's files and all logs stay for a look after a failed test.
  if (!root_.isEmpty() && !qEnvironmentVariableIsSet("KESTRIO_KEEP_TEST_CLUSTER")) {
    QDir(root_).removeRecursively();
    root_.clear();
  }
}

// Runs SQL on the harness's own connection, past the gateway and its checks. Rows come back as an
// array of objects, which is empty for a statement that returns none. A failure gives an object
// with "error" instead and sets lastError_, so callers test is_array first.
Json BackendHarness::query(const QString& sql, const QStringList& params) {
  lastError_.clear();
  if (!conn_) {
    lastError_ = "no database connection";
    return Json{{"error", lastError_.toStdString()}};
  }
  PGconn* c = static_cast<PGconn*>(conn_);
  PGresult* r;
  if (params.isEmpty()) {
    // Without parameters the text may hold several statements, and the last one's result is
    // returned. The call with parameters accepts just one.
    r = PQexec(c, sql.toUtf8().constData());
  } else {
    std::vector<QByteArray> values;
    std::vector<const char*> ptrs;
    for (const QString& p : params) values.push_back(p.toUtf8());
    // A null QString is sent as SQL NULL, while an empty one stays an empty text. The pointers
    // reach into values, which is complete by now and must outlive the call.
    for (size_t i = 0; i < values.size(); ++i)
      ptrs.push_back(params[static_cast<int>(i)].isNull() ? nullptr : values[i].constData());
    r = PQexecParams(c, sql.toUtf8().constData(), static_cast<int>(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr,
                     0);
  }
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    lastError_ = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return Json{{"error", lastError_.toStdString()}};
  }
  Json rows = Json::array();
  for (int i = 0; i < PQntuples(r); ++i) {
    Json row = Json::object();
    for (int j = 0; j < PQnfields(r); ++j) row[PQfname(r, j)] = cellValue(r, i, j);
    rows.push_back(row);
  }
  PQclear(r);
  return rows;
}

// Finds the newest message to the recipient and takes the code out of it. Addresses match without
// regard to case, and text messages by digits alone, so "+1 555-0100" finds one sent to
// "15550100". Without a message or a code the result is empty.
QString BackendHarness::latestCode(const QString& recipient) {
  Json rows = query(
      "SELECT body FROM dev.outbox WHERE lower(recipient) = lower($1) OR (channel = 'sms' AND "
      "regexp_replace(recipient, '\\D', '', 'g') = regexp_replace($1, '\\D', '', 'g') AND $1 ~ '^[+0-9 ()-]+$') "
      "ORDER BY id DESC LIMIT 1",
      {recipient});
  if (!rows.is_array() || rows.empty()) return {};
  QString body = QString::fromStdString(rows[0]["body"].get<std::string>());
  // Takes six digits that aren't part of a longer run: "123456" matches, while "1234567" gives
  // nothing.
  auto m = QRegularExpression("(?<!\\d)(\\d{6})(?!\\d)").match(body);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Inserts the user directly, with the e-mail already confirmed, so a test can skip the sign-up.
// The phone is stored as digits only, "+1 555-0100" as "15550100", and an empty one as NULL and
// unconfirmed. A failed insert gives an empty id.
QString BackendHarness::createUser(const QString& email, const QString& phone) {
  QString digits;
  for (QChar ch : phone)
    if (ch.isDigit()) digits += ch;
  Json rows = query(
      "INSERT INTO auth.users (email, phone, email_confirmed_at, phone_confirmed_at, raw_app_meta_data) "
      "VALUES (lower($1), nullif($2, ''), now(), CASE WHEN $2 <> '' THEN now() END, "
      "'{\"provider\":\"email\",\"providers\":[\"email\"]}') RETURNING id::text",
      {email, digits});
  if (!rows.is_array() || rows.empty()) return {};
  return QString::fromStdString(rows[0]["id"].get<std::string>());
}

// Signs a token with the cluster's secret instead of going through a sign-in. The session row is
// real, so the token's session_id names one that exists. An unknown user gives an empty text.
QString BackendHarness::accessToken(const QString& userId, int expiresIn) {
  Json session = query("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id::text", {userId});
  Json user =
      query("SELECT coalesce(email, '') AS email, coalesce(phone, '') AS phone FROM auth.users WHERE id = $1::uuid",
            {userId});
  if (!session.is_array() || session.empty() || !user.is_array() || user.empty()) return {};
  qint64 now = QDateTime::currentSecsSinceEpoch();
  // A negative expiresIn makes an expired token that is still consistent: -30 sets exp 30 seconds
  // back and iat 90 seconds back, so it was issued before it ran out. With 3600, iat is simply a
  // minute ago.
  Json claims = {{"iss", (url_ + "/auth/v1").toStdString()},
                 {"sub", userId.toStdString()},
                 {"aud", "authenticated"},
                 {"exp", now + expiresIn},
                 {"iat", now + std::min(0, expiresIn) - 60},
                 {"email", user[0]["email"]},
                 {"phone", user[0]["phone"]},
                 {"role", "authenticated"},
                 {"aal", "aal1"},
                 {"session_id", session[0]["id"]},
                 {"is_anonymous", false}};
  QByteArray input = b64url(R"({"alg":"HS256","typ":"JWT"})") + "." + b64url(QByteArray::fromStdString(claims.dump()));
  // The signature covers the encoded header and claims exactly as they are sent, so input has to
  // be used unchanged in the line below.
  QByteArray sig = QMessageAuthenticationCode::hash(input, secret_, QCryptographicHash::Sha256);
  return QString::fromUtf8(input + "." + b64url(sig));
}

}  // namespace kestrio::backend
