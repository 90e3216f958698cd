#include "backend/gateway/pg.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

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
  forgetStatements();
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

namespace {

// A read's answer takes the database a few hundred microseconds. A thread that sleeps
// through them runs again late on a virtual machine, whose idle CPUs are slow to wake:
// later than the answer took. So it waits awake first, a bounded while, leaving its CPU
// to anything else ready to run. A quarter of the CPUs this process may use may always
// wait so at once (none on fewer than four); more while they have room, looked at every
// 200 ms, not per request: with more work than CPUs the waits would take the database's.
constexpr auto kAwakeWait = std::chrono::microseconds(1000);
constexpr auto kLookEvery = std::chrono::milliseconds(200);
constexpr int kIdleReserve = 2;

class AwakeBudget {
 public:
  AwakeBudget()
      : cpus_(processCpus()),
        floor_(awakeRoomFor(cpus_, kIdleReserve).floor),
        most_(awakeRoomFor(cpus_, kIdleReserve).most),
        allowed_(floor_) {}

  bool take() {
    lookIfDue();
    const int before = waiting_.fetch_add(1, std::memory_order_relaxed);
    if (before < allowed_.load(std::memory_order_relaxed)) return true;
    waiting_.fetch_sub(1, std::memory_order_relaxed);
    int seen = wanted_.load(std::memory_order_relaxed);
    while (seen < before + 1 && !wanted_.compare_exchange_weak(seen, before + 1, std::memory_order_relaxed)) {
    }
    return false;
  }
  void done() { waiting_.fetch_sub(1, std::memory_order_relaxed); }

 private:
  using Clock = std::chrono::steady_clock;

  void lookIfDue() {
    if (most_ == floor_) return;
    const auto now = Clock::now();
    if (now.time_since_epoch().count() < nextLook_.load(std::memory_order_relaxed)) return;
    std::unique_lock lock(lookMu_, std::try_to_lock);
    if (!lock || now.time_since_epoch().count() < nextLook_.load(std::memory_order_relaxed)) return;
    nextLook_.store((now + kLookEvery).time_since_epoch().count(), std::memory_order_relaxed);
    std::uint64_t idle = 0, stalled = 0;
    if (!readIdleTicks(&idle)) return;
    const bool knowsStall = readStallMicros(&stalled);
    const double seconds = std::chrono::duration<double>(now - lastLook_).count();
    if (lastIdle_ > 0 && seconds > 0 && idle >= lastIdle_) {
      CpuLook look;
      // The host's idle CPUs beyond those this process may use are no room for it.
      look.idleCpus = std::min<double>(
          cpus_, static_cast<double>(idle - lastIdle_) / static_cast<double>(ticksPerSecond_) / seconds);
      if (knowsStall && lastStalled_ > 0 && stalled >= lastStalled_)
        look.stalled = static_cast<double>(stalled - lastStalled_) / 1e6 / seconds;
      allowed_.store(nextAwakeAllowed(allowed_.load(std::memory_order_relaxed), wanted_.exchange(0), look, floor_,
                                      most_, kIdleReserve),
                     std::memory_order_relaxed);
    }
    lastIdle_ = idle;
    lastStalled_ = knowsStall ? stalled : 0;
    lastLook_ = now;
  }

  // The CPUs of the process's affinity mask and the cpu.max of each cgroup from its own up.
  static int processCpus() {
    const int host = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    cpu_set_t set;
    CPU_ZERO(&set);
    const int affinity = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    std::vector<std::string> limits;
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
      if (line.rfind("0::", 0) != 0) continue;
      for (std::string dir = line.substr(3); !dir.empty(); dir = dir.substr(0, dir.rfind('/'))) {
        std::ifstream max("/sys/fs/cgroup" + dir + "/cpu.max");
        std::string text;
        if (std::getline(max, text)) limits.push_back(text);
        if (dir == "/") break;
      }
    }
    return usableCpus(host, affinity, limits);
  }

  // The start of a file under /proc, one read: its first lines are all a look needs.
  static bool readHead(const char* path, char (&buf)[256]) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return false;
    buf[n] = 0;
    return true;
  }

  // Idle and I/O wait of all CPUs together, in clock ticks, from /proc/stat's first line.
  static bool readIdleTicks(std::uint64_t* idle) {
    char buf[256];
    if (!readHead("/proc/stat", buf)) return false;
    unsigned long long user, nice, system, idleTicks, iowait;
    if (std::sscanf(buf, "cpu %llu %llu %llu %llu %llu", &user, &nice, &system, &idleTicks, &iowait) != 5) return false;
    *idle = idleTicks + iowait;
    return true;
  }

  // The time some thread waited for a CPU, in microseconds since boot, where the kernel
  // keeps it (/proc/pressure/cpu; Debian's kernels only with psi=1).
  static bool readStallMicros(std::uint64_t* micros) {
    char buf[256];
    if (!readHead("/proc/pressure/cpu", buf)) return false;
    unsigned long long total;
    if (std::sscanf(buf, "some avg10=%*f avg60=%*f avg300=%*f total=%llu", &total) != 1) return false;
    *micros = total;
    return true;
  }

  const int cpus_, floor_, most_;
  const long ticksPerSecond_ = std::max(1L, ::sysconf(_SC_CLK_TCK));
  std::atomic<int> allowed_;
  std::atomic<int> waiting_{0};
  std::atomic<int> wanted_{0};  // the most threads that wanted to wait at once, when some found no room
  std::atomic<Clock::rep> nextLook_{0};
  std::mutex lookMu_;
  std::uint64_t lastIdle_ = 0;
  std::uint64_t lastStalled_ = 0;
  Clock::time_point lastLook_;
};

