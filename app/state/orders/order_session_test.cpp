/*
 * Drives order sessions against an in-memory backend, a clock that moves only on request and box
 * files in a temporary directory. Sessions over different boxes and the one backend stand for
 * different stations, while a second session over the same box stands for a restart. A case
 * usually edits an order, which makes the local copy dirty, saves it with an expected version and
 * then compares the session's copy, the backend's row and the box. Outages, lost answers and slow
 * saves are switched on through fields of the shared backend, so a test has to switch them back
 * before the steps that need normal answers.
 */
#include "app/state/orders/order_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "app/domain/orders/ticket_number.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/store/test/fake_clock.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// An in-memory backend with the saving rules of the real procedure.
class FakeOrderBackend final : public OrderBackend {
 public:
  // While false, rpc fails before it records or counts anything, so a save attempted offline
  // leaves no entry in upserts.
  bool reachable = true;
  bool loseAnswers = false;  // saves are stored but their answers never arrive
  // Counts rows stored for the first time, not updates, which lets a test prove that an order was
  // created once however often it was sent.
  int inserts = 0;
  int seqCalls = 0;
  // A row holds the order document under "data", and that document has its own "data" with the
  // lines and payments. A line's status is therefore found at
  // rows[id]["data"]["data"]["details"][0]["status"], while the table is at
  // rows[id]["data"]["table_id"].
  Json rows = Json::object();  // id -> row
  // The last number given per series key. It outlives a session, so a station that restarts within
  // a test goes on in the same series.
  std::map<std::string, std::int64_t> counters;
  Json lastSeqParams;
  Json seqAnswer;             // when set, next_daily_seq answers this instead of counting
  std::vector<Json> upserts;  // the parameters of every save that reached the backend
  Json upsertAnswer;          // when set, the save answers this instead of storing
  Json lastFetchParams;
  Json fetchAnswer;  // when set, the day's reads answer this instead of the rows
  // When set, each save waits for it before the backend answers (a slow backend).
  std::function<QCoro::Task<>()> beforeUpsert;

  // Dispatches on the function name; a name other than the two tested below is taken as a read of
  // the day's orders. The arguments are taken by value, so they stay in the coroutine frame while
  // a save waits.
  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    if (!reachable) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
    if (function == "upsert_order_if_version") {
      // The wait comes before the save is recorded or stored. Until it ends, upserts, inserts and
      // rows look as if the save had not arrived, and whatever changes in rows meanwhile decides
      // the answer.
      if (beforeUpsert) co_await beforeUpsert();
      // Recorded before the answer is chosen, so refused saves and those whose answer is lost
      // count as well. Tests use the number of entries to tell one attempt from a refusal followed
      // by a second one.
      upserts.push_back(params);
      if (!upsertAnswer.is_null()) co_return ok(upsertAnswer);
      // The row is stored first and the answer dropped afterwards. The caller hears unreachable
      // although the backend has moved on by one version, which is exactly the state the
      // lost-answer tests need.
      auto answer = upsert(params["p_row"], params["p_expected_version"]);
      if (loseAnswers) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "timed out");
      co_return answer;
    }
    if (function == "next_daily_seq") {
      ++seqCalls;
      lastSeqParams = params;
      if (!seqAnswer.is_null()) co_return OrderBackendResult::success(OrderBackendOutcome::ok, seqAnswer);
      const std::string key = params["p_y_m_d"];
      // The first call for a key returns the start number itself and later calls add one: a start
      // of 100 gives 100, then 101. Once the key exists, the start number sent with a call has no
      // effect.
      auto [it, fresh] = counters.try_emplace(key, params["p_start"].get<std::int64_t>());
      if (!fresh) ++it->second;
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(it->second));
    }
    lastFetchParams = params;
    if (!fetchAnswer.is_null()) co_return OrderBackendResult::success(OrderBackendOutcome::ok, fetchAnswer);
    Json list = Json::array();
    // Filters by date alone. A fetch of the live orders gets closed ones too, so the choice of
    // open orders is left to the session's own lists.
    for (const auto& row : rows)
      if (row["y_m_d"] == params["p_y_m_d"]) list.push_back(row);
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, list);
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, nullptr);
  }

 private:
  // Compare and set on the version. With version 2 stored, a save expecting 2 is taken and becomes
  // 3; one expecting 1, or nothing, is refused and gets the stored row back, from which the
  // session decides about the conflict.
  OrderBackendResult upsert(const Json& row, const Json& expected) {
    const std::string id = row["id"];
    if (!rows.contains(id)) {
      // An expected version for an id the backend does not hold is refused with a null row, so a
      // caller cannot count on a refusal carrying a copy.
      if (!expected.is_null()) return ok(Json{{"ok", false}, {"row", nullptr}});
      ++inserts;
      Json stored = row;
      stored["version"] = 1;
      // The version is written into the row and into the document inside it, because a fetch or a
      // live-sync update hands on the document and the session compares the version found there.
      stored["data"]["version"] = 1;
      rows[id] = stored;
      return ok(Json{{"ok", true}, {"row", stored}});
    }
    Json& cur = rows[id];
    if (expected.is_null() || cur["version"] != expected) return ok(Json{{"ok", false}, {"row", cur}});
    // Computed before the row is overwritten: the incoming row brings whatever version the station
    // had, and counting from that would let the number repeat or go back.
    const int next = cur["version"].get<int>() + 1;
    cur = row;
    cur["version"] = next;
    cur["data"]["version"] = next;
    return ok(Json{{"ok", true}, {"row", cur}});
  }
  // A refusal is also a successful call. Only the ok flag inside the value tells the two apart; an
  // outcome other than ok means the call itself failed.
  static OrderBackendResult ok(Json v) { return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(v)); }
};

// Gives each test its own directory, documents, backend and clock. The sessions it makes refer to
// these members, so they have to end before the fixture does, as they do when they are locals of a
// test.
class OrderSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // With the day starting at 03:00 and the clock at noon, the business date is the calendar
    // date, 2026-05-04, unless a test changes one of the two.
    documents["workflow"] = Json{{"data", {{"day_start", "03:00"}}}};
    documents["fees"] = Json{{"data", {{"tax", "0.100"}}}};
    documents["users"] = Json{{"current_user", "emp-1"}, {"data", {{"st1", {{"release_order", true}}}}}};
  }

  // The box name picks the file. The same name again gives a station restarted over its own data;
  // another name gives a station that knows only what the backend tells it.
  std::unique_ptr<OrderSession> makeSession(const std::string& station = "st1", const QString& boxName = "box") {
    return makeSessionOver(LocalBox::openFile(dir.filePath(boxName + ".sqlite"), boxName), station);
  }
  std::unique_ptr<OrderSession> makeSessionOver(std::shared_ptr<LocalBox> box, const std::string& station = "st1") {
    OrderSession::Deps deps{backend,
                            [this](const std::string& key) {
                              // Looks the document up at the time of the call, so a change a test
                              // makes to the map is seen by a session that already exists. A
                              // missing key gives null.
                              auto it = documents.find(key);
                              return it == documents.end() ? Json(nullptr) : it->second;
                            },
                            [station] { return station; },
                            &clock,
                            &clock,
                            {},
                            {}};
    return std::make_unique<OrderSession>(box, "00000000-0000-0000-0000-000000000001", std::move(deps));
  }

  // Appends straight to the list without pricing; the totals follow when the surrounding locked
  // edit ends. The price text has six decimals, "10.000000" for 10, and the count is one with no
  // tax, so the subtotal grows by exactly the price.
  static void addLine(Json& ticket, const std::string& id, double price, const std::string& status = "PENDING") {
    ticket["data"]["details"].push_back(Json{{"id", id},
                                             {"kind", "ITEM"},
                                             {"status", status},
                                             {"name", id},
                                             {"unit_price", std::to_string(price)},
                                             {"count", "1"},
                                             {"tax", "0.00"},
                                             {"subs", Json::array()}});
  }

  QTemporaryDir dir;
  std::map<std::string, Json> documents;
  FakeOrderBackend backend;
  // Starts at noon on 4 May 2026 and stands still until a test moves it, so timestamps and waits
  // have exact values.
  testing::FakeClock clock{QDateTime(QDate(2026, 5, 4), QTime(12, 0))};
};

// Runs one locked operation of a session to its end.
void run(QCoro::Task<> task) {
  // Wraps the void task in one that yields a value for awaitTask. The task is handed over as a
  // parameter and not captured: a parameter lives in the coroutine frame, while the captures of
  // this temporary lambda would be gone once the statement that made it ends.
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

// The state error a task ends with, "" when it ends without one.
template <typename T>
std::string stateErrorOf(QCoro::Task<T> task) {
  // Turns the expected exception into a text that can be compared in one line. Only
  // OrderStateError is caught; an exception of another type is not turned into a text here.
  return awaitTask([](QCoro::Task<T> t) -> QCoro::Task<std::string> {
    try {
      co_await std::move(t);
    } catch (const OrderStateError& e) {
      co_return std::string(e.what());
    }
    co_return std::string{};
  }(std::move(task)));
}

// Works on the base class alone, whose helpers need a box but no backend. Each kind of unusable
// text must read as "no map" instead of throwing, since a box may hold whatever an interrupted or
// older program left.
TEST_F(OrderSessionTest, BoxHelpersReadWriteAndDecode) {
  BaseOrderSession session(LocalBox::openFile(dir.filePath("helpers.sqlite"), "helpers"), "store");
  struct MapCase {
    const char* name;
    std::optional<std::string> stored;  // none: the key is absent
    Json expected;                      // null: readJsonMap gives none
  };
  const MapCase cases[] = {
      {"absent key", std::nullopt, nullptr},
      {"empty text", "", nullptr},
      {"text that is not JSON", "{not json", nullptr},
      {"JSON list", "[1, 2]", nullptr},
      {"JSON text", "\"order\"", nullptr},
      {"JSON object", "{\"uuid\": \"o1\", \"n\": 2}", Json{{"uuid", "o1"}, {"n", 2}}},
  };
  for (const auto& c : cases) {
    // Clears the key first, so the absent case meets no value from the case before it. Deleting a
    // key that is not there has to succeed too, as on the first round.
    ASSERT_TRUE(awaitTask(session.deleteKey("current_order")).ok()) << c.name;
    if (c.stored) {
      ASSERT_TRUE(awaitTask(session.writeString("current_order", *c.stored)).ok()) << c.name;
    }
    const auto map = session.readJsonMap("current_order");
    // A missing map is folded into null, so one comparison covers both the cases with a value and
    // those without.
    EXPECT_EQ(map.value_or(Json(nullptr)), c.expected) << c.name;
  }

  ASSERT_TRUE(awaitTask(session.writeString("current_order_id", "o7")).ok());
  EXPECT_EQ(session.readString("current_order_id"), std::optional<std::string>("o7"));
  ASSERT_TRUE(awaitTask(session.deleteKey("current_order_id")).ok());
  EXPECT_FALSE(session.readString("current_order_id"));

  ASSERT_TRUE(awaitTask(session.writeStringList("order_history", {"{\"uuid\":\"a\"}", "{\"uuid\":\"b\"}"})).ok());
  EXPECT_EQ(session.readStringList("order_history"),
            (std::vector<std::string>{"{\"uuid\":\"a\"}", "{\"uuid\":\"b\"}"}));
  // A text under a list key reads as an empty list, and a list is not a text.
  EXPECT_TRUE(session.readStringList("current_order").empty());
  EXPECT_FALSE(session.readString("order_history"));

  // The values are in the file, not only in memory.
  BaseOrderSession reopened(LocalBox::openFile(dir.filePath("helpers.sqlite"), "helpers"), "store");
  EXPECT_EQ(reopened.readStringList("order_history").size(), 2u);
  EXPECT_EQ(reopened.readJsonMap("current_order"), std::optional<Json>(Json{{"uuid", "o1"}, {"n", 2}}));

  // A session without a box reports a failed write and reads nothing, instead of failing on the
  // null pointer. Edits can then still live in memory, which the test with ten thousand edits
  // relies on.
  BaseOrderSession boxless(nullptr, "store");
  EXPECT_FALSE(awaitTask(boxless.writeString("k", "v")).ok());
  EXPECT_FALSE(boxless.readJsonMap("k"));
}

// Three ways a copy can meet a held one: live sync, which compares versions; the day's fetch,
// which trusts the backend; and either of them against a dirty copy or a conflict under review,
// which must not lose what the station holds.
TEST_F(OrderSessionTest, RefreshesFromTheBackendAndLiveSync) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string today = session->currentBizDate();
  // Writes the row straight into the backend with a chosen version, past the version check, as if
  // other stations had saved it that often. The extra fields are laid over the defaults.
  auto backendRow = [&](const std::string& id, int version, Json extra = Json::object()) {
    Json data{{"uuid", id}, {"y_m_d", today}, {"version", version}, {"open", false}};
    data.update(extra);
    backend.rows[id] = Json{{"id", id}, {"y_m_d", today}, {"version", version}, {"data", data}};
  };

  // An order with a local version waiting to be saved, beside its synced copy.
  const std::string dirtyId = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  // This save gives the order version 1, and the edit after it leaves a dirty copy beside the
  // synced one. Both are needed: the dirty copy for what is shown, the synced copy for the version
  // the next save expects.
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(dirtyId)).outcome(), SaveOutcome::synced);
  run(session->editOrder(dirtyId, [](Json& t) { t["table_id"] = "T1"; }));
  const Json dirtyBefore = *session->getById(dirtyId);
  // The backend now claims version 5 with another table, so taking over the fetched copy by
  // mistake would show at once as T9.
  backendRow(dirtyId, 5, {{"table_id", "T9"}});

  struct SyncCase {
    const char* name;
    int held;  // version of the held synced copy
    int incoming;
    bool taken;
  };
  const SyncCase cases[] = {
      {"lower version is stale", 7, 3, false},
      {"equal version replaces", 7, 7, true},
      {"higher version replaces", 7, 8, true},
  };
  for (const auto& c : cases) {
    const std::string id = std::string("live-") + c.name;
    // The first call installs the held copy and the second plays the incoming one. The tag tells
    // which of them survived, also where both have version 7.
    run(session->addToSynced(id, Json{{"uuid", id}, {"y_m_d", today}, {"version", c.held}, {"tag", "held"}}));
    run(session->addToSynced(id, Json{{"uuid", id}, {"y_m_d", today}, {"version", c.incoming}, {"tag", "incoming"}}));
    EXPECT_EQ(session->getById(id)->at("tag"), c.taken ? "incoming" : "held") << c.name;
  }
  // Live sync never replaces a dirty copy.
  run(session->addToSynced(dirtyId, Json{{"uuid", dirtyId}, {"version", 9}}));
  EXPECT_EQ(*session->getById(dirtyId), dirtyBefore);

  // The fetch takes the backend's copy even over a higher held version.
  run(session->addToSynced("older-on-backend", Json{{"uuid", "older-on-backend"}, {"y_m_d", today}, {"version", 7}}));
  backendRow("older-on-backend", 3);
  // A conflict under review.
  run(session->addToSynced(
      "review",
      Json{{"uuid", "review"}, {"y_m_d", today}, {"version", 2}, {"is_conflict", true}, {"conflict", {{"mine", 1}}}}));
  // The backend's copy carries no marks and says the order is closed. After the fetch the version
  // must be the backend's 3, while the conflict marks stay and the order counts as open, or it
  // would vanish from the live list before anyone reviewed it.
  backendRow("review", 3);

  ASSERT_TRUE(awaitTask(session->fetchTodayAllOrders()).ok());
  EXPECT_EQ(*session->getById(dirtyId), dirtyBefore);
  EXPECT_TRUE(session->isDirty(dirtyId));
  // The day's list shows the station's own copy, once.
  const auto todays = session->todayAllOrders();
  // The order sits in the dirty and in the synced list at once. Going through both without leaving
  // out the second would list it twice.
  EXPECT_EQ(std::count_if(todays.begin(), todays.end(), [&](const Json* o) { return o->at("uuid") == dirtyId; }), 1);
  const auto listed =
      std::find_if(todays.begin(), todays.end(), [&](const Json* o) { return o->at("uuid") == dirtyId; });
  ASSERT_NE(listed, todays.end());
  EXPECT_EQ(**listed, dirtyBefore);
  EXPECT_EQ(session->getById("older-on-backend")->at("version"), 3);
  const Json& review = *session->getById("review");
  EXPECT_EQ(review["version"], 3);
  EXPECT_EQ(review["is_conflict"], true);
  EXPECT_EQ(review["conflict"], (Json{{"mine", 1}}));
  EXPECT_EQ(review["open"], true);

  // And a live-sync update of it keeps the marks too.
  run(session->addToSynced("review", Json{{"uuid", "review"}, {"y_m_d", today}, {"version", 4}, {"open", false}}));
  EXPECT_EQ(session->getById("review")->at("is_conflict"), true);
  EXPECT_EQ(session->getById("review")->at("conflict"), (Json{{"mine", 1}}));
  EXPECT_EQ(session->getById("review")->at("open"), true);
  EXPECT_EQ(session->conflictCount(), 1);

  // The fetch left the synced copy of the dirty order as it was: its save expects it.
  backend.upserts.clear();
  (void)awaitTask(session->upsertOrderRemote(dirtyId));
  ASSERT_FALSE(backend.upserts.empty());
  // Version 1 came from the order's first save. Expecting the fetched 5 instead would make the
  // backend accept the save and overwrite the T9 it holds.
  EXPECT_EQ(backend.upserts.front()["p_expected_version"], 1);
}

