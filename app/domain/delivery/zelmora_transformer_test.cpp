/*
 * Feeds edited copies of one paid order through transformZelmoraOrder and looks up single values
 * in the result by JSON pointer. The table holds an edit and the expected values for each case,
 * and the parameterised test runs them one by one under the case's name. Two further tests stand
 * outside the table: one for input that must throw, one for the ids of add-on lines, which are
 * random and so can only be compared with each other. Numbers and texts are distinct in the
 * comparisons, so 42 does not match "42".
 */
#include "app/domain/delivery/zelmora_transformer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

// A paid pickup order of one item of 12.75 and a cart total of 25.5.
Json zelmoraBaseOrder() {
  // Leaves out paymentinfo, cartDetail, Discount and add-ons, so a case that needs one adds it and
  // the others show the defaults. The amounts agree with each other: 23.4 + 2.1 = 25.5.
  return Json::parse(R"({
    "order_id": "z-100", "payment_status": "APPROVED", "restaurant_readable_id": 42,
    "service_type": "Pickup", "created_at_local": "2026-12-17 18:00:00",
    "service_time_local": "2026-12-17 18:30:00", "service_kind": "ASAP",
    "name": "Ann", "mobile_no": "5551234", "payment_type": "cash",
    "cartData": {
      "Cart": {"subTotal": 23.4, "cart_total": 25.5,
               "cartItem": [{"itemId": 7, "name": "Pad Thai", "price": 12.75, "Total": 12.75, "quantity": 1}]},
      "Tax": {"totalFee": 0, "totalDeliveryCharge": 0, "totalPickupCharge": 0, "totalTaxAmount": 2.1}
    }
  })");
}

// A row lists just the values it is about; members it does not mention are not compared.
struct ZelmoraCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::function<void(Json& order, ZelmoraTransformInput& in)> edit;
  // JSON pointer -> value; "<absent>" for no such member.
  std::vector<std::pair<std::string, Json>> expect;
};

// A reference into `order` for editing in place. Adding another cart item may move the list's
// storage, so fetch it again after a push_back.
Json& zelmoraItem(Json& order) { return order["cartData"]["Cart"]["cartItem"][0]; }

