// A guest's online card payment voided from a station against the real gateway: from
// the order details, the pay panel and the order void, the guest card gateway's function
// gives the charge back once, the counter's terminal is never asked, and the order is
// open again with its money due; a hosted checkout's payment is marked refunded in its
// portal as staff confirm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "app/apps/ecr/pax_operations.h"
#include "app/apps/orders/dispatcher/dialog_test_support.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/online_charge_void.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;
using testing::keyOf;
using testing::OrderPageBackendStation;
using testing::tap;

// One item, reached from POS through a group and a category. Its 25.70 is also the amount of the
// order line, the payments and the charge row, so a completed void leaves exactly 2570 cents due.
const char* kMenu = R"({
  "menu": {
    "POS": {"subs": ["g1"]},
    "g1": {"id": "g1", "name": "Food", "subs": ["c1"]},
    "c1": {"id": "c1", "kind": "CATEGORY", "name": "Mains", "subs": ["tb"]},
    "tb": {"id": "tb", "kind": "ITEM", "name": "Truffle Burger", "prices": {"unit_price": {"price": "25.70"}}}}
})";

// Collects the messages instead of showing them, so a test can compare the last one.
class Snacks final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

// Polls, because the dialog is opened by a coroutine that may get there later. Type, visibility
// and exact title must match; after `ms` without a match it returns null, which the caller has to
// assert.
template <class T>
T* shownDialog(const QString& title, int ms = 5000) {
  T* found = nullptr;
  waitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && d->windowTitle() == title) found = d;
        return found != nullptr;
      },
      ms);
  return found;
}

// Searches nested widgets too. On the returned list contains() compares whole labels, while on the
// joined text it finds a part of one.
QStringList labelsOf(QWidget* root) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>()) out << l->text();
  return out;
}

class OnlineVoidBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty text means success. A fatal failure in SetUp makes gtest skip the test body, so the
    // tests can use the pointers read below unchecked.
    const QString error = station.open(Json::parse(kMenu), Json{{"no_auth", true}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    StoreProviders& providers = *station.boundary().providers();
    orders = providers.read<OrderSession>();
    services = providers.read<OrderUiServices>();
    auto* client = providers.read<supabase::SupabaseClient>();
    ASSERT_TRUE(orders && services && client);
    completion = CompletionServices{providers.read<GiftCardService>(), providers.read<CouponService>(),
                                    providers.read<CustomerService>()};
    recorder = std::make_unique<PaymentRecorder>(PaymentRecorder::Deps{*orders, station.session().tasks(), completion});
    storeId = station.storeId();
    voids = std::make_unique<BackendOnlineChargeVoids>(storeId, *client);
    recorder->setOnlineChargeVoids(voids.get());
    // The order void is handed these services, while the details helper and the pay panel get the
    // recorder directly; all three screens therefore work with the same recorder and its online
    // voids.
    services->recorder = recorder.get();
    window.resize(1024, 768);
    window.show();
  }
  // Background tasks may still use the recorder, the window or the snacks, so they get up to ten
  // seconds to finish before the members are destroyed.
  void TearDown() override { waitUntil([&] { return station.session().tasks().running() == 0; }, 10000); }

  // A paid, closed order of one 25.70 line whose one payment is `pay`.
  std::string paidOrder(Json pay) {
    const std::string id = awaitTask(orders->createOrder(storeId.toStdString(), Json::object(), "dinein"))["uuid"];
    QCoro::waitFor(orders->editOrder(
        id,
        [&](Json& t) {
          t["data"]["details"] = Json::array({Json{{"id", "l1"},
                                                   {"kind", "ITEM"},
                                                   {"name", "Truffle Burger"},
                                                   {"unit_price", "25.70"},
                                                   {"count", "1"},
                                                   {"status", "PLACED"}}});
          // The payment is moved into the ticket, so this callback can fill in the order only
          // once.
          t["data"]["pay"] = Json::array({std::move(pay)});
          // Status, pay_status and open together describe a finished order; the tests later check
          // that a void reverses this.
          t["status"] = "CLOSED";
          t["pay_status"] = "PAID";
          t["open"] = false;
        },
        -1));
    return id;
  }
  // The guest card gateway's charge of that order, as "magensa-checkout" records it.
  void charged(const std::string& order, const std::string& payment) {
    // The payment id ($2) also serves as customer transaction id, and the order ($3) is both
    // order_uuid and used_by. The transaction tx42 and the digits 1111 have to agree with
    // guestCardPayment.
    OrderPageBackendStation::query(
        "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, last4, approval_code, "
        "transaction_id, customer_transaction_id, order_uuid, kind, used_by) VALUES ($1::uuid, $2, 25.70, '1111', "
        "'a1b2c3', 'tx42', $2, $3, 'order', $3)",
        {storeId, QString::fromStdString(payment), QString::fromStdString(order)});
  }
  Json chargeRow(const std::string& payment) {
    const Json rows = OrderPageBackendStation::query(
        "SELECT voided_at IS NOT NULL AS voided, coalesce(void_transaction_id, '') AS ref FROM "
        "app_public.online_card_charges WHERE payment_id = $1",
        {QString::fromStdString(payment)});
    // Without a row the caller gets an empty object, so its value() lookups give null and the
    // comparison fails instead of throwing.
    return rows.empty() ? Json::object() : rows[0];
  }
  Json ticket(const std::string& id) { return orders->snapshot(id).value_or(Json::object()); }
  OrderUiContext ctx(const std::string& id) {
    OrderScreen screen{&window, station.session().context(), orders, &snacks, nullptr, nullptr, services};
    return OrderUiContext{screen, id, -1, "dinein"};
  }
  // The order void's dialog is looked up among the window's children, not by title. Hidden frames
  // are passed over, and null means none is showing yet, which the waiting test relies on.
  OrderDialogFrame* frame() {
    for (auto* f : window.findChildren<OrderDialogFrame*>())
      if (f->isVisible()) return f;
    return nullptr;
  }
  PaymentVoidHost host() {
    PaymentVoidHost h;
    h.orders = orders;
    h.store = station.session().context();
    h.giftCards = completion.giftCardService;
    h.recorder = recorder.get();
    h.tasks = &station.session().tasks();
    h.snacks = &snacks;
    // Counts each request for the counter's terminal and supplies none, so a count of zero proves
    // that the void never turned to it.
    h.ecr.paxService = [this]() -> std::unique_ptr<PaxOperations> {
      ++terminalAsked;
      return nullptr;
    };
    return h;
  }

  // Declared first and so destroyed last: the recorder and the raw pointers below refer to objects
  // that live in the station.
  OrderPageBackendStation station;
  OrderSession* orders = nullptr;
  OrderUiServices* services = nullptr;
  CompletionServices completion;
  std::unique_ptr<PaymentRecorder> recorder;
  std::unique_ptr<BackendOnlineChargeVoids> voids;
  QString storeId;
  Snacks snacks;
  QWidget window;
  int terminalAsked = 0;
};

// Carries the same transaction and last digits as the row charged() inserts. The confirmation
// shows them with the card holder's name. Amounts are texts, as in the order line.
Json guestCardPayment(const std::string& id) {
  return Json{{"id", id},           {"kind", "magensa_manual"}, {"method", "CREDIT"},     {"mode", "CREDIT"},
              {"amount", "25.70"},  {"total", "25.70"},         {"gateway", "magensa"},   {"gw_kind", "MAGENSA"},
              {"gw_action", "SALE"}, {"status", "APPROVED"},    {"gw_status", "APPROVED"}, {"action", "SALE"},
              {"trans_id", "tx42"}, {"last4", "1111"},          {"card_holder_name", "Ann Guest"}};
}

