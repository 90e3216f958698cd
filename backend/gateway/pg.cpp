#include "backend/gateway/pg.h"

namespace kestrio::gateway {

PgResult& PgResult::operator=(PgResult&& o) noexcept {
  if (this != &o) {
    if (r_) PQclear(r_);
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

PgResult::~PgResult() {
  if (r_) PQclear(r_);
}

std::string PgResult::text(int row, int col) const {
  return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
}

PgConn::~PgConn() {
  if (c_) PQfinish(c_);
}

bool PgConn::connect(const std::string& conninfo, std::string* error) {
  if (c_) PQfinish(c_);
  c_ = PQconnectdb(conninfo.c_str());
  if (PQstatus(c_) != CONNECTION_OK) {
    if (error) *error = PQerrorMessage(c_);
    return false;
  }
  PQsetClientEncoding(c_, "UTF8");
  return true;
}

bool PgConn::ok() const { return c_ && PQstatus(c_) == CONNECTION_OK; }

void PgConn::fillError(PGresult* r, PGconn* c, PgError* err) {
  if (!err) return;
  auto field = [r](int code) {
    const char* v = r ? PQresultErrorField(r, code) : nullptr;
    return v ? std::string(v) : std::string();
  };
  err->sqlstate = field(PG_DIAG_SQLSTATE);
  err->message = field(PG_DIAG_MESSAGE_PRIMARY);
  err->detail = field(PG_DIAG_MESSAGE_DETAIL);
  err->hint = field(PG_DIAG_MESSAGE_HINT);
  if (err->message.empty()) err->message = c ? PQerrorMessage(c) : "database error";
  if (err->sqlstate.empty() && (!c || PQstatus(c) != CONNECTION_OK)) err->sqlstate = "08006";
}

bool PgConn::exec(const std::string& sql, const std::vector<PgParam>& params, PgResult* out, PgError* err) {
  std::vector<const char*> values(params.size());
  for (size_t i = 0; i < params.size(); ++i) values[i] = params[i] ? params[i]->c_str() : nullptr;
  PGresult* r =
      PQexecParams(c_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr, nullptr, 0);
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
    fillError(r, c_, err);
    PQclear(r);
    return false;
  }
  if (out) {
    *out = PgResult(r);
  } else {
    PQclear(r);
  }
  return true;
}

bool PgConn::exec(const std::string& sql, PgError* err) {
  PGresult* r = PQexec(c_, sql.c_str());
  ExecStatusType st = PQresultStatus(r);
  bool good = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
  if (!good) fillError(r, c_, err);
  PQclear(r);
  return good;
}

bool PgConn::pipeline(const std::vector<Statement>& stmts, std::vector<PgResult>* results, PgError* err) {
  if (!PQenterPipelineMode(c_)) {
    fillError(nullptr, c_, err);
    return false;
  }
  for (const Statement& s : stmts) {
    std::vector<const char*> values(s.params.size());
    for (size_t i = 0; i < s.params.size(); ++i) values[i] = s.params[i] ? s.params[i]->c_str() : nullptr;
    if (!PQsendQueryParams(c_, s.sql.c_str(), static_cast<int>(s.params.size()), nullptr, values.data(), nullptr,
                           nullptr, 0)) {
      fillError(nullptr, c_, err);
      PQexitPipelineMode(c_);
      return false;
    }
  }
  PQpipelineSync(c_);
  bool good = true;
  bool sawSync = false;
  while (!sawSync) {
    PGresult* r = PQgetResult(c_);
    if (!r) {  // end of one statement's results
      if (PQstatus(c_) != CONNECTION_OK) {
        fillError(nullptr, c_, err);
        good = false;
        break;
      }
      continue;
    }
    ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_PIPELINE_SYNC) {
      sawSync = true;
      PQclear(r);
      break;
    }
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
      if (results)
        results->emplace_back(r);
      else
        PQclear(r);
    } else if (st == PGRES_PIPELINE_ABORTED) {
      PQclear(r);
    } else {
      if (good) fillError(r, c_, err);
      good = false;
      PQclear(r);
    }
    if (PQstatus(c_) != CONNECTION_OK) {
      if (good) fillError(nullptr, c_, err);
      good = false;
      break;
    }
  }
  PQexitPipelineMode(c_);
  return good;
}

std::string quoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char ch : name) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
  return out;
}

}  // namespace kestrio::gateway
