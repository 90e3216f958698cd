// The split-ticket, merge, guest, table and server actions through the dispatcher, with
// their dialogs answered the way staff would.
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "app/apps/orders/dispatcher/table_selection_dialog.h"
#include "app/apps/orders/dispatcher/test/order_ui_dispatcher_fixture.h"
#include "app/apps/orders/split/split_dialogs.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/receipts/receipt_rules.h"
#include "app/services/kitchen/kitchen_printer.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/theme/theme_data.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using namespace dispatcher_fixture;

// An approved cash payment of 5.00. Fields in `extra` are added or replace the defaults, which is
// how tests build voided records or payments of another amount.
Json cash(const std::string& id, Json extra = Json::object()) {
  Json p{{"id", id}, {"status", "APPROVED"}, {"kind", "CASH"}, {"method", "CASH"}, {"amount", "5.00"}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

// A line without an id gives an empty text, so the result is as long as the list and still shows
// its order.
std::vector<std::string> idsOf(const Json& lines) {
  std::vector<std::string> ids;
  for (const Json& l : lines) ids.push_back(l.value("id", std::string()));
  return ids;
}

// Every helper works on the current `orderId`. A test with several orders therefore reassigns it
// before adding lines or reading tickets, and puts it back before it starts an action.
class SplitActionsTest : public OrderUiDispatcherTest {
 protected:
  // Starts the action and answers its first dialog with `answer` (none: dismissed).
  template <typename Dialog>
  Json answered(Json event, std::any answer, int idx = -1) {
    // The order matters: the action runs until it waits on its dialog, the answer lets it go on,
    // and only then can awaiting it come to an end.
    auto task = start(std::move(event), idx);
    Dialog* d = dialog<Dialog>();
    // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void. The
    // null check below then keeps a missing dialog from crashing the test.
    EXPECT_NE(d, nullptr);
    if (d) d->finish(std::move(answer));
    return awaitTask(std::move(task));
  }
  // Writes the record straight into the ticket's list, -1 being the master, without going through
  // a payment flow.
  void addPay(Json payment, int idx = -1) {
    run(orders->editOrder(orderId, [&](Json& t) { t["data"]["pay"].push_back(payment); }, idx));
  }
  // An order without a list of splits counts as 0, so the same check serves before a split and
  // after a combine or revert.
  int splits() const { return static_cast<int>(ticket().value("splits", Json::array()).size()); }
  // The number travels as an int inside std::any, the same type that the dialog's own Split button
  // delivers.
  Json evenSplit(int n) { return answered<_ItemSplitDialogContent>(Json{{"op", "even_split"}}, n); }
};


// ---- even and item split ----

TEST_F(SplitActionsTest, EvenSplitHalvesEveryMasterLineOntoNewTickets) {
  // Counts come as text on a and b and as a number on c, so both forms have to be divided. Only b
  // has a second name in `lan`.
  addLines({line("a", {{"count", "2"}}), line("b", {{"count", "2"}, {"lan", "B"}}), line("c", {{"count", 2}})});
  addPay(cash("p1"));
  // 3 lines of 2 × 5.00 with 8 % tax: 32.40 on the master before.
  EXPECT_DOUBLE_EQ(readGrandTotal(ticket()), 32.40);
  evenSplit(2);
  ASSERT_EQ(splits(), 2);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(ticket()["data"]["pay"].size(), 1u) << "payments stay on the master";
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const Json split = lines(t);
    ASSERT_EQ(split.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      // A count of 2 over 2 tickets is 1 on each.
      EXPECT_DOUBLE_EQ(split[k]["count"].get<double>(), 1.0);
      // Both tickets carry the same mark: line a is named "a 1/2" on the first and on the second.
      EXPECT_EQ(split[k]["name"], std::string(1, char('a' + k)) + " 1/2");
      EXPECT_TRUE(split[k]["id"].get<std::string>().starts_with("even-"));
      // The id ends with the ticket's index and then the line's, so line c on the second ticket
      // ends with "-1-2".
      EXPECT_TRUE(split[k]["id"].get<std::string>().ends_with("-" + std::to_string(t) + "-" + std::to_string(k)));
    }
    EXPECT_EQ(split[1]["lan"], "B 1/2");
    // 3 × 5.00 plus 8 % tax.
    EXPECT_DOUBLE_EQ(readGrandTotal(ticket(t)), 16.20);
  }
  EXPECT_EQ(ticket()["orig"]["data"]["details"].size(), 3u) << "the copy from before the split";
}

// A card line has to load its full amount exactly once, so it stays whole on one ticket while
// ordinary lines are halved. The test follows it through to payment, where a second load would
// show.
TEST_F(SplitActionsTest, AGiftCardLineIsNeverDividedAndLoadsItsCardOnce) {
  const Json card = Json::parse(R"({"id": "gc", "kind": "GiftCard", "name": "GC-7100 New", "count": 1, "qty": 1,
    "unit_price": 50, "price": 50, "tax": 0, "status": "PENDING", "gc_card_number": "7100", "gc_amount": 50,
    "gc_is_reload": false, "gc_fulfilled": false})");
  addLines({line("food", {{"count", "2"}}), card});
  // An item split on the selected card line does nothing.
  select("gc");
  // An unchanged revision shows that no edit ran at all, which is stronger than comparing the
  // lines.
  const std::int64_t before = rev();
  dispatch(Json{{"op", "item_split"}});
  EXPECT_EQ(anyDialog(), nullptr);
  EXPECT_EQ(rev(), before);

  evenSplit(2);
  ASSERT_EQ(splits(), 2);
  EXPECT_TRUE(lines().empty());
  ASSERT_EQ(lines(0).size(), 2u);
  for (int t : {0, 1}) EXPECT_DOUBLE_EQ(lines(t)[0]["count"].get<double>(), 1.0) << "half the food on " << t;
  ASSERT_EQ(lines(1).size(), 1u) << "the card line is on one ticket only";
  // The food comes first on ticket 0, so the card is its second line. It keeps count, amount and
  // name without a "1/2" mark and gets only a new id.
  const Json sold = lines(0)[1];
  EXPECT_EQ(sold["count"], 1);
  EXPECT_EQ(sold["gc_amount"], 50);
  EXPECT_EQ(sold["name"], "GC-7100 New");
  EXPECT_TRUE(sold["id"].get<std::string>().starts_with("even-"));

  ActivationLedger ledger;
  for (int t : {0, 1}) {
    SCOPED_TRACE(t);
    // Each payment is for exactly its own ticket's total, so both tickets are paid in full, one
    // after the other.
    addPay(cash("pay-" + std::to_string(t), {{"action", "SALE"}, {"amount", moneyText(readGrandTotal(ticket(t)))}}), t);
    const CompletionServices services{&ledger, nullptr, nullptr};
    awaitTask(OrderCompletionService::onOrderFullyPaid(*orders, orderId, t, PayMethod::cash, services));
  }
  EXPECT_EQ(ticket()["status"], "CLOSED");
  // One entry of 50, not two of 25 and not the card loaded again by the second ticket.
  EXPECT_EQ(ledger.activations, (std::vector<std::pair<std::string, double>>{{"7100", 50.0}}));
}

