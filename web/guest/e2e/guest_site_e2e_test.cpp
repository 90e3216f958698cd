// The guest site in headless Chromium against the real gateway, with this program as the
// store's auto station: it takes the guest's rounds in, prints their kitchen tickets on a
// loopback printer, and answers the browser script's questions (the one-time code from
// the outbox, the tickets printed, what the station's copy of the order holds).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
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

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

QString sourceDir() { return qEnvironmentVariable("KESTRIO_SOURCE_DIR"); }

Json readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// The demo store's menu as the store publishes it, with card payment on and Magensa as
// the card gateway (the local function approves the README's test cards).
void publishDemo(const QString& storeId, const Json& extra = Json::object(), const Json& feeChanges = Json::object()) {
  const Json menu = readJson(sourceDir() + "/backend/seed/demo/menu.json");
  ASSERT_TRUE(menu.is_object());
  Json settings{{"store_name", "Demo Store"}, {"credit_pay", true}, {"cash_pay", true},
                {"scan_order_open", true}, {"online_open", true}};
  for (const auto& [k, v] : extra.items()) settings[k] = v;
  // The template the store's Publish sends: the demo's fees and taxes, so the guest pages
  // show and the backend charges a taxed order.
  OrderTemplateInput in;
  in.storeId = storeId.toStdString();
  in.fees = readJson(sourceDir() + "/backend/seed/demo/fees.json")["data"];
  in.workflow = readJson(sourceDir() + "/backend/seed/demo/workflow.json")["data"];
  // The store's own pricing settings (tax included, dine-in tax only, ...).
  for (const auto& [k, v] : feeChanges.items()) in.fees[k] = v;
  ASSERT_TRUE(in.fees.is_object() && in.workflow.is_object());
  const Json tmpl = orderTemplate(in);
  harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
      "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb)",
      {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
       QString::fromStdString(tmpl.dump())});
  const char* const setting =
      "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3)";
  harness().query(setting, {storeId, "payment_gateway", "magensa"});
  harness().query(setting, {storeId, "magensa_credentials",
                            QString::fromStdString(
                                Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump())});
}

// A kitchen ticket as text: its printable bytes.
std::string ticketText(const QByteArray& bytes) {
  std::string out;
  for (char c : bytes) out += (static_cast<unsigned char>(c) >= 0x20 || c == '\n') ? c : ' ';
  return out;
}