std::vector<ZelmoraCase> zelmoraCases() {
  // Stands for "no such member" in the expectations, so it must not be used as a real expected
  // value.
  const Json absent = "<absent>";
  return {
      {"ApprovedIsPaid", [](Json&, ZelmoraTransformInput&) {},
       {{"/data/order/balance", "0.00"}, {"/data/order/remaining", "0.00"}, {"/type", "online"},
        {"/pay_status", "PAID"}, {"/data/order/instorepay", false}, {"/data/order/grand_total", "25.5"},
        {"/data/order/sub_total", "23.4"}, {"/data/details/0/tax", "0.00"}, {"/source", "zelmora"},
        {"/uuid", "z-100"}, {"/daily_seq", 42}, {"/online_seq", 42}, {"/kind", "pickup"},
        {"/created_at", "2026-12-17 18:00:00"}, {"/service_kind", "ASAP"},
        {"/data/order/tax/total", "2.1"}, {"/data/order/tax/data/online/amount", "2.1"}}},
      {"PendingTakesTheStoreRate",
       [](Json& o, ZelmoraTransformInput& in) {
         // Unpaid orders owe the full 25.5 and take tax from the store's rate on each line. The
         // order's own tax block must be zero although the payload still has a totalTaxAmount of
         // 2.1.
         o["payment_status"] = "PENDING";
         in.taxRate = 8.875;
       },
       {{"/data/order/balance", "25.5"}, {"/data/order/remaining", "25.5"}, {"/type", "instore"},
        {"/pay_status", "PENDING"}, {"/data/order/instorepay", true}, {"/data/order/tax/total", "0.00"},
        {"/data/order/tax/total_v", 0.0}, {"/data/order/tax/data", Json::object()},
        {"/data/details/0/tax", "8.875"}}},
      {"PendingRateAsText",
       [](Json& o, ZelmoraTransformInput& in) {
         // The rate is accepted as text too and padded to three decimals.
         o["payment_status"] = "PENDING";
         in.taxRate = "0.08";
       },
       {{"/data/details/0/tax", "0.080"}}},
      {"PendingWithoutRate", [](Json& o, ZelmoraTransformInput&) { o.erase("payment_status"); },
       {{"/data/details/0/tax", "0.000"}, {"/pay_status", "PENDING"}}},
      {"DeliveryKind", [](Json& o, ZelmoraTransformInput&) { o["service_type"] = "Delivery"; },
       {{"/kind", "delivery"}}},
      {"NoServiceTypeIsPickup", [](Json& o, ZelmoraTransformInput&) { o.erase("service_type"); },
       {{"/kind", "pickup"}}},
      {"CashDiscountFeeTakenOff",
       [](Json& o, ZelmoraTransformInput&) {
         // The cash discount of 1 leaves the total of 3, giving 2.00. The service fee of 0.5 stays
         // inside, since its calculation has CD false.
         o["cartData"]["Tax"]["totalFee"] = 3;
         o["cartData"]["Tax"]["fee"] = Json::parse(R"([{"name":"svc","value":0.5},{"name":"cd","value":1}])");
         o["cartData"]["Tax"]["fee_calculation"] = Json::parse(R"([{"name":"svc","CD":false},{"name":"cd","CD":true}])");
       },
       {{"/data/order/fee/total", "2.00"}, {"/data/order/fee/data/fee/value", "2.00"},
        {"/data/order/fee/total_v", 2.0}}},
      {"FeeWithoutCashDiscount",
       [](Json& o, ZelmoraTransformInput&) {
         // The same fee name with CD false takes nothing off, so the flag decides and not the
         // name.
         o["cartData"]["Tax"]["totalFee"] = 3;
         o["cartData"]["Tax"]["fee"] = Json::parse(R"([{"name":"cd","value":1}])");
         o["cartData"]["Tax"]["fee_calculation"] = Json::parse(R"([{"name":"cd","CD":false}])");
       },
       {{"/data/order/fee/total", "3.00"}, {"/data/order/fee/data/fee/amount", "3.00"}}},
      {"FeeAllCashDiscountPlusDelivery",
       [](Json& o, ZelmoraTransformInput&) {
         // The fee is used up by the cash discount, 1 - 1 = 0, so its entry disappears and the
         // delivery charge makes up the whole total.
         o["cartData"]["Tax"]["totalFee"] = 1;
         o["cartData"]["Tax"]["totalDeliveryCharge"] = 4;
         o["cartData"]["Tax"]["fee"] = Json::parse(R"([{"name":"cd","value":1}])");
         o["cartData"]["Tax"]["fee_calculation"] = Json::parse(R"([{"name":"cd","CD":true}])");
       },
       {{"/data/order/fee/data/fee", absent}, {"/data/order/fee/data/delivery/value", "4.00"},
        {"/data/order/fee/total", "4.00"}}},
      {"DiscountPriceAndPercent",
       [](Json& o, ZelmoraTransformInput&) {
         // The percentage is turned into a fraction, 10 / 100 = "0.10", while the amount stays the
         // price of 5.
         o["cartData"]["Discount"] = {{"discount_price", 5}, {"discount_percentage", 10}};
       },
       {{"/data/order/disc/total", "5.00"}, {"/data/order/disc/data/percentage_disc/value", "0.10"},
        {"/data/order/disc/data/percentage_disc/amount", "5.00"}}},
      {"DiscountAsTextIsNone",
       [](Json& o, ZelmoraTransformInput&) { o["cartData"]["Discount"] = {{"discount_price", "5"}}; },
       {{"/data/order/disc/total", "0.00"}, {"/data/order/disc/data", Json::object()}}},
      {"TipShortestText", [](Json& o, ZelmoraTransformInput&) { o["cartData"]["tipValue"] = 2; },
       {{"/data/order/grat/total", "2.0"}, {"/data/order/grat/data/tip/value", "2.0"}}},
      {"MultiPriceInRange",
       [](Json& o, ZelmoraTransformInput&) {
         // The index counts from zero, so 1 picks Large. Its second-language name goes into `lan`,
         // while the item's own name, having no translation, is repeated there.
         zelmoraItem(o)["selectedMultiPrice"] = 1;
         zelmoraItem(o)["multi_price"] =
             Json::parse(R"([{"name":"Small","price":9},{"name":"Large","secondlang_name":"Grand","price":14.5}])");
       },
       {{"/data/details/0/unit_price", "14.5"}, {"/data/details/0/name", "(Large) Pad Thai"},
        {"/data/details/0/lan", "(Grand) Pad Thai"}}},
      {"MultiPriceOutOfRange",
       [](Json& o, ZelmoraTransformInput&) {
         // An index of 5 in a list of one falls back to the item's own price and name.
         zelmoraItem(o)["selectedMultiPrice"] = 5;
         zelmoraItem(o)["multi_price"] = Json::parse(R"([{"name":"Small","price":9}])");
       },
       {{"/data/details/0/unit_price", "12.75"}, {"/data/details/0/name", "Pad Thai"}}},
      {"MultiPriceNotAnInteger",
       [](Json& o, ZelmoraTransformInput&) {
         // 0.5 must not be cut to 0, which would pick Small at 9.
         zelmoraItem(o)["selectedMultiPrice"] = 0.5;
         zelmoraItem(o)["multi_price"] = Json::parse(R"([{"name":"Small","price":9}])");
       },
       {{"/data/details/0/unit_price", "12.75"}, {"/data/details/0/lan", "Pad Thai"}}},
      {"SingleAddonIndividual",
       [](Json& o, ZelmoraTransformInput& in) {
         // 3 dishes with 2 eggs each count 6 eggs. The sub_total is 1.5 * 2 = "3.0", written in
         // the shortest form.
         zelmoraItem(o)["quantity"] = 3;
         zelmoraItem(o)["addonsgroup"] = Json::parse(
             R"([{"addonIndex":[{"type":"single","AddonName":"Egg","AddonPrice":1.5,
                                 "selected":{"add_on_option_quantity":2}}]}])");
         in.settings = {{"mod_individual_price", true}};
       },
       {{"/data/details/0/count", "3"}, {"/data/details/0/subs/0/unit_price", "1.5"},
        {"/data/details/0/subs/0/sub_total", "3.0"}, {"/data/details/0/subs/0/count", "6"},
        {"/data/details/0/subs/0/kind", "MOD"}, {"/data/details/0/subs/0/name", "Egg"},
        {"/data/details/0/subs/0/lan", "Egg"}}},
      {"SingleAddonShared",
       [](Json& o, ZelmoraTransformInput& in) {
         zelmoraItem(o)["quantity"] = 3;
         zelmoraItem(o)["addonsgroup"] = Json::parse(
             R"([{"addonIndex":[{"type":"single","AddonName":"Egg","AddonPrice":1.5,
                                 "selected":{"add_on_option_quantity":2}}]}])");
         // The setting must be the JSON value true. As a text it is ignored, so the count stays at
         // 2.
         in.settings = {{"mod_individual_price", "true"}};
       },
       {{"/data/details/0/subs/0/count", "2"}, {"/data/details/0/subs/0/sub_total", "3.0"}}},
      {"MultipleAddonsAndNote",
       [](Json& o, ZelmoraTransformInput&) {
         // Four entries are offered but two become lines: Lime and Chili. The unknown type and the
         // single choice with nothing selected are passed over, so the note sits at index 2 and
         // index 3 must not exist.
         zelmoraItem(o)["addonsgroup"] = Json::parse(
             R"([{"addonIndex":[{"type":"multiple","selected":[{"AddonName":"Lime","AddonPrice":0},
                                   {"AddonName":"Chili","secondlang_name":"Ot","AddonPrice":0.25}]},
                                {"type":"other","selected":{"AddonName":"x"}},
                                {"type":"single","selected":null}]}])");
         // Both members are needed for a note line; the text alone would give none.
         zelmoraItem(o)["instruction"] = true;
         zelmoraItem(o)["note"] = "No peanuts";
       },
       {{"/data/details/0/subs/0/name", "Lime"}, {"/data/details/0/subs/0/unit_price", "0.0"},
        {"/data/details/0/subs/1/lan", "Ot"}, {"/data/details/0/subs/1/sub_total", "0.25"},
        {"/data/details/0/subs/2/kind", "NOTE"}, {"/data/details/0/subs/2/name", "No peanuts"},
        {"/data/details/0/subs/2/unit_price", "0.00"}, {"/data/details/0/subs/3", absent}}},
      {"KitchenRouting",
       [](Json& o, ZelmoraTransformInput& in) {
         // The item id is the number 7 while the routing key is a text, so this also covers the
         // conversion. The null and the empty printer are dropped.
         in.routing = Json::parse(R"({"7":["bar", null, "", "grill"]})");
         // An item with no price or Total shows the "0.0" defaults.
         o["cartData"]["Cart"]["cartItem"].push_back({{"itemId", "8"}, {"name", "Tea"}});
         // A single printer given as text must come out as a list of one.
         in.routing["8"] = "front";
       },
       {{"/data/details/0/kitchen", Json::array({"bar", "grill"})}, {"/data/details/1/kitchen", Json::array({"front"})},
        {"/data/details/1/unit_price", "0.0"}, {"/data/details/1/sub_total", "0.0"},
        {"/data/details/1/count", "null"}}},
      {"CreditCardPayment",
       [](Json& o, ZelmoraTransformInput& in) {
         o["payment_type"] = "credit card";
         // Status and card_type are missing on purpose of the case: they must come out as APPROVED
         // and CREDIT. The one authorized_amount has to fill both total and amount.
         o["paymentinfo"] = {{"card_number", "4242"}, {"transaction_id", "t-1"}, {"authorized_amount", "25.50"},
                             {"card_name", "Ann O'Brien"}};
         // The payment takes its station from the template's input and its cashier from
         // currentServer.
         in.order.station = "s1";
         in.currentServer = "u9";
       },
       {{"/data/pay/0/method", "CREDIT"}, {"/data/pay/0/kind", "online"}, {"/data/pay/0/gateway", "online"},
        {"/data/pay/0/status", "APPROVED"}, {"/data/pay/0/card_type", "CREDIT"}, {"/data/pay/0/last4", "4242"},
        {"/data/pay/0/trans_id", "t-1"}, {"/data/pay/0/total", "25.50"}, {"/data/pay/0/amount", "25.50"},
        {"/data/pay/0/cust_name", "Ann O'Brien"}, {"/data/pay/0/station", "s1"}, {"/data/pay/0/cashier", "u9"},
        {"/data/pay/0/order_id", "z-100"}}},
      {"CashPayment",
       [](Json& o, ZelmoraTransformInput&) { o["paymentinfo"] = {{"status", "SETTLED"}, {"card_number", "4242"}}; },
       {{"/data/pay/0/method", "CASH"}, {"/data/pay/0/status", "SETTLED"}, {"/data/pay/0/last4", ""},
        {"/data/pay/0/total", "0.00"}, {"/data/pay/1", absent}}},
      {"UnpaidHasNoPayment",
       [](Json& o, ZelmoraTransformInput&) {
         // The payment part exists, so it is the unpaid status alone that keeps the payment list
         // empty.
         o["payment_status"] = "PENDING";
         o["paymentinfo"] = Json::object();
       },
       {{"/data/pay/0", absent}}},
      {"QuotesKeptAsReceived",
       [](Json& o, ZelmoraTransformInput&) {
         o["name"] = "O'Brien";
         o["user_data"] = {{"email", "ob@x.ie"}};
         // Neither add2 nor zip_code is given: addr1 must not end in a blank, and zip is an empty
         // text rather than absent. The table number is expected twice, with the customer and on
         // the order.
         o["cartData"]["cartDetail"] = Json::parse(
             R"({"delivery_address":{"city":"Cork","add1":"1 King's Rd","state":"CO"},
                 "instructions":"Ring 'twice'","table_number":"T4"})");
         zelmoraItem(o)["name"] = "Chef's Special";
       },
       {{"/data/customer/first_name", "O'Brien"}, {"/data/customer/email", "ob@x.ie"},
        {"/data/customer/addr1", "1 King's Rd"}, {"/data/customer/zip", ""}, {"/data/customer/city", "Cork"},
        {"/data/customer/cust_msg", "Ring 'twice'"}, {"/data/customer/table", "T4"}, {"/table_number", "T4"},
        {"/data/details/0/name", "Chef's Special"}}},
      {"CustomerWithoutOptionalParts", [](Json&, ZelmoraTransformInput&) {},
       {{"/data/customer/first_name", "Ann"}, {"/data/customer/phone", "5551234"},
        {"/data/customer/email", absent}, {"/data/customer/city", absent}, {"/table_number", absent}}},
  };
}

