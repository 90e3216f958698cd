/*
 * Runs the cart pane against a real session, a real store context and a file-backed local box;
 * only the backends are stubs. The tests write lines into the current order, build a pane from an
 * Inputs value, then click or pass new inputs and read the outcome from the pane's widgets or from
 * the tip stored in the order. Writes and rebuilds may finish later on the event loop, so checks
 * that expect a change mostly poll with waitUntil, while checks that expect none first pump events
 * through settle.
 */
#include "app/apps/kestrio_online/widgets/cart_pane.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

class CartPaneOrderBackend final : public GuestOrderBackend {
 public:
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, {});
  }
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, std::nullopt);
  }
};

// The gateway question fails: the summary falls back at once.
class CartPanePayBackend final : public GuestPaymentBackend {
 public:
  // Neither function contains co_await or co_return, so both are plain functions: the exception
  // leaves the call itself, before a task exists, and not a later await.
  QCoro::Task<Json> rpc(QString, Json) override { throw std::runtime_error("offline"); }
  QCoro::Task<Reply> invoke(QString, Json) override { throw std::runtime_error("offline"); }
};

struct CartPaneFixture : ::testing::Test {
  // Members are destroyed in reverse order, so the directory outlives the box opened inside it,
  // and the session and context go before the backends they were built with.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  CartPaneOrderBackend orders;
  CartPanePayBackend pay;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  QWidget page;
  int clears = 0;

  // The order of steps matters: the settings are in place before the context loads them, the
  // session is built on the loaded context, and only then is an order opened for table t1, which
  // gives orderId() something to return.
  void SetUp() override {
    storeBackend.onlineSettings = Json{{"settings", {{"store_name", "Noodle Bar"}}},
                                       {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
                                       {"order_template", {{"data", {{"order", Json::object()}}}}}};
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, orders, "s1");
    (void)awaitTask(session->load());
    (void)awaitTask(session->initializeOrderForTable(std::string("t1")));
    page.resize(420, 800);
    // A child widget reports isVisible() only while its ancestors are shown, so without this the
    // visibility checks on the pane's parts would fail.
    page.show();
  }
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  // Replaces the whole details array instead of appending to it. Capturing by reference works
  // because waitFor blocks until the edit is done.
  void lines(Json details) {
    QCoro::waitFor(session->editOrder(orderId(), [&](Json& o) { o["data"]["details"] = details; }, -1));
  }
  Json item(const char* id, const char* price, bool sent = false) {
    return Json{{"id", id}, {"kind", "ITEM"}, {"name", "Ramen"}, {"count", 1}, {"unit_price", price}, {"submitted", sent}};
  }
  // Reads data.order.grat.data.tip.amount and gives a null Json when a level from grat down to tip
  // is absent. The levels are tested with contains first because operator[] on a const Json must
  // not be used with a missing key. The order itself has to exist.
  Json tip() const {
    const Json& o = session->getById(orderId())->at("data").at("order");
    if (!o.contains("grat") || !o["grat"].contains("data") || !o["grat"]["data"].contains("tip")) return nullptr;
    return o["grat"]["data"]["tip"]["amount"];
  }
  // Without an order the id stays unset, which is how a test asks for the empty or draft state. Of
  // the callbacks only the clear one is filled, and it just counts.
  ScanAndOrderCartPane::Inputs inputs(std::vector<int> presets, bool withOrder = true) {
    ScanAndOrderCartPane::Inputs in;
    if (withOrder) in.orderId = orderId();
    in.storeId = "s1";
    in.tipPresets = std::move(presets);
    in.onClearTicket = [this]() -> QCoro::Task<> {
      ++clears;
      co_return;
    };
    return in;
  }
  // The pane is a child of the page and is also held by the unique_ptr. That works only while the
  // pointer dies first, as it does for a local in a test body: the pane then removes itself from
  // the page, which no longer deletes it.
  std::unique_ptr<ScanAndOrderCartPane> make(ScanAndOrderCartPane::Inputs in) {
    ScanAndOrderTicketSummary::Deps d;
    d.backend = &pay;
    auto p = std::make_unique<ScanAndOrderCartPane>(*session, *context, std::move(in), std::move(d), &page);
    p->resize(420, 800);
    p->show();
    QCoreApplication::processEvents();
    return p;
  }
  // Several passes, because handling one event can queue another. Used before checks that nothing
  // happened, which waitUntil cannot show.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(CartPaneFixture, TheAutomaticTipOnce) {
  lines(Json::array({item("a", "40.00")}));
  {
    // The inner scope destroys this pane before the next one is built, so just one pane at a time
    // works on the order.
    auto none = make(inputs({}));
    settle();
    EXPECT_EQ(none->tipRow(), nullptr) << "no presets, no tip row";
    EXPECT_TRUE(tip().is_null());
  }
  auto pane = make(inputs({15, 18, 20, 25}));
  // The first preset is applied without a click: 15 % of 40.00 is 6.00, stored as text with two
  // decimals.
  ASSERT_TRUE(testing::waitUntil([&] { return tip() == "6.00"; }));
  EXPECT_EQ(pane->effectiveTipPct(), 15);
  ASSERT_TRUE(pane->tipChip(15));
  EXPECT_TRUE(pane->tipChip(15)->isChecked());
  // Overwritten behind the pane's back: a later redraw must not write again.
  QCoro::waitFor(session->setOnlineOrderTip("1.00"));
  pane->setInputs(inputs({15, 18, 20, 25}));
  settle();
  EXPECT_EQ(tip(), "1.00") << "the automatic tip runs once per pane";
  // The label follows the chosen percentage and the subtotal, not the stored amount, so it still
  // shows $6.00 while the order holds 1.00.
  ASSERT_TRUE(testing::waitUntil([&] { return pane->tipAmount() && pane->tipAmount()->text() == "$6.00"; }));
}

