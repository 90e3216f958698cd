// The recall screens over an offline store: the live pane's pages as orders close, the
// page's tabs, filters and sort orders, the ticket buttons' choices and the send right,
// the search's one-shot criteria and its latest-answer rule, the filter dialogs, and
// the details dialog's close and print.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>
#include <qcoro/qcorotimer.h>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/widgets/bottom_sheet.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/recall/order_conflict_review_page.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/recall/order_ticket_pane.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/recall_filter_panel.h"
#include "app/apps/orders/recall/recall_live_model.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/recall/recall_page.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/apps/orders/recall/recall_search_pane.h"
#include "app/apps/orders/recall/ticket_action_buttons.h"
#include "app/apps/orders/split/test/split_print_stage.h"
#include "app/services/orders/order_ui_services.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/apps/orders/ticket/ticket_body.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/pinpad_dialog.h"

namespace kestrio {
namespace {

using testing::waitUntil;

// Lets a test wait for a task that gives no result: the wrapper awaits it and returns a dummy int
// for awaitTask. A task that waits for a dialog must have that dialog closed first, or it has no
// way to end.
void finish(QCoro::Task<> task) {
  awaitTask([](QCoro::Task<> t) -> QCoro::Task<int> {
    co_await std::move(t);
    co_return 0;
  }(std::move(task)));
}

class RecallViewsTest : public ::testing::Test {
 protected:
  // The documents are a parameter so that a derived fixture can change the settings before the
  // stage is built from them.
  explicit RecallViewsTest(Json documents = testing::OrderPageStage::defaultDocuments()) : stage(std::move(documents)) {
    window.resize(1200, 760);
  }
  // Each call builds a new environment, so a test can set facts, services or receipts on its own
  // copy. Leaving the screen is counted in exits instead of going anywhere.
  RecallEnv env() {
    RecallEnv e;
    e.page = stage.env();
    e.exit = [this] { ++exits; };
    return e;
  }
  // A saved order of today; `edit` shapes it before the save.
  std::string savedOrder(const std::function<void(Json&)>& edit = {}) {
    // The line is added before `edit` runs, so an edit may reach into details[0]. The save comes
    // last and takes the edited order along.
    const std::string id = stage.newOrder();
    stage.addLine(id, testing::OrderPageStage::line("l-" + id));
    if (edit) finish(stage.orders().editOrder(id, edit, -1));
    (void)awaitTask(stage.orders().upsertOrderRemote(id));
    return id;
  }
  void closeOrder(const std::string& id) {
    // Closes with the screens' own rule, applyClose, and saves at once, so the order looks as if a
    // station had closed it.
    finish(stage.orders().editOrder(id, [](Json& o) { recall::applyClose(o); }, -1));
    (void)awaitTask(stage.orders().upsertOrderRemote(id));
  }
  // The width decides the layout under test: 1200 gives the wide form of the live pane, 400 and
  // 420 the compact one.
  void show(QWidget* w, int width) {
    window.resize(width, 760);
    w->resize(width, 700);
    window.show();
    w->show();
  }

