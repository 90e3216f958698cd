// Properties of pricing over many generated orders (fixed seed, so every run sees the
// same orders).
#include <gtest/gtest.h>

#include <random>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

// Every choice comes from the one engine, so the sequence of draws is part of the result: adding,
// removing or moving a draw changes what all later orders look like, even with the same seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Builds one ticket, and up to three split tickets under it. The recursive call passes false, so
  // splits never nest, and the short circuit in that condition means a split ticket spends no draw
  // on the question. A ticket may end up with no lines at all, since pick(13) gives 0 to 12.
  OrderFixture ticket(bool withSplits) {
    static const char* kinds[] = {"dinein", "togo", "pickup", "delivery"};
    OrderFixture f(kinds[pick(4)]);
    if (chance(0.1)) f.fee("tax_included", true);
    if (chance(0.3)) f.fee("tax_after_disc", true).order("tax_rate", "0.08");
    if (chance(0.3)) f.fee("price_roundup", true);
    if (chance(0.2)) f.fee("dinein_grat", 0.18);
    if (chance(0.1)) f.fee("cash_tax_included", true);
    if (chance(0.2)) f.workflow("mod_individual_price", true);
    const int lines = pick(13);
    for (int i = 0; i < lines; ++i) addLine(f);
    if (chance(0.4)) f.charge("fee", "plastic_bag", "$", cents(100));
    if (chance(0.3)) f.charge("fee", "service_fee2", "%", pick(10) / 100.0);
    if (chance(0.3)) f.charge("grat", "service_fee", "%", pick(25) / 100.0);
    if (chance(0.4)) f.dollarDiscount(cents(20000));
    if (chance(0.3)) f.percentDiscount(pick(120) / 100.0);
    const int pays = pick(3);
    // Amounts run up to 80.00 and ignore what the ticket costs, so underpaid, settled and overpaid
    // orders are all possible.
    for (int i = 0; i < pays; ++i) f.payment(chance(0.5) ? "CASH" : "CREDIT", cents(8000), {{"last4", "42"}});
    if (withSplits && chance(0.3)) {
      const int n = 1 + pick(3);
      for (int i = 0; i < n; ++i) f.split(ticket(false));
    }
    return f;
  }

 private:
  void addLine(OrderFixture& f) {
    static const char* taxes[] = {"0.00", "0.08", "0.0825", "0.1"};
    Json extra = Json::object();
    const double price = cents(5000);
    // The limit is 150% of the unit price in cents, so a line at 10.00 draws up to 15.00 and the
    // discount can exceed a single unit. A price of 0.00 gives a limit of 0, which pick still
    // accepts.
    if (chance(0.2)) extra["disc"] = cents(static_cast<int>(price * 150));
    if (chance(0.2)) extra["disc_rate"] = pick(110) / 100.0;
    if (chance(0.2)) extra["perc_disc"] = pick(110);
    if (chance(0.1)) extra["combo_min"] = cents(3000);
    if (chance(0.2)) extra["no_disc"] = true;
    if (chance(0.1)) extra["liquor"] = true;
    if (chance(0.05)) extra["status"] = "VOID";
    if (chance(0.05)) extra["kind"] = "SEPARATOR";
    f.line(price, taxes[pick(4)], 1 + pick(4), extra);
    const int mods = pick(3);
    for (int i = 0; i < mods; ++i) {
      Json m = Json::object();
      if (chance(0.2)) m["type"] = "CREDIT";
      if (chance(0.1)) m["status"] = "TO_VOID";
      f.modifier(cents(300), m);
    }
  }

  // Both ends of the distribution are inclusive, hence n - 1. The caller must pass at least 1,
  // because an upper bound below 0 is not a valid range.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  double cents(int maxCents) { return pick(maxCents + 1) / 100.0; }

  std::mt19937 rng_;
};

constexpr int kOrders = 400;

