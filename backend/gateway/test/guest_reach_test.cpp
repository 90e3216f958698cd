// What a stranger reaches besides the order, through the real gateway with the anonymous
// key or a guest's own sign-in: the store's ticket numbers, its refund notices, its
// receipts (messages and files), its places lookup and its table links, each bounded to
// what a guest needs.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QThread>
#include <QUuid>
#include <map>
#include <optional>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Order ids keep the hyphens of a UUID, while payment ids below are the same kind of random value
// as 32 plain hex digits. Both are new at every call, so rows left by earlier tests never match.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
std::string newPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }
// Counts whole calendar days from the current UTC date and writes them as yyyy-MM-dd, so an offset
// of -1 on 1 March gives the last day of February. The sequence keys are this text plus a suffix
// such as ":scanorder".
std::string utcDay(int offset) {
  return QDateTime::currentDateTimeUtc().date().addDays(offset).toString(Qt::ISODate).toStdString();
}

// Store A publishes guest ordering ("Noodle Bar", ramen 7.25, cola 2.00); store B is the
// store's own name only ("Store B"), published with no store_name of its own.
class GuestReach : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so what it writes is shared: later tests see
  // the same two published stores, the same accounts and also the orders that earlier tests
  // placed. Tests that count things therefore use fresh ids, compare before and after, or delete
  // rows first.
  static void SetUpTestSuite() {
    const bt::Tenants& t = bt::tenants();
    store = t.storeA;
    // The menu is a flat map of nodes joined by "subs": POS leads to g1, g1 to c1, and c1 to the
    // two items. A braced list made up of string-led pairs becomes a JSON object, while {"ramen",
    // "cola"} stays an array. The prices are strings, and line() has to repeat the same item ids,
    // category and prices.
    const Json menu{{"data",
                     {{"menu",
                       {{"POS", {{"subs", {"g1"}}}},
                        {"g1", {{"subs", {"c1"}}}},
                        {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "cola"}}}},
                        {"ramen", {{"name", "Ramen"}, {"prices", {{"unit_price", {{"price", "7.25"}}}}}}},
                        {"cola", {{"name", "Cola"}, {"prices", {{"unit_price", {{"price", "2.00"}}}}}}}}},
                      {"modifier", Json::object()}}}};
    const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
    // Both stores get the same menu and template and differ only in settings. Store B's empty
    // object is what leaves it without a published name, which the receipt cases rely on. The
    // upsert overwrites a row that is already there, so the setup can run again on a used
    // database.
    for (const auto& [id, settings] : {std::pair{t.storeA, Json{{"store_name", "Noodle Bar"}}},
                                       std::pair{t.storeB, Json::object()}})
      bt::harness().query(
          "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
          "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb) ON CONFLICT (store_id) DO UPDATE SET "
          "settings = EXCLUDED.settings, menu = EXCLUDED.menu, order_template = EXCLUDED.order_template",
          {id, QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
           QString::fromStdString(tmpl.dump())});
    // The token is asked for with the sign-in of store A's staff and comes back as a bare JSON
    // string. It belongs to table T1, so a dine-in order that uses it must name that table.
    const bt::Reply token = bt::post("/rest/v1/rpc/table_link_token",
                                     Json{{"p_store_id", store.toStdString()}, {"p_table_id", "T1"}},
                                     bt::userHeaders(t.tokenA));
    ASSERT_EQ(token.status, 200) << token.body.toStdString();
    tableToken = token.json().get<std::string>();
    // These cases place many orders as two guests; the submission windows have tests of
    // their own.
    bt::harness().query("UPDATE app_public.guest_submit_limits SET max_rounds = 1000");
    // The order of the names fixes the indexes: tokens[0] is gina and tokens[1] is hugo throughout
    // the tests. The addresses matter too, since the notice test expects gina's mail at the
    // address she signed in with here.
    for (const char* who : {"gina", "hugo"}) {
      const Json session = bt::signInByEmail(QStringLiteral("%1@reach.example").arg(who));
      ASSERT_TRUE(session.contains("access_token")) << session.dump();
      tokens.push_back(QString::fromStdString(session["access_token"].get<std::string>()));
    }
  }

  // One order line for a single unit. Count and price are strings, and the item id doubles as the
  // displayed name. Each call makes a new line id, so a test that submits an order it has already
  // charged for copies the order and does not build it again.
  static Json line(const char* item, const char* price) {
    return Json{{"id", newId()},  {"item_id", item}, {"cat_id", "c1"}, {"count", "1"},
                {"unit_price", price}, {"name", item}, {"subs", Json::array()}};
  }
  // Builds an unpaid order. Having a table or not decides four fields together: with "T1" it is
  // dinein, scanorder and instore, without one it is pickup, onlineorder and online with a null
  // table. The customer block holds contact details that belong to neither guest, so the notice
  // test can tell whether the backend trusts what the device wrote. The default store is read at
  // each call, after the setup has filled it in.
  static Json order(const std::string& uuid, std::optional<std::string> table, std::vector<Json> lines,
                    const QString& at = store) {
    Json o{{"uuid", uuid},
           {"store_id", at.toStdString()},
           {"table_id", table ? Json(*table) : Json()},
           {"status", "submitted"},
           {"kind", table ? "dinein" : "pickup"},
           {"source", table ? "scanorder" : "onlineorder"},
           {"type", table ? "instore" : "online"},
           {"data",
            {{"order", Json::object()},
             {"details", Json::array()},
             {"pay", Json::array()},
             {"customer", {{"name", "Gina"}, {"email", "someone.else@victims.example"}, {"phone", "+15550109999"}}}}}};
    for (Json& l : lines) o["data"]["details"].push_back(std::move(l));
    return o;
  }
  // The call takes the order's main fields as arguments of their own and the whole order again as
  // p_data, so both are read from the same object and cannot disagree. The table token is left out
  // altogether when empty, not sent as an empty string.
  static bt::Reply submit(const Json& o, const QString& token, const std::string& tt = {}) {
    Json args{{"p_uuid", o["uuid"]},     {"p_store_id", o["store_id"]}, {"p_table_id", o["table_id"]},
              {"p_status", o["status"]}, {"p_data", o},                {"p_customer_phone", nullptr},
              {"p_customer_name", "Gina"}, {"p_submitted_at", nullptr}};
    if (!tt.empty()) args["p_table_token"] = tt;
    return bt::post("/rest/v1/rpc/submit_online_order", args, bt::userHeaders(token));
  }
  // Refusals come in more than one shape: the text is taken from "message", then from "error", and
  // for anything that is not an object with one of these the raw body is returned, so a failed
  // comparison still prints something useful.
  static std::string message(const bt::Reply& r) {
    const Json body = r.json();
    return body.is_object() && body.contains("message") ? body["message"].get<std::string>()
           : body.is_object() && body.contains("error") ? body["error"].get<std::string>()
                                                        : r.body.toStdString();
  }
  // Charges a card for an order. An order that the backend has not received yet is passed along in
  // withOrder; for one already submitted the argument stays at its null default, is_object() is
  // false and the "order" member is not sent.
  static bt::Reply magensa(const std::string& orderId, const std::string& paymentId, double amount,
                           const QString& token, const Json& withOrder = Json()) {
    Json body{{"store_id", store.toStdString()}, {"order_id", orderId},    {"payment_id", paymentId},
              {"amount", amount},               {"card_number", "4111111111111111"}, {"expiration", "1230"},
              {"cvv", "123"},                   {"card_holder_name", "Gina Guest"}};
    if (withOrder.is_object()) body["order"] = withOrder;
    return bt::post("/functions/v1/magensa-checkout", body, bt::userHeaders(token));
  }
  // Turns the checkout's reply into the payment record that a test appends to data.pay before
  // submitting. The ids and last4 must come from that reply, since a record with an id the backend
  // never issued is refused. The record's own id is customer_transaction_id; transaction_id goes
  // into trans_id. Call it only with a successful charge.
  static Json approvedRecord(const bt::Reply& charge, const char* amount) {
    const Json r = charge.json();
    return Json{{"id", r["customer_transaction_id"]}, {"kind", "magensa_manual"}, {"method", "CREDIT"},
                {"action", "SALE"},                 {"status", "APPROVED"},     {"amount", amount},
                {"total", amount},                  {"gateway", "magensa"},     {"last4", r["last4"]},
                {"trans_id", r["transaction_id"]},  {"card_holder_name", "Gina Guest"}};
  }
  // Selects one row per match, so the size of the result is the count. It is compared with
  // messagesOf(), because a notice is both a row here and a message to the store, and neither may
  // be doubled.
  static size_t noticesOf(const std::string& paymentId) {
    return bt::harness()
        .query("SELECT 1 FROM app_public.guest_charge_notices WHERE payment_id = $1",
               {QString::fromStdString(paymentId)})
        .size();
  }
  static size_t messagesOf(const std::string& paymentId) {
    return bt::harness()
        .query("SELECT 1 FROM app_public.msg_tb WHERE type = 'guest_charge_notice' AND header ->> 'payment_id' = $1",
               {QString::fromStdString(paymentId)})
        .size();
  }
  // Reads the first row without looking whether there is one, so it may only be asked about a
  // payment that was really charged.
  static bool unplaced(const std::string& paymentId) {
    return bt::harness().query("SELECT unplaced_at IS NOT NULL AS out FROM app_public.online_card_charges "
                               "WHERE payment_id = $1",
                               {QString::fromStdString(paymentId)})[0]["out"] == Json(true);
  }
  // Sets the charge's creation time to that many minutes before the database's own now(), so time
  // limits can be tested without waiting. The value replaces the old one and does not add to it:
  // two calls with 10 still leave a charge ten minutes old.
  static void age(const std::string& paymentId, int minutes) {
    bt::harness().query("UPDATE app_public.online_card_charges SET created_at = now() - make_interval(mins => $2::int) "
                        "WHERE payment_id = $1",
                        {QString::fromStdString(paymentId), QString::number(minutes)});
  }

  // These are static because the setup is static and each test runs on a fixture object of its
  // own; ordinary members would be empty in every test.
  static inline QString store;
  static inline std::string tableToken;
  static inline std::vector<QString> tokens;  // gina, hugo
};

