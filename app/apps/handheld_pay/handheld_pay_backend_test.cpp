// The handheld's gift-card payment over the real gateway: the look-up, the amount checks,
// the REDEEM naming the order, and what a full or a partial redemption leaves on the
// order.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/handheld_pay/handheld_gift_card_dialog.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/store/store_task_owner.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/router/detached_task.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using events_test::harness;
using testing::OrderFixture;

// Gives the first row's value as text. No rows, a missing column and a null all give an empty
// string, so an absent row shows up as a failed comparison instead of an exception.
std::string handheldBackendFirst(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows[0].contains(key) || rows[0][key].is_null()) return {};
  const Json& v = rows[0][key];
  // A value that is not a string is written as its JSON text.
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// Call open() first in each test: the ids and the card service are empty until then. The helpers
// read and write the tables directly, so that what the service did can be checked without going
// through it.
class HandheldPayBackend : public events_test::BackendTest {
 protected:
  void open(const char* who) {
    member = std::make_unique<events_test::Member>(events_test::signIn(who));
    storeId = events_test::createStore({member.get()});
    // Read back from the new store's row, because the card rows below are keyed by organisation as
    // well as by store.
    orgId = QString::fromStdString(handheldBackendFirst(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
    ASSERT_FALSE(orgId.isEmpty());
    cards = std::make_unique<GiftCardService>(orgId, storeId, *member->client);
  }
  // Puts the row straight into the card table. QString::number() without a format keeps six
  // significant digits, which is enough for 30 or 100, but 12345.67 would arrive as 12345.7.
  void card(const char* number, double balance, bool active = true) const {
    harness().query(
        "INSERT INTO app_public.giftcard_tb (org_id, store_id, card_number, balance, active) "
        "VALUES ($1::uuid, $2::uuid, $3, $4::numeric, $5::boolean)",
        {orgId, storeId, QString::fromLatin1(number), QString::number(balance), active ? QStringLiteral("true") : QStringLiteral("false")});
  }
  // Compared as text, so a test expects the exact decimals, such as "80.00". A card that does not
  // exist gives an empty string.
  std::string balanceOf(const char* number) const {
    return handheldBackendFirst(
        harness().query("SELECT balance::text AS b FROM app_public.giftcard_tb WHERE org_id = $1::uuid AND card_number = $2",
                        {orgId, QString::fromLatin1(number)}),
        "b");
  }
  // Takes the newest REDEEM of the card within this organisation, or an empty string when there
  // was none.
  std::string lastRedeemRef(const char* number) const {
    return handheldBackendFirst(
        harness().query("SELECT t.ref_number AS r FROM app_public.giftcard_tx_tb t JOIN app_public.giftcard_tb c "
                        "ON c.id = t.giftcard_id WHERE c.card_number = $1 AND c.org_id = $2::uuid AND t.tx_type = 'REDEEM' "
                        "ORDER BY t.created_at DESC LIMIT 1",
                        {QString::fromLatin1(number), orgId}),
        "r");
  }

  std::unique_ptr<events_test::Member> member;
  QString storeId, orgId;
  // Declared after the member, so it is destroyed first, while the client it was made with still
  // exists.
  std::unique_ptr<GiftCardService> cards;
};

TEST_F(HandheldPayBackend, LookUpAndAmountChecks) {
  open("hh-gift-look");
  // Four kinds of card: 7001 holds less than the 45 due, 7002 holds more, 7003 is inactive, and
  // the long number is the one read from a swiped track. 7999 is left out on purpose, for the case
  // that is not found.
  card("7001", 30);
  card("7002", 80);
  card("7003", 25, false);
  card("6006491234567890", 40);
  struct LookUp {
    const char* typed;
    double due;
    const char* field;     // the card field afterwards
    const char* proposed;  // the amount field; "" when the card is not usable
    const char* message;
  } lookups[] = {
      {"7001", 45, "7001", "30.00", nullptr},
      {"7002", 45, "7002", "45.00", nullptr},
      {"7003", 45, "7003", "", "Gift card is inactive"},
      {"7999", 45, "7999", "", "Gift card not found"},
      {";6006491234567890=2512101?", 45, "6006491234567890", "40.00", nullptr},
  };
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.typed);
    // A new dialog for each case, so no card found earlier can carry over into the next.
    HandheldGiftCardDialog dialog(*cards, "o-look", c.due);
    dialog.cardField()->setText(QString::fromLatin1(c.typed));
    QCoro::waitFor(dialog.searchCard());
    EXPECT_EQ(dialog.cardField()->text(), QString::fromLatin1(c.field));
    EXPECT_EQ(dialog.message(), c.message ? std::optional<QString>(QString::fromLatin1(c.message)) : std::nullopt);
    const bool usable = *c.proposed != '\0';
    // The dialog is never shown in this test, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the child would show if the dialog did.
    EXPECT_EQ(dialog.redeemButton()->isVisibleTo(&dialog), usable);
    EXPECT_EQ(dialog.balanceBox()->isVisibleTo(&dialog), usable);
    if (usable) EXPECT_EQ(dialog.amountField()->text(), QString::fromLatin1(c.proposed));
  }

