/*
 * Pins down what the order, line and payment templates produce. Key lists are compared in
 * sequence, so a key that is added, dropped or moved fails a test even if the values are right.
 * The rest checks how settings reach the order block: what stands in for missing fees, which fee
 * spelling wins, and which date an order opened after midnight belongs to. Tests that depend on
 * the clock pass a fixed time; the others use the default of now and leave the time fields
 * unchecked.
 */
#include "app/domain/orders/order_temp.h"

#include <gtest/gtest.h>

#include <regex>

namespace kestrio {
namespace {

// Reads the keys in the order the object iterates them, without sorting. That is what lets the
// vector comparisons below notice a moved key as well as a missing one. A null value has nothing
// to iterate and gives an empty list.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Text without an offset is parsed as local time, and localTimeText writes local time, so the
// clock digits that go in are expected back whatever zone the machine runs in.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The key order is what the box and the backend rows carry: other stations and older
// versions read these records, so any change here is a format change.
TEST(OrderTemplate, KeyOrderIsTheRecordFormat) {
  // Only the store id and station are given, in the order the struct declares them; the settings
  // documents stay empty. The lists below therefore also prove that keys copied from settings are
  // written when there is nothing to copy.
  const Json o = orderTemplate({"s1", "st1"});
  EXPECT_EQ(keysOf(o), (std::vector<std::string>{"store_id",
                                                 "source",
                                                 "type",
                                                 "kind",
                                                 "uuid",
                                                 "open",
                                                 "status",
                                                 "created_at",
                                                 "station",
                                                 "modifier",
                                                 "version",
                                                 "daily_seq",
                                                 "y_m_d",
                                                 "daily_start_seq",
                                                 "daily_start_by_kind",
                                                 "table_id",
                                                 "cashier",
                                                 "server_id",
                                                 "service_time",
                                                 "pay_status",
                                                 "cust_phone",
                                                 "cust_status",
                                                 "data",
                                                 "orig",
                                                 "splits",
                                                 "split_idx",
                                                 "num_of_split",
                                                 "rt",
                                                 "audit",
                                                 "kh_doordash",
                                                 "refund_clone",
                                                 "tax_info"}));
  // The nested objects need their own checks, as keysOf looks at one level.
  EXPECT_EQ(keysOf(o["data"]), (std::vector<std::string>{"order", "details", "pay", "customer"}));
  EXPECT_EQ(keysOf(o["data"]["customer"]),
            (std::vector<std::string>{"type", "kind", "first_name", "last_name", "email", "phone", "normed_phone",
                                      "addr1", "addr2", "city", "state", "zip", "pvt_msg", "cust_msg"}));
  // Several names here, such as splits, split_idx and orig, also appear in the root list above.
  // They belong to both levels, so removing one as a duplicate would change the format.
  EXPECT_EQ(keysOf(o["data"]["order"]), (std::vector<std::string>{"liquor",
                                                                  "sub_total",
                                                                  "grand_total",
                                                                  "tax",
                                                                  "fee",
                                                                  "grat",
                                                                  "disc",
                                                                  "balance",
                                                                  "remaining",
                                                                  "enable_cd",
                                                                  "cd2",
                                                                  "is_cd2",
                                                                  "cd_text",
                                                                  "cd_fee_text",
                                                                  "cd_cash_text",
                                                                  "cd_cc_text",
                                                                  "cd_rate",
                                                                  "cd_rate_v",
                                                                  "cd_dollar",
                                                                  "cd_applied",
                                                                  "cd_collected",
                                                                  "cd_cash",
                                                                  "food_disc",
                                                                  "details",
                                                                  "receipt_time",
                                                                  "kitchen_time",
                                                                  "pack_time",
                                                                  "receipted",
                                                                  "kitchened",
                                                                  "packed",
                                                                  "splits",
                                                                  "split_idx",
                                                                  "num_of_split",
                                                                  "orig",
                                                                  "hold",
                                                                  "reason",
                                                                  "tax_exempt",
                                                                  "item_discounted",
                                                                  "item_voided",
                                                                  "order_discounted",
                                                                  "voided",
                                                                  "refunded",
                                                                  "unpaid",
                                                                  "cash_pay",
                                                                  "credit_pay",
                                                                  "giftcard_pay",
                                                                  "house_pay",
                                                                  "online_pay",
                                                                  "item_disc_amt",
                                                                  "item_void_amt",
                                                                  "mod_individual_price",
                                                                  "tax_rate",
                                                                  "liquor_tax_rate",
                                                                  "state_tax_rate",
                                                                  "tax_style1",
                                                                  "tax_style2"}));
  // A reference is enough here because `o` outlives it; the later tests that index straight into a
  // returned record copy the value instead.
  const Json& order = o["data"]["order"];
  // The rows of the four blocks are listed one block at a time, because their order comes from the
  // lists passed to block() and not from a shared table.
  EXPECT_EQ(keysOf(order["tax"]["data"]),
            (std::vector<std::string>{"tax", "tax2", "online", "liquor", "non_liquor", "grand", "city"}));
  EXPECT_EQ(keysOf(order["fee"]["data"]), (std::vector<std::string>{"fee", "pickup", "delivery", "delivery2",
                                                                    "plastic_bag", "service_fee", "service_fee2"}));
  EXPECT_EQ(keysOf(order["grat"]["data"]), (std::vector<std::string>{"service_fee", "tip"}));
  EXPECT_EQ(keysOf(order["disc"]["data"]), (std::vector<std::string>{"dollar_disc", "percentage_disc"}));
  // One row stands for the rest: the rows are all made by entry(), so they share this shape.
  EXPECT_EQ(keysOf(order["fee"]["data"]["pickup"]), (std::vector<std::string>{"name", "value", "amount", "kind"}));
  // The two-decimal entries among the three-decimal ones.
  EXPECT_EQ(order["grat"]["data"]["service_fee"]["value"], "0.00");
  // A percentage written with two decimals, while delivery2, also a percentage, starts with three.
  // The texts are compared exactly, so "0.00" and "0.000" are different values here.
  EXPECT_EQ(order["grat"]["data"]["service_fee"]["kind"], "%");
  EXPECT_EQ(order["fee"]["data"]["delivery2"]["value"], "0.000");
  // tax_info sits at the root beside `data`. With no fees its four values are null, yet the keys
  // must be there.
  EXPECT_EQ(keysOf(o["tax_info"]), (std::vector<std::string>{"tax", "online_sep", "online_tax", "liquor_tax"}));
}

// Covers the two smaller templates. The order id is passed in as text and copied, so no order has
// to exist for the test.
TEST(OrderTemplate, LineAndPaymentKeyOrder) {
  const Json d = detailTemplate("o1");
  EXPECT_EQ(keysOf(d),
            (std::vector<std::string>{"id",       "type",      "kind",   "uuid",         "status",         "created_at",
                                      "order_id", "name",      "lan",    "unit_price",   "count",          "cat_id",
                                      "item_id",  "menu_id",   "tax",    "subs",         "parent",         "togo",
                                      "seat",     "kitchen",   "data",   "extra_dollar", "extra_dollar_v", "hold",
                                      "hold_min", "hold_till", "release"}));
  // The line generates a single id and stores it twice; two separate calls to the generator would
  // fail here.
  EXPECT_EQ(d["id"], d["uuid"]);
  EXPECT_EQ(d["order_id"], "o1");
  // The context uses the names station and current_user, while the payment stores the second one
  // as cashier.
  const Json p = payTemplate("o1", Json{{"station", "st1"}, {"current_user", "u7"}});
  EXPECT_EQ(keysOf(p),
            (std::vector<std::string>{"type",       "kind",      "id",       "status",   "station",   "gw_kind",
                                      "gw_action",  "gw_status", "trans_id", "last4",    "card_type", "cust_name",
                                      "msg",        "mode",      "action",   "method",   "total",     "amount",
                                      "tender",     "tip",       "cd",       "order_id", "cashier",   "master_id",
                                      "created_at", "ext_info",  "subs",     "orig",     "gateway"}));
  // regex_match has to cover the whole text, so an id that kept its hyphens, 36 characters instead
  // of 32, fails, and so do uppercase digits.
  EXPECT_TRUE(std::regex_match(p["id"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(p["station"], "st1");
  EXPECT_EQ(p["cashier"], "u7");
  // An empty context leaves the cashier null. The template does not fill in the guest name by
  // itself; that comes from the context a caller passes.
  EXPECT_TRUE(payTemplate("o1", Json::object())["cashier"].is_null());
}

TEST(OrderTemplate, WithoutFeesDocument) {
  // The record returned by orderTemplate is a temporary. Copying the inner block keeps it alive
  // after this statement, where a reference would dangle.
  const Json order = orderTemplate({"s1", "st1"})["data"]["order"];
  EXPECT_TRUE(order["tax_rate"].is_null());
  EXPECT_TRUE(order["cd_rate"].is_null());
  EXPECT_TRUE(order["enable_cd"].is_null());
  // The numeric twin of cd_rate is 0.0 even though cd_rate itself is null, so arithmetic on it
  // needs no null check.
  EXPECT_EQ(order["cd_rate_v"], 0.0);
  EXPECT_EQ(order["is_cd2"], false);
  EXPECT_EQ(order["liquor_tax_rate"], "0.00");
  EXPECT_EQ(order["state_tax_rate"], "0.00");
  // feesTaxStyle returns null here, and the order block turns that into false.
  EXPECT_EQ(order["tax_style1"], false);
  EXPECT_EQ(order["tax_style2"], false);
}

// One row of the table below: a label, the fees to open the order with, and the expected results.
// The rows are filled by position, so a new field has to go into each of them at the same place.
struct FeesCase {
  const char* name;
  Json fees;
  // Held as Json so that the type is compared along with the value: null or the text "false" does
  // not equal false.
  Json isCd2, style1, style2, cdRateV;
};

// Runs each set of fees through a whole orderTemplate call rather than through feesTaxStyle alone,
// so the fallback from null to false is covered too.
TEST(OrderTemplate, FeesCopied) {
  // In the first row enable_cd is a real true but cd2 is text, so is_cd2 stays false. The second
  // row also turns the text "0.035" into the number 0.035. In the last row the current name holds
  // false; since that is not null, the older name's true is never looked at.
  const std::vector<FeesCase> cases = {
      {"cd2 as text is not on", {{"enable_cd", true}, {"cd2", "true"}}, false, false, false, 0.0},
      {"both switches on", {{"enable_cd", true}, {"cd2", true}, {"cd", "0.035"}}, true, false, false, 0.035},
      {"tax styles as the fees page writes them",
       {{"tax_style_1", true}, {"tax_style_2", true}},
       false,
       true,
       true,
       0.0},
      {"older tax style names still read", {{"tax_style1", true}}, false, true, false, 0.0},
      {"current name wins over the older one",
       {{"tax_style_1", false}, {"tax_style1", true}},
       false,
       false,
       false,
       0.0},
  };
  for (const auto& c : cases) {
    // A new input for each row, so the fees of one case cannot reach the next.
    OrderTemplateInput in{"s1", "st1"};
    in.fees = c.fees;
    const Json order = orderTemplate(in)["data"]["order"];
    // The label is printed on failure, as the line number alone would not tell which row broke.
    // EXPECT rather than ASSERT lets the remaining rows run.
    EXPECT_EQ(order["is_cd2"], c.isCd2) << c.name;
    EXPECT_EQ(order["tax_style1"], c.style1) << c.name;
    EXPECT_EQ(order["tax_style2"], c.style2) << c.name;
    EXPECT_EQ(order["cd_rate_v"], c.cdRateV) << c.name;
  }
}

// Checks the values that come from the workflow and users documents and from the given time, then
// that two orders opened with the same input differ in nothing but their uuid.
TEST(OrderTemplate, BusinessDateAndCopiedSettings) {
  OrderTemplateInput in{"s1", "st1"};
  in.workflow = {{"day_start", "05:30"}, {"daily_start_seq", 100}, {"daily_start_by_kind", true}};
  // current_user is present at two levels on purpose. The template must read the top one; reading
  // the users document's `data` would put "wrong" in the cashier field.
  in.users = {{"current_user", "emp-1"}, {"data", {{"current_user", "wrong"}}}};
  // 04:00 is after midnight but before the 05:30 day start, the stretch in which business date and
  // calendar date differ.
  in.now = at("2026-03-10T04:00:00");
  const Json o = orderTemplate(in);
  // The order still counts to the day that began at 05:30 on March 9, while created_at on the next
  // line keeps the real date, March 10.
  EXPECT_EQ(o["y_m_d"], "2026-03-09");
  EXPECT_EQ(o["created_at"], "2026-03-10 04:00:00");
  EXPECT_EQ(o["service_time"], o["created_at"]);
  // The setting is copied with its type: the number 100 stays a number and would not equal the
  // text "100".
  EXPECT_EQ(o["daily_start_seq"], 100);
  EXPECT_EQ(o["daily_start_by_kind"], true);
  EXPECT_EQ(o["cashier"], "emp-1");
  EXPECT_EQ(o["store_id"], "s1");
  EXPECT_EQ(o["station"], "st1");

  // The time in `in` is fixed, so a second call yields the same times. Once the uuid is copied
  // over, any difference left would mean the template adds some other value that changes from call
  // to call.
  Json other = orderTemplate(in);
  EXPECT_NE(other["uuid"], o["uuid"]);
  other["uuid"] = o["uuid"];
  EXPECT_EQ(other, o);
}

}  // namespace
}  // namespace kestrio
