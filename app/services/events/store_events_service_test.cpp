#include "app/services/events/store_events_service.h"

#include <gtest/gtest.h>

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

StoreEvent eventOf(StoreEntityType type) {
  StoreEvent e;
  e.entityType = type;
  e.entityId = QStringLiteral("x");
  e.createdAt = QDateTime::currentDateTimeUtc();
  return e;
}

TEST(StoreEventsService, ReconnectDelaysDoubleUpToThirtySeconds) {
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
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  service.removeFilterKey(QStringLiteral("s1:unknown"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:other"}));
}

TEST(StoreEventsService, DispatchRunsEveryHandlerOfTheTypeInOrder) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  QStringList calls;
  int notified = 0;
  QObject::connect(&service, &StoreEventsService::changed, [&] { ++notified; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "first"; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) {
    calls << "throws";
    throw std::runtime_error("boom");
  });
  const auto third = service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "third"; });
  service.registerHandler(StoreEntityType::kdsJob, [&](const StoreEvent&) { calls << "kds"; });

  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(calls, (QStringList{"first", "throws", "third"}));
  EXPECT_EQ(notified, 1);

  calls.clear();
  service.unregisterHandler(StoreEntityType::msg, third);
  service.dispatch(eventOf(StoreEntityType::msg));
  service.dispatch(eventOf(StoreEntityType::order));
  EXPECT_EQ(calls, (QStringList{"first", "throws"}));

  service.dispose();
  service.dispatch(eventOf(StoreEntityType::order));
  EXPECT_EQ(notified, 3);
}

TEST(StoreEventSubscription, HoldsKeyAndHandlerUntilDestroyed) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  service.addFilterKey(QStringLiteral("s1:bar"));  // another session on the same station
  QObject context;
  int handled = 0, cameUp = 0;
  std::optional<StoreEventSubscription> subscription;
  subscription.emplace(
      service, QStringLiteral("s1:bar"), StoreEntityType::kdsJob, [&](const StoreEvent&) { ++handled; }, &context,
      [&] { ++cameUp; });
  StoreEventSubscription messages(service, QStringLiteral("s1:msg"), StoreEntityType::msg, [](const StoreEvent&) {});
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));

  service.dispatch(eventOf(StoreEntityType::kdsJob));
  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(cameUp, 0) << "events are no connection coming up";

  subscription.reset();
  service.dispatch(eventOf(StoreEntityType::kdsJob));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));
  service.removeFilterKey(QStringLiteral("s1:bar"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:msg"}));
}

using supabase::testing::waitUntil;

// A realtime endpoint that only records the frames it is sent.
class RecordingRealtime : public QObject {
 public:
  RecordingRealtime() : server_("fake", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      QWebSocket* socket = server_.nextPendingConnection();
      connect(socket, &QWebSocket::textMessageReceived, this,
              [this](const QString& text) { frames.push_back(Json::parse(text.toStdString())); });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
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
  ASSERT_TRUE(waitUntil([&] { return realtime.join().has_value(); }));
  const Json changes = realtime.join()->at("payload").at("config").at("postgres_changes");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["filter"], R"(filter_key=in.(s1,"s1:Bar (2), upstairs"))");
  service.dispose();
}

TEST(StoreEventsService, AStopWhileTheSessionRefreshesEndsTheReconnect) {
  std::optional<StoreEventsService> service;
  int refreshes = 0;
  // The realtime socket cannot open here, so the channel times out and the service
  // reconnects; the stop comes while the backend answers the session refresh.
  supabase::testing::FakeHttpServer server([&](const supabase::testing::RecordedRequest& request) {
    if (request.path() != "/auth/v1/token") return supabase::testing::FakeResponse{404, "{}"};
    ++refreshes;
    auto stopping = service->stop();  // takes effect at once; the channel is already gone
    const Json session = {{"access_token", "a2"},  {"token_type", "bearer"},
                          {"expires_in", 3600},    {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                          {"refresh_token", "r2"}, {"user", {{"id", "u1"}}}};
    return supabase::testing::FakeResponse{200, QByteArray::fromStdString(session.dump())};
  });
  auto store = std::make_shared<supabase::MemorySessionStore>();
  const Json signedIn = {{"access_token", "a1"},  {"token_type", "bearer"},
                         {"expires_in", 3600},    {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                         {"refresh_token", "r1"}, {"user", {{"id", "u1"}}}};
  QCoro::waitFor(store->save("session", QByteArray::fromStdString(signedIn.dump())));
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = QStringLiteral("anon.jwt.key");
  options.sessionStore = store;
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
  EXPECT_EQ(refreshes, 1);
  service->dispose();
}

}  // namespace
}  // namespace kestrio
