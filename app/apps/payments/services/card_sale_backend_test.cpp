// Two devices on one order over the real gateway (a handheld and a table tablet, or two
// machines set up under one station name, each with its own box, order session and
// recorder): the store-wide hold lets one card sale reach a terminal and refuses the
// other, naming the first station, until the backend knows the first sale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QCoro/QCoroTimer>

#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/card_sale_lease.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/services/orders/order_ui_services.h"
#include "app/apps/payments/views/pay_panel_logic.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "app/apps/handheld_pay/handheld_gift_card_dialog.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/store/clock.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;

class CardSaleBackend : public events_test::BackendTest {};

// One station: its own order session and recorder, the store's hold through the gateway,
// and a terminal that answers after `delayMs`.
struct LeaseStation {
  explicit LeaseStation(const QString& storeId, supabase::SupabaseClient& client, std::string name)
      : lease(storeId, client), station(std::move(name)) {
    s.putPricedOrder("o1", OrderFixture().line(10.00).json());
    s.recorder().setCardSaleLease(&lease);
  }
  // `answered` false: the terminal's answer is lost.
  QCoro::Task<CardSale::Answer> charge(int delayMs, bool answered = true) {
    CardSale sale(CardSale::Deps{&s.recorder(), &s.tasks, nullptr, station, 90});
    CardSale::Sale request;
    request.orderId = orderId;
    request.cents = 1000;
    request.record = Json{{"id", station + "-pay"}, {"order_id", orderId}, {"station", station}};
    request.providerLabel = "PAX";
    int* asked = &requests;
    CardSale::Request terminal = [asked, delayMs,
                                  answered](std::int64_t cents, std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
      ++*asked;
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
      EcrTransactionResult r;
      if (!answered) {
        r.unanswered = true;
        r.message = "No answer from the terminal";
        co_return r;
      }
      r.success = true;
      r.message = "Approved";
      r.referenceNumber = "P-REF";
      r.approvedAmount = std::to_string(cents);
      co_return r;
    };
    CardSale::Answer answer = co_await sale.run(std::move(request), std::move(terminal));
    (void)co_await sale.finish(std::nullopt, 0);
    co_return answer;
  }

  PayStation s;
  BackendCardSaleLease lease;
  std::string station;
  std::string orderId = "o1";
  int requests = 0;
};

TEST_F(CardSaleBackend, OneCardSaleOfAnOrderReachesATerminalAndTheOtherStationIsToldWhich) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease"));
  const QString storeId = events_test::createStore({member.get()});
  LeaseStation handheld(storeId, *member->client, "handheld-1");
  LeaseStation tablet(storeId, *member->client, "table-9");

  std::optional<CardSale::Answer> first;
  auto running = [&]() -> QCoro::Task<> { first = co_await handheld.charge(800); };
  QCoro::Task<> firstRun = running();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.requests == 1; }, 5000)) << "the first sale reached its terminal";

  const CardSale::Answer refused = awaitTask(tablet.charge(0));
  EXPECT_EQ(refused.outcome, CardSale::Outcome::refused);
  EXPECT_EQ(refused.message, QStringLiteral("A card transaction is still running on handheld-1"));
  EXPECT_EQ(tablet.requests, 0) << "the second sale never reached a terminal";

  testing::finish(std::move(firstRun));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->outcome, CardSale::Outcome::approved);
}

// Each first sale runs to its end on one device; the second device (its own copy of the
// order, without the first sale's record) then tries the same order.
TEST_F(CardSaleBackend, TheSecondDeviceIsRefusedUntilTheBackendKnowsTheFirstSale) {
  struct Case {
    const char* name;
    const char* firstStation;
    const char* secondStation;
    bool firstAnswered;   // false: the first terminal's answer is lost
    bool secondDuringSale;  // the second asks while the first terminal still works
  } cases[] = {
      {"two machines set up under one station name", "Counter 1", "Counter 1", true, true},
      {"an unknown answer on the first, then a second device", "handheld-1", "table-9", false, false},
      {"approved, then a stale second copy before the upload", "handheld-1", "table-9", true, false},
  };
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease-devices"));
  const QString storeId = events_test::createStore({member.get()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseStation first(storeId, *member->client, c.firstStation);
    LeaseStation second(storeId, *member->client, c.secondStation);
    // One order per case: each case's hold is its own.
    const std::string orderId = std::string("o-") + c.name;
    first.s.putPricedOrder(orderId, OrderFixture().line(10.00).json());
    second.s.putPricedOrder(orderId, OrderFixture().line(10.00).json());
    first.orderId = second.orderId = orderId;

    std::optional<CardSale::Answer> firstAnswer;
    auto running = [&]() -> QCoro::Task<> { firstAnswer = co_await first.charge(c.secondDuringSale ? 800 : 0, c.firstAnswered); };
    QCoro::Task<> firstRun = running();
    if (c.secondDuringSale) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return first.requests == 1; }, 5000));
    } else {
      testing::finish(std::move(firstRun));
      ASSERT_TRUE(QTest::qWaitFor([&] { return first.s.tasks.running() == 0; }, 10000));
    }

    const CardSale::Answer refused = awaitTask(second.charge(0));
    EXPECT_EQ(refused.outcome, CardSale::Outcome::refused);
    EXPECT_EQ(refused.message, QStringLiteral("A card transaction is still running on %1").arg(QString::fromLatin1(c.firstStation)));
    EXPECT_EQ(second.requests, 0) << "the second sale never reached a terminal";
    if (c.secondDuringSale) testing::finish(std::move(firstRun));
    ASSERT_TRUE(firstAnswer.has_value());
    EXPECT_EQ(firstAnswer->outcome, c.firstAnswered ? CardSale::Outcome::approved : CardSale::Outcome::unknown);
    EXPECT_EQ(first.requests, 1);
  }
}

