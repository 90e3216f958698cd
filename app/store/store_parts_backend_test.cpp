// The program's store parts against the real gateway and cluster: a seeded store opens
// through the boundary, its orders load, a settings document written by another
// station arrives by the realtime event, and without a backend the store opens offline.
#include "app/store/store_parts_factory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/messages/msg_session.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/day/timecard_session.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/settings_test_support.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/test/order_probe.h"
#include "app/utils/biz_date.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::testing::waitUntil;

// Each call returns the same shared harness object, and nothing in this file deletes the rows it
// writes. The tests stay apart because SetUp makes a new organisation and store, and their rows
// carry that store's id.
BackendHarness& harness() { return BackendHarness::shared(); }

// The program's parts over one backend client, and a boundary that opens a store with them.
struct Station {
  // The client is only borrowed, so it has to outlive the Station. The fixture's client_ does, and
  // so does the unreachable client, which is declared before its Station.
  explicit Station(supabase::SupabaseClient& client)
      : backend(makeSupabaseStoreBackend(client)), parts(client, systemClock(), qtTimers()) {
    // Has to run before open(), so that the first settings pull of the opened store already uses
    // the 50 ms delay.
    parts.setSettingsPullDelayMs(50);
  }
  // Builds the boundary, then waits up to 60 seconds for its session to settle. A failed stage
  // ends the wait too, so an error shows up at once. The result of the wait is dropped: after a
  // timeout the boundary comes back in whatever stage it reached, so callers check the stage
  // before they use it.
  std::unique_ptr<StoreBoundary> open(const QString& storeId) {
    // The dependencies point into this Station, so the boundary must go first. The tests declare
    // the Station before the boundary and call closeAll before the scope ends.
    StoreSession::Deps deps{parts, *backend, systemClock(), qtTimers(), nullptr, {}};
    // The shell is a bare label and the navigation reports an empty path and ignores requests, so
    // the tests exercise the store's session and providers without any real page.
    auto b = std::make_unique<StoreBoundary>(
        storeId, deps, [](StoreProviders&, QWidget* parent) -> QWidget* { return new QLabel("shell", parent); },
        StoreBoundary::Navigation{[] { return QString(); }, [](const QString&) {}}, nullptr, nullptr);
    waitUntil(
        [&] {
          return b->session()->stage() == StoreSession::Stage::open ||
                 b->session()->stage() == StoreSession::Stage::failed;
        },
        60000);
    return b;
  }
  // Members are destroyed in reverse order: parts goes first, then the backend.
  std::unique_ptr<StoreBackend> backend;
  SupabaseStoreParts parts;
};

// Gives each test a newly signed-in member who is admin of a new organisation with one new store.
// A fatal failure in SetUp makes gtest skip the test body, so the bodies can rely on client_ and
// the ids being set.
class StorePartsBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    events_test::Member member = events_test::signIn("parts");
    ASSERT_FALSE(member.userId.isEmpty());
    client_ = std::move(member.client);
    userId_ = member.userId;
    // The id is cast to text so that it arrives as a JSON string, which is what get<std::string>()
    // below needs.
    const Json org =
        harness().query("INSERT INTO app_public.organizations (name) VALUES ('Parts Org') RETURNING id::text");
    ASSERT_TRUE(org.is_array() && org.size() == 1) << org.dump();
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    orgId_ = orgId;
    // The organisation row has to exist first, because both the membership and the store below are
    // inserted with its id.
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'admin')",
                    {orgId, userId_});
    const Json store = harness().query(
        "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Parts Store') RETURNING id::text", {orgId});
    ASSERT_TRUE(store.is_array() && store.size() == 1) << store.dump();
    storeId_ = QString::fromStdString(store[0]["id"].get<std::string>());
  }

  // Another station of the store writes the workflow document through its own sync.
  SyncStatus pushWorkflowFromAnotherStation(const char* dayStart) {
    // The box name ends in "_other", so this writer keeps its own local copy and shares no box
    // named for the store alone. A change can then reach the station under test only through the
    // cloud.
    SettingsDocuments docs(store_.box("store_" + storeId_ + "_other"));
    EXPECT_TRUE(awaitTask(docs.load(SettingsDocuments::demoSeed())).ok());
    auto sync = SettingsSyncService::create(nullptr, storeId_, docs, client_.get());
    docs.setSyncService(sync.get());
    // Pulls before editing, so that the second call starts from the revision the first one pushed.
    // The status is not checked: on the first call the test has not put a workflow document in the
    // cloud yet.
    awaitTask(sync->pullOne("workflow"));
    docs.workflow().set_curr({"data", "day_start"}, dayStart);
    EXPECT_TRUE(awaitTask(docs.workflow().save()).ok());
    // save() has only been awaited as a local step; this push sends the document up. Its status
    // goes back to the caller, which expects clean before relying on the new value.
    return awaitTask(sync->pushOne("workflow"));
  }

  // Destroys the boundary, then delivers the pending deferred deletes for all objects. Without
  // that second step, anything released through deleteLater would live on past this call and could
  // outlast the Station it uses.
  static void closeAll(std::unique_ptr<StoreBoundary>& boundary) {
    boundary.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TempStore store_;
  std::unique_ptr<supabase::SupabaseClient> client_;
  QString userId_;
  QString orgId_;
  QString storeId_;
};

