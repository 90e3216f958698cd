// The handheld pay cover and order page, and the card and cash payments over the
// scripted CodePay terminal and a recording PAX service, on a real order session and
// the station's payment recorder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "app/apps/ecr/test/ecr_station.h"
#include "app/apps/handheld_pay/handheld_pay_cover_page.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/order_temp.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;
using testing::ScriptedCodePayPeer;

// What one payment run answers in its dialogs.
struct HandheldRunAnswers {
  // Zero is an answer, "no tip", and the sale goes on. An empty optional stands for a dismissed
  // tip dialog, which ends the payment before the terminal is asked.
  std::optional<double> tip = 0.0;
  // The bytes "png" mark this dialog's signature. The plain signature dialog answers "sig", so the
  // signature stored on a payment tells which of the two dialogs ran.
  std::optional<HandheldSignatureResult> signedWithTip = HandheldSignatureResult{QByteArray("png"), 0};
  int tipSignatures = 0;  // signature dialogs that asked for a tip
  bool cashConfirmed = true;
};

// A shown handheld station "pos" paying one order.
struct HandheldStation : PayStation {
  ScriptedCodePayPeer peer;
  testing::RecordingPax pax;
  QWidget host;
  std::vector<QString> visits;
  std::vector<HandheldPaySuccess> successes;
  std::vector<QString> confirmTexts;
  int tipDialogs = 0;
  HandheldRunAnswers answers;
  // Read again on each payContext call, so a test may put in another recorder, or null for a
  // station without one, after the fixture is built and before the payment starts.
  PaymentRecorder* recorderInUse = nullptr;
  // The station's receipt printer, when a test gives it one.
  QTemporaryDir printerDir;
  // Declared after printerDir, so this reference to the box is dropped before the temporary
  // directory that holds its file is removed.
  std::shared_ptr<LocalBox> printerBox;
  std::unique_ptr<PrintersSettingsSession> printers;
  IoPrinterTransport transport;
  // The lambda reads printers when it is called, not when receipts is built. It has to: printers
  // is still null while members are initialised and is set in the constructor's body.
  StoreReceiptPrinting receipts{[this] {
    ReceiptPrintContext c;
    c.storeId = context->storeId();
    c.station = QStringLiteral("pos");
    c.storeData = {{"name", "Kiko"}};
    c.printers = printers.get();
    c.transport = &transport;
    return c;
  }};
  // Owned by host as its child widget. open() deletes the page before it makes the next one, so a
  // pointer kept from an earlier open() must not be used after that.
  HandheldPayOrderPage* page = nullptr;

