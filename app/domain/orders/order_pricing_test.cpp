/*
 * Prices a table of worked orders and compares chosen fields with the expected figures. Each table
 * entry holds a function that builds its order afresh, so the two parameterized tests share no
 * state: one looks up the named places and then checks rules that hold across the table, the other
 * rebuilds the facts from the priced order and compares them with those pricing wrote. The
 * remaining tests put tickets together as raw maps to cover the order of keys, the build stamp,
 * the station, malformed records and the place of members within a line.
 */
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_facts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/domain/orders/test/order_fixture.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

// A place in the priced ticket: "order.x" (data.order), "facts.x", "tax.k.v"
// (data.order.tax.data.k.v), "line<i>.x", "line<i>.mod<j>.x", or a top-level key.
const Json* resolve(const Json& ticket, const std::string& where) {
  // The path is cut at its dots first: "line0.mod0.sub_total" becomes three parts, and a name
  // without a dot becomes one part that is looked up on the ticket itself.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = where.find('.', start);
    // The last part has no dot after it; npos as the length then takes the rest of the text.
    parts.push_back(where.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  const Json* cur = &ticket;
  for (size_t i = 0; i < parts.size(); ++i) {
    // The first part may also be "fee", "disc" or "grat", which lead to the data map of that block
    // just as "tax" does. These short names count only in first place. "mod" needs a digit after
    // it to be read as a position, so that "facts.mod_count" remains an ordinary key.
    const std::string& p = parts[i];
    if (i == 0 && p == "order")
      cur = &ticket.at("data").at("order");
    else if (i == 0 && p == "tax")
      cur = &ticket.at("data").at("order").at("tax").at("data");
    else if (i == 0 && p == "fee")
      cur = &ticket.at("data").at("order").at("fee").at("data");
    else if (i == 0 && p == "disc")
      cur = &ticket.at("data").at("order").at("disc").at("data");
    else if (i == 0 && p == "grat")
      cur = &ticket.at("data").at("order").at("grat").at("data");
    else if (i == 0 && p.rfind("line", 0) == 0)
      cur = &ticket.at("data").at("details").at(std::stoul(p.substr(4)));
    else if (p.rfind("mod", 0) == 0 && p.size() > 3 && std::isdigit(static_cast<unsigned char>(p[3])))
      cur = &cur->at("subs").at(std::stoul(p.substr(3)));
    else {
      // A missing plain key is the one case answered with null, and the checks for "<absent>" rely
      // on it. The block and position steps above use at() and expect their target to exist.
      if (!cur->is_object() || !cur->contains(p)) return nullptr;
      cur = &cur->at(p);
    }
  }
  return cur;
}

struct Expect {
  std::string where;
  Json value;  // a "<absent>" text expects the key to be missing
};

// One row of the table. `build` is a function rather than a finished order, so each test that
// takes the row starts from an unpriced fixture of its own.
struct PricingCase {
  const char* name;
  std::function<OrderFixture()> build;
  std::vector<Expect> expect;
  // False prices the order as a split ticket. It stands last and has a default, so only rows about
  // split tickets need to give it.
  bool isRoot = true;
};

// The type of an expected value matters: data.order holds money as text ("7.50") while the facts
// hold numbers (7.5), and a text never matches a number. The names also serve as test names, so
// two rows must still differ once their spaces and punctuation have become underscores.
std::vector<PricingCase> workedExamples() {
  return {
      // Entry and line prices.
      {"empty order",
       [] { return OrderFixture(); },
       {{"order.sub_total", "0.00"},
        {"order.grand_total", "0.00"},
        {"order.remaining", "0.00"},
        {"order.unpaid", false},
        {"order.item_count", 0},
        {"facts.item_count", 0}}},
      {"line with extra dollar and a modifier",
       [] {
         // (3.50 + 0.25) × 2 = 7.50 for the item alone. The modifier is charged per unit, 1.00 ×
         // 2, which brings the line to 9.50.
         return OrderFixture().line(3.50, "0.00", 2, {{"extra_dollar", "0.25"}}).modifier(1.00);
       },
       {{"line0.item_sub_total", "7.50"},
        {"line0.sub_total", "9.50"},
        {"line0.mod0.sub_total", "1.00"},
        {"facts.mod_count", 1}}},
      {"individually priced modifiers",
       [] {
         // The same line as before, but the modifier now counts once for the whole line: 7.50 +
         // 1.00 = 8.50.
         return OrderFixture()
             .workflow("mod_individual_price", true)
             .line(3.50, "0.00", 2, {{"extra_dollar", "0.25"}})
             .modifier(1.00);
       },
       {{"line0.item_sub_total", "7.50"}, {"line0.sub_total", "8.50"}}},
      {"combo minimum per unit",
       [] {
         // The minimum applies to each unit, not to the line: 2.00 is raised to 5.00, and 5.00 × 3
         // = 15.00. Measured against the line's 6.00 it would have changed nothing.
         return OrderFixture().line(2.00, "0.00", 3, {{"combo_min", 5}});
       },
       {{"line0.sub_total", "15.00"}, {"order.sub_total", "15.00"}}},
      {"combo minimum ignored with individual modifiers",
       [] {
         // Here the flag sits on the order instead of in the workflow settings, and it works from
         // either place. The minimum is then left out and the line stays at 2.00 × 3 = 6.00.
         return OrderFixture().order("mod_individual_price", true).line(2.00, "0.00", 3, {{"combo_min", 5}});
       },
       {{"line0.sub_total", "6.00"}}},
      {"unreadable count counts one",
       [] {
         return OrderFixture().line(4.00, "0.00", 1, {{"count", "abc"}});
       },
       {{"line0.sub_total", "4.00"}, {"order.item_count", 1}}},
      {"count NaN text counts one",
       [] {
         // Common number parsers accept this text as a value, unlike "abc", so it needs a row of
         // its own: a NaN that got through would spread into every total.
         return OrderFixture().line(4.00, "0.00", 1, {{"count", "NaN"}});
       },
       {{"line0.sub_total", "4.00"}, {"order.item_count", 1}}},
      {"voided line keeps undiscounted total",
       [] {
         // The lower-case status still voids the line. Its 2.00 discount is not taken, so the line
         // and the void amount both show 10.00, and only the other line counts towards the
         // subtotal and the tax: 5.00 × 0.08 = 0.40.
         return OrderFixture().line(10.00, "0.08", 1, {{"status", "void"}, {"disc", 2}}).line(5.00, "0.08");
       },
       {{"line0.sub_total", "10.00"},
        {"line0.disc_total", "<absent>"},
        {"order.sub_total", "5.00"},
        {"order.item_voided", true},
        {"order.item_void_amt", "10.00"},
        {"facts.tax_total", 0.40},
        {"order.item_count", 1}}},
      {"separator gets only its base",
       [] {
         return OrderFixture().line(3.00, "0.00", 1, {{"kind", "SEPARATOR"}});
       },
       {{"line0.item_sub_total", "3.00"},
        {"line0.sub_total", "<absent>"},
        {"order.sub_total", "0.00"},
        {"order.item_count", 0}}},
      {"dollar, rate and percentage discounts in turn",
       [] {
         // Each step works on what the previous one left: 100.00 - 10 = 90.00, less 10% = 81.00,
         // less 10% = 72.90, so 27.10 came off. `disc_rate` is a fraction while `perc_disc` is a
         // whole percentage, which is why 0.1 and 10 mean the same here.
         return OrderFixture().line(100.00, "0.00", 1, {{"disc", 10}, {"disc_rate", 0.1}, {"perc_disc", 10}});
       },
       {{"line0.sub_total", "72.90"},
        {"line0.disc_total", "27.10"},
        {"line0.disc_total_v", 27.1},
        {"order.food_disc", "27.10"},
        {"order.item_discounted", true}}},
      // The line discount total counts what the steps took off, not the whole `disc`.
      {"dollar discount above the line is clamped",
       [] {
         return OrderFixture().line(5.00, "0.00", 1, {{"disc", 8}});
       },
       {{"line0.sub_total", "0.00"}, {"line0.disc_total", "5.00"}, {"order.food_disc", "5.00"}}},
      {"negative prices allowed take the whole discount",
       [] {
         // The setting is the text "yes" and is read as true. Without the clamp 5.00 - 8.00 gives
         // -3.00, and the discount total is the whole 8.00.
         return OrderFixture().workflow("allow_neg_price", "yes").line(5.00, "0.00", 1, {{"disc", 8}});
       },
       {{"line0.sub_total", "-3.00"}, {"line0.disc_total", "8.00"}}},
      {"credit modifier once per line, voided modifier per unit",
       [] {
         // 5.00 × 2 = 10.00, less the credit of 1.50 taken once, gives 8.50. The voided modifier
         // adds nothing to the line but is reported per unit: 1.50 × 2 = 3.00.
         return OrderFixture()
             .line(5.00, "0.00", 2)
             .modifier(1.50, {{"type", "CREDIT"}})
             .modifier(1.50, {{"status", "VOID"}});
       },
       {{"line0.sub_total", "8.50"},
        {"line0.disc_total", "1.50"},
        {"order.item_disc_amt", "1.50"},
        {"order.item_void_amt", "3.00"},
        {"order.item_voided", true},
        {"facts.item_disc_total", 1.5}}},
      {"platform order ignores modifier prices",
       [] { return OrderFixture().top("kh_doordash", true).line(5.00).modifier(1.00); },
       {{"line0.sub_total", "5.00"}, {"line0.mod0.sub_total", "1.00"}}},
      {"equal rates under two texts form two bases",
       [] { return OrderFixture().line(10.00, "0.08").line(10.00, "0.080"); },
       {{"facts.tax_total", 1.60}, {"tax.tax2.value", "1.60"}}},
      {"earliest hold time",
       [] {
         // Status is compared without regard to case, so three lines count as held. The one with
         // no time is counted yet does not become the earliest; that is the 09:15 line, although
         // it comes second.
         return OrderFixture()
             .line(1, "0.00", 1, {{"status", "HOLD"}, {"hold_till", "2024-05-01 12:30:00"}})
             .line(1, "0.00", 1, {{"status", "HOLD"}, {"hold_till", "2024-05-01 09:15:00"}})
             .line(1, "0.00", 1, {{"status", "hold"}, {"hold_till", ""}})
             .line(1, "0.00", 1, {{"status", "PLACED"}});
       },
       {{"facts.earliest_hold_till", "2024-05-01 09:15:00"},
        {"facts.held_item_count", 3},
        {"facts.is_hold", true},
        {"facts.has_placed", true}}},
      {"split ticket takes its card list",
       [] {
         // The false that ends this row prices the order as a split ticket, whose card list is
         // also expected at the top level of the ticket.
         return OrderFixture().line(10).payment("CREDIT", 10, {{"last4", "4242"}});
       },
       {{"last4", Json::parse(R"([{"last4":"4242"}])")}, {"facts.splitted", false}, {"facts.split_count", 0}},
       false},
      {"root without splits keeps its own payment facts",
       [] { return OrderFixture().line(10).payment("CASH", 10); },
       {{"facts.paid_total", 10.0}, {"facts.cash_total", 10.0}, {"facts.balance_total", 0.0}, {"last4", "<absent>"}}},

      // Charges, tax and totals.
      {"fees, gratuity and dollar discount",
       [] {
         // Tax, the percentage fee and the gratuity are all taken on the full 100.00, before the
         // discount: 100.00 + 8.00 + 3.10 + 18.00 - 5.00 = 124.10.
         return OrderFixture()
             .line(100.00, "0.08")
             .charge("fee", "service_fee2", "%", 0.03)
             .charge("fee", "plastic_bag", "$", 0.10)
             .charge("grat", "service_fee", "%", 0.18)
             .dollarDiscount(5.00);
       },
       {{"facts.tax_total", 8.0},
        {"facts.fee_total", 3.10},
        {"facts.grat_total", 18.0},
        {"facts.discount_total", 5.0},
        {"order.grand_total", "124.10"},
        {"fee.service_fee2.amount", "3.00"},
        {"order.order_discounted", true}}},
      {"tax after discount",
       [] {
         // The previous order with one setting changed. Only the tax moves to the discounted base,
         // (100.00 - 5.00) × 0.08 = 7.60; fee and gratuity still use 100.00, so the total is
         // 123.70.
         return OrderFixture()
             .fee("tax_after_disc", true)
             .order("tax_rate", "0.08")
             .line(100.00, "0.08")
             .charge("fee", "service_fee2", "%", 0.03)
             .charge("fee", "plastic_bag", "$", 0.10)
             .charge("grat", "service_fee", "%", 0.18)
             .dollarDiscount(5.00);
       },
       {{"facts.tax_total", 7.60}, {"order.grand_total", "123.70"}}},
      {"dollar discount capped at the discountable base",
       [] {
         // A `no_disc` line still counts in the subtotal but not in the base for the order
         // discount. The base is 70.00, the 150.00 is cut to that, and the 30.00 line is left to
         // pay.
         return OrderFixture().line(70.00).line(30.00, "0.00", 1, {{"no_disc", true}}).dollarDiscount(150.00);
       },
       {{"disc.dollar_disc.amount", "70.00"}, {"order.grand_total", "30.00"}}},
      // Together the discount entries take at most the base.
      {"discount entries share the base",
       [] { return OrderFixture().line(100.00).dollarDiscount(80.00).percentDiscount(0.5); },
       {{"disc.dollar_disc.amount", "80.00"},
        {"disc.percentage_disc.amount", "20.00"},
        {"facts.discount_total", 100.0},
        {"order.grand_total", "0.00"}}},
      {"line tax rounded up to the cent",
       [] { return OrderFixture().fee("price_roundup", true).line(1.00, "0.07"); },
       {{"facts.tax_total", 0.08}}},
      {"tax included zeroes the block",
       [] { return OrderFixture().fee("tax_included", true).line(10.00, "0.08"); },
       {{"tax.tax2.value", "0.00"},
        {"tax.tax.amount", "0.00"},
        {"facts.tax_total", 0.0},
        {"order.grand_total", "10.00"}}},
      {"tax included keeps an online tax",
       [] {
         // The order already carries an online tax with a value of 1.23 and an amount still at
         // 0.00. Included tax drops the 0.80 the line would bring, while the online entry is
         // charged at its value: 10.00 + 1.23 = 11.23.
         OrderFixture f;
         f.fee("tax_included", true).line(10.00, "0.08");
         f.order("tax",
                 Json::parse(
                     R"({"total":"0.00","data":{"online":{"name":"Tax","value":"1.23","amount":"0.00","kind":"$"}}})"));
         return f;
       },
       {{"tax.online.value", "1.23"},
        {"tax.online.amount", "1.23"},
        {"facts.tax_total", 1.23},
        {"order.grand_total", "11.23"}}},
      // A voided ticket owes nothing: the tip, fixed fees and an online tax go with its lines.
      {"voided order with a tip and fees",
       [] {
         // The charges are given real amounts, a tip of 1.24, a bag fee of 0.10 and an online tax
         // of 0.50, so an entry that escaped the zeroing would show up in the grand total.
         OrderFixture f;
         f.top("voided", true)
             .order("voided", true)
             .line(10.00, "0.08", 1, {{"status", "TO_VOID"}})
             .charge("grat", "tip", "$", 1.24)
             .charge("grat", "service_fee", "%", 0.18)
             .charge("fee", "plastic_bag", "$", 0.10);
         f.order("tax",
                 Json::parse(
                     R"({"total":"0.00","data":{"online":{"name":"Tax","value":"0.50","amount":"0.50","kind":"$"}}})"));
         return f;
       },
       {{"grat.tip.amount", "0.00"},
        {"fee.plastic_bag.amount", "0.00"},
        {"tax.online.amount", "0.00"},
        {"order.grand_total", "0.00"},
        {"order.remaining", "0.00"}}},
      {"dine-in only tax skips to-go",
       [] { return OrderFixture("togo").fee("dinein_tax_only", "true").line(10.00, "0.08"); },
       {{"facts.tax_total", 0.0}}},
      {"dine-in only tax keeps dine-in",
       [] { return OrderFixture("dinein").fee("dinein_tax_only", "true").line(10.00, "0.08"); },
       {{"facts.tax_total", 0.8}}},
      {"tax free order",
       [] { return OrderFixture().order("tax_free", true).line(10.00, "0.08"); },
       {{"facts.tax_total", 0.0}}},
      // The cash payment of this very pricing decides, so pricing twice agrees.
      {"cash-paid order with cash tax included",
       [] { return OrderFixture().fee("cash_tax_included", true).line(10.00, "0.08").payment("CASH", 10.00); },
       {{"facts.tax_total", 0.0}, {"order.remaining", "0.00"}, {"order.is_cash_pay", true}}},
      {"first tax style",
       [] {
         // In this style liquor is taxed twice: the general rate covers all lines, 100.00 × 0.08 =
         // 8.00, and the liquor rate comes on top for the liquor line, 20.00 × 0.1 = 2.00.
         return OrderFixture()
             .fee("tax_style_1", true)
             .order("tax_rate", "0.08")
             .order("liquor_tax_rate", "0.1")
             .line(80.00, "0.08")
             .line(20.00, "0.08", 1, {{"liquor", true}});
       },
       {{"tax.liquor.value", "2.00"},
        {"tax.tax2.value", "8.00"},
        {"facts.tax_total", 10.0},
        {"order.liquor", "20.00"},
        {"facts.liquor", 20.0}}},
      {"first tax style under its older key",
       [] {
         return OrderFixture()
             .fee("tax_style1", true)
             .order("tax_rate", "0.08")
             .order("liquor_tax_rate", "0.1")
             .line(80.00, "0.08")
             .line(20.00, "0.08", 1, {{"liquor", true}});
       },
       {{"facts.tax_total", 10.0}}},
      {"second tax style",
       [] {
         // Here the lines are split instead: liquor gives 20.00 × 0.1 = 2.00 and the rest 6.00,
         // which does not come from the line's own 0.08 (that would be 6.40). The grand entry is
         // charged on the lines plus both taxes: (100.00 + 2.00 + 6.00) × 0.01 = 1.08. The setting
         // is the number 1, which turns the style on as true does.
         return OrderFixture()
             .fee("tax_style_2", 1)
             .order("liquor_tax_rate", "0.1")
             .order("state_tax_rate", "0.01")
             .line(80.00, "0.08")
             .line(20.00, "0.08", 1, {{"liquor", true}});
       },
       {{"tax.liquor.value", "2.00"},
        {"tax.non_liquor.value", "6.00"},
        {"tax.grand.value", "1.08"},
        {"facts.tax_total", 9.08}}},
      {"rates fall back to the fees settings",
       [] { return OrderFixture().fee("tax_style_1", true).fee("tax", "0.05").line(100.00, "0.08"); },
       {{"tax.tax2.value", "5.00"}}},
      {"dine-in service fee raised to the floor",
       [] {
         // The entry's 0.15 lies below the dine-in rate of 0.18, so its `value` is rewritten and
         // the gratuity becomes 100 × 0.18 = 18.00.
         return OrderFixture("dinein").fee("dinein_grat", 0.18).charge("grat", "service_fee", "%", 0.15).line(100);
       },
       {{"grat.service_fee.value", "0.18"}, {"facts.grat_total", 18.0}}},
      {"dine-in service fee above the floor stays",
       [] {
         // The value is compared as text, so "0.20" would not match the "0.200" expected here.
         return OrderFixture("dinein").fee("dinein_grat", 0.18).charge("grat", "service_fee", "%", 0.20).line(100);
       },
       {{"grat.service_fee.value", "0.200"}, {"facts.grat_total", 20.0}}},
      {"to-go service fee at the floor drops",
       [] { return OrderFixture("togo").fee("dinein_grat", 0.18).charge("grat", "service_fee", "%", 0.18).line(100); },
       {{"grat.service_fee.value", "0.00"}, {"facts.grat_total", 0.0}}},
      {"to-go service fee below the floor stays",
       [] { return OrderFixture("togo").fee("dinein_grat", 0.18).charge("grat", "service_fee", "%", 0.15).line(100); },
       {{"grat.service_fee.value", "0.150"}, {"facts.grat_total", 15.0}}},
      {"dual pricing cash payment settles",
       [] {
         // The listed price is the card price. Cash pays 4% less, 100.00 - 4.00 = 96.00, and the
         // `cd` of the payment makes up the difference, so 96.00 settles the order.
         return OrderFixture()
             .order("enable_cd", true)
             .order("is_cd2", true)
             .order("cd_rate_v", 0.04)
             .line(100)
             .payment("CASH", 96.00, {{"cd", "4.00"}});
       },
       {{"order.remaining", "0.00"},
        {"order.unpaid", false},
        {"order.pay_by_cash", "96.00"},
        {"order.pay_by_credit", "100.00"},
        {"order.cd_dollar", "4.00"}}},
      {"surcharge card payment settles",
       [] {
         // Without `is_cd2` the card price lies above the listed one. The 3.85 is not 4% of
         // 100.00, which would be 4.00; it equals 100 × 0.04 / 1.04 = 3.846 to the cent. Of the
         // 103.85 paid, 3.85 is surcharge and 100.00 goes towards the order.
         return OrderFixture()
             .order("enable_cd", true)
             .order("cd_rate_v", 0.04)
             .fee("cd_roundup", true)
             .line(100)
             .payment("CREDIT", 103.85, {{"cd", "3.85"}});
       },
       {{"order.remaining", "0.00"},
        {"order.pay_by_credit", "103.85"},
        {"order.cd_dollar", "3.85"},
        {"facts.credit_cd", 3.85}}},
      {"card payment with cash discount off overpays",
       [] {
         // The same payment without `enable_cd`: its `cd` is not set apart, the whole 103.85
         // counts against 100.00, and the remaining goes negative. An overpaid order is not
         // unpaid.
         return OrderFixture().line(100).payment("CREDIT", 103.85, {{"cd", "3.85"}});
       },
       {{"order.remaining", "-3.85"}, {"order.unpaid", false}}},
      {"refund under a sale raises the remaining",
       [] {
         // An approved refund recorded in the payment's `subs` reduces what that payment brought
         // in, 100.00 - 10.00 = 90.00, so 10.00 is owed again.
         return OrderFixture().line(100).payment(
             "CREDIT", 100, {{"subs", Json::parse(R"([{"status":"APPROVED","action":"REFUND","amount":"10.00"}])")}});
       },
       {{"order.remaining", "10.00"}, {"order.refunded", true}, {"order.unpaid", true}}},
      {"top-level refund leaves the remaining",
       [] {
         // A refund that is an entry of its own, with a negative amount, marks the order refunded
         // but does not reopen the balance. The facts report it as a positive 10.0.
         return OrderFixture().line(100).payment("CREDIT", 100).payment("CREDIT", -10, {{"action", "REFUND"}});
       },
       {{"order.remaining", "0.00"},
        {"order.refunded", true},
        {"facts.credit_refund", 10.0},
        {"facts.refunded", true}}},
      {"platform delivery order has no cash discount",
       [] { return OrderFixture("online_delivery").order("enable_cd", true).order("cd_rate_v", 0.04).line(100); },
       {{"order.cd_dollar", "0.00"}, {"order.pay_by_cash", "100.00"}, {"order.pay_by_credit", "100.00"}}},

      // Facts.
      {"hour of creation and server name",
       [] { return OrderFixture().top("server_id", "s1").top("server_first_name", "Ann"); },
       {{"facts.hour", 18}, {"facts.server_name", "Ann"}, {"facts.server_id", "s1"}}},
      {"unparsable creation time and server id as name",
       [] { return OrderFixture().top("created_at", "yesterday").top("server_id", "s1"); },
       {{"facts.hour", nullptr}, {"facts.server_name", "s1"}}},
      {"creation time with a zone reads in UTC",
       [] { return OrderFixture().top("created_at", "2024-05-01T18:45:10+02:00"); },
       {{"facts.hour", 16}}},
      {"impossible creation date",
       [] { return OrderFixture().top("created_at", "2024-02-30 10:00:00"); },
       {{"facts.hour", nullptr}}},
      {"no server at all", [] { return OrderFixture(); }, {{"facts.server_name", nullptr}}},
      {"facts keep the updated_at from before the edit",
       [] { return OrderFixture().top("updated_at", "2024-05-01T18:40:00.125"); },
       {{"facts.updated_at", "2024-05-01T18:40:00.125"}}},
      {"place and customer fields",
       [] {
         // Texts are tidied on their way into the facts: the name is trimmed and the guest count
         // becomes a number. Absent fields differ in their default: the email is null while the
         // room name is an empty text.
         return OrderFixture()
             .order("table", "T4")
             .order("table_id", "t4")
             .order("guest_count", "4")
             .customer("name", "  Bo ")
             .customer("phone", "555")
             .top("kh_provider", "doordash");
       },
       {{"facts.table_name", "T4"},
        {"facts.table_id", "t4"},
        {"facts.guest_count", 4},
        {"facts.customer_name", "Bo"},
        {"facts.customer_phone", "555"},
        {"facts.customer_email", nullptr},
        {"facts.room_name", ""},
        {"facts.ext_info", Json::parse(R"({"kh_provider":"doordash"})")}}},
      {"root sums its split tickets",
       [] {
         // The master contributes 65.00 - 5.00 = 60.00 and the tickets 30.00 + 20.00, hence
         // 110.00. Payments come from the tickets alone, so 50.00 is paid and 60.00 is open,
         // exactly the master's own part.
         return OrderFixture()
             .line(65.00)
             .dollarDiscount(5.00)
             .split(OrderFixture().line(30).payment("CASH", 30))
             .split(OrderFixture().line(20).payment("CREDIT", 20, {{"last4", "1111"}}));
       },
       // The lines still on the master are the check's too.
       {{"facts.grand_total", 110.0},
        {"facts.sub_total", 115.0},
        {"facts.discount_total", 5.0},
        {"facts.paid_total", 50.0},
        {"facts.balance_total", 60.0},
        {"facts.unpaid", true},
        {"facts.cash_pay", true},
        {"facts.credit_pay", true},
        {"facts.cash_total", 30.0},
        {"facts.last4", Json::parse(R"([{"last4":"1111"}])")},
        {"facts.splitted", true},
        {"facts.split_count", 2}}},
      {"an emptied master reports its tickets",
       [] {
         // With no lines left on the master its 4.00 tip is not counted, so the gratuity is 0.0
         // and the total is that of the tickets: 30.00 + 3.00 tax + 20.00 = 53.00, fully paid by
         // 33.00 and 20.00.
         return OrderFixture()
             .charge("grat", "tip", "$", 4.00)
             .split(OrderFixture().line(30, "0.10").payment("CASH", 33))
             .split(OrderFixture().line(20).payment("CREDIT", 20));
       },
       {{"facts.grand_total", 53.0},
        {"facts.sub_total", 50.0},
        {"facts.tax_total", 3.0},
        {"facts.grat_total", 0.0},
        {"facts.item_count", 2},
        {"facts.paid_total", 53.0},
        {"facts.balance_total", 0.0},
        {"facts.unpaid", false},
        {"facts.cash_sale_count", 1},
        {"facts.credit_sale_count", 1}}},
  };
}

// Numbers get a tiny tolerance because the facts are sums of doubles. Everything else must be
// equal in type too, so money kept as text is compared digit by digit.
bool matches(const Json& got, const Json& want) {
  if (want.is_number() && got.is_number()) return std::fabs(got.get<double>() - want.get<double>()) < 1e-9;
  return got == want;
}

// GoogleTest finds this through the parameter's namespace and shows the row's name in its
// messages; otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const PricingCase& c, std::ostream* os) { *os << c.name; }

// Whole-table checks, run on every worked example where they hold.
void checkInvariants(const PricingCase& c, const OrderFixture& fixture, const Json& priced) {
  const Json& f = priced.at("facts");
  // Pricing a priced ticket changes nothing.
  Json twice = priced;
  // The second run must keep the row's role, because a root and a split ticket do not write the
  // same members.
  calcPrices(twice, c.isRoot);
  EXPECT_EQ(twice, priced) << "pricing twice";
  // The total is lines plus tax, fees and gratuity, minus discounts.
  const double parts = f["sub_total"].get<double>() + f["tax_total"].get<double>() + f["fee_total"].get<double>() +
                       f["grat_total"].get<double>() - f["discount_total"].get<double>();
  EXPECT_NEAR(f["grand_total"].get<double>(), parts, 0.0051) << "total of the parts";
  // An order with split tickets reports theirs; its own data.order is the master's.
  if (priced.value("splits", Json::array()).empty())
    EXPECT_EQ(priced["data"]["order"]["grand_total"], moneyText(f["grand_total"].get<double>()));
  // Paid plus remaining is the total, except where the cash discount or a refund
  // recorded under a sale moves the balance on purpose.
  bool refundsUnderSales = false;
  for (const auto& p : fixture.json().at("data").at("pay"))
    refundsUnderSales = refundsUnderSales || !p.at("subs").empty();
  // A missing `enable_cd` reads as null, which differs from true, so such orders are checked. A
  // refund that is a payment of its own does not exempt an order: it leaves both the paid total
  // and the balance alone.
  if (fixture.json().at("data").at("order").value("enable_cd", Json()) != true && !refundsUnderSales) {
    EXPECT_NEAR(f["paid_total"].get<double>() + f["balance_total"].get<double>(), f["grand_total"].get<double>(),
                0.0051)
        << "paid plus remaining";
  }
  // Split tickets add up to the root.
  if (!priced["splits"].empty()) {
    double paid = 0;
    for (const auto& s : priced["splits"]) paid += s["facts"]["paid_total"].get<double>();
    EXPECT_NEAR(f["paid_total"].get<double>(), paid, 1e-9) << "splits add up";
  }
  // Discounts never make the total negative.
  if (!safeBool(fixture.json().at("data").at("settings").at("workflow").value("allow_neg_price", Json()))) {
    // Skipped where the settings allow negative prices, since the row with 5.00 - 8.00 rightly
    // ends at -3.00. The setting may be a text such as "yes", hence safeBool.
    EXPECT_GE(f["grand_total"].get<double>(), 0.0) << "no negative total";
  }
}

class CalcPrices : public ::testing::TestWithParam<PricingCase> {};

TEST_P(CalcPrices, WorkedExample) {
  const PricingCase& c = GetParam();
  const OrderFixture fixture = c.build();
  const Json priced = fixture.priced(c.isRoot);
  for (const auto& e : c.expect) {
    const Json* got = resolve(priced, e.where);
    // This has to come before the null check below, since for these rows a null pointer is the
    // expected result.
    if (e.value == "<absent>") {
      EXPECT_EQ(got, nullptr) << e.where;
      continue;
    }
    // Fatal, unlike the other checks, because the next line dereferences the pointer. It also ends
    // the test before the invariants run.
    ASSERT_NE(got, nullptr) << e.where;
    EXPECT_TRUE(matches(*got, e.value)) << e.where << ": got " << got->dump() << ", want " << e.value.dump();
  }
  checkInvariants(c, fixture, priced);
}

INSTANTIATE_TEST_SUITE_P(Table, CalcPrices, ::testing::ValuesIn(workedExamples()),
                         [](const ::testing::TestParamInfo<PricingCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and requires them to be unique: "dine-in only tax skips to-go"
                           // becomes "dine_in_only_tax_skips_to_go".
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// Facts copied from an order already priced match the facts pricing wrote for it
// (its money rounded to the cent, as the order's texts hold it).
TEST_P(CalcPrices, CopiedFactsMatchThePricedFacts) {
  const PricingCase& c = GetParam();
  const Json priced = c.build().priced(c.isRoot);
  Json copied = priced;
  // The leftover key shows that the copy starts the facts anew: if it survived, the size
  // comparison below would fail.
  copied["facts"] = {{"stale", true}};
  copyOrderToFacts(copied);
  const Json& want = priced["facts"];
  const Json& got = copied["facts"];
  // Equal sizes together with the contains() check in the loop prove that both sides have the same
  // keys, with none extra in the copy.
  ASSERT_EQ(got.size(), want.size());
  for (auto it = want.begin(); it != want.end(); ++it) {
    if (it.key() == "ext_info") continue;  // pricing alone stamps its build
    ASSERT_TRUE(got.contains(it.key())) << it.key();
    const Json& g = got[it.key()];
    // One side may hold a whole number where the other holds a float, so either one being a float
    // selects the tolerant comparison.
    if (it->is_number_float() || g.is_number_float()) {
      EXPECT_NEAR(g.get<double>(), it->get<double>(), 0.0051) << it.key();
    } else {
      EXPECT_EQ(g, *it) << it.key();
    }
  }
  Json again = priced;
  copyOrderToFacts(again);
  EXPECT_EQ(again["data"], priced["data"]) << "the order itself is left as it is";
}

// Fixes the number of facts and their sequence by spot checks at the start, at positions 16 and 39
// and at the end. Adding, removing or moving a fact means adjusting these figures.
TEST(CalcPricesFacts, EightyKeysInOrder) {
  const Json facts = OrderFixture().line(1).priced()["facts"];
  ASSERT_EQ(facts.size(), 80u);
  auto it = facts.begin();
  EXPECT_EQ(it.key(), "order_id");
  EXPECT_EQ(facts.items().begin().key(), "order_id");
  std::vector<std::string> keys;
  for (auto i = facts.begin(); i != facts.end(); ++i) keys.push_back(i.key());
  EXPECT_EQ(keys[16], "sub_total");
  EXPECT_EQ(keys[39], "last4");
  EXPECT_EQ(keys.back(), "ext_info");
}

TEST(CalcPricesFacts, ReplacedEveryRunAndStampedWithTheBuild) {
  Json ticket = OrderFixture().line(1).json();
  ticket["facts"] = {{"stale", true}};
  calcPrices(ticket, true, "1234");
  EXPECT_FALSE(ticket["facts"].contains("stale"));
  EXPECT_EQ(ticket["build_no"], "1234");
  EXPECT_EQ(ticket["facts"]["ext_info"]["build_no"], "1234");
}

// The ticket's `station` serves as both id and name until the order has its own. The last step
// removes all three and expects an empty text, so the "Bar" from the previous run must not be
// carried over from the old facts.
TEST(CalcPricesFacts, TheStationIsTheTicketsUnlessTheOrderNamesOne) {
  Json ticket = OrderFixture().line(1).json();
  ticket["station"] = "Counter 1";
  calcPrices(ticket, true, "");
  EXPECT_EQ(ticket["facts"]["station_id"], "Counter 1");
  EXPECT_EQ(ticket["facts"]["station_name"], "Counter 1");
  ticket["data"]["order"]["station_id"] = "Bar";
  ticket["data"]["order"]["station_name"] = "Bar counter";
  calcPrices(ticket, true, "");
  EXPECT_EQ(ticket["facts"]["station_id"], "Bar");
  EXPECT_EQ(ticket["facts"]["station_name"], "Bar counter");
  ticket.erase("station");
  ticket["data"]["order"].erase("station_id");
  ticket["data"]["order"].erase("station_name");
  calcPrices(ticket, true, "");
  EXPECT_EQ(ticket["facts"]["station_id"], "");
}

// The order and the payments are texts instead of maps or lists, and one line is the bare number
// 5. That line counts as one item at 0.00 and stays 5 in the list; the other has no count and is
// taken once at 2.00. Only a ticket that is not a map itself is refused.
TEST(CalcPricesInput, MalformedRecordsPriceAsDefaults) {
  Json ticket = {{"kind", "dinein"},
                 {"data", {{"order", "not a map"}, {"details", {5, {{"unit_price", "2"}}}}, {"pay", "x"}}}};
  calcPrices(ticket);
  // The non-map line prices as an empty line (one item at 0.00).
  EXPECT_EQ(ticket["data"]["order"]["sub_total"], "2.00");
  EXPECT_EQ(ticket["data"]["order"]["item_count"], 2);
  EXPECT_EQ(ticket["data"]["details"][0], 5);
  EXPECT_THROW(
      [] {
        Json notATicket = Json::array();
        calcPrices(notATicket);
      }(),
      std::invalid_argument);
}

// The members pricing writes keep their place in a line that holds them, whatever
// their type, and are appended in one order to a line that lacks them; a line that
// gains members mid-run still gets every value. Pricing again changes nothing.
TEST(CalcPricesInput, ResultMembersKeepTheirPlaceOrAreAppended) {
  struct Case {
    const char* name;
    Json line;
    std::vector<std::string> keys;  // the line's members after pricing, in order
    Json values;                    // some of them
  };
  // The fresh line gives 4.00 × 2 = 8.00, less 1.00 = 7.00, and shows the sequence in which
  // missing members are appended. In the second row the number 99 turns into the text "7.00"
  // without leaving first place. A voided line gains no discount members, a separator only its
  // base. In the modifier row 1.00 + 0.50 leaves 1.50 for a credit of 2.00 to take, so the
  // discount is 1.50 and the line ends at 0.00.
  const std::vector<Case> cases = {
      {"fresh line",
       {{"unit_price", "4.00"}, {"count", "2"}, {"disc", "1"}},
       {"unit_price", "count", "disc", "item_sub_total", "disc_total", "disc_total_v", "sub_total"},
       {{"item_sub_total", "8.00"}, {"disc_total", "1.00"}, {"disc_total_v", 1.0}, {"sub_total", "7.00"}}},
      {"some members there, one of them a number",
       {{"sub_total", 99}, {"unit_price", "4.00"}, {"item_sub_total", nullptr}, {"count", "2"}, {"disc", "1"}},
       {"sub_total", "unit_price", "item_sub_total", "count", "disc", "disc_total", "disc_total_v"},
       {{"item_sub_total", "8.00"}, {"disc_total", "1.00"}, {"disc_total_v", 1.0}, {"sub_total", "7.00"}}},
      {"all members there",
       {{"disc_total_v", "x"}, {"disc_total", 5}, {"sub_total", "0"}, {"item_sub_total", "0"}, {"unit_price", "3"}},
       {"disc_total_v", "disc_total", "sub_total", "item_sub_total", "unit_price"},
       {{"item_sub_total", "3.00"}, {"disc_total", "0.00"}, {"disc_total_v", 0.0}, {"sub_total", "3.00"}}},
      {"voided line",
       {{"status", "void"}, {"unit_price", "2.50"}},
       {"status", "unit_price", "item_sub_total", "sub_total"},
       {{"item_sub_total", "2.50"}, {"sub_total", "2.50"}}},
      {"separator",
       {{"kind", "SEPARATOR"}, {"unit_price", "1"}},
       {"kind", "unit_price", "item_sub_total"},
       {{"item_sub_total", "1.00"}}},
      {"modifiers priced in place",
       {{"unit_price", "1"}, {"subs", {{{"unit_price", "0.50"}}, {{"sub_total", 1}, {"amount", "2"}, {"type", "credit"}}}}},
       {"unit_price", "subs", "item_sub_total", "disc_total", "disc_total_v", "sub_total"},
       {{"item_sub_total", "1.00"}, {"disc_total", "1.50"}, {"sub_total", "0.00"}}},
  };
  for (const Case& c : cases) {
    Json ticket = {{"kind", "dinein"}, {"data", {{"order", Json::object()}, {"details", {c.line}}}}};
    calcPrices(ticket);
    const Json& line = ticket["data"]["details"][0];
    std::vector<std::string> keys;
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, c.keys) << c.name;
    for (auto it = c.values.begin(); it != c.values.end(); ++it)
      EXPECT_EQ(line[it.key()], *it) << c.name << ": " << it.key();
    Json again = ticket;
    calcPrices(again);
    EXPECT_EQ(again, ticket) << c.name;
  }
  // The modifiers' own sub_total: appended to the first, rewritten as text in the second.
  Json ticket = {{"data", {{"details", {cases.back().line}}}}};
  // The line comes from the last entry of `cases`, so the modifier row must remain last. This
  // ticket has neither a kind nor an order map, and its lines are priced all the same.
  calcPrices(ticket);
  const Json& subs = ticket["data"]["details"][0]["subs"];
  EXPECT_EQ(subs[0], Json({{"unit_price", "0.50"}, {"sub_total", "0.50"}}));
  // With no `unit_price` the modifier takes its price from `amount`. The credit is kept as a
  // positive 2.00, the full value, even though the line could absorb only 1.50 of it.
  EXPECT_EQ(subs[1], Json({{"sub_total", "2.00"}, {"amount", "2"}, {"type", "credit"}}));
}

}  // namespace
}  // namespace kestrio