// Reads each listed type in turn and stops at the first null, so a false result does not say which
// type was missing. An empty list gives true.
template <typename... T>
bool readsEvery(StoreProviders& providers) {
  return ((providers.read<T>() != nullptr) && ...);
}

TEST_F(StorePartsBackendTest, AStoreOpensOnlineFollowsSettingsAndOpensOfflineFromItsBox) {
  ASSERT_EQ(pushWorkflowFromAnotherStation("05:00"), SyncStatus::clean);
  // An order of today's business day, as the station's order session will compute it.
  const std::string ymd = y_m_d(SettingsDocuments::demoSeed()["workflow"]["data"]);
  // The id, store and day stand both in this JSON and in the row's columns below, and the two have
  // to agree.
  const Json order = {
      {"uuid", "o-seeded"}, {"store_id", storeId_.toStdString()},  {"y_m_d", ymd}, {"version", 1}, {"kind", "dinein"},
      {"open", true},       {"data", {{"details", Json::array()}}}};
  const Json seeded = harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, data) VALUES ('o-seeded', $1::uuid, $2, 'dinein', "
      "$3::jsonb) RETURNING id",
      {storeId_, QString::fromStdString(ymd), QString::fromStdString(order.dump())});
  ASSERT_TRUE(seeded.is_array() && seeded.size() == 1) << seeded.dump();

  {
    // The inner scope makes sure that this online station is gone before the box is reopened for
    // the offline one.
    Station station(*client_);
    auto boundary = station.open(storeId_);
    StoreSession& session = *boundary->session();
    ASSERT_EQ(session.stage(), StoreSession::Stage::open) << session.errorText().toStdString();
    EXPECT_FALSE(session.offline());
    ASSERT_NE(boundary->providers(), nullptr);
    EXPECT_TRUE(testing::providedOrderSessionHolds(*boundary->providers(), "o-seeded"));
    EXPECT_NE(boundary->providers()->read<SettingsSyncService>(), nullptr);
    EXPECT_NE(boundary->providers()->read<KdsSessionManager>(), nullptr);
    EXPECT_NE(dynamic_cast<MsgSession*>(session.msg()), nullptr);
    // A reference into the open session's documents, so later pulls show through it. It is not
    // valid after closeAll.
    SettingSession& workflow = session.context()->documents().workflow();
    EXPECT_EQ(workflow.curr({"data", "day_start"}), "05:00") << "the stale check pulled the newer document";

    auto* events = boundary->providers()->read<StoreEventsService>();
    ASSERT_NE(events, nullptr);
    // The channel must be connected before the next push; a change sent earlier could pass before
    // this station listens.
    ASSERT_TRUE(waitUntil([&] { return events->connectionStatus() == RealtimeConnectionStatus::connected; }, 15000));
    // Nothing in the test asks this station to pull, so a revision above this mark means the
    // change arrived by itself. The day start then moves from 05:00 to 06:30.
    const std::int64_t before = workflow.cloudRev();
    ASSERT_EQ(pushWorkflowFromAnotherStation("06:30"), SyncStatus::clean);
    ASSERT_TRUE(waitUntil([&] { return workflow.cloudRev() > before; }, 15000)) << "no realtime pull arrived";
    EXPECT_EQ(workflow.curr({"data", "day_start"}), "06:30");
    closeAll(boundary);
  }

  // The same station with the gateway out of reach: the store opens from its box.
  store_.reopen();
  supabase::SupabaseOptions options;
  // A loopback address where no gateway is expected to answer, so requests fail without leaving
  // the machine.
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient unreachable(options);
  Station offline(unreachable);
  auto boundary = offline.open(storeId_);
  StoreSession& session = *boundary->session();
  ASSERT_EQ(session.stage(), StoreSession::Stage::open) << session.errorText().toStdString();
  EXPECT_TRUE(session.offline());
  EXPECT_TRUE(testing::providedOrderSessionHolds(*boundary->providers(), "o-seeded"));
  // This client cannot fetch anything, so 06:30 has to come from local storage. It shows that the
  // realtime pull was saved and not just held in memory.
  EXPECT_EQ(session.context()->documents().workflow().curr({"data", "day_start"}), "06:30");
  closeAll(boundary);
}

