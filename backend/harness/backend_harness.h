#pragma once
// A throwaway backend for tests: a PostgreSQL 15 cluster in a temporary folder (run
// as an unprivileged user when the tests run as root), bootstrap and migrations
// applied, and kestrio-backend serving it on a free loopback port. One per test
// binary; everything is removed at process exit.
#include <QString>
#include <QStringList>
#include <map>
#include <string>

#include "kestrio/json.h"

namespace kestrio::backend {

class BackendHarness {
 public:
  static BackendHarness& shared();
  bool ok() const { return ok_; }
  QString error() const { return error_; }
  QString url() const { return url_; }  // "http://127.0.0.1:<port>"
  // Where the functions are served: "<url>/functions/v1", or with
  // KESTRIO_TEST_SPLIT_FUNCTIONS=1 a `kestrio-backend functions` of its own over the same
  // database, while the gateway at url() stands in for a hosted project (its functions off).
  QString functionsUrl() const { return functionsBase() + "/functions/v1"; }
  // The server a path goes to: the functions server for the functions and the checkout
  // pages, the gateway for everything else.
  QString baseFor(const QString& path) const;
  bool split() const { return split_; }
  QString anonKey() const { return anonKey_; }
  QString serviceKey() const { return serviceKey_; }
  // SQL as the database owner (fixtures, reading dev.outbox). Rows as a JSON array
  // of objects; on failure an object {"error": message}.
  Json query(const QString& sql, const QStringList& params = {});
  // The 6-digit code last delivered to an e-mail address or phone number, or empty.
  QString latestCode(const QString& recipient);
  // Creates a confirmed user (e-mail) and returns its uuid; handy for fixtures.
  QString createUser(const QString& email, const QString& phone = {});

  // Additions for fixtures:
  // An access token for the user with a live session, signed as the gateway signs
  // its own (expiresIn may be negative for an expired token).
  QString accessToken(const QString& userId, int expiresIn = 3600);
  // A libpq connection string for the cluster, as the database owner.
  QString dbUrl() const { return dbUrl_; }
  // The file the gateway reads its JWT secret from (it follows changes to it).
  QString secretFile() const { return root_ + "/jwt_secret"; }
  QString lastError() const { return lastError_; }
  // Stops the gateway and starts it again on the same port (reconnect tests).
  bool restartGateway();
  // Stops the gateway (an outage the stations work through) and starts it again on the
  // same port.
  void stopGateway();
  bool startGateway();
  // Another `kestrio-backend functions` beside the gateway, as a deployment beside a
  // hosted project runs it: the harness's secret and database (KESTRIO_DB_URL may be
  // given), KESTRIO_PROJECT_URL the gateway, the stand-ins and outbox off unless the
  // settings turn them on. It is stopped with stopServer() or when the tests end.
  struct Server {
    int pid = 0;      // 0 when it did not start
    QString url;      // "http://127.0.0.1:<port>"
    QString output;   // what it wrote (why it did not start)
  };
  Server startFunctionsServer(const std::map<std::string, std::string>& settings);
  void stopServer(Server& server);
  // The gateway's process (memory tests read its /proc entry); 0 while it is stopped.
  int gatewayPid() const { return gatewayPid_; }
  // What the gateway has written to its output so far (both streams).
  QString gatewayLog() const;
  // The same of the functions server; empty when it is not split.
  QString functionsLog() const;

  BackendHarness(const BackendHarness&) = delete;
  BackendHarness& operator=(const BackendHarness&) = delete;
  ~BackendHarness();

 private:
  BackendHarness();
  bool setUp();
  bool startGatewayOnce();
  bool startFunctions(std::map<std::string, std::string> env);
  QString functionsBase() const { return split_ ? functionsUrl_ : url_; }
  void tearDown();

  bool ok_ = false;
  QString error_;
  QString url_;
  QString anonKey_;
  QString serviceKey_;
  QString dbUrl_;
  QString lastError_;
  QString root_;  // temporary folder
  QByteArray secret_;
  int gatewayPid_ = 0;
  int functionsPid_ = 0;
  bool split_ = false;
  QString functionsUrl_;  // "http://127.0.0.1:<port>" of the functions server when split
  bool clusterStarted_ = false;
  unsigned runUid_ = 0;
  unsigned runGid_ = 0;
  bool dropPrivileges_ = false;
  void* conn_ = nullptr;  // PGconn*
  std::map<std::string, std::string> gatewayEnv_;
};

}  // namespace kestrio::backend
