// The station's box of kept payments and the store's recorder of money outcomes, over
// the real order session.
#include <gtest/gtest.h>

#include <QTest>
#include <deque>
#include <set>
#include <sqlite3.h>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;

Json recorderPayments(PayStation& s, const std::string& id, int idx = -1) {
  const auto ticket = s.orders->snapshot(id, idx);
  return ticket ? ticket->value("data", Json::object()).value("pay", Json::array()) : Json::array();
}

Json recorderCashRecord(const char* id, const char* amount) {
  return Json{{"id", id},         {"status", "APPROVED"}, {"method", "CASH"}, {"mode", "CASH"},
              {"action", "SALE"}, {"amount", amount},     {"total", amount},  {"tip", "0.00"}};
}

TEST(UnrecordedPayments, AKeepWhileAFlushEditIsBlockedStaysAndIsRecordedToo) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  UnrecordedPayments box(*s.orders);
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "5.00"))));

  // A long edit holds the order's lock: the flush waits for it, and p2 is kept meanwhile.
  std::optional<QCoro::Task<>> flush;
  std::optional<int> flushed;
  auto blocker = s.orders->editOrder("o1", [&](Json&) {
    flush.emplace([](UnrecordedPayments& box, std::optional<int>& out) -> QCoro::Task<> {
      out = co_await box.flush();
    }(box, flushed));
    bool kept = false;
    auto keep = [](UnrecordedPayments& box, bool& done) -> QCoro::Task<> {
      done = co_await box.keep("o1", -1, recorderCashRecord("p2", "6.00"));
    }(box, kept);
    QTest::qWaitFor([&] { return kept; }, 5000);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(flushed) << "the flush is still waiting for the order";
  });
  QCoro::waitFor(std::move(blocker));
  ASSERT_TRUE(flush);
  QCoro::waitFor(std::move(*flush));
  ASSERT_TRUE(flushed);
  EXPECT_EQ(*flushed, 1);
  // The flush took out only what it wrote.
  ASSERT_EQ(box.pending().size(), 1u) << box.pending().dump();
  EXPECT_EQ(box.pending()[0]["payment"]["id"], "p2");
  EXPECT_EQ(awaitTask(box.flush()), 1);
  EXPECT_TRUE(box.pending().empty());
  const Json pay = recorderPayments(s, "o1");
  ASSERT_EQ(pay.size(), 2u) << pay.dump();
  EXPECT_EQ(pay[0]["id"], "p1");
  EXPECT_EQ(pay[1]["id"], "p2");
}

TEST(UnrecordedPayments, KeptMarksAndPaymentsWaitForTheirTicketAndGoOnOnce) {
  PayStation s;
  UnrecordedPayments box(*s.orders);
  // A void and a tip of a payment kept before its ticket was back.
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "10.00"))));
  ASSERT_TRUE(awaitTask(box.keepEntry(UnrecordedPayments::markEntry("o1", -1, "p1", Json{{"void_by", "Ann"}}, 250))));
  EXPECT_EQ(awaitTask(box.flush()), 0) << "the order is not here";
  EXPECT_EQ(box.pending().size(), 2u);

  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  EXPECT_EQ(awaitTask(box.flush()), 2);
  EXPECT_TRUE(box.pending().empty());
  const Json pay = recorderPayments(s, "o1");
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]["void_by"], "Ann");
  EXPECT_EQ(pay[0]["total"], "12.50");

  // The same payment kept again (a flush that stopped before it took the entry out).
  ASSERT_TRUE(awaitTask(box.keep("o1", -1, recorderCashRecord("p1", "10.00"))));
  EXPECT_EQ(awaitTask(box.flush()), 0);
  EXPECT_TRUE(box.pending().empty());
  EXPECT_EQ(recorderPayments(s, "o1").size(), 1u);
}

TEST(PaymentRecorder, ARecordingNeedsNoScreenAndWaitsInTheBoxWhileTheStoreCloses) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(10.00).json());
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});

  // Paid in full: recorded once and the ticket closed, without anyone waiting for it.
  (void)recorder.recordPayment({"o1", -1, recorderCashRecord("p1", "10.00"), PayMethod::cash, {}, {}});
  QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  ASSERT_EQ(recorderPayments(s, "o1").size(), 1u);
  EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
  EXPECT_TRUE(recorder.box().pending().empty());

  // The store is being left: the next one waits in the box until it opens again.
  s.putPricedOrder("o2", OrderFixture().line(4.00).json());
  tasks.setClosing();
  const RecordedPayment kept =
      awaitTask(PaymentRecorder::outcome(recorder.recordPayment({"o2", -1, recorderCashRecord("p2", "4.00"), PayMethod::cash, {}, {}})));
  EXPECT_FALSE(kept.recorded);
  EXPECT_TRUE(kept.kept);
  EXPECT_TRUE(recorderPayments(s, "o2").empty());

  StoreTaskOwner reopened;
  PaymentRecorder next({*s.orders, reopened, {}});
  EXPECT_EQ(awaitTask(next.flush()), 1);
  ASSERT_EQ(recorderPayments(s, "o2").size(), 1u);
  EXPECT_EQ(s.orders->snapshot("o2", -1)->value("status", std::string()), "CLOSED")
      << "a kept payment that pays its ticket completes it";
}

