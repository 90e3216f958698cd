// Guest money through the real gateway, as a guest's own client calls it: the backend
// prices every guest order from the published menu, a charge pays one order once, and a
// table's order is read or continued only with the table's token or by its owner.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <map>
#include <regex>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Orders use the hyphenated form of 36 characters, payments the 32 hex digits of the next
// function.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
std::string newPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// One published store: ramen 7.25 with toppings (at most two), cola 2.00.
class GuestMoney : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, and fills the static members that the tests
  // read. A failed assertion only leaves this function, so tokens may then be shorter than the
  // tests expect.
  static void SetUpTestSuite() {
    const bt::Tenants& t = bt::tenants();
    store = t.storeA;
    // Entries refer to each other by id: POS holds g1, g1 holds c1, and c1 holds ramen and cola.
    // Ramen's popup names the modifier group "top", whose "max" of 2 is the limit the topping case
    // breaks. Prices are strings, as in the orders.
    const Json menu{{"data",
                     {{"menu",
                       {{"POS", {{"subs", {"g1"}}}},
                        {"g1", {{"subs", {"c1"}}}},
                        {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "cola"}}}},
                        {"ramen",
                         {{"name", "Ramen"},
                          {"prices", {{"unit_price", {{"price", "7.25"}}}}},
                          {"modifier", {{"popup", {{"enable", true}, {"data", {"top"}}}}}}}},
                        {"cola", {{"name", "Cola"}, {"prices", {{"unit_price", {{"price", "2.00"}}}}}}}}},
                      {"modifier",
                       {{"top", {{"name", "Toppings"}, {"max", 2}, {"subs", {"egg"}}}},
                        {"egg", {{"name", "Egg"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}}}}}}};
    const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
    // The store is shared with other tests, so its row may exist already; the upsert then replaces
    // all three columns and this menu is the one in force.
    bt::harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
        "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb) ON CONFLICT (store_id) DO UPDATE SET "
        "settings = EXCLUDED.settings, menu = EXCLUDED.menu, order_template = EXCLUDED.order_template",
        {store, QString::fromStdString(Json{{"store_name", "Noodle Bar"}}.dump()),
         QString::fromStdString(menu.dump()), QString::fromStdString(tmpl.dump())});
    // The staff's table link gives the table's token.
    const bt::Reply token = bt::post("/rest/v1/rpc/table_link_token",
                                     Json{{"p_store_id", store.toStdString()}, {"p_table_id", "T1"}},
                                     bt::userHeaders(t.tokenA));
    ASSERT_EQ(token.status, 200) << token.body.toStdString();
    tableToken = token.json().get<std::string>();
    ASSERT_EQ(tableToken.size(), 32u);
    // The order of the names fixes the indexes the tests use: 0 is gina, 1 is hugo, 2 is ivy.
    for (const char* who : {"gina", "hugo", "ivy"}) {
      const Json session = bt::signInByEmail(QStringLiteral("%1@guests.example").arg(who));
      ASSERT_TRUE(session.contains("access_token")) << session.dump();
      tokens.push_back(QString::fromStdString(session["access_token"].get<std::string>()));
    }
  }

  // The price is only what the device claims, so a test can pass one that differs from the menu.
  // Each call makes a new line id, and mods become the line's chosen toppings.
  static Json line(const char* item, const char* price, Json mods = Json::array()) {
    return Json{{"id", newId()}, {"item_id", item},  {"cat_id", "c1"}, {"count", "1"},
                {"unit_price", price}, {"name", item}, {"subs", std::move(mods)}};
  }
  // One argument decides the whole shape: without a table the order is an online pickup with a
  // null table_id, with one it is a dine-in from a scanned code. The grand total is always written
  // as "0.01", so a correct total in an answer cannot have been copied from the device.
  static Json order(const std::string& uuid, std::optional<std::string> table, std::vector<Json> lines) {
    Json o{{"uuid", uuid},
           {"store_id", store.toStdString()},
           {"table_id", table ? Json(*table) : Json()},
           {"status", "submitted"},
           {"kind", table ? "dinein" : "pickup"},
           {"source", table ? "scanorder" : "onlineorder"},
           {"type", table ? "instore" : "online"},
           {"data",
            {{"order", {{"grand_total", "0.01"}}},
             {"details", Json::array()},
             {"pay", Json::array()},
             {"customer", {{"name", "Gina"}, {"cust_msg", "window seat please"}}}}}};
    for (Json& l : lines) o["data"]["details"].push_back(std::move(l));
    return o;
  }
  // The parameter hides the suite's static tableToken. Left out, it is empty and no p_table_token
  // is sent at all, which is how the tests act as a guest without the table's link.
  static bt::Reply submit(const Json& o, const QString& token, const std::string& tableToken = {}) {
    Json args{{"p_uuid", o["uuid"]},     {"p_store_id", o["store_id"]},  {"p_table_id", o["table_id"]},
              {"p_status", o["status"]}, {"p_data", o},                 {"p_customer_phone", nullptr},
              {"p_customer_name", "Gina"}, {"p_submitted_at", "2026-01-01T12:00:00.000"}};
    if (!tableToken.empty()) args["p_table_token"] = tableToken;
    return bt::post("/rest/v1/rpc/submit_online_order", args, bt::userHeaders(token));
  }
  // Errors arrive under "message" or "error" depending on the endpoint; a body with neither is
  // returned as raw text, so a failed comparison still shows what came back.
  static std::string message(const bt::Reply& r) {
    const Json body = r.json();
    return body.is_object() && body.contains("message") ? body["message"].get<std::string>()
           : body.is_object() && body.contains("error") ? body["error"].get<std::string>()
                                                        : r.body.toStdString();
  }
  // Returns an array of rows, empty when the order was not stored. The column holds the whole
  // order, which has a "data" of its own, hence the doubled ["data"]["data"] in the tests.
  static Json stationRow(const std::string& uuid) {
    return bt::harness().query("SELECT data FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(uuid)});
  }
  // The order goes along only when given, for a charge made before the order is placed. The table
  // token is likewise sent only when not empty.
  static bt::Reply magensa(const std::string& orderId, const std::string& paymentId, double amount,
                           const QString& token, const Json& withOrder = Json(), const std::string& tt = {}) {
    Json body{{"store_id", store.toStdString()}, {"order_id", orderId},    {"payment_id", paymentId},
              {"amount", amount},               {"card_number", "4111111111111111"}, {"expiration", "1230"},
              {"cvv", "123"},                   {"card_holder_name", "Gina Guest"}};
    if (withOrder.is_object()) body["order"] = withOrder;
    if (!tt.empty()) body["table_token"] = tt;
    return bt::post("/functions/v1/magensa-checkout", body, bt::userHeaders(token));
  }
  // Builds the payment record a guest's client would attach to its order, with the ids and last
  // four digits taken from the charge's answer. Call it only after the charge is known to have
  // succeeded, as nothing is checked here.
  static Json approvedRecord(const bt::Reply& charge, const char* amount) {
    const Json r = charge.json();
    return Json{{"id", r["customer_transaction_id"]}, {"kind", "magensa_manual"}, {"method", "CREDIT"},
                {"action", "SALE"},                 {"status", "APPROVED"},     {"amount", amount},
                {"total", amount},                  {"gateway", "magensa"},     {"last4", r["last4"]},
                {"trans_id", r["transaction_id"]},  {"card_holder_name", "Gina Guest"}};
  }

  // Filled once by SetUpTestSuite and shared by all the tests, which keep apart by making new
  // order ids.
  static inline QString store;
  static inline std::string tableToken;
  static inline std::vector<QString> tokens;  // gina, hugo, ivy
};