class ZelmoraTransformer : public ::testing::TestWithParam<ZelmoraCase> {};

// Edits a fresh base order, transforms it and checks each listed pointer. The template's inputs
// other than the store id stay at their defaults unless the case sets them.
TEST_P(ZelmoraTransformer, GoldenCase) {
  const ZelmoraCase& c = GetParam();
  Json order = zelmoraBaseOrder();
  ZelmoraTransformInput in;
  in.order.storeId = "store-1";
  c.edit(order, in);
  const Json got = transformZelmoraOrder(order, in);
  for (const auto& [where, want] : c.expect) {
    const Json::json_pointer pointer(where);
    // Must come before the lookups below, which would fail on a member that is rightly missing.
    // The message prints the value found instead.
    if (want == "<absent>") {
      EXPECT_FALSE(got.contains(pointer)) << where << ": " << got.value(pointer, Json()).dump();
      continue;
    }
    // ASSERT, because at() throws on a missing pointer; the test stops here with the pointer's
    // name instead of an exception.
    ASSERT_TRUE(got.contains(pointer)) << where;
    EXPECT_EQ(got.at(pointer), want) << where;
  }
  // What the template gave stays.
  EXPECT_EQ(got.at("status"), "PENDING");
  // Compared with the edited order, so cases that add an item are covered too: one line for each
  // cart item.
  EXPECT_EQ(got.at("data").at("details").size(), order["cartData"]["Cart"]["cartItem"].size());
}

