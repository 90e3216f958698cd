// The split overview over an offline store: its two bodies, the first split, the way
// taps and "pay_rest" become events for the host, and "Print All" on a loopback printer.
#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/split/order_split_app_bar.h"
#include "app/l10n/app_localizations.h"
#include "app/apps/orders/split/order_split_overview_page.h"
#include "app/apps/orders/split/test/split_print_stage.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::waitUntil;

// Runs a task without a result to its end by wrapping it in one that yields an int. The task is
// passed as a parameter so that it lives in the wrapper's frame.
void finish(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

// Gives each test a stage, a window and a new order, and a host that both records events and
// carries them out, so a test can check what was sent as well as what it did to the order.
class SplitOverviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    orderId = stage.newOrder();
  }
  // The host: records each event, then runs the dispatcher on it as the order page would.
  OrderEventCallback host() {
    return [this](Json event) -> QCoro::Task<Json> {
      // Recorded before the event is moved into the dispatcher, so received holds it exactly as
      // the page sent it.
      received.push_back(event);
      // Without a numeric sub_idx the index is -1, the master ticket.
      const int idx = event.contains("sub_idx") && event["sub_idx"].is_number() ? event["sub_idx"].get<int>() : -1;
      OrderPageEnv env = stage.env();
      OrderUiContext ctx{OrderScreen{window.get(), env.store, env.orders, env.snacks, nullptr}, orderId, idx, "dinein"};
      co_return co_await order_ui_dispatcher::handle_order_ui_event(ctx, std::move(event));
    };
  }
  // The window is the page's parent and deletes it unless the test does so first.
  OrderSplitOverviewPage* open(int width, int initial = 0, const StoreReceiptPrinting* printing = nullptr) {
    window->resize(width, 700);
    auto* page = new OrderSplitOverviewPage(stage.env(), printing, orderId, initial, host(), window.get());
    // The window has no layout, so resizing it leaves the page alone; this call sets the width
    // that picks the body.
    page->resize(width, 700);
    window->show();
    page->show();
    return page;
  }
  OrderSession& orders() { return stage.orders(); }
  // Counts the splits stored on the order, so it gives 0 where the page's splitCount still reports
  // one slot.
  int splits() const {
    const Json* o = const_cast<SplitOverviewTest*>(this)->orders().getById(orderId);
    return o && o->contains("splits") ? static_cast<int>((*o)["splits"].size()) : 0;
  }
  // A missing ticket yields a null value, whose size is 0 and which counts as empty, so an absent
  // ticket and one without lines look the same to the tests.
  Json lines(int idx) { return orders().snapshot(orderId, idx).value_or(Json::object())["data"]["details"]; }
  // Searches from the newest event back and gives null if none has that op. The recorded events
  // must all have an op, since a const lookup of a missing key is not allowed.
  Json last(const char* op) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if ((*it)["op"] == op) return *it;
    return nullptr;
  }

  testing::OrderPageStage stage{[] {
    Json docs = testing::OrderPageStage::defaultDocuments();
    docs["workflow"]["data"]["no_auth"] = true;
    return docs;
  }()};
  // Declared after stage and therefore destroyed before it, so the pages in the window go while
  // the order session they use still exists.
  std::unique_ptr<QWidget> window;
  std::string orderId;
  std::vector<Json> received;
};