  // The card holds 80 and 45 is due. 50 is over the amount due only, while 90 is over both and
  // gets the message about the balance, which fixes which of the two messages wins.
  struct Typed {
    const char* amount;
    const char* message;
  } typed[] = {
      {"50", "Amount exceeds order total"},
      {"90", "Amount exceeds card balance"},
      {"0", "Invalid amount"},
      {"abc", "Invalid amount"},
  };
  HandheldGiftCardDialog dialog(*cards, "o-typed", 45);
  dialog.cardField()->setText(QStringLiteral("7002"));
  QCoro::waitFor(dialog.searchCard());
  EXPECT_EQ(dialog.balanceText(), QStringLiteral("$80.00"));
  for (const auto& t : typed) {
    dialog.amountField()->setText(QString::fromLatin1(t.amount));
    // One dialog serves all four tries: a refused amount returns before the charge starts and
    // leaves the found card in place.
    QCoro::waitFor(dialog.processPayment());
    EXPECT_EQ(dialog.message(), QString::fromLatin1(t.message)) << t.amount;
    EXPECT_FALSE(dialog.redeemed().has_value()) << t.amount;
  }
  EXPECT_EQ(balanceOf("7002"), "80.00") << "nothing was charged";

  // While the REDEEM runs the card may be charged: the dialog cannot be left.
  dialog.amountField()->setText(QStringLiteral("10"));
  // The coroutine runs up to its first real wait as soon as it is called, so the busy state can be
  // checked on the next line. The task is kept to be awaited further down.
  QCoro::Task<> redeem = dialog.processPayment();
  EXPECT_TRUE(dialog.redeeming());
  EXPECT_FALSE(dialog.cancelButton()->isEnabled());
  dialog.reject();
  EXPECT_TRUE(dialog.redeeming()) << "Escape is refused too";
  QCoro::waitFor(std::move(redeem));
  ASSERT_TRUE(dialog.redeemed().has_value());
  // 80 less the 10 typed.
  EXPECT_EQ(balanceOf("7002"), "70.00");
  EXPECT_EQ(lastRedeemRef("7002"), "PAY-" + dialog.paymentId()) << "the payment's own reference";
  EXPECT_EQ((*dialog.redeemed())["payment_id"], dialog.paymentId()) << "the record takes the payment's id";
}

