// Order sessions of several stations saving through the real gateway and cluster: the
// version check, conflicts, daily numbers and orders taken while offline.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// The fixture gives each test a new organization and store, so queries filtered by store id or
// order id see the rows of the running test alone.
BackendHarness& harness() { return BackendHarness::shared(); }

// The real backend, or no answer at all while `offline` is set (a station whose
// network is down).
class SwitchableBackend final : public OrderBackend {
 public:
  // Keeps a reference, so the wrapped backend has to outlive this object. Here it is the fixture's
  // real_, shared by the stations of one test, while the offline flag belongs to one station.
  explicit SwitchableBackend(OrderBackend& real) : real_(real) {}
  bool offline = false;
  // Runs once, when the station's next save is about to be sent: what happens between the
  // station's read and its save.
  std::function<void()> beforeSave;
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    if (offline) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "network down");
    // The hook is taken out of the member before it is called, so a second save, even one started
    // while the hook runs, does not run it again. It runs to its end before the request below goes
    // out, so whatever it changed at the backend is in place when the save arrives there.
    if (function == "upsert_order_if_version" && beforeSave) std::exchange(beforeSave, nullptr)();
    co_return co_await real_.rpc(std::move(function), std::move(params));
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderBy) override {
    // Reads fail the same way as calls do. The outcome is unreachable and not a refusal, which is
    // what makes a session open from its box and keep its saves as dirty.
    if (offline) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "network down");
    co_return co_await real_.selectOne(std::move(table), std::move(columns), std::move(match), std::move(orderBy));
  }

 private:
  OrderBackend& real_;
};

class OrderSessionBackendTest : public ::testing::Test {
 protected:
  // A client signed in as a new account; its user id, or "" when the sign-in failed.
  static QString signIn(std::unique_ptr<supabase::SupabaseClient>& client) {
    // The client moves into the caller's variable, so the caller decides how long the signed-in
    // account stays usable. The user id is returned even when empty, and callers assert on it.
    events_test::Member member = events_test::signIn("orders");
    client = std::move(member.client);
    return member.userId;
  }

