#include "app/state/orders/order_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

// An in-memory backend with the saving rules of the real procedure.
class FakeOrderBackend final : public OrderBackend {
 public:
  bool reachable = true;
  int inserts = 0;
  int seqCalls = 0;
  Json rows = Json::object();  // id -> row
  std::map<std::string, std::int64_t> counters;
  Json lastSeqParams;
  Json seqAnswer;  // when set, next_daily_seq answers this instead of counting

  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    if (!reachable) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
    if (function == "upsert_order_if_version") co_return upsert(params["p_row"], params["p_expected_version"]);
    if (function == "next_daily_seq") {
      ++seqCalls;
      lastSeqParams = params;
      if (!seqAnswer.is_null()) co_return OrderBackendResult::success(OrderBackendOutcome::ok, seqAnswer);
      const std::string key = params["p_y_m_d"];
      auto [it, fresh] = counters.try_emplace(key, params["p_start"].get<std::int64_t>());
      if (!fresh) ++it->second;
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(it->second));
    }
    Json list = Json::array();
    for (const auto& row : rows)
      if (row["y_m_d"] == params["p_y_m_d"]) list.push_back(row);
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, list);
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, nullptr);
  }

 private:
  OrderBackendResult upsert(const Json& row, const Json& expected) {
    const std::string id = row["id"];
    if (!rows.contains(id)) {
      if (!expected.is_null()) return ok(Json{{"ok", false}, {"row", nullptr}});
      ++inserts;
      Json stored = row;
      stored["version"] = 1;
      stored["data"]["version"] = 1;
      rows[id] = stored;
      return ok(Json{{"ok", true}, {"row", stored}});
    }
    Json& cur = rows[id];
    if (expected.is_null() || cur["version"] != expected) return ok(Json{{"ok", false}, {"row", cur}});
    const int next = cur["version"].get<int>() + 1;
    cur = row;
    cur["version"] = next;
    cur["data"]["version"] = next;
    return ok(Json{{"ok", true}, {"row", cur}});
  }
  static OrderBackendResult ok(Json v) { return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(v)); }
};

class OrderSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    documents["workflow"] = Json{{"data", {{"day_start", "03:00"}}}};
    documents["fees"] = Json{{"data", {{"tax", "0.100"}}}};
    documents["users"] = Json{{"current_user", "emp-1"}, {"data", {{"st1", {{"release_order", true}}}}}};
  }

  std::unique_ptr<OrderSession> makeSession(const std::string& station = "st1", const QString& boxName = "box") {
    auto box = LocalBox::openFile(dir.filePath(boxName + ".sqlite"), boxName);
    OrderSession::Deps deps{backend, [this](const std::string& key) {
                              auto it = documents.find(key);
                              return it == documents.end() ? Json(nullptr) : it->second;
                            },
                            [station] { return station; }, &clock, &clock, {}, {}};
    return std::make_unique<OrderSession>(box, "00000000-0000-0000-0000-000000000001", std::move(deps));
  }

  static void addLine(Json& ticket, const std::string& id, double price, const std::string& status = "PENDING") {
    ticket["data"]["details"].push_back(
        Json{{"id", id}, {"kind", "ITEM"}, {"status", status}, {"name", id}, {"unit_price", std::to_string(price)},
             {"count", "1"}, {"tax", "0.00"}, {"subs", Json::array()}});
  }

  QTemporaryDir dir;
  std::map<std::string, Json> documents;
  FakeOrderBackend backend;
  testing::FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(12, 0))};
};

TEST_F(OrderSessionTest, CreateEditAndSnapshot) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const Json created = awaitTask(session->createOrder("store-x", Json{{"table_id", "T4"}}, "dinein"));
  const std::string id = created["uuid"];
  EXPECT_EQ(created["kind"], "dinein");
  EXPECT_EQ(created["table_id"], "T4");
  EXPECT_EQ(created["store_id"], "store-x");
  EXPECT_EQ(created["data"]["settings"]["fees"]["tax"], "0.100");
  EXPECT_EQ(created["ui_flags"], (Json{{"insert_item", false}, {"group_items", false}}));
  EXPECT_TRUE(created.contains("facts"));

  awaitTask([&]() -> QCoro::Task<int> {
    co_await session->editOrder(id, [](Json& t) { addLine(t, "L1", 10); });
    co_return 0;
  }());
  auto snap = session->snapshot(id);
  ASSERT_TRUE(snap);
  EXPECT_EQ((*snap)["local_rev"], 1);
  EXPECT_EQ((*snap)["synced"], false);
  EXPECT_EQ((*snap)["data"]["order"]["sub_total"], "10.00");
  // A snapshot is a copy: changing it changes nothing held.
  (*snap)["data"]["details"].clear();
  EXPECT_EQ(session->getById(id)->at("data")["details"].size(), 1u);
}

