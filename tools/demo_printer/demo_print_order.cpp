// The demo order of demo_print_shots, priced by the order session over the seed documents.
#include "app/apps/orders/page/test/order_page_stage.h"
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
  // Numbered, on table 1 and paid in cash, as the demo's first order is once it is
  // saved and paid; the total is the one the pricing gave.
  const std::optional<Json> priced = stage.orders().snapshot(id);
  if (!priced) return std::nullopt;
  const Json total = priced->at("data").at("order").value("grand_total", Json("0.00"));
  QCoro::waitFor(stage.orders().editOrder(id, [total](Json& ticket) {
    ticket["daily_seq"] = 1;
    ticket["table_id"] = "table-1";
    ticket["table_name"] = "1";
    ticket["data"]["order"]["table"] = "1";
    ticket["data"]["pay"] = Json::array({Json{{"id", "pay-1"}, {"method", "CASH"}, {"mode", "CASH"}, {"action", "SALE"},
                                              {"status", "APPROVED"}, {"amount", total}, {"total", total},
                                              {"tip", "0.00"}}});
  }));
  return stage.orders().snapshot(id);
}

}  // namespace kestrio
