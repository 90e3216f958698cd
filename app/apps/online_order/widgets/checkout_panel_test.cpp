/*
 * Drives the checkout stepper through its real buttons and step widgets and checks what it shows
 * and what it reports to the page. The fixture first loads store settings into a context and opens
 * an order session over it; panels are then built on both, with a fake clock, fake address lookups
 * and a probe in place of the payment step. Reports from the panels gather in one vector whose
 * exact size the tests count, so an extra or missing report fails them. Slot times rest on the
 * fake clock, which has to be set before the time step is built.
 */
#include "app/apps/online_order/widgets/checkout_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/apps/online_order/widgets/address_step.h"
#include "app/apps/online_order/widgets/service_time_step.h"
#include "app/apps/online_order/widgets/service_type_step.h"
#include "app/apps/online_order/widgets/test/checkout_test_support.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Answers each call at once with ok and an empty body, so the session can load and change its
// order without any waiting.
class PanelOrderBackend final : public GuestOrderBackend {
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

// The payment step as the panel sees it: its inputs, and a name field that reports.
struct PanelPaymentProbe {
  // Tells a kept step from a rebuilt one: a redraw must leave it alone, while leaving the step and
  // coming back adds one.
  int built = 0;
  std::optional<OnlineOrderCheckoutPanel::PaymentStepInputs> last;
  // Belongs to the widget made last, so it may be used only while the panel still shows that step.
  QLineEdit* name = nullptr;
  QWidget* make(OnlineOrderCheckoutPanel::PaymentStepInputs in) {
    ++built;
    auto* w = new QWidget;
    name = new QLineEdit(in.customerName, w);
    // Copied out first because `in` is moved into `last` below, and `last` is overwritten by the
    // next build.
    auto report = in.onNameChanged;
    // textEdited fires for typing only, so filling in the initial name does not count as a report.
    QObject::connect(name, &QLineEdit::textEdited, w, [report](const QString& t) { report(t); });
    last = std::move(in);
    return w;
  }
};

// Members are destroyed in reverse order, so the session goes before the context it was built on,
// and both go before the box and the backends.
struct PanelFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  PanelOrderBackend orders;
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  testing::CheckoutFakePlaces places;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  PanelPaymentProbe payment;
  std::vector<OnlineOrderCheckoutPanel::Changed> reports;
  int backs = 0;
  QWidget window;

  // `extra` replaces settings key by key, so a null value there overrides the default instead of
  // leaving it. A second call builds a fresh context and session.
  void load(Json extra = Json::object()) {
    // Two distance bounds split three fees: the distance test sees 4.00 just under 5 miles and
    // 9.00 just over.
    Json settings{{"store_name", "Noodle Bar"},
                  {"store_addr1", "100 Main St"},
                  {"store_city", "Springfield"},
                  {"store_state", "IL"},
                  {"store_zip", "62701"},
                  {"store_radius", "5"},
                  {"delivery_fees", {"2.00", "4.00", "9.00"}},
                  {"by_distance", {2, 5}}};
    settings.update(extra);
    storeBackend.onlineSettings = Json{{"settings", settings},
                                       {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
                                       {"order_template", {{"data", {{"order", Json::object()}}}}}};
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, orders, "s1");
    (void)awaitTask(session->load());
    // A failed ASSERT here returns from load() only. During SetUp that is enough to skip the test
    // body; in a later call the test itself runs on.
    ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
  }
  void SetUp() override { load(); }

