#include "app/services/delivery/zelmora_manager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// Stands in for the feed client, which reports the connection through setConnected.
class FeedSession final : public ZelmoraWebSocketSession {
 public:
  using ZelmoraWebSocketSession::setConnected;
};

struct Inputs {
  std::optional<Json> settings;
  std::optional<QString> station;
};

DeliveryReaders readersOf(const Inputs& in) {
  return {[&in] { return in.settings; }, [&in] { return in.station; }};
}

TEST(ZelmoraWebSocketSession, SubscribersUntilDisposedThenNothing) {
  FeedSession session;
  EXPECT_FALSE(session.isConnected());
  EXPECT_FALSE(session.isDisposed());
  EXPECT_EQ(session.subscriberCount(), 0u);
  int notified = 0;
  QObject::connect(&session, &ZelmoraWebSocketSession::changed, [&] { ++notified; });

  const auto first = session.subscribe([](const Json&) {});
  const auto second = session.subscribe([](const Json&) {});
  EXPECT_NE(first, second);
  session.unsubscribe(first);
  session.unsubscribe(first);
  EXPECT_EQ(session.subscriberCount(), 1u);

  session.setConnected(true);
  session.setConnected(true);
  EXPECT_TRUE(session.isConnected());
  EXPECT_EQ(notified, 1);

  session.dispose();
  EXPECT_TRUE(session.isDisposed());
  EXPECT_FALSE(session.isConnected());
  EXPECT_EQ(session.subscriberCount(), 0u);
  session.setConnected(true);  // a late report of the feed
  EXPECT_FALSE(session.isConnected());
  EXPECT_EQ(session.subscribe([](const Json&) {}), 0u);
  EXPECT_EQ(session.subscriberCount(), 0u);
  EXPECT_EQ(notified, 1);
}

TEST(ZelmoraManager, IsAutoStation) {
  struct Case {
    const char* name;
    std::optional<Json> settings;
    std::optional<QString> station;
    bool expected;
  };
  const Case cases[] = {
      // Without settings or a station id, never.
      {"no settings", std::nullopt, QStringLiteral("s1"), false},
      {"settings not a map", Json::array({"s1"}), QStringLiteral("s1"), false},
      {"no station id", Json{{"station", "s1"}}, std::nullopt, false},
      {"empty station id", Json{{"station", ""}}, QString(), false},
      // No station named: every station.
      {"station absent", Json{{"enabled", true}}, QStringLiteral("s1"), true},
      {"station empty", Json{{"station", ""}}, QStringLiteral("s1"), true},
      {"station null", Json{{"station", nullptr}}, QStringLiteral("s1"), true},
      // A station named: that one only.
      {"this station", Json{{"station", "s1"}}, QStringLiteral("s1"), true},
      {"a number naming this station", Json{{"station", 3}}, QStringLiteral("3"), true},
      {"another station", Json{{"station", "s2"}}, QStringLiteral("s1"), false},
  };
  for (const Case& c : cases) {
    Inputs in{c.settings, c.station};
    FeedSession socket;
    ZelmoraManager manager(readersOf(in), socket);
    EXPECT_EQ(manager.isAutoStation(), c.expected) << c.name;
  }
}

class ZelmoraManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogSink([this](LogLevel, const QString& tag, const QString& message, const QString&) {
      if (tag == QLatin1String("ZelmoraManager")) lines << message;
    });
    QObject::connect(&manager, &ZelmoraManager::changed, [this] { ++notified; });
  }
  void TearDown() override { setLogSink({}); }

  Inputs in;
  FeedSession socket;
  ZelmoraManager manager{readersOf(in), socket};
  int notified = 0;
  QStringList lines;
};

TEST_F(ZelmoraManagerTest, DisabledUntilStartedWhichRunsOnce) {
  in = {Json{{"station", ""}}, QStringLiteral("s1")};
  manager.checkNow();
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(manager.intake().running);
  EXPECT_EQ(notified, 0);

  manager.start();
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_EQ(manager.intake(), (DeliveryIntake{true, Json{{"station", ""}}, QStringLiteral("s1")}));
  EXPECT_EQ(lines.count(QStringLiteral("Zelmora manager enabled, checking conditions...")), 1);
  EXPECT_GT(notified, 0);

  const int afterStart = notified;
  in.settings = Json{{"station", "s2"}};  // noticed only by checkNow, not by a second start
  manager.start();
  EXPECT_TRUE(manager.intake().running);
  EXPECT_EQ(lines.count(QStringLiteral("Zelmora manager enabled, checking conditions...")), 1);
  EXPECT_EQ(notified, afterStart);
}

