/*
 * Pins the exact texts that the header and summary builders make from ticket JSON. Most checks are
 * tables of small tickets holding just the fields a case is about, so the expected values also
 * show what the absent fields fall back to. Two further summary tests use fuller tickets: an
 * evenly split one with a rounding cent, and one priced through the order fixture. No widget or
 * store is involved; the builders are called directly.
 */
#include <gtest/gtest.h>

#include "app/apps/orders/ticket/ticket_header_content.h"
#include "app/apps/orders/ticket/ticket_summary_content.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/l10n/app_localizations.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

// Each case spells out all five texts, so a change to one field that leaks into another part of
// the header fails too.
TEST(TicketHeader, Texts) {
  struct Case {
    const char* name;
    Json ticket;
    std::string title, lines, middle, time, server;
  };
  // One plain entry, one note and one separator: the line count is the length of the details
  // array, whatever the entries are, so this gives "3 items".
  const Json threeLines = Json::array({Json::object(), Json{{"kind", "NOTE"}}, Json{{"kind", "SEPARATOR"}}});
  // Several cases set two rival sources to fix which one wins: service_type over kind, a provider
  // with its number over dine-in, and server_name over server_id. Others fix the limits: daily_seq
  // 0 hides the split suffix even with three splits, and split_index 1 of 3 prints as "[2/3]". The
  // kind "dine in" gets a label but no table text, since only "dinein" takes the table branch.
  const std::vector<Case> cases{
      {"number as text", Json{{"daily_seq", "12"}, {"kind", "togo"}}, "# 12", "0 items", "Togo", "", ""},
      {"number as a double", Json{{"daily_seq", 12.0}, {"kind", "togo"}}, "# 12", "0 items", "Togo", "", ""},
      {"not numbered yet", Json{{"daily_seq", -1}, {"kind", "pickup"}}, "New", "0 items", "Pickup", "", ""},
      {"zero on a split", Json{{"daily_seq", 0}, {"split_index", 0}, {"num_of_split", 3}}, "New", "0 items", "", "", ""},
      {"split suffix", Json{{"daily_seq", 7}, {"split_index", 1}, {"num_of_split", 3}}, "# 7 [2/3]", "0 items", "", "",
       ""},
      {"no suffix without splits", Json{{"daily_seq", 7}, {"split_index", 0}, {"num_of_split", 0}}, "# 7", "0 items",
       "", "", ""},
      {"one item", Json{{"data", {{"details", Json::array({Json::object()})}}}}, "New", "1 item", "", "", ""},
      {"every entry counts", Json{{"data", {{"details", threeLines}}}}, "New", "3 items", "", "", ""},
      {"dine-in with table and guests",
       Json{{"kind", "dinein"}, {"guest_count", 4}, {"facts", {{"table_name", "12"}}}}, "New", "0 items",
       "Table 12 [4]", "", ""},
      {"dine-in without table", Json{{"kind", "dinein"}, {"guest_count", 2}}, "New", "0 items", "No Table [2]", "",
       ""},
      {"guest count as text counts as none", Json{{"kind", "dinein"}, {"guest_count", "2"}}, "New", "0 items",
       "No Table", "", ""},
      {"guest count from the order block", Json{{"kind", "dinein"}, {"data", {{"order", {{"guest_count", 3}}}}}},
       "New", "0 items", "No Table [3]", "", ""},
      {"written kind shows its label", Json{{"kind", "dine in"}}, "New", "0 items", "Dine In", "", ""},
      {"service type wins", Json{{"kind", "togo"}, {"data", {{"order", {{"service_type", "delivery"}}}}}}, "New",
       "0 items", "Delivery", "", ""},
      {"unknown kind as written", Json{{"kind", "Patio"}}, "New", "0 items", "Patio", "", ""},
      {"platform provider", Json{{"kind", "dinein"}, {"kh_number", "A1"}, {"kh_provider", "DoorDash"}}, "New",
       "0 items", "DoorDash", "", ""},
      {"provider alone is not enough", Json{{"kind", "togo"}, {"kh_provider", "DoorDash"}}, "New", "0 items",
       "Togo", "", ""},
      {"time after midnight and server", Json{{"created_at", "2026-01-05 00:05:00"}, {"server_id", "u7"}}, "New",
       "0 items", "", "12:05 AM", "u7"},
      {"unreadable time as stored", Json{{"created_at", "yesterday"}, {"facts", {{"server_name", "Ann"}}},
                                         {"server_id", "u7"}},
       "New", "0 items", "", "yesterday", "Ann"},
  };
  // A default-constructed catalogue supplies the English words the cases expect, such as "New" and
  // "No Table".
  const l10n::AppLocalizations en;
  for (const auto& c : cases) {
    const auto h = buildTicketHeader(&c.ticket, en);
    // Has to be an ASSERT: the lines below dereference h, so the test must stop here if no header
    // came back. The case name tells which table row failed.
    ASSERT_TRUE(h) << c.name;
    EXPECT_EQ(h->title, c.title) << c.name;
    EXPECT_EQ(h->lineCount, c.lines) << c.name;
    EXPECT_EQ(h->middle, c.middle) << c.name;
    EXPECT_EQ(h->time, c.time) << c.name;
    EXPECT_EQ(h->server, c.server) << c.name;
  }
  EXPECT_FALSE(buildTicketHeader(nullptr, en));
  // Noon must read as 12 PM, a T between date and time is accepted, and seconds are dropped.
  // "15:07" has no date, so it is not parsed and comes back unchanged rather than as "3:07 PM".
  for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"2026-01-05 12:30:00", "12:30 PM"}, {"2026-01-05T15:07:59", "3:07 PM"}, {"15:07", "15:07"}})
    EXPECT_EQ(_formatTime(text), expected) << text;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Wraps an order block in the ticket shape the summary reads and keeps just label and value, so