  HandheldStation() {
    // The name "pos" ties several settings together: stationFlags() writes under it, the printer
    // row carries it, and the receipt context gives it as the station. Changing it here alone
    // would separate the station from its own settings.
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    // Sends the station's CodePay traffic to the scripted peer on the loopback address. The port
    // is whatever the peer listens on, so the peer must exist before this document is written.
    setDocument("thirdparty", {"data", "codepay_wlan"}, Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"timeout", 2000}});
    stationFlags(Json{{"codepay_wlan", true}});
    recorderInUse = &recorder();
    printerBox = LocalBox::openFile(printerDir.filePath("printers.db"), "printers");
    printers = std::make_unique<PrintersSettingsSession>(printerBox);
    host.resize(420, 800);
    host.show();
  }
  // Writes the whole flags value at data/pos. Tests count on it taking the place of the
  // constructor's codepay_wlan flag: with {"pax": true} the sale goes to the PAX service, and with
  // an empty object the station has no terminal.
  void stationFlags(Json flags) { setDocument("payment", {"data", "pos"}, std::move(flags)); }
  void admin(const char* key, Json value) { setDocument("handheld_pay_admin", {"data", key}, std::move(value)); }
  // Returns void because a fatal ASSERT can be used only in a function that does. A failed load
  // ends this helper but not the calling test, which goes on with the failure recorded.
  void receiptPrinterAt(quint16 port) {
    const Json row = {{"name", "pos"}, {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}}};
    ASSERT_TRUE(awaitTask(printers->load(Json{{"data", {{"receipt", {{"printers", Json::array({row})}}}}}}, false)).ok());
  }
  // The environment holds pointers into this fixture, so a page made from it depends on the
  // fixture's stores, snacks and task owner. Navigation is not performed: go just appends the
  // location to visits.
  OrderPageEnv env() {
    OrderPageEnv e;
    e.store = context.get();
    e.orders = orders.get();
    e.tasks = &tasks;
    e.snacks = &snacks;
    e.receipts = &receipts;
    e.sendReceipt = [](bool, QString, Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    e.go = [this](const QString& location, const QVariant&) { visits.push_back(location); };
    // Builds a fresh context per call on top of the fixture's own panel context, replacing two
    // things: the recorder, taken from recorderInUse at that moment, and the PAX service, which
    // forwards to the recording one so that its calls can be counted.
    e.payContext = [this] {
      PayPanelContext c = panelContext();
      c.recorder = recorderInUse;
      c.ecr.paxService = [this] { return testing::forwardTo(pax); };
      return c;
    };
    return e;
  }
  // Counters, visits, successes and confirm texts belong to the station and are not reset here. A
  // test that opens two pages therefore sees the sum over both, which is how the reopen test
  // proves that the second page asked for no tip.
  HandheldPayOrderPage* open(const std::string& orderId = "o1") {
    HandheldPayDeps deps;
    deps.tipDialog = [this](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> {
      ++tipDialogs;
      co_return answers.tip;
    };
    deps.signatureWithTipDialog = [this](QWidget*, std::vector<double>,
                                         double) -> QCoro::Task<std::optional<HandheldSignatureResult>> {
      ++answers.tipSignatures;
      co_return answers.signedWithTip;
    };
    deps.signatureDialog = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("sig"); };
    // The amount text is noted before the answer is given, so confirmTexts also counts dialogs
    // that were declined. An empty list means the page stopped before asking.
    deps.cashConfirm = [this](QWidget*, QString text) -> QCoro::Task<bool> {
      confirmTexts.push_back(text);
      co_return answers.cashConfirmed;
    };
    // Returns at once, as if the success dialog had been closed straight away, so the page's
    // return to the cover follows without any input from the test.
    deps.successDialog = [this](QWidget*, HandheldPaySuccess shown) -> QCoro::Task<> {
      successes.push_back(std::move(shown));
      co_return;
    };
    // The old page goes before the new one is built, as when a user leaves and comes back. A
    // payment started on it may still be suspended at this point, and the reopen test depends on
    // that.
    delete page;
    page = new HandheldPayOrderPage(env(), context->storeId(), QString::fromStdString(orderId), deps, &host);
    page->resize(host.size());
    page->show();
    return page;
  }
  // Finishing the page's task is not enough: work it handed to the station's task owner can still
  // be running. The wait of up to five seconds lets that work drain, so that payments() and
  // status() read the settled order.
  void run(QCoro::Task<> task) {
    testing::finish(std::move(task));
    QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  }
  // An unknown order, one without data and one without a pay list all give an empty array, so a
  // test can check for "no payments" without first asking whether the order exists.
  Json payments(const std::string& id = "o1") const {
    const auto order = orders->snapshot(id, -1);
    return order ? order->value("data", Json::object()).value("pay", Json::array()) : Json::array();
  }
  // The order must exist, since the snapshot is dereferenced unchecked. An order that has no
  // status yet reads as an empty string.
  std::string status(const std::string& id = "o1") const {
    return orders->snapshot(id, -1)->value("status", std::string());
  }
  // Whatever is not of type "24" counts as a sale here, including a request with no trans_type.
  // Together with adjustments() this splits the peer's requests in two, with none left out or
  // counted twice. Each request must carry biz_data, because a const lookup does not create a
  // missing key.
  std::vector<Json> sales() const {
    std::vector<Json> out;
    for (const Json& r : peer.requests())
      if (r["biz_data"].value("trans_type", "") != "24") out.push_back(r["biz_data"]);
    return out;
  }
  std::vector<Json> adjustments() const {
    std::vector<Json> out;
    for (const Json& r : peer.requests())
      if (r["biz_data"].value("trans_type", "") == "24") out.push_back(r["biz_data"]);
    return out;
  }
  // Matches the whole message. For a text with a variable part, such as the "not recorded" notice,
  // a test has to search snacks.messages by prefix itself.
  bool snacked(const QString& text) const {
    return std::find(snacks.messages.begin(), snacks.messages.end(), text) != snacks.messages.end();
  }
  QString cover() const { return QStringLiteral("/s/%1/app/handheld_pay").arg(context->storeId()); }
  // Gives an order the two marks the cover filters on, the current business date and the open
  // flag. The order is taken by value, so a test can spoil one mark in the result, as the closed
  // and yesterday orders do.
  Json today(Json order) const {
    order["y_m_d"] = orders->currentBizDate();
    order["open"] = true;
    return order;
  }
};

// ---- The cover ----

