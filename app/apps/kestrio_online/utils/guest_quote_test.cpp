// The quote's reply as the pages read it, and the arguments they ask it with.
#include "app/apps/kestrio_online/utils/guest_quote.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// A reply with its money as strings, and figures that add up: 20.00 - 1.50 + 3.50 in fees + 2.00 +
// 1.65 + 4.00 = 29.65, less 10.00 paid leaves 19.65.
Json quoteReply() {
  return Json{{"uuid", "o1"},
              {"lines", Json::array()},
              {"subtotal", "20.00"},
              {"discount", "1.50"},
              {"fees", {{{"key", "online"}, {"name", "Online Fee"}, {"amount", "0.50"}},
                        {{"key", "delivery"}, {"name", "Delivery Fee"}, {"amount", "3.00"}}}},
              {"service_charge", "2.00"},
              {"tax", "1.65"},
              {"tip", "4.00"},
              {"grand_total", "29.65"},
              {"paid", "10.00"},
              {"amount_due", "19.65"}};
}

TEST(GuestQuoteParse, ReadsEveryFigureAndFeeRow) {
  const std::optional<GuestQuote> q = parseGuestQuote(quoteReply());
  // ASSERT ends the test here, before an empty optional would be dereferenced below.
  ASSERT_TRUE(q);
  EXPECT_DOUBLE_EQ(q->subtotal, 20.00);
  EXPECT_DOUBLE_EQ(q->discount, 1.50);
  EXPECT_DOUBLE_EQ(q->serviceCharge, 2.00);
  EXPECT_DOUBLE_EQ(q->tax, 1.65);
  EXPECT_DOUBLE_EQ(q->tip, 4.00);
  EXPECT_DOUBLE_EQ(q->grandTotal, 29.65);
  EXPECT_DOUBLE_EQ(q->paid, 10.00);
  EXPECT_DOUBLE_EQ(q->amountDue, 19.65);
  ASSERT_EQ(q->fees.size(), 2u);
  EXPECT_EQ(q->fees[0].first, "Online Fee");
  EXPECT_DOUBLE_EQ(q->fees[0].second, 0.50);
  EXPECT_EQ(q->fees[1].first, "Delivery Fee");
  EXPECT_DOUBLE_EQ(q->fees[1].second, 3.00);
}

// A reply the pages cannot trust with a charge is no quote: the estimate stays.
TEST(GuestQuoteParse, RefusesRepliesWithoutATrustworthyAmount) {
  // `spoil` damages one thing in an otherwise good reply, so a refusal can be put down to that
  // change.
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
  };
  // Covers both needed figures missing, a string that is no number, a minor figure of the wrong
  // type and a fee row without its amount.
  const std::vector<Case> cases = {
      {"no amount due", [](Json& r) { r.erase("amount_due"); }},
      {"no total", [](Json& r) { r.erase("grand_total"); }},
      {"amount due not a number", [](Json& r) { r["amount_due"] = "soon"; }},
      {"tax a map", [](Json& r) { r["tax"] = Json::object(); }},
      {"a fee without an amount", [](Json& r) { r["fees"][0].erase("amount"); }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that damage does not carry over to the next.
    Json reply = quoteReply();
    c.spoil(reply);
    EXPECT_FALSE(parseGuestQuote(reply)) << c.what;
  }
  // A list and a bare string are refused at the object check, before a key is looked up.
  EXPECT_FALSE(parseGuestQuote(Json::array()));
  EXPECT_FALSE(parseGuestQuote(Json("19.65")));
}

TEST(GuestQuoteParse, NumbersAndMissingMinorFiguresAreRead) {
  // Plain JSON numbers take the other branch of quoteMoney, including the integer fee amount 1.
  // The figures left out must read as 0.
  Json reply{{"grand_total", 12.5}, {"amount_due", 12.5}, {"fees", {{{"key", "online"}, {"amount", 1}}}}};
  const std::optional<GuestQuote> q = parseGuestQuote(reply);
  ASSERT_TRUE(q);
  EXPECT_DOUBLE_EQ(q->amountDue, 12.5);
  EXPECT_DOUBLE_EQ(q->tax, 0);
  ASSERT_EQ(q->fees.size(), 1u);
  EXPECT_EQ(q->fees[0].first, "online");  // a row without a name goes by its key
}

}  // namespace
}  // namespace kestrio