// An answer of the day's reads that is not a list is a failure, never "no orders": the
// orders held stay, and the caller hears why.
TEST_F(OrderSessionTest, ADaysReadThatIsNotAListIsAFailure) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string today = session->currentBizDate();
  run(session->addToSynced("held", Json{{"uuid", "held"}, {"y_m_d", today}, {"version", 1}}));
  // An object, a text and a number. The text "[]" is the telling one: it looks like an empty list
  // but is a JSON string, and taking it for "no orders" would clear the day.
  for (const Json& answer : {Json{{"message", "rows"}}, Json("[]"), Json(0)}) {
    backend.fetchAnswer = answer;
    for (bool live : {false, true}) {
      const auto result = awaitTask(live ? session->fetchLiveOrders() : session->fetchTodayAllOrders());
      EXPECT_FALSE(result.ok()) << answer.dump();
      EXPECT_NE(result.message().find("not a list"), std::string::npos) << result.message();
    }
    ASSERT_NE(session->getById("held"), nullptr) << answer.dump();
  }
  // A true empty list is a valid answer and has to stay distinct from the failures above.
  backend.fetchAnswer = Json::array();
  EXPECT_TRUE(awaitTask(session->fetchTodayAllOrders()).ok()) << "an empty list is no orders";
}

// Moves the start of the day to 05:00 and checks that the lists and the date sent with the fetch
// follow it, with orders of two neighbouring dates held all the time.
TEST_F(OrderSessionTest, TodayListsFollowTheBusinessDate) {
  documents["workflow"]["data"]["day_start"] = "05:00";
  auto session = makeSession();
  (void)awaitTask(session->load());
  struct OpenCase {
    const char* id;
    const char* y_m_d;
    Json open;
    bool live;  // on its own business day
  };
  // Open counts when it is true or the number 1, not when it is the text "true". The last order
  // belongs to 4 May and is the only one expected once that business day has begun.
  const OpenCase orders[] = {
      {"open-true", "2026-05-03", true, true},    {"open-one", "2026-05-03", 1, true},
      {"open-text", "2026-05-03", "true", false}, {"closed", "2026-05-03", false, false},
      {"calendar-day", "2026-05-04", true, true},
  };
  for (const auto& o : orders)
    run(session->addToSynced(o.id, Json{{"uuid", o.id}, {"y_m_d", o.y_m_d}, {"open", o.open}}));

  struct TimeCase {
    const char* name;
    QTime at;
    const char* bizDate;
  };
  // 03:30 lies after the fixture's 03:00 but before this test's 05:00, so it shows which document
  // is read. One second before five is still 3 May, and five o'clock itself already belongs to 4
  // May.
  const TimeCase times[] = {
      {"after the old day start", QTime(3, 30), "2026-05-03"},
      {"just before the day start", QTime(4, 59, 59), "2026-05-03"},
      {"at the day start", QTime(5, 0), "2026-05-04"},
  };
  for (const auto& t : times) {
    clock.setWallClock(QDateTime(QDate(2026, 5, 4), t.at));
    EXPECT_EQ(session->currentBizDate(), t.bizDate) << t.name;
    // The backend has no rows, so each of these fetches answers an empty list. The held orders
    // must outlast it, or the checks that follow would find nothing to filter.
    ASSERT_TRUE(awaitTask(session->fetchLiveOrders()).ok()) << t.name;
    EXPECT_EQ(backend.lastFetchParams["p_y_m_d"], t.bizDate) << t.name;
    std::set<std::string> all, live;
    for (const Json* o : session->todayAllOrders()) all.insert(o->at("uuid"));
    for (const Json* o : session->todayLiveOrders()) live.insert(o->at("uuid"));
    for (const auto& o : orders) {
      const bool onDay = std::string(o.y_m_d) == t.bizDate;
      EXPECT_EQ(all.contains(o.id), onDay) << t.name << " " << o.id;
      // An order has to pass both conditions: the right date and a usable open flag. The closed
      // order and the one with a text flag are therefore in the full list of 3 May but not in the
      // live one.
      EXPECT_EQ(live.contains(o.id), onDay && o.live) << t.name << " " << o.id;
    }
  }
}

// Creation copies settings into the order, so that later changes of the store's documents do not
// alter it. The cases cover where each value is looked up first and what is stored when none is
// found.
TEST_F(OrderSessionTest, CreationFlagsAndSettingsSnapshot) {
  struct Case {
    const char* name;
    Json workflowDoc;
    Json fees;
    Json overrides;
    std::string kind;
    Json flags;
    Json styles;  // {tax_style1, tax_style2} in data.settings.fees
  };
  const Json off{{"insert_item", false}, {"group_items", false}};
  // The last case turns on presence, not on truth: the page's name holds false and the older name
  // true, and false wins. A lookup that skipped false values would fall through to the older name.
  const std::vector<Case> cases = {
      {"flags from the workflow data, then the document",
       Json{{"data", {{"insert_item", true}}}, {"group_items", true}}, Json::object(), Json::object(), "togo",
       Json{{"insert_item", true}, {"group_items", true}}, Json{nullptr, nullptr}},
      {"overridden flags are kept", Json{{"data", {{"insert_item", true}, {"group_items", true}}}}, Json::object(),
       Json{{"ui_flags", {{"insert_item", false}, {"group_items", true}}}}, "",
       Json{{"insert_item", false}, {"group_items", true}}, Json{nullptr, nullptr}},
      {"no workflow document: both off", nullptr, Json::object(), Json::object(), "", off, Json{nullptr, nullptr}},
      {"the fees page's names", Json{{"data", Json::object()}}, Json{{"tax_style_1", true}, {"tax_style_2", true}},
       Json::object(), "", off, Json{true, true}},
      {"older names still read", Json{{"data", Json::object()}}, Json{{"tax_style1", true}, {"tax_style2", false}},
       Json::object(), "", off, Json{true, false}},
      {"the page's name wins over the older one", Json{{"data", Json::object()}},
       Json{{"tax_style_1", false}, {"tax_style1", true}}, Json::object(), "", off, Json{false, nullptr}},
  };
  for (const auto& c : cases) {
    // A null document is staged by removing the key, so the session gets the same null as for a
    // document the store never had.
    if (c.workflowDoc.is_null()) {
      documents.erase("workflow");
    } else {
      documents["workflow"] = c.workflowDoc;
    }
    documents["fees"] = Json{{"data", c.fees}};
    auto session = makeSession();
    const Json order = awaitTask(session->createOrder("s", c.overrides, c.kind));
    EXPECT_EQ(order["ui_flags"], c.flags) << c.name;
    EXPECT_EQ(order["kind"], c.kind) << c.name;
    const Json& fees = order["data"]["settings"]["fees"];
    // Whatever spelling the page used, the order stores the form without the second underscore. An
    // expected null means the page had neither spelling for that style.
    EXPECT_EQ(fees["tax_style1"], c.styles[0]) << c.name;
    EXPECT_EQ(fees["tax_style2"], c.styles[1]) << c.name;
    EXPECT_FALSE(fees.contains("tax_style_1")) << c.name;
  }
}

TEST_F(OrderSessionTest, EveryPricedOrderCarriesTheBuildNumber) {
  auto session = makeSession();
  // Set before the order is created, because the number is stamped while an order is priced and
  // creation already prices it.
  session->buildNumber = "18.0.0+1a2b3c4d";
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  EXPECT_EQ(session->getById(id)->at("build_no"), "18.0.0+1a2b3c4d");
  ASSERT_EQ(awaitTask(session->addSplits(id, 2)), 2);
  // The edit goes to the second split ticket, index 1. The number must then be on that ticket, on
  // the order and inside the facts, which are built from the order during the same pricing.
  run(session->editOrder(
      id, [](Json& t) { t["note"] = "split edit"; }, 1));
  const Json& order = *session->getById(id);
  EXPECT_EQ(order["build_no"], "18.0.0+1a2b3c4d");
  EXPECT_EQ(order["facts"]["ext_info"]["build_no"], "18.0.0+1a2b3c4d");
  EXPECT_EQ(order["splits"][1]["build_no"], "18.0.0+1a2b3c4d");
}

TEST_F(OrderSessionTest, AnEphemeralOrderIsReadButNeverEdited) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  // Registers a copy for viewing without making it one of the held orders. Lookups and snapshots
  // find it, while a locked edit does not, so a review screen cannot turn it into something that
  // gets saved.
  session->setEphemeralOrder("review-view", Json{{"uuid", "review-view"}, {"table_id", "T3"}});
  ASSERT_TRUE(session->snapshot("review-view"));
  EXPECT_EQ((*session->snapshot("review-view"))["table_id"], "T3");
  // The error must come before the edit function has any effect: the table is still T3 afterwards.
  EXPECT_EQ(stateErrorOf(session->editOrder("review-view", [](Json& t) { t["table_id"] = "T4"; })),
            "Order review-view not found");
  EXPECT_EQ(session->getById("review-view")->at("table_id"), "T3");
  session->removeEphemeralOrder("review-view");
  EXPECT_FALSE(session->getById("review-view"));
}