TEST_F(OrderSessionTest, EditIndexRules) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  EXPECT_EQ(awaitTask(session->addSplits(id, 2)), 2);
  const Json order = *session->getById(id);
  EXPECT_EQ(order["splits"][1]["id"], id + "-S2");
  EXPECT_EQ(order["splits"][1]["parent_order_id"], id);
  EXPECT_FALSE(order["orig"].empty());

  struct Case {
    const char* name;
    int idx;
    bool splitGetsLine;
    bool repriced;
  };
  for (const Case& c : std::vector<Case>{{"split ticket", 1, true, true},
                                        {"index past the splits edits the order unpriced", 5, false, false},
                                        {"index below -1 edits the order unpriced", -3, false, false}}) {
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session->editOrder(
          id,
          [&](Json& t) {
            addLine(t, std::string("X") + c.name, 4);
            t["data"]["order"]["sub_total"] = "999.00";
          },
          c.idx);
      co_return 0;
    }());
    const Json& held = *session->getById(id);
    const Json& edited = c.splitGetsLine ? held["splits"][1] : held;
    EXPECT_EQ(edited["data"]["details"].back()["name"], std::string("X") + c.name) << c.name;
    EXPECT_EQ(edited["data"]["order"]["sub_total"] == "999.00", !c.repriced) << c.name;
  }
  EXPECT_TRUE(session->hasSplits(id));
  EXPECT_FALSE(session->allSplitsEmpty(id));
  EXPECT_EQ(session->lastSplitIdx(id), 1);
}

TEST_F(OrderSessionTest, UnknownOrderIsAStateErrorAndFreesTheLock) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  auto run = [&]() -> QCoro::Task<std::string> {
    try {
      co_await session->editOrder("nope", [](Json&) {});
    } catch (const OrderStateError& e) {
      co_return std::string(e.what());
    }
    co_return std::string{};
  };
  EXPECT_EQ(awaitTask(run()), "Order nope not found");
  // The lock is free again: creation goes through.
  EXPECT_FALSE(awaitTask(session->createOrder("s"))["uuid"].get<std::string>().empty());
}

TEST_F(OrderSessionTest, OfflineOrdersSurviveARestartAndReachTheBackendOnce) {
  backend.reachable = false;
  std::vector<std::string> ids;
  {
    auto session = makeSession();
    EXPECT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::offline);
    for (int i = 0; i < 3; ++i) {
      const std::string id = awaitTask(session->createOrder("00000000-0000-0000-0000-000000000001", {}, "togo"))["uuid"];
      ids.push_back(id);
      EXPECT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
    }
    EXPECT_EQ(session->dirtyCount(), 3u);
  }
  {
    // Restart, still offline: everything is still there.
    auto session = makeSession();
    EXPECT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::offline);
    EXPECT_EQ(session->dirtyCount(), 3u);
  }
  backend.reachable = true;
  auto session = makeSession();
  EXPECT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::online);
  EXPECT_EQ(backend.inserts, 3);
  EXPECT_EQ(session->dirtyCount(), 0u);
  for (const auto& id : ids) {
    EXPECT_TRUE(backend.rows.contains(id));
    EXPECT_EQ(session->getById(id)->at("version"), 1);
  }
  auto again = makeSession();
  (void)awaitTask(again->load());
  EXPECT_EQ(backend.inserts, 3);
}

TEST_F(OrderSessionTest, ReloadForBizDayKeepsWhatCouldNotBePushed) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  backend.reachable = false;
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  (void)awaitTask(session->reloadForBizDay());
  EXPECT_TRUE(session->isDirty(id));
  backend.reachable = true;
  (void)awaitTask(session->reloadForBizDay());
  EXPECT_FALSE(session->isDirty(id));
  EXPECT_TRUE(backend.rows.contains(id));
}

