/*
 * Checks the automatic gratuity in two ways: a table of orders run through the in-place update,
 * and direct calls to the threshold check and the block builder. Each table row gives the fee
 * settings, the guest count, the starting order and the service-fee text expected afterwards.
 */
#include "app/domain/orders/auto_grat_helper.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The block has no tip, so the update must supply one, and carries an `extra` entry that the
// rebuilt block must drop.
Json orderWithServiceFee(const char* value) {
  return {{"grat",
           {{"total", "1.00"},
            {"data",
             {{"service_fee", {{"name", "Service Fee"}, {"value", value}, {"amount", "0.00"}, {"kind", "%"}}},
              {"extra", {{"value", "1"}}}}}}}};
}

struct AutoGratCase {
  const char* name;
  Json fees;
  std::int64_t guests;
  Json order;
  bool applies;
  const char* serviceFee;  // value afterwards; nullptr: order unchanged
};

TEST(AutoGrat, ApplyToOrder) {
  const Json fees = {{"auto_grat", 0.18}, {"auto_grat_guest_num", 6}};
  // A threshold of 6 puts 5 guests below it and 6 exactly on it; the rates 0.175 and 0.125 would
  // show up as different text if decimals were cut or rounded.
  const AutoGratCase cases[] = {
      {"below threshold leaves a hand-entered fee", fees, 5, orderWithServiceFee("0.20"), false, "0.20"},
      {"below threshold resets the automatic rate", fees, 5, orderWithServiceFee("0.18"), false, "0.00"},
      {"at threshold sets the rate", fees, 6, orderWithServiceFee("0.00"), true, "0.18"},
      {"above threshold overwrites a hand-entered fee", fees, 8, orderWithServiceFee("0.20"), true, "0.18"},
      {"threshold zero turns it off",
       {{"auto_grat", 0.18}, {"auto_grat_guest_num", 0}},
       8,
       orderWithServiceFee("0.20"),
       false,
       nullptr},
      {"no rate turns it off", {{"auto_grat_guest_num", 2}}, 8, orderWithServiceFee("0.20"), false, nullptr},
      {"missing block is created", fees, 6, Json::object(), true, "0.18"},
      {"a rate of three decimals is kept whole", {{"auto_grat", 0.175}, {"auto_grat_guest_num", 6}}, 6,
       orderWithServiceFee("0.00"), true, "0.175"},
      {"a half percent is not rounded up", {{"auto_grat", 0.125}, {"auto_grat_guest_num", 6}}, 6,
       orderWithServiceFee("0.00"), true, "0.125"},
      {"below threshold resets a rate of three decimals", {{"auto_grat", 0.175}, {"auto_grat_guest_num", 6}}, 5,
       orderWithServiceFee("0.175"), false, "0.00"},
  };
  for (const auto& c : cases) {
    // Works on a copy so that `c.order` stays available for the unchanged comparison.
    Json order = c.order;
    EXPECT_EQ(applyAutoGratToOrder(c.fees, c.guests, order), c.applies) << c.name;
    if (!c.serviceFee) {
      EXPECT_EQ(order, c.order) << c.name;
      continue;
    }
    EXPECT_EQ(order["grat"]["data"]["service_fee"]["value"], c.serviceFee) << c.name;
    EXPECT_EQ(order["grat"]["data"]["tip"]["kind"], "$") << c.name;
    // Only the service fee and the tip are carried over.
    EXPECT_FALSE(order["grat"]["data"].contains("extra")) << c.name;
  }
}

TEST(AutoGrat, CheckAndBuild) {
  // The threshold 6.7 is read as the integer 6, so 5 guests get no rate and 6 do.
  const Json fees = {{"auto_grat", 0.18}, {"auto_grat_guest_num", 6.7}};
  EXPECT_EQ(checkAutoGrat(fees, 5), std::nullopt);
  EXPECT_EQ(checkAutoGrat(fees, 6), 0.18);
  EXPECT_EQ(checkAutoGrat(Json::object(), 10), std::nullopt);
  // Compares the serialized text, so key order and the decimals of each amount are pinned too.
  EXPECT_EQ(buildGratWithAutoGrat(0.18).dump(),
            R"({"total":"0.00","data":{"service_fee":{"name":"Service Fee","value":"0.18","amount":"0.00","kind":"%"},)"
            R"("tip":{"name":"Tip","value":"0.000","amount":"0.00","kind":"$"}}})");
}

}  // namespace
}  // namespace kestrio