TEST_F(OrderSessionTest, SaveChecksAndExpectedVersions) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  // The customer's name and phone are in the order on purpose. The exact comparison of the error
  // text below then proves that neither of them ends up in a message that may be logged.
  const Json customer{{"customer", {{"first_name", "Ada"}, {"phone", "555-0100"}}}};

  // Invalid rows are never sent; the texts name the order by id only.
  struct InvalidCase {
    const char* name;
    std::string storeId;
    Json overrides;
    std::string message;
  };
  // Each row lacks one field the save needs: an empty store id in the first case and an emptied
  // date in the second. The check runs before the call, so the backend records no save and the
  // order stays dirty for a later attempt.
  const InvalidCase invalid[] = {
      {"no store", "", customer, "Missing store_id for order "},
      {"no business date", "s", Json{{"y_m_d", ""}, {"customer", customer["customer"]}}, "Missing y_m_d for order "},
  };
  for (const auto& c : invalid) {
    const std::string id = awaitTask(session->createOrder(c.storeId, c.overrides, "togo"))["uuid"];
    EXPECT_EQ(stateErrorOf(session->upsertOrderRemote(id)), c.message + id) << c.name;
    EXPECT_TRUE(session->isDirty(id)) << c.name;
  }
  EXPECT_TRUE(backend.upserts.empty());

  // {ok: true} without a row changes nothing locally.
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  const Json before = *session->getById(id);
  // The backend claims success but sends no row, so the session has no version to store. Treating
  // that as saved would clear the dirty copy with nothing to put in its place.
  backend.upsertAnswer = Json{{"ok", true}};
  EXPECT_EQ(stateErrorOf(session->upsertOrderRemote(id)), "upsert_order_if_version returned unexpected payload");
  EXPECT_TRUE(session->isDirty(id));
  EXPECT_EQ(*session->getById(id), before);
  // A null answer field means "not set", and the saves after this line are stored by the version
  // rules again.
  backend.upsertAnswer = nullptr;

  // The first save expects no version; so does a synced copy without a usable one.
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  EXPECT_TRUE(backend.upserts.back()["p_expected_version"].is_null());
  EXPECT_EQ(backend.upserts.back()["p_row"]["status"], "PENDING");
  struct VersionCase {
    const char* name;
    Json held;
    Json expected;
  };
  // Only a positive number counts as a version, also when it is written as text: "6" is sent as 6.
  // With 0, -1, "two" or no version the save expects null, which is how a row the backend has
  // never seen is sent.
  const VersionCase versions[] = {
      {"version 0", 0, nullptr},        {"version -1", -1, nullptr}, {"text version", "two", nullptr},
      {"no version", nullptr, nullptr}, {"version 4", 4, 4},         {"numeric text", "6", 6},
  };
  for (const auto& c : versions) {
    const std::string key = std::string("held-") + c.name;
    Json held{{"uuid", key}, {"store_id", "s"}, {"y_m_d", "2026-05-04"}, {"data", Json::object()}};
    if (!c.held.is_null()) held["version"] = c.held;
    // The order is held as synced only and never edited, so the forced save is used: it sends an
    // order that is not dirty, and its request shows how the held version was read.
    run(session->addToSynced(key, held));
    // Whatever the fake backend answers (it holds none of these rows), the request is what counts.
    (void)stateErrorOf(session->forceUpsertOrderRemote(key));
    EXPECT_EQ(backend.upserts.back()["p_expected_version"], c.expected) << c.name;
  }
}

// The push compares the dirty copy with the synced one and skips the call when they say the same.
// The marks of a review on the dirty side are left out of that comparison, those on the synced
// side are not, since saving is what takes them off.
TEST_F(OrderSessionTest, AnUnchangedDirtyCopyIsDroppedWithoutACall) {
  const Json order{{"uuid", "o1"},
                   {"store_id", "s"},
                   {"y_m_d", "2026-05-04"},
                   {"version", 2},
                   {"data", {{"details", Json::array()}}}};
  const Json marks{{"is_conflict", true}, {"conflict", {{"uuid", "o1"}}}};
  struct Case {
    const char* name;
    bool dirtyMarked;
    bool syncedMarked;
    bool sent;
  };
  const Case cases[] = {
      {"identical copies", false, false, false},
      {"marks on the dirty side only", true, false, false},
      {"marks on the synced side", false, true, true},
  };
  int box = 0;
  for (const auto& c : cases) {
    const QString name = QStringLiteral("unchanged%1").arg(box++);
    Json dirty = order, synced = order;
    if (c.dirtyMarked) dirty.update(marks);
    if (c.syncedMarked) synced.update(marks);
    {
      // Writes both lists straight into the file, because a session offers no direct way to hold
      // two identical copies. The inner scope closes the file before the session opens it.
      auto file = LocalBox::openFile(dir.filePath(name + ".sqlite"), name);
      ASSERT_TRUE(file->putSync("dirty", Json::array({dirty.dump()})).ok());
      ASSERT_TRUE(file->putSync("synced", Json::array({synced.dump()})).ok());
    }
    // The row has the same version 2 as both copies, so in the case that does send, the save is
    // accepted and the order ends clean as in the others.
    backend.rows["o1"] = Json{{"id", "o1"}, {"y_m_d", "2026-05-04"}, {"version", 2}, {"data", order}};
    // Loading offline keeps the opening's push from clearing the dirty copy before the test has
    // looked at it.
    backend.reachable = false;
    auto session = makeSession("st1", name);
    ASSERT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::offline) << c.name;
    ASSERT_TRUE(session->isDirty("o1")) << c.name;
    backend.reachable = true;
    backend.upserts.clear();
    (void)awaitTask(session->upsertOrderRemote("o1"));
    EXPECT_EQ(!backend.upserts.empty(), c.sent) << c.name;
    EXPECT_FALSE(session->isDirty("o1")) << c.name;
  }
}

TEST_F(OrderSessionTest, SplitTicketsShareTheFixedDiscountInCents) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  // The discount starts with an amount of "0.00". Pricing the 30.00 line fills in "10.00", and the
  // split reads that amount, so the edit has to be priced before the order is split.
  run(session->editOrder(id, [](Json& t) {
    addLine(t, "L1", 30);
    t["data"]["order"]["disc"]["data"]["dollar_disc"] =
        Json{{"name", "Manager"}, {"kind", "$"}, {"value", "10.00"}, {"amount", "0.00"}};
  }));
  // Pricing has taken the discount: the amount is what is spread.
  ASSERT_EQ(session->getById(id)->at("data")["order"]["disc"]["data"]["dollar_disc"]["amount"], "10.00");
  EXPECT_EQ(awaitTask(session->addSplits(id, 3)), 3);
  // Whole cents, the remainder on the first ticket: the shares add up to the discount.
  const double shares[] = {3.34, 3.33, 3.33};
  const Json& splits = session->getById(id)->at("splits");
  ASSERT_EQ(splits.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(splits[i]["data"]["order"]["disc"]["data"]["dollar_disc"]["value"], shares[i]) << i;
    EXPECT_EQ(splits[i]["split_index"], i);
    EXPECT_EQ(splits[i]["num_of_split"], 3);
  }
}

// Follows one order from creation through an edit: the overrides and the settings it starts with,
// the stamps an edit adds and the independence of a snapshot.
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

  // Moves the clock by a minute and a half, so the edit is stamped 12:01:30 and cannot be confused
  // with the creation at 12:00.
  clock.advanceSecs(90);
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session->editOrder(id, [](Json& t) { addLine(t, "L1", 10); });
    co_return 0;
  }());
  auto snap = session->snapshot(id);
  ASSERT_TRUE(snap);
  // The store stamps the time after pricing: the facts keep the time before the edit.
  EXPECT_EQ((*snap)["updated_at"], "2026-05-04T12:01:30.000");
  EXPECT_EQ((*snap)["facts"]["updated_at"], created.value("updated_at", Json(nullptr)));
  EXPECT_NE((*snap)["facts"]["updated_at"], (*snap)["updated_at"]);
  // Creation sets no local revision, so the first edit brings it to 1. The synced flag turns false
  // in the same step, as the edit exists on this station only.
  EXPECT_EQ((*snap)["local_rev"], 1);
  EXPECT_EQ((*snap)["synced"], false);
  EXPECT_EQ((*snap)["data"]["order"]["sub_total"], "10.00");
  // A snapshot is a copy: changing it changes nothing held.
  (*snap)["data"]["details"].clear();
  EXPECT_EQ(session->getById(id)->at("data")["details"].size(), 1u);
}

// Index -1, the default, means the order itself and a valid index means that split ticket. The
// cases check what an index outside that range does, since the edit is applied there too but
// without pricing.
TEST_F(OrderSessionTest, EditIndexRules) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  EXPECT_EQ(awaitTask(session->addSplits(id, 2)), 2);
  const Json order = *session->getById(id);
  // Ids of split tickets count from one while the index counts from zero: the ticket at index 1 is
  // called S2.
  EXPECT_EQ(order["splits"][1]["id"], id + "-S2");
  EXPECT_EQ(order["splits"][1]["parent_order_id"], id);
  EXPECT_FALSE(order["orig"].empty());

  struct Case {
    const char* name;
    int idx;
    bool splitGetsLine;
    bool repriced;
  };
  // The edit writes a subtotal of "999.00" on purpose. Where pricing runs, it replaces that value,
  // and where it does not, the value stays. Index 1 is priced on its ticket; 5 and -3 land on the
  // order and keep the 999.00.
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
  // The last index of two split tickets, counted from zero.
  EXPECT_EQ(session->lastSplitIdx(id), 1);
}

// Edits and creation take the same lock. Were it still held after the error, the creation at the
// end would wait without an end instead of failing with a message.
TEST_F(OrderSessionTest, UnknownOrderIsAStateErrorAndFreesTheLock) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  // Hides the shared helper of the same name within this test, because the text of the error is
  // wanted here.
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