TEST(PaymentRecorder, ARecordingEndsWhenItsPaymentCannotBeKept) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture().line(10.00).json());
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});
  Json record = recorderCashRecord("p1", "10.00");
  record["raw_response"] = std::string("\xff\xfe reply", 8);  // not UTF-8: the box cannot write it
  const auto recording = recorder.recordPayment({"o1", -1, record, PayMethod::cash, {}, {}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return recording->done; }, 5000)) << "a screen waiting on it goes on";
  EXPECT_FALSE(recording->outcome.kept);
  QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  EXPECT_EQ(tasks.running(), 0);
}

TEST(PaymentRecorder, AVoidIsClaimedOncePerPayment) {
  PayStation s;
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {}});
  auto first = recorder.claim("p1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(recorder.claim("p1")) << "a second tap while the first runs";
  EXPECT_TRUE(recorder.claim("p2"));
  first.reset();
  EXPECT_TRUE(recorder.claim("p1")) << "free again once the first has ended";
}

// How a scripted gift-card backend answers one movement: as made (once per reference,
// a repeat answered as done), refused, or made with its answer lost on the way.
enum class LedgerAnswer { normal, refused, lost };

GiftCardTxResult ledgerAnswer(LedgerAnswer answer, const std::string& ref, bool done, double balance) {
  GiftCardTxResult tx;
  if (answer == LedgerAnswer::refused) {
    tx.answered = true;
    tx.message = "Gift card not found";
  } else if (answer == LedgerAnswer::lost) {
    tx.message = "No response from transaction";
  } else {
    tx.answered = true;
    tx.success = true;
    tx.alreadyDone = done;
    tx.txId = "tx-" + ref;
    tx.newBalance = balance;
  }
  return tx;
}

// Answers each reload as the backend would: once per reference, a repeat as done; or as
// scripted (a refusal, an answer lost on the way).
class CreditLedger final : public GiftCardLedger {
 public:
  using Answer = LedgerAnswer;
  std::deque<Answer> script;
  std::vector<std::string> references;
  double balance = 10.0;
  int moves = 0;

  QCoro::Task<Json> findByCardNumber(std::string) override { co_return Json(nullptr); }
  QCoro::Task<Json> createCard(std::string, bool, double, GiftCardDetails) override { co_return Json(nullptr); }
  QCoro::Task<GiftCardTxResult> transact(std::string, GiftCardTxType, double amount,
                                         GiftCardTxOptions options) override {
    const Answer answer = script.empty() ? Answer::normal : script.front();
    if (!script.empty()) script.pop_front();
    const std::string ref = options.refNumber.value_or("");
    if (answer == Answer::refused) co_return ledgerAnswer(answer, ref, false, balance);
    const bool done = std::find(references.begin(), references.end(), ref) != references.end();
    if (!done) {
      references.push_back(ref);
      balance += amount;
      ++moves;
    }
    // Lost: the card moved, the answer never came back.
    co_return ledgerAnswer(answer, ref, done, balance);
  }
};

Json giftCardRecord(const char* id) {
  return Json{{"id", id},         {"status", "APPROVED"}, {"method", "GIFTCARD"}, {"mode", "GIFTCARD"},
              {"action", "SALE"}, {"amount", "5.00"},     {"total", "5.00"},      {"tip", "0.00"},
              {"ext_info", Json{{"card_number", "7301"}}}};
}

Json boxKinds(PaymentRecorder& recorder) {
  Json kinds = Json::array();
  for (const Json& entry : recorder.box().pending()) kinds.push_back(entry.value("kind", std::string("payment")));
  return kinds;
}