TEST_F(OrderSessionTest, TwoStationsConflicts) {
  auto a = makeSession("st1", "a");
  auto b = makeSession("st2", "b");
  (void)awaitTask(a->load());
  const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); });
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  (void)awaitTask(b->load());
  ASSERT_TRUE(b->getById(id));

  // B splits and takes a payment on the split ticket, and saves first.
  (void)awaitTask(b->addSplits(id, 1));
  awaitTask([&]() -> QCoro::Task<int> {
    co_await b->editOrder(id, [](Json& t) { t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}}); }, 0);
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);

  // A changed only a field: false conflict, B's split payment is taken.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a->editOrder(id, [](Json& t) { t["table_id"] = "T9"; });
    co_return 0;
  }());
  auto falseConflict = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(falseConflict.outcome(), SaveOutcome::conflict);
  EXPECT_FALSE(falseConflict->realConflict);
  EXPECT_EQ(a->getById(id)->at("splits")[0]["data"]["pay"][0]["id"], "P1");
  EXPECT_EQ(a->conflictCount(), 0);

  // B saves again; then A adds a line of its own: real conflict, A's copy kept for review.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await b->editOrder(id, [](Json& t) { t["table_id"] = "T2"; });
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a->editOrder(id, [](Json& t) { addLine(t, "L2", 5); });
    co_return 0;
  }());
  auto real = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(real.outcome(), SaveOutcome::conflict);
  EXPECT_TRUE(real->realConflict);
  EXPECT_EQ(a->conflictCount(), 1);
  const Json& held = *a->getById(id);
  EXPECT_EQ(held["open"], true);
  EXPECT_EQ(held["conflict"]["data"]["details"].back()["id"], "L2");
}

TEST_F(OrderSessionTest, MenuTapsAndMarksGoThroughTheLockedEdit) {
  auto plain = makeSession();
  (void)awaitTask(plain->load());
  const std::string noMenu = awaitTask(plain->createOrder("s", {}, "dinein"))["uuid"];
  // Without a menu document a tap adds nothing and leaves the order unstamped.
  EXPECT_EQ(awaitTask(plain->insertDetailFromMenu("cat", "coke", noMenu, "dinein")), "");
  EXPECT_FALSE(plain->getById(noMenu)->contains("local_rev"));
  plain.reset();

  const Json menu{{"coke", {{"name", "Coke"}, {"prices", {{"unit_price", {{"price", "2.00"}}}}}}}};
  auto box = LocalBox::openFile(dir.filePath("menu.sqlite"), "menu");
  OrderSession::Deps deps{backend, [](const std::string&) { return Json(nullptr); }, [] { return std::string("st9"); },
                          &clock, nullptr, {},
                          [menu](const std::string& section, const std::string& id) {
                            return section == "menu" && menu.contains(id) ? menu[id] : Json(nullptr);
                          }};
  OrderSession session(box, "store", std::move(deps));
  (void)awaitTask(session.load());
  const std::string id = awaitTask(session.createOrder("s", {}, "dinein"))["uuid"];
  (void)awaitTask(session.addSplits(id, 2));
  const std::string line = awaitTask(session.insertDetailFromMenu("cat", "coke", id, "dinein", nullptr, 1, 2));
  const Json held = *session.getById(id);
  ASSERT_EQ(held["splits"][1]["data"]["details"].size(), 1u);
  EXPECT_EQ(held["splits"][1]["data"]["details"][0]["id"], line);
  EXPECT_EQ(held["splits"][1]["data"]["order"]["sub_total"], "4.00");
  EXPECT_TRUE(held["data"]["details"].empty());

  EXPECT_TRUE(session.needsKitchenPrint(id, 1));
  EXPECT_FALSE(session.needsKitchenPrint(id, -1));
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session.markKitchened(id, 1);
    co_return 0;
  }());
  const Json after = *session.getById(id);
  EXPECT_EQ(after["splits"][1]["kitchened"], true);
  EXPECT_EQ(after["splits"][1]["data"]["details"][0]["status"], "PLACED");
  // The other tickets' marks stay as they were.
  EXPECT_EQ(after["splits"][0].value("kitchened", Json(false)), false);
  EXPECT_EQ(after.value("kitchened", Json(false)), false);
  EXPECT_EQ(after.value("kitchen_time", Json::array()), Json::array());
  EXPECT_FALSE(session.needsKitchenPrint(id, 1));

  // Lowering the sent line splits off a void that the next send turns into a void.
  EXPECT_FALSE(awaitTask(session.changeDetailQty(id, 1, line, -1)));
  const Json& lines = session.getById(id)->at("splits")[1]["data"]["details"];
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["count"], "1");
  EXPECT_EQ(lines[1]["status"], "TO_VOID");
  EXPECT_TRUE(lines[1]["id"].get<std::string>().starts_with("void-"));
  EXPECT_TRUE(session.needsKitchenPrint(id, 1));
}

TEST(OrderConflict, SplitTicketLinesAndPaymentsCount) {
  Json server = {{"data", {{"details", Json::array()}, {"pay", Json::array()}}}, {"splits", Json::array()}};
  Json local = server;
  local["splits"].push_back(Json{{"data", {{"details", Json::array()}, {"pay", {{{"id", "P9"}}}}}}});
  EXPECT_TRUE(OrderSession::_isRealConflict(&local, server));
  // The same payment on the server's root counts as present.
  server["data"]["pay"].push_back(Json{{"id", "P9"}});
  EXPECT_FALSE(OrderSession::_isRealConflict(&local, server));
  EXPECT_FALSE(OrderSession::_isRealConflict(nullptr, server));
}