TEST_F(ZelmoraManagerTest, StartNotifiesEvenWhenTheIntakeDoesNotRun) {
  manager.start();
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_FALSE(manager.intake().running);
  EXPECT_EQ(notified, 1);
}

TEST_F(ZelmoraManagerTest, CheckNowStartsRestartsAndStopsTheIntake) {
  struct Step {
    const char* name;
    std::optional<Json> settings;
    std::optional<QString> station;
    bool running;
    const char* logged;  // a word of the line logged, or null for no change
  };
  const Json named = {{"station", "s1"}, {"auto_accept", true}};
  const Json renamed = {{"station", "s1"}, {"auto_accept", false}};
  const Json everyStation = {{"station", ""}};
  const Step steps[] = {
      {"named this station", named, QStringLiteral("s1"), true, "started"},
      {"nothing changed", named, QStringLiteral("s1"), true, nullptr},
      {"settings changed", renamed, QStringLiteral("s1"), true, "restarted"},
      {"every station now", everyStation, QStringLiteral("s1"), true, "restarted"},
      {"this station renamed", everyStation, QStringLiteral("s2"), true, "restarted"},
      {"another station named", named, QStringLiteral("s2"), false, "stopped"},
      {"still another", renamed, QStringLiteral("s2"), false, nullptr},
      {"every station again", everyStation, QStringLiteral("s2"), true, "started"},
      {"station id gone", everyStation, std::nullopt, false, "stopped"},
      {"back", everyStation, QStringLiteral("s2"), true, "started"},
      {"settings gone", std::nullopt, QStringLiteral("s2"), false, "stopped"},
  };
  in = {std::nullopt, QStringLiteral("s1")};
  manager.start();
  ASSERT_FALSE(manager.intake().running);
  for (const Step& s : steps) {
    in = {s.settings, s.station};
    const int before = notified;
    lines.clear();
    manager.checkNow();
    const DeliveryIntake expected = s.running ? DeliveryIntake{true, *s.settings, *s.station} : DeliveryIntake{};
    EXPECT_EQ(manager.intake(), expected) << s.name;
    if (s.logged) {
      EXPECT_EQ(notified, before + 1) << s.name;
      ASSERT_EQ(lines.size(), 1) << s.name;
      EXPECT_TRUE(lines.first().contains(QLatin1String(s.logged))) << s.name << ": " << lines.first().toStdString();
    } else {
      EXPECT_EQ(notified, before) << s.name;
      EXPECT_TRUE(lines.isEmpty()) << s.name;
    }
  }
}

TEST_F(ZelmoraManagerTest, IsConnectedFollowsTheSharedSocket) {
  EXPECT_FALSE(manager.isConnected());
  socket.setConnected(true);
  EXPECT_TRUE(manager.isConnected());
  EXPECT_EQ(notified, 1);
  socket.setConnected(false);
  EXPECT_FALSE(manager.isConnected());
  EXPECT_EQ(notified, 2);
}

TEST_F(ZelmoraManagerTest, DisposeStopsTheIntakeAndListeningButLeavesTheSocketOpen) {
  in = {Json::object(), QStringLiteral("s1")};
  manager.start();
  ASSERT_TRUE(manager.intake().running);
  socket.subscribe([](const Json&) {});
  socket.setConnected(true);
  const int before = notified;

  manager.dispose();
  EXPECT_FALSE(manager.intake().running);
  EXPECT_TRUE(lines.contains(QStringLiteral("Zelmora intake stopped")));
  socket.setConnected(false);
  manager.checkNow();
  manager.start();
  EXPECT_FALSE(manager.intake().running);
  EXPECT_EQ(notified, before);
  EXPECT_FALSE(socket.isDisposed());
  EXPECT_EQ(socket.subscriberCount(), 1u);
}

}  // namespace
}  // namespace kestrio