TEST_F(StorePartsBackendTest, TheStoreOffersItsSessionsAndMakesItsServicesPerStore) {
  const QString ymd = QString::fromStdString(y_m_d(SettingsDocuments::demoSeed()["workflow"]["data"]));
  // The shift has a start and an empty end, which is what makes isClockedIn("e1") true below. The
  // filter key is the store id, a colon and the day.
  harness().query(
      "INSERT INTO app_public.timecard_day (store_id, employee_id, y_m_d, filter_key, data) VALUES ($1::uuid, 'e1', "
      "$2, "
      "$1 || ':' || $2, '{\"data\": [{\"start\": \"2026-01-01 09:00:00\", \"end\": \"\"}]}'::jsonb)",
      {storeId_, ymd});
  // No status is given here, so the WAITING checked below is a value filled in for a new entry.
  harness().query(
      "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size) VALUES ($1::uuid, $2, 'Ana', "
      "'5550100100', 2)",
      {storeId_, ymd});

  // A QPointer turns null when its object is destroyed, so it can be checked safely after the
  // store has closed, where a raw pointer would dangle.
  QPointer<GiftCardService> firstCards;
  {
    Station station(*client_);
    auto boundary = station.open(storeId_);
    ASSERT_EQ(boundary->session()->stage(), StoreSession::Stage::open)
        << boundary->session()->errorText().toStdString();
    EXPECT_FALSE(boundary->session()->offline());
    StoreProviders& p = *boundary->providers();

    auto* timecard = p.read<TimecardSession>();
    ASSERT_NE(timecard, nullptr);
    EXPECT_EQ(timecard->rows().size(), 1u);
    EXPECT_TRUE(timecard->isClockedIn("e1"));
    auto* waitlist = p.read<WaitlistSession>();
    ASSERT_NE(waitlist, nullptr);
    ASSERT_EQ(waitlist->entries().size(), 1u);
    EXPECT_EQ(waitlist->entries()[0]["status"], "WAITING");
    // The order screens' and the customer display's message channel.
    EXPECT_NE(p.read<MsgSession>(), nullptr);

    // Made for the store's organisation, once per store.
    firstCards = p.read<GiftCardService>();
    ASSERT_FALSE(firstCards.isNull());
    EXPECT_EQ(firstCards->orgId(), orgId_);
    EXPECT_EQ(firstCards->storeId(), storeId_);
    EXPECT_EQ(p.read<GiftCardService>(), firstCards.data());
    auto* coupons = p.read<CouponService>();
    ASSERT_NE(coupons, nullptr);
    EXPECT_EQ(coupons->orgId(), orgId_);
    auto* customers = p.read<CustomerService>();
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(p.read<CustomerService>(), customers);
    auto* receipts = p.read<StoreReceiptPrinting>();
    ASSERT_NE(receipts, nullptr);
    EXPECT_EQ(receipts->context().storeId, storeId_);

    using namespace poslink;
    // The extra parentheses are needed: without them the preprocessor would split the template
    // list at its commas into separate macro arguments.
    EXPECT_TRUE((readsEvery<RequestDataBase, ResponseDataBase, CommSettingViewModel, LogSettingViewModel,
                            MainPageViewModel, TransactionViewModel, BatchViewModel, DeviceViewModel, FormViewModel,
                            ManageViewModel, PayloadViewModel, PedViewModel, ReportViewModel, ReportStatusViewModel,
                            IOSLogViewModel, SelectIOSZipViewModel, AndroidViewModel>(p)));
    EXPECT_EQ(p.read<CommSettingViewModel>(), p.read<CommSettingViewModel>());

    auto* zelmora = p.read<ZelmoraManager>();
    auto* kh = p.read<KhManager>();
    ASSERT_NE(zelmora, nullptr);
    ASSERT_NE(kh, nullptr);
    EXPECT_TRUE(zelmora->isEnabled());
    EXPECT_TRUE(kh->isEnabled());
    EXPECT_FALSE(kh->isAutoStation()) << "no station is named for KitchenHub";
    closeAll(boundary);
  }
  EXPECT_TRUE(firstCards.isNull()) << "the gift-card service outlived its store";

  // Same client and same store, but a new Station and boundary, so services are made again instead
  // of being carried over.
  Station again(*client_);
  auto boundary = again.open(storeId_);
  ASSERT_EQ(boundary->session()->stage(), StoreSession::Stage::open);
  auto* cards = boundary->providers()->read<GiftCardService>();
  ASSERT_NE(cards, nullptr);
  EXPECT_TRUE(cards->cards().empty()) << "a new store starts with no cards read";
  closeAll(boundary);
}

