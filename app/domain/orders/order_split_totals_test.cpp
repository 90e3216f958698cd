// Splits add up: the tickets of an even split come to the check to the cent, and an item
// split leaves its ticket's total as it was, over many generated orders (fixed seed).
#include <gtest/gtest.h>

#include <random>

#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

std::string evenId(int t, int k) { return "even-" + std::to_string(t) + "-" + std::to_string(k); }
std::string copyId(int p, int i) { return "split-" + std::to_string(p) + "-" + std::to_string(i); }

std::int64_t totalCents(const Json& ticket) { return dollarsToCents(readGrandTotal(ticket)); }

// The even split as the dispatcher runs it: empty tickets dropped, n tickets added with
// their shares, the master's lines divided onto them.
Json evenlySplit(Json order, int n) {
  order_split::removeEmptySplits(order);
  const int have = static_cast<int>(order.value("splits", Json::array()).size());
  order_split::ensureSplitTickets(order, have + n);
  calcPrices(order);
  order_split::distributeEvenly(order, n, evenId);
  calcPrices(order);
  return order;
}

std::int64_t splitsCents(const Json& order) {
  std::int64_t sum = 0;
  for (const Json& split : order["splits"]) sum += totalCents(split);
  return sum;
}

class SplitGenerator {
 public:
  explicit SplitGenerator(unsigned seed) : rng_(seed) {}

  OrderFixture order() {
    static const char* kinds[] = {"dinein", "togo", "pickup"};
    OrderFixture f(kinds[pick(3)]);
    if (chance(0.3)) f.fee("tax_after_disc", true).order("tax_rate", "0.09");
    if (chance(0.3)) f.fee("price_roundup", true);
    if (chance(0.2)) f.fee("dinein_grat", 0.18);
    if (chance(0.3)) f.workflow("mod_individual_price", true);
    const int lines = 1 + pick(6);
    for (int i = 0; i < lines; ++i) addLine(f);
    if (chance(0.3)) f.charge("fee", "service_fee2", "%", pick(10) / 100.0);
    if (chance(0.3)) f.charge("grat", "service_fee", "%", pick(25) / 100.0);
    if (chance(0.4)) f.dollarDiscount(cents(3000));
    if (chance(0.3)) f.percentDiscount(pick(60) / 100.0);
    if (chance(0.5)) f.charge("grat", "tip", "$", cents(2000));
    return f;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  void addLine(OrderFixture& f) {
    static const char* taxes[] = {"0.00", "0.09", "0.0825", "0.1"};
    // Sizes carry their own price onto the line.
    static const double sizes[] = {18.50, 6.50, 14.50, 9.95, 3.33};
    Json extra = Json::object();
    if (chance(0.2)) extra["extra_dollar"] = moneyText(cents(200));
    if (chance(0.15)) extra["disc"] = moneyText(cents(300));
    if (chance(0.15)) extra["perc_disc"] = pick(50);
    if (chance(0.1)) extra["disc_rate"] = pick(30) / 100.0;
    if (chance(0.05)) extra["status"] = "VOID";
    const double price = chance(0.5) ? sizes[pick(5)] : cents(3000);
    f.line(price, taxes[pick(4)], 1 + pick(4), extra);
    const int mods = pick(4);
    for (int i = 0; i < mods; ++i) {
      Json m{{"count", std::to_string(1 + pick(2))}};
      if (chance(0.15)) m["type"] = "CREDIT";
      if (chance(0.1)) m["status"] = "VOID";
      f.modifier(cents(250), m);
    }
  }

  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  double cents(int maxCents) { return pick(maxCents + 1) / 100.0; }

  std::mt19937 rng_;
};

TEST(SplitTotals, EvenAndItemSplitsComeToTheCheckOverGeneratedOrders) {
  SplitGenerator gen(20261229);
  for (int i = 0; i < 500; ++i) {
    const Json check = gen.order().priced();
    const int n = 2 + gen.pick(6);
    SCOPED_TRACE("order " + std::to_string(i) + " in " + std::to_string(n));
    const Json even = evenlySplit(check, n);
    ASSERT_EQ(even["splits"].size(), static_cast<std::size_t>(n));
    EXPECT_EQ(splitsCents(even), totalCents(check));
    EXPECT_TRUE(even["data"]["details"].empty());
    // The emptied master reports what its tickets sold.
    const Json& rootFacts = even["facts"];
    EXPECT_EQ(dollarsToCents(rootFacts["grand_total"].get<double>()), totalCents(check));
    const double parts = rootFacts["sub_total"].get<double>() + rootFacts["tax_total"].get<double>() +
                         rootFacts["fee_total"].get<double>() + rootFacts["grat_total"].get<double>() -
                         rootFacts["discount_total"].get<double>();
    // Each ticket rounds its own charges: a cent each at most.
    EXPECT_NEAR(rootFacts["grand_total"].get<double>(), parts, 0.0051 + 0.01 * n) << "the parts add up to the sale";

    // An item split of any line keeps the ticket's total.
    Json items = check;
    const Json& lines = items["data"]["details"];
    const std::string id = lines[static_cast<std::size_t>(gen.pick(static_cast<int>(lines.size())))]["id"];
    ASSERT_TRUE(order_split::splitLineInPlace(items, id, n, copyId));
    calcPrices(items);
    // A total that sits on a half cent may round the other way once its line is in parts
    // (a third is no exact binary number); never further.
    EXPECT_NEAR(totalCents(items), totalCents(check), 1);
  }
}

// Table 9: a Truffle Burger 18.50 with Extra Bacon 1.50 and Spring Rolls 6.50 at 9 % tax,
// 28.88 (9 % of 26.50 is 2.38 by the money rule).
OrderFixture tableNine() {
  OrderFixture f("dinein");
  f.line(18.50, "0.09", 1, {{"name", "Truffle Burger"}}).modifier(1.50, {{"name", "Extra Bacon"}});
  f.line(6.50, "0.09", 1, {{"name", "Spring Rolls"}});
  return f;
}

TEST(SplitTotals, AModifierLineSplitEvenlyAndByItem) {
  const Json check = tableNine().priced();
  ASSERT_EQ(check["data"]["order"]["grand_total"], "28.88");

  const Json even = evenlySplit(check, 2);
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const Json& split = even["splits"][t];
    const Json& burger = split["data"]["details"][0];
    EXPECT_EQ(burger["name"], "Truffle Burger 1/2");
    EXPECT_DOUBLE_EQ(burger["count"].get<double>(), 0.5);
    EXPECT_EQ(burger["subs"][0]["count"], "1") << "the bacon goes with each burger";
    EXPECT_EQ(burger["sub_total"], "10.00");
    EXPECT_EQ(split["data"]["order"]["grand_total"], "14.44");
  }

