/*
 * Runs rounds in which two station processes work on one store while they are killed and the
 * gateway restarts or goes away, then compares three records: each station's journal of
 * acknowledged operations, its box on disk and the backend's rows. A round checks the boxes as the
 * kill left them, settles the operation left open, pushes the dirty orders and checks boxes and
 * backend again. Boxes, journals and the store carry over from round to round, so the checks also
 * cover earlier rounds' edits. Some rounds are handed instead to the pay-push and kiosk code, on
 * separate stores.
 */
#include "tests/chaos/driver.h"

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "app/domain/orders/line_edits.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_setup.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "backend/harness/backend_harness.h"
#include "tests/chaos/journal.h"
#include "tests/chaos/kiosk_send_round.h"
#include "tests/chaos/pay_push_round.h"
#include "tests/chaos/station.h"
#include "tests/chaos/terminal_tender.h"

// Handed to posix_spawn so that a station inherits the driver's environment.
extern char** environ;

namespace kestrio::chaos {
namespace {

using backend::BackendHarness;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
// Strings come back without quotes and other values as their JSON text, so an id stored as 12
// matches one stored as "12".
std::string driverTextOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

struct StationDir {
  std::string name;
  bool creates = false;  // the first station opens the orders, the second only edits them
  // The box and the journal lie inside dir, which readBox scans for files set aside as damaged.
  // The auth folder and the log lie beside it, under the same temporary root.
  QString dir, box, journal, auth, log;
};

struct Figures {
  int rounds = 0, kills = 0, gatewayRestarts = 0, edits = 0, lost = 0, duplicated = 0, other = 0;
};

// ---- what a station acknowledged ---------------------------------------------------

struct LineFact {
  std::string order;
  // The quantity expected of a line until a "qty" record says otherwise, since apply builds the
  // fact from the order alone.
  std::int64_t qty = 1;
  bool voided = false;
  std::string hold;
};

// What one station's journal adds up to when replayed from the start. It is rebuilt from the file
// each time and spans all the rounds so far, not just the last one.
struct Model {
  std::set<std::string> orders;
  std::map<std::string, LineFact> lines;
  std::map<std::string, std::string> pays;  // payment id -> order
  std::map<std::string, std::int64_t> seqs;
  std::map<std::string, int> syncedSaves;
  std::set<std::string> conflicted;  // any conflict seen: the backend copy may have replaced the local one
  std::set<std::string> realConflicts;
  std::optional<Json> pending;  // the one operation a kill left without acknowledgement
  int edits = 0;
};

// A "save" is not in the set: it records how a push ended and changes nothing in an order.
bool isEdit(const std::string& op) {
  static const std::set<std::string> edits{"create", "line", "qty", "void", "pay", "split", "hold", "seq"};
  return edits.contains(op);
}

// Records are applied in journal order, so a later quantity or hold replaces an earlier one. The
// "line" record has to come before the others for its line, because it alone ties the line to an
// order.
void apply(Model& m, const Json& r) {
  if (r.contains("error")) return;  // the call failed: nothing was claimed
  const std::string op = r.value("op", "");
  const std::string order = r.value("order", "");
  if (isEdit(op)) ++m.edits;
  if (op == "create") m.orders.insert(order);
  if (op == "line") m.lines[r.value("line", "")] = LineFact{order};
  if (op == "qty" && r.contains("qty")) m.lines[r.value("line", "")].qty = r["qty"].get<std::int64_t>();
  if (op == "void") m.lines[r.value("line", "")].voided = true;
  if (op == "hold") m.lines[r.value("line", "")].hold = r.value("till", "");
  if (op == "pay") m.pays[r.value("pay", "")] = order;
  if (op == "seq" && r.contains("seq") && r["seq"].is_number()) m.seqs[order] = r["seq"].get<std::int64_t>();
  if (op == "save") {
    const std::string outcome = r.value("outcome", "");
    // A count, not a flag: checkBackend adds the counts of the stations up and takes the sum as
    // the least version the order may have there.
    if (outcome == "synced") ++m.syncedSaves[order];
    if (outcome == "conflict") m.conflicted.insert(order);
    if (r.value("real", false)) m.realConflicts.insert(order);
  }
}

Model readModel(const Journal& journal) {
  Model m;
  for (const Json& r : journal.read()) {
    const std::string t = r.value("t", "");
    // A "begin" stays pending until a record closes it. With begin line, ack line, begin qty in
    // the file, the line becomes a fact and the qty is left pending. An "ack" with an error closes
    // the operation too, but apply takes no fact from it.
    if (t == "begin") m.pending = r;
    if (t == "ack" || t == "resolved") {
      apply(m, r);
      m.pending.reset();
    }
    if (t == "dropped") m.pending.reset();
  }
  return m;
}

// ---- reading a box --------------------------------------------------------------------

struct BoxView {
  std::map<std::string, Json> orders;  // dirty copy over synced copy
  std::map<std::string, Json> synced;
  bool damaged = false;
  std::string damage;
};

// Builds the view of the orders that the checks compare with the journal. It opens the box file
// itself, so it is called once the station processes are gone. A box that does not open comes back
// marked as damaged and without orders.
BoxView readBox(const StationDir& st) {
  BoxView v;
  for (const QString& f : QDir(st.dir).entryList(QDir::Files))
    if (f.contains(QLatin1String(".damaged."))) {
      v.damaged = true;
      v.damage = "box file set aside as damaged: " + f.toStdString();
    }
  auto box = LocalBox::openFile(st.box, QString::fromStdString(st.name));
  if (!box || !box->isOpen()) {
    v.damaged = true;
    v.damage = "box did not open";
    return v;
  }
  for (const auto& key : box->keys())
    if (key.find(".damaged.") != std::string::npos) {
      v.damaged = true;
      v.damage = "box value set aside as damaged: " + key;
    }
  auto list = [&](const char* key, std::map<std::string, Json>& into) {
    auto value = box->get(key);
    if (!value || !value->is_array()) return;
    for (const auto& entry : *value) {
      // An entry may be an order or a string holding one. Parsing runs without exceptions, so bad
      // text gives a value that is not an object and is skipped below.
      Json order = Json::parse(entry.is_string() ? entry.get<std::string>() : entry.dump(), nullptr, false);
      if (!order.is_object()) continue;
      const std::string id = driverTextOf(order.value("uuid", Json(nullptr)));
      into[id] = std::move(order);
    }
  };
  // A row per order ("synced/<uuid>", "dirty/<uuid>"), or a box of the older shape with
  // each list one value.
  auto rows = [&](const char* list, std::map<std::string, Json>& into) {
    box->forEachWithPrefix(std::string(list) + "/", [&](const std::string&, const Json& order) {
      if (order.is_object()) into[driverTextOf(order.value("uuid", Json(nullptr)))] = order;
    });
  };
  list("synced", v.synced);
  // Read after the list shape, so a row wins where both shapes hold the same order.
  rows("synced", v.synced);
  v.orders = v.synced;
  std::map<std::string, Json> dirty;
  list("dirty", dirty);
  rows("dirty", dirty);
  // The dirty copy has to go on last: it holds edits not yet pushed, and under the synced copy
  // those edits would look lost.
  for (auto& [id, o] : dirty) v.orders[id] = std::move(o);
  return v;
}

// Visits the order itself and then its direct splits. Splits inside a split are not visited.
void forTickets(const Json& order, const std::function<void(const Json&)>& fn) {
  if (!order.is_object()) return;
  fn(order);
  if (order.contains("splits") && order["splits"].is_array())
    for (const auto& s : order["splits"]) fn(s);
}

// The entries of one list ("details", "pay") with that id across the order's tickets.
std::vector<const Json*> entries(const Json& order, const char* list, const std::string& id) {
  // The pointers lead into the order passed in, which must outlive them unchanged. More than one
  // result means that the id occurs twice, which is how the callers find duplicated payments.
  std::vector<const Json*> out;
  forTickets(order, [&](const Json& t) {
    if (!t.is_object() || !t.contains("data") || !t["data"].is_object()) return;
    auto it = t["data"].find(list);
    if (it == t["data"].end() || !it->is_array()) return;
    for (const auto& e : *it)
      if (e.is_object() && driverTextOf(e.value("id", Json(nullptr))) == id) out.push_back(&e);
  });
  return out;
}

// The other version of an order, kept inside it after a conflict, or null. The checks count a line
// or payment found just there as kept, not as lost.
const Json* conflictCopy(const Json& order) {
  auto it = order.find("conflict");
  return it != order.end() && it->is_object() ? &*it : nullptr;
}

// ---- the checks ------------------------------------------------------------------------

class Checker {
 public:
  Checker(Figures& figures, unsigned seed) : f_(figures), seed_(seed) {}
  void lost(const std::string& what) { report("LOST", what), ++f_.lost; }
  void duplicated(const std::string& what) { report("DUPLICATED", what), ++f_.duplicated; }
  // Counted apart from losses and duplicates. The closing summary does not print this count, but
  // the message goes to stderr and the round fails.
  void wrong(const std::string& what) { report("WRONG", what), ++f_.other; }
  bool failed() const { return failed_; }
  // Keeps the pointer, not the text, so the name must outlive the Checker; the callers pass
  // literals.
  void phase(const char* name) { phase_ = name; }