TEST_F(GuestMoney, TheBackendPricesEveryLineFromTheMenu) {
  const QString& gina = tokens[0];
  struct Case {
    const char* name;
    Json line;
    const char* says;
  };
  // Each line is wrong in one respect only. In the last, the item and both prices match the menu,
  // so the count of 3 against a limit of 2 is what gets it refused.
  const std::vector<Case> cases = {
      {"a 7.25 item sent at 0.01", line("ramen", "0.01"), "a price changed: please review your cart"},
      {"an item the menu does not hold", line("caviar", "1.00"), "an item is no longer on the menu"},
      {"three toppings of a group of two",
       line("ramen", "7.25",
            Json::array({Json{{"id", "egg"}, {"count", "3"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}})),
       "a choice is over its limit: please review your cart"},
  };
  for (const Case& c : cases) {
    // A new id for each case, so an empty station row can only mean that this order was not
    // written.
    const std::string uuid = newId();
    const bt::Reply r = submit(order(uuid, std::nullopt, {c.line}), gina);
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
    EXPECT_EQ(message(r), c.says) << c.name;
    EXPECT_TRUE(stationRow(uuid).empty()) << c.name << ": nothing written";
  }

  // A correct cart: the backend's lines and totals, whatever the device wrote beside them.
  const std::string uuid = newId();
  Json cola = line("cola", "2.00");
  // A false line total, to be replaced by 1 x 2.00; the station's row is checked for that at the
  // end.
  cola["sub_total"] = "0.01";
  Json cart = order(uuid, std::nullopt, {line("ramen", "7.25"), cola});
  // Charges the device has no say in: a made-up negative fee, a negative tip, a discount.
  cart["data"]["order"]["fee"] = Json{{"data", {{"mine", {{"value", "-5.00"}, {"kind", "$"}}}}}};
  // A tip below zero would lower the sum if the backend added it up as sent.
  cart["data"]["order"]["grat"] = Json{{"data", {{"tip", {{"value", "-3.00"}, {"kind", "$"}}}}}};
  cart["data"]["order"]["discount"] = Json{{"data", {{"d", {{"value", "9.00"}, {"kind", "$"}}}}}};
  cart["tax_info"] = Json{{"tax", "-50.000"}};
  const bt::Reply ok = submit(cart, gina);
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  // 7.25 + 2.00 = 9.25. Any of the fee, tip, discount or tax sent above would have moved this sum.
  EXPECT_EQ(ok.json()["grand_total"], "9.25");
  EXPECT_EQ(ok.json()["amount_due"], "9.25");
  EXPECT_EQ(ok.json()["order_secret"].get<std::string>().size(), 64u);
  const Json row = stationRow(uuid);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["data"]["data"]["order"]["grand_total"], "9.25") << "the station's copy has the backend's total";
  // Index 1 is the cola, the second line of the cart, which was sent with a sub_total of "0.01".
  EXPECT_EQ(row[0]["data"]["data"]["details"][1]["sub_total"], "2.00");
}

