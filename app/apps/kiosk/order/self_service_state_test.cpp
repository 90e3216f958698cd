/*
 * Runs the order state of the kiosk and the tableside against a real order session and dispatcher,
 * and checks the resulting draft, the messages and the operations sent. A stage struct puts a
 * recording wrapper in front of the dispatcher, which can also refuse operations or make a send
 * fail. Calls that finish by themselves are awaited directly; those that open a dialog are started
 * first, and the test then polls until the widget is visible and answers it. The draft is read as
 * a fresh snapshot after each step, because a snapshot taken earlier does not show later changes.
 */
#include "app/apps/kiosk/order/self_service_order_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <stdexcept>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;
using testing::waitUntil;
namespace ss = self_service;

// Extends the default menu so that "c1" holds three kinds of item: "i1", which the tests add
// directly, "i5" with a popup modifier group, and "i6" with two sizes.
Json selfServiceStateDocuments() {
  Json docs = OrderPageStage::defaultDocuments();
  Json& menu = docs["menu"]["data"]["menu"];
  menu["c1"]["subs"] = Json{"i1", "i5", "i6"};
  menu["i6"] = Json::parse(R"({"id": "i6", "kind": "ITEM", "name": "Soda", "prices": {"unit_price": {"price": "2.00",
      "sub_prices": [{"id": "S", "size": "Small", "price": "2.00"}, {"id": "L", "size": "Large", "price": "3.00"}]}}})");
  menu["i5"] = Json::parse(R"({"id": "i5", "kind": "ITEM", "name": "Pizza",
      "modifier": {"popup": {"enable": true, "data": ["mg2"]}},
      "prices": {"unit_price": {"price": "10.00"}}})");
  return docs;
}

// A shown screen with its state over a real order session and the dispatcher.
struct SelfServiceStateStage {
  explicit SelfServiceStateStage(ss::SelfServiceApp app) : stage(selfServiceStateDocuments()) {
    page.resize(1024, 768);
    // Shown before any test runs, since a child widget counts as visible only when its parents
    // are, and the tests look for visible buttons.
    page.show();
    state = new SelfServiceOrderState(stage.env(), app, &page);
    // Every event is seen on its way to the real dispatcher.
    auto real = state->dispatch;
    // The original function has been copied out first; calling state->dispatch from in here would
    // call this wrapper again without end. The context and the event are taken by value so that
    // they live in the coroutine's frame while it is suspended.
    state->dispatch = [this, real](OrderUiContext ctx, Json event) -> QCoro::Task<Json> {
      // Recorded before the switches are looked at, so the list also holds operations that are
      // then refused or fail.
      ops.push_back(event.value("op", ""));
      if (refuse) co_return Json{{"status", "auth error"}, {"ok", false}};
      if (failSend && event.value("op", "") == "send") throw std::runtime_error("kitchen offline");
      co_return co_await real(std::move(ctx), std::move(event));
    };
  }
  std::optional<Json> draft() const { return state->draftSnapshot(); }
  bool added(const QString& text) const { return stage.snacks().contains(text); }
  // Polls for a visible widget of type T, as dialogs and editors appear some time after the call
  // that opens them. The result is null when none shows up in time, so the caller must check it
  // before use.
  template <typename T>
  T* open() {
    T* found = nullptr;
    waitUntil([&] {
      for (auto* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
      return found != nullptr;
    });
    return found;
  }

  // Declared before the page, so it is destroyed after it and the environment handed to the state
  // outlasts the page.
  OrderPageStage stage;
  QWidget page;
  SelfServiceOrderState* state = nullptr;
  std::vector<std::string> ops;
  // Answers each operation with "ok": false without passing it on, while failSend throws, and only
  // for "send". The two cover a refusal by answer and a failure by exception.
  bool refuse = false;
  bool failSend = false;
};

TEST(SelfServiceStateTest, AddsShareOneDraft) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  ASSERT_EQ(s.state->selectedCatId(), "c1");
  EXPECT_FALSE(s.state->draftOrderId()) << "no order until the first add";
  // Both adds are started before either is awaited, so the second begins while the first may still
  // be creating the order. They have to end in one order holding 2 units, not in two orders.
  auto first = s.state->_addItemToCart("i1", "Steak");
  auto second = s.state->_addItemToCart("i1", "Steak");
  QCoro::waitFor(std::move(first));
  QCoro::waitFor(std::move(second));
  ASSERT_EQ(s.stage.orders().all().size(), 1u);
  const Json order = *s.draft();
  EXPECT_EQ(order["source"], "kiosk");
  EXPECT_EQ(order["kind"], "pickup");
  EXPECT_EQ(ss::itemCountsForDraft(order), (ss::Counts{{"i1", 2}}));
  EXPECT_EQ(s.stage.snacks().count("Added Steak"), 2);
  EXPECT_EQ(s.ops, (std::vector<std::string>{"select_item", "select_item"}));
}

