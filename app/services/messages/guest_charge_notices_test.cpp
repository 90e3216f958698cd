#include "app/services/messages/guest_charge_notices.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <map>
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
    GuestChargeNotices notices(*station.messages,
                               [&](const GuestChargeNotice& n, std::function<void()>) { shown.push_back(n); });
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

// The backend's open notices of the store, and what staff closed.
struct FakeNoticeStore final : GuestChargeNoticeStore {
  std::optional<std::vector<GuestChargeNotice>> open;  // none: the read fails
  std::vector<QString> closed;
  bool closes = true;
  std::vector<QString> readFor;
  QCoro::Task<std::optional<std::vector<GuestChargeNotice>>> openNotices(QString storeId) override {
    readFor.push_back(storeId);
    co_return open;
  }
  QCoro::Task<bool> close(QString paymentId) override {
    closed.push_back(paymentId);
    co_return closes;
  }
};

// A notice told while the station was closed is shown when it opens, once even when the
// message comes too; closing what shows it closes it in the backend, once.
TEST(GuestChargeNoticesTest, OpenNoticesAreReadAtOpenAndClosingIsKept) {
  OfflineMsgStation station(QStringLiteral("Counter"));
  auto store = std::make_shared<FakeNoticeStore>();
  store->open = std::vector<GuestChargeNotice>{{"pay-1", "ord-7", "12.50", "the order is closed"},
                                               {"pay-2", "ord-8", "3.25", "the order is closed"},
                                               {"", "ord-9", "1.00", "the order is closed"}};
  std::map<QString, std::function<void()>> showing;
  std::vector<QString> ran;
  GuestChargeNotices notices(
      *station.messages, [&](const GuestChargeNotice& n, std::function<void()> closed) { showing[n.paymentId] = closed; },
      store, [&](QString name, QCoro::Task<> task) {
        ran.push_back(name);
        QCoro::waitFor(std::move(task));
      });

  QCoro::waitFor(notices.catchUp(QStringLiteral("s1")));
  EXPECT_EQ(store->readFor, std::vector<QString>{"s1"});
  ASSERT_EQ(showing.size(), 2u) << "a row without its payment is not shown";
  station.events->dispatch(msgEvent(noticeMsg("m1", "pay-1")));
  QCoro::waitFor(notices.catchUp(QStringLiteral("s1")));
  EXPECT_EQ(showing.size(), 2u) << "a notice read and told is shown once";
  EXPECT_TRUE(store->closed.empty());

  showing.at("pay-2")();
  EXPECT_EQ(store->closed, std::vector<QString>{"pay-2"});
  EXPECT_EQ(ran.size(), 1u) << "the close runs as the store's work";
}

// A failed read shows nothing and keeps the messages working; without a store nothing is
// read and closing keeps nothing.
TEST(GuestChargeNoticesTest, AFailedReadOrNoStoreStillShowsMessages) {
  OfflineMsgStation station(QStringLiteral("Counter"));
  auto store = std::make_shared<FakeNoticeStore>();  // open stays none: the read fails
  std::vector<std::function<void()>> closes;
  {
    GuestChargeNotices notices(
        *station.messages, [&](const GuestChargeNotice&, std::function<void()> closed) { closes.push_back(closed); },
        store, [](QString, QCoro::Task<> task) { QCoro::waitFor(std::move(task)); });
    QCoro::waitFor(notices.catchUp(QStringLiteral("s1")));
    EXPECT_TRUE(closes.empty());
    station.events->dispatch(msgEvent(noticeMsg("m1", "pay-1")));
    ASSERT_EQ(closes.size(), 1u);
  }
  closes[0]();  // its owner is gone: nothing is run
  EXPECT_TRUE(store->closed.empty());

  GuestChargeNotices bare(*station.messages,
                          [&](const GuestChargeNotice&, std::function<void()> closed) { closes.push_back(closed); });
  QCoro::waitFor(bare.catchUp(QStringLiteral("s1")));
  station.events->dispatch(msgEvent(noticeMsg("m2", "pay-2")));
  ASSERT_EQ(closes.size(), 2u);
  closes[1]();
  EXPECT_TRUE(store->closed.empty());
}

// The station learns it takes guest orders when its settings arrive, perhaps after the
// open: the read waits for that, and happens once.
TEST(GuestChargeNoticesTest, TheReadWaitsUntilThisStationTakesGuestOrders) {
  OfflineMsgStation station(QStringLiteral("Counter"));
  auto store = std::make_shared<FakeNoticeStore>();
  store->open = std::vector<GuestChargeNotice>{{"pay-1", "ord-7", "12.50", "the order is closed"}};
  int shown = 0;
  GuestChargeNotices notices(
      *station.messages, [&](const GuestChargeNotice&, std::function<void()>) { ++shown; }, store,
      [](QString, QCoro::Task<> task) { QCoro::waitFor(std::move(task)); });
  bool autoStation = false;
  notices.catchUpWhen([&] { return autoStation; }, QStringLiteral("s1"));
  notices.recheck();
  EXPECT_TRUE(store->readFor.empty());
  autoStation = true;
  notices.recheck();
  notices.recheck();
  EXPECT_EQ(store->readFor.size(), 1u);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace kestrio