TEST(HandheldPayCover, ListsTodaysOpenOrdersNewestTicketFirst) {
  HandheldStation s;
  // The sequence is a number here and text in the next order, and they must still compare as
  // numbers: 12 comes before "3", while a text comparison, newest first, would put "3" ahead. The
  // amounts differ in source too: grand_total 12.5 shows $12.50, and the next order, with just a
  // balance of "7", shows $7.00.
  s.putOrder("a", s.today(Json{{"kind", "ONLINE"}, {"daily_seq", 12}, {"cashier", "C1"},
                               {"data", {{"table_name", "5"}, {"customer", {{"name", "Guest"}}},
                                         {"order", {{"grand_total", 12.5}}}}}}));
  s.putOrder("b", s.today(Json{{"kind", "catering"}, {"daily_seq", "3"}, {"data", {{"order", {{"balance", "7"}}}}}}));
  s.putOrder("c", s.today(Json{{"kind", ""}, {"data", Json::object()}}));
  s.putOrder("d", s.today(Json{{"kind", "togo"}, {"daily_seq", "A7"}, {"data", Json::object()}}));
  // The two orders that must be left out get the highest numbers, 40 and 41. If either slipped
  // through the filter it would head the list and upset the first rows as well as the count.
  Json closed = s.today(Json{{"kind", "togo"}, {"daily_seq", 40}});
  closed["open"] = false;
  s.putOrder("closed", closed);
  Json yesterday = s.today(Json{{"kind", "togo"}, {"daily_seq", 41}});
  yesterday["y_m_d"] = "2000-01-01";
  s.putOrder("old", yesterday);

  HandheldPayCoverDeps deps;
  deps.store = s.context.get();
  deps.orders = s.orders.get();
  std::vector<std::pair<QString, QVariant>> went;
  deps.go = [&](const QString& location, const QVariant& extra) { went.emplace_back(location, extra); };
  HandheldPayCoverPage cover(s.context->storeId(), deps, &s.host);
  cover.resize(420, 800);
  cover.show();
  ASSERT_EQ(cover.model()->rowCount(), 4);
  EXPECT_EQ(cover.headerText(), QStringLiteral("Open Orders (4)"));
  const auto tiles = cover.tiles();
  ASSERT_EQ(tiles.size(), 4u);
  struct Row {
    QString seq, kind, amount, second;
  } rows[] = {
      {"#12", l10n::AppLocalizations().text(QStringLiteral("kind_online")), "$12.50", "Table 5 · Guest · C1"},
      {"#3", "catering", "$7.00", ""},
      // "A7" and no number both count as 0; either may come first.
      {"", "", "$0.00", ""},
      {"", "", "$0.00", ""},
  };
  // A blank seq or kind in the table means "not checked", which leaves the two tied orders free to
  // come in either order. Amount and second line are compared for all four rows, so a blank second
  // line there does mean an empty one.
  for (std::size_t i = 0; i < 4; ++i) {
    if (!rows[i].seq.isEmpty()) EXPECT_EQ(tiles[i]->seqText(), rows[i].seq) << i;
    if (!rows[i].kind.isEmpty()) EXPECT_EQ(tiles[i]->kindText(), rows[i].kind) << i;
    EXPECT_EQ(tiles[i]->amountText(), rows[i].amount) << i;
    EXPECT_EQ(tiles[i]->secondLine(), rows[i].second) << i;
  }
  const QStringList lastTwo = {tiles[2]->kindText(), tiles[3]->kindText()};
  EXPECT_TRUE(lastTwo.contains(QStringLiteral("Order"))) << "an empty kind";
  EXPECT_EQ(tiles[1]->kindColor(), QColor::fromRgba(orderKindColor("catering"))) << "the grey of an unknown kind";

  // Neither button changes the order; both just navigate. Pay carries the order id in the extra
  // value and Edit carries it in the path, so the two checks below look in different places.
  tiles[0]->payButton()->click();
  tiles[0]->editButton()->click();
  ASSERT_EQ(went.size(), 2u);
  EXPECT_EQ(went[0].first, QStringLiteral("/s/%1/app/handheld_pay_order").arg(s.context->storeId()));
  EXPECT_EQ(went[0].second.toMap().value(QStringLiteral("orderId")).toString(), QStringLiteral("a"));
  EXPECT_EQ(went[1].first, QStringLiteral("/s/%1/orders/a").arg(s.context->storeId()));

  // The sheet is handed back while still open instead of blocking until it closes, which lets the
  // test press a row itself.
  QDialog* sheet = cover._showNewOrderSheet();
  ASSERT_NE(sheet, nullptr);
  auto* pickup = sheet->findChild<QPushButton*>(QStringLiteral("newOrder_pickup"));
  ASSERT_NE(pickup, nullptr);
  const auto rowsShown = sheet->findChildren<QPushButton*>();
  // findChildren searches the sheet at any depth, so the four stand for every QPushButton in it.
  // Adding another push button to the sheet, whatever its use, changes this number.
  EXPECT_EQ(rowsShown.size(), 4);
  pickup->click();
  ASSERT_EQ(went.size(), 3u);
  EXPECT_EQ(went[2].first, QStringLiteral("/s/%1/orders/new?kind=pickup").arg(s.context->storeId()));
}

TEST(HandheldPayCover, EmptyViewAndASilentFailedRefresh) {
  HandheldStation s;
  HandheldPayCoverDeps deps;
  deps.store = s.context.get();
  deps.orders = s.orders.get();
  HandheldPayCoverPage cover(s.context->storeId(), deps, &s.host);
  EXPECT_TRUE(cover.emptyShown());
  EXPECT_EQ(cover.headerText(), QStringLiteral("Open Orders (0)"));

  // No refresh is called between this line and the check: storing the order must reach the cover
  // through the session's notice and rebuild the list before putOrder returns.
  s.putOrder("a", s.today(Json{{"kind", "togo"}, {"daily_seq", 2}}));
  EXPECT_FALSE(cover.emptyShown()) << "the session's change notice rebuilds the list";
  // The station's backend cannot be reached: the list keeps what the cache holds.
  testing::finish(cover._refresh());
  EXPECT_FALSE(cover.loading());
  EXPECT_EQ(cover.model()->rowCount(), 1);
  EXPECT_TRUE(s.snacks.messages.empty());
  // isVisibleTo is used because this cover was never shown, so isVisible would be false whatever
  // the button's own state. It asks whether the button would appear once the cover does.
  EXPECT_TRUE(cover.refreshButton()->isVisibleTo(&cover));

  HandheldPayCoverDeps none;
  HandheldPayCoverPage bare(QStringLiteral("x"), none, &s.host);
  EXPECT_TRUE(bare.emptyShown()) << "no order session: nothing to list";
  testing::finish(bare._refresh());
  EXPECT_FALSE(bare.loading());
}

