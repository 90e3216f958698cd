// The payment dialogs: the confirmation's order number and buttons, the keypad
// arithmetic, and the gift-card and points dialogs over a backend that answers as the
// test says.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <map>
#include <set>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/pay_keypad.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using supabase::testing::FakeResponse;
using testing::PayBackend;

// The index counts from 0 and is shown from 1, so 1 of 3 reads "[2/3]". The suffix needs both an
// index and a count above 0; otherwise the plain order number is shown.
TEST(PaymentConfirmedDialog, OrderNumberShowsTheSplitOnlyForASplitTicket) {
  struct Case {
    const char* name;
    std::optional<int> splitIndex, numOfSplit;
    const char* shown;
  };
  const Case cases[] = {
      {"whole order", std::nullopt, 3, "105"},
      {"second of three", 1, 3, "105 [2/3]"},
      {"split without a count", 0, std::nullopt, "105"},
      {"split with count 0", 0, 0, "105"},
  };
  for (const auto& c : cases) EXPECT_EQ(paymentOrderNumber("105", c.splitIndex, c.numOfSplit), c.shown) << c.name;
}

TEST(PaymentConfirmedDialog, OkClosesAtOnceAndTheCancelOfAConfirmIsCancel) {
  PaymentConfirmedDialog confirmed({"105", "CASH", 8.5, 10, 1.5, 1, 3}, PaymentDialogMode::confirmed, 7);
  confirmed.show();
  EXPECT_EQ(confirmed.rightButton()->text(), "Ok (7)");
  EXPECT_EQ(confirmed.valueText("Order #"), "105 [2/3]");
  EXPECT_EQ(confirmed.valueText("Total"), "8.50");
  // With seven seconds left on the label, a click still answers and closes straight away.
  confirmed.rightButton()->click();
  EXPECT_EQ(confirmed.answer(), QStringLiteral("ok"));
  EXPECT_FALSE(confirmed.isVisible());

  PaymentConfirmedDialog confirm({"105", "CASH", 8.5, 10, 1.5, std::nullopt, std::nullopt}, PaymentDialogMode::confirm,
                                 15);
  confirm.show();
  EXPECT_EQ(confirm.rightButton()->text(), "Confirm");
  confirm.leftButton()->click();
  EXPECT_EQ(confirm.answer(), QStringLiteral("cancel"));
}

