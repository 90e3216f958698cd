// The store wallet against the real cluster: what a purchase may be worth, its checkout
// on the local page crediting once, the hand-made credit, and the campaign debits.
#include <gtest/gtest.h>

#include <QUuid>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Id128 is the form without braces or hyphens, 32 hex digits. A fresh id for each payment keeps
// the tests apart, since they share the two tenants and one database.
std::string walletPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// Calls the named procedure over the gateway's REST path as the user the token belongs to. The
// reply comes back unjudged, so a caller can check a refusal's status as well as a success.
bt::Reply walletRpc(const char* name, const Json& args, const QString& token) {
  return bt::post(QStringLiteral("/rest/v1/rpc/") + name, args, bt::userHeaders(token));
}

// Reads the table directly rather than through the gateway, so a balance check doesn't depend on
// the code under test. A store may have several wallet rows or none: they are summed, and coalesce
// turns no rows into 0. The tests compare this with an earlier reading, because other tests also
// move the same store's balance.
long long walletBalance(const QString& store) {
  Json r = bt::harness().query(
      "SELECT coalesce(sum(balance), 0)::bigint AS b FROM app_public.store_wallets WHERE store_id = $1::uuid", {store});
  return r[0]["b"].get<long long>();
}

// The session part of a checkout address.
QString walletCheckoutPath(const Json& reply) {
  const QString url = QString::fromStdString(reply.value("checkout_url", ""));
  const int at = url.indexOf(QStringLiteral("/checkout/"));
  return at < 0 ? QString() : url.mid(at);
}