// ---- The order page ----

TEST(HandheldPayOrder, PayButtonsFollowTheSettingsAndLinesAreShownReadOnly) {
  // A null Json leaves the setting unwritten, which tests its default and not an explicit false.
  // The object names in buttons also fix the order, card first.
  struct Case {
    const char* name;
    Json cash, gift;
    std::vector<QString> buttons;
  } cases[] = {
      {"neither", Json(), Json(), {"payCard"}},
      {"only gift card", Json(), true, {"payCard", "payGiftCard"}},
      {"all three", true, true, {"payCard", "payCash", "payGiftCard"}},
  };
  for (const auto& c : cases) {
    HandheldStation s;
    if (!c.cash.is_null()) s.admin("allow_cash", c.cash);
    if (!c.gift.is_null()) s.admin("allow_giftcard", c.gift);
    // The total is 3 x 2.50 + 4.00 = 11.50, with Cream adding nothing. The modifier belongs to the
    // line added just before it, so it must be listed after Pie and not after Tea.
    s.putPricedOrder("o1", OrderFixture()
                               .line(2.5, "0.00", 3, {{"name", "Tea"}})
                               .line(4, "0.00", 1, {{"name", "Pie"}})
                               .modifier(0, {{"name", "Cream"}})
                               .json());
    HandheldPayOrderPage* page = s.open();
    std::vector<QString> names;
    for (auto* b : page->payButtons()) names.push_back(b->objectName());
    EXPECT_EQ(names, c.buttons) << c.name;
    // The card button's wording depends on its company: alone it says "Pay", and beside other
    // methods it names itself "Credit Card". The amount is the same in both.
    if (c.buttons.size() == 1) EXPECT_EQ(page->cardButton()->text(), QStringLiteral("💳  Pay $11.50")) << c.name;
    else EXPECT_EQ(page->cardButton()->text(), QStringLiteral("💳  Credit Card  $11.50")) << c.name;
    if (c.buttons.size() == 2)
      EXPECT_EQ(page->giftCardButton()->width(), page->cardButton()->width()) << "the gift card alone is full width";
    EXPECT_EQ(page->lineTexts(), (QStringList{"Tea x3|$7.50", "Pie|$4.00", "+ Cream"}))
        << c.name << page->lineTexts().join(", ").toStdString();
  }
  HandheldStation s;
  HandheldPayOrderPage* missing = s.open("nope");
  EXPECT_TRUE(missing->notFound());
  EXPECT_EQ(missing->appBar()->title(), QStringLiteral("Order Not Found"));
  EXPECT_TRUE(missing->payButtons().empty());
}

TEST(HandheldPayOrder, TheButtonChargesWhatIsLeftWhileTheTotalShowsTheGrandTotal) {
  HandheldStation s;
  // 15.00 of the 20.00 is already paid in cash, so the button and the sale must both say 5.00
  // while the total row stays at 20.00. The card payment is appended as the second entry, and
  // 15.00 + 5.00 covers the order, which closes it.
  s.putPricedOrder("o1", OrderFixture().line(20.00).payment("CASH", 15.00).json());
  HandheldPayOrderPage* page = s.open();
  EXPECT_EQ(page->cardButton()->text(), QStringLiteral("💳  Pay $5.00"));
  EXPECT_TRUE(page->totalTexts().contains(QStringLiteral("Total|$20.00"))) << page->totalTexts().join(", ").toStdString();
  s.run(page->_handleCreditCardPayment());
  ASSERT_EQ(s.sales().size(), 1u);
  EXPECT_EQ(s.sales()[0]["order_amount"].dump(), Json("5.00").dump()) << s.sales()[0].dump();
  ASSERT_EQ(s.payments().size(), 2u);
  EXPECT_EQ(s.payments()[1]["amount"], "5.00");
  EXPECT_EQ(s.status(), "CLOSED");
}

// ---- Cash ----

TEST(HandheldPayCash, TheDrawerOpensOnTheStationsPrinterAndTheOrderCloses) {
  HandheldStation s;
  s.admin("allow_cash", true);
  testing::LoopbackPrinter device;
  s.receiptPrinterAt(device.port());
  s.putPricedOrder("o1", OrderFixture().line(12.50).json());
  HandheldPayOrderPage* page = s.open();
  s.run(page->_handleCashPayment());
  ASSERT_EQ(s.confirmTexts, (std::vector<QString>{QStringLiteral("$12.50")}));
  // The drawer pulse travels over a real loopback connection and may arrive after the payment has
  // finished, so it is polled for and not read once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return device.prints().size() == 1; }, 3000));
  // The length 5 must be given. The third byte is zero, and without a length QByteArray would stop
  // there and compare just the first two.
  EXPECT_EQ(device.prints()[0], QByteArray("\x1B\x70\x00\x19\xFA", 5));
  ASSERT_EQ(s.payments().size(), 1u);
  const Json p = s.payments()[0];
  // Tender equals total: the page takes the exact amount due, so no change arises.
  EXPECT_EQ(p["tender"], "12.50");
  EXPECT_EQ(p["total"], "12.50");
  EXPECT_EQ(p["method"], "CASH");
  EXPECT_EQ(s.status(), "CLOSED");
  ASSERT_EQ(s.successes.size(), 1u);
  EXPECT_EQ(s.successes[0].cardLabel, QStringLiteral("Cash"));
  EXPECT_DOUBLE_EQ(s.successes[0].paidAmount, 12.50);
  EXPECT_TRUE(s.successes[0].offerEmail) << "offered when unset";
  EXPECT_EQ(s.visits, (std::vector<QString>{s.cover()}));
  EXPECT_FALSE(page->isProcessing());
}

