/*
 * Checks the delivery rules and the customer record with fixed inputs, without network, database
 * or page. The fee and route cases sit on either side of a bound or a rounding point, and the
 * re-order cases look at what is dropped as much as at what is kept. One test passes re-ordered
 * lines through the conflict merge, since line identity matters there. Each test builds its own
 * data, so they can run in any order.
 */
#include "app/domain/orders/delivery_rules.h"

#include <gtest/gtest.h>

#include "app/domain/orders/conflict_merge.h"
#include "app/domain/orders/delivery_customer_info.h"

namespace kestrio::delivery {
namespace {

TEST(DeliveryFee, TierByDistance) {
  const FeeSettings defaults;
  struct Case {
    const char* name;
    FeeSettings settings;
    std::int64_t meters;
    std::optional<std::string> fee;
  };
  // As many bounds as fees leaves no open-ended tier: 8000 m is about 4.97 miles, past the last
  // bound of 3, so no fee is found.
  FeeSettings three;
  three.fees = {1, 2, 3};
  three.bounds = {1, 2, 3};
  FeeSettings unbounded;
  // Without bounds the first fee is already open-ended, so even 90000 m, about 56 miles, costs
  // 2.00.
  unbounded.bounds = {};
  const Case cases[] = {
      {"1.9996 mi is inside 2", defaults, 3218, "2.00"},
      {"2.0002 mi passes 2", defaults, 3219, "2.50"},
      {"4.49997 mi is the last tier", defaults, 7242, "3.00"},
      {"beyond the last of three bounds", three, 8000, std::nullopt},
      {"no bounds: the first fee", unbounded, 90000, "2.00"},
  };
  // Uses the same metres-to-miles divisor as readRoute, so neighbouring metre values fall on the
  // two sides of a bound: 3218 / 1609.344 is 1.9996 and 3219 gives 2.0002.
  for (const Case& c : cases) EXPECT_EQ(tierFeeText(c.settings, c.meters / 1609.344), c.fee) << c.name;
  EXPECT_EQ(tierFeeText(defaults, 2.0), "2.00") << "a distance equal to a bound belongs to it";
}

TEST(DeliveryFee, SettingsFromFees) {
  // The radius is given as text here to go through the parsing branch.
  const FeeSettings s =
      FeeSettings::from(Json{{"delivery_fee", {4, 6}}, {"by_distance", {3}}, {"store_radius", "5.5"}});
  EXPECT_EQ(s.fees, (std::vector<double>{4, 6}));
  EXPECT_EQ(s.radius, 5.5);
  EXPECT_EQ(FeeSettings::from(Json{{"store_radius", "far"}}).radius, 8) << "an unreadable radius";
  // A fee written as text is refused, unlike the radius, which may be text.
  EXPECT_THROW(FeeSettings::from(Json{{"delivery_fee", {"2"}}}), std::runtime_error);
  // An empty list replaces the default fees instead of falling back to them, so there is no first
  // fee.
  EXPECT_EQ(firstFeeText(FeeSettings::from(Json{{"delivery_fee", Json::array()}})), std::nullopt);
}

TEST(DeliveryFee, FeeList) {
  const auto entries = feeEntries(FeeSettings{});
  // Five default fees against two bounds: two bounded entries and three open-ended ones.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].label, "$2.00 (\u22642.0 mi)");
  EXPECT_EQ(entries[0].subtitle, "\u22642.0 mi");
  EXPECT_EQ(entries[2].label, "$3.00 (>4.0 mi)");
  EXPECT_FALSE(entries[2].maxDistance);
  EXPECT_EQ(recommendedEntry(entries, 3.0), 1u);
  // 9 miles lies beyond the default radius of 8, yet an entry is still recommended, because the
  // radius plays no part in the choice. Of the three open-ended entries the earliest wins.
  EXPECT_EQ(recommendedEntry(entries, 9.0), 2u);
  FeeSettings unbounded;
  unbounded.bounds = {};
  EXPECT_EQ(feeEntries(unbounded)[0].label, "$2.00");
  EXPECT_EQ(feeEntries(unbounded)[0].subtitle, "Any distance");
  EXPECT_EQ(boundText(2.5), "2.5");
}

TEST(DeliveryRoute, ReadsRepliesOfBothShapes) {
  // The object form with a "routes" key; the bare array form follows below.
  const auto r = readRoute(Json{{"routes", {{{"distanceMeters", 3219}, {"duration", "754s"}}}}});
  ASSERT_TRUE(r);
  // 754 / 60 is 12.57, so the minutes round up to 13, while 3219 m shows as 2.0 with one decimal.
  EXPECT_EQ(distanceText(*r), "2.0 mi \u2022 13 mins");
  const auto list = readRoute(Json::array({{{"distanceMeters", 1609}, {"duration", "90s"}}}));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->minutes, 2) << "1.5 minutes round away from zero";
  EXPECT_FALSE(readRoute(Json{{"routes", Json::array()}}));
  EXPECT_FALSE(readRoute(Json{{"routes", {{{"distanceMeters", 10}}}}})) << "no duration";
  // The key is present but holds a fraction, so this throws, where the missing duration above
  // gives an empty result.
  EXPECT_THROW(readRoute(Json{{"routes", {{{"distanceMeters", 10.5}, {"duration", "5s"}}}}}), std::runtime_error);
  // Removing the "s" leaves "oon", which is no number.
  EXPECT_THROW(readRoute(Json{{"routes", {{{"distanceMeters", 10}, {"duration", "soon"}}}}}), std::runtime_error);
  // The blank before an empty zip is part of the expected text.
  EXPECT_EQ(addressLine("1 A St", "Town", "IL", ""), "1 A St, Town, IL ");
}

// Builds one entry with a single type, in the shape readAddressComponents reads.
Json component(const char* type, const char* longName, const char* shortName) {
  return {{"types", {type}}, {"long_name", longName}, {"short_name", shortName}};
}

TEST(DeliveryPlace, AddressComponents) {
  const PlaceAddress full = readAddressComponents(Json::array(
      {component("street_number", "14", "14"), component("route", "Oak Avenue", "Oak Ave"),
       component("locality", "Springfield", "Springfield"), component("administrative_area_level_1", "Illinois", "IL"),
       component("postal_code", "62702", "62702")}));
  EXPECT_EQ(full.street, "14 Oak Avenue");
  EXPECT_EQ(full.state, "IL") << "the short form";
  EXPECT_EQ(full.zip, "62702");
  const PlaceAddress routeOnly = readAddressComponents(Json::array({component("route", "Maple Rd", "Maple Rd")}));
  // Without a street number the street is the route alone, with no leading blank.
  EXPECT_EQ(routeOnly.street, "Maple Rd");
  EXPECT_EQ(routeOnly.zip, "");
  // The long name is a number and the short name is absent; either one is enough to throw.
  EXPECT_THROW(readAddressComponents(Json::array({{{"types", {"route"}}, {"long_name", 5}}})), std::runtime_error);
}

TEST(DeliveryPhone, SuggestionsOnePerNumber) {
  // The first two rows are the same number in different formats, so the kept name tells which row
  // won. The empty and the missing phone both have no digits and are dropped.
  const Json rows = Json::array({
      {{"customer_phone", "5551234567"}, {"customer_name", "Newer"}},
      {{"customer_phone", "(555) 123-4567"}, {"customer_name", "Older"}},
      {{"customer_phone", ""}, {"customer_name", "No phone"}},
      {{"customer_name", "Missing"}},
      {{"customer_phone", "5559990000"}, {"customer_name", "Other"}},
  });
  const Json kept = phoneSuggestions(rows);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]["customer_name"], "Newer");
  EXPECT_EQ(kept[1]["customer_name"], "Other");
  // With no state in the row, city and zip are joined by a single blank.
  EXPECT_EQ(suggestionAddress(Json{{"customer_addr1", "1 A St"}, {"customer_city", "Town"}, {"customer_zip", "1"}}),
            "1 A St, Town 1");
}

