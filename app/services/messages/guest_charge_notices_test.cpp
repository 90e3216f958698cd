#include "app/services/messages/guest_charge_notices.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/services/messages/test/offline_msg_station.h"

namespace kestrio {
namespace {

using testing::msgEvent;
using testing::OfflineMsgStation;

Json noticeMsg(const char* id, const char* paymentId, Json amount = "12.50") {
  return Json{{"type", "guest_charge_notice"},
              {"id", id},
              {"header",
               {{"payment_id", paymentId},
                {"order_uuid", "ord-7"},
                {"amount", std::move(amount)},
                {"reason", "the order is closed"}}}};
}

// The backend tells once per payment; a redelivered message, another payment, other
// message types and a header without payment or amount are told apart.
TEST(GuestChargeNoticesTest, EachPaymentIsShownOnceWithItsAmountAndOrder) {
  OfflineMsgStation station(QStringLiteral("Counter"));
  std::vector<GuestChargeNotice> shown;
  int otherType = 0;
  station.messages->registerType(QStringLiteral("cust_disp"), [&](const MsgEvent&) { ++otherType; });
  {
    GuestChargeNotices notices(*station.messages, [&](const GuestChargeNotice& n) { shown.push_back(n); });
    station.events->dispatch(msgEvent(noticeMsg("m1", "pay-1")));
    station.events->dispatch(msgEvent(noticeMsg("m1", "pay-1")));  // the same message again
    station.events->dispatch(msgEvent(Json{{"type", "cust_disp"}, {"id", "m2"}, {"header", {{"status", "idle"}}}}));
    station.events->dispatch(msgEvent(noticeMsg("m3", "", "4.00")));
    station.events->dispatch(
        msgEvent(Json{{"type", "guest_charge_notice"}, {"id", "m4"}, {"header", {{"payment_id", "pay-9"}}}}));
    station.events->dispatch(msgEvent(noticeMsg("m5", "pay-2", "3.25")));

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].paymentId, "pay-1");
    EXPECT_EQ(shown[0].orderUuid, "ord-7");
    EXPECT_EQ(shown[0].amount, "12.50");
    EXPECT_EQ(shown[0].reason, "the order is closed");
    EXPECT_EQ(shown[1].paymentId, "pay-2");
    EXPECT_EQ(shown[1].amount, "3.25");
    EXPECT_EQ(otherType, 1);
  }
  // Gone with its owner: later notices reach nobody, other types still arrive.
  station.events->dispatch(msgEvent(noticeMsg("m6", "pay-3")));
  station.events->dispatch(msgEvent(Json{{"type", "cust_disp"}, {"id", "m7"}, {"header", {{"status", "idle"}}}}));
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(otherType, 2);
}

TEST(GuestChargeNoticesTest, TheTextNamesAmountOrderAndTheRefund) {
  const GuestChargeNotice notice{"pay-1", "ord-7", "12.50", "the order is closed"};
  EXPECT_EQ(guestChargeNoticeText(notice, QStringLiteral("#12")),
            "A guest's card was charged $12.50 for order #12, but the order is closed. "
            "Refund the guest's card at the counter.");
  // Without the order on this station its id names it.
  EXPECT_EQ(guestChargeNoticeText(notice, QString()),
            "A guest's card was charged $12.50 for order ord-7, but the order is closed. "
            "Refund the guest's card at the counter.");
}

}  // namespace
}  // namespace kestrio
