/*
 * Checks the functions that turn a ticket's JSON into the button lists of the order, pay and split
 * bars, and into the controls beside the lines. Each test builds a small document, asks for the
 * specs, then compares their order, amounts, badges and summaries, and the event a button would
 * send. No widget or session is created, so the documents passed in are the whole input. The
 * tables include absent documents, flags given as text and mixed-case statuses, because these
 * decide which buttons appear.
 */
#include "app/apps/orders/ticket/ticket_bar_content.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// Keeps the order and the empty ops, so a comparison checks the place of each button as well as
// its presence.
std::vector<std::string> opsOf(const std::vector<ActionButtonSpec>& buttons) {
  std::vector<std::string> out;
  for (const auto& b : buttons) out.push_back(b.op);
  return out;
}

// The result refers into the vector passed in, so that vector must outlive it; the tests keep it
// in a named variable. A missing op throws, which fails the test instead of reading a wrong
// button.
const ActionButtonSpec& byOp(const std::vector<ActionButtonSpec>& buttons, const std::string& op) {
  for (const auto& b : buttons)
    if (b.op == op) return b;
  throw std::runtime_error("no button " + op);
}

Json ticket(Json order, Json details = Json::array(), Json facts = Json{{"sub_total", "20.00"}}) {
  return Json{{"facts", std::move(facts)}, {"data", {{"order", std::move(order)}, {"details", std::move(details)}}}};
}

TEST(TicketBars, Badges) {
  struct Case {
    const char* name;
    Json workflow;
    std::vector<std::vector<std::string>> badges;  // save, receipt, send, pay
  };
  // Gives all six switches the same value, so the row with the text "true" shows that only a real
  // boolean turns a badge on.
  const auto all = [](Json value) {
    Json data = Json::object();
    for (const char* key : {"auto_receipt_after_save", "auto_kitchen_after_save", "auto_kitchen_after_receipt",
                            "auto_receipt_after_kitchen", "auto_receipt_after_pay", "auto_kitchen_after_paid"})
      data[key] = value;
    return Json{{"data", data}};
  };
  const std::vector<Case> cases{
      {"all on", all(true), {{"+R", "+K"}, {"+K"}, {"+R"}, {"+R", "+K"}}},
      {"text true gives none", all("true"), {{}, {}, {}, {}}},
      {"no document", Json(nullptr), {{}, {}, {}, {}}},
      {"pay kitchen only", Json{{"data", {{"auto_kitchen_after_paid", true}}}}, {{}, {}, {}, {"+K"}}},
  };
  const Json t = ticket(Json::object());
  for (const auto& c : cases) {
    // A null workflow in the table becomes a null pointer, the way an absent document reaches the
    // function.
    const auto buttons = ticketControlsButtons(&t, c.workflow.is_null() ? nullptr : &c.workflow);
    EXPECT_EQ(byOp(buttons, "save").badges, c.badges[0]) << c.name;
    EXPECT_EQ(byOp(buttons, "receipt").badges, c.badges[1]) << c.name;
    EXPECT_EQ(byOp(buttons, "send").badges, c.badges[2]) << c.name;
    EXPECT_EQ(byOp(buttons, "pay").badges, c.badges[3]) << c.name;
  }
}