  void SetUp() override {
    // A failed ASSERT in SetUp leaves it at once and the test body is then not run, so the tests
    // can rely on storeId_ and real_ being set.
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    ASSERT_TRUE(dir_.isValid());
    const QString userId = signIn(client_);
    ASSERT_FALSE(userId.isEmpty());

    const Json org =
        harness().query("INSERT INTO app_public.organizations (name) VALUES ('Orders Org') RETURNING id::text");
    ASSERT_TRUE(org.is_array() && org.size() == 1) << org.dump();
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    // Membership is what gives the signed-in account access to the store's rows. An account
    // without this row gets empty reads and refused writes, as
    // AnotherOrganisationsAccountIsRefused checks.
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'admin')",
                    {orgId, userId});
    const Json store = harness().query(
        "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Orders Store') RETURNING id::text", {orgId});
    ASSERT_TRUE(store.is_array() && store.size() == 1) << store.dump();
    storeId_ = store[0]["id"].get<std::string>();
    real_ = makeSupabaseOrderBackend(*client_);
  }

  // Member order matters: the session holds a reference to the backend through its Deps, and
  // members are destroyed in reverse order, so the session goes first.
  struct Station {
    std::unique_ptr<SwitchableBackend> backend;
    std::unique_ptr<OrderSession> session;
  };

  // A station's session over its own box file; the same name reopens the same box.
  Station station(const std::string& name) {
    Station s;
    // The backend lives on the heap because the session keeps a reference to it. Returning the
    // Station or moving it inside a growing vector moves the pointers, while both objects stay at
    // their addresses.
    s.backend = std::make_unique<SwitchableBackend>(*real_);
    // The file lies in the test's own temporary directory, so a name is shared between stations of
    // one test but not between tests. To play a restart, a test lets the earlier station go out of
    // scope before it opens the name again.
    auto box =
        LocalBox::openFile(dir_.filePath(QString::fromStdString(name) + ".sqlite"), QString::fromStdString(name));
    // The values go by position: backend, document, station, clock, timers, sendToKitchen, menu.
    // Every settings document is null, the clock is the system's, and there is no hold timer,
    // kitchen sender or menu. A field added in the middle of Deps would shift the ones after it.
    OrderSession::Deps deps{
        *s.backend, [](const std::string&) { return Json(nullptr); }, [name] { return name; }, nullptr, nullptr, {},
        {}};
    s.session = std::make_unique<OrderSession>(box, storeId_, std::move(deps));
    return s;
  }

  // Blocks until the edit is done. The coroutine lambda captures by reference, which holds because
  // awaitTask finishes within the same expression, while the lambda and the parameters still
  // exist. An idx of 0 edits the first split ticket, found afterwards under splits[0]; the default
  // of -1 leaves the choice at the order's own ticket.
  void edit(OrderSession& session, const std::string& id, std::function<void(Json&)> fn, int idx = -1) {
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session.editOrder(id, std::move(fn), idx);
      co_return 0;
    }());
  }

  static void addLine(Json& ticket, const std::string& id) {
    // One line is worth 4.00 without tax, so an order's total follows from its line count: two
    // lines make 8.00. Amounts and counts are strings, as in the payments used below.
    ticket["data"]["details"].push_back(Json{{"id", id},
                                             {"kind", "ITEM"},
                                             {"status", "PENDING"},
                                             {"name", id},
                                             {"unit_price", "4.00"},
                                             {"count", "1"},
                                             {"tax", "0.00"},
                                             {"subs", Json::array()}});
  }

  // Reads the table directly, past the sessions and their boxes. The data column holds the whole
  // order, which has a "data" field of its own, so the lines are at
  // row(id)["data"]["data"]["details"]. Anything but exactly one row gives a null value.
  Json row(const std::string& id) {
    Json rows =
        harness().query("SELECT version, data FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(id)});
    return rows.is_array() && rows.size() == 1 ? rows[0] : Json();
  }

  QTemporaryDir dir_;
  std::unique_ptr<supabase::SupabaseClient> client_;
  // Made from *client_ and declared after it, so it is destroyed before the client.
  std::unique_ptr<OrderBackend> real_;
  std::string storeId_;
};

