// Renders the kiosk and tableside tile, quick edit and cart panes offscreen in the
// modern and dark themes: self_service_shots <output folder>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_quick_edit.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/apps/orders/ticket/test/shot_support.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

namespace ss = self_service;

// A draft with a sent line and pending lines with a size and modifiers.
std::string selfServiceShotOrder(testing::OrderPageStage& stage) {
  const std::string id = stage.newOrder("pickup");
  // The lines differ in form on purpose of coverage: counts and prices appear both as numbers and
  // as strings, and one line has neither sizes nor modifiers. In l2 the chosen size L matches the
  // second entry of sub_prices, so its 14.00 is also the unit price.
  const Json details = Json::parse(R"J([
    {"id": "l1", "item_id": "i1", "name": "Classic Burger", "status": "PLACED", "count": 2, "unit_price": "9.50", "sub_total": "19.00"},
    {"id": "l2", "item_id": "i2", "name": "Margherita Pizza (Large)", "count": 1, "unit_price": "14.00", "base_name": "Margherita Pizza",
     "sub_price_id": "L", "sub_prices": [{"id": "M", "size": "Medium", "price": "11.00"}, {"id": "L", "size": "Large", "price": "14.00"}],
     "has_mods": true, "mod_groups": ["mg1"],
     "subs": [{"name": "Extra cheese", "count": 3, "price_v": "0.5"}, {"name": "Basil", "price": 0}]},
    {"id": "l3", "item_id": "i3", "name": "Iced Tea", "count": "2", "unit_price": 3.25}
  ])J");
  // Blocks until the edit has finished, so the caller gets an order that already holds its lines.
  // The wait also keeps details alive for the lambda, which holds it by reference.
  QCoro::waitFor(stage.orders().editOrder(id, [&](Json& o) { o["data"]["details"] = details; }));
  return id;
}

// The remove handler is set just for a quantity above zero; the tile enables its minus button by
// whether that handler exists. An empty detail makes the tile leave the detail text out.
SelfServiceTileData selfServiceShotTile(const char* name, const char* detail, const char* price, int qty) {
  SelfServiceTileData d;
  d.itemName = QString::fromUtf8(name);
  d.detailText = QString::fromUtf8(detail);
  d.priceText = QString::fromUtf8(price);
  d.quantityInCart = qty;
  d.onQuickAdd = [] {};
  d.onOpenDetail = [] {};
  if (qty > 0) d.onRemoveOne = [] {};
  return d;
}

// Has to run before the children are made, because a tile reads its palette from the parent while
// it is being constructed.
void selfServiceStyle(QWidget& root, const QString& theme) {
  const ThemeData& data = getThemeData(theme);
  applyTheme(&root, data);
  ui::applyStyle(&root, ui::paletteFor(data));
  ui::setRole(&root, "page");
  root.setAttribute(Qt::WA_StyledBackground);
}

}  // namespace
}  // namespace kestrio

// Makes 12 pictures: two themes times two apps, each with one row of tiles and two carts. The
// results of the shoot calls are added up and returned as the exit status, so zero means success.
int main(int argc, char** argv) {
  using namespace kestrio;
  // Comes before QApplication, because Qt picks its platform plugin while that object is being
  // constructed.
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    for (const auto appKind : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
      const auto& variant = ss::variantFor(appKind);
      const QString app = appKind == ss::SelfServiceApp::kiosk ? QStringLiteral("kiosk") : QStringLiteral("tableside");
      {
        QWidget root;
        selfServiceStyle(root, theme);
        root.resize(appKind == ss::SelfServiceApp::kiosk ? 1100 : 960, 190);
        auto* row = new QHBoxLayout(&root);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        SelfServiceTileData plain = selfServiceShotTile("Caesar Salad", "Romaine, parmesan, croutons", "$8.50", 0);
        plain.iconText = QStringLiteral("🥗");
        SelfServiceTileData multi = selfServiceShotTile("Margherita Pizza", "Tomato, mozzarella, basil", "Select price", 0);
        multi.multiPrice = true;
        // The tile treats an item as having several prices when the flag is set and there are at
        // least two options. It looks at their number, so bare ids will do.
        multi.priceOptions = Json::array({{{"id", "M"}}, {{"id", "L"}}});
        multi.galleryUrls = {"http://127.0.0.1:9/a.png", "http://127.0.0.1:9/b.png", "http://127.0.0.1:9/c.png"};
        SelfServiceTileData badge = selfServiceShotTile("Classic Burger", "", "$9.50", 3);
        for (auto* d : {&plain, &multi, &badge}) row->addWidget(new SelfServiceMenuItemTile(*d, variant, &root));
        failures += shots::shoot(root, out + QStringLiteral("/self_service_tiles_%1_%2.png").arg(app, theme), theme, 800);
      }
      for (const bool filled : {false, true}) {
        // A new stage for each picture keeps orders from one out of the next. It is declared
        // before root, so the widgets are destroyed first, while the session and store they point
        // to still exist.
        testing::OrderPageStage stage;
        const std::string id = selfServiceShotOrder(stage);
        QWidget root;
        selfServiceStyle(root, theme);
        root.resize(appKind == ss::SelfServiceApp::kiosk ? 480 : 420, 820);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        SelfServiceCartInputs in;
        // Without this the pane gets no order id and shows its empty state, although the order
        // exists in the stage in both rounds.
        if (filled) in.orderId = id;
        // The co_return makes the lambda a coroutine, so that it returns a finished task instead
        // of nothing. The other handlers are plain functions with empty bodies.
        in.onClearTicket = []() -> QCoro::Task<> { co_return; };
        in.onChangeQty = [](std::string, int) {};
        in.onOpenEditor = [](std::string) {};
        in.onPay = [] {};
        in.onPlaceOrder = [] {};
        in.onClose = [] {};
        layout->addWidget(new SelfServiceCartPane(&stage.orders(), &stage.store().context(), in, variant, &root));
        failures += shots::shoot(
            root, out + QStringLiteral("/self_service_cart_%1_%2_%3.png").arg(app, filled ? "filled" : "empty", theme),
            theme, 500);
      }
    }
  }
  return failures;
}