TEST_F(CartPaneFixture, TipChoices) {
  lines(Json::array({item("a", "40.00")}));
  auto pane = make(inputs({15, 20}));
  ASSERT_TRUE(testing::waitUntil([&] { return tip() == "6.00"; }));

  // Chip 0 stores an explicit 0.00 and does not remove the tip; chip -1 is the Other choice that
  // opens the custom field.
  pane->tipChip(0)->click();
  ASSERT_TRUE(testing::waitUntil([&] { return tip() == "0.00"; }));
  ASSERT_TRUE(testing::waitUntil([&] { return pane->tipAmount() && pane->tipAmount()->text().isEmpty(); }))
      << "no amount beside Tip";

  pane->tipChip(-1)->click();
  ASSERT_TRUE(testing::waitUntil([&] { return pane->customTipField() != nullptr; }));
  settle();
  EXPECT_EQ(tip(), "0.00") << "Other writes nothing until submitted";
  // Typed values are amounts, not percentages: 12.5 becomes 12.50, where 12.5 % of 40.00 would be
  // 5.00. Text that is no number is written as 0.00. Neighbouring rows expect different amounts,
  // because waitUntil would otherwise pass on the value left by the row before.
  struct Case {
    const char* typed;
    const char* written;
    bool viaCheck;
  } cases[] = {{"12.5", "12.50", true}, {"abc", "0.00", false}, {"7", "7.00", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The field is looked up again for each row and not kept across a submit, since a redraw may
    // replace it.
    ASSERT_TRUE(testing::waitUntil([&] { return pane->customTipField() != nullptr; }));
    QLineEdit* field = pane->customTipField();
    field->selectAll();
    QTest::keyClicks(field, c.typed);
    if (c.viaCheck) {
      pane->customTipCheck()->click();
    } else {
      QTest::keyClick(field, Qt::Key_Return);
    }
    ASSERT_TRUE(testing::waitUntil([&] { return tip() == c.written; })) << tip().dump();
  }
  EXPECT_NE(pane->customTipField(), nullptr) << "the field stays while Other is chosen";

  // 20 % of 40.00 is 8.00. Choosing a preset also leaves the custom mode, so the field goes.
  pane->tipChip(20)->click();
  ASSERT_TRUE(testing::waitUntil([&] { return tip() == "8.00"; }));
  ASSERT_TRUE(testing::waitUntil([&] { return pane->customTipField() == nullptr; }));
}

TEST_F(CartPaneFixture, HeaderBodyAndClear) {
  // Notes only still count as items.
  lines(Json::array({Json{{"id", "n1"}, {"kind", "NOTE"}, {"name", "no onions"}}}));
  auto pane = make(inputs({15}));
  EXPECT_TRUE(pane->clearButton()->isEnabled());
  EXPECT_NE(pane->tipRow(), nullptr);
  EXPECT_NE(pane->lineList(), nullptr);
  EXPECT_FALSE(pane->sentNotice()->isVisible());
  EXPECT_FALSE(pane->phoneLabel()->isVisible());

  pane->clearButton()->click();
  QDialog* dialog = nullptr;
  ASSERT_TRUE(testing::waitUntil([&] {
    dialog = pane->findChild<QDialog*>("clearCartConfirmation");
    return dialog && dialog->isVisible();
  }));
  EXPECT_EQ(dialog->windowTitle(), "Clear Cart");
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Cancel") b->click();
  settle();
  EXPECT_EQ(clears, 0) << "a cancelled clear changes nothing";
  EXPECT_EQ(session->getById(orderId())->at("data").at("details").size(), 1u);
  pane->clearButton()->click();
  // The cancelled dialog may still be a child for a while, so the visibility test keeps the loop
  // from picking up the old hidden one.
  ASSERT_TRUE(testing::waitUntil([&] {
    dialog = pane->findChild<QDialog*>("clearCartConfirmation");
    return dialog && dialog->isVisible();
  }));
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Clear") b->click();
  ASSERT_TRUE(testing::waitUntil([&] { return clears == 1; }));

  // One sent and one unsent line in the same order bring up the notice.
  lines(Json::array({item("a", "5.00", true), item("b", "5.00")}));
  auto in = inputs({});
  in.phoneLast4 = ScanAndOrderCartPane::phoneLast4("(555) 123-4567");
  pane->setInputs(in);
  EXPECT_EQ(pane->phoneLabel()->text(), "**** 4567");
  EXPECT_TRUE(pane->phoneLabel()->isVisible());
  EXPECT_TRUE(pane->sentNotice()->isVisible());
  EXPECT_EQ(pane->sentNotice()->text().endsWith("You have items already sent. Add more below."), true);

  // With no order id, draftPending decides between the progress indicator and the empty text; the
  // two never show together here.
  auto draft = inputs({}, false);
  draft.draftPending = true;
  pane->setInputs(draft);
  EXPECT_NE(pane->progress(), nullptr);
  EXPECT_EQ(pane->emptyText(), nullptr);
  EXPECT_FALSE(pane->clearButton()->isEnabled());
  pane->setInputs(inputs({}, false));
  ASSERT_NE(pane->emptyText(), nullptr);
  EXPECT_EQ(pane->emptyText()->text(), "Cart is empty");
  EXPECT_EQ(pane->progress(), nullptr);
  // A confirmed payment: the empty cart says what was paid, until an order fills it.
  emit pane->summary()->paymentConfirmed(QStringLiteral("Order #12 paid: $21.60"),
                                         {QStringLiteral("2 × Spring Rolls"), QStringLiteral("1 × Pho")});
  ASSERT_TRUE(testing::waitUntil([&] { return pane->emptyText() && pane->emptyText()->text() == "Order #12 paid: $21.60"; }));
  // The paid order's lines stay listed as sent.
  QStringList listed;
  for (QLabel* l : pane->findChildren<QLabel*>(QStringLiteral("paidLine"))) listed << l->text();
  EXPECT_EQ(listed, (QStringList{"2 × Spring Rolls", "1 × Pho"}));
  // Events are processed between the two inputs so that a queued rebuild can run while the order
  // is present. Otherwise both changes could fall into one redraw and the paid note might stay.
  pane->setInputs(inputs({15}));
  QCoreApplication::processEvents();
  pane->setInputs(inputs({}, false));
  ASSERT_TRUE(testing::waitUntil([&] { return pane->emptyText() && pane->emptyText()->text() == "Cart is empty"; }))
      << "the note goes once another order filled the cart";
  EXPECT_TRUE(testing::waitUntil([&] { return pane->findChildren<QLabel*>(QStringLiteral("paidLine")).isEmpty(); }));

  // The id is set but the session has no such order, so even with presets no tip row is built.
  auto unknown = inputs({15});
  unknown.orderId = "no-such-order";
  pane->setInputs(unknown);
  EXPECT_FALSE(pane->clearButton()->isEnabled()) << "an unknown order reads as none";
  EXPECT_EQ(pane->tipRow(), nullptr);

  EXPECT_EQ(ScanAndOrderCartPane::phoneLast4("12"), "");
}

}  // namespace
}  // namespace kestrio
