/*
 * Exercises the guest menu's widgets with real clicks and direct calls: the gallery dialog, the
 * item tile, the accordion, the item editor and the quick edit list. Tiles are built from plain
 * data with counting callbacks, while the accordion, editor and list work on a menu and a draft
 * order from GuestMenuFixture. Changes to the order are coroutines, so a test either runs them to
 * their end with QCoro::waitFor or polls with waitUntil. Checks read the order's line as well as
 * the widget, because the two hold the selection separately.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/apps/kestrio_online/widgets/item_editor.h"
#include "app/apps/kestrio_online/widgets/menu_item_tile.h"
#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/apps/kestrio_online/widgets/ticket_quick_edit.h"
#include "app/router/detached_task.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Visible dialogs only: a closed one can remain a child of the window until it is deleted.
ScanAndOrderGalleryDialog* guestWidgetsOpenDialog(QWidget* window) {
  for (auto* d : window->findChildren<ScanAndOrderGalleryDialog*>()) {
    if (d->isVisible()) return d;
  }
  return nullptr;
}

// A plain function: a coroutine lambda's captures would die with the lambda.
QCoro::Task<> guestWidgetsRunGallery(QWidget* page, ScanAndOrderGalleryDialog::AddFn add,
                                     std::vector<std::string> urls, bool* done) {
  co_await showScanAndOrderGalleryDialog(page, std::move(add), std::move(urls));
  *done = true;
}

TEST(GuestGalleryDialogTest, EmptyFailingAndSuccessfulAdds) {
  QWidget page;
  page.resize(800, 900);
  page.show();
  int calls = 0;
  bool done = false;
  // With no pictures the coroutine returns without building a dialog, so done turns true while the
  // callback is never called.
  runDetached(guestWidgetsRunGallery(
      &page, [&]() -> QCoro::Task<> {
        ++calls;
        co_return;
      },
      {}, &done));
  EXPECT_TRUE(testing::waitUntil([&] { return done; }));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(guestWidgetsOpenDialog(&page), nullptr) << "an empty list opens nothing";

  // Captured by reference below, so the same open dialog can see one add fail and the next
  // succeed.
  bool fail = true;
  done = false;
  runDetached(guestWidgetsRunGallery(
      &page,
      [&]() -> QCoro::Task<> {
        ++calls;
        // The lambda is a coroutine because of its co_return, so the exception is kept in the task
        // and comes out where the dialog awaits it. Its text ends up in the snack bar.
        if (fail) throw std::runtime_error("offline");
        co_return;
      },
      std::vector<std::string>{"https://img.example/a.png", "https://img.example/b.png"}, &done));
  ASSERT_TRUE(testing::waitUntil([&] { return guestWidgetsOpenDialog(&page) != nullptr; }));
  ScanAndOrderGalleryDialog* dialog = guestWidgetsOpenDialog(&page);
  EXPECT_LE(dialog->width(), 500);
  EXPECT_LE(dialog->height(), 700);
  dialog->addButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog->snacks()->current().isEmpty(); }));
  EXPECT_EQ(dialog->snacks()->current(), "Failed to add: offline");
  EXPECT_TRUE(dialog->isVisible()) << "a failed add keeps the dialog";
  // The wait must still be running: a failed add neither closes the dialog nor completes the
  // caller.
  EXPECT_FALSE(done);
  fail = false;
  dialog->addButton()->click();
  EXPECT_TRUE(testing::waitUntil([&] { return done; })) << "a successful add closes it";
  EXPECT_EQ(calls, 2) << "the second tap called again";
}

TEST(GuestMenuTileTest, PictureSourcesAndPlaceholders) {
  // Declared before the tiles that use it, so that it outlives them.
  NetworkImageLoader loader;
  struct Case {
    std::string icon;
    std::vector<std::string> gallery;
    std::optional<std::string> image;
    std::optional<std::string> want;
  };
  // Each row drops the source that won in the row before, which gives the order: icon, then the
  // first gallery picture, then the image URL.
  const std::vector<Case> cases = {
      {"https://i/icon.png", {"https://i/g.png"}, "https://i/img.png", "https://i/icon.png"},
      {"", {"https://i/g.png"}, "https://i/img.png", "https://i/g.png"},
      {"", {}, "https://i/img.png", "https://i/img.png"},
  };
  for (const Case& c : cases) {
    MenuItemTileData d;
    d.icon = c.icon;
    d.gallery = c.gallery;
    d.imageUrl = c.image;
    ScanAndOrderMenuItemTile tile(d, nullptr, &loader);
    EXPECT_EQ(tile.pictureUrl(), c.want);
    EXPECT_EQ(tile.picture()->url().toStdString(), c.want.value_or(""));
  }
  // An icon that is not a web address is taken as a glyph to draw and not as a picture to load.
  MenuItemTileData emoji;
  emoji.icon = "🍜";
  ScanAndOrderMenuItemTile big(emoji, nullptr, &loader);
  EXPECT_EQ(big.picture()->fallback().glyph, "🍜") << "the emoji is the placeholder";
  EXPECT_GE(big.picture()->fallback().glyphSize, 30);

  MenuItemTileData broken;
  // A loopback address lets the load fail without any outside network. With no emoji given, the
  // placeholder is the restaurant glyph.
  broken.imageUrl = "http://127.0.0.1:1/none.png";
  ScanAndOrderMenuItemTile failed(broken, nullptr, &loader);
  EXPECT_TRUE(testing::waitUntil([&] { return failed.picture()->state() == NetworkImage::State::failed; }, 5000));
  EXPECT_EQ(failed.picture()->fallback().glyph, iconGlyph(QStringLiteral("restaurant")));
}

TEST(GuestMenuTileTest, CardTapsPlusMinusAndTexts) {
  int adds = 0;
  int minus = 0;
  MenuItemTileData d;
  d.name = "Udon";
  d.lan2Name = "";
  d.useLan2 = true;
  d.onAdd = [&] { ++adds; };
  d.onDecrement = [&] { ++minus; };

  ScanAndOrderMenuItemTile zero(d);
  zero.resize(400, 100);
  zero.show();
  // QTest delivers the click to the widget it is given, so this reaches the card itself whatever
  // child lies at that point.
  QTest::mouseClick(&zero, Qt::LeftButton, {}, QPoint(200, 20));
  EXPECT_EQ(adds, 1) << "a card tap adds at quantity 0";
  // A lambda called on the spot gathers the label texts, so the list can be const.
  const QStringList zeroTexts = [&] {
    QStringList out;
    for (auto* l : zero.findChildren<QLabel*>()) out << l->text();
    return out;
  }();
  EXPECT_TRUE(zeroTexts.contains("Udon")) << "empty second-language name: the name";
  EXPECT_TRUE(zeroTexts.contains("$0.00")) << "an empty price label";

  d.quantity = 2;
  ScanAndOrderMenuItemTile two(d);
  two.resize(400, 100);
  two.show();
  QTest::mouseClick(&two, Qt::LeftButton, {}, QPoint(200, 20));
  // The count is still 1 from the first tile. From quantity 1 on, the plus and minus buttons are
  // there for changes, and a stray card tap must not add.
  EXPECT_EQ(adds, 1) << "the card does nothing at quantity 2";
  two.addButton()->click();
  EXPECT_EQ(adds, 2);
  ASSERT_NE(two.minusButton(), nullptr);
  two.minusButton()->click();
  EXPECT_EQ(minus, 1);

  // A picture tap opens the gallery and does not add; without a gallery it is a card tap.
  int galleries = 0;
  MenuItemTileData pictured = d;
  // Back to 0 from the 2 set above. At 2 the card ignores taps, so an unchanged count would not
  // show that the gallery tap was held back.
  pictured.quantity = 0;
  pictured.gallery = {"https://i/g.png"};
  pictured.onOpenGallery = [&] { ++galleries; };
  ScanAndOrderMenuItemTile withGallery(pictured);
  withGallery.resize(400, 100);
  withGallery.show();
  QTest::mouseClick(withGallery.picture(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(galleries, 1);
  EXPECT_EQ(adds, 2) << "the gallery tap does not reach the card";
  // Same tile data without pictures. The callback is still set, so it is the empty list that turns
  // the picture back into a part of the card.
  pictured.gallery.clear();
  ScanAndOrderMenuItemTile noGallery(pictured);
  noGallery.resize(400, 100);
  noGallery.show();
  QTest::mouseClick(noGallery.picture(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(galleries, 1);
  EXPECT_EQ(adds, 3) << "without pictures the picture is part of the card";

  // The quantity is still 2, so the minus is drawn; without a callback it has nothing to call and
  // is disabled.
  d.onDecrement = nullptr;
  ScanAndOrderMenuItemTile noMinus(d);
  EXPECT_FALSE(noMinus.minusButton()->isEnabled()) << "no line to change: the minus is inactive";
}

TEST(GuestMenuTileTest, SubPriceRowsGetCopies) {
  MenuItemTileData d;
  d.hasMultiPrice = true;
  // One price is a number and the other a text. Both are shown as they come, as $12 and $12.50,
  // without being brought to the same decimals.
  d.subPrices = {Json{{"id", "s"}, {"size", "Small"}, {"price", 12}},
                 Json{{"id", "l"}, {"size", "Large"}, {"price", "12.50"}}};
  d.subPriceCounts = {{"l", 3}};
  std::vector<Json> removed;
  // Takes the row by value and changes it on purpose. If the tile handed out its own row, the
  // change would show up in data() below.
  d.onRemoveSubPrice = [&](Json row) {
    row["size"] = "changed";
    removed.push_back(row);
  };
  ScanAndOrderMenuItemTile tile(d);
  QStringList texts;
  for (auto* l : tile.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Small  $12"));
  EXPECT_TRUE(texts.contains("Large  $12.50"));
  EXPECT_TRUE(texts.contains("3")) << "the pill of the row with count 3";
  ASSERT_EQ(tile.rowMinusButtons().size(), 2u);
  // The list has one entry per row, with null where a row has no minus, so an index means the same
  // row here as in subPrices.
  EXPECT_EQ(tile.rowMinusButtons()[0], nullptr) << "count 0: only a plus";
  tile.rowMinusButtons()[1]->click();
  tile.rowMinusButtons()[1]->click();
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[1]["size"], "changed");
  EXPECT_EQ(tile.data().subPrices[1]["size"], "Large") << "the list's row stays as it was";

  // hasMultiPrice stays true; the row count alone brings back the plain layout with its single add
  // button.
  d.subPrices.resize(1);
  ScanAndOrderMenuItemTile single(d);
  EXPECT_FALSE(single.multiPrice()) << "one row is the plain layout";
  EXPECT_NE(single.addButton(), nullptr);
}

// Holds a menu with a draft order and turns the accordion's callbacks into short records:
// "c-noodle/ramen" for a plain add, "soup@s" for an add with a size, and a line id with a step for
// a change.
class GuestAccordionTest : public ::testing::Test {
 protected:
  // Reads the draft at the time of the call, so lines have to be added before it or passed in
  // later through update().
  AccordionMenuView::Fields fields() {
    AccordionMenuView::Fields f;
    f.menu = g.context->menu();
    f.draftOrder = g.draft();
    f.onAddItem = [this](std::string item, std::string, std::string cat) { adds.push_back(cat + "/" + item); };
    f.onAddItemWithSubPrice = [this](std::string item, std::string, std::string, Json row) {
      subAdds.push_back(item + "@" + row.value("id", ""));
    };
    f.onChangeQty = [this](std::string line, int step) { changes.push_back({line, step}); };
    return f;
  }
  // Gives -1 for an unknown id, so only ids of the fixture's menu may be used to index with the
  // result.
  int categoryIndex(const AccordionMenuView& v, const std::string& id) {
    for (std::size_t i = 0; i < v.categories().size(); ++i) {
      if (v.categories()[i].id == id) return static_cast<int>(i);
    }
    return -1;
  }
  testing::GuestMenuFixture g;
  std::vector<std::string> adds;
  std::vector<std::string> subAdds;
  std::vector<std::pair<std::string, int>> changes;
};

TEST_F(GuestAccordionTest, OneCategoryOpensAtATime) {
  AccordionMenuView view(fields());
  ASSERT_EQ(view.categories().size(), 3u);
  // One item takes the singular. A category with a description has it appended after the count, as
  // the next line shows.
  EXPECT_EQ(view.headerSubtitle(categoryIndex(view, "c-drink")), "1 item");
  EXPECT_EQ(view.headerSubtitle(0), "3 items · Hot bowls, made to order");
  view.tapCategory("c-noodle");
  EXPECT_EQ(view.items().size(), 3u);
  // Opening a second category closes the first, so items() now holds the one drink and not the
  // three noodle dishes.
  view.tapCategory("c-drink");
  EXPECT_EQ(view.expandedCategoryId(), "c-drink");
  EXPECT_EQ(view.items().size(), 1u);
  // Tapping the open category closes it, while the three category headers stay in rows().
  view.tapCategory("c-drink");
  EXPECT_FALSE(view.expandedCategoryId());
  EXPECT_TRUE(view.items().empty()) << "closing empties the items";
  EXPECT_EQ(view.rows().size(), 3u);
  view.tapCategory("c-empty");
  ASSERT_NE(view.emptyText(), nullptr);
  EXPECT_EQ(view.emptyText()->text(), "No items in this category");
}

TEST_F(GuestAccordionTest, CountsBadgesAndMinusLines) {
  // Added before the view is built. 120 pieces on one line show that the badge counts quantity,
  // not lines, and stops at 99+.
  g.add("c-noodle", "udon", 120);
  AccordionMenuView view(fields());
  EXPECT_EQ(view.headerBadge(0), "99+");
  EXPECT_EQ(view.headerBadge(1), "");

  // A second order, so that the 120 pieces above do not mix into the counts below.
  testing::GuestMenuFixture h;
  // A quick-eligible item whose only line carries a modifier: a count but no minus.
  const std::string line = h.add("c-noodle", "udon", 1);
  h.editLine(line, [](Json& l) {
    l["has_mods"] = true;
    l["subs"] = Json::array({Json{{"id", "m-egg"}, {"count", "1"}}});
  });
  // Keeps the recording callbacks of fields() and replaces the menu and draft with those of the
  // second order. The draft is read after the line was edited.
  AccordionMenuView::Fields f = fields();
  f.menu = h.context->menu();
  f.draftOrder = h.draft();
  AccordionMenuView other(f);
  other.tapCategory("c-noodle");
  ASSERT_EQ(other.tiles().size(), 3u);
  const ScanAndOrderMenuItemTile* udon = other.tiles()[1];
  EXPECT_EQ(udon->data().quantity, 1);
  EXPECT_FALSE(udon->minusButton()->isEnabled());

  // A line that is not quick eligible: the item's last line takes the minus.
  const std::string ramen = h.add("c-noodle", "ramen", 1);
  // The draft is read again because a line was added since; update() brings it to the view, which
  // already has the category open.
  f.draftOrder = h.draft();
  other.update(f);
  other.tiles()[0]->minusButton()->click();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(ramen, -1));
}

TEST_F(GuestAccordionTest, SubPricesServiceReloadAndGallery) {
  // Adds a soup and sets it to the large size before the view exists. waitFor runs the event loop
  // until the session has stored the change, so the draft read below contains it.
  const std::string large = [&] {
    const std::string id = g.add("c-noodle", "soup");
    QCoro::waitFor(g.session->setDetailSubPrice(id, -1, g.orderId(),
                                                Json{{"id", "l"}, {"size", "Large"}, {"price", "10.50"}}));
    return id;
  }();
  AccordionMenuView view(fields());
  view.tapCategory("c-noodle");
  const ScanAndOrderMenuItemTile* soup = view.tiles()[2];
  ASSERT_TRUE(soup->multiPrice());
  EXPECT_EQ(soup->data().subPriceCounts.at("l"), 1);
  // Row 1 is the large size and row 0 the small one. The minus finds the large line by its size,
  // and the plus on row 0 asks for a small soup that the order does not have yet.
  soup->rowMinusButtons()[1]->click();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, large);
  soup->rowAddButtons()[0]->click();
  EXPECT_EQ(subAdds, std::vector<std::string>{"soup@s"});

  view.tapCategory("c-drink");
  EXPECT_EQ(view.items()[0]["price_label"], "$3");
  // Only the service type differs, and the drink goes from $3 to $4 without the category being
  // tapped again.
  AccordionMenuView::Fields f = fields();
  f.serviceType = "dinein";
  view.update(f);
  EXPECT_EQ(view.items()[0]["price_label"], "$4") << "a new service reloads the open category";
  EXPECT_EQ(view.expandedCategoryId(), "c-drink");

  view.tapCategory("c-noodle");
  std::vector<std::string> pictures;
  // Stands in for the dialog: it notes the URLs and calls the add callback at once, as a guest's
  // tap on the button would.
  view.openGallery = [&](std::vector<std::string> urls, std::function<void()> add) {
    pictures = urls;
    add();
  };
  // tiles() hands out const pointers. The cast allows a direct call of the callback that a picture
  // tap would run.
  const_cast<ScanAndOrderMenuItemTile*>(view.tiles()[0])->data().onOpenGallery();
  EXPECT_EQ(pictures.size(), 2u);
  EXPECT_EQ(adds, std::vector<std::string>{"c-noodle/ramen"}) << "the gallery adds without a sub-price";
  EXPECT_TRUE(subAdds.size() == 1u);
}

// Keeps one editor on one order. Its callbacks only count, so a test can tell a finished edit from
// a cancelled one.
class GuestItemEditorTest : public ::testing::Test {
 protected:
  // Each call replaces the editor and destroys the one before, so a reference from an earlier call
  // must not be used after the next.
  ScanAndOrderItemEditor& open(const std::string& line) {
    editor = std::make_unique<ScanAndOrderItemEditor>(
        *g.session, *g.context, g.orderId(), line, [this] { ++done; }, [this] { ++cancelled; });
    editor->resize(400, 600);
    editor->show();
    return *editor;
  }
  // Waits for the toggle to finish, so the order's line is up to date when the test reads it.
  void tap(const std::string& group, const std::string& mod) {
    QCoro::waitFor(editor->toggleModifier(group, mod));
  }
  // Reads the selection back from the order's line and not from the editor, to show that a tap was
  // really stored.
  std::map<std::string, int> onLine(const std::string& line) {
    return guest_menu::loadCurrentSelections(g.line(line));
  }
  testing::GuestMenuFixture g;
  // Declared after the order fixture, whose session and context it is built on, so it is destroyed
  // first.
  std::unique_ptr<ScanAndOrderItemEditor> editor;
  int done = 0;
  int cancelled = 0;
};

TEST_F(GuestItemEditorTest, GroupsChipsAndRequirements) {
  const std::string line = g.add("c-noodle", "ramen");
  ScanAndOrderItemEditor& e = open(line);
  EXPECT_EQ(e.title(), "Ramen");
  std::vector<std::string> shown;
  for (const auto& group : e.groups()) shown.push_back(group.id);
  EXPECT_EQ(shown, (std::vector<std::string>{"grp-broth", "grp-top", "grp-side", "grp-sauce"}))
      << "empty and hidden groups are not shown";
  // A minimum that is not a number becomes -1, which asks for no selection.
  EXPECT_EQ(e.groups()[3].min, -1) << "min abc";
  EXPECT_EQ(e.chip("grp-broth", "m-miso")->text(), "Miso");
  // A negative price shows its own minus sign, where a positive one gets a plus before the dollar
  // sign.
  EXPECT_EQ(e.chip("grp-broth", "m-shoyu")->text(), "Shoyu $-1.00");
  EXPECT_EQ(e.chip("grp-top", "m-egg")->text(), "Egg +$2.00");

  // "Side" needs one choice and has none, so the editor names the group and does not call done.
  e.ok();
  EXPECT_EQ(e.snacks()->current(), "Please select 1 option from \"Side\"") << "the first failing group";
  EXPECT_EQ(done, 0);
  tap("grp-side", "m-rice");
  e.ok();
  EXPECT_EQ(done, 1) << "hidden and empty groups are not checked";
  e.cancelButton()->click();
  EXPECT_EQ(cancelled, 1);
  // Toggles reach the order at once, so by the time Cancel is tapped the rice is already on the
  // line.
  EXPECT_EQ(onLine(line).count("m-rice"), 1u) << "Cancel undoes nothing";
}

TEST_F(GuestItemEditorTest, LimitsSwapsAndChooseOne) {
  const std::string line = g.add("c-noodle", "ramen");
  ScanAndOrderItemEditor& e = open(line);
  tap("grp-top", "m-egg");
  tap("grp-top", "m-pork");
  // The third topping passes the group's maximum of 2: it is refused with a message, and the two
  // earlier ones stay.
  tap("grp-top", "m-corn");
  EXPECT_EQ(e.snacks()->current(), "Maximum 2 selections allowed for Toppings");
  EXPECT_EQ(onLine(line), (std::map<std::string, int>{{"m-egg", 1}, {"m-pork", 1}})) << "nothing changed";
  // Nori becomes the third topping in a group of 2, because a modifier with a maximum of its own
  // is measured against that one.
  tap("grp-top", "m-nori");
  EXPECT_EQ(onLine(line).count("m-nori"), 1u) << "its own maximum skips the group's";

  tap("grp-broth", "m-miso");
  // In a group with a maximum of 1 a second tap replaces the first choice, where the toppings
  // group refuses.
  tap("grp-broth", "m-shoyu");
  EXPECT_EQ(onLine(line).count("m-miso"), 0u) << "max 1 swaps on the line";
  EXPECT_EQ(onLine(line).count("m-shoyu"), 1u);
  // The editor's own map has to follow the line; otherwise a chip would still look chosen.
  EXPECT_EQ(e.selections().count("m-miso"), 0u);

  tap("grp-side", "m-rice");
  tap("grp-side", "m-kimchi");
  EXPECT_EQ(onLine(line).count("m-rice"), 0u) << "choose one with max 3 holds one modifier on the line";
  EXPECT_EQ(onLine(line).count("m-kimchi"), 1u);
  EXPECT_EQ(e.selections().count("m-rice"), 0u);
  EXPECT_EQ(e.chip("grp-side", "m-kimchi")->isChecked(), true);

  tap("grp-side", "m-kimchi");
  EXPECT_EQ(onLine(line).count("m-kimchi"), 0u) << "a second tap takes it off";
}

// A modifier with a maximum of its own is added past the group's count, so a choose-one
// group must still take its earlier choice off the line first, whatever its maximum.
TEST(GuestItemEditorChooseOne, AModifiersOwnMaximumStillLeavesOneChoiceOnTheLine) {
  // Runs with both maxima because a limit of 1 could bring about the swap by itself; with 3, only
  // the choose-one rule can.
  for (const int groupMax : {1, 3}) {
    // The menu is changed before the order fixture is built from it, and each round starts from a
    // fresh copy.
    Json menu = testing::guestMenuFixtureMenu();
    menu["modifier"]["grp-side"]["max"] = groupMax;
    menu["modifier"]["m-kimchi"]["max"] = 2;
    testing::GuestMenuFixture g(menu);
    const std::string line = g.add("c-noodle", "ramen");
    ScanAndOrderItemEditor e(*g.session, *g.context, g.orderId(), line, [] {}, [] {});
    e.resize(400, 600);
    e.show();
    QCoro::waitFor(e.toggleModifier("grp-side", "m-rice"));
    QCoro::waitFor(e.toggleModifier("grp-side", "m-kimchi"));
    const auto held = guest_menu::loadCurrentSelections(g.line(line));
    EXPECT_EQ(held.count("m-rice"), 0u) << "group max " << groupMax;
    EXPECT_EQ(held.count("m-kimchi"), 1u) << "group max " << groupMax;
    EXPECT_EQ(e.selections().count("m-rice"), 0u) << "group max " << groupMax;
  }
}

TEST_F(GuestItemEditorTest, SelectionsPicturesAndSizes) {
  const std::string line = g.add("c-noodle", "ramen");
  g.editLine(line, [](Json& l) {
    // A count of "0" or "-3" is raised to 1. Corn appears twice, once with its id under node and a
    // count of 2, once without a count, which is taken as 1, so it adds up to 3.
    l["subs"] = Json::array({Json{{"id", "m-egg"}, {"count", "0"}}, Json{{"id", "m-pork"}, {"count", "-3"}},
                             Json{{"node", {{"id", "m-corn"}}}, {"count", 2}}, Json{{"id", "m-corn"}}});
    // A JSON array of two texts, neither of them a web address. The line's gallery is not empty,
    // so image_url is not used in its place.
    l["gallery"] = Json{"ramen.png", "not a web address"};
    l["image_url"] = "https://img.example/ramen.png";
    l["name"] = "";
  });
  ScanAndOrderItemEditor& e = open(line);
  EXPECT_EQ(e.selections(), (std::map<std::string, int>{{"m-egg", 1}, {"m-pork", 1}, {"m-corn", 3}}));
  EXPECT_EQ(e.chip("grp-top", "m-corn")->text(), "✓ Corn +$1.00 (3)");
  EXPECT_TRUE(e.pictureUrls().isEmpty()) << "the gallery decides";
  // The line's name was emptied above, so the title falls back to a general word.
  EXPECT_EQ(e.title(), "Customize");

  const std::string soup = g.add("c-noodle", "soup");
  // Only a real boolean true turns the sizes on, so the same line is opened once with the text and
  // once with the boolean.
  g.editLine(soup, [](Json& l) { l["has_sub_prices"] = "true"; });
  EXPECT_EQ(open(soup).sizeChip("s"), nullptr) << "the text true shows no sizes";
  g.editLine(soup, [](Json& l) { l["has_sub_prices"] = true; });
  ScanAndOrderItemEditor& withSizes = open(soup);
  ASSERT_NE(withSizes.sizeChip("l"), nullptr);
  EXPECT_TRUE(withSizes.sizeChip("s")->isChecked());
  // Takes the second row, the large size. The choice is written to the line, where the name gains
  // the size in brackets.
  QCoro::waitFor(withSizes.selectSubPrice(g.line(soup)["sub_prices"][1]));
  EXPECT_EQ(g.line(soup)["name"], "Miso Soup (Large)");
  EXPECT_EQ(withSizes.selectedSubPriceId(), "l");
  EXPECT_TRUE(withSizes.sizeChip("l")->isChecked());

  // Cuts the list to its first size while the flag stays true: with a single size there is nothing
  // to choose.
  g.editLine(soup, [](Json& l) { l["sub_prices"] = Json::array({l["sub_prices"][0]}); });
  EXPECT_EQ(open(soup).sizeChip("s"), nullptr) << "a single size shows no section";
}

// Ends when the editor dialog closes and reports it through done. The page, the order fixture and
// the flag are used through pointers and have to outlive the wait.
QCoro::Task<> guestWidgetsRunEditor(QWidget* page, testing::GuestMenuFixture* g, std::string line, bool* done) {
  co_await openScanAndOrderItemEditor(page, *g->session, *g->context, g->orderId(), std::move(line));
  *done = true;
}

TEST_F(GuestItemEditorTest, TheDialogClosesOnOkOnlyWhenTheGroupsHold) {
  QWidget page;
  page.resize(900, 900);
  page.show();
  bool closed = false;
  runDetached(guestWidgetsRunEditor(&page, &g, g.add("c-noodle", "ramen"), &closed));
  ScanAndOrderItemEditorDialog* dialog = nullptr;
  // The dialog opens on a later turn of the loop, so it is looked up anew on each poll and may be
  // null until then.
  ASSERT_TRUE(testing::waitUntil([&] {
    dialog = page.findChild<ScanAndOrderItemEditorDialog*>();
    return dialog && dialog->isVisible();
  }));
  EXPECT_EQ(dialog->size(), QSize(400, 600));
  // The first OK fails on the required side group, so the coroutine must still be waiting. After
  // the rice is chosen, the same button ends it.
  dialog->editor->okButton()->click();
  EXPECT_FALSE(closed) << "the choose-one group is empty";
  QCoro::waitFor(dialog->editor->toggleModifier("grp-side", "m-rice"));
  dialog->editor->okButton()->click();
  EXPECT_TRUE(testing::waitUntil([&] { return closed; }));
}

TEST(GuestQuickEditTest, NewAndSentCards) {
  testing::GuestMenuFixture g;
  const std::string udon = g.add("c-noodle", "udon", 3);
  const std::string soup = g.add("c-noodle", "soup");
  const std::string tea = g.add("c-drink", "tea", 2);
  g.editLine(udon, [](Json& l) {
    // With a subtotal of 0 the card works out the price itself from the unit price and the count,
    // 3 * 4.50 = 13.50. The modifier's 1.50 is not part of it.
    l["sub_total"] = 0;
    l["unit_price"] = "4.50";
    l["subs"] = Json::array({Json{{"id", "m-pork"}, {"count", 2}, {"node", {{"name", "Bacon"}, {"price", 1.5}}}}});
  });
  g.editLine(tea, [](Json& l) {
    // Marks the line as sent to the kitchen, which moves it to the second heading and leaves its
    // card read-only.
    l["submitted"] = true;
    l["has_sub_prices"] = true;
    l["sub_prices"] = Json::array({Json{{"id", "a"}, {"size", "Hot"}}, Json{{"id", "b"}, {"size", "Iced"}}});
    l["sub_price_id"] = "a";
  });
  // Writes two lines straight into the order: one of kind NOTE, which gets no card, and one
  // without a kind, which is treated as an item.
  QCoro::waitFor(g.session->editOrder(
      g.orderId(),
      [](Json& o) {
        o["data"]["details"].push_back(Json{{"id", "n1"}, {"kind", "NOTE"}, {"name", "no onions"}});
        o["data"]["details"].push_back(Json{{"id", "k1"}, {"name", "Kindless"}, {"count", "1"}});
      },
      -1));
  std::vector<std::pair<std::string, int>> changes;
  std::vector<std::string> edits;
  ScanAndOrderTicketQuickEdit list(
      *g.session, *g.context, g.orderId(), [&](std::string l, int c) { changes.push_back({l, c}); },
      [&](std::string l) { edits.push_back(l); });
  // The numbers count lines, not pieces: udon, soup and the line without a kind make 3 although
  // the udon alone has a quantity of 3. The note is left out.
  EXPECT_EQ(list.headings(), (QStringList{"New Items (3)", "Sent to Kitchen (1)"}));
  EXPECT_EQ(list.card("n1"), nullptr);
  ASSERT_NE(list.card("k1"), nullptr) << "a line without a kind stays";

  const auto* sent = list.card(tea);
  EXPECT_EQ(sent->qty->text(), "Qty: 2");
  EXPECT_EQ(sent->minus, nullptr);
  EXPECT_EQ(sent->plus, nullptr);
  EXPECT_FALSE(sent->sizes.at("b")->isEnabled()) << "a sent line's size cannot be chosen";

  const auto* card = list.card(udon);
  EXPECT_EQ(card->price->text(), "$13.50");
  ASSERT_EQ(card->mods.size(), 1u);
  // The name and price come from the node stored on the line, and the price is for one piece and
  // not multiplied by the count of 2.
  EXPECT_EQ(card->mods[0]->text(), "(2) Bacon +$1.50");
  // The card reports the line and a step of +1 to the callback, which here only records it.
  card->plus->click();
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{udon, 1}}));

  // A size goes to the session and not to a callback. The change is stored by a coroutine, hence
  // the waits for the line and then for the chip.
  list.card(soup)->sizes.at("l")->click();
  EXPECT_TRUE(testing::waitUntil([&] { return g.line(soup)["name"] == "Miso Soup (Large)"; }));
  EXPECT_EQ(g.line(soup)["unit_price"], "10.50");
  // The card is fetched again on each poll and checked for null, because a redraw can replace it;
  // a pointer taken before the tap must not be used here.
  EXPECT_TRUE(testing::waitUntil([&] { return list.card(soup) && list.card(soup)->sizes.at("l")->isChecked(); }))
      << "the list redraws from the session";
}

}  // namespace
}  // namespace kestrio
