/*
 * Checks the receipt functions on JSON literals, with no widgets or remote calls. Lines and fees
 * are tested alone first; the last test then reads a full delivery order, a copy with fields taken
 * out to reach the fallbacks, and no order at all. Amounts come as numbers in some places and as
 * text in others, since both must be read alike.
 */
#include "app/apps/online_order/widgets/receipt_snapshot.h"

#include <gtest/gtest.h>

namespace kestrio::online_receipt {
namespace {

TEST(ReceiptSnapshotTest, Items) {
  struct Case {
    const char* name;
    Json line;
    QString item;
    std::int64_t qty;
    double total;
  };
  // The two "wins" worth keeping in mind: with `qty` 1 and `count` 3 at a price of 2 the total is
  // 2.0, not 6.0, and an empty line still counts as one piece of 0.0.
  const std::vector<Case> cases = {
      {"qty and a numeric price", Json{{"name", "Ramen"}, {"qty", 2}, {"price", 4.5}}, "Ramen", 2, 9.0},
      {"qty and a text price", Json{{"name", "Ramen"}, {"qty", "2"}, {"price", "4.50"}}, "Ramen", 2, 9.0},
      {"a guest line's count", Json{{"name", "Udon"}, {"count", "2"}, {"price", 4.5}}, "Udon", 2, 9.0},
      {"three by count", Json{{"name", "Tea"}, {"count", 3}, {"price", "1.25"}}, "Tea", 3, 3.75},
      {"qty wins over count", Json{{"name", "Tea"}, {"qty", 1}, {"count", 3}, {"price", 2}}, "Tea", 1, 2.0},
      {"no quantity counts once", Json{{"name", "Soup"}, {"price", 6}}, "Soup", 1, 6.0},
      {"item name without name", Json{{"item_name", "Gyoza"}, {"price", 5}}, "Gyoza", 1, 5.0},
      {"nothing", Json::object(), "", 1, 0.0},
  };
  for (const Case& c : cases) {
    const ReceiptItem item = receiptItem(c.line);
    EXPECT_EQ(item.name, c.item) << c.name;
    EXPECT_EQ(item.qty, c.qty) << c.name;
    EXPECT_DOUBLE_EQ(item.lineTotal, c.total) << c.name;
  }
}

TEST(ReceiptSnapshotTest, Fees) {
  // Just two of the five entries survive. "online" is zero, "neg" is below zero and "bad" is a
  // text where a map is expected; "extra" has no name and becomes "Fee".
  const Json block{{"fee",
                    {{"data",
                      {{"online", {{"name", "Online Fee"}, {"amount", "0.00"}}},
                       {"delivery", {{"name", "Delivery Fee"}, {"amount", "4.00"}}},
                       {"extra", {{"amount", 1.5}}},
                       {"bad", "2.00"},
                       {"neg", {{"name", "Refund"}, {"amount", -1}}}}}}}};
  EXPECT_EQ(feeEntries(block), (std::vector<FeeEntry>{{"Delivery Fee", 4.0}, {"Fee", 1.5}}));
  // A block without `fee` gives an empty list.
  EXPECT_TRUE(feeEntries(Json::object()).empty());
}

TEST(ReceiptSnapshotTest, Order) {
  const Json store{
      {"name", "Noodle Bar"}, {"addr1", "100 Main St"}, {"city", "Springfield"}, {"state", "IL"}, {"zip", "62701"}};
  // pay_by_credit (21.50) differs from balance and grand_total (both 20.00), so the total shows
  // which branch was taken.
  const Json order{
      {"kind", "delivery"},
      {"daily_seq", 603},
      {"service_kind", "SCHEDULED"},
      {"service_time", "2026-12-17 18:30:00"},
      {"data",
       {{"details", Json::array({Json{{"name", "Ramen"}, {"count", 2}, {"price", "12.50"}}})},
        {"customer", {{"addr1", "12 Oak Ave"}, {"addr2", ""}, {"city", "Springfield"}, {"state", "IL"}, {"zip", ""}}},
        {"order",
         {{"sub_total", "25.00"},
          {"disc", {{"total", "1.00"}}},
          {"tax", {{"total", 2}}},
          {"grat", {{"total", "3.00"}}},
          {"cd_dollar", 1.5},
          {"cd_text", ""},
          {"pay_by_credit", "21.50"},
          {"balance", "20.00"},
          {"grand_total", "20.00"}}}}}};
  const OrderReceiptData r = captureReceipt(order, store, "s1", "card");
  ASSERT_EQ(r.items.size(), 1u);
  // The line has a `count` but no `qty`: 2 x 12.50.
  EXPECT_DOUBLE_EQ(r.items[0].lineTotal, 25.0);
  EXPECT_DOUBLE_EQ(r.subtotal, 25.0);
  EXPECT_DOUBLE_EQ(r.discount, 1.0);
  EXPECT_DOUBLE_EQ(r.tax, 2.0);
  EXPECT_DOUBLE_EQ(r.tip, 3.0);
  EXPECT_DOUBLE_EQ(r.total, 21.5) << "with a cash discount the card total";
  EXPECT_EQ(r.cashDiscountLabel, "");
  EXPECT_EQ(r.dailySeq, 603);
  // The stored text has no zone, so both sides are local times and the check holds in any time
  // zone.
  EXPECT_EQ(r.serviceTime, QDateTime(QDate(2026, 12, 17), QTime(18, 30)));
  EXPECT_FALSE(r.isAsap);
  // The empty addr2 and zip leave no stray comma or space behind.
  EXPECT_EQ(r.deliveryAddress, QString("12 Oak Ave, Springfield, IL"));
  EXPECT_EQ(r.storeAddress, QString("100 Main St, Springfield, IL 62701"));
  // The store has no phone, which gives none and not an empty text.
  EXPECT_EQ(r.storePhone, std::nullopt);
  EXPECT_EQ(r.storeName, "Noodle Bar");
  EXPECT_EQ(r.paymentMethod, "card");
  EXPECT_EQ(r.order, order);

  // The customer block stays in place, so the missing delivery address below comes from the kind
  // alone.
  Json pickup = order;
  pickup.erase("kind");
  pickup.erase("service_kind");
  pickup.erase("daily_seq");
  pickup["service_time"] = "not a time";
  pickup["data"]["order"]["cd_dollar"] = 0;
  // Balance and grand total are equal in the order above; with the balance gone, 20.00 can come
  // from grand_total alone.
  pickup["data"]["order"].erase("balance");
  const OrderReceiptData p = captureReceipt(pickup, Json::object(), "s1", "cash");
  EXPECT_EQ(p.kind, "pickup");
  EXPECT_FALSE(p.isAsap) << "no service kind is not ASAP";
  EXPECT_EQ(p.deliveryAddress, std::nullopt);
  EXPECT_EQ(p.dailySeq, std::nullopt);
  EXPECT_EQ(p.serviceTime, std::nullopt);
  EXPECT_DOUBLE_EQ(p.total, 20.0) << "grand_total without a balance";
  // An empty store gives an empty name but no address at all, since the two fields have different
  // types.
  EXPECT_EQ(p.storeName, "");
  EXPECT_EQ(p.storeAddress, std::nullopt);

  // A store is given here, yet without an order there are no items and `order` stays none.
  const OrderReceiptData none = captureReceipt(std::nullopt, store, "s1", "cash");
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(none.order, std::nullopt);
  // An integer 0 must read as the epoch itself, not as a missing time.
  EXPECT_EQ(captureReceipt(Json{{"service_kind", "ASAP"}, {"service_time", 0}}, store, "s1", "cash").serviceTime,
            QDateTime::fromMSecsSinceEpoch(0));
}

}  // namespace
}  // namespace kestrio::online_receipt