TEST(HandheldPayCash, WithoutAPrinterRefusedOrTappedTwice) {
  {
    HandheldStation s;
    s.putPricedOrder("o1", OrderFixture().line(8.00).json());
    // A port that nothing listens on plays a printer that is switched off. The failed drawer pulse
    // must not hold back the payment or the return to the cover.
    s.receiptPrinterAt(testing::LoopbackPrinter::closedPort());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCashPayment());
    EXPECT_EQ(s.payments().size(), 1u) << "a printer that is off does not stop the payment";
    EXPECT_EQ(s.visits.size(), 1u);
  }
  {
    HandheldStation s;
    s.putPricedOrder("o1", OrderFixture().line(8.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCashPayment());
    EXPECT_EQ(s.payments().size(), 1u) << "no receipt printer";
  }
  {
    HandheldStation s;
    // Declining must leave things as they were: nothing recorded, no navigation, and the
    // processing flag cleared, since a flag left set would keep the buttons disabled.
    s.answers.cashConfirmed = false;
    s.putPricedOrder("o1", OrderFixture().line(8.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCashPayment());
    EXPECT_TRUE(s.payments().empty());
    EXPECT_FALSE(page->isProcessing());
    EXPECT_TRUE(s.visits.empty());
  }
  {
    HandheldStation s;
    s.putPricedOrder("o1", OrderFixture().line(8.00).json());
    HandheldPayOrderPage* page = s.open();
    // Sets the flag by hand to imitate a payment in progress. The handlers are then called
    // directly, past the disabled buttons, which proves that they check the flag themselves and do
    // not rely on the buttons alone.
    page->setProcessing(true);
    for (auto* b : page->payButtons()) EXPECT_FALSE(b->isEnabled());
    s.run(page->_handleCashPayment());
    s.run(page->_handleCreditCardPayment());
    EXPECT_TRUE(s.confirmTexts.empty()) << "a second tap while processing does nothing";
    EXPECT_EQ(s.tipDialogs, 0);
    EXPECT_TRUE(s.payments().empty());
  }
  {
    HandheldStation s;
    // With nothing to pay, each handler must stop before its first dialog or terminal request. The
    // count of two below is one message from the cash run and one from the card run.
    s.putOrder("o1", Json{{"data", {{"order", {{"grand_total", 0}}}}}});
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCashPayment());
    s.run(page->_handleCreditCardPayment());
    EXPECT_EQ(std::count(s.snacks.messages.begin(), s.snacks.messages.end(), QStringLiteral("Invalid order amount")), 2);
    EXPECT_TRUE(s.confirmTexts.empty());
    EXPECT_TRUE(s.peer.requests().empty());
  }
}

// ---- Card ----

TEST(HandheldPayCard, APreSaleTipIsWrittenShownAndStaysWithoutATerminal) {
  {
    HandheldStation s;
    s.answers.tip = 3.0;
    bool tipShown = false;
    // The script runs while the peer answers the sale, the one moment when the overlay is sure to
    // be up. Looking after run() would be too late, because the overlay is gone by then.
    s.peer.script = [&](const Json& r) {
      tipShown = handheld_pay::processingOverlay(&s.host) &&
                 handheld_pay::processingOverlay(&s.host)->findChild<QLabel*>(QStringLiteral("processingTip"));
      return ScriptedCodePayPeer::approve(r);
    };
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    // The tip is written to the order before the sale, so the terminal is asked for 20.00 + 3.00 =
    // 23.00. It is stored as text in two forms, amount with two decimals and value with three.
    const Json tip = s.orders->snapshot("o1")->at("data").at("order").at("grat").at("data").at("tip");
    EXPECT_EQ(tip["amount"], "3.00");
    EXPECT_EQ(tip["value"], "3.000");
    EXPECT_TRUE(tipShown) << "the overlay says the tip is included";
    ASSERT_EQ(s.sales().size(), 1u);
    EXPECT_EQ(s.sales()[0]["order_amount"].dump(), Json("23.00").dump());
    EXPECT_EQ(s.status(), "CLOSED");
  }
  {
    HandheldStation s;
    // Takes the terminal away. The tip is still asked and written first, so it stays on the order
    // although the payment ends with a message and no charge.
    s.stationFlags(Json::object());
    s.answers.tip = 3.0;
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    EXPECT_TRUE(s.snacked(QStringLiteral("No payment terminal configured")));
    EXPECT_EQ(s.orders->snapshot("o1")->at("data").at("order").at("grat").at("data").at("tip")["amount"], "3.00");
    EXPECT_EQ(handheld_pay::processingOverlay(&s.host), nullptr);
    EXPECT_FALSE(page->isProcessing());
    EXPECT_TRUE(s.payments().empty());
  }
  {
    // A station without the payment recorder charges nothing it could not record.
    HandheldStation s;
    // Terminal flags are still set here, so the refusal comes from the missing recorder alone. No
    // request may reach the peer, as an approval would have nowhere to be kept.
    s.recorderInUse = nullptr;
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    EXPECT_TRUE(s.peer.requests().empty());
    EXPECT_TRUE(s.snacked(QStringLiteral("No payment terminal configured")));
    EXPECT_FALSE(page->isProcessing());
  }
  {
    HandheldStation s;
    s.answers.tip = std::nullopt;
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    EXPECT_TRUE(s.peer.requests().empty()) << "a cancelled tip dialog stops the payment";
    EXPECT_FALSE(page->isProcessing());
  }
}