TEST_F(OrderSessionBackendTest, TwoStationsEditingOneOrder) {
  auto a = station("a");
  auto b = station("b");
  ASSERT_EQ(awaitTask(a.session->load()).outcome(), LoadOutcome::online);
  const std::string id = awaitTask(a.session->createOrder(storeId_, {}, "dinein"))["uuid"];
  edit(*a.session, id, [](Json& t) { addLine(t, "L1"); });
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // The version is kept twice, in the row's column and inside the stored order, and the first save
  // has to set both to 1.
  EXPECT_EQ(row(id)["version"], 1);
  EXPECT_EQ(row(id)["data"]["version"], 1);

  // B loads after A's save, so its copy starts at version 1. A reads nothing more from here on and
  // learns of B's saves only through its own conflicts.
  ASSERT_EQ(awaitTask(b.session->load()).outcome(), LoadOutcome::online);
  ASSERT_NE(b.session->getById(id), nullptr);
  EXPECT_EQ(b.session->getById(id)->at("version"), 1);
  // B splits and takes a payment on the split ticket, and saves first.
  (void)awaitTask(b.session->addSplits(id, 1));
  edit(
      *b.session, id,
      [](Json& t) {
        t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}});
      },
      0);
  // B expected version 1 and found it, so the row moves to 2 while A still holds 1.
  ASSERT_EQ(awaitTask(b.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  EXPECT_EQ(row(id)["version"], 2);

  // A only changed a field: a false conflict, resolved by taking B's copy with its payment.
  edit(*a.session, id, [](Json& t) { t["table_id"] = "T9"; });
  auto falseConflict = awaitTask(a.session->upsertOrderRemote(id));
  // A expects version 1 but the row is at 2. Its edit holds no line or payment of its own, so
  // realConflict stays false, nothing is kept for review, and the row is not written.
  ASSERT_EQ(falseConflict.outcome(), SaveOutcome::conflict);
  EXPECT_FALSE(falseConflict->realConflict);
  EXPECT_EQ(a.session->getById(id)->at("splits")[0]["data"]["pay"][0]["id"], "P1");
  EXPECT_EQ(a.session->conflictCount(), 0);
  EXPECT_EQ(row(id)["version"], 2);

  // B saves again; A adds a line of its own against the older version: a real
  // conflict, A's copy kept for review and the stored row left as B wrote it.
  edit(*b.session, id, [](Json& t) { t["table_id"] = "T2"; });
  ASSERT_EQ(awaitTask(b.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // A took version 2 in the first conflict and B has since written 3, so this save is one version
  // behind again. This time the edit adds a line, which must not be dropped silently.
  edit(*a.session, id, [](Json& t) { addLine(t, "L2"); });
  auto real = awaitTask(a.session->upsertOrderRemote(id));
  ASSERT_EQ(real.outcome(), SaveOutcome::conflict);
  EXPECT_TRUE(real->realConflict);
  EXPECT_EQ(a.session->conflictCount(), 1);
  // The order itself is now B's copy; A's edited one hangs under its "conflict" field, with L2 as
  // the last line.
  EXPECT_EQ(a.session->getById(id)->at("conflict")["data"]["details"].back()["id"], "L2");
  const Json stored = row(id);
  EXPECT_EQ(stored["version"], 3);
  EXPECT_EQ(stored["data"]["table_id"], "T2");
  EXPECT_EQ(stored["data"]["splits"][0]["data"]["pay"][0]["id"], "P1");

  // After taking the server copy, A's next save goes through on the new version.
  edit(*a.session, id, [](Json& t) { t["table_id"] = "T5"; });
  // The conflict also left A on version 3, so this save expects 3 and writes 4. Had A kept its old
  // base, it would meet the same conflict again.
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  EXPECT_EQ(row(id)["version"], 4);
}

TEST_F(OrderSessionBackendTest, DailyNumbersFromFourStationsAtOnceAreUniqueAndConsecutive) {
  std::vector<Station> stations;
  std::vector<std::pair<OrderSession*, std::string>> orders;
  for (int s = 0; s < 4; ++s) {
    stations.push_back(station("seq" + std::to_string(s)));
    (void)awaitTask(stations.back().session->load());
    for (int i = 0; i < 3; ++i)
      orders.emplace_back(stations.back().session.get(),
                          awaitTask(stations.back().session->createOrder(storeId_, {}, "togo"))["uuid"]);
  }
  // Every request is started before any answer is awaited.
  std::vector<QCoro::Task<std::optional<std::int64_t>>> running;
  // A QCoro task runs on its own up to its first suspension when it is called, so this loop puts
  // all twelve requests under way. Awaiting inside the loop would send them one after another and
  // test no overlap.
  for (auto& [session, id] : orders) running.push_back(session->ensureDailySeq(id));
  std::vector<std::int64_t> numbers;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    for (auto& task : running) {
      auto n = co_await std::move(task);
      // An order that got no number adds nothing here; the size check below turns that into a
      // failure.
      if (n) numbers.push_back(*n);
    }
  }());
  ASSERT_EQ(numbers.size(), orders.size());
  std::sort(numbers.begin(), numbers.end());
  // Sorted, the twelve numbers must read 1 to 12. This catches both faults: 1, 2, 2 fails at index
  // 2 as a duplicate, and 1, 2, 4 fails there as a gap.
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i + 1));
  // The number has to be on the order as well, not just in the answer of the call.
  for (auto& [session, id] : orders) EXPECT_GT(session->getById(id)->at("daily_seq").get<std::int64_t>(), 0);
}