TEST(DeliveryHistory, ChipLabels) {
  // The text has no zone and is read as local time, so the expected day does not depend on the
  // machine's time zone.
  EXPECT_EQ(historyChipLabel(Json{{"created_at", "2026-03-07 10:00:00"}}, 0), "3/7/2026");
  // The index counts from 0 and the label from 1, so index 1 gives "Order 2".
  EXPECT_EQ(historyChipLabel(Json::object(), 1), "Order 2");
  EXPECT_EQ(historyChipLabel(Json{{"created_at", "yesterday"}}, 0), "Order 1");
}

TEST(DeliveryHistory, ReorderedLinesArePendingWithNewIds) {
  // Of the five lines l1 and l3 survive. l3 carries a key for each rule that drops one, and its
  // HOLD status must become PENDING; l4 and l5 spell their kind and status in other cases to show
  // that case does not matter.
  const Json lines = Json::array({
      {{"id", "l1"},
       {"order_id", "old"},
       {"status", "PLACED"},
       {"name", "Soup"},
       {"subs", {{{"id", "m1"}, {"order_id", "old"}}}}},
      {{"id", "l2"}, {"order_id", "old"}, {"status", "VOID"}, {"name", "Voided"}},
      {{"id", "l3"},
       {"order_id", "old"},
       {"status", "HOLD"},
       {"hold_till", "x"},
       {"gc_card_number", "9"},
       {"redemption_code", "R"},
       {"coupon_id", "c"},
       {"kind", "ITEM"}},
      {{"id", "l4"}, {"status", "PLACED"}, {"kind", "GiftCard"}, {"gc_card_number", "9"}, {"gc_amount", 50}},
      {{"id", "l5"}, {"status", "void"}, {"name", "Voided in lower case"}},
  });
  int n = 0;
  // The counter shows that dropped lines use up no id: the second surviving line gets id2 although
  // it was third in the input.
  const Json out = reorderLines(lines, "new", [&] { return "id" + std::to_string(++n); });
  ASSERT_EQ(out.size(), 2u) << "the voided lines and the gift card are left out";
  EXPECT_EQ(out[0]["id"], "id1");
  EXPECT_EQ(out[1]["id"], "id2");
  for (const Json& line : out) {
    EXPECT_EQ(line["order_id"], "new");
    EXPECT_EQ(line["status"], "PENDING");
  }
  EXPECT_EQ(out[0]["subs"][0]["order_id"], "new");
  EXPECT_EQ(out[0]["subs"][0]["id"], "m1") << "modifier entries keep their node id";
  for (const char* key : {"gc_card_number", "redemption_code", "coupon_id", "hold_till"})
    EXPECT_FALSE(out[1].contains(key)) << key;
  EXPECT_EQ(out[1]["kind"], "ITEM") << "other keys come along";
  // lines[3] is the gift card line l4.
  EXPECT_TRUE(reorderLines(Json::array({lines[3]}), "new", [] { return std::string("x"); }).empty())
      << "a sale of only a gift card leaves nothing to re-order";
}

