/*
 * Checks the coupon rules from the look-up row to the finished ticket: reading a row, describing
 * it, applying it to an order or a line, and finding its code again. row() supplies a complete
 * redemption R1, and the table rows add just the fields that vary. Tickets are built from scratch
 * or parsed from short JSON texts, so each expected slot, name and amount can be worked out from
 * the row beside it. The replacement test applies two coupons to one ticket in turn, with R0
 * always first.
 */
#include "app/domain/orders/order_coupon_rules.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using coupon_rules::CouponRecord;

// Entries of extra are added to the defaults or replace them, so a case lists just what matters to
// it.
Json row(Json extra) {
  Json r{{"success", true},        {"redemption_code", "R1"}, {"redemption_id", "rid"}, {"coupon_id", "cid"},
         {"coupon_code", "C1"},    {"coupon_name", "Spring"}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

TEST(CouponRecord, ReadsTheRowLeniently) {
  // Upper and mixed case, a number given as text and a plain number, together in one row.
  const CouponRecord full = CouponRecord::fromRow(
      row({{"discount_type", "PERCENT"}, {"discount_scope", "Item"}, {"discount_value", "12.5"}, {"discount_amount", 3},
           {"coupon_data", {{"item_id", "i1"}}}}));
  EXPECT_EQ(full.discountType, "percent");
  EXPECT_TRUE(full.itemScope());
  EXPECT_DOUBLE_EQ(full.discountValue, 12.5);
  EXPECT_DOUBLE_EQ(full.discountAmount, 3);
  EXPECT_EQ(full.dataText("item_id"), "i1");
  // coupon_data is a text here, not a map, and must end up null.
  const CouponRecord bare = CouponRecord::fromRow(Json{{"success", true}, {"coupon_data", "x"}});
  EXPECT_EQ(bare.redemptionCode, "");
  // The ids stay null while the texts become empty, so a missing id can be told from an empty one.
  EXPECT_TRUE(bare.redemptionId.is_null());
  EXPECT_TRUE(bare.couponId.is_null());
  EXPECT_EQ(bare.discountValue, 0);
  EXPECT_TRUE(bare.couponData.is_null());
  EXPECT_FALSE(bare.itemScope());
}

TEST(CouponRecord, DescribesWhatTheCouponGives) {
  struct Case {
    const char* name;
    Json extra;
    const char* text;
  };
  // With an item name the item is shown; without one the line falls back to the amount. A points
  // value of 100 is not shown as money, so the coupon name stands alone.
  const Case cases[] = {
      {"free item", {{"discount_type", "free"}, {"discount_scope", "item"}, {"coupon_data", {{"item_name", "Fries"}}}},
       "Free Fries"},
      {"dollar item",
       {{"discount_type", "dollar"}, {"discount_scope", "item"}, {"coupon_data", {{"item_name", "Fries"}}}},
       "Spring — Fries"},
      {"item without a name", {{"discount_type", "dollar"}, {"discount_scope", "item"}, {"discount_value", 2.5}},
       "$2.50 off"},
      {"dollar order", {{"discount_type", "dollar"}, {"discount_value", 5}}, "$5.00 off"},
      {"percent order", {{"discount_type", "percent"}, {"discount_value", 15}}, "15% off"},
      {"another kind", {{"discount_type", "points"}, {"discount_value", 100}}, "Spring"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coupon_rules::describe(CouponRecord::fromRow(row(c.extra))).toStdString(), c.text) << c.name;
}

// Returns a copy, so a result kept before a further edit does not change with the ticket.
Json discOf(const Json& ticket) { return ticket["data"]["order"]["disc"]["data"]; }

TEST(OrderCoupon, WritesThePercentageOrTheDollarSlot) {
  // entry is the full content expected in slot, kind sign included, so a leftover default would
  // show.
  struct Case {
    const char* name;
    Json extra;
    const char* slot;
    Json entry;
  };
  // 15 percent is stored as 0.150 with a zero amount, 5 dollars as 5.000 and 5.00. The unknown
  // kind bogo lands in the dollar slot, because the code tests for percent and treats the rest as
  // amounts.
  const Case cases[] = {
      {"percent as a fraction", {{"discount_type", "percent"}, {"discount_value", 15}}, "percentage_disc",
       {{"name", "Coupon R1 (15%)"}, {"value", "0.150"}, {"amount", "0.00"}, {"kind", "%"}}},
      {"dollar of no amount takes the value", {{"discount_type", "dollar"}, {"discount_amount", 0}, {"discount_value", 5}},
       "dollar_disc", {{"name", "Coupon R1 (-$5.00)"}, {"value", "5.000"}, {"amount", "5.00"}, {"kind", "$"}}},
      {"the amount wins over the value",
       {{"discount_type", "dollar"}, {"discount_amount", 2.5}, {"discount_value", 5}}, "dollar_disc",
       {{"name", "Coupon R1 (-$2.50)"}, {"value", "2.500"}, {"amount", "2.50"}, {"kind", "$"}}},
      {"an unknown kind counts as an amount", {{"discount_type", "bogo"}, {"discount_value", 4}}, "dollar_disc",
       {{"name", "Coupon R1 (-$4.00)"}, {"value", "4.000"}, {"amount", "4.00"}, {"kind", "$"}}},
  };
  for (const Case& c : cases) {
    // Starting from an empty ticket makes the call build data, order and disc itself; the kind
    // signs in the expected entries come from that default.
    Json ticket = Json::object();
    coupon_rules::applyOrderCoupon(ticket, CouponRecord::fromRow(row(c.extra)));
    EXPECT_EQ(discOf(ticket)[c.slot], c.entry) << c.name;
    const Json& order = ticket["data"]["order"];
    EXPECT_EQ(order["order_discounted"], true) << c.name;
    EXPECT_EQ(order["redemption_code"], "R1") << c.name;
    EXPECT_EQ(order["redemption_id"], "rid") << c.name;
    EXPECT_EQ(order["coupon_id"], "cid") << c.name;
    EXPECT_EQ(order["coupon_code"], "C1") << c.name;
  }
}

TEST(OrderCoupon, LeavesTheOtherSlotAsItWas) {
  // The dollar slot holds a discount that no coupon wrote, and the percentage slot is missing.
  Json ticket = Json::parse(R"({"data": {"order": {"disc": {"total": "3.00", "data": {
      "dollar_disc": {"name": "Order $ Disc.", "value": "3.000", "amount": "3.00", "kind": "$"}}}}}})");
  coupon_rules::applyOrderCoupon(ticket, CouponRecord::fromRow(row({{"discount_type", "percent"}, {"discount_value", 10}})));
  // The order carries no earlier redemption code, so nothing is reset and the 3.00 stays.
  EXPECT_EQ(discOf(ticket)["dollar_disc"]["amount"], "3.00");
  // A slot that was missing is written as an empty map.
  Json other = Json::parse(R"({"data": {"order": {"disc": {"data": {}}}}})");
  coupon_rules::applyOrderCoupon(other, CouponRecord::fromRow(row({{"discount_type", "percent"}, {"discount_value", 10}})));
  EXPECT_EQ(discOf(other)["dollar_disc"], Json::object());
  EXPECT_EQ(discOf(other)["percentage_disc"]["value"], "0.100");
}

