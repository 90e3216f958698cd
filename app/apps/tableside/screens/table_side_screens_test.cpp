/*
 * Checks the tableside cover and order pages: the chip naming the table, the grid's columns, the
 * badges, the sliding cart and drag scrolling. A test picks the documents and the station, shows
 * the page at a set size, then clicks its buttons or changes the store. Rebuilds and animations
 * can end after the call that caused them, so results that depend on them are polled with
 * waitUntil. Two column numbers appear throughout: the one the page takes from the setting, and
 * the one the grid shows beside the cart.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>
#include <QTest>
#include <QVariantAnimation>

#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/tableside/order/table_side_binding.h"
#include "app/apps/tableside/screens/tableside_cover_page.h"
#include "app/apps/tableside/screens/tableside_order_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;
using testing::waitUntil;

TEST(TableSideCoverChipTest, TheStationsTable) {
  const auto en = l10n::localizationsForCode(QStringLiteral("en"));
  // A house that is there but knows neither name nor room, unlike the missing house of the second
  // row. Both have to fall back to the id.
  const tableside::HouseLookup noEntry{[](const std::string&) { return std::optional<std::string>(); },
                                       [](const std::string&) {
                                         return std::pair<std::optional<std::string>, std::optional<std::string>>{};
                                       }};
  const tableside::HouseLookup named{[](const std::string& id) {
                                       return id == "12" ? std::optional<std::string>("Window") : std::nullopt;
                                     },
                                     noEntry.room};
  // The store named its table "Table 9" itself.
  const tableside::HouseLookup tableNine{[](const std::string& id) {
                                           return id == "9" ? std::optional<std::string>("Table 9") : std::nullopt;
                                         },
                                         noEntry.room};
  struct Row {
    Json map;
    const char* station;
    std::optional<tableside::HouseLookup> house;
    const char* chip;
  };
  // The word goes before an id or a name, 12 giving "Table 12", but is not doubled for a table
  // already named "Table 9". Without an entry for the station, or with an array or a text in place
  // of the map, the chip is empty.
  for (const Row& r : std::vector<Row>{{Json{{"stA", 12}}, "stA", noEntry, "Table 12"},
                                       {Json{{"stA", 12}}, "stA", std::nullopt, "Table 12"},
                                       {Json{{"stA", 12}}, "stA", named, "Table Window"},
                                       {Json{{"stA", 9}}, "stA", tableNine, "Table 9"},
                                       {Json{{"stA", 12}}, "stB", noEntry, ""},
                                       {Json::array({12}), "0", noEntry, ""},
                                       {Json("stA"), "stA", noEntry, ""}}) {
    EXPECT_EQ(tableSideCoverChip(r.map, r.station, r.house, en), QString::fromLatin1(r.chip)) << r.map.dump();
  }
}

// When no number is given, the column setting is absent from the document, which is a different
// case from a stored 0.
Json tableSideScreenDocuments(std::optional<Json> columns = std::nullopt) {
  Json docs = OrderPageStage::defaultDocuments();
  docs["table_side_admin"] = Json{{"data", {{"table_map", {{"stA", 12}}}}}};
  if (columns) docs["table_side_admin"]["data"]["num_of_column"] = *columns;
  return docs;
}

TEST(TableSideCoverPageTest, ChipTitleAndStart) {
  OrderPageStage stage(tableSideScreenDocuments());
  (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
  std::vector<QString> routes;
  // Routes are recorded instead of followed and the pulse callback is empty, so the cover runs
  // without a shell around it.
  SelfServiceCoverDeps deps;
  deps.store = &stage.store().context();
  deps.go = [&](const QString& route) { routes.push_back(route); };
  deps.pulse = [] {};
  TableSideCoverPage cover(QStringLiteral("S1"), deps);
  cover.resize(1000, 700);
  cover.show();
  EXPECT_EQ(cover.appBar()->title(), "Self-Order");
  EXPECT_EQ(cover.chipShown(), "Table 12");
  EXPECT_EQ(cover.metrics().size, self_service::CoverSize::wide);
  // A click near the body's corner shows that starting does not depend on hitting a particular
  // button.
  QTest::mouseClick(cover.body(), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes.back(), "/s/S1/app/tableside");

  (void)awaitTask(stage.store().context().setStation(QStringLiteral("stB")));
  // The map has no entry for stB, so the open cover has to drop its chip when the station changes.
  ASSERT_TRUE(waitUntil([&] { return cover.chipShown().isEmpty(); }));
}

// The station is set before the page is built, so the table is there for the page's first load.
// render() is called directly, so chips and grid can be looked up as soon as the constructor
// returns.
struct TableSideScreenStage {
  explicit TableSideScreenStage(Json docs = tableSideScreenDocuments(), int width = 1200) : stage(std::move(docs)) {
    (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
    page = new TableSideOrderPage(stage.env(), QStringLiteral("S1"));
    page->resize(width, 800);
    page->show();
    page->render();
  }
  // The destructor's body runs before the members are destroyed, so the page is gone before the
  // stage it works on.
  ~TableSideScreenStage() { delete page; }
  // The chips share one object name, so the categoryId property tells them apart. Null when no
  // chip has the id.
  QPushButton* chip(const std::string& id) const {
    for (auto* c : page->findChildren<QPushButton*>(QStringLiteral("tableSideCategoryChip")))
      if (c->property("categoryId").toString().toStdString() == id) return c;
    return nullptr;
  }
  // The search starts at the chip's parent, so a badge placed beside the button is found too. A
  // missing chip and a missing badge both read as empty text.
  QString chipBadge(const std::string& id) const {
    QPushButton* c = chip(id);
    auto* badge = c ? c->parentWidget()->findChild<QLabel*>(QStringLiteral("selfServiceBadge")) : nullptr;
    return badge ? badge->text() : QString();
  }

  OrderPageStage stage;
  TableSideOrderPage* page;
};

TEST(TableSideOrderPageTest, TitleChipsAndColumns) {
  TableSideScreenStage s;
  EXPECT_TRUE(s.page->appBar()->title().endsWith("Table 12")) << s.page->appBar()->title().toStdString();
  EXPECT_EQ(s.page->gridColumns(), 3);
  EXPECT_EQ(s.page->chipRow()->height(), 60);
  EXPECT_EQ(s.page->chipRow()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const auto& cats = s.page->state().categories();
  // The second category is the one clicked, so a selection stuck on the first would be noticed.
  ASSERT_GE(cats.size(), 2u);
  ASSERT_NE(s.chip(cats[1].id), nullptr);
  s.chip(cats[1].id)->click();
  EXPECT_EQ(s.page->state().selectedCatId(), cats[1].id);
  // The chip is looked up again in each poll, since a pointer kept from before the click would
  // dangle if the selection rebuilt the row.
  ASSERT_TRUE(waitUntil([&] { return s.chip(cats[1].id) && s.chip(cats[1].id)->isChecked(); }));
  EXPECT_EQ(s.page->headingText().toStdString(), cats[1].name);

  // 0 columns: 4 from 900 wide, 3 below. The grid shows those that fit beside the open
  // cart: all 4 at 1400, 2 at 900 and 899.
  TableSideScreenStage zero(tableSideScreenDocuments(Json(0)), 1400);
  // gridColumns() is the wanted number and grid()->columns() the shown one. At 900 the page wants
  // 4, although two are what fits beside the open cart.
  EXPECT_EQ(zero.page->gridColumns(), 4);
  ASSERT_TRUE(waitUntil([&] { return zero.page->grid()->columns() == 4; }));
  zero.page->resize(900, 800);
  EXPECT_EQ(zero.page->gridColumns(), 4);
  zero.page->resize(899, 800);
  EXPECT_EQ(zero.page->gridColumns(), 3);
  ASSERT_TRUE(waitUntil([&] { return zero.page->grid()->columns() == 2; }));
}

// Reads one of the demo store's documents from a directory fixed at build time. EXPECT is used
// because a failing ASSERT returns without a value, which a function with a result does not allow.
Json tableSideSeedDocument(const char* key) {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(QString::fromLatin1(key)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << key;
  return Json::parse(file.readAll().toStdString());
}

// The demo store's counter, on its first visit: its stored table names the page and goes
// into the order it starts, with nothing saved on the admin page first.
TEST(TableSideOrderPageTest, TheDemoStationsTableFromTheFirstVisit) {
  Json docs = OrderPageStage::defaultDocuments();
  docs["house"] = tableSideSeedDocument("house");
  docs["table_side_admin"] = tableSideSeedDocument("table_side_admin");
  const Json& map = docs["table_side_admin"]["data"]["table_map"];
  // Indexing a const Json by a missing key is not allowed, so the entry is asserted before it is
  // read.
  ASSERT_TRUE(map.is_object() && map.contains("Counter 1")) << "the seed maps the counter to a table";
  // The id and the name are copied out here, because map refers into docs, which is moved into the
  // stage below.
  const std::string tableId = map["Counter 1"].get<std::string>();
  const std::string name = docs["house"]["data"][tableId]["name"].get<std::string>();
  OrderPageStage stage(std::move(docs));
  (void)awaitTask(stage.store().context().setStation(QStringLiteral("Counter 1")));
  TableSideOrderPage page(stage.env(), QStringLiteral("S1"));
  page.resize(1280, 800);
  page.show();
  EXPECT_TRUE(waitUntil([&] {
    return page.appBar()->title().endsWith(QStringLiteral("Table ") + QString::fromStdString(name));
  })) << page.appBar()->title().toStdString();
  // Calling an unset std::function throws, so the hook is asserted before the next lines use it.
  ASSERT_TRUE(page.state().draftTableKeys);
  EXPECT_EQ(page.state().draftTableKeys()["table_id"], tableId);
  EXPECT_EQ(page.state().draftTableKeys()["table"], name);
}

// A table mapped after the page opened (saved on the admin page, or pulled from another
// station) binds the open page without any change of the orders.
TEST(TableSideOrderPageTest, ATableMappedLaterBindsTheOpenPage) {
  Json docs = OrderPageStage::defaultDocuments();
  // The document exists but maps no station, so the page opens without a table.
  docs["table_side_admin"] = Json{{"data", Json::object()}};
  OrderPageStage stage(std::move(docs));
  (void)awaitTask(stage.store().context().setStation(QStringLiteral("stA")));
  TableSideOrderPage page(stage.env(), QStringLiteral("S1"));
  page.resize(1280, 800);
  page.show();
  EXPECT_FALSE(page.appBar()->title().contains(QStringLiteral("Table"))) << page.appBar()->title().toStdString();
  // The hook is set before there is a table. It then returns an empty object, and the lookup falls
  // back to "".
  EXPECT_EQ(page.state().draftTableKeys().value("table_id", ""), "");
  SettingSession& admin = stage.store().context().documents().tableSideAdmin();
  // Saving through the session lets the change reach the page by the document's own signal. The id
  // is text here, where the other documents of this kind hold a number.
  ASSERT_TRUE(awaitTask(admin.set_curr_and_save({"data"}, Json{{"table_map", {{"stA", "12"}}}})).ok());
  ASSERT_TRUE(waitUntil([&] { return page.appBar()->title().endsWith(QStringLiteral("Table 12")); }))
      << page.appBar()->title().toStdString();
  EXPECT_EQ(page.state().draftTableKeys()["table_id"], "12");
}

TEST(TableSideOrderPageTest, BadgesAndTheAdoptedOrder) {
  struct Row {
    int count;
    const char* text;
  };
  // 99 is the last count shown in full; 100 becomes "99+".
  for (const Row& r : std::initializer_list<Row>{{99, "99"}, {100, "99+"}}) {
    Json docs = tableSideScreenDocuments();
    TableSideScreenStage s(docs);
    // The table's open order becomes the draft.
    const std::string id = s.stage.newOrder("dinein");
    // The order qualifies for table 12 by being open and naming the table, here at the top and in
    // data.order.
    QCoro::waitFor(s.stage.orders().editOrder(id, [](Json& o) {
      o["table_id"] = "12";
      o["data"]["order"]["table_id"] = "12";
      o["open"] = true;
    }));
    // A single line carries the whole count, so the badges have to add up quantities, not lines.
    s.stage.addLine(id, OrderPageStage::line("l1", Json{{"item_id", "i1"}, {"cat_id", "c1"}, {"count", r.count}}));
    // Harmless if the edits above have already led to the adoption, since a draft that exists is
    // kept.
    s.page->binding().didChangeDependencies();
    ASSERT_TRUE(waitUntil([&] { return s.page->state().draftOrderId() == id; }));
    ASSERT_TRUE(waitUntil([&] { return s.page->cartButton()->badgeText() == r.text; })) << r.count;
    EXPECT_EQ(s.chipBadge("c1"), r.text);
  }
  // With no draft both badges read as empty text, not as "0".
  TableSideScreenStage none;
  EXPECT_EQ(none.page->cartButton()->badgeText(), "");
  EXPECT_EQ(none.chipBadge("c1"), "");
}

TEST(TableSideOrderPageTest, TheCartColumnSlides) {
  // One width on either side of 900, where the expected cart width changes from 360 to 420.
  for (const int width : {1200, 800}) {
    TableSideScreenStage s(tableSideScreenDocuments(), width);
    EXPECT_EQ(s.page->cartColumn()->width(), 0);
    EXPECT_EQ(s.page->cartButton()->toolTip(), "View cart");
    s.page->cartButton()->click();
    // The pane and the final width are polled separately, because the column is still sliding when
    // the pane first exists.
    ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() != nullptr; }));
    EXPECT_EQ(s.page->cartAnimation()->duration(), 200);
    const int target = width >= 900 ? 420 : 360;
    ASSERT_TRUE(waitUntil([&] { return s.page->cartColumn()->width() == target; })) << width;
    EXPECT_EQ(s.page->cartButton()->toolTip(), "Hide cart");
    s.page->cartButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.page->cartColumn()->width() == 0; }));
  }
}

// Opening the cart narrows the menu beside it: the tiles take a smaller form and every
// one stays in its column, its buttons whole, at the widths either side of the wide body
// and at the tablets' usual ones. The setting's three columns hold wherever three tiles
// fit beside the open cart; narrower, the grid shows what fits there, the cart open or not.
TEST(TableSideOrderPageTest, OpeningTheCartNarrowsTheTilesAndMovesNone) {
  struct Case {
    int width;
    int columns;
    bool smaller;  // the open cart leaves too little for the tiles' own size
  };
  // At 1024 the two columns leave room for full tiles even with the cart open. 1180 and 1280 keep
  // three columns by shrinking the tiles, and at 1366 three fit at their own size.
  const Case cases[] = {{899, 2, true},   {900, 2, true},  {1024, 2, false},
                        {1180, 3, true},  {1280, 3, true}, {1366, 3, false}};
  Json docs = tableSideScreenDocuments();
  docs["menu"] = tableSideSeedDocument("menu");
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.width));
    TableSideScreenStage s(docs, c.width);
    s.page->state().selectCategory("cat-starters");
    // Steppers, the widest a tile's foot gets, on the first rows.
    const std::string id = s.stage.newOrder("dinein");
    int n = 0;
    // Adds lines l1 to l4 with two of each dish, which gives four tiles a stepper.
    for (const char* item : {"itm-spring-rolls", "itm-chicken-wings", "itm-dumplings", "itm-house-salad"})
      s.stage.addLine(id, OrderPageStage::line("l" + std::to_string(++n),
                                               Json{{"item_id", item}, {"cat_id", "cat-starters"}, {"count", 2}}));
    // The order is adopted by hand instead of being left for the binding to find by its table.
    s.page->state().adoptDraft(id);
    s.page->render();
    SelfServiceLazyGrid* grid = s.page->grid();
    // built() can hold null for an entry the lazy grid has not made, so the first one is tested
    // before it is searched.
    ASSERT_TRUE(waitUntil([&] { return grid->builtCount() >= 4 && grid->built()[0] && grid->built()[0]->findChild<SelfServiceMenuItemTile*>(); }));

    // Per built entry: its column, the tile's picture width, and what is cut.
    struct Seen {
      // Keyed by entry index, so that two looks can be compared entry by entry.
      std::map<int, int> column;
      int picture = 0, steppers = 0;
      QStringList cut;
    };
    // Measures the grid as it stands at this moment. It is called from within polls, because the
    // layout may still be settling.
    const auto look = [&] {
      Seen seen;
      // An entry's width plus the gap of 4 is the distance from one column to the next. Whole
      // division turns a position into a column: with entries 200 wide, an x of 408 gives 408 /
      // 204 = 2.
      const int pitch = grid->entryWidth() + 4;
      for (int i = 0; i < grid->count(); ++i) {
        QWidget* entry = grid->built()[static_cast<std::size_t>(i)];
        if (!entry) continue;
        seen.column[i] = entry->x() / pitch;
        auto* tile = entry->findChild<SelfServiceMenuItemTile*>();
        if (!tile) continue;
        seen.picture = std::max(seen.picture, tile->picture()->width());
        // A tile without a stepper has no plus button, so it adds nothing to the stepper count and
        // has no buttons to check.
        if (QPushButton* plus = tile->plusButton()) {
          ++seen.steppers;
          // The stepper's buttons lie wholly inside the entry.
          for (QPushButton* b : {tile->minusButton(), plus})
            if (!entry->rect().contains(QRect(b->mapTo(entry, QPoint(0, 0)), b->size())))
              seen.cut << QStringLiteral("the stepper of entry %1").arg(i);
        }
      }
      // The cart column is searched as well, since a widget can be cut there while the grid is
      // whole.
      seen.cut << testing::clippedWidgets(grid) << testing::clippedWidgets(s.page->cartColumn());
      return seen;
    };
    Seen closed;
    // The predicate keeps its last look, so the failure text and the checks below use the same
    // measurement.
    ASSERT_TRUE(waitUntil([&] { return (closed = look()).cut.isEmpty(); })) << closed.cut.join("\n").toStdString();
    EXPECT_EQ(grid->columns(), c.columns);
    EXPECT_EQ(s.page->shownColumns(), c.columns);
    EXPECT_EQ(closed.steppers, 4);

    s.page->cartButton()->click();
    // Equal widths would also hold with both at 0, and the width can reach its target while the
    // animation still runs. The other two conditions rule these out.
    ASSERT_TRUE(waitUntil([&] {
      return s.page->cartColumn()->width() == s.page->cartTargetWidth() && s.page->cartTargetWidth() > 0 &&
             s.page->cartAnimation()->state() != QAbstractAnimation::Running;
    }));
    Seen open;
    // A grid whose tiles are not there yet would have nothing cut either, so the four steppers
    // have to be seen in the same look.
    ASSERT_TRUE(waitUntil([&] { return (open = look()).cut.isEmpty() && open.steppers == 4; }))
        << open.cut.join("\n").toStdString();
    EXPECT_EQ(grid->columns(), c.columns) << "the cart moved the tiles to other columns";
    // The two looks may have found different entries built, so one seen just now is skipped. The
    // count check also keeps operator[] from inventing a column 0 for it.
    for (const auto& [index, column] : open.column)
      if (closed.column.count(index)) EXPECT_EQ(column, closed.column[index]) << "entry " << index;
    if (c.smaller)
      EXPECT_LT(open.picture, closed.picture) << "the tiles kept their size where it does not fit";
    else
      EXPECT_EQ(open.picture, closed.picture) << "the tiles shrank where their own size fits";

    // Closed again, the tiles take their room back.
    s.page->cartButton()->click();
    // The new look has to wait for the end of the slide, because the grid's room changes with the
    // column's width.
    ASSERT_TRUE(waitUntil([&] {
      return s.page->cartColumn()->width() == 0 && s.page->cartAnimation()->state() != QAbstractAnimation::Running;
    }));
    Seen again;
    // The pictures have to return to their earlier width, not merely fit, which shows that the
    // smaller form is not kept.
    ASSERT_TRUE(waitUntil([&] { return (again = look()).cut.isEmpty() && again.picture == closed.picture; }))
        << again.cut.join("\n").toStdString();
    EXPECT_EQ(grid->columns(), c.columns);
  }
}

TEST(TableSideOrderPageTest, BackGoesToTheCover) {
  TableSideScreenStage s;
  // The signal is raised directly, so the test covers the page's answer and not the button. The
  // cover's route ends in table_side, while the order page's ends in tableside.
  emit s.page->appBar()->backRequested();
  ASSERT_FALSE(s.stage.visits.empty());
  EXPECT_EQ(s.stage.visits.back().first, "/s/S1/app/table_side");
}

TEST(TableSideOrderPageTest, OnlyTheChipRowDragsWithAnyPointer) {
  OrderPageStage stage(tableSideScreenDocuments());
  QWidget frame;
  // Installed before the page is added, so the behaviour has to reach widgets that join the frame
  // later.
  TouchMouseScrollBehavior::install(&frame);
  auto* layout = new QVBoxLayout(&frame);
  auto* page = new TableSideOrderPage(stage.env(), QStringLiteral("S1"));
  // The layout makes the page a child of the frame, which deletes it. The frame is declared after
  // the stage, so both are gone before the stage is.
  layout->addWidget(page);
  frame.resize(1200, 800);
  frame.show();
  // Waiting for the chip row's scroller shows that the behaviour has reached the page, without
  // which the check on the grid would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return QScroller::hasScroller(page->chipRow()->viewport()); }));
  EXPECT_FALSE(QScroller::hasScroller(page->grid()->viewport()));
}

}  // namespace
}  // namespace kestrio