// Staff find the unknown sale not charged: the order may be charged again from any device.
TEST_F(CardSaleBackend, AnUnknownSaleSettledByStaffFreesTheOrder) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease-settled"));
  const QString storeId = events_test::createStore({member.get()});
  LeaseStation handheld(storeId, *member->client, "handheld-1");
  LeaseStation tablet(storeId, *member->client, "table-9");
  EXPECT_EQ(awaitTask(handheld.charge(0, false)).outcome, CardSale::Outcome::unknown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.s.tasks.running() == 0; }, 10000));
  EXPECT_EQ(awaitTask(tablet.charge(0)).outcome, CardSale::Outcome::refused);

  PaymentRecorder::Mark mark{"o1", -1, "handheld-1-pay",
                             Json{{"status", "DECLINED"}, {"gw_status", "DECLINED"}, {"msg", "Not charged"}},
                             std::nullopt};
  (void)awaitTask(PaymentRecorder::outcome(handheld.s.recorder().markPayment(std::move(mark))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.s.tasks.running() == 0; }, 10000));
  const CardSale::Answer later = awaitTask(tablet.charge(0));
  EXPECT_EQ(later.outcome, CardSale::Outcome::approved);
  EXPECT_EQ(tablet.requests, 1);
}

// An order backend over the real gateway whose calls a test holds from a moment on, as a
// device that stopped at that await leaves them: a held call never reaches the backend.
class GateBackend final : public OrderBackend {
 public:
  explicit GateBackend(supabase::SupabaseClient& client) : real_(makeSupabaseOrderBackend(client)) {}
  bool holding = false;  // calls from now on wait
  bool ending = false;   // waiting calls end unanswered
  bool failing = false;  // calls from now on fail at once, as with the network down
  int held = 0;
  QCoro::Task<OrderBackendResult> rpc(std::string fn, Json params) override {
    if (failing) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "cut");
    if (holding) co_return co_await hold();
    co_return co_await real_->rpc(std::move(fn), std::move(params));
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderBy) override {
    if (failing) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "cut");
    if (holding) co_return co_await hold();
    co_return co_await real_->selectOne(std::move(table), std::move(columns), std::move(match), std::move(orderBy));
  }

 private:
  QCoro::Task<OrderBackendResult> hold() {
    ++held;
    while (!ending) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "stopped");
  }
  std::unique_ptr<OrderBackend> real_;
};

// The store's hold as a device reaches it, cut from a moment on: no call then reaches
// the backend.
struct CutLease final : CardSaleLease {
  explicit CutLease(CardSaleLease& real) : real(real) {}
  CardSaleLease& real;
  bool cut = false;
  QCoro::Task<std::optional<Taken>> take(std::string orderId, Holder holder, int seconds, bool unsettled) override {
    if (cut) co_return std::nullopt;
    co_return co_await real.take(std::move(orderId), std::move(holder), seconds, unsettled);
  }
  QCoro::Task<bool> release(std::string orderId, Holder holder) override {
    if (cut) co_return false;
    co_return co_await real.release(std::move(orderId), std::move(holder));
  }
  QCoro::Task<bool> settle(std::string orderId, Holder holder) override {
    if (cut) co_return false;
    co_return co_await real.settle(std::move(orderId), std::move(holder));
  }
  QCoro::Task<bool> answered(std::string orderId, Holder holder, int seconds, bool unknown) override {
    if (cut) co_return false;
    co_return co_await real.answered(std::move(orderId), std::move(holder), seconds, unknown);
  }
  QCoro::Task<std::optional<State>> state(std::string orderId) override {
    if (cut) co_return std::nullopt;
    co_return co_await real.state(std::move(orderId));
  }
};

