// Station messages and the customer display over the real gateway.
#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/services/customer_display/cust_disp_helper.h"
#include "app/services/customer_display/cust_disp_session.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/messages/msg_session.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

struct Station {
  Member member;
  QString name;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<MsgSession> messages;
  std::vector<MsgEvent> pings;
  int settingsEvents = 0;

  Station(const char* who, QString station) : member(signIn(who)), name(std::move(station)) {}

  void open(const QString& storeId) {
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    messages = std::make_unique<MsgSession>(*events, name, storeId, *member.client);
    messages->registerType(QStringLiteral("ping"), [this](const MsgEvent& msg) { pings.push_back(msg); });
    events->registerHandler(StoreEntityType::settings, [this](const StoreEvent&) { ++settingsEvents; });
    QCoro::waitFor(events->start());
  }
  ~Station() {
    if (events) events->dispose();
    if (messages) messages->dispose();
  }
  bool connected() const { return events_test::connected(*events); }
};

class MessagesBackend : public events_test::BackendTest {};

TEST_F(MessagesBackend, AMessageReachesTheStationItIsAddressedToOnly) {
  Station bar("msg-bar", QStringLiteral("bar")), kitchen("msg-kitchen", QStringLiteral("kitchen")),
      counter("msg-counter", QStringLiteral("counter"));
  const QString storeId = createStore({&bar.member, &kitchen.member, &counter.member});
  bar.open(storeId);
  kitchen.open(storeId);
  counter.open(storeId);
  ASSERT_TRUE(waitUntil([&] { return bar.connected() && kitchen.connected() && counter.connected(); }, 15000));

  const QString ping = QStringLiteral("ping"), to = QStringLiteral("bar"), sent = QStringLiteral("sent");
  const Json header{{"n", 1}}, payload{{"big", "part"}};
  awaitTask([&]() -> QCoro::Task<int> {
    co_await counter.messages->sendMsg(ping, to, header, sent, payload);
    co_return 0;
  }());
  // A store-wide event last: once every station has it, the addressed one has had its chance.
  harness().query("INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'menu', '{}')",
                  {storeId});
  ASSERT_TRUE(waitUntil([&] { return bar.settingsEvents == 1 && kitchen.settingsEvents == 1; }, 15000));

  ASSERT_EQ(bar.pings.size(), 1u);
  EXPECT_EQ(bar.pings.front().header, (Json{{"n", 1}}));
  EXPECT_TRUE(kitchen.pings.empty());
  EXPECT_TRUE(counter.pings.empty());

  const Json row = awaitTask(bar.messages->fetchMessage(bar.pings.front().id));
  EXPECT_EQ(row["from_station"], "counter");
  EXPECT_EQ(row["payload"], (Json{{"big", "part"}}));
  const auto newest = awaitTask(bar.messages->fetchMessages(QStringLiteral("ping")));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest.front()["id"], row["id"]);
  EXPECT_TRUE(awaitTask(kitchen.messages->fetchMessages(QStringLiteral("ping"))).empty());
}

// Messages are kept a day: a new one takes away its station's and type's older than
// that, while the newest of every station and type stays for a display that starts up.
TEST_F(MessagesBackend, MessagesOlderThanADayGoWhenTheirStationGetsANewOne) {
  Station counter("msg-prune-counter", QStringLiteral("counter")), display("msg-prune-disp", QStringLiteral("disp"));
  const QString storeId = createStore({&counter.member, &display.member});
  counter.open(storeId);
  display.open(storeId);
  ASSERT_TRUE(waitUntil([&] { return counter.connected() && display.connected(); }, 15000));
  const auto send = [&](const QString& type, const QString& to, int n) {
    // Built outside the co_await: string literals inside it trip the compiler.
    const Json header{{"n", n}}, payload{{"copy", n}};
    const QString status = QStringLiteral("order");
    awaitTask([&]() -> QCoro::Task<int> {
      co_await counter.messages->sendMsg(type, to, header, status, payload);
      co_return 0;
    }());
  };
  const QString cust = QStringLiteral("cust_disp"), ping = QStringLiteral("ping");
  send(cust, QStringLiteral("disp"), 1);
  send(cust, QStringLiteral("disp"), 2);
  send(ping, QStringLiteral("disp"), 3);
  send(cust, QStringLiteral("bar"), 4);
  harness().query("UPDATE app_public.msg_tb SET created_at = now() - interval '2 days' WHERE store_id = $1::uuid",
                  {storeId});
  const auto kept = [&] {
    std::vector<int> out;
    for (const Json& row : harness().query(
             "SELECT (header->>'n')::int AS n FROM app_public.msg_tb WHERE store_id = $1::uuid ORDER BY seq", {storeId}))
      out.push_back(row["n"].get<int>());
    return out;
  };
  EXPECT_EQ(kept(), (std::vector<int>{1, 2, 3, 4})) << "nothing goes before a new message";

  send(cust, QStringLiteral("disp"), 5);
  EXPECT_EQ(kept(), (std::vector<int>{3, 4, 5})) << "the display's old updates went; other stations' and types' stayed";
  const auto newest = awaitTask(display.messages->fetchMessages(cust));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest.front()["header"], (Json{{"n", 5}}));
  EXPECT_EQ(newest.front()["payload"], (Json{{"copy", 5}}));

  send(cust, QStringLiteral("disp"), 6);
  EXPECT_EQ(kept(), (std::vector<int>{3, 4, 5, 6})) << "a message of the last day stays";
}