// The line's count is divided; a modifier priced per unit goes with every unit, and one
// priced once per line (individually priced modifiers) is divided with it.
TEST_F(SplitActionsTest, EvenSplitDividesQuantitiesWithoutRounding) {
  // Modifier of 2 into 4: each ticket has 0.25 of the line with the modifier still at 2, and 4 ×
  // 0.25 × 2 gives the 2 of before. Priced once per line, the modifier is divided instead: 4 × 0.5
  // is 2 again.
  struct Case {
    const char* name;
    Json count, modCount;
    int n;
    // The counts expected on each of the n tickets, for the line and for its modifier.
    double line, mod;
    bool modsPerLine = false;
  } cases[] = {
      {"one into three", 1, 1, 3, 1.0 / 3, 1},
      {"modifier of 2 into 4", "1", "2", 4, 0.25, 2},
      {"three into two", "3", 1, 2, 1.5, 1},
      {"modifier priced once per line, 2 into 4", "1", "2", 4, 0.25, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new order for each case, so tickets and totals of the previous one cannot leak in.
    orderId = newOrder();
    if (c.modsPerLine)
      run(orders->editOrder(orderId, [](Json& t) { t["data"]["order"]["mod_individual_price"] = true; }));
    // Added after the pricing flag is set, so the total read next already follows that flag.
    addLines({line("a", {{"count", c.count}, {"subs", Json::array({mod("m", {{"count", c.modCount}})})}})});
    const double before = readGrandTotal(ticket());
    evenSplit(c.n);
    ASSERT_EQ(splits(), c.n);
    double together = 0;
    for (int t = 0; t < c.n; ++t) {
      EXPECT_DOUBLE_EQ(lines(t)[0]["count"].get<double>(), c.line);
      EXPECT_DOUBLE_EQ(safeFloat(lines(t)[0]["subs"][0]["count"]), c.mod);
      together += readGrandTotal(ticket(t));
    }
    // Compared in whole cents: sums of parts such as 1/3 are not exact in a double.
    EXPECT_EQ(dollarsToCents(together), dollarsToCents(before)) << "the tickets come to the check";
  }
}

TEST_F(SplitActionsTest, EvenSplitKeepsFilledSplitsAndDropsEmptyOnes) {
  // Of the two splits added here, only the first gets a line. The even split drops the second and
  // adds two, so 1 + 2 makes 3, with the filled one still at index 0.
  addLines({line("a"), line("b")});
  awaitTask(orders->addSplits(orderId, 2));
  run(orders->editOrder(orderId, [](Json& t) { t["data"]["details"].push_back(line("kept")); }, 0));
  evenSplit(2);
  ASSERT_EQ(splits(), 3);
  EXPECT_EQ(idsOf(lines(0)), std::vector<std::string>{"kept"});
  EXPECT_EQ(lines(1).size(), 2u);
  EXPECT_EQ(lines(2).size(), 2u);
}

TEST_F(SplitActionsTest, SplitsOfNothingChangeNothing) {
  // An empty master: the dialog is answered, nothing moves.
  const std::int64_t before = rev();
  // The unchanged revision proves that neither the cleanup of empty splits nor the adding of new
  // ones ran.
  evenSplit(3);
  EXPECT_EQ(rev(), before);
  EXPECT_EQ(splits(), 0);
  // An item split without a selected line opens no dialog.
  addLines({line("a")});
  const std::int64_t withLine = rev();
  // The op comes back as sent and no dialog is left open, so the action ended by itself.
  const Json result = dispatch(Json{{"op", "item_split"}});
  EXPECT_EQ(result["op"], "item_split");
  EXPECT_EQ(anyDialog(), nullptr);
  EXPECT_EQ(rev(), withLine);
  // A cancelled dialog.
  select("a");
  // An empty std::any stands for a dismissed dialog. A line is selected this time, so the dialog
  // does open.
  answered<_ItemSplitDialogContent>(Json{{"op", "item_split"}}, std::any());
  EXPECT_EQ(lines().size(), 1u);
}

// Both actions share one dialog class and differ in the title they give it, so a lost title
// argument would show up only here.
TEST_F(SplitActionsTest, EachSplitsDialogIsTitledForItsOwnSplit) {
  addLines({line("a", {{"count", "2"}})});
  select("a");
  for (const auto& [op, title] : {std::pair{"even_split", "Even Split"}, {"item_split", "Item Split"}}) {
    SCOPED_TRACE(op);
    auto task = start(Json{{"op", op}});
    auto* d = dialog<_ItemSplitDialogContent>();
    ASSERT_NE(d, nullptr);
    // All labels are collected and searched, so the check does not depend on where the title
    // stands in the dialog.
    QStringList texts;
    for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QString::fromLatin1(title))) << texts.join('|').toStdString();
    // Dismissed, so line a is still whole and selected when the second action starts.
    d->finish(std::any());
    (void)awaitTask(std::move(task));
  }
}