TEST_F(SplitOverviewTest, TheBodyFollowsTheWidth) {
  struct Case {
    int width;
    // 600 and 599 lie on either side of kLandscapeFrom and pin the limit as inclusive.
    const char* body;
  } cases[] = {{600, "landscapeBody"}, {599, "portraitBody"}, {1000, "landscapeBody"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    OrderSplitOverviewPage* page = open(c.width);
    EXPECT_NE(page->findChild<QWidget*>(c.body), nullptr);
    if (QString(c.body) == "landscapeBody") {
      EXPECT_EQ(page->findChild<QWidget*>("splitSidePanel")->width(), OrderSplitOverviewPage::kSidePanelWidth);
      // The master and the one selected split.
      EXPECT_EQ(page->panes().size(), 2);
    }
    delete page;
  }
}

TEST_F(SplitOverviewTest, TheFirstSplitComesAfterTheFirstFrame) {
  stage.addLine(orderId, testing::OrderPageStage::line("a"));
  // Built without open(), which would show the page at once; the checks below need the state
  // before the first show.
  auto* page = new OrderSplitOverviewPage(stage.env(), nullptr, orderId, -1, host(), window.get());
  EXPECT_EQ(page->selectedSplit(), 0) << "a negative initial split opens on split 0";
  EXPECT_EQ(page->splitCount(), 1) << "one split slot before any split exists";
  EXPECT_EQ(splits(), 0);
  window->show();
  page->show();
  ASSERT_TRUE(waitUntil([&] { return splits() == 1; }));
  // Leaves time for an unwanted second split to appear before the count is checked again.
  QTest::qWait(20);
  EXPECT_EQ(splits(), 1) << "made once";
  EXPECT_TRUE(received.empty()) << "a session call, not an event";
}

TEST_F(SplitOverviewTest, SecondTapsMoveLinesBetweenMasterAndSelectedSplit) {
  stage.addLine(orderId, testing::OrderPageStage::line("a"));
  stage.addLine(orderId, testing::OrderPageStage::line("b"));
  awaitTask(orders().addSplits(orderId, 2));
  // Index 5 with two splits is clamped to 1, and the moves below then go to and from that split.
  OrderSplitOverviewPage* page = open(1000, 5);
  EXPECT_EQ(page->selectedSplit(), 1) << "an initial split past the last opens on the last";
  awaitTask(page->_handleMasterUiEvent(Json{{"op", "double_tap_detail"}, {"detailId", "a"}, {"detailIdx", 0}}));
  // The master pipeline has renamed the tap to to_sub and added the selected split.
  EXPECT_EQ(last("to_sub")["sub_idx"], 1);
  EXPECT_EQ(lines(1).size(), 1u);
  awaitTask(page->_handleSubUiEvent(Json{{"op", "double_tap_detail"}, {"detailId", "a"}, {"detailIdx", 0}}));
  EXPECT_EQ(last("to_master")["sub_idx"], 1);
  EXPECT_TRUE(lines(1).empty());
  EXPECT_EQ(lines(-1).size(), 2u);

  // In the all-splits view a second tap reaches the host unchanged and moves nothing.
  page->setAllSplitsShown(true);
  ASSERT_NE(page->findChild<QWidget*>("allSplitsBody"), nullptr);
  // Calls the column's handler directly. Its index is 0 although split 1 is selected, which shows
  // that the selection plays no part here.
  awaitTask(page->_buildSplitHandler(0)(Json{{"op", "double_tap_detail"}, {"detailId", "a"}, {"detailIdx", 0}}));
  EXPECT_EQ(last("double_tap_detail")["sub_idx"], 0);
  EXPECT_EQ(lines(-1).size(), 2u);
  EXPECT_TRUE(lines(0).empty());
}

TEST_F(SplitOverviewTest, PayRestPaysTheWholeOrderOrANewLastSplit) {
  stage.addLine(orderId, testing::OrderPageStage::line("a"));
  awaitTask(orders().addSplits(orderId, 1));
  OrderSplitOverviewPage* page = open(1000);
  // The only split is empty, so the op is rewritten before the host sees it, and no split is
  // added.
  awaitTask(page->_handleMasterUiEvent(Json{{"op", "pay_rest"}}));
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), (Json{{"op", "split_pay"}, {"order_id", orderId}})) << "every split empty: the whole order";
  EXPECT_EQ(splits(), 1);

  // A line on split 0 means the splits are no longer all empty, so the next pay_rest takes the
  // other path.
  stage.addLine(orderId, testing::OrderPageStage::line("s"), 0);
  stage.addLine(orderId, testing::OrderPageStage::line("b"));
  received.clear();
  awaitTask(page->_handleMasterUiEvent(Json{{"op", "pay_rest"}}));
  // One call gives two host events: pay_rest moves the master's lines a and b into a new split,
  // and the page then sends split_pay for that split, index 1.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]["op"], "pay_rest");
  EXPECT_EQ(received[1]["op"], "split_pay");
  EXPECT_EQ(received[1]["sub_idx"], 1);
  EXPECT_EQ(page->selectedSplit(), 1);
  EXPECT_EQ(lines(1).size(), 2u);
}

TEST_F(SplitOverviewTest, NewSplitIsSelected) {
  awaitTask(orders().addSplits(orderId, 1));
  // 500 is below the landscape limit, so the tap lands on the portrait "+" button, found by its
  // accessible name.
  OrderSplitOverviewPage* page = open(500);
  ASSERT_TRUE(testing::tap(page, "New Split"));
  ASSERT_TRUE(waitUntil([&] { return splits() == 2 && page->selectedSplit() == 1; }));
  // Waited for separately, because the tab changes after the new split has been selected.
  EXPECT_TRUE(waitUntil([&] { return page->portraitTab() == 1; })) << "the narrow layout shows the split";
}

TEST_F(SplitOverviewTest, TheBarsLanguageAndThemeButtonsSwitchTheStores) {
  OrderPageEnv env = stage.env();
  env.actions = stage.appBarActions();
  order_split_app_bar::OrderTopBar bar(env, nullptr, orderId, [] {});
  EXPECT_TRUE(stage.languageAndThemeSwitch(&bar));
}

