/*
 * Follows one notice from a kiosk to the counter without a network. The kiosk's send writes a row
 * into its FakeMsgStore; the test then turns that row into an event and dispatches it to the
 * counter's own events service, since the two stations share nothing. Delivery is repeated and
 * varied to see what reaches the callback.
 */
#include "app/services/messages/staff_notices.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/platform/await_task_for_test.h"
#include "app/services/messages/test/offline_msg_station.h"

namespace kestrio {
namespace {

using testing::FakeMsgStore;
using testing::msgEvent;
using testing::OfflineMsgStation;

// A kiosk's notice reaches the staff station as one row of its own type, and the staff
// station shows its words once, however often the message is delivered.
TEST(StaffNoticesTest, SentToTheStaffStationAndShownThereOnce) {
  OfflineMsgStation kiosk(QStringLiteral("Kiosk 1"));
  const Json header{{"kind", "card_sale_unknown"},
                    {"order", "#12"},
                    {"amount", "10.00"},
                    {"reference", "K-1"},
                    {"text", "Order #12 on Kiosk 1: check the terminal."}};
  QCoro::waitFor(StaffNotices::send(*kiosk.messages, QStringLiteral("Counter"), header));
  // ASSERT, not EXPECT: the next line indexes the first row.
  ASSERT_EQ(kiosk.store->rows.size(), 1u);
  const Json row = kiosk.store->rows[0];
  EXPECT_EQ(row["type"], "staff_notice");
  EXPECT_EQ(row["to_station"], "Counter");
  EXPECT_EQ(row["from_station"], "Kiosk 1");
  EXPECT_EQ(row["header"], header);

  // No station to tell: nothing written.
  QCoro::waitFor(StaffNotices::send(*kiosk.messages, QString(), header));
  EXPECT_EQ(kiosk.store->rows.size(), 1u);

  OfflineMsgStation counter(QStringLiteral("Counter"));
  // Declared outside the inner block so it can still be checked after the StaffNotices is
  // destroyed.
  std::vector<QString> shown;
  {
    StaffNotices notices(*counter.messages, [&](const QString& text, const Json& h) {
      shown.push_back(text);
      EXPECT_EQ(h["reference"], "K-1");
    });
    counter.events->dispatch(msgEvent(FakeMsgStore::eventPayload(row)));
    counter.events->dispatch(msgEvent(FakeMsgStore::eventPayload(row)));  // redelivered
    // Right type but no text: logged and dropped.
    counter.events->dispatch(msgEvent(Json{{"type", "staff_notice"}, {"id", "m9"}, {"header", {{"kind", "x"}}}}));
    // Has a text but another type, so the staff handler must not see it.
    counter.events->dispatch(msgEvent(Json{{"type", "cust_disp"}, {"id", "m8"}, {"header", {{"text", "idle"}}}}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Order #12 on Kiosk 1: check the terminal.");
  }
  Json later = row;
  // A fresh id, so the check for repeats cannot be what keeps this one from being shown; only the
  // unregistering can.
  later["id"] = "m2";
  counter.events->dispatch(msgEvent(FakeMsgStore::eventPayload(later)));
  EXPECT_EQ(shown.size(), 1u) << "gone with its owner";
}

}  // namespace
}  // namespace kestrio