TEST_F(GuestReach, GuestNumbersComeFromTheStoresOwnSeriesAndOnlyToItsMembers) {
  const bt::Tenants& t = bt::tenants();
  auto draw = [&](const bt::Headers& h, const std::string& key, Json start) {
    return bt::post("/rest/v1/rpc/next_daily_seq",
                    Json{{"p_store_id", store.toStdString()}, {"p_y_m_d", key}, {"p_start", start}}, h);
  };
  const std::string today = utcDay(0);
  struct Case {
    const char* name;
    std::string key;
    Json start;
    std::optional<int> number;  // none: refused
  };
  // Both loops below run the whole table. The answer hangs on who is asking, so a key for today
  // and a key for a date that does not exist must be refused alike.
  const std::vector<Case> cases = {
      {"the highest start", today + ":scanorder", 2147483647, 100},
      {"a negative start", today + ":scanorder", -40, 101},
      {"a web order with a start of its own", today + ":onlineorder", -40, 600},
      {"no start", today + ":onlineorder", nullptr, 601},
      {"yesterday, still the business day in the west", utcDay(-1) + ":onlineorder", 7, 600},
      {"three days ahead", utcDay(3) + ":scanorder", 100, std::nullopt},
      {"a month ago", utcDay(-30) + ":scanorder", 100, std::nullopt},
      {"a date that is none", "2026-02-30:scanorder", 100, std::nullopt},
      {"the stations' own series", today, 1, std::nullopt},
  };
  // The anonymous key draws nothing: a guest order gets its number when it is placed.
  for (const Case& c : cases) {
    const bt::Reply r = draw(bt::anonHeaders(), c.key, c.start);
    EXPECT_GE(r.status, 400) << "anonymous, " << c.name << ": " << r.body.toStdString();
  }
  // The query looks at all the store's counters, not just the keys tried, so it needs a store for
  // which no number has been drawn yet. This test is declared ahead of those that place orders;
  // moving it behind them could break the check.
  EXPECT_TRUE(bt::harness()
                  .query("SELECT 1 FROM app_public.daily_seq_counters WHERE store_id = $1::uuid", {store})
                  .empty())
      << "no number was drawn for the anonymous key";

  // A signed-in stranger draws nothing either: one account could use up the day's series.
  const bt::Headers stranger = bt::userHeaders(tokens[0]);
  for (const Case& c : cases) {
    const bt::Reply r = draw(stranger, c.key, c.start);
    // The exact status and message are checked here, so that a refusal over a bad date cannot pass
    // for the refusal over membership.
    EXPECT_EQ(r.status, 403) << "signed in, " << c.name << ": " << r.body.toStdString();
    EXPECT_EQ(message(r), "not a member of this store") << c.name;
  }
  EXPECT_TRUE(
      bt::harness().query("SELECT 1 FROM app_public.daily_seq_counters WHERE store_id = $1::uuid", {store}).empty())
      << "no number was drawn for a stranger";

  // Members number their own series as they choose.
  const std::string own = "member-" + newId();
  // The key contains a fresh id, so nothing has been drawn from it. The first draw returns the
  // start, 5; the second passes 5 again and gets 6, so the start only counts while the series is
  // empty.
  EXPECT_EQ(draw(bt::userHeaders(t.tokenA), own, 5).json(), Json(5));
  EXPECT_EQ(draw(bt::userHeaders(t.tokenA), own, 5).json(), Json(6));
  // The same key was refused to the strangers above. Getting exactly the start of 42 also shows
  // that those tries left no counter behind.
  EXPECT_EQ(draw(bt::userHeaders(t.tokenA), utcDay(-30) + ":scanorder", 42).json(), Json(42))
      << "a member's day of their choosing";
}