TEST(SplitOverviewTitle, KindAndTableAsTheOrderPageNamesThem) {
  using order_split_app_bar::_orderTitle;
  // The title is checked from the most specific source to the least: table name, table id, kind,
  // and a plain word when there is no order.
  const l10n::AppLocalizations en;
  EXPECT_EQ(_orderTitle(Json{{"kind", "dinein"}, {"table_id", "t1"}, {"facts", {{"table_name", "Table 1"}}}}, en),
            "Table 1")
      << "the table's name, not its id";
  EXPECT_EQ(_orderTitle(Json{{"kind", "dinein"}, {"table_id", "T4"}}, en), "Table T4");
  const QString kindOnly = _orderTitle(Json{{"kind", "dinein"}}, en);
  EXPECT_NE(kindOnly, "dinein") << "the kind's label, not its key";
  EXPECT_FALSE(kindOnly.isEmpty());
  EXPECT_EQ(_orderTitle(std::nullopt, en), "Order");
}

// Adds a loopback printer and an order with one line on the master and one on each of three
// splits, so every split has something to print.
class PrintAllTest : public SplitOverviewTest {
 protected:
  void SetUp() override {
    SplitOverviewTest::SetUp();
    // The printer is made by its member initializer, before SetUp runs, so its port is already
    // known here.
    printStage = std::make_unique<testing::SplitPrintStage>(stage.store().box(), device->port());
    printing = &printStage->printing();
    stage.addLine(orderId, testing::OrderPageStage::line("a"));
    awaitTask(orders().addSplits(orderId, 3));
    for (int i = 0; i < 3; ++i) stage.addLine(orderId, testing::OrderPageStage::line("x" + std::to_string(i)), i);
  }
  bool receipted(int idx) { return orders().snapshot(orderId, idx).value()["receipted"] == true; }
  QStringList snacks() const { return stage.snacks(); }

  std::unique_ptr<testing::LoopbackPrinter> device = std::make_unique<testing::LoopbackPrinter>();
  std::unique_ptr<testing::SplitPrintStage> printStage;
  const StoreReceiptPrinting* printing = nullptr;
};

TEST_F(PrintAllTest, EverySplitPrintsWithItsNumberAndIsMarked) {
  OrderSplitOverviewPage* page = open(1000, 0, printing);
  auto* actions = page->topBar()->actions();
  auto run = actions->_printAllSplits();
  // The task runs up to its first wait as soon as it is called, so the busy state can be seen
  // before finish() lets it continue.
  EXPECT_TRUE(actions->busy());
  EXPECT_FALSE(actions->printAllButton()->isVisible());
  finish(std::move(run));
  // The printer receives the data on its own time, so the count is waited for and not read
  // straight after the run.
  ASSERT_TRUE(waitUntil([&] { return device->prints().size() == 3; }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(device->prints()[i].contains(QStringLiteral("[%1/3]").arg(i + 1).toUtf8())) << i;
    EXPECT_TRUE(receipted(i)) << i;
  }
  EXPECT_FALSE(receipted(-1)) << "the master is not printed";
  EXPECT_EQ(snacks().back(), "Printed 3 split receipts");
  EXPECT_FALSE(actions->busy());
  EXPECT_TRUE(actions->printAllButton()->isEnabled());
}

TEST_F(PrintAllTest, AFailureStopsTheRunAndKeepsEarlierMarks) {
  OrderSplitOverviewPage* page = open(1000, 0, printing);
  auto run = page->topBar()->actions()->_printAllSplits();
  // The printer goes away during the pause after the first split.
  ASSERT_TRUE(waitUntil([&] { return receipted(0); }));
  // Split 0 is already marked and the run has not ended, so the next print finds no printer;
  // splits 1 and 2 must stay unmarked.
  device.reset();
  finish(std::move(run));
  EXPECT_TRUE(receipted(0));
  EXPECT_FALSE(receipted(1));
  EXPECT_FALSE(receipted(2));
  ASSERT_FALSE(snacks().isEmpty());
  EXPECT_TRUE(snacks().back().startsWith("Print error: ")) << snacks().back().toStdString();
  EXPECT_FALSE(page->topBar()->actions()->busy());
}

TEST_F(PrintAllTest, RefusalsPrintNothing) {
  // A null printing object stands for a shop without a receipt printer, and the run ends with a
  // message although there are splits.
  OrderSplitOverviewPage* page = open(1000, 0, nullptr);
  finish(page->topBar()->actions()->_printAllSplits());
  EXPECT_EQ(snacks().back(), "No receipt printer configured");
  orderId = stage.newOrder();
  // Built but never shown: the first show would add a split, and the case of an order without
  // splits could not be tested.
  OrderSplitOverviewPage* empty = new OrderSplitOverviewPage(stage.env(), printing, orderId, 0, host(), window.get());
  finish(empty->topBar()->actions()->_printAllSplits());
  EXPECT_EQ(snacks().back(), "No splits to print");
  EXPECT_EQ(device->prints().size(), 0u);
}

}  // namespace
}  // namespace kestrio