TEST_F(OrderSessionTest, DailySeqIsAssignedOnceAndCopiedToSplits) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  (void)awaitTask(session->addSplits(id, 2));
  EXPECT_EQ(awaitTask(session->ensureDailySeq(id)), std::optional<std::int64_t>(1));
  EXPECT_EQ(awaitTask(session->ensureDailySeq(id)), std::optional<std::int64_t>(1));
  EXPECT_EQ(backend.seqCalls, 1);
  for (const auto& split : session->getById(id)->at("splits")) EXPECT_EQ(split["daily_seq"], 1);
}

TEST_F(OrderSessionTest, DailySeqSeriesKeyStartAndAnswerForms) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  struct Case {
    const char* name;
    std::string kind;
    Json overrides;
    Json answer;  // null: the counting backend
    std::string keyPrefix;
    std::int64_t start;
    bool assigns;
    std::optional<std::int64_t> number;  // none: whatever the series gives next
  };
  const std::vector<Case> cases = {
      {"own series per kind", "togo", {{"daily_start_by_kind", true}, {"daily_start_seq", 100}}, nullptr, "togo:", 100, true, 100},
      {"per-kind series needs a kind", "", {{"daily_start_by_kind", true}}, nullptr, "", 1, true, std::nullopt},
      {"start number for the kind, shared series", "togo", {{"daily_start_by_kind", {{"togo", 500}}}}, nullptr, "",
       500, true, std::nullopt},
      {"kind without an entry takes the day's start", "dinein",
       {{"daily_start_by_kind", {{"togo", 500}}}, {"daily_start_seq", "20"}}, nullptr, "", 20, true, std::nullopt},
      {"a data map is read and truncated", "togo", Json::object(), Json{{"data", 7.9}}, "", 1, true, 7},
      {"a text answer assigns nothing", "togo", Json::object(), Json("8"), "", 1, false, std::nullopt},
  };
  for (const auto& c : cases) {
    backend.seqAnswer = c.answer;
    const Json order = awaitTask(session->createOrder("s", c.overrides, c.kind));
    const std::string id = order["uuid"];
    const auto number = awaitTask(session->ensureDailySeq(id));
    EXPECT_EQ(backend.lastSeqParams["p_y_m_d"], c.keyPrefix + order["y_m_d"].get<std::string>()) << c.name;
    EXPECT_EQ(backend.lastSeqParams["p_start"], c.start) << c.name;
    const Json& stored = session->getById(id)->at("daily_seq");
    if (!c.assigns) {
      EXPECT_FALSE(number) << c.name;
      EXPECT_EQ(stored, -1) << c.name;
      continue;
    }
    ASSERT_TRUE(number) << c.name;
    if (c.number) {
      EXPECT_EQ(*number, *c.number) << c.name;
    }
    EXPECT_EQ(stored, *number) << c.name;
  }
}

TEST_F(OrderSessionTest, HeldLinesReleaseOnTheTimer) {
  documents["workflow"]["data"]["auto_receipt_after_kitchen"] = true;
  std::vector<std::pair<std::string, bool>> sent;
  auto box = LocalBox::openFile(dir.filePath("hold.sqlite"), "hold");
  OrderSession::Deps deps{backend, [this](const std::string& key) {
                            auto it = documents.find(key);
                            return it == documents.end() ? Json(nullptr) : it->second;
                          },
                          [] { return std::string("st1"); }, &clock, &clock,
                          [&sent](OrderSession&, std::string id, Json, bool receipt) -> QCoro::Task<> {
                            sent.emplace_back(id, receipt);
                            co_return;
                          },
                          {}};
  auto session = std::make_unique<OrderSession>(box, "store", std::move(deps));
  (void)awaitTask(session->load());
  EXPECT_TRUE(session->isHoldTimerActive());
  const std::string id = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session->editOrder(id, [](Json& t) {
      addLine(t, "due", 5, "HOLD");
      t["data"]["details"].back()["hold_till"] = "2026-05-04 12:02:00";
      addLine(t, "bad", 5, "HOLD");
      t["data"]["details"].back()["hold_till"] = "soon";
    });
    co_return 0;
  }());
  clock.advanceSecs(60);
  EXPECT_EQ(session->getById(id)->at("data")["details"][0]["status"], "HOLD");
  EXPECT_TRUE(sent.empty());
  clock.advanceSecs(60);
  EXPECT_EQ(session->getById(id)->at("data")["details"][0]["status"], "PENDING");
  EXPECT_EQ(session->getById(id)->at("data")["details"][1]["status"], "HOLD");
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{id, true}}));
}

}  // namespace
}  // namespace kestrio
