/*
 * Checks the dispatcher's operation table and the small helpers around it, with no screen or store
 * built. The table is walked through orderUiOps() and searched through findOrderUiOp(); the other
 * tests feed hand-made values to the permission-key mapping, the number readers and the reduction
 * of position caps. Where many inputs share one rule, a local case table is looped over under
 * SCOPED_TRACE, so that a failure names its row.
 */
#include "app/apps/orders/dispatcher/order_ui_ops.h"

#include <gtest/gtest.h>

#include <set>

#include "app/services/access/auth_manager.h"

namespace kestrio {
namespace {

using order_ui_dispatcher::_asIndex;
using order_ui_dispatcher::_asInt;
using order_ui_dispatcher::PositionCaps;
using order_ui_dispatcher::positionCapsOf;

TEST(OrderUiOps, TableHoldsEachOpOnceInComparisonOrder) {
  const auto ops = orderUiOps();
  ASSERT_EQ(ops.size(), 50u);
  std::set<std::string_view> seen;
  for (const OrderUiOp& row : ops) EXPECT_TRUE(seen.insert(row.op).second) << row.op;
  // Position is pinned as well as content: a row added before "+" moves index 8 and fails here, as
  // does a new first or last row.
  EXPECT_EQ(ops.front().op, "tap_detail");
  EXPECT_EQ(ops[8].op, "+");
  EXPECT_EQ(ops.back().op, "item_void");
  // The address is compared, so the lookup has to hand back the table's own row and not an equal
  // copy.
  for (const OrderUiOp& row : ops) EXPECT_EQ(findOrderUiOp(row.op), &row) << row.op;
  EXPECT_EQ(findOrderUiOp(""), nullptr);
  EXPECT_EQ(findOrderUiOp("PLUS"), nullptr) << "comparison is case-sensitive";
  EXPECT_EQ(findOrderUiOp("menu_back"), nullptr) << "the pages' own operations are not the dispatcher's";
}

TEST(OrderUiOps, FormsOfOneOperationShareTheirHandler) {
  EXPECT_EQ(findOrderUiOp("void_order")->action, findOrderUiOp("order_void")->action);
  EXPECT_EQ(findOrderUiOp("gift_card")->action, findOrderUiOp("giftcard")->action);
  // These two names look like another pair of forms, but they lead to different actions and must
  // not be folded together.
  EXPECT_NE(findOrderUiOp("merge_order")->action, findOrderUiOp("order_merge")->action);
}

TEST(OrderUiOps, GuardsAndDerivedTickets) {
  // The flags are collected into sets and compared whole, so a row that gains a flag fails just
  // like one that loses it.
  std::set<std::string_view> guarded, onSplit, background;
  for (const OrderUiOp& row : orderUiOps()) {
    if (row.giftCardGuard) guarded.insert(row.op);
    if (row.splitOfEvent) onSplit.insert(row.op);
    // A row with the action "nothing" has no work to leave running, so it is not counted even when
    // it is not awaited.
    if (!row.awaited && row.action != OrderUiAction::nothing) background.insert(row.op);
  }
  EXPECT_EQ(guarded, (std::set<std::string_view>{"+", "item_note", "change_price", "item_edit", "item_disc", "togo",
                                                 "item_split"}));
  EXPECT_EQ(onSplit, (std::set<std::string_view>{"receipt_slave", "split_void", "split_reopen"}));
  EXPECT_EQ(background, (std::set<std::string_view>{"save", "payment_complete"}));
}

TEST(OrderUiOps, PermissionKeysAndWhetherTheShippedRegistryAsks) {
  struct Case {
    const char* op;
    const char* key;
    bool asks;
  };
  // The key is the operation's own name unless it is mapped, as change_table is to "tablex". The
  // registry is asked about the key, so two forms of one handler can differ: order_void asks and
  // void_order does not.
  const Case cases[] = {
      {"+", "+", false},  // the registry's add button is keyed "plus"
      {"-", "-", false},
      {"save", "save", false},  // its mark is false
      {"receipt_slave", "receipt_slave", false},
      {"void_order", "void_order", false},
      {"order_void", "order_void", true},
      {"change_table", "tablex", true},
      {"change_server", "serverx", true},
      {"giftcard", "giftcard", true},
      {"gift_card", "giftcard", true},  // both forms sell a card
      {"disc", "disc", true},
      {"item_disc", "item_disc", true},
      {"grat", "grat", true},
      {"item_edit", "item_edit", true},
      {"togo", "togo", true},
      {"tax_free", "tax_free", true},
      {"tap_detail", "tap_detail", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    const QString key = orderUiPermissionKey(c.op);
    EXPECT_EQ(key, QString(c.key));
    EXPECT_EQ(AuthManager::requiresAuth(key), c.asks);
  }
  EXPECT_FALSE(AuthManager::requiresAuth("plus")) << "the add button's entry has no mark";
}

TEST(OrderUiOps, LenientWholeNumbers) {
  struct Case {
    const char* name;
    Json value;
    std::optional<std::int64_t> index;
  };
  // Numbers are cut toward zero, while text must hold a whole decimal number once trimmed: 2.9
  // gives 2, but "2.5" gives no index.
  const Case cases[] = {
      {"integer", 2, 2},
      {"negative", -1, -1},
      {"real truncated", 2.9, 2},
      {"negative real toward zero", -0.5, 0},
      {"text", "2", 2},
      {"signed text", "-3", -3},
      {"padded text", " 4 ", 4},
      {"decimal text", "2.5", std::nullopt},
      {"hex text", "0x10", std::nullopt},
      {"word", "abc", std::nullopt},
      {"empty text", "", std::nullopt},
      {"null", nullptr, std::nullopt},
      {"boolean", true, std::nullopt},
      {"map", Json::object(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_asIndex(c.value), c.index);
    // _asInt is the same reading with a missing result turned into 0, so "abc" and a real 0 look
    // alike to its caller.
    EXPECT_EQ(_asInt(c.value), c.index.value_or(0));
  }
}

TEST(OrderUiOps, PositionCapsTakeTheLargestOverGroups) {
  struct Case {
    const char* name;
    std::vector<Json> groups;
    PositionCaps caps;
  };
  // Expected caps are written as discount amount, discount percent, gratuity amount, gratuity
  // percent. Each is maximised on its own: with two groups the 2.5 comes from the first and the 10
  // from the second, so the result may match no single group. The text "20" counts as 0 here,
  // although _asInt would read text.
  const Case cases[] = {
      {"no group allows nothing", {}, PositionCaps::zero()},
      {"one group", {Json{{"disc_cap_percent", 15}, {"grat_cap_amount", 5}}}, {0.0, 15.0, 5.0, 0.0}},
      {"largest of two",
       {Json{{"grat_cap_amount", 5}, {"disc_cap_amount", 2.5}}, Json{{"grat_cap_amount", 10}}},
       {2.5, 0.0, 10.0, 0.0}},
      {"missing and non-numeric count as 0", {Json{{"disc_cap_percent", "20"}, {"grat_cap_percent", nullptr}}},
       PositionCaps::zero()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PositionCaps got = positionCapsOf(c.groups);
    EXPECT_EQ(got.discAmt, c.caps.discAmt);
    EXPECT_EQ(got.discPerc, c.caps.discPerc);
    EXPECT_EQ(got.gratAmt, c.caps.gratAmt);
    EXPECT_EQ(got.gratPerc, c.caps.gratPerc);
  }
}

}  // namespace
}  // namespace kestrio