  // Leaves the store hours unset, so the slots come from the default day of 08:00 to 22:00, in
  // steps of 15 minutes and with 30 minutes of lead.
  OnlineOrderCheckoutPanel::Inputs inputs(const char* kind = "pickup") {
    OnlineOrderCheckoutPanel::Inputs in;
    in.storeId = "s1";
    in.orderId = QString::fromStdString(session->currentOrderId().value_or(""));
    in.initialServiceKind = kind;
    in.customerName = "Ada";
    in.onBack = [this] { ++backs; };
    in.onChanged = [this](OnlineOrderCheckoutPanel::Changed c) { reports.push_back(std::move(c)); };
    return in;
  }
  // The window is the Qt parent, but the returned pointer owns the panel. It has to go before the
  // window does, which a local in the test body ensures; a dying child takes itself off its
  // parent's list.
  std::unique_ptr<OnlineOrderCheckoutPanel> make(OnlineOrderCheckoutPanel::Inputs in) {
    OnlineOrderCheckoutPanel::Deps d;
    d.store = context.get();
    d.session = session.get();
    d.backend = &places;
    d.timers = &clock;
    d.clock = &clock;
    d.paymentStep = [this](OnlineOrderCheckoutPanel::PaymentStepInputs p) { return payment.make(std::move(p)); };
    auto panel = std::make_unique<OnlineOrderCheckoutPanel>(std::move(in), std::move(d), &window);
    window.resize(420, 760);
    panel->resize(420, 760);
    window.show();
    panel->show();
    QCoreApplication::processEvents();
    return panel;
  }
  // Two passes, since handling one event can queue another.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Empty when there is no current order or the fee has no value, so a wait for an expected fee
  // keeps polling.
  std::string deliveryFee() const {
    const Json* o = session->currentOrder();
    return o ? (*o)["data"]["order"]["fee"]["data"]["delivery"].value("value", std::string()) : std::string();
  }
};

TEST_F(PanelFixture, StepsFollowTheServiceKind) {
  auto panel = make(inputs("pickup"));
  EXPECT_EQ(panel->stepCount()->text(), "Step 1 of 3");
  EXPECT_EQ(panel->stepLabel()->text(), "Service Type");
  auto* type = qobject_cast<OnlineOrderServiceTypeStep*>(panel->content());
  ASSERT_NE(type, nullptr);
  type->deliveryCard()->tap();
  settle();
  EXPECT_EQ(panel->stepCount()->text(), "Step 1 of 4");
  EXPECT_EQ(panel->values().serviceKind, "delivery");
  // Fetched again, since the choice redraws the panel and the earlier pointer may no longer be the
  // step on show.
  auto* redrawn = qobject_cast<OnlineOrderServiceTypeStep*>(panel->content());
  ASSERT_NE(redrawn, nullptr);
  EXPECT_TRUE(redrawn->deliveryCard()->selected());
  // The first click leaves the type step and the second the time step. The second works without a
  // choice because ASAP is the default and noon still has slots to offer.
  panel->continueButton()->click();
  panel->continueButton()->click();
  EXPECT_EQ(panel->stepLabel()->text(), "Delivery Address");
  EXPECT_EQ(panel->stepCount()->text(), "Step 3 of 4");
  // Cross-multiplied form of value / maximum = 3 / 4, which holds for any maximum and avoids
  // integer division.
  EXPECT_EQ(panel->progress()->value() * 4, panel->progress()->maximum() * 3);
  // Two clicks walk from step 3 to step 1 inside the panel; only the next one has nowhere to go
  // and calls onBack.
  panel->backButton()->click();
  panel->backButton()->click();
  EXPECT_EQ(backs, 0);
  panel->backButton()->click();
  EXPECT_EQ(backs, 1) << "Back on the first step leaves";
  EXPECT_EQ(panel->step(), 1);
}

// With both kinds switched off the initial kind stands: there is no card to choose, yet Continue
// stays open and reports that kind.
TEST_F(PanelFixture, NeitherKindOffered) {
  auto in = inputs("delivery");
  in.pickupEnabled = false;
  in.deliveryEnabled = false;
  auto panel = make(std::move(in));
  EXPECT_TRUE(panel->content()->findChildren<_ServiceCard*>().isEmpty());
  EXPECT_TRUE(panel->continueButton()->isEnabled());
  panel->continueButton()->click();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].serviceKind, "delivery");
}

