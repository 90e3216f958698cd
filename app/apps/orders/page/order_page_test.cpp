/*
 * Exercises the order screens from the inside out: the menu pages' event pipeline, the host page
 * with its modes and exits, the menu panel, the modifier pane, badges, top bar and the narrow
 * page's ticket sheet. Most tests share a fixture that holds a staged store, a visible window and
 * one new order; tests that need other documents build a stage of their own. Host tests put a
 * recording dispatcher and label screens into the page, so they see the ops that arrive and the
 * modes that result. Work that ends later is awaited through a task, a polled condition or a short
 * wait before it is checked.
 */
#include <gtest/gtest.h>
#include <QScreen>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/count_badge.h"
#include "app/apps/orders/page/menu_tile_model.h"
#include "app/apps/orders/page/order_app_bar.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_page_mobile.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/orders/page/quick_count_bar.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/ticket/ticket_body.h"
#include "app/apps/orders/ticket/ticket_vertical_control.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/pinpad_dialog.h"

namespace kestrio {
namespace {

using testing::waitUntil;

// Declared ahead of its definition because the fixture's leaveAndCommit takes a reference to it.
struct HostProbe;

// Member order matters here: stage comes first because orders, store, tasks and visits point into
// it, and window comes after it so that the widgets still parented to the window are destroyed
// while the store's objects exist.
class OrderPageTest : public ::testing::Test {
 protected:
  // Saves and leaves from recall's edit; the upload that follows, once the page is gone.
  Json leaveAndCommit(HostProbe& probe);
  void SetUp() override {
    // The window is shown before a test adds its widgets, so a child counts as visible once its
    // own show() has run. Each test starts with a fresh order without lines.
    window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    window->show();
    orderId = stage.newOrder();
  }

  OrderPageEnv env() { return stage.env(); }
  // Wraps a task without a result into one that answers 0. The task is moved into a by-value
  // parameter, so the coroutine frame owns it until the wait is over.
  void run(QCoro::Task<> task) {
    awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
      co_await std::move(t);
      co_return 0;
    }(std::move(task)));
  }
  void addLine(Json l, int idx = -1) { stage.addLine(orderId, std::move(l), idx); }
  // An order or ticket without a snapshot reads as an empty object, so a test that looks up
  // daily_seq gets null and a failed expectation instead of an exception.
  Json ticket(int idx = -1) const { return orders->snapshot(orderId, idx).value_or(Json::object()); }

  testing::OrderPageStage stage;
  OrderSession* orders = &stage.orders();
  testing::OrderUiTestStore* store = &stage.store();
  StoreTaskOwner& tasks = stage.tasks();
  std::unique_ptr<QWidget> window;
  std::string orderId;
  std::vector<std::pair<QString, QVariant>>& visits = stage.visits;
};

Json line(const std::string& id, Json extra = Json::object()) { return testing::OrderPageStage::line(id, extra); }

// ---- the menu pages' pipeline ----

TEST_F(OrderPageTest, PayOnTheMasterTicketPaysTheRestOnlyWhenASplitHasLines) {
  // The host callback records what the pipeline passes on and echoes it as the result. The index
  // is read through a reference, so changing idx later moves the same pipeline to another ticket.
  std::vector<Json> host;
  int idx = -1;
  MenuPagePipeline pipeline(env(), orderId,
                            [&](Json e) -> QCoro::Task<Json> {
                              host.push_back(e);
                              co_return e;
                            },
                            {[&] { return idx; }, [] { return true; }, [] { return nullptr; }});
  // Two splits without lines leave nothing paid separately, so "pay" on the whole order (-1) goes
  // through as it is.
  awaitTask(orders->addSplits(orderId, 2));
  awaitTask(pipeline.handle(Json{{"op", "pay"}}));
  ASSERT_EQ(host.size(), 1u);
  EXPECT_EQ(host[0]["op"], "pay");  // every split is empty
  EXPECT_EQ(host[0]["sub_idx"], -1);

  // One line on split 0 is enough to turn the same tap into "pay_rest", which the pipeline follows
  // with "split_pay".
  addLine(line("a"), 0);
  host.clear();
  // The order has two splits, so 5 names none of them; the follow-up must carry the page's own -1
  // instead.
  awaitTask(pipeline.handle(Json{{"op", "pay"}, {"sub_idx", 5}}));
  ASSERT_EQ(host.size(), 2u);
  EXPECT_EQ(host[0]["op"], "pay_rest");
  EXPECT_EQ(host[1]["op"], "split_pay");  // the follow-up, with the page's ticket stamped over it
  EXPECT_EQ(host[1]["sub_idx"], -1);

  idx = 0;  // on a split ticket "pay" stays "pay"
  host.clear();
  awaitTask(pipeline.handle(Json{{"op", "pay"}}));
  EXPECT_EQ(host[0]["op"], "pay");
  EXPECT_EQ(host[0]["sub_idx"], 0);
}

TEST_F(OrderPageTest, PostStepFollowUps) {
  // Each case feeds one result into the post step and lists what follows. A price and a modifier
  // prompt together give change_price before mod, a quantity prompt alone also gives change_price,
  // and a prompt flag has to be the boolean true. With ok false the receipt gets no
  // "receipt_done".
  struct Case {
    const char* name;
    Json result;                        // what the host answers for the first event
    std::vector<std::string> hostSees;  // the ops that reach the host, in order
  } cases[] = {
      {"price then modifiers",
       {{"op", "select_item"}, {"prompt_price", true}, {"prompt_mod", true}},
       {"first", "change_price", "mod"}},
      {"quantity prompt only", {{"op", "select_item"}, {"prompt_qty", true}}, {"first", "change_price"}},
      {"text true is no prompt", {{"op", "select_item"}, {"prompt_price", "true"}}, {"first"}},
      {"receipt", {{"op", "receipt"}}, {"first", "receipt_done"}},
      {"send", {{"op", "send"}}, {"first", "send_done"}},
      {"refused", {{"op", "receipt"}, {"ok", false}}, {"first"}},
  };
  for (const Case& c : cases) {
    std::vector<Json> seen;
    MenuPagePipeline pipeline(env(), orderId,
                              [&](Json e) -> QCoro::Task<Json> {
                                seen.push_back(e);
                                // The event is already recorded when this runs, so size 1 means
                                // the first call. That one answers the case's result, and later
                                // calls echo the follow-up, which carries no prompt flag and so
                                // ends the chain.
                                if (seen.size() == 1) co_return c.result;
                                co_return e;
                              },
                              {[] { return -1; }, [] { return false; }, [] { return nullptr; }});
    awaitTask(pipeline.handle(Json{{"op", "first"}}));
    std::vector<std::string> ops;
    for (const Json& e : seen) ops.push_back(e["op"]);
    EXPECT_EQ(ops, c.hostSees) << c.name;
    // A modifier step that follows an added item is marked with from_item, which distinguishes it
    // from a plain tap on "mod".
    for (const Json& e : seen)
      if (e["op"] == "mod") EXPECT_EQ(e["from_item"], true) << c.name;
  }
}

// The pipeline gets a real pane here, so an editor opened by mistake would show up in editedLine
// or editPane.
TEST_F(OrderPageTest, ModOnAGiftCardLineOpensNothing) {
  auto* pane = new OrderMenuAndEditPane(
      env(), orderId, -1, [](Json e) -> QCoro::Task<Json> { co_return e; }, nullptr, false, window.get());
  pane->show();
  MenuPagePipeline pipeline(env(), orderId, [](Json e) -> QCoro::Task<Json> { co_return e; },
                            {[] { return -1; }, [] { return true; }, [pane] { return pane; }});
  addLine(line("gc", Json{{"kind", "GIFTCARD"}}));
  // The "mod" event names no line, so the gift card has to be the order's focused line for the
  // test to reach the refusal.
  run(orders->focusItem("gc", orderId));
  awaitTask(pipeline.handle(Json{{"op", "mod"}}));
  EXPECT_FALSE(pane->editedLine().has_value());
  EXPECT_EQ(pane->editPane(), nullptr);
}

// The count lives in a QuickCountValue owned by the test and shared with the pane by pointer. That
// allows checking the event, the value and the bar against each other after the inputs change.
TEST_F(OrderPageTest, QuickCountKeptWithoutResetAndBackToOneWithIt) {
  std::vector<Json> events;
  QuickCountValue value;
  auto* pane = new OrderMenuAndEditPane(
      env(), orderId, -1,
      [&](Json e) -> QCoro::Task<Json> {
        events.push_back(e);
        co_return e;
      },
      &value, false, window.get());
  pane->show();
  // The tap returns nothing to await, so the test polls until its event arrives. That event
  // becomes events[0], and the two item taps after it become events[1] and events[2], both still
  // with quantity 3.
  pane->_onQuickCountTap(3);
  waitUntil([&] { return !events.empty(); });
  EXPECT_EQ(events.back()["op"], "set_qty");
  EXPECT_EQ(events.back()["qty"], 3);
  EXPECT_EQ(pane->quickCountBar()->count(), 3);
  awaitTask(pane->onItem("i2", "c2", "g1"));
  awaitTask(pane->onItem("i3", "c2", "g1"));
  EXPECT_EQ(events[1]["qty"], 3);
  EXPECT_EQ(events[2]["qty"], 3);

  // With the reset switched on, one more item tap must bring the last event, the shared value and
  // the bar all back to 1. If one of them kept the 3, the screen and the next item would disagree.
  pane->setInputs(-1, &value, true);
  awaitTask(pane->onItem("i3", "c2", "g1"));
  EXPECT_EQ(events.back()["qty"], 1);
  EXPECT_EQ(value.value(), 1);
  EXPECT_EQ(pane->quickCountBar()->count(), 1);

  pane->setInputs(-1, nullptr, false);  // quick count off: no "qty"
  awaitTask(pane->onItem("i3", "c2", "g1"));
  EXPECT_FALSE(events.back().contains("qty"));
  EXPECT_FALSE(pane->quickCountBar()->isVisibleTo(pane));
}

