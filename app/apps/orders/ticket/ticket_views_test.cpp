/*
 * Drives the ticket panes, control bars, header and recall tiles in real windows with synthetic
 * clicks, then checks what they show and which events they send. A typical test stores an order in
 * the stage's session, builds a widget over its id and waits for the window to be exposed, because
 * clicks are aimed at rectangles that exist after layout. Taps come back as JSON through one
 * handler into a shared list, which is cleared between gestures. Edits and selections go the other
 * way, through the session, and the widgets catch up on the event loop, so results are mostly
 * polled for.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "app/apps/orders/ticket/order_action_button.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_header.h"
#include "app/apps/orders/ticket/ticket_line_delegate.h"
#include "app/apps/orders/ticket/ticket_line_model.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/orders/ticket/ticket_vertical_control.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::waitUntil;

// GoogleTest builds a new object of this class for each test, so orders, selection and recorded
// events do not carry over from one test to the next.
class TicketViewsTest : public ::testing::Test {
 protected:
  // Stores the order and returns the id that widgets and edits use. The second argument passes
  // further order fields, such as a daily_seq of 12, which the header shows as "# 12".
  std::string put(const OrderFixture& fixture, Json top = Json::object()) { return stage.put(fixture, top); }
  void edit(const std::string& id, BaseOrderSession::EditFn fn) { stage.edit(id, std::move(fn)); }
  void select(const std::string& id, const std::string& lineId, std::optional<std::string> mod = {}) {
    stage.select(id, lineId, std::move(mod));
  }

  // Line i gets id "Li" and price 1.00 + i, so row numbers and ids agree and totals are easy to
  // work out: two lines cost 1.00 and 2.00, a subtotal of 3.00.
  static OrderFixture lines(int n) {
    OrderFixture f;
    for (int i = 0; i < n; ++i)
      f.line(1.0 + i, "0.00", 1, Json{{"id", "L" + std::to_string(i)}, {"name", "Item " + std::to_string(i)}});
    return f;
  }

  // Clicks near the top left of the row, not at its centre, because modifiers and size choices
  // inside a line have tap areas of their own. The row has to be laid out and within the viewport,
  // since the point is in viewport coordinates.
  void tapRow(TicketBody* body, int row) {
    const QRect r = body->lineRect(row);
    QTest::mouseClick(body->listView()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 14));
  }

  // Has to stay the first data member: session and env below are initialised from it, and members
  // are initialised in the order they are declared.
  testing::TicketViewStage stage;
  OrderSession* session = &stage.session();
  const TicketViewEnv& env = stage.env();
  std::vector<Json> events;
  OrderEventHandler record = [this](Json e) { events.push_back(std::move(e)); };
};

TEST_F(TicketViewsTest, UnknownOrderShowsNoOrderLoaded) {
  TicketPane pane(env, "missing", -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  EXPECT_TRUE(pane.emptyLabel()->isVisible());
  EXPECT_EQ(pane.emptyLabel()->text(), "No order loaded.");
  EXPECT_FALSE(pane.body()->isVisible());
  EXPECT_FALSE(pane.header()->isVisible());
  EXPECT_EQ(pane.body()->lineModel()->rowCount(), 0);
  // Clicks where a first row would be. With no rows there is nothing to report, so no event may
  // follow.
  QTest::mouseClick(pane.body()->listView()->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_TRUE(events.empty());
}

TEST_F(TicketViewsTest, IndexPastTheSplitsShowsTheOrderButEventsCarryTheIndex) {
  const std::string id = put(lines(3), Json{{"daily_seq", 12}});
  // This pane is never shown; its header content can be read without a window and serves as the
  // reference title.
  TicketPane whole(env, id, -1, record);
  // The order has no splits, so index 5 matches none and the pane falls back to all three lines.
  TicketPane past(env, id, 5, record);
  past.resize(360, 500);
  past.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&past));
  ASSERT_EQ(past.body()->lineModel()->rowCount(), 3);
  EXPECT_EQ(past.header()->content()->title, "# 12");
  EXPECT_EQ(past.header()->content()->title, whole.header()->content()->title);
  tapRow(past.body(), 1);
  ASSERT_EQ(events.size(), 1u);
  // The event keeps the index the pane was given, 5, although the pane shows the whole order. The
  // modifier fields are null, not absent, when the line itself was tapped.
  EXPECT_EQ(events[0], (Json{{"detailId", "L1"},
                             {"detailIdx", 1},
                             {"modId", nullptr},
                             {"modIdx", nullptr},
                             {"op", "tap_detail"},
                             {"order_id", id},
                             {"idx", 5}}));
}

TEST_F(TicketViewsTest, TapsOnSelectedLinesAndModifiers) {
  OrderFixture f = lines(2);
  // Modifiers attach to the line added last, here L1, and are therefore found under row 1 below.
  f.modifier(0.50, Json{{"id", "M0"}, {"name", "Cheese"}}).modifier(0.25, Json{{"id", ""}, {"name", "No id"}});
  const std::string id = put(f);
  // Selecting before the pane is built means it starts with L1 already selected, with no change to
  // wait for.
  select(id, "L1");
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

  tapRow(pane.body(), 0);  // not selected: one tap
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["op"], "tap_detail");

  events.clear();
  tapRow(pane.body(), 1);  // selected, no modifier selected: tap, then double tap
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["op"], "tap_detail");
  EXPECT_EQ(events[1]["op"], "double_tap_detail");
  // Levelling the op and comparing the rest proves that both events describe the same line and
  // differ in nothing else.
  Json same = events[1];
  same["op"] = "tap_detail";
  EXPECT_EQ(same, events[0]);

  events.clear();
  // The arguments are the row and then the modifier's position within that row, the same position
  // the event reports as modIdx.
  const QRect mod = pane.body()->modifierRect(1, 0);
  QTest::mouseClick(pane.body()->listView()->viewport(), Qt::LeftButton, {}, mod.center());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["modId"], "M0");
  EXPECT_EQ(events[0]["modIdx"], 0);

  events.clear();
  QTest::mouseClick(pane.body()->listView()->viewport(), Qt::LeftButton, {}, pane.body()->modifierRect(1, 1).center());
  EXPECT_TRUE(events.empty()) << "a modifier without an id takes no tap";

  // With a modifier selected, a tap on its line asks for no double-tap action.
  select(id, "L1", "M0");
  // The outcome of the tap depends on the selection the pane holds, so the pane must have taken
  // the modifier's selection first. Tapping earlier could still give two events.
  ASSERT_TRUE(waitUntil([&] { return pane.body()->content().lines[1].mods[0].selected; }));
  tapRow(pane.body(), 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["op"], "tap_detail");
}

TEST_F(TicketViewsTest, CombinedModifierChipsTakeTheirTaps) {
  OrderFixture f = lines(1);
  f.modifier(0.50, Json{{"id", "M0"}, {"name", "Cheese"}})
      .modifier(1.00, Json{{"id", "M1"}, {"name", "Bacon"}, {"count", 2}});
  const std::string id = put(f);
  // Set before the pane is built, so its first layout already uses the combined form.
  stage.setMenuDisplay(Json{{"combined_mod", true}});
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  ASSERT_TRUE(pane.body()->content().lines[0].combinedMods);
  const QRect first = pane.body()->modifierRect(0, 0);
  const QRect second = pane.body()->modifierRect(0, 1);
  // With equal tops, the row position cannot tell the chips apart. The click on the second one
  // must resolve by its horizontal place, giving M1 at position 1.
  EXPECT_EQ(first.top(), second.top()) << "chips share a row";
  QTest::mouseClick(pane.body()->listView()->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["modId"], "M1");
  EXPECT_EQ(events[0]["modIdx"], 1);
}

TEST_F(TicketViewsTest, SelectionBorderFadesFromTheOldLineToTheNew) {
  const std::string id = put(lines(3));
  select(id, "L0");
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  // Reads how far the selection border of a row has faded in, from 0.0 for none to 1.0 for full.
  const auto level = [&](int row) {
    return pane.body()->lineDelegate()->selectionLevel(pane.body()->content().lines[row]);
  };
  // The fade under test must start from a finished border on L0, otherwise the levels read below
  // would mix two fades.
  ASSERT_TRUE(waitUntil([&] { return level(0) == 1.0; }));
  select(id, "L2");
  // The content follows the selection at once, while the border lags behind. The next two checks
  // run before the event loop turns, so they catch the fade before its end.
  ASSERT_TRUE(pane.body()->content().lines[2].selected);
  EXPECT_LT(level(2), 1.0);
  EXPECT_GT(level(0), 0.0);
  ASSERT_TRUE(waitUntil([&] { return level(2) == 1.0; }, 1000));
  // No further wait here: by the time the new border is full, the old one must be gone.
  EXPECT_EQ(level(0), 0.0);
  EXPECT_EQ(level(1), 0.0);
}

// The delegate keeps each line's drawing while its content holds: after a run of edits
// the pane on screen shows what a pane built afresh over the same order shows.
TEST_F(TicketViewsTest, ThePaneAfterEditsEqualsOneBuiltAfresh) {
  const std::string id = put(lines(5));
  select(id, "L1");
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 700);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  // The list lays out after a reset on its own timer: the wait lets it, as a frame would.
  const auto settled = [&](TicketPane& p) {
    const auto& rows = p.body()->content().lines;
    QTest::qWait(30);
    return waitUntil(
        [&] {
          // A grab taken in mid-fade would differ from the other pane by timing alone. Each line
          // must therefore rest at 1.0 if selected and 0.0 if not.
          for (const auto& l : rows)
            if (p.body()->lineDelegate()->selectionLevel(l) != (l.selected ? 1.0 : 0.0)) return false;
          return true;
        },
        1000);
  };
  // Returns a reference into the order, so what the steps change through it is the order being
  // edited and not a copy.
  const auto detailsOf = [](Json& t) -> Json& { return t["data"]["details"]; };
  struct Step {
    const char* name;
    std::function<void()> apply;
  };
  // The order of the steps matters, because each works on what the last one left. After the first
  // the lines are L0 to L4 and N, so index 2 is L2 and erase(3) takes out L3.
  const Step steps[] = {
      {"a line added and selected",
       [&] {
         edit(id, [&](Json& t) {
           detailsOf(t).push_back(
               Json{{"id", "N"}, {"name", "Added"}, {"count", "1"}, {"price", "4.00"}, {"unit_price", "4.00"}});
         });
         select(id, "N");
       }},
      {"a count raised", [&] { edit(id, [&](Json& t) { detailsOf(t)[2]["count"] = "3"; }); }},
      {"a line renamed",
       [&] { edit(id, [&](Json& t) { detailsOf(t)[0]["name"] = "A longer name for the first line"; }); }},
      {"a line removed", [&] { edit(id, [&](Json& t) { detailsOf(t).erase(3); }); }},
      {"the selection moved back", [&] { select(id, "L0"); }},
  };
  for (const Step& step : steps) {
    step.apply();
    ASSERT_TRUE(settled(pane)) << step.name;
    // Taken before the second pane opens, so the picture holds what the edited pane had on screen
    // after this step.
    const QImage shown = pane.body()->listView()->viewport()->grab().toImage();

    // Built anew for each step and at the same size, this pane has no drawings kept from earlier
    // content and shows what a full draw gives.
    TicketPane fresh(env, id, -1, record);
    fresh.resize(pane.size());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    ASSERT_TRUE(settled(fresh)) << step.name;
    // Comparing the content before the pixels tells wrong data from a stale drawing when a step
    // fails.
    EXPECT_EQ(pane.body()->content().lines, fresh.body()->content().lines) << step.name;
    const QImage whole = fresh.body()->listView()->viewport()->grab().toImage();
    ASSERT_EQ(shown.size(), whole.size()) << step.name;
    EXPECT_TRUE(shown == whole) << step.name;
  }
  // The unchanged lines were drawn from what was kept, not drawn again.
  EXPECT_GT(pane.body()->lineDelegate()->reusedDrawings(), 0);
}

TEST_F(TicketViewsTest, TappedLineBelowTheViewIsBroughtToATenthFromTheTop) {
  const std::string id = put(lines(40));
  // The owner selects what was tapped, as the dispatcher does.
  TicketPane pane(env, id, -1, [&](Json e) {
    events.push_back(e);
    // Runs inside the tap itself, so the selection changes while the pane is still handling the
    // click. The scroll that follows depends on this answer.
    if (e["op"] == "tap_detail") select(id, e["detailId"]);
  });
  pane.resize(360, 520);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  QListView* list = pane.body()->listView();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);

  // Far away and never drawn: selecting it scrolls nothing.
  select(id, "L39");
  // Nothing is expected to happen, so there is no condition to poll for; the pause gives an
  // unwanted scroll time to start.
  QTest::qWait(50);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(pane.lineKeys().key("L39"));

  // The last line cut by the bottom edge.
  int row = 0;
  while (row + 1 < 40 && pane.body()->lineRect(row + 1).top() < list->viewport()->height()) ++row;
  // Makes sure the row found really reaches the bottom edge. Otherwise the tap would hit a fully
  // visible line and the test would prove nothing.
  ASSERT_GT(pane.body()->lineRect(row).bottom(), list->viewport()->height() - 30);
  ASSERT_TRUE(pane.lineKeys().key("L" + std::to_string(row)));
  const QRect r = pane.body()->lineRect(row);
  // The row may show just a few pixels, so the click is held 2 pixels above the edge. In a
  // viewport 500 high, a row starting at 495 would be clicked at 505 without this, and is clicked
  // at 498 with it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    QPoint(r.left() + 60, std::min(r.top() + 10, list->viewport()->height() - 2)));
  // Stopped is also the state before the animation starts, so the bar must have moved as well for
  // this to mean that the scroll is over.
  ASSERT_TRUE(
      waitUntil([&] { return bar->value() > 0 && pane.scrollAnimation()->state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(pane.scrollAnimation()->duration(), 250);
  // In a viewport 500 high, the row should come to rest with its top at 50, give or take 2 pixels.
  EXPECT_NEAR(pane.body()->lineRect(row).top(), list->viewport()->height() / 10, 2);
}

TEST_F(TicketViewsTest, SubPriceChoiceIsWrittenUnlessItIsTheCurrentOne) {
  OrderFixture f;
  // The line starts on size "s", which makes the first choice the current one and the second a
  // real change.
  f.line(3.00, "0.00", 1,
         Json{{"id", "L0"},
              {"name", "Coke (Small)"},
              {"base_name", "Coke"},
              {"sub_price_id", "s"},
              {"sub_prices", Json::array({Json{{"id", "s"}, {"size", "Small"}, {"price", "3.00"}},
                                          Json{{"id", "l"}, {"size", "Large"}, {"price", "4.50"}}})}});
  const std::string id = put(f);
  select(id, "L0");
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  // Created after the order and its selection are in place, so it counts changes caused by the
  // clicks alone.
  QSignalSpy changes(session, &BaseOrderSession::ordersChanged);
  QWidget* viewport = pane.body()->listView()->viewport();

  QTest::mouseClick(viewport, Qt::LeftButton, {}, pane.body()->subPriceRect(0, 0).center());
  // Leaves time for a write that should not come; checking the count straight after the click
  // could miss a late one.
  QTest::qWait(30);
  EXPECT_EQ(changes.count(), 0);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, pane.body()->subPriceRect(0, 1).center());
  ASSERT_TRUE(waitUntil([&] { return session->getDetail(id, "L0")["sub_price_id"] == "l"; }));
  // The name is built again from base_name and the size chosen: "Coke" and "Large" give "Coke
  // (Large)".
  EXPECT_EQ(session->getDetail(id, "L0")["name"], "Coke (Large)");
  EXPECT_TRUE(events.empty()) << "a sub-price choice sends no event";
  // The pane takes the new price from the session in its own time, so it is polled separately from
  // the stored line.
  ASSERT_TRUE(waitUntil([&] { return pane.body()->content().lines[0].priceText == "$4.50"; }));
}

TEST_F(TicketViewsTest, StampAndBannersFollowTheTicket) {
  OrderFixture f = lines(2);
  const std::string id = put(f);
  TicketPane pane(env, id, -1, record);
  pane.resize(360, 500);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  EXPECT_FALSE(pane.body()->stamp()->isVisible());
  EXPECT_FALSE(pane.body()->holdBanner()->isVisible());

  // One edit sets the void, the tax-free flag and the hold together, so a single wait on the stamp
  // is enough for the banners checked after it.
  edit(id, [](Json& o) {
    o["voided"] = true;
    o["data"]["order"]["tax_free"] = true;
    o["data"]["details"][0]["status"] = "HOLD";
    o["data"]["details"][0]["hold_till"] = "2030-01-05 15:07:00";
  });
  ASSERT_TRUE(waitUntil([&] { return pane.body()->stamp()->isVisible(); }));
  EXPECT_EQ(pane.body()->content().stamp, "VOID");
  EXPECT_TRUE(pane.body()->holdBanner()->isVisible());
  // The hold time 15:07 is shown on a 12-hour clock, and the count covers the one held line, not
  // both lines of the order.
  EXPECT_EQ(pane.body()->content().holdText, std::optional<std::string>("Jan 5, 3:07 PM (1 item)"));
  EXPECT_TRUE(pane.body()->taxFreeBanner()->isVisible());
  // The stamp lets taps through to the lines.
  tapRow(pane.body(), 1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["detailId"], "L1");
}

TEST_F(TicketViewsTest, TicketControlsFollowHoldsWorkflowAndWindow) {
  OrderFixture f = lines(1);
  // This held line is what turns the button at index 5 into a release button. Its 2.00 still
  // counts towards the subtotal, giving 1.00 + 2.00 = 3.00 on the pay button.
  f.line(2.0, "0.00", 1, Json{{"id", "H"}, {"status", "HOLD"}});
  const std::string id = put(f);
  QWidget window;
  window.resize(480, 900);
  // The window is its parent and deletes it, so the test holds a plain pointer.
  auto* bar = new TicketControls(env, id, record, &window);
  bar->setGeometry(0, 0, 480, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(bar->buttonHeight(), 44);
  ASSERT_EQ(bar->buttons().size(), 8u);
  EXPECT_TRUE(bar->buttons()[5]->spec().release);
  // Plain buttons show the bare label but still carry the subtotal.
  EXPECT_EQ(bar->buttons()[0]->caption(), "Note");
  EXPECT_EQ(bar->buttons()[7]->caption(), "Pay $3.00");
  // The pay button spans two columns and the bar three rows.
  const auto& b = bar->buttons();
  // A button over two columns also covers the gap between them, hence one spacing on top of the
  // two widths.
  EXPECT_EQ(b[7]->geometry().width(), 2 * b[6]->geometry().width() + TicketControlBar::kSpacing);
  EXPECT_EQ(b[7]->geometry().top(), b[6]->geometry().top());
  // The bar was given a height of 200 but settles on what its rows need: 132 for three buttons of
  // 44, plus two gaps.
  EXPECT_EQ(bar->height(), 3 * 44 + 2 * TicketControlBar::kSpacing);

  QTest::mouseClick(b[5], Qt::LeftButton);
  QTest::mouseClick(b[0], Qt::LeftButton);
  ASSERT_EQ(events.size(), 2u);
  // A release names the order and nothing more, while the note event also carries the subtotal.
  EXPECT_EQ(events[0], (Json{{"op", "order_release"}, {"order_id", id}}));
  EXPECT_EQ(events[1], (Json{{"op", "note"}, {"order_id", id}, {"amount", 3.0}}));

  // With the last hold gone, the same position offers sending instead of releasing.
  edit(id, [](Json& o) { o["data"]["details"][1]["status"] = "PENDING"; });
  ASSERT_TRUE(waitUntil([&] { return bar->buttons()[5]->spec().op == "send"; }));
  // One flag is the boolean true, the other the string "true". A single badge comes out, so the
  // string adds none here.
  stage.setWorkflow(Json{{"auto_receipt_after_save", true}, {"auto_kitchen_after_save", "true"}});
  ASSERT_TRUE(waitUntil([&] { return !bar->buttons()[3]->spec().badges.empty(); }));
  EXPECT_EQ(bar->buttons()[3]->spec().badges, std::vector<std::string>{"+R"});

  events.clear();
  QTest::mouseClick(bar->buttons()[7], Qt::LeftButton);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["op"], "pay");
  EXPECT_EQ(events[0]["amount"], Json(3.0));
}

// An edit that moves only the subtotal repaints the button that shows it; the others
// still carry the new amount in their events.
TEST_F(TicketViewsTest, APriceEditRepaintsOnlyTheButtonsThatShowIt) {
  const std::string id = put(lines(2));
  QWidget window;
  window.resize(480, 900);
  auto* bar = new TicketControls(env, id, record, &window);
  bar->setGeometry(0, 0, 480, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(bar->buttons().size(), 8u);
  // Counts paint events per button. Returning false lets each event go on to its button, so
  // watching does not change what is drawn.
  struct PaintCount : QObject {
    std::map<QObject*, int> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints[o];
      return false;
    }
  } counter;
  // Installed once the window is exposed, to keep the first showing out of the counts.
  for (auto* b : bar->buttons()) b->installEventFilter(&counter);
  const QString payBefore = bar->buttons()[7]->caption();
  edit(id, [](Json& o) { o["data"]["details"][0]["unit_price"] = "7.25"; });
  // The caption changes before the paint event arrives, so both are awaited; the caption alone
  // would leave the count at zero.
  ASSERT_TRUE(
      waitUntil([&] { return bar->buttons()[7]->caption() != payBefore && counter.paints[bar->buttons()[7]] > 0; }));
  // Gives a stray repaint of the other buttons time to turn up before their counts are read.
  QTest::qWait(20);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(counter.paints[bar->buttons()[i]], 0) << bar->buttons()[i]->spec().op;
  // The first line now costs 7.25 and the second still 2.00.
  EXPECT_EQ(bar->buttons()[7]->caption(), "Pay $9.25");
  QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["amount"], Json(9.25));
}

// The header draws again only when what it shows moves: a price edit leaves it, a new
// line changes its count.
TEST_F(TicketViewsTest, TheHeaderRepaintsOnlyWhenItsContentMoves) {
  const std::string id = put(lines(2));
  QWidget window;
  window.resize(480, 300);
  auto* header = new TicketHeader(env, id, -1, &window);
  header->setGeometry(0, 0, 480, 56);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Lets paints left over from showing the window finish before counting begins.
  QTest::qWait(20);
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  header->installEventFilter(&counter);
  ASSERT_TRUE(header->content().has_value());
  // A copy, because the header's content is replaced when the new line arrives.
  const std::string countBefore = header->content()->lineCount;
  edit(id, [](Json& o) { o["data"]["details"][0]["unit_price"] = "7.25"; });
  QTest::qWait(30);
  EXPECT_EQ(counter.paints, 0);
  edit(id, [](Json& o) {
    // Copies an existing line and changes its id, so the order gains a second, distinct line with
    // the same fields.
    Json extra = o["data"]["details"][0];
    extra["id"] = "L9";
    o["data"]["details"].push_back(extra);
  });
  ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }));
  EXPECT_NE(header->content()->lineCount, countBefore);
}

TEST_F(TicketViewsTest, SplitBarsAndBlankButtons) {
  const std::string id = put(lines(1));
  QWidget window;
  window.resize(480, 650);
  auto* sub = new SplitTicketSubControls(env, id, 0, record, &window);
  sub->setGeometry(0, 0, 480, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(sub->buttonHeight(), 36);
  ASSERT_EQ(sub->buttons().size(), 8u);
  EXPECT_EQ(sub->buttons()[1]->caption(), "");
  // A button without a caption is still live: its click sends an event with its bare op and the
  // order id.
  QTest::mouseClick(sub->buttons()[1], Qt::LeftButton);
  QTest::mouseClick(sub->buttons()[0], Qt::LeftButton);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (Json{{"op", ""}, {"order_id", id}}));
  EXPECT_EQ(events[1], (Json{{"op", "all_to_master"}, {"order_id", id}}));

  // Blocks until the splits exist, since the edit that follows reaches into the first one.
  QCoro::waitFor(session->addSplits(id, 2));
  edit(id, [](Json& o) { o["splits"][0]["voided"] = true; });
  // Voiding split 0, the one this bar is built for, reduces its eight buttons to two, and the
  // second reopens the split.
  ASSERT_TRUE(waitUntil([&] { return sub->buttons().size() == 2u; }));
  EXPECT_EQ(sub->buttons()[1]->spec().op, "split_reopen");
  EXPECT_EQ(sub->buttons()[1]->caption(), "Reopen");
}

TEST_F(TicketViewsTest, VerticalControlsSendOnlyTheirOp) {
  OrderFixture f = lines(1);
  f.line(0, "0.00", 1, Json{{"id", "S"}, {"kind", "SEPARATOR"}});
  const std::string id = put(f);
  VerticalTicketControls column(env, id, record);
  column.resize(80, 900);
  column.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
  // Nothing is selected yet. The note button needs a selected line, whereas "+" is available
  // without one.
  EXPECT_FALSE(column.control("item_note")->isEnabled());
  EXPECT_TRUE(column.control("+")->isEnabled());
  // Qt drops a click on a disabled button, so of these two clicks just the second may leave an
  // event.
  QTest::mouseClick(column.control("item_note"), Qt::LeftButton);
  QTest::mouseClick(column.control("+"), Qt::LeftButton);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Json{{"op", "+"}}));
  // A tooltip goes through the label lookup. The next two checks show the key itself standing in
  // as the text.
  EXPECT_EQ(column.control("item_edit")->toolTip(), env.label("item_edit_desc"));
  EXPECT_EQ(column.control("hold")->toolTip(), "hold_desc");
  EXPECT_EQ(column.control("")->toolTip(), "more_desc");

  select(id, "S");
  // A separator has no count to raise, so selecting it disables "+". The pointer is tested first
  // because a poll may come while the column has no such control.
  ASSERT_TRUE(waitUntil([&] { return column.control("+") && !column.control("+")->isEnabled(); }));
  select(id, "L0");
  ASSERT_TRUE(waitUntil([&] { return column.control("item_note") && column.control("item_note")->isEnabled(); }));

  events.clear();
  QMenu* menu = column.openMoreMenu();
  ASSERT_TRUE(menu);
  QStringList texts;
  // Separators become a bar in the list, so one comparison covers the entries, their order and
  // their grouping.
  for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
  EXPECT_EQ(texts, (QStringList{"Tax Free", "Merge", "|", "Change Server", "Change Table", "Guest Count"}));
  // Triggering the action directly avoids depending on where the popup appears on screen.
  menu->actions()[0]->trigger();
  menu->close();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Json{{"op", "tax_free"}}));
}

TEST_F(TicketViewsTest, ARecallTilesTotalStaysWholeAndItsTimeGivesWay) {
  struct Case {
    const char* name;
    const char* total;
    int width;
    bool timeShown;
  };
  // The last two cases share one total and differ in width, which shows that room, not length
  // alone, decides whether the time appears.
  const Case cases[] = {
      {"a short total beside the time", "8.50", 190, true},
      {"a long total on a narrow tile", "12345.88", 120, false},
      {"a long total on a wide tile", "12345.88", 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecallTileData data;
    data.daily_seq = "7";
    data.grand_total = c.total;
    data.created_at = "2026-12-28T18:05:00.000";
    RecallOrderTile tile(data, QColor(0x4C, 0xA6, 0x4C));
    // The row is worked out for the width passed in, so the tile needs no window and no size of
    // its own.
    const RecallOrderTile::AmountRow row = tile.amountRow(c.width);
    EXPECT_EQ(row.amount.toStdString(), std::string("$") + c.total);
    // An empty time string is how the row says the time was left out; the amount above is never
    // shortened to make room.
    EXPECT_EQ(!row.created.isEmpty(), c.timeShown) << row.created.toStdString();
  }
}

TEST_F(TicketViewsTest, OrderTilesShareOneBlinkAndRouteTheirTaps) {
  RecallTileData attention;
  attention.daily_seq = "7";
  attention.attention = true;
  attention.is_conflict = true;
  attention.paid = true;
  QWidget grid;
  // Both tiles get the same data, so any difference between them below comes from the actions set
  // on the first one.
  auto* a = new RecallOrderTile(attention, QColor(0x4C, 0xA6, 0x4C), std::nullopt, &grid);
  auto* b = new RecallOrderTile(attention, QColor(0x4C, 0xA6, 0x4C), std::nullopt, &grid);
  a->setGeometry(0, 0, 210, 132);
  b->setGeometry(220, 0, 210, 132);
  int taps = 0, reviews = 0;
  a->setOnTap([&] { ++taps; });
  a->setOnReview([&] { ++reviews; });
  grid.resize(440, 140);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // The clock is shared by the whole process, so this count holds as long as no tile from another
  // test is still subscribed.
  EXPECT_EQ(BlinkClock::shared().subscribers(), 2);
  EXPECT_TRUE(BlinkClock::shared().running());
  EXPECT_EQ(a->titleText(), "#7");
  EXPECT_TRUE(a->reviewButton()->isVisible());
  EXPECT_FALSE(b->reviewButton()->isVisible()) << "no review action, no Review button";

  // The button sits inside the tile, so its click must not also count as a tap on the tile.
  QTest::mouseClick(a->reviewButton(), Qt::LeftButton);
  EXPECT_EQ(reviews, 1);
  EXPECT_EQ(taps, 0);
  QTest::mouseClick(a, Qt::LeftButton, {}, a->rect().center());  // through the paid stamp
  EXPECT_EQ(taps, 1);

  attention.attention = false;
  // New data without attention ends this tile's subscription, while the other tile keeps the clock
  // going.
  a->setData(attention);
  EXPECT_EQ(BlinkClock::shared().subscribers(), 1);
  // Deleting the tile drops the last subscription, which stops the clock. Qt also takes the tile
  // out of its parent, so the grid does not delete it again.
  delete b;
  EXPECT_FALSE(BlinkClock::shared().running());
}

}  // namespace
}  // namespace kestrio
