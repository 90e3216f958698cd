/*
 * Tests MsgSession without a backend: events are dispatched by hand into a real
 * StoreEventsService, and rows go to a FakeMsgStore. The sessions of a test share that one
 * service, so its filter list shows how their keys come and go together. Sends and reads are
 * awaited to their end before the rows or results are checked.
 */
#include "app/services/messages/msg_session.h"

#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/services/messages/test/offline_msg_station.h"

namespace kestrio {
namespace {

using testing::FakeMsgStore;
using testing::msgEvent;
using testing::offlineClient;

// Sessions are locals of the test bodies, so they are destroyed, and unsubscribe, before the
// fixture's events service goes.
class MsgSessionTest : public ::testing::Test {
 protected:
  // The session owns its fake store; the fixture keeps only a plain pointer to it. Each call
  // points store at the newest session's fake, and the pointer is good only while that session
  // lives.
  std::unique_ptr<MsgSession> session(QString station = QStringLiteral("bar")) {
    auto owned = std::make_unique<FakeMsgStore>();
    store = owned.get();
    return std::make_unique<MsgSession>(events, std::move(station), QStringLiteral("s1"), std::move(owned));
  }

  // Declared before events, which is built from it, and therefore destroyed after it.
  std::unique_ptr<supabase::SupabaseClient> client = offlineClient();
  StoreEventsService events{QStringLiteral("s1"), *client};
  FakeMsgStore* store = nullptr;
};

TEST_F(MsgSessionTest, ListensOnItsStationKeyUntilDisposed) {
  auto bar = session();
  auto unnamed = session(QString());
  EXPECT_EQ(unnamed->station(), "unknown");
  // The service lists the store's own id first, then the station keys in the order they were
  // added.
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:bar", "s1:unknown"}));

  bar->dispose();
  bar->dispose();  // a second dispose must not take the key from another user
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:unknown"}));
  int calls = 0;
  // A disposed session still accepts the handler, but without a subscription the event below does
  // not reach it.
  bar->registerType(QStringLiteral("ping"), [&](const MsgEvent&) { ++calls; });
  events.dispatch(msgEvent(Json{{"type", "ping"}, {"id", "m1"}}));
  EXPECT_EQ(calls, 0);
}

// A station chosen after the store opened: the session listens and writes as it, and
// what the screens registered on it keeps hearing its messages.
TEST_F(MsgSessionTest, ANewStationTakesTheKeyAndKeepsTheHandlers) {
  auto other = session(QStringLiteral("unknown"));  // another user of the same key
  // Created after the other session, so store now points at this one's rows, which are checked
  // after the send.
  auto first = session(QString());
  int calls = 0;
  first->registerType(QStringLiteral("ping"), [&](const MsgEvent&) { ++calls; });
  first->setStation(QStringLiteral("Counter 1"));
  EXPECT_EQ(first->station(), "Counter 1");
  EXPECT_EQ(first->filterKey(), "s1:Counter 1");
  // "s1:unknown" stays because the other session still uses it; the moved session only adds its
  // new key at the end.
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:unknown", "s1:Counter 1"}));
  events.dispatch(msgEvent(Json{{"type", "ping"}, {"id", "m1"}}));
  EXPECT_EQ(calls, 1);
  QCoro::waitFor(first->sendMsg(QStringLiteral("ping"), QStringLiteral("bar"), Json::object(), QStringLiteral("idle")));
  ASSERT_EQ(store->rows.size(), 1u);
  EXPECT_EQ(store->rows[0]["from_station"], "Counter 1");

  first->setStation(QString());  // back to no station
  // Both sessions share "s1:unknown" again, so the key is listed once, and it outlasts the dispose
  // below for the other session's sake.
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:unknown"}));
  first->dispose();
  first->setStation(QStringLiteral("bar"));  // a disposed session stays gone
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:unknown"}));
}

TEST_F(MsgSessionTest, EventsBecomeMessagesOfTheirType) {
  // id and header are what the handler should receive and are compared only for delivered cases.
  // The default header is an empty object, which is also what a missing or non-object header
  // becomes.
  struct Case {
    const char* name;
    Json payload;
    bool delivered;
    const char* id = "";
    Json header = Json::object();
  };
  // The undelivered cases stop at different points: a payload that is no object, a missing or
  // empty type, a type without handlers, and a seq that makes _onEvent throw. That exception must
  // not leave dispatch, or the cases after it would not run.
  const Case cases[] = {
      {"no payload", nullptr, false},
      {"no type", Json{{"id", "m1"}, {"header", {{"status", "idle"}}}}, false},
      {"empty type", Json{{"type", ""}, {"id", "m1"}}, false},
      {"other type", Json{{"type", "other"}, {"id", "m1"}}, false},
      {"seq not a number", Json{{"type", "ping"}, {"id", "m1"}, {"seq", "7"}}, false},
      {"complete", Json{{"type", "ping"}, {"id", "m1"}, {"seq", 7}, {"header", {{"status", "order"}}}}, true, "m1",
       Json{{"status", "order"}}},
      {"no id: the entity id", Json{{"type", "ping"}, {"header", {{"a", 1}}}}, true, "entity-1", Json{{"a", 1}}},
      {"header not a map", Json{{"type", "ping"}, {"id", "m2"}, {"header", "x"}}, true, "m2"},
      {"no header", Json{{"type", "ping"}, {"id", "m3"}}, true, "m3"},
  };
  auto bar = session();
  std::vector<MsgEvent> got;
  bar->registerType(QStringLiteral("ping"), [&](const MsgEvent& msg) { got.push_back(msg); });
  for (const Case& c : cases) {
    // Emptied for each case, so the size is 0 or 1 for this payload alone.
    got.clear();
    events.dispatch(msgEvent(c.payload));
    // An ASSERT, because front() below needs an element.
    ASSERT_EQ(got.size(), c.delivered ? 1u : 0u) << c.name;
    if (!c.delivered) continue;
    EXPECT_EQ(got.front().id, QString::fromLatin1(c.id)) << c.name;
    EXPECT_EQ(got.front().header, c.header) << c.name;
  }
}

TEST_F(MsgSessionTest, HandlersRunInOrderAndAFailingOneDoesNotStopTheNext) {
  auto bar = session();
  QStringList calls;
  bar->registerType(QStringLiteral("ping"), [&](const MsgEvent&) {
    calls << "first";
    // A std::exception, the kind _onEvent catches around each single handler; caught around the
    // whole loop, it would keep "second" and "third" from running.
    throw std::runtime_error("boom");
  });
  const auto second = bar->registerType(QStringLiteral("ping"), [&](const MsgEvent&) { calls << "second"; });
  bar->registerType(QStringLiteral("ping"), [&](const MsgEvent&) { calls << "third"; });
  events.dispatch(msgEvent(Json{{"type", "ping"}, {"id", "m1"}}));
  EXPECT_EQ(calls, (QStringList{"first", "second", "third"}));

  calls.clear();
  bar->unregisterType(QStringLiteral("ping"), second);
  // A type nobody registered is ignored, and the handlers of "ping" are untouched.
  bar->unregisterType(QStringLiteral("none"), second);
  events.dispatch(msgEvent(Json{{"type", "ping"}, {"id", "m2"}}));
  EXPECT_EQ(calls, (QStringList{"first", "third"}));
}

TEST_F(MsgSessionTest, SendWritesTheRowAndFetchReadsTheNewestAddressedToTheStation) {
  auto counter = session(QStringLiteral("counter"));
  FakeMsgStore* shared = store;
  // Arguments built outside the co_await: string literals inside it trip the compiler.
  const QString custDisp = QStringLiteral("cust_disp"), other = QStringLiteral("other"), to = QStringLiteral("bar");
  const QString idle = QStringLiteral("idle"), order = QStringLiteral("order"), x = QStringLiteral("x");
  const Json idleHeader{{"status", "idle"}}, orderHeader{{"order_id", "o1"}, {"status", "order"}},
      orderData{{"uuid", "o1"}};
  // The coroutine uses the lambda's captures, and the lambda lives only to the end of this
  // statement, so awaitTask has to finish the coroutine within it.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await counter->sendMsg(custDisp, to, idleHeader, idle);
    co_await counter->sendMsg(custDisp, to, orderHeader, order, orderData);
    co_await counter->sendMsg(other, to, Json::object(), x);
    co_return 0;
  }());
  ASSERT_EQ(shared->rows.size(), 3u);
  const Json& first = shared->rows.at(0);
  EXPECT_EQ(first["store_id"], "s1");
  EXPECT_EQ(first["from_station"], "counter");
  EXPECT_EQ(first["to_station"], "bar");
  EXPECT_EQ(first["type"], "cust_disp");
  EXPECT_EQ(first["status"], "idle");
  // The first send passes no payload, and the row carries an explicit null for it.
  EXPECT_TRUE(first["payload"].is_null());
  EXPECT_EQ(shared->rows.at(1)["payload"], (Json{{"uuid", "o1"}}));

