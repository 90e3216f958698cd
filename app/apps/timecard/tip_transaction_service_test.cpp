/*
 * Runs the tip service against a fake backend held in memory: each test fills the backend with
 * facts and orders, awaits one service call, then checks both the returned value and what the
 * backend recorded. Small builders make the JSON rows, so a test states just the fields it is
 * about. The fetch tests and the alert test are tables of cases. The update tests depend on the
 * order of their steps, because later ones start from the tips and versions left in the same
 * backend by earlier ones.
 */
#include "app/apps/timecard/tip_transaction_service.h"

#include <gtest/gtest.h>

#include "app/apps/timecard/test/fake_tip_backend.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/settings_test_support.h"
#include "app/state/station_settings_sessions.h"

namespace kestrio::tips {
namespace {

using testing::FakeTipBackend;

// The JSON builders below write this same day as the text "2026-03-14", so the two must be changed
// together.
const QDate kTipServiceDay(2026, 3, 14);

// One row of order facts, which is what the service asks the backend for first. Passing nullptr as
// the server writes a JSON null rather than leaving the key out; a test below uses this to make
// the service look elsewhere for the server.
Json tipServiceFact(const char* id, int seq, bool credit, double grat, const char* source = "pos",
                    Json server = "s1") {
  return Json{{"order_id", id}, {"store_id", "st"}, {"y_m_d", "2026-03-14"}, {"daily_seq", seq},
              {"kind", "dinein"}, {"credit_pay", credit}, {"grat_total", grat}, {"source", source},
              {"server_id", server}};
}

// Amount and tip are Json, not double, so that a case can pass a number, padded text or plain
// junk. The transaction id follows from the payment id: "a" gives "T-a".
Json tipServicePay(const char* id, const char* method, const char* action, Json amount, Json tip = "0.00") {
  return Json{{"id", id}, {"method", method}, {"action", action}, {"amount", amount}, {"tip", tip},
              {"last4", "4242"}, {"gw_action", "sale"}, {"trans_id", "T-" + std::string(id)}, {"gw_kind", "PAX"}};
}

// The nesting matters: whole-order payments sit at data.data.pay in the row, while split tickets
// sit at data.splits beside the inner data. Orders start at version 3, which the update test
// counts on.
Json tipServiceOrder(const char* id, int seq, Json pay, Json splits = Json::array(), double grat = 0,
                     Json factsServer = nullptr) {
  Json facts{{"server_name", "Ann"}, {"grat_total", grat}};
  // Without a server argument the key is absent from the order's facts, so just the case that
  // passes "s9" offers a second place to find the server.
  if (!factsServer.is_null()) facts["server_id"] = factsServer;
  Json data{{"id", id}, {"data", {{"pay", std::move(pay)}}}, {"facts", facts}};
  // An empty array and a null from {} both count as empty here, and the order then has no "splits"
  // key at all.
  if (!splits.empty()) data["splits"] = std::move(splits);
  return Json{{"id", id},     {"store_id", "st"}, {"daily_seq", seq}, {"kind", "dinein"},
              {"version", 3}, {"y_m_d", "2026-03-14"}, {"data", std::move(data)}};
}

// A split ticket carries its own payments one level higher than an order row does:
// splits[i].data.pay.
Json tipServiceSplit(Json pay) { return Json{{"data", {{"pay", std::move(pay)}}}}; }

// One row of the fetch table: what the backend holds, which call to make, and the lists expected
// back in order.
struct FetchCase {
  const char* name;
  Json facts;
  Json orders;
  // When set, the case calls fetchByServerId with it; when empty, fetchAll.
  std::optional<QString> serverId;
  // (order label, payment id, amount, tip) of each transaction, in order.
  std::vector<std::tuple<int, std::optional<int>, std::string, double, double>> transactions;
  // Pairs of order number and gratuity, in the expected order.
  std::vector<std::pair<int, double>> gratuity;
  // Checked against the first transaction when set; the other cases leave the server untested.
  std::optional<QString> firstServer = std::nullopt;
};

TEST(TipTransactionService, FetchListsCardPaymentsAndGratuityOrders) {
  // In the first case the order holds a payment of 40 of its own besides two split payments of 20.
  // Listing all three would count the money twice, so 20 and 20 are expected, with split indexes 0
  // and 1. In the sorting case the facts arrive as orders 9 and 2, and just the card payment of
  // order 2 becomes a transaction, while order 9 appears with its gratuity of 4.
  const FetchCase cases[] = {
      {"card order with two split tickets: split payments only, each with its index",
       Json::array({tipServiceFact("o1", 105, true, 0)}),
       Json::array({tipServiceOrder(
           "o1", 105, Json::array({tipServicePay("whole", "CREDIT", "PAY", 40)}),
           Json::array({tipServiceSplit(Json::array({tipServicePay("a", "CREDIT", "PAY", "20.00")})),
                        tipServiceSplit(Json::array({tipServicePay("b", "CREDIT", "PAY", "20.00", "2.5")}))}))}),
       std::nullopt,
       {{105, 0, "a", 20, 0}, {105, 1, "b", 20, 2.5}}},
      {"void in any case left out, lower-case credit taken, cash ignored",
       Json::array({tipServiceFact("o1", 7, true, 0)}),
       Json::array({tipServiceOrder("o1", 7,
                                    Json::array({tipServicePay("v1", "CREDIT", "void", 5),
                                                 tipServicePay("v2", "CREDIT", "VoId", 5),
                                                 tipServicePay("c", "credit", "PAY", 9),
                                                 tipServicePay("cash", "CASH", "PAY", 9)}))}),
       std::nullopt,
       {{7, std::nullopt, "c", 9, 0}}},
      {"amounts as text, missing and not numeric",
       Json::array({tipServiceFact("o1", 3, true, 0)}),
       Json::array({tipServiceOrder("o1", 3,
                                    Json::array({tipServicePay("t", "CREDIT", "PAY", " 12.50 ", "1.25"),
                                                 Json{{"id", "m"}, {"method", "CREDIT"}},
                                                 tipServicePay("x", "CREDIT", "PAY", "abc", "x")}))}),
       std::nullopt,
       {{3, std::nullopt, "t", 12.5, 1.25}, {3, std::nullopt, "m", 0, 0}, {3, std::nullopt, "x", 0, 0}}},
      {"gratuity 0 in no list, a positive one without card payment only as gratuity; sorted",
       Json::array({tipServiceFact("o2", 9, false, 4), tipServiceFact("o1", 2, true, 0)}),
       Json::array({tipServiceOrder("o2", 9, Json::array({tipServicePay("cash", "CASH", "PAY", 30)}),
                                    Json::array(), 4),
                    tipServiceOrder("o1", 2, Json::array({tipServicePay("p", "CREDIT", "PAY", 10)}))}),
       std::nullopt,
       {{2, std::nullopt, "p", 10, 0}},
       {{9, 4}}},
      {"a missing facts server id is taken from the order's facts",
       Json::array({tipServiceFact("o1", 1, true, 0, "pos", nullptr)}),
       Json::array({tipServiceOrder("o1", 1, Json::array({tipServicePay("p", "CREDIT", "PAY", 1)}), {}, 0, "s9")}),
       std::nullopt,
       {{1, std::nullopt, "p", 1, 0}},
       {},
       QStringLiteral("s9")},
      {"with a server id only that server's orders",
       Json::array({tipServiceFact("o1", 1, true, 0, "pos", "s1"), tipServiceFact("o2", 2, true, 0, "pos", "s2")}),
       Json::array({tipServiceOrder("o1", 1, Json::array({tipServicePay("p1", "CREDIT", "PAY", 1)})),
                    tipServiceOrder("o2", 2, Json::array({tipServicePay("p2", "CREDIT", "PAY", 2)}))}),
       QStringLiteral("s2"),
       {{2, std::nullopt, "p2", 2, 0}},
       {},
       QStringLiteral("s2")},
  };
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new backend for each case, so that the recorded server id cannot come from the case
    // before.
    FakeTipBackend backend;
    backend.facts = c.facts;
    backend.orders = c.orders;
    TipTransactionService service(backend);
    const TipTransactionResult r = c.serverId
                                       ? awaitTask(service.fetchByServerId(kTipServiceDay, *c.serverId, "st"))
                                       : awaitTask(service.fetchAll(kTipServiceDay, "st"));
    // Compared as optionals: fetchAll must leave the backend without a server id, and
    // fetchByServerId must hand its own id down.
    EXPECT_EQ(backend.lastServerId, c.serverId);
    // A fatal check, because the loop below indexes the result by the expected size and would read
    // past the end of a shorter list.
    ASSERT_EQ(r.transactions.size(), c.transactions.size());
    for (std::size_t i = 0; i < c.transactions.size(); ++i) {
      const auto& [seq, split, id, amount, tip] = c.transactions[i];
      EXPECT_EQ(r.transactions[i].dailySeq, seq);
      // No value means a payment of the whole order, which is not the same as index 0, the first
      // split ticket.
      EXPECT_EQ(r.transactions[i].splitIndex, split);
      EXPECT_EQ(r.transactions[i].paymentId.toStdString(), id);
      EXPECT_DOUBLE_EQ(r.transactions[i].amount, amount);
      EXPECT_DOUBLE_EQ(r.transactions[i].tip, tip);
    }
    // Cases that name no gratuity expect an empty list here, so a gratuity of 0 that slipped in
    // would be caught.
    ASSERT_EQ(r.gratuityOrders.size(), c.gratuity.size());
    for (std::size_t i = 0; i < c.gratuity.size(); ++i) {
      EXPECT_EQ(r.gratuityOrders[i].dailySeq, c.gratuity[i].first);
      EXPECT_DOUBLE_EQ(r.gratuityOrders[i].gratuity, c.gratuity[i].second);
    }
    if (c.firstServer) {
      // The list must be known to hold something before its first element is read.
      ASSERT_FALSE(r.transactions.empty());
      EXPECT_EQ(r.transactions[0].serverId, c.firstServer);
    }
  }
}

// An empty result can mean two things, and the error field tells them apart: unset for a day
// without orders, set when a read failed.
TEST(TipTransactionService, NoFactsGiveAnEmptyResultAndAFailureSaysSo) {
  FakeTipBackend none;
  TipTransactionService noneService(none);
  const TipTransactionResult nothing = awaitTask(noneService.fetchAll(kTipServiceDay, "st"));
  EXPECT_TRUE(nothing.isEmpty());
  EXPECT_FALSE(nothing.error.has_value()) << "a day without tips is no failure";
  // With no facts the service stops after the first request; the orders are not asked for.
  EXPECT_EQ(none.calls, QStringList{QStringLiteral("order_facts")});

  FakeTipBackend broken;
  // This order has both a card payment and a gratuity of 5, so either list would be filled if the
  // failed read were overlooked.
  broken.facts = Json::array({tipServiceFact("o1", 1, true, 5)});
  broken.orders = Json::array({tipServiceOrder("o1", 1, Json::array({tipServicePay("p", "CREDIT", "PAY", 1)}),
                                               {}, 5)});
  broken.failOrders = true;
  TipTransactionService brokenService(broken);
  const TipTransactionResult failed = awaitTask(brokenService.fetchAll(kTipServiceDay, "st"));
  // Nothing partial is handed out: the facts were readable, yet the lists stay empty next to the
  // error.
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_TRUE(failed.error.has_value()) << "the orders could not be read";
}

// Two payments on one order, one linked over TCP and one over WLAN, show how the settings stored
// with a payment reach the transaction and which values are filled in when they are absent.
TEST(TipTransactionService, PaymentRecordsCarryTheTerminalLinks) {
  FakeTipBackend backend;
  backend.facts = Json::array({tipServiceFact("o1", 1, true, 0)});
  Json pax = tipServicePay("p", "CREDIT", "PAY", 10);
  // The port is stored as a number here and expected back as the text "10009", while the timeout
  // stays a number. No communication type is given, so the "TCP" checked below is filled in by the
  // reading code.
  pax["ext_info"] = {{"tcp_ip", "10.0.0.5"}, {"tcp_port", 10009}, {"tcp_timeout", 30000}};
  Json wlan = tipServicePay("w", "CREDIT", "PAY", 10);
  // With this key gone the gateway name has to come from the "gateway" field set on the next line.
  wlan.erase("gw_kind");
  wlan["gateway"] = "CodePay WLAN";
  // The address is present but empty, and there is no timeout. The settings must still be read,
  // reported as not valid, and given a timeout of 60000.
  wlan["ext_info"] = {{"wlan_ip", ""}, {"wlan_port", 35779}};
  backend.orders = Json::array({tipServiceOrder("o1", 1, Json::array({pax, wlan}))});
  TipTransactionService service(backend);
  const auto r = awaitTask(service.fetchAll(kTipServiceDay, "st"));
  ASSERT_EQ(r.transactions.size(), 2u);
  const TipTransaction& p = r.transactions[0];
  // The settings are optional, so their presence is asserted before they are dereferenced.
  ASSERT_TRUE(p.tcpSettings);
  EXPECT_TRUE(p.tcpSettings->isValid());
  EXPECT_EQ(p.tcpSettings->tcpPort, QStringLiteral("10009"));
  EXPECT_EQ(p.tcpSettings->tcpTimeout, 30000);
  EXPECT_EQ(p.tcpSettings->tcpCommType, QStringLiteral("TCP"));
  EXPECT_FALSE(p.wlanSettings);
  EXPECT_TRUE(p.isSale);
  // The fact rows carry no server name; "Ann" comes from the facts inside the order.
  EXPECT_EQ(p.serverName, QStringLiteral("Ann"));
  const TipTransaction& w = r.transactions[1];
  EXPECT_EQ(w.gateway, QStringLiteral("CodePay WLAN"));
  ASSERT_TRUE(w.wlanSettings);
  EXPECT_FALSE(w.wlanSettings->isValid());
  EXPECT_EQ(w.wlanSettings->wlanPort, 35779);
  EXPECT_EQ(w.wlanSettings->wlanTimeout, 60000);
}

// Five tips go in and three come out: one at the end bound and one still pending are left out. The
// rest show how an order number is found, or not.
TEST(TipTransactionService, QrTipsOfTheCalendarDayWithTheirOrderNumbers) {
  FakeTipBackend backend;
  // Both times get the same value, so this test does not depend on which of them the day filter
  // looks at.
  auto tip = [](const char* id, const char* order, const char* status, const char* at, Json last4 = "1111") {
    return Json{{"id", id},         {"store_id", "st"}, {"order_id", order},    {"tip_amount", "2.50"},
                {"gateway", "stripe"}, {"last4", last4}, {"status", status},    {"created_at", at},
                {"paid_at", at}};
  };
  // A station 5 hours behind a database in UTC: the bounds say so.
  backend.orders = Json::array({Json{{"id", "o1"}, {"daily_seq", 12}}, Json{{"id", "o2"}}});
  // The zone is built from an offset in seconds: -5 * 3600 is -18000, which prints as -05:00 in
  // the bounds.
  const QTimeZone behind(-5 * 3600);
  const auto [start, end] = qrTipDayBounds(kTipServiceDay, behind);
  EXPECT_EQ(start, QStringLiteral("2026-03-14T00:00:00.000-05:00"));
  EXPECT_EQ(end, QStringLiteral("2026-03-15T00:00:00.000-05:00"));
  // Through the service, in the station's own zone.
  const auto [localStart, localEnd] = qrTipDayBounds(kTipServiceDay, QTimeZone::systemTimeZone());
  backend.tips.push_back(tip("x", "o1", "APPROVED", localStart.toStdString().c_str()));
  // No order has the id "gone", so this tip is still listed but without an order number. The null
  // last4 must likewise come back as no value.
  backend.tips.push_back(tip("y", "gone", "APPROVED", localStart.toStdString().c_str(), nullptr));
  backend.tips.push_back(tip("z", "o2", "APPROVED", localStart.toStdString().c_str()));
  // Exactly at the end bound, which already belongs to the next day: the start is included and the
  // end is not.
  backend.tips.push_back(tip("late", "o2", "APPROVED", localEnd.toStdString().c_str()));
  backend.tips.push_back(tip("pending", "o2", "PENDING", localStart.toStdString().c_str()));
  TipTransactionService service(backend);
  const auto list = awaitTask(service.fetchQrTips(kTipServiceDay, "st"));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].dailySeq, 12);
  EXPECT_DOUBLE_EQ(list[0].tipAmount, 2.5);
  EXPECT_EQ(list[0].gateway, QStringLiteral("stripe"));
  EXPECT_EQ(list[1].dailySeq, std::nullopt);
  EXPECT_EQ(list[1].last4, std::nullopt);
  // Order "o2" exists but has no daily_seq, which reads as 0. That differs from the tip above,
  // whose order was not found and which has no number at all.
  EXPECT_EQ(list[2].dailySeq, 0);

  // The tips are still in the backend, yet with the order read failing the list comes back empty.
  backend.failOrders = true;
  EXPECT_TRUE(awaitTask(service.fetchQrTips(kTipServiceDay, "st")).empty());
}