// The station stops after the card was charged and before the payment was recorded: the
// charge's intent in its box is finished by the next station's flush, which asks the
// gateway again under the same reference; the card moves once, the ticket gets one record.
TEST_F(HandheldPayBackend, AChargeTheStationDidNotRecordIsRecordedOnceByTheNextFlush) {
  open("hh-gift-stop");
  card("7101", 50);
  testing::PayStation s;
  s.putPricedOrder("o-stop", OrderFixture().line(20.00).json());
  std::string paymentId;
  {
    // This scope is the first station's life. Its recorder, tasks and dialog go at the closing
    // brace, while the orders in the outer station stay for the second recorder.
    StoreTaskOwner tasks;
    PaymentRecorder recorder({*s.orders, tasks, {cards.get(), nullptr, nullptr}});
    HandheldGiftCardDialog dialog(*cards, "o-stop", 20);
    // Stands in for the record the page would make. The amounts are fixed text and have to match
    // the 15 typed below; the movement's id is left empty because an intent does not know it.
    dialog.keepIntentIn(&recorder.box(), [](Json charged) {
      return Json{{"id", charged["payment_id"]}, {"status", "APPROVED"}, {"method", "GIFTCARD"},
                  {"amount", "15.00"},           {"total", "15.00"},     {"trans_id", ""},
                  {"ext_info", Json{{"card_number", charged["card_number"]}, {"tx_id", nullptr}}}};
    });
    // Copied out, since the dialog is gone when the later checks need it.
    paymentId = dialog.paymentId();
    dialog.cardField()->setText(QStringLiteral("7101"));
    QCoro::waitFor(dialog.searchCard());
    dialog.amountField()->setText(QStringLiteral("15"));
    QCoro::waitFor(dialog.processPayment());
    ASSERT_TRUE(dialog.redeemed().has_value());
    // The charge succeeded, yet no listener was set to record it, so its intent is still waiting
    // in the box.
    ASSERT_EQ(recorder.box().pending().size(), 1u);
  }
  // 50 less 15, taken by the first station.
  EXPECT_EQ(balanceOf("7101"), "35.00");
  StoreTaskOwner reopened;
  PaymentRecorder next({*s.orders, reopened, {cards.get(), nullptr, nullptr}});
  // One intent is finished here. The flush after it must add nothing, which the single payment
  // checked below confirms.
  EXPECT_EQ(awaitTask(next.flush()), 1);
  (void)awaitTask(next.flush());
  const Json pay = s.orders->snapshot("o-stop", -1)->value("data", Json::object()).value("pay", Json::array());
  ASSERT_EQ(pay.size(), 1u) << pay.dump();
  EXPECT_EQ(pay[0]["id"], paymentId);
  EXPECT_FALSE(pay[0]["trans_id"].get<std::string>().empty()) << "the movement's id from the repeat";
  EXPECT_TRUE(next.box().pending().empty()) << next.box().pending().dump();
  EXPECT_EQ(balanceOf("7101"), "35.00") << "the repeat moved nothing";
  // Counts the movements under the payment's reference: the first charge and the repeat share one
  // row.
  EXPECT_EQ(handheldBackendFirst(harness().query("SELECT count(*)::text AS n FROM app_public.giftcard_tx_tb "
                                                 "WHERE ref_number = $1",
                                                 {QString::fromStdString("PAY-" + paymentId)}),
                                 "n"),
            "1");
}

// A shown handheld station paying an order by gift card, the dialog driven as an operator would.
struct HandheldGiftStation : testing::PayStation {
  // Parent of the page, and shown in the constructor, because a child only counts as visible when
  // its parents are.
  QWidget host;
  // The places the page asked to go to; nothing is really opened.
  std::vector<QString> visits;
  std::vector<HandheldPaySuccess> successes;
  // Owned by the host. With closeDuringRedeem it is deleted midway and must not be used
  // afterwards, so that test watches the page through a QPointer.
  HandheldPayOrderPage* page = nullptr;

  bool closeDuringRedeem = false;
  std::vector<bool> pinAnswers;  // the PIN pad's answers, in turn
  int pinPads = 0;