TEST(TicketBars, TicketControlsAmountsAndRelease) {
  // The sub-total (20.00) and the remainder (12.5) differ on purpose: Pay must take the remainder
  // while the seven buttons before it take the sub-total.
  const Json placed = ticket(Json{{"remaining", "12.5"}}, Json::array({Json{{"status", "PLACED"}}}));
  auto buttons = ticketControlsButtons(&placed, nullptr);
  EXPECT_EQ(opsOf(buttons), (std::vector<std::string>{"note", "disc", "grat", "save", "receipt", "send", "split", "pay"}));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(buttons[i].amount, std::optional<double>(20.0)) << buttons[i].op;
  EXPECT_EQ(actionAmountSuffix(buttons[7]), " $12.50");
  EXPECT_TRUE(buttons[7].primary && buttons[7].twoColumns);
  // The note button has an amount of 20.0, as the loop above checks, yet shows none: carrying an
  // amount and drawing it are separate.
  EXPECT_EQ(actionAmountSuffix(buttons[0]), "");

  // A remainder of zero with no grand total does not count as paid, so Pay falls back to the
  // sub-total of 20.00.
  const Json unpriced = ticket(Json{{"remaining", "0.00"}});
  EXPECT_EQ(actionAmountSuffix(ticketControlsButtons(&unpriced, nullptr)[7]), " $20.00");
  // Paid (after a Re-Open, say): nothing is due, so no amount on Pay.
  Json settled = ticket(Json{{"remaining", "0.00"}});
  // With a grand total present, the same zero remainder means settled. The caption drops the
  // amount, but the event still carries 0.0.
  settled["facts"]["grand_total"] = 25.70;
  EXPECT_EQ(actionAmountSuffix(ticketControlsButtons(&settled, nullptr)[7]), "");
  EXPECT_EQ(actionEvent(ticketControlsButtons(&settled, nullptr)[7], "o1")["amount"], Json(0.0));

  // A held line turns the send button into a release. The status is matched in lower case here,
  // and the event has a different op and no amount.
  const Json held = ticket(Json::object(), Json::array({Json{{"status", "hold"}}}));
  buttons = ticketControlsButtons(&held, nullptr);
  EXPECT_TRUE(buttons[5].release);
  EXPECT_EQ(actionEvent(buttons[5], "o1"), (Json{{"op", "order_release"}, {"order_id", "o1"}}));

  // Only the line's own status counts: a HOLD on a modifier under `subs` leaves the button as a
  // plain send.
  const Json heldModifier =
      ticket(Json::object(), Json::array({Json{{"status", "PENDING"}, {"subs", Json::array({Json{{"status", "HOLD"}}})}}}));
  EXPECT_EQ(ticketControlsButtons(&heldModifier, nullptr)[5].op, "send");

  // An order the session does not hold still shows every button.
  buttons = ticketControlsButtons(nullptr, nullptr);
  EXPECT_EQ(buttons.size(), 8u);
  // Without a ticket Pay shows $0.00, unlike the settled ticket above, which shows no amount at
  // all.
  EXPECT_EQ(actionAmountSuffix(buttons[7]), " $0.00");
  EXPECT_EQ(actionEvent(buttons[7], "o1"), (Json{{"op", "pay"}, {"order_id", "o1"}, {"amount", 0.0}}));
}