TEST_F(OrderSessionBackendTest, OfflineOrdersReachTheBackendOnceAfterARestart) {
  std::vector<std::string> ids;
  {
    auto s = station("pos");
    // Set before load, so this station gets no answer from the backend at any point and the orders
    // exist in its box alone.
    s.backend->offline = true;
    EXPECT_EQ(awaitTask(s.session->load()).outcome(), LoadOutcome::offline);
    for (int i = 0; i < 3; ++i) {
      const std::string id = awaitTask(s.session->createOrder(storeId_, {}, "togo"))["uuid"];
      edit(*s.session, id, [i](Json& t) { addLine(t, "L" + std::to_string(i)); });
      EXPECT_EQ(awaitTask(s.session->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
      ids.push_back(id);
    }
  }
  {
    auto s = station("pos");  // restarted, still offline
    s.backend->offline = true;
    EXPECT_EQ(awaitTask(s.session->load()).outcome(), LoadOutcome::offline);
    // The session is new, so the count of three can only come from the box file.
    EXPECT_EQ(s.session->dirtyCount(), 3u);
  }
  {
    auto s = station("pos");  // restarted with the network back
    EXPECT_EQ(awaitTask(s.session->load()).outcome(), LoadOutcome::online);
    // The store is open; the orders left from before go to the backend behind it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.session->isPushingDirtyOrders(); }, 30000));
    EXPECT_EQ(s.session->dirtyCount(), 0u);
    for (const auto& id : ids) EXPECT_EQ(s.session->getById(id)->at("version"), 1);
  }
  auto s = station("pos");
  EXPECT_EQ(awaitTask(s.session->load()).outcome(), LoadOutcome::online);
  // Read from the table and limited to this store: three rows mean that no order was inserted
  // twice, and a highest version of 1 means that none was saved a second time.
  Json counts =
      harness().query("SELECT count(*)::int AS n, max(version) AS v FROM app_public.order_tb WHERE store_id = $1::uuid",
                      {QString::fromStdString(storeId_)});
  ASSERT_TRUE(counts.is_array() && counts.size() == 1) << counts.dump();
  EXPECT_EQ(counts[0]["n"], 3);
  EXPECT_EQ(counts[0]["v"], 1);
  for (const auto& id : ids) EXPECT_EQ(row(id)["data"]["data"]["details"].size(), 1u);
}

TEST_F(OrderSessionBackendTest, AnotherOrganisationsAccountIsRefused) {
  auto a = station("member");
  ASSERT_EQ(awaitTask(a.session->load()).outcome(), LoadOutcome::online);
  const Json order = awaitTask(a.session->createOrder(storeId_, {}, "togo"));
  const std::string id = order["uuid"];
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);

  std::unique_ptr<supabase::SupabaseClient> strangerClient;
  // This account is signed in but gets no org_members row, so what is tested is membership and not
  // sign-in.
  ASSERT_FALSE(signIn(strangerClient).isEmpty());
  auto stranger = makeSupabaseOrderBackend(*strangerClient);
  const Json day{{"p_store_id", storeId_}, {"p_y_m_d", order["y_m_d"]}};

  // Reads find nothing: the rows are not theirs.
  for (const char* function : {"fetch_today_all_orders", "fetch_live_orders"}) {
    auto rows = awaitTask(stranger->rpc(function, day));
    ASSERT_TRUE(rows.ok()) << function << ": " << rows.message();
    // A stranger's read succeeds with an empty list instead of failing, so the check is on the
    // value as well as on ok().
    EXPECT_EQ(rows.value(), Json::array()) << function;
  }
  for (const char* table : {"order_tb", "order_facts"}) {
    // The two tables name the order id differently: "id" in order_tb, "order_id" in order_facts.
    // The std::string makes the comparison one of text; two char pointers would be compared by
    // address.
    auto found =
        awaitTask(stranger->selectOne(table, "*", Json{{table == std::string("order_tb") ? "id" : "order_id", id}}));
    ASSERT_TRUE(found.ok()) << table << ": " << found.message();
    EXPECT_TRUE(found.value().is_null()) << table;
  }
  // Writes and numbers are refused outright, and nothing changes.
  Json stolen = *a.session->getById(id);
  // The row names the right store and order, and the call below expects version 1, which is the
  // stored version. A refusal can therefore not be put down to a version mismatch.
  const Json theirs{
      {"id", id}, {"store_id", storeId_}, {"y_m_d", order["y_m_d"]}, {"status", "PAID"}, {"data", stolen}};
  auto write = awaitTask(stranger->rpc("upsert_order_if_version", Json{{"p_row", theirs}, {"p_expected_version", 1}}));
  EXPECT_FALSE(write.ok());
  auto number =
      awaitTask(stranger->rpc("next_daily_seq", Json{{"p_store_id", storeId_}, {"p_y_m_d", "x"}, {"p_start", 1}}));
  EXPECT_FALSE(number.ok());
  EXPECT_EQ(row(id)["version"], 1);
  const Json status =
      harness().query("SELECT status FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(id)});
  ASSERT_TRUE(status.is_array() && status.size() == 1) << status.dump();
  // The refused row carried PAID, so PENDING together with version 1 shows that no part of it was
  // written.
  EXPECT_EQ(status[0]["status"], "PENDING");
}

TEST_F(OrderSessionBackendTest, FactsAndOrderEventsFollowEverySave) {
  auto a = station("facts");
  ASSERT_EQ(awaitTask(a.session->load()).outcome(), LoadOutcome::online);
  const std::string id = awaitTask(a.session->createOrder(storeId_, {}, "dinein"))["uuid"];
  const QString qid = QString::fromStdString(id);
  // Queries again at each call, so the same lambda serves before and after a save. The cast to
  // float8 lets the total be compared with plain numbers.
  auto facts = [&] {
    const Json rows = harness().query(
        "SELECT facts, grand_total::float8 AS total, kind FROM app_public.order_facts WHERE order_id = $1", {qid});
    return rows.is_array() && rows.size() == 1 ? rows[0] : Json();
  };
  // An order without lines can be saved too, and it gets its facts row at once with a total of 0.
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  EXPECT_EQ(facts()["facts"], row(id)["data"]["facts"]);
  EXPECT_EQ(facts()["total"], 0.0);

  edit(*a.session, id, [](Json& t) {
    addLine(t, "L1");
    addLine(t, "L2");
    t["kind"] = "togo";
  });
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  const Json stored = row(id)["data"]["facts"];
  EXPECT_EQ(facts()["facts"], stored);
  // Two lines of 4.00 give 8.0, in the facts inside the order and in the table's own column. The
  // changed kind has to reach the table as well.
  EXPECT_EQ(stored["grand_total"], 8.0);
  EXPECT_EQ(facts()["total"], 8.0);
  EXPECT_EQ(facts()["kind"], "togo");

  // One "order_state" event per save, each with its payload.
  const Json events = harness().query(
      "SELECT event_type, cloud_rev, payload FROM app_public.store_events "
      "WHERE entity_type = 'order_state' AND entity_id = $1 ORDER BY created_at",
      {qid});
  // Two saves, so exactly two events: "insert" for the first and "update" for the second. Both
  // cloud_rev and the payload's version follow the order's version, 1 and then 2.
  ASSERT_TRUE(events.is_array() && events.size() == 2) << events.dump();
  const char* types[] = {"insert", "update"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i]["event_type"], types[i]);
    EXPECT_EQ(events[i]["cloud_rev"], i + 1);
    ASSERT_TRUE(events[i]["payload"].is_object()) << events[i].dump();
    EXPECT_EQ(events[i]["payload"]["id"], id);
    EXPECT_EQ(events[i]["payload"]["version"], i + 1);
  }
}

