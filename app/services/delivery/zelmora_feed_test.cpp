// The feed and the REST client against the local Zelmora on loopback ports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QStringList>

#include "app/services/delivery/stand_in/zelmora_stand_in.h"
#include "app/services/delivery/test/manager_fixture.h"
#include "app/services/delivery/zelmora_service.h"
#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// Runs the event loop until `done` or 5 s.
template <typename Done>
bool zelmoraFeedWait(Done done) {
  // The limit keeps a condition that never comes true from hanging the test; each pass handles
  // events for at most about 20 ms.
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more, so a condition met during the last pass still counts after the deadline.
  return done();
}

// Timers the test fires by hand.
struct ZelmoraFeedClock {
  // Replaces real time: starting only records length, kind and callback, and nothing runs until a
  // test calls fire.
  struct Timer final : ZelmoraFeedTimer {
    explicit Timer(ZelmoraFeedClock& c) : clock(c) {}
    // Starting again overwrites the earlier length and callback, as one timer holds one schedule.
    void start(int ms, bool periodic, std::function<void()> f) override {
      interval = ms;
      repeats = periodic;
      fire = std::move(f);
      active = true;
      clock.started.push_back({ms, periodic});
    }
    // The callback is kept, so a test must check active before firing.
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    ZelmoraFeedClock& clock;
    int interval = 0;
    bool repeats = false;
    bool active = false;
    std::function<void()> fire;
  };
  // The session owns the timers it gets, while the clock keeps plain pointers to them. They are
  // valid only as long as the session keeps its timers.
  ZelmoraFeedTimers factory() {
    return [this] {
      auto t = std::make_unique<Timer>(*this);
      timers.push_back(t.get());
      return t;
    };
  }
  // Fires the running one-shot timer of that length; false when none runs.
  bool fireOneShot(int ms) {
    for (Timer* t : timers) {
      if (t->active && !t->repeats && t->interval == ms) {
        // Cleared before the callback runs, because the callback may start this same timer again,
        // and clearing afterwards would wipe out the new start.
        t->active = false;
        t->fire();
        // Returning at once fires one timer per call and avoids going on with a list the callback
        // may have lengthened.
        return true;
      }
    }
    return false;
  }
  // Length and kind must both match, so a periodic timer is not taken for a one-shot of the same
  // length.
  bool running(int ms, bool periodic) const {
    for (const Timer* t : timers) {
      if (t->active && t->interval == ms && t->repeats == periodic) return true;
    }
    return false;
  }
  std::vector<Timer*> timers;
  std::vector<std::pair<int, bool>> started;
};

// Makes onFrame public so that a test can hand in frames without a socket.
class ZelmoraFeedSession final : public ZelmoraWebSocketSession {
 public:
  using ZelmoraWebSocketSession::ZelmoraWebSocketSession;
  using ZelmoraWebSocketSession::onFrame;
};

class ZelmoraFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.addRestaurant(QStringLiteral("zk-demo-4f9a2c7e81b3"), Json{{"restaurant_id", "r-1"}, {"name", "Demo Bistro"}});
    // Keeps the detail too, since the tests search every part of a line for the key; errors holds
    // the messages alone, for exact comparison.
    setLogSink([this](LogLevel level, const QString& tag, const QString& message, const QString& detail) {
      logged << tag + ": " + message + " | " + detail;
      if (level == LogLevel::error) errors << message;
    });
  }
  // The sink captures the fixture, so it must be gone before the fixture is.
  void TearDown() override { setLogSink({}); }

  ZelmoraStandIn standIn;
  ZelmoraFeedClock clock;
  ZelmoraFeedSession session{standIn.feedBase(), clock.factory()};
  QNetworkAccessManager network;
  ZelmoraEndpoints endpoints{standIn.apiBase(), standIn.gatewayBase(), standIn.feedBase(), {}};
  QStringList logged;
  QStringList errors;
};