// Three sessions over one box: the first creates and saves offline, the second only reopens, the
// third finds the backend again. The closing count of inserts shows that neither the restarts nor
// the earlier attempts doubled an order.
TEST_F(OrderSessionTest, OfflineOrdersSurviveARestartAndReachTheBackendOnce) {
  backend.reachable = false;
  std::vector<std::string> ids;
  {
    auto session = makeSession();
    EXPECT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::offline);
    for (int i = 0; i < 3; ++i) {
      const std::string id =
          awaitTask(session->createOrder("00000000-0000-0000-0000-000000000001", {}, "togo"))["uuid"];
      ids.push_back(id);
      // The attempt fails at the backend but ends with an outcome, not an error. The order stays
      // dirty and is already in the box, which is what the next session reads.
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
  // Opening online pushes the waiting orders by itself; the test never calls the push. Each order
  // gets version 1 from the answer, so it is clean and ready for its next save.
  EXPECT_EQ(backend.inserts, 3);
  EXPECT_EQ(session->dirtyCount(), 0u);
  for (const auto& id : ids) {
    EXPECT_TRUE(backend.rows.contains(id));
    EXPECT_EQ(session->getById(id)->at("version"), 1);
  }
  // One more restart must find nothing to push. An order left dirty in the box after its save
  // would be sent again here.
  auto again = makeSession();
  (void)awaitTask(again->load());
  EXPECT_EQ(backend.inserts, 3);
}

// Resumes the awaiting coroutine when the fake clock has moved on by the delay.
struct FakeSleep {
  testing::FakeClock& clock;
  std::chrono::milliseconds delay;
  // Owned by the awaiter, which itself sits in the frame of the suspended coroutine. The timer
  // therefore lasts as long as the wait and is destroyed with the frame.
  std::unique_ptr<Timer> timer;
  // Suspends without asking the clock, so even a delay of zero resumes through the timer and not
  // inline.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    timer = clock.create();
    timer->start(delay, false, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// The opening must not depend on how fast saves are answered: with three orders waiting and 20
// seconds per save, a blocking push would keep the store shut for a minute.
TEST_F(OrderSessionTest, OpeningDoesNotWaitForTheDirtyOrdersPush) {
  backend.reachable = false;
  {
    auto session = makeSession();
    (void)awaitTask(session->load());
    for (int i = 0; i < 3; ++i) (void)awaitTask(session->createOrder("s", {}, "togo"));
  }
  backend.reachable = true;
  backend.beforeUpsert = [this]() -> QCoro::Task<> { co_await FakeSleep{clock, std::chrono::seconds(20), {}}; };
  auto session = makeSession();
  auto loading = session->load();
  // Checked before the clock has moved. No save can have been answered yet, so a finished load
  // proves that the push runs on its own.
  ASSERT_TRUE(loading.isReady()) << "the store opened only after the saves";
  EXPECT_EQ(awaitTask(std::move(loading)).outcome(), LoadOutcome::online);
  EXPECT_TRUE(session->isPushingDirtyOrders());
  EXPECT_EQ(session->dirtyCount(), 3u);

  // The saves run one after another, so the first 20 seconds settle one order. Were they sent
  // together, all three would be gone at this point.
  clock.advanceSecs(20);
  EXPECT_EQ(session->dirtyCount(), 2u) << "the push goes on behind the opened store";
  // Two saves of 20 seconds each are left and both fall into these 40. The flag has to drop with
  // the last one, as screens may show it.
  clock.advanceSecs(40);
  EXPECT_EQ(session->dirtyCount(), 0u);
  EXPECT_FALSE(session->isPushingDirtyOrders());
  EXPECT_EQ(backend.inserts, 3);
}

// Two pushes overlap on one order. The first meets another station's save and puts the order under
// review; the second, which started when the order was still dirty, must look again once it has
// the lock and not send the order a second time.
TEST_F(OrderSessionTest, APushWaitingBehindAnotherLeavesTheConflictItFoundForReview) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  run(session->editOrder(id, [](Json& t) { addLine(t, "L1", 2); }));
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // Another station saves first; this one adds a line the backend does not have.
  backend.rows[id]["version"] = 2;
  backend.rows[id]["data"]["version"] = 2;
  run(session->editOrder(id, [](Json& t) { addLine(t, "L2", 3); }));

  backend.beforeUpsert = [this]() -> QCoro::Task<> { co_await FakeSleep{clock, std::chrono::seconds(5), {}}; };
  auto first = session->pushDirtyOrders();  // the opening's push, say
  auto second = session->pushDirtyOrders();  // and the cashier's, while it runs
  // Each round answers the saves that are due and then lets the event loop pass the lock on. Four
  // rounds leave room for more saves than the test allows, so an extra one would show up in the
  // count below.
  for (int i = 0; i < 4; ++i) {
    clock.advanceSecs(5);
    QCoreApplication::processEvents();  // the lock hands over from the event loop
  }
  ASSERT_TRUE(first.isReady() && second.isReady()) << "a push still waits";
  // The first push settled one order, into a review. The second found the order no longer dirty
  // and settled none.
  EXPECT_EQ(awaitTask(std::move(first)), 1);
  EXPECT_EQ(awaitTask(std::move(second)), 0);

  // One entry is the order's first save and the other the refused one.
  EXPECT_EQ(backend.upserts.size(), 2u) << "the order was sent again after the conflict";
  const Json* held = session->getById(id);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->value("is_conflict", Json(false)), Json(true));
  ASSERT_TRUE(held->contains("conflict"));
  // The line missing on the backend survives inside the copy kept under "conflict", where the
  // review can take it back into the order.
  EXPECT_EQ((*held)["conflict"]["data"]["details"].back()["id"], "L2");
  EXPECT_EQ(session->conflictCount(), 1);
}

// The session is destroyed while its push waits for an answer. When the answer comes, the push
// must neither touch the destroyed session nor go on to the second order.
TEST_F(OrderSessionTest, AStoreClosedWhileTheBackgroundPushWaitsIsLeftAlone) {
  backend.reachable = false;
  std::string id;
  {
    auto session = makeSession();
    (void)awaitTask(session->load());
    id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    (void)awaitTask(session->createOrder("s", {}, "togo"));
  }
  backend.reachable = true;
  backend.beforeUpsert = [this]() -> QCoro::Task<> { co_await FakeSleep{clock, std::chrono::seconds(5), {}}; };
  {
    auto session = makeSession();
    EXPECT_EQ(awaitTask(session->load()).outcome(), LoadOutcome::online);
    ASSERT_TRUE(session->isPushingDirtyOrders());
  }  // the store closes with a save in flight
  // Lets the waiting save finish after the session is gone. The backend stores that order, and the
  // count of 1 shows that the other one was not sent.
  clock.advanceSecs(5);  // the backend answers afterwards
  QCoreApplication::processEvents();
  EXPECT_EQ(backend.inserts, 1) << "the push went on after the store closed";
  auto reopened = makeSession();
  backend.beforeUpsert = nullptr;
  (void)awaitTask(reopened->load());
  // Inserts count new rows only. Two therefore means that the order stored during the closing was
  // not inserted again and that the other one has now arrived.
  EXPECT_EQ(backend.inserts, 2);
  EXPECT_TRUE(backend.rows.contains(id));
}

// Queues the edits behind a save that holds the lock and checks two things: they run in the order
// they were asked for, and the queue is not worked off by one edit resuming the next from within
// itself.
TEST_F(OrderSessionTest, TenThousandEditsQueuedBehindASaveAllLandInOrder) {
  OrderSession::Deps deps{backend,
                          [this](const std::string& key) { return documents[key]; },
                          [] { return std::string("st1"); },
                          &clock,
                          nullptr,
                          {},
                          {}};
  OrderSession session(nullptr, "s", std::move(deps));  // no box: the edits stay in memory
  const std::string id = awaitTask(session.createOrder("s", {}, "togo"))["uuid"];
  backend.beforeUpsert = [this]() -> QCoro::Task<> { co_await FakeSleep{clock, std::chrono::seconds(1), {}}; };
  // Started but not awaited. The save stays suspended in the backend's wait, so the edits begun
  // below have to queue.
  auto saving = session.forceUpsertOrderRemote(id);  // holds the lock while the backend thinks

  constexpr int kEdits = 10000;
  // Keeps the running tasks, since each must stay alive until its edit is done. The edit functions
  // refer to the depth list, which outlives the loop.
  std::vector<QCoro::Task<>> edits;
  std::vector<std::uintptr_t> depth;
  edits.reserve(kEdits);
  for (int n = 0; n < kEdits; ++n) {
    edits.push_back(session.editOrder(id, [n, &depth](Json& t) {
      // The address of a local variable stands for the depth of the stack at the moment the edit
      // runs; volatile keeps the variable in memory.
      volatile char here = 0;
      depth.push_back(reinterpret_cast<std::uintptr_t>(&here));
      t["edits"].push_back(n);
    }));
  }
  // Answers the save and frees the lock. The edits then need the event loop, which the next line
  // turns until the last of them is ready.
  clock.advanceSecs(1);
  while (!edits.back().isReady()) QCoreApplication::processEvents();

  EXPECT_EQ(awaitTask(std::move(saving)).outcome(), SaveOutcome::synced);
  const Json& edited = session.getById(id)->at("edits");
  ASSERT_EQ(edited.size(), static_cast<std::size_t>(kEdits));
  for (int n = 0; n < kEdits; ++n) ASSERT_EQ(edited[n], n) << "edits run in the order they asked";
  // The save carried the order as it was before the edits, so they are still unsaved although the
  // save itself succeeded.
  EXPECT_TRUE(session.isDirty(id));
  // Measured from the second edit on, because the first is handed the lock by the finishing save
  // and not by another edit. If each edit resumed the next, even 100 bytes per step would spread
  // the addresses over about a million bytes, far past the limit of 4096.
  const auto [low, high] = std::minmax_element(depth.begin() + 1, depth.end());
  EXPECT_LT(*high - *low, 4096u) << "each edit ran deeper on the stack than the one before";
}

// One unreadable entry must not keep the store from opening or take the readable orders with it.
// The damaged texts are moved to a list of their own, where they can still be looked at, and are
// logged once.
TEST_F(OrderSessionTest, AnUnreadableCachedOrderIsSetAsideAndTheStoreOpens) {
  const std::string good = R"({"uuid": "o-good", "y_m_d": "2026-05-04", "data": {}})";
  const std::vector<std::string> damaged = {
      R"({"uuid": "o-cut", "data": {"details": [)",  // cut off mid-write
      R"([1, 2])",                                   // not an order
      R"({"uuid": 7, "data": {}})",                  // no text id
      R"({"data": {}})",                             // no id at all
  };
  {
    auto box = LocalBox::openFile(dir.filePath("box.sqlite"), "box");
    // The good order stands between two damaged ones, so a reader that stops at the first bad
    // entry would lose it.
    Json dirty = Json::array({damaged[0], good, damaged[1]});
    ASSERT_TRUE(box->putSync("dirty", dirty).ok());
    ASSERT_TRUE(box->putSync("synced", Json::array({damaged[2], damaged[3]})).ok());
    // A list from an earlier opening is already there. The new texts have to be added behind it,
    // since overwriting it would lose what was set aside before.
    ASSERT_TRUE(box->putSync("dirty.damaged", Json::array({"set aside before"})).ok());
  }
  QStringList warnings;
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    if (level == LogLevel::warn && message.contains("unreadable")) warnings << message;
  });
  auto session = makeSession();
  const LoadResult loaded = awaitTask(session->load());
  // The sink refers to a local list, so it is taken away as soon as the load is done.
  setLogSink({});

  EXPECT_EQ(loaded.outcome(), LoadOutcome::online);
  EXPECT_NE(session->getById("o-good"), nullptr);
  EXPECT_EQ(session->dirtyCount(), 1u);
  ASSERT_EQ(warnings.size(), 4) << warnings.join("; ").toStdString();
  // The text is cut off and cannot be parsed, yet its id is still readable in it, and the warning
  // has to give it so that the order can be found.
  EXPECT_TRUE(warnings[0].contains("o-cut")) << "the log names the order";
  auto box = LocalBox::openFile(dir.filePath("box.sqlite"), "box");
  // The order of the entries is kept: first the older one, then the damaged texts as they stood in
  // the list.
  EXPECT_EQ(box->get("dirty.damaged"), Json::array({"set aside before", damaged[0], damaged[1]}));
  EXPECT_EQ(box->get("synced.damaged"), Json::array({damaged[2], damaged[3]}));
  // The older lists are gone, the good order has its own row.
  EXPECT_FALSE(box->contains("synced"));
  EXPECT_FALSE(box->contains("dirty"));
  std::vector<std::string> rows;
  box->forEachWithPrefix("dirty/", [&](const std::string& key, const Json&) { rows.push_back(key); });
  box->forEachWithPrefix("synced/", [&](const std::string& key, const Json&) { rows.push_back(key); });
  EXPECT_EQ(rows, std::vector<std::string>{"dirty/o-good"});
  // Lets go of the file before the next session opens it.
  box.reset();

  // Opened again, nothing more is set aside and nothing is logged.
  warnings.clear();
  // Listens at any level this time, so a message that merely moved to another level would still be
  // caught.
  setLogSink([&](LogLevel, const QString&, const QString& message, const QString&) {
    if (message.contains("unreadable")) warnings << message;
  });
  auto again = makeSession();
  (void)awaitTask(again->load());
  setLogSink({});
  EXPECT_TRUE(warnings.isEmpty());
  EXPECT_NE(again->getById("o-good"), nullptr);
}

// The day's reload replaces what is held with the backend's day. An order that exists only here
// has to be pushed first, and kept when that fails, or the reload would delete it.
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

// Two stations work on one order with a box each. A refused save is a conflict in both halves, but
// only the second holds something of the station's own that the backend lacks, and only that one
// goes to review.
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
    co_await b->editOrder(
        id,
        [](Json& t) {
          t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}});
        },
        0);
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);

  // A changed only a field: false conflict, B's split payment is taken.
  awaitTask([&]() -> QCoro::Task<int> {
    // The table is a plain field. The station expects version 1 while the backend is at 2 after
    // the other station's save, so the save is refused.
    co_await a->editOrder(id, [](Json& t) { t["table_id"] = "T9"; });
    co_return 0;
  }());
  auto falseConflict = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(falseConflict.outcome(), SaveOutcome::conflict);
  // Nothing was lost that would need a decision: no line or payment of this station is missing on
  // the backend. The backend's copy simply replaces the local one, and the split payment comes
  // with it.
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
    // Made on version 2, which the station took over in the false conflict, while the other
    // station has since saved version 3. The line L2 exists here only.
    co_await a->editOrder(id, [](Json& t) { addLine(t, "L2", 5); });
    co_return 0;
  }());
  auto real = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(real.outcome(), SaveOutcome::conflict);
  EXPECT_TRUE(real->realConflict);
  EXPECT_EQ(a->conflictCount(), 1);
  const Json& held = *a->getById(id);
  // The order stays open so that it remains among the live orders until the review is done, and
  // the station's own copy with L2 hangs under "conflict".
  EXPECT_EQ(held["open"], true);
  EXPECT_EQ(held["conflict"]["data"]["details"].back()["id"], "L2");
}

// A changed line has the same id on both sides, so comparing ids alone would find nothing missing.
// The count has to be compared as well, or this station's change would silently give way.
TEST_F(OrderSessionTest, ALineChangedOnBothStationsGoesToReviewInsteadOfBeingDropped) {
  auto a = makeSession("st1", "a");
  auto b = makeSession("st2", "b");
  (void)awaitTask(a->load());
  const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
  run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  (void)awaitTask(b->load());
  // Makes an edit that sets the count of the first line; the literals it is called with last for
  // the whole program.
  auto setCount = [](const char* count) { return [count](Json& t) { t["data"]["details"][0]["count"] = count; }; };

  // B changed the line, A only a field: A takes B's line.
  run(b->editOrder(id, setCount("3")));
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T9"; }));
  auto taken = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(taken.outcome(), SaveOutcome::conflict);
  EXPECT_FALSE(taken->realConflict);
  // This station had not touched the line since its last save, so the other station's count is
  // taken without a review.
  EXPECT_EQ(a->getById(id)->at("data")["details"][0]["count"], "3");

  // Both changed it: A's count is kept for review, not dropped for B's.
  run(b->editOrder(id, [](Json& t) { t["table_id"] = "T2"; }));
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // The other station's latest save changed only the table. A count of 4 here against 3 on the
  // backend is enough to make the conflict real.
  run(a->editOrder(id, setCount("4")));
  auto real = awaitTask(a->upsertOrderRemote(id));
  ASSERT_EQ(real.outcome(), SaveOutcome::conflict);
  EXPECT_TRUE(real->realConflict);
  EXPECT_EQ(a->conflictCount(), 1);
  EXPECT_EQ(a->getById(id)->at("conflict")["data"]["details"][0]["count"], "4");
  // The refused save wrote nothing. The backend still has the other station's copy.
  EXPECT_EQ(backend.rows[id]["data"]["table_id"], "T2");
}