AwakeBudget& awakeBudget() {
  static AwakeBudget budget;
  return budget;
}

void waitAwake(PGconn* c) {
  AwakeBudget& budget = awakeBudget();
  if (!budget.take()) return;
  const auto until = std::chrono::steady_clock::now() + kAwakeWait;
  while (PQconsumeInput(c) && PQisBusy(c) && std::chrono::steady_clock::now() < until) sched_yield();
  budget.done();
}

}  // namespace

bool PgConn::dropKept(PgError* err) {
  if (kept_.empty() || PQtransactionStatus(c_) != PQTRANS_IDLE) return true;
  if (reset_.sql.empty()) {
    kept_.clear();
    return true;
  }
  std::vector<const char*> values(reset_.params.size());
  for (size_t i = 0; i < reset_.params.size(); ++i) values[i] = reset_.params[i] ? reset_.params[i]->c_str() : nullptr;
  PGresult* r = PQexecParams(c_, reset_.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0);
  const bool good = PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!good) fillError(r, c_, err);
  PQclear(r);
  if (good) kept_.clear();
  return good;
}

bool PgConn::exec(const std::string& sql, const std::vector<PgParam>& params, PgResult* out, PgError* err) {
  if (!dropKept(err)) return false;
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
  if (!dropKept(err)) return false;
  PGresult* r = PQexec(c_, sql.c_str());
  ExecStatusType st = PQresultStatus(r);
  bool good = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK;
  if (!good) fillError(r, c_, err);
  PQclear(r);
  return good;
}

bool PgConn::pipeline(const std::vector<Statement>& stmts, std::vector<PgResult>* results, PgError* err) {
  if (kept_.empty() || PQtransactionStatus(c_) != PQTRANS_IDLE) return pipelineSplit(stmts, 0, results, err, nullptr);
  // The reset rides in front, in a transaction of its own.
  std::vector<Statement> all;
  all.reserve(stmts.size() + 1);
  all.push_back(reset_);
  all.insert(all.end(), stmts.begin(), stmts.end());
  std::vector<PgResult> got;
  bool resetOk = false;
  const bool good = pipelineSplit(all, 1, &got, err, &resetOk);
  if (resetOk) kept_.clear();
  if (!resetOk) return false;
  if (results)
    for (size_t i = 1; i < got.size(); ++i) results->push_back(std::move(got[i]));
  return good;
}

bool PgConn::pipelineKept(const std::string& key, const Statement& settings, const std::vector<Statement>& stmts,
                          std::vector<PgResult>* results, PgError* err) {
  if (PQtransactionStatus(c_) != PQTRANS_IDLE) {
    fillError(nullptr, c_, err);
    return false;
  }
  if (key == kept_) return pipelineSplit(stmts, 0, results, err, nullptr);
  std::vector<Statement> all;
  all.reserve(stmts.size() + 1);
  all.push_back(settings);
  all.insert(all.end(), stmts.begin(), stmts.end());
  std::vector<PgResult> got;
  bool settingsOk = false;
  // Until the settings are known to have committed, what the connection holds is unknown.
  kept_ = "?";
  const bool good = pipelineSplit(all, 1, &got, err, &settingsOk);
  if (!settingsOk) return false;
  kept_ = key;
  if (results)
    for (size_t i = 1; i < got.size(); ++i) results->push_back(std::move(got[i]));
  return good;
}