// Checks how each frame is classified, and that a bad frame or a throwing subscriber stops nobody
// else from being told.
TEST_F(ZelmoraFeed, FramesAreParsedAndEverySubscriberCalled) {
  struct Row {
    const char* frame;
    ZelmoraMessageKind kind;
    bool data;
    int errorLines;
  };
  // The first row shows that type "pong" wins over a kind, the fourth that kinds are
  // case-sensitive. In the last, data that is no object turns the whole message into unknown,
  // without data and with one parse error.
  const Row rows[] = {
      {R"({"type":"pong","kind":"ONLINE_ORDER"})", ZelmoraMessageKind::pong, false, 0},
      {R"({"kind":"ONLINE_ORDER","data":{"order_id":"z1"}})", ZelmoraMessageKind::onlineOrder, true, 0},
      {R"({"kind":"KITCHENHUBTEST"})", ZelmoraMessageKind::kitchenHubTest, false, 0},
      {R"({"kind":"online_order"})", ZelmoraMessageKind::unknown, false, 0},
      {R"({"data":{"order_id":"z1"}})", ZelmoraMessageKind::unknown, true, 0},
      {"not json", ZelmoraMessageKind::unknown, false, 1},
      {R"({"kind":"ONLINE_ORDER","data":[1]})", ZelmoraMessageKind::unknown, false, 1},
  };
  std::vector<ZelmoraMessage> seen;
  int second = 0;
  // Subscribed first on purpose: the two after it must still be called, and every frame must log
  // exactly one handler error.
  session.subscribe([](const ZelmoraMessage&) { throw std::runtime_error("a broken subscriber"); });
  session.subscribe([&](const ZelmoraMessage& m) { seen.push_back(m); });
  session.subscribe([&](const ZelmoraMessage&) { ++second; });
  for (const Row& r : rows) {
    seen.clear();
    errors.clear();
    session.onFrame(QString::fromUtf8(r.frame));
    // Text that is not JSON is delivered as well, as an unknown message.
    ASSERT_EQ(seen.size(), 1u) << r.frame;
    EXPECT_EQ(seen[0].kind, r.kind) << r.frame;
    EXPECT_EQ(seen[0].data.has_value(), r.data) << r.frame;
    EXPECT_EQ(errors.count(QStringLiteral("Error parsing Zelmora message")), r.errorLines) << r.frame;
    EXPECT_EQ(errors.count(QStringLiteral("ZelmoraWebSocketSession: Error in message handler")), 1) << r.frame;
  }
  // One call for each of the seven frames, none lost to the throwing subscriber.
  EXPECT_EQ(second, static_cast<int>(std::size(rows)));
}