// Typed digits are appended to the count the pad opens with, so 12 followed by 5 is 125 and does
// not start again at 5. The tests read _submit() directly and also check that the OK key emits the
// same number.
TEST(QuickCountPad, DigitsExtendTheCountAndOkNeedsAPositiveNumber) {
  _QuickCountPadDialog twelve(12);
  EXPECT_EQ(twelve.typed(), "12");
  twelve.press("5");
  EXPECT_EQ(twelve._submit(), 125);
  std::optional<int> closedWith;
  QObject::connect(&twelve, &_QuickCountPadDialog::submitted, [&](int n) { closedWith = n; });
  twelve.press("OK");
  EXPECT_EQ(closedWith, 125);
  _QuickCountPadDialog empty(std::nullopt);
  EXPECT_EQ(empty.typed(), "");
  EXPECT_EQ(empty._submit(), std::nullopt);
  // Zero is no count to submit, so the pad answers none, just as it does with nothing typed.
  empty.press("0");
  EXPECT_EQ(empty._submit(), std::nullopt);
  empty.press("7");
  // After 0 and 7 at most two characters are typed, so two backspaces must empty the text whether
  // or not the leading 0 was kept.
  empty.press("←");
  empty.press("←");
  EXPECT_EQ(empty.typed(), "");
  empty.press("9");
  empty.press("CC");
  EXPECT_EQ(empty._submit(), std::nullopt);
  // Twelve nines would make 999999999999, far beyond a 32-bit int; the pad has to stop at four
  // digits.
  for (int i = 0; i < 12; ++i) empty.press("9");
  EXPECT_EQ(empty._submit(), 9999) << "no count of billions from a held key";

  // A count of 12 appears on the bar's "more" button itself, while 9 puts its dots back.
  QuickCountBar bar(12, [](int) {});
  EXPECT_EQ(bar.moreButton()->text(), "12");
  bar.setCount(9);
  EXPECT_EQ(bar.moreButton()->text(), "...");
}

// Checks both sides of the boundary: 1023 gives the narrow pair 280 and 48, and 1024 already gives
// the wide pair 330 and 56. The page is not shown, so the widths must be right without a visible
// layout.
TEST_F(OrderPageTest, ColumnsNarrowBelow1024) {
  auto noop = [](Json e) -> QCoro::Task<Json> { co_return e; };
  OrderMenuPage page(env(), orderId, -1, noop);
  for (auto [width, ticket, bar] : {std::tuple{1023, 280, 48}, std::tuple{1024, 330, 56}}) {
    page.resize(width, 768);
    EXPECT_EQ(page.ticketColumnWidth(), ticket) << width;
    EXPECT_EQ(page.controlBarWidth(), bar) << width;
  }
}

// Every vertical control lies whole inside its column: text controls are 62 wide, or
// the column's width when that is narrower.
TEST_F(OrderPageTest, VerticalControlsFitTheirColumn) {
  auto noop = [](Json e) -> QCoro::Task<Json> { co_return e; };
  auto* page = new OrderMenuPage(env(), orderId, -1, noop, window.get());
  auto* standalone = new VerticalTicketControls(
      env().tickets(), orderId, [](Json) {}, window.get());
  standalone->resize(standalone->width(), 760);
  standalone->show();
  // Page width 0 stands for the column outside a page, which has its full text width. Inside a
  // page the text controls shrink to the column: 48 below 1024, and 56 from there on.
  struct {
    int pageWidth;
    int textWidth;
  } cases[] = {{1023, 48}, {1024, 56}, {1440, 56}, {0, VerticalTicketControls::kTextWidth}};
  for (const auto& c : cases) {
    VerticalTicketControls* column = standalone;
    if (c.pageWidth > 0) {
      page->resize(c.pageWidth, 900);
      page->show();
      column = page->verticalControls();
    }
    QCoreApplication::processEvents();
    SCOPED_TRACE(c.pageWidth);
    ASSERT_FALSE(column->specs().empty());
    for (const VerticalControlSpec& spec : column->specs()) {
      QWidget* control = column->control(spec.op);
      ASSERT_NE(control, nullptr) << spec.op;
      // QRect::right() is the left edge plus the width minus one, hence the "- 1" in the bounds: a
      // 48 wide control at 0 ends at 47.
      const QRect inColumn(control->mapTo(column, QPoint(0, 0)), control->size());
      EXPECT_GE(inColumn.left(), 0) << spec.op;
      EXPECT_LE(inColumn.right(), column->width() - 1) << spec.op;
      // The viewport is checked as well as the column, because a scroll bar that took up room
      // would cut controls that still lie inside the column.
      const QRect inViewport(control->mapTo(column->scroll()->viewport(), QPoint(0, 0)), control->size());
      EXPECT_GE(inViewport.left(), 0) << spec.op;
      EXPECT_LE(inViewport.right(), column->scroll()->viewport()->width() - 1) << spec.op;
      // Circles and triangles have sizes of their own, so the text width applies to the remaining
      // shapes.
      if (spec.shape != VerticalControlSpec::Shape::circle && spec.shape != VerticalControlSpec::Shape::triangleUp &&
          spec.shape != VerticalControlSpec::Shape::triangleDown)
        EXPECT_EQ(control->width(), c.textWidth) << spec.op;
    }
  }
  // A short window scrolls the column instead of squeezing it.
  page->resize(1024, 400);
  QCoreApplication::processEvents();
  // A maximum above 0 shows that content is left to scroll to at this height. The viewport keeping
  // the column's full width shows that the scroll bar takes none of it.
  EXPECT_GT(page->verticalControls()->scroll()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(page->verticalControls()->scroll()->viewport()->width(), page->verticalControls()->width());
}

// Opening the editor returns a pending request that its caller can wait on. A request that was
// replaced or closed without being completed would leave that caller waiting for good.
TEST_F(OrderPageTest, ReplacedEditorRequestIsCompleted) {
  addLine(line("a"));
  addLine(line("b"));
  auto* pane = new OrderMenuAndEditPane(
      env(), orderId, -1, [](Json e) -> QCoro::Task<Json> { co_return e; }, nullptr, false, window.get());
  pane->show();
  // Asking for line "a" twice must give back the same request, otherwise the first caller would
  // hold one that nothing completes.
  auto first = pane->_openEditor("a", true);
  EXPECT_EQ(pane->_openEditor("a", true), first);  // the same line: the same pending request
  // Moving to line "b" completes the request for "a" at once and leaves its own pending until the
  // editor closes.
  auto second = pane->_openEditor("b", true);
  EXPECT_TRUE(first->done());
  EXPECT_FALSE(second->done());
  pane->_closeEditor();
  EXPECT_TRUE(second->done());
  EXPECT_FALSE(pane->editedLine().has_value());
}

// ---- the narrow page ----

TEST(NarrowPageRules, LineButtonsFollowTheSelectedLine) {
  // The lines mix statuses, kinds and count formats on purpose: a count can be a number, a text or
  // missing, "q" carries a fractional qty, and the void line's 4 must not enter the total.
  const Json ticket = Json::parse(R"({"data": {"details": [
      {"id": "p", "kind": "ITEM", "status": "PLACED"}, {"id": "s", "kind": "SEPARATOR"},
      {"id": "t", "status": "PENDING", "togo": true},
      {"id": "v", "status": "void", "count": 4}, {"id": "n", "kind": "NOTE"},
      {"id": "c", "count": "3"}, {"id": "q", "qty": 2.5}]}})");
  // Collects the enabled ops in the row's order, so the comparisons below fix the sequence of the
  // buttons as well as their state.
  auto enabled = [&](const char* selected) {
    std::vector<std::string> on;
    for (const HorizontalControl& c : horizontalControls(selectedLineFlags(&ticket, std::string(selected))))
      if (c.enabled) on.push_back(c.op);
    return on;
  };
  using Ops = std::vector<std::string>;
  EXPECT_EQ(enabled("p"), (Ops{"+", "-", "move_up", "move_down", "mod", "item_note", "item_void", "hold", "item_sep",
                               "giftcard", "coupon"}));
  // Compared with the placed item, the separator loses "+", "mod", "item_note" and "item_void",
  // which leaves 7 of the 11.
  EXPECT_EQ(enabled("s"), (Ops{"-", "move_up", "move_down", "hold", "item_sep", "giftcard", "coupon"}));
  EXPECT_TRUE(selectedLineFlags(&ticket, std::string("t")).togo);
  // Without a selected line the row still has its 14 entries; the selection changes what is
  // enabled and not what is there.
  EXPECT_EQ(horizontalControls(selectedLineFlags(&ticket, std::nullopt)).size(), 14u);
  // PLACED, SEPARATOR... : p 1, t 1, c 3, q 1 (2.5 is no whole number).
  EXPECT_EQ(_itemCount(&ticket), 6);
  EXPECT_EQ(_itemCount(nullptr), 0);
}