// A save the backend stored but whose answer was lost (a timeout, a kill) is the
// station's own write, not another station's: later edits are not dropped for it.
TEST_F(OrderSessionTest, AStoredSaveWhoseAnswerWasLostIsNoConflict) {
  std::string id;
  {
    auto a = makeSession();
    (void)awaitTask(a->load());
    id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
    run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    run(a->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
    backend.loseAnswers = true;
    // To the station the save failed and the order stays dirty at version 1, while the backend has
    // stored it as version 2 with table T1.
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
    ASSERT_EQ(backend.rows[id]["data"]["table_id"], "T1");
  }
  // After a restart the station edits a field again before anything is pushed.
  backend.loseAnswers = false;
  // Opening offline keeps the push and the fetch from settling the order before the edit is made,
  // so the edit meets the unknown version 2.
  backend.reachable = false;
  auto a = makeSession();
  (void)awaitTask(a->load());
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T2"; }));
  backend.reachable = true;
  // The save still expects 1 and the backend is at 2. The station must recognise the stored copy
  // as the one it sent and save again on top of it; treating it as another station's copy would
  // drop the T2.
  const auto saved = awaitTask(a->upsertOrderRemote(id));
  EXPECT_EQ(saved.outcome(), SaveOutcome::synced);
  EXPECT_EQ(backend.rows[id]["data"]["table_id"], "T2");
  EXPECT_EQ(a->getById(id)->at("table_id"), "T2");
  EXPECT_EQ(a->conflictCount(), 0);

  // Lost again, and nothing changed since: the backend copy is taken as it is.
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T3"; }));
  backend.loseAnswers = true;
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
  backend.loseAnswers = false;
  // Noted after the backend stored the save whose answer was lost. The push below must leave this
  // number as it is.
  const auto writes = backend.rows[id]["version"];
  const auto again = awaitTask(a->pushDirtyOrders());
  // The push counts the order as settled although no new version was written. The stored copy
  // already says what the dirty one says, so only the station's version has to catch up.
  EXPECT_EQ(again, 1);
  EXPECT_EQ(backend.rows[id]["version"], writes);
  EXPECT_FALSE(a->isDirty(id));
  EXPECT_EQ(a->getById(id)->at("version"), writes);

  // Another station's write is still a conflict, decided as before.
  auto b = makeSession("st2", "b");
  (void)awaitTask(b->load());
  run(b->editOrder(id, [](Json& t) { t["table_id"] = "T8"; }));
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T4"; }));
  // The version on the backend was made by the other station, so recognising own writes must not
  // apply. A table change alone gives no review, and the other station's T8 takes the place of T4.
  EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::conflict);
  EXPECT_EQ(a->getById(id)->at("table_id"), "T8");
}

// The stored save is usually the first one after the last answer: the link then stays
// down for many more saves. However many fail after it, it is still known as this
// station's own, and the edits made offline (no new line among them) are not dropped.
TEST_F(OrderSessionTest, AStoredSaveStaysKnownThroughALongOutage) {
  struct Case {
    const char* name;
    // Both shapes of an outage matter: many different copies sent after the stored one, and one
    // copy sent over and over.
    bool editBetweenSaves;
  };
  for (const Case& c : {Case{"an edit before each save", true}, Case{"the same copy saved again", false}}) {
    SCOPED_TRACE(c.name);
    auto a = makeSession("st1", QString("outage-") + (c.editBetweenSaves ? "edits" : "same"));
    (void)awaitTask(a->load());
    const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
    // The line starts as PLACED, so that voiding it later is a change of an existing line. Were
    // the stored save taken for another station's, that change would end in a review or be lost.
    run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10, "PLACED"); }));
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    run(a->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
    backend.loseAnswers = true;
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
    backend.loseAnswers = false;
    backend.reachable = false;
    run(a->editOrder(id, [](Json& t) { t["data"]["details"][0]["status"] = "TO_VOID"; }));
    // Forty failed saves follow the stored one. Remembering only the last few copies sent would
    // have pushed out the one copy the backend really holds.
    for (int i = 0; i < 40; ++i) {
      if (c.editBetweenSaves) run(a->editOrder(id, [i](Json& t) { t["table_id"] = "T" + std::to_string(i + 2); }));
      ASSERT_EQ(awaitTask(a->forceUpsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
    }
    // With an edit before each save the table ends at T41, from i = 39 plus 2; without edits it is
    // still T1. In both cases this last value has to reach the backend.
    const Json kept = a->getById(id)->at("table_id");
    backend.reachable = true;
    EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    EXPECT_EQ(a->conflictCount(), 0);
    EXPECT_FALSE(a->isDirty(id));
    EXPECT_EQ(backend.rows[id]["data"]["table_id"], kept);
    EXPECT_EQ(backend.rows[id]["data"]["data"]["details"][0]["status"], "TO_VOID");
  }
}

// Another station that saves the station's stored copy again without a change holds
// nothing of its own: taking its copy as the base loses nothing and keeps later edits.
TEST_F(OrderSessionTest, AnotherStationsUnchangedSaveOfTheStoredCopyIsNoConflict) {
  auto a = makeSession();
  (void)awaitTask(a->load());
  const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
  run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10, "PLACED"); }));
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
  backend.loseAnswers = true;
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
  backend.loseAnswers = false;

  auto b = makeSession("st2", "b");
  (void)awaitTask(b->load());
  // Version 2, the station's own save whose answer was lost. The other station has just loaded
  // exactly this copy.
  const Json stored = backend.rows[id]["version"];
  // The forced save sends an order nobody changed. The version rises to 3 while the content stays
  // the first station's, so the version alone can no longer prove whose write it is.
  ASSERT_EQ(awaitTask(b->forceUpsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  ASSERT_NE(backend.rows[id]["version"], stored);

  run(a->editOrder(id, [](Json& t) { t["data"]["details"][0]["status"] = "TO_VOID"; }));
  // The station expects 1 and is refused with version 3. It compares the content with the copies
  // it sent, finds its own, and saves the void on top of version 3.
  EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  EXPECT_EQ(a->conflictCount(), 0);
  EXPECT_EQ(backend.rows[id]["data"]["table_id"], "T1");
  EXPECT_EQ(backend.rows[id]["data"]["data"]["details"][0]["status"], "TO_VOID");
}

// The copies kept for an unanswered save go with the order: a discarded order, or one
// the day's reload dropped, leaves none behind in the box, while an order still waiting
// to be pushed keeps its own.
TEST_F(OrderSessionTest, CopiesKeptForUnansweredSavesLeaveWithTheOrder) {
  auto a = makeSession();
  (void)awaitTask(a->load());
  auto savedOrder = [&](const std::string& table) {
    // Each helper order is created, given its table and saved, so it starts clean and has a
    // version before the outage begins.
    const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
    run(a->editOrder(id, [&](Json& t) { t["table_id"] = table; }));
    EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    return id;
  };
  const std::string discarded = savedOrder("T1");
  const std::string syncedOnly = savedOrder("T2");
  const std::string waiting = savedOrder("T3");
  backend.reachable = false;
  run(a->editOrder(discarded, [](Json& t) { t["table_id"] = "T9"; }));
  run(a->editOrder(waiting, [](Json& t) { t["table_id"] = "T8"; }));
  // All three are sent while the backend is away. Two of them are dirty; the third has no edit and
  // is sent only because the save is forced, so it has a kept copy without being dirty.
  for (const auto& id : {discarded, syncedOnly, waiting})
    ASSERT_EQ(awaitTask(a->forceUpsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
  // The box's rows of copies kept for unanswered saves, read from the file.
  auto sent = [&] {
    Json ids = Json::object();
    LocalBox::openFile(dir.filePath("box.sqlite"), "box")->forEachWithPrefix("sent/", [&](const std::string& key, const Json& v) {
      // The prefix "sent/" has five characters, so the rest of the key is the order's id.
      ids[key.substr(5)] = v;
    });
    return ids;
  };
  ASSERT_TRUE(sent().contains(discarded) && sent().contains(syncedOnly) && sent().contains(waiting));

  run(a->discardLocalOrder(discarded));
  EXPECT_FALSE(sent().contains(discarded));
  // Discarding one order must not clear the copies of the others.
  EXPECT_TRUE(sent().contains(syncedOnly));

  (void)awaitTask(a->reloadForBizDay());
  // The reload drops the clean order from the synced list, and its kept copy has no save left to
  // explain. The dirty order is still to be pushed and may meet its own earlier save, so it keeps
  // the copy.
  EXPECT_FALSE(sent().contains(syncedOnly));
  EXPECT_TRUE(sent().contains(waiting));
  EXPECT_TRUE(a->isDirty(waiting));
}

// The station works from its own copies: an order saved here and not pushed yet (the
// backend away) is listed in its new state, in place of its synced copy, and once; a
// conflict under review is listed as the review shows it.
TEST_F(OrderSessionTest, TodayListsHoldTheStationsOwnUnsavedCopies) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  // Creates an order, saves it and returns its id, leaving a synced copy that the later edits are
  // laid over.
  auto saved = [&](Json overrides) {
    const std::string id = awaitTask(session->createOrder("s", std::move(overrides), "dinein"))["uuid"];
    EXPECT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    return id;
  };
  const std::string edited = saved(Json::object());
  const std::string closed = saved(Json::object());
  // Another station saved first and this one added a line: a real conflict, under review.
  const std::string review = saved(Json::object());
  // Stages another station's save by hand. Together with the line R1 it turns the next save into a
  // real conflict, so this order is held with the marks of a review.
  backend.rows[review]["version"] = 2;
  backend.rows[review]["data"]["version"] = 2;
  run(session->editOrder(review, [](Json& t) { addLine(t, "R1", 2); }));
  ASSERT_TRUE(awaitTask(session->upsertOrderRemote(review))->realConflict);

  backend.reachable = false;
  const std::string fresh = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  // The date override puts the order on another business day. It is dirty like the others but must
  // be missing from both lists.
  const std::string otherDay = awaitTask(session->createOrder("s", {{"y_m_d", "2026-05-01"}}, "dinein"))["uuid"];
  run(session->editOrder(edited, [](Json& t) { t["table_id"] = "T3"; }));
  run(session->editOrder(closed, [](Json& t) { t["open"] = false; }));
  // Edited after the conflict and left out of the saves below, so the order has an unsaved copy
  // beside the marked one. The list shows the marked one until the push.
  run(session->editOrder(review, [](Json& t) { t["table_id"] = "T5"; }));
  for (const auto& id : {fresh, otherDay, edited, closed})
    EXPECT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);

  // Collects all entries with the id instead of the first, since the number of entries is what
  // shows an order listed twice.
  auto listed = [](const std::vector<const Json*>& list, const std::string& id) {
    std::vector<const Json*> found;
    for (const Json* o : list)
      if (o->value("uuid", Json(nullptr)) == Json(id)) found.push_back(o);
    return found;
  };
  struct Case {
    const char* name;
    std::string id;
    bool all;
    bool live;
    bool ownCopy;  // the station's unsaved copy, not the synced one
  };
  const Case cases[] = {
      {"created, never pushed", fresh, true, true, true},
      {"edited after its save", edited, true, true, true},
      {"closed after its save", closed, true, false, true},
      {"another business day", otherDay, false, false, true},
      {"under review, edited since", review, true, true, false},
  };
  // The same expectations hold before and after the push, so an order neither drops out of the
  // lists nor appears again when its copy moves from dirty to synced.
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "after the push" : "while the backend is away");
    if (pushed) {
      backend.reachable = true;
      (void)awaitTask(session->pushDirtyOrders());
    }
    const auto all = session->todayAllOrders();
    const auto live = session->todayLiveOrders();
    for (const auto& c : cases) {
      const auto inAll = listed(all, c.id);
      ASSERT_EQ(inAll.size(), c.all ? 1u : 0u) << c.name;
      EXPECT_EQ(listed(live, c.id).size(), c.live ? 1u : 0u) << c.name;
      if (!c.all) continue;
      if (pushed || c.ownCopy) {
        // Compares addresses, not contents: the list has to point at the very copy that a lookup
        // by id returns, so both show the same state.
        EXPECT_EQ(inAll.front(), session->getById(c.id)) << c.name;
      } else {
        EXPECT_EQ(inAll.front()->value("is_conflict", Json(false)), Json(true)) << c.name;
      }
    }
  }
  // The new table is still listed after the push, now from the synced copy.
  EXPECT_EQ(listed(session->todayAllOrders(), edited).front()->value("table_id", Json(nullptr)), "T3");
  EXPECT_FALSE(session->isDirty(edited));
}