  // Declared before window on purpose: members are destroyed in reverse order, so widgets parented
  // to the window go while the stage they refer to is still there.
  testing::OrderPageStage stage;
  QWidget window;
  int exits = 0;
};

std::vector<QString> labels(const std::vector<QPushButton*>& buttons) {
  std::vector<QString> out;
  for (auto* b : buttons) out.push_back(b->text());
  return out;
}

// Both ends are included: numbered(3, 11) gives nine texts.
std::vector<QString> numbered(int from, int to) {
  std::vector<QString> out;
  for (int i = from; i <= to; ++i) out.push_back(QString::number(i));
  return out;
}

// The live list updated by the changed orders holds what one built afresh holds, and an
// order changed in its place announces its row only.
TEST(RecallLiveModelChanges, UpdatedByTheChangedOrdersItHoldsWhatAFreshListHolds) {
  std::vector<Json> day;
  // Orders o0 to o29 carry the numbers 30 down to 1, so storage order and number order are
  // opposite. Each third one is togo and each fourth comes from the kiosk, which gives both counts
  // something to count.
  for (int i = 0; i < 30; ++i)
    day.push_back(Json{{"uuid", "o" + std::to_string(i)}, {"daily_seq", 30 - i}, {"kind", i % 3 ? "dinein" : "togo"},
                       {"source", i % 4 ? "pos" : "kiosk"}, {"note", ""}});
  // The pointers lead into `day` and are collected anew for each update, because push_back may
  // move the whole vector and erase shifts the orders behind the gap.
  auto pointers = [&day] {
    std::vector<const Json*> out;
    for (const Json& o : day) out.push_back(&o);
    return out;
  };
  struct Case {
    const char* name;
    std::function<std::vector<std::string>()> change;  // the ids it changed
    // True when the order keeps its row: the model must then send one dataChanged and no reset.
    // Where it is false, only the resulting list is compared, not the signals.
    bool inPlace;
  };
  // The id has to exist, since the result of the search is dereferenced without a check.
  auto order = [&day](const std::string& id) -> Json& {
    return *std::find_if(day.begin(), day.end(), [&](const Json& o) { return o["uuid"] == id; });
  };
  // The cases run one after the other on the same model, each starting from what the last one
  // left. Nothing before index 2 has moved when the fourth runs, so the order it erases is still
  // o2.
  const Case cases[] = {
      {"a status", [&] { order("o4")["status"] = "PAID"; return std::vector<std::string>{"o4"}; }, true},
      {"a number that moves the order", [&] { order("o7")["daily_seq"] = 99; return std::vector<std::string>{"o7"}; }, false},
      {"an order added", [&] { day.push_back(Json{{"uuid", "new"}, {"daily_seq", 5}, {"kind", "togo"}}); return std::vector<std::string>{"new"}; }, false},
      {"an order gone", [&] { day.erase(day.begin() + 2); return std::vector<std::string>{"o2"}; }, false},
      {"a source", [&] { order("o10")["source"] = "kiosk"; return std::vector<std::string>{"o10"}; }, true},
  };
  RecallLiveModel model;
  recall::LiveInputs in;
  // Filled before the signals are connected, so that the first build is not counted as a reset.
  model.update(pointers(), in);
  int resets = 0;
  std::vector<int> rows;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  // Each signal is noted by its first row, so one entry in rows stands for one signal.
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) { rows.push_back(from.row()); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resets = 0;
    rows.clear();
    // The change has to run before pointers() is called, or the model would be given addresses
    // from before it.
    auto changed = c.change();
    model.updateChanged(pointers(), in, changed);
    // A second model, built in full from the same orders, is the measure for the updated one.
    RecallLiveModel fresh;
    fresh.update(pointers(), in);
    ASSERT_EQ(model.rowCount(), fresh.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) EXPECT_EQ(model.tileAt(r), fresh.tileAt(r)) << "row " << r;
    EXPECT_EQ(model.sourceCounts(), fresh.sourceCounts());
    EXPECT_EQ(model.kindCounts(), fresh.kindCounts());
    EXPECT_EQ(model.shownSelection(), fresh.shownSelection());
    if (c.inPlace) {
      EXPECT_EQ(resets, 0);
      EXPECT_EQ(rows.size(), 1u) << "its row only";
    }
  }
  // A filter is another list: built again in full, as a fresh one is.
  in.kind = "togo";
  // No order is named as changed, yet the inputs differ from the last call, and that alone must
  // make the model rebuild.
  model.updateChanged(pointers(), in, {});
  RecallLiveModel fresh;
  fresh.update(pointers(), in);
  ASSERT_EQ(model.rowCount(), fresh.rowCount());
  for (int r = 0; r < model.rowCount(); ++r) EXPECT_EQ(model.tileAt(r), fresh.tileAt(r));
}

TEST_F(RecallViewsTest, LivePagesClampWhenOrdersCloseAndWindowNine) {
  std::vector<std::string> ids;
  // The numbers 1 to 21 put ids.front() at the head of the list and leave ids.back() alone on the
  // second page.
  for (int i = 0; i < 21; ++i) ids.push_back(savedOrder([i](Json& o) { o["daily_seq"] = i + 1; }));
  auto* pane = new RecallLivePane(env(), RecallLiveInputs{}, &window);
  show(pane, 1200);
  ASSERT_FALSE(pane->compact());
  EXPECT_EQ(pane->model().rowCount(), 21);
  EXPECT_EQ(pane->pageCount(), 2);
  pane->setPage(1);
  // A wide page holds 20 orders, so 21 leave one for page index 1.
  EXPECT_EQ(pane->tiles().size(), 1u);
  closeOrder(ids.back());  // the session's change redraws the pane
  EXPECT_EQ(pane->pageCount(), 1);
  EXPECT_EQ(pane->pageIndex(), 0);
  EXPECT_EQ(pane->tiles().size(), 20u);
  // Nothing tapped yet: the first order is shown and highlighted.
  EXPECT_EQ(pane->model().shownSelection(), ids.front());
  EXPECT_NE(pane->actions(), nullptr);

  // 95 orders on a compact pane: 12 pages of 8; page index 6 shows buttons 3 to 11.
  delete pane;
  // 75 more orders join the 20 still open, which makes 95. At 8 to a compact page that is 11 full
  // pages and a last one with 7.
  for (int i = 21; i < 96; ++i) savedOrder([i](Json& o) { o["daily_seq"] = i + 1; });
  pane = new RecallLivePane(env(), RecallLiveInputs{}, &window);
  show(pane, 400);
  ASSERT_TRUE(pane->compact());
  EXPECT_EQ(pane->pageCount(), 12);
  // Index 6 is page seven. The bar shows nine buttons with the current page in the middle, 7 - 4 =
  // 3 up to 7 + 4 = 11.
  pane->setPage(6);
  EXPECT_EQ(labels(pane->pageBar()->pageButtons()), numbered(3, 11));
  EXPECT_TRUE(pane->pageBar()->previous()->isEnabled());
  // On the last page the nine buttons cannot be centred; they slide back to end at 12, and there
  // is no next page to go to.
  pane->setPage(11);
  EXPECT_EQ(labels(pane->pageBar()->pageButtons()), numbered(4, 12));
  EXPECT_FALSE(pane->pageBar()->next()->isEnabled());
}

TEST_F(RecallViewsTest, PageFiltersSortsAndBack) {
  // One dine-in order is enough to offer the dinein filter, and with no other kind saved the togo
  // button must be missing.
  savedOrder([](Json& o) { o["kind"] = "dinein"; });
  auto* page = new RecallPage(env(), &window);
  show(page, 1200);
  RecallLivePane* live = page->livePane();
  ASSERT_NE(live->quickFilters(), nullptr);
  QPushButton* dinein = live->quickFilters()->button("dinein");
  ASSERT_NE(dinein, nullptr);
  EXPECT_EQ(live->quickFilters()->button("togo"), nullptr) << "only kinds with orders are offered";
  QTest::mouseClick(dinein, Qt::LeftButton);
  EXPECT_EQ(page->kindFilter(), "dinein");
  // The button is looked up again instead of using the earlier pointer, so the click still holds
  // if the filters were rebuilt after the first one.
  QTest::mouseClick(live->quickFilters()->button("dinein"), Qt::LeftButton);  // the same kind again
  EXPECT_EQ(page->kindFilter(), std::nullopt);
  // Called directly because pickup has no orders here and so may have no button to click.
  page->_toggleKind("dinein");
  page->_toggleKind("pickup");  // another replaces it
  EXPECT_EQ(page->kindFilter(), "pickup");
  EXPECT_EQ(live->model().rowCount(), 0);
  EXPECT_EQ(live->emptyLabel()->text(), "No live orders yet");
  EXPECT_FALSE(page->filterButton()->isVisible()) << "wide: the pane shows the filters itself";

  page->selectTab(RecallPage::Search);
  // Sorting acts on the tab that is showing. Both directions start ascending, and this turns
  // Search alone.
  page->toggleSort();
  EXPECT_FALSE(page->searchAscending());
  EXPECT_TRUE(page->liveAscending()) << "sorting Search leaves Live alone";
  // Going back from another tab leads to Live and does not leave the screen; the second back
  // below, made from Live, calls exit.
  page->back();
  EXPECT_EQ(page->tab(), RecallPage::Live);
  EXPECT_EQ(exits, 0);
  // Now Live is showing, so its direction turns while Search keeps the one it was given before.
  page->toggleSort();
  EXPECT_FALSE(page->liveAscending());
  EXPECT_FALSE(page->searchAscending());
  page->back();
  EXPECT_EQ(exits, 1);

  // Today is drawn by the same pane as Live but has its own text for an empty list.
  page->selectTab(RecallPage::Today);
  EXPECT_EQ(live->emptyLabel()->text(), "No orders today");
  // At this width the filters have no room beside the orders, so the page offers a button for
  // them, though not on the Search tab.
  show(page, 420);
  EXPECT_TRUE(page->filterButton()->isVisible());
  page->selectTab(RecallPage::Search);
  EXPECT_FALSE(page->filterButton()->isVisible());
}

TEST_F(RecallViewsTest, QuickFilterNamesFitOrEndInAnEllipsis) {
  // Every source and kind with a two-digit count, in the live side panel and in the
  // compact screen's sheet.
  QuickFilterInputs in;
  for (const OrderKind& s : orderSources()) in.sourceCounts[s.key] = 12;
  for (const char* k : {"dinein", "pickup", "togo", "delivery"}) in.kindCounts[k] = 12;
  in.selectedSource = "thirdparty";
  for (const int width : {RecallLivePane::kSidePanelWidth, 420}) {
    // A stack widget with the window as parent: it is destroyed at the end of each round and takes
    // itself out of the window's children, so the two widths do not mix.
    RecallQuickFilters filters(in, stage.env().tickets().l10n(), &window);
    show(&filters, width);
    // show() made it 700 high; its own preferred height is set so that a clipped result comes from
    // the width under test.
    filters.resize(width, filters.sizeHint().height());
    // The layout has to settle first, because the checks below measure the labels' real widths.
    QCoreApplication::processEvents();
    EXPECT_EQ(kestrio::testing::clippedWidgets(&filters), QStringList()) << width;
    const QList<QLabel*> names = filters.findChildren<QLabel*>(QStringLiteral("chipLabel"));
    ASSERT_EQ(names.size(), static_cast<qsizetype>(orderSources().size() + 4));
    for (QLabel* name : names) {
      // The chip's tool tip keeps the full name even when the label is shortened, so it tells what
      // the label stands for.
      const QString full = name->parentWidget()->toolTip();
      const int needed = name->fontMetrics().horizontalAdvance(full);
      // Stays empty when the full name matches no source, as for a kind; such a label may only be
      // whole or end in an ellipsis.
      QString shortName;
      for (const OrderKind& s : orderSources())
        if (QString::fromStdString(sourceLabel(s.key)) == full) shortName = QString::fromStdString(sourceShortLabel(s.key));
      // Three outcomes are allowed, in this order: the full name when it fits, the short name when
      // the full one does not but the short one does, and otherwise a text ending in an ellipsis.
      if (name->text() == full) {
        EXPECT_LE(needed, name->width()) << full.toStdString() << " cut without an ellipsis at " << width;
      } else if (!shortName.isEmpty() && name->text() == shortName) {
        EXPECT_GT(needed, name->width()) << full.toStdString() << " shortened though it fits at " << width;
        EXPECT_LE(name->fontMetrics().horizontalAdvance(shortName), name->width()) << shortName.toStdString();
      } else {
        EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString() << " at " << width;
      }
      // A source with a short name that fits is never cut ("Scan Or…").
      if (!shortName.isEmpty() && name->fontMetrics().horizontalAdvance(shortName) <= name->width())
        EXPECT_FALSE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString() << " at " << width;
    }
    filters.hide();
  }
}

TEST_F(RecallViewsTest, TicketButtonsFollowTheOrder) {
  // The payment of 5.40 covers the one line of 5.00 plus 8 % tax, so this order is paid in full
  // before it is closed.
  const std::string closed = savedOrder([](Json& o) {
    o["data"]["pay"] = Json::array({{{"id", "p1"}, {"method", "CASH"}, {"status", "APPROVED"}, {"amount", "5.40"}}});
  });
  closeOrder(closed);
  // An order from outside whose line is still on hold: this is what turns the second button into
  // Send and the main one into Release.
  const std::string web = savedOrder([](Json& o) {
    o["source"] = "onlineorder";
    o["data"]["details"][0]["status"] = "HOLD";
  });
  const std::string open = savedOrder();

  int views = 0;
  TicketActionOptions withView;
  withView.onView = [&] { ++views; };
  TicketActionButtons closedButtons(env(), closed, withView);
  EXPECT_EQ(closedButtons.voidButton()->text(), "Void");
  EXPECT_EQ(closedButtons.secondButton()->text(), "Re-Open");
  EXPECT_EQ(closedButtons.mainButton()->text(), "View");
  EXPECT_EQ(closedButtons.countChip(), nullptr) << "no count chip beside View";
  closedButtons.mainButton()->click();
  EXPECT_EQ(views, 1);
  // Without an onView handler the main button has nothing to open, so it is disabled, and the
  // count chip takes its place beside it.
  TicketActionButtons closedNoView(env(), closed);
  EXPECT_FALSE(closedNoView.mainButton()->isEnabled());
  ASSERT_NE(closedNoView.countChip(), nullptr);
  EXPECT_EQ(closedNoView.countChip()->text(), "1");

  TicketActionButtons webButtons(env(), web);
  EXPECT_EQ(webButtons.secondButton()->text(), "Send");
  EXPECT_EQ(webButtons.mainButton()->text(), "Release");

  // A voided web order with a tip: nothing due, and no pay button; View where offered.
  const std::string voided = savedOrder([](Json& o) {
    o["source"] = "onlineorder";
    // The tip of 1.24 stays in the order's data, while the void is marked on the order, on
    // data.order and on the line. The totals checked below must still come to 0.00.
    o["data"]["order"]["grat"] = Json::parse(R"({"total": "0.00", "data": {"tip": {"name": "Tip", "kind": "$", "value": "1.24"}}})");
    o["voided"] = true;
    o["status"] = "VOIDED";
    o["open"] = false;
    o["data"]["order"]["voided"] = true;
    o["data"]["details"][0]["status"] = "TO_VOID";
  });
  const Json voidedNow = *stage.orders().snapshot(voided);
  EXPECT_EQ(voidedNow["data"]["order"]["grand_total"], "0.00");
  EXPECT_EQ(voidedNow["data"]["order"]["remaining"], "0.00");
  TicketActionButtons voidedButtons(env(), voided);
  // With nothing to pay and no view handler there is no main button at all, so code that uses
  // mainButton() has to allow for null here.
  EXPECT_EQ(voidedButtons.mainButton(), nullptr) << "a pay button on a voided order";
  TicketActionButtons voidedWithView(env(), voided, withView);
  ASSERT_NE(voidedWithView.mainButton(), nullptr);
  EXPECT_EQ(voidedWithView.mainButton()->text(), "View");

  TicketActionButtons openButtons(env(), open);
  EXPECT_EQ(openButtons.mainButton()->text(), "$5.40") << "one line of 5.00 with 8 % tax";
  // The stage records a visit instead of changing the screen: first the path, then a map whose
  // initialEvent tells the order page what to do on arrival.
  openButtons.secondButton()->click();  // edit leaves for the order page
  ASSERT_EQ(stage.visits.size(), 1u);
  EXPECT_EQ(stage.visits[0].first.toStdString(), "/s/" + stage.env().store->storeId().toStdString() + "/orders/" + open);
  const QVariantMap event = stage.visits[0].second.toMap().value("initialEvent").toMap();
  EXPECT_EQ(event.value("op").toString(), "edit");
  EXPECT_EQ(event.value("from").toString(), "recall");
}

// The same fixture with the permission check switched on, so that sending needs a server's PIN.
class RecallSendRightTest : public RecallViewsTest {
 protected:
  // Static because it runs before the base class is constructed. It replaces the whole data of the
  // workflow document, leaving no_auth as its one entry.
  static Json guarded() {
    Json docs = testing::OrderPageStage::defaultDocuments();
    docs["workflow"]["data"] = Json{{"no_auth", false}};
    return docs;
  }
  RecallSendRightTest() : RecallViewsTest(guarded()) {}
};

TEST_F(RecallSendRightTest, SendAsksForTheSendRightFirst) {
  const std::string web = savedOrder([](Json& o) {
    o["source"] = "zelmora";
    o["data"]["details"][0]["status"] = "HOLD";
  });
  // Parented to the window because the PIN pad is looked for among the window's children.
  auto* buttons = new TicketActionButtons(env(), web, {}, &window);
  show(buttons, 300);
  ASSERT_EQ(buttons->secondButton()->text(), "Send");
  // The click only starts the send; the pad comes up later, which is why the test waits for it
  // instead of looking once.
  buttons->secondButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !window.findChildren<PinPadSheet*>().isEmpty(); }))
      << "no server signed in: the PIN is asked";
  EXPECT_EQ((*stage.orders().snapshot(web))["data"]["details"][0]["status"], "HOLD")
      << "nothing is released before the right is granted";
  // Dismissed while the stage is still up: the send ends here, not after the store is gone.
  for (PinPadSheet* pad : window.findChildren<PinPadSheet*>()) QTest::keyClick(pad, Qt::Key_Escape);
  // Both conditions are needed: the pad may be gone before the send has come back with its refusal
  // and shown the message.
  EXPECT_TRUE(waitUntil([&] { return window.findChildren<PinPadSheet*>().isEmpty() && !stage.snacks().isEmpty(); }))
      << "the refused send is told";
}