  Json items = check;
  ASSERT_TRUE(order_split::splitLineInPlace(items, check["data"]["details"][0]["id"], 2, copyId));
  calcPrices(items);
  ASSERT_EQ(items["data"]["details"].size(), 3u);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(items["data"]["details"][p]["sub_total"], "10.00") << p;
    EXPECT_EQ(items["data"]["details"][p]["subs"][0]["count"], "1") << p;
  }
  EXPECT_EQ(items["data"]["order"]["grand_total"], "28.88");
}

// One tender on each ticket, as the pay panel records it, and the order repriced.
void payEach(Json& order, const std::vector<std::string>& methods) {
  for (std::size_t t = 0; t < methods.size(); ++t) {
    Json& split = order["splits"][t];
    split["data"]["pay"].push_back({{"type", "DEBIT"},
                                    {"id", "pay-" + std::to_string(t)},
                                    {"status", "APPROVED"},
                                    {"action", "SALE"},
                                    {"method", methods[t]},
                                    {"amount", split["data"]["order"]["grand_total"]},
                                    {"tip", "0.00"},
                                    {"cd", "0.00"},
                                    {"subs", Json::array()}});
    calcPrices(split, false);
  }
  calcPrices(order);
}

// Table 9 split evenly in three and paid by cash, card and gift card: the master's facts,
// which every report reads, hold the check's sales, tax, counts and payments.
TEST(SplitTotals, AnEvenSplitPaidByThreeTendersReportsTheCheck) {
  Json even = evenlySplit(tableNine().priced(), 3);
  payEach(even, {"CASH", "CREDIT", "GIFTCARD"});
  const Json& f = even["facts"];
  EXPECT_DOUBLE_EQ(f["grand_total"].get<double>(), 28.88);
  EXPECT_DOUBLE_EQ(f["paid_total"].get<double>(), 28.88);
  EXPECT_DOUBLE_EQ(f["sub_total"].get<double>(), 26.50);
  EXPECT_DOUBLE_EQ(f["tax_total"].get<double>(), 2.38);
  EXPECT_DOUBLE_EQ(f["balance_total"].get<double>(), 0);
  EXPECT_EQ(f["unpaid"], false);
  EXPECT_EQ(f["cash_sale_count"], 1);
  EXPECT_EQ(f["credit_sale_count"], 1);
  EXPECT_EQ(f["giftcard_sale_count"], 1);
  EXPECT_EQ(f["item_count"], 2) << "a third of each line on each ticket";
  EXPECT_EQ(f["splitted"], true);
  EXPECT_EQ(f["split_count"], 3);

  // Two of three paid: the check is still owed the third.
  Json part = evenlySplit(tableNine().priced(), 3);
  payEach(part, {"CASH", "CREDIT"});
  EXPECT_EQ(part["facts"]["unpaid"], true);
  EXPECT_DOUBLE_EQ(part["facts"]["balance_total"].get<double>(),
                   readGrandTotal(part["splits"][2]));
}

// Spring Rolls 6.50 and a 10.00 tip in three: the tip 3.34, 3.33, 3.33; the rolls 2.1666…
// on each, so the first ticket rounds to 5.51 and the three to 16.51; the cent goes back
// on the first ticket.
TEST(SplitTotals, RoundingAndSharesGoOnTheFirstTickets) {
  OrderFixture f("togo");
  f.line(6.50, "0.00", 1, {{"name", "Spring Rolls"}}).charge("grat", "tip", "$", 10.00);
  const Json even = evenlySplit(f.priced(), 3);
  const char* totals[] = {"5.50", "5.50", "5.50"};
  const double tips[] = {3.34, 3.33, 3.33};
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    const Json& order = even["splits"][t]["data"]["order"];
    EXPECT_EQ(order["grand_total"], totals[t]);
    EXPECT_DOUBLE_EQ(order["grat"]["data"]["tip"]["value"].get<double>(), tips[t]);
  }
  EXPECT_EQ(even["splits"][0]["data"]["order"]["split_round"], "-0.01");
  EXPECT_FALSE(even["splits"][2]["data"]["order"].contains("split_round"));
}

}  // namespace
}  // namespace kestrio
