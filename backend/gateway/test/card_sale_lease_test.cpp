// The store-wide hold of an order during a card sale, over the real gateway: two
// stations asking at once get one hold, the other is told which station holds it; the
// hold goes with its own station's release or by itself once its time has passed, and
// nobody outside the store takes or frees one.
#include <gtest/gtest.h>

#include <QUuid>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

std::string leaseOrder() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

bt::Reply leaseTake(const QString& store, const std::string& order, const char* station, const QString& token,
                    int seconds = 90) {
  return bt::post(QStringLiteral("/rest/v1/rpc/card_sale_lease_take"),
                  Json{{"p_store_id", store.toStdString()}, {"p_order_id", order}, {"p_station", station},
                       {"p_seconds", seconds}},
                  bt::userHeaders(token));
}

bt::Reply leaseRelease(const QString& store, const std::string& order, const char* station, const QString& token) {
  return bt::post(QStringLiteral("/rest/v1/rpc/card_sale_lease_release"),
                  Json{{"p_store_id", store.toStdString()}, {"p_order_id", order}, {"p_station", station}},
                  bt::userHeaders(token));
}

// A device's own ask: `extra` adds p_device_id, p_unsettled or p_settled.
bt::Reply leaseCall(const char* fn, const QString& store, const std::string& order, const char* station, Json extra,
                    const QString& token) {
  Json args{{"p_store_id", store.toStdString()}, {"p_order_id", order}, {"p_station", station}};
  args.update(extra);
  return bt::post(QStringLiteral("/rest/v1/rpc/%1").arg(QString::fromLatin1(fn)), args, bt::userHeaders(token));
}

Json leaseRow(const bt::Reply& r) {
  const Json body = Json::parse(r.body.toStdString(), nullptr, false);
  return body.is_array() && !body.empty() ? body[0] : body;
}