// tone and emphasis need a test of their own. The ticket has no details, which leaves item_count
// as the source of the number in the Sub Total label.
Rows rowsOf(const Json& order) {
  const Json ticket{{"data", {{"order", order}}}};
  Rows out;
  for (const auto& r : buildTicketSummary(&ticket)) out.emplace_back(r.label, r.value);
  return out;
}

// Rows are compared as whole lists: a missing row, an extra one or a changed order fails as surely
// as a wrong amount.
TEST(TicketSummary, Rows) {
  struct Case {
    const char* name;
    Json order;
    Rows expected;
  };
  // The rate is stored as a fraction in text form, so "0.180" has to come out as 18% in the label.
  const Json grat18{{"total", "5.40"}, {"data", {{"service_fee", {{"amount", "5.40"}, {"value", "0.180"}}}}}};
  // Works on a copy, because the fee-only case still needs grat18 without a tip. The new total is
  // the sum of both parts: 3.00 + 5.40 = 8.40.
  Json gratTip = grat18;
  gratTip["total"] = "8.40";
  gratTip["data"]["tip"] = {{"amount", "3.00"}};
  // Amounts are shown as stored, not added up again, which is why most cases end in a Grand Total
  // of $0.00 beside a fee. Delivery is the exception: its two parts are summed, 2.00 + 1.50 =
  // 3.50, and a sum of 0 drops the row. With a non-zero cd_dollar the cash and credit rows replace
  // Grand Total. Without is_cd2 the difference is a fee, 100.00 + 3.00 = 103.00; with it, a
  // discount, 100.00 - 4.00 = 96.00.
  const std::vector<Case> cases{
      {"empty ticket", Json::object(), {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Grand Total", "$0.00"}}},
      {"free wins over exempt",
       Json{{"tax_free", true}, {"tax_exempt", {{"status", true}}}, {"item_count", 2}, {"sub_total", "4.5"}},
       {{"[2] Sub Total", "$4.50"}, {"Tax (Free)", "$0.00"}, {"Grand Total", "$0.00"}}},
      {"exempt", Json{{"tax_exempt", {{"status", true}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax (Exempt)", "$0.00"}, {"Grand Total", "$0.00"}}},
      {"delivery parts add up",
       Json{{"fee", {{"data", {{"delivery", {{"amount", "2.00"}}}, {"delivery2", {{"amount", "1.50"}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Delivery Fee", "$3.50"}, {"Grand Total", "$0.00"}}},
      {"delivery parts cancel out",
       Json{{"fee", {{"data", {{"delivery", {{"amount", "2.00"}}}, {"delivery2", {{"amount", "-2.00"}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Grand Total", "$0.00"}}},
      {"pickup and online fees",
       Json{{"fee", {{"data", {{"pickup", {{"amount", "1.00"}}}, {"fee", {{"amount", "0.99"}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Pickup Fee", "$1.00"}, {"Online Fee", "$0.99"},
        {"Grand Total", "$0.00"}}},
      {"service fee only", Json{{"grat", grat18}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"[@18%] Grat.", "$5.40"}, {"Grand Total", "$0.00"}}},
      {"a guest's tip alone",
       Json{{"grat", {{"total", "2.17"}, {"data", {{"tip", {{"amount", "2.17"}, {"value", "2.17"}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Tip", "$2.17"}, {"Grand Total", "$0.00"}}},
      {"tip and service fee", Json{{"grat", gratTip}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"[$3.00+$5.40@18%] Grat.", "$8.40"}, {"Grand Total", "$0.00"}}},
      {"gratuity total 0 with a fee keeps its label",
       Json{{"grat", {{"total", "0.00"}, {"data", {{"service_fee", {{"amount", "1.00"}, {"value", 0.1}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"[@10%] Grat.", ""}, {"Grand Total", "$0.00"}}},
      {"fixed and percentage discount",
       Json{{"disc",
             {{"total", "3.50"},
              {"data", {{"dollar_disc", {{"amount", "2.00"}}}, {"percentage_disc", {{"amount", "1.50"}, {"value", "0.100"}}}}}}}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"[$2.00+$1.50@10%] Disc.", "-$3.50"}, {"Grand Total", "$0.00"}}},
      {"cash discount on but nothing to discount",
       Json{{"enable_cd", true}, {"is_cd2", true}, {"cd_dollar", "0.00"}, {"grand_total", "20.00"}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Grand Total", "$20.00"}}},
      {"card fee pricing",
       Json{{"enable_cd", true}, {"cd_dollar", "3.00"}, {"pay_by_cash", "100.00"}, {"pay_by_credit", "103.00"},
            {"grand_total", "100.00"}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Pay by Cash", "$100.00"}, {"Credit Card Fee", "$3.00"},
        {"Pay by Credit", "$103.00"}}},
      {"cash discount with stored labels",
       Json{{"enable_cd", true}, {"is_cd2", true}, {"cd_dollar", "4.00"}, {"pay_by_cash", "96.00"},
            {"pay_by_credit", "100.00"}, {"cd_text", "Cash Saves"}, {"cd_cash_text", "Cash Price"}},
       {{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}, {"Cash Saves", "-$4.00"}, {"Cash Price", "$96.00"},
        {"Pay by Credit", "$100.00"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rowsOf(c.order), c.expected) << c.name;
  // No ticket gives no rows at all, unlike an empty ticket, which still shows its three zero rows.
  EXPECT_TRUE(buildTicketSummary(nullptr).empty());
}

// The third ticket of Table 9 split evenly: a third of each of two lines counts two items,
// and the cent its rounding took shows, so the rows come to its total.
TEST(TicketSummary, AnEvenSplitsTicketCountsItsPartsAndShowsItsRounding) {
  // The stored item_count is 0, so the expected 2 has to come from the details: two parts of a
  // third count as one item each, while the voided soup and the separator add nothing. The money
  // adds up as 8.83 + 0.01 + 0.79 = 9.63.
  const Json ticket{{"data",
                     {{"details", Json::array({Json{{"name", "Truffle Burger 1/3"}, {"count", 1.0 / 3}},
                                               Json{{"name", "Spring Rolls 1/3"}, {"count", 1.0 / 3}},
                                               Json{{"name", "Soup"}, {"count", 1}, {"status", "VOID"}},
                                               Json{{"kind", "SEPARATOR"}}})},
                      {"order",
                       {{"item_count", 0}, {"sub_total", "8.83"}, {"tax", {{"total", "0.79"}}}, {"split_round", "0.01"},
                        {"grand_total", "9.63"}}}}}};
  Rows rows;
  for (const auto& r : buildTicketSummary(&ticket)) rows.emplace_back(r.label, r.value);
  EXPECT_EQ(rows, (Rows{{"[2] Sub Total", "$8.83"}, {"Split Rounding", "$0.01"}, {"Tax", "$0.79"},
                        {"Grand Total", "$9.63"}}));
}

// Covers what rowsOf() drops, the tone and the emphasis, on a ticket whose amounts come from
// pricing.
TEST(TicketSummary, TonesAndPricedTicket) {
  const Json ticket = testing::OrderFixture().line(10.00).line(2.50, "0.00", 2).dollarDiscount(1.00).priced();
  const auto rows = buildTicketSummary(&ticket);
  // Expected amounts are read back from the priced order instead of being written out. The test
  // therefore checks that the summary shows what pricing stored, and it need not change when the
  // pricing rules do.
  const Json& o = testing::orderOf(ticket);
  // Sub total, discount, tax and grand total are the least to expect; more rows are allowed.
  // Stopping here also keeps front() and back() below from reading an empty list.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows.front().label, "[" + std::to_string(o["item_count"].get<std::int64_t>()) + "] Sub Total");
  EXPECT_EQ(rows.front().value, money(std::stod(o["sub_total"].get<std::string>())));
  // Searched by label, not by index, so rows added before it do not matter. A fixed discount alone
  // has no percentage part in its brackets.
  const auto disc = std::find_if(rows.begin(), rows.end(), [](const SummaryRow& r) { return r.label == "[$1.00] Disc."; });
  // Stops before disc is dereferenced below if no such row exists.
  ASSERT_NE(disc, rows.end());
  EXPECT_EQ(disc->tone, SummaryRow::Tone::discount);
  EXPECT_EQ(rows.back().label, "Grand Total");
  EXPECT_EQ(rows.back().value, money(std::stod(o["grand_total"].get<std::string>())));
  // The last row is the one that must stand out.
  EXPECT_TRUE(rows.back().valueEmphasis);
}

}  // namespace
}  // namespace kestrio