// ---- the host ----

struct HostProbe {
  // What the fake dispatcher received and which modes the page asked a screen for, in order. The
  // page's callbacks hold a reference to the probe, so a test declares it before the page and it
  // is destroyed after it.
  std::vector<Json> dispatched;
  std::vector<OrderViewMode> built;
};

std::unique_ptr<OrderPage> probedPage(OrderPageEnv env, const std::string& orderId, std::optional<Json> initial,
                                      HostProbe& probe, QWidget* parent) {
  // Both seams are replaced before the caller shows the page, so neither the initial event nor the
  // first screen reaches the real implementations.
  auto page = std::make_unique<OrderPage>(std::move(env), orderId, std::move(initial), parent);
  page->setDispatch([&probe](OrderUiContext, Json event) -> QCoro::Task<Json> {
    probe.dispatched.push_back(event);
    // Echoing the event makes the post stage see the op itself as a successful result, so the
    // tests can drive mode changes with plain events.
    co_return event;
  });
  page->setScreenFactory(
      [&probe](OrderViewMode mode, bool, const std::string&, int, OrderEventCallback, QWidget* p) -> QWidget* {
        probe.built.push_back(mode);
        return new QLabel(orderViewModeText(mode), p);
      });
  return page;
}

TEST_F(OrderPageTest, InitialEventRunsOnceAcrossRebuilds) {
  HostProbe probe;
  auto page =
      probedPage(env(), orderId, Json{{"op", "edit"}, {"order_id", orderId}, {"from", "recall"}}, probe, window.get());
  page->resize(1200, 700);
  page->show();
  EXPECT_TRUE(probe.dispatched.empty());  // never during the page's creation
  waitUntil([&] { return !probe.dispatched.empty(); });
  // Each round resizes the page and sends an event, both of which could start the initial event
  // again. The widths 1200 to 1202 stay above the page's limit of 600, so the menu mode stays in
  // its wide form.
  for (int i = 0; i < 3; ++i) {
    page->resize(1200 + i, 700);
    awaitTask(page->handleUiEvent(Json{{"op", "tap_detail"}}));
  }
  // Gives a repeated initial event time to arrive before the count; without this wait a late
  // duplicate would go unnoticed.
  QTest::qWait(20);
  int edits = 0;
  // The comparison adds 1 for a match and 0 otherwise, so the sum is the number of "edit" events.
  for (const Json& e : probe.dispatched) edits += e["op"] == "edit";
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(page->fromRecall());
  EXPECT_EQ(page->modes(), (std::vector<OrderViewMode>{OrderViewMode::singleSplitMenu}));
}

// Pay and Split open only with the order's ticket number; while the backend cannot give
// one, the tap says why nothing opens.
TEST_F(OrderPageTest, PayAndSplitSayWhyTheyWaitWhileNoTicketNumberCanBeHad) {
  HostProbe probe;
  auto page = probedPage(env(), orderId, std::nullopt, probe, window.get());
  page->show();
  // From here the stage refuses ticket numbers, so both ops stop before their mode opens and leave
  // a message behind.
  stage.setNumbersUnreachable(true);
  for (const char* op : {"pay", "split"}) {
    awaitTask(page->handleUiEvent(Json{{"op", op}}));
    EXPECT_EQ(page->modes(), (std::vector<OrderViewMode>{OrderViewMode::singleSplitMenu})) << op;
    ASSERT_FALSE(stage.snacks().isEmpty()) << op;
    EXPECT_TRUE(stage.snacks().back().contains(QStringLiteral("waits for a ticket number")))
        << op << ": " << stage.snacks().back().toStdString();
  }
  // The same page recovers once numbers can be had again. The ticket then gets number 1, so the
  // two failed tries used none up.
  stage.setNumbersUnreachable(false);
  awaitTask(page->handleUiEvent(Json{{"op", "pay"}}));
  EXPECT_EQ(page->modes().back(), OrderViewMode::singlePay);
  EXPECT_EQ(ticket()["daily_seq"], 1);
}

// The fake dispatcher echoes each op, so the mode stack and the selected ticket checked here are
// the page's own doing. The steps build on each other and share one page.
TEST_F(OrderPageTest, PostStageMovesBetweenModes) {
  HostProbe probe;
  auto page = probedPage(env(), orderId, std::nullopt, probe, window.get());
  page->show();
  awaitTask(page->handleUiEvent(Json{{"op", "pay"}}));
  EXPECT_EQ(page->modes().back(), OrderViewMode::singlePay);
  EXPECT_EQ(ticket()["daily_seq"], 1);                  // numbered before the pay mode opens
  awaitTask(page->handleUiEvent(Json{{"op", "pay"}}));  // a second tap on pay
  // The repeated "pay" must not put a second pay entry on the stack, or one "pay_back" would land
  // on the pay page again.
  EXPECT_EQ(page->modes(), (std::vector<OrderViewMode>{OrderViewMode::singleSplitMenu, OrderViewMode::singlePay}));
  // Going back takes off one mode and also adopts the ticket named in the event, here split 0.
  awaitTask(page->handleUiEvent(Json{{"op", "pay_back"}, {"sub_idx", 0}}));
  EXPECT_EQ(page->modes(), (std::vector<OrderViewMode>{OrderViewMode::singleSplitMenu}));
  EXPECT_EQ(page->subIdx(), 0);
  awaitTask(page->handleUiEvent(Json{{"op", "tap_detail"}}));
  EXPECT_EQ(page->subIdx(), -1);  // no "sub_idx": the whole order
  // A refusal skips the post stage.
  page->setDispatch([](OrderUiContext, Json) -> QCoro::Task<Json> {
    co_return Json{{"status", "auth error"}, {"ok", false}};
  });
  // The order already has its number from the first "pay", so the refusal is what keeps the split
  // overview from opening and not a missing number.
  awaitTask(page->handleUiEvent(Json{{"op", "split"}}));
  EXPECT_EQ(page->modes().size(), 1u);
  EXPECT_TRUE(visits.empty());
}

TEST_F(OrderPageTest, NarrowPayOpensHandheldPaymentAfterTheNumber) {
  HostProbe probe;
  // Shrinking the window to 500, below the limit of 600, is enough to make the page behave as
  // narrow. Paying then leaves for the handheld pay location and passes the order id along as
  // extra data.
  window->resize(500, 800);
  auto page = probedPage(env(), orderId, std::nullopt, probe, window.get());
  page->show();
  awaitTask(page->handleUiEvent(Json{{"op", "pay"}}));
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].first, "/s/" + store->context().storeId() + "/app/handheld_pay_order");
  EXPECT_EQ(visits[0].second.toMap().value("orderId").toString().toStdString(), orderId);
  EXPECT_EQ(ticket()["daily_seq"], 1);
  EXPECT_TRUE(stage.upserts().empty());  // nothing is committed
}

// The order has neither lines nor a number, so leaving must drop it without the dialog. The dialog
// answers cancel on purpose: had it been asked, the page would have stayed and no visit would be
// recorded.
TEST_F(OrderPageTest, MenuBackOnAnEmptyUnnumberedOrderDiscardsSilently) {
  HostProbe probe;
  auto page = probedPage(env(), orderId, std::nullopt, probe, window.get());
  bool asked = false;
  page->setMenuBackDialog([&](QWidget*) -> QCoro::Task<std::optional<_MenuBackDecision>> {
    asked = true;
    co_return _MenuBackDecision::cancel;
  });
  page->show();
  awaitTask(page->handleUiEvent(Json{{"op", "menu_back"}}));
  EXPECT_FALSE(asked);
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].first, "/s/" + store->context().storeId());
  // The discard may still be running under the store's task owner after the page has navigated, so
  // the test waits for it before looking the order up.
  waitUntil([&] { return tasks.running() == 0; });
  EXPECT_EQ(orders->getById(orderId), nullptr);
  EXPECT_TRUE(stage.upserts().empty());
}

// One line is enough to make the page ask. Cancel must then change nothing: no navigation, the
// same single mode, and the order still held by the session.
TEST_F(OrderPageTest, MenuBackWithLinesAsksAndCancelStays) {
  HostProbe probe;
  addLine(line("a"));
  auto page = probedPage(env(), orderId, std::nullopt, probe, window.get());
  int asked = 0;
  page->setMenuBackDialog([&](QWidget*) -> QCoro::Task<std::optional<_MenuBackDecision>> {
    ++asked;
    co_return _MenuBackDecision::cancel;
  });
  page->show();
  awaitTask(page->handleUiEvent(Json{{"op", "menu_back"}}));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(visits.empty());
  EXPECT_EQ(page->modes().size(), 1u);
  EXPECT_NE(orders->getById(orderId), nullptr);
}

