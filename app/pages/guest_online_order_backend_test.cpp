// A guest's web order from the online ordering page to the station that takes guest
// orders in, over the real gateway: the demo store opens as "Counter 1"; a guest on a
// device of their own proves an e-mail address with the code from the outbox, checks out
// a delivery to an address of the places fixture with its distance fee and a time slot,
// and the station holds the order with that time, address and fee.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/online_order/online_order_page.h"
#include "app/apps/online_order/public_online_order_shell.h"
#include "app/apps/online_order/widgets/address_step.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/apps/online_order/widgets/payment_step.h"
#include "app/apps/online_order/widgets/service_time_step.h"
#include "app/apps/online_order/widgets/service_type_step.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/test/fake_clock.h"
#include "app/store/store_boundary.h"
#include "app/utils/money.h"
#include "app/widgets/bottom_sheet.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

// The guest's own device: the site's shell over a client and a box of its own, with the
// ordering page inside. Its clock reads the real time: the backend checks a chosen time
// slot against the real time.
struct GuestOnlineOrderDevice {
  std::unique_ptr<SupabaseOneTimeCodeClient> codes;
  std::unique_ptr<GuestPaymentBackend> backend;
  testing::FakeClock clock{QDateTime::currentDateTime()};
  OnlineOrderPage* page = nullptr;
  std::unique_ptr<PublicOnlineOrderShell> shell;
};

class GuestOnlineOrderBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    h.query(
        "UPDATE app_public.store_settings SET payload = jsonb_set(payload, '{data,data,auto_station}', "
        "'\"Counter 1\"') WHERE store_id = $1::uuid AND id = 'scan_and_order_admin'",
        {p.storeId});
    // The store sits at an address of the places fixture and charges by distance.
    h.query(
        "UPDATE app_public.online_settings SET settings = (settings - 'store_hours') || "
        "'{\"store_addr1\": \"100 Main St\", \"store_city\": \"Springfield\", \"store_state\": \"IL\", "
        "\"store_zip\": \"62701\", \"store_radius\": \"5\", \"delivery_fees\": [\"3.50\", \"6.00\"], "
        "\"by_distance\": [1, 5]}'::jsonb WHERE store_id = $1",
        {p.storeId});
    // The store's own fee document says the same: the backend reads it where it holds tiers.
    h.query(
        "UPDATE app_public.store_settings SET payload = jsonb_set(jsonb_set(jsonb_set(payload, "
        "'{data,data,delivery_fee}', '[\"3.50\", \"6.00\"]'), '{data,data,by_distance}', '[1, 5]'), "
        "'{data,data,store_radius}', '\"5\"') WHERE store_id = $1::uuid AND id = 'fees'",
        {p.storeId});
    backend::BackendHarness* harness = &h;
    p.services.makeGuestClient = [harness] {
      supabase::SupabaseOptions options;
      options.url = harness->url();
      options.anonKey = harness->anonKey();
      return std::make_unique<supabase::SupabaseClient>(options);
    };
    auto* boundary = p.openStore();
    ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
    StoreContext* context = boundary->session()->context();
    ASSERT_TRUE(testing::waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000));
    station = boundary->providers()->read<OrderSession>();
    ASSERT_NE(station, nullptr);
  }

  // The guest's device opens the ordering page and adds a first item, proving an e-mail
  // address with the code from the outbox.
  void openAndAdd() {
    PublicStoreBoundary::Deps guestDeps = PublicStoreBoundary::guestDeps(p.services.makeGuestClient());
    const QString guestBox = p.dir.filePath(QStringLiteral("guest-web-device.db"));
    guestDeps.openBox = [guestBox](const QString& name) { return LocalBox::openFile(guestBox, name); };
    device.shell = std::make_unique<PublicOnlineOrderShell>(
        p.storeId, std::move(guestDeps), [this](QWidget* parent) -> QWidget* {
          StoreProviders* providers = device.shell->boundary()->providers();
          auto* client = providers->read<supabase::SupabaseClient>();
          device.codes =
              std::make_unique<SupabaseOneTimeCodeClient>(*client, SupabaseOneTimeCodeClient::Accounts::newGuests);
          device.backend = makeSupabaseGuestPaymentBackend(*client);
          OnlineOrderPage::Deps d;
          d.currentUser = [client] { return client->auth().currentUser(); };
          d.codes = device.codes.get();
          d.backend = device.backend.get();
          d.client = client;
          d.publicWebBase = QStringLiteral("https://guests.example");
          d.haptic = [] {};
          d.clock = &device.clock;
          device.page = new OnlineOrderPage(p.storeId, *providers->read<OnlineOrderSession>(),
                                            *providers->read<PublicStoreContext>(), providers->read<MenuSession>(),
                                            std::move(d), parent);
          return device.page;
        });
    device.shell->resize(1200, 800);
    device.shell->show();
    ASSERT_TRUE(testing::waitUntil([&] { return device.page && device.page->started(); }, 30000))
        << device.shell->boundary()->pageText().toStdString();
    page = device.page;
    ASSERT_FALSE(page->categories().empty());
    const std::string cat = page->categories().front().id;

    email = QStringLiteral("web-guest-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    QCoro::connect(page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"), cat), page, [] {});
    ASSERT_TRUE(testing::waitUntil(
        [&] { return page->openSheet() && page->openSheet()->findChild<OnlineOrderOtpGate*>(); }, 15000));
    auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
    gate->emailButton()->click();
    gate->contactField()->setText(email);
    gate->sendButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }, 15000));
    gate->codeField()->setText(h.latestCode(email));
    gate->verifyButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return page->mechanics().lineCount() == 1; }, 20000))
        << page->shownSnacks().join(" / ").toStdString();
    orderId = page->mechanics().draftOrderId.value_or("");
    ASSERT_FALSE(orderId.empty());
    page->openCheckout(false);
    page->redrawNow();
    panel = page->checkoutPanel();
    ASSERT_NE(panel, nullptr);
  }

  // The station's copy of the guest's order, once it holds the kind the guest chose.
  std::optional<Json> atStation(const char* kind) {
    const bool arrived = testing::waitUntil(
        [&] {
          const Json* o = station->getById(orderId);
          return o && o->value("kind", "") == kind;
        },
        30000);
    if (!arrived) return std::nullopt;
    return *station->getById(orderId);
  }

  testing::DemoProgram p;
  backend::BackendHarness& h = backend::BackendHarness::shared();
  OrderSession* station = nullptr;
  GuestOnlineOrderDevice device;
  OnlineOrderPage* page = nullptr;
  OnlineOrderCheckoutPanel* panel = nullptr;
  QString email;
  std::string orderId;
};

