/*
 * Checks the holding of order lines: first the parsing, time and label rules of hold_rules, then
 * the hold and order_release events sent through the dispatcher on a staged store whose clock
 * starts at noon on March 2, 2026. A test that expects the dialog keeps the event's task pending,
 * works the dialog, and awaits the task before it reads the order. Automatic receipts run in the
 * background, so prints are counted after settle().
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/hold_dialog.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_ui_print_stage.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::keyOf;
using testing::OrderUiPrintStage;
using testing::waitUntil;

TEST(HoldRulesTest, PresetsAndTheirLabels) {
  struct Case {
    const char* text;
    std::vector<int> presets;
  };
  const std::vector<int> defaults{5, 10, 30, 60, 90, 120, 240};
  // Entries that are not whole positive minutes are dropped and spaces are ignored; the defaults
  // step in when nothing usable is left, so "0, -5" gives the defaults while "15, 45 ,x" keeps 15
  // and 45.
  const Case cases[] = {{"15, 45 ,x", {15, 45}}, {"", defaults}, {"x, 2.5", defaults}, {"0, -5", defaults}, {" 7 ", {7}}};
  for (const Case& c : cases) EXPECT_EQ(hold_rules::parsePresets(c.text), c.presets) << c.text;
  // Hours and minutes split at 60, and a zero part is left out: 245 is 4 x 60 + 5, so "4h 5m",
  // while 120 is plain "2h".
  const std::pair<int, const char*> labels[] = {{5, "5m"}, {45, "45m"}, {60, "1h"}, {90, "1h 30m"}, {120, "2h"}, {245, "4h 5m"}};
  for (const auto& [minutes, label] : labels) EXPECT_EQ(hold_rules::durationLabel(minutes), label);
}

TEST(HoldRulesTest, TimesMoveIntoTheFutureAndLabelsShowCounts) {
  const QDateTime now(QDate(2026, 3, 5), QTime(10, 0));
  EXPECT_EQ(hold_rules::moveToFuture(QDateTime(now.date(), QTime(9, 0)), now), QDateTime(QDate(2026, 3, 6), QTime(9, 0)));
  // A time equal to now counts as past and moves a full day; one second later stays as it is.
  EXPECT_EQ(hold_rules::moveToFuture(now, now), now.addDays(1));
  EXPECT_EQ(hold_rules::moveToFuture(now.addSecs(1), now), now.addSecs(1));
  EXPECT_EQ(hold_rules::chipText(QDateTime(QDate(2026, 3, 5), QTime(14, 30))), "Mar 5, 2:30 PM");
  EXPECT_EQ(hold_rules::lineLabel(Json{{"name", "Tea"}, {"count", "2"}}), "2 x Tea");
  // The label stands in for a missing name, and a count that is no number drops the "2 x " prefix.
  EXPECT_EQ(hold_rules::lineLabel(Json{{"label", "Soup"}, {"count", "x"}}), "Soup");
}

class HoldsTest : public ::testing::Test {
 protected:
  OrderDialogFrame* dialog() { return stage.window()->findChild<OrderDialogFrame*>(); }
  // Waits for the OK key too, since the frame may exist before its keys do. The result can still
  // be null after the wait, so callers assert on it.
  OrderDialogFrame* waitForDialog() {
    waitUntil([&] { return dialog() != nullptr && keyOf(dialog(), "OK") != nullptr; });
    return dialog();
  }
  // Needs an open dialog and matches the whole text of the box.
  QCheckBox* checkOf(const QString& label) {
    for (auto* box : dialog()->findChildren<QCheckBox*>())
      if (box->text() == label) return box;
    return nullptr;
  }
  // Takes a fresh snapshot at each call and returns a copy, so a line fetched before the dialog
  // was accepted would not show the change. JSON null when no line has the id.
  Json lineOf(const std::string& id) {
    const Json ticket = stage.orders().snapshot(orderId).value_or(Json::object());
    for (const Json& l : ticket["data"]["details"])
      if (l["id"] == id) return l;
    return nullptr;
  }
  QCoro::Task<Json> hold() { return order_ui_dispatcher::handle_order_ui_event(stage.ctx(orderId), Json{{"op", "hold"}}); }

  // Must stay above orderId, whose initializer uses the stage. The release receipt is switched on
  // here, the receipt after a hold is not.
  OrderUiPrintStage stage{Json{{"auto_receipt_after_hold_release", true}}};
  std::string orderId = stage.newOrder();
};

TEST_F(HoldsTest, NoDialogForATicketOfNotesAndSeparators) {
  stage.addLine(orderId, OrderUiPrintStage::line("n", {{"kind", "NOTE"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("s", {{"kind", "separator"}}));
  // Awaited directly, because with nothing to hold the event ends without waiting for input.
  awaitTask(hold());
  EXPECT_EQ(dialog(), nullptr);
}

TEST_F(HoldsTest, LateAtNightTheFirstTimeIsTomorrowAndOkStoresIt) {
  stage.clock().advanceSecs(11 * 3600 + 58 * 60);  // 23:58
  stage.store().setData("fees", "order_hold", "15, 45 ,x");
  stage.addLine(orderId, OrderUiPrintStage::line("a", {{"name", "Ribs"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("p", {{"name", "Wings"}, {"status", "placed"}}));
  auto pending = hold();
  OrderDialogFrame* frame = waitForDialog();
  ASSERT_NE(frame, nullptr);
  QStringList chips;
  for (auto* b : frame->findChildren<QPushButton*>(QStringLiteral("preset"))) chips << b->text();
  EXPECT_EQ(chips, (QStringList{"15m", "45m"}));
  // The first time offered is 23:58 plus five minutes, 00:03 on the next day; the minute box shows
  // 00 for it, yet the 3 minutes are kept in the stored time below.
  EXPECT_EQ(frame->findChild<QComboBox*>("hour")->currentText(), "00");
  EXPECT_EQ(frame->findChild<QComboBox*>("minute")->currentText(), "00");
  ASSERT_NE(checkOf("Wings"), nullptr);
  // A line already placed is listed but cannot be chosen.
  EXPECT_FALSE(checkOf("Wings")->isEnabled());
  // Clicks near the top left corner, where the box itself is drawn; the default centre of a wide
  // widget may lie outside its clickable part.
  QTest::mouseClick(checkOf("Ribs"), Qt::LeftButton, {}, QPoint(4, 4));
  ASSERT_TRUE(waitUntil([&] { return keyOf(frame, "Mar 3, 12:03 AM") != nullptr; }));
  ASSERT_TRUE(testing::tap(frame, "OK"));
  awaitTask(std::move(pending));
  EXPECT_EQ(lineOf("a")["status"], "HOLD");
  EXPECT_EQ(lineOf("a")["hold_till"], "2026-03-03 00:03:00");
  EXPECT_EQ(lineOf("p")["status"], "placed");
  // The holds sit on the lines, so the time of the order's own hold stays empty.
  EXPECT_EQ(stage.orders().snapshot(orderId)->at("data").at("order").at("hold"), (Json{{"ts", ""}}));
  EXPECT_FALSE(lineOf("p").contains("hold_till"));
}

TEST_F(HoldsTest, OkWithNothingCheckedReleasesEveryHeldLineAndPrintsTheReleaseReceipt) {
  stage.addLine(orderId, OrderUiPrintStage::line("a", {{"status", "HOLD"}, {"hold_till", "2026-03-02 13:00:00"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("b", {{"status", "HOLD"}, {"hold_till", "garbled"}}));
  auto pending = hold();
  OrderDialogFrame* frame = waitForDialog();
  ASSERT_NE(frame, nullptr);
  // Lines already on hold come up checked, which is why Clear All is needed before OK can release
  // them.
  EXPECT_TRUE(checkOf("a")->isChecked());
  // An unreadable time shows as the first hold-until time, now plus five minutes.
  EXPECT_NE(keyOf(frame, "Mar 2, 12:05 PM"), nullptr);
  EXPECT_NE(keyOf(frame, "Mar 2, 1:00 PM"), nullptr);
  ASSERT_TRUE(testing::tap(frame, "Clear All"));
  ASSERT_TRUE(testing::tap(frame, "OK"));
  awaitTask(std::move(pending));
  for (const char* id : {"a", "b"}) {
    EXPECT_EQ(lineOf(id)["status"], "PENDING") << id;
    EXPECT_EQ(lineOf(id)["hold_till"], "") << id;
  }
  // The event's task does not wait for the receipt, so the print is looked for after settling. Two
  // released lines give one receipt.
  ASSERT_TRUE(stage.settle());
  EXPECT_EQ(stage.printer().prints().size(), 1u);
  EXPECT_TRUE(stage.orders().isReceipted(orderId));
}

TEST_F(HoldsTest, ApplyAllHoldsEverySelectableLineUntilTheChosenTime) {
  stage.addLine(orderId, OrderUiPrintStage::line("a"));
  stage.addLine(orderId, OrderUiPrintStage::line("b"));
  auto pending = hold();
  OrderDialogFrame* frame = waitForDialog();
  ASSERT_NE(frame, nullptr);
  // 09:00 at noon is tomorrow morning.
  auto* hour = frame->findChild<QComboBox*>("hour");
  hour->setCurrentIndex(9);
  // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the test emits
  // it by hand.
  emit hour->activated(9);
  auto* minute = frame->findChild<QComboBox*>("minute");
  minute->setCurrentIndex(0);
  emit minute->activated(0);
  // Neither line was checked before; this key alone gives both the chosen time.
  ASSERT_TRUE(testing::tap(frame, "Apply All"));
  ASSERT_TRUE(testing::tap(frame, "OK"));
  awaitTask(std::move(pending));
  for (const char* id : {"a", "b"}) EXPECT_EQ(lineOf(id)["hold_till"], "2026-03-03 09:00:00") << id;
  ASSERT_TRUE(stage.settle());
  EXPECT_TRUE(stage.printer().prints().empty()) << "no receipt after hold in this store";
}

TEST_F(HoldsTest, AReleaseClearsAttentionAndSendsOnlyWhenSomethingWasHeld) {
  stage.addLine(orderId, OrderUiPrintStage::line("a"));
  const auto release = [&] {
    awaitTask(order_ui_dispatcher::handle_order_ui_event(stage.ctx(orderId), Json{{"op", "order_release"}}));
  };
  release();
  // Nothing was held, so the kitchen gets nothing, but attention is still cleared.
  EXPECT_TRUE(stage.kitchenSends().empty());
  EXPECT_EQ(stage.orders().snapshot(orderId)->at("attention"), false);
  // The lower-case status counts as held as well.
  stage.addLine(orderId, OrderUiPrintStage::line("h", {{"status", "hold"}, {"hold_till", "2026-03-02 18:00:00"}}));
  release();
  ASSERT_EQ(stage.kitchenSends().size(), 1u);
  // The send took the released line as pending; being sent, it is placed now.
  const Json sent = stage.kitchenSends()[0].ticket["data"]["details"];
  // The ticket sent carries the whole order, with a first and the released h second, not just the
  // released line.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1]["status"], "PENDING");
  EXPECT_EQ(lineOf("h")["status"], "PLACED");
  EXPECT_EQ(lineOf("h")["hold_till"], "");
  ASSERT_TRUE(stage.settle());
  // The release receipt is on in this fixture, yet this event prints none, unlike a release
  // through the dialog.
  EXPECT_TRUE(stage.printer().prints().empty());
}

}  // namespace
}  // namespace kestrio
