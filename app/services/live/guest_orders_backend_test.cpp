// Guest orders over the real gateway: the guest order session on the guest's own
// client, the backend's checks of submit_online_order, the table lookup, and a station
// taking the order in.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/services/live/online_order_handler.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_backend.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// No scan_order_open key here: the backend takes orders without it, and the closed-channel test
// adds it as false.
Json guestOrdersSettings() {
  return Json{{"store_name", "Noodle Bar"}, {"store_phone", "555-0100"}};
}

// The token a table's link carries (the store's table cards make them on the backend).
std::string tableToken(const std::string& table) { return "token-of-" + table; }

// Publishes the store's online record, which the backend requires before it takes guest orders. On
// a repeat call for the same store the conflict clause updates the settings column only, so menu,
// template and tokens keep their first values. The ASSERT at the end leaves just this helper; the
// calling test runs on.
void publish(const QString& storeId, const Json& settings) {
  // The ids chain from POS through g1 and c1 to ramen, and the lines made by addLine use the same
  // c1, ramen and 12.50. Change both together.
  const Json menu{{"data",
                   {{"menu",
                     {{"POS", {{"subs", {"g1"}}}},
                      {"g1", {{"subs", {"c1"}}}},
                      {"c1", {{"name", "Noodles"}, {"subs", {"ramen"}}}},
                      {"ramen", {{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "12.50"}}}}}}}}}}}};
  const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
  Json tokens = Json::object();
  // Just these four tables get a token; the refusal test relies on T9 being outside the list.
  for (const char* table : {"T1", "T2", "T3", "T4"}) tokens[table] = tableToken(table);
  const Json written = harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, table_tokens) "
      "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb, $5::jsonb) ON CONFLICT (store_id) DO UPDATE SET "
      "settings = EXCLUDED.settings RETURNING store_id",
      {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
       QString::fromStdString(tmpl.dump()), QString::fromStdString(tokens.dump())});
  ASSERT_TRUE(written.is_array() && written.size() == 1) << written.dump();
}

std::unique_ptr<supabase::SupabaseClient> anonymousClient() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// One guest's pages: the guest client, the public context and the order session.
struct Guest {
  std::unique_ptr<supabase::SupabaseClient> client;
  QString userId;
  std::unique_ptr<StoreBackend> store;
  std::unique_ptr<GuestOrderBackend> backend;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> orders;

  // Takes over the member's client. The database file is named after the guest, so two guests of
  // one store share no local state and can meet only through the backend. The context is loaded
  // before the session that reads it.
  Guest(Member member, const QTemporaryDir& dir, const QString& storeId, const QString& name)
      : client(std::move(member.client)), userId(member.userId) {
    store = makeSupabaseStoreBackend(*client);
    backend = makeSupabaseGuestOrderBackend(*client);
    auto box = LocalBox::openFile(dir.filePath(name + ".db"), QStringLiteral("store_%1_public").arg(storeId));
    context = std::make_unique<PublicStoreContext>(box, storeId, *store);
    QCoro::waitFor(context->load());
    orders = std::make_unique<OnlineOrderSession>(box, *context, *backend, storeId.toStdString());
    EXPECT_TRUE(awaitTask(orders->load()).ok());
  }
  // Empty when the session has no current order, in which case a row lookup by this id finds
  // nothing.
  std::string id() const { return orders->currentOrderId().value_or(""); }
  // The guest opens the table's link: its token, then the table's order.
  const Json* atTable(const std::string& table) {
    // The token has to be in place before the table's order is initialised, because the backend's
    // table lookup takes it as a parameter.
    orders->setTableToken(table, tableToken(table));
    return awaitTask(orders->initializeOrderForTable(table));
  }
  // Edits the local copy of the current order; nothing is submitted until the test asks for it.
  // The edit is wrapped in a coroutine that returns an int so that awaitTask has a value to hand
  // back, and the captured references stay valid because awaitTask blocks until the edit is done.
  void addLine(const std::string& lineId) {
    awaitTask([&]() -> QCoro::Task<int> {
      co_await orders->editOrder(id(), [&](Json& o) {
        o["data"]["details"].push_back(Json{{"id", lineId},
                                            {"item_id", "ramen"},
                                            {"cat_id", "c1"},
                                            {"name", "Ramen"},
                                            {"unit_price", "12.50"},
                                            {"count", 1}});
      });
      co_return 0;
    }());
  }
  void setCustomer(const Json& customer) {
    awaitTask([&]() -> QCoro::Task<int> {
      // Replaces the whole block, so a key left out of the argument is gone from the local order
      // afterwards.
      co_await orders->editOrder(id(), [&](Json& o) { o["data"]["customer"] = customer; });
      co_return 0;
    }());
  }
  // A raw call with parameters the test crafts; the error text, or empty when accepted.
  QString submitRaw(const Json& params) {
    // Goes past the order session and its own checks, so a refusal comes from the backend, while
    // the call still carries this guest's sign-in.
    auto query = client->rpc(QStringLiteral("submit_online_order"), params);
    auto reply = QCoro::waitFor(query.execute());
    return reply.ok() ? QString() : reply.error().toString();
  }
};

