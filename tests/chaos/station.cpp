#include "tests/chaos/station.h"

#include <signal.h>
#include <sqlite3.h>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <map>
#include <random>
#include <set>

#include "app/domain/orders/line_edits.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "tests/chaos/journal.h"
#include "tests/chaos/terminal_tender.h"

namespace kestrio::chaos {

bool sharedOrder(const std::string& orderId) { return std::hash<std::string>{}(orderId) % 2 == 0; }

namespace {

// The stop point of this run. The station stops itself (SIGSTOP) and the driver, which
// watches for a stopped child, kills it there.
struct StopPoint {
  std::string mode;
  int at = 0;
  int commits = 0;
  int saves = 0;
  int done = 0;
  bool inPay = false;
  bool answered = false;
  bool approved = false;
} g_stop;

void stopHere() { ::raise(SIGSTOP); }

int onCommit(void*) {
  if (g_stop.mode == "commit" && ++g_stop.commits == g_stop.at) stopHere();
  if (g_stop.mode == "pay-commit" && g_stop.inPay && ++g_stop.commits == g_stop.at) stopHere();
  // The second box write after a save's answer: where an order moving from the dirty to
  // the synced list would be in neither if the two lists were written apart.
  if (g_stop.mode == "answered-commit" && g_stop.answered && ++g_stop.commits == 2) stopHere();
  // The second box write after a terminal's approval is its ticket edit (the first keeps
  // it in the box): the station stops with the card charged and the ticket not yet paid.
  if (g_stop.mode == "approved-edit" && g_stop.approved && ++g_stop.commits == 2) stopHere();
  return 0;  // let the commit go on
}

int installCommitHook(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, onCommit, nullptr);
  return SQLITE_OK;
}

// The real backend, with the stop points of a save in flight.
class StoppingBackend final : public OrderBackend {
 public:
  explicit StoppingBackend(OrderBackend& real) : real_(real) {}
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    const bool save = function == "upsert_order_if_version";
    const bool stopping = save &&
                          (g_stop.mode == "save-sent" || g_stop.mode == "save-answered" ||
                           g_stop.mode == "answered-commit" || g_stop.mode == "answer-lost") &&
                          ++g_stop.saves == g_stop.at;
    if (stopping && g_stop.mode == "save-sent") {
      // The request is started and the event loop given a moment to put it on the wire.
      auto pending = real_.rpc(std::move(function), std::move(params));
      co_await QCoro::sleepFor(std::chrono::milliseconds(3));
      stopHere();
      co_return co_await std::move(pending);
    }
    auto reply = co_await real_.rpc(std::move(function), std::move(params));
    // Stored, but the answer never reaches the station (a timeout): it goes on working.
    if (stopping && g_stop.mode == "answer-lost")
      co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "the answer was lost");
    if (stopping && g_stop.mode == "answered-commit") g_stop.answered = true;
    else if (stopping) stopHere();
    co_return reply;
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderBy) override {
    return real_.selectOne(std::move(table), std::move(columns), std::move(match), std::move(orderBy));
  }

 private:
  OrderBackend& real_;
};

const char* outcomeName(SaveOutcome o) {
  switch (o) {
    case SaveOutcome::synced: return "synced";
    case SaveOutcome::unchanged: return "unchanged";
    case SaveOutcome::savedLocally: return "savedLocally";
    case SaveOutcome::conflict: return "conflict";
    case SaveOutcome::rejected: return "rejected";
  }
  return "?";
}

std::string textOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

class Script {
 public:
  Script(const StationArgs& args, OrderSession& session, const Journal& journal)
      : args_(args), s_(session), kept_(session), journal_(journal), rng_(args.seed) {}

  QCoro::Task<int> run() {
    auto loaded = co_await s_.load();
    (void)journal_.append(Json{{"t", "ack"}, {"op", "load"}, {"online", bool(loaded)}});
    co_await recordKeptPayments();
    for (int i = 0; i < args_.ops; ++i) {
      n_ = i;
      co_await step();
    }
    co_return 0;
  }

 private:
  std::string prefix() const { return args_.station + "-" + std::to_string(args_.seed) + "-"; }

  bool owned(const std::string& id) const { return id.rfind(args_.station + "-", 0) == 0; }

  // Orders this station works on: not under conflict review (that is the review's).
  std::vector<std::string> workable() const {
    std::vector<std::string> out;
    for (const Json* o : s_.all()) {
      if (!o->is_object() || o->value("is_conflict", Json(false)) == Json(true)) continue;
      const std::string id = textOf(o->value("uuid", Json(nullptr)));
      if (args_.secondStation && !sharedOrder(id)) continue;
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    }
    return out;
  }

