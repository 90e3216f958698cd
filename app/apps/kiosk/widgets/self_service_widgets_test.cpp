/*
 * Builds the menu tile, quick-edit list, cart pane, ticket summary and image gallery as real Qt
 * widgets and reads them back through accessors and object names. Tile and gallery tests need only
 * plain data. The quick-edit and cart tests share a stage that holds one draft in an order
 * session: lines are written to the session first, then a widget is built on it or told to
 * rebuild. Callbacks capture local counters and lists by reference, so these are declared before
 * the widgets that call them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_image_gallery.h"
#include "app/apps/kiosk/widgets/self_service_quick_edit.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/utils/money.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::OrderPageStage;
using testing::waitUntil;
namespace ss = self_service;

const ss::SelfServiceVariant& kioskVariant() { return ss::variantFor(ss::SelfServiceApp::kiosk); }
const ss::SelfServiceVariant& tableVariant() { return ss::variantFor(ss::SelfServiceApp::tableside); }

// The record's gallery has seven entries, but "x" is no web address, so the tile counts six. The
// bars stop at 3 while the count still shows 6.
TEST(SelfServiceTileTest, PictureMarkerPriceAndControls) {
  const Json record = Json::parse(R"({"id": "i1", "name": "Pizza", "description": "", "price_label": "",
      "image_url": "https://g/1.png", "gallery": ["https://g/1.png", "https://g/2.png", "x", "https://g/3.png",
      "https://g/4.png", "https://g/5.png", "https://g/6.png"], "icon": "https://i/icon.png", "has_multi_price": true,
      "sub_prices": [{"id": "a"}]})");
  SelfServiceTileData data = SelfServiceTileData::fromRecord(record, 0);
  int quick = 0, detail = 0;
  data.onQuickAdd = [&] { ++quick; };
  data.onOpenDetail = [&] { ++detail; };
  SelfServiceMenuItemTile tile(data, kioskVariant());
  EXPECT_EQ(tile.pictureSource(), "https://i/icon.png") << "the icon's address beats the gallery";
  EXPECT_EQ(tile.galleryBars(), 3);
  EXPECT_EQ(tile.galleryCount(), "6");
  // With an empty price_label and no other tile price in the record, the price falls back to zero
  // money instead of an empty label.
  EXPECT_EQ(tile.priceShown(), "$0.00");
  EXPECT_EQ(tile.badgeText(), "");
  // At quantity 0 the tile has only the single "+"; the stepper's buttons are not built, so their
  // accessors return null.
  ASSERT_NE(tile.addButton(), nullptr);
  EXPECT_EQ(tile.minusButton(), nullptr);
  // has_multi_price is true here, yet sub_prices holds a single entry. With nothing to choose
  // from, the click must take the quick path and not open the detail.
  tile.addButton()->click();
  EXPECT_EQ(quick, 1) << "one price option: quick add";
  EXPECT_EQ(detail, 0);

  // One picture gives neither bars nor a count, two give one bar and "2", and six stay at three
  // bars with "6". These tiles have no icon or pictureUrl, so the first gallery entry becomes the
  // picture.
  struct Row {
    std::size_t entries;
    int bars;
    QString count;
  };
  for (const Row& r : std::initializer_list<Row>{{1, 0, ""}, {2, 1, "2"}, {6, 3, "6"}}) {
    SelfServiceTileData d;
    for (std::size_t i = 0; i < r.entries; ++i) d.galleryUrls.push_back("https://g/" + std::to_string(i));
    SelfServiceMenuItemTile t(d, kioskVariant());
    EXPECT_EQ(t.galleryBars(), r.bars) << r.entries;
    EXPECT_EQ(t.galleryCount(), r.count) << r.entries;
    EXPECT_EQ(t.pictureSource(), "https://g/0");
  }

  // Several prices: "+" opens the detail; 120 in the cart: "99+" and the stepper's 120.
  SelfServiceTileData multi = data;
  // The copy keeps the callbacks of data, so both counters carry on from the earlier click: detail
  // goes from 0 to 1 and quick has to stay at 1.
  multi.multiPrice = true;
  multi.priceOptions = Json::array({{{"id", "a"}}, {{"id", "b"}}});
  multi.quantityInCart = 120;
  SelfServiceMenuItemTile many(multi, tableVariant());
  EXPECT_EQ(many.badgeText(), "99+");
  EXPECT_EQ(many.stepperCount(), "120");
  ASSERT_NE(many.minusButton(), nullptr);
  // onRemoveOne was never set on data. The minus is still built, because the stepper is shown, but
  // it is disabled.
  EXPECT_FALSE(many.minusButton()->isEnabled()) << "no line found: no minus";
  many.plusButton()->click();
  EXPECT_EQ(detail, 1);
  EXPECT_EQ(quick, 1);

  // Units already sent stand as "× n" beside the stepper of the rest; all sent: only "+".
  struct SentRow {
    // inCart is the whole count, sent units included. With 3 in the cart and 2 sent, the badge
    // says 3 and the stepper 1; with 2 and 2 nothing is left to step, so the "+" returns without a
    // stepper.
    int inCart, sent;
    QString sentText, stepper;
    bool hasAdd;
  };
  for (const SentRow& r : std::initializer_list<SentRow>{{3, 2, "× 2", "1", false}, {2, 2, "× 2", "", true},
                                                         {2, 0, "", "2", false}}) {
    SelfServiceTileData d = data;
    d.quantityInCart = r.inCart;
    d.sentQuantity = r.sent;
    SelfServiceMenuItemTile t(d, tableVariant());
    EXPECT_EQ(t.sentCount(), r.sentText) << r.inCart << "/" << r.sent;
    EXPECT_EQ(t.stepperCount(), r.stepper) << r.inCart << "/" << r.sent;
    EXPECT_EQ(t.addButton() != nullptr, r.hasAdd) << r.inCart << "/" << r.sent;
    EXPECT_EQ(t.minusButton() != nullptr, !r.hasAdd) << r.inCart << "/" << r.sent;
    EXPECT_EQ(t.badgeText(), QString::number(r.inCart));
  }

  // An emoji icon without pictures: the placeholder shows it.
  SelfServiceTileData emoji;
  // With neither an address nor a gallery there is nothing to load, so the picture is already in
  // the failed state and no wait is needed before reading the fallback.
  emoji.iconText = QStringLiteral("🍔");
  SelfServiceMenuItemTile plain(emoji, kioskVariant());
  EXPECT_EQ(plain.picture()->state(), NetworkImage::State::failed);
  EXPECT_EQ(plain.picture()->fallback().glyph, QStringLiteral("🍔"));
  EXPECT_EQ(plain.picture()->fallback().glyphSize, 56);
}

// A draft in a real order session.
struct SelfServiceWidgetsStage {
  SelfServiceWidgetsStage() {
    id = stage.newOrder("pickup");
    window.resize(900, 800);
    window.show();
  }
  // Replaces the whole details array, so each call starts from a fresh list of lines. The lambda
  // may hold details by reference because waitFor blocks until the edit has finished.
  void lines(Json details) {
    QCoro::waitFor(stage.orders().editOrder(id, [&](Json& o) { o["data"]["details"] = details; }));
  }
  QString text(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString("<none>");
  }
  OrderPageStage stage;
  std::string id;
  // Tests create their widgets on the stack with this window as parent. They must be declared
  // after the stage so that they are destroyed first; otherwise the window would delete objects it
  // does not own on the heap.
  QWidget window;
};

TEST(SelfServiceQuickEditTest, SentAndPendingLines) {
  SelfServiceWidgetsStage s;
  s.lines(Json::parse(R"([
    {"id": "sent", "item_id": "i1", "name": "Steak", "status": "placed", "count": 2, "unit_price": "20.00",
     "sub_prices": [{"id": "L", "size": "Large", "price": 1}, {"id": "M", "size": "Medium", "price": 2}], "sub_price_id": "L"},
    {"id": "open", "item_id": "i2", "name": "Fries", "count": 3, "sub_total": "0.00", "unit_price": 4.5,
     "has_mods": true, "mod_groups": ["g"], "base_name": "Fries",
     "sub_prices": [{"id": "S", "size": "Small", "price": 4.5}, {"id": "B", "size": "Big", "price": 6}], "sub_price_id": "S",
     "subs": [{"name": "Extra cheese", "count": 3, "price_v": "0.5"}, {}]},
    {"id": "note", "kind": "NOTE", "name": "no onions"}
  ])"));
  std::vector<std::pair<std::string, int>> changes;
  std::vector<std::string> edits;
  SelfServiceQuickEdit edit(&s.stage.orders(), &s.stage.store().context(), s.id,
                            [&](std::string id, int d) { changes.push_back({id, d}); },
                            [&](std::string id) { edits.push_back(id); }, kioskVariant(), &s.window);
  // A line of kind NOTE gets no card.
  EXPECT_EQ(edit.lineCard("note"), nullptr);
  QWidget* sent = edit.lineCard("sent");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(s.text(sent, "lineQty"), "x2");
  EXPECT_NE(s.text(sent, "lineSent"), "<none>");
  EXPECT_EQ(sent->findChildren<QPushButton*>().size(), 0) << "a sent line has no controls, no size choice";
  QWidget* open = edit.lineCard("open");
  ASSERT_NE(open, nullptr);
  // sub_total is "0.00", so the amount comes from the unit price: 3 × 4.50 = 13.50. The modifier's
  // 0.50 is not part of it.
  EXPECT_EQ(s.text(open, "lineAmount"), "$13.50");
  EXPECT_EQ(s.text(open, "lineQty"), "3");
  QStringList chips;
  for (auto* l : open->findChild<QWidget*>("modifierChips")->findChildren<QLabel*>()) chips << l->text();
  // The chip puts the modifier's count in front and accepts its price as a string. The empty
  // object still gets a chip, with a generic name and neither count nor price.
  EXPECT_EQ(chips, (QStringList{"(3) Extra cheese +$0.50", "Modifier"}));
  open->findChild<QPushButton*>("lineMinus")->click();
  open->findChild<QPushButton*>("linePlus")->click();
  open->findChild<QPushButton*>("lineEdit")->click();
  // The stepper reports the line's id and a step of -1 or 1, not a new count.
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, int>>{{"open", -1}, {"open", 1}}));
  EXPECT_EQ(edits, std::vector<std::string>{"open"});
  // The size choice goes to the order session itself.
  QPushButton* big = nullptr;
  // The size chips share one object name, so the right one is found by its text: base name, size,
  // and a price without trailing zeros.
  for (auto* b : open->findChildren<QPushButton*>("subPriceChip"))
    if (b->text() == "Fries (Big) $6") big = b;
  ASSERT_NE(big, nullptr);
  big->click();
  ASSERT_TRUE(waitUntil([&] {
    return s.stage.orders().snapshot(s.id)->at("data").at("details").at(1).value("sub_price_id", "") == "B";
  }));
  // The card is looked up anew on every poll instead of reusing open, so the wait also holds when
  // the card is replaced after the edit.
  ASSERT_TRUE(waitUntil([&] { return edit.lineCard("open") && s.text(edit.lineCard("open"), "lineName") == "Fries (Big)"; }));
}

TEST(SelfServiceCartTest, CountsButtonsAndClear) {
  SelfServiceWidgetsStage s;
  Json details = Json::parse(R"([{"id": "n", "kind": "NOTE"}])");
  s.lines(details);
  // Balance and grand total differ on purpose, so that the amount on the pay button shows which of
  // them was used.
  QCoro::waitFor(s.stage.orders().editOrder(s.id, [](Json& o) {
    o["data"]["order"]["balance"] = "0.00";
    o["data"]["order"]["grand_total"] = "25.00";
  }));
  int cleared = 0, pays = 0, places = 0;
  SelfServiceCartInputs in;
  in.orderId = s.id;
  in.onClearTicket = [&]() -> QCoro::Task<> {
    ++cleared;
    co_return;
  };
  in.onPay = [&] { ++pays; };
  in.onPlaceOrder = [&] { ++places; };
  // A note-only draft: the empty state, no kiosk pay button.
  SelfServiceCartPane kiosk(&s.stage.orders(), &s.stage.store().context(), in, kioskVariant(), &s.window);
  EXPECT_EQ(kiosk.body()->objectName(), "cartEmpty");
  EXPECT_EQ(kiosk.summary()->actionButton(), nullptr);
  EXPECT_EQ(kiosk.pillText(), "");
  EXPECT_NE(kiosk.closeButton(), nullptr);
  // Tableside: pay with creditPay, else a disabled "Place Order".
  in.creditPay = true;
  SelfServiceCartPane paying(&s.stage.orders(), &s.stage.store().context(), in, tableVariant(), &s.window);
  ASSERT_NE(paying.summary()->actionButton(), nullptr);
  EXPECT_TRUE(paying.summary()->actionButton()->text().endsWith("Pay $0.00")) << "balance wins over grand_total";
  EXPECT_EQ(paying.closeButton(), nullptr);
  in.creditPay = false;
  SelfServiceCartPane placing(&s.stage.orders(), &s.stage.store().context(), in, tableVariant(), &s.window);
  EXPECT_TRUE(placing.summary()->actionButton()->text().endsWith("Place Order"));
  EXPECT_FALSE(placing.summary()->actionButton()->isEnabled());

  // 150 items, some pending: the pill has no cap, the kiosk pays.
  s.lines(Json::parse(R"([{"id": "a", "count": 149}, {"id": "b", "status": "PLACED"}])"));
  kiosk.rebuild();
  // Line "a" counts 149 and line "b", which has no count, counts as 1. Sent lines are included in
  // the pill.
  EXPECT_EQ(kiosk.pillText(), "150");
  EXPECT_EQ(kiosk.summary()->rowValue("total"), "$0.00");
  ASSERT_NE(kiosk.summary()->actionButton(), nullptr);
  EXPECT_TRUE(kiosk.summary()->actionButton()->text().endsWith("Pay $0.00"));
  kiosk.summary()->actionButton()->click();
  EXPECT_EQ(pays, 1);
  // Cancel, then Clear.
  ASSERT_NE(kiosk.clearButton(), nullptr);
  // The flow is started first and awaited only after the click, since it cannot end before the
  // dialog is answered. The dialog's button is searched among all widgets of the application, and
  // the visibility check skips one left over from the previous round.
  for (const char* answer : {"clearCancel", "clearConfirm"}) {
    auto flow = kiosk.clearFlow();
    QPushButton* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (auto* w : QApplication::allWidgets())
        if (w->objectName() == answer && w->isVisible()) button = qobject_cast<QPushButton*>(w);
      return button != nullptr;
    }));
    button->click();
    QCoro::waitFor(std::move(flow));
  }
  EXPECT_EQ(cleared, 1) << "Cancel runs nothing";
  // Everything sent: no clear control.
  s.lines(Json::parse(R"([{"id": "b", "status": "PLACED"}])"));
  kiosk.rebuild();
  EXPECT_EQ(kiosk.clearButton(), nullptr);
  // A running creation without a draft shows the progress; with a draft, not.
  SelfServiceCartInputs fresh;
  // No orderId is set yet. The body shows the busy widget and the summary collapses to height 0.
  fresh.creatingDraft = true;
  SelfServiceCartPane creating(&s.stage.orders(), &s.stage.store().context(), fresh, kioskVariant(), &s.window);
  EXPECT_NE(creating.body()->findChild<QWidget*>("cartBusy"), nullptr);
  EXPECT_EQ(creating.summary()->height(), 0);
  fresh.orderId = s.id;
  SelfServiceCartPane created(&s.stage.orders(), &s.stage.store().context(), fresh, kioskVariant(), &s.window);
  EXPECT_EQ(created.body()->findChild<QWidget*>("cartBusy"), nullptr);
}

TEST(SelfServiceCartTest, SummaryRows) {
  SelfServiceWidgetsStage s;
  s.lines(Json::parse(R"([{"id": "a"}])"));
  QCoro::waitFor(s.stage.orders().editOrder(s.id, [](Json& o) {
    // Neither a negative discount nor a zero tip produces a row, so both values read back empty.
    o["data"]["order"]["disc"] = {{"total", "-1.00"}};
    o["data"]["order"]["grat"] = {{"total", "0.00"}};
  }));
  SelfServiceCartInputs in;
  in.orderId = s.id;
  SelfServiceTicketSummary summary(&s.stage.orders(), in, kioskVariant(), &s.window);
  EXPECT_EQ(summary.rowValue("discount"), "");
  EXPECT_EQ(summary.rowValue("tip"), "");
  EXPECT_TRUE(summary.rowValue("tax_label").startsWith("$"));
  // The expected total is computed with summaryValues from the same snapshot, so this checks that
  // the row agrees with the rules, not a fixed amount.
  EXPECT_EQ(summary.rowValue("total"), QString::fromStdString(money(ss::summaryValues(s.stage.orders().snapshot(s.id)).total)));
}

TEST(SelfServiceImageGalleryTest, OnePictureOrAPager) {
  // Declared before the galleries, which receive a pointer to it, so that it outlives them.
  NetworkImageLoader loader;
  SelfServiceImageGallery one({"http://127.0.0.1:9/a.png"}, nullptr, &loader);
  EXPECT_FALSE(one.hasPager());
  EXPECT_EQ(one.leftChevron(), nullptr);
  EXPECT_EQ(one.rightChevron(), nullptr);
  EXPECT_TRUE(one.dots().empty());
  EXPECT_EQ(one.counterText(), "");
  EXPECT_EQ(one.height(), 280);

  SelfServiceImageGallery three({"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"},
                                nullptr, &loader);
  three.resize(400, 280);
  three.show();
  ASSERT_TRUE(three.hasPager());
  EXPECT_FALSE(three.leftChevron()->isEnabled());
  EXPECT_TRUE(three.rightChevron()->isEnabled());
  EXPECT_EQ(three.counterText(), "1 / 3");
  ASSERT_EQ(three.dots().size(), 3u);
  EXPECT_EQ(three.dots()[0]->width(), 24);
  EXPECT_EQ(three.dots()[1]->width(), 8);
  EXPECT_EQ(three.slide()->duration(), 300);
  // Page, counter and dots change at once, although the slide itself takes 300 ms; hence no wait
  // after the click. currentPage counts from 0 and the counter from 1: page 1 reads "2 / 3".
  three.rightChevron()->click();
  EXPECT_EQ(three.currentPage(), 1);
  EXPECT_EQ(three.counterText(), "2 / 3");
  EXPECT_EQ(three.dots()[1]->width(), 24);
  three.dots()[2]->click();
  EXPECT_EQ(three.currentPage(), 2);
  EXPECT_FALSE(three.rightChevron()->isEnabled()) << "the last page";
  EXPECT_TRUE(three.leftChevron()->isEnabled());
  // An inactive chevron does nothing.
  three.rightChevron()->click();
  EXPECT_EQ(three.currentPage(), 2);
  // A picture that cannot load shows the placeholder.
  ASSERT_TRUE(waitUntil([&] { return three.picture(0)->state() == NetworkImage::State::failed; }, 10000));
  EXPECT_EQ(three.picture(0)->fallback().glyph, QStringLiteral("🍽"));

  // Gallery entries: trimmed web addresses only.
  const SelfServiceTileData d = SelfServiceTileData::fromRecord(
      Json::parse(R"({"id": "i", "gallery": [" https://x/a.png ", "ftp://x/b.png", "", "http://x/c.png"]})"), 0);
  // Of four entries two survive, in their original order: the padded one is trimmed, the ftp and
  // the empty one are dropped.
  EXPECT_EQ(d.galleryUrls, (std::vector<std::string>{"https://x/a.png", "http://x/c.png"}));
}

}  // namespace
}  // namespace kestrio