// Each row asks for a payment and then looks in the table, so a refusal that still left a record
// fails, as does an acceptance that stored other points.
TEST(WalletPayment, ThePointsMustBeTheDollarsTimesAHundred) {
  const bt::Tenants& t = bt::tenants();
  // amount and points are Json so that a row can send an integer, a fraction or null as the
  // request's own value. storedPoints is read for accepted rows only.
  struct Case {
    const char* name;
    Json amount;
    Json points;
    bool accepted;
    long long storedPoints;
  };
  // The rule is points = amount * 100, rounded: 12.34 gives 1234, so 1233 is refused. 0.005 gives
  // 0.5, which rounds to 1 and is accepted. Zero and negative amounts are refused even though
  // their points agree with the rule.
  const Case cases[] = {
      {"one dollar", 1, 100, true, 100},
      {"cents", 12.34, 1234, true, 1234},
      {"half a cent rounds away from zero", 0.005, 1, true, 1},
      {"a dollar for any number of points", 1, 999999, false, 0},
      {"one point short", 12.34, 1233, false, 0},
      {"nothing", 0, 0, false, 0},
      {"negative", -1, -100, false, 0},
      {"no points", 5, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    // A new id for each row means the lookup below can find nothing but this row's own payment.
    const std::string id = walletPaymentId();
    bt::Reply r = walletRpc("create_wallet_payment",
                            Json{{"p_store_id", t.storeA.toStdString()}, {"p_payment_id", id},
                                 {"p_amount_usd", c.amount}, {"p_points", c.points}},
                            t.tokenA);
    Json stored = bt::harness().query("SELECT points FROM app_public.wallet_payments WHERE payment_id = $1",
                                      {QString::fromStdString(id)});
    if (c.accepted) {
      EXPECT_EQ(r.status, 200) << c.name << r.body.toStdString();
      // Stops the test here when the row is missing, because the next line indexes it.
      ASSERT_EQ(stored.size(), 1u) << c.name;
      EXPECT_EQ(stored[0]["points"].get<long long>(), c.storedPoints) << c.name;
    } else {
      // Any error status will do; what matters for a refused row is that no record was written.
      EXPECT_GE(r.status, 400) << c.name;
      EXPECT_TRUE(stored.empty()) << c.name;
    }
  }
  // Another organisation's store is refused, and the same id cannot be used twice.
  const std::string id = walletPaymentId();
  const Json args{{"p_store_id", t.storeA.toStdString()}, {"p_payment_id", id}, {"p_amount_usd", 1}, {"p_points", 100}};
  // The order counts. Store A's own user succeeds with the same id right after the refusal, which
  // shows that the refused call did not use the id up; the third call then meets the stored one.
  EXPECT_EQ(walletRpc("create_wallet_payment", args, t.tokenB).status, 403);
  EXPECT_EQ(walletRpc("create_wallet_payment", args, t.tokenA).status, 200);
  EXPECT_GE(walletRpc("create_wallet_payment", args, t.tokenA).status, 400);
}

// Follows one purchase from its record through the refused openings, the page and the answers to
// the ledger. The steps depend on each other: the payment has to stay PENDING until the status
// check, and the last check needs it paid.
TEST(WalletPayment, AnApprovedCheckoutCreditsItsRecordsPointsOnce) {
  const bt::Tenants& t = bt::tenants();
  const std::string id = walletPaymentId();
  ASSERT_EQ(walletRpc("create_wallet_payment",
                      Json{{"p_store_id", t.storeA.toStdString()}, {"p_payment_id", id}, {"p_amount_usd", 12.34},
                           {"p_points", 1234}},
                      t.tokenA)
                .status,
            200);
  // Taken after the record is made and before any answer, so the difference at the end is what the
  // approval credited.
  const long long before = walletBalance(t.storeA);
  // The amount of 5000 disagrees with the recorded 12.34 on purpose: the page must show the
  // record's figure and ignore this one.
  const Json checkout{{"store_id", t.storeA.toStdString()}, {"amount", 5000}, {"payment_id", id}};
  // Only a signed-in member of the payment's store opens its checkout.
  EXPECT_EQ(bt::post("/functions/v1/wallet-checkout", checkout, bt::anonHeaders()).status, 401);
  EXPECT_EQ(bt::post("/functions/v1/wallet-checkout", checkout, bt::userHeaders(t.tokenB)).status, 403);
  // User B with store B gets past the membership check that gave 403 above, so the 409 comes from
  // the payment belonging to another store.
  Json elsewhere = checkout;
  elsewhere["store_id"] = t.storeB.toStdString();
  EXPECT_EQ(bt::post("/functions/v1/wallet-checkout", elsewhere, bt::userHeaders(t.tokenB)).status, 409)
      << "the payment is not that store's";

  bt::Reply opened = bt::post("/functions/v1/wallet-checkout", checkout, bt::userHeaders(t.tokenA));
  ASSERT_EQ(opened.status, 200) << opened.body.toStdString();
  EXPECT_EQ(opened.json()["success"], true);
  const QString page = walletCheckoutPath(opened.json());
  ASSERT_FALSE(page.isEmpty()) << opened.body.toStdString();
  // Opening the checkout again must lead to the same page. Two sessions for one payment would give
  // the guest two places to answer it.
  bt::Reply again = bt::post("/functions/v1/wallet-checkout", checkout, bt::userHeaders(t.tokenA));
  EXPECT_EQ(walletCheckoutPath(again.json()), page) << "one session per payment";

  bt::Reply shown = bt::get(page, bt::anonHeaders());
  EXPECT_EQ(shown.status, 200);
  EXPECT_TRUE(shown.body.contains("Pay $12.34")) << "the record's amount, not the body's: " << shown.body.toStdString();
  EXPECT_FALSE(shown.body.contains("5000"));

  Json status = walletRpc("get_wallet_payment_status", Json{{"p_payment_id", id}}, t.tokenA).json();
  EXPECT_EQ(status["status"], "PENDING");
  // The call itself doesn't fail for a stranger; its body is null, where the store's own user gets
  // an object with a status.
  EXPECT_TRUE(walletRpc("get_wallet_payment_status", Json{{"p_payment_id", id}}, t.tokenB).json().is_null())
      << "another organisation learns nothing";

  // The same approval is sent twice, as by a double click. Both replies say APPROVED, and the
  // balance check below allows 1234 points once, not 2468.
  for (int i = 0; i < 2; ++i) {
    bt::Reply settled = bt::send("POST", page, "answer=approve", bt::anonHeaders());
    EXPECT_EQ(settled.status, 200);
    EXPECT_TRUE(settled.body.contains("APPROVED")) << settled.body.toStdString();
  }
  EXPECT_TRUE(bt::send("POST", page, "answer=decline", bt::anonHeaders()).body.contains("APPROVED"))
      << "a settled payment keeps its answer";
  EXPECT_EQ(walletBalance(t.storeA), before + 1234);
  // The join goes through the transaction id kept on the payment, so one row here proves that the
  // payment points at a real ledger entry.
  Json ledger = bt::harness().query(
      "SELECT t.tx_type, t.category, t.amount, t.balance_before, t.balance_after FROM app_public.wallet_payments p "
      "JOIN app_public.wallet_transactions t ON t.id = p.credited_tx_id WHERE p.payment_id = $1",
      {QString::fromStdString(id)});
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0]["tx_type"], "CREDIT");
  EXPECT_EQ(ledger[0]["category"], "PURCHASE");
  EXPECT_EQ(ledger[0]["amount"].get<long long>(), 1234);
  // Compares the step between the two balances, since the store's starting balance depends on
  // which tests ran earlier.
  EXPECT_EQ(ledger[0]["balance_after"].get<long long>() - ledger[0]["balance_before"].get<long long>(), 1234);
  EXPECT_EQ(walletRpc("get_wallet_payment_status", Json{{"p_payment_id", id}}, t.tokenA).json()["status"], "APPROVED");
  EXPECT_EQ(bt::post("/functions/v1/wallet-checkout", checkout, bt::userHeaders(t.tokenA)).status, 409)
      << "a paid purchase has no new checkout";
}