// Reads through the harness rather than a guest's client. Gives an array with one {"r": row} entry
// for each match, empty if there is none. Table and key are spliced into the SQL because
// identifiers can't be bound as parameters, so pass literals; the id is bound.
Json rowOf(const char* table, const char* key, const std::string& id) {
  return harness().query(QStringLiteral("SELECT to_jsonb(t) AS r FROM app_public.%1 t WHERE %2 = $1")
                             .arg(QLatin1String(table), QLatin1String(key)),
                         {QString::fromStdString(id)});
}

// Gives each test a new directory, a staff member and a published store of its own, so table names
// can be reused between tests.
class GuestOrdersBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("guest-staff"));
    storeId = createStore({staff.get()});
    publish(storeId, guestOrdersSettings());
  }
  std::unique_ptr<Guest> guest(const char* who) {
    // The same text picks the sign-in and names the database file, so use a different one for each
    // guest within a test.
    return std::make_unique<Guest>(signIn(who), dir, storeId, QString::fromLatin1(who));
  }
  QTemporaryDir dir;
  std::unique_ptr<Member> staff;
  QString storeId;
};

// Follows one order through the whole path: the guest's submission writes online_order_tb and
// order_tb, the event reaches the station, and its handler marks the order processed. An anonymous
// client tries the same table first and leaves no row.
TEST_F(GuestOrdersBackend, ASignedInGuestsTableOrderReachesAnAutoStation) {
  // The station that takes guest orders in.
  auto box = LocalBox::openFile(dir.filePath("station.db"), "station");
  // Held in a local declared before the session, since the session's dependencies take it by
  // reference.
  auto orderBackend = makeSupabaseOrderBackend(*staff->client);
  OrderSession::Deps deps{*orderBackend, [](const std::string&) { return Json(nullptr); },
                          [] { return std::string("front"); }, nullptr, nullptr, {}, {}};
  OrderSession stationOrders(box, storeId.toStdString(), std::move(deps));
  (void)awaitTask(stationOrders.load());
  StoreEventsService events(storeId, *staff->client);
  LiveOrderCoordinator live(storeId, stationOrders, events, *staff->client, QStringLiteral("front"),
                            [](OrderSession& orders, const std::optional<QString>& station) {
                              OnlineOrderHandler::Deps d{orders, station};
                              // The auto station named here equals the station name given to the
                              // coordinator, "front", which makes this station the one that takes
                              // guest orders in.
                              d.scanAndOrder = [] { return Json{{"data", {{"auto_station", "front"}}}}; };
                              return std::make_unique<OnlineOrderHandler>(std::move(d));
                            });
  ASSERT_TRUE(awaitTask(live.start()));
  QCoro::waitFor(events.start());
  // Guests submit only once the event connection is up, so that the station is listening when the
  // order is written.
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(events); }, 15000));

  // Built from the public key alone with an empty user id, so the session has no signed-in guest
  // behind it.
  Guest anonymous(Member{anonymousClient(), {}}, dir, storeId, "anonymous");
  anonymous.atTable("T1");
  anonymous.addLine("anon-1");
  EXPECT_FALSE(awaitTask(anonymous.orders->submitOrder(false))) << "a table order needs a signed-in guest";
  EXPECT_TRUE(rowOf("online_order_tb", "uuid", anonymous.id()).empty());

  auto ann = guest("ann");
  ann->atTable("T1");
  ann->addLine("ann-1");
  ASSERT_TRUE(awaitTask(ann->orders->submitOrder(false)));
  const Json guestRow = rowOf("online_order_tb", "uuid", ann->id());
  ASSERT_EQ(guestRow.size(), 1u) << guestRow.dump();
  EXPECT_EQ(guestRow[0]["r"]["status"], "submitted");
  EXPECT_EQ(guestRow[0]["r"]["table_id"], "T1");
  EXPECT_EQ(guestRow[0]["r"]["owner_user_id"], ann->userId.toStdString());
  // Both tables use the same id: uuid in the guest's table, id in the stations' table.
  ASSERT_EQ(rowOf("order_tb", "id", ann->id()).size(), 1u) << "the order reaches the stations' table";

  const std::string id = ann->id();
  ASSERT_TRUE(waitUntil(
      [&] {
        // Null until the event has brought the order in. Waiting for processed, not just for
        // presence, proves that the handler ran and the order was not merely synced.
        const Json* held = stationOrders.getById(id);
        return held && held->value("processed", false) == true;
      },
      15000))
      << "the auto station takes the order in";
  EXPECT_EQ((*stationOrders.getById(id))["data"]["details"][0]["id"], "ann-1");
  EXPECT_TRUE(awaitTask(ann->orders->isCurrentOrderOpen()));
  // The coordinator stops first because it works on the events service and the order session,
  // which are shut down after it.
  live.stop();
  events.dispose();
  stationOrders.dispose();
}

