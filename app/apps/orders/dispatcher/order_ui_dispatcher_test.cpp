/*
 * Feeds JSON order events to the dispatcher and checks what comes back, along with the order's
 * revision, lines, selection and messages. Where an event opens a dialog, a test first starts the
 * task, then finds the dialog and presses its keys or closes it, and only then awaits the task,
 * since the handler stays suspended while the dialog is open. The tests share the fixture's store,
 * window, message list and current order, so loops make a new order or clear the messages where an
 * earlier pass would show through. Setting workflow/no_auth to false brings the PIN pad into play.
 */
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/discount_sheet.h"
#include "app/apps/orders/dispatcher/item_editor.h"
#include "app/apps/orders/dispatcher/price_dialog.h"
#include "app/apps/orders/dispatcher/tax_free_dialog.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/pinpad_dialog.h"

#include "app/apps/orders/dispatcher/test/order_ui_dispatcher_fixture.h"

namespace kestrio {
namespace {

using namespace dispatcher_fixture;

// ---- the operation table and the permission step ----

TEST_F(OrderUiDispatcherTest, EachOperationReachesItsHandler) {
  // refused: {"ok": false} without a change, after a dismissed dialog when it is dialogRefused.
  enum class Expect { changes, dialog, nothing, refused, dialogRefused };
  // One row sends a single event, made of the keys plus the op, and names the outcome that the
  // switch in the loop below checks.
  struct Case {
    const char* op;
    Json keys;
    Expect expect;
  };
  const Json none = Json::object();
  // The outcomes hold for the order the loop builds: "a" with count 2 and modifier "a1", then "b"
  // selected, then "c". So "move_up" has a row above to go to, "move_down" has one below, and "-"
  // takes "b" off. Changing that order can change what a row should expect.
  const Case cases[] = {
      {"tap_detail", {{"detailId", "c"}}, Expect::changes},  // "b" is selected already: no write
      {"move_up", none, Expect::changes},
      {"move_down", none, Expect::changes},
      {"receipt", none, Expect::changes},  // the daily number
      {"receipt_slave", {{"sub_idx", 0}}, Expect::changes},
      {"send", none, Expect::changes},
      {"save", none, Expect::nothing},
      {"payment_complete", none, Expect::nothing},
      {"+", none, Expect::changes},
      {"-", none, Expect::changes},
      {"set_qty", {{"qty", 4}}, Expect::changes},
      {"item_note", none, Expect::dialog},
      {"note", none, Expect::dialog},
      {"item_sep", none, Expect::changes},
      {"open_food", none, Expect::dialog},
      {"open_bar", none, Expect::dialog},
      {"order_merge", none, Expect::dialog},
      {"change_price", none, Expect::dialog},
      {"item_edit", none, Expect::dialog},
      {"item_disc", none, Expect::dialog},
      {"disc", none, Expect::dialog},
      {"grat", none, Expect::dialog},
      {"togo", none, Expect::changes},
      {"split_add", none, Expect::changes},
      {"to_sub", none, Expect::nothing},
      {"to_master", none, Expect::nothing},
      {"all_to_master", {{"sub_idx", -1}}, Expect::nothing},
      {"split_combine", none, Expect::dialog},
      {"split_revert", none, Expect::dialog},
      {"pay_rest", none, Expect::changes},
      {"select_item", {{"item_id", "i1"}, {"cat_id", "c1"}}, Expect::changes},
      {"void_order", none, Expect::dialogRefused},
      {"order_void", none, Expect::dialogRefused},
      {"order_close", none, Expect::changes},
      {"split_void", {{"sub_idx", 0}}, Expect::refused},  // no split ticket 0
      {"split_reopen", {{"sub_idx", "0"}}, Expect::nothing},  // no split ticket 0
      {"hold", none, Expect::dialog},
      {"order_release", none, Expect::changes},
      {"merge_order", none, Expect::nothing},
      {"tax_free", none, Expect::dialog},
      {"on_tab", none, Expect::nothing},
      {"change_server", none, Expect::dialog},
      {"change_table", none, Expect::dialog},
      {"guest_count", none, Expect::dialog},
      {"item_split", none, Expect::dialog},
      {"even_split", none, Expect::dialog},
      {"gift_card", none, Expect::dialog},
      {"giftcard", none, Expect::dialog},
      {"coupon", none, Expect::dialog},
      {"item_void", none, Expect::changes},
  };
  // An operation added to the dispatcher without a row here stops the test before the loop runs.
  ASSERT_EQ(std::size(cases), orderUiOps().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // Each row gets its own order, because rows such as "order_close" or "-" leave an order that
    // the next row could not start from.
    orderId = newOrder();
    addLines({line("a", {{"count", "2"}, {"subs", Json::array({mod("a1")})}}), line("b"), line("c")});
    select("b");
    snacks.messages.clear();
    // The event is kept whole, since the outcomes without a change compare the result with it key
    // by key.
    Json event = c.keys;
    event["op"] = c.op;
    // Read after the lines and the selection are in place, so that the writes of the setup do not
    // count as the operation's change.
    const std::int64_t before = rev();
    // Started but not awaited: a handler with a dialog finishes only after that dialog closes, and
    // awaiting it here would block.
    auto task = start(event);
    OrderDialogFrame* opened = anyDialog();
    // Checks both directions: a missing dialog fails, and so does one that opens for a row
    // expecting none.
    EXPECT_EQ(opened != nullptr, c.expect == Expect::dialog || c.expect == Expect::dialogRefused);
    // Closes the dialog with nothing entered, which is how a user backs out.
    if (opened) opened->finish();
    const Json result = awaitTask(std::move(task));
    switch (c.expect) {
      case Expect::changes:
        // Polled, so a revision that rises a little after the task has returned still counts.
        EXPECT_TRUE(waitUntil([&] { return rev() > before; }));
        // Only the op is compared, since a handler may add keys to its event, as "select_item"
        // does with detailId.
        EXPECT_EQ(result["op"], c.op);
        break;
      case Expect::dialog:
      case Expect::nothing:
        EXPECT_EQ(rev(), before) << "a dismissed dialog changes nothing";
        EXPECT_EQ(result, event);
        break;
      case Expect::refused:
      case Expect::dialogRefused:
        // A refusal replaces the event: the result holds no op, just the false flag.
        EXPECT_EQ(result, (Json{{"ok", false}}));
        EXPECT_EQ(rev(), before);
        break;
    }
  }
}

// An absent op and an unknown op both pass through untouched, while an op of the wrong JSON type
// throws when the task is awaited.
TEST_F(OrderUiDispatcherTest, EventsWithoutAnOpComeBackUnchangedAndAnOpThatIsNoTextFails) {
  const Json plain{{"order_id", orderId}, {"amount", 3.5}};
  EXPECT_EQ(dispatch(plain), plain);
  EXPECT_EQ(dispatch(Json{{"op", "menu_back"}}), (Json{{"op", "menu_back"}})) << "the pages' own operations";
  // The exception surfaces inside a coroutine, so this wrapper awaits the task and turns the
  // failure into text. The task comes in as a parameter and therefore lives in the coroutine's own
  // frame; nothing is captured that could end with the temporary lambda.
  const std::string failure = awaitTask([](QCoro::Task<Json> t) -> QCoro::Task<std::string> {
    try {
      co_await std::move(t);
    } catch (const std::invalid_argument& e) {
      // Copies the message out before the exception object goes away.
      co_return std::string(e.what());
    }
    // An empty text means nothing was thrown, and the comparison below then fails.
    co_return std::string();
  }(start(Json{{"op", 7}})));
  EXPECT_EQ(failure, "order event op is not text: 7");
  EXPECT_TRUE(snacks.messages.isEmpty());
}

// The three operations that take sub_idx share one rule: a whole number from 0 up, given as a
// number or as text. Anything else returns the event as it came, with no message.
TEST_F(OrderUiDispatcherTest, ASplitTicketIsNamedOnlyByAWholeIndex) {
  // nullopt leaves the key out and Json(nullptr) sends an explicit null; the two are separate
  // inputs. A lax conversion could turn "x" or null into 0 and hit the first split, which the
  // checks below rule out.
  const std::optional<Json> indexes[] = {std::nullopt, Json(nullptr), Json("x"), Json(-1), Json("-2"), Json(-1.5)};
  for (const auto& idx : indexes) {
    SCOPED_TRACE(idx ? idx->dump() : "absent");
    for (const char* op : {"receipt_slave", "split_void", "split_reopen"}) {
      Json event{{"op", op}};
      if (idx) event["sub_idx"] = *idx;
      snacks.messages.clear();
      EXPECT_EQ(dispatch(event), event) << "nothing happens, not even on split 0";
      EXPECT_TRUE(snacks.messages.isEmpty());
    }
  }
  // A well-formed index gets past that rule and fails later, at the lookup, so here there is a
  // refusal and a message instead of an echoed event.
  EXPECT_EQ(dispatch(Json{{"op", "split_void"}, {"sub_idx", "2"}})["ok"], false) << "\"2\" names split 2";
  EXPECT_EQ(snacks.messages, QStringList{"Order not found"}) << "the order has no split 2";
}

TEST_F(OrderUiDispatcherTest, ProtectedOperationsAskThePinPad) {
  // With the key present and false, protected operations ask for a PIN unless the signed-in
  // employee already has the right.
  store->setData("workflow", "no_auth", false);
  addLines({line("a")});
  select("a");
  // "+" has no marked registry entry (its button is keyed "plus"): no pad.
  EXPECT_EQ(dispatch(Json{{"op", "+"}}), (Json{{"op", "+"}}));
  // The count rose from "1" to "2", so "+" really ran and was not merely echoed.
  EXPECT_EQ(lineById("a")["count"], "2");
  // "disc" asks: e3 is in no group with the right, the pad says so (not a wrong PIN),
  // Escape closes it.
  auto task = start(Json{{"op", "disc"}});
  auto* pad = dialog<PinPadSheet>();
  ASSERT_TRUE(pad);
  // The fourth digit is enough to submit the PIN; no confirming key follows.
  for (const char* k : {"3", "3", "3", "3"}) pad->pressKey(k);
  // The verdict arrives after the key press, so it is polled. A known PIN without the right gives
  // this text, while wrongPin() stays false.
  ASSERT_TRUE(waitUntil([&] { return pad->refusal() == "Not authorized"; }));
  EXPECT_FALSE(pad->wrongPin());
  QTest::keyClick(pad, Qt::Key_Escape);
  // Leaving the pad ends the task with a status as well as the false flag, unlike the bare refusal
  // of a void.
  EXPECT_EQ(awaitTask(std::move(task)), (Json{{"status", "auth error"}, {"ok", false}}));
  EXPECT_EQ(snacks.messages, QStringList{"Not authorized"});
  // e1's group lists "disc": its PIN opens the sheet.
  task = start(Json{{"op", "disc"}});
  pad = dialog<PinPadSheet>();
  ASSERT_TRUE(pad);
  for (const char* k : {"1", "1", "1", "1"}) pad->pressKey(k);
  // The same task carries on from the pad to the sheet, so it is still pending here and must not
  // be awaited yet.
  auto* sheet = dialog<discount_sheet::DiscountSheet>();
  ASSERT_TRUE(sheet);
  sheet->finish();
  EXPECT_EQ(awaitTask(std::move(task)), (Json{{"op", "disc"}}));
  // A signed-in server with the right passes without the pad.
  signIn("e1");
  task = start(Json{{"op", "disc"}});
  ASSERT_TRUE(dialog<discount_sheet::DiscountSheet>());
  // Checked once the sheet is open, when the permission step is already over, so a pad that was
  // merely slow to appear cannot slip by.
  EXPECT_EQ(window->findChild<PinPadSheet*>(), nullptr);
  QStringList texts;
  for (auto* l : dialog<discount_sheet::DiscountSheet>()->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Item Discount")) << "the sheet's default title: " << texts.join("|").toStdString();
  dialog<discount_sheet::DiscountSheet>()->finish();
  awaitTask(std::move(task));
}

// The pay view is opened by a PIN: the event names that employee, whom the view records
// as its tenders' cashier.
TEST_F(OrderUiDispatcherTest, APayOpenedByAPinNamesItsEmployee) {
  store->setData("workflow", "no_auth", false);
  addLines({line("a")});
  for (const char* op : {"pay", "split_pay"}) {
    SCOPED_TRACE(op);
    auto task = start(Json{{"op", op}});
    auto* pad = dialog<PinPadSheet>();
    ASSERT_TRUE(pad);
    // This PIN belongs to "boss", the name expected in authorized_by.
    for (const char* k : {"9", "9", "9", "9"}) pad->pressKey(k);
    // The whole result is compared: the event comes back with its op and gains exactly one key.
    EXPECT_EQ(awaitTask(std::move(task)), (Json{{"op", op}, {"authorized_by", "boss"}}));
  }
  // Another operation's PIN leaves its event as it was (ProtectedOperationsAskThePinPad).
}

TEST_F(OrderUiDispatcherTest, ARefusalAfterTheScreenWentAwayShowsNothing) {
  store->setData("workflow", "no_auth", false);
  auto task = start(Json{{"op", "item_edit"}});
  ASSERT_TRUE(dialog<PinPadSheet>());
  // Destroying the window takes the pad with it while the task is suspended on it. The task must
  // still resume and end as a refusal, otherwise the await below would not finish.
  window.reset();  // the page closes with the pad open
  EXPECT_EQ(awaitTask(std::move(task)), (Json{{"status", "auth error"}, {"ok", false}}));
  // The same refusal with the window still present shows "Not authorized"; here there is no screen
  // to show it on.
  EXPECT_TRUE(snacks.messages.isEmpty());
}

TEST_F(OrderUiDispatcherTest, AMissingNoAuthRefusesEveryOperation) {
  // Replaces the whole section, so no_auth is absent instead of false. False means ask for a PIN;
  // absent means refuse outright.
  store->setWholeData("workflow", Json::object());
  addLines({line("a")});
  select("a");
  for (const char* op : {"+", "disc", "tax_free", "change_table"}) {
    SCOPED_TRACE(op);
    snacks.messages.clear();
    // "+" is refused too, although it passes without a pad when no_auth is false.
    EXPECT_EQ(dispatch(Json{{"op", op}}), (Json{{"status", "auth error"}, {"ok", false}}));
    EXPECT_EQ(snacks.messages, QStringList{"Not authorized"});
    EXPECT_EQ(window->findChild<PinPadSheet*>(), nullptr) << "no pad opens";
  }
  // Shows that the refusal came before the handler: the "+" in the loop did not raise the count.
  EXPECT_EQ(lineById("a")["count"], "1");
}

TEST_F(OrderUiDispatcherTest, TheGiftCardGuard) {
  // The kind is in lower case here and in upper case in QuantityChanges; the dispatcher must treat
  // both as a gift card.
  const Json card = line("gc", {{"kind", "giftcard"}, {"unit_price", 25}, {"price", 25}, {"gc_amount", 25}, {"count", 1}});
  for (const char* op : {"+", "item_note", "change_price", "item_edit", "item_disc", "togo", "set_qty"}) {
    SCOPED_TRACE(op);
    orderId = newOrder();
    addLines({card});
    select("gc");
    const std::int64_t before = rev();
    // Each operation is sent with a qty so that one event shape also serves "set_qty", whose 3
    // differs from the card's count of 1 and would otherwise be written.
    Json event{{"op", op}, {"qty", 3}};
    EXPECT_EQ(dispatch(event), event);
    EXPECT_EQ(anyDialog(), nullptr);
    EXPECT_EQ(rev(), before) << "a card's count follows its one load amount";
  }
  // "-" takes the card off.
  dispatch(Json{{"op", "-"}});
  // This is the order of the loop's last pass, whose card is still there and selected. With a
  // count of 1, "-" removes the line; a card with a count of 2 is left alone, as QuantityChanges
  // shows.
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(selection().first, std::nullopt);
}

// ---- selection ----

TEST_F(OrderUiDispatcherTest, SelectionMovesThroughLinesAndModifierLines) {
  // Four rows in display order: a, a1, a2, b. Moving up or down walks these rows, not just the
  // lines.
  addLines({line("a", {{"subs", Json::array({mod("a1"), mod("a2")})}}), line("b")});
  struct Case {
    const char* name;
    // A selection is a pair of line id and modifier id; an empty second half means the line itself
    // is selected.
    Sel from;
    Json event;
    Sel to;
  };
  // The rows share one order, since these events move just the selection and each pass sets its
  // own starting point.
  const Case cases[] = {
      {"tap on the selected modifier selects its line", {"a", "a1"},
       {{"op", "tap_detail"}, {"detailId", "a"}, {"modId", "a1"}}, {"a", std::nullopt}},
      {"tap on another modifier selects it", {"a", std::nullopt},
       {{"op", "tap_detail"}, {"detailId", "a"}, {"modId", "a2"}}, {"a", "a2"}},
      {"tap without detailId does nothing", {"b", std::nullopt}, {{"op", "tap_detail"}}, {"b", std::nullopt}},
      {"move_down enters the first modifier line", {"a", std::nullopt}, {{"op", "move_down"}}, {"a", "a1"}},
      {"move_down leaves the last modifier line", {"a", "a2"}, {{"op", "move_down"}}, {"b", std::nullopt}},
      {"move_up from a line to the last modifier above", {"b", std::nullopt}, {{"op", "move_up"}}, {"a", "a2"}},
      {"move_up from the first modifier to its line", {"a", "a1"}, {{"op", "move_up"}}, {"a", std::nullopt}},
      {"move_down at the end does nothing", {"b", std::nullopt}, {{"op", "move_down"}}, {"b", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line id is dereferenced without a check, so each row's starting point has to name a
    // line.
    select(*c.from.first, c.from.second);
    dispatch(c.event);
    EXPECT_TRUE(waitUntil([&] { return selection() == c.to; }));
  }
}

// ---- items and quantities ----

TEST_F(OrderUiDispatcherTest, SelectItemInsertsSelectsAndNumbersTheOrder) {
  // With this setting the first item added also fetches the order's daily number.
  store->setData("workflow", "create_order_on_change", true);
  // The item is named by itemId here and by item_id further down; both spellings are accepted.
  Json result = dispatch(Json{{"op", "select_item"}, {"itemId", "i1"}, {"cat_id", "c1"}, {"qty", 3}});
  // The handler hands the new line's id back in its result, which is how the caller finds the line
  // it has just added.
  const std::string id = result["detailId"];
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(lineById(id)["count"], "3");
  EXPECT_EQ(lineById(id)["name"], "Burger");
  EXPECT_TRUE(result.contains("prompt_price"));
  EXPECT_EQ(selection(), (Sel{id, std::nullopt}));
  EXPECT_EQ(ticket()["daily_seq"], 1);
  dispatch(Json{{"op", "select_item"}, {"item_id", "i1"}});
  EXPECT_EQ(ticket()["daily_seq"], 1) << "later items keep the number";
  EXPECT_EQ(lines().size(), 2u);
  // An empty id counts as no item: the event is echoed and no line is added.
  EXPECT_EQ(dispatch(Json{{"op", "select_item"}, {"item_id", ""}}), (Json{{"op", "select_item"}, {"item_id", ""}}));
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(OrderUiDispatcherTest, AnItemAddedWithoutTheBackendKeepsItsPromptsAndIsNumberedLater) {
  store->setData("workflow", "create_order_on_change", true);
  // Adding the line needs no backend; fetching the daily number does. So the item must go in and
  // only the number stay out.
  backend.unreachable = true;
  Json result = dispatch(Json{{"op", "select_item"}, {"item_id", "i1"}, {"cat_id", "c1"}});
  const std::string id = result.value("detailId", std::string());
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(result.contains("prompt_price")) << "the page's prompts still follow";
  EXPECT_EQ(selection(), (Sel{id, std::nullopt}));
  // -1 marks an order that has no number yet.
  EXPECT_EQ(ticket()["daily_seq"], -1) << "no number yet";
  backend.unreachable = false;
  dispatch(Json{{"op", "select_item"}, {"item_id", "i1"}, {"cat_id", "c1"}});
  // The number is 1, so the failed attempt did not use one up.
  EXPECT_EQ(ticket()["daily_seq"], 1) << "the next item brings the number";
}

TEST_F(OrderUiDispatcherTest, QuantityChanges) {
  struct Case {
    const char* name;
    std::vector<Json> lines;
    // Must name a line, because the loop dereferences its first half; the selection expected
    // afterwards may be empty, as when the only line is removed.
    Sel selected;
    std::vector<Json> events;
    std::vector<std::string> counts;  // "<id>:<count>:<status>" of every line after
    Sel after;
  };
  const Json minus{{"op", "-"}};
  // A pending line with a count of 1 disappears on "-", whereas a line already sent stays in the
  // list and turns to TO_VOID. In the first row, removing "b" leaves "a" and its modifier "a1",
  // and the selection lands on "a1" because that is now the bottom row.
  const Case cases[] = {
      {"- on the last pending line selects the new bottom row",
       {line("a", {{"subs", Json::array({mod("a1")})}}), line("b")}, {"b", std::nullopt}, {minus},
       {"a:1:PENDING"}, {"a", "a1"}},
      {"- on a middle line selects the line that took its place",
       {line("a"), line("b"), line("c")}, {"b", std::nullopt}, {minus}, {"a:1:PENDING", "c:1:PENDING"},
       {"c", std::nullopt}},
      {"- on the only line leaves no selection", {line("a")}, {"a", std::nullopt}, {minus}, {}, {std::nullopt, std::nullopt}},
      {"- on a sent line of 1 marks it, a second - does nothing", {line("a", {{"status", "PLACED"}})},
       {"a", std::nullopt}, {minus, minus}, {"a:1:TO_VOID"}, {"a", std::nullopt}},
      {"+ on a separator does nothing", {line("s", {{"kind", "SEPARATOR"}})}, {"s", std::nullopt}, {{{"op", "+"}}},
       {"s:1:PENDING"}, {"s", std::nullopt}},
      {"set_qty to its own count, 0 or below does nothing", {line("a", {{"count", "2"}})}, {"a", std::nullopt},
       {{{"op", "set_qty"}, {"qty", 2}}, {{"op", "set_qty"}, {"qty", 0}}, {{"op", "set_qty"}, {"qty", -3}}},
       {"a:2:PENDING"}, {"a", std::nullopt}},
      {"set_qty sets the line's count", {line("a", {{"count", "2"}})}, {"a", std::nullopt},
       {{{"op", "set_qty"}, {"qty", "5"}}}, {"a:5:PENDING"}, {"a", std::nullopt}},
      {"- on the only modifier line selects its line", {line("a", {{"subs", Json::array({mod("a1")})}})},
       {"a", "a1"}, {minus}, {"a:1:PENDING"}, {"a", std::nullopt}},
      {"- on a gift card of 2 does nothing", {line("gc", {{"kind", "GIFTCARD"}, {"count", 2}})},
       {"gc", std::nullopt}, {minus}, {"gc:2:PENDING"}, {"gc", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orderId = newOrder();
    addLines(c.lines);
    select(*c.selected.first, c.selected.second);
    // The events run in sequence on the same order, so a row can show what a repeated one does.
    for (const Json& e : c.events) dispatch(e);
    std::vector<std::string> counts;
    // Each line is flattened to one text so that a mismatch prints readably. The count goes
    // through lineCount because it may be stored as text or as a number, and a line without a
    // status counts as PENDING.
    for (const Json& l : lines())
      counts.push_back(l["id"].get<std::string>() + ":" + std::to_string(lineCount(l)) + ":" +
                       l.value("status", std::string("PENDING")));
    EXPECT_EQ(counts, c.counts);
    EXPECT_TRUE(waitUntil([&] { return selection() == c.after; }));
  }
}

// ---- notes, separators and open items ----

TEST_F(OrderUiDispatcherTest, NotesAndOpenItemsTakeTheEditorsValues) {
  addLines({line("a", {{"subs", Json::array({mod("a1")})}}), line("b")});
  select("a", "a1");
  // Opens the editor for an operation, fills in three fields and confirms. The name goes in
  // character by character through the editor's own input, landing in the field that is active on
  // opening; the other two are set directly.
  auto type = [&](const char* op, const QString& name, const QString& qty, const QString& tax) {
    auto task = start(Json{{"op", op}});
    auto* editor = dialog<ItemEditorDialog>();
    if (!editor) return;
    for (QChar ch : name) editor->_insert_text(QString(ch));
    static_cast<QLineEdit*>(editor->fieldWidget(ItemEditorField::qty))->setText(qty);
    static_cast<QLineEdit*>(editor->fieldWidget(ItemEditorField::tax))->setText(tax);
    editor->_on_ok();
    awaitTask(std::move(task));
  };
  type("item_note", "no salt", "2.5", "8.875");
  // With a modifier selected, the item note still goes to the end of the line's modifiers. It
  // keeps the quantity as typed, and the tax becomes a fraction: 8.875 % is stored as 0.08875.
  const Json note = lineById("a")["subs"].back();
  EXPECT_EQ(note["kind"], "NOTE");
  EXPECT_EQ(note["name"], "no salt");
  EXPECT_EQ(note["count"], "2.5");
  EXPECT_DOUBLE_EQ(note["tax"].get<double>(), 0.08875);
  EXPECT_EQ(lineById("a")["subs"].size(), 2u) << "after the last modifier line";

  type("note", "allergy", "2.5", "8.875");
  // An order note is a line of its own, placed right after the selected line "a" and so ahead of
  // "b". From the same entries it stores rounded text: 2.5 becomes "3", and 0.08875 becomes
  // "0.09".
  const Json orderNote = lines()[1];
  EXPECT_EQ(orderNote["kind"], "NOTE");
  EXPECT_EQ(orderNote["count"], "3");
  EXPECT_EQ(orderNote["tax"], "0.09");
  EXPECT_EQ(orderNote["kitchen"], Json::array({"k1"}));
  EXPECT_EQ(orderNote["kds"], Json::array({"d1"}));
  EXPECT_TRUE(waitUntil([&] { return selection().first == orderNote["id"].get<std::string>(); }));

  type("open_bar", "house red", "1", "8.875");
  // The note just added was selected, so the bar item follows it at index 2 and "b" moves down to
  // 3.
  const Json bar = lines()[2];
  EXPECT_EQ(bar["kind"], "OPENBAR");
  // An open bar item goes to the "bar" kitchen, while the note above got "k1".
  EXPECT_EQ(bar["kitchen"], Json::array({"bar"}));
  // Unlike the order note, an open item keeps the tax unrounded and as a number.
  EXPECT_DOUBLE_EQ(bar["tax"].get<double>(), 0.08875);
  EXPECT_EQ(bar["count"], 1.0);

  // A blank name adds nothing.
  const std::size_t count = lines().size();
  auto task = start(Json{{"op", "open_food"}});
  ASSERT_TRUE(dialog<ItemEditorDialog>());
  dialog<ItemEditorDialog>()->_on_ok();
  awaitTask(std::move(task));
  EXPECT_EQ(lines().size(), count);
}

TEST_F(OrderUiDispatcherTest, ItemNotesAndToGoLeaveLinesTheyDoNotApplyTo) {
  // One line for each case that is turned away, and a plain pending line "a" that accepts the
  // change.
  addLines({line("sep", {{"kind", "SEPARATOR"}}), line("note", {{"kind", "NOTE"}}),
            line("void", {{"status", "TO_VOID"}}), line("sent", {{"status", "PLACED"}}), line("a")});
  for (const char* id : {"sep", "note", "void"}) {
    SCOPED_TRACE(id);
    select(id);
    dispatch(Json{{"op", "item_note"}});
    // These kinds and states are turned away before an editor opens, so awaiting the event
    // directly does not block.
    EXPECT_EQ(anyDialog(), nullptr);
  }
  select("sent");
  dispatch(Json{{"op", "togo"}});
  // The key is absent, not false: nothing was written to the sent line.
  EXPECT_FALSE(lineById("sent").contains("togo"));
  select("a");
  dispatch(Json{{"op", "togo"}});
  EXPECT_EQ(lineById("a")["togo"], true);
  dispatch(Json{{"op", "togo"}});
  // The second press stores false and leaves the key in place.
  EXPECT_EQ(lineById("a")["togo"], false);
}

TEST_F(OrderUiDispatcherTest, SeparatorsGoAfterTheSelectedLine) {
  addLines({line("a"), line("b")});
  // Adding lines does not select one, so at this point there is no line to put the separator
  // after.
  dispatch(Json{{"op", "item_sep"}});
  EXPECT_EQ(lines().size(), 2u) << "nothing selected: nothing happens";
  select("b");
  dispatch(Json{{"op", "item_sep"}});
  ASSERT_EQ(lines().size(), 3u);
  EXPECT_EQ(lines()[2]["kind"], "SEPARATOR");
  // The separator becomes the selected line, so a following insertion goes below it.
  EXPECT_TRUE(waitUntil([&] { return selection().first == lines()[2]["id"].get<std::string>(); }));
}

// ---- item edit and price ----

TEST_F(OrderUiDispatcherTest, ItemEditLeavesSentLinesWhileThePriceChanges) {
  addLines({line("sent", {{"status", "PLACED"}}), line("open", {{"kind", "OPENFOOD"}, {"subs", Json::array({mod("m1")})}})});
  select("sent");
  dispatch(Json{{"op", "item_edit"}});
  EXPECT_EQ(anyDialog(), nullptr);
  struct Price {
    QString typed;
    Json stored;
  };
  // The entries run one after another on the same line, so each stored value is also the next
  // start. Text that is no number, or empty, keeps "5.00"; " 7.5 " is trimmed and stored as the
  // number 7.5. "NaN" needs its own row because number parsers commonly accept it, and it must
  // leave 7.5 in place.
  for (const Price& p : {Price{"abc", "5.00"}, Price{"", "5.00"}, Price{" 7.5 ", 7.5}, Price{"NaN", 7.5}}) {
    SCOPED_TRACE(p.typed.toStdString());
    auto task = start(Json{{"op", "change_price"}});
    auto* priceDialog = dialog<PriceDialog>();
    ASSERT_TRUE(priceDialog);
    priceDialog->field()->setText(p.typed);
    priceDialog->confirm();
    awaitTask(std::move(task));
    EXPECT_EQ(lineById("sent")["unit_price"], p.stored);
  }

  select("open");
  auto task = start(Json{{"op", "item_edit"}});
  auto* editor = dialog<ItemEditorDialog>();
  ASSERT_TRUE(editor);
  bool titled = false;
  // The title is one label among several, so each is tested and the matches are gathered in one
  // flag.
  for (auto* l : editor->findChildren<QLabel*>()) titled |= l->text() == "Edit Open Food";
  EXPECT_TRUE(titled);
  // Editing starts in the price field, which is why the digit typed below changes the price.
  EXPECT_EQ(editor->activeField(), ItemEditorField::price);
  EXPECT_EQ(editor->text(ItemEditorField::tax), "8") << "the line's own tax";
  editor->_insert_text("9");
  editor->_on_ok();
  awaitTask(std::move(task));
  // The typed digit becomes the last cent and shifts the others left: 5.00 followed by 9 reads
  // 50.09.
  EXPECT_EQ(lineById("open")["unit_price"], 50.09);
  EXPECT_EQ(lineById("open")["count"], 1.0);

  // With a modifier selected, the same operation edits that modifier instead of its line.
  select("open", "m1");
  task = start(Json{{"op", "item_edit"}});
  editor = dialog<ItemEditorDialog>();
  ASSERT_TRUE(editor);
  QStringList labels;
  for (auto* l : editor->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("Edit Modifier"));
  EXPECT_TRUE(labels.contains("open")) << "the parent line's name";
  EXPECT_EQ(editor->text(ItemEditorField::tax), "8") << "without its own tax: the store's";
  editor->finish();
  awaitTask(std::move(task));
}

// ---- discounts and gratuity ----

TEST_F(OrderUiDispatcherTest, ItemDiscounts) {
  // Starts with a fixed discount of 1.00, held as a modifier of the line under the id "DISC".
  addLines({line("a", {{"subs", Json::array({mod("DISC", {{"kind", "DISC"}, {"type", "CREDIT"}, {"unit_price", "1.00"}})})}})});
  select("a");
  // Opens the sheet, presses the keys on its percent or amount side and returns the amount shown
  // beforehand. The last key has to be "OK", since that closes the sheet and lets the task end.
  auto apply = [&](bool percent, const QStringList& keys) {
    auto task = start(Json{{"op", "item_disc"}});
    auto* sheet = dialog<discount_sheet::DiscountSheet>();
    if (!sheet) return std::string();
    // Read before the first key press, which would change it.
    const std::string shown = sheet->amountText().toStdString();
    for (const QString& k : keys) percent ? sheet->pressPercentKey(k) : sheet->pressAmountKey(k);
    awaitTask(std::move(task));
    return shown;
  };
  // "CC" clears the present amount first; the digits then count as cents, so 2, 5, 0 gives $2.50.
  EXPECT_EQ(apply(false, {"CC", "2", "5", "0", "OK"}), "$ 1.00") << "the sheet opens on the present amount";
  Json subs = lineById("a")["subs"];
  // Still one modifier: the new amount replaces the old discount instead of standing beside it.
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["name"], "$2.50 OFF");
  EXPECT_EQ(subs[0]["unit_price"], "2.50");
  EXPECT_TRUE(waitUntil([&] { return selection() == Sel{"a", "DISC"}; }));
  // The discount modifier became the selection, so the line has to be selected again before the
  // next change.
  select("a");
  // The percent side takes the digits and the point as typed, unlike the cents of the amount side.
  apply(true, {"1", "2", ".", "5", "OK"});
  EXPECT_EQ(lineById("a")["perc_disc"], "12.5");
  // Clearing and confirming enters 0, which removes the discount instead of storing a zero.
  apply(true, {"CC", "OK"});
  EXPECT_FALSE(lineById("a").contains("perc_disc"));
  EXPECT_TRUE(lineById("a")["subs"].empty()) << "0 % takes both kinds off";
}

TEST_F(OrderUiDispatcherTest, ANoDiscountCategoryAsksForAManager) {
  addLines({line("s", {{"cat_id", "cnd"}, {"name", "Lobster"}})});
  select("s");
  auto task = start(Json{{"op", "item_disc"}});
  // The pad appears although this test does not set no_auth to false: the override is a check of
  // its own, apart from the permission step.
  auto* pad = dialog<PinPadSheet>();
  ASSERT_TRUE(pad);
  QStringList texts;
  for (auto* l : pad->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Discount Override"));
  EXPECT_TRUE(texts.contains("\"Lobster\" is in a no-discount category.\nEnter manager PIN to continue."));
  for (const char* k : {"1", "1", "1", "1"}) pad->pressKey(k);  // e1 is no manager
  // The PIN of an employee without the manager's right counts as wrong here, whereas the
  // permission pad calls it "Not authorized".
  ASSERT_TRUE(waitUntil([&] { return pad->wrongPin(); }));
  QTest::keyClick(pad, Qt::Key_Escape);
  awaitTask(std::move(task));
  EXPECT_EQ(window->findChild<discount_sheet::DiscountSheet*>(), nullptr);

  task = start(Json{{"op", "item_disc"}});
  pad = dialog<PinPadSheet>();
  ASSERT_TRUE(pad);
  // A click outside the card dismisses the pad as Escape does, and with it the discount.
  QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(2, 2));  // beside the card
  awaitTask(std::move(task));
  EXPECT_EQ(window->findChild<discount_sheet::DiscountSheet*>(), nullptr);
  EXPECT_FALSE(lineById("s").contains("perc_disc"));

  task = start(Json{{"op", "item_disc"}});
  pad = dialog<PinPadSheet>();
  ASSERT_TRUE(pad);
  // The PIN of "boss", who needs no further step before the sheet.
  for (const char* k : {"9", "9", "9", "9"}) pad->pressKey(k);
  auto* sheet = dialog<discount_sheet::DiscountSheet>();
  ASSERT_TRUE(sheet) << "an administrator's PIN goes on to the sheet";
  sheet->pressPercentKey("5");
  sheet->pressPercentKey("OK");
  awaitTask(std::move(task));
  EXPECT_EQ(lineById("s")["perc_disc"], "5.0");
}

// Runs "disc" or "grat" with one entry confirmed on the sheet.
struct Entry {
  // Picks the side of the sheet that gets the keys: true for percent, false for the amount.
  bool percent;
  // Ends with "OK"; without it the sheet would stay open and the awaited task would not finish.
  QStringList keys;
};

TEST_F(OrderUiDispatcherTest, PositionCapsBoundOrderDiscountsAndGratuity) {
  // Turns on the limits that come from the groups of the signed-in employee.
  store->setData("workflow", "auth_use_position", true);
  auto apply = [&](const char* op, const Entry& e) {
    // Cleared for each entry, so the messages compared afterwards belong to it alone.
    snacks.messages.clear();
    auto task = start(Json{{"op", op}});
    auto* sheet = dialog<discount_sheet::DiscountSheet>();
    if (!sheet) return;
    for (const QString& k : e.keys) e.percent ? sheet->pressPercentKey(k) : sheet->pressAmountKey(k);
    awaitTask(std::move(task));
  };
  struct Case {
    const char* name;
    const char* server;
    const char* op;
    Entry entry;
    QStringList messages;
    const char* path;  // under data.order
    Json stored;
  };
  // Percentages are stored as fractions with three decimals, so 15 % is "0.150", and amounts are
  // keyed in cents, so 1, 2, 0, 0 is $12.00. An entry above a cap is lowered to it with a message;
  // with no cap to allow it, nothing is applied. An employee in several groups gets the highest
  // cap, here 10 out of 5 and 10.
  const Case cases[] = {
      {"a cap of 15 % turns 20 % into 15 %", "e1", "disc", {true, {"2", "0", "OK"}}, {"Discount capped at 15%"},
       "disc/data/percentage_disc/value", "0.150"},
      {"under the cap", "e1", "disc", {true, {"1", "0", "OK"}}, {}, "disc/data/percentage_disc/value", "0.100"},
      {"no amount cap in e1's group", "e1", "disc", {false, {"5", "0", "0", "OK"}},
       {"You do not have permission to apply discounts."}, "disc/data/dollar_disc/amount", "0.00"},
      {"groups with 5 and 10 allow 10", "e2", "grat", {false, {"1", "0", "0", "0", "OK"}}, {}, "grat/data/tip/amount",
       "10.00"},
      {"and cap 12 at 10", "e2", "grat", {false, {"1", "2", "0", "0", "OK"}}, {"Gratuity capped at $10.00"},
       "grat/data/tip/amount", "10.00"},
      {"no group at all", "e3", "grat", {true, {"1", "0", "OK"}}, {"You do not have permission to apply gratuity."},
       "grat/data/service_fee/value", "0.00"},  // the new order's, untouched
      {"administrators pass", "boss", "grat", {true, {"2", "5", "OK"}}, {}, "grat/data/service_fee/value", "0.250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orderId = newOrder();
    addLines({line("a")});
    signIn(c.server);
    apply(c.op, c.entry);
    EXPECT_EQ(snacks.messages, c.messages);
    Json at = ticket()["data"]["order"];
    // Walks down the path one key at a time on a copy of the ticket. A key that does not exist
    // yields null and fails the comparison.
    for (const QString& key : QString(c.path).split('/')) at = at[key.toStdString()];
    EXPECT_EQ(at, c.stored);
  }
  // Caps that cannot be read allow nothing.
  orderId = newOrder();
  signIn("boss");
  // Without the users even "boss" cannot be recognised as an administrator, so the pass seen in
  // the table above no longer applies.
  store->setWholeData("users", Json::array());
  apply("disc", {true, {"5", "OK"}});
  EXPECT_EQ(snacks.messages, QStringList{"You do not have permission to apply discounts."});
  EXPECT_EQ(ticket()["data"]["order"]["disc"]["data"]["percentage_disc"]["value"], "0.000");
  // A screen without a store gets caps of 0, not an absence of limits.
  const auto noStore = order_ui_dispatcher::_getPositionCaps(OrderScreen{});
  EXPECT_EQ(noStore.discPerc, 0.0);
  EXPECT_EQ(noStore.gratAmt, 0.0);
}

TEST_F(OrderUiDispatcherTest, TheSheetOpensOnTheTicketsGratuity) {
  auto task = start(Json{{"op", "grat"}});
  auto* sheet = dialog<discount_sheet::DiscountSheet>();
  ASSERT_TRUE(sheet);
  // A bare sign with no number in front: the new ticket has no percentage yet.
  EXPECT_EQ(sheet->percentText(), "%");
  EXPECT_TRUE(keyOf(sheet, "18%")) << "the default presets";
  sheet->pressPercentKey("1");
  sheet->pressPercentKey("8");
  sheet->pressPercentKey("OK");
  awaitTask(std::move(task));
  task = start(Json{{"op", "grat"}});
  sheet = dialog<discount_sheet::DiscountSheet>();
  ASSERT_TRUE(sheet);
  sheet->pressAmountKey("5");
  sheet->pressAmountKey("0");
  sheet->pressAmountKey("0");
  sheet->pressAmountKey("OK");
  awaitTask(std::move(task));
  // Changed between two openings, so the next sheet has to pick up the new presets.
  store->setData("fees", "gratuity", Json::array({0.15, 0.2}));
  task = start(Json{{"op", "grat"}});
  sheet = dialog<discount_sheet::DiscountSheet>();
  ASSERT_TRUE(sheet);
  // The percentage from the first sheet and the amount from the second are both shown: confirming
  // one leaves the other in place.
  EXPECT_EQ(sheet->percentText(), "18.0 %");
  EXPECT_EQ(sheet->amountText(), "$ 5.00");
  EXPECT_TRUE(keyOf(sheet, "15%"));
  // The preset is gone even though 18 % is the ticket's present value; the buttons follow the
  // store, not the ticket.
  EXPECT_FALSE(keyOf(sheet, "18%"));
  sheet->finish();
  awaitTask(std::move(task));
}

// ---- tax exemption ----

TEST_F(OrderUiDispatcherTest, TaxFreeMarksOnlyTheEventsTicket) {
  addLines({line("a", {{"unit_price", "10.00"}})});
  // Makes the splits 0 and 1; index -1 stands for the master ticket.
  awaitTask(orders->addSplits(orderId, 2));
  addLines({line("s0", {{"unit_price", "10.00"}})}, 0);
  addLines({line("s1", {{"unit_price", "10.00"}})}, 1);
  // Opens the dialog for the ticket at idx and saves both fields. The index travels beside the
  // event, not inside it.
  auto mark = [&](int idx, bool on, const QString& ein) {
    auto task = start(Json{{"op", "tax_free"}}, idx);
    auto* d = dialog<TaxFreeDialog>();
    if (!d) return;
    d->mark()->setChecked(on);
    d->einField()->setText(ein);
    d->save();
    awaitTask(std::move(task));
  };
  // The spaces around the number are dropped before it is stored.
  mark(-1, true, "  12-3456789 ");
  EXPECT_EQ(ticket()["data"]["order"]["tax_free"], true);
  EXPECT_EQ(ticket()["data"]["order"]["ein"], "12-3456789");
  // A split may lack the key altogether, so the lookup has a null default; absent, null and false
  // all count as not exempt.
  for (int idx : {0, 1}) EXPECT_NE(ticket(idx)["data"]["order"].value("tax_free", Json()), Json(true));
  mark(1, true, "");
  EXPECT_EQ(ticket(1)["data"]["order"]["tax_free"], true);
  // Marking one split leaves its neighbour as it was.
  EXPECT_NE(ticket(0)["data"]["order"].value("tax_free", Json()), Json(true));
  // Taking the mark off stores false and still saves the number typed with it.
  mark(-1, false, "99");
  EXPECT_EQ(ticket()["data"]["order"]["tax_free"], false);
  EXPECT_EQ(ticket()["data"]["order"]["ein"], "99");
}

}  // namespace
}  // namespace kestrio
