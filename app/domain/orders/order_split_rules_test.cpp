/*
 * Builds small ticket JSON by hand, runs the split, merge, payment and table rules on it, and
 * checks the JSON that comes back. Three helpers supply a line, a ticket and a payment; a test
 * adds just the keys its rule reads, and the tests share no state. Where a rule needs new ids, the
 * test passes a lambda that writes the positions it receives into the id, so a check on an id also
 * proves which ticket and line the copy landed on. One test feeds split and merged lines into the
 * conflict merge, and another checks how a recall tile is filled from an order.
 */
#include "app/domain/orders/order_split_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/domain/orders/conflict_merge.h"

namespace kestrio::order_split {
namespace {

// The extra keys are written last, so they replace a default such as the empty subs as well as add
// new keys. The line has no uuid unless the caller passes one.
Json orderSplitRulesLine(const std::string& id, Json count, Json extra = Json::object()) {
  Json l{{"id", id}, {"name", id}, {"count", count}, {"unit_price", "2.00"}, {"subs", Json::array()}};
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

// There is no data.order here, so a rule that needs that block has to create it or treat it as
// missing.
Json ticket(Json lines, Json pay = Json::array()) { return Json{{"data", {{"details", lines}, {"pay", pay}}}}; }

// The id comes from the status text, so two payments built with the same status share an id. That
// matters wherever payments are matched by id, as when the master's payments are compared with the
// orig copy.
Json pay(const char* status, Json extra = Json::object()) {
  Json p{{"id", std::string("p-") + status}, {"status", status}, {"amount", "5.00"}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

TEST(OrderSplitRules, QuantityReadsNumbersAndTrimmedTexts) {
  struct Case {
    const char* name;
    Json value;
    double expected;
  } cases[] = {
      {"integer", 3, 3.0},     {"real", 1.5, 1.5},      {"text", " 2.5 ", 2.5},
      {"bad text", "two", 0}, {"null", nullptr, 0.0}, {"bool", true, 0.0},
  };
  // A JSON boolean is not a number, so true reads as 0 and not as 1.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(quantityOf(c.value), c.expected) << c.name;
}

TEST(OrderSplitRules, DivideLineSplitsCountsAndNames) {
  struct Case {
    const char* name;
    Json line;
    int n;
    double count, modCount;
    std::string lineName, lan;
  } cases[] = {
      // A modifier goes with every unit: its count stays; a credit is taken once per line.
      {"third of one", orderSplitRulesLine("a", 1, {{"subs", {{{"count", 2}}}}}), 3, 1.0 / 3, 2.0, "a 1/3", ""},
      {"modifier 2 into 4", orderSplitRulesLine("b", "3", {{"subs", {{{"count", "2"}}}}, {"lan", "B"}}), 4, 0.75, 2.0,
       "b 1/4", "B 1/4"},
      {"credit 2 into 4", orderSplitRulesLine("b", "3", {{"subs", {{{"count", "2"}, {"type", "CREDIT"}}}}}), 4, 0.75,
       0.5, "b 1/4", ""},
      {"no name", Json{{"count", 2}, {"unit_price", "2.00"}, {"subs", {{{"count", 1}}}}}, 2, 1.0, 1.0, " 1/2", ""},
      {"twice divided", orderSplitRulesLine("c 1/2", 1, {{"subs", {{{"count", 1}}}}}), 2, 0.5, 1.0, "c 1/2 1/2", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs with modsPerLine left false, so only a credit modifier is divided. In the four-way
    // cases the text count "3" becomes 3 / 4 = 0.75, a plain modifier stays at 2, and a credit
    // goes to 2 / 4 = 0.5.
    divideLine(c.line, c.n);
    EXPECT_DOUBLE_EQ(c.line["count"].get<double>(), c.count);
    // Read through quantityOf because an undivided modifier keeps its original text "2", while a
    // divided one has become a number.
    EXPECT_DOUBLE_EQ(quantityOf(c.line["subs"][0]["count"]), c.modCount);
    EXPECT_EQ(c.line["name"], c.lineName);
    // The empty default stands for a line without a lan key: divideLine adds its suffix only to a
    // non-empty text and never creates the key.
    EXPECT_EQ(c.line.value("lan", std::string()), c.lan);
    EXPECT_EQ(c.line["unit_price"], "2.00") << "the unit price is not divided";
  }
}

TEST(OrderSplitRules, EvenSplitFillsOnlyTheNewTicketsAndEmptiesTheMaster) {
  Json order = ticket(Json::array({orderSplitRulesLine("a", 3), orderSplitRulesLine("b", 1)}), Json::array({pay("APPROVED")}));
  // Three split tickets with n = 2 make the first new position 3 - 2 = 1, so the ticket at
  // position 0 must keep its single line.
  order["splits"] = Json::array({ticket(Json::array({orderSplitRulesLine("kept", 1)})), ticket(Json::array()), ticket(Json::array())});
  // t is the position among the split tickets, here 1 or 2, and k is the position of the line on
  // the master.
  distributeEvenly(order, 2, [](int t, int k) { return "id-" + std::to_string(t) + "-" + std::to_string(k); });
  EXPECT_TRUE(order["data"]["details"].empty());
  EXPECT_EQ(order["data"]["pay"].size(), 1u) << "the master keeps its payments";
  EXPECT_EQ(order["splits"][0]["data"]["details"].size(), 1u);
  for (int t : {1, 2}) {
    const Json& lines = order["splits"][t]["data"]["details"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["id"], "id-" + std::to_string(t) + "-0");
    EXPECT_EQ(lines[1]["id"], "id-" + std::to_string(t) + "-1");
    // The master's count of 3 over two tickets gives 3 / 2 = 1.5 on both.
    EXPECT_DOUBLE_EQ(lines[0]["count"].get<double>(), 1.5);
    EXPECT_EQ(lines[1]["name"], "b 1/2");
  }
}

TEST(OrderSplitRules, RemoveEmptySplitsKeepsLinesAndApprovedPayments) {
  // Four cases in a row: empty, with a line, with an approved payment, with a declined one. The
  // lower-case status shows that the comparison ignores case, and a declined payment does not keep
  // a ticket alive.
  Json order = Json::object();
  order["splits"] = Json::array({ticket(Json::array()), ticket(Json::array({orderSplitRulesLine("a", 1)})),
                                 ticket(Json::array(), Json::array({pay("approved")})),
                                 ticket(Json::array(), Json::array({pay("DECLINED")}))});
  removeEmptySplits(order);
  ASSERT_EQ(order["splits"].size(), 2u);
  EXPECT_EQ(order["splits"][0]["data"]["details"][0]["id"], "a");
  EXPECT_EQ(order["splits"][1]["data"]["pay"][0]["status"], "approved");
}

TEST(OrderSplitRules, ItemSplitPutsTheCopiesRightAfterTheLine) {
  Json t = ticket(Json::array({orderSplitRulesLine("x", 1), orderSplitRulesLine("a", 3), orderSplitRulesLine("y", 1)}));
  // The line "a" stands at position 1, so its copies are named s-1-1 and s-1-2 and go in at
  // positions 2 and 3, ahead of "y".
  ASSERT_TRUE(splitLineInPlace(t, "a", 3, [](int p, int i) { return "s-" + std::to_string(p) + "-" + std::to_string(i); }));
  std::vector<std::string> ids;
  for (const Json& l : t["data"]["details"]) ids.push_back(l["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"x", "a", "s-1-1", "s-1-2", "y"}));
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(t["data"]["details"][i]["count"].get<double>(), 1.0);
  // An unknown id returns false and adds no line.
  EXPECT_FALSE(splitLineInPlace(t, "gone", 2, [](int, int) { return std::string("z"); }));
  EXPECT_EQ(t["data"]["details"].size(), 5u);
  // A gift-card line would load its card once per part.
  Json card = ticket(Json::array({orderSplitRulesLine("gc", 1, {{"kind", "GiftCard"}, {"gc_amount", 50}})}));
  // The whole ticket is compared afterwards, because the refusal has to come before the line's
  // count or name is touched.
  const Json before = card;
  EXPECT_FALSE(splitLineInPlace(card, "gc", 2, [](int, int) { return std::string("z"); }));
  EXPECT_EQ(card, before);
}

// Every part of a split line, and every line merged in, is a line of its own to the
// conflict review, which knows lines by their uuid: all of them come through a merge,
// modifiers and all.
TEST(OrderSplitRules, CopiedLinesAreEachTheirOwnThroughAConflictMerge) {
  // The modifier has its own id and uuid, so a copy that renamed only the line would still repeat
  // "m" and fail the uniqueness check below.
  const Json burger = orderSplitRulesLine(
      "a", 3, {{"uuid", "a"}, {"subs", Json::array({Json{{"id", "m"}, {"uuid", "m"}, {"name", "Bacon"}, {"count", 1}}})}});
  const Json rolls = orderSplitRulesLine("b", 1, {{"uuid", "b"}});

  Json items = ticket(Json::array({burger}));
  ASSERT_TRUE(splitLineInPlace(items, "a", 3, [](int p, int i) { return "s-" + std::to_string(p) + "-" + std::to_string(i); }));
  Json even = ticket(Json::array({burger, rolls}));
  even["splits"] = Json::array({ticket(Json::array()), ticket(Json::array()), ticket(Json::array())});
  distributeEvenly(even, 3, [](int t, int k) { return "e-" + std::to_string(t) + "-" + std::to_string(k); });
  Json merged = ticket(Json::array());
  // The picked line becomes merged-42-0 and its modifier merged-42-0-m0, so it can stand beside
  // the burger it was copied from.
  Json picked = mergedLine(burger, 42, 0);

  struct Case {
    const char* name;
    std::vector<Json> lines;
  };
  std::vector<Json> evenLines;
  for (const Json& split : even["splits"])
    for (const Json& line : split["data"]["details"]) evenLines.push_back(line);
  const Case cases[] = {{"item split", {items["data"]["details"].begin(), items["data"]["details"].end()}},
                        {"even split", evenLines},
                        {"order merge", {burger, picked}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The review ticket starts empty for every case, so a line is refused only if it clashes with
    // an earlier line of the same case.
    Json review = ticket(Json::array());
    std::set<std::string> modIds;
    for (const Json& line : c.lines) {
      EXPECT_EQ(line["uuid"], line["id"]);
      EXPECT_TRUE(conflict_merge::_addDetailToMerged(review, line, -1)) << line["id"];
      // The set spans all lines of the case, so insert reports false as soon as two parts share a
      // modifier id.
      for (const Json& sub : line["subs"]) EXPECT_TRUE(modIds.insert(conflict_merge::_nodeId(sub)).second) << sub.dump();
    }
    EXPECT_EQ(review["data"]["details"].size(), c.lines.size());
  }
  // Three tickets with two lines each; a smaller number would mean the loop above had checked too
  // little.
  EXPECT_EQ(evenLines.size(), 6u);
  EXPECT_EQ(items["data"]["details"][0]["uuid"], "a") << "the first part is the line itself";
}

TEST(OrderSplitRules, PaymentInForce) {
  struct Case {
    const char* name;
    Json payment;
    bool inForce;
  } cases[] = {
      {"approved", pay("APPROVED"), true},
      {"approved lower case", pay("approved"), true},
      {"voided by action", pay("APPROVED", {{"action", "void"}}), false},
      {"voided flag", pay("APPROVED", {{"voided", true}}), false},
      {"declined", pay("DECLINED"), false},
      {"not a map", "APPROVED", false},
  };
  // Approval alone is not enough: a void action in any letter case, or a voided flag of true,
  // takes the payment out of force.
  for (const Case& c : cases) EXPECT_EQ(paymentInForce(c.payment), c.inForce) << c.name;
}

TEST(OrderSplitRules, CombineAndRevert) {
  Json order = ticket(Json::array({orderSplitRulesLine("m", 1)}));
  // The copy holds "m" and "s" but not "t", and no payments, so a restored master can be told
  // apart from a combined one.
  order["orig"] = ticket(Json::array({orderSplitRulesLine("m", 1), orderSplitRulesLine("s", 1)}));
  order["splits"] = Json::array({ticket(Json::array({orderSplitRulesLine("s", 1)}), Json::array({pay("APPROVED")})),
                                 ticket(Json::array({orderSplitRulesLine("t", 1)}))});
  Json combined = order;
  combineSplits(combined);
  EXPECT_TRUE(combined["splits"].empty());
  ASSERT_EQ(combined["data"]["details"].size(), 3u);
  // The master's own line comes first and the split lines follow in ticket order: m, s, t.
  EXPECT_EQ(combined["data"]["details"][2]["id"], "t");
  EXPECT_EQ(combined["data"]["pay"].size(), 1u);
  EXPECT_TRUE(masterHasPaymentsOutsideOrig(combined)) << "the combined payment is not in the original copy";
  // Before the combine the payment sits on a split ticket, and this check looks at the master's
  // payments only.
  EXPECT_FALSE(masterHasPaymentsOutsideOrig(order));
  EXPECT_TRUE(splitsHavePaymentsInForce(order));

  Json reverted = order;
  revertSplits(reverted);
  // Current records replace only payments the copy already lists. Its list is empty here, so the
  // data equals the copy exactly.
  EXPECT_EQ(reverted["data"], order["orig"]["data"]);
  EXPECT_TRUE(reverted["splits"].empty());

  // Without the original copy no line is lost.
  Json noOrig = order;
  // Without the copy, revertSplits takes its fallback path and appends the split lines to what the
  // master still holds.
  noOrig.erase("orig");
  revertSplits(noOrig);
  std::vector<std::string> ids;
  for (const Json& l : noOrig["data"]["details"]) ids.push_back(l["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"m", "s", "t"}));
}

TEST(OrderSplitRules, MergeCandidates) {
  // The extras are applied after open is set to true, so a case can override it.
  auto order = [](Json extra) {
    Json o = ticket(Json::array({orderSplitRulesLine("a", 1)}));
    o["uuid"] = "o1";
    o["open"] = true;
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
  };
  Json paid = order(Json::object());
  paid["data"]["pay"] = Json::array({pay("APPROVED")});
  Json splitPaid = order(Json::object());
  splitPaid["splits"] = Json::array({ticket(Json::array(), Json::array({pay("APPROVED")}))});
  // The voided payment is still on the order but not in force, so the order stays a merge
  // candidate.
  Json voidedPay = order(Json::object());
  voidedPay["data"]["pay"] = Json::array({pay("APPROVED", {{"voided", true}})});
  struct Case {
    const char* name;
    Json order;
    bool offered;
  } cases[] = {
      {"open", order(Json::object()), true},
      {"open as 1", order({{"open", 1}}), true},
      {"closed", order({{"open", false}}), false},
      {"open text", order({{"open", "true"}}), false},
      {"void", order({{"status", "VOID"}}), false},
      {"paid", paid, false},
      {"split paid", splitPaid, false},
      {"payment voided", voidedPay, true},
  };
  // Open must be the boolean true or the number 1; the text "true" is refused.
  for (const Case& c : cases) EXPECT_EQ(isMergeCandidate(c.order), c.offered) << c.name;
  Json expected = orderSplitRulesLine("a", 1, {{"status", "PLACED"}});
  expected["id"] = "merged-42-3";
  expected["uuid"] = "merged-42-3";
  // Comparing the whole line shows that only the id and uuid change and that keys such as status
  // are carried over.
  EXPECT_EQ(mergedLine(orderSplitRulesLine("a", 1, {{"status", "PLACED"}}), 42, 3), expected);
}

TEST(OrderSplitRules, TileFromOrderPrefersFacts) {
  // Kind is given both on the order and in facts, and the facts value wins. The total "12.5" must
  // come out with two decimals, and the numeric seq as text.
  const Json order = Json::parse(R"({"uuid": "u1", "kind": "dinein", "status": "OPEN", "grand_total": "12.5",
    "seq": 7, "cashier": "Ann", "is_conflict": true,
    "facts": {"status": "", "kind": "togo", "customer_name": "Bo", "table_name": "T4"}})");
  const RecallTileData d = _tileDataFromOrder(order);
  EXPECT_EQ(d.order_id, "u1");
  EXPECT_EQ(d.kind, "togo");
  EXPECT_EQ(d.status, "OPEN") << "an empty facts value does not replace the order's";
  EXPECT_EQ(d.grand_total, "12.50");
  EXPECT_EQ(d.daily_seq, "7");
  EXPECT_EQ(d.server_name, "Ann");
  EXPECT_EQ(d.customer_name, "Bo");
  EXPECT_EQ(d.table_name, "T4");
  EXPECT_TRUE(d.is_conflict);
  EXPECT_EQ(d.split_count, 0);
}

TEST(OrderSplitRules, TableNamesFallBackToIds) {
  // A missing name falls back to the id, but a name that is present and empty is kept as it is, so
  // t3 gives an empty text.
  const Json house = Json::parse(R"({"t1": {"name": "Window"}, "t2": {"kind": "TABLE"}, "t3": {"name": ""}})");
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {{"t1", "Window"}, {"t2", "t2"}, {"t3", ""}, {"missing", "missing"}};
  for (const Case& c : cases) EXPECT_EQ(houseName(house, c.id), c.name) << c.id;
  // Starting from an empty object also checks that writeTable creates data.order itself.
  Json t = Json::object();
  writeTable(t, "t2", "r1", house);
  EXPECT_EQ(t["table_id"], "t2");
  EXPECT_EQ(t["data"]["order"]["table"], "t2");
  // The house data has no node for r1, so the room's id serves as its name.
  EXPECT_EQ(t["data"]["order"]["room_name"], "r1");
}

}  // namespace
}  // namespace kestrio::order_split