TEST(SelfServiceStateTest, KioskItemWithModifiersOpensTheEditorBeforeTheMessage) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  Json pizza;
  for (const auto& r : s.state->items())
    if (r["id"] == "i5") pizza = r;
  ASSERT_EQ(pizza["has_mods"], true);
  s.state->_showItemDetail(pizza, {}, Json::array(), false, true);
  auto* pane = s.open<OrderItemEditPane>();
  ASSERT_NE(pane, nullptr) << "the dispatcher's prompt_mod opens the editor";
  // The kiosk goes straight to the dispatcher's editor for such an item; a detail dialog in
  // between would be a second step for the guest.
  for (auto* w : QApplication::allWidgets()) EXPECT_NE(w->objectName(), "selfServiceItemDetail") << "no detail dialog";
  EXPECT_FALSE(s.added("Added Pizza"));
  // The add is still waiting for the editor at this point. Confirming it lets the add finish, and
  // only then may the message appear.
  pane->ok();
  ASSERT_TRUE(waitUntil([&] { return s.added("Added Pizza"); }));
  EXPECT_EQ(ss::itemCountsForDraft(s.draft()), (ss::Counts{{"i5", 1}}));
}

TEST(SelfServiceStateTest, TheDetailDialogOffersOneButtonPerSize) {
  for (const auto app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SelfServiceStateStage s(app);
    Json soda;
    for (const auto& r : s.state->items())
      if (r["id"] == "i6") soda = r;
    ASSERT_EQ(soda["price_label"], "Select price");
    s.state->_showItemDetail(soda, {}, soda["sub_prices"], true, false);
    QPushButton* large = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // The button is found by its text, built from size and price: "3.00" is shown as "$3".
      // Visibility is checked too, since a button can exist before its dialog is on screen.
      for (auto* b : s.page.findChildren<QPushButton*>())
        if (b->text() == "Large $3" && b->isVisible()) large = b;
      return large != nullptr;
    }));
    large->click();
    ASSERT_TRUE(waitUntil([&] { return s.added("Added Soda Large $3"); }));
    const Json line = s.draft()->at("data").at("details").at(0);
    // The line must carry the chosen size's id and its price of 3.00, not the item's own unit
    // price of 2.00.
    EXPECT_EQ(line["sub_price_id"], "L");
    EXPECT_EQ(line["unit_price"], "3.00");
  }
}

TEST(SelfServiceStateTest, StepsSendOneUnitBySign) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
  const std::string line = *ss::findAnyDetailIdForItem(s.draft(), "i1");
  // Only the sign of the amount counts: 5 adds a single unit, taking 1 to 2. Zero is not ignored
  // but treated as a minus, so the next call goes back to 1.
  QCoro::waitFor(s.state->_changeDetailQty(line, 5));
  EXPECT_EQ(ss::itemCountsForDraft(s.draft())["i1"], 2);
  QCoro::waitFor(s.state->_changeDetailQty(line, 0));
  EXPECT_EQ(ss::itemCountsForDraft(s.draft())["i1"], 1);
  EXPECT_EQ(s.ops, (std::vector<std::string>{"select_item", "+", "-"}));
}