// 21:55 plus 30 minutes is 22:25, which rounds up to 22:30, past the default close of 22:00, so no
// slot is left. ASAP stays chosen, which shows that the validity flag alone blocks Continue.
TEST_F(PanelFixture, TimeStepThatOffersNothingBlocksContinue) {
  clock.setWallClock(QDateTime(QDate(2026, 12, 17), QTime(21, 55)));
  auto panel = make(inputs("pickup"));
  panel->continueButton()->click();
  ASSERT_NE(qobject_cast<OnlineOrderServiceTimeStep*>(panel->content()), nullptr);
  settle();
  EXPECT_TRUE(panel->values().isAsap);
  EXPECT_FALSE(panel->timeValid());
  EXPECT_FALSE(panel->continueButton()->isEnabled());
}

TEST_F(PanelFixture, ChosenSlotReachesThePageAtContinue) {
  clock.setWallClock(QDateTime(QDate(2026, 12, 17), QTime(20, 50)));
  {
    // The page's lead time reaches the step: no slot before 21:20.
    auto led = make(inputs("pickup"));
    led->continueButton()->click();
    auto* step = qobject_cast<OnlineOrderServiceTimeStep*>(led->content());
    ASSERT_NE(step, nullptr);
    // 21:20 rounds up to the next quarter, 21:30, and closing time itself is not a slot, so 22:00
    // is missing.
    EXPECT_EQ(step->timeSlots(), (QStringList{"21:30", "21:45"}));
  }
  {
    // And the published zone: at 13:10 UTC it is 03:10 in Honolulu, whatever zone the
    // device keeps.
    const QDateTime deviceNow = clock.now();
    // toLocalTime() keeps the instant but expresses it as the device would, so the expected slot
    // depends on the published zone being applied.
    clock.setWallClock(QDateTime(QDate(2026, 12, 17), QTime(13, 10), Qt::UTC).toLocalTime());
    load(Json{{"store_timezone", "Pacific/Honolulu"}});
    auto zoned = make(inputs("pickup"));
    zoned->continueButton()->click();
    auto* step = qobject_cast<OnlineOrderServiceTimeStep*>(zoned->content());
    ASSERT_NE(step, nullptr);
    ASSERT_FALSE(step->timeSlots().isEmpty());
    // With the lead it is 03:40, rounded up to 03:45. That is still before opening, so the opening
    // time decides.
    EXPECT_EQ(step->timeSlots().first(), "08:00") << "03:10 in Honolulu: the day's first slot";
    // The rest of the test needs 20:50 again and a store without a published zone.
    clock.setWallClock(deviceNow);
    load();
  }
  // The two panels above reported too; the counts below are for the next panel only.
  reports.clear();
  auto in = inputs("pickup");
  // Without lead, 20:50 rounds up to 21:00, which brings back the two slots the first panel had
  // lost.
  in.leadTimeMinutes = 0;
  auto panel = make(std::move(in));
  panel->continueButton()->click();
  auto* time = qobject_cast<OnlineOrderServiceTimeStep*>(panel->content());
  ASSERT_NE(time, nullptr);
  settle();
  ASSERT_EQ(time->timeSlots(), (QStringList{"21:00", "21:15", "21:30", "21:45"}));
  // Chip 2 is the second slot, 21:15, as the last report confirms: one chip comes before the
  // slots.
  time->chips()[2]->click();
  settle();
  EXPECT_EQ(panel->content(), time) << "the step keeps its state through the panel's redraw";
  // The one report is from the Continue that left the type step.
  EXPECT_EQ(reports.size(), 1u) << "a choice alone reports nothing";
  panel->continueButton()->click();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FALSE(reports[1].isAsap);
  EXPECT_EQ(reports[1].serviceTime, QDateTime(QDate(2026, 12, 17), QTime(21, 15)));
  EXPECT_EQ(reports[1].customerName, "Ada");
}