double num(const Json& v) { return safeFloat(v); }

TEST(CalcPricesProperties, OverGeneratedOrders) {
  Generator gen(20240501);
  for (int i = 0; i < kOrders; ++i) {
    SCOPED_TRACE("order " + std::to_string(i));
    const OrderFixture fixture = gen.ticket(true);
    const Json priced = fixture.priced();
    const Json& f = priced.at("facts");
    const Json& order = priced.at("data").at("order");

    // Pricing a priced order changes nothing.
    Json again = priced;
    calcPrices(again);
    ASSERT_EQ(again, priced);

    // The total is the sum of its parts, to the cent (an order with split tickets reports
    // theirs with the master's own lines).
    const double parts = num(f["sub_total"]) + num(f["tax_total"]) + num(f["fee_total"]) + num(f["grat_total"]) -
                         num(f["discount_total"]);
    EXPECT_NEAR(num(f["grand_total"]), parts, 0.0051);
    if (priced["splits"].empty()) EXPECT_EQ(moneyText(num(f["sub_total"])), moneyText(num(order["sub_total"])));
    // Paid plus remaining is the total (no cash discount in these orders).
    EXPECT_NEAR(num(f["paid_total"]) + num(f["balance_total"]), num(f["grand_total"]), 0.0051);
    // Discounts never take the ticket below zero.
    EXPECT_GE(num(f["grand_total"]), 0.0);
    // Holds although the generator offers dollar discounts up to 200.00 and rates up to 1.19.
    EXPECT_LE(num(f["discount_total"]), num(f["sub_total"]) + 0.0051);

    // Line discounts are what the lines lost, and the order's food discount their sum.
    double lineDiscounts = 0;
    std::int64_t items = 0;
    for (const Json& line : priced["data"]["details"]) {
      // Voided lines and separators get no disc_total_v, so this skips them in the discount sum
      // and in the item count alike.
      if (!line.contains("disc_total_v")) continue;
      lineDiscounts += line["disc_total_v"].get<double>();
      items += safeInt(line["count"]);
      // Modifiers and a combo minimum move the line total away from item_sub_total, so the
      // equation is checked on plain lines only. For example, 3 × 2.00 with a minimum of 5 has an
      // item_sub_total of 6.00 and a sub_total of 15.00.
      if (line["subs"].empty() && !line.contains("combo_min")) {
        EXPECT_NEAR(line["disc_total_v"].get<double>() + num(line["sub_total"]), num(line["item_sub_total"]), 0.0051);
      }
    }
    EXPECT_NEAR(num(order["food_disc"]), lineDiscounts, 0.0051);
    EXPECT_EQ(order["item_count"], items);

    // Split tickets sum to the root.
    if (!priced["splits"].empty()) {
      double paid = 0, cash = 0, credit = 0;
      std::size_t cards = 0;
      for (const Json& s : priced["splits"]) {
        paid += num(s["facts"]["paid_total"]);
        cash += num(s["facts"]["cash_total"]);
        credit += num(s["facts"]["credit_total"]);
        cards += s["facts"]["last4"].size();
      }
      // An emptied master's own charges are nobody's to pay.
      double sold = priced["data"]["details"].empty() ? 0.0 : num(order["grand_total"]);
      for (const Json& s : priced["splits"]) sold += num(s["facts"]["grand_total"]);
      EXPECT_NEAR(num(f["grand_total"]), sold, 0.0051) << "the master's lines and its tickets";
      EXPECT_NEAR(num(f["paid_total"]), paid, 1e-9);
      EXPECT_NEAR(num(f["cash_total"]), cash, 1e-9);
      EXPECT_NEAR(num(f["credit_total"]), credit, 1e-9);
      // Generated payments all carry the same last4, so merging equal entries from two tickets
      // would fail here.
      EXPECT_EQ(f["last4"].size(), cards);
    }
  }
}

}  // namespace
}  // namespace kestrio