TEST_F(OrderPageTest, TheCommitAfterLeavingSurvivesThePage) {
  HostProbe probe;
  addLine(line("a"));
  // One line that is still sold is enough for the commit to fetch a number, and as the first of
  // this stage it is 1.
  EXPECT_EQ(leaveAndCommit(probe)["daily_seq"], 1);
}

// An order left with nothing sold, or only with what was taken back, takes no number.
TEST_F(OrderPageTest, AnOrderThatSoldNothingTakesNoNumber) {
  HostProbe probe;
  // The order's one line is marked for voiding, so nothing sold remains. The order is still
  // uploaded, as leaveAndCommit expects one row, but without a number.
  addLine(line("gone", {{"status", "TO_VOID"}}));
  const Json row = leaveAndCommit(probe);
  // Accepts a missing, null or zero number alike, since none of these is a ticket number.
  EXPECT_FALSE(row["daily_seq"].is_number() && row["daily_seq"].get<double>() > 0) << row["daily_seq"];
}

// Opens the page as if from recall, saves, destroys the page and returns the row that was
// uploaded. The commit has to finish on the store's task owner alone, because the page no longer
// exists when it runs.
Json OrderPageTest::leaveAndCommit(HostProbe& probe) {
  auto page = probedPage(env(), orderId, Json{{"op", "edit"}, {"from", "recall"}}, probe, window.get());
  page->show();
  // The initial event carries the "recall" origin and is dispatched after the page is shown.
  // Waiting for it keeps the save from running first.
  waitUntil([&] { return !probe.dispatched.empty(); });
  awaitTask(page->handleUiEvent(Json{{"op", "save"}}));  // pops the last mode: save and leave
  // The function returns a value, so the fatal ASSERT macros cannot be used in it; the checks for
  // empty lists guard the indexing instead.
  EXPECT_EQ(visits.size(), 1u);
  if (!visits.empty()) EXPECT_EQ(visits[0].first, "/s/" + store->context().storeId() + "/app/recall");
  page.reset();  // the page is gone before the number and the upload finish
  waitUntil([&] { return tasks.running() == 0; });
  EXPECT_EQ(stage.upserts().size(), 1u);
  if (stage.upserts().empty()) return Json();
  // This order has not been uploaded before, so the upload names no version that it expects to
  // replace.
  EXPECT_TRUE(stage.upserts()[0]["p_expected_version"].is_null());
  return stage.upserts()[0]["p_row"];
}

// ---- the menu panel ----

TEST_F(OrderPageTest, PanelFollowsTheKindAndGroupTaps) {
  std::vector<std::string> tapped;
  OrderMenuPanel panel(env(), orderId, -1, [&](std::string item, std::string cat, std::string group) {
    tapped.push_back(item + "/" + cat + "/" + group);
  });
  panel.resize(900, 600);
  // Dine-in hides g2 and c1: the single visible group shows no row; the first visible category is chosen.
  EXPECT_FALSE(panel.groupRowShown());
  EXPECT_EQ(panel.selection().group, "g1");
  EXPECT_EQ(panel.selection().category, "c2");
  // Delivery brings back the hidden group and category, so the group row appears and a tap on g1
  // picks its first category, which is now c1 instead of c2.
  run(_changeOrderKind(orders, orderId, "delivery"));
  EXPECT_TRUE(panel.groupRowShown());
  panel.tapGroup("g1");
  EXPECT_EQ(panel.selection().category, "c1");
  run(_changeOrderKind(orders, orderId, "dinein"));
  EXPECT_EQ(panel.selection().category, "c2");  // the excluded selection moved on
  ASSERT_EQ(panel.items().rowCount(), 2);
  run(panel.tapItem("i3"));
  EXPECT_EQ(tapped, (std::vector<std::string>{"i3/c2/g1"}));
  // Row 0 of category c2 is i2 and row 1 is i3, so the 2 of this line must appear on row 1.
  addLine(line("x", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"count", "2"}}));
  EXPECT_EQ(panel.items().data(panel.items().index(1), MenuTileModel::CountRole).toLongLong(), 2);
}

// An order's change builds again only the tiles it moved: another order's edit touches
// no tile, a line added announces its item's and its category's tile, and the tiles
// are then what a panel built afresh shows.
TEST_F(OrderPageTest, PanelRetilesOnlyWhatAnEditMoved) {
  OrderMenuPanel panel(env(), orderId, -1, {});
  panel.resize(900, 600);
  int resets = 0;
  std::vector<std::string> announced;
  // Listens to both models and turns each announced row range into tile ids. A reset is counted
  // separately, since it would make the view build all its tiles again.
  for (const MenuTileModel* m : {&panel.categories(), &panel.items()}) {
    QObject::connect(m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(m, &QAbstractItemModel::dataChanged, [&, m](const QModelIndex& from, const QModelIndex& to) {
      for (int r = from.row(); r <= to.row(); ++r) announced.push_back(m->tiles()[static_cast<std::size_t>(r)].id);
    });
  }
  // The second order lives in the same order session, so its changes could reach this panel; the
  // panel has to tell them apart by order id.
  const std::string other = stage.newOrder();
  stage.addLine(other, line("o1", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"count", "3"}}));
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(announced.empty()) << "another order's edit moves no tile";
  addLine(line("x", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"count", "2"}}));
  EXPECT_EQ(resets, 0);
  // Each tile is announced once, the category's before the item's. A duplicate or an extra id
  // would mean tiles that are repainted without a change.
  EXPECT_EQ(announced, (std::vector<std::string>{"c2", "i3"}));
  // Announcing too little would pass the checks above, so the kept tiles are also compared with a
  // fresh panel's, row by row and role by role from IdRole to OutOfScheduleRole.
  OrderMenuPanel fresh(env(), orderId, -1, {});
  for (const auto& [held, built] :
       {std::pair{&panel.categories(), &fresh.categories()}, std::pair{&panel.items(), &fresh.items()}}) {
    ASSERT_EQ(held->rowCount(), built->rowCount());
    for (int r = 0; r < held->rowCount(); ++r)
      for (int role = MenuTileModel::IdRole; role <= MenuTileModel::OutOfScheduleRole; ++role)
        EXPECT_EQ(held->data(held->index(r), role), built->data(built->index(r), role))
            << "row " << r << " role " << role;
  }
  EXPECT_EQ(panel.items().data(panel.items().index(1), MenuTileModel::CountRole).toLongLong(), 2);
}

// The grid reads the saved menu only: an item added and priced, a reorder and a rename
// still being edited do not reach it, and all of them do once saved.
TEST_F(OrderPageTest, TheGridShowsTheSavedMenuUntilTheEditIsSaved) {
  OrderMenuPanel panel(env(), orderId, -1, {});
  panel.resize(900, 600);
  // Reads each tile as its label and price, trimmed so that an item without a price leaves no
  // trailing space.
  auto rows = [&panel] {
    std::vector<std::string> out;
    const QAbstractItemModel& m = panel.items();
    for (int r = 0; r < m.rowCount(); ++r) {
      const QModelIndex i = m.index(r, 0);
      out.push_back(
          (m.data(i, MenuTileModel::LabelRole).toString() + " " + m.data(i, MenuTileModel::PriceRole).toString())
              .trimmed()
              .toStdString());
    }
    return out;
  };
  ASSERT_EQ(panel.selection().category, "c2");
  const std::vector<std::string> saved = rows();
  ASSERT_EQ(saved.size(), 2u);

  MenuSession& menu = stage.store().context().menu_session();
  // The category starts as Burger, Salad. The edits append Soup, move Salad from position 1 to 0
  // and rename Burger, so the saved result is Salad, Big Burger, Soup.
  const std::string added = menu.createItem("menu", "c2");
  menu.patchNode("menu", added, Json{{"name", "Soup"}, {"prices", {{"unit_price", {{"price", "4.00"}}}}}});
  menu.reorderSubs(1, "menu", "c2", 0);
  menu.patchNode("menu", "i2", Json{{"name", "Big Burger"}});
  QCoreApplication::processEvents();
  EXPECT_EQ(rows(), saved);

  ASSERT_TRUE(awaitTask(menu.save()).ok());
  QCoreApplication::processEvents();
  const std::vector<std::string> after = rows();
  ASSERT_EQ(after.size(), 3u);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // price behind the name open.
  EXPECT_EQ(after[0].rfind("Salad", 0), 0u);
  EXPECT_EQ(after[1].rfind("Big Burger", 0), 0u);
  EXPECT_EQ(after[2].rfind("Soup", 0), 0u);
  EXPECT_NE(after[2], "Soup") << "the new item carries its price";
}