TEST_F(ZelmoraFeed, ConnectsPingsAndDeliversPushedOrders) {
  std::vector<ZelmoraMessage> seen;
  session.subscribe([&](const ZelmoraMessage& m) { seen.push_back(m); });
  session.connect(QStringLiteral("  zk-demo-4f9a2c7e81b3 "));
  ASSERT_TRUE(zelmoraFeedWait([&] { return session.isConnected() && standIn.openFeeds() == 1; }));
  EXPECT_EQ(standIn.feedKeys(), QList<QString>{"zk-demo-4f9a2c7e81b3"});
  EXPECT_TRUE(clock.running(ZelmoraWebSocketSession::kPingMs, true));

  standIn.pushOrder(Json{{"order_id", "z1"}});
  ASSERT_TRUE(zelmoraFeedWait([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0].kind, ZelmoraMessageKind::onlineOrder);
  EXPECT_EQ(seen[0].data->at("order_id"), "z1");

  // The ping timer's tick sends a ping, which the server answers with a pong.
  for (auto* t : clock.timers) {
    if (t->active && t->repeats) t->fire();
  }
  // Pongs go to the subscribers like any other message, so this one becomes the second seen.
  ASSERT_TRUE(zelmoraFeedWait([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1].kind, ZelmoraMessageKind::pong);

  // The connect's lines hold neither the key nor its tail (the address ends with it).
  ASSERT_FALSE(logged.isEmpty());
  // Searches for the tail alone, which would also catch a key that was only partly masked.
  for (const QString& line : logged) EXPECT_FALSE(line.contains("c7e81b3")) << line.toStdString();

  // The same key again: nothing but the line.
  logged.clear();
  // Given without blanks this time: the comparison is with the trimmed key, so no second
  // connection is opened.
  session.connect(QStringLiteral("zk-demo-4f9a2c7e81b3"));
  EXPECT_EQ(standIn.feedConnections(), 1);
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains("ZelmoraWebSocketSession: Already connected"));

  // No log line holds the key, nor its tail (the address ends with it).
  for (const QString& line : logged) {
    EXPECT_FALSE(line.contains("zk-demo-4f9a2c7e81b3")) << line.toStdString();
    EXPECT_FALSE(line.contains("c7e81b3")) << line.toStdString();
  }
}

// Each attempt is accepted and closed at once, so the session has to arm its timer anew every
// time.
TEST_F(ZelmoraFeed, ADroppedFeedIsRetriedEveryFiveSecondsWithoutLimit) {
  standIn.setCloseEveryConnection(true);
  session.connect(QStringLiteral("zk-demo-4f9a2c7e81b3"));
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(zelmoraFeedWait([&] { return standIn.feedConnections() == attempt; })) << attempt;
    ASSERT_TRUE(zelmoraFeedWait([&] { return clock.running(ZelmoraWebSocketSession::kReconnectMs, false); }));
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(standIn.feedConnections(), attempt) << "no attempt before the timer fires";
    ASSERT_TRUE(clock.fireOneShot(ZelmoraWebSocketSession::kReconnectMs));
  }
  // The first connect plus three fired timers make four connections.
  ASSERT_TRUE(zelmoraFeedWait([&] { return standIn.feedConnections() == 4; }));
  for (const QString& line : logged) EXPECT_FALSE(line.contains("c7e81b3")) << line.toStdString();
}

TEST_F(ZelmoraFeed, DisconnectBlankKeyAndDispose) {
  session.connect(QStringLiteral("zk-demo-4f9a2c7e81b3"));
  ASSERT_TRUE(zelmoraFeedWait([&] { return session.isConnected(); }));
  session.disconnect();
  EXPECT_FALSE(session.isConnected());
  EXPECT_FALSE(session.hasApiKey());
  EXPECT_FALSE(clock.running(ZelmoraWebSocketSession::kReconnectMs, false));
  // Gives late socket signals the chance to arrive; a close reported only now must not arm the
  // timer either.
  QCoreApplication::processEvents();
  EXPECT_FALSE(clock.running(ZelmoraWebSocketSession::kReconnectMs, false)) << "no reconnect after disconnect";

  session.connect(QStringLiteral("zk-demo-4f9a2c7e81b3"));
  ASSERT_TRUE(zelmoraFeedWait([&] { return session.isConnected(); }));
  // A blank key on a live session acts as a disconnect and forgets the old key.
  session.connect(QStringLiteral("   "));
  EXPECT_FALSE(session.isConnected());
  EXPECT_TRUE(session.apiKey().isEmpty());

  session.dispose();
  // Emptied after dispose, so that the single line expected below can only come from the refused
  // connect.
  logged.clear();
  session.connect(QStringLiteral("zk-demo-4f9a2c7e81b3"));
  EXPECT_FALSE(session.hasApiKey());
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains("Cannot connect - session disposed"));
}

