/*
 * Checks the header parsing on its own, then the session against an offline station whose store is
 * a fake. A test writes rows through send(), which can also dispatch the event announcing them.
 * The session applies the header during that dispatch and gets the payload from a read that ends
 * later, so tests look at the status directly but wait before looking at a payload. The store's
 * failing, unreadable and deferReads settings bend those reads, and readsDone shows when one has
 * ended.
 */
#include "app/services/customer_display/cust_disp_session.h"

#include <gtest/gtest.h>

#include "app/platform/supabase/test/wait_until.h"
#include "app/services/messages/test/offline_msg_station.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;
using testing::FakeMsgStore;

TEST(CustDispHeader, ReadsOrderIdAndStatus) {
  struct Case {
    const char* name;
    Json header;
    std::optional<QString> orderId;
    const char* status;
  };
  // A null status falls back to "idle" just as a missing one does, while a status without an order
  // id is kept: "approved" alone stays "approved".
  const Case cases[] = {
      {"not a map", "x", std::nullopt, "idle"},
      {"empty", Json::object(), std::nullopt, "idle"},
      {"order", Json{{"order_id", "o1"}, {"status", "order"}}, QStringLiteral("o1"), "order"},
      {"status only", Json{{"status", "approved"}}, std::nullopt, "approved"},
      {"numeric id as text", Json{{"order_id", 42}, {"status", "order"}}, QStringLiteral("42"), "order"},
      {"null status", Json{{"order_id", "o1"}, {"status", nullptr}}, QStringLiteral("o1"), "idle"},
  };
  for (const Case& c : cases) {
    const CustDispHeader parsed = CustDispHeader::from(c.header);
    EXPECT_EQ(parsed.orderId, c.orderId) << c.name;
    EXPECT_EQ(parsed.status, QString::fromLatin1(c.status)) << c.name;
  }
}

// The display station "disp"; the paired station writes to it through `store`.
class CustDispSessionTest : public ::testing::Test, protected testing::OfflineMsgStation {
 protected:
  CustDispSessionTest() : OfflineMsgStation(QStringLiteral("disp")) {}

  // A row written by the paired station and the event announcing it to "disp".
  void send(Json header, Json payload = nullptr, bool announce = true) {
    // The row's own status column repeats the header's, or "idle" without one, so the header
    // passed in has to be an object.
    Json row{{"store_id", "s1"},
             {"from_station", "pos"},
             {"to_station", "disp"},
             {"type", "cust_disp"},
             {"header", header},
             {"payload", payload},
             {"status", header.value("status", "idle")}};
    // Id and sequence both follow the row count: the first row is "m1" with seq 1, the third "m3"
    // with seq 3. Tests that mark a row unreadable before sending it rely on this numbering.
    row["id"] = "m" + std::to_string(store->rows.size() + 1);
    row["seq"] = static_cast<int>(store->rows.size() + 1);
    store->rows.push_back(row);
    // An unannounced row can be found only by a read, which lets a test plant messages older than
    // the display.
    if (!announce) return;
    events->dispatch(testing::msgEvent(FakeMsgStore::eventPayload(row), QString::fromStdString(row["id"])));
  }
};

TEST_F(CustDispSessionTest, WithoutEarlierMessageEndsLoadingIdle) {
  CustDispSession display(*messages);
  ASSERT_TRUE(waitUntil([&] { return !display.loading(); }));
  EXPECT_TRUE(display.isIdle());
  EXPECT_EQ(display.status(), "idle");
  EXPECT_TRUE(display.payload().is_null());
}

TEST_F(CustDispSessionTest, StartsFromTheNewestMessageOrIdleWhenTheReadFails) {
  // Neither row is announced, so the state below can come only from the read at construction, and
  // the order in "m2" has to win over the idle "m1".
  send(Json{{"status", "idle"}}, nullptr, false);
  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}}, false);
  {
    CustDispSession display(*messages);
    ASSERT_TRUE(waitUntil([&] { return !display.loading(); }));
    EXPECT_FALSE(display.isIdle());
    EXPECT_EQ(display.orderId(), QStringLiteral("o1"));
    EXPECT_EQ(display.payload(), (Json{{"uuid", "o1"}}));
  }
  // Both rows are still stored, so the idle state below is the result of the failing read and not
  // of an empty store.
  store->failing = true;
  CustDispSession display(*messages);
  ASSERT_TRUE(waitUntil([&] { return !display.loading(); }));
  EXPECT_TRUE(display.isIdle());
}

