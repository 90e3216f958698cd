// A card sale from the pay panel on the simulated PAX terminal: the pay panel, the
// facade and the PAX service in the module, the program's messenger, the bridge's
// workers and the simulated terminal; then the payment's void and tip adjust
// through the facade and the day's batch close.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/pax_service.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/services/terminal/poslink_providers.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio {
namespace {

using terminal::SimulatedTerminalLibrary;
using Script = SimulatedTerminalLibrary::TransactionScript;

// Polls every 10 ms for a visible top-level widget of type T. qWait runs the event loop between
// looks, so a coroutine waiting behind a dialog can get as far as opening it. The cast accepts
// subclasses too, so QDialog matches whatever dialog is up. After `ms` without a match the result
// is null, and callers check it before use.
template <class T>
T* visible(int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    QTest::qWait(10);
  }
  return nullptr;
}

// Member order matters here: members are built from the top down and destroyed from the bottom up.
// The simulated library has to exist before the session that refers to it, and the session before
// the three plugin hosts. The messenger and preferences in turn precede the providers that are
// filled from them.
struct PaxStation : testing::PayStation {
  QTemporaryDir dir;
  std::unique_ptr<Preferences> prefs;
  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkTransaction::POSLinkPluginTransaction transactionHost{session};
  POSLinkBatch::POSLinkPluginBatch batchHost{session};
  host::HostMessenger messenger;
  std::unique_ptr<poslink::POSLinkSetApi> setApi = std::make_unique<poslink::POSLinkSetApi>(messenger);
  StoreProviders providers;

  PaxStation() {
    prefs = std::make_unique<Preferences>(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
    // The link settings are stored before the providers are made from these preferences. The tests
    // later look for the same address and port in the payment record.
    prefs->setInt("TYPE", 1);
    prefs->setString("IP", "127.0.0.1");
    prefs->setString("PORT", "10009");
    // The hosts answer on the same messenger that PaxService and the set API call through, so a
    // request takes the real channel path down to the simulated library.
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(messenger, &transactionHost);
    POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, &batchHost);
    // This fills the store with the objects PaxService reads from it: the link view model and the
    // request and response field tables.
    for (const poslink::PoslinkProvider& p : poslink::getPoslinkProviders(messenger, *prefs)) p.provide(providers);
    // EXPECT is used because a constructor cannot contain gtest's ASSERT macros, which return from
    // the function.
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    // The pax flag is written under "pos", the same name that setStation was given above; the two
    // have to agree for the flag to belong to this station.
    setDocument("workflow", {"data", "no_auth"}, true);
    setDocument("payment", {"data", "pos"}, Json{{"pax", true}});
  }
  // The context borrows the fixture's objects by raw pointer and its lambda captures `this`, so it
  // must not outlive the fixture. Each paxService call makes a new PaxService. Whatever carries
  // over from one operation to the next therefore sits in the providers, the session or the
  // library, not in the service.
  EcrContext ecr() {
    EcrContext c;
    c.store = context.get();
    c.commSettings = providers.read<poslink::CommSettingViewModel>();
    c.setApi = setApi.get();
    c.paxService = [this]() -> std::unique_ptr<PaxOperations> {
      return std::make_unique<PaxService>(providers, messenger);
    };
    return c;
  }
  // Starts from the fixture's ordinary panel context and replaces only the three terminal fields,
  // so a payment is recorded as in the other pay panel tests. The event callback logs each event
  // and hands it back unchanged. The -1 given to the panel is the same one payments() reads with.
  std::unique_ptr<PayPanelLogic> cardPanel(const std::string& id, std::int64_t balance) {
    PayPanelContext c = panelContext();
    EcrContext e = ecr();
    c.ecr.commSettings = e.commSettings;
    c.ecr.setApi = e.setApi;
    c.ecr.paxService = e.paxService;
    return std::make_unique<PayPanelLogic>(
        c, id, -1, balance,
        [this](Json event) -> QCoro::Task<Json> {
          events.push_back(event);
          co_return event;
        },
        [] {});
  }
  // The order must already have been put, because the lookup result is dereferenced without a
  // check. Tests call this again after a further payment or void to see the new state.
  const Json& payments(const std::string& id) {
    return BaseOrderSession::ticketDataFor(*orders->getById(id), -1)["data"]["pay"];
  }
};

