#include "app/services/delivery/kh_manager.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

struct Inputs {
  std::optional<Json> settings;
  std::optional<QString> station;
};

DeliveryReaders readersOf(const Inputs& in) {
  return {[&in] { return in.settings; }, [&in] { return in.station; }};
}

// Never reached: the events service is started at most, never subscribed for real.
std::unique_ptr<supabase::SupabaseClient> offlineClient() {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  return std::make_unique<supabase::SupabaseClient>(options);
}

StoreEvent khOrderEvent() {
  StoreEvent e;
  e.eventType = StoreEventType::insert;
  e.entityType = StoreEntityType::khOrder;
  e.entityId = QStringLiteral("kh-1");
  e.createdAt = QDateTime::currentDateTimeUtc();
  return e;
}

// A store channel that is not the events service (a stand-in).
class OtherEvents final : public StoreEventsPart {
 public:
  QCoro::Task<> start() override { co_return; }
  void dispose() override {}
};

TEST(KhManager, IsAutoStation) {
  struct Case {
    const char* name;
    std::optional<Json> settings;
    std::optional<QString> station;
    bool expected;
  };
  const Case cases[] = {
      {"no settings", std::nullopt, QStringLiteral("s1"), false},
      {"no station id", Json{{"station", "s1"}}, std::nullopt, false},
      {"both empty", Json{{"station", ""}}, QString(), false},
      // Only the station the settings name takes KitchenHub orders.
      {"station absent", Json{{"enabled", true}}, QStringLiteral("s1"), false},
      {"station empty", Json{{"station", ""}}, QStringLiteral("s1"), false},
      {"this station", Json{{"station", "s1"}}, QStringLiteral("s1"), true},
      {"a number naming this station", Json{{"station", 3}}, QStringLiteral("3"), true},
      {"another station", Json{{"station", "s2"}}, QStringLiteral("s1"), false},
  };
  for (const Case& c : cases) {
    Inputs in{c.settings, c.station};
    KhManager manager(readersOf(in), nullptr);
    EXPECT_EQ(manager.isAutoStation(), c.expected) << c.name;
  }
}

TEST(KhManager, ProcessedOrderIdsAreReadFromTheBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::optional<Json> stored;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a list", Json::array({"o1", "o2"}), {"o1", "o2"}},
      {"an empty list", Json::array(), {}},
      {"a list with a null", Json::array({"o1", nullptr}), {"o1"}},
      {"a text", Json("o1"), {}},
      {"a map", Json{{"o1", true}}, {}},
      {"nothing stored", std::nullopt, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto box = LocalBox::openFile(dir.filePath(QStringLiteral("store%1.db").arg(++n)), QStringLiteral("store_s1"));
    ASSERT_TRUE(box && box->isOpen());
    if (c.stored) {
      ASSERT_TRUE(box->putSync("kh_processed_order_ids", *c.stored).ok());
    }
    KhManager manager({}, box);
    EXPECT_EQ(manager.processedOrderIds(), c.expected) << c.name;
  }
  EXPECT_TRUE(KhManager({}, nullptr).processedOrderIds().empty());
}

class KhManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogSink([this](LogLevel level, const QString& tag, const QString& message, const QString&) {
      if (tag == QLatin1String("KhManager")) (level == LogLevel::debug ? debugLines : lines) << message;
      if (tag == QLatin1String("StoreEvents") && message.contains(QLatin1String("Handlers for")))
        handlerCounts << message;
    });
    QObject::connect(&manager, &KhManager::changed, [this] { ++notified; });
  }
  void TearDown() override { setLogSink({}); }

  std::unique_ptr<supabase::SupabaseClient> client = offlineClient();
  StoreEventsService events{QStringLiteral("s1"), *client};
  Inputs in;
  KhManager manager{readersOf(in), nullptr};
  int notified = 0;
  QStringList lines;
  QStringList debugLines;
  QStringList handlerCounts;
};

TEST_F(KhManagerTest, DisabledUntilStartedWhichRunsOnce) {
  in = {Json{{"station", "s1"}}, QStringLiteral("s1")};
  manager.checkNow();
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(manager.intake().running);

  manager.start();
  manager.start();
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_EQ(manager.intake(), (DeliveryIntake{true, Json{{"station", "s1"}}, QStringLiteral("s1")}));
  EXPECT_EQ(lines.count(QStringLiteral("KH manager enabled, checking conditions...")), 1);
  EXPECT_EQ(notified, 1);
}