// A device whose orders are rows of the real gateway: its box (or the box a stopped
// device left), its order session and recorder, the store's hold.
struct Device {
  Device(const QString& storeId, supabase::SupabaseClient& client, std::string name, QString boxFrom = {})
      : s(backed(storeId, client, std::move(boxFrom), gate)), lease(storeId, client), station(std::move(name)) {
    EXPECT_TRUE(awaitTask(s.context->setStation(QString::fromStdString(station))).ok());
    s.recorder().setCardSaleLease(&hold);
    s.recorder().setTellStaff([this](Json header) { staffTold.push_back(std::move(header)); });
    EXPECT_NE(awaitTask(s.orders->load()).outcome(), LoadOutcome::offline);
  }
  ~Device() {
    // The stopped device's held calls and its terminal end, so nothing of it outlives it.
    gate->ending = true;
    terminalEnds = true;
    QTest::qWaitFor([this] { return s.tasks.running() == 0 && !running; }, 10000);
  }
  static PayStation::Backed backed(const QString& storeId, supabase::SupabaseClient& client, QString boxFrom,
                                   GateBackend*& gate) {
    auto backend = std::make_unique<GateBackend>(client);
    gate = backend.get();
    return PayStation::Backed{storeId.toStdString(), std::move(backend), std::move(boxFrom)};
  }
  // The box as the device leaves it, copied where a restarted device starts from.
  void copyBoxTo(const QString& dir) const {
    for (const char* file : {"orders.db", "orders.db-wal"}) {
      const QString from = s.dir.filePath(QLatin1String(file));
      if (QFile::exists(from)) EXPECT_TRUE(QFile::copy(from, dir + QLatin1Char('/') + QLatin1String(file)));
    }
  }
  // A card sale: `terminal` answers it; `kind` the screen's record kind.
  QCoro::Task<CardSale::Answer> charge(std::string orderId, int idx, CardSale::Request terminal, std::string kind = {}) {
    running = true;
    CardSale sale(CardSale::Deps{&s.recorder(), &s.tasks, nullptr, station, 600});
    CardSale::Sale request;
    request.orderId = orderId;
    request.idx = idx;
    request.cents = 1000;
    request.record = Json{{"id", station + "-pay-" + std::to_string(++sales)}, {"order_id", orderId}, {"station", station}};
    if (!kind.empty()) request.record["kind"] = kind;
    request.providerLabel = "PAX";
    CardSale::Answer answer = co_await sale.run(std::move(request), std::move(terminal));
    (void)co_await sale.finish(std::nullopt, 0);
    running = false;
    co_return answer;
  }
  // The same, left running: `answer` holds its end.
  void startCharge(std::string orderId, int idx, CardSale::Request terminal, std::string kind = {}) {
    background = [](Device* d, std::string order, int ticket, CardSale::Request t, std::string k) -> QCoro::Task<> {
      d->answer = co_await d->charge(std::move(order), ticket, std::move(t), std::move(k));
    }(this, std::move(orderId), idx, std::move(terminal), std::move(kind));
  }
  // A terminal that approves (`approvedCents`, else what was asked), or loses its answer,
  // after `then` ran at the request.
  CardSale::Request terminal(bool approves, std::function<void()> then = {}, std::int64_t approvedCents = 0) {
    return [this, approves, then, approvedCents](std::int64_t cents,
                                                 std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
      ++requests;
      if (then) then();
      EcrTransactionResult r;
      if (!approves) {
        r.unanswered = true;
        r.message = "No answer from the terminal";
        co_return r;
      }
      r.success = true;
      r.message = "Approved";
      r.referenceNumber = "P-REF";
      r.approvedAmount = std::to_string(approvedCents > 0 ? approvedCents : cents);
      co_return r;
    };
  }
  // A terminal that holds the card until the test ends it (or its device goes).
  CardSale::Request heldTerminal(std::function<void()> atRequest = {}) {
    return [this, atRequest](std::int64_t, std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
      ++requests;
      if (atRequest) atRequest();
      while (!terminalEnds) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
      EcrTransactionResult r;
      r.unanswered = true;
      r.message = "No answer from the terminal";
      co_return r;
    };
  }
  Json payments(const std::string& orderId, int idx = -1) const {
    const auto ticket = s.orders->snapshot(orderId, idx);
    return ticket ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json::array();
  }

  GateBackend* gate = nullptr;
  PayStation s;
  BackendCardSaleLease lease;
  CutLease hold{lease};
  std::string station;
  int requests = 0;
  int sales = 0;
  bool running = false;
  bool terminalEnds = false;
  std::vector<Json> staffTold;
  std::optional<CardSale::Answer> answer;
  std::optional<QCoro::Task<>> background;
};

// The order's row on the backend: its payments (of the root, or of split ticket `idx`).
Json backendPayments(const std::string& orderId, int idx = -1) {
  const Json rows = events_test::harness().query("SELECT data FROM app_public.order_tb WHERE id = $1",
                                                 {QString::fromStdString(orderId)});
  if (!rows.is_array() || rows.empty()) return Json::array();
  Json ticket = rows[0].value("data", Json::object());
  if (idx >= 0) ticket = ticket.value("splits", Json::array()).at(idx);
  return ticket.value("data", Json::object()).value("pay", Json::array());
}

// The order's hold as the backend keeps it: null when there is none in force.
Json backendHold(const std::string& orderId) {
  const Json rows = events_test::harness().query(
      "SELECT station, unsettled, coalesce(running_until > now(), false) AS running FROM app_public.card_sale_lease_tb "
      "WHERE order_id = $1 AND expires_at > now()",
      {QString::fromStdString(orderId)});
  return rows.is_array() && !rows.empty() ? rows[0] : Json(nullptr);
}

// Time passes for the hold: past a running sale's renewals.
void holdTimePasses(const std::string& orderId, int seconds) {
  events_test::harness().query(
      "UPDATE app_public.card_sale_lease_tb SET expires_at = expires_at - make_interval(secs => $2::int), "
      "running_until = running_until - make_interval(secs => $2::int) WHERE order_id = $1",
      {QString::fromStdString(orderId), QString::number(seconds)});
}

const Json* paymentOf(const Json& pay, const std::string& id) {
  for (const Json& p : pay)
    if (p.value("id", std::string()) == id) return &p;
  return nullptr;
}