// A ticket holds one order coupon: its keys name the redemption the payment consumes.
// A second coupon takes the place of the first, so the first gives no discount it is
// never charged for, and the new one is consumed even where an earlier one already was.
TEST(OrderCoupon, ASecondCouponTakesThePlaceOfTheFirst) {
  const Json percent{{"discount_type", "percent"}, {"discount_value", 15}};
  const Json dollar{{"discount_type", "dollar"}, {"discount_value", 5}};
  const Json freshPercent{{"name", "Order % Disc."}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "%"}};
  const Json freshDollar{{"name", "Order $ Disc."}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "$"}};
  // firstSlot is where the first coupon wrote; the second one writes the other slot, so both can
  // be checked after the change.
  struct Case {
    const char* name;
    Json first, second;
    bool firstConsumed;
    const char* firstSlot;
    Json firstSlotAfter;  // null: as the first coupon wrote it
  };
  // R0 is applied first, then R1. When R0 was not consumed its slot returns to the zero entry;
  // when it was, the slot keeps what R0 wrote, beside the new discount.
  const Case cases[] = {
      {"a percentage, then a dollar coupon", percent, dollar, false, "percentage_disc", freshPercent},
      {"a dollar, then a percentage coupon", dollar, percent, false, "dollar_disc", freshDollar},
      {"a consumed coupon keeps its discount", dollar, percent, true, "dollar_disc", nullptr},
  };
  for (const Case& c : cases) {
    Json ticket = Json::object();
    Json first = row(c.first);
    first["redemption_code"] = "R0";
    coupon_rules::applyOrderCoupon(ticket, CouponRecord::fromRow(first));
    // Set between the two calls, as the second one reads it to decide about R0's discount.
    if (c.firstConsumed) ticket["data"]["order"]["coupon_fulfilled"] = true;
    // Taken before the second coupon, to compare with in the consumed case.
    const Json firstWrote = discOf(ticket)[c.firstSlot];
    coupon_rules::applyOrderCoupon(ticket, CouponRecord::fromRow(row(c.second)));
    const Json& order = ticket["data"]["order"];
    EXPECT_EQ(order["redemption_code"], "R1") << c.name;
    // The flag must be gone for a consumed R0 as well, otherwise R1 would look consumed already.
    EXPECT_FALSE(order.contains("coupon_fulfilled")) << c.name;
    EXPECT_EQ(discOf(ticket)[c.firstSlot], c.firstSlotAfter.is_null() ? firstWrote : c.firstSlotAfter) << c.name;
    // The pairs mix a percentage and a dollar coupon, so the second coupon's slot is the one the
    // first did not use.
    const char* secondSlot = std::string(c.firstSlot) == "dollar_disc" ? "percentage_disc" : "dollar_disc";
    // rfind from position 0 is a prefix test: a result of 0 means the name starts with R1's text.
    EXPECT_EQ(discOf(ticket)[secondSlot]["name"].get<std::string>().rfind("Coupon R1 (", 0), 0u) << c.name;
  }
}

