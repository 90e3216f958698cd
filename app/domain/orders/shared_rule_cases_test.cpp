// The order rules the guest site applies too, over the case tables both sides read: the
// delivery fee tiers, adding a line from the menu, modifier edits on a line and a sent
// round with its undo.
#include <gtest/gtest.h>

#include "app/domain/orders/guest_order_rules.h"
#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/test/rule_cases.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

using testing::caseName;
using testing::ruleCases;
using testing::ruleSection;
using testing::sameValue;

// A fixed clock handed to the edits, so the results do not depend on when the tests run.
const QDateTime kNow(QDate(2026, 12, 28), QTime(12, 30));

// One rounding for every screen: a tip preset, a fee or a tax as a percentage of an amount.
TEST(SharedRuleCases, PercentageOfAnAmount) {
  for (const Json& c : ruleSection(ruleCases("percent_of"), "cases")) {
    const double amount = c["amount"].get<double>(), rate = c["rate"].get<double>();
    EXPECT_EQ(centsToMoneyText(percentOfCents(amount, rate)), c["want"].get<std::string>()) << caseName(c);
    // The cents route and the plain product must give the same text. The rate is a fraction: 0.18
    // of 50 is 9.00 either way.
    EXPECT_EQ(moneyText(amount * rate), c["want"].get<std::string>()) << caseName(c) << ": as the records write it";
  }
}

TEST(SharedRuleCases, DeliveryFeeTiers) {
  const Json table = ruleCases("delivery_fees");
  for (const Json& c : ruleSection(table, "cases"))
    EXPECT_EQ(guest_order::deliveryFeeByDistance(c["miles"].get<double>(), c["fees"], c["bounds"], c["flat"]),
              c["want"].get<std::string>())
        << caseName(c);
}

TEST(SharedRuleCases, AddingALineFromTheMenu) {
  const Json table = ruleCases("line_add");
  const Json menu = table["menu"];
  // Answers null for an unknown section or id. It holds the menu by reference, so the menu must
  // outlive it.
  const MenuNodeFn nodes = [&menu](const std::string& section, const std::string& id) -> Json {
    if (!menu.contains(section) || !menu[section].contains(id)) return nullptr;
    return menu[section][id];
  };
  for (const Json& c : ruleSection(table, "cases")) {
    // Each case starts from its own empty ticket, so no line carries over from the case before.
    Json ticket{{"uuid", "o-1"}, {"tax_info", table["tax_info"]}, {"data", {{"details", Json::array()}}}};
    const std::string id = insertDetailFromMenuIntoTicket(c["cat"], nullptr, c["item"], nodes, "o-1",
                                                          c["qty"].get<std::int64_t>(), c["service"], ticket, kNow);
    const Json* line = findDetailInTicket(ticket, id);
    // An assertion that stops the test, because the pointer is dereferenced below; the remaining
    // cases are then not run.
    ASSERT_NE(line, nullptr) << caseName(c);
    // Only the keys the case names are compared. A key missing from the line reads as null, so a
    // wanted null accepts both an absent and a null member.
    for (const auto& [key, want] : c["want"].items())
      EXPECT_TRUE(sameValue(line->value(key, Json(nullptr)), want))
          << caseName(c) << ": " << key << " is " << line->value(key, Json(nullptr)).dump() << ", not "
          << want.dump();
  }
}