// The item grid draws again only the tiles a change touched: after taps and count
// changes, what is on screen equals the same grid drawn whole.
TEST_F(OrderPageTest, TheMenuGridOnScreenMatchesOneDrawnWhole) {
  auto settle = [] {
    QTest::qWait(2 * BadgePop::kDurationMs + 100);  // badge pops at rest, their last frame drawn
    QCoreApplication::processEvents();
  };
  // What the screen shows once nothing moves any more: on a loaded machine a badge's
  // pop can still be drawing its last frames after its duration.
  auto onScreen = [](QWidget& w) {
    // Grabs what is on the screen. QWidget::grab would render the panel anew and so hide a tile
    // that was left with old pixels.
    QImage shown = w.screen()->grabWindow(w.winId()).toImage();
    for (int i = 0; i < 60; ++i) {
      QTest::qWait(50);
      QImage again = w.screen()->grabWindow(w.winId()).toImage();
      // Two equal grabs 50 ms apart count as still. After 60 rounds, about three seconds, the last
      // image is taken as it is.
      if (again == shown) break;
      shown = std::move(again);
    }
    return shown;
  };
  OrderMenuPanel panel(env(), orderId, -1, {});
  panel.resize(900, 600);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  settle();
  // Taps move the highlight and lines change the counts, in several rounds, so tiles are redrawn
  // one by one on top of what earlier rounds left.
  run(panel.tapItem("i3"));
  addLine(line("x", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"count", "2"}}));
  settle();
  run(panel.tapItem("i2"));
  addLine(line("y", Json{{"item_id", "i2"}, {"cat_id", "c2"}, {"count", "1"}}));
  addLine(line("z", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"count", "1"}}));
  settle();
  // Changes that start no pop: the highlight moves back and a count drops to none.
  run(panel.tapItem("i3"));
  // Finds the line by its id and stops right after the erase, because the array has shifted and
  // the index no longer fits.
  const OrderSession::EditFn dropY = [](Json& t) {
    Json& d = t["data"]["details"];
    for (std::size_t k = 0; k < d.size(); ++k)
      if (d[k].value("id", Json("")) == "y") {
        d.erase(k);
        break;
      }
  };
  run(orders->editOrder(orderId, dropY));
  settle();
  const QImage edited = onScreen(panel);

  // The same panel drawn whole. (Another panel over the same order may place a glyph a
  // subpixel apart, which says nothing about what this one left on screen.)
  for (QWidget* w : panel.findChildren<QWidget*>()) w->update();
  // The update of all children and of the panel marks their whole area for drawing, which gives
  // the reference image for the partial updates above.
  panel.update();
  settle();
  const QImage whole = onScreen(panel);
  ASSERT_FALSE(edited.isNull());
  ASSERT_EQ(edited.size(), whole.size());
  // Grows into the rectangle around all differing pixels, so a failure reports where on the panel
  // the old drawing remained.
  QRect differs;
  for (int y = 0; y < edited.height(); ++y)
    for (int x = 0; x < edited.width(); ++x)
      if (edited.pixel(x, y) != whole.pixel(x, y)) differs |= QRect(x, y, 1, 1);
  EXPECT_TRUE(differs.isNull()) << "pixels differ in " << differs.x() << "," << differs.y() << " " << differs.width()
                                << "x" << differs.height();
}

// The Salad is given a window from 13:00 to 14:00 while the stage's clock stands at 12:00. The
// override hook records each question and answers with grant, which the test flips between taps.
TEST(OrderMenuPanelSchedule, ItemsOutsideTheirScheduleNeedTheOverride) {
  Json docs = testing::OrderPageStage::defaultDocuments();
  Json& salad = docs["menu"]["data"]["menu"]["i3"];
  salad["use_schedule"] = true;
  salad["options"] = Json{{"schedule", Json::parse(R"([{"id": 1, "start": "13:00", "end": "14:00"}])")}};
  testing::OrderPageStage stage(docs);
  const std::string orderId = stage.newOrder();
  auto run = [](QCoro::Task<> task) {
    awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
      co_await std::move(t);
      co_return 0;
    }(std::move(task)));
  };
  std::vector<QString> asked;
  bool grant = false;
  OrderPageEnv e = stage.env();
  e.scheduleOverride = [&](QWidget*, QString name) -> QCoro::Task<bool> {
    asked.push_back(name);
    co_return grant;
  };
  std::vector<std::string> tapped;
  OrderMenuPanel panel(e, orderId, -1, [&](std::string item, std::string, std::string) { tapped.push_back(item); });
  panel.resize(900, 600);
  panel.rebuild();
  // Confirms that the tile is marked as out of schedule before the taps, so a missing question
  // cannot be explained by a schedule that was not read.
  ASSERT_TRUE(panel.items().data(panel.items().index(1), MenuTileModel::OutOfScheduleRole).toBool());
  run(panel.tapItem("i3"));  // 12:00 on a Monday, before the window
  EXPECT_EQ(asked, (std::vector<QString>{"Salad"}));
  EXPECT_TRUE(tapped.empty());
  // A refused tap must also leave the tile unselected, otherwise the panel would show an item as
  // chosen that was not added.
  EXPECT_FALSE(panel.selection().item.has_value());
  grant = true;
  run(panel.tapItem("i3"));
  EXPECT_EQ(tapped, (std::vector<std::string>{"i3"}));
  run(panel.tapItem("i2"));  // inside its schedule: no question
  // Still the two questions for the Salad, one refused and one granted; the tap on i2 added none.
  EXPECT_EQ(asked.size(), 2u);
}

// Covers the panel's own manager sheet in both ways it can end. One panel serves both cases, so a
// tap abandoned in the first must not block the second.
TEST(OrderMenuPanelSchedule, TheManagerSheetEndsTheTapWhenItGoes) {
  Json docs = testing::OrderPageStage::defaultDocuments();
  Json& salad = docs["menu"]["data"]["menu"]["i3"];
  salad["use_schedule"] = true;
  salad["options"] = Json{{"schedule", Json::parse(R"([{"id": 1, "start": "13:00", "end": "14:00"}])")}};
  testing::OrderPageStage stage(docs);
  const std::string orderId = stage.newOrder();
  QWidget window;
  window.resize(1024, 700);
  std::vector<std::string> tapped;
  // No override hook: the panel asks on its own manager sheet.
  auto onItem = [&](std::string item, std::string, std::string) { tapped.push_back(item); };
  auto* panel = new OrderMenuPanel(stage.env(), orderId, -1, onItem, &window);
  panel->resize(900, 600);
  panel->rebuild();
  window.show();
  // The sheet is destroyed unfinished (its window going), then the manager's PIN grants
  // the next tap; each tap's wait must end.
  struct Case {
    const char* name;
    std::function<void(PinPadSheet*)> end;
    std::vector<std::string> tapped;
  };
  const std::vector<Case> cases{
      {"the sheet destroyed", [](PinPadSheet* sheet) { delete sheet; }, {}},
      {"the manager's PIN",
       [](PinPadSheet* sheet) {
         for (const char* key : {"9", "9", "9", "9"}) sheet->pressKey(QString::fromLatin1(key));
       },
       {"i3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A QCoro task starts running when it is called, so the tap has already reached the sheet when
    // the next line looks for it.
    QCoro::Task<> tap = panel->tapItem("i3");
    QPointer<PinPadSheet> sheet = window.findChild<PinPadSheet*>();
    ASSERT_TRUE(sheet);
    c.end(sheet);
    // The tap has to finish even when its sheet was destroyed without an answer, or the coroutine
    // would stay suspended. Polling with a limit turns such a hang into a failed check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tap.isReady(); }, 3000)) << "the tap still waits on a sheet that went";
    EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    // The list is not cleared between cases: the first must add nothing, so the "i3" seen in the
    // second comes from the granted tap.
    EXPECT_EQ(tapped, c.tapped);
  }
}

// ---- the item edit pane ----

// The pane's refusals come from the modifier rules in the store's language.
TEST_F(OrderPageTest, EditPaneRefusalsAreInTheStoresLanguage) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  // The language is changed before the pane is made, so its modifier rules read "zh" from the
  // start.
  ASSERT_TRUE(awaitTask(stage.store().context().setLocale(QStringLiteral("zh"))).ok());
  ASSERT_EQ(stage.store().context().locale(), "zh");
  OrderItemEditPane pane(env(), orderId, -1, "b", [] {}, [] {}, false);
  pane.resize(600, 500);
  pane.show();
  run(pane.tapTile("mg1", "m1"));
  run(pane.tapTile("mg1", "m2"));
  EXPECT_EQ(stage.snacks().back(), QString::fromUtf8("\"Cheese\" 只能选择 1 项"));
  // Tapping the chosen tile again takes it off, which leaves the required group empty for ok() to
  // complain about.
  run(pane.tapTile("mg1", "m1"));
  pane.ok();
  EXPECT_EQ(stage.snacks().back(), QString::fromUtf8("请从 \"Cheese\" 中选择 1 项"));
}

// Walks one pane through both kinds of group: mg1 allows a single choice and toggles its tiles,
// while mg2 needs a prefix first and counts repeated taps.
TEST_F(OrderPageTest, EditPaneTogglesCountsAndLocksPrefixGrids) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  OrderItemEditPane pane(
      env(), orderId, -1, "b", [] {}, [] {}, false);
  pane.resize(600, 500);
  pane.show();
  ASSERT_EQ(pane.groups().size(), 2u);
  EXPECT_TRUE(pane.cancelButton()->isVisible());
  EXPECT_TRUE(pane.gridLocked("mg2"));  // two prefixes and none chosen
  run(pane.tapTile("mg1", "m1"));
  EXPECT_EQ(pane.selectedMods().at("m1"), 1);
  EXPECT_EQ(pane.activeModId(), "m1");
  // The refused tap must leave the first choice alone; m2 gets no entry at all, not even one with
  // a count of 0.
  run(pane.tapTile("mg1", "m2"));  // a second choice in a choose-one group
  EXPECT_EQ(stage.snacks().back(), "Only 1 selection allowed for \"Cheese\"");
  EXPECT_EQ(pane.selectedMods().count("m2"), 0u);
  run(pane.tapTile("mg1", "m1"));  // the active toggle tile comes off
  EXPECT_EQ(pane.selectedMods().count("m1"), 0u);
  EXPECT_FALSE(pane.activeModId().has_value());
  pane.ok();
  EXPECT_EQ(stage.snacks().back(), "Please select exactly 1 item from \"Cheese\"");
  run(pane.tapAction("mg2", "a1"));
  EXPECT_FALSE(pane.gridLocked("mg2"));
  run(pane.tapTile("mg2", "m3"));
  run(pane.tapTile("mg2", "m3"));  // not a toggle: each tap adds one
  EXPECT_EQ(pane.selectedMods().at("m3"), 2);
  // Looks the sub line up in the order itself, which proves that the tap was stored and not merely
  // shown. Its name joins the chosen prefix and the modifier, and action_id records which prefix
  // it was.
  Json onion;
  for (const Json& s : orders->getDetail(orderId, "b")["subs"])
    if (s["id"] == "m3") onion = s;
  EXPECT_EQ(onion["name"], "No Onion");
  EXPECT_EQ(onion["action_id"], "a1");
  run(pane.tapAction("mg2", "a1"));  // the chosen prefix again: none, the grid locks again
  EXPECT_TRUE(pane.gridLocked("mg2"));
}

