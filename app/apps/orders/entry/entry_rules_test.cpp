/*
 * Exercises the order entry rules on literal JSON, with no store, screen or backend behind them.
 * Together the tests cover an entry's path: the payload is decoded, the kind settled, the workflow
 * switches read, a table's open orders found, and the overrides of a new order built. The loops
 * stream a case name or its numbers into the failure message, since one expectation there serves
 * several cases.
 */
#include "app/apps/orders/entry/entry_rules.h"

#include <gtest/gtest.h>

namespace kestrio::order_entry {
namespace {

TEST(OrderEntryRules, KindResolution) {
  struct Case {
    const char* name;
    std::optional<QString> route;
    std::optional<Json> payload;
    const char* want;
  };
  // Rows two and three give the lower source a different value, so a swapped order would show: the
  // route's "dinein" must beat the payload's "pickup", and that "pickup" must beat "service_kind".
  const Case cases[] = {
      {"nothing: to go", std::nullopt, std::nullopt, "togo"},
      {"the route's kind", QString("dinein"), Json{{"kind", "pickup"}}, "dinein"},
      {"the payload's kind", std::nullopt, Json{{"kind", "pickup"}, {"service_kind", "delivery"}}, "pickup"},
      {"the payload's service kind", std::nullopt, Json{{"service_kind", "delivery"}}, "delivery"},
  };
  for (const Case& c : cases) EXPECT_EQ(_resolveKind(c.route, c.payload), c.want) << c.name;
  // An entry of the wrong type does not fall through to the next source: the number 3 throws
  // instead of ending at "togo".
  EXPECT_THROW(_resolveKind(std::nullopt, Json{{"kind", 3}}), std::runtime_error);
}

TEST(OrderEntryRules, PayloadDecoding) {
  const auto phone = _decodePayload(QString(R"({"phone":"5551234567"})"), std::nullopt);
  ASSERT_TRUE(phone.customer);
  EXPECT_EQ(phone.customer->kind, "delivery");
  EXPECT_EQ(phone.customer->phone, "5551234567");
  // Decodes to {"phone":"55"}. The route's "pickup" takes the place of the default "delivery" seen
  // above.
  const auto encoded = _decodePayload(QString("%7B%22phone%22%3A%2255%22%7D"), QString("pickup"));
  ASSERT_TRUE(encoded.customer) << "still URI-encoded";
  EXPECT_EQ(encoded.customer->kind, "pickup");
  // Valid JSON of the wrong shape and text that does not parse both end as no payload, not as an
  // exception.
  EXPECT_FALSE(_decodePayload(QString("[1,2]"), std::nullopt).payload) << "not an object";
  EXPECT_FALSE(_decodePayload(QString("{oops"), std::nullopt).payload);
  // Payload and customer are judged apart: the object is kept although its phone is a number.
  const auto numeric = _decodePayload(QString(R"({"phone":5})"), std::nullopt);
  EXPECT_TRUE(numeric.payload);
  EXPECT_FALSE(numeric.customer) << "a phone that is no text makes no customer";
}

TEST(OrderEntryRules, WorkflowStages) {
  struct Case {
    const char* name;
    Json workflow;
    const char* kind;
    bool useTable, askGuests, pinned, autoNew;
  };
  // With every switch on, the first two rows differ by their kind alone: "togo" drops table,
  // guests and pinned user but keeps the automatic number.
  const Json all = {
      {"use_table", true}, {"guest_count", true}, {"try_pinned_user_for_table", true}, {"auto_new_order", true}};
  const Case cases[] = {
      {"dine in with every switch", all, "dinein", true, true, true, true},
      {"to go only numbers at once", all, "togo", false, false, false, true},
      {"a text true is off", Json{{"use_table", "true"}, {"guest_count", 1}}, "dinein", false, false, false, false},
      {"only tables", Json{{"use_table", true}}, "dinein", true, false, false, false},
  };
  for (const Case& c : cases) {
    // Fresh flags for each case, because the call writes into the struct it is given and a true
    // left over would blur the next row.
    WorkflowFlags f;
    _hydrateWorkflowFlags(c.workflow, c.kind, f);
    EXPECT_EQ(f.useTable, c.useTable) << c.name;
    EXPECT_EQ(f.askGuestCount, c.askGuests) << c.name;
    EXPECT_EQ(f.tryPinnedUserForTable, c.pinned) << c.name;
    EXPECT_EQ(f.autoNewOrder, c.autoNew) << c.name;
  }
  // Starts with true flags, so a reset to the defaults would show; "dinein" rules out that the
  // kind cleared them.
  WorkflowFlags kept{true, true, false, true};
  _hydrateWorkflowFlags(Json("no map"), "dinein", kept);
  EXPECT_TRUE(kept.useTable) << "data that is no map leaves the flags";
}

TEST(OrderEntryRules, OpenOrdersOnTable) {
  // Two of five survive for t1. The integer 1 counts as open, the text "true" does not; the third
  // order's facts put it on t1 despite its own t2; the fourth repeats the id "one"; the fifth has
  // no id.
  const std::vector<Json> orders = {
      {{"uuid", "one"}, {"open", 1}, {"table_id", "t1"}},
      {{"uuid", "text"}, {"open", "true"}, {"table_id", "t1"}},
      {{"id", "facts"}, {"open", true}, {"table_id", "t2"}, {"facts", {{"table_id", "t1"}}}},
      {{"uuid", "one"}, {"open", true}, {"table_id", "t1"}},
      {{"open", true}, {"table_id", "t1"}},
  };
  // The pointers lead into orders, which must neither grow nor go away while refs and the results
  // are in use.
  std::vector<const Json*> refs;
  for (const Json& o : orders) refs.push_back(&o);
  const auto onT1 = openOrdersOnTable(refs, "t1");
  ASSERT_EQ(onT1.size(), 2u);
  EXPECT_EQ((*onT1[0])["uuid"], "one");
  EXPECT_EQ((*onT1[1])["id"], "facts");
  EXPECT_TRUE(openOrdersOnTable(refs, "t2").empty()) << "the facts table wins over the order's";
  EXPECT_TRUE(openOrdersOnTable(refs, "").empty());
}

TEST(OrderEntryRules, PickerTile) {
  // The input uses "grandTotal" and "seq", and names both a cashier and a server in the facts, so
  // the checks also show which source fills each field of the tile.
  const RecallTileData d = _tileDataFromOrder(
      Json{{"uuid", "u1"},
           {"kind", "dinein"},
           {"grandTotal", "12.5"},
           {"seq", 7},
           {"cashier", "Al"},
           {"is_conflict", true},
           {"facts", {{"customer_name", "Kim"}, {"table_name", "T4"}, {"server_name", "Bea"}, {"status", ""}}}});
  EXPECT_EQ(d.order_id, "u1");
  // The text "12.5" is read as an amount and written with two decimals.
  EXPECT_EQ(d.grand_total, "12.50");
  EXPECT_EQ(d.daily_seq, "7");
  EXPECT_EQ(d.server_name, "Bea");
  EXPECT_EQ(d.customer_name, "Kim");
  EXPECT_EQ(d.table_name, "T4");
  EXPECT_TRUE(d.is_conflict);
  // A total that is no number is shown as it stands.
  EXPECT_EQ(_tileDataFromOrder(Json{{"grand_total", "n/a"}}).grand_total, "n/a");
}

TEST(OrderEntryRules, OverridesWithoutInputs) {
  OverrideInputs in;
  in.kind = "togo";
  // Whole-map equality also proves what is absent: no table, server, guest or customer keys. The
  // "order" map under "data" is there even when empty.
  EXPECT_EQ(_buildOverrides(in, nullptr, nullptr, nullptr),
            (Json{{"service_kind", "togo"}, {"data", {{"order", Json::object()}}}}));
}

TEST(OrderEntryRules, OverridesOfATableServerAndGuests) {
  OverrideInputs in;
  in.kind = "dinein";
  in.tableId = "t1";
  in.roomId = "r1";
  in.serverId = "e1";
  in.guestStageOn = true;
  const Json users = {{"e1", {{"first_name", "Ann"}, {"last_name", "Lee"}}}};
  // Rooms and tables share one map, keyed by id. The table has no name here, so its id must stand
  // in for it.
  const Json house = {{"r1", {{"name", "Patio"}}}, {"t1", {{"kind", "TABLE"}}}};
  const Json out = _buildOverrides(in, nullptr, users, house);
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  // Comparing the keys as a list pins the sequence they are written in as well as the set, which
  // needs a Json that keeps insertion order.
  EXPECT_EQ(keys, (std::vector<std::string>{"room_id", "room_name", "table_id", "table_name", "server_id",
                                            "server_first_name", "server_last_name", "guest_count", "guest_adults",
                                            "guest_kids", "service_kind", "data"}));
  EXPECT_EQ(out["table_name"], "t1") << "a table without a name";
  EXPECT_EQ(out["room_name"], "Patio");
  const Json& order = out["data"]["order"];
  EXPECT_EQ(order["table"], "t1");
  EXPECT_EQ(order["server"], (Json{{"id", "e1"}, {"first_name", "Ann"}, {"last_name", "Lee"}}));
  for (const char* key : {"guest_count", "guest_adults", "guest_kids"}) {
    EXPECT_EQ(out[key], 0) << "a skipped guest stage writes zeros: " << key;
    EXPECT_EQ(order[key], 0) << key;
  }
}

TEST(OrderEntryRules, AutomaticGratuityAtTheThreshold) {
  const Json fees = {{"auto_grat", 18}, {"auto_grat_guest_num", 6}};
  struct Case {
    int adults, kids;
    bool grat;
  };
  // Adults and kids count together against the threshold of 6: 4+2 reaches it, 5+0 stays below,
  // 7+0 passes it.
  for (const Case c : {Case{4, 2, true}, Case{5, 0, false}, Case{7, 0, true}}) {
    OverrideInputs in;
    in.kind = "dinein";
    in.adults = c.adults;
    in.kids = c.kids;
    const Json order = _buildOverrides(in, fees, nullptr, nullptr)["data"]["order"];
    ASSERT_EQ(order.contains("grat"), c.grat) << c.adults << "+" << c.kids;
    // The fee document's number 18 arrives in the order as the text "18.00".
    if (c.grat) EXPECT_EQ(order["grat"]["data"]["service_fee"]["value"], "18.00");
  }
  // Six guests would pass a plain "at least 0" comparison, so this shows that 0 switches the
  // gratuity off.
  OverrideInputs six;
  six.adults = 6;
  EXPECT_FALSE(
      _buildOverrides(six, Json{{"auto_grat", 18}, {"auto_grat_guest_num", 0}}, nullptr, nullptr)["data"]["order"]
          .contains("grat"))
      << "a threshold of 0 never applies";
}

TEST(OrderEntryRules, OverridesOfACustomerAndThePayload) {
  DeliveryCustomerInfo c;
  c.phone = "(555) 123-4567";
  c.fee = "4.50";
  c.kind = "delivery";
  OverrideInputs in;
  in.kind = "delivery";
  in.customer = c;
  in.payload =
      Json{{"data", {{"extra", 1}, {"order", {{"note", "x"}, {"fee", {{"data", {{"delivery", {{"kind", "$"}}}}}}}}}}}};
  const Json out = _buildOverrides(in, nullptr, nullptr, nullptr);
  // The brackets, space and dash of the typed phone are dropped and its digits stay.
  EXPECT_EQ(out["cust_phone"], "5551234567");
  EXPECT_EQ(out["cust_status"], "ACTIVE");
  EXPECT_EQ(out["data"]["extra"], 1) << "the payload's own keys stay";
  EXPECT_EQ(out["data"]["order"]["note"], "x");
  EXPECT_EQ(out["data"]["customer"], c.toMap());
  // The fee joins the delivery map the payload brought: "$" stays, and 4.50 is added as value and
  // amount. No name is written here, unlike further down, where the map starts out missing.
  EXPECT_EQ(out["data"]["order"]["fee"]["data"]["delivery"],
            (Json{{"kind", "$"}, {"value", "4.50"}, {"amount", "4.50"}}));

  // From here the same input is changed step by step, so each check rests on the changes before
  // it.
  in.payload.reset();
  in.kind = "togo";
  EXPECT_FALSE(_buildOverrides(in, nullptr, nullptr, nullptr)["data"]["order"].contains("fee")) << "no fee to go";
  in.kind = "delivery";
  in.customer->fee.clear();
  EXPECT_FALSE(_buildOverrides(in, nullptr, nullptr, nullptr)["data"]["order"].contains("fee"));
  in.customer->fee = "3.00";
  EXPECT_EQ(_buildOverrides(in, nullptr, nullptr, nullptr)["data"]["order"]["fee"]["data"]["delivery"]["name"],
            "Delivery Fee");
  in.customer->phone = "";
  EXPECT_FALSE(_buildOverrides(in, nullptr, nullptr, nullptr).contains("cust_phone"));
  // "ext" holds no digits to keep, so the text is written unchanged; the empty phone above writes
  // no key at all.
  in.customer->phone = "ext";
  EXPECT_EQ(_buildOverrides(in, nullptr, nullptr, nullptr)["cust_phone"], "ext");

  // Both levels that get merged must be maps when present: first "data" itself, then its "order".
  in.payload = Json{{"data", "no map"}};
  EXPECT_THROW(_buildOverrides(in, nullptr, nullptr, nullptr), std::runtime_error);
  in.payload = Json{{"data", {{"order", 5}}}};
  EXPECT_THROW(_buildOverrides(in, nullptr, nullptr, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace kestrio::order_entry