// The reverse of the approved case, on store B: the first answer is the decline, so the later
// approval must be answered DECLINED and leave the balance as it was.
TEST(WalletPayment, ADeclinedCheckoutCreditsNothing) {
  const bt::Tenants& t = bt::tenants();
  const std::string id = walletPaymentId();
  ASSERT_EQ(walletRpc("create_wallet_payment",
                      Json{{"p_store_id", t.storeB.toStdString()}, {"p_payment_id", id}, {"p_amount_usd", 3},
                           {"p_points", 300}},
                      t.tokenB)
                .status,
            200);
  const long long before = walletBalance(t.storeB);
  bt::Reply opened = bt::post("/functions/v1/wallet-checkout",
                              Json{{"store_id", t.storeB.toStdString()}, {"amount", 3}, {"payment_id", id}},
                              bt::userHeaders(t.tokenB));
  ASSERT_EQ(opened.status, 200);
  const QString page = walletCheckoutPath(opened.json());
  EXPECT_TRUE(bt::send("POST", page, "answer=decline", bt::anonHeaders()).body.contains("DECLINED"));
  EXPECT_TRUE(bt::send("POST", page, "answer=approve", bt::anonHeaders()).body.contains("DECLINED"));
  EXPECT_EQ(walletBalance(t.storeB), before);
}

// User B was refused on store A in the payment test, so what B can do here comes from the
// super_admins row alone. That row is put in and taken out around the calls.
TEST(WalletCredit, OnlySuperAdministratorsCreditByHand) {
  const bt::Tenants& t = bt::tenants();
  const Json args{{"p_store_id", t.storeA.toStdString()}, {"p_amount", 40}, {"p_category", "PURCHASE"},
                  {"p_wallet_type", "PROMOTIONAL"}, {"p_description", "Bonus"}};
  const long long before = walletBalance(t.storeA);
  EXPECT_EQ(walletRpc("wallet_credit_points", args, t.tokenA).status, 403) << "a store member is not enough";
  // A refusal must also leave the balance alone, not just answer with 403.
  EXPECT_EQ(walletBalance(t.storeA), before);

  bt::harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid) ON CONFLICT DO NOTHING",
                      {t.userB});
  bt::Reply credited = walletRpc("wallet_credit_points", args, t.tokenB);
  EXPECT_EQ(credited.status, 200) << credited.body.toStdString();
  // For an administrator a bad argument is reported in the body as success false, not as an error
  // status, so the two bad calls below are judged by that field.
  EXPECT_EQ(credited.json()["success"], true);
  Json bad = args;
  bad["p_wallet_type"] = "GOLD";
  EXPECT_EQ(walletRpc("wallet_credit_points", bad, t.tokenB).json()["success"], false);
  bad = args;
  bad["p_amount"] = 0;
  EXPECT_EQ(walletRpc("wallet_credit_points", bad, t.tokenB).json()["success"], false);
  // Removed so that later tests meet B as an ordinary user again. The checks since the insert are
  // EXPECTs, which carry on after a failure, so a failed check doesn't skip this line.
  bt::harness().query("DELETE FROM app_public.super_admins WHERE user_id = $1::uuid", {t.userB});
  // Three credits were tried as administrator, and just the valid one may count: 40 points more,
  // not 80.
  EXPECT_EQ(walletBalance(t.storeA), before + 40);
  // seq gives the order of writing. Had one of the bad calls written an entry, it would be newer
  // than the good one and show up here in its place.
  Json last = bt::harness().query(
      "SELECT wallet_type, description, created_by::text AS by FROM app_public.wallet_transactions "
      "WHERE store_id = $1::uuid ORDER BY seq DESC LIMIT 1",
      {t.storeA});
  EXPECT_EQ(last[0]["wallet_type"], "PROMOTIONAL");
  EXPECT_EQ(last[0]["description"], "Bonus");
  EXPECT_EQ(last[0]["by"], t.userB.toStdString());

  // The debit is the backend's alone.
  EXPECT_GE(walletRpc("wallet_debit_points",
                      Json{{"p_store_id", t.storeA.toStdString()}, {"p_service_id", "email_campaign"}, {"p_quantity", 1}},
                      t.tokenA)
                .status,
            400);
}