// Checks how a second submission merges into an order that a station has changed in the meantime,
// what each guest may read of it, and that a void by the station is final for both guests.
TEST_F(GuestOrdersBackend, ASecondGuestJoinsTheTableOrderAndStationWorkSurvives) {
  auto ann = guest("ann");
  ann->atTable("T2");
  ann->addLine("ann-1");
  ann->setCustomer(Json{{"name", "Ann"}, {"phone", "5550111"}, {"email", "ann@example.com"}});
  ASSERT_TRUE(awaitTask(ann->orders->submitOrder(false)));
  const QString id = QString::fromStdString(ann->id());

  // The station adds a line and takes a payment.
  harness().query(
      "UPDATE app_public.order_tb SET version = version + 1, data = jsonb_set(jsonb_set(data, '{data,details}', "
      "(data #> '{data,details}') || '[{\"id\": \"station-1\", \"name\": \"Tea\"}]'), '{data,pay}', "
      "'[{\"id\": \"cash-1\", \"status\": \"APPROVED\", \"amount\": \"5.00\"}]') WHERE id = $1",
      {id});

  auto ben = guest("ben");
  const Json* found = ben->atTable("T2");
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(ben->id(), ann->id()) << "the table's open order is found";
  // The block is missing altogether, not blanked. The owner's lookup of the same table, just
  // below, still returns it.
  EXPECT_FALSE((*found)["data"].contains("customer")) << "another guest sees no name, phone or e-mail";
  const std::optional<Json> ownCopy = awaitTask(ann->orders->fetchExistingOrderForTable("T2"));
  ASSERT_TRUE(ownCopy);
  EXPECT_EQ((*ownCopy)["data"]["customer"]["phone"], "5550111") << "the owner reads the whole block";

  ben->addLine("ben-1");
  ben->setCustomer(Json{{"name", "Ben"}});
  ASSERT_TRUE(awaitTask(ben->orders->submitOrder(false)));
  const Json row = rowOf("order_tb", "id", ann->id());
  ASSERT_EQ(row.size(), 1u);
  Json ids = Json::array();
  for (const Json& line : row[0]["r"]["data"]["data"]["details"]) ids.push_back(line["id"]);
  EXPECT_EQ(ids, Json::array({"ann-1", "station-1", "ben-1"})) << "the station's copy stays the base";
  EXPECT_EQ(row[0]["r"]["data"]["data"]["pay"][0]["id"], "cash-1") << "the station's payment survives";
  EXPECT_EQ(row[0]["r"]["data"]["data"]["customer"]["name"], "Ann") << "a later guest never replaces the first one's";
  // The flag matters to routeOf: an order marked processed is only synced, so new guest lines
  // would not be treated as incoming.
  EXPECT_EQ(row[0]["r"]["data"]["processed"], false);
  // Ann's submission makes version 1, the station's update 2 and Ben's submission 3.
  EXPECT_EQ(row[0]["r"]["version"], 3) << "every submission advances the version";

  // The station voids the order: the guest's row follows.
  harness().query("UPDATE app_public.order_tb SET status = 'VOID' WHERE id = $1", {id});
  // Only order_tb was updated, so the backend itself carries the status over, from VOID there to
  // void here.
  EXPECT_EQ(rowOf("online_order_tb", "uuid", ann->id())[0]["r"]["status"], "void");
  EXPECT_FALSE(awaitTask(ben->orders->isCurrentOrderOpen()));

  // A guest still holding the voided order cannot add to it.
  ben->addLine("ben-2");
  EXPECT_FALSE(awaitTask(ben->orders->submitOrder(false)));
  const Json after = rowOf("order_tb", "id", ann->id());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["r"]["data"]["data"]["details"].size(), 3u) << "no line reaches a voided check";
  EXPECT_EQ(after[0]["r"]["version"], 3);
  EXPECT_EQ(rowOf("online_order_tb", "uuid", ann->id())[0]["r"]["status"], "void");
}

