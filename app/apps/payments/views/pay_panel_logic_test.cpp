// The pay panel's amounts: the default customer pay, what a payment applies, its cash
// discount and change, the quick amounts and the keypad, over tickets as the order
// session holds them.
#include "app/apps/payments/views/pay_panel_logic.h"

#include <gtest/gtest.h>

#include "app/apps/payments/test/pay_panel_fixture.h"

namespace kestrio {
namespace {

using testing::PayStation;

// A ticket whose amounts are set as pricing would have written them.
Json ticket(const char* remaining, Json order = Json::object(), Json fees = Json::object(),
            const char* kind = "dinein") {
  order["remaining"] = remaining;
  return Json{{"kind", kind}, {"data", {{"order", order}, {"settings", {{"fees", fees}}}, {"details", Json::array()}}}};
}

struct AmountCase {
  const char* name;
  Json ticket;
  PayMethod method;
  std::int64_t typed;  // -1: keep the default customer pay
  std::int64_t custPay;
  double applied;
  double cd;
  std::int64_t change;
  const char* tenderText;
  std::vector<std::int64_t> quick;  // empty: not checked
};

TEST(PayPanelAmounts, DefaultPayAppliedDiscountChangeAndQuickAmounts) {
  const Json cd4{{"enable_cd", true}, {"cd_rate_v", 0.04}};
  const AmountCase cases[] = {
      {"exact cash", ticket("12.34"), PayMethod::cash, -1, 1234, 12.34, 0, 0, "0.00",
       {1234, 1300, 1500, 2000, 5000, 10000}},
      {"next dollar, five and ten all 5000", ticket("49.99"), PayMethod::cash, -1, 4999, 49.99, 0, 0, "0.00",
       {4999, 5000, 10000}},
      {"whole dollars get the following dollar", ticket("60.00"), PayMethod::cash, -1, 6000, 60, 0, 0, "0.00",
       {6000, 6100, 6500, 7000, 5000, 10000}},
      {"cash with change", ticket("8.50"), PayMethod::cash, 1000, 1000, 8.50, 0, 150, "1.50", {}},
      // A part payment carries its share of the discount.
      {"part payment under a discount", ticket("8.50", cd4, {{"cd_effective", 0.04}}), PayMethod::cash, 500, 500, 5.00,
       0.20, 0, "0.00", {}},
      // A card is never charged more than the card amount.
      {"credit reset to the card amount", ticket("8.50", cd4, {{"cd_effective", 0.04}}), PayMethod::credit_card, 1000,
       884, 8.84, 0.34, 0, "0.00", {}},
      // 9.984 due defaults to 998 cents: a hair short, so it applies as a part payment.
      {"second style without round-up", ticket("10.40", {{"enable_cd", true}, {"cd_rate_v", 0.04}, {"is_cd2", true}}),
       PayMethod::cash, -1, 998, 9.98, 0.416 / 9.984 * 9.98, 0, "0.00", {}},
      {"platform orders get no discount", ticket("10.00", cd4, Json::object(), "3rd Party"), PayMethod::credit_card, -1,
       1000, 10.00, 0, 0, "0.00", {}},
      {"online delivery in any case", ticket("10.00", cd4, Json::object(), "ONLINE_DELIVERY"), PayMethod::credit_card,
       -1, 1000, 10.00, 0, 0, "0.00", {}},
      // The default is the amount due, so a one-tap cash payment shows no change.
      {"cash tax included", ticket("10.80", {{"tax", {{"total", "0.80"}}}}, {{"cash_tax_included", true}}),
       PayMethod::cash, -1, 1000, 10.00, 0, 0, "0.00", {1000, 1100, 1500, 2000, 5000, 10000}},
      {"missing order", Json(nullptr), PayMethod::cash, -1, 0, 0, 0, 0, "0.00", {0, 100, 500, 1000, 5000, 10000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation station;
    if (!c.ticket.is_null()) station.putOrder("o1", c.ticket);
    auto logic = station.panel("o1", -1, 0);
    logic->onMethodChanged(c.method);
    if (c.typed >= 0) logic->setCustPayCents(c.typed);
    EXPECT_EQ(logic->custPayCents(), c.custPay);
    EXPECT_EQ(logic->custPayController().text, PayPanelLogic::formatCents(c.custPay));
    EXPECT_NEAR(logic->payAmount(), c.applied, 1e-9);
    EXPECT_NEAR(logic->cdAmount(), c.cd, 1e-9);
    EXPECT_EQ(logic->changeCents(), c.change);
    EXPECT_EQ(logic->tenderController().text, c.tenderText);
    if (!c.quick.empty()) EXPECT_EQ(logic->quickAmounts(), c.quick);
    // Whatever the case, the panel's field texts have two decimals.
    for (const PanelField* f : {&logic->payCashController(), &logic->tenderController(), &logic->cdController()})
      EXPECT_EQ(f->text.section('.', 1).size(), 2) << f->text.toStdString();
  }
}

TEST(PayPanelAmounts, KeypadAppendsToTheCustomerPay) {
  PayStation station;
  station.putOrder("o1", ticket("12.34"));
  auto logic = station.panel("o1", -1, 1234);
  EXPECT_EQ(logic->balanceController().text, "12.34");
  // The pre-filled amount is selected: the first key replaces it, the next ones add.
  const PanelField prefilled = logic->custPayController();
  EXPECT_EQ(prefilled.text, "12.34");
  EXPECT_EQ(prefilled.selectionEnd - prefilled.selectionStart, 5) << "shown highlighted";
  for (int d : {2, 0, 0, 0}) logic->appendDigit(d);
  EXPECT_EQ(logic->custPayCents(), 2000);
  EXPECT_EQ(logic->custPayController().text, "20.00");
  EXPECT_EQ(logic->custPayController().selectionStart, logic->custPayController().selectionEnd)
      << "a typed amount is not highlighted";
  EXPECT_EQ(logic->changeCents(), 766);
  // A quick amount is selected again; "00" on it starts from nothing.
  logic->setCustPayCents(5000);
  logic->appendDoubleZero();
  logic->appendDigit(7);
  EXPECT_EQ(logic->custPayCents(), 7);
  logic->setCustPayCents(1234);
  logic->appendDigit(0);
  EXPECT_EQ(logic->custPayCents(), 0);
  logic->appendDigit(0);
  logic->appendDigit(0);
  EXPECT_EQ(logic->custPayController().text, "0.00");
  logic->appendDigit(5);
  EXPECT_EQ(logic->custPayController().text, "0.05");

  struct Step {
    const char* name;
    std::function<void(PayPanelLogic&)> act;
    std::int64_t cents;
  };
  const Step steps[] = {
      {"typed from zero", [](PayPanelLogic& l) {
         l.setCustPayCents(0);
         for (int d : {1, 2, 5, 0}) l.appendDigit(d);
       }, 1250},
      {"double zero", [](PayPanelLogic& l) { l.appendDoubleZero(); }, 125000},
      {"backspace", [](PayPanelLogic& l) { l.backspace(); }, 12500},
      {"backspace on 5", [](PayPanelLogic& l) { l.setCustPayCents(5); l.backspace(); }, 0},
      {"double zero on 0", [](PayPanelLogic& l) { l.appendDoubleZero(); }, 0},
      {"negative", [](PayPanelLogic& l) { l.setCustPayCents(-300); }, 0},
      {"typed text with commas", [](PayPanelLogic& l) { l.handleCustPayTextChange("1,234.5"); }, 123450},
      {"text that is no number is ignored", [](PayPanelLogic& l) { l.handleCustPayTextChange("abc"); }, 123450},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*logic);
    EXPECT_EQ(logic->custPayCents(), step.cents);
    EXPECT_EQ(logic->custPayController().selectionEnd, logic->custPayController().text.size());
  }

  // A new balance returns the customer pay to the default.
  station.putOrder("o1", ticket("20.00"));
  logic->updateBalance(2000);
  EXPECT_EQ(logic->custPayCents(), 2000);
  EXPECT_EQ(logic->balanceController().text, "20.00");
  EXPECT_EQ(logic->quickAmounts().front(), 2000);
}

TEST(PayPanelAmounts, DefaultMethodFollowsTheStoreSetting) {
  PayStation station;
  station.putOrder("o1", ticket("8.50", {{"enable_cd", true}, {"cd_rate_v", 0.04}}, {{"cd_effective", 0.04}}));
  EXPECT_EQ(station.panel("o1", -1, 850)->method(), PayMethod::cash);
  station.setDocument("payment", {"data", "default_to_credit"}, true);
  auto logic = station.panel("o1", -1, 850);
  EXPECT_EQ(logic->method(), PayMethod::credit_card);
  EXPECT_EQ(logic->custPayCents(), 884);
}

TEST(PayMethod, SixMethodsWithTheirWordsAndKeys) {
  ASSERT_EQ(payMethods().size(), 6u);
  for (std::size_t i = 0; i < payMethods().size(); ++i) {
    const auto& info = payMethods()[i];
    EXPECT_EQ(static_cast<std::size_t>(info.method), i);
    EXPECT_EQ(payMethodFromStoredWord(info.storedWord), info.method);
    EXPECT_EQ(info.permissionKey.substr(0, 4), "pay_");
  }
  EXPECT_EQ(payMethodText(PayMethod::on_house), "PayMethod.on_house");
  EXPECT_EQ(payMethodInfo(PayMethod::gift_card).storedWord, "GIFTCARD");
  EXPECT_FALSE(payMethodFromStoredWord("cash").has_value());
}

}  // namespace
}  // namespace kestrio