// Three recipients at 5 points each must give one debit of 15, with each e-mail's log row carrying
// that debit's id and its own share of 5.
TEST(WalletDebit, APricedCampaignIsOneDebitItsRowsShare) {
  const bt::Tenants& t = bt::tenants();
  // Part of each address, so the log can be searched for this run's messages. It is made of hex
  // digits, so it holds no wildcard for the LIKE below.
  const std::string tag = QUuid::createUuid().toString(QUuid::Id128).left(10).toStdString();
  // The platform prices the campaign e-mail; until then it is free.
  bt::harness().query("INSERT INTO app_public.service_pricing (id, category, label, points_cost) "
                      "VALUES ('email_campaign', 'EMAIL', 'Campaign Email', 5)");
  const long long before = walletBalance(t.storeA);
  const std::vector<std::string> to = {"a" + tag + "@guest.test", "b" + tag + "@guest.test", "c" + tag + "@guest.test"};
  bt::Reply r = bt::post("/functions/v1/send-email",
                         Json{{"type", "marketing"}, {"store_id", t.storeA.toStdString()}, {"to", to},
                              {"subject", "News"}, {"html", "<p>Hello</p>"}},
                         bt::userHeaders(t.tokenA));
  // The price is taken away before the first ASSERT, which would leave the test on failure and let
  // later tests find campaign e-mail priced.
  bt::harness().query("DELETE FROM app_public.service_pricing WHERE id = 'email_campaign'");
  ASSERT_EQ(r.status, 200) << r.body.toStdString();

  Json log = bt::harness().query(
      "SELECT wallet_tx_id::text AS tx, points_used FROM app_public.email_log WHERE recipient LIKE $1 ORDER BY id",
      {QString::fromStdString("%" + tag + "@guest.test")});
  ASSERT_EQ(log.size(), 3u);
  for (const Json& row : log) {
    // Comparing each row with the first shows that they share one transaction; the query below
    // then shows that it exists.
    EXPECT_EQ(row["tx"], log[0]["tx"]);
    EXPECT_EQ(row["points_used"], 5);
  }
  Json debit = bt::harness().query(
      "SELECT tx_type, category, amount, balance_before, balance_after FROM app_public.wallet_transactions "
      "WHERE id = $1::uuid",
      {QString::fromStdString(log[0]["tx"].get<std::string>())});
  ASSERT_EQ(debit.size(), 1u) << "the rows carry the debit's id";
  EXPECT_EQ(debit[0]["tx_type"], "DEBIT");
  EXPECT_EQ(debit[0]["category"], "EMAIL");
  EXPECT_EQ(debit[0]["amount"].get<long long>(), 15);
  EXPECT_EQ(debit[0]["balance_before"].get<long long>() - debit[0]["balance_after"].get<long long>(), 15);
  EXPECT_EQ(walletBalance(t.storeA), before - 15) << "a short wallet still sends; the ledger shows it";

  // Unpriced again: the next campaign writes no debit and uses no points.
  const long long rows =
      bt::harness().query("SELECT count(*)::bigint AS n FROM app_public.wallet_transactions")[0]["n"].get<long long>();
  bt::Reply free = bt::post("/functions/v1/send-sms",
                            Json{{"store_id", t.storeA.toStdString()}, {"to", Json::array({"+15550100"})},
                                 {"names", Json::array({"Ann"})}, {"body", "Hi"}},
                            bt::userHeaders(t.tokenA));
  ASSERT_EQ(free.status, 200) << free.body.toStdString();
  EXPECT_EQ(
      bt::harness().query("SELECT count(*)::bigint AS n FROM app_public.wallet_transactions")[0]["n"].get<long long>(),
      rows);
}

}  // namespace