TEST(SharedRuleCases, ModifierEditsOnALine) {
  const Json table = ruleCases("modifier_edits");
  // The table keys its modifiers by id, so the id is written into the copy before it is used as a
  // record.
  const auto node = [&table](const std::string& id) {
    Json n = table["modifiers"][id];
    n["id"] = id;
    return n;
  };
  for (const Json& c : ruleSection(table, "cases")) {
    Json subs = Json::array();
    // Each starting modifier is a pair of id and count. The count is stored as text, so a pair
    // with 2 gives a modifier whose count is "2".
    for (const Json& s : c["subs"]) {
      Json mod = node(s[0]);
      mod["kind"] = "MOD";
      mod["count"] = std::to_string(s[1].get<int>());
      subs.push_back(mod);
    }
    Json ticket{{"uuid", "o-1"}, {"data", {{"details", {{{"id", "l-1"}, {"order_id", "o-1"}, {"subs", subs}}}}}}};
    // The steps run on one ticket without a reset, so the modifiers expected after a step include
    // the effects of all earlier steps, and their order in the table matters.
    for (const Json& s : c["steps"]) {
      const std::vector<std::string> group = s["group"].get<std::vector<std::string>>();
      const std::string mod = s["mod"];
      if (s["op"] == "set") {
        const ModChoice choice = setDetailModsInTicket(ticket, "l-1", group, s["max"].get<std::int64_t>(), mod,
                                                       node(mod), false, false, kNow);
        // Translated to the table's words; any result other than the first two reads as "failed".
        const char* result = choice.result == ModResult::success      ? "success"
                             : choice.result == ModResult::maxReached ? "maxReached"
                                                                      : "failed";
        EXPECT_EQ(result, s["result"].get<std::string>()) << caseName(c);
      } else {
        // Only the modifiers left on the line are checked for this kind of step, not a result.
        changeModifierQtyInTicket(ticket, "l-1", mod, s["change"].get<std::int64_t>(), group,
                                  s["max"].get<std::int64_t>(), 0);
      }
      // The line is reduced to pairs of id and count, in the order the modifiers stand, so other
      // fields cannot fail the comparison. Two plain values in braces make a JSON array, not an
      // object.
      Json got = Json::array();
      for (const Json& m : ticket["data"]["details"][0]["subs"]) got.push_back(Json{m["id"], lineCount(m)});
      EXPECT_TRUE(sameValue(got, s["subs"])) << caseName(c) << ": " << got.dump();
    }
  }
}

TEST(SharedRuleCases, ARoundSentAndTakenBack) {
  const Json table = ruleCases("rounds");
  for (const Json& c : ruleSection(table, "cases")) {
    Json order = table["order"];
    if (c.contains("pay")) order["data"]["pay"] = c["pay"];
    if (c.contains("totals")) order["data"]["order"] = c["totals"];
    if (c.value("all_sent", false))
      for (Json& l : order["data"]["details"]) l["submitted"] = true;
    // Taken after the case's own changes to the order and before marking, since both the refused
    // and the undone order must equal this state.
    const Json before = order;
    guest_order::SubmissionInput in;
    in.kind = c["web"].get<bool>() ? guest_order::SubmissionKind::web : guest_order::SubmissionKind::table;
    in.withCreditPayment = c["credit"].get<bool>();
    in.now = "2026-12-28T12:30:00";
    in.ymd = "2026-12-28";
    // Stands in for the payment builder: the amount it is handed goes into both amount and total,
    // so the case can check what was asked for.
    in.pendingPayment = [](const std::string& amount) {
      return Json{{"id", "p-new"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", amount}, {"total", amount}};
    };
    const auto marks = guest_order::markSubmission(order, in);
    // A null want means the submission is refused: no marks come back and the order must be
    // untouched.
    if (c["want"].is_null()) {
      EXPECT_FALSE(marks.has_value()) << caseName(c);
      EXPECT_TRUE(sameValue(order, before)) << caseName(c);
      continue;
    }
    ASSERT_TRUE(marks.has_value()) << caseName(c);
    const Json& want = c["want"];
    const Json pays = order["data"].value("pay", Json::array());
    Json got{{"flagged", marks->lineIds},
             {"status", order.value("status", Json(nullptr))},
             {"source", order.value("source", Json(nullptr))},
             {"type", order.value("type", Json(nullptr))},
             {"pay", Json::array()}};
    // Each payment is cut down to the keys wanted at the same position. One beyond the wanted list
    // still adds an empty map, so with two payments and one wanted the list has two entries and
    // the surplus shows.
    for (std::size_t i = 0; i < pays.size(); ++i) {
      Json picked = Json::object();
      if (i < want["pay"].size())
        for (const auto& [key, value] : want["pay"][i].items()) picked[key] = pays[i].value(key, Json(nullptr));
      got["pay"].push_back(picked);
    }
    for (const auto& [key, value] : want.items())
      EXPECT_TRUE(sameValue(got[key], value)) << caseName(c) << ": " << key << " is " << got[key].dump();
    // Checked for every accepted case: the order carries the day given in the input.
    EXPECT_EQ(order.value("y_m_d", std::string()), "2026-12-28") << caseName(c);
    // Undo comes last because the checks above read the marked order. It gets only the order and
    // the marks, so the marks must hold enough to restore everything.
    guest_order::undoSubmission(order, *marks);
    EXPECT_TRUE(sameValue(order, before)) << caseName(c) << ": taken back to " << order.dump();
  }
}

}  // namespace
}  // namespace kestrio
