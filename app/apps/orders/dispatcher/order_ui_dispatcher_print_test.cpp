/*
 * Drives the receipt and kitchen paths of the order screen on a stage with its own order session,
 * a loopback printer and a record of kitchen sends and messages. A case picks its workflow flags,
 * adds an order, fires an event or calls a handler, then reads what came out. Automatic prints run
 * as background tasks that outlast the event, so settle() has to come before their results are
 * checked. The in-flight sets belong to the process and not to the stage, so an id left in them
 * would outlive its test.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/dispatcher/test/order_ui_print_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::keyOf;
using testing::OrderUiPrintStage;
using testing::waitUntil;

// Builds an event from its name and extra fields: op("receipt_slave", {{"sub_idx", "1"}}) holds
// both op and sub_idx. The extras are taken by value, so the caller's object is not changed.
Json op(const std::string& name, Json extra = Json::object()) {
  extra["op"] = name;
  return extra;
}

QByteArray allPrints(const OrderUiPrintStage& stage) {
  QByteArray all;
  for (const QByteArray& p : stage.printer().prints()) all += p;
  return all;
}

TEST(OrderUiPrintTest, ManualReceiptPrintsTheTicketMarksItAndSaysSo) {
  // No workflow flag is set, so whatever prints here comes from the receipt event alone.
  OrderUiPrintStage stage(Json::object());
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1", {{"name", "Dumplings"}}));
  stage.dispatch(id, op("receipt"));
  ASSERT_TRUE(stage.settle());
  ASSERT_EQ(stage.printer().prints().size(), 1u);
  EXPECT_TRUE(stage.printer().prints()[0].contains("Dumplings"));
  EXPECT_TRUE(stage.orders().isReceipted(id));
  // The new order gets its number on the way to the printer, as numbering comes before the
  // snapshot.
  EXPECT_TRUE(stage.orders().snapshot(id)->contains("daily_seq"));
  EXPECT_EQ(stage.snacks(), QStringList{"Receipt sent to printer"});
  // The manual receipt neither tests nor fills the in-flight sets, nor sends anything.
  EXPECT_TRUE(stage.kitchenSends().empty());
}

TEST(OrderUiPrintTest, AManualSplitReceiptPrintsItsPositionWithoutStoringIt) {
  OrderUiPrintStage stage(Json::object());
  const std::string id = stage.newOrder();
  // The closure is a temporary that lives until the end of the full expression. awaitTask finishes
  // the coroutine within it, so the captured references stay valid.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await stage.orders().editOrder(id, [](Json& t) {
      // Only the second split has a line, so "Soup" on the paper shows that index 1 was printed
      // and not its neighbour.
      t["splits"] = Json::array({Json{{"data", {{"details", Json::array()}}}},
                                 Json{{"data", {{"details", Json::array({OrderUiPrintStage::line("s", {{"name", "Soup"}})})}}}}});
    });
    co_return 0;
  }());
  // The index is sent as text here, and the handler has to accept it as split 1.
  stage.dispatch(id, op("receipt_slave", {{"sub_idx", "1"}}));
  ASSERT_TRUE(stage.settle());
  ASSERT_EQ(stage.printer().prints().size(), 1u);
  // The paper counts from one: index 1 of two splits reads [2/2].
  EXPECT_TRUE(stage.printer().prints()[0].contains("[2/2]"));
  EXPECT_TRUE(stage.printer().prints()[0].contains("Soup"));
  EXPECT_TRUE(stage.orders().isReceipted(id, 1));
  // The mark belongs to a single split, so the first one still counts as not receipted.
  EXPECT_FALSE(stage.orders().isReceipted(id, 0));
  // The position was added to the printed snapshot only; a fresh one from the session must not
  // have it.
  EXPECT_FALSE(stage.orders().snapshot(id, 1)->contains("split_idx"));
}

TEST(OrderUiPrintTest, ReceiptsThatPrintNothing) {
  struct Case {
    const char* name;
    bool printer;
    Json event;
    QStringList snacks;
    bool offline = false;
  };
  // A split receipt with index -1 or with none is dropped without a word, while a missing printer
  // or number is told to the person. The last field defaults to false, so only the rows that cut
  // off the numbering set it.
  const Case cases[] = {
      {"slave -1", true, op("receipt_slave", {{"sub_idx", -1}}), {}},
      {"slave of no index", true, op("receipt_slave"), {}},
      {"no printer", false, op("receipt"), {"No receipt printer configured"}},
      {"no ticket number", true, op("receipt"), {"Receipt not printed: no ticket number from the backend"}, true},
      {"send without a ticket number", true, op("send"), {"Not sent to kitchen: no ticket number from the backend"},
       true},
  };
  for (const Case& c : cases) {
    // A new stage for each row keeps the prints, marks and messages of one from counting in the
    // next.
    OrderUiPrintStage stage(Json::object(), c.printer);
    const std::string id = stage.newOrder();
    stage.addLine(id, OrderUiPrintStage::line("l1"));
    if (c.offline) stage.numbersUnreachable();
    stage.dispatch(id, c.event);
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(stage.printer().prints().empty()) << c.name;
    EXPECT_FALSE(stage.orders().isReceipted(id)) << c.name;
    EXPECT_TRUE(stage.kitchenSends().empty()) << c.name;
    // Compares the whole list, so a message too many fails as well as a missing one.
    EXPECT_EQ(stage.snacks(), c.snacks) << c.name;
  }
}

TEST(OrderUiPrintTest, ASaveWithEveryFlagPrintsOneReceiptAndSendsOnce) {
  // Two kitchen triggers are on at once, after the save and after the receipt. One of them has to
  // give way, through the in-flight set or because nothing is left unsent.
  OrderUiPrintStage stage(
      {{"auto_receipt_after_save", true}, {"auto_kitchen_after_save", true}, {"auto_kitchen_after_receipt", true}});
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1"));
  stage.dispatch(id, op("save"));
  ASSERT_TRUE(stage.settle());
  EXPECT_EQ(stage.printer().prints().size(), 1u);
  ASSERT_EQ(stage.kitchenSends().size(), 1u);
  const auto& send = stage.kitchenSends()[0];
  EXPECT_EQ(send.orderId, id);
  EXPECT_TRUE(send.request.autoPack);
  EXPECT_FALSE(send.request.forceUpsert);
  // The auto_receipt_after_kitchen flag is not set, so the send must not ask for a second receipt.
  EXPECT_FALSE(send.request.autoReceiptAfterKitchen);
  EXPECT_EQ(send.request.idx, -1);
  EXPECT_TRUE(stage.orders().isReceipted(id));
  // Both sets must be empty before the second save. With an id left behind, that save would print
  // nothing for the wrong reason and the checks below would still pass.
  EXPECT_TRUE(order_ui_dispatcher::_autoReceiptInFlight().empty());
  EXPECT_TRUE(order_ui_dispatcher::_autoKitchenInFlight().empty());
  // Saved again with nothing new: receipted and sent, so nothing more.
  stage.dispatch(id, op("save"));
  ASSERT_TRUE(stage.settle());
  EXPECT_EQ(stage.printer().prints().size(), 1u);
  EXPECT_EQ(stage.kitchenSends().size(), 1u);
}

TEST(OrderUiPrintTest, TwoQuickSavesOfOneOrderPrintOnce) {
  OrderUiPrintStage stage(Json{{"auto_receipt_after_save", true}});
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1"));
  // Both events are started before either is awaited, so the second save can arrive while the
  // receipt of the first is under way.
  auto first = order_ui_dispatcher::handle_order_ui_event(stage.ctx(id), op("save"));
  auto second = order_ui_dispatcher::handle_order_ui_event(stage.ctx(id), op("save"));
  awaitTask(std::move(first));
  awaitTask(std::move(second));
  ASSERT_TRUE(stage.settle());
  EXPECT_EQ(stage.printer().prints().size(), 1u);
}

TEST(OrderUiPrintTest, TheKitchenAfterSaveCarriesTheReceiptAfterKitchenFlag) {
  for (const bool after : {false, true}) {
    OrderUiPrintStage stage({{"auto_kitchen_after_save", true}, {"auto_receipt_after_kitchen", after}});
    const std::string id = stage.newOrder();
    stage.dispatch(id, op("save"));
    ASSERT_TRUE(stage.settle());
    // The first save comes before any line is added: needsKitchenPrint finds nothing to send, and
    // no task starts.
    EXPECT_TRUE(stage.kitchenSends().empty()) << "nothing to send on an empty ticket";
    stage.addLine(id, OrderUiPrintStage::line("l1"));
    stage.dispatch(id, op("save"));
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.kitchenSends().size(), 1u);
    // The flag travels inside the request. The stage records the send and prints no receipt for
    // it, so the printer stays empty for both values.
    EXPECT_EQ(stage.kitchenSends()[0].request.autoReceiptAfterKitchen, after);
    EXPECT_TRUE(stage.printer().prints().empty());
  }
}

TEST(OrderUiPrintTest, TheReceiptAfterPaymentAndItsExclusions) {
  struct Case {
    const char* kind;
    const char* method;
    Json flags;
    bool prints;
  };
  const Json excludeAll{{"auto_receipt_after_pay_exclude_pickup", true},
                        {"auto_receipt_after_pay_exclude_togo", true},
                        {"auto_receipt_after_pay_exclude_cc", true}};
  // With all exclusions on, the dine-in cash order still prints, and each of the next three rows
  // is stopped by one exclusion: pickup, togo or credit. The last row would match two of them but
  // has the flags off, so it prints, which shows that the kind and method alone hold nothing back.
  const Case cases[] = {
      {"dinein", "CASH", excludeAll, true},
      {"pickup", "CASH", excludeAll, false},
      {"togo", "CASH", excludeAll, false},
      {"dinein", "credit", excludeAll, false},
      {"pickup", "CREDIT", Json::object(), true},
  };
  for (const Case& c : cases) {
    Json workflow = c.flags;
    workflow["auto_receipt_after_pay"] = true;
    OrderUiPrintStage stage(workflow);
    const std::string id = stage.newOrder(c.kind);
    stage.addLine(id, OrderUiPrintStage::line("l1"));
    stage.dispatch(id, op("payment_complete", {{"method", c.method}, {"amount", 5.4}, {"order_id", id}}));
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.printer().prints().size(), c.prints ? 1u : 0u) << c.kind << " " << c.method;
    // A receipt held back must leave no mark, or a later one would be skipped as already done.
    EXPECT_EQ(stage.orders().isReceipted(id), c.prints) << c.kind << " " << c.method;
    EXPECT_TRUE(stage.snacks().isEmpty());
  }
}

TEST(OrderUiPrintTest, APaymentWithoutAPrinterPrintsAndSaysNothingButStillSends) {
  // The false at the end takes the printer away. The receipt trigger then stops without a message,
  // while the kitchen trigger does not depend on a printer and goes on.
  OrderUiPrintStage stage({{"auto_receipt_after_pay", true}, {"auto_kitchen_after_paid", true},
                           {"auto_receipt_after_kitchen", true}},
                          false);
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1"));
  stage.dispatch(id, op("payment_complete", {{"method", "CASH"}}));
  ASSERT_TRUE(stage.settle());
  EXPECT_TRUE(stage.printer().prints().empty());
  EXPECT_TRUE(stage.snacks().isEmpty());
  EXPECT_FALSE(stage.orders().isReceipted(id));
  ASSERT_EQ(stage.kitchenSends().size(), 1u);
  // False even though auto_receipt_after_kitchen is on, because the send after a payment does not
  // pass that flag along.
  EXPECT_FALSE(stage.kitchenSends()[0].request.autoReceiptAfterKitchen);
}

TEST(OrderUiPrintTest, TheSendAsksFirstWhenTheStoreWantsIt) {
  OrderUiPrintStage stage({{"send_confirm", true}, {"auto_receipt_after_kitchen", true}});
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1"));
  // Cancel, then Send, then Send again on a ticket with nothing unsent: the manual send
  // does not test for unsent lines.
  for (const bool confirm : {false, true, true}) {
    // The dialog of the round before may still be closing; without this wait keyOf could find its
    // Send button and click the wrong dialog.
    ASSERT_TRUE(waitUntil([&] { return keyOf(stage.window(), "Send") == nullptr; }));
    const std::size_t before = stage.kitchenSends().size();
    // Held and not awaited at once: the handler is suspended until a button is clicked, so
    // awaiting it here would never return.
    auto pending = order_ui_dispatcher::handle_order_ui_event(stage.ctx(id), op("send"));
    ASSERT_TRUE(waitUntil([&] { return keyOf(stage.window(), "Send") != nullptr; }));
    bool asked = false;
    for (auto* label : stage.window()->findChildren<QLabel*>()) asked |= label->text() == "Send to kitchen?";
    EXPECT_TRUE(asked);
    // The dialog has no handle of its own here, so Cancel is reached through the button box that
    // holds Send.
    auto* box = keyOf(stage.window(), "Send")->parentWidget();
    ASSERT_NE(qobject_cast<QDialogButtonBox*>(box), nullptr);
    if (confirm) keyOf(stage.window(), "Send")->click();
    else qobject_cast<QDialogButtonBox*>(box)->button(QDialogButtonBox::Cancel)->click();
    const Json result = awaitTask(std::move(pending));
    // The totals over the three rounds are 0, 1 and 2.
    EXPECT_EQ(stage.kitchenSends().size(), before + (confirm ? 1u : 0u));
    // The sender learns of a declined send; a send answers its event.
    if (confirm) EXPECT_EQ(result.value("op", ""), "send");
    else EXPECT_EQ(result, (Json{{"ok", false}}));
  }
  ASSERT_EQ(stage.kitchenSends().size(), 2u);
  EXPECT_TRUE(stage.kitchenSends()[0].request.autoReceiptAfterKitchen);
  EXPECT_TRUE(stage.orders().snapshot(id)->contains("daily_seq"));
}

TEST(OrderUiPrintTest, TheVoidReceiptPrintsTheVoidedLinesOnce) {
  OrderUiPrintStage stage(Json{{"auto_receipt_after_void", true}});
  const std::string id = stage.newOrder();
  stage.addLine(id, OrderUiPrintStage::line("l1", {{"name", "Noodles"}, {"status", "VOID"}}));
  // Called twice with no settle() between: the first call has put the id in the set, so the second
  // one returns and a single receipt comes out.
  order_ui_dispatcher::_maybeAutoReceiptAfterVoid(stage.ctx(id), -1);
  order_ui_dispatcher::_maybeAutoReceiptAfterVoid(stage.ctx(id), -1);
  ASSERT_TRUE(stage.settle());
  ASSERT_EQ(stage.printer().prints().size(), 1u);
  // The void receipt writes no mark, which leaves the ticket open to an ordinary receipt later.
  EXPECT_FALSE(stage.orders().isReceipted(id));
  // The same ticket on a plain receipt leaves the voided line out.
  stage.dispatch(id, op("receipt"));
  ASSERT_TRUE(stage.settle());
  ASSERT_EQ(stage.printer().prints().size(), 2u);
  const QByteArray voided = stage.printer().prints()[0];
  const QByteArray plain = stage.printer().prints()[1];
  // The order's only line is void, so the plain receipt has no lines at all. The void receipt
  // carries that line and the pay status, and has to be clearly longer.
  EXPECT_GT(voided.size(), plain.size() + 100);
}

}  // namespace
}  // namespace kestrio