// A new order on `a`, on the backend, and `others`' copies of it from there.
std::string uploadedOrder(Device& a, const QString& storeId, const Json& fixture, std::vector<Device*> others = {}) {
  const std::string id = awaitTask(a.s.orders->createOrder(storeId.toStdString(), {}, "dinein"))["uuid"];
  QCoro::waitFor(a.s.orders->editOrder(id, [fixture](Json& t) {
    t["data"]["details"] = fixture["data"]["details"];
    if (fixture.contains("splits")) t["splits"] = fixture["splits"];
  }, -1));
  EXPECT_EQ(awaitTask(a.s.orders->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  for (Device* d : others) {
    (void)awaitTask(d->s.orders->load());
    EXPECT_NE(d->s.orders->getById(id), nullptr) << "the other device has its copy";
  }
  return id;
}

// A device stops during its sale (the box and the backend as it left them at that await),
// restarts from its box: the backend knew the sale from before the terminal was asked,
// so the second device is refused past the running hold's time, and the restart's flush
// leaves the record on the backend row and the hold unsettled while the sale is unknown.
TEST_F(CardSaleBackend, ADeviceThatStopsDuringItsSaleLeavesTheOrderGuarded) {
  enum class Stop { atTerminal, approvedUnrecorded, beforeUpload };
  struct Case {
    const char* name;
    Stop stop;
    const char* kind;      // the sale's screen
    const char* recorded;  // the record's status on the backend row after the restart
    bool unsettled;        // the hold after the restart
  } cases[] = {
      {"stopped while the terminal holds the card", Stop::atTerminal, "", "UNKNOWN", true},
      {"a kiosk stopped while its terminal holds the card", Stop::atTerminal, "kiosk", "UNKNOWN", true},
      {"stopped after the approval, before it was recorded", Stop::approvedUnrecorded, "", "UNKNOWN", true},
      {"stopped after the approval was on the ticket, before its upload", Stop::beforeUpload, "", "APPROVED", false},
  };
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-stop"));
  const QString storeId = events_test::createStore({member.get()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir left;
    std::optional<Device> restarted;
    {
      Device a(storeId, *member->client, "handheld-1");
      Device b(storeId, *member->client, "table-9");
      const std::string id = uploadedOrder(a, storeId, OrderFixture().line(10.00).json(), {&b});
      const std::string paymentId = "handheld-1-pay-1";
      Json atTerminal;
      Json holdAtTerminal;
      const auto seen = [&] {
        atTerminal = backendPayments(id);
        holdAtTerminal = backendHold(id);
      };
      CardSale::Request terminal;
      if (c.stop == Stop::atTerminal) {
        terminal = a.heldTerminal([&] {
          seen();
          a.copyBoxTo(left.path());
        });
      } else {
        terminal = a.terminal(true, [&] {
          seen();
          if (c.stop == Stop::approvedUnrecorded) a.copyBoxTo(left.path());
          a.gate->holding = true;
        });
      }
      a.startCharge(id, -1, std::move(terminal), c.kind);
      ASSERT_TRUE(QTest::qWaitFor([&] { return a.requests == 1; }, 10000));
      if (c.stop == Stop::beforeUpload) {
        // The approval on the ticket, its upload waiting: the device stops there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.gate->held > 0 && !a.running; }, 10000));
        const Json local = a.payments(id);
        const Json* mine = paymentOf(local, paymentId);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ((*mine)["status"], "APPROVED");
        a.copyBoxTo(left.path());
      }
      // Before the terminal was asked the backend had the intent and the hold.
      const Json* intent = paymentOf(atTerminal, paymentId);
      EXPECT_NE(intent, nullptr) << atTerminal.dump();
      if (intent) EXPECT_EQ((*intent)["status"], "UNKNOWN");
      EXPECT_EQ(holdAtTerminal.value("unsettled", false), true) << holdAtTerminal.dump();

      // Past the running hold's time the other device is still refused, every tender.
      holdTimePasses(id, 605);
      const CardSale::Answer refused = awaitTask(b.charge(id, -1, b.terminal(true)));
      EXPECT_EQ(refused.outcome, CardSale::Outcome::refused);
      EXPECT_EQ(refused.message, QStringLiteral("A card transaction is still running on handheld-1"));
      EXPECT_EQ(b.requests, 0);
      EXPECT_EQ(awaitTask(b.s.recorder().tenderRefusal(id)), QString::fromLatin1(CardSale::kCheckTerminal));
      EXPECT_TRUE(b.payments(id).empty()) << b.payments(id).dump();

      // The device restarts from the box it left.
      restarted.emplace(storeId, *member->client, "handheld-1", left.path());
      (void)awaitTask(restarted->s.recorder().flush());
      ASSERT_TRUE(QTest::qWaitFor([&] { return restarted->s.tasks.running() == 0; }, 10000));
      const Json row = backendPayments(id);
      const Json* up = paymentOf(row, paymentId);
      ASSERT_NE(up, nullptr) << row.dump();
      EXPECT_EQ((*up)["status"], c.recorded);
      const Json hold = backendHold(id);
      if (c.unsettled) {
        ASSERT_TRUE(hold.is_object());
        EXPECT_EQ(hold["unsettled"], true);
        EXPECT_EQ(hold["running"], false);
      } else {
        EXPECT_TRUE(hold.is_null()) << hold.dump() << ": the approval is on the backend";
      }
      EXPECT_EQ(restarted->staffTold.size(), *c.kind ? 1u : 0u) << "a self-service sale needs staff";
      if (!restarted->staffTold.empty()) EXPECT_EQ(restarted->staffTold[0]["kind"], "card_sale_unknown");
      EXPECT_TRUE(restarted->s.recorder().box().pending().empty()) << restarted->s.recorder().box().pending().dump();
    }
    restarted.reset();
  }
}

// The order screens' environment over a device's station.
OrderPageEnv pageEnv(Device& d, OrderUiServices& services) {
  OrderPageEnv e;
  e.store = d.s.context.get();
  e.orders = d.s.orders.get();
  e.tasks = &d.s.tasks;
  e.snacks = &d.s.snacks;
  e.services = &services;
  e.go = [](const QString&, const QVariant&) {};
  e.payContext = [&d] { return d.s.panelContext(); };
  return e;
}

// Runs a tender to its end or, should a dialog wait on a person, fails after a while
// and closes what it opened.
bool tenderEnds(QCoro::Task<> tender, int ms = 5000) {
  bool done = false;
  QCoro::Task<> run = [](QCoro::Task<> t, bool* ended) -> QCoro::Task<> {
    co_await std::move(t);
    *ended = true;
  }(std::move(tender), &done);
  if (QTest::qWaitFor([&] { return done; }, ms)) return true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits("QDialog")) w->close();
  QTest::qWaitFor([&] { return done; }, ms);
  return false;
}

// While a card sale runs on one device, every other tender of the order on another
// device is refused naming that station; once its answer is lost, they are refused until
// staff check the terminal. Nothing is recorded on the second device or the backend row.
TEST_F(CardSaleBackend, EveryTenderOnASecondDeviceAsksTheStoreWideHold) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-tenders"));
  const QString storeId = events_test::createStore({member.get()});
  Device a(storeId, *member->client, "handheld-1");
  Device b(storeId, *member->client, "Counter 1");
  b.s.setDocument("workflow", {"data", "no_auth"}, true);
  const std::string id = uploadedOrder(a, storeId, OrderFixture().line(10.00).json(), {&b});
  OrderUiServices services;
  QWidget host;
  const auto env = [&] { return pageEnv(b, services); };
  std::unique_ptr<PayPanelLogic> panel;
  struct Tender {
    const char* name;
    std::function<QCoro::Task<>()> run;
  };
  const std::vector<Tender> tenders{
      {"pay panel cash",
       [&] {
         panel = b.s.panel(id, -1, 1000);
         panel->setCustPayCents(1000);
         return panel->handlePay(PayMethod::cash);
       }},
      {"pay panel gift card",
       [&] {
         panel = b.s.panel(id, -1, 1000);
         panel->setCustPayCents(1000);
         return panel->handlePay(PayMethod::gift_card);
       }},
      {"pay panel on the house",
       [&] {
         panel = b.s.panel(id, -1, 1000);
         panel->setCustPayCents(1000);
         return panel->handlePay(PayMethod::on_house);
       }},
      {"handheld cash",
       [&] {
         HandheldPayDeps deps;
         deps.cashConfirm = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
         deps.successDialog = [](QWidget*, HandheldPaySuccess) -> QCoro::Task<> { co_return; };
         auto* page = new HandheldPayOrderPage(env(), storeId, QString::fromStdString(id), deps, &host);
         return page->_handleCashPayment();
       }},
  };
  const auto everyTenderRefused = [&](const QString& said) {
    for (const Tender& t : tenders) {
      SCOPED_TRACE(t.name);
      const std::size_t before = b.s.snacks.messages.size();
      EXPECT_TRUE(tenderEnds(t.run())) << "no dialog opened";
      EXPECT_GT(b.s.snacks.messages.size(), before) << "told why";
      if (b.s.snacks.messages.size() > before) EXPECT_EQ(b.s.snacks.messages.back(), said);
      EXPECT_TRUE(b.payments(id).empty()) << b.payments(id).dump();
    }
  };

  a.startCharge(id, -1, a.heldTerminal());
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.requests == 1; }, 10000));
  everyTenderRefused(QStringLiteral("A card transaction is still running on handheld-1"));

  // The answer is lost: the sale no longer runs, and may have charged.
  a.terminalEnds = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.answer.has_value() && a.s.tasks.running() == 0; }, 10000));
  EXPECT_EQ(a.answer->outcome, CardSale::Outcome::unknown);
  everyTenderRefused(QString::fromLatin1(CardSale::kCheckTerminal));
  const Json row = backendPayments(id);
  ASSERT_EQ(row.size(), 1u) << row.dump();
  EXPECT_EQ(row[0]["status"], "UNKNOWN");
  EXPECT_EQ(row[0]["id"], "handheld-1-pay-1");
}