TEST_F(ZelmoraFeed, RestRequestsAndTheirFailures) {
  ZelmoraService service(QStringLiteral("zk-demo-4f9a2c7e81b3"), endpoints, network);
  const Json record = QCoro::waitFor(service.getRestaurant());
  EXPECT_EQ(record.at("restaurant_id"), "r-1");
  ASSERT_EQ(standIn.requests().size(), 1);
  EXPECT_EQ(standIn.requests()[0].headers.value("authorization"), "zk-demo-4f9a2c7e81b3");
  EXPECT_EQ(standIn.requests()[0].headers.value("content-type"), "application/json") << "also on GET";

  const QDateTime start(QDate(2026, 12, 17), QTime(0, 0));
  // An empty exclusion is still sent as an empty array, as the body check below shows.
  EXPECT_TRUE(QCoro::waitFor(service.listOrders(start, start.addDays(1), {})).empty());
  const auto& list = standIn.requests().back();
  EXPECT_EQ(list.method, "POST");
  EXPECT_EQ(list.body, R"({"exclusion":[]})");
  // The window goes out as milliseconds since the epoch.
  EXPECT_TRUE(list.target.contains("start=" + QByteArray::number(start.toMSecsSinceEpoch()) + "&end="));
  EXPECT_TRUE(list.target.endsWith("&order_status=Pending&payment_status=APPROVED,PENDING"));

  standIn.addPending(Json{{"order_id", "z1"}});
  standIn.addPending(Json{{"order_id", "z2"}});
  // Both orders are pending, and excluding "z1" leaves "z2" alone.
  const std::vector<Json> orders = QCoro::waitFor(service.listOrders(start, start.addDays(1), {"z1"}));
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].at("order_id"), "z2");
  QCoro::waitFor(service.acceptOrder("z2"));
  EXPECT_EQ(standIn.requests().back().method, "PATCH");
  EXPECT_EQ(standIn.requests().back().body, R"({"state":"Accepted"})");
  // Accepting "z2" took it off the list, so only "z1" is left.
  EXPECT_EQ(standIn.pending().size(), 1u);

  // One canned reply, the call that meets it and what should come of it. An empty message means
  // the call succeeds, and an empty line skips the check of the log.
  struct Refusal {
    int status;
    QByteArray body;
    std::function<QCoro::Task<>()> call;
    std::string message;
    QString line;
  };
  // Status 200 with orders null or absent counts as no orders, not as a failure. For the long
  // error page the text is cut at 300 characters: "<html>" is 6, so 294 of the x's remain before
  // the ellipsis.
  const std::vector<Refusal> refusals = {
      {401, R"({"message":"invalid api key"})", [&]() -> QCoro::Task<> { co_await service.getRestaurant(); },
       R"(Failed to get restaurant: 401 - {"message":"invalid api key"})", "Error getting restaurant"},
      {500, "down", [&]() -> QCoro::Task<> { co_await service.getMenu(); }, "Failed to get menu: 500 - down",
       "Error getting menu"},
      {200, R"({"orders":null})",
       [&]() -> QCoro::Task<> { EXPECT_TRUE((co_await service.listOrders(start, start, {})).empty()); }, "", ""},
      {200, "{}", [&]() -> QCoro::Task<> { EXPECT_TRUE((co_await service.listOrders(start, start, {})).empty()); },
       "", ""},
      {404, "gone", [&]() -> QCoro::Task<> { co_await service.acceptOrder("z9"); },
       "Failed to update order status: 404 - gone", "Error updating order status"},
      // A gateway's error page is named by its beginning, not shown whole.
      {502, "<html>" + QByteArray(20000, 'x') + "</html>",
       [&]() -> QCoro::Task<> { co_await service.getRestaurant(); },
       "Failed to get restaurant: 502 - <html>" + std::string(294, 'x') + "\u2026", "Error getting restaurant"},
  };
  for (const Refusal& r : refusals) {
    // Replaces the refusal of the previous row and stays in force for this row's call.
    standIn.refuse(r.status, r.body);
    errors.clear();
    // Caught inside a coroutine: waitFor never returns for a task that throws.
    auto failure = [&r]() -> QCoro::Task<std::string> {
      try {
        co_await r.call();
      } catch (const std::exception& e) {
        co_return e.what();
      }
      // Reached only when nothing was thrown; it matches the rows whose message is empty.
      co_return std::string();
    };
    EXPECT_EQ(QCoro::waitFor(failure()), r.message);
    if (!r.line.isEmpty()) {
      EXPECT_EQ(errors, QStringList{r.line});
    }
  }
  // Runs over the whole test's log, so the lines of the failed requests are searched for the key
  // too.
  for (const QString& line : logged) EXPECT_FALSE(line.contains("zk-demo-4f9a2c7e81b3")) << line.toStdString();
}

}  // namespace
}  // namespace kestrio