TEST(TicketBars, PayAndSplitBars) {
  Json paid = ticket(Json{{"remaining", "5.00"}});
  // One approved and one declined payment: the count of 1 expected on the master bar below shows
  // that the declined one is left out.
  paid["data"]["pay"] = Json::array({Json{{"status", "approved"}}, Json{{"status", "DECLINED"}}});
  const auto pay = payTicketControlsButtons(&paid);
  // The two empty ops are still buttons that hold a place in the row, so they have to stay in the
  // list.
  EXPECT_EQ(opsOf(pay), (std::vector<std::string>{"order_void", "order_close", "", "", "disc", "grat", "split", "menu"}));
  // Here each event carries the sub-total of 20.0, even though only 5.00 remains to be paid.
  for (const auto& b : pay) EXPECT_EQ(actionEvent(b, "o1")["amount"], Json(20.0)) << b.op;
  EXPECT_EQ(actionEvent(pay[2], "o1")["op"], "");
  EXPECT_EQ(actionAmountSuffix(pay[7]), "");
  EXPECT_FALSE(pay[7].paymentCount);

  const auto master = splitMasterControlsButtons(&paid);
  EXPECT_EQ(opsOf(master), (std::vector<std::string>{"split_combine", "item_split", "even_split", "split_revert",
                                                     "disc", "grat", "split_menu", "pay_rest"}));
  // On the master bar only the last button, `pay_rest`, takes an amount, and it is the remainder
  // of 5.00. The others must leave the key out, not send zero.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_FALSE(actionEvent(master[i], "o1").contains("amount")) << master[i].op;
  EXPECT_EQ(master[7].paymentCount, std::optional<std::int64_t>(1));
  EXPECT_EQ(actionAmountSuffix(master[7]), " $5.00");

  const auto sub = splitSubControlsButtons(&paid);
  EXPECT_EQ(opsOf(sub), (std::vector<std::string>{"all_to_master", "", "split_void", "receipt_slave", "disc", "grat",
                                                  "split_menu", "split_pay"}));
  // Comparing the whole object proves that no amount key is sent.
  EXPECT_EQ(actionEvent(sub[1], "o1"), (Json{{"op", ""}, {"order_id", "o1"}}));

  struct Voided {
    const char* name;
    Json split;
  };
  // A void can be flagged on the split itself or in its facts; either one alone reduces the bar to
  // two buttons.
  for (const auto& c : std::vector<Voided>{{"own flag", Json{{"voided", true}}},
                                           {"facts flag", Json{{"facts", {{"order_voided", true}}}}}}) {
    const auto bar = splitSubControlsButtons(&c.split);
    EXPECT_EQ(opsOf(bar), (std::vector<std::string>{"receipt_slave", "split_reopen"})) << c.name;
    EXPECT_TRUE(bar[1].primary && bar[1].twoColumns && !bar[1].amount && !bar[1].paymentCount) << c.name;
  }
  // The text "true" is not a void flag, so the full bar of eight stays.
  const Json textVoided{{"voided", "true"}};
  EXPECT_EQ(splitSubControlsButtons(&textVoided).size(), 8u);
}