TEST_F(GuestReach, ARefundNoticeOnlyForAChargeNoOrderWillTake) {
  const QString& gina = tokens[0];
  // Charged for an order that is still being placed: the page cannot have it refunded.
  const std::string early = newId();
  // Kept in a variable because the same order, with the same line ids, is sent twice: with the
  // charge, and again with the payment record when it is placed.
  const Json earlyOrder = order(early, std::nullopt, {line("ramen", "7.25")});
  const std::string earlyPay = newPaymentId();
  const bt::Reply earlyCharge = magensa(early, earlyPay, 7.25, gina, earlyOrder);
  ASSERT_EQ(earlyCharge.status, 200) << earlyCharge.body.toStdString();
  // Reports with the anonymous key and gets a bare true or false. False means that the charge
  // stays usable and nothing is written; true means that it is out of use and the store has been
  // told.
  auto report = [&](const std::string& payment, const std::string& uuid) {
    return bt::post("/rest/v1/rpc/report_guest_charge_unplaced",
                    Json{{"p_payment_id", payment}, {"p_order_uuid", uuid}}, bt::anonHeaders());
  };
  EXPECT_EQ(report(earlyPay, early).json(), Json(false)) << "reported before placing";
  EXPECT_EQ(noticesOf(earlyPay), 0u);
  EXPECT_EQ(messagesOf(earlyPay), 0u);
  // This matters for the submission below: a charge marked as unplaced would be refused there, and
  // the guest would have paid without getting an order.
  EXPECT_FALSE(unplaced(earlyPay)) << "still usable";
  // ... and the guest places the order with it as usual.
  Json paid = earlyOrder;
  paid["data"]["pay"].push_back(approvedRecord(earlyCharge, "7.25"));
  ASSERT_EQ(submit(paid, gina).status, 200);

  // An open check: the charge is not refunded while the guest may still pay with it.
  const std::string open = newId();
  // Submitted with an empty pay list, so the check is open at the backend and the charge that
  // follows can be made without sending the order along.
  ASSERT_EQ(submit(order(open, std::nullopt, {line("ramen", "7.25")}), gina).status, 200);
  const std::string openPay = newPaymentId();
  ASSERT_EQ(magensa(open, openPay, 7.25, gina).status, 200);
  // Ten minutes is more than the six that are enough further down for an order that was never
  // placed. The false that follows is therefore due to the open check and not to the charge being
  // too young.
  age(openPay, 10);
  EXPECT_EQ(report(openPay, open).json(), Json(false)) << "the check is open";
  EXPECT_EQ(noticesOf(openPay), 0u);

  // The station closes the check: one notice, and the charge is out of use.
  bt::harness().query("UPDATE app_public.order_tb SET status = 'CLOSED' WHERE id = $1", {QString::fromStdString(open)});
  EXPECT_EQ(report(openPay, open).json(), Json(true));
  // A repeated report answers true again, but the counts below stay at one. True says that the
  // charge is reported, not that this call wrote a notice, so a page may safely ask again after a
  // lost reply.
  EXPECT_EQ(report(openPay, open).json(), Json(true)) << "told once";
  EXPECT_EQ(noticesOf(openPay), 1u);
  EXPECT_EQ(messagesOf(openPay), 1u);
  EXPECT_TRUE(unplaced(openPay));

  // A voided check the same.
  const std::string voided = newId();
  ASSERT_EQ(submit(order(voided, std::nullopt, {line("cola", "2.00")}), gina).status, 200);
  const std::string voidPay = newPaymentId();
  // This charge is not aged. Once the check is void or closed no payment can be added to it, so
  // the report is accepted within seconds; only a charge whose order is missing has to wait.
  ASSERT_EQ(magensa(voided, voidPay, 2.00, gina).status, 200);
  bt::harness().query("UPDATE app_public.order_tb SET status = 'VOID' WHERE id = $1", {QString::fromStdString(voided)});
  EXPECT_EQ(report(voidPay, voided).json(), Json(true));
  EXPECT_EQ(noticesOf(voidPay), 1u);

  // An order that never reached the backend, its charge some minutes old: reported, the
  // charge out of use, and a later submission with it refused with nothing written.
  const std::string lost = newId();
  const Json lostOrder = order(lost, std::nullopt, {line("ramen", "7.25")});
  const std::string lostPay = newPaymentId();
  const bt::Reply lostCharge = magensa(lost, lostPay, 7.25, gina, lostOrder);
  ASSERT_EQ(lostCharge.status, 200) << lostCharge.body.toStdString();
  // The counterpart of the first case, where a charge only moments old with no order was not
  // accepted. Six minutes is past the wait that gives a slow page time to finish placing.
  age(lostPay, 6);
  EXPECT_EQ(report(lostPay, lost).json(), Json(true));
  EXPECT_EQ(noticesOf(lostPay), 1u);
  EXPECT_TRUE(unplaced(lostPay));
  // The reason tells the two ways to a notice apart: this text comes from a page's report, while
  // the sweep writes a different one.
  const Json reason = bt::harness().query("SELECT reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
                                          {QString::fromStdString(lostPay)});
  EXPECT_EQ(reason[0]["reason"], "the order was never placed");
  // The record is genuine, built from the backend's own reply, and the order is unchanged. The
  // earlier report is the only thing that stands in the way of this submission.
  Json late = lostOrder;
  late["data"]["pay"].push_back(approvedRecord(lostCharge, "7.25"));
  const bt::Reply refused = submit(late, gina);
  EXPECT_EQ(refused.status, 403) << "a reported charge pays nothing: " << refused.body.toStdString();
  // Said apart from a forged record, so the guest's page lets the order go with the refund.
  EXPECT_EQ(message(refused), "this payment was reported unplaced: the store will refund it");
  Json forged = lostOrder;
  forged["data"]["pay"].push_back(Json{{"id", newPaymentId()}, {"status", "APPROVED"}, {"amount", "7.25"}});
  EXPECT_EQ(message(submit(forged, gina)), "a payment record is not accepted from a guest") << "a charge the backend never made";
  // Asked after both refused submissions, so it covers the reported charge and the made-up one:
  // neither may leave an order that looks unpaid or half placed.
  EXPECT_TRUE(bt::harness().query("SELECT 1 FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(lost)})
                  .empty())
      << "nothing written";

  // Another order's id, or a charge the backend never made, reports nothing.
  EXPECT_EQ(report(lostPay, open).json(), Json(false));
  // The line above pairs a real charge with another order, and this one pairs a known order id
  // with a payment that does not exist. The two ids have to belong together, so knowing one of
  // them is not enough to put a charge out of use.
  EXPECT_EQ(report(newPaymentId(), lost).json(), Json(false));
}

TEST_F(GuestReach, TheSweepTurnsEveryChargeNoOrderTookIntoOneNotice) {
  const QString& gina = tokens[0];
  // Makes a charge for an order not yet placed and, if asked, places the order with it. The checks
  // inside are EXPECT and not ASSERT because the lambda returns a value, and ASSERT only works in
  // functions that return nothing.
  auto charged = [&](const std::string& uuid, bool place) {
    const Json o = order(uuid, std::nullopt, {line("cola", "2.00")});
    const std::string pay = newPaymentId();
    const bt::Reply charge = magensa(uuid, pay, 2.00, gina, o);
    EXPECT_EQ(charge.status, 200) << charge.body.toStdString();
    if (place) {
      Json paid = o;
      paid["data"]["pay"].push_back(approvedRecord(charge, "2.00"));
      EXPECT_EQ(submit(paid, gina).status, 200);
    }
    return pay;
  };
  const std::string stale = charged(newId(), false);     // the page died after the charge
  const std::string fresh = charged(newId(), false);     // a page still placing its order
  const std::string taken = charged(newId(), true);      // an order took it
  // 16 and 14 minutes lie on either side of the sweep's limit. The taken charge is aged past it as
  // well, so only its order can keep it from getting a notice.
  for (const std::string& p : {stale, taken}) age(p, 16);
  age(fresh, 14);
  auto sweep = [] {
    return bt::post("/rest/v1/rpc/sweep_unplaced_guest_charges", Json::object(), bt::serviceHeaders());
  };
  const bt::Reply swept = sweep();
  ASSERT_EQ(swept.status, 200) << swept.body.toStdString();
  // The second run finds the stale charge still without an order. The counts below are taken after
  // it, so they would show 2 if a sweep did not leave out what it had already handled.
  ASSERT_EQ(sweep().status, 200);
  struct Case {
    const char* name;
    std::string payment;
    size_t notices;
  };
  for (const Case& c : {Case{"left unused 16 minutes", stale, 1}, Case{"14 minutes old", fresh, 0},
                        Case{"taken by its order", taken, 0}}) {
    EXPECT_EQ(noticesOf(c.payment), c.notices) << c.name;
    EXPECT_EQ(messagesOf(c.payment), c.notices) << c.name;
    // One number serves three checks: a single notice goes with a single message and a charge put
    // out of use, and none goes with a charge still usable.
    EXPECT_EQ(unplaced(c.payment), c.notices == 1) << c.name;
  }
  const Json reason = bt::harness().query("SELECT reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
                                          {QString::fromStdString(stale)});
  EXPECT_EQ(reason[0]["reason"], "no order took the charge");
  // The backend sweeps by itself: when it starts, and every minute after.
  const std::string left = charged(newId(), false);
  // Made after the manual sweeps, so they cannot have handled it, and aged before the restart, so
  // that the sweep at startup already finds it old enough.
  age(left, 20);
  ASSERT_TRUE(bt::harness().restartGateway()) << bt::harness().lastError().toStdString();
  // Waits at most 100 times 50 ms, five seconds, and stops as soon as the notice is there. That is
  // far less than the minute between later sweeps, so the one being waited for is the one at
  // startup.
  for (int i = 0; i < 100 && noticesOf(left) == 0; ++i) QThread::msleep(50);
  EXPECT_EQ(noticesOf(left), 1u) << "the gateway's own sweep";
  EXPECT_EQ(messagesOf(left), 1u);

  // Nobody but the backend sweeps.
  for (const bt::Headers& h : {bt::anonHeaders(), bt::userHeaders(gina), bt::userHeaders(bt::tenants().tokenA)})
    EXPECT_GE(bt::post("/rest/v1/rpc/sweep_unplaced_guest_charges", Json::object(), h).status, 400);
}

TEST_F(GuestReach, ThePlacesLookupNamesAStoreThatTakesGuestOrders) {
  const bt::Tenants& t = bt::tenants();
  const Json quiet = bt::harness().query(
      "INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Quiet Store') RETURNING id::text", {t.orgB});
  // This store is inserted directly and gets no online_settings row, which is what makes it
  // publish nothing. It belongs to organisation B, so the holder of tokenB counts as its staff
  // while the holder of tokenA does not.
  const std::string unpublished = quiet[0]["id"];
  const Json session = bt::signInByEmail(QStringLiteral("places.stranger@reach.example"));
  ASSERT_TRUE(session.contains("access_token")) << session.dump();
  const QString stranger = QString::fromStdString(session["access_token"].get<std::string>());
  // An account that made an organisation of its own, with no store in it: no staff of any store.
  const Json founder = bt::signInByEmail(QStringLiteral("places.founder@reach.example"));
  ASSERT_TRUE(founder.contains("access_token")) << founder.dump();
  const QString ownOrg = QString::fromStdString(founder["access_token"].get<std::string>());
  // Owning an organisation must not be taken for working at a store: the case below expects this
  // account to get the same 403 as a stranger when it names none.
  const bt::Reply made =
      bt::post("/rest/v1/rpc/create_org", Json{{"p_name", "Founder's Own"}}, bt::userHeaders(ownOrg));
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  // An empty store id means that the member is missing from the body altogether, so the "naming no
  // store" cases test an absent field and not a blank one.
  auto lookup = [](const bt::Headers& h, const std::string& storeId) {
    Json body{{"action", "autocomplete"}, {"query", "12 Main"}};
    if (!storeId.empty()) body["store_id"] = storeId;
    return bt::post("/functions/v1/google-places-proxy", body, h);
  };
  struct Case {
    const char* name;
    bt::Headers headers;
    std::string store;
    int status;
  };
  // Two things open the lookup: the named store takes guest orders, or the caller is staff of it.
  // Staff must name the store as well. Without a store, the anonymous key gets 401 and a signed-in
  // caller 403, as signing in is not what the latter lacks.
  const std::vector<Case> cases = {
      {"a stranger naming no store", bt::userHeaders(stranger), "", 403},
      {"anonymous naming no store", bt::anonHeaders(), "", 401},
      {"a stranger naming a store that publishes nothing", bt::userHeaders(stranger), unpublished, 403},
      {"anonymous naming a store that publishes nothing", bt::anonHeaders(), unpublished, 403},
      {"a stranger naming a store that takes guest orders", bt::userHeaders(stranger), store.toStdString(), 200},
      {"staff naming no store", bt::userHeaders(t.tokenA), "", 403},
      {"an organisation's owner without a store naming none", bt::userHeaders(ownOrg), "", 403},
      {"staff naming their own store", bt::userHeaders(t.tokenB), unpublished, 200},
      {"staff of another store naming one that publishes nothing", bt::userHeaders(t.tokenA), unpublished, 403},
  };
  for (const Case& c : cases) {
    const bt::Reply r = lookup(c.headers, c.store);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
  }

  // Each caller's lookups are counted: a minute's allowance, then 429.
  const Json other = bt::signInByEmail(QStringLiteral("places.typist@reach.example"));
  const QString typist = QString::fromStdString(other["access_token"].get<std::string>());
  int answered = 0;
  bt::Reply last;
  // Forty is only an upper bound to keep the loop finite. Calls 1 to 30 are answered, the 31st is
  // not and ends the loop, which leaves its reply in last for the check on the status.
  for (int i = 0; i < 40; ++i) {
    last = lookup(bt::userHeaders(typist), store.toStdString());
    if (last.status != 200) break;
    ++answered;
  }
  EXPECT_EQ(answered, 30);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  EXPECT_EQ(lookup(bt::userHeaders(stranger), store.toStdString()).status, 200) << "another caller is not held back";
  // Anonymous guests are counted by their address: a hundred lookups from one take its
  // minute's allowance, and another address is still answered.
  auto anonymousFrom = [&](const char* address) {
    // Names store B, for which nothing above has made a lookup. The typist's thirty went to store
    // A and so cannot disturb the count towards store B's sixty.
    return bt::postFrom(address, "/functions/v1/google-places-proxy",
                        Json{{"action", "autocomplete"}, {"query", "12 Main"}, {"store_id", t.storeB.toStdString()}},
                        bt::anonHeaders());
  };
  // Goes on after a refusal, unlike the loop above, so last ends up as the reply to the final try
  // and the result counts only those that were answered.
  auto lookups = [&](const char* address, int tries) {
    int served = 0;
    for (int i = 0; i < tries; ++i) {
      last = anonymousFrom(address);
      if (last.status == 200) ++served;
    }
    return served;
  };
  // 100 tries give 30 answers and 70 refusals. The limits are for one minute, so this step and
  // those down to the end of the test have to run within the same minute for the sums to hold.
  EXPECT_EQ(lookups("127.0.0.2", 100), 30);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  // The 70 refused tries do not count towards the store's sixty; if they did, this new address
  // would already be turned away.
  EXPECT_EQ(lookups("127.0.0.3", 1), 1) << "another address is not held back: " << last.body.toStdString();
  // Past the store's sixty in the minute, only an address it has not answered in the
  // minute is refused, and told to sign in.
  EXPECT_EQ(lookups("127.0.0.4", 29), 29);
  // The store has now answered 30 + 1 + 29 = 60 lookups. The next address is new to it and is
  // refused on its very first try, although its own allowance is untouched.
  EXPECT_EQ(lookups("127.0.0.5", 1), 0);
  EXPECT_NE(last.body.indexOf("sign in"), -1) << last.body.toStdString();
  // This address has used one of its thirty and was answered within the minute, so it goes on
  // being served: guests in the middle of typing are not cut off when newcomers fill the store's
  // allowance.
  EXPECT_EQ(lookups("127.0.0.3", 1), 1) << "an address already answered: " << last.body.toStdString();
}

// An order's receipt as the backend lays it out (asked once per order with the service
// key): its link and the order's number. An order the backend lays out none for gets a
// link to a file nobody stored.
struct Laid {
  // An empty ticket marks an order for which the backend laid out no receipt; the link is then one
  // built here in a similar shape.
  std::string link, ticket;
};
Laid receiptOf(const QString& storeId, const std::string& uuid) {
  // The map lives as long as the process, so a receipt is laid out once and each later message for
  // the order carries the same link and number. Failures are kept too: if an order is looked up
  // before it has been placed, it keeps its useless link for good, so place it first.
  static std::map<std::string, Laid> laid;
  const std::string key = storeId.toStdString() + "/" + uuid;
  if (auto it = laid.find(key); it != laid.end()) return it->second;
  const bt::Reply r = bt::post("/functions/v1/guest-receipt",
                               Json{{"store_id", storeId.toStdString()}, {"order_id", uuid}}, bt::serviceHeaders());
  Laid out{"https://pages.example.test/receipt/" + storeId.toStdString() + "/1767000000000_" + uuid + ".pdf", ""};
  if (r.status == 200) out = Laid{r.json()["link"].get<std::string>(), r.json()["ticket"].get<std::string>()};
  return laid[key] = out;
}
std::string receiptLink(const QString& storeId, const std::string& uuid) { return receiptOf(storeId, uuid).link; }
// The text message of that receipt, in a store's name.
std::string receiptSms(const QString& storeId, const std::string& uuid, const std::string& storeName) {
  // With ticket 601 this reads "Your #601 receipt from Noodle Bar: " and the link; without a
  // ticket the number and its space drop out. The store's name goes in just as the caller gives
  // it, which is how the cases try names that are not the store's.
  const Laid r = receiptOf(storeId, uuid);
  return "Your" + (r.ticket.empty() ? "" : " #" + r.ticket) + " receipt from " + storeName + ": " + r.link;
}

// Compares the recipient as text, so two ways of writing one phone number are counted apart here,
// even though the backend's daily limit treats them as one.
size_t outboxTo(const std::string& recipient) {
  return bt::harness()
      .query("SELECT 1 FROM dev.outbox WHERE recipient = $1", {QString::fromStdString(recipient)})
      .size();
}

TEST_F(GuestReach, AGuestSendsOnlyReceiptsOfTheirOwnOrdersInTheStoresName) {
  const QString& gina = tokens[0];
  const QString& hugo = tokens[1];
  // Places a paid-later order and returns its id with the order_secret from the reply, the proof
  // that lets someone without a sign-in act for that order. The secret is an empty string if the
  // reply has none.
  auto placed = [&](const QString& who, const QString& at = store) {
    const std::string uuid = newId();
    const bt::Reply r = submit(order(uuid, std::nullopt, {line("ramen", "7.25")}, at), who);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return std::pair{uuid, r.json().value("order_secret", "")};
  };
  // The orders have separate jobs: mine uses up the limit per order, other and third the limit per
  // number, and hugos belongs to someone else. Sharing one between these jobs would let one limit
  // hide another.
  const auto [mine, mineSecret] = placed(gina);
  const auto [hugos, hugoSecret] = placed(hugo);
  const auto [other, otherSecret] = placed(gina);
  const auto [third, thirdSecret] = placed(gina);
  const auto [atB, atBSecret] = placed(gina, bt::tenants().storeB);
  // A new order without lines: refused by the merge, or at least never a receipt's order.
  const std::string empty = newId();
  // The reply is ignored on purpose, as both outcomes are allowed. What counts is the case below,
  // where a receipt for this id is refused.
  submit(order(empty, std::nullopt, {}), gina);

  struct Case {
    const char* name;
    bt::Headers headers;
    std::string uuid;
    QString storeId;
    std::string storeName;
    std::string to;
    Json extra;  // members added to the body
    int status;
  };
  const bt::Headers asGina = bt::userHeaders(gina), anon = bt::anonHeaders();
  const QString b = bt::tenants().storeB;
  // The rows run in sequence and build on each other. Those answered 200 for mine add up to three
  // before the fourth gets 429; the 403 rows in between do not count. The three messages for other
  // use up its own limit, so the fourth and fifth to the same number go out for third, and the
  // fifth can only fail on the number's limit of four. Moving or adding a row changes these sums.
  const std::vector<Case> cases = {
      {"the store's own name", asGina, mine, store, "Noodle Bar", "+15550101001", Json::object(), 200},
      {"the store row's name, not the one it publishes", asGina, mine, store, "Store A", "+15550101001",
       Json::object(), 403},
      {"a foreign name", asGina, mine, store, "Your bank account is locked", "+15550101001", Json::object(), 403},
      {"a name carrying a phone number", asGina, mine, store, "Noodle Bar. Call 555-0100 now", "+15550101001",
       Json::object(), 403},
      {"an order of another caller", asGina, hugos, store, "Noodle Bar", "+15550101002", Json::object(), 403},
      {"anonymous without the order's secret", anon, hugos, store, "Noodle Bar", "+15550101002", Json::object(), 403},
      {"anonymous with a wrong secret", anon, hugos, store, "Noodle Bar", "+15550101002",
       Json{{"order_secret", mineSecret}}, 403},
      {"anonymous with the order's secret", anon, hugos, store, "Noodle Bar", "+15550101002",
       Json{{"order_secret", hugoSecret}}, 200},
      {"an order without lines", asGina, empty, store, "Noodle Bar", "+15550101003", Json::object(), 403},
      {"a store without a published name: its own", asGina, atB, b, "Store B", "+15550101004", Json::object(), 200},
      {"a store without a published name: another", asGina, atB, b, "Noodle Bar", "+15550101004", Json::object(),
       403},
      {"the second for one order", asGina, mine, store, "Noodle Bar", "+15550101005", Json::object(), 200},
      {"the third for one order", asGina, mine, store, "Noodle Bar", "+15550101005", Json::object(), 200},
      {"a fourth message for one order", asGina, mine, store, "Noodle Bar", "+15550101006", Json::object(), 429},
      // One number, four messages a day at most, however it is written.
      {"to one number, the first", asGina, other, store, "Noodle Bar", "+15550101007", Json::object(), 200},
      {"to one number, the second", asGina, other, store, "Noodle Bar", "+15550101007", Json::object(), 200},
      {"to one number, the third", asGina, other, store, "Noodle Bar", "+15550101007", Json::object(), 200},
      {"to one number, the fourth", asGina, third, store, "Noodle Bar", "+1 555 010 1007", Json::object(), 200},
      {"a fifth to one number in a day", asGina, third, store, "Noodle Bar", "1-555-010-1007", Json::object(), 429},
  };
  for (const Case& c : cases) {
    // Taken before each request because several cases share a number. A refused request must leave
    // the count as it was, so a message that was sent and then answered with an error is noticed
    // too.
    const size_t before = outboxTo(c.to);
    Json body{{"type", "receipt"},
              {"store_id", c.storeId.toStdString()},
              {"to", Json::array({c.to})},
              {"body", receiptSms(c.storeId, c.uuid, c.storeName)},
              {"order_id", c.uuid}};
    body.update(c.extra);
    const bt::Reply r = bt::post("/functions/v1/send-sms", body, c.headers);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
    if (c.status == 429) EXPECT_EQ(message(r), "too many messages") << c.name;
    EXPECT_EQ(outboxTo(c.to), before + (c.status == 200 ? 1 : 0)) << c.name;
  }

  // The e-mail form the same way: the subject and the page carry the store's own name.
  auto email = [&](const std::string& name, const std::string& to) {
    // The order third has had one message sent so far, so its limit of three leaves room for an
    // e-mail. The refusal of the first try is then due to the name alone.
    const std::string link = receiptLink(store, third);
    const std::string ticket = receiptOf(store, third).ticket;
    const std::string html =
        "<div style=\"font-family: sans-serif; max-width: 480px; margin: 0 auto; padding: 24px;\">\n"
        "  <h2 style=\"color: #333;\">Thank you for visiting " + name + "!</h2>\n"
        "  <p style=\"color: #888;\">Order #" + ticket + "</p>\n"
        "  <p style=\"font-size: 16px; color: #555;\">Your receipt is ready to download:</p>\n"
        "  <p><a href=\"" + link + "\" style=\"color: #1a73e8;\">View Receipt</a></p>\n"
        "  <p style=\"margin-top: 24px; color: #aaa; font-size: 12px;\">This link expires in 24 hours.</p>\n"
        "</div>\n";
    return bt::post("/functions/v1/send-email",
                    Json{{"type", "receipt"}, {"store_id", store.toStdString()}, {"to", to},
                         {"subject", "Your receipt from " + name + " (#" + ticket + ")"}, {"html", html},
                         {"order_id", third}},
                    asGina);
  };
  EXPECT_EQ(email("Your bank", "reach.mail@victims.example").status, 403);
  EXPECT_EQ(email("Noodle Bar", "reach.mail@victims.example").status, 200);
  EXPECT_EQ(outboxTo("reach.mail@victims.example"), 1u);

  // A table's order: the holder of the table's token.
  const std::string atTable = newId();
  ASSERT_EQ(submit(order(atTable, "T1", {line("cola", "2.00")}), gina, tableToken).status, 200);
  // The wrong token goes first and the right one second, both with the anonymous key and without
  // the order's secret. Only the token differs, and the single message counted after the loop must
  // be the second one's.
  for (const auto& [token, status] : {std::pair{std::string(32, '0'), 403}, std::pair{tableToken, 200}}) {
    const bt::Reply r = bt::post(
        "/functions/v1/send-sms",
        Json{{"type", "receipt"}, {"store_id", store.toStdString()}, {"to", Json::array({"+15550101008"})},
             {"body", receiptSms(store, atTable, "Noodle Bar")}, {"order_id", atTable},
             {"table_token", token}},
        anon);
    EXPECT_EQ(r.status, status) << r.body.toStdString();
  }
  EXPECT_EQ(outboxTo("+15550101008"), 1u);
}

// Receipts sent without a sign-in, each naming a fresh order (here Hugo's orders, sent by
// a stranger holding their secrets, all from one address): at most twenty of them a day
// from that address, while a signed-in guest's receipt still goes; and once such senders
// have taken their share of the store's day, the rest of it is kept for signed-in guests.
TEST_F(GuestReach, ReceiptsWithoutASignInTakeOnlyTheirShare) {
  const QString& gina = tokens[0];
  const QString& hugo = tokens[1];
  // Earlier tests sent receipts for this store on the same day. Without this the twenty per
  // address would be partly spent and the count below would come out too low.
  bt::harness().query("DELETE FROM app_public.guest_receipt_sends WHERE store_id = $1::uuid", {store});
  auto placed = [&](const QString& who) {
    const std::string uuid = newId();
    const bt::Reply r = submit(order(uuid, std::nullopt, {line("ramen", "7.25")}), who);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return std::pair{uuid, r.json().value("order_secret", "")};
  };
  // The index n gives each message a number of its own, ending in 1000 for n = 0 and 1100 for n =
  // 100, so the limit of four a day to one number never plays a part.
  auto receipt = [&](const std::string& uuid, const std::string& secret, const bt::Headers& h, int n) {
    Json body{{"type", "receipt"},
              {"store_id", store.toStdString()},
              {"to", Json::array({"+1555020" + std::to_string(1000 + n)})},
              {"body", receiptSms(store, uuid, "Noodle Bar")},
              {"order_id", uuid}};
    if (!secret.empty()) body["order_secret"] = secret;
    return bt::post("/functions/v1/send-sms", body, h);
  };
  int sent = 0;
  bt::Reply last;
  // Every try uses a new order, so the limit of three per order stays out of it as well. Tries 1
  // to 20 go out and the other ten are refused; last holds the thirtieth.
  for (int i = 0; i < 30; ++i) {
    const auto [uuid, secret] = placed(hugo);
    last = receipt(uuid, secret, bt::anonHeaders(), i);
    if (last.status == 200) ++sent;
  }
  EXPECT_EQ(sent, 20);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  // A guest whose account has an order at the store from before the day.
  const auto [ginas, ginaSecret] = placed(gina);
  bt::harness().query("UPDATE app_public.online_order_tb SET created_at = now() - interval '2 days' WHERE uuid = $1",
                      {QString::fromStdString(ginas)});
  // By now the address has used its twenty. An account with nothing but new orders gets no
  // exception from that, as the next test shows, which is why this order was dated back first.
  EXPECT_EQ(receipt(ginas, {}, bt::userHeaders(gina), 100).status, 200) << "a signed-in guest's receipt";

  // The store's day as such senders from many other addresses would have spent it.
  bt::harness().query("DELETE FROM app_public.guest_receipt_sends WHERE store_id = $1::uuid AND NOT kept", {store});
  // The 150 rows each have an order, recipient and sender of their own and are spread over 50
  // addresses by n % 50, so n = 7, 57 and 107 share one. Three per address is far below twenty:
  // the store's share is the only limit these rows reach.
  bt::harness().query(
      "INSERT INTO app_public.guest_receipt_sends (store_id, order_uuid, channel, recipient, sender, address) "
      "SELECT $1::uuid, 'zq-share-' || n, 'sms', '1555030' || n, 'order:zq-share-' || n, '198.51.100.' || (n % 50) "
      "FROM generate_series(1, 150) AS n",
      {store});
  const auto [fresh, freshSecret] = placed(hugo);
  // The order and the number are new, and the rows not marked as kept were deleted above, so this
  // refusal comes from the store's day and not from one of the smaller limits.
  const bt::Reply past = receipt(fresh, freshSecret, bt::anonHeaders(), 101);
  EXPECT_EQ(past.status, 429) << "the share of receipts without a sign-in is spent: " << past.body.toStdString();
  // The order is new but the account is not: the order dated back above still counts for it, so
  // its receipt may draw on the part kept for signed-in guests.
  const auto [again, againSecret] = placed(gina);
  EXPECT_EQ(receipt(again, {}, bt::userHeaders(gina), 102).status, 200) << "the kept share";
}

// Accounts made for the purpose, ten from one address, each sending the receipts of its
// own fresh order: together they take that address's twenty of the day, while a guest
// from another address, and a paid order from the same one, are still served.
TEST_F(GuestReach, FreshAccountsFromOneAddressShareItsReceipts) {
  bt::harness().query("DELETE FROM app_public.guest_receipt_sends WHERE store_id = $1::uuid", {store});
  // Captured by reference and raised with each message, so no two messages in this test go to the
  // same number.
  int n = 0;
  auto account = [](int i) {
    const Json session = bt::signInByEmail(QStringLiteral("fresh%1@accounts.example").arg(i));
    EXPECT_TRUE(session.contains("access_token")) << session.dump();
    return QString::fromStdString(session.value("access_token", ""));
  };
  auto placed = [&](const QString& who) {
    const std::string uuid = newId();
    const bt::Reply r = submit(order(uuid, std::nullopt, {line("ramen", "7.25")}), who);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return uuid;
  };
  auto receipt = [&](const char* from, const std::string& uuid, const QString& who) {
    return bt::postFrom(from, "/functions/v1/send-sms",
                        Json{{"type", "receipt"},
                             {"store_id", store.toStdString()},
                             {"to", Json::array({"+1555040" + std::to_string(1000 + n++)})},
                             {"body", receiptSms(store, uuid, "Noodle Bar")},
                             {"order_id", uuid}},
                        bt::userHeaders(who));
  };
  int sent = 0;
  std::vector<std::pair<QString, std::string>> made;
  // Ten accounts with three receipts each make 30 tries. Three is just what one order may send, so
  // no try fails on that limit, and the ten refusals come from the address alone.
  for (int i = 0; i < 10; ++i) {
    const QString who = account(i);
    const std::string uuid = placed(who);
    made.emplace_back(who, uuid);
    for (int k = 0; k < 3; ++k) {
      const bt::Reply r = receipt("127.0.0.6", uuid, who);
      // Other statuses fail at once. A 403, for instance, would otherwise be counted quietly as a
      // refusal and make the total of twenty mean something else.
      EXPECT_TRUE(r.status == 200 || r.status == 429) << r.body.toStdString();
      if (r.status == 200) ++sent;
    }
  }
  EXPECT_EQ(sent, 20) << "the address's receipts of the day";
  // These are references into the vector, valid only as long as nothing more is added to it.
  const auto& [tenth, tenthOrder] = made.back();
  // A new order has its full three receipts left, so this refusal shows that neither a new order
  // nor a new account resets the address's count.
  EXPECT_EQ(receipt("127.0.0.6", placed(tenth), tenth).status, 429) << "a fresh order from that address";

  const QString elsewhere = account(10);
  const bt::Reply other = receipt("127.0.0.7", placed(elsewhere), elsewhere);
  EXPECT_EQ(other.status, 200) << "another address: " << other.body.toStdString();

  const std::string paid = placed(tenth);
  // Writes the charge straight into the table, for the price of the order's one ramen, in place of
  // a checkout. The order's id in order_uuid is what ties it to the order and makes that order
  // count as paid.
  const Json charged = bt::harness().query(
      "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, order_uuid) "
      "VALUES ($1::uuid, $2, 7.25, $3)",
      {store, QString::fromStdString(newPaymentId()), QString::fromStdString(paid)});
  // A failed query comes back as an object with an "error" member. Stopping here keeps a failed
  // insert from showing up below as a puzzling 429.
  ASSERT_FALSE(charged.is_object() && charged.contains("error")) << charged.dump();
  const bt::Reply kept = receipt("127.0.0.6", paid, tenth);
  EXPECT_EQ(kept.status, 200) << "a paid order from that address: " << kept.body.toStdString();
}

// Signs a guest in through the real one-time-code flow for a phone number.
QString signInByPhone(const std::string& phone) {
  const bt::Reply otp = bt::post("/auth/v1/otp", Json{{"phone", phone}, {"create_user", true}}, bt::anonHeaders());
  EXPECT_EQ(otp.status, 200) << otp.body.toStdString();
  // The code is read back from the harness, so it exists only after the request above, and the
  // phone number has to be written the same way in all three steps.
  const QString code = bt::harness().latestCode(QString::fromStdString(phone));
  const bt::Reply v = bt::post("/auth/v1/verify",
                               Json{{"type", "sms"}, {"phone", phone}, {"token", code.toStdString()}},
                               bt::anonHeaders());
  EXPECT_EQ(v.status, 200) << v.body.toStdString();
  // Returns an empty string when the sign-in fails. The checks above do not stop the function, so
  // the caller has to test the result before using it.
  return QString::fromStdString(v.json().value("access_token", ""));
}

TEST_F(GuestReach, AnOrdersNoticeGoesOnlyToTheContactItsGuestProved) {
  const bt::Tenants& t = bt::tenants();
  const QString& gina = tokens[0];
  const std::string uuid = newId();
  ASSERT_EQ(submit(order(uuid, std::nullopt, {line("ramen", "7.25")}), gina).status, 200);
  const std::string byPhoneNumber = "+15550107777";
  const QString byPhone = signInByPhone(byPhoneNumber);
  ASSERT_FALSE(byPhone.isEmpty());
  const std::string phoneOrder = newId();
  ASSERT_EQ(submit(order(phoneOrder, std::nullopt, {line("cola", "2.00")}), byPhone).status, 200);

  // Sent by the store's staff, who are allowed to send notices, so a refusal is about the
  // recipient. With nullopt the "to" member is missing and the backend has to find the recipient
  // from the order.
  auto notice = [&](const std::string& orderId, std::optional<std::string> to) {
    Json body{{"type", "order_state"}, {"store_id", store.toStdString()}, {"order_id", orderId},
              {"order_status", "CONFIRMED"},
              {"order_data", {{"customer_name", "Gina"}, {"daily_seq", 601}, {"kind", "pickup"},
                              {"store_name", "Noodle Bar"}}}};
    if (to) body["to"] = *to;
    return bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA));
  };
  const std::string victim = "someone.else@victims.example";
  struct Case {
    const char* name;
    std::string order;
    std::optional<std::string> to;
    int status;
    std::string reaches;  // the recipient that gets one more message; "" for none
  };
  // For an order placed online, the contact proven at sign-in decides: gina's is an e-mail
  // address, the other guest's a phone number, so that one gets a text though the call is to
  // send-email. The last row uses an id under which no guest has ordered, and there the recipient
  // named by the station is used.
  const std::vector<Case> cases = {
      {"to the address the device wrote", uuid, victim, 403, ""},
      {"to the address the guest proved", uuid, "gina@reach.example", 200, "gina@reach.example"},
      {"without a recipient: the proven address", uuid, std::nullopt, 200, "gina@reach.example"},
      {"without a recipient, a guest proven by phone: a text", phoneOrder, std::nullopt, 200, byPhoneNumber},
      {"a station's own order, to the address it holds", newId(), victim, 200, victim},
  };
  for (const Case& c : cases) {
    // The two contacts that order() writes into each customer block are watched in every case, so
    // a message that goes to the right person and also to a wrong one is caught.
    const size_t victimBefore = outboxTo(victim), deviceBefore = outboxTo("+15550109999");
    const size_t before = c.reaches.empty() ? 0 : outboxTo(c.reaches);
    const bt::Reply r = notice(c.order, c.to);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
    if (!c.reaches.empty()) EXPECT_EQ(outboxTo(c.reaches), before + 1) << c.name;
    // Left out in the last case, where this address is the rightful recipient and does get one
    // more message.
    if (c.reaches != victim) EXPECT_EQ(outboxTo(victim), victimBefore) << c.name;
    EXPECT_EQ(outboxTo("+15550109999"), deviceBefore) << c.name << ": the phone the device wrote";
  }
  const Json text = bt::harness().query("SELECT body FROM dev.outbox WHERE recipient = $1 ORDER BY id DESC LIMIT 1",
                                        {QString::fromStdString(byPhoneNumber)});
  ASSERT_EQ(text.size(), 1u);
  // The name, number and store come from the notice's order_data, and the status CONFIRMED is
  // worded as "has been received".
  EXPECT_EQ(text[0]["body"], "Hi Gina, Order #601 — your order has been received! — Noodle Bar");
  // A guest cannot send the store's notices at all.
  Json guestNotice{{"type", "order_state"}, {"store_id", store.toStdString()}, {"order_id", uuid},
                   {"order_status", "CONFIRMED"}, {"order_data", Json::object()}};
  EXPECT_GE(bt::post("/functions/v1/send-email", guestNotice, bt::userHeaders(gina)).status, 400);
}