// Each case passes the address in through the inputs, so the rule is tested on values the panel
// already holds when the step is first drawn. Blanks count as empty, and the second line is the
// one field that may be.
TEST_F(PanelFixture, AddressContinueRule) {
  struct Case {
    const char* name;
    QStringList fields;  // street, apt, city, state, zip
    bool can;
  };
  const std::vector<Case> cases = {
      {"second line empty", {"1 Main St", "", "Springfield", "IL", "62701"}, true},
      {"blank street", {"   ", "", "Springfield", "IL", "62701"}, false},
      {"blank state", {"1 Main St", "", "Springfield", " ", "62701"}, false},
      {"no zip", {"1 Main St", "4B", "Springfield", "IL", ""}, false},
  };
  for (const Case& c : cases) {
    auto in = inputs("delivery");
    in.addr1 = c.fields[0];
    in.addr2 = c.fields[1];
    in.city = c.fields[2];
    in.state = c.fields[3];
    in.zip = c.fields[4];
    auto panel = make(std::move(in));
    panel->continueButton()->click();
    panel->continueButton()->click();
    auto* address = qobject_cast<OnlineOrderAddressStep*>(panel->content());
    ASSERT_NE(address, nullptr) << c.name;
    EXPECT_EQ(address->streetField()->text(), c.fields[0]) << c.name;
    EXPECT_EQ(panel->continueButton()->isEnabled(), c.can) << c.name;
  }
  // An edit reaches the panel and changes the rule at once.
  auto panel = make(inputs("delivery"));
  panel->continueButton()->click();
  panel->continueButton()->click();
  auto* address = qobject_cast<OnlineOrderAddressStep*>(panel->content());
  ASSERT_NE(address, nullptr);
  EXPECT_FALSE(panel->continueButton()->isEnabled());
  // The second address line is left untouched on purpose: Continue must open without it.
  for (auto [field, text] : {std::pair{address->streetField(), "9 Elm St"},
                             {address->cityField(), "Springfield"},
                             {address->stateField(), "IL"},
                             {address->zipField(), "62701"}})
    QTest::keyClicks(field, text);
  EXPECT_TRUE(panel->continueButton()->isEnabled());
  EXPECT_EQ(panel->content(), address) << "typing keeps the step";
  panel->continueButton()->click();
  // back() because the Continue clicks on the two earlier steps have already reported, with an
  // address still empty.
  EXPECT_EQ(reports.back().addr1, "9 Elm St");
  EXPECT_EQ(reports.back().zip, "62701");
}

// Follows a picked suggestion through both lookups to the panel, which must set the fee in the
// session and block Continue when the store's radius is exceeded.
TEST_F(PanelFixture, DistanceSetsTheFeeAndTheRange) {
  struct Case {
    const char* name;
    Json radius;  // null: no setting
    std::int64_t meters;
    bool outOfRange;
    std::string fee;
  };
  // Five miles are 8046.72 m, so 8045 falls just inside and 8047 just beyond. The equal case gives
  // the radius as a number, worked out from the same metres, to pin down that only a greater
  // distance is out. With no usable radius even 80000 m, about 49.7 miles, is accepted and only
  // the fee rises.
  const std::vector<Case> cases = {
      {"inside", "5", 8045, false, "4.00"},
      {"beyond", "5", 8047, true, "9.00"},
      {"equal is inside", 8046 / 1609.344, 8046, false, "4.00"},
      {"no radius", nullptr, 80000, false, "9.00"},
      {"radius not a number", "far", 80000, false, "9.00"},
  };
  for (const Case& c : cases) {
    load(Json{{"store_radius", c.radius}});
    // Picking a suggestion takes two lookups, the place's details and then the distance, and each
    // finds its reply under its own name.
    places.replies = {{"place-details", testing::checkoutPlace(true, true)},
                      {"distance", testing::checkoutRoute(c.meters, "600s")}};
    auto panel = make(inputs("delivery"));
    panel->continueButton()->click();
    panel->continueButton()->click();
    auto* address = qobject_cast<OnlineOrderAddressStep*>(panel->content());
    ASSERT_NE(address, nullptr) << c.name;
    QCoro::waitFor(address->_onPlaceSelected(online_checkout::Suggestion{"12 Oak", QString("p1")}));
    // Polled, because the fee may reach the order only after the selection itself has finished.
    ASSERT_TRUE(testing::waitUntil([&] { return deliveryFee() == c.fee; })) << c.name << " fee " << deliveryFee();
    EXPECT_EQ(panel->outOfRange(), c.outOfRange) << c.name;
    EXPECT_EQ(panel->continueButton()->isEnabled(), !c.outOfRange) << c.name;
    EXPECT_EQ(panel->content(), address) << c.name;
  }
}