TEST_F(RecallViewsTest, ASendThatCannotBeMadeSaysItFailed) {
  const std::string held = savedOrder([](Json& o) {
    o["source"] = "zelmora";
    o["data"]["details"][0]["status"] = "HOLD";
  });
  // The environment keeps a pointer to this, so it has to live until the failed send has been
  // reported.
  OrderUiServices services;
  services.sendToKitchen = [](Json, std::string, OrderSession&, KitchenSendRequest) -> QCoro::Task<bool> {
    throw std::runtime_error("next_daily_seq failed: offline");
    // Never reached, but it makes the lambda a coroutine. The exception is therefore kept in the
    // task and comes out where the task is awaited, not from the call itself.
    co_return true;
  };
  RecallEnv e = env();
  e.page.services = &services;
  auto* buttons = new TicketActionButtons(e, held, {}, &window);
  show(buttons, 300);
  ASSERT_EQ(buttons->secondButton()->text(), "Send");
  buttons->secondButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !stage.snacks().isEmpty(); })) << "the failure is told";
  // The message is fixed; the text of the exception does not reach the user.
  EXPECT_EQ(stage.snacks(), QStringList{"Kitchen send failed"});
}

// A search backend whose answers the test hands out, in any order.
class ScriptedFacts final : public OrderFactsReader {
 public:
  // One search as it was asked. The answer stays empty until the test supplies it, and the waiting
  // coroutine looks for just that.
  struct Pending {
    std::vector<supabase::FilterNode> filters;
    std::optional<OrderBackendResult> answer;
  };
  // Shared pointers, because the waiting coroutine and this list both hold each call, and a
  // growing list must not move one that is being waited on.
  std::vector<std::shared_ptr<Pending>> calls;
  // The call is recorded before the first wait, so a test can count and inspect searches as soon
  // as they start. After that it looks for its answer every 5 ms.
  QCoro::Task<OrderBackendResult> searchFacts(std::vector<supabase::FilterNode> filters) override {
    auto call = std::make_shared<Pending>();
    call->filters = std::move(filters);
    calls.push_back(call);
    while (!call->answer) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return *call->answer;
  }
  // A number that was never asked throws from at(), so a wrong index in a test fails at once.
  void answer(std::size_t i, OrderBackendResult r) { calls.at(i)->answer = std::move(r); }
};