TEST_F(GuestMoney, AChargePaysItsOwnOrderOnce) {
  const QString& gina = tokens[0];
  const std::string first = newId();
  const Json firstOrder = order(first, std::nullopt, {line("ramen", "7.25")});

  // Before the order is placed the charge is priced from the order it is for.
  const bt::Reply forged = magensa(first, newPaymentId(), 1.00, gina, firstOrder);
  // The refusal also names the sum that is due, so a client can show it and ask again; the next
  // call does so with 7.25.
  EXPECT_EQ(forged.status, 409) << forged.body.toStdString();
  EXPECT_EQ(message(forged), "a price changed: please review your cart");
  EXPECT_EQ(forged.json()["amount_due"], "7.25");
  const bt::Reply charge = magensa(first, newPaymentId(), 7.25, gina, firstOrder);
  ASSERT_EQ(charge.status, 200) << charge.body.toStdString();
  ASSERT_EQ(charge.json()["approved"], true);

  // A copy of the same order, same uuid included, because the charge was made for that id. Only
  // the payment record is added.
  Json paid = firstOrder;
  paid["data"]["pay"].push_back(approvedRecord(charge, "7.25"));
  const bt::Reply placed = submit(paid, gina);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  EXPECT_EQ(placed.json()["amount_due"], "0.00") << "the order is paid";

  // The same approval sent with a second order pays nothing there.
  const std::string second = newId();
  // The cart costs the same 7.25 as the first, so the amount cannot be the reason for the refusal:
  // only the order differs from the one the charge was made for.
  Json again = order(second, std::nullopt, {line("ramen", "7.25")});
  again["data"]["pay"].push_back(approvedRecord(charge, "7.25"));
  const bt::Reply twice = submit(again, gina);
  EXPECT_EQ(twice.status, 403) << twice.body.toStdString();
  EXPECT_EQ(message(twice), "a payment record is not accepted from a guest");
  // Also needed by the next step, which uses this order id again and relies on it being unused.
  EXPECT_TRUE(stationRow(second).empty());

  // A tip's charge is never an order's payment.
  const std::string tipId = newPaymentId();
  // The tip is 7.25 as well, equal to the price of the ramen, so a check of amounts alone would
  // let it through as payment.
  const bt::Reply tip = bt::post("/functions/v1/tip-checkout",
                                 Json{{"store_id", store.toStdString()}, {"order_id", first}, {"payment_id", tipId},
                                      {"tip_amount", 7.25}, {"card_number", "4111111111111111"},
                                      {"expiration", "1230"}, {"cvv", "123"}, {"card_holder_name", "Gina Guest"}},
                                 bt::userHeaders(gina));
  ASSERT_EQ(tip.status, 200) << tip.body.toStdString();
  ASSERT_EQ(tip.json()["approved"], true);
  Json tipped = order(second, std::nullopt, {line("ramen", "7.25")});
  Json tipRecord = approvedRecord(charge, "7.25");
  // The record keeps the form of an approved one and names the tip's charge by its id.
  tipRecord["id"] = tipId;
  tipped["data"]["pay"].push_back(tipRecord);
  const bt::Reply asPayment = submit(tipped, gina);
  EXPECT_EQ(asPayment.status, 403) << asPayment.body.toStdString();
  EXPECT_TRUE(stationRow(second).empty());
}