// A dirty order that holds nothing new (an edit that changed nothing, the selection
// made again) is cleared by the push without a write; what changed is written once.
TEST_F(OrderSessionTest, APushOfAnOrderWithNothingNewWritesNothing) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  run(session->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  struct Case {
    const char* name;
    std::function<QCoro::Task<>()> edit;
    bool dirties;  // the box holds a changed copy
    bool written;  // the backend gets a save
  };
  // The cases separate three results: an edit that makes the order dirty but changes nothing that
  // matters, one that changes something, and one that does not touch the order at all.
  const Case cases[] = {
      {"an edit that changed nothing", [&] { return session->editOrder(id, [](Json&) {}); }, true, false},
      {"the line selected", [&] { return session->focusItem("L1", id); }, true, true},
      // Not even a local write: a tap's new line comes selected by its insert.
      {"the same line selected again", [&] { return session->focusItem("L1", id); }, false, false},
      {"a receipt mark", [&] { return session->markReceipted(id); }, true, true},
  };
  for (const auto& c : cases) {
    // Read anew for each case, since a case that writes raises the version by one. After the
    // selection and the receipt mark it has gone from 1 to 3.
    const Json version = backend.rows[id]["version"];
    backend.upserts.clear();
    run(c.edit());
    ASSERT_EQ(session->isDirty(id), c.dirties) << c.name;
    // The push counts orders settled, not saves sent. The empty edit therefore gives 1 here and no
    // entry among the saves.
    EXPECT_EQ(awaitTask(session->pushDirtyOrders()), c.dirties ? 1 : 0) << c.name;
    EXPECT_EQ(backend.upserts.size(), c.written ? 1u : 0u) << c.name;
    EXPECT_EQ(backend.rows[id]["version"], c.written ? Json(version.get<int>() + 1) : version) << c.name;
    EXPECT_FALSE(session->isDirty(id)) << c.name;
    EXPECT_EQ(session->getById(id)->at("version"), backend.rows[id]["version"]) << c.name;
  }

  // A change taken back while the answer of its save was lost is still written: the
  // backend holds the change.
  const Json table = session->getById(id)->value("table_id", Json(nullptr));
  run(session->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
  backend.loseAnswers = true;
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
  backend.loseAnswers = false;
  ASSERT_EQ(backend.rows[id]["data"]["table_id"], "T1");
  // The order now has the table of its last answered save again. Compared with that copy alone
  // there would be nothing to send, and the backend would keep T1, which came with the save that
  // got no answer.
  run(session->editOrder(id, [&](Json& t) { t["table_id"] = table; }));
  EXPECT_EQ(awaitTask(session->pushDirtyOrders()), 1);
  EXPECT_EQ(backend.rows[id]["data"].value("table_id", Json(nullptr)), table);
  EXPECT_EQ(session->conflictCount(), 0);
}

// A fetch whose answer left the backend before the station's save came back never
// undoes the base that save's answer gave. And a dirty order whose base is missing (a
// box written by a program that dropped it at the day's reload) meets its own save's
// version, by the fetch or by the refusal, as the station's own write: a payment taken
// since is no conflict.
TEST_F(OrderSessionTest, TheStationsOwnSavedVersionStaysItsBase) {
  {
    auto session = makeSession("st1", "stale");
    (void)awaitTask(session->load());
    const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    // A copy of the row at version 1, standing for an answer that left the backend before the
    // second save and arrives after it.
    const Json stale = backend.rows[id];
    run(session->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
    ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    const Json current = backend.rows[id];
    // The old row is in place only for the one fetch and is put back right after it, as the
    // backend itself never went back.
    backend.rows[id] = stale;
    ASSERT_TRUE(awaitTask(session->fetchTodayAllOrders()).ok());
    backend.rows[id] = current;
    // Elsewhere a fetched lower version replaces the held one. Here the station knows version 2
    // from the answer to its own save, so the fetched 1 can only be older.
    EXPECT_EQ(session->getById(id)->at("version"), 2);
    EXPECT_EQ(session->getById(id)->at("table_id"), "T1");
  }

  struct Case {
    const char* name;
    bool fetched;  // the day's fetch returns the order
  };
  int n = 0;
  for (const Case c : {Case{"the fetch brings it back", true}, Case{"the refusal brings it back", false}}) {
    SCOPED_TRACE(c.name);
    const QString box = QStringLiteral("baseless%1").arg(n++);
    std::string id;
    {
      auto session = makeSession("st1", box);
      (void)awaitTask(session->load());
      id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
      run(session->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
      ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
      // Left unsaved on purpose. The payment is what would be held up in a review if the station
      // took its own version 1 for another station's.
      run(session->editOrder(id, [](Json& t) { t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}}); }));
    }
    {
      auto file = LocalBox::openFile(dir.filePath(box + ".sqlite"), box);
      std::vector<BoxChange> synced;
      // An entry without a value deletes its key. This takes the synced copies out of the box and
      // leaves the dirty order with no version to expect.
      file->forEachWithPrefix("synced/", [&](const std::string& key, const Json&) { synced.push_back({key, std::nullopt}); });
      ASSERT_FALSE(synced.empty());
      ASSERT_TRUE(file->writeSync(std::move(synced)).ok());
    }
    const Json day = backend.rows[id]["y_m_d"];
    // A date outside the day hides the row from the fetch, so the station learns of its version
    // only through the refusal.
    if (!c.fetched) backend.rows[id]["y_m_d"] = "2026-01-01";
    backend.upserts.clear();
    auto session = makeSession("st1", box);
    (void)awaitTask(session->load());  // its push sends the dirty order
    backend.rows[id]["y_m_d"] = day;
    (void)awaitTask(session->pushDirtyOrders());
    EXPECT_FALSE(session->isDirty(id));
    // With the fetch the base is known and the save goes out once, expecting 1. Without it the
    // first save expects nothing and is refused with the row of version 1, and the second save is
    // built on that row.
    EXPECT_EQ(backend.upserts.size(), c.fetched ? 1u : 2u) << "sent once on its base, or refused once first";
    EXPECT_EQ(session->conflictCount(), 0);
    EXPECT_EQ(backend.rows[id]["version"], 2);
    EXPECT_EQ(backend.rows[id]["data"]["data"]["pay"][0]["id"], "P1");
  }
}

// The live sync brings back the station's own save whose answer was lost while the
// order is still dirty: that copy is the base of the next save, which then goes out
// once. Another station's copy never becomes a base this way.
TEST_F(OrderSessionTest, TheEchoOfItsOwnUnansweredSaveIsTheNextBase) {
  auto a = makeSession();
  (void)awaitTask(a->load());
  const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
  run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T1"; }));
  backend.loseAnswers = true;
  ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::savedLocally);
  backend.loseAnswers = false;
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T2"; }));
  const Json dirty = *a->getById(id);

  // Live sync delivers the stored copy with version 2 and table T1, while the dirty copy already
  // says T2. The dirty copy stays what is shown, and only the base moves from 1 to 2.
  run(a->addToSynced(id, backend.rows[id]["data"]));
  EXPECT_EQ(*a->getById(id), dirty) << "the dirty copy is kept";
  backend.upserts.clear();
  EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  ASSERT_EQ(backend.upserts.size(), 1u) << "no refusal first";
  // Without the echo as base the save would expect 1, be refused and need a second call.
  EXPECT_EQ(backend.upserts[0]["p_expected_version"], 2);
  EXPECT_EQ(backend.rows[id]["data"]["table_id"], "T2");

  auto b = makeSession("st2", "b");
  (void)awaitTask(b->load());
  run(b->editOrder(id, [](Json& t) { t["table_id"] = "T8"; }));
  ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  run(a->editOrder(id, [](Json& t) { t["table_id"] = "T4"; }));
  // The other station has saved version 4 on top of this station's 3. Its copy is no write of this
  // station, so it must not become the base of the unsaved T4.
  run(a->addToSynced(id, backend.rows[id]["data"]));
  EXPECT_EQ(a->getById(id)->at("table_id"), "T4");
  backend.upserts.clear();
  EXPECT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::conflict);
  // Expecting 3 gets the save refused, and the conflict is noticed. Expecting 4 would have been
  // accepted and would have overwritten T8 without a word.
  EXPECT_EQ(backend.upserts[0]["p_expected_version"], 3) << "another station's copy is no base";
}

// The day's reload keeps the synced copy of an order it could not push: the next save
// expects that version instead of meeting its own base as another station's copy.
TEST_F(OrderSessionTest, AnOrderTheDaysReloadCouldNotPushKeepsItsBase) {
  auto session = makeSession();
  (void)awaitTask(session->load());
  const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
  run(session->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
  ASSERT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // The payment makes the order dirty on top of version 1, which is the version to be kept through
  // the reload.
  run(session->editOrder(id, [](Json& t) { t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}}); }));
  // The reload's push fails, so the order stays dirty, and its synced copy must not be cleared
  // together with the rest of the day.
  backend.reachable = false;
  (void)awaitTask(session->reloadForBizDay());
  ASSERT_TRUE(session->isDirty(id));
  backend.reachable = true;
  backend.upserts.clear();
  EXPECT_EQ(awaitTask(session->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // A single save, accepted at once. A lost base would show as a first save without an expected
  // version and a refusal.
  ASSERT_EQ(backend.upserts.size(), 1u);
  EXPECT_EQ(backend.upserts[0]["p_expected_version"], 1);
  EXPECT_EQ(session->conflictCount(), 0);
}

// Another station saved first and the station's save carries a payment the backend
// lacks: the payment goes onto the backend's copy (on the ticket that took it) and is
// saved at once; what else the station held waits for the review.
TEST_F(OrderSessionTest, APaymentRefusedByAnotherStationsSaveIsMergedOntoItsCopy) {
  struct Case {
    const char* name;
    int idx;       // the ticket paid
    bool ownLine;  // the station added a line too
  };
  // The index -1 pays the order itself and 0 its first split ticket. The second case adds a line
  // of the station's own, which must not travel to the backend with the payment.
  const Case cases[] = {
      {"a payment on the order", -1, false},
      {"a payment and a line", -1, true},
      {"a payment on a split ticket", 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = makeSession("st1", QStringLiteral("merge-a%1").arg(n));
    auto b = makeSession("st2", QStringLiteral("merge-b%1").arg(n++));
    (void)awaitTask(a->load());
    const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
    run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
    // Split before the first save, so that both stations know the ticket and the payment can find
    // it on the backend's copy.
    if (c.idx == 0) (void)awaitTask(a->addSplits(id, 1));
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    (void)awaitTask(b->load());
    run(b->editOrder(id, [](Json& t) { addLine(t, "B1", 4); }));
    ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    // Version 2: the first station's save and then the second station's with the line B1.
    const int theirs = backend.rows[id]["version"];

    run(a->editOrder(
        id, [](Json& t) { t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}, {"amount", "10.00"}}); },
        c.idx));
    if (c.ownLine) run(a->editOrder(id, [](Json& t) { addLine(t, "A2", 3); }));
    const auto saved = awaitTask(a->upsertOrderRemote(id));
    ASSERT_EQ(saved.outcome(), SaveOutcome::conflict);
    // Even when the payment alone was missing, the result is a real conflict, so the caller is
    // told to have a look although the payment is already stored.
    EXPECT_TRUE(saved->realConflict);

    const Json& stored = backend.rows[id];
    // The refused save leaves the version alone, and the merged one raises it from 2 to 3. A
    // higher number would mean that the merge was sent more than once.
    EXPECT_EQ(stored["version"], theirs + 1) << "one save on the other station's copy";
    const Json& paidTicket = c.idx == 0 ? stored["data"]["splits"][0] : stored["data"];
    ASSERT_EQ(paidTicket["data"]["pay"].size(), 1u) << stored.dump();
    EXPECT_EQ(paidTicket["data"]["pay"][0]["id"], "P1");
    std::set<std::string> lines;
    for (const auto& line : stored["data"]["data"]["details"]) lines.insert(line["id"]);
    // L1 and B1 are the other station's copy. A2 is missing in the case that added it, because a
    // line is a matter for the review while money already taken is not.
    EXPECT_EQ(lines, (std::set<std::string>{"L1", "B1"}));

    const Json& held = *a->getById(id);
    // The merged copy was saved, so nothing waits to be pushed. What the station held beyond the
    // payment is in the kept copy only.
    EXPECT_FALSE(a->isDirty(id));
    EXPECT_EQ(held["version"], stored["version"]);
    EXPECT_EQ(held["is_conflict"], true);
    // The kept copy is the station's order as it was before the merge: it ends with A2 where that
    // was added, otherwise with L1, and does not have B1.
    EXPECT_EQ(held["conflict"]["data"]["details"].back()["id"], c.ownLine ? "A2" : "L1");
  }
}