// Line a with count 3 stands at position 1. Split into 3, the list becomes x, a, two new parts, y,
// each part with count 1.
TEST_F(SplitActionsTest, ItemSplitPutsEqualPartsInARow) {
  addLines({line("x"), line("a", {{"count", "3"}}), line("y")});
  select("a");
  answered<_ItemSplitDialogContent>(Json{{"op", "item_split"}}, 3);
  const std::vector<std::string> ids = idsOf(lines());
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0], "x");
  // The first part keeps the old id, so the selection made before the split still names a line, as
  // the last check confirms.
  EXPECT_EQ(ids[1], "a");
  // The new ids end with the line's position, 1, and the number of the part, 1 or 2.
  EXPECT_TRUE(ids[2].starts_with("split-") && ids[2].ends_with("-1-1"));
  EXPECT_TRUE(ids[3].starts_with("split-") && ids[3].ends_with("-1-2"));
  EXPECT_EQ(ids[4], "y");
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(lines()[i]["count"].get<double>(), 1.0);
  EXPECT_EQ(lines()[2]["name"], "a 1/3");
  EXPECT_EQ(selection().first, "a");
}

// ---- moves ----

TEST_F(SplitActionsTest, MovesTakeTheLineAndSelectTheNextOne) {
  // In the expected selections, none on the master means that nothing may be selected there. None
  // on the split is simply not checked.
  struct Case {
    const char* name;
    std::vector<std::string> master, split;
    Json event;
    std::vector<std::string> masterAfter, splitAfter;
    std::optional<std::string> masterSel, splitSel;
  } cases[] = {
      {"only master line to the split", {"a"}, {}, {{"op", "to_sub"}, {"detailId", "a"}, {"detailIdx", 0}, {"sub_idx", 0}},
       {}, {"a"}, std::nullopt, "a"},
      {"second of five to the split", {"a", "b", "c", "d", "e"}, {"z"},
       {{"op", "to_sub"}, {"detailId", "b"}, {"detailIdx", 1}, {"sub_idx", 0}},
       {"a", "c", "d", "e"}, {"z", "b"}, "c", "b"},
      {"to a split that does not exist", {"a", "b"}, {},
       {{"op", "to_sub"}, {"detailId", "a"}, {"detailIdx", 0}, {"sub_idx", 3}}, {"a", "b"}, {}, "a", std::nullopt},
      {"last split line back to the master", {"a"}, {"x", "y"},
       {{"op", "to_master"}, {"detailId", "y"}, {"detailIdx", 1}, {"sub_idx", 0}}, {"a", "y"}, {"x"}, "y", "x"},
      {"past the end moves nothing", {"a"}, {"x"},
       {{"op", "to_master"}, {"detailId", "x"}, {"detailIdx", 4}, {"sub_idx", 0}}, {"a"}, {"x"}, "x", std::nullopt},
      {"all of a split to the master", {"a"}, {"x", "y"}, {{"op", "all_to_master"}, {"sub_idx", 0}},
       {"a", "x", "y"}, {}, "y", std::nullopt},
      {"all of an empty split", {"a"}, {}, {{"op", "all_to_master"}, {"sub_idx", 0}}, {"a"}, {}, "a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new order for each case, with one split ticket, so 0 is the only split index that exists
    // and 3 names none.
    orderId = newOrder();
    for (const std::string& id : c.master) addLines({line(id)});
    awaitTask(orders->addSplits(orderId, 1));
    for (const std::string& id : c.split) addLines({line(id)}, 0);
    dispatch(c.event);
    // The outcome is ignored on purpose of a clearer failure: the comparisons below print both
    // lists, where a timed-out wait would only say false.
    waitUntil([&] { return idsOf(lines()) == c.masterAfter; });
    EXPECT_EQ(idsOf(lines()), c.masterAfter);
    EXPECT_EQ(idsOf(lines(0)), c.splitAfter);
    // Selections are started behind the move and may arrive after the lines have changed, so they
    // are waited for.
    if (c.masterSel) EXPECT_TRUE(waitUntil([&] { return selection().first == c.masterSel; }));
    if (c.splitSel) EXPECT_TRUE(waitUntil([&] { return selection(0).first == c.splitSel; }));
    // Something that must not happen cannot be waited for, so this gives a late selection a short
    // time to appear. It covers the master that lost its only line.
    if (!c.masterSel) EXPECT_FALSE(waitUntil([&] { return selection().first.has_value(); }, 50));
  }
}

// The tickets are numbered from 1 in their ids while their indexes start at 0: index 0 ends with
// "-S1".
TEST_F(SplitActionsTest, SplitAddAppendsNumberedTickets) {
  addLines({line("a")});
  dispatch(Json{{"op", "split_add"}, {"count", 2}});
  ASSERT_EQ(splits(), 2);
  const std::string id = ticket().value("id", std::string());
  EXPECT_TRUE(ticket(0)["id"].get<std::string>().ends_with("-S1"));
  EXPECT_TRUE(ticket(1)["id"].get<std::string>().ends_with("-S2"));
  // The first split keeps a copy of the order as it was, which a later revert restores.
  EXPECT_EQ(idsOf(ticket()["orig"]["data"]["details"]), std::vector<std::string>{"a"});
}

TEST_F(SplitActionsTest, CombineFoldsLinesAndPaymentsIntoTheMaster) {
  // One line on the master and one on each split, with a payment on the first split only, so the
  // result shows where every piece came from.
  addLines({line("m")});
  awaitTask(orders->addSplits(orderId, 2));
  addLines({line("s0")}, 0);
  addPay(cash("cash0"), 0);
  addLines({line("s1")}, 1);
  // Answering no must leave both the splits and the op alone. The same order is then combined with
  // yes.
  const Json cancelled = answered<ConfirmDialog>(Json{{"op", "split_combine"}}, false);
  EXPECT_EQ(cancelled["op"], "split_combine");
  EXPECT_EQ(splits(), 2);
  const Json result = answered<ConfirmDialog>(Json{{"op", "split_combine"}}, true);
  EXPECT_EQ(result["op"], "split_combined");
  EXPECT_EQ(splits(), 0);
  // The master's own lines come first, then those of the splits by index.
  EXPECT_EQ(idsOf(lines()), (std::vector<std::string>{"m", "s0", "s1"}));
  ASSERT_EQ(ticket()["data"]["pay"].size(), 1u);
  EXPECT_EQ(ticket()["data"]["pay"][0]["id"], "cash0");
}

// A split holding z exists beforehand. The rest has to go into a new ticket at index 1 and must
// not be mixed with z.
TEST_F(SplitActionsTest, PayRestMovesTheMasterIntoANewLastSplit) {
  addLines({line("a"), line("b"), line("c")});
  addPay(cash("p"));
  awaitTask(orders->addSplits(orderId, 1));
  addLines({line("z")}, 0);
  dispatch(Json{{"op", "pay_rest"}});
  ASSERT_EQ(splits(), 2);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(ticket()["data"]["pay"].empty());
  EXPECT_EQ(idsOf(lines(1)), (std::vector<std::string>{"a", "b", "c"}));
  // The payment moves along with the lines, so the master is left with neither.
  EXPECT_EQ(ticket(1)["data"]["pay"][0]["id"], "p");
  EXPECT_EQ(idsOf(lines(0)), std::vector<std::string>{"z"});
}

// ---- revert ----

TEST_F(SplitActionsTest, RevertRestoresTheOrderFromBeforeTheFirstSplit) {
  // The copy holds a, b from the first split. Then a moves, the combine brings it back, c is added
  // and a second split follows. Getting a, b back without c shows that the second split did not
  // replace the copy.
  addLines({line("a"), line("b")});
  dispatch(Json{{"op", "split_add"}, {"count", 1}});
  dispatch(Json{{"op", "to_sub"}, {"detailId", "a"}, {"detailIdx", 0}, {"sub_idx", 0}});
  answered<ConfirmDialog>(Json{{"op", "split_combine"}}, true);
  addLines({line("c")});
  evenSplit(2);
  const Json result = answered<ConfirmDialog>(Json{{"op", "split_revert"}}, true);
  EXPECT_EQ(result["op"], "split_reverted");
  EXPECT_EQ(splits(), 0);
  EXPECT_EQ(idsOf(lines()), (std::vector<std::string>{"a", "b"})) << "the state before the first split";
}

// Each case adds the payment after the split, so the kept copy does not know it. An approved one
// blocks the revert on a split and on the master alike; a voided one does not, whether marked by
// action or by flag.
TEST_F(SplitActionsTest, RevertIsRefusedWhileAPaymentWouldBeLost) {
  struct Case {
    const char* name;
    Json payment;
    int onTicket;  // -1: put on the master after the split
    bool refused;
  } cases[] = {
      {"approved on a split", cash("p"), 0, true},
      {"voided by action", cash("p", {{"action", "VOID"}}), 0, false},
      {"voided flag", cash("p", {{"voided", true}}), 0, false},
      {"on the master, not in the copy", cash("p"), -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orderId = newOrder();
    addLines({line("a")});
    dispatch(Json{{"op", "split_add"}, {"count", 1}});
    dispatch(Json{{"op", "to_sub"}, {"detailId", "a"}, {"detailIdx", 0}, {"sub_idx", 0}});
    addPay(c.payment, c.onTicket);
    auto task = start(Json{{"op", "split_revert"}});
    dialog<ConfirmDialog>()->finish(true);
    if (c.refused) {
      // The first dialog may still be among the window's children, so the refusal is recognised by
      // being visible and by its title.
      ConfirmDialog* refusal = nullptr;
      ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window->findChildren<ConfirmDialog*>())
          if (d->isVisible() && d->findChild<QLabel*>() && d->findChild<QLabel*>()->text() == "Cannot Revert")
            refusal = d;
        return refusal != nullptr;
      }));
      // The action waits on the refusal as well, so it has to be answered before the task is
      // awaited.
      refusal->finish(true);
    }
    const Json result = awaitTask(std::move(task));
    // The op stays as sent after a refusal, and the one split ticket is still there.
    EXPECT_EQ(result["op"], c.refused ? "split_revert" : "split_reverted");
    EXPECT_EQ(splits(), c.refused ? 1 : 0);
  }
}