TEST_F(CustDispSessionTest, FollowsTheMessagesOfThePairedStation) {
  CustDispSession display(*messages);
  ASSERT_TRUE(waitUntil([&] { return !display.loading(); }));
  // Connected once loading has ended, so the count leaves out what the first read notifies.
  int notified = 0;
  QObject::connect(&display, &CustDispSession::changed, [&] { ++notified; });

  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}, {"total", "9.00"}});
  ASSERT_TRUE(waitUntil([&] { return !display.payload().is_null(); }));
  EXPECT_EQ(display.status(), "order");
  EXPECT_EQ(display.payload()["total"], "9.00");
  EXPECT_EQ(notified, 2);  // the header at once, the order once read

  // Payment steps carry no order: the one shown stays.
  send(Json{{"order_id", "o1"}, {"status", "approved"}});
  EXPECT_EQ(display.status(), "approved");
  EXPECT_EQ(display.orderId(), QStringLiteral("o1"));
  EXPECT_EQ(display.payload()["total"], "9.00");

  // A message without a status counts as idle.
  send(Json{{"order_id", "o1"}});
  // isIdle() also requires that there is no order id, so the "o1" in this header must have been
  // dropped.
  EXPECT_TRUE(display.isIdle());
  EXPECT_TRUE(display.payload().is_null());
}

TEST_F(CustDispSessionTest, AnOrderWhoseRowCannotBeReadKeepsTheShownPayloadOfThatOrderOnly) {
  CustDispSession display(*messages);
  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}});
  ASSERT_TRUE(waitUntil([&] { return !display.payload().is_null(); }));
  // The same order changed: its last copy stays shown.
  store->unreadable.push_back("m2");
  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}, {"total", "2.00"}});
  // A failed read changes nothing that could be waited for, hence the wait on the number of ended
  // reads.
  ASSERT_TRUE(waitUntil([&] { return store->readsDone == 2; }));
  EXPECT_EQ(display.payload(), (Json{{"uuid", "o1"}}));
  // Another order: the last one's lines and total are not shown for it.
  store->unreadable.push_back("m3");
  send(Json{{"order_id", "o2"}, {"status", "order"}}, Json{{"uuid", "o2"}});
  ASSERT_TRUE(waitUntil([&] { return store->readsDone == 3; }));
  EXPECT_EQ(display.orderId(), QStringLiteral("o2"));
  EXPECT_EQ(display.status(), "order");
  EXPECT_TRUE(display.payload().is_null());
  // A payment step for "o2" must not bring back the payload that was read for "o1".
  send(Json{{"order_id", "o2"}, {"status", "customerPay"}});
  EXPECT_TRUE(display.payload().is_null());
}

TEST_F(CustDispSessionTest, AReadThatEndsAfterANewerMessageDoesNotUndoIt) {
  CustDispSession display(*messages);
  ASSERT_TRUE(waitUntil([&] { return !display.loading(); }));
  // Reads now end later, so the one for "o1" is still open when the idle message arrives.
  store->deferReads = true;
  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}});
  send(Json{{"status", "idle"}});
  ASSERT_TRUE(waitUntil([&] { return store->readsDone == 1; }));
  // Lets pending events run, so that a late result has had its chance to be applied before the
  // checks.
  QCoreApplication::processEvents();
  EXPECT_TRUE(display.isIdle());
  EXPECT_TRUE(display.payload().is_null());
}

TEST_F(CustDispSessionTest, DisposeStopsFollowing) {
  CustDispSession display(*messages);
  display.dispose();
  send(Json{{"order_id", "o1"}, {"status", "order"}}, Json{{"uuid", "o1"}});
  EXPECT_TRUE(display.isIdle());
  // The event was dispatched, but a disposed display starts no read for it.
  EXPECT_EQ(store->readsDone, 0);
}

}  // namespace
}  // namespace kestrio
