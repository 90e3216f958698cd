// The backend's guest orders beside a station: the backend's price of a guest's lines
// against the station's own order of the same lines (the real OrderSession, with the
// store's fee and workflow documents and the published menu, and the real gateway's
// quote), and a hosted checkout's lines reaching the station's kitchen printer only once
// the checkout is approved.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUuid>

#include "app/domain/orders/order_temp.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/services/live/online_order_handler.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// The POS root leads through g1 to category c1 and its two items. Ramen costs 7.25, names the
// Grill as its kitchen and opens modifier group top, which offers the egg at 1.15. Tea has a base
// price of 2.00 and two sizes, the large one at 3.55.
Json stationMenu() {
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "tea"}}}},
                  {"ramen",
                   {{"name", "Ramen"},
                    {"printer", {{"kitchen", {"Grill"}}}},
                    {"prices", {{"unit_price", {{"price", "7.25"}}}}},
                    {"modifier", {{"popup", {{"enable", true}, {"data", {"top"}}}}}}}},
                  {"tea",
                   {{"name", "Tea"},
                    {"prices",
                     {{"unit_price",
                       {{"price", "2.00"},
                        {"sub_prices",
                         {{{"id", "s"}, {"size", "Small"}, {"price", "2.00"}},
                          {{"id", "l"}, {"size", "Large"}, {"price", "3.55"}}}}}}}}}}}},
                {"modifier",
                 {{"top", {{"name", "Toppings"}, {"max", 2}, {"subs", {"egg"}}}},
                  {"egg", {{"name", "Egg"}, {"prices", {{"unit_price", {{"price", "1.15"}}}}}}}}}}}};
}

// The neutral starting point: the switches are off and the dine-in gratuity is zero, so a template
// that changes one key tests that rule alone.
Json demoFees() {
  return Json{{"tax", "0.0825"},          {"liquor_tax", "0.10"},       {"state_tax", "0.02"},
              {"tax_style_1", false},     {"tax_style_2", false},       {"tax_included", false},
              {"dinein_tax_only", false}, {"cash_tax_included", false}, {"tax_after_disc", false},
              {"price_roundup", false},   {"enable_cd", false},         {"dinein_grat", 0.0}};
}

// A store in the test backend with two separate sign-ins: staff belongs to the store and drives
// the station, while guest is not a member and reaches it only as an ordering customer would.
class GuestOrderStation : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("price-staff"));
    guest = std::make_unique<Member>(signIn("price-guest"));
    storeId = createStore({staff.get()});
    const Json tokens{{"T1", "token-of-T1"}};
    // Publishes the menu and the table token but no usable order template: a new row starts with
    // an empty one and an existing row keeps its own. A test must therefore call documents()
    // before it has anything priced.
    harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, table_tokens) "
        "VALUES ($1, $2::jsonb, $3::jsonb, '{}'::jsonb, $4::jsonb) ON CONFLICT (store_id) DO UPDATE SET "
        "settings = EXCLUDED.settings, menu = EXCLUDED.menu, table_tokens = EXCLUDED.table_tokens",
        {storeId, QString::fromStdString(Json{{"store_name", "Noodle Bar"}}.dump()),
         QString::fromStdString(stationMenu().dump()), QString::fromStdString(tokens.dump())});
  }

  // The store's documents as the stations keep them, and the template published from them.
  void documents(const Json& fees, const Json& workflow) {
    // Written as upserts, so a test can call this again for each set of fees and the later
    // documents replace the earlier ones.
    for (const auto& [id, doc] : {std::pair<const char*, Json>{"fees", fees}, {"workflow", workflow}})
      harness().query(
          "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, $3::jsonb) "
          "ON CONFLICT (store_id, id) DO UPDATE SET payload = EXCLUDED.payload",
          {storeId, QString::fromLatin1(id),
           QString::fromStdString(
               Json{{"store_id", storeId.toStdString()}, {"data", {{"id", id}, {"data", doc}}}}.dump())});
    // The template is built from the same fees and workflow that were just stored. If the two
    // differed, the backend would price by other rules than the station.
    OrderTemplateInput in;
    in.storeId = storeId.toStdString();
    in.fees = fees;
    in.workflow = workflow;
    // A plain update, which relies on the online_settings row that SetUp() has inserted; without
    // that row it would change nothing.
    harness().query("UPDATE app_public.online_settings SET order_template = $2::jsonb WHERE store_id = $1",
                    {storeId, QString::fromStdString(orderTemplate(in).dump())});
  }

  QTemporaryDir dir;
  std::unique_ptr<Member> staff, guest;
  QString storeId;
};