TEST(HandheldPayCard, DeclineAndAfterSaleTipsPerProvider) {
  {
    HandheldStation s;
    // A decline must undo the waiting state without leaving the page: overlay closed, buttons
    // usable again, no navigation, so another attempt can be made. The message is checked just for
    // being there, not for its wording.
    s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::reply(r, "E05", "Card declined", Json::object()); };
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    EXPECT_TRUE(s.payments().empty());
    EXPECT_FALSE(s.snacks.messages.empty());
    EXPECT_EQ(handheld_pay::processingOverlay(&s.host), nullptr);
    EXPECT_TRUE(s.visits.empty());
    EXPECT_FALSE(page->isProcessing());
  }
  // For CodePay the terminal's own tip and the pad's are added: 2.50 + 1.00 = 3.50, and 20.00 +
  // 3.50 = 23.50. For PAX there is just the pad's 1.00, giving 21.00. The adjustments column
  // counts CodePay requests, so it is 0 for PAX, whose adjustment is counted from pax.calls.
  struct Case {
    const char* name;
    Json flags;
    Json biz;
    const char* tip;
    const char* total;
    std::size_t adjustments;
  } cases[] = {
      {"CodePay WLAN: the terminal's tip and the pad's", Json{{"codepay_wlan", true}},
       Json{{"tip_amount", "2.50"}, {"approved_amount", "22.50"}, {"card_no", "XXXXXXXXXXXX1234"}}, "3.50", "23.50", 1},
      {"PAX adjusts the pad's tip on its terminal", Json{{"pax", true}}, Json::object(), "1.00", "21.00", 0},
  };
  for (const auto& c : cases) {
    HandheldStation s;
    s.stationFlags(c.flags);
    // Turning off the question before the sale moves the tip to the signature dialog, which is
    // where the 1.00 set on the next line comes from.
    s.setDocument("handheld_pay_admin", {"data", "prompt_tip"}, false);
    s.answers.signedWithTip = HandheldSignatureResult{QByteArray("png"), 1.00};
    s.pax.answer.approvedAmount = "2000";  // what was asked
    s.peer.script = [&c](const Json& r) { return ScriptedCodePayPeer::approve(r, c.biz); };
    s.putPricedOrder("o1", OrderFixture().line(20.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    ASSERT_EQ(s.payments().size(), 1u) << c.name;
    const Json p = s.payments()[0];
    EXPECT_EQ(p["kind"], "handheld_pay") << c.name;
    EXPECT_EQ(p["tip"], c.tip) << c.name;
    if (*c.total) EXPECT_EQ(p["total"], c.total) << c.name;
    EXPECT_EQ(p["tender"], "0.00") << c.name;
    EXPECT_EQ(p["ext_info"]["signature"], QByteArray("png").toBase64().toStdString()) << c.name;
    EXPECT_EQ(s.adjustments().size(), c.adjustments) << c.name;
    if (c.adjustments) EXPECT_EQ(s.adjustments()[0]["tip_adjustment_amount"].dump(), Json("1.00").dump()) << c.name;
    std::size_t paxAdjusts = 0;
    // PAX amounts are in cents, so the 1.00 tip appears as 100, after the reference of the sale it
    // adjusts.
    for (const auto& call : s.pax.calls) paxAdjusts += call == "adjust P-REF 100" ? 1 : 0;
    EXPECT_EQ(paxAdjusts, c.flags.contains("pax") ? 1u : 0u) << c.name;
    ASSERT_EQ(s.successes.size(), 1u) << c.name;
    // The success dialog's paid amount is the 20.00 due without the tip, although the recorded
    // total includes it.
    EXPECT_DOUBLE_EQ(s.successes[0].paidAmount, 20.00) << c.name;
    EXPECT_EQ(s.visits, (std::vector<QString>{s.cover()})) << c.name;
    EXPECT_EQ(s.status(), "CLOSED") << c.name;
  }
}

TEST(HandheldPayCard, CancelThenALateApprovalIsRecordedOnceAndBlocksASecondSale) {
  HandheldStation s;
  s.stationFlags(Json{{"pax", true}});
  // The delay keeps the sale open on the terminal long enough for the test to press Cancel and try
  // a second payment before the approval arrives.
  s.pax.saleDelayMs = 400;
  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  HandheldPayOrderPage* page = s.open();
  // The task is kept and not finished here. It has already run up to its first wait, and the test
  // acts on the page in the meantime; it is moved into run() once, further down.
  QCoro::Task<> first = page->_handleCreditCardPayment();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld_pay::processingOverlay(&s.host) != nullptr; }, 3000));
  auto* cancel = handheld_pay::processingOverlay(&s.host)->findChild<QPushButton*>(QStringLiteral("processingCancel"));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  // Gives the event loop a moment to close the overlay and the waiting payment a chance to notice
  // the cancel, so the checks below see the state after Cancel and not the click itself.
  QTest::qWait(20);
  EXPECT_EQ(handheld_pay::processingOverlay(&s.host), nullptr) << "Cancel closes the overlay";
  EXPECT_TRUE(page->cancelRequested());
  EXPECT_TRUE(page->isProcessing()) << "the sale is still open on the terminal";
  for (auto* b : page->payButtons()) EXPECT_FALSE(b->isEnabled());
  // Started while the first sale is open, this must return without a tip dialog or a terminal
  // call. It runs before the first task is finished, or it would meet an order already paid.
  s.run(page->_handleCreditCardPayment());
  s.run(std::move(first));
  std::size_t sales = 0;
  for (const auto& call : s.pax.calls) sales += call.rfind("sale", 0) == 0 ? 1 : 0;
  EXPECT_EQ(sales, 1u) << "no second sale could start";
  EXPECT_EQ(s.tipDialogs, 1);
  ASSERT_EQ(s.payments().size(), 1u) << "the late approval is recorded";
  EXPECT_EQ(s.status(), "CLOSED");
  EXPECT_EQ(s.successes.size(), 1u) << "and confirmed as usual";
  EXPECT_EQ(s.visits, (std::vector<QString>{s.cover()}));
  EXPECT_FALSE(page->isProcessing());
}

