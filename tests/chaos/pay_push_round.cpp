/*
 * Plays one station inside this process: several paid orders are made dirty again, a background
 * push of them is started, and a cash payment is recorded on another order while that push is
 * under way. The session talks to the backend through a wrapper that can turn the reply of one
 * chosen save into a failure after the save went through. When the pushes have settled, the
 * session's orders are compared with the order rows and save events read from the database.
 * Findings are collected as text in the result, so one failed check does not hide the next.
 */
#include "tests/chaos/pay_push_round.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <map>
#include <random>

#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_setup.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "tests/chaos/station.h"

namespace kestrio::chaos {
namespace {

// Strings come back without quotes and other values as JSON text, so a null id yields "null" where
// get<std::string>() would throw.
std::string payPushTextOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The real backend; once armed, the answer of its n-th save is lost (stored, never
// heard back), as a timeout would lose it.
class PayPushBackend final : public OrderBackend {
 public:
  // Saves are counted from 1, so a loseAt of 0 never matches and no answer is lost. The real
  // backend is held by reference and must outlive this object.
  PayPushBackend(OrderBackend& real, int loseAt) : real_(real), loseAt_(loseAt) {}
  void arm() { armed_ = true; }
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    // Decided before the call, since the name is moved away below. The && order matters: saves_
    // grows only once armed and only for this function, so setup saves are not counted. The number
    // is matched once, so at most one answer is lost.
    const bool lose = armed_ && function == "upsert_order_if_version" && ++saves_ == loseAt_;
    auto reply = co_await real_.rpc(std::move(function), std::move(params));
    if (lose) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "the answer was lost");
    co_return reply;
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderBy) override {
    return real_.selectOne(std::move(table), std::move(columns), std::move(match), std::move(orderBy));
  }

 private:
  OrderBackend& real_;
  int loseAt_ = 0;
  int saves_ = 0;
  bool armed_ = false;
};

// One item at 6.00 without tax, which the 6.00 payment in payPushPay covers exactly.
Json payPushLine(const std::string& id) {
  return Json{{"id", id},        {"kind", "ITEM"}, {"status", "PENDING"}, {"name", id},
              {"unit_price", "6.00"}, {"count", "1"},   {"tax", "0.00"},      {"subs", Json::array()}};
}

// The ids are taken by value so that the coroutine's frame owns them across its suspensions, while
// kept must outlive the task.
QCoro::Task<> payPushPay(UnrecordedPayments& kept, std::string orderId, std::string payId) {
  // Kept in the box first, then written to its ticket, as the pay panel records it.
  Json record{{"id", payId}, {"type", "CASH"}, {"status", "APPROVED"}, {"amount", "6.00"}};
  (void)co_await kept.keep(orderId, -1, std::move(record));
  (void)co_await kept.flush();
}

}  // namespace