bool PgConn::pipelineSplit(const std::vector<Statement>& stmts, size_t own, std::vector<PgResult>* results,
                           PgError* err, bool* ownOk) {
  if (ownOk) *ownOk = false;
  // One entry per message sent: a Parse for a text this connection has not prepared
  // yet, then the execution of every statement.
  struct Item {
    bool prepare = false;
    const std::string* sql = nullptr;
    std::string name;
  };
  std::vector<Item> items;
  items.reserve(stmts.size() * 2);
  if (!PQenterPipelineMode(c_)) {
    fillError(nullptr, c_, err);
    return false;
  }
  for (const Statement& s : stmts) {
    std::string name;
    auto known = prepared_.find(s.sql);
    if (known != prepared_.end()) {
      name = known->second.name;
      uses_.splice(uses_.begin(), uses_, known->second.use);
    } else {
      for (const Item& i : items)
        if (i.prepare && *i.sql == s.sql) name = i.name;
      if (name.empty()) {
        name = "kq" + std::to_string(++nextStatement_);
        if (!PQsendPrepare(c_, name.c_str(), s.sql.c_str(), static_cast<int>(s.params.size()), nullptr)) {
          fillError(nullptr, c_, err);
          PQexitPipelineMode(c_);
          return false;
        }
        items.push_back({true, &s.sql, name});
      }
    }
    std::vector<const char*> values(s.params.size());
    for (size_t i = 0; i < s.params.size(); ++i) values[i] = s.params[i] ? s.params[i]->c_str() : nullptr;
    if (!PQsendQueryPrepared(c_, name.c_str(), static_cast<int>(s.params.size()), values.data(), nullptr, nullptr, 0)) {
      fillError(nullptr, c_, err);
      PQexitPipelineMode(c_);
      return false;
    }
    items.push_back({false, &s.sql, name});
    if (own > 0 && &s == &stmts[own - 1]) PQpipelineSync(c_);
  }
  PQpipelineSync(c_);
  waitAwake(c_);
  int syncsLeft = own > 0 ? 2 : 1;
  bool good = true;
  std::vector<bool> preparedOk(items.size(), false);
  size_t at = 0;  // the item the next result belongs to: each gives exactly one
  while (true) {
    PGresult* r = PQgetResult(c_);
    if (!r) {  // end of one item's results
      if (PQstatus(c_) != CONNECTION_OK) {
        fillError(nullptr, c_, err);
        good = false;
        break;
      }
      continue;
    }
    ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      if (--syncsLeft > 0) {
        if (ownOk) *ownOk = good;
        continue;
      }
      break;
    }
    const size_t item = at++;
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
      if (item < items.size() && items[item].prepare) {
        preparedOk[item] = true;
        PQclear(r);
      } else if (results) {
        results->emplace_back(r);
      } else {
        PQclear(r);
      }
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
  // Only a Parse the server accepted names a statement: one after a failure was skipped.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].prepare || !preparedOk[i]) continue;
    uses_.push_front(*items[i].sql);
    prepared_[*items[i].sql] = {items[i].name, uses_.begin()};
  }
  std::string drop;
  while (prepared_.size() > statementLimit_) {
    auto victim = prepared_.find(uses_.back());
    drop += "DEALLOCATE " + victim->second.name + "; ";
    prepared_.erase(victim);
    uses_.pop_back();
  }
  // Outside a failed transaction this frees them on the server; inside one they stay
  // until the connection closes, unused, since a name is never given twice.
  if (!drop.empty() && PQstatus(c_) == CONNECTION_OK) PQclear(PQexec(c_, drop.c_str()));
  return good;
}

void PgConn::syncStatements(std::uint64_t generation) {
  if (generation == generation_) return;
  generation_ = generation;
  if (prepared_.empty()) return;
  if (c_ && PQstatus(c_) == CONNECTION_OK) PQclear(PQexec(c_, "DEALLOCATE ALL"));
  forgetStatements();
}

void PgConn::forgetStatements() {
  prepared_.clear();
  uses_.clear();
}

int usableCpus(int hostCpus, int affinityCpus, const std::vector<std::string>& cpuMax) {
  int cpus = affinityCpus > 0 ? std::min(hostCpus, affinityCpus) : hostCpus;
  for (const std::string& text : cpuMax) {
    long long quota = 0, period = 0;
    if (std::sscanf(text.c_str(), "%lld %lld", &quota, &period) != 2 || quota <= 0 || period <= 0) continue;
    cpus = static_cast<int>(std::min<long long>(cpus, (quota + period - 1) / period));
  }
  return std::max(1, cpus);
}

AwakeRoom awakeRoomFor(int cpus, int reserve) {
  AwakeRoom room;
  room.floor = cpus / 4;
  room.most = room.floor > 0 ? std::max(room.floor, cpus - reserve) : 0;
  return room;
}

int nextAwakeAllowed(int allowed, int wanted, const CpuLook& look, int floor, int most, int reserve) {
  if (look.stalled >= 0) {
    // Threads queue for CPUs: the waits give theirs back, half at once when the queue is long.
    if (look.stalled >= 0.3) return std::max(floor, std::min(most, allowed / 2));
    if (look.stalled >= 0.15) return std::max(floor, std::min(most, allowed - 1));
    if (look.stalled < 0.1 && wanted > allowed) return std::min(most, wanted);
    return std::clamp(allowed, floor, most);
  }
  // Without the stall time the idle CPUs tell, which the waits themselves use up: one
  // thread at a time.
  if (look.idleCpus < 0.5) return floor;
  if (look.idleCpus < reserve) return std::max(floor, allowed - 1);
  if (wanted > allowed && look.idleCpus >= reserve + 1) return std::min(most, allowed + 1);
  return std::clamp(allowed, floor, most);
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