// A new message's prune reads only the messages past the day, not its station's whole
// day of that type: with ten thousand messages of the day and thirty older ones, one
// insert touches the thirty and a few besides. Its time against an empty table is
// station_message_prune_bench's to measure.
TEST_F(MessagesBackend, ANewMessagesPruneReadsOnlyTheMessagesPastTheDay) {
  Member member = signIn("msg-prune-busy");
  const QString storeId = createStore({&member});
  // The table as a busy day leaves it, filled at once (its prunes would run per row).
  harness().query("ALTER TABLE app_public.msg_tb DISABLE TRIGGER msg_tb_prune");
  const Json filled = harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type, created_at) "
      "SELECT $1::uuid, 'pos', 'disp', 'cust_disp', now() - make_interval(secs => n) "
      "FROM generate_series(1, 10000) AS n",
      {storeId});
  ASSERT_FALSE(filled.is_object() && filled.contains("error")) << filled.dump();
  harness().query("INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type, created_at) "
                  "SELECT $1::uuid, 'pos', 'disp', 'cust_disp', now() - interval '1 day' - make_interval(mins => n) "
                  "FROM generate_series(1, 30) AS n",
                  {storeId});
  harness().query("ALTER TABLE app_public.msg_tb ENABLE TRIGGER msg_tb_prune");
  harness().query("ANALYZE app_public.msg_tb");
  // The table's counters of one transaction: what the one insert and its prune read (the
  // counts kept so far are handed to the statistics first).
  harness().query("SELECT pg_stat_force_next_flush()");
  harness().query("SELECT 1");
  ASSERT_FALSE(harness().query("BEGIN").is_object());
  const Json inserted = harness().query(
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) VALUES ($1::uuid, 'pos', 'disp', "
      "'cust_disp')",
      {storeId});
  const Json read = harness().query(
      "SELECT coalesce(seq_tup_read, 0) + coalesce(idx_tup_fetch, 0) AS touched, n_tup_del AS deleted "
      "FROM pg_stat_xact_user_tables WHERE relid = 'app_public.msg_tb'::regclass");
  harness().query("COMMIT");
  ASSERT_FALSE(inserted.is_object() && inserted.contains("error")) << inserted.dump();
  ASSERT_EQ(read.size(), 1u) << read.dump();
  EXPECT_EQ(read[0]["deleted"], 30);
  EXPECT_LT(read[0]["touched"].get<long long>(), 100) << "rows the prune read for one insert";
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.msg_tb WHERE store_id = $1::uuid",
                            {storeId})[0]["n"],
            10001);
}

TEST_F(MessagesBackend, TheCustomerDisplayShowsWhatThePairedStationSends) {
  Station display("disp", QStringLiteral("disp")), pos("pos", QStringLiteral("pos"));
  const QString storeId = createStore({&display.member, &pos.member});
  display.open(storeId);
  pos.open(storeId);
  ASSERT_TRUE(waitUntil([&] { return display.connected(); }, 15000));

  CustDispSession screen(*display.messages);
  ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }, 15000));
  EXPECT_TRUE(screen.isIdle());

  CustDispHelper sender(*pos.messages, QStringLiteral("disp"));
  const QString o1 = QStringLiteral("o1"), order = QStringLiteral("order"), approved = QStringLiteral("approved");
  const Json orderData{{"uuid", "o1"}, {"total", "5.00"}};
  awaitTask([&]() -> QCoro::Task<int> {
    co_await sender.setDisplay(o1, order, orderData);
    co_return 0;
  }());
  ASSERT_TRUE(waitUntil([&] { return !screen.payload().is_null(); }, 15000));
  EXPECT_EQ(screen.orderId(), QStringLiteral("o1"));
  EXPECT_EQ(screen.payload()["total"], "5.00");

  awaitTask([&]() -> QCoro::Task<int> {
    co_await sender.setDisplay(o1, approved);
    co_await sender.clearDisplay();
    co_return 0;
  }());
  ASSERT_TRUE(waitUntil([&] { return screen.isIdle(); }, 15000));

  // A display opened later starts from the newest message: idle.
  CustDispSession reopened(*display.messages);
  ASSERT_TRUE(waitUntil([&] { return !reopened.loading(); }, 15000));
  EXPECT_TRUE(reopened.isIdle());
  screen.dispose();
  reopened.dispose();
}

}  // namespace
}  // namespace kestrio