// Starts from two accepted orders, Ann's web order and Ben's order at T3, then sends altered
// copies of them as Ben.
TEST_F(GuestOrdersBackend, TheBackendRefusesWhatAGuestMayNotSend) {
  auto ann = guest("ann");
  ann->orders->getCurrentOnlineOrder();
  ann->addLine("ann-1");
  ASSERT_TRUE(awaitTask(ann->orders->submitOnlineOrder(false)));
  const Json web = *ann->orders->currentOrder();
  auto ben = guest("ben");
  ben->orders->setTableToken("T3", tableToken("T3"));
  ben->orders->getCurrentOrder(std::string("T3"));
  ben->addLine("ben-1");
  ASSERT_TRUE(awaitTask(ben->orders->submitOrder(false)));
  const Json table = *ben->orders->currentOrder();

  // Builds the call from the order's own fields, so a case differs from an acceptable call only in
  // what it changes on purpose.
  auto params = [](const Json& order) {
    return Json{{"p_uuid", order["uuid"]},     {"p_store_id", order["store_id"]}, {"p_table_id", order["table_id"]},
                {"p_status", order["status"]}, {"p_data", order},               {"p_customer_phone", nullptr},
                {"p_customer_name", nullptr},  {"p_submitted_at", order["submitted_at"]}};
  };
  // Takes the order by value, so the snapshot it is given stays unchanged for the later cases.
  auto withLine = [](Json order, const char* id) {
    order["data"]["details"].push_back(Json{{"id", id}});
    return order;
  };
  Json paid = params(table);
  // Changes the parameter alone; the order inside p_data keeps its real status.
  paid["p_status"] = "paid";
  Json approved = table;
  approved["data"]["pay"] = Json::array(
      {Json{{"id", "mg-1"}, {"kind", "magensa_manual"}, {"status", "APPROVED"}, {"amount", "12.50"}}});
  Json otherTable = params(table);
  // The stored order with this uuid is at T3, so the parameter contradicts it.
  otherTable["p_table_id"] = "T9";
  const QString unpublished = createStore({staff.get()});
  Json unpublishedOrder = params(withLine(table, "x-1"));
  // A uuid not used before, so the refusal is about the store and not about the order already
  // stored under Ben's uuid.
  unpublishedOrder["p_uuid"] = "guest-unpublished-1";
  unpublishedOrder["p_store_id"] = unpublished.toStdString();

  struct Case {
    const char* what;
    Json params;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"another guest's web order", params(withLine(web, "ben-2")), "belongs to another guest"},
      {"the status paid", paid, "is not accepted from a guest"},
      {"another table's order", otherTable, "belongs to another store or table"},
      {"a store without a published record", unpublishedOrder, "does not take guest orders"},
      {"an approved card payment without a charge", params(approved), "payment record is not accepted"},
  };
  for (const Case& c : cases) {
    // An accepted call gives an empty text, which contains none of the expected fragments, so it
    // fails the check too. EXPECT lets the remaining cases run.
    const QString error = ben->submitRaw(c.params);
    EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.what << ": " << error.toStdString();
  }

  // A closed channel takes no new lines, but an update without new lines goes through.
  Json closed = guestOrdersSettings();
  closed["scan_order_open"] = false;
  publish(storeId, closed);
  EXPECT_TRUE(ben->submitRaw(params(withLine(table, "ben-3"))).contains(QLatin1String("not taking orders")))
      << "new lines on a closed channel";
  // Ben's session still holds just ben-1, which is already stored, so this update brings no new
  // line.
  EXPECT_TRUE(awaitTask(ben->orders->persistOrderUpdate()));

  // Nothing of the refused calls was written.
  const Json row = rowOf("order_tb", "id", table["uuid"].get<std::string>());
  ASSERT_EQ(row.size(), 1u);
  // Still ben-1 alone: x-1 was aimed at another store and ben-3 met the closed channel.
  EXPECT_EQ(row[0]["r"]["data"]["data"]["details"].size(), 1u);
  EXPECT_EQ(row[0]["r"]["data"]["data"]["pay"], Json::array());
}