// Writes each condition as key=value, such as kind=eq.togo, so a test can compare it as text.
std::vector<QString> params(const std::vector<supabase::FilterNode>& filters) {
  std::vector<QString> out;
  for (const auto& f : filters) out.push_back(f.paramKey() + "=" + f.paramValue());
  return out;
}

// The id follows from the number: rows({3}) holds one row with order_id "o3" and daily_seq 3.
Json rows(std::initializer_list<int> seqs) {
  Json out = Json::array();
  for (int s : seqs) out.push_back(Json{{"order_id", "o" + std::to_string(s)}, {"daily_seq", s}});
  return out;
}

TEST_F(RecallViewsTest, SearchCriteriaAndTheLatestAnswer) {
  ScriptedFacts facts;
  RecallEnv e = env();
  e.facts = &facts;
  auto* pane = new RecallSearchPane(e, true, &window);
  show(pane, 1200);
  EXPECT_TRUE(facts.calls.empty()) << "opening searches nothing";
  EXPECT_EQ(pane->stateLabel()->text(), "No results. Adjust filters and search.");

  // Choosing a kind or a payment only changes the criteria; the call count below shows that
  // neither started a search.
  pane->_toggleKind("togo");
  pane->_togglePayment("Cash");
  // The task is kept, not awaited: its search has already been asked for, and leaving it open lets
  // a second one overtake it.
  auto first = pane->_searchByField("phone", "5551234567");
  ASSERT_EQ(facts.calls.size(), 1u);
  const auto p = params(facts.calls[0]->filters);
  // Two conditions for the store and the day come first, then the kind, the payment and the phone.
  EXPECT_EQ(p.size(), 5u);
  EXPECT_EQ(p[2], "kind=eq.togo");
  EXPECT_EQ(p[3], "cash_pay=eq.true");
  EXPECT_EQ(p[4], "customer_phone=ilike.%5551234567%");

  // A status empties the phone field; the standing selections stay.
  auto second = pane->_searchByStatus("UnPaid");
  ASSERT_EQ(facts.calls.size(), 2u);
  const auto p2 = params(facts.calls[1]->filters);
  EXPECT_EQ(p2.size(), 5u);
  // The status takes the place of the phone condition at index 4, so the count stays at five.
  EXPECT_EQ(p2[4], "unpaid=eq.true");
  EXPECT_TRUE(pane->loading());

  // The later search answers first; the earlier one's late answer is dropped.
  facts.answer(1, OrderBackendResult::success(OrderBackendOutcome::ok, rows({3, 1, 2})));
  finish(std::move(second));
  // The overtaken search needs an answer too, or its task could not end. Its single row must not
  // replace the three already shown.
  facts.answer(0, OrderBackendResult::success(OrderBackendOutcome::ok, rows({9})));
  finish(std::move(first));
  EXPECT_EQ(pane->results().size(), 3u);
  EXPECT_FALSE(pane->loading());
  ASSERT_EQ(pane->tiles().size(), 3u);
  // The rows arrived as 3, 1, 2; the pane put them in ascending order of their number.
  EXPECT_EQ(pane->tiles()[0]->data().daily_seq, "1");

  // First tap highlights, a new search clears it; a failure keeps the rows, shown in red.
  pane->tap(pane->tiles()[1]->data());
  EXPECT_EQ(pane->selectedOrder(), "o2");
  auto failing = pane->_search();
  facts.answer(2, OrderBackendResult::failure(OrderBackendOutcome::failed, "permission denied"));
  finish(std::move(failing));
  EXPECT_EQ(pane->results().size(), 3u);
  EXPECT_EQ(pane->stateLabel()->text(), "permission denied");
  EXPECT_TRUE(pane->stateLabel()->styleSheet().contains("#d32f2f"));
  // Only a successful answer drops the selection. After a failure the old rows are still there,
  // and o2 is still one of them.
  EXPECT_EQ(pane->selectedOrder(), "o2");
  auto ok = pane->_search();
  facts.answer(3, OrderBackendResult::success(OrderBackendOutcome::ok, rows({5})));
  finish(std::move(ok));
  EXPECT_EQ(pane->selectedOrder(), std::nullopt);
  EXPECT_EQ(pane->error(), std::nullopt);
  // Back to the store, the day, the kind and Cash; the unpaid condition of the earlier search is
  // gone.
  EXPECT_EQ(params(facts.calls[3]->filters).size(), 4u) << "Search clears the one-shot criteria";

  // An order number that is no integer adds no condition.
  pane->setField("order", "12a");
  // setField fills in the criteria without searching, so the conditions are built from them
  // directly. The text "12a" leaves the count at four.
  EXPECT_EQ(buildOrderSearchFilters(pane->criteria()).size(), 4u);
  // Blanks around the number are dropped before it is read, which leaves 12.
  pane->setField("order", " 12 ");
  EXPECT_EQ(params(buildOrderSearchFilters(pane->criteria())).back(), "daily_seq=eq.12");
}