TEST(TicketBars, SummariesAndSizes) {
  struct Case {
    const char* name;
    Json order;
    std::optional<std::string> disc, grat;
  };
  // In the first row "0.100" becomes 10% and "5" becomes $5.00, so numbers and numeric text are
  // both read. The discount puts the percentage first, while the gratuity puts the dollar tip
  // first.
  const std::vector<Case> cases{
      {"both parts",
       Json{{"disc", {{"data", {{"percentage_disc", {{"value", "0.100"}}}, {"dollar_disc", {{"amount", "5"}}}}}}},
            {"grat", {{"data", {{"service_fee", {{"value", 0.18}}}, {"tip", {{"amount", 5}}}}}}}},
       "10% + $5.00", "$5.00 + 18%"},
      {"value stands in for a missing amount",
       Json{{"disc", {{"data", {{"dollar_disc", {{"value", "2.5"}}}}}}}}, "$2.50", std::nullopt},
      {"zeros give no line",
       Json{{"disc", {{"data", {{"percentage_disc", {{"value", 0}}}, {"dollar_disc", {{"amount", "0.00"}}}}}}}},
       std::nullopt, std::nullopt},
      {"unreadable text counts as absent",
       Json{{"disc", {{"data", {{"percentage_disc", {{"value", "ten"}}}}}}}}, std::nullopt, std::nullopt},
      {"block that is not a map", Json{{"disc", {{"data", "x"}}}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const Json t = ticket(c.order);
    const auto buttons = ticketControlsButtons(&t, nullptr);
    EXPECT_EQ(actionSummary(byOp(buttons, "disc")), c.disc) << c.name;
    EXPECT_EQ(actionSummary(byOp(buttons, "grat")), c.grat) << c.name;
  }
  // A null order must give an empty pair.
  const RatePair r = _readDiscounts(nullptr);
  EXPECT_FALSE(r.percent || r.dollar);

  // The heights step at 700 and 800, and each boundary value already belongs to the taller size:
  // 699 gives 36 and 700 gives 40.
  for (const auto& [window, height] : std::vector<std::pair<int, int>>{{699, 36}, {700, 40}, {799, 40}, {800, 44}})
    EXPECT_EQ(ticketButtonHeight(window), height) << window;
  // The caption grows at button heights 38 and 42, but the summary only at 38, so 37.9 and 41.9
  // test the values just below each step.
  for (const auto& [h, caption, summary] :
       std::vector<std::tuple<double, int, int>>{{36, 12, 10}, {37.9, 12, 10}, {38, 13, 11}, {41.9, 13, 11}, {42, 14, 11}}) {
    EXPECT_EQ(actionCaptionPointSize(h), caption) << h;
    EXPECT_EQ(actionSummaryPointSize(h), summary) << h;
  }
}

TEST(VerticalControls, EnablingFollowsTheSelection) {
  struct Case {
    const char* name;
    Json line;  // the selected line; null for no selection
    std::vector<std::string> disabled;
    bool togoToggled;
  };
  // Listed in the order the controls appear, because the loop below collects disabled ops in that
  // order and compares whole lists.
  const std::vector<std::string> itemBound{"item_note", "mod", "item_edit", "item_disc", "togo", "item_void"};
  // A line whose status is placed, void or to-void, in upper, lower or mixed case, loses these
  // three; its note, modifier and void controls stay enabled.
  const std::vector<std::string> sent{"item_edit", "item_disc", "togo"};
  // A separator also disables "+", which stands before the item controls, so it goes first.
  std::vector<std::string> sepDisabled{"+"};
  sepDisabled.insert(sepDisabled.end(), itemBound.begin(), itemBound.end());
  const std::vector<Case> cases{
      {"no selection", nullptr, itemBound, false},
      {"separator", Json{{"id", "s"}, {"kind", "SEPARATOR"}}, sepDisabled, false},
      {"note", Json{{"id", "s"}, {"kind", "NOTE"}}, itemBound, false},
      {"pending item", Json{{"id", "s"}, {"kind", "ITEM"}}, {}, false},
      {"placed item", Json{{"id", "s"}, {"kind", "ITEM"}, {"status", "placed"}}, sent, false},
      {"void item", Json{{"id", "s"}, {"kind", "ITEM"}, {"status", "VOID"}}, sent, false},
      {"to-void item", Json{{"id", "s"}, {"kind", "ITEM"}, {"status", "To_Void"}}, sent, false},
      {"to-go item", Json{{"id", "s"}, {"kind", "ITEM"}, {"togo", true}}, {}, true},
      {"to-go as text", Json{{"id", "s"}, {"kind", "ITEM"}, {"togo", "true"}}, {}, false},
      {"lower-case separator is an item", Json{{"id", "s"}, {"kind", "separator"}}, {}, false},
  };
  for (const auto& c : cases) {
    const Json order{{"data", {{"details", c.line.is_null() ? Json::array() : Json::array({c.line})}}}};
    // The null row gives an empty line list and no id; the other rows select their single line by
    // its id "s".
    const auto selection = verticalSelectionOf(&order, c.line.is_null() ? std::nullopt : std::optional<std::string>("s"));
    std::vector<std::string> disabled;
    bool toggled = false;
    for (const auto& control : verticalControls(selection)) {
      if (!control.enabled) disabled.push_back(control.op);
      if (control.op == "togo") toggled = control.toggled;
    }
    EXPECT_EQ(disabled, c.disabled) << c.name;
    EXPECT_EQ(toggled, c.togoToggled) << c.name;
  }
  const Json order{{"data", {{"details", Json::array({Json{{"id", "a"}, {"kind", "ITEM"}}})}}}};
  // An id that matches no line behaves as no selection, not as an error.
  const auto unmatched = verticalSelectionOf(&order, std::string("zz"));
  EXPECT_FALSE(unmatched.itemSelected || unmatched.separatorSelected);
  const auto controls = verticalControls(unmatched);
  EXPECT_EQ(controls.front().tooltipKey, "move_up_desc");
  EXPECT_EQ(controls.back().tooltipKey, "more_desc");
  EXPECT_EQ(moreMenuKeys(),
            (std::vector<std::string>{"tax_free", "order_merge", "", "change_server", "change_table", "guest_count"}));
}

}  // namespace
}  // namespace kestrio