// Covers what makes the lookup find an order: the store, a submission time after the cutoff, and a
// status that is still open.
TEST_F(GuestOrdersBackend, TheTableLookupHonoursTheCutoffAndTheStore) {
  auto ann = guest("ann");
  ann->atTable("T4");
  ann->addLine("ann-1");
  ASSERT_TRUE(awaitTask(ann->orders->submitOrder(false)));
  const QString id = QString::fromStdString(ann->id());
  // Returns null when no open order matches. A failed call also returns null, but the EXPECT has
  // already recorded the failure by then.
  auto lookup = [&](const QString& store, const QString& cutoff) {
    auto query = ann->client->rpc(QStringLiteral("get_online_order_for_table"),
                                  Json{{"p_store_id", store.toStdString()},
                                       {"p_table_id", "T4"},
                                       {"p_cutoff", cutoff.toStdString()},
                                       {"p_table_token", tableToken("T4")}});
    auto reply = QCoro::waitFor(query.execute());
    EXPECT_TRUE(reply.ok()) << reply.error().toString().toStdString();
    return reply.ok() ? reply->data : Json();
  };
  const QString cutoff = OnlineOrderSession::tableCutoff(QDateTime::currentDateTime());
  EXPECT_EQ(lookup(storeId, cutoff)["uuid"], id.toStdString());
  // Table name, token and cutoff stay the same; only the store differs.
  EXPECT_TRUE(lookup(createStore({staff.get()}), cutoff).is_null()) << "another store's table";
  // The same instant written in another zone finds the same order.
  const QString utcCutoff = OnlineOrderSession::tableCutoff(QDateTime::currentDateTimeUtc());
  EXPECT_EQ(lookup(storeId, utcCutoff)["uuid"], id.toStdString());

  // Ages the row instead of moving the cutoff: four hours back falls outside the three-hour
  // window.
  harness().query("UPDATE app_public.online_order_tb SET submitted_at = now() - interval '4 hours' WHERE uuid = $1",
                  {id});
  EXPECT_TRUE(lookup(storeId, cutoff).is_null()) << "older than three hours";
  // Makes the order findable again, so the null result after closing comes from the status and not
  // from its age.
  harness().query("UPDATE app_public.online_order_tb SET submitted_at = now() WHERE uuid = $1", {id});
  ASSERT_EQ(lookup(storeId, cutoff)["uuid"], id.toStdString());
  // The station closes the order: the guest's row says completed and the table is free.
  harness().query("UPDATE app_public.order_tb SET status = 'CLOSED' WHERE id = $1", {id});
  EXPECT_EQ(rowOf("online_order_tb", "uuid", ann->id())[0]["r"]["status"], "completed");
  EXPECT_TRUE(lookup(storeId, cutoff).is_null()) << "a completed order is not open";
}

}  // namespace
}  // namespace kestrio