TEST_F(OnlineVoidBackendTest, AGuestCardPaymentIsVoidedThroughItsGatewayAndTheOrderIsDueAgain) {
  enum class Screen { details, payPanel, orderVoid };
  struct Case {
    const char* name;
    const char* payment;
    Screen screen;
  };
  // Each case has its own payment id, because chargeRow finds the row by it; a void from an
  // earlier case could otherwise pass for this one.
  const Case cases[] = {
      {"the order details' Void", "0a0a0a0a0a0a4a0a8a0a0a0a0a0a0001", Screen::details},
      {"the pay panel's Void", "0a0a0a0a0a0a4a0a8a0a0a0a0a0a0002", Screen::payPanel},
      {"Recall's Void of the order", "0a0a0a0a0a0a4a0a8a0a0a0a0a0a0003", Screen::orderVoid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = paidOrder(guestCardPayment(c.payment));
    charged(id, c.payment);
    // Declared outside the branches because the started void still uses the helper or the panel
    // until it is awaited further down. The tasks come last, so they are destroyed before the
    // objects they refer to.
    std::unique_ptr<PayPanel> panel;
    std::unique_ptr<PaymentVoidHelper> helper;
    QCoro::Task<> run;
    QCoro::Task<Json> orderVoid;
    if (c.screen == Screen::details) {
      helper = std::make_unique<PaymentVoidHelper>(host(), &window, id, -1, &window);
      // A coroutine lambda without captures: the temporary lambda is gone after this statement,
      // and captures would go with it. The record is passed by value and so lives in the
      // coroutine's frame; the helper is a reference and must outlive the run.
      run = [](PaymentVoidHelper& h, Json record) -> QCoro::Task<> {
        (void)co_await h.handleCreditVoid(std::move(record));
      }(*helper, ticket(id)["data"]["pay"][0]);
    } else if (c.screen == Screen::payPanel) {
      PayPanelContext context;
      context.orders = orders;
      context.store = station.session().context();
      context.snacks = &snacks;
      context.recorder = recorder.get();
      context.tasks = &station.session().tasks();
      context.ecr = host().ecr;
      panel = std::make_unique<PayPanel>(context, id, -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
      panel->show();
      // The panel is given the payment's id, transaction and gateway instead of the whole record,
      // yet must lead to the same confirmation as the details.
      run = panel->_handleCreditVoid(c.payment, "tx42", Json(nullptr), "magensa");
    } else {
      orderVoid = order_ui_dispatcher::handle_order_ui_event(ctx(id), Json{{"op", "order_void"}});
    }
    if (c.screen == Screen::orderVoid) {
      // The void is already running but waits for staff, so it cannot be awaited before its button
      // is tapped. The wait covers frame and button, as either may be missing at first.
      ASSERT_TRUE(waitUntil([&] { return frame() && keyOf(frame(), "Void Order"); }, 5000));
      const QString shown = labelsOf(frame()).join('\n');
      // Before anything is tapped, the dialog must name the gateway as the way back for the money
      // and not mention the terminal.
      EXPECT_FALSE(shown.contains("payment terminal")) << shown.toStdString();
      EXPECT_TRUE(shown.contains("online: voided through Magensa")) << shown.toStdString();
      tap(frame(), "Void Order");
    } else {
      // Details and pay panel share this confirmation, so one set of checks serves both:
      // reference, card and amount come from the payment record.
      QDialog* confirm = shownDialog<QDialog>(QStringLiteral("Confirm Void"));
      ASSERT_NE(confirm, nullptr);
      const QStringList shown = labelsOf(confirm);
      EXPECT_TRUE(shown.contains("Reference #: tx42")) << shown.join('\n').toStdString();
      EXPECT_TRUE(shown.contains("Card: ****1111, Ann Guest")) << shown.join('\n').toStdString();
      EXPECT_TRUE(shown.contains("Amount: $25.70")) << shown.join('\n').toStdString();
      ASSERT_TRUE(tap(confirm, QStringLiteral("Void")));
    }
    // Only the task of the chosen branch was started; the other is still default-constructed and
    // must not be awaited.
    if (c.screen == Screen::orderVoid) (void)awaitTask(std::move(orderVoid));
    else QCoro::waitFor(std::move(run));
    EXPECT_EQ(terminalAsked, 0) << "the counter's terminal never saw the charge";
    // Read from the database, so this shows that the charge itself was voided and not just the
    // station's ticket.
    const Json row = chargeRow(c.payment);
    EXPECT_EQ(row.value("voided", Json()), true) << "the gateway's function gave the charge back";
    const Json after = ticket(id);
    const Json& record = after["data"]["pay"][0];
    EXPECT_EQ(record["action"], "VOID");
    // The ticket has to keep the very reference stored with the charge, so that the two can be
    // matched later.
    EXPECT_EQ(record["void_trans_id"], row.value("ref", Json())) << record.dump();
    // Voiding the whole order ends it as VOIDED. The checks below are for voiding just the
    // payment, which opens the order again.
    if (c.screen == Screen::orderVoid) {
      EXPECT_EQ(after["status"], "VOIDED");
      continue;
    }
    EXPECT_EQ(after["open"], true) << after.dump();
    EXPECT_EQ(after["status"], "OPEN");
    // 25.70 in cents: nothing else was paid, so the whole line is due.
    EXPECT_EQ(CardSale::dueCents(after), 2570) << "the order's money is due again";
  }
}

TEST_F(OnlineVoidBackendTest, AHostedCheckoutPaymentIsMarkedRefundedInItsPortalAsStaffConfirm) {
  // This payment has no trans_id, and the dialog shows the payment's own id as the reference. No
  // charge row is inserted for it either, since the refund is made in the portal and only recorded
  // here.
  Json pay{{"id", "0b0b0b0b0b0b4b0b8b0b0b0b0b0b0001"},
           {"kind", "codepay_hosted"},
           {"method", "CREDIT"},
           {"amount", "25.70"},
           {"total", "25.70"},
           {"gateway", "codepay"},
           {"status", "APPROVED"},
           {"action", "SALE"}};
  const std::string id = paidOrder(pay);
  PaymentVoidHelper helper(host(), &window, id, -1, &window);
  // Cancelled: nothing changes.
  for (const bool confirmed : {false, true}) {
    // Cancel comes first on the same order, so the second round also shows that a cancelled
    // attempt leaves the payment ready to be marked.
    SCOPED_TRACE(confirmed ? "marked refunded" : "cancelled");
    // The ticket is read anew in each round, and the task is awaited after the tap, within the
    // same round.
    auto run = [](PaymentVoidHelper& h, Json record) -> QCoro::Task<> {
      (void)co_await h.handleCreditVoid(std::move(record));
    }(helper, ticket(id)["data"]["pay"][0]);
    QDialog* dialog = shownDialog<QDialog>(QStringLiteral("Refund in the CodePay Portal"));
    ASSERT_NE(dialog, nullptr);
    const QStringList shown = labelsOf(dialog);
    EXPECT_TRUE(shown.contains("Refund it in the CodePay portal first, then mark it refunded here."))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains("Reference #: 0b0b0b0b0b0b4b0b8b0b0b0b0b0b0001")) << shown.join('\n').toStdString();
    ASSERT_TRUE(tap(dialog, confirmed ? QStringLiteral("Mark Refunded") : QStringLiteral("Cancel")));
    QCoro::waitFor(std::move(run));
    const Json after = ticket(id);
    // Cancel leaves the sale in place and the order closed; confirming turns the record into a
    // void and opens the order.
    EXPECT_EQ(after["data"]["pay"][0]["action"], confirmed ? "VOID" : "SALE");
    EXPECT_EQ(after["open"], confirmed);
  }
  // Besides the VOID action the record notes that the money went back through the portal, which
  // tells it apart from a void at the gateway.
  EXPECT_EQ(ticket(id)["data"]["pay"][0]["refunded_in_portal"], true);
  EXPECT_EQ(terminalAsked, 0);
  EXPECT_EQ(snacks.messages.last(), "Online card payment marked refunded");
}

}  // namespace
}  // namespace kestrio