TEST_F(OrderSessionBackendTest, LiveOrdersAreTheOpenOnesOnly) {
  auto a = station("live");
  ASSERT_EQ(awaitTask(a.session->load()).outcome(), LoadOutcome::online);
  struct Case {
    const char* name;
    Json open;
    bool live;
  };
  // Live takes a real true or the number 1, but not the text "true". A null here stands for an
  // order whose "open" field is erased, not for one that holds null.
  const Case cases[] = {
      {"open", true, true},
      {"open as 1", 1, true},
      {"closed", false, false},
      {"open as the text true", "true", false},
      {"no open at all", nullptr, false},
  };
  // Points into the cases array, which outlives the map, so a failed check can print the case's
  // name.
  std::map<std::string, const Case*> byId;
  std::string day;
  for (const auto& c : cases) {
    const Json order = awaitTask(a.session->createOrder(storeId_, {}, "togo"));
    const std::string id = order["uuid"];
    // The day is taken from the orders, so the queries below ask for the same business day the
    // session gave them.
    day = order["y_m_d"];
    edit(*a.session, id, [&](Json& t) {
      if (c.open.is_null()) {
        t.erase("open");
      } else {
        t["open"] = c.open;
      }
    });
    ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced) << c.name;
    byId[id] = &c;
  }
  // An open order of another day is not live today.
  const std::string otherDay =
      awaitTask(a.session->createOrder(storeId_, Json{{"y_m_d", "2001-01-01"}}, "togo"))["uuid"];
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(otherDay)).outcome(), SaveOutcome::synced);

  const Json params{{"p_store_id", storeId_}, {"p_y_m_d", day}};
  // Both functions are called on the backend directly, so the sets hold its own answer, without
  // the session's merging or box.
  auto live = awaitTask(real_->rpc("fetch_live_orders", params));
  ASSERT_TRUE(live.ok()) << live.message();
  auto all = awaitTask(real_->rpc("fetch_today_all_orders", params));
  ASSERT_TRUE(all.ok()) << all.message();
  std::set<std::string> liveIds, allIds;
  for (const auto& r : live.value()) liveIds.insert(r["id"].get<std::string>());
  for (const auto& r : all.value()) allIds.insert(r["id"].get<std::string>());
  for (const auto& [id, c] : byId) {
    EXPECT_EQ(liveIds.contains(id), c->live) << c->name;
    // A closed order leaves the live list but stays in the day's list; the order dated 2001-01-01
    // is in neither.
    EXPECT_TRUE(allIds.contains(id)) << c->name;
  }
  EXPECT_FALSE(allIds.contains(otherDay));
  // The two are the orders with true and with 1. The count also catches a live order that is not
  // in byId, which the loop above would pass over.
  EXPECT_EQ(liveIds.size(), 2u);
}