// A guest's "−" lowers only what is not yet sent: a line the kitchen has stays as it is
// on the kiosk and the tableside alike; voiding it is staff's.
TEST(SelfServiceStateTest, AGuestsMinusLeavesASentLine) {
  for (ss::SelfServiceApp app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SCOPED_TRACE(app == ss::SelfServiceApp::kiosk ? "kiosk" : "tableside");
    SelfServiceStateStage s(app);
    QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
    const std::string id = *s.state->draftOrderId();
    // The draft now has two lines of the same item, the unsent one from the add and a placed one
    // with 2 units, so a minus aimed at the wrong line would show up.
    s.stage.addLine(id, OrderPageStage::line("sent", {{"item_id", "i1"}, {"status", "PLACED"}, {"count", 2}}));
    const Json before = s.draft()->at("data").at("details");
    // Drops the operation of the first add, so that an empty list afterwards proves the minus sent
    // nothing to the dispatcher.
    s.ops.clear();
    QCoro::waitFor(s.state->_changeDetailQty("sent", -1));
    EXPECT_EQ(s.draft()->at("data").at("details"), before) << "nothing marked for voiding";
    EXPECT_TRUE(s.ops.empty());
    // The tile's "−" finds the unsent line; once that is gone, none.
    const std::string pending = *ss::findAnyDetailIdForItem(s.draft(), "i1");
    EXPECT_NE(pending, "sent");
    // The unsent line had one unit, so this takes it out of the guest's reach, while the 2 sent
    // units stay counted.
    QCoro::waitFor(s.state->_changeDetailQty(pending, -1));
    EXPECT_EQ(ss::findAnyDetailIdForItem(s.draft(), "i1"), std::nullopt);
    EXPECT_EQ(ss::sentItemCountsForDraft(s.draft()), (ss::Counts{{"i1", 2}}));
    // "+" on a sent line still adds a new unsent one.
    QCoro::waitFor(s.state->_changeDetailQty("sent", 1));
    // 2 sent units plus 1 new one.
    EXPECT_EQ(ss::itemCountsForDraft(s.draft())["i1"], 3);
  }
}

TEST(SelfServiceStateTest, ARefusedAddShowsNoMessage) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  s.refuse = true;
  QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
  EXPECT_FALSE(s.added("Added Steak"));
  // Holds whether the refused add left an empty draft or none, as the count is 0 for both.
  EXPECT_EQ(ss::totalCartItems(s.draft()), 0);
  QCoro::waitFor(s.state->_addItemToCartWithSubPrice("i1", "Steak", Json{{"id", "L"}, {"size", "Large"}, {"price", 12}}));
  EXPECT_TRUE(s.stage.snacks().isEmpty());
}

TEST(SelfServiceStateTest, AFailedCreationIsTriedAgain) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  int calls = 0;
  OrderSession* orders = &s.stage.orders();
  // Stands in for the order creation: the first answer has no "uuid" and so counts as a failure,
  // and later calls go to the real session. The counter is captured by reference and must outlive
  // the state's use of it.
  s.state->createOrder = [&calls, orders](std::string store, Json overrides, std::string kind) -> QCoro::Task<Json> {
    if (++calls == 1) co_return Json::object();  // no "uuid"
    co_return co_await orders->createOrder(store, overrides, kind);
  };
  // The error is caught inside the coroutine and handed out as a bool. The state is passed as an
  // argument, which the coroutine's frame keeps, and not captured in the temporary lambda.
  const bool failed = awaitTask([](SelfServiceOrderState* st) -> QCoro::Task<bool> {
    try {
      co_await st->_addItemToCart("i1", "Steak");
    } catch (const std::runtime_error&) {
      co_return true;
    }
    co_return false;
  }(s.state));
  EXPECT_TRUE(failed) << "the add ends with the creation's error";
  // The failed creation must not stay behind as the shared task, or the next add would wait on it
  // and fail again instead of creating an order.
  EXPECT_EQ(s.state->draftTask(), nullptr);
  EXPECT_FALSE(s.added("Added Steak"));
  QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ss::itemCountsForDraft(s.draft()), (ss::Counts{{"i1", 1}}));
  EXPECT_TRUE(s.added("Added Steak"));
}

TEST(SelfServiceStateTest, ASubPriceChoiceIsAppliedToTheNewLine) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  QCoro::waitFor(s.state->_addItemToCartWithSubPrice(
      "i1", "Steak", Json{{"id", "L"}, {"size", "Large"}, {"price", "12.50"}}));
  const Json line = s.draft()->at("data").at("details").at(0);
  // Both the id and the price of the choice reach the line, the price still as the text "12.50";
  // the message adds the choice's label to the item name.
  EXPECT_EQ(line["sub_price_id"], "L");
  EXPECT_EQ(line["unit_price"], "12.50");
  EXPECT_TRUE(s.added("Added Steak Large $12.50"));
}