TEST_F(KhManagerTest, CheckNowStartsRestartsAndStopsTheIntake) {
  struct Step {
    const char* name;
    std::optional<Json> settings;
    std::optional<QString> station;
    bool running;
    const char* logged;  // a word of the line logged, or null for no change
  };
  const Json here = {{"station", "s1"}, {"location_id", "a"}};
  const Json moved = {{"station", "s1"}, {"location_id", "b"}};
  const Json none = {{"station", ""}};
  const Step steps[] = {
      {"this station named", here, QStringLiteral("s1"), true, "started"},
      {"nothing changed", here, QStringLiteral("s1"), true, nullptr},
      {"settings changed", moved, QStringLiteral("s1"), true, "restarted"},
      {"no station named", none, QStringLiteral("s1"), false, "stopped"},
      {"named again", moved, QStringLiteral("s1"), true, "started"},
      {"this station renamed", moved, QStringLiteral("s2"), false, "stopped"},
      {"settings gone", std::nullopt, QStringLiteral("s2"), false, nullptr},
  };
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

TEST_F(KhManagerTest, AddsTheNamedStationsFilterKeyAndRemovesItOnDispose) {
  events.addFilterKey(QStringLiteral("s1:bar"));  // another session of this station
  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:bar"}));
  EXPECT_TRUE(lines.contains(QStringLiteral("KH: Added filter key s1:bar")));

  manager.dispose();
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:bar"})) << "the other session's use is kept";
  events.removeFilterKey(QStringLiteral("s1:bar"));
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
}

TEST_F(KhManagerTest, NoStationNamedAddsNoFilterKey) {
  in = {Json{{"station", ""}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
  EXPECT_FALSE(lines.join('\n').contains(QLatin1String("Added filter key")));
  events.dispatch(khOrderEvent());
  EXPECT_EQ(handlerCounts, (QStringList{"  Handlers for StoreEntityType.khOrder: 1"}));
}

TEST_F(KhManagerTest, KhOrderEventsReachTheHandlerOnlyWhileTheIntakeRuns) {
  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  events.dispatch(khOrderEvent());
  EXPECT_TRUE(debugLines.isEmpty()) << "ignored before start";

  manager.start();
  ASSERT_TRUE(manager.intake().running);
  events.dispatch(khOrderEvent());
  ASSERT_EQ(debugLines.size(), 1);
  EXPECT_TRUE(debugLines.first().contains(QLatin1String("kh-1")));

  in.station = QStringLiteral("other");
  manager.checkNow();
  events.dispatch(khOrderEvent());
  EXPECT_EQ(debugLines.size(), 1) << "ignored once stopped";
}

TEST_F(KhManagerTest, DisposeUnregistersTheHandlerAndStopsListening) {
  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  manager.start();
  ASSERT_TRUE(manager.intake().running);
  const int before = notified;

  manager.dispose();
  EXPECT_FALSE(manager.intake().running);
  EXPECT_TRUE(lines.contains(QStringLiteral("KH: intake stopped")));
  handlerCounts.clear();
  events.dispatch(khOrderEvent());  // the service notifies its listeners
  EXPECT_EQ(handlerCounts, (QStringList{"  Handlers for StoreEntityType.khOrder: 0"}));
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
  EXPECT_EQ(notified, before);
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1"})) << "a disposed manager attaches nothing";
}

TEST_F(KhManagerTest, IsConnectedWhileTheAttachedEventsServiceIsStarted) {
  EXPECT_FALSE(manager.isConnected()) << "no service";
  OtherEvents standIn;
  manager.setEventsService(&standIn);
  EXPECT_FALSE(manager.isConnected()) << "not the events service";

  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_FALSE(manager.isConnected()) << "not started";
  const int before = notified;
  events.start();  // completes at once; the channel is never joined
  EXPECT_TRUE(manager.isConnected());
  EXPECT_GT(notified, before);

  manager.setEventsService(&standIn);
  EXPECT_FALSE(manager.isConnected()) << "the part given in its place counts";
  EXPECT_EQ(events.filterList(), (QStringList{"s1"})) << "the old service is left as found";
}

}  // namespace
}  // namespace kestrio