TEST_F(GuestMoney, ATablesOrderBelongsToThatTable) {
  const QString& gina = tokens[0];
  const QString& hugo = tokens[1];
  const QString& ivy = tokens[2];
  const std::string uuid = newId();
  // The same id is used again below with the token, so this refusal must leave nothing behind that
  // blocks it.
  const bt::Reply noToken = submit(order(uuid, "T1", {line("ramen", "7.25")}), gina);
  EXPECT_EQ(noToken.status, 403) << "a table order starts only from the table's link";
  EXPECT_EQ(message(noToken), "this table's link is not valid: scan the table's code again");

  Json first = order(uuid, "T1", {line("ramen", "7.25")});
  // The order is not placed yet, so the charge carries both the order to price and the table's
  // token.
  const bt::Reply charge = magensa(uuid, newPaymentId(), 7.25, gina, first, tableToken);
  ASSERT_EQ(charge.status, 200) << charge.body.toStdString();
  first["data"]["pay"].push_back(approvedRecord(charge, "7.25"));
  ASSERT_EQ(submit(first, gina, tableToken).status, 200);

  // What a guest at the table (anonymous, with the code's token) reads of the paid order.
  const QString cutoff = QStringLiteral("2000-01-01T00:00:00");
  // An empty token leaves the argument out, so a missing token and a wrong one can be tested
  // apart.
  auto lookup = [&](const bt::Headers& h, const std::string& token) {
    Json args{{"p_store_id", store.toStdString()}, {"p_table_id", "T1"}, {"p_cutoff", cutoff.toStdString()}};
    if (!token.empty()) args["p_table_token"] = token;
    return bt::post("/rest/v1/rpc/get_online_order_for_table", args, h);
  };
  const bt::Reply shared = lookup(bt::anonHeaders(), tableToken);
  ASSERT_EQ(shared.status, 200) << shared.body.toStdString();
  const Json found = shared.json();
  ASSERT_EQ(found["uuid"], uuid);
  const std::string text = found.dump();
  const std::string transactionId = charge.json()["transaction_id"].get<std::string>();
  // The name and the message come from the customer block that order() writes, the transaction id
  // from the charge. The search covers the whole answer as text, so a leak under any key is found.
  for (const std::string& secret : {std::string("Gina"), std::string("window seat"), transactionId})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  // The card's last four must not show; ids are random hex and can hold "1111" by chance.
  static const std::regex ids("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{32}");
  const std::string withoutIds = std::regex_replace(text, ids, "<id>");
  EXPECT_EQ(withoutIds.find("1111"), std::string::npos) << withoutIds;
  // One entry here against two in the station's row below: guests get the line without the note
  // that stands beside it.
  EXPECT_EQ(found["data"]["data"]["details"].size(), 1u) << "the lines are there to continue";
  // The lookup answers null instead of an error, so a caller cannot tell a missing token from a
  // table without an order.
  EXPECT_TRUE(lookup(bt::anonHeaders(), "").json().is_null()) << "no token, no order";
  // Ivy is signed in and the token has the usual 32 characters: neither an account nor the right
  // length opens the order.
  EXPECT_TRUE(lookup(bt::userHeaders(ivy), std::string(32, '0')).json().is_null()) << "a wrong token";

  // The guest table is nobody's to list.
  for (const bt::Headers& h : {bt::anonHeaders(), bt::userHeaders(ivy)}) {
    const bt::Reply listed = bt::get("/rest/v1/online_order_tb?select=uuid,table_id", h);
    // Either outcome keeps the table private: a refusal, or an empty list because no row is
    // visible. The body is parsed only if the status is below 400.
    EXPECT_TRUE(listed.status >= 400 || listed.json() == Json::array()) << listed.body.toStdString();
  }

  // A foreign account without the token cannot add to it; a guest at the table can,
  // sharing the one order, and leaves the first guest's customer block alone.
  Json foreign = order(uuid, "T1", {line("cola", "2.00")});
  // A name that would be easy to spot in the station's row if the order had been taken.
  foreign["data"]["customer"] = Json{{"name", "dish added from elsewhere"}};
  const bt::Reply refused = submit(foreign, ivy);
  EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
  EXPECT_EQ(stationRow(uuid)[0]["data"]["data"]["details"].size(), 2u) << "nothing written: the line and its note";

  // Hugo continues from what the lookup returned, as a second phone at the table would: the ramen
  // line goes back as received, without the details hidden from guests. His cola and his own name
  // are then added.
  Json joined = found["data"];
  joined["uuid"] = uuid;
  joined["data"]["details"].push_back(line("cola", "2.00"));
  joined["data"]["customer"] = Json{{"name", "Hugo"}};
  const bt::Reply second = submit(joined, hugo, tableToken);
  ASSERT_EQ(second.status, 200) << second.body.toStdString();
  EXPECT_EQ(second.json()["grand_total"], "9.25");
  // 9.25 for both rounds less the 7.25 Gina paid leaves 2.00.
  EXPECT_EQ(second.json()["amount_due"], "2.00") << "the first round was paid";
  const Json row = stationRow(uuid);
  // The two entries from before plus the cola make 3. A replaced order or a repeated note would
  // give another count.
  EXPECT_EQ(row[0]["data"]["data"]["details"].size(), 3u) << "one order for the table: two rounds and a note";
  EXPECT_EQ(row[0]["data"]["data"]["customer"]["name"], "Gina");
  // Hugo's copy came from a view without these digits, so finding them here shows that the stored
  // record was kept and not overwritten by his.
  EXPECT_EQ(row[0]["data"]["data"]["pay"][0]["last4"], "1111") << "the payment record survives a shared view";
}