// What the station shows for a guest's charge that met a closed check: open over
// whatever page, once per payment, naming the amount and the order.
std::vector<QMessageBox*> guestChargeNotices() {
  // The boxes are not owned here, and the pointers hold only until events run again, so the tests
  // call this anew after each wait.
  std::vector<QMessageBox*> boxes;
  // Hidden boxes are left out, so one that is closed but not yet deleted does not count. Qt
  // promises no order for the top-level widgets, so callers must not rely on which box comes
  // first.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "guestChargeNotice" && box->isVisible())
      boxes.push_back(box);
  return boxes;
}

TEST_F(StorePartsBackendTest, AGuestChargeThatMetAClosedCheckStaysOnTheStationOnce) {
  // The station without a name of its own takes the guest orders in.
  harness().query(
      "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'scan_and_order_admin', "
      "'{\"data\": {\"data\": {\"auto_station\": \"unknown\"}}}'::jsonb)",
      {storeId_});
  // Amounts travel as text and are cast to numeric in the query; 12.5 is later expected on screen
  // as $12.50.
  for (const auto& [payment, amount] : {std::pair{"pay-parts-1", "12.5"}, std::pair{"pay-parts-2", "3.25"}})
    harness().query(
        "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind) VALUES "
        "($1::uuid, $2, $3::numeric, 'o-guest', 'order')",
        {storeId_, QString::fromLatin1(payment), QString::fromLatin1(amount)});

  // The guest's order, closed at the station: staff know it by its number.
  const std::string ymd = y_m_d(SettingsDocuments::demoSeed()["workflow"]["data"]);
  const Json order = {{"uuid", "o-guest"}, {"store_id", storeId_.toStdString()},
                      {"y_m_d", ymd},      {"version", 1},
                      {"kind", "dinein"},  {"open", false},
                      {"daily_seq", 12},   {"data", {{"details", Json::array()}}}};
  harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, status, daily_seq, data) VALUES ('o-guest', "
      "$1::uuid, $2, 'dinein', 'CLOSED', 12, $3::jsonb)",
      {storeId_, QString::fromStdString(ymd), QString::fromStdString(order.dump())});

  Station station(*client_);
  auto boundary = station.open(storeId_);
  ASSERT_EQ(boundary->session()->stage(), StoreSession::Stage::open) << boundary->session()->errorText().toStdString();
  ASSERT_TRUE(testing::providedOrderSessionHolds(*boundary->providers(), "o-guest"));
  auto* messages = dynamic_cast<MsgSession*>(boundary->session()->msg());
  ASSERT_NE(messages, nullptr);
  // This matches the auto_station value stored above, which is what makes this station the one
  // that takes guest orders.
  ASSERT_EQ(messages->station(), "unknown");
  auto* events = boundary->providers()->read<StoreEventsService>();
  ASSERT_NE(events, nullptr);
  // Both reports below must reach the station as live events, so it has to be listening first.
  ASSERT_TRUE(waitUntil([&] { return events->connectionStatus() == RealtimeConnectionStatus::connected; }, 15000));

  auto report = [](const char* payment) {
    return harness().query("SELECT app_public.report_guest_charge_unplaced($1, 'o-guest') AS told",
                           {QString::fromLatin1(payment)});
  };
  EXPECT_EQ(report("pay-parts-1")[0]["told"], true);
  ASSERT_TRUE(waitUntil([] { return guestChargeNotices().size() == 1; }, 15000)) << "no notice reached the station";
  const QString text = guestChargeNotices()[0]->text();
  EXPECT_TRUE(text.contains("$12.50")) << text.toStdString();
  // The comma is part of the match: it keeps #12 from also matching a longer number such as #120.
  EXPECT_TRUE(text.contains("for order #12,")) << text.toStdString();
  EXPECT_TRUE(text.contains("Refund the guest's card at the counter")) << text.toStdString();

  // Told again, then another payment: only the other one is new.
  EXPECT_EQ(report("pay-parts-1")[0]["told"], true);
  EXPECT_EQ(report("pay-parts-2")[0]["told"], true);
  // Waits for two or more, so that a repeated box for the first payment ends the wait and then
  // fails the exact count below. That count also guards the two indexes.
  ASSERT_TRUE(waitUntil([] { return guestChargeNotices().size() >= 2; }, 15000));
  const auto boxes = guestChargeNotices();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[0]->text().contains("$3.25") || boxes[1]->text().contains("$3.25"));
  for (QMessageBox* box : boxes) box->close();
  // Clears the closed boxes while the store they belong to is still open.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  closeAll(boundary);
}