TEST(RecallSearchQuery, TextsGoInAsValues) {
  OrderSearchCriteria c;
  c.storeId = "s";
  c.bizDate = "2024-05-09";
  c.server = "50%_off\\";
  // A quote, a comma and a closing bracket would each end a value early inside an or= list, so
  // this one has to be quoted there.
  c.card = "1\"2,3)";
  c.table = "T,1";
  c.currentServer = "emp 1";
  const auto p = params(buildOrderSearchFilters(c));
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[2], "server_name=ilike.%50\\%\\_off\\\\%");
  EXPECT_EQ(p[3].left(3), "or=");
  EXPECT_TRUE(p[3].contains("last4.cs.")) << p[3].toStdString();
  // A plain eq condition takes its value as it stands: the comma needs no quoting outside a list.
  EXPECT_EQ(p[4], "table_name=eq.T,1");
  EXPECT_EQ(p[5], "server_id=eq.emp 1");
  // PostgREST reads * in a like pattern as %, so it is replaced by _, which stands for exactly one
  // character and not for a run of any length.
  EXPECT_EQ(supabase::escapeLikePattern("a*b"), "a_b");
}

TEST_F(RecallViewsTest, KeypadAndPickerDialogs) {
  // The display form grows with the digits: the first three go in brackets, and the fourth follows
  // after a blank.
  EXPECT_EQ(_formatPhoneDisplay("5551"), "(555) 1");
  auto* host = new QWidget(&window);
  show(host, 800);

  // Phone: at most ten digits; OK answers the display form, the field keeps digits.
  std::vector<std::string> searched;
  _NumericSearchField phone("5551234567", "Phone", true,
                            [&](const QString& v) { searched.push_back(v.toStdString()); }, host);
  EXPECT_EQ(phone.shownText(), "(555) 123-4567");
  // The task stays open until the dialog closes. The test works the dialog in between and only
  // then waits for the task.
  auto opened = phone._showNumericDialog();
  auto* dialog = window.findChild<_NumericInputDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->digits(), "5551234567");
  // An eleventh digit is dropped, not put in place of the last one.
  dialog->_press("9");
  EXPECT_EQ(dialog->digits(), "5551234567");
  dialog->ok();
  finish(std::move(opened));
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0], "5551234567");

  // OK without digits clears the field; C keeps the dialog open; Cancel changes nothing.
  _NumericSearchField order("12", "Order #", false, [&](const QString& v) { searched.push_back(v.toStdString()); },
                            host);
  auto second = order._showNumericDialog();
  dialog = nullptr;
  // Dialogs closed earlier may still be among the window's children, so the visible one is taken.
  for (auto* d : window.findChildren<_NumericInputDialog*>())
    if (d->isVisible()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  dialog->_clear();
  dialog->_back();  // on an empty display: nothing
  EXPECT_EQ(dialog->_displayValue(), "");
  // With nothing entered, OK still calls back, with an empty text; this is what tells a cleared
  // field from a cancelled dialog.
  dialog->ok();
  finish(std::move(second));
  EXPECT_EQ(searched.back(), "");
  // The count is taken before the dialog opens, because Cancel must add no call, not even one with
  // an empty text.
  const std::size_t before = searched.size();
  auto third = order._showNumericDialog();
  for (auto* d : window.findChildren<_NumericInputDialog*>())
    if (d->isVisible()) d->cancel();
  finish(std::move(third));
  EXPECT_EQ(searched.size(), before);

  // No tables: "No options available"; Clear still answers the empty text.
  std::vector<std::string> picked;
  // Starts with T1 chosen though the list of options is empty, so that Clear has a value to
  // remove.
  _PickerSearchField table("T1", "Table", {}, [&](const QString& v) { picked.push_back(v.toStdString()); }, host);
  auto pick = table._showPickerDialog();
  _PickerDialog* picker = nullptr;
  for (auto* d : window.findChildren<_PickerDialog*>())
    if (d->isVisible()) picker = d;
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(picker->emptyLabel(), nullptr);
  EXPECT_EQ(picker->emptyLabel()->text(), "No options available");
  picker->clearAndClose();
  finish(std::move(pick));
  EXPECT_EQ(picked, std::vector<std::string>{""});

  // Page count 20 at index 10: buttons 7 to 15; one page: both chevrons off.
  _PageBar bar(10, 20, {}, host);
  // Index 10 is page eleven, so the nine buttons run from 11 - 4 = 7 to 11 + 4 = 15.
  EXPECT_EQ(labels(bar.pageButtons()), numbered(7, 15));
  _PageBar one(0, 1, {}, host);
  EXPECT_EQ(labels(one.pageButtons()), numbered(1, 1));
  EXPECT_FALSE(one.previous()->isEnabled());
  EXPECT_FALSE(one.next()->isEnabled());
}