// An unknown card sale on a split ticket refuses the other tenders of that ticket and
// the order's card sales everywhere; staff settling it free the store-wide hold.
TEST_F(CardSaleBackend, ASplitTicketsUnknownSaleGuardsTheOrderUntilSettled) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-split"));
  const QString storeId = events_test::createStore({member.get()});
  Device a(storeId, *member->client, "handheld-1");
  Device b(storeId, *member->client, "table-9");
  const std::string id = uploadedOrder(
      a, storeId, OrderFixture().split(OrderFixture().line(10.00)).split(OrderFixture().line(10.00)).json(), {&b});
  ASSERT_EQ(a.s.orders->getById(id)->value("splits", Json::array()).size(), 2u);

  const CardSale::Answer lost = awaitTask(a.charge(id, 0, a.terminal(false)));
  ASSERT_EQ(lost.outcome, CardSale::Outcome::unknown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.s.tasks.running() == 0; }, 10000));
  const Json row = backendPayments(id, 0);
  ASSERT_EQ(row.size(), 1u) << row.dump();
  EXPECT_EQ(row[0]["status"], "UNKNOWN");

  // Cash on that ticket, and on the other, at this device: refused by its own copy.
  for (const int ticket : {0, 1}) {
    SCOPED_TRACE(ticket);
    auto panel = a.s.panel(id, ticket, 1000);
    panel->setCustPayCents(1000);
    const std::size_t before = a.s.snacks.messages.size();
    EXPECT_TRUE(tenderEnds(panel->handlePay(PayMethod::cash)));
    EXPECT_GT(a.s.snacks.messages.size(), before) << "told why";
    if (a.s.snacks.messages.size() > before)
      EXPECT_EQ(a.s.snacks.messages.back(), QString::fromLatin1(CardSale::kCheckTerminal));
    EXPECT_TRUE(a.payments(id, ticket).size() == (ticket == 0 ? 1u : 0u)) << a.payments(id, ticket).dump();
  }
  // A card sale of the other ticket on either device: refused.
  EXPECT_EQ(awaitTask(a.charge(id, 1, a.terminal(true))).message, QString::fromLatin1(CardSale::kCheckTerminal));
  EXPECT_EQ(awaitTask(b.charge(id, 1, b.terminal(true))).outcome, CardSale::Outcome::refused);
  EXPECT_EQ(a.requests + b.requests, 1) << "only the first sale reached a terminal";

  // Staff find it not charged: the hold goes, and the order may be charged again.
  PaymentRecorder::Mark mark{id, 0, "handheld-1-pay-1",
                             Json{{"status", "DECLINED"}, {"gw_status", "DECLINED"}, {"msg", "Not charged"}},
                             std::nullopt};
  (void)awaitTask(PaymentRecorder::outcome(a.s.recorder().markPayment(std::move(mark))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.s.tasks.running() == 0; }, 10000));
  EXPECT_TRUE(backendHold(id).is_null()) << backendHold(id).dump();
  const CardSale::Answer later = awaitTask(b.charge(id, 1, b.terminal(true)));
  EXPECT_EQ(later.outcome, CardSale::Outcome::approved) << later.message.toStdString();
}

