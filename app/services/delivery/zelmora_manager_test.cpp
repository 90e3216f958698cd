// What only the Zelmora manager does; what it shares with the KitchenHub
// manager is tested over both in delivery_manager_test.cpp.
#include "app/services/delivery/zelmora_manager.h"

#include <gtest/gtest.h>

#include "app/services/delivery/test/manager_fixture.h"
#include "app/services/delivery/zelmora_web_socket_session.h"

namespace kestrio {
namespace {

using delivery_test::DeliveryManagerTest;
using delivery_test::FeedSession;
using delivery_test::ZelmoraSide;

TEST(ZelmoraWebSocketSession, SubscribersUntilDisposedThenNothing) {
  FeedSession session;
  EXPECT_FALSE(session.isConnected());
  EXPECT_FALSE(session.isDisposed());
  EXPECT_EQ(session.subscriberCount(), 0u);
  int notified = 0;
  QObject::connect(&session, &ZelmoraWebSocketSession::changed, [&] { ++notified; });

  const auto first = session.subscribe([](const ZelmoraMessage&) {});
  const auto second = session.subscribe([](const ZelmoraMessage&) {});
  EXPECT_NE(first, second);
  session.unsubscribe(first);
  // A second unsubscribe with the same id must leave the other subscriber alone, hence the count
  // of 1 below.
  session.unsubscribe(first);
  EXPECT_EQ(session.subscriberCount(), 1u);

  session.setConnected(true);
  // Repeating the same value is no change: two calls, one notification.
  session.setConnected(true);
  EXPECT_TRUE(session.isConnected());
  EXPECT_EQ(notified, 1);

  session.dispose();
  EXPECT_TRUE(session.isDisposed());
  EXPECT_FALSE(session.isConnected());
  EXPECT_EQ(session.subscriberCount(), 0u);
  session.setConnected(true);  // a late report of the feed
  EXPECT_FALSE(session.isConnected());
  // A disposed session hands out 0, the value ZelmoraManager uses for no subscription.
  EXPECT_EQ(session.subscribe([](const ZelmoraMessage&) {}), 0u);
  EXPECT_EQ(session.subscriberCount(), 0u);
  // Still 1, although dispose turned the flag off: disposal itself sends no changed.
  EXPECT_EQ(notified, 1);
}

class ZelmoraManagerTest : public DeliveryManagerTest<ZelmoraSide> {
 protected:
  // Refers to the socket inside the fixture's rig, which as part of the base class is built before
  // this member.
  FeedSession& socket = rig.socket;
};

TEST_F(ZelmoraManagerTest, IsConnectedFollowsTheSharedSocket) {
  EXPECT_FALSE(manager.isConnected());
  socket.setConnected(true);
  EXPECT_TRUE(manager.isConnected());
  EXPECT_EQ(notified, 1);
  socket.setConnected(false);
  EXPECT_FALSE(manager.isConnected());
  EXPECT_EQ(notified, 2);
}

TEST_F(ZelmoraManagerTest, DisposeStopsListeningButLeavesTheSocketOpen) {
  in = {Json::object(), QStringLiteral("s1")};
  manager.start();
  ASSERT_TRUE(manager.intake().running);
  // The settings are empty, so the manager has no key and doesn't subscribe itself. The count of 1
  // at the end is this subscriber, which shows that the session was left as it was.
  socket.subscribe([](const ZelmoraMessage&) {});
  socket.setConnected(true);
  // Taken after connecting, so only a notification sent after dispose could make the final count
  // differ.
  const int before = notified;

  manager.dispose();
  EXPECT_FALSE(manager.intake().running);
  socket.setConnected(false);
  EXPECT_EQ(notified, before);
  EXPECT_FALSE(socket.isDisposed());
  EXPECT_EQ(socket.subscriberCount(), 1u);
}

}  // namespace
}  // namespace kestrio