// Steps are made by calling tick(), so the test doesn't wait for real seconds. From 1 the labels
// are "Ok (1)" and "Ok (0)", and the tick after 0 closes; a start at 0 or below closes on the
// first tick.
TEST(PaymentConfirmedDialog, TheCountdownReachesZeroAndClosesOneStepLater) {
  struct Case {
    int seconds;
    std::vector<const char*> labels;  // after each step while open
  };
  const Case cases[] = {{1, {"Ok (1)", "Ok (0)"}}, {0, {"Ok (0)"}}, {-3, {"Ok (-3)"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    PaymentConfirmedDialog dialog({"7", "CASH", 1, 1, 0, std::nullopt, std::nullopt}, PaymentDialogMode::confirmed,
                                  c.seconds);
    dialog.show();
    for (const char* label : c.labels) {
      EXPECT_EQ(dialog.rightButton()->text(), label);
      // No answer may exist while a label is still due; it appears only after the last tick of the
      // list.
      EXPECT_FALSE(dialog.answer().has_value());
      dialog.tick();
    }
    EXPECT_EQ(dialog.answer(), QStringLiteral("ok"));
  }
}

TEST(PayKeypad, AmountsAreTypedAsCents) {
  // The digits are treated as cents: 1234 and a 5 make 12345, "00" makes 123400, and "←" drops the
  // 4 and leaves 123. Text that is no amount counts as 0, so "abc" and a 1 give 0.01.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"12.34", "5", "123.45"}, {"12.34", "00", "1234.00"}, {"12.34", "←", "1.23"},
      {"12.34", "CC", "0.00"},  {"abc", "1", "0.01"},      {"0.00", "00", "0.00"},
  };
  for (const auto& [before, key, after] : cases)
    EXPECT_EQ(pay_keypad::amountAfterKey(before, QString::fromUtf8(key)), after) << before << " " << key;
}

TEST(PayKeypad, PhoneTakesTenDigitsAndShowsThemGrouped) {
  QString phone;
  for (QChar d : QStringLiteral("5551234567")) phone = pay_keypad::phoneAfterKey(phone, QString(d));
  EXPECT_EQ(phone, "555-123-4567");
  EXPECT_EQ(pay_keypad::phoneAfterKey(phone, "8"), "555-123-4567") << "an eleventh digit is refused";
  // Backspace takes a digit and groups the rest again; from "555-123-4567" nine digits are left.
  EXPECT_EQ(pay_keypad::phoneAfterKey(phone, QStringLiteral("←")), "555-123-456");
  EXPECT_EQ(pay_keypad::phoneAfterKey(phone, "CC"), "");
  // A dash appears only once a digit follows it, so "555" stays bare. Of twelve digits the first
  // ten are kept.
  const std::pair<const char*, const char*> formats[] = {
      {"555", "555"}, {"5551", "555-1"}, {"555123", "555-123"}, {"5551234", "555-123-4"}, {"555123456789", "555-123-4567"}};
  for (const auto& [in, out] : formats) EXPECT_EQ(pay_keypad::formatPhone(in), out);
}

// Sends one character per key press, so it serves for digits; "CC" has to go through
// handleClear().
void keys(GiftCardPayDialog& d, const char* sequence) {
  for (const char* k = sequence; *k; ++k) d.handleDigit(QString(QChar(*k)));
}

TEST(GiftCardPayDialog, ASwipedCardIsCheckedAndTheAmountHeldToBothBalances) {
  PayBackend backend;
  GiftCardService service("org-1", "store-1", *backend.client);
  GiftCardPayDialog dialog(service, "o-7", 2500, 2500);
  // Raw reader text: OK is already enabled because the target is the card and the text isn't
  // blank. The look-up must send the bare number, and the field must show it afterwards.
  dialog.cardField()->setText(";4000123=2512?");
  EXPECT_TRUE(dialog.isOkEnabled());
  QCoro::waitFor(dialog.searchCard());
  EXPECT_EQ(backend.lastBody("/rest/v1/rpc/giftcard_check_balance")["p_card_number"], "4000123");
  EXPECT_EQ(dialog.cardText(), "4000123");
  EXPECT_EQ(dialog.target(), GiftCardPayDialog::Target::amount);
  EXPECT_EQ(dialog.amountText(), "25.00") << "the customer pay is below the card balance";

  struct Attempt {
    const char* typed;  // after "CC"
    const char* message;
  };
  // The fake card holds 50.00 and the order has 25.00 due. 30.00 fits the card but not the order;
  // 60.00 breaks both limits and is reported for the card, which is checked first; nothing typed
  // leaves 0.00.
  const Attempt refused[] = {
      {"3000", "Amount exceeds order balance"},
      {"6000", "Amount exceeds card balance"},
      {"", "Invalid amount"},
  };
  for (const auto& a : refused) {
    dialog.handleClear();
    keys(dialog, a.typed);
    QCoro::waitFor(dialog.processPayment());
    EXPECT_EQ(dialog.message(), QString(a.message)) << a.typed;
  }
  // All three refusals happen in the dialog, before the backend is asked to move money.
  EXPECT_EQ(backend.server.countPath("/rest/v1/rpc/giftcard_transact"), 0);

  dialog.handleClear();
  // Only the arithmetic is looked at here: 12.34 and a 5 become 123.45, and the field is cleared
  // again before the charge.
  keys(dialog, "1234");
  dialog.handleDigit("5");
  EXPECT_EQ(dialog.amountText(), "123.45");
  dialog.handleClear();
  keys(dialog, "2000");
  QCoro::waitFor(dialog.processPayment());
  ASSERT_TRUE(dialog.redeemed().has_value());
  // The request body shows what was asked: the keyed 2000 cents go out as 20.0, with the order and
  // the payment's reference.
  const Json tx = backend.lastBody("/rest/v1/rpc/giftcard_transact");
  EXPECT_EQ(tx["p_tx_type"], "REDEEM");
  EXPECT_EQ(tx["p_amount"], 20.0);
  EXPECT_EQ(tx["p_order_id"], "o-7");
  EXPECT_EQ(tx["p_ref_number"], "PAY-" + dialog.paymentId());
  // Without a new balance in the reply, the balance less the amount.
  EXPECT_EQ(*dialog.redeemed(), (Json{{"card_number", "4000123"},
                                      {"amount", 20.0},
                                      {"balance", 50.0},
                                      {"new_balance", 30.0},
                                      {"tx_id", "t-1"},
                                      {"payment_id", dialog.paymentId()}}));
}

// The charge goes under the payment's own reference, made before the first try; a try
// again after a try that got no usable answer asks under the same one, so the backend
// takes the money once. A screen with its record's id gives it before the first try.
TEST(GiftCardPayDialog, EveryTryOfOnePaymentChargesUnderOneReference) {
  // Each row makes the first try fail in its own way. A 502 and an empty list leave it open
  // whether money moved, while a refusal is a clear no; the reference must stay the same after all
  // of them.
  struct Case {
    const char* name;
    supabase::testing::FakeResponse first;  // the first try's answer
    std::optional<std::string> recordId;     // given by the screen
  };
  const Case cases[] = {
      {"the gateway fails", {502, R"({"message":"bad gateway"})"}, std::nullopt},
      {"no row comes back", {200, "[]"}, std::nullopt},
      {"a refusal", {200, R"([{"success":false,"message":"Gift card is not active"}])"}, std::string("rec-1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayBackend backend;
    GiftCardService service("org-1", "store-1", *backend.client);
    GiftCardPayDialog dialog(service, "o-8", 2000, 2000);
    const std::string made = dialog.paymentId();
    EXPECT_FALSE(made.empty());
    // Accepted because no charge has been tried yet; the last row then expects "PAY-rec-1" on both
    // calls.
    if (c.recordId) dialog.setPaymentId(*c.recordId);
    const std::string id = c.recordId.value_or(made);
    dialog.cardField()->setText("4000123");
    QCoro::waitFor(dialog.searchCard());
    // The fixture's good answer is put aside while the first try gets the scripted one, then put
    // back for the second.
    const supabase::testing::FakeResponse approved = backend.transact;
    backend.transact = c.first;
    QCoro::waitFor(dialog.processPayment());
    EXPECT_FALSE(dialog.redeemed().has_value());
    dialog.setPaymentId("too-late");  // after a try the payment keeps its id
    backend.transact = approved;
    QCoro::waitFor(dialog.processPayment());
    ASSERT_TRUE(dialog.redeemed().has_value());
    // Collects the reference of each charge request, so the comparison below also proves there
    // were exactly two.
    std::vector<Json> refs;
    for (const auto& r : backend.server.requests())
      if (r.path() == "/rest/v1/rpc/giftcard_transact") refs.push_back(Json::parse(r.body.toStdString())["p_ref_number"]);
    EXPECT_EQ(refs, (std::vector<Json>{Json("PAY-" + id), Json("PAY-" + id)}));
    EXPECT_EQ(dialog.paymentId(), id);
    EXPECT_EQ((*dialog.redeemed())["payment_id"], id);
  }
  PayBackend backend;
  GiftCardService service("org-1", "store-1", *backend.client);
  GiftCardPayDialog one(service, "o-8", 2000, 2000);
  GiftCardPayDialog other(service, "o-8", 2000, 2000);
  EXPECT_NE(one.reference(), other.reference()) << "two payments of one order, two references";
}

// A backend that moves a card once per reference and answers a repeat as done; each
// call's answer as scripted: the reply sent, lost on the way (the card moved all the
// same), a refusal (nothing moves), or no answer at all (nothing reached it).
struct OnceCardBackend {
  enum class Answer { sent, lost, refused, silent };
  PayBackend backend;
  std::deque<Answer> script;
  // Counts requests, while moved counts money: two calls under one reference raise this to 2 and
  // leave one entry in moved.
  std::map<std::string, int> calls;  // by reference
  std::set<std::string> moved;

  OnceCardBackend() {
    // Runs when a charge request arrives and sets the reply for that same request, which is by
    // then the last one in the server's list.
    backend.onTransact = [this] {
      const Json body = Json::parse(backend.server.requests().back().body.toStdString());
      const std::string ref = body.value("p_ref_number", std::string());
      ++calls[ref];
      // Once the script is used up, calls are answered normally, so the tests script only the
      // calls they care about.
      const Answer answer = script.empty() ? Answer::sent : script.front();
      if (!script.empty()) script.pop_front();
      // To the caller this looks the same as a lost answer, a 502 both times; the difference is
      // that here nothing is added to moved.
      if (answer == Answer::silent) {
        backend.transact = {502, R"({"message":"bad gateway"})"};
        return;
      }
      if (answer == Answer::refused) {
        backend.transact = {200, R"([{"success":false,"message":"Insufficient balance"}])"};
        return;
      }
      // insert() reports whether the reference is new. It runs before the reply is chosen, so a
      // lost answer has still moved the card and the next call counts as a repeat.
      const bool repeat = !moved.insert(ref).second;
      backend.transact = answer == Answer::lost
                             ? supabase::testing::FakeResponse{502, R"({"message":"bad gateway"})"}
                             : supabase::testing::FakeResponse{
                                   200, Json::array({Json{{"success", true},
                                                          {"message", "ok"},
                                                          {"tx_id", "t-" + ref},
                                                          {"new_balance", 30.0},
                                                          {"already_done", repeat}}})
                                            .dump()
                                            .c_str()};
    };
  }
};

// The payments on the stored ticket, read from the order store and not from a recorder. An order
// without a ticket gives an empty list, the same as one without payments.
Json intentPayments(PayStation& s, const std::string& id) {
  const auto ticket = s.orders->snapshot(id, -1);
  return ticket ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json::array();
}

// The charge's intent is in the station's box before the card is asked: a station that
// stops between the charge and its record (or loses the answer) has the record written
// once by the next flush, which asks again under the same reference.
TEST(GiftCardPayDialog, AChargeWhoseRecordWasNotWrittenIsFinishedOnceByTheNextFlush) {
  using Answer = OnceCardBackend::Answer;
  // The dialog makes one call and the flush another, each with its own scripted answer. The
  // remaining fields say what must be on the ticket, at the backend and in the box afterwards.
  struct Case {
    const char* name;
    Answer charge;         // the dialog's call
    Answer finish;         // the flush's call
    bool dialogCharged;    // the dialog saw the charge
    int records;           // on the ticket after the flush
    int moves;             // at the backend
    bool intentLeft;       // in the box after the flush
    int finishCalls;       // calls the flush made
  };
  // In the fourth row the money moved on the first call, yet the flush gets no answer either: one
  // move, no record, and the intent stays. In the third nothing ever moved, so the refusal at the
  // finish clears the intent without a record.
  const Case cases[] = {
      {"charged, station stops before the record", Answer::sent, Answer::sent, true, 1, 1, false, 1},
      {"answer lost, the repeat is answered as done", Answer::lost, Answer::sent, false, 1, 1, false, 1},
      {"answer lost, the card refuses at the finish", Answer::silent, Answer::refused, false, 0, 0, false, 1},
      {"answer lost, still no answer at the finish", Answer::lost, Answer::silent, false, 0, 1, true, 1},
      {"refused at once: nothing kept", Answer::refused, Answer::sent, false, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives outside the inner block: the station's stored data carries over to the second
    // recorder, while the first one goes with the block.
    PayStation s;
    s.putPricedOrder("o1", testing::OrderFixture().line(20.00).json());
    OnceCardBackend card;
    GiftCardService service("org-1", "store-1", *card.backend.client);
    std::string paymentId;
    std::string reference;
    {
      // The station that charges: its recorder and box go with it.
      StoreTaskOwner tasks;
      PaymentRecorder recorder({*s.orders, tasks, {&service, nullptr, nullptr}});
      GiftCardPayDialog dialog(service, "o1", 2000, 2000);
      // Builds the payment record from the charge's map. The intent is made before the answer, so
      // tx_id is null and trans_id empty at that time; the flush has to fill them in.
      dialog.keepIntentIn(&recorder.box(), -1, [](Json charged) {
        return Json{{"id", charged["payment_id"]}, {"status", "APPROVED"}, {"method", "GIFTCARD"},
                    {"amount", "20.00"},           {"total", "20.00"},     {"tip", "0.00"},
                    {"trans_id", ""},              {"ext_info", Json{{"card_number", charged["card_number"]},
                                                                     {"tx_id", charged["tx_id"]}}}};
      });
      // Copied out because the dialog is gone when the flush is checked.
      paymentId = dialog.paymentId();
      reference = dialog.reference();
      dialog.cardField()->setText("4000123");
      QCoro::waitFor(dialog.searchCard());
      // Set after the look-up and just before the charge. Only charge requests take answers from
      // the script.
      card.script = {c.charge};
      QCoro::waitFor(dialog.processPayment());
      EXPECT_EQ(dialog.redeemed().has_value(), c.dialogCharged);
      // A clear refusal settles the intent at once. After a success or a missing answer it has to
      // remain, even though the dialog may know it was charged.
      EXPECT_EQ(recorder.box().pending().size(), c.charge == Answer::refused ? 0u : 1u)
          << "the intent is kept until its record replaces it";
      EXPECT_EQ(card.calls[reference], 1);
    }
    // The dialog charges but doesn't write the ticket; without this check a record found later
    // could have come from the first station.
    EXPECT_TRUE(intentPayments(s, "o1").empty());

    StoreTaskOwner reopened;
    // Stands for the station after a restart: a new recorder on the same order store, which finds
    // the intent left behind.
    PaymentRecorder next({*s.orders, reopened, {&service, nullptr, nullptr}});
    card.script = {c.finish};
    (void)awaitTask(next.flush());
    const Json pay = intentPayments(s, "o1");
    // Stops the case here on a wrong count, so pay[0] below is read only when it exists.
    ASSERT_EQ(pay.size(), static_cast<std::size_t>(c.records)) << pay.dump();
    EXPECT_EQ(static_cast<int>(card.moved.size()), c.moves);
    // One call came from the dialog and the rest from the flush. In the row refused at once there
    // is nothing to finish, so the count stays at 1.
    EXPECT_EQ(card.calls[reference], 1 + c.finishCalls);
    EXPECT_EQ(next.box().pending().empty(), !c.intentLeft) << next.box().pending().dump();
    if (c.records == 1) {
      EXPECT_EQ(pay[0]["id"], paymentId);
      // The record function left this empty, so the value can only come from the answer to the
      // flush's own call.
      EXPECT_EQ(pay[0]["trans_id"], "t-" + reference);
      EXPECT_EQ(pay[0]["ext_info"]["tx_id"], "t-" + reference);
      EXPECT_EQ(pay[0]["ext_info"]["card_number"], "4000123");
    }
    // The next flush: a kept intent that now gets its answer is recorded, one movement
    // in all; a finished one is not asked again.
    (void)awaitTask(next.flush());
    // The script is empty now, so a call is answered normally. Only the fourth row still has an
    // intent: its repeat is answered as done and adds the one record.
    EXPECT_EQ(intentPayments(s, "o1").size(), c.intentLeft ? 1u : static_cast<std::size_t>(c.records));
    EXPECT_EQ(static_cast<int>(card.moved.size()), c.moves);
    // For the fourth row this makes three calls under one reference (dialog, first flush, second
    // flush) and still a single movement.
    EXPECT_EQ(card.calls[reference], 1 + c.finishCalls + (c.intentLeft ? 1 : 0));
    EXPECT_TRUE(next.box().pending().empty()) << next.box().pending().dump();
  }
}

// A charge whose intent cannot be kept (the station's box refuses the write) is not made:
// a stop before its record would leave money taken with no trace.
TEST(GiftCardPayDialog, NoChargeWhenItsIntentCannotBeKept) {
  // The order, box and card are set up as for a normal charge, so the failed write is the one
  // thing that can stop it.
  PayStation s;
  s.putPricedOrder("o1", testing::OrderFixture().line(20.00).json());
  OnceCardBackend card;
  GiftCardService service("org-1", "store-1", *card.backend.client);
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {&service, nullptr, nullptr}});
  GiftCardPayDialog dialog(service, "o1", 2000, 2000);
  dialog.keepIntentIn(&recorder.box(), -1, [](Json charged) {
    return Json{{"id", charged["payment_id"]}, {"status", "APPROVED"}, {"method", "GIFTCARD"}, {"amount", "20.00"}};
  });
  dialog.cardField()->setText("4000123");
  QCoro::waitFor(dialog.searchCard());
  // Another connection takes the box's table away: every later write of the box fails.
  sqlite3* db = nullptr;
  // The box keeps its entries in the same database file as the orders, so a second connection can
  // drop its table. The ASSERTs make sure the table is really gone before the charge is tried.
  ASSERT_EQ(sqlite3_open(s.dir.filePath("orders.db").toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE entries", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  QCoro::waitFor(dialog.processPayment());
  EXPECT_FALSE(dialog.redeemed().has_value());
  // Indexing the map adds a 0 for a reference it has never seen, so this reads as no calls.
  EXPECT_EQ(card.calls[dialog.reference()], 0) << "the card was not asked";
  EXPECT_TRUE(card.moved.empty());
  EXPECT_TRUE(recorder.box().pending().empty());
}

// The same for a points spend: the counters procedure spends once per reference and
// answers a repeat with the balance as it is.
TEST(PointsPayDialog, ASpendWhoseRecordWasNotWrittenIsFinishedOnceByTheNextFlush) {
  using Answer = OnceCardBackend::Answer;
  // There is no row for a spend refused at once, so each case leaves one intent for the flush to
  // finish.
  struct Case {
    const char* name;
    Answer spend;      // the dialog's call
    Answer finish;     // the flush's call
    int records;       // on the ticket after the flush
    int spends;        // made at the backend
    bool intentLeft;   // in the box after the flush
  };
  const Case cases[] = {
      {"spent, station stops before the record", Answer::sent, Answer::sent, 1, 1, false},
      {"answer lost, the repeat is answered as done", Answer::lost, Answer::sent, 1, 1, false},
      {"no answer, refused at the finish", Answer::silent, Answer::refused, 0, 0, false},
      {"answer lost, still no answer at the finish", Answer::lost, Answer::silent, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayBackend backend;
    testing::PayStation s;
    // Ten points to the dollar; the 10.00 keyed below therefore costs 100 points.
    s.setDocument("customer", {"data", "point2dollar"}, 10);
    s.putPricedOrder("o1", testing::OrderFixture().line(20.00).json());
    CustomerService customers("s1", *s.context, *backend.client);
    std::deque<Answer> script;
    std::map<std::string, int> calls;
    std::set<std::string> spent;
    // Plays the part OnceCardBackend has for cards, on the counters call. The hook reads the
    // request just received and sets the reply to it.
    backend.onCounters = [&] {
      const Json body = Json::parse(backend.server.requests().back().body.toStdString());
      const std::string ref = body.value("p_ref_number", std::string());
      ++calls[ref];
      const Answer answer = script.empty() ? Answer::sent : script.front();
      if (!script.empty()) script.pop_front();
      if (answer == Answer::silent) {
        backend.counters = {502, R"({"message":"bad gateway"})"};
      } else if (answer == Answer::refused) {
        backend.counters = {200, R"([{"success":false,"message":"Not enough points"}])"};
      } else {
        // Recorded before the answer is chosen, so a lost answer still counts as spent. A set
        // holds each reference once, however often it is asked.
        spent.insert(ref);
        // The success reply carries the points left, 25, which at ten to the dollar is the 2.5
        // expected in the record.
        backend.counters = answer == Answer::lost ? supabase::testing::FakeResponse{502, R"({"message":"bad gateway"})"}
                                                  : supabase::testing::FakeResponse{200, R"([{"success":true,"point":25}])"};
      }
    };
    std::string paymentId;
    std::string reference;
    {
      StoreTaskOwner tasks;
      PaymentRecorder recorder({*s.orders, tasks, {nullptr, nullptr, &customers}});
      PointsPayDialog dialog(customers, 2000, 2000);
      // Unlike the gift-card dialog's version, this one takes the order id as well.
      dialog.keepIntentIn(&recorder.box(), "o1", -1, [](Json charged) {
        return Json{{"id", charged["payment_id"]}, {"status", "APPROVED"}, {"method", "POINTS"},
                    {"amount", "10.00"},           {"total", "10.00"},     {"tip", "0.00"},
                    {"ext_info", Json{{"phone", charged["phone"]}, {"new_balance", charged["new_balance"]},
                                      {"points_redeemed", charged["points_redeemed"]}}}};
      });
      paymentId = dialog.paymentId();
      reference = "PAY-" + paymentId;
      for (QChar d : QStringLiteral("5551234567")) dialog.handleDigit(QString(d));
      QCoro::waitFor(dialog.searchCustomer());
      // After the search the pad edits the amount, so this clears the offered value and not the
      // phone number.
      dialog.handleClear();
      for (const char* k : {"1", "0", "0", "0"}) dialog.handleDigit(k);
      script = {c.spend};
      QCoro::waitFor(dialog.processPayment());
      // Only an answer that arrived counts as charged for the dialog; a lost one has spent the
      // points, but the dialog can't know that.
      EXPECT_EQ(dialog.redeemed().has_value(), c.spend == Answer::sent);
      ASSERT_EQ(recorder.box().pending().size(), 1u);
      EXPECT_EQ(calls[reference], 1);
    }
    EXPECT_TRUE(intentPayments(s, "o1").empty());

    StoreTaskOwner reopened;
    PaymentRecorder next({*s.orders, reopened, {nullptr, nullptr, &customers}});
    script = {c.finish};
    (void)awaitTask(next.flush());
    const Json pay = intentPayments(s, "o1");
    ASSERT_EQ(pay.size(), static_cast<std::size_t>(c.records)) << pay.dump();
    EXPECT_EQ(static_cast<int>(spent.size()), c.spends);
    // One call by the dialog and one by the flush, in each of the four rows.
    EXPECT_EQ(calls[reference], 2);
    EXPECT_EQ(next.box().pending().empty(), !c.intentLeft) << next.box().pending().dump();
    if (c.records == 1) {
      EXPECT_EQ(pay[0]["id"], paymentId);
      EXPECT_EQ(pay[0]["ext_info"]["phone"], "5551234567");
      // The cost of 10.00 at ten points to the dollar, carried from the intent into the written
      // record.
      EXPECT_EQ(pay[0]["ext_info"]["points_redeemed"], 100);
      EXPECT_DOUBLE_EQ(pay[0]["ext_info"]["new_balance"].get<double>(), 2.5) << "the balance the backend answered";
    }
    (void)awaitTask(next.flush());
    EXPECT_EQ(intentPayments(s, "o1").size(), c.intentLeft ? 1u : static_cast<std::size_t>(c.records));
    EXPECT_EQ(static_cast<int>(spent.size()), c.spends);
    // Only the intent still unanswered is asked again; finished and refused ones stay at two
    // calls.
    EXPECT_EQ(calls[reference], c.intentLeft ? 3 : 2);
  }
}

TEST(GiftCardPayDialog, UnknownAndInactiveCardsCannotBeCharged) {
  PayBackend backend;
  GiftCardService service("org-1", "store-1", *backend.client);
  // The last value says whether the card's box is shown: an inactive card appears with its status,
  // an unknown one doesn't.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {R"([{"found":false}])", "Gift card not found", false},
      {R"([{"found":true,"active":false,"balance":10}])", "Gift card is inactive", true},
  };
  for (const auto& [reply, message, shown] : cases) {
    backend.balance = FakeResponse{200, reply};
    GiftCardPayDialog dialog(service, "o-7", 1000, 1000);
    dialog.cardField()->setText("777");
    QCoro::waitFor(dialog.searchCard());
    EXPECT_EQ(dialog.message(), QString(message));
    EXPECT_EQ(dialog.cardShown(), shown);
    // On the card target OK would be enabled, as the field has text. The amount target is where
    // the missing or inactive card must block it.
    dialog.setTarget(GiftCardPayDialog::Target::amount);
    EXPECT_FALSE(dialog.isOkEnabled()) << message;
  }
}

// Over the station's window at both widths, with a card found: the dialog fits, cuts
// nothing, stands out by its outline and dims the window behind.
TEST(GiftCardPayDialog, FitsOutlinedOverTheDimmedWindowAtTheWideAndTheNarrowWidth) {
  PayBackend backend;
  GiftCardService service("org-1", "store-1", *backend.client);
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    QWidget window;
    ui::applyStyle(&window, ui::paletteFor(QStringLiteral("modern")));
    window.resize(size);
    window.show();
    auto* dialog = new GiftCardPayDialog(service, "o-7", 2500, 2500, &window);
    // The card is looked up before the dialog opens, so the status box is visible and the layout
    // is measured with it in place.
    dialog->cardField()->setText("4000123");
    QCoro::waitFor(dialog->searchCard());
    // The task runs up to its first wait at once, so the dialog is already open when the call
    // returns. The task is kept to be waited for after Cancel.
    QCoro::Task<> run = openAndWait(dialog, &window);
    // Lets pending layout and paint events run before the geometry is measured and the picture
    // taken.
    QCoreApplication::processEvents();
    const std::string where = "at " + std::to_string(size.width());
    EXPECT_TRUE(dialog->isVisible()) << where;
    EXPECT_LE(dialog->frameGeometry().width(), size.width()) << where;
    const QStringList cut = testing::clippedWidgets(dialog);
    EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join("\n").toStdString();
    const QImage shot = dialog->grab().toImage();
    // The pixel at the left edge, half way down, lies on the 1px border that openAndWait() adds,
    // so it must have the outline colour.
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).name().toStdString(), ui::paletteOf(dialog).outlineVariant.name().toStdString())
        << where;
    auto* barrier = window.findChild<QWidget*>(QStringLiteral("dialogBarrier"));
    EXPECT_TRUE(barrier && barrier->isVisible()) << where;
    // Cancel finishes the dialog, and that ends the wait below.
    dialog->cancelButton()->click();
    QCoro::waitFor(std::move(run));
    // openAndWait() leaves deletion to its caller; this happens only once the task has completed.
    delete dialog;
  }
}

TEST(PointsPayDialog, TheBalanceIsPointsOverTheRateAndARedemptionTakesTruncatedPoints) {
  PayBackend backend;
  testing::PayStation station;
  station.setDocument("customer", {"data", "point2dollar"}, 10);
  CustomerService customers("s1", *station.context, *backend.client);
  PointsPayDialog dialog(customers, 2000, 2000);
  // The ten digits fill the phone field; the extra 8 that follows must be ignored.
  for (QChar d : QStringLiteral("5551234567")) dialog.handleDigit(QString(d));
  dialog.handleDigit("8");
  EXPECT_EQ(dialog.phoneText(), "555-123-4567");
  QCoro::waitFor(dialog.searchCustomer());
  ASSERT_TRUE(dialog.balance().has_value());
  // At ten points to the dollar, 12.5 stands for 125 points. It is below the 20.00 to pay, so the
  // whole balance is offered as the amount.
  EXPECT_DOUBLE_EQ(*dialog.balance(), 12.5);
  EXPECT_EQ(dialog.amountText(), "12.50");
  EXPECT_EQ(dialog.target(), PointsPayDialog::Target::amount);

  dialog.handleClear();
  // 13.00 is within the order's 20.00 but above the customer's 12.50, so the balance is the limit
  // that refuses it, and no request goes out.
  for (const char* k : {"1", "3", "0", "0"}) dialog.handleDigit(k);
  QCoro::waitFor(dialog.processPayment());
  EXPECT_EQ(dialog.message(), QStringLiteral("Amount exceeds customer balance"));
  EXPECT_EQ(backend.server.countPath("/rest/v1/rpc/customer_add_counters"), 0);

  dialog.handleClear();
  for (const char* k : {"1", "2", "3", "4"}) dialog.handleDigit(k);
  QCoro::waitFor(dialog.processPayment());
  ASSERT_TRUE(dialog.redeemed().has_value());
  const Json spend = backend.lastBody("/rest/v1/rpc/customer_add_counters");
  // 12.34 comes to 123.4 points, cut to 123 and sent as a negative change to the counter.
  EXPECT_EQ(spend["p_point"], -123);
  EXPECT_EQ(spend["p_phone"], "5551234567");
  EXPECT_EQ((*dialog.redeemed())["points_redeemed"], 123);
  // 125 points less 123 leaves 2, worth 0.2 dollars.
  EXPECT_EQ((*dialog.redeemed())["new_points"], 2);
  EXPECT_DOUBLE_EQ((*dialog.redeemed())["new_balance"].get<double>(), 0.2);

  backend.customer = FakeResponse{200, "[]"};
  PointsPayDialog unknown(customers, 2000, 2000);
  // One digit is enough to run a search; the empty list set above is what makes the customer
  // unknown.
  unknown.handleDigit("5");
  QCoro::waitFor(unknown.searchCustomer());
  EXPECT_EQ(unknown.message(), QStringLiteral("Customer not found"));
  unknown.setTarget(PointsPayDialog::Target::amount);
  EXPECT_FALSE(unknown.isOkEnabled()) << "no payment follows a failed search";
}

}  // namespace
}  // namespace kestrio