TEST_F(GuestMoney, AChargeThatMeetsAClosedCheckIsAStoreNotice) {
  const QString& gina = tokens[0];
  const bt::Tenants& t = bt::tenants();
  const std::string uuid = newId();
  Json placed = order(uuid, std::nullopt, {line("ramen", "7.25")});
  // Placed unpaid first, so the charge below needs no order sent along with it.
  ASSERT_EQ(submit(placed, gina).status, 200);
  const std::string paymentId = newPaymentId();
  const bt::Reply charge = magensa(uuid, paymentId, 7.25, gina);
  ASSERT_EQ(charge.status, 200) << charge.body.toStdString();
  // Staff closing the check between the charge and the order's next submit is a matter of timing;
  // setting the status here makes it happen each time.
  bt::harness().query("UPDATE app_public.order_tb SET status = 'CLOSED' WHERE id = $1", {QString::fromStdString(uuid)});
  placed["data"]["pay"].push_back(approvedRecord(charge, "7.25"));
  const bt::Reply closed = submit(placed, gina);
  EXPECT_EQ(message(closed), "the order is closed");

  // Answers a JSON boolean: false for a payment not known for this order, true for a known one,
  // also when it is reported again.
  auto report = [&](const std::string& payment) {
    return bt::post("/rest/v1/rpc/report_guest_charge_unplaced",
                    Json{{"p_payment_id", payment}, {"p_order_uuid", uuid}}, bt::userHeaders(gina));
  };
  EXPECT_EQ(report(newPaymentId()).json(), false) << "only a charge the backend made for this order";
  EXPECT_EQ(report(paymentId).json(), true);
  const bt::Reply notices = bt::get("/rest/v1/guest_charge_notices?select=payment_id,amount,reason&store_id=eq." +
                                        store,
                                    bt::userHeaders(t.tokenA));
  ASSERT_EQ(notices.status, 200) << notices.body.toStdString();
  // Other notices of the store may be in the list, so it is searched for one that has both this
  // payment and this reason.
  bool seen = false;
  for (const Json& n : notices.json())
    seen = seen || (n["payment_id"] == paymentId && n["reason"] == "the order is closed");
  EXPECT_TRUE(seen) << notices.body.toStdString();
  // The join demands a store event that points at the message, since a message row alone would not
  // show that the stations are told. From here on this variable hides the fixture's message()
  // function.
  const Json message = bt::harness().query(
      "SELECT m.id FROM app_public.msg_tb m JOIN app_public.store_events e ON e.entity_type = 'msg' AND e.entity_id = m.id "
      "WHERE m.type = 'guest_charge_notice' AND m.header ->> 'payment_id' = $1",
      {QString::fromStdString(paymentId)});
  EXPECT_EQ(message.size(), 1u) << "the stations hear of it: " << message.dump();
  EXPECT_EQ(report(paymentId).json(), true);
  // Counts the message rows without the join, so a second message would be noticed even if it had
  // no event.
  EXPECT_EQ(bt::harness()
                .query("SELECT 1 FROM app_public.msg_tb WHERE header ->> 'payment_id' = $1",
                       {QString::fromStdString(paymentId)})
                .size(),
            1u)
      << "told once";
  // Ivy has no part in this store or charge; for her the list is expected to be empty.
  const bt::Reply foreign =
      bt::get("/rest/v1/guest_charge_notices?select=payment_id", bt::userHeaders(tokens[2]));
  EXPECT_TRUE(foreign.json() == Json::array()) << foreign.body.toStdString();

  // Closed by staff of the store only, once: a guest or a foreign account cannot.
  auto close = [&](const QString& token) {
    return bt::post("/rest/v1/rpc/close_guest_charge_notice", Json{{"p_payment_id", paymentId}},
                    bt::userHeaders(token))
        .json();
  };
  // Asks the database itself, so the result does not hang on which notices the caller may see.
  auto stillOpen = [&] {
    return bt::harness()
               .query("SELECT closed_at IS NULL AS open FROM app_public.guest_charge_notices WHERE payment_id = $1",
                      {QString::fromStdString(paymentId)})[0]["open"] == Json(true);
  };
  // Compared as "not true", because a refusal may come as false or as an error.
  EXPECT_NE(close(gina), Json(true));
  EXPECT_NE(close(tokens[2]), Json(true));
  // Must come before the staff's close: it shows that the two refused calls changed nothing.
  EXPECT_TRUE(stillOpen());
  EXPECT_EQ(close(t.tokenA), Json(true));
  EXPECT_FALSE(stillOpen());
  // Unlike a repeated report, a repeated close answers false, which tells staff that the notice
  // was already dealt with.
  EXPECT_EQ(close(t.tokenA), Json(false)) << "closed once";
  // Filters on both the open state and this payment, so notices left by other tests cannot affect
  // the result.
  const bt::Reply open = bt::get("/rest/v1/guest_charge_notices?select=payment_id&closed_at=is.null&payment_id=eq." +
                                     QString::fromStdString(paymentId),
                                 bt::userHeaders(t.tokenA));
  EXPECT_TRUE(open.json() == Json::array()) << open.body.toStdString();
}