  std::vector<std::string> ownLines(const std::string& orderId, bool includeVoid = false) const {
    std::vector<std::string> out;
    const Json* o = s_.getById(orderId);
    if (!o || !o->contains("data") || !(*o)["data"].contains("details")) return out;
    for (const auto& line : (*o)["data"]["details"]) {
      if (!line.is_object()) continue;
      const std::string id = textOf(line.value("id", Json(nullptr)));
      if (!owned(id)) continue;
      if (!includeVoid && line.value("status", Json("")) == Json("VOID")) continue;
      out.push_back(id);
    }
    return out;
  }

  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng_)];
  }

  void begin(Json record) {
    record["t"] = "begin";
    (void)journal_.append(record);
    pending_ = std::move(record);
  }
  // Written once the call returned; the stop point "done" falls just before it.
  void ack(Json result) {
    if (g_stop.mode == "done" && ++g_stop.done == g_stop.at) stopHere();
    if (g_stop.mode == "pay-done" && pending_.value("op", "") == "pay" && ++g_stop.done == g_stop.at) stopHere();
    if (std::exchange(earlyAcked_, false)) return;
    Json record = pending_;
    for (auto it = result.begin(); it != result.end(); ++it) record[it.key()] = it.value();
    record["t"] = "ack";
    (void)journal_.append(record);
  }
  // The deliberate fault: the acknowledgement goes out before the work is on disk.
  void ackEarly() {
    earlyAcked_ = false;
    if (args_.mutate != "ack-early") return;
    Json record = pending_;
    record["t"] = "ack";
    (void)journal_.append(record);
    earlyAcked_ = true;
  }

  // A cashier's tender: the approved record is kept in the box first, then written to
  // its ticket, so a station killed in between records it at its next start.
  QCoro::Task<> tender(std::string orderId, std::string payId, int idx) {
    g_stop.inPay = true;
    // Built outside the co_await: string literals inside it trip the compiler.
    Json record{{"id", payId}, {"type", "CASH"}, {"status", "APPROVED"}, {"amount", "1.00"}};
    (void)co_await kept_.keep(orderId, idx, std::move(record));
    (void)co_await kept_.flush();
    g_stop.inPay = false;
  }

  // A card payment recorded as the store records a terminal's approval; the n-th one is
  // where this station stops.
  QCoro::Task<> cardTender(std::string orderId, std::string payId, int idx) {
    const bool stopsHere = ++cardPays_ == g_stop.at;
    const Journal& journal = journal_;
    // Once the terminal has approved, the card is charged: the payment is the station's
    // to record, whatever stops it afterwards.
    std::function<void()> approved = [&journal, stopsHere, orderId, payId] {
      (void)journal.append(Json{{"t", "ack"}, {"op", "pay"}, {"order", orderId}, {"pay", payId}, {"approved", true}});
      if (stopsHere) g_stop.approved = true;
    };
    co_await recordTerminalApproval(s_, std::move(orderId), std::move(payId), idx, std::move(approved));
  }

  // Kept records from before the restart go onto their tickets now; each one that did is
  // acknowledged then.
  QCoro::Task<> recordKeptPayments() {
    const Json kept = kept_.pending();
    if (kept.empty()) co_return;
    if (args_.mutate == "no-dedup") {
      // The deliberate fault: every kept record appended again without looking.
      for (const Json& entry : kept) {
        const std::string orderId = entry.value("order_id", "");
        if (!s_.getById(orderId)) continue;
        const Json payment = entry.value("payment", Json::object());
        co_await s_.editOrder(orderId, [&](Json& t) { t["data"]["pay"].push_back(payment); },
                              entry.value("idx", -1));
      }
      std::string none = "[]";
      (void)co_await s_.writeString(UnrecordedPayments::kBoxKey, std::move(none));
    } else {
      (void)co_await kept_.flush();
    }
    for (const Json& entry : kept) {
      const std::string orderId = entry.value("order_id", "");
      const auto ticket = s_.snapshot(orderId, entry.value("idx", -1));
      const std::string payId = entry["payment"].value("id", "");
      bool there = false;
      if (ticket && (*ticket)["data"].contains("pay"))
        for (const auto& p : (*ticket)["data"]["pay"]) there = there || p.value("id", "") == payId;
      if (there)
        (void)journal_.append(Json{{"t", "ack"}, {"op", "pay"}, {"order", orderId}, {"pay", payId}, {"kept", true}});
    }
  }

  QCoro::Task<> step() {
    const auto orders = workable();
    std::uniform_int_distribution<int> roll(0, 99);
    int r = roll(rng_);
    const bool mayCreate = !args_.secondStation && orders.size() < 8;
    if (orders.empty()) {
      if (mayCreate) r = 0;
      else {
        (void)co_await s_.fetchTodayAllOrders();
        co_return;
      }
    }
    try {
      if (r < 8 && mayCreate) {
        begin(Json{{"op", "create"}});
        Json order = co_await s_.createOrder(s_.storeId(), Json::object(), "dinein");
        ack(Json{{"order", order["uuid"]}});
        co_return;
      }
      const std::string orderId = pick(orders);
      const auto lines = ownLines(orderId);
      if (r < 35 || lines.empty()) {
        const std::string lineId = prefix() + "L" + std::to_string(n_);
        begin(Json{{"op", "line"}, {"order", orderId}, {"line", lineId}});
        ackEarly();
        co_await s_.editOrder(orderId, [&](Json& t) {
          t["data"]["details"].push_back(Json{{"id", lineId}, {"kind", "ITEM"}, {"status", "PENDING"},
                                              {"name", lineId}, {"unit_price", "4.00"}, {"count", "1"},
                                              {"tax", "0.00"}, {"subs", Json::array()}});
        });
        ack(Json::object());
      } else if (r < 47) {
        const std::string lineId = pick(lines);
        const Json& line = s_.getDetail(orderId, lineId);
        const std::int64_t change = lineCount(line) > 1 && roll(rng_) < 40 ? -1 : 1;
        begin(Json{{"op", "qty"}, {"order", orderId}, {"line", lineId}, {"from", lineCount(line)}});
        (void)co_await s_.changeDetailQty(orderId, -1, lineId, change);
        ack(Json{{"qty", lineCount(s_.getDetail(orderId, lineId))}});
      } else if (r < 55) {
        const std::string lineId = pick(lines);
        begin(Json{{"op", "void"}, {"order", orderId}, {"line", lineId}});
        co_await s_.editOrder(orderId, [&](Json& t) {
          if (Json* l = findDetailInTicket(t, lineId)) (*l)["status"] = "VOID";
        });
        ack(Json::object());
      } else if (r < 67) {
        const std::string payId = prefix() + "P" + std::to_string(n_);
        const int idx = s_.hasSplits(orderId) && roll(rng_) < 50 ? 0 : -1;
        begin(Json{{"op", "pay"}, {"order", orderId}, {"pay", payId}, {"idx", idx}});
        ackEarly();
        if (args_.stopMode == "approved-edit")
          co_await cardTender(orderId, payId, idx);
        else
          co_await tender(orderId, payId, idx);
        ack(Json::object());
      } else if (r < 71) {
        begin(Json{{"op", "split"}, {"order", orderId}});
        const int n = co_await s_.addSplits(orderId, 1);
        ack(Json{{"splits", n}});
      } else if (r < 76) {
        const std::string lineId = pick(lines);
        const std::string till = "2099-01-01T00:00:" + std::to_string(10 + n_ % 50);
        begin(Json{{"op", "hold"}, {"order", orderId}, {"line", lineId}, {"till", till}});
        co_await s_.editOrder(orderId, [&](Json& t) {
          if (Json* l = findDetailInTicket(t, lineId)) (*l)["hold_till"] = till;
        });
        ack(Json::object());
      } else if (r < 82) {
        begin(Json{{"op", "seq"}, {"order", orderId}});
        auto seq = co_await s_.ensureDailySeq(orderId);
        ack(Json{{"seq", seq ? Json(*seq) : Json(nullptr)}});
      } else if (r < 94) {
        begin(Json{{"op", "save"}, {"order", orderId}});
        auto saved = co_await s_.upsertOrderRemote(orderId);
        const bool real = saved.outcome() == SaveOutcome::conflict && saved->realConflict;
        ack(Json{{"outcome", outcomeName(saved.outcome())}, {"real", real}});
      } else {
        begin(Json{{"op", "push"}});
        const int pushed = co_await s_.pushDirtyOrders();
        ack(Json{{"pushed", pushed}});
      }
    } catch (const std::exception& e) {
      g_stop.inPay = false;
      // The call failed as a whole (a backend error while numbering, a refused order);
      // nothing is claimed for it.
      ack(Json{{"error", e.what()}});
    }
  }

  const StationArgs& args_;
  OrderSession& s_;
  UnrecordedPayments kept_;
  const Journal& journal_;
  std::mt19937 rng_;
  Json pending_;
  int n_ = 0;
  int cardPays_ = 0;
  bool earlyAcked_ = false;
};

}  // namespace

