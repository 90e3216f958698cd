// Renders the order page offscreen in the modern and dark themes: the wide menu page,
// the item edit pane with its modifier groups and the narrow page with the ticket sheet
// open; one PNG each per theme; and the wide page of the demo store's menu:
//   order_page_shots <output folder>
#include <QApplication>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_page_mobile.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

#include "app/apps/orders/ticket/test/shot_support.h"

namespace kestrio {
namespace {

using shots::wait;

using shots::passThrough;

using shots::shoot;

// An order with a few lines, one of them with modifiers.
std::string fixtureOrder(testing::OrderPageStage& stage) {
  const std::string id = stage.newOrder("dinein");
  using testing::OrderPageStage;
  stage.addLine(id, OrderPageStage::line("l1", Json{{"item_id", "i2"}, {"cat_id", "c2"}, {"name", "Burger"},
                                                    {"unit_price", "9.50"}, {"count", "2"}, {"has_mods", true},
                                                    {"mod_groups", {"mg1", "mg2"}}}));
  stage.addLine(id, OrderPageStage::line("l2", Json{{"item_id", "i3"}, {"cat_id", "c2"}, {"name", "Salad"},
                                                    {"unit_price", "7.00"}}));
  awaitTask(stage.orders().setDetailMods("l1", -1, {"m1", "m2"}, -1, "m1",
                                         Json{{"id", "m1"}, {"name", "Cheddar"},
                                              {"prices", {{"unit_price", {{"price", "1.00"}}}}}},
                                         id));
  return id;
}

// The demo store's documents the order page reads, from its seed files.
Json demoDocuments() {
  Json docs = Json::object();
  for (const char* key : {"store", "users", "fees", "workflow", "menu"}) {
    QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(key));
    if (file.open(QIODevice::ReadOnly)) docs[key] = Json::parse(file.readAll().toStdString(), nullptr, false);
  }
  return docs;
}

// A dine-in order of the demo menu: the burger with its doneness and a topping, and a tea.
// A window of `size` that the page fills edge to edge.
template <typename Page>
Page* fill(QWidget& root, QSize size, Page* page) {
  root.resize(size);
  auto* layout = new QVBoxLayout(&root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  return page;
}

std::string demoOrder(testing::OrderPageStage& stage) {
  const std::string id = stage.newOrder("dinein");
  using testing::OrderPageStage;
  stage.addLine(id, OrderPageStage::line("l1", Json{{"item_id", "itm-build-your-burger"}, {"cat_id", "cat-mains"},
                                                    {"name", "Build Your Burger"}, {"unit_price", "13.50"}, {"tax", "0.0825"},
                                                    {"has_mods", true}, {"mod_groups", {"mgrp-doneness", "mgrp-toppings"}},
                                                    {"kitchen", {"Kitchen"}}, {"kds", {"Kitchen"}}}));
  stage.addLine(id, OrderPageStage::line("l2", Json{{"item_id", "itm-iced-tea"}, {"cat_id", "cat-soft"},
                                                    {"name", "Iced Tea"}, {"unit_price", "3.25"}, {"tax", "0.0825"}}));
  awaitTask(stage.orders().setDetailMods("l1", -1, {"mod-medium", "mod-cheese"}, -1, "mod-cheese",
                                         Json{{"id", "mod-cheese"}, {"name", "Cheese"},
                                              {"prices", {{"unit_price", {{"price", "1.00"}}}}}},
                                         id));
  return id;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  shots::preferOffscreen();
  QApplication app(argc, argv);
  const QString out = shots::outputFolder(argc, argv);
  int failures = 0;
  for (const QString theme : {"modern", "dark"}) {
    {
      testing::OrderPageStage stage;
      const std::string id = fixtureOrder(stage);
      QWidget root;
      auto* page = fill(root, {1280, 800}, new OrderMenuPage(stage.env(), id, -1, passThrough, &root));
      failures += shoot(root, out + QStringLiteral("/order_menu_page_%1.png").arg(theme), theme);
      page->pane()->_openEditor("l1", false);
      failures += shoot(root, out + QStringLiteral("/order_item_edit_%1.png").arg(theme), theme);
    }
    {
      testing::OrderPageStage stage;
      const std::string id = fixtureOrder(stage);
      QWidget root;
      auto* page = fill(root, {420, 860}, new OrderMenuPageMobile(stage.env(), id, -1, passThrough, &root));
      root.show();
      wait(100);
      page->_showTicketSheet();
      failures += shoot(root, out + QStringLiteral("/order_menu_mobile_sheet_%1.png").arg(theme), theme);
    }
  }
  {
    // The modifier pane on the narrow page, which gives it the whole width.
    testing::OrderPageStage stage;
    const std::string id = fixtureOrder(stage);
    QWidget root;
    auto* page = fill(root, {560, 800}, new OrderMenuPageMobile(stage.env(), id, -1, passThrough, &root));
    page->pane()->_openEditor("l1", false);
    failures += shoot(root, out + QStringLiteral("/order_item_edit_narrow_modern.png"), QStringLiteral("modern"));
  }
  {
    testing::OrderPageStage stage(demoDocuments());
    const std::string id = demoOrder(stage);
    QWidget root;
    fill(root, {1280, 800}, new OrderMenuPage(stage.env(), id, -1, passThrough, &root));
    failures += shoot(root, out + QStringLiteral("/demo_order_page_modern.png"), QStringLiteral("modern"));
  }
  return failures;
}
