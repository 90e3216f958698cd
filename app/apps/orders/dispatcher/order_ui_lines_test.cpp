#include "app/apps/orders/dispatcher/order_ui_lines.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

Json line(const std::string& id, std::vector<std::string> mods = {}) {
  Json subs = Json::array();
  for (const auto& m : mods) subs.push_back(Json{{"id", m}});
  return Json{{"id", id}, {"subs", subs}};
}

// a (a1, a2), b, c (c1)
Json ticketLines() { return Json::array({line("a", {"a1", "a2"}), line("b"), line("c", {"c1"})}); }

using Sel = std::optional<LineSelection>;
Sel on(const std::string& id, std::optional<std::string> mod = std::nullopt) { return LineSelection{id, mod}; }

TEST(OrderUiSelection, StepsThroughLinesAndModifierLines) {
  struct Case {
    const char* name;
    int index;
    std::optional<std::string> mod;
    Sel up, down;
  };
  const Json lines = ticketLines();
  const Case cases[] = {
      {"first line", 0, std::nullopt, std::nullopt, on("a", "a1")},
      {"first modifier line", 0, "a1", on("a"), on("a", "a2")},
      {"last modifier line", 0, "a2", on("a", "a1"), on("b")},
      {"line under modifiers", 1, std::nullopt, on("a", "a2"), on("c")},
      {"last line enters its modifier", 2, std::nullopt, on("b"), on("c", "c1")},
      {"bottom row", 2, "c1", on("c"), std::nullopt},
      {"unknown modifier counts as the line", 1, "zz", on("a", "a2"), on("c")},
      {"no selection", -1, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectionAbove(lines, c.index, c.mod), c.up);
    EXPECT_EQ(selectionBelow(lines, c.index, c.mod), c.down);
  }
  EXPECT_EQ(selectionBelow(Json::array({line("a"), Json{{"name", "no id"}}}), 0, std::nullopt), std::nullopt);
}

TEST(OrderUiSelection, AfterARemovalTheNextRowOrTheBottomRow) {
  const Json lines = ticketLines();
  EXPECT_EQ(selectionAfterRemoval(lines, 1), on("b"));
  EXPECT_EQ(selectionAfterRemoval(lines, 3), on("c", "c1")) << "past the end: the bottom row";
  EXPECT_EQ(selectionAfterRemoval(Json::array({line("a", {"a1"}), line("b")}), 2), on("b"));
  EXPECT_EQ(selectionAfterRemoval(Json::array(), 0), std::nullopt);
}

TEST(OrderUiLines, NotesCountAndTaxTheirOwnWay) {
  const EditedValues v{"No onions", 1.5, 2.5, 0.08875};
  const Json item = itemNoteLine(Json{{"type", "DEBIT"}, {"status", "PENDING"}}, "o1", 42, v);
  EXPECT_EQ(item["id"], "note-42");
  EXPECT_EQ(item["kind"], "NOTE");
  EXPECT_EQ(item["status"], "PENDING") << "the template's fields stay";
  EXPECT_EQ(item["count"], "2.5");
  EXPECT_EQ(item["unit_price"], "1.50");
  EXPECT_EQ(item["tax"], 0.08875);
  const Json order = orderNoteLine(Json::object(), 43, v, Json::array({"k1"}), Json::array());
  EXPECT_EQ(order["count"], "3") << "halves round away from zero";
  EXPECT_EQ(order["tax"], "0.09");
  EXPECT_EQ(order["price"], 1.5);
  EXPECT_EQ(order["kitchen"], Json::array({"k1"}));
  const Json one = itemNoteLine(Json::object(), "o1", 44, EditedValues{"x", 0, 1, 0});
  EXPECT_EQ(one["count"], "1.0");
}

TEST(OrderUiLines, InsertPositionsAreClamped) {
  Json ticket{{"data", {{"details", Json::array({line("a"), line("b")})}}}};
  insertLineAfter(ticket, 0, separatorLine(1));
  insertLineAfter(ticket, 99, separatorLine(2));
  insertLineAfter(ticket, -1, separatorLine(3));
  std::vector<std::string> ids;
  for (const Json& l : ticket["data"]["details"]) ids.push_back(l["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "line-1", "b", "line-2", "line-3"}));
  EXPECT_EQ(ticket["data"]["details"][1], (Json{{"id", "line-1"}, {"kind", "SEPARATOR"}, {"name", "---"}, {"mods", Json::array()}}));
}

TEST(OrderUiLines, LineDiscountsReplaceAndRemove) {
  Json l{{"id", "a"}, {"order_id", "o1"}, {"perc_disc", "10.0"},
         {"subs", Json::array({Json{{"id", "m"}}, Json{{"id", "DISC"}, {"kind", "DISC"}, {"type", "CREDIT"}, {"unit_price", "1.00"}},
                              Json{{"id", "x"}, {"node", {{"kind", "DISC"}, {"type", "CREDIT"}}}}})}};
  applyLineAmount(l, 2.5, "o1", Json{{"status", "PENDING"}});
  ASSERT_EQ(l["subs"].size(), 2u) << "both discount lines go, the modifier stays";
  EXPECT_EQ(l["subs"][1]["name"], "$2.50 OFF");
  EXPECT_EQ(l["subs"][1]["unit_price"], "2.50");
  EXPECT_EQ(l["perc_disc"], "10.0");
  applyLineAmount(l, 0, "o1", Json::object());
  EXPECT_EQ(l["subs"].size(), 1u);
  EXPECT_EQ(l["perc_disc"], "10.0") << "an amount of 0 keeps the percentage";
  applyLinePercent(l, 12.5);
  EXPECT_EQ(l["perc_disc"], "12.5");
  applyLineAmount(l, 3, "o1", Json::object());
  applyLinePercent(l, 0);
  EXPECT_FALSE(l.contains("perc_disc"));
  EXPECT_EQ(l["subs"].size(), 1u) << "a percentage of 0 takes both kinds off";
}

TEST(OrderUiLines, OrderDiscountAndGratuityKindsAreIndependent) {
  Json ticket = Json::object();
  applyOrderDiscount(ticket, true, 10);
  applyOrderDiscount(ticket, false, 5);
  const Json& disc = ticket["data"]["order"]["disc"]["data"];
  EXPECT_EQ(disc["percentage_disc"]["value"], "0.100");
  EXPECT_EQ(disc["dollar_disc"]["amount"], "5.00");
  EXPECT_EQ(disc["dollar_disc"]["value"], "5.000");
  EXPECT_EQ(ticket["data"]["order"]["order_discounted"], true);
  applyOrderDiscount(ticket, true, 0);
  applyOrderDiscount(ticket, false, 0);
  EXPECT_EQ(ticket["data"]["order"]["order_discounted"], false);

  applyGratuity(ticket, true, 18);
  applyGratuity(ticket, false, 0);
  const Json& grat = ticket["data"]["order"]["grat"];
  EXPECT_EQ(grat["data"]["service_fee"]["value"], "0.180");
  EXPECT_EQ(grat["data"]["service_fee"]["kind"], "%") << "a new entry keeps its kind";
  EXPECT_EQ(grat["data"]["tip"]["amount"], "0.00");
  EXPECT_EQ(grat["data"]["tip"]["value"], "0.000");
  EXPECT_FALSE(grat.contains("total")) << "pricing writes it again";
}

}  // namespace
}  // namespace kestrio
