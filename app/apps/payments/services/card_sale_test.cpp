// The card sale's own rules: the record of an approval (what the order counts), the
// order's rest, and an unknown sale found on an order.
#include "app/apps/payments/services/card_sale.h"

#include <gtest/gtest.h>

#include "app/domain/orders/order_temp.h"

namespace kestrio {
namespace {

// Builds an approved answer in which the approved amount and the reply's biz_data vary. The
// approved amount is text in cents, while a tip in biz_data is in whole units: "250" there would
// not mean 2.50.
EcrTransactionResult approval(std::optional<std::string> approvedCents, Json biz) {
  EcrTransactionResult r;
  r.success = true;
  r.message = "Success";
  r.approvalCode = "A9";
  r.referenceNumber = "WL7";
  r.cardType = "VISA";
  r.maskedAccount = "XXXXXXXXXXXX1234";
  r.approvedAmount = std::move(approvedCents);
  r.entryMode = "CHIP";
  r.rawResponse = Json{{"biz_data", std::move(biz)}};
  WlanConnectionSettings wlan;
  wlan.ip = "10.0.0.9";
  wlan.port = 8899;
  r.wlanSettings = wlan;
  return r;
}

// In each case amount plus tip equals total, and amount never exceeds what was asked. With 2250
// approved, a 2.50 tip and 2000 asked, 22.50 less 2.50 leaves 20.00 for the order. With 100
// approved and a 5.00 tip, the tip is cut to 1.00 and the amount is 0.00. With 2500 approved and
// no tip named, the amount stops at the 20.00 asked and the 5.00 above it becomes the tip.
TEST(CardSaleRecord, TheOrderCountsWhatWasApprovedWithoutTheTerminalsTip) {
  struct Case {
    const char* name;
    std::optional<std::string> approved;
    Json biz;
    std::int64_t asked;
    const char* amount;
    const char* tip;
    const char* total;
  } cases[] = {
      {"in full", "1999", Json::object(), 1999, "19.99", "0.00", "19.99"},
      {"no approved amount: what was asked", std::nullopt, Json::object(), 1999, "19.99", "0.00", "19.99"},
      {"a prepaid card approving 6.00 of 10.00", "600", Json::object(), 1000, "6.00", "0.00", "6.00"},
      {"a tip typed on the terminal is not paid of the order", "2250", Json{{"tip_amount", "2.50"}}, 2000, "20.00",
       "2.50", "22.50"},
      {"a tip larger than the approval cannot make the amount negative", "100", Json{{"tip_amount", "5.00"}}, 100,
       "0.00", "1.00", "1.00"},
      {"more approved than asked: the rest is the guest's tip", "2500", Json::object(), 2000, "20.00", "5.00", "25.00"},
  };
  for (const auto& c : cases) {
    const Json record = CardSale::approvedRecord(payTemplate("o1", Json{{"station", "pos"}}), approval(c.approved, c.biz),
                                                 "CodePay WLAN", c.asked);
    EXPECT_EQ(record["amount"], c.amount) << c.name;
    EXPECT_EQ(record["tip"], c.tip) << c.name;
    EXPECT_EQ(record["total"], c.total) << c.name;
    EXPECT_EQ(record["status"], "APPROVED") << c.name;
    EXPECT_EQ(record["method"], "CREDIT") << c.name;
    // The id comes in through the template, so this shows that the record is built on it and keeps
    // its fields.
    EXPECT_EQ(record["order_id"], "o1") << c.name;
  }
}

// The record draws on two sources: decoded fields, such as the reference number that becomes
// trans_id, and the raw biz_data, whose signature_url lands in ext_info. last4 is the tail of the
// masked account.
TEST(CardSaleRecord, KeepsTheTerminalThatRanItAndTheReply) {
  const Json record = CardSale::approvedRecord(
      Json::object(), approval("1999", Json{{"signature_url", "https://s/1"}, {"entry_mode", "TAP"}}), "CodePay WLAN", 1999);
  EXPECT_EQ(record["last4"], "1234");
  EXPECT_EQ(record["trans_id"], "WL7");
  EXPECT_EQ(record["entry_mode"], "CHIP") << "the decoded entry mode wins";
  EXPECT_EQ(record["gw_kind"], "CodePay WLAN");
  EXPECT_EQ(record["ext_info"]["wlan_ip"], "10.0.0.9");
  EXPECT_EQ(record["ext_info"]["signature_url"], "https://s/1");
  EXPECT_EQ(record["ext_info"]["approval_code"], "A9");
  const Json plain = CardSale::approvedRecord(Json::object(), approval("1999", Json{{"signature_url", ""}}), "PAX", 1999);
  EXPECT_FALSE(plain["ext_info"].contains("signature_url"));
  EXPECT_EQ(plain["entry_mode"], "CHIP");
  // The same raw TAP that lost to CHIP above; only the decoded field is cleared, so the two checks
  // together pin the order of preference.
  EcrTransactionResult undecoded = approval("1999", Json{{"entry_mode", "TAP"}});
  undecoded.entryMode.reset();
  EXPECT_EQ(CardSale::approvedRecord(Json::object(), undecoded, "CodePay WLAN", 1999)["entry_mode"], "TAP")
      << "the reply's own when the terminal layer decoded none";
}

TEST(CardSaleRecord, RawRepliesAreStoredAsJsonOrAsText) {
  EXPECT_EQ(CardSale::rawReply(nullptr), nullptr);
  EXPECT_EQ(CardSale::rawReply(Json{{"a", 1}}), (Json{{"a", 1}}));
  // The byte 0xff cannot occur in valid UTF-8, so the JSON library by default throws when asked to
  // serialize this string. The expected result is plain text instead, with the key unquoted and
  // the byte kept as it was.
  const Json bad = Json{{"k", std::string("\xff")}};
  EXPECT_EQ(CardSale::rawReply(bad), "{k: \xff}");
}

// The due is taken from remaining, then balance, then grand_total, given as text or as a number:
// "4.00" yields 400 although the balance says 10.00, and 12.5 yields 1250. An unknown sale is
// flagged but not subtracted, so the due stays 1000; the action VOID lifts the flag even though
// the status still reads UNKNOWN.
TEST(CardSaleOrder, TheRestAndAnUnknownSale) {
  struct Case {
    const char* name;
    Json order;
    std::int64_t due;
    bool unknown;
  } cases[] = {
      {"remaining wins over balance",
       Json{{"data", {{"order", {{"remaining", "4.00"}, {"balance", "10.00"}}}, {"pay", Json::array()}}}}, 400, false},
      {"balance without remaining", Json{{"data", {{"order", {{"balance", 12.5}}}}}}, 1250, false},
      {"grand total last", Json{{"data", {{"order", {{"grand_total", "7.08"}}}}}}, 708, false},
      {"an unknown card sale",
       Json{{"data", {{"order", {{"remaining", "10.00"}}}, {"pay", {{{"status", "UNKNOWN"}, {"method", "CREDIT"}}}}}}},
       1000, true},
      {"an unknown sale voided on its terminal is settled",
       Json{{"data",
             {{"order", {{"remaining", "10.00"}}},
              {"pay", {{{"status", "UNKNOWN"}, {"method", "CREDIT"}, {"action", "VOID"}}}}}}},
       1000, false},
      {"a voided or approved card sale is no unknown one",
       Json{{"data",
             {{"order", {{"remaining", "0.00"}}},
              {"pay", {{{"status", "APPROVED"}, {"method", "CREDIT"}}, {{"status", "VOIDED"}, {"method", "CREDIT"}}}}}}},
       0, false},
  };
  // Both functions run on each order, so hasUnknownSale must also cope with the ones that have no
  // pay list.
  for (const auto& c : cases) {
    EXPECT_EQ(CardSale::dueCents(c.order), c.due) << c.name;
    EXPECT_EQ(CardSale::hasUnknownSale(c.order), c.unknown) << c.name;
  }
  // No order at all means nothing is due, not an error.
  EXPECT_EQ(CardSale::dueCents(std::nullopt), 0);
}

}  // namespace
}  // namespace kestrio