// An order under review is still worked on (a payment at the counter, a line, a table
// change); the lines and payments of the copy kept for review stay kept until the review
// itself settles, whatever the next save meets.
TEST_F(OrderSessionTest, AnOrderEditedUnderReviewKeepsItsKeptCopyUntilTheReviewSettles) {
  struct Case {
    const char* name;
    std::function<void(Json&)> underReview;  // A's edit of the order under review
    bool otherSavesAgain;                    // B saves once more before A's save
    bool settle;                             // A's copy is the review's own, without the mark
    bool stillUnderReview;
    std::set<std::string> keptLines;  // in A's kept copy afterwards
    std::set<std::string> keptPays;
  };
  auto pay = [](Json& t) { t["data"]["pay"].push_back(Json{{"id", "P1"}, {"status", "APPROVED"}, {"amount", "1.00"}}); };
  // The review starts with L1 and A2 kept. A payment joins the lines worked on, L1 and B1, to the
  // kept A2. Removing L1 and adding A3 leaves B1, A3 and the kept A2. A change of the table alone
  // touches no line or payment, so L1 and A2 stay as they were.
  const Case cases[] = {
      {"a payment, then the other station saves", pay, true, false, true, {"L1", "B1", "A2"}, {"P1"}},
      {"a line and a removed line, then the other station saves",
       [](Json& t) {
         auto& lines = t["data"]["details"];
         lines.erase(std::remove_if(lines.begin(), lines.end(), [](const Json& l) { return l["id"] == "L1"; }),
                     lines.end());
         addLine(t, "A3", 2);
       },
       true, false, true, {"B1", "A2", "A3"}, {}},
      {"a table change, then the other station saves", [](Json& t) { t["table_id"] = "T9"; }, true, false, true,
       {"L1", "A2"}, {}},
      {"a table change saved at once", [](Json& t) { t["table_id"] = "T9"; }, false, false, true, {"L1", "A2"}, {}},
      {"the review's own copy, sent by a push", [](Json& t) { addLine(t, "A2", 3); }, false, true, false, {}, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = makeSession("st1", QStringLiteral("review-a%1").arg(n));
    auto b = makeSession("st2", QStringLiteral("review-b%1").arg(n++));
    (void)awaitTask(a->load());
    const std::string id = awaitTask(a->createOrder("s", {}, "dinein"))["uuid"];
    run(a->editOrder(id, [](Json& t) { addLine(t, "L1", 10); }));
    ASSERT_EQ(awaitTask(a->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    (void)awaitTask(b->load());
    run(b->editOrder(id, [](Json& t) { addLine(t, "B1", 4); }));
    ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    run(a->editOrder(id, [](Json& t) { addLine(t, "A2", 3); }));
    // The starting point of each case: the held order has the backend's L1 and B1 with the marks
    // of a review, and the station's own L1 and A2 are kept beside it.
    ASSERT_TRUE(awaitTask(a->upsertOrderRemote(id))->realConflict);
    ASSERT_EQ(a->getById(id)->value("is_conflict", Json(false)), Json(true));

    // Builds what a finished review hands back: the held order without its conflict mark and with
    // A2 taken in again. It replaces the held order as a whole, so it reaches the push without
    // passing an ordinary edit, which would keep the mark.
    if (c.settle) {
      Json reviewed = *a->snapshot(id);
      reviewed.erase("is_conflict");
      c.underReview(reviewed);
      a->replaceOrder(id, std::move(reviewed));
    } else {
      run(a->editOrder(id, c.underReview));
    }
    if (c.otherSavesAgain) {
      // Raises the backend's version once more, so the station's save is refused in the middle of
      // the review.
      run(b->editOrder(id, [](Json& t) { t["note"] = "from b"; }));
      ASSERT_EQ(awaitTask(b->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
    }
    (void)awaitTask(a->pushDirtyOrders());

    EXPECT_FALSE(a->isDirty(id));
    const Json& held = *a->getById(id);
    // Only the copy handed back without its mark ends the review. The other edits leave it open,
    // also the one that is saved without meeting another station.
    EXPECT_EQ(held.value("is_conflict", Json(false)) == Json(true), c.stillUnderReview) << held.dump();
    if (!c.stillUnderReview) {
      std::set<std::string> onBackend;
      for (const auto& line : backend.rows[id]["data"]["data"]["details"]) onBackend.insert(line["id"]);
      // Settling puts the union on the backend: the lines of both stations, with A2 no longer
      // waiting in a kept copy.
      EXPECT_EQ(onBackend, (std::set<std::string>{"L1", "B1", "A2"}));
      continue;
    }
    ASSERT_TRUE(held.contains("conflict") && held["conflict"].is_object()) << held.dump();
    std::set<std::string> lines, pays;
    for (const auto& line : held["conflict"]["data"]["details"]) lines.insert(line["id"]);
    // An order that never had a payment may have no such list, so it is looked for before it is
    // read.
    if (held["conflict"]["data"].contains("pay"))
      for (const auto& p : held["conflict"]["data"]["pay"]) pays.insert(p["id"]);
    EXPECT_EQ(lines, c.keptLines) << held["conflict"].dump();
    EXPECT_EQ(pays, c.keptPays);
    EXPECT_FALSE(held["conflict"].contains("conflict")) << "kept copies never nest";
    // A payment is on the backend whatever the review decides.
    if (!c.keptPays.empty()) {
      const Json& stored = backend.rows[id]["data"]["data"];
      ASSERT_TRUE(stored.contains("pay") && stored["pay"].size() == 1u) << stored.dump();
    }
  }
}

// Follows one menu line on a split ticket: added by a tap, sent to the kitchen, lowered
// afterwards. Each step must stay on its own ticket.
TEST_F(OrderSessionTest, MenuTapsAndMarksGoThroughTheLockedEdit) {
  auto plain = makeSession();
  (void)awaitTask(plain->load());
  const std::string noMenu = awaitTask(plain->createOrder("s", {}, "dinein"))["uuid"];
  // Without a menu document a tap adds nothing and leaves the order unstamped.
  EXPECT_EQ(awaitTask(plain->insertDetailFromMenu("cat", "coke", noMenu, "dinein")), "");
  // Creation leaves the revision unset, so its absence shows that the tap did not go through an
  // edit that would have made the order look changed.
  EXPECT_FALSE(plain->getById(noMenu)->contains("local_rev"));
  plain.reset();

  const Json menu{{"coke", {{"name", "Coke"}, {"prices", {{"unit_price", {{"price", "2.00"}}}}}}}};
  auto box = LocalBox::openFile(dir.filePath("menu.sqlite"), "menu");
  OrderSession::Deps deps{backend,
                          [](const std::string&) { return Json(nullptr); },
                          [] { return std::string("st9"); },
                          &clock,
                          nullptr,
                          {},
                          [menu](const std::string& section, const std::string& id) {
                            return section == "menu" && menu.contains(id) ? menu[id] : Json(nullptr);
                          }};
  OrderSession session(box, "store", std::move(deps));
  (void)awaitTask(session.load());
  const std::string id = awaitTask(session.createOrder("s", {}, "dinein"))["uuid"];
  (void)awaitTask(session.addSplits(id, 2));
  // The tap goes to ticket index 1 with a count of 2, so at 2.00 each the ticket's subtotal is
  // "4.00" and the order's own list stays empty.
  const std::string line = awaitTask(session.insertDetailFromMenu("cat", "coke", id, "dinein", nullptr, 1, 2));
  const Json held = *session.getById(id);
  ASSERT_EQ(held["splits"][1]["data"]["details"].size(), 1u);
  EXPECT_EQ(held["splits"][1]["data"]["details"][0]["id"], line);
  EXPECT_EQ(held["splits"][1]["data"]["order"]["sub_total"], "4.00");
  EXPECT_TRUE(held["data"]["details"].empty());

  EXPECT_TRUE(session.needsKitchenPrint(id, 1));
  // The order itself has no lines, so it has nothing to print although one of its tickets does.
  EXPECT_FALSE(session.needsKitchenPrint(id, -1));
  awaitTask([&]() -> QCoro::Task<int> {
    co_await session.markKitchened(id, 1);
    co_return 0;
  }());
  const Json after = *session.getById(id);
  EXPECT_EQ(after["splits"][1]["kitchened"], true);
  // Sending changes the lines from PENDING to PLACED. This is what makes the ticket count as
  // printed and a later reduction count as a void.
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
  // The void still has to reach the kitchen, so the ticket needs printing again.
  EXPECT_TRUE(session.needsKitchenPrint(id, 1));
}

// Calls the decision directly with hand-made orders, without a session or a backend.
TEST(OrderConflict, SplitTicketLinesAndPaymentsCount) {
  Json server = {{"data", {{"details", Json::array()}, {"pay", Json::array()}}}, {"splits", Json::array()}};
  // The local order differs only by a split ticket holding the payment P9.
  Json local = server;
  local["splits"].push_back(Json{{"data", {{"details", Json::array()}, {"pay", {{{"id", "P9"}}}}}}});
  EXPECT_TRUE(OrderSession::_isRealConflict(&local, server));
  // The same payment on the server's root counts as present.
  server["data"]["pay"].push_back(Json{{"id", "P9"}});
  EXPECT_FALSE(OrderSession::_isRealConflict(&local, server));
  // Without a local order there is nothing the backend could lack.
  EXPECT_FALSE(OrderSession::_isRealConflict(nullptr, server));
}

// The second request must return the stored number without a call, since asking the backend again
// would use up a number. The split tickets are made before the number is given and have to receive
// it as well.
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

// Checks the key of the series, the start number sent and the forms of the answer. An order's
// settings choose between one series for the day and one per kind.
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
  // The backend keeps its counters through the cases, so a start number works only for a new key.
  // The shared series starts with 1 in the second case; the third sends 500 but gets 2. That is
  // why some cases name no number and check only what was sent.
  const std::vector<Case> cases = {
      {"own series per kind",
       "togo",
       {{"daily_start_by_kind", true}, {"daily_start_seq", 100}},
       nullptr,
       "togo:",
       100,
       true,
       100},
      {"per-kind series needs a kind", "", {{"daily_start_by_kind", true}}, nullptr, "", 1, true, std::nullopt},
      {"start number for the kind, shared series",
       "togo",
       {{"daily_start_by_kind", {{"togo", 500}}}},
       nullptr,
       "",
       500,
       true,
       std::nullopt},
      {"kind without an entry takes the day's start",
       "dinein",
       {{"daily_start_by_kind", {{"togo", 500}}}, {"daily_start_seq", "20"}},
       nullptr,
       "",
       20,
       true,
       std::nullopt},
      {"a data map is read and truncated", "togo", Json::object(), Json{{"data", 7.9}}, "", 1, true, 7},
      {"a text answer assigns nothing", "togo", Json::object(), Json("8"), "", 1, false, std::nullopt},
  };
  for (const auto& c : cases) {
    backend.seqAnswer = c.answer;
    const Json order = awaitTask(session->createOrder("s", c.overrides, c.kind));
    const std::string id = order["uuid"];
    const auto number = awaitTask(session->ensureDailySeq(id));
    // The kind stands before the date only when a series per kind is on and the order has a kind.
    // A map of start numbers changes the start but keeps the shared key.
    EXPECT_EQ(backend.lastSeqParams["p_y_m_d"], c.keyPrefix + order["y_m_d"].get<std::string>()) << c.name;
    EXPECT_EQ(backend.lastSeqParams["p_start"], c.start) << c.name;
    const Json& stored = session->getById(id)->at("daily_seq");
    // A text is not taken as a number even when it reads like one. The order keeps its initial -1,
    // so the next attempt asks again.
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

// A station that cannot reach the shared series numbers its tickets itself. The numbers must not
// repeat on a day, even after a restart, nor look like shared ones or like another station's.
TEST_F(OrderSessionTest, LocalTicketNumbersCountOnThroughARestartAndAgainFromOneEachDay) {
  backend.reachable = false;
  auto unreachableSeq = [](OrderSession& session, const std::string& id) {
    // Only the unreachable case has an exception of its own, so a caller can fall back to a local
    // number then and not after an answer it could not use.
    return awaitTask([](OrderSession& s, std::string id) -> QCoro::Task<bool> {
      try {
        (void)co_await s.ensureDailySeq(id);
      } catch (const DailySeqUnreachable&) {
        co_return true;
      }
      co_return false;
    }(session, id));
  };
  std::string first, second, third;
  // Kept beyond the first session, because the same order asks for its shared number at the end of
  // the test.
  std::string firstId;
  {
    auto session = makeSession("Kiosk 2");
    (void)awaitTask(session->load());
    firstId = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    (void)awaitTask(session->addSplits(firstId, 1));
    const std::string next = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    EXPECT_TRUE(unreachableSeq(*session, firstId)) << "an unanswered request is told apart";
    first = awaitTask(session->ensureLocalSeq(firstId));
    // A second request returns the number already given. Counting on would leave two different
    // numbers for one order on paper and on screen.
    EXPECT_EQ(awaitTask(session->ensureLocalSeq(firstId)), first) << "given once per order";
    second = awaitTask(session->ensureLocalSeq(next));
    EXPECT_NE(first, second);
    const Json* order = session->getById(firstId);
    EXPECT_EQ(order->at("local_seq"), first);
    EXPECT_EQ(order->at("daily_seq"), -1) << "the shared series is untouched";
    EXPECT_EQ(order->at("splits").at(0).at("local_seq"), first);
  }
  {
    // A restart over the same box goes on counting.
    auto session = makeSession("Kiosk 2");
    (void)awaitTask(session->load());
    const std::string id = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    third = awaitTask(session->ensureLocalSeq(id));
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    // The next business day counts from the start again.
    clock.setWallClock(clock.now().addDays(1));
    const std::string tomorrow = awaitTask(session->createOrder("s", {}, "togo"))["uuid"];
    // Equal to the first number of the day before, which also shows that the text does not contain
    // the date.
    EXPECT_EQ(awaitTask(session->ensureLocalSeq(tomorrow)), first);
    // Another station of the store counts on its own, in its own form.
    auto other = makeSession("Kiosk 3", "other");
    (void)awaitTask(other->load());
    const std::string theirs = awaitTask(other->createOrder("s", {}, "togo"))["uuid"];
    // Both stations are at their first number of the day, so only the part that names the station
    // can tell them apart.
    EXPECT_NE(awaitTask(other->ensureLocalSeq(theirs)), awaitTask(session->ensureLocalSeq(tomorrow)));
  }
  for (const std::string& form : {first, second, third}) {
    EXPECT_TRUE(isLocalTicketNumber(form)) << form;
    // Read as an integer, the local form has to fail and give the fallback -1. Code that expects a
    // shared number then treats the order as not numbered yet.
    EXPECT_EQ(safeInt(Json(form), -1), -1) << form;
  }
  // The backend answers again: the order takes its shared number and keeps its local one.
  backend.reachable = true;
  auto session = makeSession("Kiosk 2");
  (void)awaitTask(session->load());
  const auto number = awaitTask(session->ensureDailySeq(firstId));
  ASSERT_TRUE(number);
  EXPECT_EQ(session->getById(firstId)->at("daily_seq"), *number);
  EXPECT_EQ(session->getById(firstId)->at("local_seq"), first);
}

// Lines on hold carry the time at which they are to be sent. The session's timer finds the due
// ones, sets them to PENDING and calls the hook given at construction, with no screen involved.
TEST_F(OrderSessionTest, HeldLinesReleaseOnTheTimer) {
  documents["workflow"]["data"]["auto_receipt_after_kitchen"] = true;
  std::vector<std::pair<std::string, bool>> sent;
  auto box = LocalBox::openFile(dir.filePath("hold.sqlite"), "hold");
  OrderSession::Deps deps{backend,
                          [this](const std::string& key) {
                            auto it = documents.find(key);
                            return it == documents.end() ? Json(nullptr) : it->second;
                          },
                          [] { return std::string("st1"); },
                          &clock,
                          &clock,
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
      // Due two minutes after the clock's noon. The second line has a time that cannot be read and
      // must neither be sent nor stop the first.
      t["data"]["details"].back()["hold_till"] = "2026-05-04 12:02:00";
      addLine(t, "bad", 5, "HOLD");
      t["data"]["details"].back()["hold_till"] = "soon";
    });
    co_return 0;
  }());
  // At 12:01 a round of the timer may already have passed, but the line is not due before 12:02.
  clock.advanceSecs(60);
  EXPECT_EQ(session->getById(id)->at("data")["details"][0]["status"], "HOLD");
  EXPECT_TRUE(sent.empty());
  clock.advanceSecs(60);
  EXPECT_EQ(session->getById(id)->at("data")["details"][0]["status"], "PENDING");
  EXPECT_EQ(session->getById(id)->at("data")["details"][1]["status"], "HOLD");
  // One call for the order, although it has two lines on hold: the line with the unreadable time
  // stays back and causes no call of its own.
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{id, true}}));
}

}  // namespace

