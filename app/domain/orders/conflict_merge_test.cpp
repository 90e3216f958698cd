/*
 * Exercises the ticket reads, the carrying over of lines and payments, and the creation of splits
 * on small orders. The first three tests start from an order with two splits whose only payment,
 * p1, sits in the second; whole JSON values are compared to show that refusals change nothing. The
 * last test builds a priced order instead and prices its splits through `kPricer`.
 */
#include "app/domain/orders/conflict_merge.h"

#include <gtest/gtest.h>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/test/order_fixture.h"

namespace kestrio {
namespace {

using namespace conflict_merge;

// Equal `id` and `uuid` let `_detailById`, which reads `id` first, and `_nodeId`, which reads
// `uuid` first, agree on a line.
Json line(const std::string& id) { return Json{{"id", id}, {"uuid", id}, {"name", id}}; }
Json pay(const std::string& id, const std::string& amount = "5.00") {
  return Json{{"id", id}, {"method", "CASH"}, {"amount", amount}, {"status", "APPROVED"}};
}

// Neither split has a `details` list, so adding a line must create it.
Json twoSplits() {
  Json order{{"id", "ord"}, {"data", {{"details", Json::array()}, {"pay", Json::array()}}}};
  order["splits"] = Json::array({Json{{"id", "ord-S1"}, {"data", {{"pay", Json::array()}}}},
                                 Json{{"id", "ord-S2"}, {"data", {{"pay", Json::array({pay("p1")})}}}}});
  return order;
}

const Pricer kPricer = [](Json& ticket, bool isRoot) { calcPrices(ticket, isRoot); };

TEST(ConflictMerge, NodeIdsAndTickets) {
  EXPECT_EQ(_nodeId(Json{{"uuid", "u"}, {"id", "i"}}), "u");
  EXPECT_EQ(_nodeId(Json{{"id", 12}}), "12");
  EXPECT_EQ(_nodeId(Json{{"key", "k"}}), "k");
  EXPECT_EQ(_nodeId(Json::object()), "");

  const Json order = twoSplits();
  EXPECT_EQ(_splitCountOf(&order), 2);
  // Compares addresses: -1 must give the order itself, not a copy.
  EXPECT_EQ(_ticketOf(&order, -1), &order);
  EXPECT_EQ(_ticketOf(&order, 2), nullptr);
  EXPECT_EQ(_paysOfTicket(&order, 1).size(), 1u);
  EXPECT_TRUE(_paysOfTicket(nullptr, 0).empty());

  struct Case {
    int idx, count, expected;
  };
  // Index 3 with 2 splits is clamped to the last one, 1; negative indexes and a count of 0 give
  // -1.
  for (const Case c : {Case{3, 2, 1}, Case{1, 2, 1}, Case{-1, 2, -1}, Case{0, 0, -1}, Case{-4, 3, -1}})
    EXPECT_EQ(_normalizeSplitIdx(c.idx, c.count), c.expected) << c.idx << "/" << c.count;
}

TEST(ConflictMerge, LineCarriedOnceAnywhere) {
  Json merged = twoSplits();
  Json local{{"data", {{"details", Json::array({line("l1"), Json{{"uuid", "l2"}}})}}}};
  const auto found = _detailById(&local, "l1", -1);
  ASSERT_TRUE(found);
  EXPECT_TRUE(_detailById(&local, "l2", -1));  // `uuid` when `id` is absent
  EXPECT_FALSE(_detailById(&local, "", -1));

  EXPECT_TRUE(_addDetailToMerged(merged, *found, 1));
  EXPECT_EQ(merged["splits"][1]["data"]["details"].size(), 1u);
  // The snapshot catches partial edits by the three refused calls below; l9 is a new id, so target
  // 5 alone causes its refusal.
  const Json before = merged;
  EXPECT_FALSE(_addDetailToMerged(merged, *found, 1));   // same ticket
  EXPECT_FALSE(_addDetailToMerged(merged, *found, -1));  // another ticket
  EXPECT_FALSE(_addDetailToMerged(merged, line("l9"), 5));  // no such ticket
  EXPECT_EQ(merged, before);
}

TEST(ConflictMerge, PaymentsRefusedOverwrittenOrAddedAsNew) {
  Json merged = twoSplits();
  const Json changed = pay("p1", "7.00");
  // p1 is in split 1, so adding it to split 0 without a flag is refused.
  EXPECT_EQ(_addPayToMerged(merged, changed, 0, 1000), _AddPayResult::existsInOtherTicket);
  EXPECT_EQ(merged, twoSplits());

  // Overwrite from split 1 while split 0 is selected moves it.
  EXPECT_EQ(_addPayToMerged(merged, changed, 0, 1000, false, true), _AddPayResult::added);
  EXPECT_EQ(merged["splits"][0]["data"]["pay"], Json::array({changed}));
  EXPECT_TRUE(merged["splits"][1]["data"]["pay"].empty());

  // Add as new keeps the earlier record and appends one under a new id.
  EXPECT_EQ(_addPayToMerged(merged, changed, 0, 1234, true), _AddPayResult::added);
  ASSERT_EQ(merged["splits"][0]["data"]["pay"].size(), 2u);
  // The new id is the `nowMs` argument as text.
  EXPECT_EQ(merged["splits"][0]["data"]["pay"][1]["id"], "1234");
  EXPECT_EQ(merged["splits"][0]["data"]["pay"][1]["amount"], "7.00");

  // A record without any id is appended every time.
  const Json anonymous{{"method", "CASH"}};
  EXPECT_EQ(_addPayToMerged(merged, anonymous, -1, 1), _AddPayResult::added);
  EXPECT_EQ(_addPayToMerged(merged, anonymous, -1, 1), _AddPayResult::added);
  EXPECT_EQ(merged["data"]["pay"].size(), 2u);

  // Only two splits exist, so index 4 has no ticket.
  EXPECT_EQ(_addPayToMerged(merged, pay("p7"), 4, 1), _AddPayResult::failed);
  // A default Json is null, not a map, so even target -1 fails.
  Json none;
  EXPECT_EQ(_addPayToMerged(none, pay("p7"), -1, 1), _AddPayResult::failed);
}

TEST(ConflictMerge, AddedSplitsAreNumberedAndPriced) {
  Json merged = testing::OrderFixture().line(10.0, "0.00").line(5.0, "0.00").priced();
  merged["id"] = "ord";
  EXPECT_EQ(_addSplitToMerged(merged, "ord", kPricer), 0);
  // The first split triggers the snapshot, which keeps both lines but no splits.
  ASSERT_TRUE(merged["orig"].is_object());
  EXPECT_FALSE(merged["orig"].contains("splits"));
  EXPECT_EQ(merged["orig"]["data"]["details"].size(), 2u);
  EXPECT_EQ(_addSplitToMerged(merged, "ord", kPricer), 1);
  ASSERT_EQ(merged["splits"].size(), 2u);
  // Both splits must say 2: the first was numbered with a count of 1 and is renumbered by the
  // second call.
  for (int i = 0; i < 2; ++i) {
    const Json& s = merged["splits"][static_cast<std::size_t>(i)];
    EXPECT_EQ(s["id"], "ord-S" + std::to_string(i + 1));
    EXPECT_EQ(s["parent_order_id"], "ord");
    EXPECT_EQ(s["split_index"], i);
    EXPECT_EQ(s["num_of_split"], 2);
    EXPECT_TRUE(s["data"]["details"].empty());
    EXPECT_FALSE(s.contains("orig"));
  }
  // The second split keeps the orig of the first.
  EXPECT_EQ(merged["orig"]["data"]["details"].size(), 2u);
}

}  // namespace
}  // namespace kestrio