  // The bar's session reads what was addressed to it; the counter has nothing.
  auto bar = std::make_unique<MsgSession>(events, QStringLiteral("bar"), QStringLiteral("s1"),
                                          std::make_unique<FakeMsgStore>(*shared));
  // This store is a copy of the counter's, taken after the three sends. Of the two cust_disp rows
  // the later one, m2, is returned; the third row is of another type.
  auto newest = awaitTask(bar->fetchMessages(QStringLiteral("cust_disp")));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest.front()["id"], "m2");
  // The counter wrote these rows but none is addressed to it, and reading goes by to_station.
  EXPECT_TRUE(awaitTask(counter->fetchMessages(QStringLiteral("cust_disp"))).empty());
  EXPECT_EQ(awaitTask(bar->fetchMessage(QStringLiteral("m1")))["status"], "idle");
  // An id without a row gives null, the same answer as a failed read.
  EXPECT_TRUE(awaitTask(bar->fetchMessage(QStringLiteral("m9"))).is_null());
}

TEST_F(MsgSessionTest, BackendFailuresGiveNoResult) {
  auto bar = session();
  // Set after the session exists, so subscribing is unaffected and only the store calls fail.
  store->failing = true;
  const QString ping = QStringLiteral("ping"), kitchen = QStringLiteral("kitchen"), x = QStringLiteral("x");
  awaitTask([&]() -> QCoro::Task<int> {
    // The failure is logged inside sendMsg, so this await neither throws nor reports it; the empty
    // rows below are the only sign.
    co_await bar->sendMsg(ping, kitchen, Json::object(), x);
    co_return 0;
  }());
  EXPECT_TRUE(store->rows.empty());
  EXPECT_TRUE(awaitTask(bar->fetchMessages(QStringLiteral("ping"))).empty());
  EXPECT_TRUE(awaitTask(bar->fetchMessage(QStringLiteral("m1"))).is_null());
}

}  // namespace
}  // namespace kestrio