// A busy day's write costs what a quiet day's does: with 500 orders held, an order event
// and an edit each write the one order they changed, and nothing else.
TEST_F(OrderSessionTest, AnEventAndAnEditEachWriteOnlyTheirOwnOrder) {
  auto box = LocalBox::openFile(dir.filePath("busy.sqlite"), "busy");
  auto session = makeSessionOver(box);
  const std::string day = session->currentBizDate();
  // Half of the orders come from the backend through the load and half are created here and stay
  // dirty, so both lists are large when the writes are measured.
  for (int i = 0; i < 250; ++i) {
    const std::string id = "synced-" + std::to_string(i);
    Json data{{"uuid", id}, {"store_id", "s"}, {"y_m_d", day}, {"version", 1}, {"open", true},
              {"data", {{"details", Json::array({{{"id", "L" + std::to_string(i)}, {"name", std::string(200, 'x')}}})}}}};
    backend.rows[id] = Json{{"id", id}, {"y_m_d", day}, {"version", 1}, {"data", data}};
  }
  (void)awaitTask(session->load());
  std::vector<std::string> dirty;
  for (int i = 0; i < 250; ++i) {
    dirty.push_back(awaitTask(session->createOrder("s", {}, "dinein"))["uuid"]);
    run(session->editOrder(dirty.back(), [](Json& t) { addLine(t, "L1", 12.5); }));
  }
  ASSERT_EQ(session->all().size(), 500u);
  // Waits for what the setup has queued, so its rows are not counted among those of the event.
  box->flush();
  // The size expected for one row: the length of the key and of the order's text. Comparing exact
  // bytes shows a write that carries more than its one order even if it counts as one row.
  const auto rowsOf = [](const std::string& key, const Json& order) { return key.size() + order.dump().size(); };

  BoxWriteStats before = box->writeStats();
  Json event = *session->getById("synced-7");
  event["version"] = 2;
  event["table_id"] = "T7";
  // The new version is higher than the held 1, so the copy is taken and its row written. The flush
  // is needed before the counters are read, as such a write may still be queued.
  run(session->addToSynced("synced-7", event));
  box->flush();
  BoxWriteStats after = box->writeStats();
  EXPECT_EQ(after.rows - before.rows, 1u) << "an event writes its order's row";
  EXPECT_EQ(after.bytes - before.bytes, rowsOf("synced/synced-7", *session->getById("synced-7")));

  before = after;
  run(session->editOrder(dirty[100], [](Json& t) { t["table_id"] = "T9"; }));
  after = box->writeStats();
  EXPECT_EQ(after.rows - before.rows, 1u) << "an edit writes its order's row, on disk before it returns";
  EXPECT_EQ(after.bytes - before.bytes, rowsOf("dirty/" + dirty[100], *session->getById(dirty[100])));

  // Read again, the box gives the maps as they were, in their order.
  std::vector<std::string> held;
  for (const Json* o : session->all()) held.push_back((*o)["uuid"]);
  // Session and box are both let go so that the file is read again from disk and not from an open
  // box.
  session.reset();
  box.reset();
  // With the backend away, neither a push nor a fetch can reorder the lists, and what is read
  // comes from the box alone.
  backend.reachable = false;
  auto again = makeSession("st1", "busy");
  (void)awaitTask(again->load());
  std::vector<std::string> read;
  for (const Json* o : again->all()) read.push_back((*o)["uuid"]);
  EXPECT_EQ(read, held);
  EXPECT_EQ((*again->getById("synced-7"))["table_id"], "T7");
  EXPECT_EQ((*again->getById(dirty[100]))["table_id"], "T9");
}

// A box of the older shape (each list one value) is read once and written again with a
// row per order, in the lists' order; the day goes on from there.
TEST_F(OrderSessionTest, ABoxOfTheOlderShapeIsReadOnceAndWrittenAgainAsRows) {
  const auto order = [](const std::string& id, int version) {
    return Json{{"uuid", id}, {"store_id", "s"}, {"y_m_d", "2026-05-04"}, {"version", version}, {"data", Json::object()}};
  };
  {
    auto box = LocalBox::openFile(dir.filePath("older.sqlite"), "older");
    // The order d1 stands in both lists, dirty over its synced copy, and the ids are deliberately
    // unsorted. Reading the lists into something sorted by id would show up in the comparison.
    ASSERT_TRUE(box->putManySync({{"dirty", Json::array({order("d2", 0).dump(), order("d1", 0).dump()})},
                                  {"synced", Json::array({order("s3", 4).dump(), order("s1", 2).dump(), order("d1", 1).dump()})},
                                  {"sent", Json{{"d1", Json::array({order("d1", 0)})}}},
                                  {"produced", Json{{"s3", 4}}}})
                    .ok());
  }
  backend.reachable = false;
  std::vector<std::string> first;
  {
    auto session = makeSession("st1", "older");
    (void)awaitTask(session->load());
    for (const Json* o : session->all()) first.push_back((*o)["uuid"]);
    // Dirty orders come first and then the synced ones, each in its list's order. All held copies
    // are listed, so d1 appears twice.
    EXPECT_EQ(first, (std::vector<std::string>{"d2", "d1", "s3", "s1", "d1"}));
  }
  auto box = LocalBox::openFile(dir.filePath("older.sqlite"), "older");
  for (const char* key : {"dirty", "synced", "sent", "produced"}) EXPECT_FALSE(box->contains(key)) << key;
  // One row for each entry of the older lists, in the same order. The second opening below reads
  // only these rows, as the older keys are gone.
  EXPECT_EQ(box->keys(), (std::vector<std::string>{"dirty/d2", "dirty/d1", "synced/s3", "synced/s1", "synced/d1",
                                                   "sent/d1", "produced/s3"}));
  box.reset();
  auto session = makeSession("st1", "older");
  (void)awaitTask(session->load());
  std::vector<std::string> again;
  for (const Json* o : session->all()) again.push_back((*o)["uuid"]);
  EXPECT_EQ(again, first);
  // The kept copy still tells the station's own write apart.
  EXPECT_TRUE(session->_isOwnWrite("d1", order("d1", 0)));
  EXPECT_TRUE(session->_isOwnWrite("s3", order("s3", 4)));
}

// An order that leaves a list and comes back goes last in it, read again as it was held.
TEST_F(OrderSessionTest, AnOrderBackInTheSyncedListIsReadAgainInItsPlace) {
  auto box = LocalBox::openFile(dir.filePath("place.sqlite"), "place");
  backend.reachable = false;
  auto session = makeSessionOver(box);
  (void)awaitTask(session->load());
  const std::string day = session->currentBizDate();
  for (const char* id : {"a", "b", "c"})
    run(session->addToSynced(id, Json{{"uuid", id}, {"y_m_d", day}, {"version", 1}, {"data", Json::object()}}));
  // Taking a out leaves b and c, and adding it again puts it last. The newer copy of b replaces
  // the held one where it stands, which gives b, c, a.
  run(session->removeFromSynced("a"));
  run(session->addToSynced("a", Json{{"uuid", "a"}, {"y_m_d", day}, {"version", 2}, {"data", Json::object()}}));
  run(session->addToSynced("b", Json{{"uuid", "b"}, {"y_m_d", day}, {"version", 2}, {"data", Json::object()}}));
  std::vector<std::string> held;
  for (const Json* o : session->all()) held.push_back((*o)["uuid"]);
  ASSERT_EQ(held, (std::vector<std::string>{"b", "c", "a"}));
  session.reset();
  box.reset();  // waits for the writer
  auto again = makeSession("st1", "place");
  (void)awaitTask(again->load());
  std::vector<std::string> read;
  for (const Json* o : again->all()) read.push_back((*o)["uuid"]);
  // The rows must be read in the order of the lists. A row that kept its old place after the
  // removal would bring a back to the front.
  EXPECT_EQ(read, held);
  EXPECT_EQ((*again->getById("b"))["version"], 2);
}

// Screens over many orders are told which ones changed: the edited or received order,
// and none named (any may have) after a load.
TEST_F(OrderSessionTest, ScreensAreToldWhichOrdersChanged) {
  backend.reachable = false;
  auto session = makeSession();
  std::vector<std::optional<std::vector<std::string>>> told;
  // The changed ids are read inside the signal, because they are only valid while it is sent.
  QObject::connect(session.get(), &BaseOrderSession::ordersChanged, [&] { told.push_back(session->changedOrders()); });
  (void)awaitTask(session->load());
  ASSERT_FALSE(told.empty());
  // No value means that any order may have changed, which a screen has to answer by reading
  // everything again; an empty list would tell it the opposite.
  EXPECT_FALSE(told.back().has_value()) << "a load may change any order";
  const std::string id = awaitTask(session->createOrder("s", {}, "dinein"))["uuid"];
  EXPECT_EQ(told.back(), std::vector<std::string>{id});
  run(session->editOrder(id, [](Json& t) { addLine(t, "L1", 3); }));
  EXPECT_EQ(told.back(), std::vector<std::string>{id});
  const std::string day = session->currentBizDate();
  run(session->addToSynced("s1", Json{{"uuid", "s1"}, {"y_m_d", day}, {"version", 1}, {"data", Json::object()}}));
  EXPECT_EQ(told.back(), std::vector<std::string>{"s1"});
  run(session->discardLocalOrder(id));
  // A discarded order is named too, although it can no longer be looked up, so that a screen can
  // take it off its list.
  EXPECT_EQ(told.back(), std::vector<std::string>{id});
  EXPECT_FALSE(session->changedOrders().has_value()) << "outside the signal nothing is named";
}

}  // namespace kestrio