const QString kRunningOnHandheld = QStringLiteral("A card transaction is still running on handheld-1");

// The second device reloads its copy after the first device's intent went up: its copy
// shows the sale as an unknown record, yet the sale still runs at the first terminal.
// Its tenders are told so, and "Not Charged" of that record is refused: the hold stays,
// nothing is recorded.
TEST_F(CardSaleBackend, ACopyReloadedDuringTheSaleShowsItRunningAndCannotSettleIt) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-reloaded"));
  const QString storeId = events_test::createStore({member.get()});
  Device a(storeId, *member->client, "handheld-1");
  Device b(storeId, *member->client, "Counter 1");
  const std::string id = uploadedOrder(a, storeId, OrderFixture().line(10.00).json(), {&b});
  a.startCharge(id, -1, a.heldTerminal());
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.requests == 1; }, 10000));
  (void)awaitTask(b.s.orders->load());
  const Json copy = b.payments(id);
  ASSERT_EQ(copy.size(), 1u) << copy.dump();
  ASSERT_EQ(copy[0]["status"], "UNKNOWN") << "the intent is on the reloaded copy";
  const std::string paymentId = copy[0]["id"];

  EXPECT_EQ(awaitTask(b.s.recorder().tenderRefusal(id)), kRunningOnHandheld);
  const CardSale::Answer refused = awaitTask(b.charge(id, -1, b.terminal(true)));
  EXPECT_EQ(refused.message, kRunningOnHandheld);
  EXPECT_EQ(b.requests, 0);

  // "Not Charged" on the pay panel, and Recall's "Not Charged" and Void of the record.
  PayPanel panel(b.s.panelContext(), id, -1, 1000, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.setAccess(PayPanel::Access{{}, []() -> QCoro::Task<bool> { co_return true; }});
  b.s.setDocument("workflow", {"data", "no_auth"}, true);
  QWidget screen;
  PaymentVoidHost host;
  host.orders = b.s.orders.get();
  host.store = b.s.context.get();
  host.recorder = &b.s.recorder();
  host.tasks = &b.s.tasks;
  host.snacks = &b.s.snacks;
  PaymentVoidHelper recall(host, &screen, id, -1, &screen);
  const std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> settles{
      {"pay panel Not Charged", [&] { return panel._markNotCharged(paymentId); }},
      {"Recall Not Charged", [&]() -> QCoro::Task<> { EXPECT_FALSE(co_await recall.markNotCharged(copy[0])); }},
      {"Recall Void", [&]() -> QCoro::Task<> { EXPECT_FALSE(co_await recall.handleCreditVoid(copy[0])); }},
  };
  for (const auto& [name, settle] : settles) {
    SCOPED_TRACE(name);
    const std::size_t before = b.s.snacks.messages.size();
    EXPECT_TRUE(tenderEnds(settle())) << "no dialog opened";
    ASSERT_GT(b.s.snacks.messages.size(), before) << "told why";
    EXPECT_EQ(b.s.snacks.messages.back(), kRunningOnHandheld);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.s.tasks.running() == 0; }, 10000));
  }

  // The backend's own guard: a settle while the sale runs leaves its hold.
  EXPECT_FALSE(awaitTask(b.lease.settle(id, CardSaleLease::Holder{"another-device", "Counter 1"})));
  const Json hold = backendHold(id);
  ASSERT_TRUE(hold.is_object()) << "the hold stays";
  EXPECT_EQ(hold["running"], true);
  EXPECT_EQ(b.payments(id).size(), 1u) << b.payments(id).dump();
  EXPECT_EQ(b.payments(id)[0]["status"], "UNKNOWN");
  const Json row = backendPayments(id);
  ASSERT_EQ(row.size(), 1u) << row.dump();
  EXPECT_EQ(row[0]["status"], "UNKNOWN");
  a.terminalEnds = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.answer.has_value() && a.s.tasks.running() == 0; }, 10000));
}