// The quantity bar stays while it shows and is updated in place: after each change it
// shows 1 to 5 and one more than the count, only the count's button marked, and its
// buttons set what they show.
TEST_F(OrderPageTest, TheKeptQuantityBarFollowsTheCount) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  OrderItemEditPane pane(
      env(), orderId, -1, "b", [] {}, [] {}, false);
  pane.resize(600, 500);
  pane.show();
  // The shown bars' buttons, as "text" or "[text]" when marked.
  const auto bars = [&] {
    QTest::qWait(10);  // a new layout shows its widgets from the event loop
    // Widgets given to deleteLater remain children until this event is delivered, and findChildren
    // would still list them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QStringList> out;
    for (QWidget* bar : pane.findChildren<QWidget*>(QStringLiteral("qty-bar"))) {
      if (!bar->isVisibleTo(&pane)) continue;
      QStringList buttons;
      for (QPushButton* b : bar->findChildren<QPushButton*>())
        buttons << (b->styleSheet().contains(QStringLiteral("highlight")) ? "[" + b->text() + "]" : b->text());
      out.push_back(buttons);
    }
    return out;
  };
  // The expected bar for a count: 3 gives 1 2 [3] 4 5 4+, and 1 gives [1] 2 3 4 5 2+.
  const auto barFor = [](int count) {
    QStringList buttons;
    for (int n = 1; n <= 5; ++n) buttons << (n == count ? QStringLiteral("[%1]").arg(n) : QString::number(n));
    buttons << QString::number(count + 1) + "+";
    return std::vector<QStringList>{buttons};
  };
  // Positions 0 to 4 are the buttons 1 to 5, and position 5 is the one-more button. From a count
  // of 2 it sets 3, position 0 then sets 1 and position 3 sets 4.
  const auto click = [&](int i) {
    QWidget* bar = pane.findChild<QWidget*>(QStringLiteral("qty-bar"));
    ASSERT_NE(bar, nullptr);
    bar->findChildren<QPushButton*>().value(i)->click();
    QTest::qWait(20);
  };
  struct Step {
    const char* name;
    std::function<void()> apply;
    int onions;  // Onion's count after the step
  };
  const Step steps[] = {
      {"a prefix, then Onion", [&] { run(pane.tapAction("mg2", "a1")), run(pane.tapTile("mg2", "m3")); }, 1},
      {"Onion again", [&] { run(pane.tapTile("mg2", "m3")); }, 2},
      {"the bar's one-more button", [&] { click(5); }, 3},
      {"the bar's 1", [&] { click(0); }, 1},
      {"the bar's 4", [&] { click(3); }, 4},
  };
  for (const Step& step : steps) {
    step.apply();
    EXPECT_EQ(pane.selectedMods().at("m3"), step.onions) << step.name;
    EXPECT_EQ(bars(), barFor(step.onions)) << step.name;
  }
  // Cheddar becomes the active tile: the one bar moves to its group.
  run(pane.tapTile("mg1", "m1"));
  EXPECT_EQ(pane.activeModId(), "m1");
  EXPECT_EQ(bars(), barFor(1));
}

// The quantity bar opens and closes in space its group keeps, so a tap that makes a tile
// active, or moves the bar to another group, moves no tile of the next group.
TEST_F(OrderPageTest, TheQuantityBarMovesNoOtherGroup) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  OrderItemEditPane pane(
      env(), orderId, -1, "b", [] {}, [] {}, false);
  pane.resize(600, 700);
  pane.show();
  // Gives Onion's position inside the pane, or (-1, -1) when the tile is missing, which the check
  // on the first position rules out as a starting value.
  const auto onionAt = [&] {
    QTest::qWait(10);  // the grids' new heights are laid out from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // a rebuild's old content
    QTest::qWait(10);
    QWidget* onion = pane.findChild<QWidget*>(QStringLiteral("mod-tile-m3"));
    return onion ? onion->mapTo(&pane, QPoint(0, 0)) : QPoint(-1, -1);
  };
  const QPoint before = onionAt();
  ASSERT_NE(before, QPoint(-1, -1));
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  const Step steps[] = {
      {"Cheddar opens its bar", [&] { run(pane.tapTile("mg1", "m1")); }},
      {"Swiss takes the single choice", [&] { run(pane.tapTile("mg1", "m2")); }},
      {"Swiss again closes it", [&] { run(pane.tapTile("mg1", "m2")); }},
      {"Cheddar again", [&] { run(pane.tapTile("mg1", "m1")); }},
      {"a prefix for Onion", [&] { run(pane.tapAction("mg2", "a1")); }},
      {"Onion takes the bar", [&] { run(pane.tapTile("mg2", "m3")); }},
  };
  for (const Step& step : steps) {
    step.apply();
    // The position is compared with the one before the first tap, so small shifts cannot add up
    // unnoticed over the steps.
    EXPECT_EQ(onionAt(), before) << step.name;
  }
  // The steps end with Onion active, so the last comparison was made with a tile active in Onion's
  // own group.
  EXPECT_EQ(pane.activeModId(), "m3");
  EXPECT_EQ(testing::clippedWidgets(&pane).join("\n").toStdString(), "");
}

// A modifier tap repaints the tiles whose look moved; the rest of the pane is rebuilt
// in place without drawing them again.
TEST_F(OrderPageTest, AModifierTapRepaintsOnlyTheTilesItChanged) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  OrderItemEditPane pane(
      env(), orderId, -1, "b", [] {}, [] {}, false);
  pane.resize(600, 700);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  QTest::qWait(20);
  // Counts paint events by widget name. Returning false lets each event go on to its tile, so the
  // tiles still draw themselves.
  struct PaintCount : QObject {
    std::map<QString, int> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints[o->objectName()];
      return false;
    }
  } counter;
  // Installs the filter on the tiles that exist now. A tap that replaced m1's tile with a new
  // widget would leave its count at 0, so the wait below also shows that the tile was kept.
  const auto watch = [&] {
    for (QWidget* t : pane.findChildren<QWidget*>())
      if (t->objectName().startsWith("mod-tile-")) t->installEventFilter(&counter);
    counter.paints.clear();
  };
  watch();
  ASSERT_NE(pane.findChild<QWidget*>(QStringLiteral("mod-tile-m3")), nullptr);
  run(pane.tapTile("mg1", "m1"));
  ASSERT_TRUE(waitUntil([&] { return counter.paints["mod-tile-m1"] > 0; }));
  // Leaves time for late paints of the other tiles, which would otherwise come after the checks.
  QTest::qWait(20);
  EXPECT_EQ(counter.paints["mod-tile-m2"], 0);
  EXPECT_EQ(counter.paints["mod-tile-m3"], 0);
  EXPECT_EQ(pane.selectedMods().at("m1"), 1);
}