  // Builds a page for order "o1" with 45.00 to pay and plays the operator through its hooks. Set
  // pinAnswers and closeDuringRedeem after construction but before the payment starts, since the
  // hooks read them when they are called.
  HandheldGiftStation(GiftCardService& cards, const char* cardNumber, const char* amount, bool realSuccess = false) {
    giftCards = &cards;
    setDocument("handheld_pay_admin", {"data", "allow_giftcard"}, true);
    host.resize(420, 800);
    host.show();
    OrderPageEnv env;
    env.store = context.get();
    env.orders = orders.get();
    env.tasks = &tasks;
    env.snacks = &snacks;
    env.sendReceipt = [](bool, QString, Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    env.go = [this](const QString& location, const QVariant&) { visits.push_back(location); };
    // Built anew on each call, with this station's own recorder put in, so payments land where
    // order() can see them.
    env.payContext = [this] {
      PayPanelContext c = panelContext();
      c.recorder = &recorder();
      return c;
    };
    HandheldPayDeps deps;
    const QString number = QString::fromLatin1(cardNumber);
    const QString typed = QString::fromLatin1(amount);
    deps.giftCardOpened = [this, number, typed](HandheldGiftCardDialog* dialog) {
      // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
      // into the coroutine's frame, while captures would go with the temporary lambda at the first
      // wait.
      runDetached([](HandheldGiftStation* s, QPointer<HandheldGiftCardDialog> d, QString number,
                     QString typed) -> QCoro::Task<> {
        d->cardField()->setText(number);
        co_await d->searchCard();
        if (!d) co_return;
        d->amountField()->setText(typed);
        // Started but not yet awaited, which leaves room to delete the page while the charge is on
        // its way.
        QCoro::Task<> redeem = d->processPayment();
        // The page (and its dialog) goes while the card is being charged.
        if (s->closeDuringRedeem) delete s->page;
        // The task holds the coroutine, so it can be awaited to its end even after the dialog has
        // gone.
        co_await std::move(redeem);
      }(this, dialog, number, typed));
    };
    deps.successDialog = [this](QWidget*, HandheldPaySuccess shown) -> QCoro::Task<> {
      successes.push_back(std::move(shown));
      co_return;
    };
    // Without the hook the page opens its real success dialog, which the first case below looks
    // for under the host.
    if (realSuccess) deps.successDialog = nullptr;
    deps.confirm = [this](QWidget*) -> QCoro::Task<bool> {
      // Answers run out to a refusal: with {false, true} the first pad is cancelled, the second is
      // accepted, and a third would be cancelled. The bound is checked before the list is read.
      const bool answer = pinPads < static_cast<int>(pinAnswers.size()) && pinAnswers[static_cast<std::size_t>(pinPads)];
      ++pinPads;
      co_return answer;
    };
    putPricedOrder("o1", OrderFixture().line(45.00).json());
    page = new HandheldPayOrderPage(env, context->storeId(), QStringLiteral("o1"), deps, &host);
    page->show();
  }
  // The handler may return while store tasks still run, so this also waits up to five seconds for
  // them before a test reads the order.
  void pay() {
    testing::finish(page->_handleGiftCardPayment());
    QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  }
  // Returns a copy, so it shows the order at the time of the call; call it again after a change.
  Json order() const { return *orders->snapshot("o1", -1); }
};

TEST_F(HandheldPayBackend, AFullRedemptionClosesTheOrderAndAPartialOneLeavesTheRestDue) {
  open("hh-gift-pay");
  card("123", 100);
  card("7004", 30);
  card("6006491234567890", 100);
  card("7005", 50);
  {
    HandheldGiftStation s(*cards, "123", "45.00", true);
    s.pinAnswers = {false, true};
    // Not awaited here: the payment ends only after its success dialog is closed, and the test has
    // to press that dialog's button first.
    QCoro::Task<> paying = s.page->_handleGiftCardPayment();
    PaymentSuccessDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Searched again on each turn, because the dialog appears only after the look-up and the
          // charge have been answered.
          const auto found = s.host.findChildren<PaymentSuccessDialog*>();
          dialog = found.isEmpty() ? nullptr : found.first();
          return dialog && dialog->isVisible();
        },
        10000));
    EXPECT_TRUE(s.visits.empty()) << "the cover waits for the dialog";
    dialog->pressBottom();
    // Lets the event loop handle the cancelled pad before its effects are checked.
    QTest::qWait(50);
    EXPECT_EQ(s.pinPads, 1);
    EXPECT_TRUE(s.visits.empty()) << "a cancelled PIN pad leaves the dialog open";
    dialog->pressBottom();
    testing::finish(std::move(paying));
    QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    EXPECT_EQ(s.pinPads, 2);
    const Json pay = s.order()["data"]["pay"];
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0]["last4"], "123") << "a short number is its own last four";
    EXPECT_EQ(pay[0]["method"], "GIFTCARD");
    EXPECT_EQ(pay[0]["amount"], "45.00");
    EXPECT_EQ(pay[0]["ext_info"]["previous_balance"], 100.0);
    // 100 on the card less the 45.00 paid, the same figure the card table must show at the end.
    EXPECT_EQ(pay[0]["ext_info"]["new_balance"], 55.0);
    EXPECT_EQ(s.order().value("status", std::string()), "CLOSED");
    EXPECT_EQ(s.visits, (std::vector<QString>{QStringLiteral("/s/%1/app/handheld_pay").arg(s.context->storeId())}));
    EXPECT_EQ(balanceOf("123"), "55.00");
  }
  {
    HandheldGiftStation s(*cards, "6006491234567890", "45.00");
    s.pay();
    ASSERT_EQ(s.successes.size(), 1u);
    EXPECT_EQ(s.successes[0].cardLabel, QStringLiteral("Gift Card"));
    // Here the number is longer than four digits, so only its end is shown.
    EXPECT_EQ(s.successes[0].cardLast4, QStringLiteral("7890"));
    EXPECT_DOUBLE_EQ(s.successes[0].paidAmount, 45.0);
  }
  {
    HandheldGiftStation s(*cards, "7005", "45.00");
    s.closeDuringRedeem = true;
    // Becomes null when the hook deletes the page, which is the sign that the charge was under way
    // at that point.
    QPointer<HandheldPayOrderPage> page(s.page);
    QCoro::Task<> paying = s.page->_handleGiftCardPayment();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, 10000));
    testing::finish(std::move(paying));
    // Waits for the record itself, since it is written by a task that may end after the payment's
    // coroutine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.order()["data"].value("pay", Json::array()).size() == 1; }, 10000))
        << "a redemption answered after the page went is still recorded";
    QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    EXPECT_EQ(s.order().value("status", std::string()), "CLOSED");
    // 50 less 45: the card was charged although nobody was left to see the answer.
    EXPECT_EQ(balanceOf("7005"), "5.00");
    EXPECT_TRUE(s.successes.empty()) << "no page, no dialog";
  }
  {
    // 30.00 of the 45.00 is paid, so the order stays open and the page has to offer the other
    // 15.00.
    HandheldGiftStation s(*cards, "7004", "30.00");
    s.pay();
    const Json pay = s.order()["data"]["pay"];
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0]["amount"], "30.00");
    EXPECT_NE(s.order().value("status", std::string()), "CLOSED") << "15.00 is still due";
    EXPECT_TRUE(s.successes.empty());
    EXPECT_TRUE(s.visits.empty()) << "the page stays on the order";
    EXPECT_FALSE(s.page->isProcessing());
    QTest::qWait(20);
    // The card button is found beside the gift card button, and its text proves that the page took
    // up the new amount due.
    EXPECT_EQ(s.page->giftCardButton()->parentWidget()->findChild<QPushButton*>(QStringLiteral("payCard"))->text(),
              QStringLiteral("💳  Credit Card  $15.00"));
    EXPECT_EQ(balanceOf("7004"), "0.00");
  }
}

}  // namespace
}  // namespace kestrio