TEST_F(PanelFixture, PaymentStepReportsOnceAndNamesAtOnce) {
  auto panel = make(inputs("pickup"));
  panel->continueButton()->click();
  // Lets the time step settle before Continue is pressed, so that its validity is known to the
  // panel.
  settle();
  panel->continueButton()->click();
  EXPECT_EQ(panel->stepLabel()->text(), "Payment");
  // isVisibleTo() asks whether the footer would show if the panel did, so the result does not
  // depend on the window.
  EXPECT_FALSE(panel->footer()->isVisibleTo(panel.get())) << "no Continue on the payment step";
  // Two reports for two Continue clicks. The payment step's own report is deferred and arrives
  // only once events run.
  EXPECT_EQ(reports.size(), 2u);
  settle();
  EXPECT_EQ(reports.size(), 3u) << "the payment step's first appearance reports";
  // Repeated so that a report or a rebuild tied to drawing would show up in the counts.
  for (int i = 0; i < 10; ++i) {
    panel->redraw();
    settle();
  }
  EXPECT_EQ(reports.size(), 3u) << "a redraw alone reports nothing";
  ASSERT_EQ(payment.built, 1);
  ASSERT_TRUE(payment.last);
  EXPECT_EQ(payment.last->customerName, "Ada");
  EXPECT_EQ(payment.last->storeId, "s1");
  // The key lands after the existing text and gives "Ada!". The name is reported at once, without
  // Continue, and the field being typed in must survive it.
  QTest::keyClicks(payment.name, "!");
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports.back().customerName, "Ada!");
  EXPECT_EQ(payment.built, 1) << "without a redraw";

  panel->backButton()->click();
  settle();
  panel->continueButton()->click();
  settle();
  EXPECT_EQ(payment.built, 2);
  EXPECT_EQ(payment.last->customerName, "Ada!");
  // Four reports before, one for Continue and one for the new appearance; Back adds none.
  EXPECT_EQ(reports.size(), 6u) << "Continue and the new appearance";
}

// Builds its own panel because make() supplies no receipt step.
TEST_F(PanelFixture, ReceiptReplacesTheSteps) {
  std::optional<std::int64_t> receipt;
  int done = 0;
  auto in = inputs("pickup");
  in.onOrderDone = [&] { ++done; };
  in.emailReceipt = true;
  OnlineOrderCheckoutPanel::Deps d;
  // No lookup backend is set, since a pickup order has no address step.
  d.store = context.get();
  d.session = session.get();
  d.clock = &clock;
  d.timers = &clock;
  d.paymentStep = [this](OnlineOrderCheckoutPanel::PaymentStepInputs p) { return payment.make(std::move(p)); };
  d.receiptStep = [&](OnlineOrderCheckoutPanel::ReceiptStepInputs r) {
    receipt = r.receiptData.dailySeq;
    EXPECT_TRUE(r.emailReceipt);
    // Called straight from the builder to show that the page's own callback was handed through.
    r.onOrderDone();
    return new QLabel("receipt");
  };
  // Declared after `receipt` and `done`, so it is destroyed before the variables its callbacks
  // refer to.
  OnlineOrderCheckoutPanel panel(std::move(in), std::move(d), &window);
  panel.show();
  panel.continueButton()->click();
  panel.continueButton()->click();
  ASSERT_TRUE(payment.last);
  online_receipt::OrderReceiptData paid;
  paid.dailySeq = 601;
  // Plays the part of a payment step whose order has been paid; the number 601 must come out again
  // in the receipt step.
  payment.last->onPaid(paid);
  settle();
  EXPECT_EQ(receipt, 601);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(panel.header()->isVisibleTo(&panel));
  EXPECT_FALSE(panel.footer()->isVisibleTo(&panel));
  EXPECT_TRUE(panel._showingReceipt());
  // The stored receipt data decides what is shown, so drawing again must not bring the steps back.
  panel.redraw();
  EXPECT_EQ(qobject_cast<QLabel*>(panel.content())->text(), "receipt");
}

}  // namespace
}  // namespace kestrio