TEST(HandheldPayCard, BackAndReopenWhileTheSaleRunsRefusesASecondSaleFromTheNewPage) {
  HandheldStation s;
  s.stationFlags(Json{{"pax", true}});
  s.pax.saleDelayMs = 400;
  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  HandheldPayOrderPage* page = s.open();
  QCoro::Task<> first = page->_handleCreditCardPayment();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld_pay::processingOverlay(&s.host) != nullptr; }, 3000));
  handheld_pay::processingOverlay(&s.host)->findChild<QPushButton*>(QStringLiteral("processingCancel"))->click();
  // Leaving is allowed while the sale is still running: the page goes to the cover at once and
  // does not wait for the terminal.
  emit page->appBar()->backRequested();
  EXPECT_EQ(s.visits, (std::vector<QString>{s.cover()}));
  // The order is opened again on a new page (the old one goes) and Pay is tapped.
  HandheldPayOrderPage* again = s.open();
  EXPECT_FALSE(again->isProcessing()) << "a new page knows nothing of the running sale";
  s.run(again->_handleCreditCardPayment());
  EXPECT_TRUE(s.snacked(QStringLiteral("A card transaction is still running")));
  EXPECT_EQ(s.tipDialogs, 1) << "refused before its tip could change the order";
  // The page that began this payment has been deleted, yet its task must still reach the recorder.
  // Code that runs after the terminal's answer therefore cannot assume that the page exists.
  s.run(std::move(first));
  std::size_t sales = 0;
  for (const auto& call : s.pax.calls) sales += call.rfind("sale", 0) == 0 ? 1 : 0;
  EXPECT_EQ(sales, 1u);
  ASSERT_EQ(s.payments().size(), 1u) << "the late approval is recorded once";
  EXPECT_EQ(s.status(), "CLOSED");
  // Answered and recorded: the order takes no further sale claim (it is paid).
  s.putPricedOrder("o2", OrderFixture().line(5.00).json());
  HandheldPayOrderPage* other = s.open("o2");
  // The fixture is the same one that just held a sale, so success here shows that the block
  // belongs to the order and not to the station.
  s.pax.saleDelayMs = 0;
  s.run(other->_handleCreditCardPayment());
  EXPECT_EQ(s.payments("o2").size(), 1u) << "another order is not held up";
}

