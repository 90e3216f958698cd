// The coupon and gift-card actions over an offline store: the two dialogs driven through
// their keys, with look-ups the test answers.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include "app/apps/orders/dispatcher/test/order_ui_dispatcher_fixture.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/domain/orders/gift_card_line_rules.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/setting_session.h"

namespace kestrio {
namespace {

using namespace dispatcher_fixture;
using testing::tap;

// Builds a look-up answer for an order-wide five dollar coupon. Keys in extra add to or replace
// the top-level ones, so a nested value such as coupon_data is replaced whole, not merged.
Json redemption(const std::string& code, Json extra = Json::object()) {
  Json r{{"success", true},           {"redemption_code", code}, {"redemption_id", "rid-" + code},
         {"coupon_id", "cid"},        {"coupon_code", "TENOFF"}, {"coupon_name", "Ten Off"},
         {"discount_type", "dollar"}, {"discount_scope", "order"}, {"discount_value", 5}, {"discount_amount", 5}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

// Each test starts an action with open(), which returns while its dialog is still up, drives the
// dialog through frame(), and closes it by Cancel or by submitting before it awaits the pending
// task. Answers come from the maps below, so a test fills them before it types the code or number.
class CardActionsTest : public OrderUiDispatcherTest {
 protected:
  void SetUp() override {
    OrderUiDispatcherTest::SetUp();
    // The code is recorded before the gate and counted in answered after it, so a test can tell a
    // look-up that was sent from one that has got its answer.
    services.lookupRedemption = [this](std::string code) -> QCoro::Task<Json> {
      lookups.push_back(code);
      // Only a gated look-up suspends here. It then stays open until the test starts the timer,
      // which leaves time to change the dialog in between.
      if (gated) co_await qCoro(&gate, &QTimer::timeout);
      ++answered;
      // A code absent from the map answers with a null Json, which the dialog reports as invalid
      // or already used.
      auto it = redemptions.find(code);
      co_return it == redemptions.end() ? Json(nullptr) : it->second;
    };
    services.findGiftCard = [this](std::string number) -> QCoro::Task<Json> {
      checks.push_back(number);
      auto it = storeCards.find(number);
      co_return it == storeCards.end() ? Json(nullptr) : it->second;
    };
    // Answers for cards held elsewhere in the organisation. These calls are not recorded, so
    // checks lists the store look-ups alone.
    services.findGiftCardInOrg = [this](std::string number) -> QCoro::Task<Json> {
      auto it = orgCards.find(number);
      co_return it == orgCards.end() ? Json(nullptr) : it->second;
    };
    // One start of the gate gives one timeout; a repeating timer would go on firing after the
    // look-up has been released.
    gate.setSingleShot(true);
  }

  // The context holds a bare pointer to the fixture's services, so a task made from it has to
  // finish before the fixture goes. An idx of -1 is the whole order, 0 and up a split ticket.
  OrderUiContext cardCtx(int idx = -1) {
    OrderUiContext c = ctx(idx);
    c.context.services = &services;
    return c;
  }
  QCoro::Task<Json> open(const char* op, int idx = -1) {
    return handle_order_ui_event(cardCtx(idx), Json{{"op", op}});
  }
  // The dialog may open a few event loop turns after the event was sent, so this waits for it. It
  // gives null when none appears in time, which field(), label() and shown() pass on as null or
  // false.
  OrderDialogFrame* frame() {
    waitUntil([&] { return anyDialog() != nullptr; });
    return anyDialog();
  }
  QLineEdit* field(const char* name) { return frame() ? frame()->findChild<QLineEdit*>(name) : nullptr; }
  QLabel* label(const char* name) { return frame() ? frame()->findChild<QLabel*>(name) : nullptr; }
  // A widget that exists but is hidden, or sits in a hidden parent, counts as not shown, and so
  // does one that is missing.
  bool shown(const char* name) {
    QWidget* w = frame() ? frame()->findChild<QWidget*>(name) : nullptr;
    return w && w->isVisible();
  }
  QPushButton* applyButton() { return qobject_cast<QPushButton*>(keyOf(frame(), "Apply")); }
  // A failed ASSERT leaves this helper only: the test is marked failed, but the lines after the
  // call still run.
  void keys(const QStringList& labels) {
    for (const QString& k : labels) ASSERT_TRUE(tap(frame(), k)) << k.toStdString();
  }
  // The code typed on the pad and looked up; true once a record shows.
  bool lookUp(const QStringList& digits) {
    keys(digits);
    // OK is tapped once and the wait ends on either outcome. The last condition then turns an
    // error into false, so a false result covers both a refusal and no answer at all.
    tap(frame(), "OK");
    return waitUntil([&] { return shown("couponFound") || shown("couponError"); }) && shown("couponFound");
  }
  // Empty when no error is visible, so text left in a hidden label is not taken for a current
  // error.
  QString error() { return shown("couponError") ? label("couponError")->text() : QString(); }
  Json orderBlock(int idx = -1) { return ticket(idx)["data"]["order"]; }

  OrderUiServices services;
  std::map<std::string, Json> redemptions;
  std::map<std::string, Json> storeCards, orgCards;
  // Both lists keep the order of the calls and any repeats, so comparing a whole list also proves
  // that nothing was asked twice.
  std::vector<std::string> lookups, checks;
  bool gated = false;
  QTimer gate;
  int answered = 0;
};

// ---- coupons ----

TEST_F(CardActionsTest, OkOnAnEmptyCodeAsksForOneAndAnUnknownCodeIsInvalid) {
  // The two refusals come from different places: the empty code is stopped in the dialog, with no
  // look-up made, while 42 goes to the service and comes back null.
  auto pending = open("coupon");
  ASSERT_NE(frame(), nullptr);
  EXPECT_TRUE(shown("redemptionCode"));
  EXPECT_TRUE(tap(frame(), "OK"));
  EXPECT_EQ(error(), "Please enter a code");
  EXPECT_TRUE(lookups.empty());
  EXPECT_FALSE(lookUp({"4", "2"}));
  EXPECT_EQ(error(), "Invalid or already used code");
  EXPECT_EQ(lookups, std::vector<std::string>{"42"});
  // A refused code leaves nothing to apply, so the key stays off and Cancel is the way out, with
  // the order unchanged.
  EXPECT_FALSE(applyButton()->isEnabled());
  ASSERT_TRUE(tap(frame(), "Cancel"));
  awaitTask(std::move(pending));
  EXPECT_FALSE(orderBlock().contains("redemption_code"));
}

TEST_F(CardActionsTest, ATypedCodeIsTrimmedShownAndAppliedAsTheOrderDiscount) {
  redemptions["R7"] = redemption("R7");
  addLines({line("a", {{"unit_price", "20.00"}})});
  auto pending = open("coupon");
  // The spaces go in as typed. The look-up list below holds plain R7, which shows they were
  // removed before the service was asked.
  QTest::keyClicks(field("redemptionCode"), "  R7 ");
  QTest::keyClick(field("redemptionCode"), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown("couponFound"); }));
  EXPECT_EQ(lookups, std::vector<std::string>{"R7"});
  QStringList texts;
  // The texts are gathered from the whole panel and searched, so the test does not depend on how
  // many labels there are or on their order.
  for (QLabel* l : frame()->findChild<QWidget*>("couponFound")->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Ten Off") && texts.contains("$5.00 off")) << texts.join('|').toStdString();
  ASSERT_TRUE(applyButton()->isEnabled());
  QTest::mouseClick(applyButton(), Qt::LeftButton);
  awaitTask(std::move(pending));
  const Json order = orderBlock();
  EXPECT_EQ(order["redemption_code"], "R7");
  // The record carries the number 5, but the ticket keeps money as text with two decimals.
  EXPECT_EQ(order["disc"]["data"]["dollar_disc"]["amount"], "5.00");
  EXPECT_EQ(order["disc"]["data"]["dollar_disc"]["name"], "Coupon R7 (-$5.00)");
}

// Both 12 and 123 are valid and worth different amounts, so a record kept after the 3 is typed
// would apply the wrong discount. Each case starts from 12 found and changes the code once.
TEST_F(CardActionsTest, AnyChangeOfTheCodeForgetsTheRecordFound) {
  redemptions["12"] = redemption("12");
  redemptions["123"] = redemption("123", {{"discount_value", 7}, {"discount_amount", 7}});
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a pad digit", [this] { tap(frame(), "3"); }},
      {"the pad's backspace", [this] { tap(frame(), "←"); }},
      {"the pad's clear", [this] { tap(frame(), "CC"); }},
      {"a key typed on a keyboard", [this] { QTest::keyClicks(field("redemptionCode"), "3"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pending = open("coupon");
    ASSERT_TRUE(lookUp({"1", "2"}));
    c.change();
    // Checked without waiting: the record has to go in the same step as the change, or a quick
    // Apply could still use it.
    EXPECT_FALSE(shown("couponFound"));
    EXPECT_FALSE(applyButton()->isEnabled());
    // OK looks the code shown up again instead of applying the old record.
    const std::size_t before = lookups.size();
    tap(frame(), "OK");
    // Backspace leaves 1 and the added digit leaves 123, so OK asks once more for each. Clear
    // leaves an empty field, and the number of look-ups stays as it was.
    EXPECT_EQ(lookups.size(), field("redemptionCode")->text().isEmpty() ? before : before + 1);
    tap(frame(), "Cancel");
    awaitTask(std::move(pending));
  }
}

// The order matters: 5 is asked for and held at the gate, 6 turns the field into 56, and only then
// is the answer for 5 let through.
TEST_F(CardActionsTest, AnAnswerForACodeNoLongerShownIsDropped) {
  redemptions["5"] = redemption("5");
  gated = true;
  auto pending = open("coupon");
  keys({"5"});
  tap(frame(), "OK");
  keys({"6"});
  gate.start(0);
  // Without this wait the checks below would pass simply because the answer had not arrived yet.
  ASSERT_TRUE(waitUntil([&] { return answered == 1; }));
  EXPECT_FALSE(shown("couponFound"));
  EXPECT_FALSE(applyButton()->isEnabled());
  EXPECT_EQ(field("redemptionCode")->text(), "56");
  tap(frame(), "Cancel");
  awaitTask(std::move(pending));
}

// The first pass finds the master empty and applies the coupon there. The second opens the dialog
// on split 0 and is refused because of the line on the master, so the check covers the whole order
// and not just the ticket in hand.
TEST_F(CardActionsTest, ARedemptionAlreadyOnAnyTicketIsRefused) {
  redemptions["77"] = redemption("77", {{"discount_scope", "item"}, {"discount_type", "free"},
                                        {"coupon_data", {{"item_id", "i1"}, {"cat_id", "c1"}}}});
  awaitTask(orders->addSplits(orderId, 1));
  struct Case {
    const char* name;
    int idx;
  };
  for (const Case& c : {Case{"first on the master, again on the master", -1}, Case{"again on a split ticket", 0}}) {
    SCOPED_TRACE(c.name);
    auto pending = open("coupon", c.idx);
    const bool found = lookUp({"7", "7"});
    if (lines(-1).empty()) {
      ASSERT_TRUE(found);
      QTest::mouseClick(applyButton(), Qt::LeftButton);
      awaitTask(std::move(pending));
      ASSERT_EQ(lines(-1).size(), 1u);
      continue;
    }
    EXPECT_FALSE(found);
    EXPECT_EQ(error(), "Coupon already applied");
    EXPECT_FALSE(applyButton()->isEnabled());
    tap(frame(), "Cancel");
    awaitTask(std::move(pending));
  }
  // One line over both tickets: the refused attempt added nothing on either side.
  EXPECT_EQ(lines(-1).size(), 1u);
  EXPECT_TRUE(lines(0).empty());
}

TEST_F(CardActionsTest, AnItemCouponAddsItsItemWithTheDiscountAndSelectsIt) {
  redemptions["F1"] = redemption("F1", {{"discount_scope", "item"}, {"discount_type", "free"},
                                        {"coupon_data", {{"item_id", "i1"}, {"cat_id", "c1"}}}});
  redemptions["NOITEM"] = redemption("NOITEM", {{"discount_scope", "item"}, {"coupon_data", {{"item_name", "Pie"}}}});
  addLines({line("a")});
  select("a");
  auto pending = open("coupon");
  QTest::keyClicks(field("redemptionCode"), "F1");
  tap(frame(), "OK");
  ASSERT_TRUE(waitUntil([&] { return applyButton()->isEnabled(); }));
  tap(frame(), "OK");  // OK applies once a record shows
  awaitTask(std::move(pending));
  ASSERT_EQ(lines().size(), 2u);
  const Json added = lines()[1];
  EXPECT_EQ(added["name"], "Burger");
  EXPECT_EQ(added["redemption_code"], "F1");
  ASSERT_EQ(added["subs"].size(), 1u);
  // The discount hangs on the new line as a modifier of 9.50, not the 5 in the record's
  // discount_value, since the type here is free.
  EXPECT_EQ(added["subs"][0]["name"], "$9.50 OFF (F1)");
  EXPECT_EQ(added["subs"][0]["unit_price"], "9.50");
  // The selection is polled, because the action can finish before the write that moves the
  // selection has landed.
  EXPECT_TRUE(waitUntil([&] { return selection().first == added["id"].get<std::string>(); }));

  // Without an item the coupon is not applied at all.
  const std::int64_t before = rev();
  pending = open("coupon");
  QTest::keyClicks(field("redemptionCode"), "NOITEM");
  tap(frame(), "OK");
  ASSERT_TRUE(waitUntil([&] { return applyButton()->isEnabled(); }));
  tap(frame(), "Apply");
  awaitTask(std::move(pending));
  // An unchanged revision says more than the line count: the order was not written to at all.
  EXPECT_EQ(rev(), before);
  EXPECT_EQ(lines().size(), 2u);
}

// ---- gift cards ----

TEST_F(CardActionsTest, ASwipeLeavesTheCardDigitsAndChecksThem) {
  auto pending = open("giftcard");
  QLineEdit* card = field("cardNumber");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(label("cardStatus")->text(), "Swipe card or type number");
  // The swipe is sent in two parts. A leading semicolon marks card data, so the field reports that
  // it is reading and holds the check back until the closing question mark.
  QTest::keyClicks(card, ";6001");
  EXPECT_EQ(label("cardStatus")->text(), "Reading card...");
  EXPECT_TRUE(checks.empty());
  QTest::keyClicks(card, "234=2512101?");
  // Of ;6001234=2512101? only the digits between the semicolon and the equals sign stay.
  EXPECT_EQ(card->text(), "6001234");
  EXPECT_EQ(checks, std::vector<std::string>{"6001234"});
  // The number is in neither map, so the card counts as new.
  EXPECT_TRUE(waitUntil([&] { return label("cardStatus")->text() == "New card"; }));
  tap(frame(), "Cancel");
  awaitTask(std::move(pending));
}

// Also sends the other spelling of the op, gift_card, where the rest of these tests send giftcard.
TEST_F(CardActionsTest, PadKeysFillTheActiveFieldAndAStoreCardIsReloadedAfterTheSelection) {
  storeCards["5555"] = Json{{"card_number", "5555"}, {"balance", 25}};
  addLines({line("a"), line("b"), line("c"), line("d"), line("e")});
  select("c");
  auto pending = open("gift_card");
  keys({"5", ".", "5", "5", "5"});  // the card number takes no point
  EXPECT_EQ(field("cardNumber")->text(), "5555");
  tap(frame(), "OK");  // checks the card, then the amount takes the keys
  ASSERT_TRUE(waitUntil([&] { return label("cardStatus")->text() == "Existing card - Balance: $25.00"; }));
  EXPECT_TRUE(waitUntil([&] { return field("amount")->hasFocus(); }));
  bool addCaption = false;
  for (QLabel* l : frame()->findChildren<QLabel*>()) addCaption |= l->text() == "Amount to Add *";
  EXPECT_TRUE(addCaption);
  // Typed in full this would be 12.507. with a second point. The amount stops at two decimals and
  // one point, so 12.50 remains.
  keys({"1", "2", ".", "5", "0", "7", "."});
  EXPECT_EQ(field("amount")->text(), "12.50");
  EXPECT_EQ(field("cardNumber")->text(), "5555");
  tap(frame(), "OK");
  awaitTask(std::move(pending));
  ASSERT_EQ(lines().size(), 6u);
  // Line c sits at index 2, so the card's line lands at index 3, before d and e, instead of at the
  // end.
  const Json gc = lines()[3];
  EXPECT_EQ(gc["name"], "GC-5555 Reload");
  EXPECT_EQ(gc["gc_is_reload"], true);
  // The amount on the line is a number, unlike the text the dialog showed.
  EXPECT_EQ(gc["gc_amount"], 12.5);
  EXPECT_TRUE(waitUntil([&] { return selection().first == gc["id"].get<std::string>(); }));
}

TEST_F(CardActionsTest, WhatCannotBeSubmittedKeepsTheDialogOpen) {
  // These cards are put in the organisation's map only. The store look-up misses them and the
  // wider one finds them, which is what makes them another store's cards.
  orgCards["9001"] = Json{{"card_number", "9001"}, {"store_id", "store-b"}};
  orgCards["9002"] = Json{{"card_number", "9002"}};
  struct Case {
    const char* name;
    const char* card;
    QStringList amountKeys;
    const char* notice;  // nullptr: the status line says why
    const char* status;
  };
  const Case cases[] = {
      {"no card number", "", {"5"}, "Card number is required", "Swipe card or type number"},
      {"a point alone", "1234", {"."}, "Please enter a valid amount", "New card"},
      {"zero", "1234", {"0"}, "Please enter a valid amount", "New card"},
      {"another store's card", "9001", {"5"}, nullptr, "Card belongs to store store-b (not shared)"},
      {"a card of no store", "9002", {"5"}, nullptr, "Card belongs to store unknown (not shared)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pending = open("giftcard");
    QTest::keyClicks(field("cardNumber"), c.card);
    // The click moves the pad to the amount; without it the keys would go on filling the card
    // number.
    QTest::mouseClick(field("amount"), Qt::LeftButton);
    keys(c.amountKeys);
    tap(frame(), "OK");
    if (c.notice) EXPECT_TRUE(waitUntil([&] { return shown("giftCardNotice"); }));
    if (c.notice) EXPECT_EQ(label("giftCardNotice")->text(), c.notice);
    EXPECT_TRUE(waitUntil([&] { return label("cardStatus")->text() == c.status; }))
        << label("cardStatus")->text().toStdString();
    // The refused OK must leave the dialog up so the entry can be corrected; Cancel then closes it
    // for the next case.
    EXPECT_NE(anyDialog(), nullptr);
    tap(frame(), "Cancel");
    awaitTask(std::move(pending));
  }
  EXPECT_TRUE(lines().empty());
}

TEST_F(CardActionsTest, TheSameCardOnAnyTicketOfTheOrderIsRefused) {
  awaitTask(orders->addSplits(orderId, 1));
  // With -1 the card is on the master and the dialog opens for split 0; with 0 it is the other way
  // round.
  for (const int idx : {-1, 0}) {
    SCOPED_TRACE(idx);
    // A fresh order for each pass, so the card left by the first pass cannot cause the refusal in
    // the second.
    orderId = newOrder();
    awaitTask(orders->addSplits(orderId, 1));
    addLines({line("gc", {{"kind", "GIFTCARD"}, {"gc_card_number", "4242"}})}, idx);
    snacks.messages.clear();
    // The new line is for the other ticket.
    auto pending = open("giftcard", idx == -1 ? 0 : -1);
    QTest::keyClicks(field("cardNumber"), "4242");
    QTest::mouseClick(field("amount"), Qt::LeftButton);
    keys({"2", "0", "OK"});
    // No Cancel here: this refusal ends the action, and the reason comes as a message on the
    // screen behind the dialog.
    awaitTask(std::move(pending));
    EXPECT_EQ(snacks.messages, QStringList{"GC-4242 is already in this order"});
    EXPECT_EQ(lines(-1).size() + lines(0).size(), 1u);
  }
}

// The demo menu's Gift Card item sold at the counter: its tap opens the card dialog, the
// line it adds is the card's, and paying the order activates the card with its amount.
TEST_F(CardActionsTest, TheSeedsGiftCardItemSoldIssuesACard) {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/menu.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Json seed = Json::parse(file.readAll().toStdString());
  store->setWholeData("menu", seed["data"]);
  ASSERT_TRUE(awaitTask(store->context().session("menu")->save()).ok()) << "the menu as the store holds it";
  // The dispatcher uses this same rule to choose between the card dialog and a plain menu line, so
  // a seed item that fails it would make the rest of the test meaningless.
  ASSERT_TRUE(gift_card_rules::sellsGiftCard(store->menuNode("menu", "itm-gift-card")));

  auto pending = handle_order_ui_event(cardCtx(), Json{{"op", "select_item"}, {"item_id", "itm-gift-card"},
                                                       {"cat_id", "cat-giftcards"}});
  ASSERT_NE(field("cardNumber"), nullptr) << "the item opens the card dialog";
  keys({"7", "1", "0", "0", "OK"});
  ASSERT_TRUE(waitUntil([&] { return field("amount")->hasFocus(); }));
  // The Initial Amount takes the keyboard as it takes the pad.
  QTest::keyClicks(field("amount"), "2x5");
  // The letter is dropped, so 2x5 reads as 25.
  EXPECT_EQ(field("amount")->text(), "25");
  QTest::keyClick(field("amount"), Qt::Key_Return);
  awaitTask(std::move(pending));
  ASSERT_EQ(lines().size(), 1u);
  const Json gc = lines()[0];
  EXPECT_EQ(gc["kind"], "GIFTCARD");
  EXPECT_EQ(gc["gc_card_number"], "7100");
  EXPECT_DOUBLE_EQ(readGrandTotal(ticket()), 25.00);

  ActivationLedger ledger;
  // The tender is written straight onto the ticket. Its 25.00 equals the grand total checked
  // above, so the ticket is fully paid when the completion step runs.
  run(orders->editOrder(orderId, [](Json& t) {
    t["data"]["pay"].push_back(Json{{"id", "cash-1"}, {"status", "APPROVED"}, {"method", "CASH"}, {"action", "SALE"},
                                    {"amount", "25.00"}, {"tip", "0.00"}});
  }, -1));
  awaitTask(OrderCompletionService::onOrderFullyPaid(*orders, orderId, -1, PayMethod::cash, {&ledger, nullptr, nullptr}));
  // Exactly one activation, with the card number and the amount typed in the dialog.
  EXPECT_EQ(ledger.activations, (std::vector<std::pair<std::string, double>>{{"7100", 25.0}}));
}

}  // namespace
}  // namespace kestrio