// Prices the same two lines twice for each set of fees, once by building the order in a real
// station session and once by asking the backend for a quote as the guest, then compares total,
// subtotal and tax.
TEST_F(GuestOrderStation, TheBackendsTotalOfALineSetIsTheStationsOwn) {
  struct Template {
    const char* name;
    Json fees;
    // Decides the order's kind and whether the guest's request names a table: true makes it dinein
    // at T1, false a pickup.
    bool table;
  };
  // Keys in the patch replace those of demoFees() and the others stay, so each case lists only
  // what differs.
  const auto with = [](Json patch) {
    Json f = demoFees();
    f.update(patch);
    return f;
  };
  // Tax on dine-in only appears twice, once on each side of its condition, because a pickup and a
  // table order must come out differently under the same fees.
  const std::vector<Template> templates = {
      {"prices include tax", with({{"tax_included", true}}), false},
      {"tax on dine-in only, a pickup", with({{"dinein_tax_only", true}}), false},
      {"tax on dine-in only, at a table", with({{"dinein_tax_only", true}}), true},
      {"a dine-in service fee", with({{"dinein_grat", 0.18}}), true},
      {"tax style 1", with({{"tax_style_1", true}}), true},
      {"tax style 2", with({{"tax_style_2", true}}), false},
      {"price round-up", with({{"price_roundup", true}, {"tax", "0.0733"}}), true},
  };
  const Json menu = stationMenu();
  const Json workflow{{"day_start", "04:00"}, {"mod_individual_price", false}};
  for (const Template& t : templates) {
    // Must come before the quote, which would otherwise be priced by the previous case's template.
    documents(t.fees, workflow);
    const std::string kind = t.table ? "dinein" : "pickup";

    // The station's own order of the lines: ramen with an egg, two large teas.
    auto backend = makeSupabaseOrderBackend(*staff->client);
    // The session gets its documents through lambdas that refer to t, workflow and menu, so it
    // must not outlive this turn of the loop. Keys other than fees and workflow answer null.
    OrderSession::Deps deps{*backend,
                            [&](const std::string& key) -> Json {
                              if (key == "fees") return Json{{"data", t.fees}};
                              if (key == "workflow") return Json{{"data", workflow}};
                              return Json(nullptr);
                            },
                            [] { return std::string("front"); },
                            nullptr,
                            nullptr,
                            {},
                            // A section the menu lacks is asked too: a const Json's
                            // operator[] on a missing key is undefined, so look first.
                            [&menu](const std::string& section, const std::string& id) -> Json {
                              const Json& data = menu.at("data");
                              const auto part = data.find(section);
                              if (part == data.end() || !part->is_object()) return Json::object();
                              const auto node = part->find(id);
                              return node != part->end() && node->is_object() ? *node : Json::object();
                            }};
    // The first 12 characters of the case name make the file name. The two tax styles stay apart
    // because their names have only 11, while the two dine-in-only cases share a file and find
    // their order by its own id.
    OrderSession station(LocalBox::openFile(dir.filePath(QString::fromLatin1(t.name).left(12) + ".db"), "station"),
                         storeId.toStdString(), std::move(deps));
    const Json created = awaitTask(station.createOrder(storeId.toStdString(), Json::object(), kind));
    const std::string id = created["uuid"].get<std::string>();
    // The returned id addresses the new line in the calls below; an empty one means that no line
    // was added.
    const std::string ramen = awaitTask(station.insertDetailFromMenu("c1", "ramen", id, kind));
    ASSERT_FALSE(ramen.empty()) << t.name;
    awaitTask(station.setDetailMods(ramen, -1, {"egg"}, 2, "egg", menu["data"]["modifier"]["egg"], id));
    // The last argument is the count, matching the "count" of 2 in the guest's request.
    const std::string tea = awaitTask(station.insertDetailFromMenu("c1", "tea", id, kind, nullptr, -1, 2));
    // Index 1 is the large size at 3.55, the one the guest names by sub_price_id "l". Left at the
    // base price the two teas would cost 4.00 instead of 7.10.
    QCoro::waitFor(
        station.setDetailSubPrice(tea, -1, id, menu["data"]["menu"]["tea"]["prices"]["unit_price"]["sub_prices"][1]));
    // Copied out of the session, so the comparisons below do not depend on a pointer into it.
    const Json stationOrder = *station.getById(id);
    const std::string stationTotal = stationOrder["data"]["order"]["grand_total"].get<std::string>();
    ASSERT_EQ(stationOrder["data"]["details"].size(), 2u) << t.name;
    // Pins the station's figure to one worked out by hand. Without it both sides could miss the
    // same egg or size and still agree. The fees leave the subtotal alone, so one value serves all
    // the cases.
    ASSERT_EQ(stationOrder["data"]["order"]["sub_total"], "15.50") << t.name << ": 7.25 + 1.15 + 2 x 3.55";

    // The guest's request of the same lines, and the backend's price of it.
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Carries ids and counts but no prices, so whatever the quote returns was worked out by the
    // backend from the published menu.
    Json data{{"uuid", uuid},
              {"kind", kind},
              {"data",
               {{"details",
                 {Json{{"id", "r-1"},
                       {"item_id", "ramen"},
                       {"cat_id", "c1"},
                       {"count", "1"},
                       {"subs", {Json{{"id", "egg"}, {"count", "1"}}}}},
                  Json{{"id", "t-1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"count", "2"}, {"sub_price_id", "l"}}}},
                {"customer", {{"name", "Gina"}}}}}};
    Json args{{"p_uuid", uuid}, {"p_store_id", storeId.toStdString()}, {"p_status", "submitted"}, {"p_data", data}};
    // The token must be the one stored for T1 in SetUp(). A pickup sends neither argument.
    if (t.table) {
      args["p_table_id"] = "T1";
      args["p_table_token"] = "token-of-T1";
    }
    auto call = guest->client->rpc(QStringLiteral("quote_online_order"), args);
    auto reply = QCoro::waitFor(call.execute());
    ASSERT_TRUE(reply.ok()) << t.name << ": " << reply.error().toString().toStdString();
    const Json quoted = reply->data;
    // Amounts are compared as text, so the format has to agree as well: "15.5" would not equal
    // "15.50".
    EXPECT_EQ(quoted["grand_total"], stationTotal)
        << t.name << ": the station's order " << stationOrder["data"]["order"].dump();
    EXPECT_EQ(quoted["subtotal"], stationOrder["data"]["order"]["sub_total"]) << t.name;
    EXPECT_EQ(quoted["tax"], stationOrder["data"]["order"]["tax"]["total"]) << t.name;
    // Closes the session while the backend and the documents it refers to still exist.
    station.dispose();
  }
}

// Follows one table order from the guest's submission through the live events into the station's
// session and on to a real printer connection. It checks the printer twice, before and after the
// payment is approved, so both a ticket too early and a missing one fail.
TEST_F(GuestOrderStation, AHostedCheckoutsLinesReachTheKitchenOnlyOnceApproved) {
  documents(demoFees(), Json{{"day_start", "04:00"}});
  using kestrio::testing::LoopbackPrinter;
  // Opened first, because the printers document below needs the port it listens on.
  LoopbackPrinter grill;
  ASSERT_TRUE(grill.listening()) << grill.errorString().toStdString();
  auto printers = kestrio::testing::loadedPrinters(
      dir.filePath("printers.db"),
      Json{{"kitchen",
            {{"printers",
              Json::array({Json{{"name", "Grill"},
                                {"enable", true},
                                {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", grill.port()}}}}})}}}});
  // Refers to the local printers pointer and is itself handed to the handler by address, so both
  // must outlive the coordinator created further down.
  KitchenWork kitchen(
      KitchenWork::Deps{[&printers] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
                        [] { return KitchenStation{}; },
                        [] { return std::nullopt; },
                        [] { return Json::object(); },
                        {},
                        {}});
  // The station that takes guest orders in and sends them to its kitchen.
  auto orderBackend = makeSupabaseOrderBackend(*staff->client);
  // Unlike the session in the pricing test, this one gets null for every document key and has no
  // menu lookup.
  OrderSession::Deps deps{*orderBackend,
                          [](const std::string&) { return Json(nullptr); },
                          [] { return std::string("front"); },
                          nullptr,
                          nullptr,
                          {},
                          {}};
  OrderSession station(LocalBox::openFile(dir.filePath("station.db"), "station"), storeId.toStdString(),
                       std::move(deps));
  (void)awaitTask(station.load());
  StoreEventsService events(storeId, *staff->client);
  // The coordinator calls this factory for its handler, passing the session and the station it was
  // given. The handler gets the fixture's kitchen, so its tickets go to the loopback printer.
  LiveOrderCoordinator live(storeId, station, events, *staff->client, QStringLiteral("front"),
                            [&kitchen](OrderSession& orders, const std::optional<QString>& at) {
                              OnlineOrderHandler::Deps d{orders, at};
                              // Names this very station as auto_station, the match that
                              // isScanOrderAutoStation() looks for; another id would leave the
                              // order to a different station.
                              d.scanAndOrder = [] { return Json{{"data", {{"auto_station", "front"}}}}; };
                              d.kitchen = &kitchen;
                              return std::make_unique<OnlineOrderHandler>(std::move(d));
                            });
  ASSERT_TRUE(awaitTask(live.start()));
  QCoro::waitFor(events.start());
  // The order is submitted only once the event stream is up, since the station is expected to
  // learn of it live.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return events_test::connected(events); }, 15000));

  // The guest at the table asks for the hosted checkout with the round.
  const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Written as 32 hex digits without dashes, unlike the order's uuid. The same id goes into the
  // pending payment and the checkout request, which ties the approval to this payment.
  const std::string paymentId = QUuid::createUuid().toString(QUuid::Id128).toStdString();
  Json data{
      {"uuid", uuid},
      {"kind", "dinein"},
      {"data",
       {{"details", {Json{{"id", "r-1"}, {"item_id", "ramen"}, {"cat_id", "c1"}, {"count", "1"}}}},
        {"pay", {Json{{"id", paymentId}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}}}},
        {"customer", {{"name", "Gina"}}}}}};
  // The pending_payment status goes with the PENDING entry in pay: the order is handed in before
  // any money has been taken.
  Json args{
      {"p_uuid", uuid},     {"p_store_id", storeId.toStdString()}, {"p_status", "pending_payment"}, {"p_data", data},
      {"p_table_id", "T1"}, {"p_table_token", "token-of-T1"}};
  auto submit = guest->client->rpc(QStringLiteral("submit_online_order"), args);
  auto submitted = QCoro::waitFor(submit.execute());
  ASSERT_TRUE(submitted.ok()) << submitted.error().toString().toStdString();
  // getById() gives null until the order has arrived, so the pointer is tested first. Waiting for
  // processed rather than mere presence means the station has already dealt with the order when
  // the printer is checked.
  ASSERT_TRUE(supabase::testing::waitUntil(
      [&] {
        const Json* held = station.getById(uuid);
        return held && held->value("processed", false) == true;
      },
      15000))
      << "the station takes the order in";
  // Gives a ticket sent too early the chance to arrive; an empty printer checked at once would
  // prove little.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(grill.prints().empty()) << "nothing cooked before the checkout is paid";
  // Shows that the line is held on purpose, which an empty printer alone cannot tell from a ticket
  // that is merely slow.
  EXPECT_EQ((*station.getById(uuid))["data"]["details"][0]["status"], "HOLD");

  // The guest approves on the checkout page.
  auto checkout =
      guest->client->functions().invoke(QStringLiteral("codepay-checkout"), Json{{"store_id", storeId.toStdString()},
                                                                                 {"order_id", uuid},
                                                                                 {"payment_id", paymentId},
                                                                                 {"amount", 1.0},
                                                                                 {"table_token", "token-of-T1"}});
  auto opened = QCoro::waitFor(checkout);
  ASSERT_TRUE(opened.ok()) << opened.error().toString().toStdString();
  const std::string url = opened->json["checkout_url"].get<std::string>();
  // Declared before the reply it creates and kept until the end of the test, because destroying
  // the manager would destroy its replies too.
  QNetworkAccessManager nam;
  QNetworkRequest page{QUrl(QString::fromStdString(url))};
  page.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  // Sends the form the way a browser would, with the encoding named in the header above.
  QNetworkReply* approved = nam.post(page, QByteArray("answer=approve"));
  // The reply makes progress only while events are processed, so the wait has to run the event
  // loop rather than block.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return approved->isFinished(); }, 10000));
  EXPECT_EQ(approved->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << url;
  approved->deleteLater();

  // Waits for at least one ticket, so a duplicate arriving in the same moment ends the wait and is
  // then caught by the exact count below.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return grill.prints().size() >= 1; }, 20000))
      << "the paid round reaches the kitchen";
  // Leaves time for a second ticket, should another event about the same order send it to the
  // kitchen again.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(grill.prints().size(), 1u) << "once";
  EXPECT_TRUE(grill.prints()[0].contains("Ramen"));
  // Taken down from the user to the used: the coordinator works on both the events and the
  // session, so it stops while they still exist.
  live.stop();
  events.dispose();
  station.dispose();
}

}  // namespace
}  // namespace kestrio