TEST_F(RecallViewsTest, DetailsCloseAnOpenOrderAndPrintACreditWithoutReference) {
  const std::string id = savedOrder([](Json& o) {
    // Stored as a number instead of true; the dialog has to read both as open, or it would offer
    // no close button.
    o["open"] = 1;
    o["data"]["pay"] = Json::array({{{"id", "p1"}, {"method", "CREDIT"}, {"action", "SALE"}, {"status", "APPROVED"},
                                     {"amount", "5.40"}}});
  });
  testing::LoopbackPrinter printer;
  // Prints go over the printer's local port, so the whole way to the printer is used without a
  // real one. Both objects have to outlive the dialog, whose environment points to them.
  testing::SplitPrintStage printing(stage.store().box(), printer.port());
  RecallEnv e = env();
  e.page.receipts = &printing.printing();
  const Json* order = stage.orders().getById(id);
  ASSERT_NE(order, nullptr);
  window.show();
  // Remains pending while the dialog is open; closeOrder() below closes it and so lets this task
  // end.
  auto shown = showOrderDetailsDialog(e, &window, Json::object(), tileFromOrder(*order), false);
  OrderDetailsDialog* dialog = openOrderDetailsDialog(&window);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->closeOrderButton(), nullptr) << "open stored as 1 counts as open";

  finish(dialog->_printPaymentRecord((*order)["data"]["pay"][0]));
  // The printer takes its data in on its own time, so the finished print is waited for.
  ASSERT_TRUE(waitUntil([&] { return printer.prints().size() == 1; }));
  EXPECT_EQ(stage.snacks().back(), "Receipt sent to printer");

  finish(dialog->closeOrder());
  finish(std::move(shown));
  EXPECT_EQ(stage.snacks().back(), "Order closed");
  // The order is fetched again, because the earlier pointer was taken before the close changed it.
  EXPECT_EQ((*stage.orders().getById(id))["status"], "CLOSED");
  // Not dirty means that the close was saved as well, unlike the offline close tested further
  // down.
  EXPECT_FALSE(stage.orders().isDirty(id));
}

TEST_F(RecallViewsTest, DetailsFitAStationsWindowAndCloseOnEscape) {
  const std::string id = savedOrder([](Json&) {});
  const Json* order = stage.orders().getById(id);
  ASSERT_NE(order, nullptr);
  window.resize(1024, 768);
  window.show();
  // Sizes and positions are settled only once the window is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto shown = showOrderDetailsDialog(env(), &window, Json::object(), tileFromOrder(*order), false);
  // A QPointer turns null if the dialog is deleted when it closes, so the last check can be made
  // without touching a dead object.
  QPointer<OrderDetailsDialog> dialog = openOrderDetailsDialog(&window);
  ASSERT_NE(dialog, nullptr);
  QTest::qWait(50);
  auto* close = dialog->findChild<QWidget*>(QStringLiteral("detailsClose"));
  ASSERT_NE(close, nullptr);
  // The button's corner is translated into the window's coordinates, since its own position is
  // relative to its parent inside the dialog.
  const QRect inWindow(close->mapTo(&window, QPoint(0, 0)), close->size());
  EXPECT_TRUE(window.rect().contains(inWindow)) << "the close button at " << inWindow.x() << "," << inWindow.y();
  EXPECT_LE(dialog->width(), 1024);
  EXPECT_LE(dialog->height(), 768);
  // The key goes to the window, not to the dialog, so Escape must work wherever the focus is.
  QTest::keyClick(&window, Qt::Key_Escape);
  finish(std::move(shown));
  EXPECT_TRUE(!dialog || !dialog->isVisible()) << "Escape closes it";
}

// The timeline's "Receipt" label of the dialog's information as drawn now; reached steps
// are drawn bold.
bool receiptStepReached(OrderDetailsDialog* dialog) {
  // The information may be there twice while it is being redrawn, so the visible one counts. With
  // none visible the answer is false, the same as for a step not reached.
  QWidget* info = nullptr;
  for (auto* w : dialog->findChildren<QWidget*>(QStringLiteral("detailsInformation")))
    if (w->isVisible()) info = w;
  if (!info) return false;
  for (auto* label : info->findChildren<QLabel*>())
    if (label->text() == u"Receipt") return label->styleSheet().contains(QStringLiteral("font-weight: 600"));
  return false;
}

