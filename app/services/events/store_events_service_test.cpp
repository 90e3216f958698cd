/*
 * Tests the event service at three depths. The first cases use a client that never connects and
 * call dispatch and the key methods directly. The next records the join frame to check the filter
 * text. The last two run whole cycles against local servers: a rebuild after a key change with its
 * back-fill, and a stop in the middle of a session refresh. Network cases poll with waitUntil,
 * because start returns before the join is answered.
 */
#include "app/services/events/store_events_service.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <optional>
#include <stdexcept>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/store_event_subscription.h"

namespace kestrio {
namespace {

// Never reached: these cases do not subscribe.
std::unique_ptr<supabase::SupabaseClient> offlineClient() {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  return std::make_unique<supabase::SupabaseClient>(options);
}

// The event id is left unset, so these events share one. That does not matter here, because
// dispatch itself does not look for duplicates; its callers do.
StoreEvent eventOf(StoreEntityType type) {
  StoreEvent e;
  e.entityType = type;
  e.entityId = QStringLiteral("x");
  e.createdAt = QDateTime::currentDateTimeUtc();
  return e;
}

TEST(StoreEventsService, ReconnectDelaysDoubleUpToThirtySeconds) {
  // The fifth value is 16 and the sixth 30 instead of 32; the repeats show that the delay stays
  // there.
  const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(StoreEventsService::reconnectDelaySeconds(i), expected[i]) << i;
}

TEST(StoreEventsService, FilterKeysAreCountedPerUser) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // kitchen display
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // messages
  service.addFilterKey(QStringLiteral("s1:other"));
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // print jobs
  // Three adds of the kitchen key give one entry, and it keeps the place of its first add, ahead
  // of the other key.
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  // Two removals bring the count from 3 to 1, so the list must not change yet.
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  // Removing a key nobody added must neither fail nor disturb the others.
  service.removeFilterKey(QStringLiteral("s1:unknown"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:other"}));
}

// Covers order, a handler that throws, removal by id, and the changed signal, which fires once per
// event and not once per handler.
TEST(StoreEventsService, DispatchRunsEveryHandlerOfTheTypeInOrder) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  QStringList calls;
  int notified = 0;
  QObject::connect(&service, &StoreEventsService::changed, [&] { ++notified; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "first"; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) {
    calls << "throws";
    // dispatch catches this and goes on, so the third handler still has to run.
    throw std::runtime_error("boom");
  });
  const auto third = service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "third"; });
  service.registerHandler(StoreEntityType::kdsJob, [&](const StoreEvent&) { calls << "kds"; });

  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(calls, (QStringList{"first", "throws", "third"}));
  // Three handlers ran and one threw, yet the event as a whole is announced once.
  EXPECT_EQ(notified, 1);

  calls.clear();
  service.unregisterHandler(StoreEntityType::msg, third);
  service.dispatch(eventOf(StoreEntityType::msg));
  // No handler is registered for this type. The call list stays as it was, but changed still fires
  // and brings the count to 3.
  service.dispatch(eventOf(StoreEntityType::order));
  EXPECT_EQ(calls, (QStringList{"first", "throws"}));

  service.dispose();
  service.dispatch(eventOf(StoreEntityType::order));
  // The count is still 3: after dispose, notify no longer emits.
  EXPECT_EQ(notified, 3);
}