// A tap's new line is drawn while its row syncs to the disk, inside the edit, and the edit
// still returns with the row on disk: the screen does not wait for the disk.
TEST_F(OrderPageTest, ATapDrawsItsLineWhileTheRowSyncs) {
  addLine(line("a", Json{{"item_id", "i2"}, {"cat_id", "c2"}}));
  // The page runs with its own dispatcher and screens here, because the test is about the real
  // path from a tap to the ticket and the disk.
  OrderPage page(env(), orderId, std::nullopt, window.get());
  page.resize(1280, 800);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::qWait(20);
  auto* panel = page.findChild<OrderMenuPanel*>();
  auto* body = page.findChild<TicketBody*>();
  ASSERT_TRUE(panel && body);
  const auto lines = [&] {
    const Json* o = orders->getById(orderId);
    return o ? (*o)["data"]["details"].size() : 0u;
  };
  const std::size_t before = lines();
  // Reports paints of the ticket list's viewport without holding them back.
  struct Watch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && onPaint) onPaint();
      return false;
    }
  } watch;
  body->listView()->viewport()->installEventFilter(&watch);
  bool returned = false, drawnInside = false, drawnAfter = false;
  watch.onPaint = [&] {
    // Paints before the new line is in the order say nothing about it and are skipped. Later ones
    // are sorted by whether the tap's coroutine has already returned.
    if (lines() <= before) return;
    (returned ? drawnAfter : drawnInside) = true;
  };
  std::optional<Json> onDisk;
  auto tap = [](OrderMenuPanel* p, bool* done) -> QCoro::Task<> {
    co_await p->tapItem("i1");
    *done = true;
  };
  run(tap(panel, &returned));
  // Opens the box's file a second time under another name, so the row is read from the file and
  // not from what the session holds in memory.
  onDisk = LocalBox::openFile(store->box()->path(), QStringLiteral("again"))->get("dirty/" + orderId);
  ASSERT_GT(lines(), before);
  // The paint filter sits on this body's viewport; a ticket rebuilt with a new body would have
  // drawn its line unobserved.
  EXPECT_EQ(body, page.findChild<TicketBody*>());
  EXPECT_TRUE(drawnInside);
  EXPECT_FALSE(drawnAfter) << "drawn again after the edit returned";
  ASSERT_TRUE(onDisk.has_value());
  EXPECT_EQ((*onDisk)["data"]["details"].size(), lines());
}

// The modifier pane over the wide menu page at 1280 and over the narrow one at 560, with a
// choice made (its quantity bar open) and a locked prefix grid: nothing is cut.
TEST_F(OrderPageTest, TheModifierPaneFitsOnTheWideAndTheNarrowPage) {
  addLine(line("b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
  auto noop = [](Json e) -> QCoro::Task<Json> { co_return e; };
  struct Case {
    const char* name;
    QSize size;
    std::function<std::pair<QWidget*, OrderMenuAndEditPane*>()> page;
  };
  // Both pages are made in the same window through a callback that also returns their pane, so one
  // loop can treat them alike.
  const Case cases[] = {
      {"wide",
       {1280, 800},
       [&] {
         auto* page = new OrderMenuPage(env(), orderId, -1, noop, window.get());
         return std::pair<QWidget*, OrderMenuAndEditPane*>{page, page->pane()};
       }},
      {"narrow",
       {560, 800},
       [&] {
         auto* page = new OrderMenuPageMobile(env(), orderId, -1, noop, window.get());
         return std::pair<QWidget*, OrderMenuAndEditPane*>{page, page->pane()};
       }},
  };
  for (const Case& c : cases) {
    auto [page, menu] = c.page();
    page->resize(c.size);
    page->show();
    (void)menu->_openEditor("b", true);
    OrderItemEditPane* pane = menu->editPane();
    ASSERT_NE(pane, nullptr) << c.name;
    run(pane->tapTile("mg1", "m1"));
    QStringList cut;
    // The list of cut widgets is kept outside the condition, so a failure can name those left in
    // the last poll while the layout had time to settle.
    EXPECT_TRUE(waitUntil([&] { return (cut = testing::clippedWidgets(page)).isEmpty(); }))
        << c.name << ":\n"
        << cut.join("\n").toStdString();
    // Closing completes the pending editor request before its page is deleted, and the deletion
    // keeps this page from lying under the next case's.
    menu->_closeEditor();
    delete page;
  }
}

TEST(OrderItemEditPaneFlags, GroupModsIsReadFromDataOrElseTheTopLevel) {
  // "No Onion", then "Extra Onion": grouped they are two lines, otherwise the first counts up.
  struct Case {
    const char* name;
    Json workflow;
    std::size_t onionLines;
  };
  // The same rule as OrderPageEnv::flagOrTopLevel: data decides when it has the key, even with
  // false, and the top level is asked when it lacks it. The whole workflow document is replaced,
  // so each case states no_auth again.
  const Case cases[] = {
      {"InData", {{"data", {{"no_auth", true}, {"group_mods", true}}}}, 2},
      {"AtTheTopLevel", {{"data", {{"no_auth", true}}}, {"group_mods", true}}, 2},
      {"DataWins", {{"data", {{"no_auth", true}, {"group_mods", false}}}, {"group_mods", true}}, 1},
      {"Neither", {{"data", {{"no_auth", true}}}}, 1},
  };
  for (const Case& c : cases) {
    Json docs = testing::OrderPageStage::defaultDocuments();
    docs["workflow"] = c.workflow;
    testing::OrderPageStage stage(docs);
    const std::string orderId = stage.newOrder();
    stage.addLine(orderId, testing::OrderPageStage::line(
                               "b", Json{{"item_id", "i2"}, {"has_mods", true}, {"mod_groups", {"mg1", "mg2"}}}));
    OrderItemEditPane pane(
        stage.env(), orderId, -1, "b", [] {}, [] {}, false);
    auto run = [](QCoro::Task<> task) {
      awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
      }(std::move(task)));
    };
    // The same modifier is added under two prefixes. Grouped, the line ends with two sub lines for
    // m3; ungrouped, the second tap raises the count of the first and one remains.
    run(pane.tapAction("mg2", "a1"));
    run(pane.tapTile("mg2", "m3"));
    run(pane.tapAction("mg2", "a2"));
    run(pane.tapTile("mg2", "m3"));
    std::size_t onions = 0;
    for (const Json& sub : stage.orders().getDetail(orderId, "b")["subs"]) onions += sub["id"] == "m3";
    EXPECT_EQ(onions, c.onionLines) << c.name;
  }
}

// ---- the badges ----

TEST(CountBadges, PopRestartsOnlyWhenTheCountChanges) {
  // The pop takes its time in milliseconds from the caller, so its curve is checked at exact
  // moments without waiting.
  BadgePop pop;
  pop.setCount(3, 1000);
  EXPECT_DOUBLE_EQ(pop.scale(1000), 1.0);
  EXPECT_GT(pop.scale(1080), 1.33);  // the peak is near 80 ms, where the eased value reaches 0.4
  EXPECT_LT(pop.scale(1120), pop.scale(1080));
  EXPECT_NEAR(pop.scale(1300), 1.0, 1e-9);
  pop.setCount(3, 1400);  // the same count (a style change): nothing replays
  EXPECT_FALSE(pop.running(1400));
  // The second change comes 100 ms into the first pop and restarts it. The pop therefore runs from
  // 1600 to 1900, so it is still going at 1850, when the first one would have ended at 1800.
  pop.setCount(2, 1500);
  pop.setCount(4, 1600);  // a second change within 300 ms starts again from 1.0
  EXPECT_DOUBLE_EQ(pop.scale(1600), 1.0);
  EXPECT_TRUE(pop.running(1850));
  EXPECT_FALSE(pop.running(1900));

  AnimatedCountBadge badge(3, Qt::red, Qt::white, QFont(), 10);
  // A new badge may still be popping for its first count; it has to rest before a style change can
  // be shown to start nothing.
  waitUntil([&] { return !badge.animating(); });
  badge.setInputs(3, Qt::blue, Qt::black, QFont());
  EXPECT_FALSE(badge.animating());
  badge.setInputs(4, Qt::blue, Qt::black, QFont());
  EXPECT_TRUE(badge.animating());
}

// ---- the top bar ----

TEST_F(OrderPageTest, TopBarActionsFollowTheScreen) {
  std::vector<std::string> kinds;
  // The bar's abilities follow from the callbacks it is given; those left empty mark what the
  // screen does not offer.
  OrderTopBar::Actions wide;
  wide.changeKind = [&](std::string k) { kinds.push_back(k); };
  wide.openFood = [] {};
  wide.openBar = [] {};
  wide.addSplit = [] {};
  OrderTopBar bar(env(), orderId, -1, wide);
  EXPECT_TRUE(bar.openFoodButton()->isEnabled());
  // The order's kind is now the text "Dine In". Picking "dinein" differs as text and runs the
  // action, while picking "Dine In" again is no change, so one call is recorded.
  run(_changeOrderKind(orders, orderId, "Dine In"));
  bar.pickKind("dinein");  // marked as current, but not the same text: the action runs
  bar.pickKind("Dine In");
  EXPECT_EQ(kinds, (std::vector<std::string>{"dinein"}));
  // The pay page's bar: disabled buttons, no picker, no "+".
  OrderTopBar pay(env(), orderId, -1, OrderTopBar::Actions{[] {}, [](int) {}, {}, {}, {}, {}, {}});
  pay.show();
  EXPECT_FALSE(pay.openFoodButton()->isEnabled());
  EXPECT_FALSE(pay.openBarButton()->isEnabled());
  EXPECT_FALSE(pay.kindSelector()->isVisibleTo(&pay));
  // With three splits the whole-order chip and three ticket chips appear, but the "+" stays hidden
  // because the pay page gives no action for it.
  awaitTask(orders->addSplits(orderId, 3));
  EXPECT_TRUE(pay.masterChip()->isVisibleTo(&pay));
  EXPECT_EQ(pay.ticketSelector()->chips().size(), 3u);
  EXPECT_FALSE(pay.addSplitChip()->isVisibleTo(&pay));
  // On both screens the language and theme buttons switch the store's.
  OrderPageEnv store = env();
  store.actions = stage.appBarActions();
  OrderTopBar wideWithStore(store, orderId, -1, wide);
  OrderTopBar payWithStore(store, orderId, -1, OrderTopBar::Actions{[] {}, [](int) {}, {}, {}, {}, {}, {}});
  EXPECT_TRUE(stage.languageAndThemeSwitch(&wideWithStore)) << "the wide menu page's bar";
  EXPECT_TRUE(stage.languageAndThemeSwitch(&payWithStore)) << "the pay page's bar";
}