// A tender's dialog opens, a card sale of the order starts on another device, then the
// dialog's money would move: the hold is asked again there, and nothing is recorded or
// charged.
TEST_F(CardSaleBackend, ASaleStartedWhileATendersDialogIsOpenRefusesTheTender) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-dialog-open"));
  const QString storeId = events_test::createStore({member.get()});
  Device a(storeId, *member->client, "handheld-1");
  Device b(storeId, *member->client, "Counter 1");
  b.s.setDocument("workflow", {"data", "no_auth"}, true);
  b.s.setDocument("workflow", {"data", "cash_confirm"}, true);
  b.s.setDocument("handheld_pay_admin", {"data", "allow_giftcard"}, true);
  testing::PayBackend cardBackend;
  GiftCardService cards("org-1", "s1", *cardBackend.client);
  b.s.giftCards = &cards;
  CustomerService customers(QStringLiteral("s1"), *b.s.context, *cardBackend.client);
  b.s.customers = &customers;
  QWidget host;
  OrderUiServices services;
  HandheldGiftCardDialog* handheldDialog = nullptr;
  std::unique_ptr<PayPanelLogic> panel;

  struct Tender {
    const char* name;
    std::function<QCoro::Task<>(const std::string& id)> open;
    // The dialog's own steps, then (after the sale started) its charge; what it says.
    std::function<void()> steps;
    std::function<QString()> charge;
  };
  // The pay panel over the order, its method tapped.
  const auto panelPays = [&](PayMethod method) {
    return [&, method](const std::string& id) {
      panel = b.s.panel(id, -1, 1000);
      panel->setCustPayCents(1000);
      return panel->handlePay(method);
    };
  };
  const auto giftSteps = [](GiftCardPayDialog* d) {
    d->cardField()->setText("4000123");
    QCoro::waitFor(d->searchCard());
  };
  const std::vector<Tender> tenders{
      {"pay panel cash, confirmation on", panelPays(PayMethod::cash),
       [] { ASSERT_NE(testing::waitForDialog<PaymentConfirmedDialog>(), nullptr); },
       [&] {
         const std::size_t before = b.s.snacks.messages.size();
         testing::waitForDialog<PaymentConfirmedDialog>()->rightButton()->click();
         QTest::qWaitFor([&] { return b.s.snacks.messages.size() > before; }, 5000);
         return b.s.snacks.messages.size() > before ? b.s.snacks.messages.back() : QString();
       }},
      {"pay panel gift card", panelPays(PayMethod::gift_card),
       [&] {
         auto* d = testing::waitForDialog<GiftCardPayDialog>();
         ASSERT_NE(d, nullptr);
         giftSteps(d);
         ASSERT_TRUE(d->cardNumber().has_value());
       },
       [&] {
         auto* d = testing::waitForDialog<GiftCardPayDialog>();
         QCoro::waitFor(d->processPayment());
         const QString said = d->message().value_or(QString());
         d->cancelButton()->click();
         return said;
       }},
      {"pay panel points", panelPays(PayMethod::points),
       [&] {
         auto* d = testing::waitForDialog<PointsPayDialog>();
         ASSERT_NE(d, nullptr);
         for (QChar digit : QStringLiteral("5551234567")) d->handleDigit(QString(digit));
         QCoro::waitFor(d->searchCustomer());
         ASSERT_FALSE(d->message().has_value()) << d->message()->toStdString();
       },
       [&] {
         auto* d = testing::waitForDialog<PointsPayDialog>();
         QCoro::waitFor(d->processPayment());
         const QString said = d->message().value_or(QString());
         d->closeButton()->click();
         return said;
       }},
      {"handheld gift card",
       [&](const std::string& id) {
         const OrderPageEnv e = pageEnv(b, services);
         HandheldPayDeps deps;
         deps.giftCardOpened = [&](HandheldGiftCardDialog* d) { handheldDialog = d; };
         auto* page = new HandheldPayOrderPage(e, storeId, QString::fromStdString(id), deps, &host);
         return page->_handleGiftCardPayment();
       },
       [&] {
         ASSERT_TRUE(QTest::qWaitFor([&] { return handheldDialog != nullptr; }, 5000));
         handheldDialog->cardField()->setText("4000123");
         QCoro::waitFor(handheldDialog->searchCard());
         ASSERT_TRUE(handheldDialog->found());
         handheldDialog->amountField()->setText("10.00");
       },
       [&] {
         QCoro::waitFor(handheldDialog->processPayment());
         const QString said = handheldDialog->message().value_or(QString());
         handheldDialog->reject();
         return said;
       }},
  };
  for (const Tender& t : tenders) {
    SCOPED_TRACE(t.name);
    handheldDialog = nullptr;
    const std::string id = uploadedOrder(a, storeId, OrderFixture().line(10.00).json(), {&b});
    const int asked = a.requests;
    const int charges = cardBackend.server.countPath("/rest/v1/rpc/giftcard_transact");
    const int spent = cardBackend.server.countPath("/rest/v1/rpc/customer_add_counters");
    bool ended = false;
    QCoro::Task<> tender = [](QCoro::Task<> run, bool* done) -> QCoro::Task<> {
      co_await std::move(run);
      *done = true;
    }(t.open(id), &ended);
    t.steps();
    a.terminalEnds = false;
    a.startCharge(id, -1, a.heldTerminal());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.requests == asked + 1; }, 10000));
    EXPECT_EQ(t.charge(), kRunningOnHandheld);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000)) << "the tender ended";
    EXPECT_TRUE(b.payments(id).empty()) << b.payments(id).dump();
    EXPECT_EQ(cardBackend.server.countPath("/rest/v1/rpc/giftcard_transact"), charges) << "no card charged";
    EXPECT_EQ(cardBackend.server.countPath("/rest/v1/rpc/customer_add_counters"), spent) << "no points spent";
    a.terminalEnds = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.running && a.s.tasks.running() == 0; }, 10000));
    const Json row = backendPayments(id);
    ASSERT_EQ(row.size(), 1u) << row.dump();
    EXPECT_EQ(row[0]["method"], "CREDIT") << "only the card sale's record";
    testing::finish(std::move(tender));
    QTest::qWaitFor([&] { return b.s.tasks.running() == 0; }, 5000);
  }
}