// A paid, closed order's receipt printed from its details marks it receipted, saves the
// mark and lights the timeline's step; a print that did not go out leaves both.
TEST_F(RecallViewsTest, AReceiptPrintedFromTheDetailsMarksTheOrderAndLightsItsStep) {
  struct Case {
    const char* name;
    bool printerUp;
    bool fromPaymentRecord;  // else "Print Ticket"
  } cases[] = {
      {"Print Ticket", true, false},
      {"the cash payment's print", true, true},
      {"Print Ticket, printer down", false, false},
  };
  // Each case gets an order, a printer and a dialog of its own, so a mark left by an earlier case
  // cannot make a later one pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = savedOrder([](Json& o) {
      o["data"]["pay"] = Json::array({{{"id", "p1"}, {"method", "CASH"}, {"action", "SALE"}, {"status", "APPROVED"},
                                       {"amount", "5.40"}}});
    });
    closeOrder(id);
    ASSERT_FALSE(stage.orders().isReceipted(id));
    // Made in each case, but when the printer is to be down the print stage is pointed at a closed
    // port instead.
    testing::LoopbackPrinter printer;
    testing::SplitPrintStage printing(stage.store().box(),
                                      c.printerUp ? printer.port() : testing::LoopbackPrinter::closedPort());
    RecallEnv e = env();
    e.page.receipts = &printing.printing();
    window.show();
    auto shown = showOrderDetailsDialog(e, &window, Json::object(), tileFromOrder(*stage.orders().getById(id)), false);
    QPointer<OrderDetailsDialog> dialog = openOrderDetailsDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(receiptStepReached(dialog));
    // The messages of earlier cases are still in the list, so a new one is recognised by the count
    // going up.
    const std::size_t snacks = stage.snacks().size();
    if (c.fromPaymentRecord) {
      finish(dialog->_printPaymentRecord((*stage.orders().getById(id))["data"]["pay"][0]));
    } else {
      QPushButton* print = nullptr;
      // Matched by the end of the text, which lets the button carry something in front of its
      // words.
      for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text().endsWith(QStringLiteral("Print Ticket"))) print = b;
      ASSERT_NE(print, nullptr);
      QTest::mouseClick(print, Qt::LeftButton, {}, print->rect().center());
    }
    ASSERT_TRUE(waitUntil([&] { return stage.snacks().size() > snacks; }, 10000));
    if (c.printerUp) {
      EXPECT_EQ(stage.snacks().back(), "Receipt sent to printer");
      // The message comes when the print is out; marking the order and saving the mark may follow
      // later, so they are waited for separately.
      ASSERT_TRUE(waitUntil([&] { return stage.orders().isReceipted(id) && !stage.orders().isDirty(id); }, 10000));
      const Json* order = stage.orders().getById(id);
      EXPECT_EQ(order->value("receipted", Json(false)), Json(true));
      // The times are kept as a list, and one print must leave exactly one entry.
      ASSERT_TRUE(order->value("receipt_time", Json()).is_array());
      EXPECT_EQ(order->value("receipt_time", Json()).size(), 1u);
      // The dialog redraws itself after the order changes, so the step may light up a moment after
      // the mark is saved.
      EXPECT_TRUE(waitUntil([&] { return dialog && receiptStepReached(dialog); }, 5000));
    } else {
      EXPECT_TRUE(stage.snacks().back().startsWith(QStringLiteral("Print failed: "))) << stage.snacks().back().toStdString();
      EXPECT_FALSE(stage.orders().isReceipted(id));
      EXPECT_FALSE(receiptStepReached(dialog));
    }
    // The dialog stays open after printing; it is closed here because the task awaited next ends
    // with it.
    if (dialog) dialog->findChild<QToolButton*>(QStringLiteral("detailsClose"))->click();
    finish(std::move(shown));
  }
}

TEST_F(RecallViewsTest, TicketPaneSelectorAndLineTap) {
  const std::string id = savedOrder();
  // Gives the order three splits, each a copy of it with a single line, s0 to s2, so that a
  // selected line tells which split it belongs to.
  finish(stage.orders().editOrder(id, [](Json& o) {
    o["splits"] = Json::array();
    for (int i = 0; i < 3; ++i) {
      Json split = o;
      // The copy already contains the splits pushed so far; without this each split would carry
      // the earlier ones inside it.
      split.erase("splits");
      split["data"]["details"] = Json::array({testing::OrderPageStage::line("s" + std::to_string(i))});
      o["splits"].push_back(split);
    }
  }));
  std::vector<int> picked;
  auto* pane = new OrderTicketPane(stage.env().tickets(), id, 1, [&](int i) { picked.push_back(i); }, &window);
  show(pane, 320);
  ASSERT_NE(pane->selector(), nullptr);
  EXPECT_EQ(labels(pane->selector()->buttons()), (std::vector<QString>{"M", "1", "2", "3"}));
  // Split index 1 is the third button, because M comes first.
  EXPECT_TRUE(pane->selector()->buttons()[2]->property("selected").toBool()) << "opened on the second split";
  QTest::mouseClick(pane->selector()->buttons()[0], Qt::LeftButton);
  // The main order is reported as -1, so the splits keep their indexes from 0.
  EXPECT_EQ(picked, std::vector<int>{-1});
  pane->_selectIdx(2);
  QListView* list = pane->ticket()->body()->listView();
  // The list needs its rows laid out after the switch, or the position worked out for the click
  // would not be that of a row.
  QApplication::processEvents();
  const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
  // The selection is kept for each split by its index, so the tap on the third split must name s2
  // under index 2.
  ASSERT_TRUE(waitUntil([&] { return stage.orders().selectedDetailId(id, 2) == std::optional<std::string>("s2"); }));
  EXPECT_EQ(stage.orders().selectedDetailId(id, 1), std::nullopt) << "only the shown split";
}

// Keeps the texts of the messages for tests that build their environment by hand and have no order
// page stage to collect them.
class RecordingSink final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

