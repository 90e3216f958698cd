// Guest orders the backend builds, through the real gateway as a guest's own client
// calls it: what a request may change, the records of its payments, the quote, pay-first
// stores, the bounds of a submission and who owns an order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>
#include <functional>
#include <set>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_temp.h"
#include "backend/gateway/pg.h"
#include "backend/gateway/seed.h"
#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Gives the hyphenated form without braces, used for order ids and line ids. Each call draws a
// fresh random id, which is what keeps a test apart from the orders earlier tests left in the
// shared store.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
// The 128-bit form is 32 hex digits without hyphens. Two of them joined make the 64 characters
// that APlacingRoundWhoseReplyWasLostIsSentAgainWithItsOwnSecret sends as a page's secret.
std::string newPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// The demo's tax, a fixed and a published online fee, delivery tiers by distance.
Json demoFees() {
  // The rate behind most of the literal amounts below: a ramen with egg is 8.25, its tax 0.680625
  // rounds to 0.68, so 8.93; two large teas are 7.00 and 0.58, so 7.58; both together are 15.25
  // and 1.26, so 16.51. A change of this rate or of a menu price moves all of those expectations
  // at once.
  return Json{{"tax", "0.0825"},          {"liquor_tax", "0.10"},       {"state_tax", "0.00"},
              {"tax_style_1", false},     {"tax_style_2", false},       {"tax_included", false},
              {"dinein_tax_only", false}, {"cash_tax_included", false}, {"tax_after_disc", false},
              {"price_roundup", false},   {"enable_cd", false},         {"cd", "0.04"},
              {"dinein_grat", 0.0}};
}

Json demoSettings() {
  return Json{
      {"store_name", "Noodle Bar"},
      {"store_addr1", "100 Main St"},
      {"store_city", "Springfield"},
      {"store_state", "IL"},
      {"store_zip", "62701"},
      {"store_radius", "5"},
      {"delivery_fees", {3.5, 5.0}},
      {"by_distance", {2.0}},
      {"online_delivery_fee", "3.50"},
      {"online_fee", "0.25"},
      {"online_fees", Json::array({Json{{"name", "Service"}, {"value", "0.50"}, {"type", "$"}, {"active", true}}})},
      {"cash_pay", true},
      {"credit_pay", true},
      {"pay_before_order", false}};
}