PayPushRoundResult runPayPushRound(const PayPushRoundArgs& args) {
  PayPushRoundResult out;
  std::mt19937 rng(args.seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Also bounds which save may lose its answer. With 3 earlier orders the number is drawn from 1
  // to 5: three orders, the panel order and the pay panel's own save. A number that is never
  // reached loses nothing.
  const int paidEarlier = uniform(2, 4);
  // Declared ahead of the backend, wrapper and session that refer to it, so it is destroyed after
  // them.
  auto client = stationClient(args.url, args.anonKey, args.authDir);
  auto real = makeSupabaseOrderBackend(*client);
  // In half the rounds one save of the push (or the pay panel's save after it) is
  // stored without its answer.
  PayPushBackend backend(*real, uniform(0, 1) ? uniform(1, paidEarlier + 2) : 0);
  auto box = LocalBox::openFile(args.box, QStringLiteral("pay-push"));
  if (!box || !box->isOpen()) {
    out.wrong.push_back("the round's box did not open");
    return out;
  }
  OrderSession::Deps deps{backend, [](const std::string&) { return Json(nullptr); }, [] { return std::string("a"); },
                          nullptr, nullptr, {}, {}};
  OrderSession session(box, args.storeId, std::move(deps));
  UnrecordedPayments kept(session);
  (void)awaitTask(session.load());
  const std::string prefix = "pp-" + std::to_string(args.seed) + "-";
  std::map<std::string, std::string> pays;  // payment id -> order

  // Orders paid and saved earlier, each with a mark written after its save.
  for (int i = 0; i < paidEarlier; ++i) {
    const std::string id = awaitTask(session.createOrder(args.storeId, Json::object(), "togo"))["uuid"];
    const std::string n = std::to_string(i);
    // The lambda captures by reference across suspensions. That holds because awaitTask finishes
    // the task within this full expression, while the closure still exists.
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session.editOrder(id, [&](Json& t) { t["data"]["details"].push_back(payPushLine(prefix + "L" + n)); });
      // The payment goes in before the save so that the save carries it. The mark has to follow
      // the save, or it would leave nothing new for the later push.
      co_await payPushPay(kept, id, prefix + "P" + n);
      (void)co_await session.upsertOrderRemote(id);
      co_await session.markReceipted(id);
      co_return 0;
    }());
    pays[prefix + "P" + n] = id;
  }
  // The order on the pay panel: numbered, never saved.
  const std::string panel = awaitTask(session.createOrder(args.storeId, Json::object(), "togo"))["uuid"];
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session.editOrder(panel, [&](Json& t) { t["data"]["details"].push_back(payPushLine(prefix + "LC")); });
    (void)co_await session.ensureDailySeq(panel);
    co_return 0;
  }());

  // The push starts; the card is approved at a point of it the seed picks, and the
  // payment is recorded while the push still runs, then the pay panel saves.
  backend.arm();
  const int delayMs = uniform(0, 60);
  awaitTask([&]() -> QCoro::Task<int> {
    // A QCoro task starts running when it is called, so the push is already under way here.
    // Awaiting it at once would finish it before the payment and remove the overlap; the sleep
    // hands control to the event loop, where the push can advance.
    auto push = session.pushDirtyOrders();
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_await payPushPay(kept, panel, prefix + "PC");
    (void)co_await std::move(push);
    (void)co_await session.upsertOrderRemote(panel);
    co_return 0;
  }());
  pays[prefix + "PC"] = panel;
  // An order whose answer was lost can still be dirty though it is stored, so pushing is repeated.
  // Five passes at most keep a stuck order from looping forever; it is reported below.
  for (int i = 0; i < 5 && session.dirtyCount() > 0; ++i) (void)awaitTask(session.pushDirtyOrders());

  if (session.dirtyCount() > 0) out.wrong.push_back("dirty orders left after pushing with the gateway up");
  for (const Json* order : session.all())
    if (order->value("is_conflict", Json(false)) == Json(true))
      out.wrong.push_back("order " + payPushTextOf(order->value("uuid", Json(nullptr))) +
                          " went to review over the station's own saves");

  auto& h = events_test::harness();
  const QString store = QString::fromStdString(args.storeId);
  // Both queries cover the whole store, so orders from earlier rounds in it are checked for their
  // versions again.
  const Json rows = h.query("SELECT id, version, data FROM app_public.order_tb WHERE store_id = $1::uuid", {store});
  const Json saves = h.query(
      "SELECT entity_id, count(*)::int AS n FROM app_public.store_events WHERE store_id = $1::uuid AND "
      "entity_type = 'order_state' AND event_type IN ('insert', 'update') GROUP BY entity_id",
      {store});
  if (!rows.is_array() || !saves.is_array()) {
    out.wrong.push_back("backend query failed: " + rows.dump() + saves.dump());
    return out;
  }
  std::map<std::string, int> accepted;
  for (const auto& s : saves) accepted[s.value("entity_id", "")] = s.value("n", 0);
  // The pointers lead into rows, which must stay unchanged while byId is used.
  std::map<std::string, const Json*> byId;
  for (const auto& row : rows) {
    const std::string id = row.value("id", "");
    byId[id] = &row;
    const int version = row.value("version", 0);
    // An insert and two updates mean version 3. A save with a lost answer counts too, as it was
    // stored. An order without events gets 0 from operator[] and is reported unless its version is
    // 0.
    if (version != accepted[id])
      out.wrong.push_back("order " + id + " has version " + std::to_string(version) + " after " +
                          std::to_string(accepted[id]) + " accepted saves");
    // Orders the session does not hold are skipped.
    const Json* held = session.getById(id);
    if (held && held->value("version", Json(nullptr)) != Json(version))
      out.wrong.push_back("order " + id + " is held at version " + held->value("version", Json(nullptr)).dump() +
                          ", the backend has " + std::to_string(version));
  }
  for (const auto& [payId, orderId] : pays) {
    auto it = byId.find(orderId);
    int n = 0;
    // A missing row becomes an empty object, so its payment is counted 0 times and reported as
    // lost. The ticket sits in a "data" object inside the row's data column, hence the two
    // lookups.
    const Json order = it == byId.end() ? Json::object() : it->second->value("data", Json::object());
    if (order.is_object())
      for (const auto& p : order.value("data", Json::object()).value("pay", Json::array()))
        if (payPushTextOf(p.value("id", Json(nullptr))) == payId) ++n;
    if (n == 0) out.lost.push_back("payment " + payId + " of order " + orderId + " on the backend");
    if (n > 1) out.duplicated.push_back("payment " + payId + " of order " + orderId + " on the backend");
  }
  return out;
}

}  // namespace kestrio::chaos
