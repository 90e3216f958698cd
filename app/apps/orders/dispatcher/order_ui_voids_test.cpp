/*
 * Drives the void, reopen and close operations from event to stored result: an event goes to
 * handle_order_ui_event on an OrderUiPrintStage, the dialog it may open is found and clicked, and
 * the ticket and the messages are read back. VoidsTest keeps one stage and one current order id,
 * and its helpers work on that order. The event has to be started before its dialog can be found,
 * and awaited only after the click, because it is suspended until the dialog answers. The last
 * test stands apart and hands _showSnackSafe a sink that throws.
 */
#include <gtest/gtest.h>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_ui_print_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using testing::keyOf;
using testing::OrderUiPrintStage;
using testing::waitUntil;

// An approved sale of 5.40 unless extra says otherwise: its keys overwrite the defaults, so
// {{"action", "VOID"}} yields a payment already voided. The id comes from the method, so two
// payments of one method on a ticket need an explicit id to be told apart.
Json pay(const char* method, Json extra = Json::object()) {
  Json p{{"id", std::string("p-") + method}, {"status", "APPROVED"}, {"method", method}, {"action", "SALE"},
         {"amount", "5.40"}, {"card_type", "VISA"}, {"last4", "4242"}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

class VoidsTest : public ::testing::Test {
 protected:
  // Edits through the order session, as the handlers' own data does, so revisions move with the
  // change. Index -1 is the order itself and 0 upward are its split tickets.
  void setTicket(std::function<void(Json&)> change, int idx = -1) {
    // The coroutine reads its captures from a temporary closure that lives until the end of this
    // statement. That is enough because awaitTask waits for it inside the same statement.
    awaitTask([&]() -> QCoro::Task<int> {
      co_await stage.orders().editOrder(orderId, change, idx);
      co_return 0;
    }());
  }
  void addPayment(Json p, int idx = -1) {
    setTicket([&](Json& t) { t["data"]["pay"].push_back(p); }, idx);
  }
  void addSplits(int count) {
    // Each split gets one line named after its index and an empty payment list: addSplits(2) on a
    // new order gives "s0" at index 0 and "s1" at index 1.
    setTicket([&](Json& t) {
      for (int i = 0; i < count; ++i)
        t["splits"].push_back(Json{{"open", true},
                                   {"data", {{"details", Json::array({OrderUiPrintStage::line("s" + std::to_string(i))})},
                                             {"pay", Json::array()}}}});
    });
  }
  // A snapshot: it does not follow later edits, so tests call it again after each event. A ticket
  // that does not exist reads as an empty object, on which value() still works.
  Json ticket(int idx = -1) { return stage.orders().snapshot(orderId, idx).value_or(Json::object()); }
  OrderDialogFrame* dialog() { return stage.window()->findChild<OrderDialogFrame*>(); }
  // Runs the event, answering its dialog with `button` (none: no dialog is expected).
  Json run(Json event, const char* button, int idx = -1) {
    auto pending = order_ui_dispatcher::handle_order_ui_event(stage.ctx(orderId, idx), std::move(event));
    if (button) {
      // ASSERT macros cannot be used in a function that returns a value, so the wait is only
      // expected and the button is looked up again before the click.
      EXPECT_TRUE(waitUntil([&] { return dialog() && keyOf(dialog(), button); })) << button;
      if (dialog() && keyOf(dialog(), button)) keyOf(dialog(), button)->click();
    }
    Json result = awaitTask(std::move(pending));
    // The next run() looks for a dialog by type, so this one has to be gone first or the next
    // search could find it again.
    waitUntil([&] { return dialog() == nullptr; });
    return result;
  }

  // Members are initialised in the order declared, and orderId's initialiser calls the stage, so
  // the stage must stay above it.
  OrderUiPrintStage stage{Json::object()};
  std::string orderId = stage.newOrder();
};

TEST_F(VoidsTest, ACashOnlyOrderIsVoidedWithItsPaymentAndLines) {
  stage.addLine(orderId, OrderUiPrintStage::line("a", {{"subs", Json::array({Json{{"id", "m"}, {"status", "PLACED"}}})}}));
  stage.addLine(orderId, OrderUiPrintStage::line("n", {{"kind", "NOTE"}, {"status", "PLACED"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("sep", {{"kind", "SEPARATOR"}, {"status", "PENDING"}}));
  // The status is in lower case, unlike the default of pay(); the payment is still expected to be
  // voided with the order.
  addPayment(pay("CASH", {{"status", "approved"}}));
  const Json result = run(Json{{"op", "order_void"}}, "Void Order");
  EXPECT_EQ(result["op"], "order_void");
  const Json t = ticket();
  EXPECT_EQ(t["voided"], true);
  EXPECT_EQ(t["status"], "VOIDED");
  EXPECT_EQ(t["open"], false);
  EXPECT_EQ(t["data"]["order"]["voided"], true);
  const Json p = t["data"]["pay"][0];
  EXPECT_EQ(p["voided"], true);
  EXPECT_EQ(p["action"], "VOID") << "a voided payment no longer counts as a sale";
  EXPECT_TRUE(p.contains("void_at") && p.contains("void_station"));
  EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(p.value("voided_at", "")), Qt::ISODateWithMs).isValid());
  const Json lines = t["data"]["details"];
  // The ordinary line and its sub-entry are marked to be taken back, while the note and the
  // separator keep the statuses they came with.
  EXPECT_EQ(lines[0]["status"], "TO_VOID");
  EXPECT_EQ(lines[0]["subs"][0]["status"], "TO_VOID");
  EXPECT_EQ(lines[1]["status"], "PLACED");
  EXPECT_EQ(lines[2]["status"], "PENDING");
  EXPECT_TRUE(stage.snacks().contains("Order voided"));
  ASSERT_EQ(stage.notices.size(), 1u);
  EXPECT_EQ(stage.notices[0].first, "void");
  EXPECT_EQ(stage.notices[0].second["order_id"], orderId);
}

TEST_F(VoidsTest, CardPaymentsDecideTheDialogAndTheRecheck) {
  struct Case {
    const char* name;
    Json payment;
    const char* button;
    bool voided;
    QString message;
  };
  const Case cases[] = {
      {"card in force", pay("CREDIT"), "I've Voided - Continue", false,
       "1 credit payment not voided yet. Please void it on the terminal first."},
      {"voided through the records", pay("CREDIT", {{"action", "VOID"}}), "Void Order", true, "Order voided"},
      {"marked voided", pay("CREDIT", {{"voided", true}}), "Void Order", true, "Order voided"},
      // The guest may have been charged: listed with the cards, refused until staff settle it.
      {"a card sale of unknown result", pay("CREDIT", {{"status", "UNKNOWN"}}), "I've Voided - Continue", false,
       "1 credit payment not voided yet. Please void it on the terminal first."},
      {"an unknown sale found not charged", pay("CREDIT", {{"status", "DECLINED"}, {"msg", "Not charged"}}),
       "Void Order", true, "Order voided"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The member is replaced, not shadowed, because addPayment, ticket and run all read it. Each
    // case thus starts on an order without earlier payments.
    orderId = stage.newOrder();
    stage.addLine(orderId, OrderUiPrintStage::line("a"));
    addPayment(c.payment);
    const Json result = run(Json{{"op", "order_void"}}, c.button);
    EXPECT_EQ(ticket().value("voided", false), c.voided);
    EXPECT_EQ(stage.snacks().last(), c.message);
    if (!c.voided) EXPECT_EQ(result, (Json{{"ok", false}}));
  }
  // A card voided through the records keeps its record as it was.
  EXPECT_FALSE(ticket()["data"]["pay"][0].contains("voided_at"));
}

TEST_F(VoidsTest, APaymentRecordedWhileTheDialogIsOpenKeepsTheOrder) {
  struct Case {
    const char* name;
    Json payment;
    QString message;
  };
  const Case cases[] = {
      {"a card", pay("CREDIT", {{"id", "late"}}), "1 credit payment not voided yet. Please void it on the terminal first."},
      // This store has no gift-card ledger to give the charge back through.
      {"a gift card", pay("GIFTCARD", {{"id", "late"}, {"ext_info", {{"card_number", "4000004242"}}}}),
       "Failed to credit gift card ****4242: gift cards are not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orderId = stage.newOrder();
    stage.addLine(orderId, OrderUiPrintStage::line("a"));
    addPayment(pay("CASH"));
    // run() is not used here, because the second payment has to land between the opening of the
    // dialog and the click.
    auto pending = order_ui_dispatcher::handle_order_ui_event(stage.ctx(orderId), Json{{"op", "order_void"}});
    ASSERT_TRUE(waitUntil([&] { return dialog() && keyOf(dialog(), "Void Order"); }));
    // Another station records a payment on the ticket meanwhile.
    addPayment(c.payment);
    // The dialog was built when the ticket held cash only, so its button still reads "Void Order".
    // The refusal can only come from reading the ticket again after the answer.
    keyOf(dialog(), "Void Order")->click();
    EXPECT_EQ(awaitTask(std::move(pending)), (Json{{"ok", false}}));
    const Json t = ticket();
    EXPECT_FALSE(t.value("voided", false));
    // The refusal is all or nothing: the cash payment, which could have been voided, must still be
    // an untouched sale as well.
    for (const Json& p : t["data"]["pay"]) {
      EXPECT_FALSE(p.contains("voided")) << p["id"];
      EXPECT_EQ(p["action"], "SALE") << p["id"];
    }
    EXPECT_EQ(stage.snacks().last(), c.message);
  }
}

TEST_F(VoidsTest, AWholeOrderWithASplitPaymentInForceIsRefused) {
  addSplits(2);
  addPayment(pay("CREDIT"), 1);
  // A null button means that the refusal comes before any question is asked. The order's own
  // payment list is empty here; the card sits on split 1.
  const Json result = run(Json{{"op", "void_order"}}, nullptr);
  EXPECT_EQ(result, (Json{{"ok", false}}));
  EXPECT_EQ(stage.snacks(), QStringList{"Void the split tickets' payments first"});
  EXPECT_FALSE(ticket().value("voided", false));
}

TEST_F(VoidsTest, ASplitVoidMarksOnlyItsTicketAndACancelChangesNothing) {
  addSplits(3);
  // An equal revision shows that the cancel wrote nothing at all, which comparing the visible
  // fields alone would not prove.
  const std::int64_t before = ticket().value("local_rev", 0);
  EXPECT_EQ(run(Json{{"op", "split_void"}, {"sub_idx", 1}}, "Cancel"), (Json{{"ok", false}}));
  EXPECT_EQ(ticket().value("local_rev", 0), before);
  // The event names the split through sub_idx while the screen's own index stays at -1, the whole
  // order.
  run(Json{{"op", "split_void"}, {"sub_idx", 1}}, "Void Order");
  EXPECT_EQ(ticket(1)["status"], "VOIDED");
  EXPECT_EQ(ticket(1)["data"]["details"][0]["status"], "TO_VOID");
  for (int idx : {-1, 0, 2}) {
    // value() is given a default because a ticket that was never voided may lack the key
    // altogether.
    EXPECT_FALSE(ticket(idx).value("voided", false)) << idx;
    EXPECT_NE(ticket(idx).value("status", Json()), "VOIDED") << idx;
  }
  EXPECT_EQ(ticket(0)["data"]["details"][0]["status"], "PENDING");
}

// One void, one kitchen job: the lines the kitchen had go out once, marked as taken back,
// so the receipt's kitchen step that follows the void sends nothing again.
TEST(VoidKitchen, AVoidedOrderGoesToTheKitchenOnce) {
  // With all three settings on there are two ways to the kitchen, the void's own and the one
  // behind the receipt. Switching any of them off would let the test pass without meeting the
  // duplicate.
  OrderUiPrintStage stage{Json{{"kitchen_after_void", true}, {"auto_receipt_after_void", true},
                               {"auto_kitchen_after_receipt", true}}};
  const std::string orderId = stage.newOrder();
  stage.addLine(orderId, OrderUiPrintStage::line("burger", {{"status", "PLACED"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("rolls", {{"status", "PLACED"}}));
  auto pending = order_ui_dispatcher::handle_order_ui_event(stage.ctx(orderId), Json{{"op", "order_void"}});
  OrderDialogFrame* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (dialog = stage.window()->findChild<OrderDialogFrame*>()) && keyOf(dialog, "Void Order");
  }));
  keyOf(dialog, "Void Order")->click();
  awaitTask(std::move(pending));
  // The stage is settled before the sends are counted, so that a second job sent late would still
  // show up.
  ASSERT_TRUE(stage.settle());
  ASSERT_EQ(stage.kitchenSends().size(), 1u);
  const Json& sent = stage.kitchenSends()[0].ticket["data"]["details"];
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["status"], "TO_VOID");
  EXPECT_FALSE(stage.orders().needsKitchenPrint(orderId, -1)) << "the kitchen has been told";
}

TEST_F(VoidsTest, ALineVoidGoesThroughTheKitchenOnlyWhenItWasSent) {
  // "placed" in lower case still counts as sent, so this line becomes TO_VOID and waits for the
  // kitchen. The line "new" was not sent and goes straight to VOID.
  stage.addLine(orderId, OrderUiPrintStage::line("placed", {{"status", "placed"}}));
  stage.addLine(orderId, OrderUiPrintStage::line("new"));
  run(Json{{"op", "item_void"}, {"detailId", "placed"}}, nullptr);
  // The second event carries no detailId, so the line it voids is the focused one; the focus
  // therefore has to be set first.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await stage.orders().focusItem("new", orderId, -1, std::nullopt);
    co_return 0;
  }());
  run(Json{{"op", "item_void"}}, nullptr);
  EXPECT_EQ(ticket()["data"]["details"][0]["status"], "TO_VOID");
  EXPECT_EQ(ticket()["data"]["details"][1]["status"], "VOID");
}

TEST_F(VoidsTest, AReopenedSplitKeepsEveryVoidedRecord) {
  addSplits(2);
  addPayment(pay("CASH"), 0);
  // This card was voided before the split was, so the split ends up with two voided records of
  // different origin, and the reopen has to keep both.
  addPayment(pay("CREDIT", {{"action", "VOID"}}), 0);
  run(Json{{"op", "split_void"}, {"sub_idx", 0}}, "Void Order");
  // Asserted, because everything after it is meaningless if the void did not take place.
  ASSERT_EQ(ticket(0)["data"]["pay"][0]["voided"], true);
  const std::int64_t before = ticket().value("local_rev", 0);
  run(Json{{"op", "split_reopen"}, {"sub_idx", 0}}, "Cancel");
  EXPECT_EQ(ticket().value("local_rev", 0), before) << "a cancelled reopen changes and pushes nothing";
  run(Json{{"op", "split_reopen"}, {"sub_idx", 0}}, "Reopen");
  const Json split = ticket(0);
  EXPECT_EQ(split["open"], true);
  EXPECT_EQ(split["voided"], false);
  // Reopening sets the status to null and does not bring back an earlier one. The lines are not
  // restored either: below, the voided one still reads TO_VOID.
  EXPECT_TRUE(split["status"].is_null());
  ASSERT_EQ(split["data"]["pay"].size(), 2u) << "the voided records are the trace of the void";
  EXPECT_EQ(split["data"]["pay"][0]["method"], "CASH");
  EXPECT_EQ(split["data"]["pay"][0]["action"], "VOID");
  EXPECT_EQ(split["data"]["pay"][1]["method"], "CREDIT");
  EXPECT_EQ(split["data"]["details"][0]["status"], "TO_VOID");
  EXPECT_EQ(stage.snacks().last(), "Split ticket reopened");
}

TEST_F(VoidsTest, ClosingASplitClosesOnlyIt) {
  addSplits(2);
  // Both the event and the screen point at split 1 here, unlike the split voids above, which are
  // run from the whole order.
  run(Json{{"op", "order_close"}, {"sub_idx", 1}}, nullptr, 1);
  EXPECT_EQ(ticket(1)["open"], false);
  EXPECT_EQ(ticket(0)["open"], true);
  // The order itself may have no "open" key, so the default is null and the check is only that it
  // was not set to false.
  EXPECT_NE(ticket().value("open", Json()), false);
  EXPECT_EQ(stage.snacks().last(), "Order closed");
}

// A sink whose overlay cannot show anything.
class VoidsTestFailingSnacks : public SnackSink {
 public:
  void showSnackBar(SnackBar) override { throw std::runtime_error("no overlay"); }
};

TEST(ShowSnackSafe, AFailingSinkIsLoggedAndTheMessageFallsBackToTheDebugLine) {
  QStringList lines;
  // The sink writes into a local list by reference, so it must be taken off again before the test
  // returns; that is done before the results are checked.
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    lines << QStringLiteral("%1 %2").arg(QLatin1String(logLevelName(level)), message);
  });
  QWidget page;
  VoidsTestFailingSnacks sink;
  OrderScreen screen;
  // Without both a page and a sink _showSnackSafe would go straight to the log, and the throwing
  // sink would not be reached.
  screen.page = &page;
  screen.snacks = &sink;
  EXPECT_NO_THROW(order_ui_dispatcher::_showSnackSafe(screen, QStringLiteral("Order closed")));
  setLogSink({});
  EXPECT_TRUE(lines.contains(QStringLiteral("error SnackBar failed: no overlay"))) << lines.join('\n').toStdString();
  // After the error is logged, control falls through to the debug line, so the message's text is
  // not lost.
  EXPECT_TRUE(lines.contains(QStringLiteral("debug SnackBar: Order closed"))) << lines.join('\n').toStdString();
}

}  // namespace
}  // namespace kestrio