// One batch followed through the day: a 12.50 sale gets a 2.00 tip, a second sale of 8.00 is
// voided, and the close has to report what is left, one transaction of 14.50.
TEST(PaxPayPanel, ACardSaleIsRecordedThenVoidedAdjustedAndBatched) {
  PaxStation s;
  s.putPricedOrder("o1", testing::OrderFixture().line(12.50).json());
  auto logic = s.cardPanel("o1", 1250);
  logic->setCustPayCents(1250);
  testing::finish(logic->handlePay(PayMethod::credit_card));

  const Json& pay = s.payments("o1");
  ASSERT_EQ(pay.size(), 1u) << pay.dump();
  const Json& p = pay[0];
  EXPECT_EQ(p["gw_kind"], "PAX");
  EXPECT_EQ(p["gateway"], "PAX");
  // The record holds dollars as text, while the library further down sees the same sale in whole
  // cents, "1250".
  EXPECT_EQ(p["amount"], "12.50");
  EXPECT_EQ(p["last4"], "4242");
  EXPECT_EQ(p["entry_mode"], "Chip");
  ASSERT_TRUE(p["trans_id"].is_string());
  const std::string reference = p["trans_id"];
  // The record keeps the link that took the sale, so that a later void can go back to the same
  // terminal.
  EXPECT_EQ(p["ext_info"]["tcp_ip"], "127.0.0.1");
  EXPECT_EQ(p["ext_info"]["tcp_port"], "10009");
  EXPECT_EQ(p["ext_info"]["tcp_comm_type"], "TCP");
  EXPECT_EQ(p["ext_info"]["raw_response"]["responseCode"], "000000");
  ASSERT_EQ(s.library.batch().size(), 1u);
  EXPECT_EQ(s.library.batch()[0].amount, u"1250");
  // The card slip goes to the station's printer seam (no printer driver on this system).
  EXPECT_NE(std::find(s.printing.calls.begin(), s.printing.calls.end(), "merchant"), s.printing.calls.end())
      << ::testing::PrintToString(s.printing.calls);

  // The payment's later tip adjust and void reach the terminal with its reference.
  const EcrPaymentContext stored("o1", 1, p);
  // The tip is in cents and reaches the batch as the text "200". The temporary EcrService lives
  // until the end of this full expression, by which time awaitTask has finished the task that uses
  // it.
  const EcrTransactionResult tipped = awaitTask(EcrService(s.ecr()).processTipAdjust({stored, 200}));
  EXPECT_TRUE(tipped.success) << tipped.message;
  EXPECT_EQ(s.library.batch()[0].tip, u"200");
  // The adjust was the latest transaction sent, so its request is the last one in the list.
  const auto calls = s.library.transactionCalls();
  const auto trace = calls.back().request->object("traceInformation");
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->value("originalReferenceNumber"),
            terminal::PropertyValue(terminal::ComText(reference.begin(), reference.end())));

  s.putPricedOrder("o2", testing::OrderFixture().line(8.00).json());
  auto second = s.cardPanel("o2", 800);
  second->setCustPayCents(800);
  testing::finish(second->handlePay(PayMethod::credit_card));
  ASSERT_EQ(s.payments("o2").size(), 1u);
  const EcrPaymentContext secondStored("o2", 2, s.payments("o2")[0]);
  // The batch held two sales before this void. Afterwards one remains, the first order's, still
  // with its tip.
  const EcrTransactionResult voided = awaitTask(EcrService(s.ecr()).processVoid({secondStored}));
  EXPECT_TRUE(voided.success) << voided.message;
  EXPECT_EQ(s.library.batch().size(), 1u);

  const EcrTransactionResult closed = awaitTask(EcrService(s.ecr()).processBatchClose());
  EXPECT_TRUE(closed.success);
  // 1250 plus 200 is 1450 cents, printed as 14.5 because the shortest decimal form drops the
  // trailing zero. The voided sale adds neither to the count nor to the amount.
  EXPECT_EQ(closed.message, "Batch closed successfully\nCredit: 1 txns, $14.5\nDebit: 0 txns, $0.0");
  EXPECT_TRUE(s.library.batch().empty());
}