// The past order's lines carry their own uuid; a re-order that kept it would make the
// second re-order of one past order the same line as the first wherever lines are
// matched by uuid (the conflict merge, the kitchen's tracking).
TEST(DeliveryHistory, TwoReordersOfOnePastOrderAreDistinctLines) {
  const Json past = Json::array({{{"id", "l1"}, {"uuid", "l1"}, {"order_id", "old"}, {"status", "PLACED"},
                                  {"kind", "ITEM"}, {"name", "Soup"}}});
  // The counter runs on across both calls, as a real id source would, so the two copies get new-1
  // and new-2. Both go to the same order "o1", which leaves the line's own identity to tell them
  // apart.
  int n = 0;
  const auto newId = [&] { return "new-" + std::to_string(++n); };
  const Json first = reorderLines(past, "o1", newId);
  const Json second = reorderLines(past, "o1", newId);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // id and uuid have to match, and differ from the past line's "l1"; a uuid copied from the past
  // would be shared by both re-orders.
  EXPECT_EQ(first[0]["uuid"], first[0]["id"]);
  EXPECT_NE(first[0]["uuid"], past[0]["uuid"]);

  // Starts with an empty details list, so the final count of 2 comes from the two adds alone.
  Json merged = Json{{"uuid", "o1"}, {"data", {{"details", Json::array()}}}};
  EXPECT_TRUE(conflict_merge::_addDetailToMerged(merged, first[0], -1));
  EXPECT_TRUE(conflict_merge::_addDetailToMerged(merged, second[0], -1)) << "the second re-order is a line of its own";
  EXPECT_EQ(merged["data"]["details"].size(), 2u);
}

TEST(DeliveryHistory, ACouponsDiscountIsNotReorderedButAHandMadeOneIs) {
  const Json disc = Json::parse(R"({"id": "DISC", "kind": "DISC", "type": "CREDIT", "count": "1"})");
  // Makes discount entries that differ in name and price alone, so the coupon's and the hand-made
  // one have the same kind.
  auto entry = [&](const char* name, const char* price) {
    Json e = disc;
    e["name"] = name;
    e["unit_price"] = price;
    return e;
  };
  const Json mod = Json::parse(R"({"id": "m1", "kind": "MOD", "name": "Extra cheese", "unit_price": "1.00"})");
  Json freeItem = Json::parse(R"({"id": "l1", "kind": "ITEM", "name": "Fries", "unit_price": "9.50",
                                  "redemption_code": "F1", "coupon_id": "c1"})");
  // One modifier and one coupon discount on the same line, to show that the filter removes entries
  // by kind and does not clear the whole list.
  freeItem["subs"] = Json::array({mod, entry("$9.50 OFF (F1)", "9.50")});
  Json lowerCase = freeItem;
  lowerCase["redemption_code"] = "F2";
  // The kind is in lower case, and as the sole entry it leaves an empty list behind, not a missing
  // key.
  lowerCase["subs"] = Json::array({Json{{"kind", "disc"}, {"name", "$9.50 OFF (F2)"}}});
  // No redemption_code on this line, which is what lets its DISC entry stay.
  Json byHand = Json::parse(R"({"id": "l2", "kind": "ITEM", "name": "Soup", "unit_price": "5.00"})");
  byHand["subs"] = Json::array({entry("$1.00 OFF", "1.00")});

  // All copies share the id "x", since identity is not under test here.
  const Json out = reorderLines(Json::array({freeItem, lowerCase, byHand}), "new", [] { return std::string("x"); });
  ASSERT_EQ(out.size(), 3u);
  // The discount was a separate entry in subs, so unit_price was never reduced and the copy simply
  // keeps it.
  EXPECT_EQ(out[0]["unit_price"], "9.50") << "at full price";
  EXPECT_FALSE(out[0].contains("redemption_code"));
  ASSERT_EQ(out[0]["subs"].size(), 1u);
  EXPECT_EQ(out[0]["subs"][0]["name"], "Extra cheese") << "the modifiers stay";
  EXPECT_TRUE(out[1]["subs"].empty());
  ASSERT_EQ(out[2]["subs"].size(), 1u);
  EXPECT_EQ(out[2]["subs"][0]["name"], "$1.00 OFF");
}