TEST_F(RecallViewsTest, CompactSheetPaysOnTheHandheldScreenAndReviewOpensAbove) {
  const std::string id = savedOrder();
  auto* page = new RecallPage(env(), &window);
  show(page, 420);
  RecallLivePane* live = page->livePane();
  ASSERT_TRUE(live->compact());
  ASSERT_EQ(live->tiles().size(), 1u);
  // On a compact pane there is no room for the ticket beside the list, so the first tap already
  // opens it in a sheet.
  live->tap(id);
  BottomSheet* sheet = window.findChild<BottomSheet*>();
  ASSERT_NE(sheet, nullptr) << "one tap opens the order sheet";
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.7);
  // Asks for less than the sheet allows; the value is held at the lower limit of 0.3 and not taken
  // as 0.1.
  sheet->setFraction(0.1);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.3) << "dragged no lower than 30 %";
  auto* buttons = sheet->findChild<TicketActionButtons*>();
  ASSERT_NE(buttons, nullptr);
  // From a compact screen payment goes to the handheld page, and the order's id travels in the
  // visit's map, not in the path.
  buttons->mainButton()->click();
  ASSERT_EQ(stage.visits.size(), 1u);
  EXPECT_TRUE(stage.visits[0].first.endsWith("/app/handheld_pay_order"));
  EXPECT_EQ(stage.visits[0].second.toMap().value("orderId").toString().toStdString(), id);

  // This order has no conflict, so the review opens without a kept copy to merge from.
  page->openConflictReview(id);
  auto* review = qobject_cast<OrderConflictReviewPage*>(page->reviewPage());
  ASSERT_NE(review, nullptr);
  EXPECT_FALSE(review->pushButton()->isEnabled()) << "no kept copy: nothing to push";
  EXPECT_EQ(review->findChild<QLabel*>("conflictEmpty")->text(), "No conflict snapshot found on this order.");
  // Takes the review off the page again, so `review` is not used after this.
  review->back();
  EXPECT_EQ(page->reviewPage(), nullptr);
}

TEST(RecallDetailsOffline, AFailedCloseSaysItIsNotSyncedYet) {
  testing::TicketViewStage stage;  // its backend cannot be reached
  const std::string id = stage.put(testing::OrderFixture().line(5.0, "0.00"), Json{{"open", true}});
  RecordingSink sink;
  // Only the orders and the message sink are filled in; closing from the dialog has to manage with
  // these two.
  RecallEnv env;
  env.page.orders = &stage.session();
  env.page.snacks = &sink;
  QWidget window;
  window.resize(1100, 760);
  window.show();
  auto shown = showOrderDetailsDialog(env, &window, Json::object(), tileFromOrder(*stage.session().getById(id)));
  OrderDetailsDialog* dialog = openOrderDetailsDialog(&window);
  ASSERT_NE(dialog, nullptr);
  // The close is made on the local copy first and then sent, so a failed send leaves a closed
  // order that is still dirty.
  finish(dialog->closeOrder());
  ASSERT_FALSE(sink.messages.isEmpty());
  EXPECT_EQ(sink.messages.back(), "Closed on this station; not synced yet");
  EXPECT_TRUE(stage.session().isDirty(id)) << "the close waits in the local copy";
  EXPECT_EQ(openOrderDetailsDialog(&window), dialog) << "the dialog stays open";
  // Closed by hand because the failed save left the dialog open, and the task awaited next would
  // otherwise not end.
  dialog->close();
  finish(std::move(shown));
}

TEST(RecallConflictOffline, AFailedPushSaysSoAndStaysOpen) {
  testing::TicketViewStage stage;  // its backend cannot be reached
  Json order = testing::OrderFixture().line(5.0, "0.00").priced();
  order["uuid"] = order["id"] = "c1";
  order["store_id"] = "s1";
  order["y_m_d"] = stage.session().currentBizDate();
  order["version"] = 3;
  order["is_conflict"] = true;
  // The kept copy has one line more than the order itself, and its presence is what enables the
  // push button.
  order["conflict"] = testing::OrderFixture().line(5.0, "0.00").line(2.0, "0.00").priced();
  const std::string id = stage.putRaw(order);
  RecordingSink sink;
  RecallEnv env;
  env.page.orders = &stage.session();
  env.page.snacks = &sink;
  int closed = 0;
  // The callback counts how often the screen asks to be closed; a failed push must leave the count
  // at 0.
  OrderConflictReviewPage page(env, id, [&] { ++closed; });
  ASSERT_TRUE(page.pushButton()->isEnabled());
  finish(page._pushMerged());
  ASSERT_FALSE(sink.messages.isEmpty());
  EXPECT_TRUE(sink.messages.back().startsWith("Push failed: ")) << sink.messages.back().toStdString();
  EXPECT_EQ(closed, 0) << "the screen stays open";
  EXPECT_TRUE(stage.session().isDirty(id)) << "the merged copy waits to be pushed later";
}

// The kept copy's own selected line, tapped once, is carried once: the tap on a
// selected line also comes as a double tap, which must not carry it a second time.
TEST(RecallConflictOffline, OneTapOnTheSelectedLocalLineCarriesItOnce) {
  testing::TicketViewStage stage;
  Json order = testing::OrderFixture().line(5.0, "0.00").priced();
  order["uuid"] = order["id"] = "c2";
  order["store_id"] = "s1";
  order["y_m_d"] = stage.session().currentBizDate();
  order["version"] = 3;
  order["is_conflict"] = true;
  Json local = testing::OrderFixture().line(5.0, "0.00").line(2.0, "0.00").priced();
  // Selects the second line of the kept copy beforehand, since a tap is handled differently on a
  // line that is already selected.
  local["selected"] = Json{{"detail_id", "detail-2"}};
  order["conflict"] = local;
  const std::string id = stage.putRaw(order);
  RecordingSink sink;
  RecallEnv env;
  env.page.orders = &stage.session();
  env.page.snacks = &sink;
  QWidget window;
  window.resize(1100, 760);
  auto* page = new OrderConflictReviewPage(env, id, [] {}, &window);
  page->resize(1100, 760);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Both sides of the review may hold a ticket pane, so the search starts from the panel of the
  // kept copy.
  TicketPane* localPane = page->findChild<QFrame*>(QStringLiteral("localPanel"))->findChild<TicketPane*>();
  ASSERT_NE(localPane, nullptr);
  QListView* list = localPane->body()->listView();
  ASSERT_GE(list->model()->rowCount(), 2);
  // Row 1 is the second line, the selected one that the server's side lacks.
  localPane->body()->tapAt(list->visualRect(list->model()->index(1, 0)).center());
  // Gives events queued by the tap a chance to arrive, so a second carry would have happened
  // before the checks.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The messages are joined so that a second carry, with its own message, would show up in the
  // comparison.
  EXPECT_EQ(sink.messages.join(" | ").toStdString(), "Added item to server side");
  ASSERT_TRUE(page->merged().has_value());
  // One line from the server's side and one carried over; a third would mean the tap had counted
  // twice.
  EXPECT_EQ((*page->merged())["data"]["details"].size(), 2u);
}

}  // namespace
}  // namespace kestrio
