// What only the KitchenHub manager does; what it shares with the Zelmora
// manager is tested over both in delivery_manager_test.cpp.
#include "app/services/delivery/kh_manager.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "app/platform/local_box.h"
#include "app/services/delivery/test/manager_fixture.h"

namespace kestrio {
namespace {

using delivery_test::DeliveryManagerTest;
using delivery_test::KhSide;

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

class KhManagerTest : public DeliveryManagerTest<KhSide> {
 protected:
  void logged(const QString& tag, const QString& message) override {
    if (tag == QLatin1String("StoreEvents") && message.contains(QLatin1String("Handlers for")))
      handlerCounts << message;
  }

  StoreEventsService& events = rig.events;
  QStringList handlerCounts;
};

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