TEST(DeliveryCustomer, PhoneFormatAndMaps) {
  struct Case {
    const char* digits;
    const char* shown;
  };
  // The lengths sit around the points where the format changes: after three digits the bracket
  // closes, after six the dash appears.
  const Case cases[] = {{"", ""},
                        {"5", "(5"},
                        {"555", "(555"},
                        {"5551", "(555) 1"},
                        {"555123", "(555) 123"},
                        {"5551234", "(555) 123-4"},
                        {"5551234567", "(555) 123-4567"}};
  for (const Case& c : cases) EXPECT_EQ(_formatUsPhone(c.digits), c.shown) << c.digits;

  DeliveryCustomerInfo info;
  info.phone = "(555) 123-4567";
  info.name = "Ana Maria Lopez";
  info.kind = "pickup";
  const Json map = info.toMap();
  std::vector<std::string> keys;
  // Keys are compared in iteration order, so this holds as long as Json keeps insertion order.
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"phone", "normed_phone", "name", "addr1", "city", "state", "zip",
                                            "cust_msg", "pvt_msg", "fee", "kind"}));
  EXPECT_EQ(map["normed_phone"], "5551234567");
  // Compares all ten fields through the defaulted operator==; normed_phone is ignored on the way
  // back.
  EXPECT_EQ(DeliveryCustomerInfo::fromMap(map), info);
  const Json re = reorderCustomerMap(info, "pickup");
  // "pickup" is not "delivery", so the type falls to "instore".
  EXPECT_EQ(re["type"], "instore");
  EXPECT_EQ(re["first_name"], "Ana");
  EXPECT_EQ(re["last_name"], "Maria Lopez");
  EXPECT_EQ(re["addr2"], "");
}

TEST(DeliveryCustomer, OrderRecordRoundTrip) {
  // Nearly each value is in its fallback place: the phone on the order, the name in two parts with
  // stray blanks, the address under "street". The fee entry already exists, with an empty kind.
  Json order = {{"kind", "delivery"},
                {"cust_phone", "5550001111"},
                {"data",
                 {{"customer", {{"first_name", " Kim "}, {"last_name", "Ng"}, {"street", "1 A St"}}},
                  {"order", {{"fee", {{"data", {{"delivery", {{"value", "0.00"}, {"kind", ""}}}}}}}}}}}};
  DeliveryCustomerInfo info = customerInfoFromOrder(order);
  EXPECT_EQ(info.phone, "5550001111");
  EXPECT_EQ(info.name, "Kim Ng");
  EXPECT_EQ(info.addr1, "1 A St");
  EXPECT_EQ(info.fee, "") << "0.00 is no fee";
  EXPECT_EQ(info.kind, "delivery");
  info.fee = "3.00";
  info.phone = "(555) 222-3333";
  writeCustomerRecord(order, info);
  // Digits alone go to cust_phone, while data.customer keeps the phone as typed.
  EXPECT_EQ(order["cust_phone"], "5552223333");
  EXPECT_EQ(order["cust_status"], "ACTIVE");
  EXPECT_EQ(order["data"]["customer"], info.toMap());
  // The entry was there before, so its empty kind stays and no default name is added.
  EXPECT_EQ(order["data"]["order"]["fee"]["data"]["delivery"],
            (Json{{"value", "3.00"}, {"kind", ""}, {"amount", "3.00"}}));
  // The record still holds the fee "3.00", but a pickup writes "0.00". The empty order shows that
  // all missing levels down to the delivery entry are created, this time with the default name and
  // kind.
  info.kind = "pickup";
  Json bare = Json::object();
  writeCustomerRecord(bare, info);
  EXPECT_EQ(bare["data"]["order"]["fee"]["data"]["delivery"],
            (Json{{"name", "Delivery Fee"}, {"kind", "$"}, {"value", "0.00"}, {"amount", "0.00"}}));
  EXPECT_EQ(bare["kind"], "pickup");
}

}  // namespace
}  // namespace kestrio::delivery