// A charge told while the station that takes guest orders was closed is shown when it
// opens; closing the box closes it for the store, so the next open shows nothing.
TEST_F(StorePartsBackendTest, AGuestChargeToldWhileClosedIsShownAtOpenUntilStaffCloseIt) {
  harness().query(
      "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, 'scan_and_order_admin', "
      "jsonb_build_object('store_id', $1::text, 'id', 'scan_and_order_admin', 'ts', "
      "to_char(now() AT TIME ZONE 'utc', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
      "'data', '{\"data\": {\"auto_station\": \"unknown\"}}'::jsonb))",
      {storeId_});
  harness().query(
      "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid, kind, created_at) VALUES "
      "($1::uuid, 'pay-told-closed', 7.5, 'o-gone', 'order', now() - interval '10 minutes')",
      {storeId_});
  // Reported before any Station exists, so no live event can deliver it; the notice can only come
  // from what the store reads at open. No order row is seeded for o-gone, and the report is still
  // expected to succeed.
  EXPECT_EQ(harness().query("SELECT app_public.report_guest_charge_unplaced('pay-told-closed', 'o-gone') AS told")[0]["told"],
            true);

  {
    Station station(*client_);
    auto boundary = station.open(storeId_);
    ASSERT_EQ(boundary->session()->stage(), StoreSession::Stage::open) << boundary->session()->errorText().toStdString();
    ASSERT_TRUE(waitUntil([] { return guestChargeNotices().size() == 1; }, 15000)) << "the open notice was not shown";
    EXPECT_TRUE(guestChargeNotices()[0]->text().contains("$7.50")) << guestChargeNotices()[0]->text().toStdString();
    guestChargeNotices()[0]->button(QMessageBox::Ok)->click();
    // Asks the database itself, because the click only starts the write. Waiting for it here also
    // keeps the store from being torn down before the close is recorded.
    auto closed = [] {
      return harness().query("SELECT closed_at IS NOT NULL AS closed FROM app_public.guest_charge_notices "
                             "WHERE payment_id = 'pay-told-closed'")[0]["closed"] == Json(true);
    };
    ASSERT_TRUE(waitUntil(closed, 15000)) << "closing the box did not close the notice";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeAll(boundary);
  }

  Station again(*client_);
  auto boundary = again.open(storeId_);
  ASSERT_EQ(boundary->session()->stage(), StoreSession::Stage::open);
  // The read at open is a store task: once the store is idle it has answered.
  ASSERT_TRUE(waitUntil([&] { return boundary->session()->tasks().running() == 0; }, 15000));
  // An empty list would prove nothing before the read at open has finished, hence the wait above.
  // The search covers the whole application, so the first store's box must be gone as well.
  EXPECT_TRUE(guestChargeNotices().empty()) << "a closed notice came back";
  closeAll(boundary);
}

}  // namespace
}  // namespace kestrio