TEST(PaymentRecorder, AGiftCardCreditBackKeepsItsIntentUntilItsMarkIsWritten) {
  using Answer = CreditLedger::Answer;
  struct Case {
    const char* name;
    std::vector<Answer> script;
    bool closing;        // the store is being left
    bool credited;       // the screen hears the card has its money
    const char* action;  // of the record afterwards
    Json box;            // kinds left in the box
  };
  const Case cases[] = {
      {"answered", {Answer::normal}, false, true, "VOID", Json::array()},
      {"refused", {Answer::refused}, false, false, "SALE", Json::array()},
      {"answer lost", {Answer::lost}, false, false, "SALE", Json::array({"credit"})},
      {"store being left", {Answer::normal}, true, true, "SALE", Json::array({"mark"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    Json order = OrderFixture().line(5.00).json();
    order["data"]["pay"] = Json::array({giftCardRecord("g1")});
    s.putPricedOrder("o1", order);
    CreditLedger ledger;
    ledger.script.assign(c.script.begin(), c.script.end());
    StoreTaskOwner tasks;
    if (c.closing) tasks.setClosing();
    PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
    const auto run = recorder.creditGiftCardBack({"o1", -1, "g1", "7301", 5.0, Json{{"void_by", "ann"}}});
    (void)awaitTask(PaymentRecorder::outcome(run));
    EXPECT_EQ(run->credited, c.credited) << run->message;
    EXPECT_EQ(recorderPayments(s, "o1")[0]["action"], c.action);
    EXPECT_EQ(boxKinds(recorder), c.box);
    if (c.credited && !c.closing) {
      EXPECT_EQ(recorderPayments(s, "o1")[0]["void_by"], "ann");
      EXPECT_EQ(recorderPayments(s, "o1")[0]["void_tx_id"], "tx-VOID-g1");
    }

    // The store opens again (or the station restarts): whatever was kept is finished,
    // the card moved once in all.
    StoreTaskOwner reopened;
    PaymentRecorder next({*s.orders, reopened, {&ledger, nullptr, nullptr}});
    (void)awaitTask(next.flush());
    EXPECT_TRUE(next.box().pending().empty()) << next.box().pending().dump();
    EXPECT_EQ(ledger.moves, c.script.front() == Answer::refused ? 0 : 1);
    EXPECT_EQ(recorderPayments(s, "o1")[0]["action"], c.script.front() == Answer::refused ? "SALE" : "VOID");
  }
}

// A gift-card charge's intent: left alone while its own run still asks, giving way to
// its answer kept in the box or on the ticket, and otherwise asked again once.
TEST(PaymentRecorder, AKeptChargeIntentIsAskedAgainOnlyWhenNothingElseCanRecordIt) {
  struct Case {
    const char* name;
    bool running;        // its run has not settled
    bool answerKept;     // the approved record waits in the box
    bool onTicket;       // the approved record is on the ticket
    int asked;           // calls the flush made
    std::size_t left;    // entries in the box afterwards
  };
  const Case cases[] = {
      {"its run still asks", true, false, false, 0, 1},
      {"settled, nothing recorded", false, false, false, 1, 0},
      {"its answer waits in the box", false, true, false, 0, 0},
      {"its answer is on the ticket", false, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    Json order = OrderFixture().line(5.00).json();
    if (c.onTicket) order["data"]["pay"] = Json::array({giftCardRecord("g1")});
    s.putPricedOrder("o1", order);
    CreditLedger ledger;
    StoreTaskOwner tasks;
    PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
    const Json intent = UnrecordedPayments::redeemEntry(
        "o1", -1, giftCardRecord("g1"),
        Json{{"kind", "gift_card"}, {"card_number", "7301"}, {"amount", 5.0}, {"reference", "PAY-g1"}});
    ASSERT_TRUE(awaitTask(recorder.box().keepRunning(intent)));
    // A try again keeps one intent.
    ASSERT_TRUE(awaitTask(recorder.box().keepRunning(intent)));
    if (!c.running) QCoro::waitFor(recorder.box().settle(intent["key"].get<std::string>(), false));
    if (c.answerKept) ASSERT_TRUE(awaitTask(recorder.box().keep("o1", -1, giftCardRecord("g1"))));
    (void)awaitTask(recorder.flush());
    EXPECT_EQ(static_cast<int>(ledger.references.size()), c.asked);
    if (c.asked) EXPECT_EQ(ledger.references[0], "PAY-g1");
    EXPECT_EQ(recorder.box().pending().size(), c.left) << recorder.box().pending().dump();
    EXPECT_EQ(recorderPayments(s, "o1").size(), c.running ? 0u : 1u);
  }
}

TEST(PaymentRecorder, ACreditBackThatStoppedBeforeItsMarkIsFinishedByTheNextFlush) {
  PayStation s;
  Json order = OrderFixture().line(5.00).json();
  order["data"]["pay"] = Json::array({giftCardRecord("g1")});
  s.putPricedOrder("o1", order);
  CreditLedger ledger;
  // The station reloaded the card and stopped before anything else: only the intent is left.
  GiftCardTxOptions first;
  first.refNumber = "VOID-g1";
  (void)awaitTask(ledger.transact("7301", GiftCardTxType::RELOAD, 5.0, first));
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
  ASSERT_TRUE(awaitTask(recorder.box().keepEntry(
      UnrecordedPayments::creditEntry("o1", -1, "g1", "7301", 5.0, Json{{"void_by", "ann"}}))));
  EXPECT_EQ(awaitTask(recorder.flush()), 1);
  const Json record = recorderPayments(s, "o1")[0];
  EXPECT_EQ(record["action"], "VOID");
  EXPECT_EQ(record["void_credited"], true);
  EXPECT_EQ(record["void_by"], "ann");
  EXPECT_EQ(ledger.moves, 1) << "the repeat is answered as done";
  EXPECT_TRUE(recorder.box().pending().empty());
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

// A void that leaves money due puts the order back among the open ones, as soon as the
// void is on it (directly, or from the box); one that leaves it paid keeps it closed.
TEST(PaymentRecorder, AVoidThatLeavesMoneyDueReopensTheOrder) {
  struct Case {
    const char* name;
    const char* cash;
    bool fromTheBox;
    bool reopened;
  } cases[] = {
      {"cash 10.00 and card 7.93, the card voided", "10.00", false, true},
      {"the same void kept in the box and flushed", "10.00", true, true},
      {"cash that covers the order alone", "17.93", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    s.putPricedOrder("o1", OrderFixture().line(17.93).json());
    Json card = recorderCashRecord("card1", "7.93");
    card["method"] = "CREDIT";
    card["mode"] = "CREDIT";
    for (const Json& p : {recorderCashRecord("cash1", c.cash), card}) {
      PaymentRecorder::Payment payment;
      payment.orderId = "o1";
      payment.record = p;
      payment.method = p["method"] == "CASH" ? PayMethod::cash : PayMethod::credit_card;
      (void)awaitTask(PaymentRecorder::outcome(s.recorder().recordPayment(std::move(payment))));
    }
    ASSERT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
    ASSERT_TRUE(s.orders->isPaid("o1", -1));
    PaymentRecorder::Mark voidMark{"o1", -1, "card1", Json{{"action", "VOID"}}, std::nullopt};
    if (c.fromTheBox) {
      StoreTaskOwner closing;
      closing.setClosing();
      PaymentRecorder blocked({*s.orders, closing, {}});
      const RecordedPayment kept = awaitTask(PaymentRecorder::outcome(blocked.markPayment(voidMark)));
      ASSERT_TRUE(kept.kept);
      EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED") << "not before it is written";
      EXPECT_EQ(awaitTask(s.recorder().flush()), 1);
    } else {
      (void)awaitTask(PaymentRecorder::outcome(s.recorder().markPayment(voidMark)));
    }
    const Json order = *s.orders->snapshot("o1", -1);
    EXPECT_EQ(order.value("status", std::string()) != "CLOSED", c.reopened) << order.value("status", std::string());
    EXPECT_EQ(order.value("open", Json(nullptr)) == Json(true), c.reopened);
    EXPECT_EQ(s.orders->isPaid("o1", -1), !c.reopened) << "the ticket's PAID stamp goes with the void";
    if (c.reopened) EXPECT_DOUBLE_EQ(readRemaining(order), 7.93);
  }
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

// A card sale's intent kept before the request: alone after a stop it becomes the order's
// unknown sale; with its answer kept too, the answer goes on the ticket, once; while the
// sale still runs on this station it waits.
TEST(UnrecordedPayments, ASalesIntentGivesWayToItsAnswer) {
  struct Case {
    const char* name;
    bool answerKept;
    bool running;
    const char* status;  // on the ticket after the flush; "" nothing
  } cases[] = {
      {"the intent alone", false, false, "UNKNOWN"},
      {"the intent and its approval", true, false, "APPROVED"},
      {"the intent of a sale still running", false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    s.putPricedOrder("o1", OrderFixture().line(10.00).json());
    Json intent = recorderCashRecord("p1", "10.00");
    intent["method"] = "CREDIT";
    intent["status"] = "UNKNOWN";
    Json approved = intent;
    approved["status"] = "APPROVED";
    std::shared_ptr<void> claim;
    if (c.running) claim = s.recorder().claimSale("o1");
    UnrecordedPayments& box = s.recorder().box();
    ASSERT_TRUE(awaitTask(box.keepEntry(UnrecordedPayments::saleEntry("o1", -1, intent))));
    if (c.answerKept) ASSERT_TRUE(awaitTask(box.keep("o1", -1, approved)));
    (void)awaitTask(s.recorder().flush());
    const Json pay = recorderPayments(s, "o1");
    if (!*c.status) {
      EXPECT_TRUE(pay.empty()) << pay.dump();
      EXPECT_EQ(box.pending().size(), 1u) << "it waits for its own run";
      continue;
    }
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["status"], c.status);
    EXPECT_TRUE(box.pending().empty()) << box.pending().dump();
  }
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

// A gift-card backend that applies each reference once and answers a repeat as done;
// `onTransact` runs as each call arrives, before its answer.
class LoadLedger final : public GiftCardLedger {
 public:
  using Answer = LedgerAnswer;
  std::deque<Answer> script;
  std::set<std::string> cards;     // known to the backend
  std::vector<std::string> calls;  // "<movement> <reference>", in order
  std::vector<std::string> moved;  // references applied
  std::function<void()> onTransact;

  QCoro::Task<Json> findByCardNumber(std::string number) override {
    if (!cards.count(number)) co_return Json(nullptr);
    co_return Json{{"card_number", number}};
  }
  QCoro::Task<Json> createCard(std::string number, bool, double, GiftCardDetails) override {
    cards.insert(number);
    co_return Json{{"card_number", number}};
  }
  QCoro::Task<GiftCardTxResult> transact(std::string, GiftCardTxType type, double,
                                         GiftCardTxOptions options) override {
    const std::string ref = options.refNumber.value_or("");
    calls.push_back(std::string(giftCardTxTypeName(type)) + " " + ref);
    if (onTransact) onTransact();
    const Answer answer = script.empty() ? Answer::normal : script.front();
    if (!script.empty()) script.pop_front();
    if (answer == Answer::refused) co_return ledgerAnswer(answer, ref, false, 25.0);
    const bool done = std::find(moved.begin(), moved.end(), ref) != moved.end();
    if (!done) moved.push_back(ref);
    co_return ledgerAnswer(answer, ref, done, 25.0);
  }
};

// A $25 gift card sold as the ticket's one line, "gc1".
Json soldCardOrder(bool reload) {
  return OrderFixture()
      .line(25.00, "0.00", 1,
            Json{{"id", "gc1"}, {"kind", "GIFTCARD"}, {"gc_card_number", "8801"}, {"gc_amount", 25.0},
                 {"gc_is_reload", reload}})
      .json();
}

Json soldLine(PayStation& s) { return s.orders->snapshot("o1", -1)->at("data").at("details").at(0); }

RecordedPayment payInCash(PaymentRecorder& recorder, StoreTaskOwner& tasks) {
  const auto recording = recorder.recordPayment({"o1", -1, recorderCashRecord("p1", "25.00"), PayMethod::cash, {}, {}});
  QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  return recording->outcome;
}

// The completion keeps each card load in the box before it is sent, and the intent
// leaves once the line is marked loaded.
TEST(PaymentRecorder, ACardLoadIsKeptInTheBoxBeforeItIsSent) {
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "reload" : "activate");
    PayStation s;
    s.putPricedOrder("o1", soldCardOrder(reload));
    LoadLedger ledger;
    if (reload) ledger.cards.insert("8801");
    StoreTaskOwner tasks;
    PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
    Json keptAtTheCall;
    ledger.onTransact = [&] { keptAtTheCall = recorder.box().pending(); };
    const RecordedPayment out = payInCash(recorder, tasks);
    EXPECT_TRUE(out.paid);
    EXPECT_FALSE(out.completion.has_value()) << "no card failed";
    // The load beside the completion it belongs to.
    ASSERT_EQ(keptAtTheCall.size(), 2u) << keptAtTheCall.dump();
    EXPECT_EQ(keptAtTheCall[0]["kind"], "completion");
    EXPECT_EQ(keptAtTheCall[1]["kind"], "load");
    EXPECT_EQ(keptAtTheCall[1]["load"]["reference"], "LOAD-gc1");
    EXPECT_EQ(keptAtTheCall[1]["load"]["card_number"], "8801");
    EXPECT_EQ(keptAtTheCall[1]["load"]["reload"], reload);
    EXPECT_EQ(ledger.calls, std::vector<std::string>{std::string(reload ? "RELOAD" : "ACTIVATE") + " LOAD-gc1"});
    EXPECT_EQ(soldLine(s)["gc_fulfilled"], true);
    EXPECT_TRUE(recorder.box().pending().empty()) << recorder.box().pending().dump();
  }
}

// A sold card the backend refuses at the completion is told to staff once, by the
// order's number and the card's last four digits; a lost answer (the flush tries it
// again) and a load made tell nobody.
TEST(PaymentRecorder, ARefusedCardLoadIsToldToStaff) {
  using Answer = LoadLedger::Answer;
  const struct {
    const char* name;
    Answer answer;
    bool told;
  } cases[] = {
      {"refused", Answer::refused, true}, {"answer lost", Answer::lost, false}, {"loaded", Answer::normal, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    Json order = soldCardOrder(false);
    order["daily_seq"] = 12;
    s.putPricedOrder("o1", order);
    LoadLedger ledger;
    ledger.script = {c.answer};
    StoreTaskOwner tasks;
    PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
    std::vector<Json> told;
    recorder.setTellStaff([&](Json header) { told.push_back(std::move(header)); });
    (void)payInCash(recorder, tasks);
    ASSERT_EQ(told.size(), c.told ? 1u : 0u);
    if (!c.told) continue;
    EXPECT_EQ(told[0]["kind"], "gift_card_load_refused");
    EXPECT_EQ(told[0]["order"], "#12");
    EXPECT_EQ(told[0]["card"], "****8801");
    EXPECT_EQ(told[0]["amount"], "25.00");
    const std::string text = told[0]["text"].get<std::string>();
    EXPECT_NE(text.find("#12"), std::string::npos) << text;
    EXPECT_NE(text.find("****8801"), std::string::npos) << text;
  }
}

// The station stopped after the payment reached its ticket and before the completion
// kept any load: the ticket is paid, no card loaded, and the box holds the completion.
// The next station's flush finishes it: the ticket closed, the card loaded once, the
// line fulfilled, the box empty; a second flush sends nothing more.
TEST(PaymentRecorder, ACompletionLeftByAStoppedStationIsFinishedByTheNextFlush) {
  PayStation s;
  Json order = soldCardOrder(false);
  order["data"]["pay"] = Json::array({recorderCashRecord("p1", "25.00")});
  s.putPricedOrder("o1", order);
  LoadLedger ledger;
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
  ASSERT_TRUE(awaitTask(recorder.box().keepEntry(UnrecordedPayments::completionEntry("o1", -1, "CASH"))));
  EXPECT_TRUE(ledger.calls.empty());
  (void)awaitTask(recorder.flush());
  (void)awaitTask(recorder.flush());
  EXPECT_EQ(ledger.calls, std::vector<std::string>{"ACTIVATE LOAD-gc1"});
  EXPECT_EQ(soldLine(s)["gc_fulfilled"], true);
  EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
  EXPECT_TRUE(recorder.box().pending().empty()) << recorder.box().pending().dump();
}

// The completion goes into the box before the payment leaves it.
TEST(PaymentRecorder, TheCompletionIsKeptBeforeThePaymentLeavesTheBox) {
  PayStation s;
  s.putPricedOrder("o1", soldCardOrder(false));
  LoadLedger ledger;
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
  bool completionBeforeTheCall = false;
  ledger.onTransact = [&] {
    for (const Json& e : recorder.box().pending()) completionBeforeTheCall |= e.value("kind", "") == "completion";
  };
  const RecordedPayment out = payInCash(recorder, tasks);
  EXPECT_TRUE(out.paid);
  EXPECT_TRUE(completionBeforeTheCall);
  EXPECT_TRUE(recorder.box().pending().empty()) << "taken out once its load was done";
}

// A load whose line was not marked (its answer lost, or the station stopped after or
// before the call) is finished by the next station's flush under the same reference:
// the card is loaded once and the line marked; a refusal drops it, no answer keeps it.
TEST(PaymentRecorder, AKeptCardLoadIsSettledByTheNextFlushUnderItsReference) {
  using Answer = LoadLedger::Answer;
  struct Case {
    const char* name;
    bool lostAnswer;     // the first run's answer was lost (else the station stopped)
    bool sentFirst;      // the first call reached the backend before the stop
    Answer finish;       // the flush's call
    bool fulfilled;      // the line is marked loaded afterwards
    std::size_t moves;   // movements at the backend
    bool intentLeft;     // still in the box after the flush
  };
  const Case cases[] = {
      {"answer lost, the repeat is answered as done", true, true, Answer::normal, true, 1, false},
      {"stopped after the load, before its mark", false, true, Answer::normal, true, 1, false},
      {"stopped before the load was sent", false, false, Answer::normal, true, 1, false},
      {"stopped before the load, refused at the finish", false, false, Answer::refused, false, 0, false},
      {"answer lost, still no answer at the finish", true, true, Answer::lost, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    s.putPricedOrder("o1", soldCardOrder(false));
    LoadLedger ledger;
    Json intent;
    {
      StoreTaskOwner tasks;
      PaymentRecorder first({*s.orders, tasks, {&ledger, nullptr, nullptr}});
      ledger.onTransact = [&] { intent = first.box().pending(); };
      if (c.lostAnswer) ledger.script = {Answer::lost};
      const RecordedPayment out = payInCash(first, tasks);
      // The load beside its completion.
      ASSERT_EQ(intent.size(), 2u) << "kept before the call";
      if (c.lostAnswer) {
        ASSERT_TRUE(out.completion.has_value());
        EXPECT_EQ(out.completion->failed, 1);
        EXPECT_EQ(first.box().pending(), Json::array({intent[1]})) << "the load's intent stays for the flush";
      }
    }
    ledger.onTransact = nullptr;
    if (!c.lostAnswer) {
      // The station stopped with its intent kept and the line not marked: what the
      // restart finds.
      QCoro::waitFor(s.orders->editOrder("o1", [](Json& t) {
        for (const char* key : {"gc_fulfilled", "gc_tx_id", "gc_new_balance"}) t["data"]["details"][0].erase(key);
      }, -1));
      if (!c.sentFirst) ledger.moved.clear();
      ASSERT_TRUE(awaitTask(s.orders->writeString(UnrecordedPayments::kBoxKey, intent.dump())).ok());
    }
    const std::size_t callsBefore = ledger.calls.size();
    ledger.script = {c.finish};
    StoreTaskOwner reopened;
    PaymentRecorder next({*s.orders, reopened, {&ledger, nullptr, nullptr}});
    std::vector<Json> staffTold;
    next.setTellStaff([&](Json header) { staffTold.push_back(std::move(header)); });
    (void)awaitTask(next.flush());
    // Only a refusal needs staff: the card holds nothing the guest paid for.
    ASSERT_EQ(staffTold.size(), c.finish == Answer::refused ? 1u : 0u);
    if (!staffTold.empty()) {
      EXPECT_EQ(staffTold[0]["kind"], "gift_card_load_refused");
      EXPECT_EQ(staffTold[0]["card"], "****8801");
    }
    ASSERT_EQ(ledger.calls.size(), callsBefore + 1) << "asked once more";
    EXPECT_EQ(ledger.calls.back(), "ACTIVATE LOAD-gc1") << "under the same reference";
    EXPECT_EQ(ledger.moved.size(), c.moves);
    EXPECT_EQ(soldLine(s).value("gc_fulfilled", Json(false)), Json(c.fulfilled)) << soldLine(s).dump();
    if (c.fulfilled) EXPECT_EQ(soldLine(s)["gc_tx_id"], "tx-LOAD-gc1");
    EXPECT_EQ(next.box().pending().size(), c.intentLeft ? 1u : 0u) << next.box().pending().dump();
    // A later flush asks nothing more of a load that ended.
    (void)awaitTask(next.flush());
    EXPECT_EQ(ledger.calls.size(), callsBefore + 1 + (c.intentLeft ? 1 : 0));
  }
}

// A kept load the station could not finish, then the line voided or the order's money
// given back at another station: the restart's flush sends no load for it.
TEST(PaymentRecorder, AKeptCardLoadNoLongerOwedIsNotSent) {
  struct Case {
    const char* name;
    std::function<void(Json&)> meanwhile;
  };
  const Case cases[] = {
      {"the line voided", [](Json& t) { t["data"]["details"][0]["status"] = "VOID"; }},
      {"the order's payment taken back", [](Json& t) { t["data"]["pay"] = Json::array(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation s;
    s.putPricedOrder("o1", soldCardOrder(false));
    LoadLedger ledger;
    Json intent;
    {
      StoreTaskOwner tasks;
      PaymentRecorder first({*s.orders, tasks, {&ledger, nullptr, nullptr}});
      ledger.onTransact = [&] { intent = first.box().pending(); };
      ledger.script = {LoadLedger::Answer::lost};
      (void)payInCash(first, tasks);
      ASSERT_EQ(first.box().pending().size(), 1u) << "the intent stays for the flush";
    }
    ledger.onTransact = nullptr;
    QCoro::waitFor(s.orders->editOrder("o1", c.meanwhile, -1));
    const std::size_t callsBefore = ledger.calls.size();
    StoreTaskOwner reopened;
    PaymentRecorder next({*s.orders, reopened, {&ledger, nullptr, nullptr}});
    (void)awaitTask(next.flush());
    EXPECT_EQ(ledger.calls.size(), callsBefore) << "no load sent for money no longer owed";
    EXPECT_NE(soldLine(s).value("gc_fulfilled", Json(false)), Json(true));
    EXPECT_TRUE(next.box().pending().empty()) << next.box().pending().dump();
  }
}

// A load whose intent cannot be kept (the station's box refuses the write) is not made,
// and the completion reports the card as failed, which the pay panel warns of.
TEST(PaymentRecorder, NoCardLoadWhenItsIntentCannotBeKept) {
  PayStation s;
  s.putPricedOrder("o1", soldCardOrder(false));
  LoadLedger ledger;
  StoreTaskOwner tasks;
  PaymentRecorder recorder({*s.orders, tasks, {&ledger, nullptr, nullptr}});
  // Another connection takes the box's table away: every later write of the box fails.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(s.dir.filePath("orders.db").toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE entries", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const RecordedPayment out = payInCash(recorder, tasks);
  EXPECT_TRUE(out.paid);
  ASSERT_TRUE(out.completion.has_value());
  EXPECT_EQ(out.completion->failed, 1);
  EXPECT_TRUE(ledger.calls.empty()) << "the card was not asked";
  EXPECT_TRUE(ledger.cards.empty()) << "no card made either";
  EXPECT_FALSE(soldLine(s).value("gc_fulfilled", Json(false)).get<bool>());
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

// Two cards sold on one ticket, the station stopped during the first card's load: the
// restart's flush loads the first under its reference (the backend answers it as done)
// and then the second, which no entry named: each card is loaded once.
TEST(PaymentRecorder, EveryCardOfAStoppedCompletionIsLoadedOnce) {
  PayStation s;
  s.putPricedOrder("o1", OrderFixture()
                             .line(25.00, "0.00", 1,
                                   Json{{"id", "gc1"}, {"kind", "GIFTCARD"}, {"gc_card_number", "8801"},
                                        {"gc_amount", 25.0}, {"gc_is_reload", false}})
                             .line(25.00, "0.00", 1,
                                   Json{{"id", "gc2"}, {"kind", "GIFTCARD"}, {"gc_card_number", "8802"},
                                        {"gc_amount", 25.0}, {"gc_is_reload", false}})
                             .json());
  LoadLedger ledger;
  Json atTheStop;
  {
    StoreTaskOwner tasks;
    PaymentRecorder first({*s.orders, tasks, {&ledger, nullptr, nullptr}});
    ledger.onTransact = [&] {
      if (atTheStop.is_null()) atTheStop = first.box().pending();
    };
    const auto recording =
        first.recordPayment({"o1", -1, recorderCashRecord("p1", "50.00"), PayMethod::cash, {}, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000));
  }
  ledger.onTransact = nullptr;
  ASSERT_EQ(atTheStop.size(), 2u) << atTheStop.dump();
  // What the stop left: the first card loaded at the backend, no line marked, the box
  // with the completion and the first load.
  QCoro::waitFor(s.orders->editOrder("o1", [](Json& t) {
    for (Json& line : t["data"]["details"])
      for (const char* key : {"gc_fulfilled", "gc_tx_id", "gc_new_balance"}) line.erase(key);
  }, -1));
  ledger.moved = {"LOAD-gc1"};
  ASSERT_TRUE(awaitTask(s.orders->writeString(UnrecordedPayments::kBoxKey, atTheStop.dump())).ok());
  ledger.calls.clear();

  StoreTaskOwner reopened;
  PaymentRecorder next({*s.orders, reopened, {&ledger, nullptr, nullptr}});
  (void)awaitTask(next.flush());
  (void)awaitTask(next.flush());
  EXPECT_EQ(ledger.calls, (std::vector<std::string>{"ACTIVATE LOAD-gc1", "ACTIVATE LOAD-gc2"}));
  EXPECT_EQ(ledger.moved, (std::vector<std::string>{"LOAD-gc1", "LOAD-gc2"})) << "each card once";
  const Json lines = s.orders->snapshot("o1", -1)->at("data").at("details");
  for (const Json& line : lines) EXPECT_EQ(line.value("gc_fulfilled", Json(false)), Json(true)) << line.dump();
  EXPECT_TRUE(next.box().pending().empty()) << next.box().pending().dump();
}

}  // namespace
}  // namespace kestrio