TEST(PaxPayPanel, ADeclineRecordsNothingAndAPartialRecordsWhatWasApproved) {
  PaxStation s;
  // The script has to be in place before the payment starts, since it decides how the terminal
  // answers it.
  s.library.setTransactionScript(Script{Script::Outcome::Decline});
  s.putPricedOrder("o1", testing::OrderFixture().line(10.00).json());
  auto logic = s.cardPanel("o1", 1000);
  logic->setCustPayCents(1000);
  // The task is kept rather than finished at once: a decline opens a result dialog, and the
  // payment waits until the test has clicked OK.
  auto task = logic->handlePay(PayMethod::credit_card);
  auto* result = visible<EcrResultDialog>();
  ASSERT_NE(result, nullptr);
  result->okButton()->click();
  testing::finish(std::move(task));
  EXPECT_TRUE(s.payments("o1").empty()) << s.payments("o1").dump();

  s.library.setTransactionScript(Script{Script::Outcome::Partial});
  // The decline recorded no payment, so the same order is charged again for its full 10.00.
  auto partial = s.cardPanel("o1", 1000);
  partial->setCustPayCents(1000);
  testing::finish(partial->handlePay(PayMethod::credit_card));
  const Json& pay = s.payments("o1");
  ASSERT_EQ(pay.size(), 1u) << pay.dump();
  // The terminal approved 500 of the 1000 cents asked for, and the record follows the approved
  // amount, not the requested one.
  EXPECT_EQ(pay[0]["amount"], "5.00");
}

TEST(PaxPayPanel, AnUnreachableTerminalNamesItsLink) {
  PaxStation s;
  s.library.setReachesTerminal(false);
  // The stored payment has a link that differs from the station's saved one. The void must use the
  // payment's link and name it in its message, while the sale below uses the station's link and
  // fails with the fixed text.
  const EcrPaymentContext stored("o1", 1,
                                 Json{{"gw_kind", "PAX"},
                                      {"trans_id", "000000000001"},
                                      {"amount", "5.00"},
                                      {"ext_info", TcpConnectionSettings{"10.9.8.7", "10010", 60000, "TCP"}.toMap()}});
  const EcrTransactionResult voided = awaitTask(EcrService(s.ecr()).processVoid({stored}));
  EXPECT_FALSE(voided.success);
  EXPECT_EQ(voided.message, "Cannot connect to PAX terminal at 10.9.8.7:10010");
  const EcrTransactionResult sale = awaitTask(EcrService(s.ecr()).processSale(500));
  EXPECT_EQ(sale.message, EcrService::kPaxConnectFailed);
}

