// The demo order of demo_print_shots, priced by the order session over the seed documents.
#include "app/apps/orders/views/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"

namespace kestrio {

std::optional<Json> demoOrder(const Json& documents) {
  testing::OrderPageStage stage(documents);
  const std::string id = stage.newOrder("dinein");
  stage.addLine(id, testing::OrderPageStage::line(
                        "l1", Json{{"item_id", "itm-build-your-burger"}, {"cat_id", "cat-mains"},
                                   {"name", "Build Your Burger"}, {"lan2", "自选汉堡"}, {"unit_price", "13.50"},
                                   {"tax", "0.0825"}, {"kitchen", {"Kitchen"}}, {"kds", {"Kitchen"}}, {"has_mods", true}, {"mod_groups", {"mgrp-doneness", "mgrp-toppings"}}}));
  stage.addLine(id, testing::OrderPageStage::line("l2", Json{{"item_id", "itm-iced-tea"}, {"cat_id", "cat-soft"},
                                                             {"name", "Iced Tea"}, {"lan2", "冰茶"},
                                                             {"unit_price", "3.25"}, {"tax", "0.0825"}}));
  awaitTask(stage.orders().setDetailMods("l1", -1, {"mod-cheese"}, -1, "mod-cheese",
                                         Json{{"id", "mod-cheese"}, {"name", "Cheese"}, {"lan2", "芝士"},
                                              {"prices", {{"unit_price", {{"price", "1.00"}}}}}},
                                         id));
  return stage.orders().snapshot(id);
}

}  // namespace kestrio