// The same refusals as the standard JavaScript client meets them: the guest site's client.
TEST_F(GuestMoney, TheStandardJavaScriptClientMeetsTheSameRefusals) {
  // The directory is a string literal set when the test is built, as QStringLiteral takes nothing
  // else.
  const QString dir = QStringLiteral(KESTRIO_JS_CLIENT_DIR);
  // A missing client fails the test instead of skipping it, so the check cannot drop out
  // unnoticed.
  ASSERT_TRUE(QFile::exists(dir + "/node_modules/@supabase/supabase-js/package.json"))
      << "the JavaScript client is not installed: run scripts/setup.sh";
  const QString& gina = tokens[0];
  const QString& ivy = tokens[2];
  // Gina's order at table T2, from the table's link.
  const bt::Reply token = bt::post("/rest/v1/rpc/table_link_token",
                                   Json{{"p_store_id", store.toStdString()}, {"p_table_id", "T2"}},
                                   bt::userHeaders(bt::tenants().tokenA));
  ASSERT_EQ(token.status, 200);
  // A table of its own: T1 may already hold the order of another test, and the detail count at the
  // end needs one that starts empty.
  const std::string t2 = token.json().get<std::string>();
  const std::string uuid = newId();
  ASSERT_EQ(submit(order(uuid, "T2", {line("ramen", "7.25")}), gina, t2).status, 200);

  // Builds the arguments submit() would send, but only as data, since here the JavaScript client
  // makes the request. An empty token is again left out.
  auto args = [&](const Json& o, const std::string& tt) {
    Json a{{"p_uuid", o["uuid"]},     {"p_store_id", o["store_id"]}, {"p_table_id", o["table_id"]},
           {"p_status", "submitted"}, {"p_data", o},                {"p_customer_phone", nullptr},
           {"p_customer_name", nullptr}, {"p_submitted_at", nullptr}};
    if (!tt.empty()) a["p_table_token"] = tt;
    return a;
  };
  Json foreign = order(uuid, "T2", {line("cola", "2.00")});
  // The name of each call is the key under which its result is looked up later. "lookup" has
  // neither a user's token nor a table token, "foreign" has an account but no table token, and
  // "forged" is a pickup whose only fault is the price.
  const Json calls = Json::array({
      Json{{"name", "forged"}, {"token", gina.toStdString()}, {"rpc", "submit_online_order"},
           {"args", args(order(newId(), std::nullopt, {line("ramen", "0.01")}), "")}},
      Json{{"name", "foreign"}, {"token", ivy.toStdString()}, {"rpc", "submit_online_order"}, {"args", args(foreign, "")}},
      Json{{"name", "lookup"}, {"rpc", "get_online_order_for_table"},
           {"args", {{"p_store_id", store.toStdString()}, {"p_table_id", "T2"}, {"p_cutoff", "2000-01-01T00:00:00"}}}},
      Json{{"name", "list"}, {"token", ivy.toStdString()}, {"table", "online_order_tb"}, {"select", "uuid,table_id"}},
  });
  // Setting a process environment replaces all of it, so it starts from the current one and adds
  // three variables; otherwise node would lose settings such as PATH.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KESTRIO_URL", bt::harness().url());
  env.insert("KESTRIO_ANON_KEY", bt::harness().anonKey());
  env.insert("KESTRIO_GUEST_CALLS", QString::fromStdString(calls.dump()));
  QProcess node;
  node.setProcessEnvironment(env);
  node.setWorkingDirectory(dir);
  node.start("node", {"guest_money_check.mjs"});
  // Start and finish are waited for separately, 10 and 60 seconds, so a missing node is reported
  // as such and a hanging script cannot block the run.
  ASSERT_TRUE(node.waitForStarted(10000)) << node.errorString().toStdString();
  ASSERT_TRUE(node.waitForFinished(60000));
  // Read before the exit code is checked, so the script's own error text appears in the failure.
  const std::string errors = node.readAllStandardError().toStdString();
  ASSERT_EQ(node.exitCode(), 0) << errors;
  std::map<std::string, Json> got;
  for (const QByteArray& text : node.readAllStandardOutput().split('\n')) {
    // With exceptions off, a line that is not JSON gives a discarded value, which is no object.
    // The empty piece after the last newline and any stray output are skipped this way.
    const Json line = Json::parse(text.toStdString(), nullptr, false);
    if (line.is_object()) got[line.value("name", "")] = line;
  }
  // Has to come before the lookups below, because operator[] on the map would quietly add an empty
  // entry for a missing result.
  ASSERT_EQ(got.size(), 4u) << errors;
  EXPECT_EQ(got["forged"]["error"]["message"], "a price changed: please review your cart");
  EXPECT_EQ(got["foreign"]["error"]["message"], "this table's link is not valid: scan the table's code again");
  EXPECT_TRUE(got["lookup"]["data"].is_null()) << got["lookup"].dump();
  // As in the direct request, a refusal and an empty list are both accepted.
  EXPECT_TRUE(!got["list"]["error"].is_null() || got["list"]["data"] == Json::array()) << got["list"].dump();
  // Still the ramen and its note: the cola sent without the table's token did not reach the stored
  // order.
  EXPECT_EQ(stationRow(uuid)[0]["data"]["data"]["details"].size(), 2u) << "nothing written: the line and its note";
}

}  // namespace