TEST(CardSaleLease, OneStationHoldsAnOrderAndTheOtherIsToldWhich) {
  const bt::Tenants& t = bt::tenants();
  const std::string order = leaseOrder();
  struct Step {
    const char* name;
    const char* action;  // "take" or "release"
    const char* station;
    bool taken;          // take: the hold is the station's; release: one went
    const char* heldBy;  // take: the station named in the answer
  } steps[] = {
      {"the handheld takes the order", "take", "handheld-1", true, "handheld-1"},
      {"the table tablet is refused, naming the handheld", "take", "table-9", false, "handheld-1"},
      {"the handheld's own second ask keeps its hold", "take", "handheld-1", true, "handheld-1"},
      {"the tablet cannot free the handheld's hold", "release", "table-9", false, ""},
      {"still held by the handheld", "take", "table-9", false, "handheld-1"},
      {"the handheld's answer frees it", "release", "handheld-1", true, ""},
      {"now the tablet may charge it", "take", "table-9", true, "table-9"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const bool take = std::string(s.action) == "take";
    const bt::Reply r = take ? leaseTake(t.storeA, order, s.station, t.tokenA)
                             : leaseRelease(t.storeA, order, s.station, t.tokenA);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    if (take) {
      const Json row = leaseRow(r);
      EXPECT_EQ(row.value("taken", Json(nullptr)), Json(s.taken)) << r.body.toStdString();
      EXPECT_EQ(row.value("held_by", Json(nullptr)), Json(s.heldBy)) << r.body.toStdString();
    } else {
      EXPECT_EQ(Json::parse(r.body.toStdString(), nullptr, false), Json(s.taken)) << r.body.toStdString();
    }
  }
}

TEST(CardSaleLease, AHoldEndsByItselfOnceItsTimeHasPassed) {
  const bt::Tenants& t = bt::tenants();
  const std::string order = leaseOrder();
  ASSERT_EQ(leaseRow(leaseTake(t.storeA, order, "handheld-1", t.tokenA, 5)).value("taken", false), true);
  EXPECT_EQ(leaseRow(leaseTake(t.storeA, order, "table-9", t.tokenA)).value("taken", true), false);
  // The station stopped before its answer: the hold's time runs out.
  bt::harness().query(
      "UPDATE app_public.card_sale_lease_tb SET expires_at = now() - interval '1 second' WHERE order_id = $1",
      {QString::fromStdString(order)});
  const Json row = leaseRow(leaseTake(t.storeA, order, "table-9", t.tokenA));
  EXPECT_EQ(row.value("taken", false), true);
  EXPECT_EQ(row.value("held_by", ""), "table-9");
  // The time asked for is bounded: a hold cannot be taken for a day.
  const std::string other = leaseOrder();
  ASSERT_EQ(leaseRow(leaseTake(t.storeA, other, "handheld-1", t.tokenA, 86400)).value("taken", false), true);
  const Json left = bt::harness().query(
      "SELECT extract(epoch FROM expires_at - now())::int AS s FROM app_public.card_sale_lease_tb WHERE order_id = $1",
      {QString::fromStdString(other)});
  ASSERT_TRUE(left.is_array() && !left.empty());
  EXPECT_LE(left[0]["s"].get<int>(), 600);
}

TEST(CardSaleLease, NobodyOutsideTheStoreTakesOrFreesAHold) {
  const bt::Tenants& t = bt::tenants();
  const std::string order = leaseOrder();
  ASSERT_EQ(leaseRow(leaseTake(t.storeA, order, "handheld-1", t.tokenA)).value("taken", false), true);
  // Another organisation's member, on store A's order.
  EXPECT_NE(leaseTake(t.storeA, order, "handheld-1", t.tokenB).status, 200);
  EXPECT_NE(leaseRelease(t.storeA, order, "handheld-1", t.tokenB).status, 200);
  const bt::Reply anon = bt::post(QStringLiteral("/rest/v1/rpc/card_sale_lease_take"),
                                  Json{{"p_store_id", t.storeA.toStdString()}, {"p_order_id", order},
                                       {"p_station", "x"}, {"p_seconds", 90}},
                                  bt::anonHeaders());
  EXPECT_NE(anon.status, 200);
  // The table itself is read by nobody but the procedures.
  EXPECT_NE(bt::get(QStringLiteral("/rest/v1/card_sale_lease_tb?select=*"), bt::userHeaders(t.tokenA)).status, 200);
  EXPECT_EQ(leaseRow(leaseTake(t.storeA, order, "table-9", t.tokenA)).value("held_by", ""), "handheld-1")
      << "still the handheld's";
  // A blank station or order is no hold.
  EXPECT_NE(leaseTake(t.storeA, order, " ", t.tokenA).status, 200);
  EXPECT_NE(leaseTake(t.storeA, "", "table-9", t.tokenA).status, 200);
}

TEST(CardSaleLease, TheHoldIsTheDevicesAndAnUnsettledOneWaitsForStaff) {
  const bt::Tenants& t = bt::tenants();
  const std::string order = leaseOrder();
  const Json deviceA{{"p_device_id", "dev-a"}, {"p_seconds", 90}};
  const Json deviceB{{"p_device_id", "dev-b"}, {"p_seconds", 90}};
  auto take = [&](const Json& args) { return leaseRow(leaseCall("card_sale_lease_take", t.storeA, order, "Counter 1", args, t.tokenA)); };
  auto release = [&](Json args) {
    args.erase("p_seconds");
    const bt::Reply r = leaseCall("card_sale_lease_release", t.storeA, order, "Counter 1", args, t.tokenA);
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return Json::parse(r.body.toStdString(), nullptr, false);
  };
  ASSERT_EQ(take(deviceA).value("taken", false), true);
  // Two machines under one station name are two holders.
  EXPECT_EQ(take(deviceB).value("taken", true), false);
  EXPECT_EQ(take(deviceB).value("held_by", ""), "Counter 1");
  EXPECT_EQ(release(deviceB), Json(false)) << "the other device frees nothing";
  // The answer was lost: held unsettled, longer than a terminal's wait.
  Json unsettled = deviceA;
  unsettled["p_unsettled"] = true;
  unsettled["p_seconds"] = 86400;
  ASSERT_EQ(take(unsettled).value("taken", false), true);
  const Json left = bt::harness().query(
      "SELECT extract(epoch FROM expires_at - now())::int AS s FROM app_public.card_sale_lease_tb WHERE order_id = $1",
      {QString::fromStdString(order)});
  ASSERT_TRUE(left.is_array() && !left.empty());
  EXPECT_GT(left[0]["s"].get<int>(), 600);
  EXPECT_LE(left[0]["s"].get<int>(), 43200);
  // The device's own renew neither shortens nor ends it, nor does a plain release.
  ASSERT_EQ(take(deviceA).value("taken", false), true);
  EXPECT_EQ(release(deviceA), Json(false));
  EXPECT_EQ(take(deviceB).value("taken", true), false);
  // Staff settle it at another device, once the sale no longer runs: the device's renew
  // keeps it running a while, and its terminal may still charge the card until then.
  Json settled = deviceB;
  settled["p_settled"] = true;
  EXPECT_EQ(release(settled), Json(false));
  EXPECT_EQ(take(deviceB).value("taken", true), false) << "still held while it runs";
  bt::harness().query("UPDATE app_public.card_sale_lease_tb SET running_until = now() - interval '1 second' "
                      "WHERE order_id = $1",
                      {QString::fromStdString(order)});
  EXPECT_EQ(release(settled), Json(true));
  EXPECT_EQ(take(deviceB).value("taken", false), true);
  // A settle frees no hold of a sale that still runs.
  EXPECT_EQ(release(settled), Json(false));
  EXPECT_EQ(take(deviceA).value("taken", true), false);
}

// The sale's intent holds the order unsettled before the terminal is asked; every
// tender reads the hold, and the device's own answer eases or ends it.
TEST(CardSaleLease, AnAnsweredSaleEasesItsOwnHoldAndEveryTenderReadsIt) {
  const bt::Tenants& t = bt::tenants();
  const std::string order = leaseOrder();
  auto call = [&](const char* fn, Json args, const QString& token) {
    return leaseRow(leaseCall(fn, t.storeA, order, "handheld-1", std::move(args), token));
  };
  auto state = [&](const QString& token) {
    return leaseRow(bt::post(QStringLiteral("/rest/v1/rpc/card_sale_lease_state"),
                             Json{{"p_store_id", t.storeA.toStdString()}, {"p_order_id", order}},
                             bt::userHeaders(token)));
  };
  EXPECT_EQ(state(t.tokenA).value("held", true), false) << "no hold yet";
  ASSERT_EQ(call("card_sale_lease_take", Json{{"p_device_id", "dev-a"}, {"p_seconds", 43200}, {"p_unsettled", true}},
                 t.tokenA)
                .value("taken", false),
            true);
  Json held = state(t.tokenA);
  EXPECT_EQ(held.value("held", false), true);
  EXPECT_EQ(held.value("held_by", ""), "handheld-1");
  EXPECT_EQ(held.value("device_id", ""), "dev-a");
  EXPECT_EQ(held.value("unsettled", false), true);
  EXPECT_EQ(held.value("running", true), false) << "no plain ask renews it yet";
  // The device's sale runs: its renew marks it running, and the hold stays unsettled.
  ASSERT_EQ(call("card_sale_lease_take", Json{{"p_device_id", "dev-a"}, {"p_seconds", 90}}, t.tokenA).value("taken", false),
            true);
  held = state(t.tokenA);
  EXPECT_EQ(held.value("running", false), true);
  EXPECT_EQ(held.value("unsettled", false), true);
  // The answer lost: unsettled, no longer running.
  EXPECT_EQ(call("card_sale_lease_answered", Json{{"p_device_id", "dev-a"}, {"p_unknown", true}}, t.tokenA), Json(true));
  held = state(t.tokenA);
  EXPECT_EQ(held.value("running", true), false);
  EXPECT_EQ(held.value("unsettled", false), true);
  // Another device's answer eases nothing.
  EXPECT_EQ(call("card_sale_lease_answered", Json{{"p_device_id", "dev-b"}, {"p_seconds", 0}}, t.tokenA), Json(false));
  // An approval not yet on the backend: a running hold for a while.
  EXPECT_EQ(call("card_sale_lease_answered", Json{{"p_device_id", "dev-a"}, {"p_seconds", 600}}, t.tokenA), Json(true));
  held = state(t.tokenA);
  EXPECT_EQ(held.value("held", false), true);
  EXPECT_EQ(held.value("unsettled", true), false);
  EXPECT_EQ(held.value("running", false), true);
  // Uploaded: the hold ends.
  EXPECT_EQ(call("card_sale_lease_answered", Json{{"p_device_id", "dev-a"}, {"p_seconds", 0}}, t.tokenA), Json(true));
  EXPECT_EQ(state(t.tokenA).value("held", true), false);
  // Nobody outside the store reads or eases a hold.
  EXPECT_NE(bt::post(QStringLiteral("/rest/v1/rpc/card_sale_lease_state"),
                     Json{{"p_store_id", t.storeA.toStdString()}, {"p_order_id", order}}, bt::userHeaders(t.tokenB))
                .status,
            200);
  EXPECT_NE(leaseCall("card_sale_lease_answered", t.storeA, order, "x", Json{{"p_device_id", "dev-a"}}, t.tokenB).status,
            200);
}

}  // namespace