// The last argument names each test after its case, so a failure shows the case and not an index.
INSTANTIATE_TEST_SUITE_P(Table, ZelmoraTransformer, ::testing::ValuesIn(zelmoraCases()),
                         [](const ::testing::TestParamInfo<ZelmoraCase>& info) { return info.param.name; });

TEST(ZelmoraTransformerFailures, MissingPartsAndWrongKindsThrow) {
  // Each entry spoils one thing in a good order: the three required maps in turn, then a name that
  // is a number, then a cart item that is a text.
  const std::vector<std::function<void(Json&)>> breaks = {
      [](Json& o) { o.erase("cartData"); },
      [](Json& o) { o["cartData"].erase("Cart"); },
      [](Json& o) { o["cartData"].erase("Tax"); },
      [](Json& o) { o["name"] = 12; },
      [](Json& o) { o["cartData"]["Cart"]["cartItem"].push_back("not an item"); },
  };
  for (size_t i = 0; i < breaks.size(); ++i) {
    // Rebuilt for each break, so an exception can come from that one change alone.
    Json order = zelmoraBaseOrder();
    breaks[i](order);
    EXPECT_ANY_THROW(transformZelmoraOrder(order, ZelmoraTransformInput{})) << "case " << i;
  }
}

TEST(ZelmoraTransformerFailures, AddOnLinesGetTheirOwnIds) {
  Json order = zelmoraBaseOrder();
  // The two add-ons have no price and no count, so the lines also show what is assumed then.
  zelmoraItem(order)["addonsgroup"] = Json::parse(
      R"([{"addonIndex":[{"type":"multiple","selected":[{"AddonName":"A"},{"AddonName":"B"}]}]}])");
  const Json got = transformZelmoraOrder(order, ZelmoraTransformInput{});
  const Json& subs = got["data"]["details"][0]["subs"];
  ASSERT_EQ(subs.size(), 2u);
  // The ids are random, so the test can ask only that they differ.
  EXPECT_NE(subs[0]["item_id"], subs[1]["item_id"]);
  EXPECT_EQ(subs[0]["order_id"], "z-100");
  // With no add_on_option_quantity, one piece is assumed.
  EXPECT_EQ(subs[0]["count"], "1");
}

}  // namespace
}  // namespace kestrio
