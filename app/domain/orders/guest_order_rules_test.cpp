/*
 * Runs the guest order rules on small JSON orders built in place and reads the changed order back
 * key by key. Drafts come first, then edits of fees, kind, tip and times, then the card amount,
 * and at the end submission with its undo. Times are fixed text such as "t1", so results compare
 * exactly and no clock is needed. The submission tests chain calls on one order: a repeated
 * markSubmission sees the lines an earlier call flagged, and the marks it returns are what
 * undoSubmission works from.
 */
#include "app/domain/orders/guest_order_rules.h"

#include <gtest/gtest.h>

namespace kestrio::guest_order {
namespace {

// The whole path must already exist: operator[] on a const Json cannot create a missing key, so
// call this after a rule that writes fee rows.
const Json& feeRows(const Json& order) { return order["data"]["order"]["fee"]["data"]; }

DraftStamp guestRulesStamp(std::optional<std::string> table = std::nullopt) {
  return DraftStamp{"u-1", "s1", std::move(table), "2026-12-17T10:00:00.000"};
}

// The template brings a nested tax and a null ui_flags, so the test shows both that its values are
// kept and that null is not copied through.
TEST(GuestOrderDrafts, ScanDraftCarriesTheTemplateAndTheTable) {
  const Json tmpl{{"version", 3}, {"data", {{"order", {{"tax", "8.25"}}}}}, {"ui_flags", nullptr}};
  const Json draft = scanDraft(tmpl, guestRulesStamp("T4"));
  EXPECT_EQ(draft["version"], 3) << "other template keys are carried over";
  EXPECT_EQ(draft["status"], "cart");
  EXPECT_EQ(draft["kind"], "dinein");
  EXPECT_EQ(draft["source"], "scanorder");
  EXPECT_EQ(draft["table_id"], "T4");
  EXPECT_EQ(draft["data"]["order"]["table"], "T4");
  EXPECT_EQ(draft["data"]["order"]["tax"], "8.25");
  EXPECT_EQ(draft["data"]["details"], Json::array());
  EXPECT_EQ(draft["ui_flags"], Json::object()) << "a null ui_flags becomes a map";
  EXPECT_EQ(draft["tax_info"]["tax"], "0.000");

  // Without a table the two places differ: table_id is present as null, while the order block gets
  // no "table" key.
  const Json tableless = scanDraft(tmpl, guestRulesStamp());
  EXPECT_TRUE(tableless["table_id"].is_null());
  EXPECT_FALSE(tableless["data"]["order"].contains("table"));
}

TEST(GuestOrderDrafts, WebDraftNumbersAcceptedFeesAndReadsTheRate) {
  // Of the three entries the first has value "0" and the third is inactive. The second is
  // therefore the first accepted one and becomes online_fee_0, not online_fee_1; it has no name,
  // so "Fee" is filled in.
  const Json fees = Json::array({Json{{"active", true}, {"value", "0"}},
                                 Json{{"active", true}, {"value", "1.50"}},
                                 Json{{"active", false}, {"value", "2.00"}, {"name", "Bag"}}});
  const Json draft = webDraft(Json::object(), guestRulesStamp("T9"), fees, Json{{"active", true}, {"rate", 3.5}});
  EXPECT_EQ(draft["kind"], "pickup");
  EXPECT_EQ(draft["source"], "onlineorder");
  EXPECT_TRUE(draft["table_id"].is_null()) << "a web draft has no table";
  EXPECT_EQ(feeRows(draft), (Json{{"online_fee_0", {{"name", "Fee"}, {"value", "1.50"}, {"kind", "$"}}}}));
  EXPECT_EQ(draft["data"]["order"]["cd_rate"], "0.035");
  EXPECT_EQ(draft["data"]["order"]["cd_text"], "Convenience Fee");

  struct Case {
    Json rate;
    std::optional<std::string> text;
  };
  // 0 and "x" are declined. The rest are divided by 100: 3.5 gives "0.035", 100 gives "1.0" with
  // its trailing ".0", and the text "2" is read as a number and gives "0.02".
  for (const Case& c : {Case{0, std::nullopt}, Case{"x", std::nullopt}, Case{3.5, "0.035"}, Case{100, "1.0"},
                        Case{"2", "0.02"}}) {
    Json order = Json::object();
    const bool applied = applyCashDiscount(order, Json{{"active", true}, {"rate", c.rate}});
    EXPECT_EQ(applied, c.text.has_value()) << c.rate.dump();
    if (c.text) {
      EXPECT_EQ(order["data"]["order"]["cd_rate"], *c.text) << c.rate.dump();
      EXPECT_EQ(order["data"]["order"]["enable_cd"], true);
    } else {
      EXPECT_FALSE(order.contains("data")) << "no cash-discount keys for rate " << c.rate.dump();
    }
  }
}

TEST(GuestOrderEdits, EnsuringTheFeesTwiceKeepsOneRowEachAndAnEnabledDiscount) {
  const Json fees = Json::array({Json{{"active", true}, {"value", "1.00"}}, Json{{"active", true}, {"value", "5"},
                                                                               {"type", "%"}, {"name", "Svc"}}});
  // The discount is already enabled at 0.04 while the settings ask for 3, which would give 0.03;
  // keeping 0.04 shows that the merge leaves it alone.
  Json order{{"data", {{"order", {{"enable_cd", true}, {"cd_rate", "0.04"}}}}}};
  mergeOnlineFees(order, fees, Json{{"active", true}, {"rate", 3}});
  order["data"]["order"]["fee"]["data"]["online_fee_0"]["amount"] = "1.00";  // what pricing adds
  mergeOnlineFees(order, fees, Json{{"active", true}, {"rate", 3}});
  EXPECT_EQ(feeRows(order).size(), 2u);
  EXPECT_EQ(feeRows(order)["online_fee_0"]["amount"], "1.00") << "an existing row keeps its values";
  EXPECT_EQ(feeRows(order)["online_fee_1"], (Json{{"name", "Svc"}, {"value", "0.05"}, {"kind", "%"}}))
      << "a published percent becomes the rate pricing reads";
  EXPECT_EQ(order["data"]["order"]["cd_rate"], "0.04") << "an enabled cash discount is not overwritten";
}

TEST(GuestOrderEdits, KindAndDeliveryRows) {
  Json order = Json::object();
  // The first tier, 4.5, wins over the fallback "1.00" and is padded to "4.50".
  applyOrderKind(order, "delivery", deliveryFeeText(Json::array({4.5}), "1.00"), "0.99");
  EXPECT_EQ(feeRows(order)["delivery"]["value"], "4.50");
  order["data"]["order"]["fee"]["data"]["delivery"]["amount"] = "4.50";
  // The fee "4.50" is passed for pickup as well, so the zero in the row must come from the kind
  // and not from the argument.
  applyOrderKind(order, "pickup", "4.50", "0.99");
  EXPECT_EQ(order["kind"], "pickup");
  EXPECT_EQ(feeRows(order)["delivery"]["value"], "0.00") << "pickup keeps the row at zero";
  EXPECT_EQ(feeRows(order)["delivery"]["amount"], "4.50") << "keys pricing added survive the merge";
  EXPECT_EQ(feeRows(order)["online"], (Json{{"value", "0.99"}, {"name", "Online Fee"}, {"kind", "$"}}));

  struct Case {
    Json fees;
    Json bounds;
    double distance;
    std::string value;
  };
  // Fee i holds up to and including bound i: 1.5 and exactly 2 cost 3.00, and 4.9 costs 5.00. The
  // third fee has no bound, so 12 costs 8.00. A single fee without bounds serves a distance of 30,
  // and with no fees the fallback comes back as stored, "2.5" and not "2.50".
  const Json tiers = Json::array({3, 5, 8});
  const Json bounds = Json::array({2, 5});
  for (const Case& c : {Case{tiers, bounds, 1.5, "3.00"}, Case{tiers, bounds, 2, "3.00"},
                        Case{tiers, bounds, 4.9, "5.00"}, Case{tiers, bounds, 12, "8.00"},
                        Case{Json::array({4}), Json::array(), 30, "4.00"}, Case{Json::array(), bounds, 1, "2.5"}})
    EXPECT_EQ(deliveryFeeByDistance(c.distance, c.fees, c.bounds, "2.5"), c.value)
        << c.fees.dump() << " at " << c.distance;
}

TEST(GuestOrderEdits, TipAndServiceTime) {
  Json order = Json::object();
  // A zero tip still writes a full row, with the amount equal to the value.
  applyTip(order, "0.00");
  EXPECT_EQ(order["data"]["order"]["grat"]["data"]["tip"],
            (Json{{"name", "Tip"}, {"value", "0.00"}, {"amount", "0.00"}, {"kind", "$"}}));
  applyServiceTime(order, "2026-12-17 10:15:00", true);
  EXPECT_EQ(order["service_time"], "2026-12-17 10:15:00");
  EXPECT_EQ(order["service_kind"], "ASAP");
  applyServiceTime(order, "2026-12-17 12:00:00", false);
  EXPECT_EQ(order["service_kind"], "SCHEDULED");
}

TEST(GuestOrderCards, TheCardAmountAndThePendingRecord) {
  struct Case {
    Json block;
    double amount;
  };
  // The cases walk down the order of preference. A discount of 0.42 picks pay_by_credit 12.42 over
  // the balance; a discount of "0.00" counts as none, so the balance 7.00 beats the total 9.00;
  // with no balance the total is used, and an empty block gives 0.
  for (const Case& c : {Case{{{"cd_dollar", "0.42"}, {"pay_by_credit", "12.42"}, {"balance", "12.00"}}, 12.42},
                        Case{{{"cd_dollar", "0.00"}, {"balance", "7.00"}, {"grand_total", "9.00"}}, 7.0},
                        Case{{{"grand_total", "9.00"}}, 9.0}, Case{Json::object(), 0.0}})
    EXPECT_DOUBLE_EQ(cardAmount(Json{{"data", {{"order", c.block}}}}), c.amount) << c.block.dump();

  EXPECT_TRUE(hasPendingCodePay(Json{{"data", {{"pay", {{{"gateway", "codepay"}, {"status", "pending"}}}}}}}));
  EXPECT_FALSE(hasPendingCodePay(Json{{"data", {{"pay", {{{"gateway", "codepay"}, {"status", "APPROVED"}}}}}}}));
}

// One line was sent at t0 and one is new, so a single markSubmission succeeds and a second finds
// nothing to send. The total "12.5" has one decimal so that the padding to "12.50" can be seen.
Json guestRulesOrder() {
  return Json{{"uuid", "u-1"},
              {"status", "cart"},
              {"data",
               {{"order", {{"grand_total", "12.5"}, {"balance", "12.5"}}},
                {"details", Json::array({Json{{"id", "l1"}, {"submitted", true}, {"submitted_at", "t0"}},
                                         Json{{"id", "l2"}}})}}}};
}

SubmissionInput guestRulesInput(SubmissionKind kind, bool card) {
  SubmissionInput in;
  in.kind = kind;
  in.withCreditPayment = card;
  in.now = "t1";
  in.ymd = "2026-12-17";
  // Echoes the amount it is handed, which lets the tests read from the record what markSubmission
  // worked out.
  in.pendingPayment = [](const std::string& amount) {
    return Json{{"id", "p-new"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", amount}};
  };
  return in;
}

TEST(GuestOrderSubmission, FlagsOnlyNewLinesAndSetsTheStatus) {
  Json order = guestRulesOrder();
  const auto marks = markSubmission(order, guestRulesInput(SubmissionKind::web, true));
  ASSERT_TRUE(marks);
  EXPECT_EQ(order["data"]["details"][0]["submitted_at"], "t0") << "an earlier line keeps its time";
  EXPECT_EQ(order["data"]["details"][1]["submitted_at"], "t1");
  // A web order paid by card waits for its payment; the table cases below end as "submitted" with
  // the same card request.
  EXPECT_EQ(order["status"], "pending_payment");
  EXPECT_EQ(order["data"]["pay"][0]["amount"], "12.50");
  EXPECT_EQ(order["y_m_d"], "2026-12-17");
  EXPECT_FALSE(markSubmission(order, guestRulesInput(SubmissionKind::web, true)))
      << "every line submitted: nothing to send";

  struct Case {
    bool card;
    std::string total;
    Json pay;
    std::string status;
    std::size_t records;
  };
  const Json lowerPending = Json::array({Json{{"id", "p0"}, {"gateway", "codepay"}, {"status", "pending"}}});
  // A zero total adds no record even when card payment is asked for. A table order with a card
  // gets a record and still reads "submitted". An open record already on the order, in lower case,
  // gives "pending_payment" without a card request and stays the one record.
  for (const Case& c : {Case{true, "0.00", Json::array(), "submitted", 0}, Case{true, "4.00", Json::array(),
                                                                               "submitted", 1},
                        Case{false, "4.00", lowerPending, "pending_payment", 1},
                        Case{false, "4.00", Json::array(), "submitted", 0}}) {
    Json table = guestRulesOrder();
    // Replaces the whole block, so the helper's balance of 12.5 is gone and the case's total
    // decides the amount.
    table["data"]["order"] = Json{{"grand_total", c.total}};
    table["data"]["pay"] = c.pay;
    ASSERT_TRUE(markSubmission(table, guestRulesInput(SubmissionKind::table, c.card)));
    EXPECT_EQ(table["status"], c.status) << c.card << " " << c.total << " " << c.pay.dump();
    EXPECT_EQ(table["data"]["pay"].size(), c.records) << c.card << " " << c.total;
  }
}

// A second round with card payment brings the open checkout record up to the new amount:
// one pending record for the order, never one per round; a failed round takes it back.
TEST(GuestOrderSubmission, ALaterRoundReplacesTheOpenPendingRecord) {
  Json table = guestRulesOrder();
  table["data"]["order"] = Json{{"grand_total", "4.00"}};
  ASSERT_TRUE(markSubmission(table, guestRulesInput(SubmissionKind::table, true)));
  ASSERT_EQ(table["data"]["pay"].size(), 1u);
  const Json firstRound = table;
  // The new line is needed: without it the second call would return none and leave the record at
  // 4.00.
  table["data"]["details"].push_back(Json{{"id", "l3"}});
  table["data"]["order"] = Json{{"grand_total", "9.00"}};
  const auto marks = markSubmission(table, guestRulesInput(SubmissionKind::table, true));
  ASSERT_TRUE(marks);
  ASSERT_EQ(table["data"]["pay"].size(), 1u) << table["data"]["pay"].dump();
  EXPECT_EQ(table["data"]["pay"][0]["id"], "p-new");
  EXPECT_EQ(table["data"]["pay"][0]["amount"], "9.00");
  // The builder sets no "total", so this key comes from markSubmission bringing the open record up
  // to date.
  EXPECT_EQ(table["data"]["pay"][0]["total"], "9.00");
  undoSubmission(table, *marks);
  EXPECT_EQ(table["data"]["pay"], firstRound["data"]["pay"]) << "the failed round's amount is taken back";
}

TEST(GuestOrderSubmission, UndoTakesBackOnlyWhatTheAttemptDid) {
  Json order = guestRulesOrder();
  // An earlier store card means the undo has to put the old value back rather than just drop the
  // key.
  order["data"]["store"] = Json{{"name", "Old"}};
  SubmissionInput in = guestRulesInput(SubmissionKind::web, true);
  in.storeInfo = Json{{"name", "Noodle Bar"}};
  const auto marks = markSubmission(order, in);
  ASSERT_TRUE(marks);
  // Meanwhile the guest adds a line and a staff-side payment arrives.
  order["data"]["details"].push_back(Json{{"id", "l3"}});
  // The foreign record lands after the attempt's own, so an undo that removed the last entry would
  // take the wrong one; it has to go by id.
  order["data"]["pay"].push_back(Json{{"id", "p-other"}});
  undoSubmission(order, *marks);

  // Comparing with a fresh order plus the later additions catches leftovers too: a status, date or
  // line flag that stayed behind would break the equality.
  Json expected = guestRulesOrder();
  expected["data"]["store"] = Json{{"name", "Old"}};
  expected["data"]["details"].push_back(Json{{"id", "l3"}});
  expected["data"]["pay"] = Json::array({Json{{"id", "p-other"}}});
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace kestrio::guest_order