TEST(StoreEventSubscription, HoldsKeyAndHandlerUntilDestroyed) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  // Together with the subscription below, this key has two users, which lets the test tell a count
  // from a plain set.
  service.addFilterKey(QStringLiteral("s1:bar"));  // another session on the same station
  QObject context;
  int handled = 0, cameUp = 0;
  std::optional<StoreEventSubscription> subscription;
  subscription.emplace(
      service, QStringLiteral("s1:bar"), StoreEntityType::kdsJob, [&](const StoreEvent&) { ++handled; }, &context,
      [&] { ++cameUp; });
  // Declared after the service, so it is destroyed first and its clean-up still finds the service
  // alive.
  StoreEventSubscription messages(service, QStringLiteral("s1:msg"), StoreEntityType::msg, [](const StoreEvent&) {});
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));

  service.dispatch(eventOf(StoreEntityType::kdsJob));
  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(cameUp, 0) << "events are no connection coming up";

  // Ends the subscription early. Its handler goes, but the key stays in the filter because the
  // first user still holds it.
  subscription.reset();
  service.dispatch(eventOf(StoreEntityType::kdsJob));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));
  // The last user leaves, and only now does the key disappear from the list.
  service.removeFilterKey(QStringLiteral("s1:bar"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:msg"}));
}

using supabase::testing::waitUntil;

// A realtime endpoint that only records the frames it is sent.
class RecordingRealtime : public QObject {
 public:
  RecordingRealtime() : server_("fake", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free port, which url() then reads back, so parallel test runs
    // do not collide.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      QWebSocket* socket = server_.nextPendingConnection();
      connect(socket, &QWebSocket::textMessageReceived, this,
              [this](const QString& text) { frames.push_back(Json::parse(text.toStdString())); });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  // Returns the first join frame, or nothing while none has arrived. Joins are never answered
  // here, so the service under test does not become connected.
  std::optional<Json> join() const {
    for (const Json& f : frames)
      if (f["event"] == "phx_join") return f;
    return std::nullopt;
  }
  std::vector<Json> frames;

 private:
  QWebSocketServer server_;
};

TEST(StoreEventsService, AStationNameWithSeparatorsKeepsItsOwnKeyInTheFilter) {
  RecordingRealtime realtime;
  supabase::SupabaseOptions options;
  options.url = realtime.url();
  options.anonKey = QStringLiteral("anon");
  supabase::SupabaseClient client(options);
  StoreEventsService service(QStringLiteral("s1"), client);
  service.addFilterKey(QStringLiteral("s1:Bar (2), upstairs"));
  QCoro::waitFor(service.start());
  // start has only asked for the subscription by now; the frame is sent once the socket is open.
  ASSERT_TRUE(waitUntil([&] { return realtime.join().has_value(); }));
  const Json changes = realtime.join()->at("payload").at("config").at("postgres_changes");
  ASSERT_EQ(changes.size(), 1u);
  // The key contains a comma, parentheses and spaces, which would break up the in-list if written
  // bare, so it is expected in double quotes. The plain store id needs none.
  EXPECT_EQ(changes[0]["filter"], R"(filter_key=in.(s1,"s1:Bar (2), upstairs"))");
  service.dispose();
}

// The gateway on one port, as the client reaches it: realtime joins and leaves answered,
// changes pushed on the last joined channel when the test says, and the back-fill
// procedure answered by the test's handler.
class FakeEventsBackend : public QObject {
 public:
  explicit FakeEventsBackend(std::function<Json()> backfill)
      : backfill_(std::move(backfill)), ws_("fake", QWebSocketServer::NonSecureMode) {
    tcp_.listen(QHostAddress::LocalHost, 0);
    connect(&tcp_, &QTcpServer::newConnection, this, [this] {
      // Several connections can be pending for one signal, so the loop takes them until none is
      // left.
      while (QTcpSocket* s = tcp_.nextPendingConnection())
        connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
    });
    connect(&ws_, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket* socket = ws_.nextPendingConnection())
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { frame(socket, text); });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(tcp_.serverPort()); }
  int joins = 0;
  int backfills = 0;

  // An insert into store_events, as the gateway delivers it.
  void push(const Json& row) {
    // Without a join there is no topic to send on. The guarded pointer also turns null once the
    // socket is destroyed.
    if (!joined_) return;
    // Carries the same id that the join reply handed out, which ties the change to that
    // subscription.
    const Json change = {{"ids", {kSubscriptionId}},
                         {"data",
                          {{"schema", "app_public"},
                           {"table", "store_events"},
                           {"type", "INSERT"},
                           {"record", row},
                           {"old_record", Json::object()},
                           {"errors", nullptr}}}};
    // A change answers no request, so its ref is null; it bears the join_ref of the latest join,
    // because a rebuild replaces the earlier one.
    send(joined_, topic_, "postgres_changes", change, Json(), joinRef_);
  }

 private:
  static constexpr int kSubscriptionId = 7;

  void send(QWebSocket* socket, const Json& topic, const char* event, const Json& payload, const Json& ref,
            const Json& joinRef) {
    const Json message = {
        {"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", joinRef}};
    socket->sendTextMessage(QString::fromStdString(message.dump()));
  }
  // Each frame gets an ok reply, leaves included, so the service's wait for its unsubscribe ends.
  // A join also replaces the stored socket, topic and reference, so later pushes go to the new
  // channel.
  void frame(QWebSocket* socket, const QString& text) {
    const Json f = Json::parse(text.toStdString());
    Json response = Json::object();
    if (f["event"] == "phx_join") {
      ++joins;
      joined_ = socket;
      topic_ = f["topic"];
      joinRef_ = f["join_ref"];
      response = {{"postgres_changes", {{{"id", kSubscriptionId}}}}};
    }
    send(socket, f["topic"], "phx_reply", {{"status", "ok"}, {"response", response}}, f["ref"],
         f.value("join_ref", Json()));
  }
  // WebSocket upgrades go to the socket server; every other request is the back-fill call.
  void read(QTcpSocket* s) {
    // Peeks instead of reading: if this turns out to be a WebSocket upgrade, the socket server
    // needs to read the same bytes itself.
    const QByteArray data = s->peek(1 << 20);
    const int end = data.indexOf("\r\n\r\n");
    // The headers may come in pieces; nothing has been consumed, so the next readyRead looks at
    // the whole again.
    if (end < 0) return;
    const QByteArray head = data.left(end).toLower();
    if (head.contains("upgrade: websocket")) {
      // From here on the socket server owns the traffic, and this reader must not pick up its
      // frames.
      disconnect(s, &QTcpSocket::readyRead, this, nullptr);
      ws_.handleConnection(s);
      // The request has already arrived and its signal has been spent, so it is repeated for the
      // new reader, which could otherwise wait for bytes that never come.
      emit s->readyRead();
      return;
    }
    const int at = head.indexOf("content-length:");
    // Skips the 15 characters of the header name and takes the rest of that line: "content-length:
    // 85" gives 85. Without the header the body counts as empty.
    const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\n', at) - at - 15).trimmed().toInt();
    // With the blank line at 200 and a length of 85, it waits until 289 bytes are there.
    if (data.size() < end + 4 + length) return;
    // Consumes exactly one request, so another one on the same connection starts at its first
    // byte.
    s->read(end + 4 + length);
    ++backfills;
    // The handler runs before the response is written, so an event it pushes is sent ahead of the
    // back-fill answer.
    const QByteArray body = QByteArray::fromStdString(backfill_().dump());
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\n\r\n" + body);
  }

  std::function<Json()> backfill_;
  QTcpServer tcp_;
  QWebSocketServer ws_;
  QPointer<QWebSocket> joined_;
  Json topic_;
  Json joinRef_;
};

// The id doubles as the entity id, which lets a test tell rows apart by what its handler sees.
Json storeEventRow(const char* id, const char* filterKey, const QDateTime& at) {
  return {{"id", id},
          {"store_id", "s1"},
          {"event_type", "insert"},
          {"entity_type", "msg"},
          {"entity_id", id},
          {"filter_key", filterKey},
          {"cloud_rev", 1},
          {"created_at", at.toString(Qt::ISODateWithMs).toStdString()},
          {"payload", Json::object()}};
}

// A key added while connected: the channel is rebuilt and the moments between are
// back-filled only once the gateway has acknowledged the new join. An event that comes
// live while the back-fill is on its way waits for it, so each event reaches the handlers
// once and in the order written.
TEST(StoreEventsService, EventsOfARebuiltChannelArriveOnceAndInOrder) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Written half a second before the live row and under the store's own key, so it stands for an
  // event lost while the channel was being rebuilt.
  const Json missed = storeEventRow("e1", "s1", now.addMSecs(-500));
  const Json live = storeEventRow("e2", "s1:bar", now);
  // The backend must exist first, since the client needs its URL, but its handler needs the
  // service and the backend itself. These pointers are filled in before a request can arrive.
  StoreEventsService* watched = nullptr;
  FakeEventsBackend* gateway = nullptr;
  bool acknowledgedFirst = false;
  FakeEventsBackend backend([&] {
    acknowledgedFirst = watched->subscribedKeys().contains(QStringLiteral("s1:bar")) &&
                        watched->connectionStatus() == RealtimeConnectionStatus::connected;
    // Puts the live copy of e2 on its way while the back-fill is still unanswered, the case in
    // which the service has to hold it.
    gateway->push(live);
    // The answer contains e2 as well, so the same event comes by both routes.
    return Json::array({missed, live});
  });
  gateway = &backend;
  supabase::SupabaseOptions options;
  options.url = backend.url();
  options.anonKey = QStringLiteral("anon");
  supabase::SupabaseClient client(options);
  StoreEventsService service(QStringLiteral("s1"), client);
  watched = &service;
  std::vector<std::string> seen;
  service.registerHandler(StoreEntityType::msg,
                          [&](const StoreEvent& event) { seen.push_back(event.entityId.toStdString()); });
  QCoro::waitFor(service.start());
  // Nothing is owed after a first start, so this join causes no back-fill, and the count of 1
  // expected below belongs to the second join.
  ASSERT_TRUE(waitUntil([&] { return service.connectionStatus() == RealtimeConnectionStatus::connected; }));

  service.addFilterKey(QStringLiteral("s1:bar"));
  ASSERT_TRUE(waitUntil([&] { return backend.joins == 2 && backend.backfills == 1 && seen.size() >= 2; }))
      << "joins " << backend.joins << ", back-fills " << backend.backfills << ", events " << seen.size();
  // The condition is never true, so this simply runs the event loop for 300 ms; a second delivery
  // of e2 would show up in that time.
  waitUntil([] { return false; }, 300);  // anything more on its way arrives meanwhile
  EXPECT_TRUE(acknowledgedFirst) << "the back-fill ran before the gateway acknowledged the new join";
  // The back-fill dispatches e1 and then e2. The held copy of e2 is then found among the recent
  // ids and skipped, which leaves two entries in the order written.
  EXPECT_EQ(seen, (std::vector<std::string>{"e1", "e2"}));
  EXPECT_EQ(service.subscribedKeys(), (QStringList{"s1", "s1:bar"}));
  service.dispose();
}

