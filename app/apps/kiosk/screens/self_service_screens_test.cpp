/*
 * Checks the self-service screens at three levels: the sizing rules as plain functions fed from
 * tables, the badge and the lazy grid as bare widgets, and whole kiosk pages over an in-memory
 * stage. The stage supplies the documents, the store and the orders, and records the routes a page
 * asks for. Page tests change state through the page or its widgets and then read it back through
 * the page's accessors. Changes that arrive through the event loop are awaited with waitUntil or
 * processEvents, so a check placed before that step would read the old state.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include "app/apps/kiosk/order/self_service_screen_rules.h"
#include "app/apps/kiosk/screens/kiosk_cover_page.h"
#include "app/apps/kiosk/screens/kiosk_order_page.h"
#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/theme/app_theme.h"
#include "app/widgets/ui_style.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;
using testing::waitUntil;
namespace ss = self_service;

// The rows sit on both sides of the limits. A kiosk is large above a height of 1000, whatever its
// width, and otherwise compact below a width of 600. Tableside is short below a height of 500,
// whatever its width, and otherwise wide above 800. The side padding has its own rule: a kiosk 500
// by 1100 is large yet gets 32, because it is narrow.
TEST(SelfServiceScreenRulesTest, CoverSizeClasses) {
  struct Row {
    ss::SelfServiceApp app;
    int width, height;
    ss::CoverSize size;
    int padSides;
  };
  const auto kiosk = ss::SelfServiceApp::kiosk, table = ss::SelfServiceApp::tableside;
  for (const Row& r : std::initializer_list<Row>{
           {kiosk, 800, 1000, ss::CoverSize::regular, 48},
           {kiosk, 800, 1001, ss::CoverSize::large, 48},
           {kiosk, 600, 700, ss::CoverSize::regular, 48},
           {kiosk, 599, 700, ss::CoverSize::compact, 32},
           {kiosk, 500, 1100, ss::CoverSize::large, 32},
           {table, 800, 600, ss::CoverSize::regular, 48},
           {table, 801, 600, ss::CoverSize::wide, 48},
           {table, 1200, 500, ss::CoverSize::wide, 48},
           {table, 1200, 400, ss::CoverSize::shortHeight, 32},
           {table, 400, 499, ss::CoverSize::shortHeight, 32},
       }) {
    const ss::CoverMetrics m = ss::coverMetrics(r.app, r.width, r.height);
    EXPECT_EQ(m.size, r.size) << r.width << "x" << r.height;
    EXPECT_EQ(m.padSides, r.padSides) << r.width << "x" << r.height;
  }
  // A large cover keeps its large symbol and its top and bottom padding on a narrow window as
  // well.
  const ss::CoverMetrics large = ss::coverMetrics(kiosk, 500, 1100);
  EXPECT_EQ(large.symbol, 160);
  EXPECT_EQ(large.padTopBottom, 60);
  // The same window for both apps shows that the card's greatest width depends on the app. Both
  // limits are wider than the window itself, so they are caps and not the width in use.
  EXPECT_EQ(ss::coverMetrics(table, 400, 1200).cardMaxWidth, 700);
  EXPECT_EQ(ss::coverMetrics(kiosk, 400, 1200).cardMaxWidth, 800);
}

// The setting may be a number, text, null or absent. For the kiosk a number is cut to a whole one
// and held within 1 to 6, so 2.9 gives 2, 9 gives 6 and -3 gives 1, while absent, null and "x"
// fall back to 2.
TEST(SelfServiceScreenRulesTest, GridColumns) {
  struct Row {
    std::optional<Json> value;
    int kiosk;
  };
  for (const Row& r : std::initializer_list<Row>{{Json(0), 1},
                                                 {Json(9), 6},
                                                 {Json("4"), 4},
                                                 {Json(2.9), 2},
                                                 {Json("x"), 2},
                                                 {Json("2.5"), 2},
                                                 {Json(-3), 1},
                                                 {Json(nullptr), 2},
                                                 {std::nullopt, 2}}) {
    // An absent setting is passed as a null pointer, which is a different case from a Json null;
    // the optional in the row keeps the two apart.
    EXPECT_EQ(ss::kioskGridColumns(r.value ? &*r.value : nullptr), r.kiosk) << (r.value ? r.value->dump() : "absent");
  }
  // Tableside takes the width too. Zero or less picks the columns by width, 4 from 900 and 3
  // below, while a positive number holds at any width tried here, so "5" gives 5 at 600. An absent
  // setting gives 3 even at 1200, where zero would give 4.
  struct TableRow {
    std::optional<Json> value;
    int width, columns;
  };
  for (const TableRow& r : std::initializer_list<TableRow>{{std::nullopt, 1200, 3},
                                                           {Json(0), 900, 4},
                                                           {Json(0), 899, 3},
                                                           {Json(-1), 900, 4},
                                                           {Json(-1), 899, 3},
                                                           {Json(10), 1200, 6},
                                                           {Json("5"), 600, 5},
                                                           {Json("five"), 600, 3}}) {
    EXPECT_EQ(ss::tableSideGridColumns(r.value ? &*r.value : nullptr, r.width), r.columns)
        << (r.value ? r.value->dump() : "absent") << " at " << r.width;
  }
}

TEST(SelfServiceScreenPartsTest, BadgesAndTheLazyGrid) {
  QWidget host;
  struct Row {
    int count;
    const char* text;
  };
  for (const Row& r : std::initializer_list<Row>{{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {2500, "99+"}}) {
    // No badge is made for a count of 0, so the pointer can be null and is tested before its text
    // is read. A badge that is made belongs to the host.
    QLabel* badge = selfServiceBadge(r.count, &host);
    EXPECT_EQ(badge ? badge->text() : QString(), QString::fromLatin1(r.text)) << r.count;
    SelfServiceCartButton button(32, &host);
    button.setState(r.count, false);
    // Works although the host is never shown, because badgeText asks whether the badge itself was
    // hidden and not whether it is on screen.
    EXPECT_EQ(button.badgeText(), QString::fromLatin1(r.text)) << r.count;
  }

  // 40 entries of 100 in 4 columns, a window of 250: only the rows in view and one
  // beyond are built; scrolling builds more.
  SelfServiceLazyGrid grid;
  // A row takes 110, its height of 100 and a gap of 10. A view of 250 reaches into row 2, which
  // starts at 220, and one row more is built ahead: rows 0 to 3 with 4 entries each make 16.
  grid.resize(400, 250);
  grid.show();
  int made = 0;
  grid.setEntries(40, 4, 100, 10, [&](int, QWidget* parent) {
    ++made;
    return new QWidget(parent);
  });
  EXPECT_EQ(made, 16) << "rows 0 to 3";
  // Entry 20 opens row 5, beyond the rows built so far, so its place in the list is still null.
  EXPECT_EQ(grid.built()[20], nullptr);
  // The view now runs from 600 to 850. Row 5 spans 550 to 650 and is partly in view, so it gets
  // built. Row 9, which holds entry 39, starts at 990 and is still too far down.
  grid.verticalScrollBar()->setValue(600);
  EXPECT_NE(grid.built()[20], nullptr);
  // The position is on the scrolled canvas and not in the view: row 5 starts at 5 x 110 = 550.
  // Three gaps of 10 leave 370 of the 400 for four columns, which is 92 in whole pixels.
  EXPECT_EQ(grid.built()[20]->geometry(), QRect(0, 550, 92, 100));
  EXPECT_EQ(grid.built()[39], nullptr);
}

// Entries whose look follows their width are made again when a resize changes the look,
// and only then; each is made at the width it is shown at.
TEST(SelfServiceScreenPartsTest, TheLazyGridRemakesEntriesWhoseLookChanges) {
  SelfServiceLazyGrid grid;
  grid.resize(600, 300);
  grid.show();
  std::vector<int> madeAt;
  // Two looks that part at a width of 150. The form is set before the entries, so the first build
  // already knows which look it is made for.
  grid.setEntryForm([](int width) { return width >= 150 ? 0 : 1; });
  grid.setEntries(6, 3, 100, 0, [&](int, QWidget* parent) {
    // Reads the width from inside the factory, which shows that the grid has settled its columns
    // before it asks for an entry.
    madeAt.push_back(grid.entryWidth());
    return new QWidget(parent);
  });
  // 600 over three columns is 200. Two rows of 100 fit in the height of 300, so all six entries
  // are built at once and later counts are either 0 or 6.
  EXPECT_EQ(madeAt, std::vector<int>(6, 200));
  struct Step {
    int width;
    int madeAgain;  // entries made by the resize
    int entryWidth;
  };
  // The steps build on each other, so their order matters. 480 gives 160, the same look as at 200;
  // 420 gives 140 and crosses the limit, so six are remade; 300 gives 100 and stays below it; 900
  // gives 300 and crosses back.
  for (const Step& step : {Step{480, 0, 160}, Step{420, 6, 140}, Step{300, 0, 100}, Step{900, 6, 300}}) {
    madeAt.clear();
    grid.resize(step.width, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<int>(madeAt.size()), step.madeAgain) << step.width;
    EXPECT_EQ(grid.entryWidth(), step.entryWidth) << step.width;
    for (const int w : madeAt) EXPECT_EQ(w, step.entryWidth) << step.width;
    // Entries that were kept must still be given the new width, so this also holds for the steps
    // that remake nothing.
    EXPECT_EQ(grid.built()[5]->width(), step.entryWidth) << step.width;
  }
}

// Without a value the default documents are left untouched, which is a different case from a
// setting that is present and null.
Json kioskScreenDocuments(std::optional<Json> columns) {
  Json docs = OrderPageStage::defaultDocuments();
  if (columns) docs["kiosk_admin"] = Json{{"data", {{"num_of_column", *columns}}}};
  return docs;
}

// One kiosk page over a stage of its own, shown at 1280 by 800. The stage is built before the
// page, as the page is made from the stage's env.
struct KioskScreenStage {
  explicit KioskScreenStage(Json docs = kioskScreenDocuments(std::nullopt)) : stage(std::move(docs)) {
    page = new KioskOrderPage(stage.env(), QStringLiteral("S1"));
    page->resize(1280, 800);
    page->show();
  }
  // The page has no parent, so it is deleted here. A destructor's body runs before the members are
  // destroyed, so the page goes while the stage it uses still exists.
  ~KioskScreenStage() { delete page; }
  // A draft with `count` of the first category's first item.
  void draftWith(int count) {
    const std::string id = stage.newOrder("pickup");
    // The whole count sits in a single line, so the badges are tested on the number of units and
    // not on the number of lines.
    stage.addLine(id, OrderPageStage::line("l1", Json{{"item_id", "i1"}, {"cat_id", "c1"}, {"count", count}}));
    page->state().adoptDraft(id);
    // Renders at once, so a test can read the badges straight after this call without waiting.
    page->render();
  }
  // Finds a row by its object name and its categoryId property, both set by the page. Returns null
  // when no row matches, so callers check it before use.
  QPushButton* categoryRow(const std::string& id) const {
    for (auto* row : page->findChildren<QPushButton*>(QStringLiteral("kioskCategoryRow")))
      if (row->property("categoryId").toString().toStdString() == id) return row;
    return nullptr;
  }

  OrderPageStage stage;
  KioskOrderPage* page;
};

// Expected values come from the page's own state where they can, so a change to the stage's
// default menu does not break them. The first category is the selected one on opening.
TEST(KioskOrderPageTest, MenuHeadingGridAndEmptyTexts) {
  KioskScreenStage s;
  const auto& cats = s.page->state().categories();
  ASSERT_FALSE(cats.empty());
  EXPECT_EQ(s.page->headingText().toStdString(), cats.front().name);
  const auto shownItems = s.page->state().items().size();
  EXPECT_EQ(s.page->itemsCountText(),
            shownItems == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(shownItems));
  // No column setting is present, so the kiosk's fallback of 2 applies. The grid is asked
  // separately because it can show fewer columns than it was given.
  EXPECT_EQ(s.page->gridColumns(), 2);
  EXPECT_EQ(s.page->grid()->columns(), 2);
  EXPECT_EQ(s.page->grid()->count(), static_cast<int>(s.page->state().items().size()));
  EXPECT_EQ(s.page->messageText(), "");
  EXPECT_EQ(s.page->categoryList()->count(), static_cast<int>(cats.size()));
  EXPECT_EQ(s.page->findChild<QWidget*>(QStringLiteral("kioskCategoryPanel"))->width(), 200);

  // The selected category again: no reload, nothing renders.
  QSignalSpy changes(&s.page->state(), &SelfServiceOrderState::changed);
  // The row must exist before it is clicked. The spy was set up after the page's first render, so
  // it counts only what the click causes.
  ASSERT_NE(s.categoryRow(cats.front().id), nullptr);
  s.categoryRow(cats.front().id)->click();
  EXPECT_EQ(changes.count(), 0);

  // Four columns asked: all four on a screen that holds four whole tiles, three where
  // a fourth would cut the tiles' steppers.
  KioskScreenStage wide(kioskScreenDocuments(Json("4")));
  // The category panel takes 200 of the width, so the grid has at most 1400 here and at most 1080
  // after the next resize.
  wide.page->resize(1600, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(wide.page->grid()->columns(), 4);
  wide.page->resize(1280, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(wide.page->grid()->columns(), 3);

  // A menu without entries has no categories. The page then shows a message and hides the grid
  // rather than leaving an empty one.
  Json empty = OrderPageStage::defaultDocuments();
  empty["menu"]["data"]["menu"] = Json::object();
  KioskScreenStage none(empty);
  EXPECT_EQ(none.page->messageText(), "No menu categories available");
  EXPECT_TRUE(none.page->grid()->isHidden());
}

TEST(KioskOrderPageTest, BadgesOnTheBarTheFloatingButtonAndTheCategories) {
  struct Row {
    int count;
    const char* text;
  };
  // These two counts are the edge of the badge's text: 99 is the last shown as a number. The same
  // text must appear in the top bar, on the floating button and on the category's row.
  for (const Row& r : std::initializer_list<Row>{{99, "99"}, {100, "99+"}}) {
    KioskScreenStage s;
    s.draftWith(r.count);
    EXPECT_EQ(s.page->cartButton()->badgeText(), r.text) << r.count;
    EXPECT_EQ(s.page->floatingButton()->badgeText(), r.text) << r.count;
    QPushButton* row = s.categoryRow("c1");
    ASSERT_NE(row, nullptr);
    auto* badge = row->findChild<QLabel*>(QStringLiteral("selfServiceBadge"));
    ASSERT_NE(badge, nullptr) << r.count;
    EXPECT_EQ(badge->text(), r.text);
  }
  // With no draft the two buttons report an empty text, and the category's row holds no badge
  // label at all.
  KioskScreenStage none;
  EXPECT_EQ(none.page->cartButton()->badgeText(), "");
  EXPECT_EQ(none.page->floatingButton()->badgeText(), "");
  EXPECT_EQ(none.categoryRow("c1")->findChild<QLabel*>(QStringLiteral("selfServiceBadge")), nullptr);
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. A file that fails to open is thus reported and the function carries on.
Json kioskDemoSeedDocument(const char* key) {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(QString::fromLatin1(key)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << key;
  return Json::parse(file.readAll().toStdString());
}

// No tile's "+" is ever under the floating cart: not as the screen opens, not part way,
// not at the end of the scroll; and the last tile can be scrolled wholly into view.
TEST(KioskOrderPageTest, NoTileIsUnderTheFloatingCart) {
  // Twelve items in the first category: more rows than the screen holds, the last row
  // full, so a tile sits in the corner where the button floats.
  Json twelve = kioskScreenDocuments(std::nullopt);
  Json& menu = twelve["menu"]["data"]["menu"];
  // Eleven new items join the one already in c1. Twelve in two columns fill six rows exactly,
  // which puts a tile in the last row's right corner.
  for (int i = 0; i < 11; ++i) {
    const std::string id = "x" + std::to_string(i);
    menu["c1"]["subs"].push_back(id);
    menu[id] = Json{{"id", id}, {"kind", "ITEM"}, {"name", "Item " + std::to_string(i)},
                    {"prices", {{"unit_price", {{"price", "3.00"}}}}}};
  }
  // The demo store's menu as seeded: its starters end with French Fries in the corner.
  Json demo = kioskScreenDocuments(std::nullopt);
  // The menu and the kiosk settings both come from the seed, so the columns are those the demo
  // store asks for.
  demo["menu"] = kioskDemoSeedDocument("menu");
  demo["kiosk_admin"] = kioskDemoSeedDocument("kiosk_admin");
  struct Case {
    const char* name;
    Json docs;
    const char* category;
  };
  const std::vector<Case> cases{{"twelve items", twelve, "c1"}, {"the demo menu", demo, "cat-starters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskScreenStage s(c.docs);
    s.page->state().selectCategory(c.category);
    s.page->render();
    QCoreApplication::processEvents();
    SelfServiceLazyGrid* grid = s.page->grid();
    ASSERT_GT(grid->count(), 0);
    QScrollBar* bar = grid->verticalScrollBar();
    // Without room to scroll, the three positions tried below would be one and the same and the
    // test would show little.
    ASSERT_GT(bar->maximum(), 0) << "more rows than the screen holds";
    QWidget* fab = s.page->floatingButton();
    ASSERT_TRUE(fab->isVisible());
    // The button, the view and the tiles are all mapped to the page's coordinates, since they have
    // different parents and could not be compared otherwise.
    const QRect cart(fab->mapTo(s.page, QPoint(0, 0)), fab->size());
    for (const int value : {0, bar->maximum() / 2, bar->maximum()}) {
      bar->setValue(value);
      QCoreApplication::processEvents();
      const QRect shown(grid->viewport()->mapTo(s.page, QPoint(0, 0)), grid->viewport()->size());
      int seen = 0;
      for (QWidget* tile : grid->built()) {
        // Places of entries not built yet hold null.
        if (!tile) continue;
        // A tile is cut to the part inside the view. One that reaches below the view's edge is not
        // drawn there, so only its visible part may be held against the button.
        const QRect on = QRect(tile->mapTo(s.page, QPoint(0, 0)), tile->size()) & shown;
        if (on.isEmpty()) continue;
        ++seen;
        EXPECT_FALSE(on.intersects(cart)) << "a tile under the cart button, scrolled to " << value;
      }
      // Guards against passing with nothing tested, as would happen if no tile were in view.
      EXPECT_GT(seen, 0) << value;
    }
    // The loop left the bar at its maximum, so the last entry has been built and should lie wholly
    // within the view, clear of the strip kept free at the grid's foot.
    QWidget* last = grid->built().back();
    ASSERT_NE(last, nullptr);
    const QRect shown(grid->viewport()->mapTo(s.page, QPoint(0, 0)), grid->viewport()->size());
    EXPECT_TRUE(shown.contains(QRect(last->mapTo(s.page, QPoint(0, 0)), last->size())));
  }
}

// Under the store's own look, whose bar is in the accent colour in the light themes: the
// bar's cart symbol stands out from what is under it, the cart closed and open.
TEST(KioskOrderPageTest, TheBarsCartSymbolStaysVisibleWithTheCartOpen) {
  // Three looks, each with a page of its own; the store's sheet is needed because it sets the
  // bar's colour.
  for (const char* theme : {"modern", "cafe", "dark"}) {
    SCOPED_TRACE(theme);
    KioskScreenStage s;
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    ui::applyStyle(s.page, ui::paletteFor(data), themeStyleSheet(data));
    s.draftWith(2);
    for (const bool open : {false, true}) {
      // Toggles only when the state differs from what this pass wants. The first pass finds the
      // cart closed and leaves it; the second opens it.
      if (s.page->state().cartOpen() != open) s.page->state()._toggleCart();
      s.page->render();
      // The pane comes and goes through the event loop, so the picture is taken once it matches
      // the state.
      ASSERT_TRUE(waitUntil([&] { return (s.page->cartPane() != nullptr) == open; }));
      QWidget* button = s.page->cartButton();
      ASSERT_TRUE(button->isVisible());
      // Compares what is really painted, not the colours that were set. Widget positions are used
      // directly as pixel positions below, which holds at a device pixel ratio of 1.
      const QImage bar = s.page->appBar()->grab().toImage();
      const QRect at(button->mapTo(s.page->appBar(), QPoint(0, 0)), button->size());
      // The background is sampled 3 pixels in from the bottom left corner, the corner opposite the
      // badge and outside the symbol's area.
      const QColor ground = bar.pixelColor(at.left() + 3, at.bottom() - 3);
      // Takes a quarter off each side, leaving the middle where the symbol is drawn: a button 48
      // wide and high leaves 24 by 24.
      const QRect symbol = at.adjusted(at.width() / 4, at.height() / 4, -at.width() / 4, -at.height() / 4);
      int standsOut = 0;
      for (int y = symbol.top(); y <= symbol.bottom(); ++y)
        for (int x = symbol.left(); x <= symbol.right(); ++x) {
          const QColor c = bar.pixelColor(x, y);
          // Adds up the differences of the three colour channels. A pixel that differs by 40 in
          // each reaches 120 and does not count yet; 41 in each gives 123 and does.
          const int d = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                        std::abs(c.blue() - ground.blue());
          if (d > 120) ++standsOut;
        }
      // More than a twentieth of the area must stand out. For 24 by 24 that is 576 / 20 = 28, so
      // at least 29 pixels.
      EXPECT_GT(standsOut, symbol.width() * symbol.height() / 20) << (open ? "open" : "closed");
      EXPECT_EQ(s.page->cartButton()->badgeText(), QStringLiteral("2"));
    }
  }
}

TEST(KioskOrderPageTest, TheCartOpensOverADimmedScreen) {
  KioskScreenStage s;
  EXPECT_TRUE(s.page->floatingButton()->isVisible());
  EXPECT_FALSE(s.page->scrim()->isVisible());
  // Opens the cart the way a guest does. The pane appears through the event loop, which is why
  // each step here waits before it checks.
  s.page->floatingButton()->click();
  ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() != nullptr; }));
  EXPECT_FALSE(s.page->floatingButton()->isVisible()) << "never both";
  EXPECT_TRUE(s.page->scrim()->isVisible());
  EXPECT_EQ(s.page->cartPanel()->width(), 420);
  // QRect::right() is the last column inside the rectangle, one less than left plus width. With a
  // margin of 16 and a scrim 1280 wide that makes 1263.
  EXPECT_EQ(s.page->cartPanel()->geometry().right(), s.page->scrim()->width() - 16 - 1);
  // The panel may take up to 85 percent of the page's height, 680 of the 800 here.
  EXPECT_LE(s.page->cartPanel()->height(), static_cast<int>(s.page->height() * 0.85));
  // A tap on the dimmed part closes it.
  QTest::mouseClick(s.page->scrim(), Qt::LeftButton, {}, QPoint(10, 10));
  // The click at 10, 10 lands far left of the panel, which sits at the right edge, so it reaches
  // the scrim itself.
  ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() == nullptr; }));
  EXPECT_FALSE(s.page->state().cartOpen());
  EXPECT_TRUE(s.page->floatingButton()->isVisible());
  // The top bar's button toggles too.
  s.page->cartButton()->click();
  ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() != nullptr; }));
  s.page->cartButton()->click();
  ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() == nullptr; }));
}

// The menu with an order drafted, then the cart open over it, at the wide and the compact
// width: nothing is cut once the layout has settled (the cart's list takes its width from
// the event loop after its scroll bar comes or goes).
TEST(KioskOrderPageTest, MenuAndCartFitAtTheWideAndTheCompactWidth) {
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    KioskScreenStage s;
    // The size is set before the order is drafted, so the page is already at the tested width when
    // the lines come in.
    s.page->resize(size);
    s.draftWith(2);
    const std::string where = "at " + std::to_string(size.width());
    QStringList cut;
    // Each try stores its findings in cut, so that when the wait runs out the message can list the
    // widgets still clipped at the last try.
    const auto fits = [&] { return (cut = testing::clippedWidgets(s.page)).isEmpty(); };
    EXPECT_TRUE(waitUntil(fits)) << "menu " << where << ":\n" << cut.join("\n").toStdString();
    s.page->floatingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.page->cartPane() != nullptr; })) << where;
    EXPECT_TRUE(waitUntil(fits)) << "cart " << where << ":\n" << cut.join("\n").toStdString();
    // The last column inside a page of this width is width - 1; the panel must not reach past it,
    // even at 560.
    EXPECT_LE(s.page->cartPanel()->geometry().right(), size.width() - 1) << where;
  }
}

TEST(KioskOrderPageTest, BackGoesToTheCoverInPlace) {
  KioskScreenStage s;
  // Emits the bar's signal directly, so the test covers the page's answer to it and not the bar's
  // button.
  emit s.page->appBar()->backRequested();
  ASSERT_FALSE(s.stage.visits.empty());
  // The newest visit is the last one, and the first part of its pair is the route.
  EXPECT_EQ(s.stage.visits.back().first, "/s/S1/app/kiosk_cover");
}

TEST(KioskCoverPageTest, TapAnywhereStartsWithOnePulse) {
  OrderPageStage stage;
  std::vector<QString> routes;
  int pulses = 0, exits = 0;
  // The cover's outside effects are replaced by counters and a list, so the test can tell a start
  // from an exit. They are declared before the cover and therefore outlive it.
  SelfServiceCoverDeps deps;
  deps.store = &stage.store().context();
  deps.go = [&](const QString& route) { routes.push_back(route); };
  deps.pulse = [&] { ++pulses; };
  deps.exit = [&] { ++exits; };
  KioskCoverPage cover(QStringLiteral("S1"), deps);
  // 1024 by 768 is regular for a kiosk: not above 1000 high and not below 600 wide.
  cover.resize(1024, 768);
  cover.show();
  EXPECT_EQ(cover.appBar()->title(), "Self-Order Kiosk");
  EXPECT_EQ(cover.metrics().size, ss::CoverSize::regular);
  // Clicks in a corner of the body, away from the start button, to show that the whole body starts
  // an order.
  QTest::mouseClick(cover.body(), Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes.back(), "/s/S1/app/kiosk");
  EXPECT_EQ(pulses, 1);
  // The button must add exactly one route and one pulse. Were the click taken by both the button
  // and the body around it, the counts would be 3.
  cover.startButton()->click();
  EXPECT_EQ(routes.size(), 2u);
  EXPECT_EQ(pulses, 2);
  // Going back calls exit and must not start an order, so the number of routes stays at 2.
  emit cover.appBar()->backRequested();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(routes.size(), 2u);
  // A tall window makes the card large.
  cover.resize(1024, 1200);
  // The class follows the resize at once, without a turn of the event loop: 1200 is above the
  // limit of 1000.
  EXPECT_EQ(cover.metrics().size, ss::CoverSize::large);
  EXPECT_EQ(cover.chipShown(), "");
}

TEST(SelfServiceScreensTest, TheBarsSwitchLanguageAndThemeAndTheTextsFollow) {
  OrderPageStage stage;
  SelfServiceCoverDeps deps;
  deps.store = &stage.store().context();
  deps.actions = stage.appBarActions();
  deps.pulse = [] {};
  KioskCoverPage cover(QStringLiteral("S1"), deps);
  cover.resize(900, 700);
  cover.show();
  ASSERT_TRUE(stage.languageAndThemeSwitch(cover.appBar()));
  // The expected title is looked up for the locale the store has after the switch, so the test
  // does not name a language.
  const QString kiosk = l10n::localizationsForCode(stage.store().context().locale()).text(QStringLiteral("self_order_kiosk"));
  // If the switched language had the same title as English, the wait below would pass without the
  // cover changing anything.
  ASSERT_NE(kiosk, "Self-Order Kiosk");
  EXPECT_TRUE(waitUntil([&] { return cover.appBar()->title() == kiosk; }));

  // This page is built after the first switch, so it opens in the language then in force. The
  // second switch must change its text from there, which is why the text is compared with before
  // and not with a fixed one.
  OrderPageEnv env = stage.env();
  env.actions = stage.appBarActions();
  KioskOrderPage page(env, QStringLiteral("S1"));
  page.resize(1280, 800);
  page.show();
  const QString before = page.itemsCountText();
  ASSERT_TRUE(stage.languageAndThemeSwitch(page.appBar()));
  EXPECT_TRUE(waitUntil([&] { return page.itemsCountText() != before; })) << before.toStdString();
}

TEST(KioskOrderPageTest, CategoriesAndGridDragWithAnyPointer) {
  OrderPageStage stage;
  QWidget frame;
  // The behaviour is installed on the frame before the page is put in it, so lists added later
  // must be picked up too.
  TouchMouseScrollBehavior::install(&frame);
  auto* layout = new QVBoxLayout(&frame);
  auto* page = new KioskOrderPage(stage.env(), QStringLiteral("S1"));
  layout->addWidget(page);
  frame.resize(1200, 800);
  frame.show();
  // The scroller is looked for on the viewport, the widget that receives the pointer in a scroll
  // area. It may be attached through the event loop, hence the wait; by then the category list
  // must have its own as well.
  EXPECT_TRUE(waitUntil([&] { return QScroller::hasScroller(page->grid()->viewport()); }));
  EXPECT_TRUE(QScroller::hasScroller(page->categoryList()->viewport()));
}

}  // namespace
}  // namespace kestrio