// The record holds what the terminal charged: the sale with the tip asked before it,
// plus the tip on the signature only when the terminal took it as an adjustment.
// The tip is asked once: before the sale when the store asks then (a tip or "No Tip"
// alike), the signature after it then asks for none; otherwise after the sale, where
// the terminal adds what the guest chose.
TEST(HandheldPayCard, TheTipIsAskedOnceAndRecordsWhatTheTerminalCharged) {
  struct Case {
    const char* name;
    bool askBefore;
    // Empty in the cases that ask after the sale. If the tip dialog opened there by mistake, its
    // empty answer would cancel the payment and the check for one recorded payment would fail.
    std::optional<double> before;
    bool refuseAdjust;
    std::vector<std::string> terminal;
    int tipSignatures;
    // This is the tip on the payment, not on the order. A tip of 0.78 asked before the sale is
    // part of the amount charged, 5.00 + 0.78 = 5.78, so the payment's own tip stays 0.00. A tip
    // taken after it, 1.04, is recorded with a total of 6.04, or 0.00 and 5.00 when the terminal
    // refuses.
    const char* tip;
    const char* total;
  } cases[] = {
      {"a tip before the sale", true, 0.78, false, {"sale 578"}, 0, "0.00", "5.78"},
      {"no tip before the sale", true, 0.0, false, {"sale 500"}, 0, "0.00", "5.00"},
      {"the tip after the sale, accepted", false, std::nullopt, false, {"sale 500", "adjust P-REF 104"}, 1, "1.04", "6.04"},
      {"the tip after the sale, refused", false, std::nullopt, true, {"sale 500", "adjust P-REF 104"}, 1, "0.00", "5.00"},
  };
  for (const auto& c : cases) {
    HandheldStation s;
    s.stationFlags(Json{{"pax", true}});
    s.setDocument("handheld_pay_admin", {"data", "prompt_tip"}, c.askBefore);
    s.answers.tip = c.before;
    s.answers.signedWithTip = HandheldSignatureResult{QByteArray("png"), 1.04};
    // The approved amount has to follow what the page asks for, in cents: 578 with the tip
    // included, 500 otherwise.
    s.pax.answer.approvedAmount = c.before && *c.before > 0 ? "578" : "500";
    if (c.refuseAdjust) s.pax.adjustAnswer = EcrTransactionResult::error("Adjust refused");
    s.putPricedOrder("o1", OrderFixture().line(5.00).json());
    HandheldPayOrderPage* page = s.open();
    s.run(page->_handleCreditCardPayment());
    // The sum covers both dialogs that can ask for a tip, so asking in both places fails here, and
    // so does asking in neither.
    EXPECT_EQ(s.tipDialogs + s.answers.tipSignatures, 1) << c.name << ": the tip asked more than once";
    EXPECT_EQ(s.answers.tipSignatures, c.tipSignatures) << c.name;
    std::vector<std::string> terminal;
    for (const auto& call : s.pax.calls)
      if (call.rfind("sale", 0) == 0 || call.rfind("adjust", 0) == 0) terminal.push_back(call);
    EXPECT_EQ(terminal, c.terminal) << c.name;
    ASSERT_EQ(s.payments().size(), 1u) << c.name;
    const Json p = s.payments()[0];
    EXPECT_EQ(p["tip"], c.tip) << c.name;
    EXPECT_EQ(p["total"], c.total) << c.name;
    ASSERT_EQ(s.successes.size(), 1u) << c.name;
    EXPECT_EQ(QString::number(s.successes[0].tipAmount, 'f', 2).toStdString(), c.tip) << c.name;
  }
}

TEST(HandheldPayCard, ARawReplyThatCannotBeEncodedIsStoredAsText) {
  HandheldStation s;
  s.stationFlags(Json{{"pax", true}});
  // These two bytes can never occur in UTF-8, so turning this reply into JSON text throws under
  // the library's strict default. The payment must still be recorded, with the reply kept as a
  // string.
  s.pax.answer.rawResponse = Json{{"bad", std::string("\xff\xfe")}};
  s.putPricedOrder("o1", OrderFixture().line(20.00).json());
  HandheldPayOrderPage* page = s.open();
  s.run(page->_handleCreditCardPayment());
  ASSERT_EQ(s.payments().size(), 1u);
  EXPECT_TRUE(s.payments()[0]["ext_info"]["raw_response"].is_string()) << s.payments()[0]["ext_info"].dump(-1, ' ', true);
}

TEST(HandheldPayCard, AnApprovedChargeThatCannotBeAppendedIsKeptAndAppendedOnce) {
  HandheldStation s;
  StoreTaskOwner closing;
  closing.setClosing();
  // Shares the station's order session but runs on a task owner that is already closing, so an
  // approved charge cannot be appended to the order. It is declared after that owner and so is
  // destroyed before it.
  PaymentRecorder blocked({*s.orders, closing, {}});
  s.recorderInUse = &blocked;
  s.putPricedOrder("o1", OrderFixture().line(10.00).json());
  HandheldPayOrderPage* page = s.open();
  s.run(page->_handleCreditCardPayment());
  EXPECT_TRUE(s.payments().empty());
  bool told = false;
  // Compared by prefix, because the text after the bracket varies with the reason.
  for (const auto& m : s.snacks.messages) told = told || m.startsWith(QStringLiteral("Payment taken but not recorded ("));
  EXPECT_TRUE(told);
  EXPECT_TRUE(s.successes.empty());
  // The approval and then its signature, each kept in the box.
  EXPECT_EQ(awaitTask(s.recorder().flush()), 2);
  EXPECT_EQ(awaitTask(s.recorder().flush()), 0);
  // Two kept entries make one payment: the signature is added to the approval's payment instead of
  // forming a second one, and the flush that found nothing left added nothing.
  ASSERT_EQ(s.payments().size(), 1u);
  EXPECT_EQ(s.payments()[0]["kind"], "handheld_pay");
  // The tip was asked before the sale: the plain signature's.
  EXPECT_EQ(s.payments()[0]["ext_info"]["signature"], QByteArray("sig").toBase64().toStdString());
}

}  // namespace
}  // namespace kestrio