TEST_F(OrderPageTest, TheTenthTicketChipScrollsTowardsTheMiddle) {
  awaitTask(orders->addSplits(orderId, 10));
  // Starts at -2 because -1 already means the whole order and could be mistaken for a reported
  // choice.
  int selected = -2;
  OrderTopBar bar(env(), orderId, -1, OrderTopBar::Actions{[] {}, [&](int i) { selected = i; }, [] {}, {}, {}, {}, {}});
  bar.resize(1280, 56);
  bar.show();
  QTest::mouseClick(bar.ticketSelector()->chips()[9], Qt::LeftButton);
  EXPECT_EQ(selected, 9);
  // The chip reports the choice through its callback, and the test then hands the index back as
  // the bar's owner would. This is the step that is expected to scroll.
  bar.setSubIdx(9);
  QScrollBar* scroll = bar.ticketSelector()->scroll()->horizontalScrollBar();
  // Without room to scroll, value and maximum would both be 0 and the final comparison would pass
  // for nothing.
  ASSERT_GT(scroll->maximum(), 0);
  waitUntil([&] { return scroll->value() == scroll->maximum(); });
  EXPECT_EQ(scroll->value(), scroll->maximum());  // as far as the row can scroll
}

TEST_F(OrderPageTest, NarrowPageCountsItemsIntoTheCartBar) {
  auto noop = [](Json e) -> QCoro::Task<Json> { co_return e; };
  auto* page = new OrderMenuPageMobile(env(), orderId, -1, noop, window.get());
  page->resize(420, 800);
  page->show();
  EXPECT_FALSE(page->viewCartBar()->isVisible());
  addLine(line("a", Json{{"count", "3"}}));
  addLine(line("n", Json{{"kind", "NOTE"}}));
  // The line "a" counts 3 and the note counts nothing. The later line "b" has no count and adds 1,
  // which makes 4.
  EXPECT_EQ(page->itemCount(), 3);
  EXPECT_TRUE(page->viewCartBar()->isVisible());
  AnimatedCountBadge* badge = page->cartBadge();
  EXPECT_EQ(badge->objectName(), "cart-badge");
  // The pop for the first count has to end first, so that the animation seen afterwards belongs to
  // the new count.
  waitUntil([&] { return !badge->animating(); });
  addLine(line("b"));
  EXPECT_EQ(page->cartBadge(), badge);  // the same badge, popping for the new count
  EXPECT_EQ(badge->count(), 4);
  EXPECT_TRUE(badge->animating());
  // An open ticket sheet stays above the cart bar when the order changes under it.
  page->_showTicketSheet();
  addLine(line("c"));
  // childAt gives the topmost child at the middle of the cart bar. It must be the sheet or
  // something inside it, even after the new line has updated the bar beneath.
  QWidget* top = page->childAt(page->viewCartBar()->geometry().center());
  EXPECT_TRUE(top && (top == page->ticketSheet() || page->ticketSheet()->isAncestorOf(top)));
}

TEST_F(OrderPageTest, TicketSheetClosesForTheOpsThatOpenSomething) {
  std::vector<std::string> ops;
  auto* host = new QWidget(window.get());
  host->resize(400, 800);
  host->show();
  auto record = [&](Json e) -> QCoro::Task<Json> {
    ops.push_back(e["op"]);
    co_return e;
  };
  // Held through a QPointer because the sheet may delete itself when it closes; the checks at the
  // end accept a deleted sheet as well as a hidden one.
  QPointer<_TicketSheet> sheet = new _TicketSheet(env(), orderId, -1, record, host);
  EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.85);
  // Dragging is clamped to between 0.40 and 0.95 of the height, so 0.2 ends at the lower limit and
  // 1.0 at the upper.
  sheet->dragTo(0.2);
  EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.40);
  sheet->dragTo(1.0);
  EXPECT_DOUBLE_EQ(sheet->heightFraction(), 0.95);
  // "+" changes the line in place and keeps the sheet open, while "mod" opens something and must
  // close it. Both ops still reach the callback, in order.
  awaitTask(sheet->_dismissAndFire(Json{{"op", "+"}}));
  EXPECT_TRUE(sheet && sheet->isVisible());
  awaitTask(sheet->_dismissAndFire(Json{{"op", "mod"}}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull() || !sheet->isVisible());
  EXPECT_EQ(ops, (std::vector<std::string>{"+", "mod"}));
}

// The sheet's line buttons follow the selection in place: a tap that changes the order
// leaves the row where it was scrolled.
TEST_F(OrderPageTest, TicketSheetLineButtonsFollowTheSelectionWhereTheyAre) {
  auto* host = new QWidget(window.get());
  // A host of 360 is too narrow for the whole row of buttons, which gives the test a scroll
  // position to lose.
  host->resize(360, 800);
  host->show();
  auto* sheet = new _TicketSheet(
      env(), orderId, -1, [](Json e) -> QCoro::Task<Json> { co_return e; }, host);
  QCoreApplication::processEvents();
  _HorizontalItemControls* row = sheet->controls();
  QScrollBar* scroll = row->scroll()->horizontalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(scroll->maximum());
  // Each case adds a line and focuses it, so the order changes twice per round while the row stays
  // scrolled to its end.
  struct {
    const char* name;
    Json line;
    bool plus, edit, togo;
  } cases[] = {
      {"a to-go item", line("t", Json{{"togo", true}}), true, true, true},
      {"a separator", line("s", Json{{"kind", "SEPARATOR"}}), false, false, false},
      {"a placed item", line("p", Json{{"status", "PLACED"}}), true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addLine(c.line);
    run(orders->focusItem(c.line["id"], orderId));
    QCoreApplication::processEvents();
    // The same row object must survive, because a rebuilt one would start scrolled to the left
    // again.
    EXPECT_EQ(sheet->controls(), row);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    EXPECT_EQ(row->button("+")->isEnabled(), c.plus);
    EXPECT_EQ(row->button("item_edit")->isEnabled(), c.edit);
    EXPECT_EQ(row->button("togo")->property("toggled").toBool(), c.togo);
  }
}

TEST(OrderTopBarTexts, TitleCustomerAndKindComparison) {
  const l10n::AppLocalizations en;
  const Json table = Json::parse(R"({"kind": "dinein", "table": "12"})");
  const Json bare = Json::parse(R"({"data": {}})");
  EXPECT_EQ(_orderTitle(&table, en), "Table 12") << "as the ticket names it";
  for (const auto& [named, title] :
       {std::pair{"Table 9", "Table 9"}, {" Table 9", "Table 9"}, {"table 9", "table 9"}}) {
    // A table name that already begins with "Table", in either case, is kept as it is apart from
    // outer spaces; a bare "12" gets the word put before it.
    const Json nine{{"kind", "dinein"}, {"table", named}};
    EXPECT_EQ(_orderTitle(&nine, en), title) << "not \"Table Table 9\": " << named;
  }
  const Json togoAtTable = Json::parse(R"({"kind": "togo", "table": "12"})");
  EXPECT_TRUE(_orderTitle(&togoAtTable, en).endsWith(QStringLiteral(" · 12")));
  EXPECT_EQ(_orderTitle(&bare, en), "Order");
  EXPECT_EQ(_orderTitle(nullptr, en), "Order");
  // The customer label takes a trimmed last name from the order's data, or else the phone number
  // at its top level. Without an order it falls back to "Customer".
  const Json last = Json::parse(R"({"data": {"customer": {"last_name": " Lee "}}})");
  const Json phone = Json::parse(R"({"cust_phone": "555-1234"})");
  EXPECT_EQ(_customerLabel(&last), "Lee");
  EXPECT_EQ(_customerLabel(&phone), "555-1234");
  EXPECT_EQ(_customerLabel(nullptr), "Customer");
  // Kinds are compared in lower case without spaces or hyphens, and "3rd" is spelled out, so "3rd
  // Party" and "thirdparty" count as the same kind.
  EXPECT_EQ(_normalizeKindForComparison(" Dine In "), "dinein");
  EXPECT_EQ(_normalizeKindForComparison("To-Go"), "togo");
  EXPECT_EQ(_normalizeKindForComparison("3rd Party"), "thirdparty");
}

}  // namespace
}  // namespace kestrio