 private:
  void report(const char* kind, const std::string& what) {
    std::fprintf(stderr, "round seed %u, %s: %s %s\n", seed_, phase_, kind, what.c_str());
    failed_ = true;
  }
  // Shared by the rounds of a run, so the counts add up, while failed_ starts anew with each
  // round's Checker.
  Figures& f_;
  unsigned seed_;
  bool failed_ = false;
  const char* phase_ = "";
};

// Every acknowledged edit of the station is in its box after the restart.
void checkBox(const StationDir& st, const Model& m, const BoxView& box, Checker& c, bool exact) {
  if (box.damaged) c.wrong(st.name + ": " + box.damage);
  // The operation that was begun but not acknowledged. The box may show it done or not done, so
  // the checks below make allowance for it.
  const std::string pendingOp = m.pending ? m.pending->value("op", "") : "";
  const std::string pendingLine = m.pending ? m.pending->value("line", "") : "";
  for (const auto& id : m.orders)
    if (!box.orders.contains(id)) c.lost(st.name + ": order " + id + " not in the box");
  // Null when the box has no such order, which the callers must test before use.
  auto orderOf = [&](const std::string& id) -> const Json* {
    auto it = box.orders.find(id);
    return it == box.orders.end() ? nullptr : &it->second;
  };
  for (const auto& [lineId, fact] : m.lines) {
    const Json* order = orderOf(fact.order);
    if (!order) {
      c.lost(st.name + ": line " + lineId + " (its order " + fact.order + " is not in the box)");
      continue;
    }
    auto found = entries(*order, "details", lineId);
    const Json* kept = conflictCopy(*order);
    // A line counts as lost when it is in neither the order's tickets nor the kept conflict copy.
    // One found only in the kept copy passes here and has its values left alone below.
    if (found.empty() && !(kept && !entries(*kept, "details", lineId).empty())) {
      c.lost(st.name + ": line " + lineId + " of order " + fact.order);
      continue;
    }
    // Exact values only where no other copy can have replaced the station's own.
    // An order only this station edits has no other copy: a conflict on it is the
    // station's own earlier write, which must not replace a later edit.
    if (!exact || found.empty() || sharedOrder(fact.order)) continue;
    const Json& line = *found.front();
    // If a station acknowledged quantity 3 and was killed while setting 5, the box may hold
    // either, so the quantity of that line is not compared until resolvePending has settled it.
    const bool inDoubt = pendingLine == lineId;
    if (lineCount(line) != fact.qty && !(inDoubt && pendingOp == "qty"))
      c.lost(st.name + ": quantity " + std::to_string(fact.qty) + " of line " + lineId + " (box has " +
             std::to_string(lineCount(line)) + ")");
    // Has no allowance for a pending operation: once acknowledged, a void must stand whatever was
    // under way. Comparing as Json also lets a null status simply differ instead of throwing.
    if (fact.voided && line.value("status", Json("")) != Json("VOID")) c.lost(st.name + ": void of line " + lineId);
    // A hold acknowledged with an empty till leaves fact.hold empty and is not checked.
    if (!fact.hold.empty() && line.value("hold_till", Json("")) != Json(fact.hold) && !(inDoubt && pendingOp == "hold"))
      c.lost(st.name + ": hold of line " + lineId);
  }
  for (const auto& [payId, orderId] : m.pays) {
    const Json* order = orderOf(orderId);
    if (!order) {
      c.lost(st.name + ": payment " + payId + " (its order is not in the box)");
      continue;
    }
    const auto n = entries(*order, "pay", payId).size();
    const Json* kept = conflictCopy(*order);
    const auto inKept = kept ? entries(*kept, "pay", payId).size() : 0;
    // The two copies are counted apart, because they are versions of the same order: one entry in
    // each is one payment, two in the same copy are a duplicate.
    if (n > 1 || inKept > 1) c.duplicated(st.name + ": payment " + payId + " of order " + orderId);
    if (n == 0 && inKept == 0) c.lost(st.name + ": payment " + payId + " of order " + orderId);
  }
  // A payment cut short by the kill may be present or absent, so its absence is no loss. Even so
  // it must not be there twice.
  if (m.pending && pendingOp == "pay")
    if (const Json* order = orderOf(m.pending->value("order", "")))
      if (entries(*order, "pay", m.pending->value("pay", "")).size() > 1)
        c.duplicated(st.name + ": payment " + m.pending->value("pay", ""));
  // Daily numbers follow the rule for quantities: they are compared before the push, and just for
  // orders that no other station edits.
  if (exact)
    for (const auto& [orderId, seq] : m.seqs) {
      const Json* order = orderOf(orderId);
      if (!order || sharedOrder(orderId)) continue;
      if (order->value("daily_seq", Json(nullptr)) != Json(seq))
        c.lost(st.name + ": daily number " + std::to_string(seq) + " of order " + orderId);
    }
  // Runs in both passes, so a real conflict must keep its flag and its other copy through the push
  // as well.
  for (const auto& orderId : m.realConflicts) {
    const Json* order = orderOf(orderId);
    if (order && (order->value("is_conflict", Json(false)) != Json(true) || !conflictCopy(*order)))
      c.lost(st.name + ": the conflict of order " + orderId + " is no longer kept for review");
  }
  // A daily number must be unique within its day, so the key is the pair of day and number: 7 on
  // two different days is allowed, 7 twice on one day is not.
  std::map<std::pair<std::string, std::int64_t>, std::string> numbers;
  for (const auto& [id, order] : box.orders) {
    const Json& seq = order.value("daily_seq", Json(nullptr));
    if (!seq.is_number() || seq.get<double>() <= 0) continue;  // not numbered yet
    auto key = std::make_pair(driverTextOf(order.value("y_m_d", Json(""))), seq.get<std::int64_t>());
    // emplace leaves an existing entry alone, so on a clash "it" still names the order that took
    // the number first.
    if (auto [it, fresh] = numbers.emplace(key, id); !fresh)
      c.duplicated(st.name + ": daily number " + std::to_string(key.second) + " on orders " + it->second + " and " + id);
  }
}

// Settles the one operation a kill left open: the box tells whether it took effect.
void resolvePending(const StationDir& st, const Model& m, const BoxView& box) {
  // Appends its findings to the station's own journal, so the next readModel treats them as facts
  // and later checks require them. The process that wrote the journal must have ended by then.
  Journal journal(st.journal.toStdString());
  // An order in the creating station's box that the journal does not know came from a create cut
  // short before its acknowledgement. The other station is left out, since its box may hold orders
  // it did not create.
  for (const auto& [id, order] : box.orders)
    if (st.creates && !m.orders.contains(id))
      (void)journal.append(Json{{"t", "resolved"}, {"op", "create"}, {"order", id}});
  if (!m.pending) return;
  Json r = *m.pending;
  const std::string op = r.value("op", "");
  auto it = box.orders.find(r.value("order", ""));
  const Json* order = it == box.orders.end() ? nullptr : &it->second;
  bool took = false;
  if (order && (op == "line" || op == "qty" || op == "void" || op == "hold")) {
    auto found = entries(*order, "details", r.value("line", ""));
    if (!found.empty()) {
      const Json& line = *found.front();
      // For a quantity, finding the line is enough, because the box's own value is adopted as the
      // fact: with 3 acknowledged, 5 begun and 3 in the box, the record is written with 3. A void
      // or hold counts as done only if the line shows it.
      took = op == "line" || op == "qty" || (op == "void" && line.value("status", Json("")) == Json("VOID")) ||
             (op == "hold" && line.value("hold_till", Json("")) == r.value("till", Json("")));
      if (op == "qty") r["qty"] = lineCount(line);
    }
  }
  if (order && op == "pay") took = !entries(*order, "pay", r.value("pay", "")).empty();
  if (order && op == "seq" && order->value("daily_seq", Json(nullptr)).is_number()) {
    took = true;
    // Adopts the number the box holds, as is done for a quantity; the later checks then expect
    // exactly that number.
    r["seq"] = (*order)["daily_seq"];
  }
  // Closes the begun create as "dropped", so that apply does not take the order in, or count the
  // edit, a second time.
  if (op == "create") took = false;  // the order itself was taken in above
  r["t"] = took ? "resolved" : "dropped";
  (void)journal.append(r);
}

// ---- processes --------------------------------------------------------------------------

pid_t spawnStation(const QString& self, const StationArgs& a, const QString& log) {
  // Builds the command line of this same program in its station mode. argv owns the text that the
  // raw pointers below lead to, so it has to live until posix_spawn returns.
  std::vector<std::string> argv{self.toStdString(), "--station",  a.station,
                                "--box",            a.box.toStdString(),
                                "--journal",        a.journal.toStdString(),
                                "--auth",           a.authDir.toStdString(),
                                "--url",            a.url.toStdString(),
                                "--anon-key",       a.anonKey.toStdString(),
                                "--store",          a.storeId,
                                "--seed",           std::to_string(a.seed),
                                "--ops",            std::to_string(a.ops),
                                "--stop",           a.stopMode,
                                "--stop-at",        std::to_string(a.stopAt),
                                "--mutate",         a.mutate};
  if (a.secondStation) argv.push_back("--second");
  if (a.kiosk) argv.push_back("--kiosk");
  if (a.kioskScreen) {
    argv.push_back("--kiosk-screen");
    argv.push_back("--printer-port");
    argv.push_back(std::to_string(a.printerPort));
  }
  // Filled after the last push_back to argv: a vector that grows moves its strings, and pointers
  // taken earlier would dangle. The array must end with a null pointer.
  std::vector<char*> raw;
  for (auto& s : argv) raw.push_back(s.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string logPath = log.toStdString();
  // Opened for appending, so one log collects a station's output over the rounds. Descriptor 1 has
  // to be opened before the next action copies it to 2, or stderr would keep its old target.
  posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, raw[0], &files, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  // posix_spawn returns an error number rather than -1. The -1 given here must not reach waitpid
  // or kill, where it stands for any child or for every process; runDriver marks such a child as
  // not alive.
  return rc == 0 ? pid : -1;
}

// A station signed in by e-mail code, its session kept in the station's owner-only folder.
QString signIn(const StationDir& st, QString& error) {
  auto client = stationClient(events_test::harness().url(), events_test::harness().anonKey(), st.auth);
  // A random address for each call, so latestCode cannot pick up a code sent to an earlier
  // sign-in.
  const QString email = QStringLiteral("chaos-%1-%2@example.com")
                            .arg(QString::fromStdString(st.name), QUuid::createUuid().toString(QUuid::Id128).left(10));
  if (!QCoro::waitFor(client->auth().signInWithOtpEmail(email)).ok()) {
    error = "the code for " + email + " was not sent";
    return {};
  }
  // Must follow the send, as the code is read from the harness. Later clients are built on the
  // same auth folder and do not sign in again.
  auto session =
      QCoro::waitFor(client->auth().verifyOtp("email", email, events_test::harness().latestCode(email)));
  if (!session.ok()) {
    error = "the code for " + email + " was not accepted";
    return {};
  }
  return session->userId();
}

// The station opened in the driver with the gateway up: its dirty orders pushed.
bool settle(const StationDir& st, const std::string& storeId) {
  // Client and backend are declared ahead of the session that works through them, so they are
  // destroyed after it. The station's process must be gone, because its box is opened here.
  auto client = stationClient(events_test::harness().url(), events_test::harness().anonKey(), st.auth);
  auto backend = makeSupabaseOrderBackend(*client);
  auto box = LocalBox::openFile(st.box, QString::fromStdString(st.name));
  const std::string name = st.name;
  OrderSession::Deps deps{*backend, [](const std::string&) { return Json(nullptr); }, [name] { return name; },
                          nullptr, nullptr, {}, {}};
  OrderSession session(box, storeId, std::move(deps));
  (void)awaitTask(session.load());
  // One push may leave orders dirty, so up to five are tried, stopping as soon as none is left.
  // What remains after that makes the result false and fails the round.
  for (int i = 0; i < 5 && session.dirtyCount() > 0; ++i) (void)awaitTask(session.pushDirtyOrders());
  return session.dirtyCount() == 0;
}

// The station's store opened again after its stop: its kept payments are flushed the way
// the store's recorder flushes them at the opening.
void reopenAndFlushKept(const StationDir& st, const std::string& storeId) {
  // Built like the session in settle, but flushes the kept payments and makes no call to push the
  // dirty orders. It runs ahead of the first check of the round, so that check already expects the
  // payments on their tickets.
  auto client = stationClient(events_test::harness().url(), events_test::harness().anonKey(), st.auth);
  auto backend = makeSupabaseOrderBackend(*client);
  auto box = LocalBox::openFile(st.box, QString::fromStdString(st.name));
  const std::string name = st.name;
  OrderSession::Deps deps{*backend, [](const std::string&) { return Json(nullptr); }, [name] { return name; },
                          nullptr, nullptr, {}, {}};
  OrderSession session(box, storeId, std::move(deps));
  (void)awaitTask(session.load());
  (void)awaitTask(flushKeptPayments(session));
}

// Compares the backend's rows with the models and boxes read after the push. The three vectors run
// in parallel: index i is the same station in each of them. Earlier rounds' orders are in the
// store too and are checked again.
void checkBackend(const std::string& storeId, const std::vector<StationDir>& stations,
                  const std::vector<Model>& models, const std::vector<BoxView>& boxes, Checker& c) {
  auto& h = events_test::harness();
  const QString store = QString::fromStdString(storeId);
  const Json rows = h.query(
      "SELECT id, version, daily_seq, y_m_d, data FROM app_public.order_tb WHERE store_id = $1::uuid", {store});
  // Counts the recorded inserts and updates of each order, a tally that does not depend on the
  // version column it is compared with.
  const Json saves = h.query(
      "SELECT entity_id, count(*)::int AS n FROM app_public.store_events WHERE store_id = $1::uuid AND "
      "entity_type = 'order_state' AND event_type IN ('insert', 'update') GROUP BY entity_id",
      {store});
  if (!rows.is_array() || !saves.is_array()) {
    c.wrong("backend query failed: " + rows.dump() + saves.dump());
    return;
  }
  std::map<std::string, int> accepted;
  for (const auto& s : saves) accepted[s.value("entity_id", "")] = s.value("n", 0);
  // Points into rows, which must stay alive and unchanged to the end of the function.
  std::map<std::string, const Json*> byId;
  std::map<std::pair<std::string, std::int64_t>, std::string> numbers;
  for (const auto& row : rows) {
    const std::string id = row.value("id", "");
    byId[id] = &row;
    const auto version = row.value("version", 0);
    // One insert and two updates must give version 3. An order without events counts as 0 here,
    // because the map creates the missing entry.
    if (version != accepted[id])
      c.wrong("order " + id + " has version " + std::to_string(version) + " after " + std::to_string(accepted[id]) +
              " accepted saves");
    // The data column holds the whole order, which carries a version of its own that must agree
    // with the row's.
    if (row["data"].value("version", Json(nullptr)) != Json(version)) c.wrong("order " + id + " data.version differs");
    int acked = 0;
    for (const auto& m : models)
      if (auto it = m.syncedSaves.find(id); it != m.syncedSaves.end()) acked += it->second;
    // A lower bound, since a save can be accepted while its answer is lost to a kill. With 2
    // synced saves journaled by one station and 1 by the other, the version must be at least 3.
    if (version < acked)
      c.lost("order " + id + " has version " + std::to_string(version) + " after " + std::to_string(acked) +
             " acknowledged saves");
    bool known = false;
    for (const auto& b : boxes) known = known || b.orders.contains(id);
    // Both stations have pushed by now, so a row that neither box knows is taken for an extra copy
    // of an order.
    if (!known) c.duplicated("order " + id + " on the backend is held by no station");
    if (row["daily_seq"].is_number() && row["daily_seq"].get<double>() > 0) {
      auto key = std::make_pair(row.value("y_m_d", ""), row["daily_seq"].get<std::int64_t>());
      if (auto [it, fresh] = numbers.emplace(key, id); !fresh)
        c.duplicated("daily number " + std::to_string(key.second) + " on orders " + it->second + " and " + id);
    }
  }
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Model& m = models[i];
    for (const auto& id : m.orders)
      if (!byId.contains(id)) c.lost(stations[i].name + ": order " + id + " not on the backend after the push");
    // After a conflict an entry may survive only in the copy kept in some station's box. Such an
    // entry is still there for review, so it does not count as lost.
    auto keptBySomeone = [&](const std::string& orderId, const char* list, const std::string& entryId) {
      for (const auto& b : boxes) {
        auto it = b.orders.find(orderId);
        if (it == b.orders.end()) continue;
        if (const Json* kept = conflictCopy(it->second); kept && !entries(*kept, list, entryId).empty()) return true;
      }
      return false;
    };
    for (const auto& [payId, orderId] : m.pays) {
      auto it = byId.find(orderId);
      // Passes the data column, not the row, because entries expects an order with its tickets.
      const auto n = it == byId.end() ? 0 : entries((*it->second)["data"], "pay", payId).size();
      if (n > 1) c.duplicated(stations[i].name + ": payment " + payId + " on the backend");
      if (n == 0 && !keptBySomeone(orderId, "pay", payId))
        c.lost(stations[i].name + ": payment " + payId + " of order " + orderId + " on the backend");
    }
    for (const auto& [lineId, fact] : m.lines) {
      auto it = byId.find(fact.order);
      const bool there = it != byId.end() && !entries((*it->second)["data"], "details", lineId).empty();
      if (!there && !keptBySomeone(fact.order, "details", lineId))
        c.lost(stations[i].name + ": line " + lineId + " of order " + fact.order + " on the backend");
    }
  }
}

// The background push against a payment being recorded, on a store of its own so the
// other rounds' checks see none of its orders. False when the round found a fault.
bool runPayPush(const StationDir& st, const events_test::Member& member, QTemporaryDir& root, unsigned seed,
                Figures& f) {
  // Created by the first such round and reused by later ones. If creation fails it stays empty, so
  // the next round tries again.
  static QString store;
  QString error;
  if (store.isEmpty()) store = events_test::tryCreateStore({&member}, error);
  Checker c(f, seed);
  c.phase("pay-push");
  if (store.isEmpty()) {
    c.wrong("pay-push store not created: " + error.toStdString());
    return false;
  }
  PayPushRoundArgs a;
  a.url = events_test::harness().url();
  a.anonKey = events_test::harness().anonKey();
  a.authDir = st.auth;
  a.storeId = store.toStdString();
  // Named after the seed, so rounds with different seeds share the store but not a box file.
  a.box = root.filePath(QStringLiteral("pay-push-%1.sqlite").arg(seed));
  a.seed = seed;
  const PayPushRoundResult r = runPayPushRound(a);
  for (const auto& what : r.lost) c.lost(what);
  for (const auto& what : r.duplicated) c.duplicated(what);
  for (const auto& what : r.wrong) c.wrong(what);
  ++f.rounds;
  if (c.failed()) std::fprintf(stderr, "failing pay-push round seed %u\n", seed);
  return !c.failed();
}

// A kiosk station killed between a card approval and the kitchen send, on a store of its
// own. False when the round found a fault.
bool runKioskSend(const StationDir& st, const events_test::Member& member, QTemporaryDir& root, unsigned seed,
                  const QString& self, Figures& f, bool screen) {
  // Shared by the kiosk-send and kiosk-screen rounds, and separate from the store in runPayPush.
  static QString store;
  QString error;
  if (store.isEmpty()) store = events_test::tryCreateStore({&member}, error);
  Checker c(f, seed);
  c.phase(screen ? "kiosk-screen" : "kiosk-send");
  if (store.isEmpty()) {
    c.wrong("kiosk store not created: " + error.toStdString());
    return false;
  }
  KioskSendRoundArgs a;
  a.url = events_test::harness().url();
  a.anonKey = events_test::harness().anonKey();
  a.authDir = st.auth;
  a.storeId = store.toStdString();
  // Seed 7 gives "kiosk-7" or "kiosk-screen-7", so the two kinds of round do not meet in one
  // folder.
  a.dir = root.filePath(QStringLiteral("kiosk-%1%2").arg(screen ? "screen-" : "").arg(seed));
  a.seed = seed;
  a.screen = screen;
  a.spawn = [&self](const StationArgs& s, const QString& log) { return spawnStation(self, s, log); };
  const KioskSendRoundResult r = runKioskSendRound(a);
  for (const auto& what : r.lost) c.lost(what);
  for (const auto& what : r.duplicated) c.duplicated(what);
  for (const auto& what : r.wrong) c.wrong(what);
  ++f.rounds;
  // The round itself reports whether its station was killed, so a round without a kill does not
  // raise the figure.
  if (r.killed) ++f.kills;
  if (c.failed()) std::fprintf(stderr, "failing %s round seed %u\n", screen ? "kiosk-screen" : "kiosk-send", seed);
  return !c.failed();
}

}  // namespace

// Returns 2 when the backend, a sign-in, the store or the gateway cannot be brought up, 1 when
// some round failed and 0 otherwise. Setup happens once; the rounds then run one after another on
// the same folders and store.
int runDriver(const DriverArgs& args, const QString& self) {
  auto& h = events_test::harness();
  if (!h.ok()) {
    std::fprintf(stderr, "backend did not start: %s\n", h.error().toUtf8().constData());
    return 2;
  }
  QTemporaryDir root;
  std::vector<StationDir> stations;
  std::vector<events_test::Member> members;
  for (const char* name : {"a", "b"}) {
    StationDir st;
    st.name = name;
    // True for the first station alone, because the vector is still empty then.
    st.creates = stations.empty();
    st.dir = root.filePath(name);
    QDir().mkpath(st.dir);
    st.box = st.dir + "/orders.sqlite";
    st.journal = st.dir + "/journal";
    st.auth = root.filePath(QString::fromLatin1(name) + "-auth");
    st.log = root.filePath(QString::fromLatin1(name) + ".log");
    QString error;
    events_test::Member member;
    member.userId = signIn(st, error);
    if (member.userId.isEmpty()) {
      std::fprintf(stderr, "sign-in failed: %s\n", error.toUtf8().constData());
      return 2;
    }
    members.push_back(std::move(member));
    stations.push_back(st);
  }
  QString error;
  const std::string storeId = events_test::tryCreateStore({&members[0], &members[1]}, error).toStdString();
  if (storeId.empty()) {
    std::fprintf(stderr, "store not created: %s\n", error.toUtf8().constData());
    return 2;
  }

  std::vector<std::string> modes = args.stopModes;
  // Modes are drawn evenly from the list, so listing "time" twice gives it 2 chances in 14.
  if (modes.empty())
    modes = {"time", "time", "commit", "done", "save-sent", "save-answered", "pay-done", "pay-commit",
             "answered-commit", "answer-lost", "approved-edit", "none", "pay-push", "kiosk-send"};
  Figures f;
  const qint64 start = nowMs();
  bool failed = false;
  // A fault put in on purpose can fail a round in other ways first; such a run goes on
  // through every round, so the fault it is there to show is reached.
  for (int round = 0; !failed || !args.mutate.empty(); ++round) {
    // A positive round count takes precedence over the time limit. The limit is tested between
    // rounds, so a round that has started is finished even when it runs over.
    if (args.rounds > 0 ? round >= args.rounds : nowMs() - start > args.seconds * 1000LL) break;
    const unsigned seed = args.seed + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    // Each call advances the generator, so adding, removing or moving a draw changes what a given
    // seed does from that point on.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The draw is made only if the mode is in the list. With the 14 default modes it hits once in
    // 14 rounds; when the mode is the sole entry, the draw is from 0 to 0 and always hits.
    if (std::find(modes.begin(), modes.end(), "pay-push") != modes.end() &&
        uniform(0, static_cast<int>(modes.size()) - 1) == 0) {
      if (!runPayPush(stations[0], members[0], root, seed, f)) failed = true;
      continue;
    }
    if (std::find(modes.begin(), modes.end(), "kiosk-send") != modes.end() &&
        uniform(0, static_cast<int>(modes.size()) - 1) == 0) {
      if (!runKioskSend(stations[0], members[0], root, seed, self, f, false)) failed = true;
      continue;
    }
    if (std::find(modes.begin(), modes.end(), "kiosk-screen") != modes.end() &&
        uniform(0, static_cast<int>(modes.size()) - 1) == 0) {
      if (!runKioskSend(stations[0], members[0], root, seed, self, f, true)) failed = true;
      continue;
    }

    struct Child {
      pid_t pid = -1;
      bool alive = false;
    };
    std::vector<Child> children;
    bool reopens = false;
    for (std::size_t i = 0; i < stations.size(); ++i) {
      StationArgs a;
      a.box = stations[i].box;
      a.journal = stations[i].journal;
      a.authDir = stations[i].auth;
      a.url = h.url();
      a.anonKey = h.anonKey();
      a.storeId = storeId;
      a.station = stations[i].name;
      // Keeps the seeds apart across stations and rounds: round seed 5 gives 10 and 11, round seed
      // 6 gives 12 and 13.
      a.seed = seed * 2 + static_cast<unsigned>(i);
      a.ops = uniform(10, 40);
      a.secondStation = i == 1;
      a.mutate = args.mutate;
      // The first station draws from the whole list. The second gets "commit" one time in three
      // and "time" otherwise.
      std::string mode = i == 0 ? modes[uniform(0, static_cast<int>(modes.size()) - 1)]
                                : (uniform(0, 2) == 0 ? "commit" : "time");
      // A round of its own, drawn above.
      if (mode == "pay-push" || mode == "kiosk-send" || mode == "kiosk-screen") mode = "none";
      // The station is told at which occurrence to stop. The round does not rely on that point
      // being reached, because the deadline below ends it in any case.
      if (mode == "commit") a.stopAt = uniform(1, 40);
      if (mode == "done") a.stopAt = uniform(1, 30);
      if (mode == "save-sent" || mode == "save-answered" || mode == "answered-commit" || mode == "answer-lost")
        a.stopAt = uniform(1, 5);
      if (mode == "pay-done" || mode == "pay-commit" || mode == "approved-edit") a.stopAt = uniform(1, 3);
      if (mode == "approved-edit") reopens = true;
      // Both modes send no stop point, so such a station runs until it finishes or the deadline
      // kill ends it.
      a.stopMode = mode == "time" || mode == "none" ? "" : mode;
      Child ch;
      ch.pid = spawnStation(self, a, stations[i].log);
      ch.alive = ch.pid > 0;
      children.push_back(ch);
      if (args.verbose)
        std::fprintf(stderr, "round %u: station %s seed %u ops %d stop %s@%d\n", seed, a.station.c_str(), a.seed,
                     a.ops, mode.c_str(), a.stopAt);
    }
    // The gateway goes away at random: a restart in the middle of the round, or an
    // outage the stations work through on their boxes.
    const qint64 roundStart = nowMs();
    const qint64 deadline = roundStart + uniform(300, 2500);
    // Of the values 0 to 99, the first 25 bring a restart, the next 15 an outage and the other 60
    // nothing. A time of 0 in the variables below means that the event is not due.
    const int gatewayEvent = uniform(0, 99);
    qint64 restartAt = gatewayEvent < 25 ? roundStart + uniform(20, 1500) : 0;
    qint64 outageFrom = gatewayEvent >= 25 && gatewayEvent < 40 ? roundStart + uniform(0, 800) : 0;
    qint64 outageTo = outageFrom ? outageFrom + uniform(100, 1500) : 0;
    bool gatewayDown = false;
    while (true) {
      bool anyAlive = false;
      for (auto& ch : children) {
        if (!ch.alive) continue;
        int status = 0;
        // WUNTRACED also reports a child that has stopped without exiting. Such a station is
        // frozen at its stop point and is then killed right there; without the flag it would go
        // unnoticed until the deadline.
        const pid_t got = ::waitpid(ch.pid, &status, WNOHANG | WUNTRACED);
        if (got == ch.pid && WIFSTOPPED(status)) {
          ::kill(ch.pid, SIGKILL);
          ::waitpid(ch.pid, &status, 0);
          // Set after the blocking waitpid, so the process is truly gone and can no longer write
          // to its box or journal.
          ch.alive = false;
          ++f.kills;
        } else if (got == ch.pid) {
          ch.alive = false;
        }
        anyAlive = anyAlive || ch.alive;
      }
      const qint64 now = nowMs();
      if (restartAt && now >= restartAt) {
        // Cleared before the attempt, so the restart happens at most once in a round.
        restartAt = 0;
        // A gateway that did not come back is tried once more below; the checks never run
        // against a gateway that is down.
        if (!h.restartGateway()) {
          gatewayDown = true;
          break;
        }
        ++f.gatewayRestarts;
      }
      if (outageFrom && now >= outageFrom) {
        outageFrom = 0;
        h.stopGateway();
        gatewayDown = true;
      }
      // gatewayDown is set in this loop only by an outage, since a failed restart leaves the loop,
      // so outageTo holds a real time here.
      if (gatewayDown && now >= outageTo) {
        if (!h.startGateway()) break;
        gatewayDown = false;
        ++f.gatewayRestarts;
      }
      // May leave the loop in the middle of an outage; the gateway is then started again below.
      if (!anyAlive || now >= deadline) break;
      ::usleep(2000);
    }
    // Ends the stations still running at the deadline and waits for each one. The boxes and
    // journals are read next and must not change under the checks.
    for (auto& ch : children) {
      if (!ch.alive) continue;
      ::kill(ch.pid, SIGKILL);
      ::waitpid(ch.pid, nullptr, 0);
      ++f.kills;
    }
    // settle and checkBackend need the backend. Without this start, edits that merely could not be
    // pushed would be reported as faults, so a failure here ends the run.
    if (gatewayDown) {
      if (!h.startGateway()) {
        std::fprintf(stderr, "gateway did not come back: %s\n", h.error().toUtf8().constData());
        return 2;
      }
      ++f.gatewayRestarts;
    }

    // A charged card is owed from its approval on: the reopened store must put it on its
    // ticket, once.
    if (reopens)
      for (const auto& st : stations) reopenAndFlushKept(st, storeId);
    Checker c(f, seed);
    c.phase("after the restart");
    std::vector<Model> models;
    std::vector<BoxView> boxes;
    for (const auto& st : stations) {
      Model m = readModel(Journal(st.journal.toStdString()));
      BoxView box = readBox(st);
      // Has to come before resolvePending: this check needs the operation still marked as pending
      // to know what is in doubt. The model in hand is not changed by the records appended after
      // it.
      checkBox(st, m, box, c, true);
      resolvePending(st, m, box);
    }
    c.phase("after the push");
    // All the stations push before any box is read again, so the second check and the backend
    // check see the state after the last push.
    for (const auto& st : stations)
      if (!settle(st, storeId)) c.wrong(st.name + ": dirty orders left after pushing with the gateway up");
    for (const auto& st : stations) {
      // Read again because resolvePending added records: what was pending before is now either a
      // fact or dropped.
      models.push_back(readModel(Journal(st.journal.toStdString())));
      boxes.push_back(readBox(st));
      checkBox(st, models.back(), boxes.back(), c, false);
    }
    checkBackend(storeId, stations, models, boxes, c);
    int edits = 0;
    for (const auto& m : models) edits += m.edits;
    // Assigned, not added: the journals span the whole run, so this is already the total so far,
    // and adding it each round would count old edits again.
    f.edits = edits;
    ++f.rounds;
    if (c.failed()) {
      failed = true;
      // The command repeats the run from its first seed up to this round, because the failure may
      // depend on what earlier rounds left in the boxes and the store. Failing in the third round
      // from seed 100, it prints --seed 100 --rounds 3.
      std::fprintf(stderr, "failing round seed %u (run again with --seed %u --rounds %d)\n", seed, args.seed,
                   round + 1);
      // Kept for a look, unless the fault was put in on purpose.
      if (args.mutate.empty()) {
        std::fprintf(stderr, "kept: %s\n", root.path().toUtf8().constData());
        // Keeps the boxes, journals and logs on disk, where QTemporaryDir would otherwise delete
        // them at the end of the run.
        root.setAutoRemove(false);
      }
    }
  }
  std::printf("%d rounds, %d kills, %d gateway restarts, %d edits acknowledged, %d lost, %d duplicated\n", f.rounds,
              f.kills, f.gatewayRestarts, f.edits, f.lost, f.duplicated);
  return failed ? 1 : 0;
}

}  // namespace kestrio::chaos