TEST_F(OrderSessionBackendTest, EachSeriesStartsAtItsStartNumber) {
  struct Step {
    const char* series;
    int start;
    int expected;
  };
  // A series is known by its whole text, so "togo:2026-05-04" counts apart from "2026-05-04". The
  // start number is used for the first number of a series and ignored later: togo gives 100 and
  // then 101 although the second call starts at 1, and the last step continues its series at 3.
  const Step steps[] = {
      {"2026-05-04", 1, 1},          {"2026-05-04", 1, 2},
      {"togo:2026-05-04", 100, 100}, {"togo:2026-05-04", 1, 101},  // later starts do not reset a running series
      {"2026-05-05", 500, 500},      {"2026-05-04", 1, 3},
  };
  for (const auto& step : steps) {
    auto n = awaitTask(real_->rpc("next_daily_seq",
                                  Json{{"p_store_id", storeId_}, {"p_y_m_d", step.series}, {"p_start", step.start}}));
    ASSERT_TRUE(n.ok()) << step.series << ": " << n.message();
    EXPECT_EQ(n.value(), step.expected) << step.series << " from " << step.start;
  }
}

// A guest's hosted checkout of the station's open check is approved while the station is
// saving the cash it took for the same check: the station read the order before the
// settlement and saves after it. Its session merges its cash onto the backend's copy, and
// the card money above the total is noticed once for a refund, its station told once.
TEST_F(OrderSessionBackendTest, AGuestCheckoutSettledBetweenTheStationsReadAndSaveIsNoticed) {
  auto a = station("cash");
  ASSERT_EQ(awaitTask(a.session->load()).outcome(), LoadOutcome::online);
  const std::string id = awaitTask(a.session->createOrder(storeId_, {}, "dinein"))["uuid"];
  // The same id is used for the order's payment and for the checkout row below, which is how the
  // approval finds the payment to change.
  const std::string card = "c0ffee00c0ffee00c0ffee00c0ffee01";
  edit(*a.session, id, [&](Json& t) {
    addLine(t, "L1");
    t["data"]["pay"].push_back(Json{{"id", card},        {"kind", "codepay_hosted"}, {"gateway", "codepay"},
                                    {"method", "CREDIT"}, {"action", "SALE"},         {"status", "PENDING"},
                                    {"amount", "4.00"},   {"total", "4.00"}});
  });
  // The order has to be stored with its PENDING payment before the approval, since the approval
  // works on the backend's copy.
  ASSERT_EQ(awaitTask(a.session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  const QString session = QStringLiteral("5e55105e5e55105e5e55105e5e55105e");
  harness().query(
      "INSERT INTO app_public.hosted_checkouts (session, store_id, order_uuid, payment_id, amount) "
      "VALUES ($1, $2::uuid, $3, $4, 4.00)",
      {session, QString::fromStdString(storeId_), QString::fromStdString(id), QString::fromStdString(card)});

  // The station takes 4.00 cash; the guest's page approves its checkout before the save lands.
  edit(*a.session, id, [](Json& t) {
    t["data"]["pay"].push_back(Json{{"id", "cash-1"}, {"method", "CASH"},   {"kind", "cash"},
                                    {"action", "SALE"}, {"status", "APPROVED"}, {"amount", "4.00"}});
  });
  int settled = 0;
  // The local event loop holds the hook until the page has answered, so the approval is complete
  // before the station's save goes out with the version it read earlier.
  a.backend->beforeSave = [&] {
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(harness().url() + "/checkout/" + session));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply* reply = nam.post(req, QByteArray("answer=approve"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    settled = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
  };
  (void)awaitTask(a.session->upsertOrderRemote(id));
  // The status starts at 0 and is set inside the hook, so this also fails when the hook did not
  // run at all.
  EXPECT_EQ(settled, 200) << "the checkout was approved between the read and the save";

  const Json stored = row(id)["data"]["data"];
  std::map<std::string, std::string> statuses;
  for (const Json& p : stored["pay"]) statuses[p["id"].get<std::string>()] = p["status"].get<std::string>();
  EXPECT_EQ(statuses[card], "APPROVED");
  EXPECT_EQ(statuses["cash-1"], "APPROVED") << "the station's cash is on the backend's copy";
  // The check totals 4.00 and has 4.00 by card and 4.00 in cash, so 4.00 - 8.00 leaves -4.00.
  // Losing either payment in the merge would give 0.00.
  EXPECT_EQ(stored["order"]["remaining"], "-4.00");
  const auto notices = [&] {
    return harness().query(
        "SELECT amount::text AS amount, reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
        {QString::fromStdString(card)});
  };
  ASSERT_EQ(notices().size(), 1u) << notices().dump();
  // The amount is what was paid above the total, here the same as the whole card payment.
  EXPECT_EQ(notices()[0]["amount"], "4.00");
  EXPECT_EQ(notices()[0]["reason"], "the order was paid more than its total");

  // A later save of the same check files nothing more.
  edit(*a.session, id, [](Json& t) { t["table_id"] = "T4"; });
  (void)awaitTask(a.session->upsertOrderRemote(id));
  // The order is still overpaid at this save, so the condition for a notice holds again; the count
  // must stay at one all the same.
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(harness()
                .query("SELECT 1 FROM app_public.msg_tb WHERE type = 'guest_charge_notice' AND header ->> 'payment_id' = $1",
                       {QString::fromStdString(card)})
                .size(),
            1u)
      << "the station is told once";
}

}  // namespace
}  // namespace kestrio
