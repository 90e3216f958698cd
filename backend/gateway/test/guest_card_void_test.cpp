// The guest card gateway's void over the real gateway: only the store's staff give a
// guest's charge back, only that order's charge, and a repeated void gives nothing back
// twice.
#include <gtest/gtest.h>

#include <QUuid>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Id128 gives 32 hex digits with no hyphens or braces, unlike the order ids of this test.
std::string chargeId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// Reads the charge straight from the database, so the check does not depend on the gateway's
// answer. Nulls come back as "", which lets the tests compare plain strings.
Json voidRow(const std::string& paymentId) {
  return bt::harness().query(
      "SELECT voided_at IS NOT NULL AS voided, coalesce(void_transaction_id, '') AS ref, "
      "coalesce(voided_by::text, '') AS who FROM app_public.online_card_charges WHERE payment_id = $1",
      {QString::fromStdString(paymentId)});
}

TEST(GuestCardVoid, OnlyTheStoresStaffVoidThatOrdersChargeAndOnlyOnce) {
  const bt::Tenants& t = bt::tenants();
  const std::string payment = chargeId();
  const std::string order = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // The charge starts out as already used: $3 is both its order and its used_by, and $2 serves as
  // payment id and customer transaction id.
  bt::harness().query(
      "INSERT INTO app_public.online_card_charges (store_id, payment_id, amount, last4, approval_code, transaction_id, "
      "customer_transaction_id, order_uuid, kind, used_by) VALUES ($1::uuid, $2, 25.70, '1111', 'a1b2c3', 'tx42', $2, $3, "
      "'order', $3)",
      {t.storeA, QString::fromStdString(payment), QString::fromStdString(order)});
  const Json body{{"store_id", t.storeA.toStdString()}, {"order_id", order}, {"payment_id", payment}};
  Json otherOrder = body;
  // A well-formed id, so the refusal concerns the order and not the format.
  otherOrder["order_id"] = "31111111-2222-4333-8444-555555555555";
  Json otherStore = body;
  otherStore["store_id"] = t.storeB.toStdString();
  Json missing = body;
  missing.erase("payment_id");
  struct Refusal {
    const char* name;
    Json body;
    bt::Headers headers;
    int status;
  };
  // All of these run before the one valid void, while the charge can still show a wrongly accepted
  // request. Store B's staff get 403 for naming store A, but 404 for naming their own store, which
  // has no such charge.
  const Refusal refusals[] = {
      {"an anonymous caller", body, bt::anonHeaders(), 401},
      {"staff of another store", body, bt::userHeaders(t.tokenB), 403},
      {"another store's staff naming their own store", otherStore, bt::userHeaders(t.tokenB), 404},
      {"another order of the store", otherOrder, bt::userHeaders(t.tokenA), 404},
      {"no payment named", missing, bt::userHeaders(t.tokenA), 400},
  };
  for (const Refusal& r : refusals) {
    // Names the case in any failure below, since all cases share the same two checks.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(bt::post("/functions/v1/magensa-void", r.body, r.headers).status, r.status);
    EXPECT_EQ(voidRow(payment)[0]["voided"], false) << "nothing given back";
  }

  const bt::Reply first = bt::post("/functions/v1/magensa-void", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  const Json answer = first.json();
  EXPECT_EQ(answer["voided"], true);
  EXPECT_EQ(answer["already_voided"], false);
  // Compared as text, so the trailing zero counts: "25.7" would fail.
  EXPECT_EQ(answer["amount"], "25.70");
  EXPECT_EQ(answer["last4"], "1111");
  EXPECT_EQ(answer["transaction_id"], "tx42");
  // The default turns a missing field into an empty string, which the next check reports instead
  // of an exception.
  const std::string reference = answer.value("void_transaction_id", "");
  ASSERT_FALSE(reference.empty());
  const Json row = voidRow(payment);
  EXPECT_EQ(row[0]["ref"], reference);
  EXPECT_EQ(row[0]["who"], t.userA.toStdString()) << "the staff member who voided it";

  // Asked again (a lost answer, a second station): the first void's answer, nothing more.
  const bt::Reply again = bt::post("/functions/v1/magensa-void", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(again.status, 200) << again.body.toStdString();
  EXPECT_EQ(again.json()["already_voided"], true);
  // The same reference in the answer and in the row shows that no second void replaced the first.
  EXPECT_EQ(again.json()["void_transaction_id"], reference);
  EXPECT_EQ(voidRow(payment)[0]["ref"], reference);
}

}  // namespace