TEST(StoreEventsService, AStopWhileTheSessionRefreshesEndsTheReconnect) {
  // Empty at first, because the server's handler refers to the service while the service needs a
  // client built on the server's URL.
  std::optional<StoreEventsService> service;
  int refreshes = 0;
  // The realtime socket cannot open here, so the channel times out and the service
  // reconnects; the stop comes while the backend answers the session refresh.
  supabase::testing::FakeHttpServer server([&](const supabase::testing::RecordedRequest& request) {
    // Other requests get a 404, the WebSocket upgrade among them, which is what keeps the channel
    // from opening.
    if (request.path() != "/auth/v1/token") return supabase::testing::FakeResponse{404, "{}"};
    ++refreshes;
    // stop runs without being awaited: reconnect dropped the channel before asking for the
    // refresh, so there is nothing left to wait for.
    auto stopping = service->stop();  // takes effect at once; the channel is already gone
    const Json session = {{"access_token", "a2"},  {"token_type", "bearer"},
                          {"expires_in", 3600},    {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                          {"refresh_token", "r2"}, {"user", {{"id", "u1"}}}};
    // The refresh succeeds, so an error path cannot be what ends the reconnect; it has to notice
    // the stop by itself.
    return supabase::testing::FakeResponse{200, QByteArray::fromStdString(session.dump())};
  });
  auto store = std::make_shared<supabase::MemorySessionStore>();
  const Json signedIn = {{"access_token", "a1"},  {"token_type", "bearer"},
                         {"expires_in", 3600},    {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                         {"refresh_token", "r1"}, {"user", {{"id", "u1"}}}};
  // A stored session is needed for a refresh to reach the server. Without one the reconnect could
  // end with noSession and prove nothing.
  QCoro::waitFor(store->save("session", QByteArray::fromStdString(signedIn.dump())));
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = QStringLiteral("anon.jwt.key");
  options.sessionStore = store;
  // Makes the join time out quickly; the first reconnect then follows after its delay of 1 second,
  // well within the 10 seconds allowed below.
  options.realtime.joinTimeout = std::chrono::milliseconds(200);
  supabase::SupabaseClient client(options);
  QCoro::waitFor(client.auth().initialize());
  ASSERT_TRUE(client.auth().session());

  service.emplace(QStringLiteral("s1"), client);
  QCoro::waitFor(service->start());
  ASSERT_TRUE(waitUntil([&] { return refreshes == 1; }, 10000)) << "the service never reconnected";
  // Let the refresh answer reach the reconnect.
  waitUntil([&] { return service->isActive(); }, 1000);
  EXPECT_FALSE(service->isActive()) << "the reconnect undid the stop";
  EXPECT_EQ(service->connectionStatus(), RealtimeConnectionStatus::disconnected);
  // Still one refresh, so the stop left no timer behind that tried again during the wait.
  EXPECT_EQ(refreshes, 1);
  service->dispose();
}

}  // namespace
}  // namespace kestrio