// The store's auto station over the test backend, printing kitchen tickets on a loopback
// printer, and the browser script it answers.
class GuestSiteEndToEnd : public events_test::BackendTest {
 protected:
  void runScript(const char* scriptName, const Json& extraSettings, const Json& feeChanges = Json::object()) {
    ASSERT_TRUE(dir.isValid());
    Member staff = signIn(scriptName);
    const QString storeId = createStore({&staff});
    publishDemo(storeId, extraSettings, feeChanges);

    testing::LoopbackPrinter kitchen;
    ASSERT_TRUE(kitchen.listening());
    const Json printersDoc{
        {"kitchen",
         {{"printers", Json::array({Json{{"name", "Kitchen"}, {"enable", true},
                                         {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", kitchen.port()}}}}})}}}};
    auto printers = testing::loadedPrinters(dir.filePath("printers.db"), printersDoc);
    KitchenWork work(KitchenWork::Deps{[&] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
                                       [] {
                                         KitchenStation s;
                                         s.stationId = "front";
                                         return s;
                                       },
                                       [] { return std::optional<KdsJobService::Context>(); },
                                       [] { return Json::object(); },
                                       {},
                                       {}});
    auto box = LocalBox::openFile(dir.filePath("station.db"), "station");
    auto orderBackend = makeSupabaseOrderBackend(*staff.client);
    OrderSession::Deps deps{*orderBackend,
                            [](const std::string& key) {
                              return key == "workflow" ? Json{{"data", {{"day_start", "04:00"}}}} : Json(nullptr);
                            },
                            [] { return std::string("front"); }, nullptr, nullptr, {}, {}};
    OrderSession stationOrders(box, storeId.toStdString(), std::move(deps));
    (void)awaitTask(stationOrders.load());
    StoreEventsService events(storeId, *staff.client);
    LiveOrderCoordinator live(storeId, stationOrders, events, *staff.client, QStringLiteral("front"),
                              [&work](OrderSession& orders, const std::optional<QString>& station) {
                                OnlineOrderHandler::Deps d{orders, station};
                                d.scanAndOrder = [] { return Json{{"data", {{"auto_station", "front"}}}}; };
                                d.kitchen = &work;
                                return std::make_unique<OnlineOrderHandler>(std::move(d));
                              });
    ASSERT_TRUE(awaitTask(live.start()));
    QCoro::waitFor(events.start());
    ASSERT_TRUE(waitUntil([&] { return events_test::connected(events); }, 15000));

    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRIO_SITE_URL", harness().url());
    env.insert("KESTRIO_STORE_ID", storeId);
    // What a static host of the site's own fills its page with.
    env.insert("KESTRIO_FUNCTIONS_URL", harness().functionsUrl());
    env.insert("KESTRIO_ANON_KEY", harness().anonKey());
    // Screenshots only when asked for (KESTRIO_SCREENS_DIR=docs/screens), so a test run
    // leaves the source tree as it was.
    if (const QString shots = qEnvironmentVariable("KESTRIO_SCREENS_DIR"); !shots.isEmpty())
      env.insert("KESTRIO_SCREENS_DIR", QDir(shots).absolutePath());
    script.setProcessEnvironment(env);
    script.setWorkingDirectory(sourceDir() + "/web/guest");
    QString failure;
    auto answer = [&](const QString& line) { script.write((line + "\n").toUtf8()); };
    auto orderJson = [&](const QString& id) {
      const Json rows = harness().query("SELECT data AS d FROM app_public.order_tb WHERE id = $1", {id});
      return rows.is_array() && rows.size() == 1 ? rows[0]["d"] : Json(nullptr);
    };
    QObject::connect(&script, &QProcess::readyReadStandardError,
                     [&] { std::fputs(script.readAllStandardError().constData(), stderr); });
    QObject::connect(&script, &QProcess::readyReadStandardOutput, [&] {
      while (script.canReadLine()) {
        const QString line = QString::fromUtf8(script.readLine()).trimmed();
        const QString command = line.section(' ', 0, 0);
        const QString arg = line.section(' ', 1);
        if (command == "code") {
          QString code;
          waitUntil([&] { return !(code = harness().latestCode(arg)).isEmpty(); }, 15000);
          answer(code);
        } else if (command == "tickets") {
          const size_t n = arg.toUInt();
          waitUntil([&] { return kitchen.prints().size() >= n; }, 20000);
          Json texts = Json::array();
          for (const QByteArray& p : kitchen.prints()) texts.push_back(ticketText(p));
          answer(QString::fromStdString(Json{{"count", kitchen.prints().size()}, {"texts", texts}}.dump()));
        } else if (command == "paid") {
          int approved = 0;
          std::string amount;
          waitUntil(
              [&] {
                const Json order = orderJson(arg);
                approved = 0;
                if (!order.is_object()) return false;
                for (const Json& p : order["data"].value("pay", Json::array()))
                  if (p.value("status", "") == "APPROVED") {
                    ++approved;
                    amount = p.value("amount", "");
                  }
                return approved > 0;
              },
              15000);
          answer(QString::fromStdString(Json{{"approved", approved}, {"amount", amount}}.dump()));
        } else if (command == "station-order") {
          // The station's own copy, once it has taken the order in.
          std::optional<Json> held;
          waitUntil(
              [&] {
                held = stationOrders.snapshot(arg.toStdString());
                return held && held->value("processed", false) == true;
              },
              15000);
          answer(QString::fromStdString(held ? held->dump() : std::string("null")));
        } else if (command == "table-token") {
          // The token the admin page's table link carries, where the backend keeps one.
          const Json has = harness().query(
              "SELECT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = 'app_public' "
              "AND table_name = 'online_settings' AND column_name = 'table_tokens') AS has");
          QString token;
          if (has.is_array() && has.size() == 1 && has[0]["has"] == true) {
            token = QUuid::createUuid().toString(QUuid::Id128);
            harness().query("UPDATE app_public.online_settings SET table_tokens = coalesce(table_tokens, '{}'::jsonb) "
                            "|| jsonb_build_object($2::text, $3::text) WHERE store_id = $1",
                            {storeId, arg, token});
          }
          answer(token);
        } else if (command == "gateway") {
          const char* const setting =
              "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3) "
              "ON CONFLICT (store_id, id) DO UPDATE SET value = EXCLUDED.value";
          harness().query(setting, {storeId, "payment_gateway", arg});
          harness().query(setting, {storeId, "codepay_merchant_no", "M-1"});
          harness().query(setting, {storeId, "codepay_store_no", "S-1"});
          answer("ok");
        } else if (command == "outbox") {
          // The last message to a recipient that is no one-time code: a receipt.
          Json last = nullptr;
          waitUntil(
              [&] {
                const Json rows = harness().query(
                    "SELECT subject, body, order_id FROM dev.outbox WHERE lower(recipient) = lower($1) "
                    "AND order_id IS NOT NULL ORDER BY id DESC LIMIT 1",
                    {arg});
                if (rows.is_array() && rows.size() == 1) last = rows[0];
                return !last.is_null();
              },
              15000);
          answer(QString::fromStdString(last.dump()));
        } else if (command == "charges") {
          // The card charges the backend made for the order, and how many an order took.
          const Json rows = harness().query(
              "SELECT count(*)::int AS n, count(used_by)::int AS used, coalesce(max(amount)::text, '') AS a "
              "FROM app_public.online_card_charges WHERE order_uuid = $1 AND kind = 'order'",
              {arg});
          const Json notices = harness().query(
              "SELECT count(*)::int AS n FROM app_public.guest_charge_notices WHERE order_uuid = $1", {arg});
          answer(QString::fromStdString(Json{{"count", rows[0]["n"]},
                                             {"placed", rows[0]["used"]},
                                             {"amount", rows[0]["a"]},
                                             {"notices", notices[0]["n"]}}
                                            .dump()));
        } else if (command == "sweep") {
          // A quarter of an hour later: the order's charge is older than the backend's
          // window, and the backend's sweep runs.
          harness().query("UPDATE app_public.online_card_charges SET created_at = now() - interval '16 minutes' "
                          "WHERE order_uuid = $1",
                          {arg});
          harness().query("SELECT app_public.sweep_unplaced_guest_charges()");
          answer("ok");
        } else if (command == "close-order") {
          // The station closes the check (as a counter payment would).
          harness().query("UPDATE app_public.order_tb SET status = 'CLOSED' WHERE id = $1", {arg});
          answer("ok");
        } else if (command == "void-order") {
          // The station voids the order, as its void dialog writes it.
          harness().query(
              "UPDATE app_public.order_tb SET status = 'VOIDED', "
              "data = data || jsonb_build_object('voided', true, 'status', 'VOIDED', 'open', false) WHERE id = $1",
              {arg});
          answer("ok");
        } else if (command == "guest-status") {
          // The guest's copy of the order: its status as the guest's reads see it.
          const Json rows = harness().query("SELECT status FROM app_public.online_order_tb WHERE uuid = $1", {arg});
          answer(rows.is_array() && rows.size() == 1 ? QString::fromStdString(rows[0].value("status", "")) : QString());
        } else if (command == "store-setting") {
          // One published guest setting changed by the store: "<key> <json value>".
          harness().query("UPDATE app_public.online_settings SET settings = settings || jsonb_build_object($2::text, $3::jsonb) "
                          "WHERE store_id = $1",
                          {storeId, arg.section(' ', 0, 0), arg.section(' ', 1)});
          answer("ok");
        } else if (command == "skip") {
          // The script found the backend without what its checks need; it says why.
          skipped = arg;
          answer("ok");
        } else if (command == "orders") {
          const Json rows = harness().query(
              "SELECT count(*)::int AS n FROM app_public.order_tb WHERE store_id = $1::uuid", {storeId});
          answer(QString::fromStdString(Json{{"count", rows[0]["n"]}}.dump()));
        } else if (command == "seq") {
          const Json rows = harness().query("SELECT daily_seq AS s FROM app_public.order_tb WHERE id = $1", {arg});
          answer(QString::fromStdString(
              Json{{"daily_seq", rows.is_array() && rows.size() == 1 ? rows[0]["s"] : Json(nullptr)}}.dump()));
        } else if (command == "tips") {
          const Json rows = harness().query(
              "SELECT count(*)::int AS n, max(tip_amount)::text AS a FROM app_public.tip_payments "
              "WHERE order_id = $1 AND status = 'APPROVED'",
              {arg});
          answer(QString::fromStdString(Json{{"count", rows[0]["n"]}, {"amount", rows[0]["a"]}}.dump()));
        } else {
          failure = "the script asked \"" + line + "\"";
          answer("?");
        }
      }
    });
    script.start(qEnvironmentVariable("KESTRIO_NODE", "node"), {QStringLiteral("e2e/") + scriptName});
    ASSERT_TRUE(script.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return script.state() == QProcess::NotRunning; }, 400000)) << "the browser script hangs";
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << "the browser script failed (its log is above)";
    printed = kitchen.prints().size();

    live.stop();
    events.dispose();
    stationOrders.dispose();
  }

  QTemporaryDir dir;
  size_t printed = 0;
  QString skipped;
};

// The online store's day ends at 23:59: in its last half hour no time slot is left, and the
// site rightly takes no online order. The online orders' runs wait for the next day.
bool dayEnding() { return QTime::currentTime() >= QTime(23, 25); }
constexpr const char* kDayEnding = "no online time slot is left before midnight (the store closes at 23:59)";

// A store open all week for online orders, with the address and delivery tiers the places
// fixture's addresses fall into.
Json onlineStore(Json extra = Json::object()) {
  const Json hours{{"enabled", true}, {"slots", Json::array({Json{{"open", "0:00"}, {"close", "23:59"}}})}};
  Json week = Json::object();
  for (const char* d : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) week[d] = hours;
  Json s{{"store_phone", "555-0100"}, {"store_addr1", "100 Main St"}, {"store_city", "Springfield"},
         {"store_state", "IL"}, {"store_zip", "62701"}, {"delivery_fees", Json::array({3.5, 5.0, 7.5})},
         {"by_distance", Json::array({2.0, 4.0})}, {"store_radius", "8"}, {"store_hours", week},
         {"online_lead_time_minutes", 0}};
  for (const auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

// Every page and step read by everyone: axe's WCAG 2.1 A and AA rules in two themes, an
// order made with the keyboard alone, and the pages in 中文, 日本語, 한국어 and Tiếng Việt with no English
// but the store's own names.
TEST_F(GuestSiteEndToEnd, EveryPageReadableWithAKeyboardAndInEveryLanguage) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  runScript("guest_access.mjs", onlineStore());
}

TEST_F(GuestSiteEndToEnd, TableRoundsPaymentAndTipInAPhoneBrowser) {
  runScript("scan_and_tip.mjs", Json{{"require_phone", true}});
  EXPECT_EQ(printed, 2u) << "one kitchen ticket per round, none for the payment";
}

// The online ordering site: the store's address, delivery tiers and radius place the
// places fixture's addresses at their distances.
TEST_F(GuestSiteEndToEnd, OnlinePickupDeliveryProfileAndLogout) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  const Json hours{{"enabled", true}, {"slots", Json::array({Json{{"open", "0:00"}, {"close", "23:59"}}})}};
  Json week = Json::object();
  for (const char* d : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) week[d] = hours;
  runScript("online_ordering.mjs",
            Json{{"store_phone", "555-0100"}, {"store_addr1", "100 Main St"}, {"store_city", "Springfield"},
                 {"store_state", "IL"}, {"store_zip", "62701"}, {"delivery_fees", Json::array({3.5, 5.0, 7.5})},
                 {"by_distance", Json::array({2.0, 4.0})}, {"store_radius", "8"}, {"store_hours", week},
                 {"online_lead_time_minutes", 0},
                 {"store_gallery", Json::array({"https://pictures.example.test/a.svg", "ftp://pictures.example.test/c.svg",
                                                "https://pictures.example.test/b.svg",
                                                "https://pictures.example.test/missing.svg"})}});
  EXPECT_EQ(printed, 5u) << "one kitchen ticket for each order placed, none for the declined card";
}

// A phone on the restaurant's network (no secure context), the card's reply lost once, a
// table the station closes after the card was approved, and a phone in another zone.
// The built site on a static host of a third origin, its page naming the project and the
// functions: a table's round placed through it reaches the kitchen.
TEST_F(GuestSiteEndToEnd, TheSiteOnAStaticHostOfItsOwnPlacesARound) {
  runScript("static_host.mjs", Json::object());
}

TEST_F(GuestSiteEndToEnd, PhoneOnTheRestaurantNetworkPaysOnce) {
  runScript("phone_network.mjs", Json{{"require_phone", true}});
  EXPECT_EQ(printed, 3u) << "one kitchen ticket per table's round";
}

// Pay before the order: the page's checks before the card, and a store that switches
// guest ordering off after the card was approved.
// An approved charge cut off from its order by a reload, a charge the sweep took out of
// use, a later round paid by a second phone, and a pending send across a reload.
TEST_F(GuestSiteEndToEnd, ChargesAndSendsHoldAcrossAReloadAndASecondGuest) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  runScript("reload_and_rounds.mjs", onlineStore());
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

// A table's page after its rounds: named as the store published it, a note typed on two
// lines on the kitchen ticket as two lines, Clear keeping the sent line, the number and the
// amount after paying; Back closing the sheet and stepping through the checkout.
TEST_F(GuestSiteEndToEnd, ATablePageNamesItsTableKeepsItsNoteLinesAndShowsWhatWasPaid) {
  runScript("live_table.mjs", onlineStore(Json{{"allow_customer_note", true}, {"table_names", {{"T41", "Patio 1"}}}}));
}

// Several phones at one table: a phone woken after another guest's round and payment shows
// Paid and no card, reloaded it shows the backend's lines and due; a guest who sent nothing
// signs in and pays once.
TEST_F(GuestSiteEndToEnd, EveryPhoneAtATableShowsTheBackendsOrderAndAnyGuestPaysIt) {
  runScript("table_between_phones.mjs", Json::object());
}

// Two guests at one table, each paying by a hosted checkout of their own: the second
// guest's round goes to the first guest's order waiting for its checkout; a declined
// checkout is paid again for the same lines.
TEST_F(GuestSiteEndToEnd, EachGuestAtATablePaysByACheckoutOfTheirOwn) {
  runScript("checkout_per_guest.mjs", Json{{"pay_before_order", true}});
}

// A table's order the store closed or voided takes no new round: the round being built
// starts a new order, the next guest starts empty, and the old phone reads it cancelled.
TEST_F(GuestSiteEndToEnd, AClosedOrVoidedTableOrderTakesNoNewRound) {
  runScript("closed_table.mjs", Json::object());
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
}

TEST_F(GuestSiteEndToEnd, PayFirstChecksBeforeTheCard) {
  runScript("pay_first.mjs", Json{{"require_phone", true}, {"pay_before_order", true}});
  EXPECT_EQ(printed, 1u) << "one kitchen ticket for the one order placed";
}

// The backend's figures on the online page: for a store whose pricing the device does
// not know (dine-in tax only, tax included), the total shown is the station's and the card
// is charged it.
TEST_F(GuestSiteEndToEnd, OnlineTotalsAreTheBackendsDineInTaxOnly) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  runScript("quoted_totals.mjs", onlineStore(), Json{{"tax", "0.09"}, {"dinein_tax_only", true}});
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
  EXPECT_EQ(printed, 1u);
}

TEST_F(GuestSiteEndToEnd, OnlineTotalsAreTheBackendsTaxIncluded) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  runScript("quoted_totals.mjs", onlineStore(), Json{{"tax", "0.09"}, {"tax_included", true}});
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
  EXPECT_EQ(printed, 1u);
}

// "Try Demo": the record kept under the key "demo", which names no store.
TEST_F(GuestSiteEndToEnd, TryDemoFillsACartAndTakesNoOrder) {
  const Json menu = readJson(sourceDir() + "/backend/seed/demo/menu.json");
  OrderTemplateInput in;
  in.storeId = "demo";
  in.fees = readJson(sourceDir() + "/backend/seed/demo/fees.json")["data"];
  in.workflow = readJson(sourceDir() + "/backend/seed/demo/workflow.json")["data"];
  const Json settings{{"store_name", "Demo Store"}, {"online_open", true}, {"scan_order_open", true}, {"credit_pay", true}};
  harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
      "VALUES ('demo', $1::jsonb, $2::jsonb, $3::jsonb) ON CONFLICT (store_id) DO UPDATE SET settings = EXCLUDED.settings",
      {QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
       QString::fromStdString(orderTemplate(in).dump())});
  runScript("demo_copy.mjs", Json::object());
  EXPECT_EQ(printed, 0u) << "the demo copy sends nothing to a kitchen";
}

// A phone left open at a table: the table named once, items counted without the note, a
// missing choice opened before Send, another guest's round in the open cart before Pay,
// Back from the card form to the cart; online, a delivery's fee row in 日本語.
TEST_F(GuestSiteEndToEnd, APhoneLeftOpenShowsTheBackendsOrderAndBackClosesTheTopLayer) {
  runScript("phone_left_open.mjs", onlineStore(Json{{"allow_customer_note", true},
                                                    {"online_require_otp", false},
                                                    {"table_names", {{"T51", "Table 9"}}}}));
}

// A guest who never signs in orders a delivery with its distance fee.
TEST_F(GuestSiteEndToEnd, AnonymousDeliveryWithItsDistanceFee) {
  if (dayEnding()) GTEST_SKIP() << kDayEnding;
  runScript("anonymous_delivery.mjs", onlineStore(Json{{"online_require_otp", false}}));
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
  EXPECT_EQ(printed, 1u);
}

}  // namespace
}  // namespace kestrio
