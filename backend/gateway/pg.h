#pragma once
// A thin libpq wrapper: one connection, statements with bound text parameters, and
// the server's error fields kept for PostgREST-shaped answers.
#include <libpq-fe.h>

#include <optional>
#include <string>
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
  // failure. results gets one entry per statement that ran.
  struct Statement {
    std::string sql;
    std::vector<PgParam> params;
  };
  bool pipeline(const std::vector<Statement>& stmts, std::vector<PgResult>* results, PgError* err);
  PGconn* raw() const { return c_; }

 private:
  static void fillError(PGresult* r, PGconn* c, PgError* err);
  PGconn* c_ = nullptr;
};

// "x" with embedded quotes doubled: for names that were checked against the catalogue.
std::string quoteIdent(const std::string& name);

}  // namespace kestrio::gateway