// The payment is taken before the split, so the kept copy holds its old state. The revert has to
// restore the lines from the copy but keep the payment as it is now, or a void or a tip would be
// undone.
TEST_F(SplitActionsTest, RevertKeepsWhatHappenedToAPaymentAfterTheSplit) {
  struct Case {
    const char* name;
    bool payRest;  // the payment went onto a split ticket with the rest to pay
    // Changes the payment record in place after the split, on whichever ticket holds it by then.
    std::function<void(Json& record)> after;
  } cases[] = {
      {"voided after the split", true,
       [](Json& p) {
         p["action"] = "VOID";
         p["void_at"] = "2026-05-04T12:00:00.000";
       }},
      {"tip adjusted after the split", false, [](Json& p) { p["tip"] = "2.00"; }},
      {"untouched", false, [](Json&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orderId = newOrder();
    addLines({line("a"), line("b")});
    addPay(cash("p"));
    dispatch(Json{{"op", "split_add"}, {"count", 1}});
    dispatch(Json{{"op", "to_sub"}, {"detailId", "a"}, {"detailIdx", 0}, {"sub_idx", 0}});
    if (c.payRest) dispatch(Json{{"op", "pay_rest"}});
    // split_add made index 0, so pay_rest puts the rest, with the payment, at index 1. Otherwise
    // the payment is still on the master.
    const int where = c.payRest ? 1 : -1;
    ASSERT_EQ(ticket(where)["data"]["pay"][0]["id"], "p");
    run(orders->editOrder(orderId, [&](Json& t) { c.after(t["data"]["pay"][0]); }, where));
    // Read after the change, so the comparison at the end covers the whole record with its void
    // mark or tip.
    const Json current = ticket(where)["data"]["pay"][0];
    // A payment still in force on a split ticket blocks the revert; the voided one does not.
    answered<ConfirmDialog>(Json{{"op", "split_revert"}}, true);
    ASSERT_EQ(splits(), 0);
    EXPECT_EQ(idsOf(lines()), (std::vector<std::string>{"a", "b"}));
    // Exactly one: the payment must not come back twice, once from the copy and once from its
    // ticket.
    ASSERT_EQ(ticket()["data"]["pay"].size(), 1u);
    EXPECT_EQ(ticket()["data"]["pay"][0], current);
  }
}

TEST_F(SplitActionsTest, RevertWithoutTheOriginalCopyKeepsEveryLine) {
  addLines({line("a"), line("b")});
  dispatch(Json{{"op", "split_add"}, {"count", 1}});
  // It is b that moves, so the master's lines followed by the split's read a, b again.
  dispatch(Json{{"op", "to_sub"}, {"detailId", "b"}, {"detailIdx", 1}, {"sub_idx", 0}});
  // Without the copy there is nothing to restore from, so the lines have to be gathered from the
  // tickets themselves.
  run(orders->editOrder(orderId, [](Json& t) { t.erase("orig"); }, -1));
  answered<ConfirmDialog>(Json{{"op", "split_revert"}}, true);
  EXPECT_EQ(splits(), 0);
  EXPECT_EQ(idsOf(lines()), (std::vector<std::string>{"a", "b"}));
}

// ---- merge ----

TEST_F(SplitActionsTest, MergeCopiesThePickedOrdersLinesAndVoidsIt) {
  const std::string current = orderId;
  addLines({line("a"), line("b")});
  const std::string other = newOrder();
  // addLines works on the current order, so the other order is made current while it is filled.
  orderId = other;
  addLines({line("x", {{"status", "PLACED"}}), line("y"), line("z")});
  orderId = current;

  auto task = start(Json{{"op", "order_merge"}});
  auto* picker = dialog<OrderSelectionDialog>();
  ASSERT_NE(picker, nullptr);
  // Collected from the tiles actually shown, so the check covers what staff can pick.
  std::vector<std::string> offered;
  for (auto* tile : picker->findChildren<RecallOrderTile*>()) offered.push_back(tile->data().order_id);
  EXPECT_EQ(offered, std::vector<std::string>{other}) << "never the current order";
  picker->finish(other);
  awaitTask(std::move(task));

  // Two lines of its own and three copied ones.
  const Json merged = lines();
  ASSERT_EQ(merged.size(), 5u);
  for (int i = 2; i < 5; ++i)
    EXPECT_TRUE(merged[i]["id"].get<std::string>().ends_with("-" + std::to_string(i))) << merged[i]["id"];
  // The copy keeps the line's state: x was placed before the merge and still is.
  EXPECT_EQ(merged[2]["status"], "PLACED");
  const Json picked = orders->snapshot(other, -1).value();
  EXPECT_EQ(picked["status"], "VOID");
  EXPECT_EQ(picked["open"], false);
  EXPECT_EQ(picked["void_reason"], "Merged into order " + current);
  // The picked order is voided but keeps its own lines, since the merge copies them.
  EXPECT_EQ(picked["data"]["details"].size(), 3u);
  EXPECT_EQ(snacks.messages.back(), "Order merged successfully");
}

// The list of orders is drawn when the dialog opens, so a payment may arrive between that and the
// pick. The order has to be checked again after the answer, or a paid order would be voided.
TEST_F(SplitActionsTest, MergeIsRefusedWhenThePickedOrderWasPaidMeanwhile) {
  const std::string current = orderId;
  addLines({line("a")});
  const std::string other = newOrder();
  orderId = other;
  addLines({line("x"), line("y")});
  orderId = current;
  const Json linesBefore = lines();

  auto task = start(Json{{"op", "order_merge"}});
  auto* picker = dialog<OrderSelectionDialog>();
  ASSERT_NE(picker, nullptr);
  // Another station takes the picked order's payment while the grid is open.
  run(orders->editOrder(other, [](Json& o) { o["data"]["pay"].push_back(cash("paid")); }, -1));
  // Taken after the payment, so the later comparison shows that the payment too is still there.
  const Json pickedBefore = orders->snapshot(other, -1).value();
  picker->finish(other);
  awaitTask(std::move(task));

  // The current order must be untouched as well, not just the picked one.
  EXPECT_EQ(lines(), linesBefore);
  const Json picked = orders->snapshot(other, -1).value();
  EXPECT_EQ(picked["open"], true);
  EXPECT_NE(picked.value("status", Json()), "VOID");
  EXPECT_EQ(picked["data"], pickedBefore["data"]);
  EXPECT_EQ(snacks.messages.back(), "No other orders available to merge");
}

TEST_F(SplitActionsTest, MergeOffersOnlyOpenUnpaidOrders) {
  const std::string current = orderId;
  // Makes an order with one line and applies the edit that rules it out. It leaves `orderId` on
  // the new order, so the test sets it back before the merge.
  auto make = [&](std::function<void(Json&)> edit) {
    orderId = newOrder();
    addLines({line("a")});
    run(orders->editOrder(orderId, edit, -1));
    return orderId;
  };
  // One order for each reason to be left out: paid, closed and void. Together they leave nothing
  // to offer, so a message takes the dialog's place.
  make([](Json& o) { o["data"]["pay"].push_back(cash("p")); });
  make([](Json& o) { o["open"] = false; });
  make([](Json& o) { o["status"] = "VOID"; });
  orderId = current;
  const Json result = dispatch(Json{{"op", "order_merge"}});
  EXPECT_EQ(anyDialog(), nullptr);
  EXPECT_EQ(snacks.messages, QStringList{"No other orders available to merge"});
  EXPECT_EQ(result["op"], "order_merge");

  // An order whose lines are all on split tickets has nothing to merge.
  const std::string splitOnly = newOrder();
  orderId = splitOnly;
  awaitTask(orders->addSplits(orderId, 1));
  addLines({line("s")}, 0);
  orderId = current;
  // This order is open and unpaid and so is offered. That its master has no lines is found out
  // after the pick.
  answered<OrderSelectionDialog>(Json{{"op", "order_merge"}}, splitOnly);
  EXPECT_EQ(snacks.messages.back(), "Selected order has no items to merge");
  EXPECT_TRUE(lines().empty());
}

// ---- guests, table, server ----

TEST_F(SplitActionsTest, GuestCountFollowsTheAutomaticGratuity) {
  // A gratuity of 18 applies from 6 guests on.
  store->setData("fees", "auto_grat", 18);
  store->setData("fees", "auto_grat_guest_num", 6);
  addLines({line("a")});
  awaitTask(orders->addSplits(orderId, 2));
  auto fee = [&](int idx) { return ticket(idx)["data"]["order"]["grat"]["data"]["service_fee"]["value"]; };
  // Guests add up to 4, 6 and 5. At 6 the fee becomes "18.00", and at 5 it falls back to "0.00".
  // An empty text means that the step does not check the fee.
  struct Step {
    int adults, kids;
    std::string fee;
  } steps[] = {{3, 1, ""}, {5, 1, "18.00"}, {4, 1, "0.00"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.adults + s.kids);
    answered<_GuestCountDialogContent>(Json{{"op", "guest_count"}}, _GuestCountResult{s.adults, s.kids});
    // The master and both splits have to agree, in the fields at the top as well as in the order
    // data.
    for (int idx : {-1, 0, 1}) {
      const Json t = ticket(idx);
      EXPECT_EQ(t["guest_count"], s.adults + s.kids);
      EXPECT_EQ(t["guest_adults"], s.adults);
      EXPECT_EQ(t["data"]["order"]["guest_kids"], s.kids);
      if (!s.fee.empty()) EXPECT_EQ(fee(idx), s.fee);
    }
  }
  // A rate entered by hand survives a count below the threshold.
  run(orders->editOrder(orderId, [](Json& t) { t["data"]["order"]["grat"]["data"]["service_fee"]["value"] = "0.150"; }, -1));
  // Five guests are below the threshold, the same total that reset the automatic 18.00 above. Only
  // a fee set by the automatic rule may be reset.
  answered<_GuestCountDialogContent>(Json{{"op", "guest_count"}}, _GuestCountResult{5, 0});
  EXPECT_EQ(fee(-1), "0.150");
}

TEST_F(SplitActionsTest, ChangeServerChecksTheClockIn) {
  // With this setting a server has to be clocked in before taking over an order.
  store->setData("workflow", "transferred_server_must_clockin", true);
  answered<ServerSelectionDialog>(Json{{"op", "change_server"}}, std::string("boss"));
  EXPECT_EQ(ticket()["server_id"], "boss") << "an administrator needs no clock-in";
  // All three fields are written even where the user has no names, so no part of the previous
  // server stays behind.
  EXPECT_EQ(ticket()["server"], (Json{{"id", "boss"}, {"first_name", ""}, {"last_name", ""}}));
  answered<ServerSelectionDialog>(Json{{"op", "change_server"}}, std::string("e1"));
  // The refused change leaves the earlier server in place and explains itself with a message.
  EXPECT_EQ(ticket()["server_id"], "boss");
  EXPECT_EQ(snacks.messages.back(), "Selected server is not clocked in");

  store->setData("workflow", "transferred_server_must_clockin", false);
  answered<ServerSelectionDialog>(Json{{"op", "change_server"}}, std::string("e1"));
  EXPECT_EQ(ticket()["server_id"], "e1");

  store->setData("users", "e1", nullptr);
  // The only user left is a group, which is no employee and cannot be offered.
  store->setWholeData("users", Json{{"g1", {{"kind", "GROUP"}}}});
  const std::int64_t before = rev();
  dispatch(Json{{"op", "change_server"}});
  EXPECT_EQ(anyDialog(), nullptr) << "no employees, no dialog";
  EXPECT_EQ(rev(), before);
}

// A plan with two rooms. POS lists the rooms and a room lists its tables; the kinds come in upper
// and lower case. t2 has neither name nor size, so it shows the fallbacks: its id as the name and
// a tenth of the plan as the size.
Json house() {
  return Json::parse(R"({
    "POS": {"subs": ["r1", "r2"]},
    "r1": {"kind": "ROOM", "name": "Main", "x": 0.1, "y": 0.1, "w": 0.3, "h": 0.3, "subs": ["t1", "t2"], "walls": ["w1"]},
    "r2": {"kind": "room", "name": "Patio", "x": 0.5, "y": 0.1, "w": 0.3, "h": 0.3, "subs": []},
    "t1": {"kind": "TABLE", "name": "T1", "x": 0.0, "y": 0.0, "w": 0.3, "h": 0.3},
    "t2": {"kind": "table", "x": 0.5, "y": 0.5},
    "w1": {"name": "wall", "x": 0, "y": 0.9, "w": 1, "h": 0.05}})");
}

TEST_F(SplitActionsTest, ChangeTableWritesTheNamesFromTheHouse) {
  store->setWholeData("house", house());
  awaitTask(orders->addSplits(orderId, 1));
  // The dialog gives back ids only, so the names checked below have to be looked up in the house.
  answered<_TableSelectionDialogContent>(Json{{"op", "change_table"}}, _TableSelectionResult{"t2", "r1"});
  for (int idx : {-1, 0}) {
    EXPECT_EQ(ticket(idx)["table_id"], "t2");
    EXPECT_EQ(ticket(idx)["data"]["order"]["table"], "t2") << "a table without a name is named by its id";
    EXPECT_EQ(ticket(idx)["data"]["order"]["room_name"], "Main");
  }
}

// A party moved from T1 to Patio's Table 12 and handed from Ann to Bo Chen, on an order with
// two split tickets: every ticket, its facts, the kitchen ticket and the receipt name the
// new table and server.
TEST_F(SplitActionsTest, AMovedOrderNamesItsNewTableAndServerOnEveryTicket) {
  // Adds a named table to the second room, so the move changes the room as well as the table.
  Json h = house();
  h["t12"] = {{"kind", "TABLE"}, {"name", "Table 12"}, {"x", 0.1}, {"y", 0.1}};
  h["r2"]["subs"] = Json::array({"t12"});
  store->setWholeData("house", h);
  store->setData("users", "e1", Json{{"kind", "EMPLOYEE"}, {"code", "1111"}, {"first_name", "Ann"}, {"last_name", "Lee"}});
  store->setData("users", "e2", Json{{"kind", "EMPLOYEE"}, {"code", "2222"}, {"first_name", "Bo"}, {"last_name", "Chen"}});
  // The old table and server are set before the split, so the split tickets start out with the old
  // names and each has to be brought up to date.
  answered<_TableSelectionDialogContent>(Json{{"op", "change_table"}}, _TableSelectionResult{"t1", "r1"});
  answered<ServerSelectionDialog>(Json{{"op", "change_server"}}, std::string("e1"));
  addLines({line("cake")});
  awaitTask(orders->addSplits(orderId, 2));

  answered<_TableSelectionDialogContent>(Json{{"op", "change_table"}}, _TableSelectionResult{"t12", "r2"});
  answered<ServerSelectionDialog>(Json{{"op", "change_server"}}, std::string("e2"));
  const Json server{{"id", "e2"}, {"first_name", "Bo"}, {"last_name", "Chen"}};
  // The same names are stored at the top, in the order data and in the facts. All of them are
  // checked, because the receipt and the kitchen ticket would show a stale one.
  for (int idx : {-1, 0, 1}) {
    SCOPED_TRACE(idx);
    const Json t = ticket(idx);
    EXPECT_EQ(t["table_name"], "Table 12");
    EXPECT_EQ(t["room_name"], "Patio");
    EXPECT_EQ(t["facts"]["table_name"], "Table 12");
    EXPECT_EQ(t["facts"]["room_name"], "Patio");
    EXPECT_EQ(t["server"], server);
    EXPECT_EQ(t["data"]["order"]["server"], server);
    EXPECT_EQ(t["server_first_name"], "Bo");
    EXPECT_EQ(t["data"]["order"]["server_last_name"], "Chen");
    EXPECT_EQ(t["facts"]["server_name"], "Bo Chen");
    // The plus sign turns the lambda into a plain function pointer.
    EXPECT_EQ(receipt_rules::serverName(t, t["data"]["order"], +[](const QString& v) { return v; }), "Bo Chen");
  }
  KitchenPrinter kitchen;
  const QString text = kitchen.defaultText(ticket(), Json{{"print_store", false}});
  // "Table 12" does not contain "T1", as the case differs, so the next check really looks for the
  // old table's name.
  EXPECT_TRUE(text.contains(QStringLiteral("Table 12"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("T1"))) << text.toStdString();
}

TEST_F(SplitActionsTest, TableDialogOpensOnTheOrdersRoom) {
  // A fixed time is handed to the dialog, so the ages shown do not depend on when the test runs.
  const QDateTime now(QDate(2026, 5, 4), QTime(12, 0));
  std::vector<Json> open;
  auto order = [&](const char* id, const char* table, QDateTime created, Json extra = Json::object()) {
    Json o{{"uuid", id}, {"open", true}, {"table_id", table}, {"created_at", created.toString(Qt::ISODate).toStdString()}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    open.push_back(o);
  };
  // Thirty hours is one full day, shown as "1d". The server's name comes from the order here and
  // from its facts in the next one.
  order("o1", "t1", now.addSecs(-30 * 3600), {{"server_first_name", "Ann"}});
  order("o2", "t1", now.addSecs(-3600), {{"facts", {{"server_name", "Bo"}}}});
  order("o1", "t1", now);  // the same order twice counts once
  order("o3", "t1", now, {{"open", "true"}});

  _TableSelectionDialogContent inRoom(window.get(), house(), open, "t1", "r1", themeData(AppTheme::modern), now);
  inRoom.show();
  EXPECT_EQ(inRoom.title(), "Select Table");
  EXPECT_TRUE(inRoom.chipRow()->isVisibleTo(&inRoom)) << "two rooms show the chips";
  auto blocks = inRoom.drawingArea()->findChildren<_TableDialogButton*>();
  ASSERT_EQ(blocks.size(), 2);
  _TableDialogButton* t1 = inRoom.drawingArea()->findChild<_TableDialogButton*>("t1");
  ASSERT_NE(t1, nullptr);
  // o1 and o2 only: the second o1 is the same order, and o3 has the text "true" where a boolean is
  // needed.
  EXPECT_EQ(t1->count(), 2);
  EXPECT_EQ(t1->infoLine(), "Ann · 1d");
  _TableDialogButton* t2 = inRoom.drawingArea()->findChild<_TableDialogButton*>("t2");
  EXPECT_EQ(t2->label(), "t2");
  const QSize area = inRoom.drawingArea()->size();
  EXPECT_NEAR(t2->width(), std::min(area.width(), area.height()) / 10.0, 1)
      << "a tenth of the plan's square without w";
  EXPECT_EQ(t2->width(), t2->height()) << "as drawn in the editor: square";
  // The release of a touch begun before the plan showed picks nothing; a tap on the tile does.
  int taps = 0;
  QObject::connect(t1, &_TableDialogButton::tapped, [&taps] { ++taps; });
  const QPointF centre = QRectF(t1->rect()).center();
  QMouseEvent release(QEvent::MouseButtonRelease, centre, t1->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(t1, &release);
  EXPECT_EQ(taps, 0);
  QTest::mouseClick(t1, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  EXPECT_EQ(taps, 1);
  // At exactly the limit the line is already gone; it needs a height above it.
  t1->resize(t1->width(), _TableDialogButton::kInfoLineAbove);
  EXPECT_EQ(t1->infoLine(), "") << "no info line at 50 px";

  // With no table and no room given, the dialog starts one level up, and its two blocks are the
  // rooms.
  _TableSelectionDialogContent rooms(window.get(), house(), open, "", "", themeData(AppTheme::modern), now);
  EXPECT_EQ(rooms.title(), "Select Room");
  EXPECT_EQ(rooms.drawingArea()->findChildren<_TableDialogButton*>().size(), 2);
  rooms.selectRoom("r2");
  EXPECT_EQ(rooms.drawingArea()->findChild<QLabel*>()->text(), "No tables in this room");

  Json oneRoom = house();
  // With a single room there is nothing to switch between, so the chips are hidden.
  oneRoom["POS"]["subs"] = Json::array({"r1"});
  _TableSelectionDialogContent single(window.get(), oneRoom, {}, "", "r1", themeData(AppTheme::modern), now);
  EXPECT_FALSE(single.chipRow()->isVisibleTo(&single));
}

// ---- the count dialogs ----

TEST(SplitCountDialogs, PadArithmetic) {
  // A digit is appended on the right: 1 and then 3 gives 13. A 9 after 99 would give 999 and is
  // held at 99. Backspace drops the last digit: 13 becomes 1 and 7 becomes 0.
  struct Case {
    const char* name;
    int value;
    const char* key;  // "<" backspace
    int max, expected;
  } cases[] = {
      {"first digit", 0, "1", 99, 1},       {"second digit", 1, "3", 99, 13}, {"leading zero", 0, "0", 99, 0},
      {"clamped to 99", 99, "9", 99, 99},   {"clamped to 999", 999, "5", 999, 999},
      {"backspace two digits", 13, "<", 99, 1}, {"backspace one digit", 7, "<", 99, 0},
  };
  for (const Case& c : cases) {
    // Backspace takes no maximum, since it can only make the number smaller.
    const int got = QString(c.key) == "<" ? padBackspace(c.value) : padDigit(c.value, c.key, c.max);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The taps 1 and 3 build up 13. The button stays off at 1, because one part is no split, matching
// the handlers, which ignore anything below 2.
TEST_F(SplitActionsTest, ItemSplitDialogEnablesFromTwo) {
  _ItemSplitDialogContent d(window.get());
  d.show();
  EXPECT_EQ(d.heading()->text(), "Enter number of splits");
  EXPECT_FALSE(d.splitButton()->isEnabled());
  ASSERT_TRUE(testing::tap(d.card(), "1"));
  EXPECT_EQ(d.heading()->text(), "Split into 1 parts");
  EXPECT_FALSE(d.splitButton()->isEnabled());
  ASSERT_TRUE(testing::tap(d.card(), "3"));
  EXPECT_EQ(d.splitButton()->text(), "Split into 13");
  EXPECT_TRUE(d.splitButton()->isEnabled());
  d.splitButton()->click();
  ASSERT_TRUE(d.outcome()->done());
  // The dialog reports the number as an int, the type the tests also pass when they answer it
  // themselves.
  EXPECT_EQ(std::any_cast<int>(d.outcome()->value()), 13);
}

TEST_F(SplitActionsTest, GuestDialogSavesFromOneGuest) {
  _GuestCountDialogContent d(window.get(), 2, 0);
  EXPECT_EQ(d.saveButton()->text(), "Save (Total: 2)");
  EXPECT_TRUE(d.saveButton()->isEnabled());
  // The other half is already 0, so the total is 0 and saving is turned off.
  d._setAdults(0);
  EXPECT_FALSE(d.saveButton()->isEnabled());
  // 1200 is held at 999. The limit applies to this half alone, and 0 + 999 gives the total on the
  // button.
  d._setKids(1200);
  EXPECT_EQ(d.kids(), 999);
  EXPECT_EQ(d.adults(), 0) << "the halves are independent";
  EXPECT_EQ(d.saveButton()->text(), "Save (Total: 999)");
}

}  // namespace
}  // namespace kestrio