// Follows one backend through a whole-order update, a split update, three refusals, a conflict and
// a failed write. The count of writes and the stored tip carry over from step to step.
TEST(TipTransactionService, UpdateTipWritesTheTicketAndTheVersionItRead) {
  FakeTipBackend backend;
  backend.orders = Json::array(
      {tipServiceOrder("o1", 5, Json::array({tipServicePay("p", "CREDIT", "PAY", "20.00")})),
       tipServiceOrder("o2", 6, Json::array(),
                       Json::array({tipServiceSplit(Json::array({tipServicePay("a", "CREDIT", "PAY", "10.00")})),
                                    tipServiceSplit(Json::array({tipServicePay("b", "CREDIT", "PAY", "15.00")}))}))});
  TipTransactionService service(backend);
  TipTransaction whole;
  whole.orderId = "o1";
  whole.paymentId = "p";
  // No value means success; otherwise the task returns the text of the error.
  EXPECT_EQ(awaitTask(service.updateTip(whole, 3)), std::nullopt);
  ASSERT_EQ(backend.writes.size(), 1u);
  // This refers into the recorded writes and is used up before the next update adds to them.
  const Json& pay = backend.writes[0]["data"]["data"]["pay"][0];
  EXPECT_EQ(pay["tip"], "3.00");
  // The total is worked out again along with the tip: 20.00 + 3 gives "23.00", stored as text with
  // two decimals.
  EXPECT_EQ(pay["total"], "23.00");
  // The order was read at version 3, and a write that is accepted moves it on by one.
  EXPECT_EQ(backend.orders[0]["version"], 4);

  TipTransaction split;
  split.orderId = "o2";
  split.paymentId = "b";
  split.splitIndex = 1;
  EXPECT_EQ(awaitTask(service.updateTip(split, 1.5)), std::nullopt);
  ASSERT_EQ(backend.writes.size(), 2u);
  // Index 1 is the second ticket: 15.00 + 1.5 gives "16.50" there.
  EXPECT_EQ(backend.writes[1]["data"]["splits"][1]["data"]["pay"][0]["total"], "16.50");

  // A change that must be turned down, with the exact message expected.
  struct Refusal {
    const char* name;
    const char* paymentId;
    std::optional<int> splitIndex;
    const char* message;
  };
  // Payment "a" does exist, but on ticket 0. Asking for it on ticket 1 must fail, which shows that
  // the search stays within the ticket named. Index 2 is one past the two tickets, 0 and 1.
  const Refusal refusals[] = {{"unknown payment", "nope", std::nullopt, "Payment not found"},
                              {"unknown split payment", "a", 1, "Payment not found"},
                              {"split beyond the tickets", "a", 2, "Split not found"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    TipTransaction t;
    t.orderId = "o2";
    t.paymentId = r.paymentId;
    t.splitIndex = r.splitIndex;
    EXPECT_EQ(awaitTask(service.updateTip(t, 1)), QString::fromLatin1(r.message));
    // Still the two writes from above: a refusal comes before anything is sent.
    EXPECT_EQ(backend.writes.size(), 2u);
  }

  // Another station saves between the read and the write: its save survives.
  backend.beforeWrite = [&backend] {
    // The update has read version 4 by now, so its write no longer matches the stored version 9.
    backend.orders[0]["version"] = 9;
    backend.orders[0]["data"]["note"] = "theirs";
    // The hook removes itself, so it disturbs one write and the next update runs without it.
    backend.beforeWrite = nullptr;
  };
  EXPECT_EQ(awaitTask(service.updateTip(whole, 5)), QString::fromLatin1(kTipConflict));
  EXPECT_EQ(backend.orders[0]["data"]["note"], "theirs");
  // The tip of 3 from the first update is still there; the 5 was not merged into the other
  // station's save.
  EXPECT_EQ(backend.orders[0]["data"]["data"]["pay"][0]["tip"], "3.00");

  // A write that fails for another reason is reported with the backend's own text after a fixed
  // prefix, not as a conflict.
  backend.failWrite = true;
  EXPECT_EQ(awaitTask(service.updateTip(whole, 5)), QStringLiteral("Failed to update tip: write refused"));
}

// A lost adjust answer is kept on the record with the tip asked, read back as unknown,
// and the tip itself is left; with a writer set every write goes through it instead.
TEST(TipTransactionService, ALostAdjustIsKeptOnTheRecordAndWritesGoThroughTheWriter) {
  FakeTipBackend backend;
  backend.facts = Json::array({tipServiceFact("o1", 5, true, 0)});
  backend.orders = Json::array({tipServiceOrder("o1", 5, Json::array({tipServicePay("p", "CREDIT", "PAY", "20.00")}))});
  TipTransactionService service(backend);
  TipTransaction t;
  t.orderId = "o1";
  t.paymentId = "p";
  EXPECT_EQ(awaitTask(service.markTipAdjustUnknown(t, 3.5)), std::nullopt);
  // Refers into the stored order. After the next write the payment is looked up afresh, since that
  // write may replace the row.
  const Json& pay = backend.orders[0]["data"]["data"]["pay"][0];
  EXPECT_EQ(pay["tip_adjust_status"], "UNKNOWN");
  // The amount asked is kept as text with two decimals, 3.5 as "3.50", and is read back as a
  // number below.
  EXPECT_EQ(pay["tip_adjust_asked"], "3.50");
  EXPECT_EQ(pay["tip"], "0.00");
  const auto read = awaitTask(service.fetchAll(kTipServiceDay, "st"));
  ASSERT_EQ(read.transactions.size(), 1u);
  // Checked before the dereference on the next line.
  ASSERT_TRUE(read.transactions[0].tipAdjustUnknown);
  EXPECT_DOUBLE_EQ(*read.transactions[0].tipAdjustUnknown, 3.5);
  // A later adjust the terminal answered: the report no longer says unknown.
  EXPECT_EQ(awaitTask(service.updateTip(t, 2)), std::nullopt);
  EXPECT_EQ(backend.orders[0]["data"]["data"]["pay"][0]["tip"], "2.00");
  const auto again = awaitTask(service.fetchAll(kTipServiceDay, "st"));
  ASSERT_EQ(again.transactions.size(), 1u);
  EXPECT_FALSE(again.transactions[0].tipAdjustUnknown.has_value());
  EXPECT_DOUBLE_EQ(again.transactions[0].tip, 2.0);

  // Stands in for the writer: each call is recorded with its payment, its extra keys and its
  // cents, and answered with success.
  std::vector<Json> marks;
  // From this call on, the same service sends its changes here instead of to the backend.
  service.setMarkWriter(
      [&marks](TipTransaction tx, Json keys, std::optional<qint64> cents) -> QCoro::Task<std::optional<QString>> {
        marks.push_back(
            Json{{"payment", tx.paymentId.toStdString()}, {"keys", keys}, {"cents", cents ? Json(*cents) : Json()}});
        co_return std::nullopt;
      });
  // Taken after the earlier updates, so the comparison below sees just what the two calls in
  // between add.
  const std::size_t writes = backend.writes.size();
  EXPECT_EQ(awaitTask(service.updateTip(t, 4.25)), std::nullopt);
  EXPECT_EQ(awaitTask(service.markTipAdjustUnknown(t, 1)), std::nullopt);
  EXPECT_EQ(backend.writes.size(), writes) << "nothing straight to the backend";
  ASSERT_EQ(marks.size(), 2u);
  // The writer gets whole cents, so 4.25 arrives as 425, and a plain tip update brings no extra
  // keys.
  EXPECT_EQ(marks[0], (Json{{"payment", "p"}, {"keys", Json::object()}, {"cents", 425}}));
  EXPECT_EQ(marks[1]["keys"], (Json{{"tip_adjust_status", "UNKNOWN"}, {"tip_adjust_asked", "1.00"}}));
  // Marking an adjust as unknown passes no cents, which tells the writer to leave the tip amount
  // alone.
  EXPECT_TRUE(marks[1]["cents"].is_null());
}

TEST(TipAlert, WarningsAndTheConfirmation) {
  // Thresholds are Json because a stored value can have the wrong type; the table holds such cases
  // too.
  struct AlertCase {
    const char* name;
    Json amountAlert;  // null: not stored
    // A share, not a percentage: "0.50" stands for 50%.
    Json percentAlert;
    double tip;
    double amount;
    QStringList warnings;
  };
  // A warning needs a value above its threshold: 60 on 100 is over both $50 and 50%, while 50 on
  // 100 meets both and passes. With an amount of 0 there is no share to work out, so just the
  // dollar check is left. A threshold that counts as 0 switches its check off instead of warning
  // about each tip.
  const AlertCase cases[] = {
      {"both over", "50", "0.50", 60, 100,
       {QStringLiteral("Tip $60.00 exceeds $50.00 threshold"), QStringLiteral("Tip 60% exceeds 50% threshold")}},
      {"equal to both thresholds", "50", "0.50", 50, 100, {}},
      {"amount 0: only the dollar check", "50", "0.50", 60, 0, {QStringLiteral("Tip $60.00 exceeds $50.00 threshold")}},
      {"only the share", "100", "0.2", 30, 100, {QStringLiteral("Tip 30% exceeds 20% threshold")}},
      {"not text counts as 0", 50, 0.5, 60, 100, {}},
      {"not a number counts as 0", "abc", "x", 60, 100, {}},
      {"both absent", nullptr, nullptr, 1000, 1, {}},
  };
  TempStore store;
  for (const AlertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Json data = Json::object();
    // A null leaves the key out, so "not stored" is really absent and not a stored null.
    if (!c.amountAlert.is_null()) data["tip_amount_alert"] = c.amountAlert;
    if (!c.percentAlert.is_null()) data["tip_percentage_alert"] = c.percentAlert;
    PaymentSettingsSession settings(store.box());
    ASSERT_TRUE(awaitTask(settings.load(Json{{"data", data}}, false)).ok());
    // Both answers are tried: when there is a warning the result must follow the answer, and
    // without one it must be true with no question asked.
    for (const bool answer : {true, false}) {
      QStringList asked;
      // The lambda holds a reference to the list of questions, which is fine because the check is
      // awaited before the list goes out of scope.
      const TipConfirm confirm = [&asked, answer](QString title, QString text) -> QCoro::Task<bool> {
        asked << title + QStringLiteral(": ") + text;
        co_return answer;
      };
      const bool go = awaitTask(checkTipAlert(confirm, &settings, c.tip, c.amount));
      if (c.warnings.isEmpty()) {
        EXPECT_TRUE(go);
        EXPECT_TRUE(asked.isEmpty());
      } else {
        EXPECT_EQ(go, answer);
        // Two warnings make one question, joined by a line break, so the person is asked once.
        EXPECT_EQ(asked, QStringList{QStringLiteral("Tip Alert: ") + c.warnings.join(QLatin1Char('\n'))});
      }
    }
  }
  // With neither a way to ask nor settings, even a tip of 1000 on 1 goes ahead.
  EXPECT_TRUE(awaitTask(checkTipAlert({}, nullptr, 1000, 1)));
}

}  // namespace
}  // namespace kestrio::tips