// Two groups (the pages show the first), ramen with toppings, tea in two sizes, a
// prompt-price gift card at 0.00.
Json demoMenu() {
  // The toppings group asks for one to two picks, which is why ramen() always carries an egg. The
  // staff meal sits in the second group and the gift card costs 0.00 so that
  // ThePagesOfferOnlyWhatTheStoreOffers has items to see refused. An id named in a "subs" list has
  // to match a key of the same block.
  return Json{
      {"data",
       {{"menu",
         {{"POS", {{"subs", {"g1", "g2"}}}},
          {"g1", {{"subs", {"c1"}}}},
          {"g2", {{"subs", {"c2"}}}},
          {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "tea", "gift", "platter"}}}},
          {"platter", {{"name", "Platter"}, {"prices", {{"unit_price", {{"price", "43.90"}}}}}}},
          {"c2", {{"name", "Back office"}, {"subs", {"staff"}}}},
          {"staff", {{"name", "Staff meal"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
          {"gift", {{"name", "Gift Card"}, {"prompt_price", true}, {"prices", {{"unit_price", {{"price", "0.00"}}}}}}},
          {"ramen",
           {{"name", "Ramen"},
            {"prices", {{"unit_price", {{"price", "7.25"}}}}},
            {"modifier", {{"popup", {{"enable", true}, {"data", {"top"}}}}}}}},
          {"tea",
           {{"name", "Tea"},
            {"prices",
             {{"unit_price",
               {{"price", "2.00"},
                {"sub_prices",
                 {{{"id", "s"}, {"size", "Small"}, {"price", "2.00"}},
                  {{"id", "l"}, {"size", "Large"}, {"price", "3.50"}}}}}}}}}}}},
        {"modifier",
         {{"top", {{"name", "Toppings"}, {"min", 1}, {"max", 2}, {"subs", {"egg", "pork"}}}},
          {"egg", {{"name", "Egg"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
          {"pork", {{"name", "Pork"}, {"prices", {{"unit_price", {{"price", "2.50"}}}}}}}}}}}};
}

// Shares one store, one table token and three signed-in guests among all tests of the suite. SetUp
// puts the store's documents, limits and card gateway back before each test but removes no orders,
// so a test must look at rows by the fresh ids it made and not count whole tables.
class GuestOrders : public ::testing::Test {
 protected:
  // Runs once for the suite. The table link is made with the store's own sign-in, while the three
  // guests sign in by e-mail and get ordinary guest tokens. What is stored here is only read
  // afterwards, so tests can run in any order.
  static void SetUpTestSuite() {
    const bt::Tenants& t = bt::tenants();
    store = t.storeA;
    foreignStore = t.storeB.toStdString();
    const bt::Reply token =
        bt::post("/rest/v1/rpc/table_link_token", Json{{"p_store_id", store.toStdString()}, {"p_table_id", "T1"}},
                 bt::userHeaders(t.tokenA));
    ASSERT_EQ(token.status, 200) << token.body.toStdString();
    tableToken = token.json().get<std::string>();
    // The order of the names fixes the index that submit(), quote() and openCheckout() take as
    // `who`: 0 is Gina, the default, 1 is Hugo and 2 is Ivy. Inserting a name anywhere but at the
    // end would silently change which guest a test acts as.
    for (const char* who : {"gina", "hugo", "ivy"}) {
      const Json session = bt::signInByEmail(QStringLiteral("%1@orders.example").arg(who));
      ASSERT_TRUE(session.contains("access_token")) << session.dump();
      tokens.push_back(QString::fromStdString(session["access_token"].get<std::string>()));
    }
  }
  // Whatever a test changed with setSetting(), limits() or cardGateway() is overwritten here
  // before the next one, so tests need no cleanup of their own. The high limit keeps the rate
  // windows out of the way of tests that send many rounds; those that want a window lower it
  // themselves.
  void SetUp() override {
    publish(demoSettings(), demoFees());
    limits(100000);
    cardGateway(false);
  }

  // The store's card gateway as its organisation sets it up: Magensa with an active record.
  static void cardGateway(bool configured) {
    // The row is deleted first in both cases. Switching on twice therefore never meets an existing
    // row, and switching off is simply the deletion with no insert after it.
    bt::harness().query(
        "DELETE FROM app_public.org_store_settings WHERE store_id = $1::uuid AND id = 'magensa_credentials'", {store});
    if (configured)
      bt::harness().query(
          "INSERT INTO app_public.org_store_settings (store_id, id, label, value) "
          "VALUES ($1::uuid, 'magensa_credentials', 'Magensa', '{\"active_id\": \"m1\", \"records\": [{\"id\": "
          "\"m1\"}]}')",
          {store});
  }

  // The store's documents, and its template published from them as the admin page does.
  static void publish(const Json& settings, const Json& fees, const Json& workflow = Json{{"day_start", "04:00"}}) {
    // The upsert lets publish() be called any number of times for one store, as SetUp and several
    // tests do. Each document is wrapped as data.id and data.data inside a payload that names the
    // store again; the loop handles fees and workflow alike because both use that shape.
    for (const auto& [id, doc] : {std::pair<const char*, Json>{"fees", fees}, {"workflow", workflow}})
      bt::harness().query(
          "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, $3::jsonb) "
          "ON CONFLICT (store_id, id) DO UPDATE SET payload = EXCLUDED.payload",
          {store, QString::fromLatin1(id),
           QString::fromStdString(
               Json{{"store_id", store.toStdString()}, {"data", {{"id", id}, {"data", doc}}}}.dump())});
    // The template is computed from the same fees and workflow that were just stored. If only one
    // of the two were changed, the stored documents and the published template would disagree
    // about tax, and a quote could no longer be compared with an honest price.
    kestrio::OrderTemplateInput in;
    in.storeId = store.toStdString();
    in.fees = fees;
    in.workflow = workflow;
    const Json tmpl = kestrio::orderTemplate(in);
    // This is an UPDATE, not an upsert: the store's online_settings row has to exist already,
    // otherwise nothing is published and no error is raised. Settings, menu and template are
    // replaced whole, which is how keys added by an earlier setSetting() disappear.
    bt::harness().query(
        "UPDATE app_public.online_settings SET settings = $2::jsonb, "
        "menu = $3::jsonb, order_template = $4::jsonb WHERE store_id = $1",
        {store, QString::fromStdString(settings.dump()), QString::fromStdString(demoMenu().dump()),
         QString::fromStdString(tmpl.dump())});
  }
  // Changes one top-level key in place with the jsonb || operator, so an object value replaces the
  // old object whole and is not merged into it. The value goes in as dumped JSON, which keeps
  // false a boolean and "x" a string. The order template is not rebuilt here; a change of fees has
  // to go through publish().
  static void setSetting(const char* key, const Json& value) {
    bt::harness().query(
        "UPDATE app_public.online_settings SET settings = settings || jsonb_build_object($2::text, $3::jsonb) "
        "WHERE store_id = $1",
        {store, QString::fromLatin1(key), QString::fromStdString(value.dump())});
  }
  // Sets every window to the same number and forgets the quotes counted so far. Submitted rounds
  // are not forgotten: tests that need their count to start at zero delete guest_submit_rounds
  // themselves.
  static void limits(int rounds) {
    bt::harness().query("UPDATE app_public.guest_submit_limits SET max_rounds = $1::int", {QString::number(rounds)});
    bt::harness().query("DELETE FROM app_public.guest_quote_rounds");
  }
  // Changes one named window and leaves the counted rounds alone. Tests call limits(100000) first
  // to open all windows and then this to narrow one, so that a 429 can only come from the window
  // under test.
  static void limit(const char* name, int rounds) {
    bt::harness().query("UPDATE app_public.guest_submit_limits SET max_rounds = $2::int WHERE name = $1",
                        {QString::fromLatin1(name), QString::number(rounds)});
  }

  // One ramen at 7.25 with an egg at 1.00, so 8.25 before tax. The egg satisfies the minimum of
  // one topping. "no onions" is the line's own note, which is stored among the line's subs and is
  // not a line of its own. Every call has a new line id, so two calls are two lines.
  static Json ramen() {
    return Json{{"id", newId()},        {"item_id", "ramen"},
                {"cat_id", "c1"},       {"count", "1"},
                {"unit_price", "7.25"}, {"name", "Ramen"},
                {"note", "no onions"},  {"subs", Json::array({Json{{"id", "egg"}, {"count", "1"}}})}};
  }
  // Two large teas: the size "l" costs 3.50, so the line is 7.00 and 7.58 with tax. It has no note
  // and no toppings, which makes it the usual choice for a second round that must add exactly one
  // stored line.
  static Json tea() {
    return Json{{"id", newId()},        {"item_id", "tea"}, {"cat_id", "c1"},      {"count", "2"},
                {"unit_price", "3.50"}, {"name", "Tea"},    {"sub_price_id", "l"}, {"subs", Json::array()}};
  }
  // A guest's request as the pages send it: the order document and its arguments.
  static Json request(std::optional<std::string> table, const std::string& kind, std::vector<Json> lines,
                      const std::string& status = "submitted") {
    // One id goes both into the arguments and into the document. Code that changes it later has to
    // change both places, as renumber() does. The status is likewise held twice, as p_status and
    // as the document's own status.
    const std::string uuid = newId();
    Json customer{{"name", "Gina"}, {"phone", "5550100"}, {"email", "gina@orders.example"}, {"cust_msg", "ring twice"}};
    // Only a delivery carries an address. The guest message "ring twice" goes with every kind and
    // becomes a NOTE line of the stored order, which is why one submitted ramen is expected to
    // give two stored details.
    if (kind == "delivery")
      customer.update(
          Json{{"addr1", "12 Oak Ave"}, {"addr2", ""}, {"city", "Springfield"}, {"state", "IL"}, {"zip", "62702"}});
    // No total, tax or fee is sent, and the tip starts at 0.00 in dollars. Tests that want a tip
    // write to data.order.grat.data.tip.value, so that nested path has to exist from the start.
    Json data{{"uuid", uuid},
              {"store_id", store.toStdString()},
              {"table_id", table ? Json(*table) : Json()},
              {"status", status},
              {"kind", kind},
              {"service_kind", "ASAP"},
              {"data",
               {{"order", {{"grat", {{"data", {{"tip", {{"value", "0.00"}, {"kind", "$"}}}}}}}}},
                {"details", Json::array()},
                {"pay", Json::array()},
                {"customer", customer}}}};
    for (Json& l : lines) data["data"]["details"].push_back(std::move(l));
    Json args{{"p_uuid", uuid},
              {"p_store_id", store.toStdString()},
              {"p_table_id", table ? Json(*table) : Json()},
              {"p_status", status},
              {"p_data", data},
              {"p_customer_phone", "5550100"},
              {"p_customer_name", "Gina"},
              {"p_submitted_at", "2026-01-01T12:00:00.000"}};
    // Without a table there is no token at all. Tests of the counter link or of a wrong token set
    // p_table_token themselves after this call.
    if (table) args["p_table_token"] = tableToken;
    return args;
  }
  // Gives the same cart a new identity, so it is placed as a new order and not taken as a later
  // round of the previous one. The line ids stay as they were.
  static void renumber(Json& args) {
    const std::string uuid = newId();
    args["p_uuid"] = uuid;
    args["p_data"]["uuid"] = uuid;
  }
  static bt::Reply call(const char* rpc, const Json& args, const bt::Headers& h) {
    return bt::post(QStringLiteral("/rest/v1/rpc/%1").arg(QLatin1String(rpc)), args, h);
  }
  // Sends a round as one of the signed-in guests. Anonymous rounds do not go through here; those
  // tests use call() with the anonymous headers.
  static bt::Reply submit(const Json& args, int who = 0) {
    return call("submit_online_order", args, bt::userHeaders(tokens[who]));
  }
  // Takes the same arguments as submit(), so a test can quote a request and then place that very
  // object. The only difference is the procedure, which prices and stores nothing.
  static bt::Reply quote(const Json& args, int who = 0) {
    return call("quote_online_order", args, bt::userHeaders(tokens[who]));
  }
  // One platter without a unit price in the request: the expected 43.90 comes from the menu. It is
  // the line for checking percentages, since 3% of it needs rounding.
  static Json platter() {
    return Json{{"id", newId()}, {"item_id", "platter"}, {"cat_id", "c1"},
                {"count", "1"},  {"name", "Platter"},    {"subs", Json::array()}};
  }
  // A hosted checkout opened for a pending record; its session's address.
  static bt::Reply openCheckout(const std::string& orderId, const std::string& paymentId, int who = 0,
                                const std::string& tt = {}) {
    // The amount sent is always 1.0, whatever is due. Tests then expect 8.93, 7.58 or 16.51 in the
    // reply, so they show that the charged amount is the backend's figure and not the device's.
    // The table token may be empty for web orders.
    return bt::post("/functions/v1/codepay-checkout",
                    Json{{"store_id", store.toStdString()},
                         {"order_id", orderId},
                         {"payment_id", paymentId},
                         {"amount", 1.0},
                         {"table_token", tt}},
                    bt::userHeaders(tokens[who]));
  }
  // Plays the guest pressing a button on the hosted page, with "approve" or "decline" as the
  // form's answer. The page is answered with anonymous headers, since the session's address alone
  // identifies it. A refused opening has no checkout_url to read, so check its status before
  // calling this.
  static bt::Reply answerCheckout(const bt::Reply& opened, const char* answer) {
    const std::string url = opened.json()["checkout_url"].get<std::string>();
    // Only the part from "/checkout/" on is kept, so the answer goes to the gateway of the test
    // and not to whatever host the link was published under.
    const QString path = QString::fromStdString(url.substr(url.find("/checkout/")));
    return bt::send("POST", path, QByteArray("answer=") + answer,
                    bt::with(bt::anonHeaders(), "Content-Type", "application/x-www-form-urlencoded"));
  }
  // Refusals come in two shapes: the procedures answer with "message" and the functions with
  // "error". Reading both here lets tests compare the text a guest sees without caring which
  // endpoint refused. Anything else comes back as the raw body, which makes a failed comparison
  // readable.
  static std::string message(const bt::Reply& r) {
    const Json body = r.json();
    return body.is_object() && body.contains("message") ? body["message"].get<std::string>()
           : body.is_object() && body.contains("error") ? body["error"].get<std::string>()
                                                        : r.body.toStdString();
  }
  // Reads what the stations see. No row gives a null value, and that is how the tests state that
  // nothing was stored. The first "data" of row["data"]["data"]["details"] is the column, the
  // second belongs to the order document.
  static Json stationRow(const std::string& uuid) {
    const Json rows =
        bt::harness().query("SELECT data, y_m_d, source, kind, daily_seq FROM app_public.order_tb WHERE id = $1",
                            {QString::fromStdString(uuid)});
    return rows.empty() ? Json() : rows[0];
  }
  // Charges the test card as Gina. The round is sent along as `order` because at a pay-first store
  // it is charged before it is stored. `amount` has to equal what the backend says is due; another
  // figure is answered with 409 and the right one, as the cash discount test shows.
  static bt::Reply magensa(const std::string& orderId, const std::string& paymentId, double amount, const Json& order,
                           const std::string& tt = {}) {
    Json body{{"store_id", store.toStdString()},
              {"order_id", orderId},
              {"payment_id", paymentId},
              {"amount", amount},
              {"card_number", "4111111111111111"},
              {"expiration", "1230"},
              {"cvv", "123"},
              {"card_holder_name", "Gina Guest"},
              {"order", order}};
    // The field is left out for web orders, not sent empty, so the request has the shape it has
    // without a table.
    if (!tt.empty()) body["table_token"] = tt;
    return bt::post("/functions/v1/magensa-checkout", body, bt::userHeaders(tokens[0]));
  }

  // Inline statics filled once by SetUpTestSuite. They are static because the helpers that use
  // them are static too and are called from lambdas and plain function pointers.
  static inline QString store;
  static inline std::string foreignStore;
  static inline std::string tableToken;
  static inline std::vector<QString> tokens;  // gina, hugo, ivy
};

// Every place of a request, as a JSON pointer; `keys` are those of object members.
void requestPaths(const Json& v, const Json::json_pointer& at, std::vector<std::pair<Json::json_pointer, bool>>& out) {
  if (v.is_object()) {
    for (const auto& [key, child] : v.items()) {
      // A parent is listed before its children, and `true` marks a place that can be removed by
      // its key. Both the container and its contents become places, so a whole object is replaced
      // by a number in one variant and only one of its fields in another.
      out.emplace_back(at / key, true);
      requestPaths(child, at / key, out);
    }
  } else if (v.is_array()) {
    // Array elements get `false`: they are overwritten in the variants but not removed, since the
    // removal below erases by key name.
    for (std::size_t i = 0; i < v.size(); ++i) {
      out.emplace_back(at / i, false);
      requestPaths(v[i], at / i, out);
    }
  }
}

// The money of a stored order, as the stations read it.
Json moneyOf(const Json& row) {
  // The amounts are compared as the stored strings, so "8.93" and "8.930" would count as
  // different. Two orders with equal results here have the same subtotal, tax, fees, tips,
  // discounts and remainder, not just the same total.
  const Json& o = row["data"]["data"]["order"];
  return Json{{"sub_total", o["sub_total"]}, {"tax", o["tax"]["total"]},   {"fee", o["fee"]["total"]},
              {"grat", o["grat"]["total"]},  {"disc", o["disc"]["total"]}, {"grand_total", o["grand_total"]},
              {"remaining", o["remaining"]}, {"cd_dollar", o["cd_dollar"]}};
}

// Places an honest cart, then sends it again once for each small change to the document, each time
// under a new id. A change may be refused, and then nothing may be written; or accepted, and then
// the stored money must equal the honest cart's exactly. A field that would change the quantity or
// price therefore has to be refused, or its value ignored.
TEST_F(GuestOrders, AWalkOverTheRequestNeverLowersTheMoneyNorStoresWhatAGuestDoesNotChoose) {
  // A marker in front of 3000 filler characters. The stored document is later searched for the
  // marker, so it is noticed even if the text had been cut short.
  const std::string longText = "LONGMARK" + std::string(3000, 'x');
  const std::string forgedKey = "zz_forged_key";
  struct Cart {
    const char* name;
    Json args;
  };
  std::vector<Cart> carts = {
      {"web pickup", request(std::nullopt, "pickup", {ramen(), tea()})},
      {"web delivery", request(std::nullopt, "delivery", {ramen(), tea()})},
      {"table order", request("T1", "dinein", {ramen(), tea()})},
  };
  for (Cart& cart : carts) {
    // An order id that is another store's id is a fresh id for each cart.
    for (const char* table : {"order_tb WHERE id", "online_order_tb WHERE uuid"})
      bt::harness().query(QStringLiteral("DELETE FROM app_public.%1 = $1").arg(QLatin1String(table)),
                          {QString::fromStdString(foreignStore)});
    // The honest cart, as the backend builds it.
    renumber(cart.args);
    const bt::Reply honestReply = submit(cart.args);
    ASSERT_EQ(honestReply.status, 200) << cart.name << ": " << honestReply.body.toStdString();
    // The honest row is the yardstick for the date, source and kind as well as for the money, so
    // each of the three carts is measured against its own channel.
    const Json honest = stationRow(cart.args["p_uuid"].get<std::string>());
    ASSERT_TRUE(honest.is_object()) << cart.name;
    const Json honestMoney = moneyOf(honest);
    EXPECT_NE(honestMoney["grand_total"], "0.00") << cart.name;

    // Variants generated from the document itself, and the keys the program's pricing reads.
    struct Variant {
      std::string path;
      std::function<void(Json&)> change;
    };
    // Each variant is a label for failure messages and a function that changes one copy of the
    // arguments. New cases only need to be added to this list; the loop below applies the same
    // checks to all of them.
    std::vector<Variant> variants;
    std::vector<std::pair<Json::json_pointer, bool>> paths;
    // The places are taken from the cart itself, so a field added to request() is covered by the
    // walk without further work here.
    requestPaths(cart.args, Json::json_pointer(), paths);
    const std::vector<std::pair<const char*, Json>> values = {{"0", 0},       {"-1", -1},
                                                              {"1e12", 1e12}, {"a long text", longText},
                                                              {"true", true}, {"another store's id", foreignStore}};
    for (const auto& [ptr, member] : paths) {
      // Removal goes through the parent, because a JSON object erases by key. The pointer is
      // copied into the lambda since the loop variable is gone by the time the variant runs.
      if (member)
        variants.push_back(
            {ptr.to_string() + " removed", [ptr = ptr](Json& a) { a[ptr.parent_pointer()].erase(ptr.back()); }});
      for (const auto& [label, value] : values)
        variants.push_back({ptr.to_string() + " = " + label, [ptr = ptr, value = value](Json& a) { a[ptr] = value; }});
    }
    // The empty pointer stands for the arguments as a whole, so the unknown key is also tried at
    // the top level beside p_uuid and not only inside the document.
    std::vector<Json::json_pointer> objects = {Json::json_pointer()};
    for (const auto& [ptr, member] : paths)
      if (cart.args[ptr].is_object()) objects.push_back(ptr);
    for (const Json::json_pointer& ptr : objects)
      variants.push_back({ptr.to_string() + "/" + forgedKey + " added",
                          [ptr, forgedKey](Json& a) { a[ptr][forgedKey] = "FORGEDMARK"; }});
    // These keys do not occur in an honest request, so the walk over existing places would never
    // reach them. They are names the pricing or the station reads: discounts, tax exemption,
    // rates, fees, the number, the day and the source.
    const std::vector<std::pair<std::string, Json>> pricing = {
        {"/p_data/data/order/disc",
         Json{{"data", {{"percentage_disc", {{"name", "Order % Disc."}, {"value", "100"}, {"kind", "%"}}}}}}},
        {"/p_data/data/order/disc",
         Json{{"data", {{"dollar_disc", {{"name", "Order $ Disc."}, {"value", "99"}, {"kind", "$"}}}}}}},
        {"/p_data/tax_free", true},
        {"/p_data/data/order/tax_free", true},
        {"/p_data/data/order/mod_individual_price", true},
        {"/p_data/data/order/tax_rate", "0"},
        {"/p_data/tax_info", Json{{"tax", "0.000"}}},
        {"/p_data/data/settings", Json{{"fees", {{"tax_included", true}}}}},
        {"/p_data/kh_doordash", true},
        {"/p_data/daily_seq", 1},
        {"/p_data/y_m_d", "2020-01-01"},
        {"/p_data/source", "pos"},
        {"/p_data/data/order/fee", Json{{"data", Json::object()}}},
        {"/p_data/data/order/enable_cd", true},
    };
    for (const auto& [path, value] : pricing)
      variants.push_back(
          {path + " = " + value.dump(), [ptr = Json::json_pointer(path), value = value](Json& a) { a[ptr] = value; }});

    // Holds for one cart only and is keyed by series, since the web and the scan series may use
    // the same number. insert().second is false when a pair is already there, which is the
    // duplicate being looked for.
    std::set<std::pair<std::string, long long>> numbers;  // (series, number) given in this walk
    for (const Variant& v : variants) {
      Json args = cart.args;
      // The new id is set before the change, so a variant that alters an id still has the last
      // word. In the other order its value would be overwritten and the variant would test
      // nothing.
      renumber(args);
      v.change(args);
      // A variant may have removed the id or turned it into a number. The empty string then stands
      // for "no row to look up", and both the earlier and the later row count as null.
      const std::string uuid =
          args.contains("p_uuid") && args["p_uuid"].is_string() ? args["p_uuid"].get<std::string>() : "";
      // Taken before the call because the order id may name a row that already exists, as with the
      // other store's id when two variants use it. A refusal must then leave that row as it was,
      // not absent.
      const Json before = uuid.empty() ? Json() : stationRow(uuid);
      const bt::Reply r = submit(args);
      const std::string where = std::string(cart.name) + ": " + v.path;
      // A rate refusal would look like a refused variant and the checks on accepted ones would be
      // skipped, so the walk stops here if SetUp's high limits are ever reached.
      ASSERT_NE(r.status, 429) << where << ": the walk must not meet the windows";
      ASSERT_LT(r.status, 500) << where << ": " << r.body.toStdString();
      const Json row = uuid.empty() ? Json() : stationRow(uuid);
      if (r.status != 200) {
        EXPECT_EQ(row, before) << where << ": refused, yet written";
        continue;
      }
      ASSERT_TRUE(row.is_object()) << where << ": accepted, not stored";
      // Equality, not just "no less": a change accepted and priced higher would fail too.
      EXPECT_EQ(moneyOf(row), honestMoney) << where;
      EXPECT_EQ(row["y_m_d"], honest["y_m_d"]) << where;
      EXPECT_EQ(row["source"], honest["source"]) << where;
      EXPECT_EQ(row["kind"], honest["kind"]) << where;
      // The number is the backend's, from the store's guest series, whatever was sent.
      ASSERT_TRUE(row["daily_seq"].is_number_integer()) << where << ": a placed order has the backend's number";
      EXPECT_EQ(row["data"]["daily_seq"], row["daily_seq"]) << where;
      const std::string series = row["source"] == "onlineorder" ? "onlineorder" : "scanorder";
      // Web orders are numbered from 600 and scanned ones from 100. A sent daily_seq of 1, which
      // is one of the variants, would fall below both floors.
      EXPECT_GE(row["daily_seq"].get<long long>(), series == "onlineorder" ? 600 : 100) << where;
      EXPECT_TRUE(numbers.insert({series, row["daily_seq"].get<long long>()}).second) << where << ": a number given twice";
      const std::string stored = row["data"].dump();
      for (const std::string& mark : {std::string("FORGEDMARK"), forgedKey, std::string("LONGMARK")})
        EXPECT_EQ(stored.find(mark), std::string::npos) << where << ": " << mark << " stored";
      // Ids and texts a guest chooses may hold any text; nothing else names another store.
      static const std::set<std::string> guestTexts = {"id",    "note",  "name", "phone", "email", "cust_msg",
                                                       "addr1", "addr2", "city", "state", "zip",   "p_uuid"};
      // Cuts the last name out of the label. In "/p_data/uuid = 0" the last slash is at 7 and the
      // first blank at 12, so four characters from position 8 give "uuid". If that name is one the
      // guest writes freely, the other store's id may be stored as plain text; anywhere else it
      // must not be found.
      if (!guestTexts.count(v.path.substr(v.path.rfind('/') + 1, v.path.find(' ') - v.path.rfind('/') - 1)))
        EXPECT_EQ(stored.find(foreignStore), std::string::npos) << where << ": another store's id stored";
      EXPECT_EQ(row["data"].value("kh_doordash", false), false) << where;
      EXPECT_EQ(row["data"]["data"]["order"].value("tax_free", false), false) << where;
    }
  }
}

// For each field of a payment record, makes a real charge of the due amount and then submits the
// record with that one field forged. The stored record must show the charge's own values. Only a
// forged amount or total is refused outright, because it contradicts what was charged.
TEST_F(GuestOrders, PaymentRecordsAreTheBackendsOwnWhateverTheDeviceWrites) {
  struct Case {
    const char* key;
    Json forged;
    bool refused;  // a record naming another amount than its charge
  };
  const std::vector<Case> cases = {{"tip", "50.00", false},   {"method", "CASH", false},   {"cd", "5.00", false},
                                   {"total", "100.00", true}, {"action", "REFUND", false}, {"amount", "100.00", true},
                                   {"last4", "9999", false},  {"status", "VOIDED", false}, {"kind", "cash", false}};
  for (const Case& c : cases) {
    Json args = request(std::nullopt, "pickup", {ramen()});
    const std::string uuid = args["p_uuid"].get<std::string>();
    // The quote comes first because the charge is accepted only for the exact amount due, and the
    // same amount is then expected in the stored record.
    const bt::Reply priced = quote(args);
    ASSERT_EQ(priced.status, 200) << priced.body.toStdString();
    const std::string due = priced.json()["amount_due"].get<std::string>();
    const std::string paymentId = newPaymentId();
    const bt::Reply charge = magensa(uuid, paymentId, std::stod(due), args["p_data"]);
    ASSERT_EQ(charge.status, 200) << c.key << ": " << charge.body.toStdString();
    Json record{{"id", paymentId},  {"kind", "magensa_manual"}, {"method", "CREDIT"},
                {"action", "SALE"}, {"status", "APPROVED"},     {"amount", due},
                {"total", due},     {"gateway", "magensa"},     {"tip", "0.00"},
                {"cd", "0.00"},     {"last4", "1111"}};
    // Overwrites one field of an otherwise honest record, so a failure can be traced to that field
    // by its key.
    record[c.key] = c.forged;
    // The record joins the request only after the charge was made. Its id is what ties it to that
    // charge; the other fields are merely what the device claims.
    args["p_data"]["data"]["pay"].push_back(record);
    const bt::Reply placed = submit(args);
    if (c.refused) {
      EXPECT_EQ(placed.status, 403) << c.key << ": " << placed.body.toStdString();
      EXPECT_TRUE(stationRow(uuid).is_null()) << c.key << ": nothing written";
      continue;
    }
    ASSERT_EQ(placed.status, 200) << c.key << ": " << placed.body.toStdString();
    EXPECT_EQ(placed.json()["amount_due"], "0.00") << c.key;
    const Json row = stationRow(uuid);
    ASSERT_EQ(row["data"]["data"]["pay"].size(), 1u) << c.key;
    const Json& stored = row["data"]["data"]["pay"][0];
    // "cashier" and "trans_id" were never sent by the device and still have to be there, the
    // latter from the charge's reply. The last four digits are those of the test card, whatever
    // the record claimed.
    const Json expected{{"id", paymentId},
                        {"kind", "magensa_manual"},
                        {"method", "CREDIT"},
                        {"action", "SALE"},
                        {"status", "APPROVED"},
                        {"amount", due},
                        {"total", due},
                        {"tip", "0.00"},
                        {"cd", "0.00"},
                        {"last4", "1111"},
                        {"cashier", "Online"},
                        {"trans_id", charge.json()["transaction_id"]}};
    for (const auto& [key, value] : expected.items()) EXPECT_EQ(stored[key], value) << c.key << ": " << key;
    // The facts block is checked apart from the record: a forged tip of 50.00 would otherwise be
    // able to reach the store's figures even though the record itself reads 0.00.
    ASSERT_TRUE(row["data"]["facts"]["credit_tip"].is_number()) << c.key << ": " << row["data"]["facts"].dump();
    EXPECT_EQ(row["data"]["facts"]["credit_tip"].get<double>(), 0.0) << c.key;
  }
}

// Quotes and then submits the same request under different tax and fee rules. The two replies must
// agree in every field they share, so a page can show the quote as the price the order will have.
TEST_F(GuestOrders, TheQuoteIsWhatTheSubmitThenStores) {
  struct Template {
    const char* name;
    Json fees;
    bool table;
    // The named figure proves that the template took effect. Without it a rule that was ignored by
    // both quote and submit would still pass the comparison between them.
    const char* figure;  // a figure of the quote this template decides
    bool nonZero;
  };
  // Takes the demo's fees and replaces only the named keys, so each template differs from the
  // first one in just the rule its name tells.
  const auto with = [](Json patch) {
    Json f = demoFees();
    f.update(patch);
    return f;
  };
  const std::vector<Template> templates = {
      {"the demo's tax", demoFees(), false, "tax", true},
      {"prices include tax", with({{"tax_included", true}}), false, "tax", false},
      {"tax on dine-in only", with({{"dinein_tax_only", true}}), false, "tax", false},
      {"a dine-in service fee", with({{"dinein_grat", 0.18}}), true, "service_charge", true},
      {"tax style 1", with({{"tax_style_1", true}}), true, "tax", true},
      {"price round-up", with({{"price_roundup", true}, {"tax", "0.0733"}}), false, "tax", true},
  };
  for (const Template& t : templates) {
    // Published inside the loop, so each round of quote and submit runs under its own fees. The
    // settings are the same every time.
    publish(demoSettings(), t.fees);
    const Json args =
        t.table ? request("T1", "dinein", {ramen(), tea()}) : request(std::nullopt, "pickup", {ramen(), tea()});
    const bt::Reply q = quote(args);
    ASSERT_EQ(q.status, 200) << t.name << ": " << q.body.toStdString();
    EXPECT_TRUE(stationRow(args["p_uuid"].get<std::string>()).is_null()) << t.name << ": a quote stores nothing";
    const bt::Reply s = submit(args);
    ASSERT_EQ(s.status, 200) << t.name << ": " << s.body.toStdString();
    Json quoted = q.json();
    Json stored = s.json();
    EXPECT_TRUE(stored["daily_seq"].is_number_integer()) << t.name << ": a placed order has its number";
    EXPECT_FALSE(quoted.contains("daily_seq")) << t.name << ": a quote takes no number";
    // The three fields only a placed order has. They are removed so that the remaining objects can
    // be compared whole, and a new field that appears in only one of the replies fails the test.
    for (const char* key : {"order_secret", "status", "daily_seq"}) stored.erase(key);
    EXPECT_EQ(stored, quoted) << t.name;
    const Json block = stationRow(args["p_uuid"].get<std::string>())["data"]["data"]["order"];
    EXPECT_EQ(block["grand_total"], quoted["grand_total"]) << t.name;
    EXPECT_EQ(quoted["lines"].size(), 2u) << t.name;
    EXPECT_EQ(quoted[t.figure] != "0.00", t.nonZero) << t.name << ": " << quoted.dump();
  }
}

// Sends requests the pages would never produce and expects the same refusal from the quote and
// from the submit. A guest thus learns of the problem while looking at the price and not only
// after sending.
TEST_F(GuestOrders, ThePagesOfferOnlyWhatTheStoreOffers) {
  // A bare line with one piece, no price and no toppings. That is enough here, because each of
  // these requests is to be refused for the reason its case names.
  const auto line = [](const char* item, const char* cat) {
    return Json{{"id", newId()}, {"item_id", item}, {"cat_id", cat}, {"count", "1"}, {"subs", Json::array()}};
  };
  struct Case {
    const char* name;
    // The arguments are built by a function so that they are made when the case runs. The last
    // case also changes a store setting; built with the list, that change would apply to all
    // cases.
    std::function<Json()> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"an item of the second group", [&] { return request(std::nullopt, "pickup", {line("staff", "c2")}); },
       "an item is no longer on the menu"},
      {"a prompt-price item at 0.00", [&] { return request(std::nullopt, "pickup", {line("gift", "c1")}); },
       "an item is no longer on the menu"},
      {"a new order without lines", [&] { return request(std::nullopt, "pickup", {}); },
       "an order needs at least one item"},
      {"a line without a count",
       [&] {
         Json l = line("ramen", "c1");
         l.erase("count");
         return request(std::nullopt, "pickup", {l});
       },
       "a choice is over its limit: please review your cart"},
      {"delivery beyond the radius",
       [&] {
         // A well-formed address that the store's radius of 5 does not reach. The next case has
         // one that cannot be located at all, and the two must be told apart by their texts.
         Json a = request(std::nullopt, "delivery", {ramen()});
         a["p_data"]["data"]["customer"].update(
             Json{{"addr1", "2200 Lake Shore Dr"}, {"city", "Chatham"}, {"state", "IL"}, {"zip", "62629"}});
         return a;
       },
       "the address is outside the delivery area"},
      {"delivery to an address nobody finds",
       [&] {
         Json a = request(std::nullopt, "delivery", {ramen()});
         a["p_data"]["data"]["customer"]["addr1"] = "1 Nowhere Lane";
         return a;
       },
       "the delivery address could not be found"},
      {"a time slot of yesterday",
       [&] {
         // The slot is computed from the current time minus one day, so it is in the past whenever
         // the test runs.
         Json a = request(std::nullopt, "pickup", {ramen()});
         a["p_data"]["service_kind"] = "SCHEDULED";
         a["p_data"]["service_time"] =
             QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss").toStdString();
         return a;
       },
       "this time is not available: please choose another"},
      {"a kind the pages never offer", [&] { return request(std::nullopt, "drive-through", {ramen()}); },
       "this service is not offered: please choose another"},
      {"a counter order at a store that lets nobody scan",
       [&] {
         // Switches scanning off for the store and nothing in this test switches it on again; the
         // next SetUp does. A case added after this one would run with scanning off.
         setSetting("enable_qr_scanning", false);
         return request(std::nullopt, "dinein", {ramen()});
       },
       "this service is not offered: please choose another"},
  };
  for (const Case& c : cases) {
    // Built once and used for both procedures, so quote and submit are judged on the same order id
    // and nothing may be stored under it by either.
    const Json args = c.args();
    for (const char* rpc : {"quote_online_order", "submit_online_order"}) {
      const bt::Reply r = call(rpc, args, bt::userHeaders(tokens[0]));
      EXPECT_EQ(r.status, 400) << c.name << " (" << rpc << "): " << r.body.toStdString();
      EXPECT_EQ(message(r), c.says) << c.name << " (" << rpc << ")";
    }
    EXPECT_TRUE(stationRow(args["p_uuid"].get<std::string>()).is_null()) << c.name << ": nothing written";
  }
}

// Goes through the life of an order at a store that wants its money first: refused unpaid, taken
// when paid by card, a second round paid for what it adds, and a hosted checkout whose lines wait.
// It runs for a web store without cash and for a table store with the pay-first setting, since
// both rules lead to the same behaviour.
TEST_F(GuestOrders, APayFirstStoreTakesPaidRoundsAndHoldsAnOpenCheckout) {
  struct Store {
    const char* name;
    const char* key;
    Json value;
    std::optional<std::string> table;
    const char* kind;
  };
  const std::vector<Store> stores = {
      {"a web store without cash", "cash_pay", false, std::nullopt, "pickup"},
      {"a table store paying before ordering", "pay_before_order", true, "T1", "dinein"}};
  for (const Store& s : stores) {
    publish(demoSettings(), demoFees());
    setSetting(s.key, s.value);
    // Has to be on: without a card gateway a pay-first table places its orders unpaid, as
    // APayFirstTableWithoutACardGatewayPlacesTheOrderUnpaid shows, and the first refusal here
    // would not come.
    cardGateway(true);
    Json args = request(s.table, s.kind, {ramen()});
    const std::string uuid = args["p_uuid"].get<std::string>();
    const bt::Reply unpaid = submit(args);
    EXPECT_EQ(unpaid.status, 400) << s.name << ": " << unpaid.body.toStdString();
    EXPECT_EQ(message(unpaid), "please pay to place your order") << s.name;
    EXPECT_TRUE(stationRow(uuid).is_null()) << s.name << ": nothing written";

    // Paid by card first: taken.
    const std::string due = quote(args).json()["amount_due"].get<std::string>();
    const std::string paymentId = newPaymentId();
    const bt::Reply charge = magensa(uuid, paymentId, std::stod(due), args["p_data"], s.table ? tableToken : "");
    ASSERT_EQ(charge.status, 200) << s.name << ": " << charge.body.toStdString();
    // Only the id, the kind and the status are named; the amount and the rest come from the charge
    // stored under that id.
    args["p_data"]["data"]["pay"].push_back(
        Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
    const bt::Reply paid = submit(args);
    EXPECT_EQ(paid.status, 200) << s.name << ": " << paid.body.toStdString();
    EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"][0]["status"], "PENDING") << s.name;

    // A second round of the same order: quoted, paid for what it adds, taken.
    Json more = args;
    more["p_data"]["data"]["details"].push_back(tea());
    const bt::Reply second = quote(more);
    ASSERT_EQ(second.status, 200) << s.name << ": " << second.body.toStdString();
    const std::string moreDue = second.json()["amount_due"].get<std::string>();
    EXPECT_GT(std::stod(moreDue), 0) << s.name << ": the new line is still to pay";
    // The first payment covers the first round only. Sent along again, it must not open the door
    // for a line nobody has paid for.
    EXPECT_EQ(submit(more).status, 400) << s.name << ": the new line unpaid";
    const std::string morePayment = newPaymentId();
    const bt::Reply moreCharge =
        magensa(uuid, morePayment, std::stod(moreDue), more["p_data"], s.table ? tableToken : "");
    ASSERT_EQ(moreCharge.status, 200) << s.name << ": " << moreCharge.body.toStdString();
    more["p_data"]["data"]["pay"].push_back(
        Json{{"id", morePayment}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
    const bt::Reply morePaid = submit(more);
    EXPECT_EQ(morePaid.status, 200) << s.name << ": " << morePaid.body.toStdString();
    // Three lines: the ramen, the note "ring twice" stored with the first round, and the tea. The
    // second round brings the same message again and it does not become a second note.
    EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"].size(), 3u) << s.name << ": two rounds and the note";

    // A hosted checkout: the lines wait for it; approved, they go to the kitchen.
    Json hosted = request(s.table, s.kind, {ramen()}, "pending_payment");
    const std::string hostedId = hosted["p_uuid"].get<std::string>();
    const std::string pendingId = newPaymentId();
    // The record says 0.01, which is no price of anything on the menu. The check on the stored
    // record shows that the backend replaces it with the amount really due.
    hosted["p_data"]["data"]["pay"].push_back(Json{{"id", pendingId},
                                                   {"kind", "codepay_hosted"},
                                                   {"gateway", "codepay"},
                                                   {"status", "PENDING"},
                                                   {"amount", "0.01"}});
    const bt::Reply held = submit(hosted);
    ASSERT_EQ(held.status, 200) << s.name << ": " << held.body.toStdString();
    const Json heldRow = stationRow(hostedId);
    const Json& heldLine = heldRow["data"]["data"]["details"][0];
    // HOLD with hold_for "payment" keeps a line from the kitchen until the money is there. It has
    // no hold_till because it waits for an event and not for a time.
    EXPECT_EQ(heldLine["status"], "HOLD") << s.name;
    EXPECT_EQ(heldLine["hold_for"], "payment") << s.name;
    EXPECT_FALSE(heldLine.contains("hold_till")) << s.name;
    EXPECT_EQ(heldRow["data"]["data"]["pay"][0]["amount"], held.json()["amount_due"])
        << s.name << ": the backend's amount";
    const bt::Reply checkout = bt::post("/functions/v1/codepay-checkout",
                                        Json{{"store_id", store.toStdString()},
                                             {"order_id", hostedId},
                                             {"payment_id", pendingId},
                                             {"amount", 1.0},
                                             {"table_token", s.table ? tableToken : ""}},
                                        bt::userHeaders(tokens[0]));
    ASSERT_EQ(checkout.status, 200) << s.name << ": " << checkout.body.toStdString();
    const std::string url = checkout.json()["checkout_url"].get<std::string>();
    const QString path = QString::fromStdString(url.substr(url.find("/checkout/")));
    const bt::Reply approve =
        bt::send("POST", path, "answer=approve",
                 bt::with(bt::anonHeaders(), "Content-Type", "application/x-www-form-urlencoded"));
    ASSERT_LT(approve.status, 400) << s.name << ": " << approve.body.toStdString();
    // Approving the page is the only thing that happens between the two readings, so the release
    // is the work of the approval and needs no further round from the guest.
    const Json released = stationRow(hostedId)["data"]["data"]["details"][0];
    EXPECT_EQ(released["status"], "PENDING") << s.name;
    EXPECT_FALSE(released.contains("hold_for")) << s.name;
  }
}

// Checks the bounds one after another: lines in one round, size of the body, lines in one order,
// and rounds in one window. They are kept apart by using a new order for each, so no bound is met
// because of an earlier part.
TEST_F(GuestOrders, ASubmissionIsBounded) {
  // More than one round's worth of lines: refused at once, nothing written.
  std::vector<Json> many;
  // One more than the 50 a round may hold. Each call makes a new line id, so these are 51 lines
  // and not one line repeated.
  for (int i = 0; i < 51; ++i) many.push_back(ramen());
  Json big = request(std::nullopt, "pickup", many);
  const bt::Reply tooMany = submit(big);
  EXPECT_EQ(tooMany.status, 400) << tooMany.body.toStdString();
  EXPECT_EQ(message(tooMany), "at most 50 items can be sent at once");
  EXPECT_TRUE(stationRow(big["p_uuid"].get<std::string>()).is_null());

  // A body past the function's limit is not read.
  Json huge = request(std::nullopt, "pickup", {ramen()});
  // Three mebibytes in a key the backend does not know. The answer is 413 and not a complaint
  // about the content, since the size alone decides.
  huge["p_data"]["padding"] = std::string(3 * 1024 * 1024, 'x');
  EXPECT_EQ(submit(huge).status, 413);

  // A table order holds at most 300 lines, in rounds of at most 50; each round sends the
  // order back whole, its lines as the stations store them.
  Json table = request("T1", "dinein", {});
  table["p_data"]["data"]["customer"].erase("cust_msg");  // a note would take a line
  bool refusedPast300 = false;
  // Six rounds of 50 fill the order to exactly 300. The seventh would make it 350 and is refused,
  // and the stored order must still have 300 lines, so a refused round adds no part of itself.
  for (int round = 0; round < 7; ++round) {
    const Json stored = stationRow(table["p_uuid"].get<std::string>());
    // The resent lines come from the store and no longer from the request, as a page would have
    // them after reading the order. In the first round there is no row yet and the details stay
    // empty.
    if (stored.is_object()) table["p_data"]["data"]["details"] = stored["data"]["data"]["details"];
    for (int i = 0; i < 50; ++i) table["p_data"]["data"]["details"].push_back(ramen());
    const bt::Reply r = submit(table);
    if (round < 6) {
      ASSERT_EQ(r.status, 200) << round << ": " << r.body.toStdString();
    } else {
      EXPECT_EQ(r.status, 400) << r.body.toStdString();
      refusedPast300 = message(r) == "an order holds at most 300 items";
    }
  }
  EXPECT_TRUE(refusedPast300);
  EXPECT_EQ(stationRow(table["p_uuid"].get<std::string>())["data"]["data"]["details"].size(), 300u);

  // The window: a few rounds a minute per order, then 429 with the text the pages show.
  limits(3);
  Json rounds = request(std::nullopt, "pickup", {ramen()});
  std::vector<int> answers;
  for (int i = 0; i < 4; ++i) {
    const bt::Reply r = submit(rounds, 1);
    answers.push_back(r.status);
    if (r.status == 429) EXPECT_EQ(message(r), "Please wait a moment before sending again");
    // Every round brings one more line, because a round that adds nothing is not counted and the
    // window would never be reached. The fourth line is prepared but its round gets the 429, so
    // three lines and one note are stored.
    rounds["p_data"]["data"]["details"].push_back(ramen());
  }
  EXPECT_EQ(answers, (std::vector<int>{200, 200, 200, 429}));
  EXPECT_EQ(stationRow(rounds["p_uuid"].get<std::string>())["data"]["data"]["details"].size(), 4u)
      << "three rounds and the first round's note";
}

// Places an order as Gina and then acts without a sign-in on the same order id. Knowing the id
// must not be enough to add to the order, to read its status or payment or to learn its number.
TEST_F(GuestOrders, AnAnonymousCallerIsNobodysOwner) {
  // Allows orders without a sign-in. Without this the anonymous round would be refused for having
  // no sign-in, and the question of who owns the order would never be asked.
  setSetting("online_require_otp", false);
  Json mine = request(std::nullopt, "pickup", {ramen()});
  const std::string uuid = mine["p_uuid"].get<std::string>();
  ASSERT_EQ(submit(mine).status, 200);
  const Json numbered = stationRow(uuid)["daily_seq"];
  ASSERT_TRUE(numbered.is_number_integer()) << "a placed order has the backend's number";

  // An anonymous caller adding to a signed-in guest's web order.
  Json added = mine;
  added["p_data"]["data"]["details"].push_back(tea());
  const bt::Reply appended = call("submit_online_order", added, bt::anonHeaders());
  EXPECT_GE(appended.status, 400) << appended.body.toStdString();
  EXPECT_EQ(message(appended), "the order belongs to another guest");
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"].size(), 2u) << "the line and its round's note";

  // Paid, its number is told to its owner only.
  bt::harness().query(
      "UPDATE app_public.online_order_tb SET data = jsonb_set(data, '{data,pay}', "
      "'[{\"id\": \"p\", \"status\": \"APPROVED\"}]') WHERE uuid = $1",
      {QString::fromStdString(uuid)});
  const bt::Reply told = call("get_online_order_daily_seq", Json{{"p_uuid", uuid}}, bt::anonHeaders());
  EXPECT_TRUE(told.json().is_null()) << told.body.toStdString();
  EXPECT_EQ(stationRow(uuid)["daily_seq"], numbered) << "no number written";
  // Every guest procedure that reads an order, as the anonymous key with another guest's ids.
  struct Read {
    const char* rpc;
    Json args;
  };
  // An empty secret and a null secret are tried as well as none at all, since both would be easy
  // to confuse with an order that simply has no secret to compare.
  const std::vector<Read> reads = {
      {"get_online_order_status", Json{{"p_uuid", uuid}}},
      {"get_online_order_status", Json{{"p_uuid", uuid}, {"p_order_secret", ""}}},
      {"get_online_order_payment_status", Json{{"p_uuid", uuid}, {"p_payment_id", "p"}}},
      {"get_online_order_daily_seq", Json{{"p_uuid", uuid}, {"p_order_secret", nullptr}}},
  };
  for (const Read& r : reads) {
    const bt::Reply answer = call(r.rpc, r.args, bt::anonHeaders());
    EXPECT_TRUE(answer.json().is_null()) << r.rpc << " " << r.args.dump() << ": " << answer.body.toStdString();
  }
  EXPECT_EQ(stationRow(uuid)["daily_seq"], numbered) << "no number written";
  // The same call as the owner gives the number, which shows that the nulls above came from who
  // was asking and not from the procedure having nothing to tell.
  EXPECT_EQ(call("get_online_order_daily_seq", Json{{"p_uuid", uuid}}, bt::userHeaders(tokens[0])).json(), numbered);
}

// A first round by Gina is followed by a second one with another sender or another message. Any
// message the order does not hold yet becomes a NOTE line of that round, while the customer block
// keeps the first guest's name and text. That way an allergy told late still reaches the kitchen.
TEST_F(GuestOrders, EachRoundsNoteByAnyGuestGoesWithThatRoundToTheKitchen) {
  struct Case {
    const char* name;
    int who;
    const char* note;
    bool noteLine;  // the round carries a NOTE line to the kitchen
  };
  const std::vector<Case> cases = {
      {"a second guest's note", 1, "severe shellfish allergy", true},
      {"the first guest's own note on a later round", 0, "PEANUT ALLERGY for the wings", true},
      {"a note the order already holds", 0, "ring twice", false},
  };
  for (const Case& c : cases) {
    Json first = request("T1", "dinein", {ramen()});
    const std::string uuid = first["p_uuid"].get<std::string>();
    ASSERT_EQ(submit(first).status, 200) << c.name;
    Json later = first;
    later["p_data"]["data"]["details"].push_back(tea());
    // The whole customer block is replaced, so the second round also tries to change the name. The
    // checks below expect "Gina" to stay in either case.
    later["p_data"]["data"]["customer"] = Json{{"name", c.who ? "Hugo" : "Gina"}, {"cust_msg", c.note}};
    const bt::Reply r = submit(later, c.who);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
    const Json row = stationRow(uuid);
    EXPECT_EQ(row["data"]["data"]["customer"]["name"], "Gina") << c.name << ": the first guest's block stays";
    EXPECT_EQ(row["data"]["data"]["customer"]["cust_msg"], "ring twice") << c.name;
    const Json& lines = row["data"]["data"]["details"];
    // Ramen, its note and the tea make three. A new message adds a fourth line; the text the order
    // already holds adds none, so "ring twice" is not printed twice.
    ASSERT_EQ(lines.size(), c.noteLine ? 4u : 3u) << c.name << ": " << lines.dump();
    // The placing round's note follows its line: the kitchen routes a note with the line before it.
    EXPECT_EQ(lines[1]["kind"], "NOTE") << c.name;
    EXPECT_EQ(lines[1]["name"], "ring twice") << c.name;
    EXPECT_EQ(lines[1]["status"], "PENDING") << c.name << ": the first round's note goes to the kitchen";
    EXPECT_EQ(lines[1]["submitted_at"], lines[0]["submitted_at"]) << c.name;
    if (c.noteLine) {
      // The second round's note stands before its tea, while the first round's stands after its
      // ramen. Position alone does not tell the rounds apart, so the equal submitted_at is what
      // ties the note to its line.
      EXPECT_EQ(lines[2]["kind"], "NOTE") << c.name;
      EXPECT_EQ(lines[2]["name"], c.note) << c.name;
      EXPECT_EQ(lines[2]["submitted_at"], lines[3]["submitted_at"]) << c.name << ": with the lines of that round";
      EXPECT_EQ(lines[2]["status"], "PENDING") << c.name << ": sent to the kitchen with them";
    }
    // A line's own note rides with the line.
    bool lineNote = false;
    // The note of a single dish is looked for among the line's subs beside the egg. It must be of
    // kind NOTE, or it would be read as a topping.
    for (const Json& sub : lines[0]["subs"])
      lineNote = lineNote || (sub["kind"] == "NOTE" && sub["name"] == "no onions");
    EXPECT_TRUE(lineNote) << c.name << ": " << lines[0].dump();
  }
}

const Json& feeNamed(const Json& figures, const std::string& name) {
  // A static null gives a reference that stays valid when no fee has the name, and comparing it
  // with an amount simply fails. Otherwise the result points into `figures`, so with a temporary
  // it may only be used within the same expression.
  static const Json none;
  for (const Json& f : figures["fees"])
    if (f["name"] == name) return f["amount"];
  return none;
}

// Follows one percentage through the quote, the submit reply, the stored order and a new pricing
// as the station does it. 3% of 43.90 is 1.317, which rounds to 1.32; a fee read as three dollars
// or rounded at another step would show in one of the four places.
TEST_F(GuestOrders, APublishedPercentFeeIsChargedAsThatPercentEverywhere) {
  Json settings = demoSettings();
  settings["online_fees"] =
      Json::array({Json{{"name", "Service Fee"}, {"value", "3"}, {"type", "%"}, {"active", true}}});
  publish(settings, demoFees());
  const Json args = request(std::nullopt, "pickup", {platter()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  const bt::Reply q = quote(args);
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  EXPECT_EQ(q.json()["subtotal"], "43.90");
  EXPECT_EQ(feeNamed(q.json(), "Service Fee"), "1.32") << "quoted: " << q.body.toStdString();
  const bt::Reply s = submit(args);
  ASSERT_EQ(s.status, 200) << s.body.toStdString();
  EXPECT_EQ(feeNamed(s.json(), "Service Fee"), "1.32") << "submitted";
  const Json row = stationRow(uuid);
  const Json& stored = row["data"]["data"]["order"]["fee"]["data"]["online_fee_0"];
  // The kind has to be stored as a percentage along with the amount. If only 1.32 were kept, an
  // edit at the station that changes the subtotal could not work out the fee again.
  EXPECT_EQ(stored["kind"], "%");
  EXPECT_EQ(stored["amount"], "1.32") << "stored: " << stored.dump();
  // The station prices its copy again on every edit: the same fee, the same total.
  Json station = row["data"];
  // Runs the shared pricing on a copy of the stored document, with nothing changed in it. Both the
  // fee and the grand total must come out the same, so opening an order at the station does not
  // shift its price.
  kestrio::calcPrices(station);
  EXPECT_EQ(station["data"]["order"]["fee"]["data"]["online_fee_0"]["amount"], "1.32") << "priced at the station";
  EXPECT_EQ(station["data"]["order"]["grand_total"], row["data"]["data"]["order"]["grand_total"]);
}

// With the online cash discount active, grand_total is the cash price and amount_due the card
// price, which is the cash price plus a named surcharge. The test pays by card and checks that the
// surcharge is shown, charged, and kept in the payment record.
TEST_F(GuestOrders, UnderTheOnlineCashDiscountACardPaysTheCardPrice) {
  Json settings = demoSettings();
  settings["online_cd"] = Json{{"active", true}, {"rate", "4"}, {"name", "Card Fee"}};
  // Cash is switched off so that the card price is what this order has to be paid with.
  settings["cash_pay"] = false;
  publish(settings, demoFees());
  Json args = request(std::nullopt, "pickup", {platter()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  const bt::Reply q = quote(args);
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  const Json quoted = q.json();
  ASSERT_TRUE(quoted.contains("card_surcharge")) << quoted.dump();
  EXPECT_EQ(quoted["card_surcharge"]["name"], "Card Fee");
  // Amounts are turned into whole cents before they are added. Sums of decimal fractions held as
  // doubles may be off in the last place, and an exact comparison would then fail for no real
  // reason.
  const long long grand = std::llround(std::stod(quoted["grand_total"].get<std::string>()) * 100);
  const long long due = std::llround(std::stod(quoted["amount_due"].get<std::string>()) * 100);
  const long long surcharge = std::llround(std::stod(quoted["card_surcharge"]["amount"].get<std::string>()) * 100);
  EXPECT_GT(surcharge, 0);
  EXPECT_EQ(due, grand + surcharge) << "the card price: " << quoted.dump();

  // The cash price is no card charge: refused, naming the card price.
  const bt::Reply cash = magensa(uuid, newPaymentId(), grand / 100.0, args["p_data"]);
  EXPECT_EQ(cash.status, 409) << cash.body.toStdString();
  EXPECT_EQ(cash.json()["amount_due"], quoted["amount_due"]);
  const std::string paymentId = newPaymentId();
  const bt::Reply card = magensa(uuid, paymentId, due / 100.0, args["p_data"]);
  ASSERT_EQ(card.status, 200) << card.body.toStdString();
  args["p_data"]["data"]["pay"].push_back(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  const bt::Reply placed = submit(args);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  EXPECT_EQ(placed.json()["amount_due"], "0.00");
  const Json row = stationRow(uuid);
  const Json& pay = row["data"]["data"]["pay"][0];
  EXPECT_EQ(pay["amount"], quoted["amount_due"]);
  EXPECT_EQ(pay["cd"], quoted["card_surcharge"]["amount"]) << "the record carries the surcharge";
  // The order's total is the cash price while the card paid more. Nothing may be left over and
  // nothing counted as overpaid, because the difference is in the record's "cd" field.
  EXPECT_EQ(row["data"]["data"]["order"]["remaining"], "0.00") << "paid in full at the card price";
}

// Two guests at a pay-first table, each with a hosted checkout of their own round.
TEST_F(GuestOrders, EachCheckoutAtATablePaysAndReleasesOnlyItsOwnRound) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  // The shape of a payment that waits for a hosted page: status PENDING and a placeholder amount.
  // The id is chosen by the device and is what later links the lines, the record and the session.
  const auto pending = [](const std::string& id) {
    return Json{
        {"id", id}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}};
  };
  Json gina = request("T1", "dinein", {ramen()}, "pending_payment");
  const std::string uuid = gina["p_uuid"].get<std::string>();
  const std::string ginaPay = newPaymentId(), hugoPay = newPaymentId(), laterPay = newPaymentId();
  gina["p_data"]["data"]["pay"].push_back(pending(ginaPay));
  ASSERT_EQ(submit(gina).status, 200);
  // Hugo's request starts as a copy of Gina's, so it has her line and her pending record as well
  // as his own. His new line must wait for the record he added and not for hers.
  Json hugo = gina;
  hugo["p_data"]["data"]["details"].push_back(tea());
  hugo["p_data"]["data"]["pay"].push_back(pending(hugoPay));
  const bt::Reply hugoRound = submit(hugo, 1);
  ASSERT_EQ(hugoRound.status, 200) << hugoRound.body.toStdString();
  // Reads the lines anew each time it is called. A stored copy would still show the state from
  // before the approval.
  const auto lines = [&] { return stationRow(uuid)["data"]["data"]["details"]; };
  // Gina's round is her ramen and her note, Hugo's his tea.
  EXPECT_EQ(lines()[0]["hold_payment"], ginaPay);
  EXPECT_EQ(lines()[1]["kind"], "NOTE");
  EXPECT_EQ(lines()[1]["hold_payment"], ginaPay) << "the note waits with its round";
  EXPECT_EQ(lines()[2]["hold_payment"], hugoPay);

  // Each checkout charges its own round: ramen with egg 8.25 and two large teas 7.00, taxed.
  const bt::Reply ginaCheckout = openCheckout(uuid, ginaPay, 0, tableToken);
  const bt::Reply hugoCheckout = openCheckout(uuid, hugoPay, 1, tableToken);
  ASSERT_EQ(ginaCheckout.status, 200) << ginaCheckout.body.toStdString();
  ASSERT_EQ(hugoCheckout.status, 200) << hugoCheckout.body.toStdString();
  // 8.25 and its tax 0.68 make 8.93, and 7.00 with 0.58 makes 7.58. The sum is 16.51, the price of
  // the whole order, so the two checkouts together pay it to the cent.
  EXPECT_EQ(ginaCheckout.json()["amount"], "8.93");
  EXPECT_EQ(hugoCheckout.json()["amount"], "7.58");

  // Gina's approval sends her round only; the order is priced again.
  ASSERT_LT(answerCheckout(ginaCheckout, "approve").status, 400);
  EXPECT_EQ(lines()[0]["status"], "PENDING");
  EXPECT_EQ(lines()[1]["status"], "PENDING");
  EXPECT_EQ(lines()[2]["status"], "HOLD") << "the other guest's round waits for its own payment";
  // The held line is part of the order's total although the kitchen has not got it, so Hugo's 7.58
  // is what remains.
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["order"]["remaining"], "7.58");
  const Json guestCopy = bt::harness().query("SELECT data FROM app_public.online_order_tb WHERE uuid = $1",
                                             {QString::fromStdString(uuid)})[0]["data"];
  EXPECT_EQ(guestCopy["data"]["order"]["remaining"], "7.58") << "both copies priced again";

  // Hugo's checkout still charges his round, not Gina's again.
  const bt::Reply again = openCheckout(uuid, hugoPay, 1, tableToken);
  // Opened again after the order was priced anew. The checkout has to remember which lines it
  // stands for; computed from the whole order it could ask for 16.51.
  ASSERT_EQ(again.status, 200) << again.body.toStdString();
  EXPECT_EQ(again.json()["amount"], "7.58");
  ASSERT_LT(answerCheckout(again, "approve").status, 400);
  EXPECT_EQ(lines()[2]["status"], "PENDING");
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["order"]["remaining"], "0.00");

  // An abandoned checkout leaves its round held and nothing else of the order changed.
  Json later = hugo;
  later["p_data"]["data"]["details"].push_back(ramen());
  later["p_data"]["data"]["pay"].push_back(pending(laterPay));
  ASSERT_EQ(submit(later).status, 200);
  const bt::Reply laterCheckout = openCheckout(uuid, laterPay, 0, tableToken);
  ASSERT_EQ(laterCheckout.status, 200) << laterCheckout.body.toStdString();
  EXPECT_EQ(laterCheckout.json()["amount"], "8.93");
  // The lines are compared whole before and after, so a decline that changed a status, a time or
  // the payment they wait for would be noticed.
  const Json before = lines();
  ASSERT_LT(answerCheckout(laterCheckout, "decline").status, 400);
  EXPECT_EQ(lines(), before) << "a declined checkout releases nothing";
  EXPECT_EQ(lines()[3]["status"], "HOLD");
}

// A guest opens a checkout and then adds another round to the same pending payment before paying.
// The first page was priced at 8.93 and may no longer settle anything, since its approval would
// release lines worth 16.51.
TEST_F(GuestOrders, ALaterRoundAddingToAnOpenCheckoutMakesItAgain) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  Json round = request("T1", "dinein", {ramen()}, "pending_payment");
  const std::string uuid = round["p_uuid"].get<std::string>();
  const std::string pay = newPaymentId();
  round["p_data"]["data"]["pay"].push_back(
      Json{{"id", pay}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}});
  ASSERT_EQ(submit(round).status, 200);
  const bt::Reply first = openCheckout(uuid, pay, 0, tableToken);
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  EXPECT_EQ(first.json()["amount"], "8.93");
  // The same guest adds a round to the same open checkout: the old page is gone.
  round["p_data"]["data"]["details"].push_back(tea());
  ASSERT_EQ(submit(round).status, 200);
  EXPECT_GE(answerCheckout(first, "approve").status, 400) << "a checkout that priced less settles nothing";
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"][0]["status"], "HOLD");
  const bt::Reply remade = openCheckout(uuid, pay, 0, tableToken);
  ASSERT_EQ(remade.status, 200) << remade.body.toStdString();
  EXPECT_EQ(remade.json()["amount"], "16.51") << "both rounds, as one checkout";
  ASSERT_LT(answerCheckout(remade, "approve").status, 400);
  // All lines are checked, the note among them: one approval releases everything that waited for
  // this payment, whichever round it came from.
  for (const Json& line : stationRow(uuid)["data"]["data"]["details"]) EXPECT_EQ(line["status"], "PENDING");
}

// Dine-in without a table is only offered to someone holding the counter link's token. The same
// request is sent without a token, with a table's token and with the counter's, and the quote has
// to agree with the submit in each case.
TEST_F(GuestOrders, ServiceKindsFollowTheChannel) {
  const bt::Reply made =
      call("counter_link_token", Json{{"p_store_id", store.toStdString()}}, bt::userHeaders(bt::tenants().tokenA));
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const std::string counter = made.json().get<std::string>();
  // The link can be made by the store's own user only. A guest able to make one could order at the
  // counter from anywhere.
  EXPECT_GE(call("counter_link_token", Json{{"p_store_id", store.toStdString()}}, bt::userHeaders(tokens[0])).status,
            400)
      << "a guest makes no counter link";
  struct Case {
    const char* name;
    std::optional<std::string> token;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"dine-in from the web without a table", std::nullopt, false},
      {"dine-in with a table's token but no table", tableToken, false},
      {"dine-in with the counter link's token", counter, true},
  };
  // No cash is taken, and SetUp has left the store without a card gateway, so the accepted case
  // goes through without being paid first.
  setSetting("cash_pay", false);
  for (const Case& c : cases) {
    Json args = request(std::nullopt, "dinein", {ramen()});
    if (c.token) args["p_table_token"] = *c.token;
    // The quote asks what the round would: the same token, the same answer.
    const bt::Reply q = quote(args);
    EXPECT_EQ(q.status, c.taken ? 200 : 400) << c.name << ": the quote: " << q.body.toStdString();
    const bt::Reply r = submit(args);
    const Json row = stationRow(args["p_uuid"].get<std::string>());
    if (c.taken) {
      EXPECT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
      EXPECT_EQ(row["source"], "scanorder") << c.name;
    } else {
      EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
      EXPECT_EQ(message(r), "this service is not offered: please choose another") << c.name;
      EXPECT_TRUE(row.is_null()) << c.name;
    }
  }
  // Renewed, the counter's old link orders nothing.
  ASSERT_EQ(
      call("renew_counter_link_token", Json{{"p_store_id", store.toStdString()}}, bt::userHeaders(bt::tenants().tokenA))
          .status,
      200);
  Json old = request(std::nullopt, "dinein", {ramen()});
  old["p_table_token"] = counter;
  EXPECT_EQ(message(submit(old)), "this service is not offered: please choose another");
}

// The counter link's token is kept beside the tables' own, and is no table's: a round
// naming the counter's key as its table is refused, while the counter takes it.
TEST_F(GuestOrders, TheCounterLinksTokenOpensNoTable) {
  // Each case sends the counter's valid token, so what decides is the table named beside it. With
  // a table given the text is about the table's link; with none the token does what it is meant
  // for and the order counts as scanned.
  const bt::Reply made =
      call("counter_link_token", Json{{"p_store_id", store.toStdString()}}, bt::userHeaders(bt::tenants().tokenA));
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const std::string counter = made.json().get<std::string>();
  struct Case {
    const char* name;
    std::optional<std::string> table;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"the counter's key as a table", std::string(" counter"), false},
      {"the counter's key trimmed", std::string("counter"), false},
      {"the counter itself", std::nullopt, true},
  };
  for (const Case& c : cases) {
    Json args = request(c.table, "dinein", {ramen()});
    args["p_table_token"] = counter;
    const bt::Reply q = quote(args);
    const bt::Reply r = submit(args);
    const Json row = stationRow(args["p_uuid"].get<std::string>());
    if (c.taken) {
      EXPECT_EQ(q.status, 200) << c.name << ": " << q.body.toStdString();
      EXPECT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
      EXPECT_EQ(row["source"], "scanorder") << c.name;
    } else {
      EXPECT_EQ(message(q), "this table's link is not valid: scan the table's code again") << c.name;
      EXPECT_EQ(message(r), "this table's link is not valid: scan the table's code again") << c.name;
      EXPECT_TRUE(row.is_null()) << c.name << ": " << row.dump();
    }
  }
}

// The same unpaid table round is sent twice, first with and then without a card gateway. Where
// guests cannot pay on their phone, waiting for payment would mean they could never order, so the
// round goes to the kitchen and 8.93 stays due.
TEST_F(GuestOrders, APayFirstTableWithoutACardGatewayPlacesTheOrderUnpaid) {
  struct Case {
    const char* name;
    bool gateway;
    int status;
  };
  setSetting("pay_before_order", true);
  for (const Case& c :
       {Case{"a configured gateway: pay first", true, 400}, Case{"no gateway: placed unpaid", false, 200}}) {
    cardGateway(c.gateway);
    // A new request in each pass. With the same id the second pass would test a later round and
    // not the first one.
    const Json args = request("T1", "dinein", {ramen()});
    const bt::Reply r = submit(args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
    const Json row = stationRow(args["p_uuid"].get<std::string>());
    if (c.status == 200) {
      EXPECT_EQ(row["data"]["data"]["details"][0]["status"], "PENDING") << c.name << ": to the kitchen";
      EXPECT_EQ(r.json()["amount_due"], "8.93") << c.name << ": paid at the counter";
    } else {
      EXPECT_EQ(message(r), "please pay to place your order") << c.name;
      EXPECT_TRUE(row.is_null()) << c.name;
    }
  }
}

// Each case starts with an order whose tip of 2.00 was paid by card, then sends another round that
// names a different tip. A second guest can neither lower nor raise it, and the guest who gave it
// can raise it but not take back what was paid.
TEST_F(GuestOrders, ATipStaysItsGuestsAndAPaidTipNeverFalls) {
  struct Case {
    const char* name;
    int who;
    const char* tip;
    const char* kept;
  };
  const std::vector<Case> cases = {
      {"a second guest's round without a tip", 1, "0.00", "2.00"},
      {"a second guest's round naming 1000.00", 1, "1000.00", "2.00"},
      {"the owner's round without a tip: the paid tip stays", 0, "0.00", "2.00"},
      {"the owner raises it", 0, "3.00", "3.00"},
  };
  for (const Case& c : cases) {
    Json args = request("T1", "dinein", {ramen()});
    const std::string uuid = args["p_uuid"].get<std::string>();
    args["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "2.00";
    // The quote is taken after the tip was written into the request, so the due and the charge
    // include the 2.00 and it really is a paid tip afterwards.
    const std::string due = quote(args).json()["amount_due"].get<std::string>();
    const std::string paymentId = newPaymentId();
    ASSERT_EQ(magensa(uuid, paymentId, std::stod(due), args["p_data"], tableToken).status, 200) << c.name;
    args["p_data"]["data"]["pay"].push_back(
        Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
    ASSERT_EQ(submit(args).status, 200) << c.name;
    Json later = args;
    later["p_data"]["data"]["details"].push_back(tea());
    // The tip is part of the order block that each round sends whole. A second guest's page
    // therefore names some tip even if that guest never touched it, and 0.00 must not be read as a
    // wish to remove it.
    later["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = c.tip;
    const bt::Reply r = submit(later, c.who);
    // The round itself is accepted in all cases. A tip that is not the sender's to set is ignored;
    // it does not turn away the tea that came with it.
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
    EXPECT_EQ(r.json()["tip"], c.kept) << c.name;
    EXPECT_EQ(stationRow(uuid)["data"]["data"]["order"]["grat"]["data"]["tip"]["amount"], c.kept) << c.name;
  }
}

// Requests on the wire together: all are sent before any answer is read. `meanwhile`
// runs with the event loop turning until it says true (or a generous bound passes), then
// `release`, then the answers are awaited.
struct Call {
  QString path;
  Json body;
  bt::Headers headers;
};
std::vector<bt::Reply> together(const std::vector<Call>& calls, const std::function<bool()>& meanwhile,
                                const std::function<void()>& release) {
  // Lives only for this call. The event loop has to turn for a post to leave at all, which is why
  // the waiting below is done by processing events and not by sleeping.
  QNetworkAccessManager nam;
  std::vector<QNetworkReply*> sent;
  for (const Call& c : calls) {
    QNetworkRequest req(QUrl(bt::harness().baseFor(c.path) + c.path, QUrl::StrictMode));
    // Over HTTP/1.1 requests that run at the same time each have a connection of their own, up to
    // Qt's limit of six per host. With HTTP/2 they could share one. The callers here send two or
    // three at a time.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [k, v] : c.headers) req.setRawHeader(k, v);
    req.setRawHeader("Content-Type", "application/json");
    sent.push_back(nam.post(req, QByteArray::fromStdString(c.body.dump())));
  }
  const auto turnUntil = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    // The clock bounds each wait at 20 seconds, so a request that hangs ends in a failed check and
    // not in a test that never returns. The bound applies to each of the two waits separately.
    t.start();
    while (!done() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  turnUntil(meanwhile);
  // Called even if `meanwhile` never came true, because the lock that is held has to be let go or
  // the requests could not finish. Whether the condition was met is not reported, so a caller who
  // cares has to note it, as TwoPayersOfOneAmountDueAreChargedOnce does.
  release();
  turnUntil([&] { return std::all_of(sent.begin(), sent.end(), [](QNetworkReply* r) { return r->isFinished(); }); });
  std::vector<bt::Reply> out;
  for (QNetworkReply* r : sent) {
    bt::Reply reply;
    // A request still running after the bound gets -1, which is no HTTP status. It fails a check
    // for 200, while a check for "less than 500" alone would let it pass.
    reply.status = r->isFinished() ? r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    reply.body = r->readAll();
    out.push_back(reply);
    r->deleteLater();
  }
  return out;
}

// Requests of the gateway waiting for an order's pay lock another connection holds.
long long payLockWaiters() {
  // Counts every advisory lock wait the database server shows, not only those for one order, so
  // nothing else may be waiting on such a lock meanwhile. An unexpected result gives -1, which
  // never equals the number a test waits for.
  const Json r = bt::harness().query("SELECT count(*) AS n FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
  return r.is_array() && r.size() == 1 ? r[0]["n"].get<long long>() : -1;
}

Json cardBody(const QString& store, const std::string& orderId, const std::string& paymentId, double amount,
              const std::string& tt) {
  // The body of a charge for an order that is already stored: there is no `order` in it, so the
  // due is that of the stored order. Tests that charge a round before placing it add the field
  // themselves.
  return Json{{"store_id", store.toStdString()}, {"order_id", orderId},  {"payment_id", paymentId},
              {"amount", amount},               {"card_number", "4111111111111111"}, {"expiration", "1230"},
              {"cvv", "123"},                   {"card_holder_name", "Guest"},       {"table_token", tt}};
}

Json chargesOf(const std::string& uuid) {
  // One row for each charge the gateway took for the order, placed or not. The number of rows
  // shows whether a guest's money was taken twice even if the order itself looks right.
  return bt::harness().query("SELECT payment_id, used_by FROM app_public.online_card_charges WHERE order_uuid = $1",
                             {QString::fromStdString(uuid)});
}

// Two guests tap "Pay" for one amount due at once. A test connection holds the order's
// lock until both charges wait for it, so the verdict is the lock's, not scheduling's:
// the one priced second finds the first one's charge and is charged nothing.
TEST_F(GuestOrders, TwoPayersOfOneAmountDueAreChargedOnce) {
  Json args = request("T1", "dinein", {ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  ASSERT_EQ(submit(args).status, 200);
  // A connection of the test's own, separate from those of the gateway. It takes the lock inside
  // an open transaction, so the lock lasts until the COMMIT handed to together() as the release.
  kestrio::gateway::PgConn holder;
  std::string error;
  ASSERT_TRUE(holder.connect(bt::harness().dbUrl().toStdString(), &error)) << error;
  ASSERT_TRUE(holder.exec("BEGIN"));
  ASSERT_TRUE(holder.exec("SELECT app_public.guest_order_pay_lock($1)", {uuid}, nullptr, nullptr));
  std::vector<Call> calls;
  // The two charges differ in guest and payment id but name the same order and the same 8.93.
  // Equal ids would be recognised as one payment, and the test would not show what happens to two.
  for (int who : {0, 1})
    calls.push_back({"/functions/v1/magensa-checkout", cardBody(store, uuid, newPaymentId(), 8.93, tableToken),
                     bt::userHeaders(tokens[who])});
  bool bothWaited = false;
  // The condition is stored in bothWaited as well as returned, since together() goes on after its
  // time bound either way. The check after it tells a real race from two charges that simply ran
  // one after the other.
  const std::vector<bt::Reply> replies = together(
      calls, [&] { return bothWaited = payLockWaiters() == 2; }, [&] { holder.exec("COMMIT"); });
  EXPECT_TRUE(bothWaited) << "each charge waits for the order's lock";
  std::multiset<int> statuses;
  for (const bt::Reply& r : replies) {
    statuses.insert(r.status);
    if (r.status == 409) EXPECT_EQ(message(r), "this order has nothing left to pay");
    if (r.status == 200) EXPECT_EQ(r.json()["approved"], true) << r.body.toStdString();
  }
  // Which guest wins is left open, as it depends on who gets the lock first. A multiset compares
  // the two answers without regard to order.
  EXPECT_EQ(statuses, (std::multiset<int>{200, 409}));
  EXPECT_EQ(chargesOf(uuid).size(), 1u) << "one charge of the one amount due: " << chargesOf(uuid).dump();
}

// A guest's charge approved and not placed yet is money the order has: a second guest's
// quote and charge leave it out, and money above the total that still arrives (the station
// took cash meanwhile) is the store's to refund, its station told.
TEST_F(GuestOrders, AnApprovalNotYetPlacedCountsAgainstTheDue) {
  Json args = request("T1", "dinein", {ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  ASSERT_EQ(submit(args).status, 200);
  const std::string ginaPay = newPaymentId();
  const bt::Reply gina = bt::post("/functions/v1/magensa-checkout", cardBody(store, uuid, ginaPay, 8.93, tableToken),
                                  bt::userHeaders(tokens[0]));
  ASSERT_EQ(gina.status, 200) << gina.body.toStdString();

  // Gina's charge is approved but no round has placed it in the order. If only the stored payments
  // counted, Hugo would be asked for the 8.93 again.
  const bt::Reply quoted = quote(args, 1);
  ASSERT_EQ(quoted.status, 200) << quoted.body.toStdString();
  EXPECT_EQ(quoted.json()["amount_due"], "0.00") << "the other guest's approval is counted";
  EXPECT_EQ(quote(args, 0).json()["amount_due"], "0.00")
      << "her own quote counts it too, as her charge does; her page asks the same charge again by its id";
  // The same payment id a second time is recognised as the same charge and gets a text of its own.
  // A page whose first reply was lost can tell from it that the money was taken.
  const bt::Reply same = bt::post("/functions/v1/magensa-checkout", cardBody(store, uuid, ginaPay, 8.93, tableToken),
                                  bt::userHeaders(tokens[0]));
  EXPECT_EQ(same.status, 409);
  EXPECT_EQ(message(same), "this payment was already charged");
  const bt::Reply hugo = bt::post("/functions/v1/magensa-checkout", cardBody(store, uuid, newPaymentId(), 8.93, tableToken),
                                  bt::userHeaders(tokens[1]));
  EXPECT_EQ(hugo.status, 409) << hugo.body.toStdString();
  EXPECT_EQ(message(hugo), "this order has nothing left to pay");
  EXPECT_EQ(chargesOf(uuid).size(), 1u);

  // The station takes cash for the check before Gina's page places her charge.
  const Json cash{{"id", newPaymentId()}, {"method", "CASH"},   {"kind", "cash"},
                  {"action", "SALE"},     {"status", "APPROVED"}, {"amount", "8.93"}, {"total", "8.93"}};
  // Writes to the station's copy only and does not touch the stored remainder, like a payment
  // taken at the till while the guest's page is still open. With jsonb, || appends the one-element
  // array to the payments that are there.
  bt::harness().query(
      "UPDATE app_public.order_tb SET data = jsonb_set(data, '{data,pay}', (data #> '{data,pay}') || $2::jsonb) "
      "WHERE id = $1",
      {QString::fromStdString(uuid), QString::fromStdString(Json::array({cash}).dump())});
  args["p_data"]["data"]["pay"].push_back(Json{{"id", ginaPay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  // The round is still accepted although the order was already paid, because the card has been
  // charged and the money must be on record. 8.93 in cash and 8.93 by card for a total of 8.93
  // leave 8.93 to refund.
  const bt::Reply placed = submit(args);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const Json notices = bt::harness().query(
      "SELECT amount::text AS amount, reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
      {QString::fromStdString(ginaPay)});
  ASSERT_EQ(notices.size(), 1u) << "the excess is noticed: " << notices.dump();
  EXPECT_EQ(notices[0]["amount"], "8.93");
  EXPECT_EQ(notices[0]["reason"], "the order was paid more than its total");
  // The message carries the payment id in its header, so exactly the notice for this payment is
  // counted and not those of other tests.
  EXPECT_EQ(bt::harness()
                .query("SELECT 1 FROM app_public.msg_tb WHERE type = 'guest_charge_notice' AND header ->> 'payment_id' = $1",
                       {QString::fromStdString(ginaPay)})
                .size(),
            1u)
      << "the station hears of it";
}

// A hosted checkout approved after the station closed, voided or removed the check: the
// money is no payment of it. The charge stays out of use, one refund notice and one
// station message are filed, the record reads "REFUNDED" in both copies and nothing else
// of the order changes, and the page and the payment's status say so.
TEST_F(GuestOrders, ACheckoutThatMeetsAClosedCheckIsRefundedNotPaid) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  struct Case {
    const char* name;
    const char* station;  // what the station does to the check
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"closed by cash", "UPDATE app_public.order_tb SET status = 'CLOSED' WHERE id = $1", "the order is closed"},
      {"voided", "UPDATE app_public.order_tb SET status = 'VOID' WHERE id = $1", "the order is closed"},
      {"voided from the void dialog", "UPDATE app_public.order_tb SET status = 'VOIDED' WHERE id = $1",
       "the order is closed"},
      {"removed", "DELETE FROM app_public.order_tb WHERE id = $1", "the order is gone"},
  };
  for (const Case& c : cases) {
    Json round = request("T1", "dinein", {ramen()}, "pending_payment");
    const std::string uuid = round["p_uuid"].get<std::string>();
    const std::string pay = newPaymentId();
    round["p_data"]["data"]["pay"].push_back(Json{
        {"id", pay}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}});
    ASSERT_EQ(submit(round).status, 200) << c.name;
    const bt::Reply opened = openCheckout(uuid, pay, 0, tableToken);
    ASSERT_EQ(opened.status, 200) << c.name << ": " << opened.body.toStdString();
    bt::harness().query(QString::fromLatin1(c.station), {QString::fromStdString(uuid)});
    // Reads both copies in one row. The two inner selects give null for a copy that is gone, and
    // since there is no outer table there is always exactly one row, so [0] is valid even after
    // the deletion.
    const auto copies = [&] {
      return bt::harness().query(
          "SELECT (SELECT data FROM app_public.order_tb WHERE id = $1) AS station, "
          "(SELECT data FROM app_public.online_order_tb WHERE uuid = $1) AS guest",
          {QString::fromStdString(uuid)})[0];
    };
    const Json before = copies();
    const bt::Reply page = answerCheckout(opened, "approve");
    EXPECT_EQ(page.status, 200) << c.name;
    EXPECT_NE(page.body.indexOf("the store will refund"), -1) << c.name << ": " << page.body.toStdString();
    const Json after = copies();
    for (const char* copy : {"station", "guest"}) {
      // After the deletion the station has no copy to compare. It must still be null after the
      // approval: a payment that comes too late may not bring the order back.
      if (before[copy].is_null()) {
        EXPECT_TRUE(after[copy].is_null()) << c.name;
        continue;
      }
      // Lines and prices must be what they were when the check ended, so the held ramen is not
      // released and the total is not worked out anew. Only the payment record may differ.
      EXPECT_EQ(after[copy]["data"]["details"], before[copy]["data"]["details"]) << c.name << ": " << copy;
      EXPECT_EQ(after[copy]["data"]["order"], before[copy]["data"]["order"]) << c.name << ": " << copy;
      ASSERT_EQ(after[copy]["data"]["pay"].size(), 1u) << c.name << ": " << copy;
      EXPECT_EQ(after[copy]["data"]["pay"][0]["status"], "REFUNDED") << c.name << ": " << copy;
      EXPECT_EQ(after[copy]["data"]["pay"][0]["amount"], "8.93") << c.name << ": " << copy;
    }
    // This is what the guest's page asks while it waits. It has to say REFUNDED with the amount
    // even when the station's row was deleted, so the answer cannot depend on that row.
    const bt::Reply status =
        call("get_online_order_payment_status",
             Json{{"p_uuid", uuid}, {"p_payment_id", pay}, {"p_table_token", tableToken}}, bt::userHeaders(tokens[0]));
    EXPECT_EQ(status.json()["status"], "REFUNDED") << c.name << ": " << status.body.toStdString();
    EXPECT_EQ(status.json()["amount"], "8.93") << c.name << ": " << status.body.toStdString();
    const Json charge = bt::harness().query(
        "SELECT used_by, unplaced_at IS NOT NULL AS out_of_use FROM app_public.online_card_charges "
        "WHERE payment_id = $1",
        {QString::fromStdString(pay)});
    ASSERT_EQ(charge.size(), 1u) << c.name;
    // used_by stays empty and unplaced_at is filled: the charge belongs to no order and is also
    // out of reach for a later round that might want to count it as paid.
    EXPECT_TRUE(charge[0]["used_by"].is_null()) << c.name;
    EXPECT_EQ(charge[0]["out_of_use"], true) << c.name;
    const Json notices = bt::harness().query(
        "SELECT amount::text AS amount, reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
        {QString::fromStdString(pay)});
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0]["amount"], "8.93") << c.name;
    EXPECT_EQ(notices[0]["reason"], c.reason) << c.name;
    EXPECT_EQ(bt::harness()
                  .query("SELECT 1 FROM app_public.msg_tb WHERE type = 'guest_charge_notice' "
                         "AND header ->> 'payment_id' = $1",
                         {QString::fromStdString(pay)})
                  .size(),
              1u)
        << c.name << ": the station hears of it once";
  }
}

// A hosted checkout approved after the station took cash for the same lines: the order
// keeps both payments and the store is told to refund the card's excess.
TEST_F(GuestOrders, AnApprovalIntoAnOrderPaidMeanwhileIsNoticed) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  Json round = request("T1", "dinein", {ramen()}, "pending_payment");
  const std::string uuid = round["p_uuid"].get<std::string>();
  const std::string pay = newPaymentId();
  round["p_data"]["data"]["pay"].push_back(Json{
      {"id", pay}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}});
  // The order stored here has its lines on hold for the pending payment. The cash that follows is
  // added by a plain update, which leaves the lines and the stored remainder as they were.
  ASSERT_EQ(submit(round).status, 200);
  const bt::Reply opened = openCheckout(uuid, pay, 0, tableToken);
  ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
  const Json cash{{"id", newPaymentId()}, {"method", "CASH"},   {"kind", "cash"},
                  {"action", "SALE"},     {"status", "APPROVED"}, {"amount", "8.93"}, {"total", "8.93"}};
  bt::harness().query(
      "UPDATE app_public.order_tb SET data = jsonb_set(data, '{data,pay}', (data #> '{data,pay}') || $2::jsonb) "
      "WHERE id = $1",
      {QString::fromStdString(uuid), QString::fromStdString(Json::array({cash}).dump())});
  ASSERT_LT(answerCheckout(opened, "approve").status, 400);
  // The total of 8.93 less the cash and less the card, both 8.93, gives -8.93. The overpayment is
  // left visible in the order and is not cut off at zero.
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["order"]["remaining"], "-8.93");
  const Json notices = bt::harness().query(
      "SELECT amount::text AS amount, reason FROM app_public.guest_charge_notices WHERE payment_id = $1",
      {QString::fromStdString(pay)});
  ASSERT_EQ(notices.size(), 1u) << "the excess is noticed";
  EXPECT_EQ(notices[0]["amount"], "8.93");
  EXPECT_EQ(notices[0]["reason"], "the order was paid more than its total");
}

// Gina pays her round with a tip of 8.00; Hugo adds a round nobody paid yet; Gina's next
// round names no tip. What her card paid as tip stays the order's tip, and her record says
// what of her charge was tip.
TEST_F(GuestOrders, APaidTipStaysPaidWhenAnotherGuestsRoundIsUnpaid) {
  Json args = request("T1", "dinein", {ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  args["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "8.00";
  const bt::Reply quoted = quote(args);
  ASSERT_EQ(quoted.status, 200) << quoted.body.toStdString();
  // 8.25 for the ramen, 0.68 tax and 8.00 tip. The tip is not taxed, and no fee is added at a
  // table.
  ASSERT_EQ(quoted.json()["amount_due"], "16.93");
  const std::string paymentId = newPaymentId();
  ASSERT_EQ(magensa(uuid, paymentId, 16.93, args["p_data"], tableToken).status, 200);
  args["p_data"]["data"]["pay"].push_back(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  ASSERT_EQ(submit(args).status, 200);
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["pay"][0]["tip"], "8.00") << "the record carries its tip";

  // Hugo's copy still holds Gina's approved payment and names a tip of 0.00. His tea is unpaid, so
  // the order owes money again, and the paid tip must not be used to make up for it.
  Json hugo = args;
  hugo["p_data"]["data"]["details"].push_back(tea());
  hugo["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "0.00";
  ASSERT_EQ(submit(hugo, 1).status, 200);
  // Gina's own next round repeats the 0.00 from the copied request. She is the one who gave the
  // tip, yet what her card has already paid is kept.
  Json gina = hugo;
  gina["p_data"]["data"]["details"].push_back(tea());
  const bt::Reply next = submit(gina);
  ASSERT_EQ(next.status, 200) << next.body.toStdString();
  EXPECT_EQ(next.json()["tip"], "8.00");
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["order"]["grat"]["data"]["tip"]["amount"], "8.00");
}

// A holder of the table's code opens a checkout of one ramen with a tip of 1000.00: the tip
// is that checkout's proposal, priced into it alone; the next guest's due knows nothing of
// it, and the decline drops it.
TEST_F(GuestOrders, APendingCheckoutsTipIsItsOwnUntilApproved) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  const auto pending = [](const std::string& id) {
    return Json{
        {"id", id}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}};
  };
  // Returns the tip by value, since the row it is given may be a temporary. It reads the amount
  // the order was priced with and not the value the guest typed.
  const auto tipOf = [](const Json& row) { return row["data"]["data"]["order"]["grat"]["data"]["tip"]["amount"]; };
  struct Case {
    const char* name;
    const char* answer;
    const char* tipAfter;
  };
  // Both outcomes start from the same position, so the tip before the answer is checked twice and
  // only the end differs: dropped after a decline, part of the order after an approval.
  for (const Case& c : std::vector<Case>{{"declined", "decline", "0.00"}, {"approved", "approve", "1000.00"}}) {
    Json hugo = request("T1", "dinein", {ramen()}, "pending_payment");
    const std::string uuid = hugo["p_uuid"].get<std::string>();
    const std::string hugoPay = newPaymentId();
    hugo["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "1000.00";
    hugo["p_data"]["data"]["pay"].push_back(pending(hugoPay));
    ASSERT_EQ(submit(hugo, 1).status, 200) << c.name;
    EXPECT_EQ(tipOf(stationRow(uuid)), "0.00") << c.name << ": a checkout not yet paid sets no tip";

    // Gina's request has Hugo's line and her own tea, no tip and no payment. The expected 7.58 is
    // the tea alone: neither his unpaid ramen nor his 1000.00 is asked of her.
    Json gina = hugo;
    gina["p_data"]["data"]["details"].push_back(tea());
    gina["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "0.00";
    gina["p_data"]["data"]["pay"] = Json::array();
    const bt::Reply ginaQuote = quote(gina);
    ASSERT_EQ(ginaQuote.status, 200) << c.name << ": " << ginaQuote.body.toStdString();
    EXPECT_EQ(ginaQuote.json()["amount_due"], "7.58") << c.name << ": the next guest pays her own round";

    const bt::Reply opened = openCheckout(uuid, hugoPay, 1, tableToken);
    ASSERT_EQ(opened.status, 200) << c.name << ": " << opened.body.toStdString();
    // The round at 8.93 and the tip of 1000.00. The stored order shows a tip of 0.00 at this
    // point, so the proposal has to be kept with the payment it belongs to.
    EXPECT_EQ(opened.json()["amount"], "1008.93") << c.name << ": the checkout pays its round and its tip";
    ASSERT_LT(answerCheckout(opened, c.answer).status, 400) << c.name;
    const Json row = stationRow(uuid);
    EXPECT_EQ(tipOf(row), c.tipAfter) << c.name;
    EXPECT_FALSE(row["data"]["data"]["pay"][0].contains("proposed_tip")) << c.name << ": settled, the proposal goes";
    // Asked again after the answer. Her due must be the same after a decline and after an
    // approval, since in neither case has anything changed about her tea.
    const bt::Reply after = quote(gina);
    EXPECT_EQ(after.json()["amount_due"], "7.58") << c.name;
    if (std::string(c.answer) == "approve") {
      EXPECT_EQ(row["data"]["data"]["pay"][0]["tip"], "1000.00");
    }
  }
}

// Hugo's round names Gina's open checkout as the one his four teas wait for: refused,
// nothing stored, nor may his page open her checkout; her page still pays her 8.93.
TEST_F(GuestOrders, ARoundNamingAnotherGuestsCheckoutIsRefused) {
  // Gina has an open checkout worth 8.93. Accepting Hugo's teas into it would mean that her
  // payment covers his lines, or that her page goes stale because the sum changed, so his round is
  // refused whole.
  setSetting("pay_before_order", true);
  cardGateway(true);
  Json gina = request("T1", "dinein", {ramen()}, "pending_payment");
  const std::string uuid = gina["p_uuid"].get<std::string>();
  const std::string ginaPay = newPaymentId();
  gina["p_data"]["data"]["pay"].push_back(Json{
      {"id", ginaPay}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}});
  ASSERT_EQ(submit(gina).status, 200);
  const bt::Reply ginaCheckout = openCheckout(uuid, ginaPay, 0, tableToken);
  ASSERT_EQ(ginaCheckout.status, 200) << ginaCheckout.body.toStdString();
  ASSERT_EQ(ginaCheckout.json()["amount"], "8.93");

  const Json before = stationRow(uuid)["data"];
  // The copy contains Gina's pending record and Hugo adds none of his own. His teas could only
  // wait for hers, which is exactly what is to be refused.
  Json hugo = gina;
  Json teas = tea();
  teas["count"] = "4";
  hugo["p_data"]["data"]["details"].push_back(teas);
  const bt::Reply refused = submit(hugo, 1);
  EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
  EXPECT_EQ(message(refused), "this checkout belongs to another guest");
  EXPECT_EQ(stationRow(uuid)["data"], before) << "nothing stored";
  // The table token is valid and the ids are right, but the caller is Hugo. A checkout can be
  // opened by the guest whose round it pays and not by everyone at the table.
  const bt::Reply foreign = openCheckout(uuid, ginaPay, 1, tableToken);
  EXPECT_EQ(foreign.status, 403) << foreign.body.toStdString();

  // Uses the page opened before Hugo's attempt. If the refused round had touched the checkout,
  // this older page would no longer be accepted.
  ASSERT_LT(answerCheckout(ginaCheckout, "approve").status, 400) << "her page is still her checkout";
  const Json row = stationRow(uuid);
  EXPECT_EQ(row["data"]["data"]["pay"][0]["amount"], "8.93");
  EXPECT_EQ(row["data"]["data"]["details"].size(), 2u) << "her line and her note";
  EXPECT_EQ(row["data"]["data"]["details"][0]["status"], "PENDING");
}

// A placed order's later round waits for its checkout, which is declined, then paid: the
// order reads "submitted" throughout, the paid round has its receipt while the other waits,
// and the declined checkout opens again for the same lines.
TEST_F(GuestOrders, ADeclinedCheckoutOpensAgainForItsLinesAndTheOrderStaysSubmitted) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  Json args = request("T1", "dinein", {ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  const std::string charged = newPaymentId();
  ASSERT_EQ(magensa(uuid, charged, 8.93, args["p_data"], tableToken).status, 200);
  args["p_data"]["data"]["pay"].push_back(Json{{"id", charged}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  ASSERT_EQ(submit(args).status, 200);
  // Joins the status column and the status inside the document as "column/document", so one
  // comparison shows when either of them leaves "submitted".
  const auto status = [&] {
    const Json r = bt::harness().query("SELECT status, data ->> 'status' AS doc FROM app_public.online_order_tb "
                                       "WHERE uuid = $1",
                                       {QString::fromStdString(uuid)});
    return r[0]["status"].get<std::string>() + "/" + r[0]["doc"].get<std::string>();
  };
  ASSERT_EQ(status(), "submitted/submitted");

  Json later = args;
  // Both places that hold the status are changed, and both ask for pending_payment. The stored
  // order has to keep "submitted" all the same, because its first round is paid and in the
  // kitchen.
  later["p_status"] = "pending_payment";
  later["p_data"]["status"] = "pending_payment";
  later["p_data"]["data"]["details"].push_back(tea());
  const std::string pay = newPaymentId();
  later["p_data"]["data"]["pay"].push_back(Json{
      {"id", pay}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}});
  const bt::Reply held = submit(later);
  ASSERT_EQ(held.status, 200) << held.body.toStdString();
  EXPECT_EQ(status(), "submitted/submitted") << "a hold is a line's state";
  // Asks for the guest's receipt of the whole order. It is called while one round is on hold and
  // again at the end, and has to be answered both times.
  const auto receipt = [&] {
    return bt::post("/functions/v1/guest-receipt", Json{{"store_id", store.toStdString()}, {"order_id", uuid}},
                    bt::userHeaders(tokens[0]));
  };
  const bt::Reply paidRound = receipt();
  EXPECT_EQ(paidRound.status, 200) << "the paid round's receipt: " << paidRound.body.toStdString();

  const bt::Reply first = openCheckout(uuid, pay, 0, tableToken);
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  EXPECT_EQ(first.json()["amount"], "7.58");
  ASSERT_LT(answerCheckout(first, "decline").status, 400);
  EXPECT_EQ(status(), "submitted/submitted");
  // The first round's line and note, then the later round's line.
  EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"][2]["status"], "HOLD");

  const bt::Reply again = openCheckout(uuid, pay, 0, tableToken);
  ASSERT_EQ(again.status, 200) << "the declined checkout opens again: " << again.body.toStdString();
  EXPECT_EQ(again.json()["amount"], "7.58") << "for the same lines";
  // The amount is the same but the address must be new: the declined session is finished and
  // cannot be answered a second time with another result.
  EXPECT_NE(again.json()["checkout_url"], first.json()["checkout_url"]) << "a new page";
  ASSERT_LT(answerCheckout(again, "approve").status, 400);
  const Json row = stationRow(uuid);
  EXPECT_EQ(row["data"]["data"]["details"][2]["status"], "PENDING") << "released";
  EXPECT_EQ(row["data"]["data"]["order"]["remaining"], "0.00");
  EXPECT_EQ(status(), "submitted/submitted");
  EXPECT_EQ(receipt().status, 200);
}

// The secret stands in for a sign-in. It is told once, to whoever placed the order, and anyone who
// shows it may add a round. Adding a round neither makes the sender the owner nor repeats the
// secret to them.
TEST_F(GuestOrders, AnOrderKeepsItsPlacerAndItsSecretGoesToThemAlone) {
  setSetting("online_require_otp", false);
  Json placed = request(std::nullopt, "pickup", {ramen()});
  const std::string uuid = placed["p_uuid"].get<std::string>();
  const bt::Reply first = call("submit_online_order", placed, bt::anonHeaders());
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const std::string secret = first.json().value("order_secret", "");
  ASSERT_EQ(secret.size(), 64u);
  struct Case {
    const char* name;
    bt::Headers headers;
    std::optional<std::string> secret;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a signed-in guest without the secret", bt::userHeaders(tokens[1]), std::nullopt, false},
      {"anonymous without the secret", bt::anonHeaders(), std::nullopt, false},
      {"anonymous with another secret", bt::anonHeaders(), std::string(64, 'a'), false},
      {"a signed-in guest with the secret", bt::userHeaders(tokens[1]), secret, true},
  };
  for (const Case& c : cases) {
    Json later = placed;
    later["p_data"]["data"]["details"].push_back(tea());
    // The request is kept before the secret is put in, so no later case inherits it. The lines do
    // add up: the accepted round at the end also brings the teas of the three refused ones.
    placed = later;
    if (c.secret) later["p_order_secret"] = *c.secret;
    const bt::Reply r = call("submit_online_order", later, c.headers);
    if (c.taken) {
      EXPECT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
      EXPECT_FALSE(r.json().contains("order_secret")) << c.name << ": the secret is the placer's";
    } else {
      EXPECT_EQ(message(r), "the order belongs to another guest") << c.name;
    }
  }
  const Json owner = bt::harness().query("SELECT owner_user_id FROM app_public.online_order_tb WHERE uuid = $1",
                                         {QString::fromStdString(uuid)});
  // The order was placed without a sign-in, so it has no owner. Hugo's accepted round was signed
  // in, and writing his id here would take the order away from the anonymous guest.
  EXPECT_TRUE(owner[0]["owner_user_id"].is_null()) << "a later round never makes its sender the owner";

  // At a table the second guest's round neither takes the order nor learns its secret.
  const auto ownerOf = [](const std::string& id) {
    return bt::harness().query("SELECT owner_user_id FROM app_public.online_order_tb WHERE uuid = $1",
                               {QString::fromStdString(id)})[0]["owner_user_id"];
  };
  // At a table a second guest needs no secret, as the table's token lets everyone there add a
  // round. The reply still must not give the secret away, and Gina must remain the owner.
  Json table = request("T1", "dinein", {ramen()});
  ASSERT_EQ(submit(table).status, 200);
  const Json tableOwner = ownerOf(table["p_uuid"].get<std::string>());
  ASSERT_TRUE(tableOwner.is_string());
  table["p_data"]["data"]["details"].push_back(tea());
  const bt::Reply second = submit(table, 1);
  ASSERT_EQ(second.status, 200) << second.body.toStdString();
  EXPECT_FALSE(second.json().contains("order_secret"));
  EXPECT_EQ(ownerOf(table["p_uuid"].get<std::string>()), tableOwner) << "the first guest stays the owner";
}

// An anonymous guest pays their placed web order by card, its later round or what it
// still owes: the charge carries the order's secret, as the rounds do; without it the
// order is another guest's.
TEST_F(GuestOrders, AnAnonymousGuestPaysTheirPlacedOrderByCardWithItsSecret) {
  setSetting("online_require_otp", false);
  Json placed = request(std::nullopt, "pickup", {ramen()});
  const std::string uuid = placed["p_uuid"].get<std::string>();
  const bt::Reply first = call("submit_online_order", placed, bt::anonHeaders());
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const std::string secret = first.json().value("order_secret", "");
  ASSERT_EQ(secret.size(), 64u);
  // Marks the lines as already sent, the way a page keeps them after its order was placed. The
  // later round is copied after this, so in it only the tea is unmarked.
  for (Json& line : placed["p_data"]["data"]["details"]) line["submitted"] = true;
  Json later = placed;
  later["p_data"]["data"]["details"].push_back(tea());
  struct Case {
    const char* name;
    bool laterRound;  // the charge names the order with a new line; else what it owes
    std::optional<std::string> secret;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a later round without the secret", true, std::nullopt, false},
      {"a later round with another secret", true, std::string(64, 'b'), false},
      {"what it owes without the secret", false, std::nullopt, false},
      {"what it owes with the secret", false, secret, true},
  };
  for (const Case& c : cases) {
    Json asked = c.laterRound ? later : placed;
    // The quote gets the right secret in every case, so the amount charged is always correct. When
    // the charge is refused, the secret in its own body is the only thing that can be the reason.
    asked["p_order_secret"] = secret;
    const bt::Reply q = call("quote_online_order", asked, bt::anonHeaders());
    ASSERT_EQ(q.status, 200) << c.name << ": " << q.body.toStdString();
    Json body{{"store_id", store.toStdString()},
              {"order_id", uuid},
              {"payment_id", newPaymentId()},
              {"amount", std::stod(q.json()["amount_due"].get<std::string>())},
              {"card_number", "4111111111111111"},
              {"expiration", "1230"},
              {"cvv", "123"},
              {"card_holder_name", "Gina Guest"}};
    // Without `order` the charge is for what the stored order owes; with it, for the round it
    // contains. Both ways have to ask for the secret. The charge calls it order_secret, while the
    // procedures call it p_order_secret.
    if (c.laterRound) body["order"] = later["p_data"];
    if (c.secret) body["order_secret"] = *c.secret;
    const bt::Reply r = bt::post("/functions/v1/magensa-checkout", body, bt::anonHeaders());
    if (c.taken) {
      EXPECT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
      EXPECT_EQ(r.json().value("approved", false), true) << c.name << ": " << r.body.toStdString();
    } else {
      EXPECT_EQ(message(r), "the order belongs to another guest") << c.name << ": " << r.status;
    }
  }
  // The later round paid with its secret.
  Json body{{"store_id", store.toStdString()},   {"order_id", uuid},         {"payment_id", newPaymentId()},
            {"card_number", "4111111111111111"}, {"expiration", "1230"},     {"cvv", "123"},
            {"card_holder_name", "Gina Guest"},  {"order", later["p_data"]}, {"order_secret", secret}};
  later["p_order_secret"] = secret;
  const bt::Reply q = call("quote_online_order", later, bt::anonHeaders());
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  // What it owes was charged above and is not placed yet: the quote, as the charge, asks
  // the new line alone.
  EXPECT_EQ(q.json()["amount_due"], "7.58") << q.body.toStdString();
  body["amount"] = std::stod(q.json()["amount_due"].get<std::string>());
  const bt::Reply r = bt::post("/functions/v1/magensa-checkout", body, bt::anonHeaders());
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(r.json().value("approved", false), true) << r.body.toStdString();
}

// A page makes the secret of the order it places and sends it with the placing round: a
// page whose reply was lost sends the same round again and finds the one order it placed.
TEST_F(GuestOrders, APlacingRoundWhoseReplyWasLostIsSentAgainWithItsOwnSecret) {
  setSetting("online_require_otp", false);
  const auto secretOf = [](const std::string& id) {
    return bt::harness().query("SELECT order_secret FROM app_public.online_order_tb WHERE uuid = $1",
                               {QString::fromStdString(id)})[0]["order_secret"];
  };
  // 64 hex digits, the length the backend's own secrets have in these tests.
  const std::string pageSecret = newPaymentId() + newPaymentId();
  Json placed = request(std::nullopt, "pickup", {ramen()});
  placed["p_order_secret"] = pageSecret;
  const std::string uuid = placed["p_uuid"].get<std::string>();
  const bt::Reply first = call("submit_online_order", placed, bt::anonHeaders());
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  // The reply is lost on its way; the order is stored under the page's secret.
  EXPECT_EQ(first.json().value("order_secret", ""), pageSecret) << "the placing reply keeps its shape";
  EXPECT_EQ(secretOf(uuid), pageSecret);
  const Json seq = stationRow(uuid)["daily_seq"];

  struct Case {
    const char* name;
    std::optional<std::string> secret;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"the same round again, with the page's secret", pageSecret, true},
      {"another caller without the secret", std::nullopt, false},
      {"another caller with a secret of its own", newPaymentId() + newPaymentId(), false},
  };
  for (const Case& c : cases) {
    Json again = placed;
    // The stored request carries the secret, so it is removed first and set only where the case
    // has one. Otherwise the second case would send it along without meaning to.
    again.erase("p_order_secret");
    if (c.secret) again["p_order_secret"] = *c.secret;
    const bt::Reply r = call("submit_online_order", again, bt::anonHeaders());
    if (c.taken) {
      EXPECT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
      // The repeated round is answered with the order that already exists. The line ids are the
      // same as before, so nothing is added, and the count, the number and the secret are checked
      // once more below.
      EXPECT_EQ(r.json()["uuid"], uuid) << c.name;
      EXPECT_FALSE(r.json().contains("order_secret")) << c.name << ": told once, to the placing round";
    } else {
      EXPECT_EQ(message(r), "the order belongs to another guest") << c.name;
    }
  }
  const Json row = stationRow(uuid);
  EXPECT_EQ(row["data"]["data"]["details"].size(), 2u) << "one order with its one line and one note";
  EXPECT_EQ(row["daily_seq"], seq) << "one number";
  EXPECT_EQ(bt::harness().query("SELECT count(*)::int AS n FROM app_public.online_order_tb WHERE uuid = $1",
                                {QString::fromStdString(uuid)})[0]["n"],
            1);
  EXPECT_EQ(secretOf(uuid), pageSecret) << "no later round changes the secret";

  // A secret too short to stand for the placer is not adopted: the backend makes its own.
  Json weak = request(std::nullopt, "pickup", {ramen()});
  // Four characters could be guessed, so the backend does not take them as a secret. The order is
  // still placed, and the reply has a 64-character secret that is also the stored one.
  weak["p_order_secret"] = "1234";
  const bt::Reply made = call("submit_online_order", weak, bt::anonHeaders());
  ASSERT_EQ(made.status, 200) << made.body.toStdString();
  const std::string own = made.json().value("order_secret", "");
  EXPECT_EQ(own.size(), 64u);
  EXPECT_EQ(secretOf(weak["p_uuid"].get<std::string>()), own);
}

TEST_F(GuestOrders, RoundsThatBringNothingTakeNoRoomAndQuotesHaveWindowsOfTheirOwn) {
  // Rounds that add nothing, as a page resends them: answered, neither stored nor counted.
  bt::harness().query("DELETE FROM app_public.guest_submit_rounds");
  // Two rounds are allowed for the order and for the table. The first submit uses one, the five
  // repeats must use none, and the round with the tea then takes the second. Were even one repeat
  // counted, that last round would get a 429.
  limit("order", 2);
  limit("table", 2);
  Json args = request("T1", "dinein", {ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  ASSERT_EQ(submit(args).status, 200);
  // The version of the stored document is the sign that nothing was written, even if the content
  // would have come out the same.
  const Json version = stationRow(uuid)["data"]["version"];
  for (int i = 0; i < 5; ++i) {
    const bt::Reply again = submit(args, 1);
    ASSERT_EQ(again.status, 200) << i << ": " << again.body.toStdString();
    EXPECT_EQ(again.json()["status"], "submitted");
    EXPECT_EQ(again.json()["amount_due"], "8.93");
  }
  EXPECT_EQ(stationRow(uuid)["data"]["version"], version) << "nothing stored";
  args["p_data"]["data"]["details"].push_back(tea());
  const bt::Reply honest = submit(args);
  EXPECT_EQ(honest.status, 200) << "the honest round still has its room: " << honest.body.toStdString();

  // Quotes: a window per order and per caller.
  limits(100000);
  limit("quote_order", 2);
  const Json quoted = request(std::nullopt, "pickup", {ramen()});
  EXPECT_EQ(quote(quoted).status, 200);
  // Hugo quotes Gina's order. The window belongs to the order, so his quote uses it up for both of
  // them and the third is refused.
  EXPECT_EQ(quote(quoted, 1).status, 200);
  const bt::Reply third = quote(quoted);
  EXPECT_EQ(third.status, 429) << third.body.toStdString();
  EXPECT_EQ(message(third), "Please wait a moment before sending again");
  EXPECT_EQ(quote(request(std::nullopt, "pickup", {ramen()})).status, 200) << "another order's window";
  // Opens all windows again and clears the counted quotes, so that the caller's window starts at
  // zero. Fresh orders are used from here on, which keeps the window per order out of it.
  limits(100000);
  limit("quote_caller", 2);
  EXPECT_EQ(quote(request(std::nullopt, "pickup", {ramen()})).status, 200);
  EXPECT_EQ(quote(request(std::nullopt, "pickup", {ramen()})).status, 200);
  EXPECT_EQ(quote(request(std::nullopt, "pickup", {ramen()})).status, 429) << "one caller's window";
  EXPECT_EQ(quote(request(std::nullopt, "pickup", {ramen()}), 1).status, 200) << "another caller's";

  // A delivery address is measured once per order, however often it is quoted.
  limits(100000);
  // One request quoted three times, so all three have the same order id and address. The single
  // row shows that the distance was looked up for the first quote and reused for the others.
  const Json delivery = request(std::nullopt, "delivery", {ramen()});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(quote(delivery).status, 200) << i;
  EXPECT_EQ(bt::harness()
                .query("SELECT 1 FROM app_public.guest_order_distances WHERE order_uuid = $1",
                       {QString::fromStdString(delivery["p_uuid"].get<std::string>())})
                .size(),
            1u);

  // Anonymous new orders are counted per table as well as per store and per address (past
  // the store's ceiling an address already ordering goes on within its own window).
  setSetting("online_require_otp", false);
  limit("anonymous_new_orders", 1);
  // Both have to be at one. With only the store's ceiling reached, an address that has already
  // ordered would still be served within its own window, and the second order would go through.
  limit("anonymous_address_orders", 1);
  EXPECT_EQ(call("submit_online_order", request(std::nullopt, "pickup", {ramen()}), bt::anonHeaders()).status, 200);
  EXPECT_EQ(call("submit_online_order", request(std::nullopt, "pickup", {ramen()}), bt::anonHeaders()).status, 429);
}

// A guest without a sign-in who names a fresh order every time is counted by the address
// the trusted proxy took the request from: past that address's window its quotes and card
// dry runs are refused while a guest at another address is served, and past the store's
// ceiling only an address not yet quoted is refused.
TEST_F(GuestOrders, AnonymousQuotesAndDryRunsAreCountedPerAddress) {
  limits(100000);
  limit("quote_address", 60);
  cardGateway(true);
  setSetting("online_require_otp", false);
  // A functions server of its own, told that the local host is a proxy whose forwarded address
  // counts. That lets the test appear under several addresses. It has to be stopped at the end of
  // the test.
  kestrio::backend::BackendHarness::Server server = bt::harness().startFunctionsServer(
      {{"KESTRIO_TRUSTED_PROXIES", "127.0.0.1"}, {"KESTRIO_LOCAL_PAYMENTS", "on"}});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  // The header has two entries: the first is what a client may claim, the last is what the proxy
  // adds. The first is the same for all callers here, so if it were the one counted, the second
  // address would be refused together with the first.
  auto from = [&](const char* address, const char* function, const Json& body) {
    return bt::request(server.url, "POST", QStringLiteral("/functions/v1/") + function,
                       QByteArray::fromStdString(body.dump()),
                       bt::with(bt::with(bt::anonHeaders(), "Content-Type", "application/json"), "X-Forwarded-For",
                                QByteArray("203.0.113.50, ") + address));
  };
  auto quoteFrom = [&](const char* address) {
    return from(address, "guest-order-quote", request(std::nullopt, "pickup", {ramen()}));
  };
  // The card function prices the order as it would charge it; an amount that differs is
  // answered with the amount due and nothing is charged.
  auto dryRunFrom = [&](const char* address) {
    const Json args = request(std::nullopt, "pickup", {ramen()});
    return from(address, "magensa-checkout",
                Json{{"store_id", store.toStdString()},
                     {"order_id", args["p_uuid"]},
                     {"payment_id", QUuid::createUuid().toRfc4122().toHex().toStdString()},
                     {"amount", 0.01},
                     {"order", args["p_data"]}});
  };
  int served = 0;
  bt::Reply last;
  // Alternates dry runs on even turns with quotes on odd ones. Exactly 60 served means that both
  // draw on the same window; with one each it would take 120. The bound of 100 ends the loop if no
  // window applies.
  for (int i = 0; i < 100; ++i) {
    last = i % 2 ? quoteFrom("198.51.100.7") : dryRunFrom("198.51.100.7");
    if (last.status == 429) break;
    EXPECT_TRUE(last.status == 200 || last.status == 409) << i << ": " << last.body.toStdString();
    ++served;
  }
  EXPECT_EQ(served, 60);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  EXPECT_EQ(quoteFrom("198.51.100.8").status, 200) << "another address is served";
  EXPECT_EQ(dryRunFrom("198.51.100.8").status, 409) << "another address is served";
  // The store's ceiling reached: an address already quoted goes on, a new one waits.
  const Json n = bt::harness().query(
      "SELECT count(*)::text AS n FROM app_public.guest_quote_rounds WHERE store_id = $1 AND anonymous", {store});
  // Sets the store's ceiling to the number already counted, so it is reached at once. limit()
  // keeps the counted rounds; limits() would delete them and the address already quoted would be
  // unknown again.
  limit("quote_anonymous", std::stoi(n[0]["n"].get<std::string>()));
  EXPECT_EQ(quoteFrom("198.51.100.8").status, 200) << "a guest being served";
  EXPECT_EQ(quoteFrom("198.51.100.9").status, 429) << "a new caller past the store's ceiling";
  bt::harness().stopServer(server);
  limits(100000);
  cardGateway(false);
}

// New web orders without a sign-in, each under a fresh id, are counted by the address the
// trusted proxy took them from: past that address's window it is refused while another
// address orders, and past the store's ceiling only an address with no order in the
// window is refused.
TEST_F(GuestOrders, AnonymousNewWebOrdersAreCountedPerAddress) {
  limits(100000);
  limit("anonymous_address_orders", 10);
  setSetting("online_require_otp", false);
  // Starts the count of submitted rounds at zero, because limits() does not clear it and earlier
  // tests have placed anonymous orders too.
  bt::harness().query("DELETE FROM app_public.guest_submit_rounds");
  kestrio::backend::BackendHarness::Server server =
      bt::harness().startFunctionsServer({{"KESTRIO_TRUSTED_PROXIES", "127.0.0.1"}});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();
  // Every call places a new order under a new id, so no window per order is ever reached and only
  // the address can be what is counted.
  auto orderFrom = [&](const char* address) {
    return bt::request(server.url, "POST", "/functions/v1/guest-order",
                       QByteArray::fromStdString(request(std::nullopt, "pickup", {ramen()}).dump()),
                       bt::with(bt::with(bt::anonHeaders(), "Content-Type", "application/json"), "X-Forwarded-For",
                                address));
  };
  int placed = 0;
  bt::Reply last;
  for (int i = 0; i < 30; ++i) {
    last = orderFrom("198.51.100.17");
    // Any answer but 200 ends the loop, and the check after it asks for 429. Another error would
    // thus not be taken for the window.
    if (last.status != 200) break;
    ++placed;
  }
  EXPECT_EQ(placed, 10);
  EXPECT_EQ(last.status, 429) << last.body.toStdString();
  EXPECT_EQ(orderFrom("198.51.100.18").status, 200) << "another address orders";
  const Json n = bt::harness().query(
      "SELECT count(*)::text AS n FROM app_public.guest_submit_rounds WHERE new_order AND caller IS NULL");
  // Again the ceiling is set to the present count. The second address has one order in the window
  // and goes on, while the third has none and is turned away.
  limit("anonymous_new_orders", std::stoi(n[0]["n"].get<std::string>()));
  EXPECT_EQ(orderFrom("198.51.100.18").status, 200) << "a guest already ordering";
  const bt::Reply turnedAway = orderFrom("198.51.100.19");
  EXPECT_EQ(turnedAway.status, 429) << "a new caller past the store's ceiling";
  // The two refusals need different texts. Waiting helps an address past its own window, but a new
  // caller past the store's ceiling is helped by signing in.
  EXPECT_EQ(message(turnedAway), "sign in to place an order") << "with a sign-in it has a window of its own";
  EXPECT_EQ(message(last), "Please wait a moment before sending again") << "an address past its own window";
  bt::harness().stopServer(server);
  limits(100000);
}

// Looking at a price needs no account, but a table's order still needs the table's token. For the
// accepted cases the test also tries to place the same request without a sign-in and expects that
// to be refused.
TEST_F(GuestOrders, AQuoteNeedsNoSignIn) {
  struct Case {
    const char* name;
    std::optional<std::string> table;
    const char* kind;
    std::optional<std::string> token;
    int status;
  };
  const std::vector<Case> cases = {
      {"a table order with the table's token", "T1", "dinein", tableToken, 200},
      {"a web order", std::nullopt, "pickup", std::nullopt, 200},
      {"a table order without the token", "T1", "dinein", std::string("not-the-token"), 401},
  };
  for (const Case& c : cases) {
    Json args = request(c.table, c.kind, {ramen()});
    // For a table request() has already put in the right token, so this only matters for the last
    // case, where it is replaced by a wrong one.
    if (c.token) args["p_table_token"] = *c.token;
    const bt::Reply anon = call("quote_online_order", args, bt::anonHeaders());
    EXPECT_EQ(anon.status, c.status) << c.name << ": " << anon.body.toStdString();
    if (c.status == 200) {
      // The whole replies are compared, so a guest who signs in before ordering sees no figure
      // change.
      EXPECT_EQ(anon.json(), quote(args).json()) << c.name << ": the figures a signed-in guest gets";
      EXPECT_TRUE(stationRow(args["p_uuid"].get<std::string>()).is_null()) << c.name << ": nothing stored";
      EXPECT_EQ(message(call("submit_online_order", args, bt::anonHeaders())), "sign in to place an order") << c.name;
    }
  }
}

// A delivery's fee is the store's from its opening: the demo store's settings as it opens
// carry its distance fees, the fee document's tiers hold without a publish, and with no fee
// at all a delivery is refused its quote rather than carried for nothing.
TEST_F(GuestOrders, ADeliveryIsQuotedTheStoresFeeWithNothingPublishedByHand) {
  // The expected tiers are read from the same file the demo store is seeded from, so a change of
  // that file does not leave this test with old numbers in its fee document.
  QFile demoFile(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/fees.json"));
  ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
  const Json demoFeeDoc = Json::parse(demoFile.readAll().toStdString())["data"];
  // Seeds the demo's documents into the test's own store and so replaces what SetUp published. The
  // cases publish again before they quote, which also brings back the menu with the ramen.
  const kestrio::gateway::SeedResult seeded = kestrio::gateway::seedDocuments(
      bt::harness().dbUrl().toStdString(), QStringLiteral(KESTRIO_DEMO_SEED_DIR), store.toStdString(), true);
  ASSERT_TRUE(seeded.ok) << seeded.error;
  const Json opened = Json::parse(
      bt::harness().query("SELECT settings::text AS s FROM app_public.online_settings WHERE store_id = $1", {store})[0]["s"]
          .get<std::string>());
  EXPECT_EQ(opened["delivery_fees"], Json::parse("[3.5, 5.0, 7.5]")) << opened.dump();
  EXPECT_EQ(opened["by_distance"], Json::parse("[2.0, 4.0]")) << opened.dump();
  EXPECT_EQ(opened["store_radius"], "8") << opened.dump();
  // The flat delivery fee is absent, so the amounts quoted below have to come from the distance
  // tiers.
  EXPECT_FALSE(opened.contains("online_delivery_fee")) << opened.dump();

  // 140 Oak Street is 1100 m (0.7 mi) from the demo's 1 Market Street.
  Json open = opened;
  open.erase("store_hours");  // any hour of the test's day
  const auto deliveryTo140Oak = [] {
    Json args = request(std::nullopt, "delivery", {ramen()});
    args["p_data"]["data"]["customer"].update(
        Json{{"addr1", "140 Oak Street"}, {"addr2", ""}, {"city", "Springfield"}, {"state", "CA"}, {"zip", "94000"}});
    return args;
  };
  // Finds the fee by its key and not by its name. "none" is returned when a quote has no delivery
  // fee, which cannot be mistaken for an amount and makes the failure easy to read.
  const auto feeOf = [](const bt::Reply& r) {
    for (const Json& f : r.json().value("fees", Json::array()))
      if (f.value("key", "") == "delivery") return f.value("amount", std::string());
    return std::string("none");
  };
  Json unpublished = open;
  // Takes the tiers out of the published settings. The fee document's name for the list is
  // delivery_fee, without the final s of the published delivery_fees, so the two loops over keys
  // are not interchangeable.
  for (const char* key : {"delivery_fees", "by_distance", "store_radius"}) unpublished.erase(key);
  Json withTiers = demoFees();
  for (const char* key : {"delivery_fee", "by_distance", "store_radius"}) withTiers[key] = demoFeeDoc[key];
  struct Case {
    const char* name;
    Json settings, fees;
    int status;
    std::string fee;
  };
  // At 0.7 miles the address is below the first bound of 2.0, so the first fee of 3.50 applies,
  // once from the settings and once from the fee document. With neither there is no fee to ask,
  // and the guest is told to choose pickup.
  const std::vector<Case> cases = {
      {"the settings the store opened with", open, demoFees(), 200, "3.50"},
      {"nothing published, the fee document's tiers", unpublished, withTiers, 200, "3.50"},
      {"no fee published nor in the fee document", unpublished, demoFees(), 400, ""},
  };
  for (const Case& c : cases) {
    publish(c.settings, c.fees);
    const bt::Reply q = quote(deliveryTo140Oak());
    ASSERT_EQ(q.status, c.status) << c.name << ": " << q.body.toStdString();
    if (c.status == 200) {
      EXPECT_EQ(feeOf(q), c.fee) << c.name << ": " << q.body.toStdString();
    } else {
      EXPECT_EQ(message(q), "delivery fees are not published: please choose pickup") << c.name;
    }
  }
}

}  // namespace

namespace {

// Guests at a pay-first table charge their own rounds at once: each is quoted and charged
// its own round, whatever charges of the others are still being placed, and each paid
// round is placed.
TEST_F(GuestOrders, GuestsAtAPayFirstTablePayTheirOwnRoundsAtOnce) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  struct Guest {
    int who;
    // A pointer to one of the fixture's static line makers. The line is made anew for each guest
    // when the round is built, so each has its own id even if two guests order the same dish.
    Json (*line)();
    const char* due;  // its own round, taxed
  };
  // The dues are each line alone with tax: 47.52 is the platter's 43.90 and 3.62. With three
  // guests and the first ramen, 8.93, 7.58, 8.93 and 47.52 add up to 72.96, which is also 67.40
  // with its tax of 5.56, so nothing is left over by rounding.
  const std::vector<std::vector<Guest>> rows = {{{0, ramen, "8.93"}, {1, tea, "7.58"}},
                                                {{0, tea, "7.58"}, {1, ramen, "8.93"}, {2, platter, "47.52"}}};
  for (const std::vector<Guest>& guests : rows) {
    const std::string name = std::to_string(guests.size()) + " guests";
    // The table's order, placed and paid by Gina's first round.
    Json placed = request("T1", "dinein", {ramen()});
    const std::string uuid = placed["p_uuid"].get<std::string>();
    const std::string first = newPaymentId();
    ASSERT_EQ(magensa(uuid, first, 8.93, placed["p_data"], tableToken).status, 200) << name;
    placed["p_data"]["data"]["pay"].push_back(Json{{"id", first}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
    ASSERT_EQ(submit(placed).status, 200) << name;

    std::vector<Json> rounds;
    std::vector<Call> charges;
    for (const Guest& g : guests) {
      // Each round starts from the order as first placed and knows nothing of the other guests'
      // lines, as on phones that loaded the page at the same moment.
      Json round = placed;
      round["p_data"]["data"]["details"].push_back(g.line());
      const std::string pay = newPaymentId();
      const bt::Reply quoted = quote(round, g.who);
      ASSERT_EQ(quoted.status, 200) << name << ": " << quoted.body.toStdString();
      EXPECT_EQ(quoted.json()["amount_due"], g.due) << name << ": each is quoted its own round";
      Json body = cardBody(store, uuid, pay, std::stod(g.due), tableToken);
      body["order"] = round["p_data"];
      charges.push_back({"/functions/v1/magensa-checkout", body, bt::userHeaders(tokens[g.who])});
      round["p_data"]["data"]["pay"].push_back(Json{{"id", pay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
      rounds.push_back(round);
    }
    // No lock is held here: the condition is true at once and the release does nothing. The
    // charges are simply all on their way before the first answer is read.
    const std::vector<bt::Reply> charged = together(charges, [] { return true; }, [] {});
    for (std::size_t i = 0; i < guests.size(); ++i)
      ASSERT_EQ(charged[i].status, 200) << name << ", guest " << i << ": " << charged[i].body.toStdString();

    // The placements also go out together, and only after all charges were approved. Each request
    // lacks the lines of the others, which must not remove them from the order.
    std::vector<Call> places;
    for (std::size_t i = 0; i < guests.size(); ++i)
      places.push_back(
          {"/rest/v1/rpc/submit_online_order", rounds[i], bt::userHeaders(tokens[guests[i].who])});
    const std::vector<bt::Reply> placedRounds = together(places, [] { return true; }, [] {});
    for (std::size_t i = 0; i < guests.size(); ++i)
      EXPECT_EQ(placedRounds[i].status, 200)
          << name << ", guest " << i << ": a paid round is placed: " << placedRounds[i].body.toStdString();

    const Json row = stationRow(uuid);
    std::set<std::string> lines;
    for (const Json& l : row["data"]["data"]["details"]) lines.insert(l["id"].get<std::string>());
    for (std::size_t i = 0; i < guests.size(); ++i) {
      const Json& own = rounds[i]["p_data"]["data"]["details"].back();
      EXPECT_TRUE(lines.count(own["id"].get<std::string>())) << name << ", guest " << i << "'s round is in the order";
      const std::string pay = rounds[i]["p_data"]["data"]["pay"].back()["id"].get<std::string>();
      for (const Json& p : row["data"]["data"]["pay"])
        if (p["id"] == pay) EXPECT_EQ(p["amount"], guests[i].due) << name << ", guest " << i;
    }
    EXPECT_EQ(std::stod(row["data"]["data"]["order"]["remaining"].get<std::string>()), 0.0) << name;
    // One charge for each guest and one for the first round. Together with the empty list of
    // notices it shows that no guest paid for another's line.
    EXPECT_EQ(chargesOf(uuid).size(), guests.size() + 1) << name;
    EXPECT_TRUE(bt::harness()
                    .query("SELECT 1 FROM app_public.guest_charge_notices WHERE order_uuid = $1",
                           {QString::fromStdString(uuid)})
                    .empty())
        << name << ": nothing paid twice";
  }
}

Json pendingCheckout(const std::string& id) {
  // A file-level twin of the small lambdas some tests above define for themselves, for the tests
  // from here on.
  return Json{{"id", id}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"status", "PENDING"}, {"amount", "0.01"}};
}

Json noticesOf(const std::string& uuid) {
  // All refund notices for an order. An empty result is the tests' proof that nothing was paid
  // twice.
  return bt::harness().query(
      "SELECT payment_id, amount::text AS amount, reason FROM app_public.guest_charge_notices WHERE order_uuid = $1",
      {QString::fromStdString(uuid)});
}

// Two guests at a pay-after table each open a hosted checkout of the one amount due: the
// second is told another guest is paying, the first pays the due once. A checkout left
// open while the station took the due in cash is not approved: nothing is charged.
TEST_F(GuestOrders, OneHostedCheckoutAtATimePaysWhatNoCheckoutHolds) {
  cardGateway(true);
  Json order = request("T1", "dinein", {ramen(), tea()});
  const std::string uuid = order["p_uuid"].get<std::string>();
  // The order is placed unpaid, as this store asks for money afterwards. The two pending records
  // that follow bring no new lines, so both checkouts are for the same 16.51 and no lines are held
  // for either.
  ASSERT_EQ(submit(order).status, 200);
  const std::string ginaPay = newPaymentId(), hugoPay = newPaymentId();
  Json gina = order;
  gina["p_data"]["data"]["pay"].push_back(pendingCheckout(ginaPay));
  ASSERT_EQ(submit(gina).status, 200);
  Json hugo = order;
  hugo["p_data"]["data"]["pay"].push_back(pendingCheckout(hugoPay));
  const bt::Reply hugoRound = submit(hugo, 1);
  ASSERT_EQ(hugoRound.status, 200) << hugoRound.body.toStdString();

  const bt::Reply ginaCheckout = openCheckout(uuid, ginaPay, 0, tableToken);
  ASSERT_EQ(ginaCheckout.status, 200) << ginaCheckout.body.toStdString();
  EXPECT_EQ(ginaCheckout.json()["amount"], "16.51");
  const bt::Reply hugoCheckout = openCheckout(uuid, hugoPay, 1, tableToken);
  // Hugo's record was stored without complaint; what is refused is opening the page. Two pages for
  // the same due could otherwise both be approved.
  EXPECT_EQ(hugoCheckout.status, 409) << hugoCheckout.body.toStdString();
  EXPECT_EQ(message(hugoCheckout), "another guest is paying this order");
  // Opening her own checkout again must not count as another guest paying. Nothing about the order
  // has changed, so the page she opened first is still good and is the one approved below.
  EXPECT_EQ(openCheckout(uuid, ginaPay, 0, tableToken).status, 200) << "her own checkout opens again";

  ASSERT_LT(answerCheckout(ginaCheckout, "approve").status, 400);
  const Json row = stationRow(uuid);
  EXPECT_EQ(row["data"]["data"]["order"]["remaining"], "0.00");
  long long approved = 0;
  for (const Json& p : row["data"]["data"]["pay"])
    if (p["status"] == "APPROVED") approved += std::llround(std::stod(p["amount"].get<std::string>()) * 100);
  EXPECT_EQ(approved, 1651) << "the due paid once: " << row["data"]["data"]["pay"].dump();
  EXPECT_TRUE(noticesOf(uuid).empty()) << noticesOf(uuid).dump();
  const bt::Reply late = openCheckout(uuid, hugoPay, 1, tableToken);
  EXPECT_EQ(late.status, 409) << late.body.toStdString();
  EXPECT_EQ(message(late), "this order has nothing left to pay");

  // A checkout opened, then the station takes the due in cash and saves the order paid.
  Json other = request("T1", "dinein", {ramen()});
  const std::string otherId = other["p_uuid"].get<std::string>();
  const std::string otherPay = newPaymentId();
  other["p_data"]["data"]["pay"].push_back(pendingCheckout(otherPay));
  ASSERT_EQ(submit(other).status, 200);
  const bt::Reply open = openCheckout(otherId, otherPay, 0, tableToken);
  ASSERT_EQ(open.status, 200) << open.body.toStdString();
  const Json cash{{"id", newPaymentId()}, {"method", "CASH"},     {"kind", "cash"},   {"action", "SALE"},
                  {"status", "APPROVED"}, {"amount", "8.93"},     {"total", "8.93"}};
  // Here the station saves the cash and also sets the remainder to 0.00. In
  // AnApprovalIntoAnOrderPaidMeanwhileIsNoticed only the cash is added, and there the card is
  // charged and a notice filed; here the approval finds nothing due and charges nothing.
  bt::harness().query(
      "UPDATE app_public.order_tb SET data = jsonb_set(jsonb_set(data, '{data,pay}', "
      "(data #> '{data,pay}') || $2::jsonb), '{data,order,remaining}', '\"0.00\"') WHERE id = $1",
      {QString::fromStdString(otherId), QString::fromStdString(Json::array({cash}).dump())});
  const bt::Reply page = answerCheckout(open, "approve");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.indexOf("nothing left to pay"), -1) << page.body.toStdString();
  EXPECT_TRUE(chargesOf(otherId).empty()) << "nothing charged: " << chargesOf(otherId).dump();
  EXPECT_TRUE(noticesOf(otherId).empty()) << noticesOf(otherId).dump();
  const bt::Reply status =
      call("get_online_order_payment_status",
           Json{{"p_uuid", otherId}, {"p_payment_id", otherPay}, {"p_table_token", tableToken}}, bt::userHeaders(tokens[0]));
  // The waiting page needs a final answer although no charge was made. DECLINED tells it to stop
  // waiting, without a refund to explain.
  EXPECT_EQ(status.json()["status"], "DECLINED") << status.body.toStdString();
}

// Two guests' checkouts, each with its own tip, open at once and approved one after the
// other: the order's tip is both tips, each record says what its card paid of it.
TEST_F(GuestOrders, TwoTippedCheckoutsOpenAtOnceEachAddTheirTip) {
  setSetting("pay_before_order", true);
  cardGateway(true);
  Json gina = request("T1", "dinein", {ramen()}, "pending_payment");
  const std::string uuid = gina["p_uuid"].get<std::string>();
  const std::string ginaPay = newPaymentId(), hugoPay = newPaymentId();
  gina["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "3.00";
  gina["p_data"]["data"]["pay"].push_back(pendingCheckout(ginaPay));
  ASSERT_EQ(submit(gina).status, 200);
  Json hugo = gina;
  hugo["p_data"]["data"]["details"].push_back(tea());
  // Each request names only its own guest's tip. Hugo's 4.00 stands where Gina's 3.00 was in the
  // copied request, and it has to be taken as his proposal and not as a change of hers.
  hugo["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "4.00";
  hugo["p_data"]["data"]["pay"] = Json::array({pendingCheckout(hugoPay)});
  const bt::Reply hugoRound = submit(hugo, 1);
  ASSERT_EQ(hugoRound.status, 200) << hugoRound.body.toStdString();

  const bt::Reply ginaCheckout = openCheckout(uuid, ginaPay, 0, tableToken);
  const bt::Reply hugoCheckout = openCheckout(uuid, hugoPay, 1, tableToken);
  ASSERT_EQ(ginaCheckout.status, 200) << ginaCheckout.body.toStdString();
  ASSERT_EQ(hugoCheckout.status, 200) << hugoCheckout.body.toStdString();
  // 8.93 and 3.00 make 11.93; 7.58 and 4.00 make 11.58. Neither page contains anything of the
  // other's tip, though both are open.
  EXPECT_EQ(ginaCheckout.json()["amount"], "11.93") << "her round and her tip";
  EXPECT_EQ(hugoCheckout.json()["amount"], "11.58") << "his round and his tip";
  ASSERT_LT(answerCheckout(ginaCheckout, "approve").status, 400);
  ASSERT_LT(answerCheckout(hugoCheckout, "approve").status, 400);

  const Json row = stationRow(uuid);
  // The second approval adds to the tip and does not replace it: 3.00 and 4.00 make 7.00. The tips
  // are also read from each record, so the store can tell who gave what.
  EXPECT_EQ(row["data"]["data"]["order"]["grat"]["data"]["tip"]["amount"], "7.00");
  std::map<std::string, Json> tips;
  for (const Json& p : row["data"]["data"]["pay"]) tips[p["id"].get<std::string>()] = p["tip"];
  EXPECT_EQ(tips[ginaPay], "3.00");
  EXPECT_EQ(tips[hugoPay], "4.00");
  EXPECT_EQ(row["data"]["data"]["order"]["remaining"], "0.00");
  EXPECT_TRUE(noticesOf(uuid).empty()) << noticesOf(uuid).dump();
}

// A hosted checkout with its guest's tip is open and pays the whole order: the card form
// beside it is asked nothing, and the order keeps one tip, paid once.
TEST_F(GuestOrders, TheCardFormBesideAnOpenCheckoutOfTheWholeOrderIsAskedNothing) {
  Json settings = demoSettings();
  settings["online_cd"] = Json{{"active", true}, {"rate", "4"}, {"name", "Card Fee"}};
  settings["cash_pay"] = false;
  publish(settings, demoFees());
  cardGateway(true);
  Json round = request(std::nullopt, "pickup", {ramen()}, "pending_payment");
  const std::string uuid = round["p_uuid"].get<std::string>();
  const std::string checkoutPay = newPaymentId();
  round["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "10.00";
  round["p_data"]["data"]["pay"].push_back(pendingCheckout(checkoutPay));
  const bt::Reply placed = submit(round);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const bt::Reply opened = openCheckout(uuid, checkoutPay);
  ASSERT_EQ(opened.status, 200) << opened.body.toStdString();

  // The same order and tip as seen by the card form on the same phone: no longer pending and
  // without the checkout's record. Only what the backend has stored can tell it that a page is
  // already open for this money.
  Json cardForm = round;
  cardForm["p_status"] = "submitted";
  cardForm["p_data"]["status"] = "submitted";
  cardForm["p_data"]["data"]["pay"] = Json::array();
  const bt::Reply q = quote(cardForm);
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  EXPECT_EQ(opened.json()["amount"], "20.44") << "the round, its fees and its tip at the card price";
  // The open checkout pays the whole stored order, its fees and its tip: the card form
  // beside it is asked nothing, and a card charge of the same due is refused.
  EXPECT_EQ(q.json()["amount_due"], "0.00") << q.body.toStdString();
  const bt::Reply charged = magensa(uuid, newPaymentId(), 20.44, cardForm["p_data"]);
  EXPECT_EQ(charged.status, 409) << charged.body.toStdString();
  ASSERT_LT(answerCheckout(opened, "approve").status, 400);
  // The same session is answered twice, as a double tap would do. The second answer may be a
  // refusal but no server error, and the sums below show that it added no payment.
  ASSERT_LT(answerCheckout(opened, "approve").status, 500) << "a second answer to the same session";

  const Json row = stationRow(uuid);
  const Json& block = row["data"]["data"]["order"];
  EXPECT_EQ(block["grat"]["data"]["tip"]["amount"], "10.00") << "one tip";
  EXPECT_EQ(std::llround(std::stod(block["remaining"].get<std::string>()) * 100), 0) << block["remaining"];
  long long approved = 0;
  for (const Json& p : row["data"]["data"]["pay"])
    if (p["status"] == "APPROVED") approved += std::llround(std::stod(p["amount"].get<std::string>()) * 100);
  // Exactly the 20.44 of the checkout, in cents. A second approved payment or a tip counted twice
  // would raise this figure.
  EXPECT_EQ(approved, 2044) << "the checkout alone paid: " << row["data"]["data"]["pay"].dump();
  EXPECT_EQ(noticesOf(uuid).size(), 0u) << noticesOf(uuid).dump();
}

// Beside the open checkout of a first round, the same guest pays a second round and a tip
// by card: what the quote asked places the round.
TEST_F(GuestOrders, ACardRoundBesideAnOpenCheckoutIsPlacedForWhatItsQuoteAsked) {
  Json settings = demoSettings();
  settings["online_cd"] = Json{{"active", true}, {"rate", "4"}, {"name", "Card Fee"}};
  settings["cash_pay"] = false;
  publish(settings, demoFees());
  cardGateway(true);
  Json round = request(std::nullopt, "pickup", {ramen()}, "pending_payment");
  const std::string uuid = round["p_uuid"].get<std::string>();
  round["p_data"]["data"]["pay"].push_back(pendingCheckout(newPaymentId()));
  ASSERT_EQ(submit(round).status, 200);
  ASSERT_EQ(openCheckout(uuid, round["p_data"]["data"]["pay"][0]["id"].get<std::string>()).status, 200);
  // The second round is made as a separate request with its own ramen and then given the first
  // order's id. It does not contain the first line or the pending payment, so it only says what is
  // new.
  Json card = request(std::nullopt, "pickup", {ramen()});
  card["p_uuid"] = uuid;
  card["p_data"]["uuid"] = uuid;
  card["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "1.50";
  const bt::Reply q = quote(card);
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  const std::string due = q.json()["amount_due"].get<std::string>();
  const std::string pay = newPaymentId();
  // Charges exactly the quoted amount. No literal is expected here: the point is that quote,
  // charge and placement agree on the figure beside an open checkout.
  ASSERT_EQ(magensa(uuid, pay, std::stod(due), card["p_data"]).status, 200);
  card["p_data"]["data"]["pay"].push_back(Json{{"id", pay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  const bt::Reply placed = submit(card);
  EXPECT_EQ(placed.status, 200) << "quoted " << due << ": " << placed.body.toStdString();
}

// The station takes the whole due in cash over a card that paid it too: the card's money
// is filed for refund, and what the order owes after (a tip added) is asked in full, never
// netted against money the store gives back; the station's next save files nothing more.
TEST_F(GuestOrders, CardMoneyFiledForRefundPaysNothingOfWhatIsOwedAfter) {
  publish(demoSettings(), demoFees());
  cardGateway(true);
  Json round = request(std::nullopt, "pickup", {ramen()});
  const std::string uuid = round["p_uuid"].get<std::string>();
  const bt::Reply q = quote(round);
  ASSERT_EQ(q.status, 200) << q.body.toStdString();
  const std::string due = q.json()["amount_due"].get<std::string>();
  const std::string card = newPaymentId();
  ASSERT_EQ(magensa(uuid, card, std::stod(due), round["p_data"]).status, 200);
  round["p_data"]["data"]["pay"].push_back(Json{{"id", card}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  ASSERT_EQ(submit(round).status, 200);
  // A request with no lines and no payments that only names a tip of 5.00. What it is asked is
  // therefore the tip and whatever else the order owes, which should be nothing.
  Json tipped = round;
  tipped["p_data"]["data"]["details"] = Json::array();
  tipped["p_data"]["data"]["pay"] = Json::array();
  tipped["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "5.00";
  // A stored copy carrying the pricing's own refund figure (a station's write) does not move the due.
  for (const char* table : {"order_tb", "online_order_tb"})
    bt::harness().query(QString("UPDATE app_public.%1 SET data = data || '{\"guest_refund_noticed_cents\": 100000}'::jsonb "
                                "WHERE %2 = $1").arg(table, QString(table) == "order_tb" ? "id" : "uuid"),
                        {QString::fromStdString(uuid)});
  EXPECT_EQ(quote(tipped).json()["amount_due"], "5.00") << "a stored figure is not read";

  // A station's save: its cash beside every payment the order holds, what is left priced again.
  const auto stationSaves = [&](const std::string& cash) {
    const Json stored = bt::harness().query(
        "SELECT id, store_id::text AS store_id, y_m_d, kind, source, type, status, daily_seq, version, data "
        "FROM app_public.order_tb WHERE id = $1",
        {QString::fromStdString(uuid)})[0];
    Json row = stored;
    row.erase("version");
    Json& data = row["data"]["data"];
    if (!cash.empty())
      data["pay"].push_back(Json{{"id", newPaymentId()}, {"kind", "cash"}, {"method", "CASH"}, {"action", "SALE"},
                                 {"status", "APPROVED"}, {"amount", cash}, {"total", cash}, {"tender", cash}});
    long long paid = 0;
    for (const Json& p : data["pay"])
      if (p["status"] == "APPROVED") paid += std::llround(std::stod(p["amount"].get<std::string>()) * 100);
    const long long left = std::llround(std::stod(data["order"]["grand_total"].get<std::string>()) * 100) - paid;
    // The sign is written apart from the digits because whole-number division would lose it: -50
    // cents gives 0 dollars, and only the prefix makes it "-0.50". The padding turns 105 cents
    // into "1.05".
    data["order"]["remaining"] = (left < 0 ? "-" : "") + std::to_string(std::llabs(left) / 100) + "." +
                                 (std::llabs(left) % 100 < 10 ? "0" : "") + std::to_string(std::llabs(left) % 100);
    return call("upsert_order_if_version", Json{{"p_row", row}, {"p_expected_version", stored["version"]}},
                bt::userHeaders(bt::tenants().tokenA));
  };
  // The card has paid the due and the same sum now comes in cash. The order is overpaid by exactly
  // one due, and since cash is kept it is the card's payment that the notice names.
  const bt::Reply saved = stationSaves(due);
  ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
  ASSERT_EQ(noticesOf(uuid).size(), 1u) << noticesOf(uuid).dump();
  EXPECT_EQ(noticesOf(uuid)[0]["payment_id"], card);

  const bt::Reply after = quote(tipped);
  ASSERT_EQ(after.status, 200) << after.body.toStdString();
  // The order holds twice its price at this moment, so a plain subtraction would leave nothing to
  // pay for the tip. The excess is promised back to the guest and may not be used up again.
  EXPECT_EQ(after.json()["amount_due"], "5.00") << "the refunded card money does not pay the tip: " << after.body.toStdString();
  const std::string tipPay = newPaymentId();
  ASSERT_EQ(magensa(uuid, tipPay, 5.00, tipped["p_data"]).status, 200);
  tipped["p_data"]["data"]["pay"].push_back(Json{{"id", tipPay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  ASSERT_EQ(submit(tipped).status, 200);
  // Saves once more without new cash. The order is still overpaid by the first due, because the
  // 5.00 tip was paid by its own charge, so the one notice already covers all of it.
  ASSERT_EQ(stationSaves("").status, 200);
  const Json notices = noticesOf(uuid);
  ASSERT_EQ(notices.size(), 1u) << "the excess is filed once: " << notices.dump();
  EXPECT_EQ(std::llround(std::stod(notices[0]["amount"].get<std::string>()) * 100),
            std::llround(std::stod(due) * 100));
}

// Beside an open checkout at a table that proposes a tip, the owner's card round raising
// the tip to the same figure pays its lines only: the checkout's approval adds the tip, and
// the order is paid once whichever lands first.
TEST_F(GuestOrders, ACardRoundBesideAnOpenTippedCheckoutLeavesItsTipToIt) {
  cardGateway(true);
  // The card is charged in both passes before anything else happens; what is swapped is whether
  // the checkout is approved before or after the card's round is placed. The end result has to be
  // the same.
  for (const bool approveFirst : {false, true}) {
    Json round = request("T1", "dinein", {ramen()}, "pending_payment");
    const std::string uuid = round["p_uuid"].get<std::string>();
    const std::string checkoutPay = newPaymentId();
    round["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "1.50";
    round["p_data"]["data"]["pay"].push_back(pendingCheckout(checkoutPay));
    ASSERT_EQ(submit(round).status, 200);
    const bt::Reply opened = openCheckout(uuid, checkoutPay, 0, tableToken);
    ASSERT_EQ(opened.status, 200) << opened.body.toStdString();

    Json card = round;
    card["p_status"] = "submitted";
    card["p_data"]["status"] = "submitted";
    // The card's request contains only the tea, and names the same tip of 1.50 that the open
    // checkout proposes. The tip is already promised by that page, so the card must not be asked
    // for it as well.
    card["p_data"]["data"]["details"] = Json::array({tea()});
    card["p_data"]["data"]["pay"] = Json::array();
    card["p_data"]["data"]["order"]["grat"]["data"]["tip"]["value"] = "1.50";
    const bt::Reply q = quote(card);
    ASSERT_EQ(q.status, 200) << q.body.toStdString();
    const std::string due = q.json()["amount_due"].get<std::string>();
    const std::string pay = newPaymentId();
    ASSERT_EQ(magensa(uuid, pay, std::stod(due), card["p_data"], tableToken).status, 200);
    card["p_data"]["data"]["pay"].push_back(Json{{"id", pay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
    if (approveFirst) ASSERT_LT(answerCheckout(opened, "approve").status, 400);
    ASSERT_EQ(submit(card).status, 200) << approveFirst;
    if (!approveFirst) ASSERT_LT(answerCheckout(opened, "approve").status, 400);

    const Json row = stationRow(uuid);
    ASSERT_TRUE(row.is_object()) << approveFirst << ": the station holds the order";
    const Json& block = row["data"]["data"]["order"];
    // A tip of 1.50 and not 3.00, whichever came first. A remainder of zero and no notice show
    // that the two payments fit together without a gap or an excess.
    EXPECT_EQ(block["grat"]["data"]["tip"]["amount"], "1.50") << approveFirst << ": one tip";
    EXPECT_EQ(std::llround(std::stod(block["remaining"].get<std::string>()) * 100), 0)
        << approveFirst << ": paid once, remaining " << block["remaining"];
    EXPECT_EQ(noticesOf(uuid).size(), 0u) << approveFirst << ": " << noticesOf(uuid).dump();
  }
}

// A guest's round and a station's save that closes the check, released together: neither
// waits for the other in a circle, both end, and neither is a server error.
TEST_F(GuestOrders, APlacementAndAStationsSaveTogetherBothEnd) {
  // Counts all sessions that wait for a lock of any kind, as seen by the database server. Two
  // waiting sessions mean that both requests have reached the row the test holds.
  const auto lockWaiters = [] {
    const Json r = bt::harness().query("SELECT count(*) AS n FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
    return r.is_array() && r.size() == 1 ? r[0]["n"].get<long long>() : -1;
  };
  // The outcome depends on which request gets the row first, so the race is repeated with a new
  // order each time to give both orders of events a chance.
  for (int run = 0; run < 20; ++run) {
    Json placed = request("T1", "dinein", {ramen()});
    const std::string uuid = placed["p_uuid"].get<std::string>();
    ASSERT_EQ(submit(placed).status, 200) << run;
    const Json stored = bt::harness().query(
        "SELECT id, store_id::text AS store_id, y_m_d, kind, source, type, daily_seq, version, data "
        "FROM app_public.order_tb WHERE id = $1",
        {QString::fromStdString(uuid)})[0];
    Json station = stored;
    station.erase("version");
    station["status"] = "CLOSED";
    Json round = placed;
    round["p_data"]["data"]["details"].push_back(tea());

    kestrio::gateway::PgConn holder;
    std::string error;
    ASSERT_TRUE(holder.connect(bt::harness().dbUrl().toStdString(), &error)) << error;
    ASSERT_TRUE(holder.exec("BEGIN"));
    // Locks the station's row, which both requests need, until both are waiting. They are then let
    // go at the same moment, when a circle of waits would be most likely. If the wait for them
    // times out, the release still comes.
    ASSERT_TRUE(holder.exec("SELECT 1 FROM app_public.order_tb WHERE id = $1 FOR UPDATE", {uuid}, nullptr, nullptr));
    const std::vector<bt::Reply> replies = together(
        {{"/rest/v1/rpc/submit_online_order", round, bt::userHeaders(tokens[1])},
         {"/rest/v1/rpc/upsert_order_if_version", Json{{"p_row", station}, {"p_expected_version", stored["version"]}},
          bt::userHeaders(bt::tenants().tokenA)}},
        [&] { return lockWaiters() >= 2; }, [&] { holder.exec("COMMIT"); });
    for (const bt::Reply& r : replies) {
      EXPECT_NE(r.status, -1) << run << ": both end";
      // Either request may lose: the round can find the order closed, and the save can find a
      // newer version. Both are proper answers. PostgreSQL breaks a circle of waits by ending one
      // side with an error, and the text search would find it.
      EXPECT_LT(r.status, 500) << run << ": " << r.body.toStdString();
      EXPECT_EQ(r.body.indexOf("deadlock"), -1) << run << ": " << r.body.toStdString();
    }
  }
}

// The station voids or closes a table's order under any of its words: the table's order
// is gone from the table, its next round is refused, and a guest's round at the table
// makes a new order with a number of its own.
TEST_F(GuestOrders, ARoundAtATableWhoseOrderTheStationEndedMakesANewOrder) {
  struct Case {
    const char* name;
    const char* status;
    const char* guestStatus;
  };
  const std::vector<Case> cases = {{"voided from the void dialog", "VOIDED", "void"},
                                   {"voided on the order screen", "VOID", "void"},
                                   {"closed", "CLOSED", "completed"}};
  int n = 0;
  for (const Case& c : cases) {
    // Every case has a table of its own, V1 to V3. The new order made at the end of a case stays
    // at its table, and a shared table would hand it on to the next case.
    const std::string table = "V" + std::to_string(++n);
    const bt::Reply link = call("table_link_token", Json{{"p_store_id", store.toStdString()}, {"p_table_id", table}},
                                bt::userHeaders(bt::tenants().tokenA));
    ASSERT_EQ(link.status, 200) << c.name;
    const std::string token = link.json().get<std::string>();
    Json placed = request(table, "dinein", {ramen()});
    placed["p_table_token"] = token;
    const std::string uuid = placed["p_uuid"].get<std::string>();
    ASSERT_EQ(submit(placed).status, 200) << c.name;
    const Json before = stationRow(uuid);
    // Only the station's table is written. That the guest's copy reads "void" or "completed" right
    // afterwards has to follow from this update alone, with no call to the gateway in between.
    bt::harness().query("UPDATE app_public.order_tb SET status = $2 WHERE id = $1",
                        {QString::fromStdString(uuid), QString::fromLatin1(c.status)});
    EXPECT_EQ(bt::harness().query("SELECT status FROM app_public.online_order_tb WHERE uuid = $1",
                                  {QString::fromStdString(uuid)})[0]["status"],
              c.guestStatus)
        << c.name;
    const bt::Reply atTable = call("get_online_order_for_table",
                                   Json{{"p_store_id", store.toStdString()}, {"p_table_id", table},
                                        {"p_cutoff", "2000-01-01T00:00:00Z"}, {"p_table_token", token}},
                                   bt::userHeaders(tokens[1]));
    ASSERT_EQ(atTable.status, 200) << c.name;
    // Asked by Hugo with the table's own token. A null answer is what makes his page start a new
    // order and not continue the one that has ended.
    EXPECT_TRUE(atTable.json().is_null()) << c.name << ": " << atTable.body.toStdString();

    // A page that has not noticed the end still sends its round to the old id. It has to be
    // refused with the reason, and the tea must not appear in the ended order.
    Json again = placed;
    again["p_data"]["data"]["details"].push_back(tea());
    const bt::Reply refused = submit(again, 1);
    EXPECT_GE(refused.status, 400) << c.name << ": " << refused.body.toStdString();
    EXPECT_EQ(message(refused), "the order is closed") << c.name;
    EXPECT_EQ(stationRow(uuid)["data"]["data"]["details"], before["data"]["data"]["details"]) << c.name;

    Json fresh = request(table, "dinein", {tea()});
    fresh["p_table_token"] = token;
    const bt::Reply made = submit(fresh, 1);
    ASSERT_EQ(made.status, 200) << c.name << ": " << made.body.toStdString();
    const Json next = stationRow(fresh["p_uuid"].get<std::string>());
    ASSERT_TRUE(next["daily_seq"].is_number_integer()) << c.name;
    // The new order may not take over the old number, or the kitchen and the guests would have two
    // orders called by the same one.
    EXPECT_NE(next["daily_seq"], before["daily_seq"]) << c.name << ": a number of its own";
  }
}

// A phone's card payment the station voids with its order: the guest's copy reads the
// order void and the payment voided, never "Paid".
TEST_F(GuestOrders, APaymentTheStationVoidedReadsVoidedInTheGuestsCopy) {
  Json placed = request("T1", "dinein", {ramen()});
  const std::string uuid = placed["p_uuid"].get<std::string>();
  const std::string pay = newPaymentId();
  ASSERT_EQ(magensa(uuid, pay, 8.93, placed["p_data"], tableToken).status, 200);
  placed["p_data"]["data"]["pay"].push_back(Json{{"id", pay}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  ASSERT_EQ(submit(placed).status, 200);
  const auto guestCopy = [&] {
    return bt::harness().query("SELECT status, data FROM app_public.online_order_tb WHERE uuid = $1",
                               {QString::fromStdString(uuid)})[0];
  };
  // An ordinary save of the station leaves the guest's copy as it was.
  const Json untouched = guestCopy();
  bt::harness().query("UPDATE app_public.order_tb SET data = jsonb_set(data, '{data,order,table}', '\"T1\"') WHERE id = $1",
                      {QString::fromStdString(uuid)});
  EXPECT_EQ(guestCopy(), untouched);

  // Changes the order's status and the payment's action in one statement, as a void of both does.
  // The merge with || keeps the record's other fields, so the amount of 8.93 is still there to be
  // shown.
  bt::harness().query(
      "UPDATE app_public.order_tb SET status = 'VOIDED', data = jsonb_set(data, '{data,pay,0}', "
      "(data #> '{data,pay,0}') || '{\"action\": \"VOID\", \"gw_action\": \"VOID\"}') WHERE id = $1",
      {QString::fromStdString(uuid)});
  const Json copy = guestCopy();
  EXPECT_EQ(copy["status"], "void");
  ASSERT_EQ(copy["data"]["data"]["pay"].size(), 1u);
  // The record's status may still say APPROVED from the charge. The action is what tells the page
  // that the money went back.
  EXPECT_EQ(copy["data"]["data"]["pay"][0]["action"], "VOID");
  EXPECT_EQ(copy["data"]["data"]["pay"][0]["amount"], "8.93") << "with its amount";
}

// The demo's cart is priced on the device, from the published template alone: the
// store's tax is in it.
TEST(SeededOrderTemplate, PricesACartWithTheStoresTax) {
  // A plain test without the fixture: it needs neither the gateway nor a store, only the template
  // and the pricing that both sides share.
  const Json fees = Json::parse(R"({"data": {"tax": "0.09", "tax_included": false}})");
  Json order = kestrio::gateway::seedOrderTemplate("demo", fees, Json::object());
  EXPECT_EQ(order["store_id"], "demo");
  ASSERT_EQ(order["tax_info"]["tax"], "0.09");
  // A line takes the order's rate, as a line added from the menu does.
  Json line = kestrio::detailTemplate(order["uuid"].get<std::string>());
  line["name"] = "Pho";
  line["unit_price"] = "10.00";
  line["count"] = "2";
  // The rate has to be put on the line. A line is taxed by its own rate, so without this the
  // order's rate in tax_info would not show in the total.
  line["tax"] = order["tax_info"]["tax"];
  order["data"]["details"].push_back(line);
  kestrio::calcPrices(order);
  // Two at 10.00 make 20.00, and 9% of that is 1.80, so the total is 21.80. There are no fees and
  // no tip in this template.
  EXPECT_EQ(order["data"]["order"]["tax"]["total"], "1.80") << order["data"]["order"]["tax"].dump();
  EXPECT_EQ(order["data"]["order"]["grand_total"], "21.80");
  // Without a fees document the template still prices, at no tax.
  const Json plain = kestrio::gateway::seedOrderTemplate("demo", Json::object(), Json::object());
  EXPECT_TRUE(plain["tax_info"]["tax"].is_null()) << "no rate of its own: the guest's draft falls back to none";
}

}  // namespace