std::unique_ptr<supabase::SupabaseClient> stationClient(const QString& url, const QString& anonKey,
                                                        const QString& authDir) {
  supabase::SupabaseOptions options;
  options.url = url;
  options.anonKey = anonKey;
  options.sessionStore = std::make_shared<supabase::FileSessionStore>(authDir);
  // A gateway that went away mid-request answers nothing: the save is kept locally soon.
  options.requestTimeout = std::chrono::milliseconds(5000);
  auto client = std::make_unique<supabase::SupabaseClient>(options);
  QCoro::waitFor(client->auth().initialize());
  return client;
}

int runStation(const StationArgs& args) {
  g_stop.mode = args.stopMode;
  g_stop.at = args.stopAt;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(installCommitHook));

  auto box = LocalBox::openFile(args.box, QString::fromStdString(args.station));
  if (!box || !box->isOpen()) return 3;
  auto client = stationClient(args.url, args.anonKey, args.authDir);
  auto real = makeSupabaseOrderBackend(*client);
  StoppingBackend backend(*real);
  const std::string station = args.station;
  OrderSession::Deps deps{backend, [](const std::string&) { return Json(nullptr); }, [station] { return station; },
                          nullptr, nullptr, {}, {}};
  OrderSession session(box, args.storeId, std::move(deps));
  Journal journal(args.journal.toStdString());
  Script script(args, session, journal);
  return QCoro::waitFor(script.run());
}

}  // namespace kestrio::chaos