// The terminal charged the card and its answer never came back (the link dropped): the
// unknown record keeps the station's own reference, which kind of reference it is and
// the terminal's link from the intent; the pay panel's Void finds the sale on the
// terminal by its ECR reference, through the real bridge, and the batch is empty.
TEST(PaxPayPanel, AnUnknownSaleIsVoidedOnTheTerminalByTheStationsOwnReference) {
  PaxStation s;
  s.putPricedOrder("o1", testing::OrderFixture().line(12.50).json());
  const EcrContext ecr = s.ecr();
  CardSale sale(CardSale::Deps{&s.recorder(), &s.tasks, nullptr, "pos", 90});
  CardSale::Sale request;
  request.orderId = "o1";
  request.cents = 1250;
  request.record = Json{{"id", "p1"}, {"order_id", "o1"}, {"station", "pos"}};
  request.providerLabel = "PAX";
  // The link is read before anything is sent. It can then come from the intent when no answer
  // brings it back.
  request.connection = cardSaleConnection(ecr, PaymentProvider::pax);
  EXPECT_EQ(request.connection.value("tcp_ip", ""), "127.0.0.1");
  std::string handed;
  // Stands in for the terminal call. It notes the reference CardSale made and really charges the
  // simulated terminal with it, then reports a failure. Its captures are references to locals,
  // which is fine because awaitTask completes the run inside this scope.
  CardSale::Request lostAnswer = [&](std::int64_t cents,
                                     std::string reference) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    handed = reference;
    auto pax = ecr.paxService();
    const bool connected = co_await pax->ensureConnection();
    EXPECT_TRUE(connected);
    const EcrTransactionResult charged = co_await pax->processSale(std::to_string(cents), std::nullopt, reference);
    EXPECT_TRUE(charged.success) << charged.message;
    // The approval is lost on the way back, as a dropped link loses it.
    EcrTransactionResult lost = EcrTransactionResult::error("Transaction failed: the link dropped");
    // This flag is what makes the outcome unknown instead of declined. PaxService sets it the same
    // way when a reply is lost.
    lost.unanswered = true;
    co_return lost;
  };
  const CardSale::Answer answer = awaitTask(sale.run(std::move(request), std::move(lostAnswer)));
  ASSERT_EQ(answer.outcome, CardSale::Outcome::unknown);
  sale.release();
  // Recording goes on in background tasks after run() returns, so they have to drain before the
  // order is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000));
  ASSERT_EQ(s.library.batch().size(), 1u) << "the terminal charged it";

  // A copy, because the void below changes the order's payments while its arguments come from this
  // record.
  const Json record = s.payments("o1").at(0);
  EXPECT_EQ(record["status"], "UNKNOWN");
  EXPECT_EQ(record["trans_id"], handed) << "the station's own reference";
  EXPECT_EQ(record["ext_info"]["reference_kind"], "ecr");
  EXPECT_EQ(record["ext_info"]["tcp_ip"], "127.0.0.1") << "the terminal it went to, from the intent";
  EXPECT_EQ(record["ext_info"]["response_message"], "Transaction failed: the link dropped");

  PayPanelContext c = s.panelContext();
  c.ecr.commSettings = ecr.commSettings;
  c.ecr.setApi = ecr.setApi;
  c.ecr.paxService = ecr.paxService;
  PayPanel panel(c, "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.resize(900, 600);
  panel.show();
  // Started but not awaited here, since it stops at the confirmation dialog that the following
  // lines answer.
  QCoro::Task<> voiding = panel._handleCreditVoid("p1", record["trans_id"], record["ext_info"], "PAX");
  QDialog* confirm = visible<QDialog>();
  ASSERT_NE(confirm, nullptr);
  for (auto* b : confirm->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Void")) b->click();
  // The result dialog is optional: if none shows within two seconds the test just goes on to
  // finish the void.
  if (auto* result = visible<EcrResultDialog>(2000)) result->okButton()->click();
  testing::finish(std::move(voiding));

  const auto calls = s.library.transactionCalls();
  ASSERT_FALSE(calls.empty());
  const auto trace = calls.back().request->object("traceInformation");
  ASSERT_NE(trace, nullptr);
  // The reference travels under the ECR key here, whereas the first test's adjust sends the
  // terminal's own under originalReferenceNumber.
  EXPECT_EQ(trace->value("originalEcrReferenceNumber"),
            terminal::PropertyValue(terminal::ComText(handed.begin(), handed.end())));
  EXPECT_TRUE(s.library.batch().empty()) << "the charge is voided on the terminal";
  // A void keeps the payment in the order and marks it, rather than removing it.
  EXPECT_EQ(s.payments("o1").at(0)["action"], "VOID") << s.payments("o1").dump();
}

}  // namespace
}  // namespace kestrio