TEST(SelfServiceStateTest, ClearKeepsSentAndVoidedLines) {
  SelfServiceStateStage s(ss::SelfServiceApp::kiosk);
  // Clearing must not create an order just to empty it.
  QCoro::waitFor(s.state->_clearTicket());
  EXPECT_TRUE(s.stage.orders().all().empty()) << "without a draft nothing happens";
  QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
  const std::string id = *s.state->draftOrderId();
  // With the Steak line this makes four lines: two unsent, which go, and the placed and the
  // to-be-voided one, which stay in their order.
  for (const auto& [line, status] : std::vector<std::pair<std::string, std::string>>{
           {"p", "PLACED"}, {"v", "TO_VOID"}, {"a", "PENDING"}})
    s.stage.addLine(id, OrderPageStage::line(line, {{"status", status}}));
  QCoro::waitFor(s.state->_clearTicket());
  std::vector<std::string> kept;
  // Held in a named variable because looping over a temporary snapshot would leave the loop with
  // references into a destroyed object.
  const Json cleared = *s.draft();
  for (const auto& l : cleared.at("data").at("details")) kept.push_back(l["id"]);
  EXPECT_EQ(kept, (std::vector<std::string>{"p", "v"}));
}

TEST(SelfServiceStateTest, PlaceOrderSendsNumbersAndUploadsOnce) {
  SelfServiceStateStage s(ss::SelfServiceApp::tableside);
  QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
  // With this setting the send stops at a confirmation dialog, which keeps the first call running
  // long enough to test a second tap.
  s.stage.store().setData("workflow", "send_confirm", true);
  auto running = s.state->_placeOrder();
  EXPECT_TRUE(s.state->placing());
  // A second tap while the first runs does nothing.
  auto second = s.state->_placeOrder();
  // The second call is finished at once, so it neither opens another dialog nor waits for the
  // first.
  EXPECT_TRUE(second.isReady());
  // The guest declines: "send" answers {"ok": false}; nothing is uploaded or said.
  auto* frame = s.open<OrderDialogFrame>();
  ASSERT_NE(frame, nullptr);
  frame->finish(false);
  QCoro::waitFor(std::move(running));
  EXPECT_FALSE(s.state->placing());
  EXPECT_TRUE(s.stage.upserts().empty());
  EXPECT_FALSE(s.added("Order sent to kitchen"));

  // A failing send: the message, and the button works again.
  s.stage.store().setData("workflow", "send_confirm", false);
  s.failSend = true;
  // The exception does not leave the call; it ends as a message with the error's own text. The
  // placing flag has to be cleared on this path too, or the button would stay locked.
  QCoro::waitFor(s.state->_placeOrder());
  EXPECT_TRUE(s.added("Failed to place order: kitchen offline"));
  EXPECT_FALSE(s.state->placing());
  s.failSend = false;
  QCoro::waitFor(s.state->_placeOrder());
  EXPECT_TRUE(s.added("Order sent to kitchen"));
  // One upload after three attempts: the declined and the failed one left nothing behind. By now
  // the order has its daily number as well.
  ASSERT_EQ(s.stage.upserts().size(), 1u);
  EXPECT_TRUE(s.draft()->value("daily_seq", Json()).is_number());
  EXPECT_EQ(s.draft()->value("source", ""), "tableside");
  EXPECT_EQ(s.draft()->value("kind", ""), "dinein");
}

TEST(SelfServiceStateTest, TheCartToggles) {
  for (const auto app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SelfServiceStateStage s(app);
    s.state->_toggleCart();
    EXPECT_TRUE(s.state->cartOpen());
    // Adding with the cart open is where the two screens differ, so the cart must be opened before
    // this call.
    QCoro::waitFor(s.state->_addItemToCart("i1", "Steak"));
    // The kiosk cart stays open while adding; tableside closes it first.
    EXPECT_EQ(s.state->cartOpen(), app == ss::SelfServiceApp::kiosk);
    // On the tableside the cart is already closed here; dismissing must leave it closed and not
    // toggle it open.
    s.state->_dismissCart();
    EXPECT_FALSE(s.state->cartOpen());
  }
}

}  // namespace
}  // namespace kestrio