TEST(ItemCoupon, APercentageOrOneDiscountEntry) {
  // A percentage leaves perc_disc and no entry. The other kinds leave one entry or, when no
  // positive amount results, nothing but the coupon keys.
  struct Case {
    const char* name;
    Json extra;
    const char* unitPrice;
    Json percDisc;        // null: none
    const char* discOff;  // nullptr: no entry
  };
  // Free with an amount of 1 still takes the full 8.50. The price "n/a" reads as 0 and gives no
  // entry. A dollar coupon with amount 0 gives none either, although its value is 9.
  const Case cases[] = {
      {"percent", {{"discount_type", "percent"}, {"discount_value", 10}}, "8.50", "10.0", nullptr},
      {"free takes the price", {{"discount_type", "free"}, {"discount_amount", 1}}, "8.50", nullptr, "8.50"},
      {"checkin takes the price", {{"discount_type", "checkin"}}, "4.25", nullptr, "4.25"},
      {"points of an unreadable price", {{"discount_type", "points"}}, "n/a", nullptr, nullptr},
      {"dollar takes the amount", {{"discount_type", "dollar"}, {"discount_amount", 2}, {"discount_value", 9}}, "8.50",
       nullptr, "2.00"},
      {"dollar without an amount", {{"discount_type", "dollar"}, {"discount_amount", 0}, {"discount_value", 9}}, "8.50",
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Json line{{"id", "l1"}, {"unit_price", c.unitPrice}, {"subs", Json::array()}};
    coupon_rules::applyItemCoupon(line, CouponRecord::fromRow(row(c.extra)), "o1", Json{{"status", "PENDING"}});
    EXPECT_EQ(line["redemption_code"], "R1") << c.name;
    EXPECT_EQ(line["coupon_code"], "C1") << c.name;
    // value() answers null for a missing key, which matches the rows that expect no percentage.
    EXPECT_EQ(line.value("perc_disc", Json()), c.percDisc) << c.name;
    if (!c.discOff) {
      EXPECT_TRUE(line["subs"].empty()) << c.name;
      continue;
    }
    // Stops the test when there is no entry, since the next line reads the first one.
    ASSERT_EQ(line["subs"].size(), 1u) << c.name;
    const Json& d = line["subs"][0];
    EXPECT_EQ(d["id"], "DISC") << c.name;
    EXPECT_EQ(d["kind"], "DISC") << c.name;
    EXPECT_EQ(d["type"], "CREDIT") << c.name;
    EXPECT_EQ(d["order_id"], "o1") << c.name;
    EXPECT_EQ(d["status"], "PENDING") << c.name;  // the template's keys stay
    EXPECT_EQ(d["count"], "1") << c.name;
    // The amount stands as a positive text, such as 8.50, in an entry of type CREDIT.
    EXPECT_EQ(d["unit_price"], c.discOff) << c.name;
    EXPECT_EQ(d["name"], std::string("$") + c.discOff + " OFF (R1)") << c.name;
  }
}

TEST(CouponRedemption, FoundOnAnyTicketButNotOnVoidedLines) {
  // One code in each place the search covers: order, line, split order and split line. GONE sits
  // on a line with the lower-case status to_void, which must count as voided.
  const Json order = Json::parse(R"({
    "data": {"order": {"redemption_code": "ORD"}, "details": [
      {"id": "a", "redemption_code": "LINE"}, {"id": "b", "redemption_code": "GONE", "status": "to_void"}]},
    "splits": [{"data": {"order": {"redemption_code": "SPLITORD"}, "details": [{"id": "c", "redemption_code": "SPLIT"}]}}]})");
  // NEW is nowhere on the order; the empty code is what a record without a redemption code would
  // carry, and it must not match.
  const std::pair<const char*, bool> cases[] = {{"ORD", true},   {"LINE", true}, {"SPLITORD", true},
                                                {"SPLIT", true}, {"GONE", false}, {"NEW", false}, {"", false}};
  for (const auto& [code, found] : cases) EXPECT_EQ(coupon_rules::hasRedemption(order, code), found) << code;
}

}  // namespace
}  // namespace kestrio