// A guest files no receipt of its own, not even of its own order: the receipt a guest's
// message links is the one the backend lays out.
TEST_F(GuestReach, AGuestFilesNoReceiptOfItsOwn) {
  const QString& gina = tokens[0];
  const QString& hugo = tokens[1];
  auto placed = [&](const QString& who) {
    const std::string uuid = newId();
    const bt::Reply r = submit(order(uuid, std::nullopt, {line("ramen", "7.25")}), who);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return std::pair{uuid, r.json().value("order_secret", "")};
  };
  const auto [mine, mineSecret] = placed(gina);
  const auto [hugos, hugoSecret] = placed(hugo);
  const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n";
  // Raised before each use, so every path is new, even for two uploads of one order. A row found
  // in storage can then only come from the upload just made.
  qint64 ms = 1767000000000;
  auto pathOf = [&](const std::string& uuid) {
    // With an order the name is the store, a slash, the counter, the order's id and "_601.pdf";
    // without one the id and its underscore are dropped, which is the "name without an order"
    // case.
    return store.toStdString() + "/" + std::to_string(++ms) + (uuid.empty() ? "" : "_" + uuid) + "_601.pdf";
  };
  auto stored = [](const std::string& path) {
    return bt::harness()
               .query("SELECT 1 FROM storage.objects WHERE bucket_id = 'receipts' AND name = $1",
                      {QString::fromStdString(path)})
               .size() == 1;
  };
  struct Case {
    const char* name;
    bt::Headers headers;
    std::string uuid;
    QByteArray type;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> extra;  // headers added
  };
  const bt::Headers asGina = bt::userHeaders(gina), anon = bt::anonHeaders();
  // The last row carries the order's secret, which is enough to have a receipt sent but not to
  // file one. The HTML row checks that a name ending in .pdf does not get other content in.
  const std::vector<Case> cases = {
      {"a PDF of the caller's order", asGina, mine, "application/pdf", pdf, {}},
      {"HTML under a PDF's name", asGina, mine, "text/html", "<html><body>Your account is locked</body></html>", {}},
      {"another caller's order", asGina, hugos, "application/pdf", pdf, {}},
      {"a name without an order", asGina, "", "application/pdf", pdf, {}},
      {"anonymous without the order's secret", anon, hugos, "application/pdf", pdf, {}},
      {"anonymous with the order's secret", anon, hugos, "application/pdf", pdf,
       {{"x-order-secret", QByteArray::fromStdString(hugoSecret)}}},
  };
  for (const Case& c : cases) {
    const std::string path = pathOf(c.uuid);
    // Builds the headers for each case as a new set, with the content type first and then the
    // extras, so nothing from one case carries over to the next.
    bt::Headers h = bt::with(c.headers, "Content-Type", c.type);
    for (const auto& [k, v] : c.extra) h = bt::with(h, k, v);
    const bt::Reply r = bt::send("POST", QString::fromStdString("/storage/v1/object/receipts/" + path), c.body, h);
    EXPECT_GE(r.status, 400) << c.name << ": " << r.body.toStdString();
    // A refusal by status alone is not enough: the object must not have been stored before the
    // error was returned.
    EXPECT_FALSE(stored(path)) << c.name;
  }
  // Staff of the store file what they like under their store.
  const std::string staffPath = pathOf(mine);
  // The same order, the same kind of name and the same bytes as the first refused case, now with
  // the sign-in of store A's staff. The difference lies in who files it, and this also shows that
  // the refusals above were not caused by a malformed path or file.
  const bt::Reply staff = bt::send("POST", QString::fromStdString("/storage/v1/object/receipts/" + staffPath), pdf,
                                   bt::with(bt::userHeaders(bt::tenants().tokenA), "Content-Type", "application/pdf"));
  EXPECT_EQ(staff.status, 200) << staff.body.toStdString();
}

}  // namespace