// The device's hold and order calls are cut at a step of its sale (the answer, or staff's
// "Not Charged" afterwards); the change of the hold waits in its box without holding up
// its own tenders. Once the calls are back one flush ends the hold, and the second
// device takes the rest of the order.
TEST_F(CardSaleBackend, AHoldChangeTheBackendMissedIsSentByTheNextFlush) {
  enum class Step { approval, partial, notCharged };
  struct Case {
    const char* name;
    Step step;
  } cases[] = {
      {"approved while cut off", Step::approval},
      {"partly approved while cut off", Step::partial},
      {"marked not charged while cut off", Step::notCharged},
  };
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-hold-retry"));
  const QString storeId = events_test::createStore({member.get()});
  Device a(storeId, *member->client, "handheld-1");
  Device b(storeId, *member->client, "table-9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = uploadedOrder(a, storeId, OrderFixture().line(20.00).json(), {&b});
    const auto cut = [&](bool on) {
      a.gate->failing = on;
      a.hold.cut = on;
    };
    CardSale::Request terminal = c.step == Step::notCharged
                                     ? a.terminal(false)
                                     : a.terminal(
                                           true, [&] { cut(true); }, c.step == Step::partial ? 600 : 0);
    const CardSale::Answer first = awaitTask(a.charge(id, -1, std::move(terminal)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.s.tasks.running() == 0; }, 10000));
    if (c.step == Step::notCharged) {
      ASSERT_EQ(first.outcome, CardSale::Outcome::unknown);
      cut(true);
      PaymentRecorder::Mark mark{id, -1, first.record["id"],
                                 Json{{"status", "DECLINED"}, {"gw_status", "DECLINED"}, {"msg", "Not charged"}},
                                 std::nullopt};
      (void)awaitTask(PaymentRecorder::outcome(a.s.recorder().markPayment(std::move(mark))));
      ASSERT_TRUE(QTest::qWaitFor([&] { return a.s.tasks.running() == 0; }, 10000));
    } else {
      ASSERT_TRUE(first.charged()) << first.message.toStdString();
    }
    const Json kept = a.s.recorder().box().pending();
    ASSERT_EQ(kept.size(), 1u) << kept.dump();
    EXPECT_EQ(kept[0]["kind"], "hold");
    EXPECT_FALSE(a.s.recorder().holdsFor(id)) << "the device's own tenders go on";
    EXPECT_TRUE(backendHold(id).is_object()) << "the backend still holds the order";

    cut(false);
    (void)awaitTask(a.s.recorder().flush());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.s.tasks.running() == 0; }, 10000));
    EXPECT_TRUE(backendHold(id).is_null()) << backendHold(id).dump();
    EXPECT_TRUE(a.s.recorder().box().pending().empty()) << a.s.recorder().box().pending().dump();

    (void)awaitTask(b.s.orders->load());
    const int asked = b.requests;
    const CardSale::Answer rest = awaitTask(b.charge(id, -1, b.terminal(true)));
    EXPECT_EQ(rest.outcome, CardSale::Outcome::approved) << rest.message.toStdString();
    EXPECT_EQ(b.requests, asked + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.s.tasks.running() == 0; }, 10000));
  }
}

// A server that takes every connection and never answers, as a hung backend.
struct SilentServer {
  SilentServer() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        auto seen = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, seen] {
          const bool had = seen->contains("\r\n\r\n");
          seen->append(socket->readAll());
          if (!had && seen->contains("\r\n\r\n")) ++requests;
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          ++dropped;
          socket->deleteLater();
        });
      }
    });
  }
  QTcpServer server;
  int requests = 0;
  int dropped = 0;  // connections the client gave up
};

struct SteppedClock final : Clock {
  QDateTime at = QDateTime(QDate(2026, 3, 2), QTime(12, 0));
  QDateTime now() const override { return at; }
};

// The hold's backend takes the call and never answers: a cash tender goes on once the
// hold's own short time limit gave up (not the client's 30 s), and the next tender does
// not wait on the hold again until a minute has passed.
TEST_F(CardSaleBackend, AHungHoldBackendHoldsUpOneTenderForItsShortLimitOnly) {
  EXPECT_LE(BackendCardSaleLease::kCallTimeout, std::chrono::milliseconds(5000));
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-hold-hung"));
  const QString storeId = events_test::createStore({member.get()});
  Device b(storeId, *member->client, "Counter 1");
  b.s.setDocument("workflow", {"data", "no_auth"}, true);
  SilentServer silent;
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:%1").arg(silent.server.serverPort());
  options.anonKey = QStringLiteral("anon");
  options.autoRefreshToken = false;
  supabase::SupabaseClient hung(options);
  SteppedClock clock;
  BackendCardSaleLease lease(storeId, hung, clock, std::chrono::milliseconds(300));
  b.s.recorder().setCardSaleLease(&lease);
  const std::string id = uploadedOrder(b, storeId, OrderFixture().line(30.00).json());

  const auto cash = [&] {
    auto panel = b.s.panel(id, -1, 3000);
    panel->setCustPayCents(1000);
    return tenderEnds(panel->handlePay(PayMethod::cash), 10000);
  };
  EXPECT_TRUE(cash()) << "the tender went on without the hold's answer";
  EXPECT_EQ(silent.requests, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return silent.dropped == 1; }, 5000)) << "the hold's call was given up";
  EXPECT_TRUE(lease.unreachable());
  EXPECT_TRUE(cash());
  EXPECT_EQ(silent.requests, 1) << "the second tender did not ask the hung backend again";
  EXPECT_EQ(b.payments(id).size(), 2u) << b.payments(id).dump();

  clock.at = clock.at.addSecs(61);
  EXPECT_FALSE(lease.unreachable());
  EXPECT_EQ(awaitTask(b.s.recorder().tenderRefusal(id)), std::nullopt);
  EXPECT_EQ(silent.requests, 2) << "a minute on, the hold is asked again";
  QTest::qWaitFor([&] { return b.s.tasks.running() == 0; }, 5000);
}

}  // namespace
}  // namespace kestrio