TEST_F(GuestOnlineOrderBackend, ADeliveryWithItsDistanceFeeAndTimeSlotReachesTheStation) {
  // The store publishes hours open all day, so a slot of the real clock is inside them at
  // any hour the test runs.
  Json hours = Json::object();
  for (const char* day : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"})
    hours[day] = Json{{"enabled", true}, {"slots", Json::array({Json{{"open", "00:00"}, {"close", "23:59"}}})}};
  h.query("UPDATE app_public.online_settings SET settings = settings || jsonb_build_object('store_hours', $2::jsonb) "
          "WHERE store_id = $1",
          {p.storeId, QString::fromStdString(hours.dump())});
  openAndAdd();
  ASSERT_NE(panel, nullptr);
  // Checkout: delivery, the first slot the step offers after the lead time (the backend
  // refuses one before now plus the lead), an address of the fixture.
  auto* type = qobject_cast<OnlineOrderServiceTypeStep*>(panel->content());
  ASSERT_NE(type, nullptr);
  type->deliveryCard()->tap();
  panel->continueButton()->click();
  auto* time = qobject_cast<OnlineOrderServiceTimeStep*>(panel->content());
  ASSERT_NE(time, nullptr);
  testing::waitUntil([&] { return time->chips().size() > 1; }, 5000);
  const int lead = page->leadTimeMinutes();
  EXPECT_EQ(lead, 30) << "the default lead time";
  // The first slot at or after the lead time from the real clock, a minute to spare in case
  // the minute turns before the order is sent.
  const QTime earliest = QDateTime::currentDateTime().addSecs(60 * (lead + 1)).time();
  int pick = -1;
  for (int i = 0; i < time->timeSlots().size() && pick < 0; ++i)
    if (QTime::fromString(time->timeSlots()[i], "HH:mm") >= QTime(earliest.hour(), earliest.minute())) pick = i;
  if (pick < 0 || QDateTime::currentDateTime().addSecs(60 * (lead + 1)).date() != QDate::currentDate())
    GTEST_SKIP() << "no time slot is left today at " << device.clock.now().toString().toStdString();
  EXPECT_LE(pick, 1) << "the first offered slot is already after the lead time";
  const QTime first = QTime::fromString(time->timeSlots()[0], "HH:mm");
  const QTime clockNow = device.clock.now().time();
  EXPECT_GE(first.msecsSinceStartOfDay(),
            QTime(clockNow.hour(), clockNow.minute()).addSecs(60 * lead).msecsSinceStartOfDay())
      << "no slot inside the lead time is offered";
  time->chips()[pick + 1]->click();
  ASSERT_TRUE(testing::waitUntil([&] { return panel->continueButton()->isEnabled(); }, 5000));
  const QDateTime slot = *panel->values().serviceTime;
  EXPECT_EQ(slot.toString("HH:mm"), time->timeSlots()[pick]);
  EXPECT_EQ(slot.date(), device.clock.now().date()) << "a slot of today";
  EXPECT_GE(slot, device.clock.now().addSecs(60 * lead)) << "the slot is after the lead time";
  panel->continueButton()->click();
  auto* address = qobject_cast<OnlineOrderAddressStep*>(panel->content());
  ASSERT_NE(address, nullptr);
  QCoro::waitFor(address->_searchAddresses(QStringLiteral("14 Oak")));
  ASSERT_EQ(address->suggestions().size(), 1u);
  QCoro::waitFor(address->_onPlaceSelected(address->suggestions()[0]));
  ASSERT_TRUE(testing::waitUntil([&] { return address->distanceText().has_value(); }, 15000));
  ASSERT_TRUE(testing::waitUntil([&] { return panel->continueButton()->isEnabled(); }, 5000));
  panel->continueButton()->click();
  ASSERT_EQ(panel->_currentKind(), online_checkout::StepKind::payment);

  // Paid in the store: the payment step places the order without a card.
  auto* pay = qobject_cast<OnlineOrderPaymentStep*>(panel->content());
  ASSERT_NE(pay, nullptr) << "the payment step";
  ASSERT_TRUE(testing::waitUntil([&] { return pay->gatewayLoaded(); }, 15000));
  QTest::keyClicks(pay->nameField(), "Ada Guest");
  if (pay->payMethod() != OnlineOrderPaymentStep::PayMethod::cash) pay->cashMethodButton()->click();
  ASSERT_TRUE(pay->payButton()->isEnabled());
  pay->payButton()->click();

  const std::optional<Json> held = atStation("delivery");
  ASSERT_TRUE(held) << "the order never reached the station";
  const Json& order = *held;
  EXPECT_EQ(order.value("service_kind", ""), "SCHEDULED");
  EXPECT_TRUE(QString::fromStdString(order.value("service_time", "")).contains(slot.toString("HH:mm")))
      << order.value("service_time", "");
  const Json& customer = order["data"]["customer"];
  EXPECT_EQ(customer.value("addr1", ""), "14 Oak Ave");
  EXPECT_EQ(customer.value("city", ""), "Springfield");
  EXPECT_EQ(customer.value("zip", ""), "62702");
  EXPECT_EQ(customer.value("email", ""), email.toStdString());
  EXPECT_EQ(order["data"]["order"]["fee"]["data"]["delivery"].value("value", ""), "6.00")
      << "2.0 miles: the fee from 1 to 5 miles, not the flat first one";
}

TEST_F(GuestOnlineOrderBackend, APickupPaidWithAMagensaTestCardReachesTheStationPaid) {
  for (const auto& [id, value] : std::vector<std::pair<QString, QString>>{
           {"payment_gateway", "magensa"},
           {"magensa_credentials",
            QString::fromStdString(Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump())}})
    h.query(
        "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3) "
        "ON CONFLICT (store_id, id) DO UPDATE SET value = EXCLUDED.value",
        {p.storeId, id, value});
  openAndAdd();
  ASSERT_NE(panel, nullptr);
  // Pickup as soon as possible, then the card on the payment step.
  panel->continueButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return panel->continueButton()->isEnabled(); }, 5000));
  panel->continueButton()->click();
  auto* pay = qobject_cast<OnlineOrderPaymentStep*>(panel->content());
  ASSERT_NE(pay, nullptr) << "the payment step";
  ASSERT_TRUE(testing::waitUntil([&] { return pay->gatewayLoaded(); }, 15000));
  QTest::keyClicks(pay->nameField(), "Ada Guest");
  if (pay->payMethod() != OnlineOrderPaymentStep::PayMethod::card) pay->cardMethodButton()->click();
  ASSERT_EQ(pay->payMethod(), OnlineOrderPaymentStep::PayMethod::card);
  QTest::keyClicks(pay->cardNumberField(), "4111111111111111");
  QTest::keyClicks(pay->expiryField(), "1229");
  QTest::keyClicks(pay->cvvField(), "123");
  // The step charges the backend's quote of the order once it has answered.
  ASSERT_TRUE(testing::waitUntil([&] { return pay->quoted(); }, 15000)) << "the backend's quote is shown";
  const double due = pay->cardAmount();
  EXPECT_GT(due, 0);
  ASSERT_TRUE(pay->payButton()->isEnabled());
  pay->payButton()->click();

  const std::optional<Json> held = atStation("pickup");
  ASSERT_TRUE(held) << "the order never reached the station: " << page->shownSnacks().join(" / ").toStdString();
  ASSERT_TRUE(testing::waitUntil(
      [&] {
        const Json* o = station->getById(orderId);
        return o && !(*o)["data"]["pay"].empty();
      },
      15000));
  const Json order = *station->getById(orderId);
  const Json& payments = order["data"]["pay"];
  ASSERT_EQ(payments.size(), 1u) << payments.dump();
  EXPECT_EQ(payments[0].value("status", ""), "APPROVED");
  EXPECT_EQ(payments[0].value("kind", ""), "magensa_manual");
  EXPECT_EQ(payments[0].value("amount", ""), moneyText(due)) << "the card was charged the quoted amount";
  const OnlineOrderSession* guest = device.shell->boundary()->providers()->read<OnlineOrderSession>();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->backendAmountDue(orderId), "0.00") << "the backend holds the order paid in full";
  EXPECT_EQ(order["data"]["customer"].value("name", ""), "Ada Guest");
  ASSERT_TRUE(testing::waitUntil([&] { return panel->_showingReceipt(); }, 15000)) << "the confirmation follows";
}

}  // namespace
}  // namespace kestrio
