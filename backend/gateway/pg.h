#pragma once
// A thin libpq wrapper: one connection, statements with bound text parameters, and
// the server's error fields kept for PostgREST-shaped answers.
#include <libpq-fe.h>

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrio::gateway {

using PgParam = std::optional<std::string>;  // none is SQL NULL

struct PgError {
  std::string sqlstate;  // empty for a connection failure
  std::string message;
  std::string detail;
  std::string hint;
};

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r) : r_(r) {}
  PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  PgResult& operator=(PgResult&& o) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  ~PgResult();

  int rows() const { return r_ ? PQntuples(r_) : 0; }
  int cols() const { return r_ ? PQnfields(r_) : 0; }
  bool isNull(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::string text(int row, int col) const;
  std::string colName(int col) const { return PQfname(r_, col); }
  PGresult* raw() const { return r_; }

 private:
  PGresult* r_ = nullptr;
};

class PgConn {
 public:
  PgConn() = default;
  ~PgConn();
  PgConn(const PgConn&) = delete;
  PgConn& operator=(const PgConn&) = delete;

  bool connect(const std::string& conninfo, std::string* error);
  bool ok() const;
  // Runs one statement; on failure returns false and fills err. Parameters are
  // always bound, never spliced into the text.
  bool exec(const std::string& sql, const std::vector<PgParam>& params, PgResult* out, PgError* err);
  bool exec(const std::string& sql, PgError* err = nullptr);
  // Runs several statements in one round trip (pipeline mode); stops at the first
  // failure. results gets one entry per statement that ran. Each statement runs as a
  // named prepared statement of this connection, prepared in the same round trip the
  // first time its text is seen, so PostgreSQL parses and plans it once.
  struct Statement {
    std::string sql;
    std::vector<PgParam> params;
  };
  bool pipeline(const std::vector<Statement>& stmts, std::vector<PgResult>* results, PgError* err);
  PGconn* raw() const { return c_; }

  // A caller's settings kept for the session (Gateway::runAs): the first `settings`
  // statement runs in a transaction of its own before stmts, in the same round trip,
  // and key names what it set; with the key already kept it is not sent at all. Any
  // other use of the connection first returns it to its own role and settings with the
  // reset statement (given by whoever opens the connection).
  bool pipelineKept(const std::string& key, const Statement& settings, const std::vector<Statement>& stmts,
                    std::vector<PgResult>* results, PgError* err);
  const std::string& keptSettings() const { return kept_; }
  void setSettingsReset(Statement reset) { reset_ = std::move(reset); }

  // At most limit prepared statements are kept; the least recently used one goes first.
  void setStatementLimit(size_t limit) { statementLimit_ = limit < 8 ? 8 : limit; }
  size_t preparedCount() const { return prepared_.size(); }
  // Drops every prepared statement when generation is not the one they were prepared
  // under: plans and parameter types fixed before a schema change must not outlive it.
  void syncStatements(std::uint64_t generation);

 private:
  struct Prepared {
    std::string name;
    std::list<std::string>::iterator use;  // its place in uses_
  };
  static void fillError(PGresult* r, PGconn* c, PgError* err);
  // stmts[0..own) run in a transaction of their own before the rest; ownOk tells
  // whether that one committed.
  bool pipelineSplit(const std::vector<Statement>& stmts, size_t own, std::vector<PgResult>* results, PgError* err,
                     bool* ownOk);
  // Between transactions, undoes kept settings (one round trip); inside one they belong
  // to the transaction's own request.
  bool dropKept(PgError* err);
  void forgetStatements();
  PGconn* c_ = nullptr;
  std::unordered_map<std::string, Prepared> prepared_;  // by SQL text
  std::list<std::string> uses_;                         // SQL texts, most recently used first
  std::uint64_t nextStatement_ = 0;                     // names are never reused on a connection
  std::uint64_t generation_ = 0;
  size_t statementLimit_ = 256;
  std::string kept_;  // empty: the connection's own settings; "?": unknown, reset before use
  Statement reset_;
};

// What a look at the machine found since the one before: CPUs idle on average, and the
// share of the time some thread waited for a CPU (below 0 where the kernel does not tell).
struct CpuLook {
  double idleCpus = 0;
  double stalled = -1;
};

// How many threads may wait awake for the database's answer after a look, never below
// floor or past most. Where the stall time is known: as many as wanted to at once since
// the last look while threads hardly waited for a CPU (under a tenth of the time), one
// fewer from 15 %, half from 30 %. Where it is not: one more while reserve + 1 CPUs were
// idle and a thread found no room, one fewer below reserve, floor with the machine all
// but full. No room is kept that nobody asked for.
int nextAwakeAllowed(int allowed, int wanted, const CpuLook& look, int floor, int most, int reserve);

// The CPUs this process may run on: the host's, fewer where its affinity mask names fewer
// (affinityCpus; 0 when not known), and fewer again where a cgroup's cpu.max on the way
// from its own to the root ("<quota> <period>" in microseconds, "max <period>" for no
// quota) gives it less time than that; never below one.
int usableCpus(int hostCpus, int affinityCpus, const std::vector<std::string>& cpuMax);

// The room for threads waiting awake on that many CPUs: a quarter may always wait (none
// on fewer than four), and at most all but reserve.
struct AwakeRoom {
  int floor = 0;
  int most = 0;
};
AwakeRoom awakeRoomFor(int cpus, int reserve);

// "x" with embedded quotes doubled: for names that were checked against the catalogue.
std::string quoteIdent(const std::string& name);

}  // namespace kestrio::gateway
