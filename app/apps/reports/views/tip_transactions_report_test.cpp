/*
 * Drives the tip report widget over a small fake day of card payments and checks what reaches the
 * terminal, the stored orders, the messages and the printed text. A stage holds the recording
 * terminal, the order session and the tip backend, and its view() wires them into the report's
 * environment, shows the widget and waits for its first load. Widget tests then select a payment
 * by order digits or directly, key an amount, submit, and read the outcome back from the same
 * stage. What view() copies into the environment must be set on the stage beforehand, while the
 * backend's rows and switches are reached through a pointer and can change between submits. The
 * print-out and label tests need no stage and call the free functions directly.
 */
#include "app/apps/reports/views/tip_transactions_report.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <QDir>
#include <QVBoxLayout>
#include "app/apps/ecr/test/ecr_station.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/timecard/test/fake_tip_backend.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/detached_task.h"
#include "app/services/kitchen/test/counting_order_backend.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

// Used as the station clock, the report's present moment and the day shown. At 03:00 the lookups
// still expect 2026-03-10, the same day that the rows below carry.
const QDateTime kTipViewDate(QDate(2026, 3, 10), QTime(3, 0));

// The tip starts as the text "0.00", which the tests compare against to prove that nothing was
// written. transId is the reference a terminal adjustment is expected to quote, and ext carries
// the link of the terminal that took the payment.
Json tipViewPay(const char* id, Json amount, const char* gateway = "PAX", const char* transId = "R1",
                Json ext = Json::object()) {
  return Json{{"id", id},           {"method", "CREDIT"}, {"action", "PAY"}, {"amount", amount},
              {"tip", "0.00"},      {"last4", "4242"},    {"gw_kind", gateway}, {"trans_id", transId},
              {"ext_info", ext}};
}

// The payments sit two levels down, at data.data.pay, because the row's data column is itself a
// document with a data part.
Json tipViewOrder(const char* id, int seq, Json pay, Json splits = Json::array()) {
  Json data{{"id", id}, {"data", {{"pay", std::move(pay)}}}, {"facts", {{"server_id", "s1"}}}};
  // An unsplit order has no splits key at all, rather than an empty list.
  if (!splits.empty()) data["splits"] = std::move(splits);
  return Json{{"id", id},     {"store_id", "st"}, {"daily_seq", seq}, {"kind", "dinein"},
              {"version", 1}, {"y_m_d", "2026-03-10"}, {"data", std::move(data)}};
}

// The order_id ties this row to the order row with the same id, so a new order in a test needs
// both, as the screenshot test does for o5.
Json tipViewFact(const char* id, int seq) {
  return Json{{"order_id", id}, {"store_id", "st"}, {"y_m_d", "2026-03-10"}, {"daily_seq", seq},
              {"credit_pay", true}, {"source", "pos"}, {"server_id", "s1"}};
}

// A split repeats the order's inner shape, with its own payments under data.pay, and the order's
// own payment list then stays empty.
Json tipViewSplit(Json pay) { return Json{{"data", {{"pay", std::move(pay)}}}}; }

// A PAX station (recording terminal), the fake tip backend and an order session.
struct TipViewStage {
  // The four orders cover different routes of a submit: o1 has a stored terminal link, o2 is split
  // in two, o3 has an empty reference and o4 belongs to another gateway. They load as p1, s0, s1,
  // p3, p4, and the tests rely on those positions: transactions[3] is p3.
  TipViewStage() {
    station.setPaymentFlags({{"pax", true}});
    // The session keeps its files in the station's temporary folder, so the station has to exist
    // first.
    orders = testing::stationOrderSession(QDir(station.dir.path()), orderBackend, clock);
    backend.facts = Json::array({tipViewFact("o1", 101), tipViewFact("o2", 105), tipViewFact("o3", 107),
                                 tipViewFact("o4", 109)});
    Json paxLink{{"tcp_ip", "10.0.0.5"}, {"tcp_port", "10009"}, {"tcp_timeout", 30000}, {"tcp_comm_type", "TCP"}};
    backend.orders = Json::array(
        {tipViewOrder("o1", 101, Json::array({tipViewPay("p1", "20.00", "PAX", "R1", paxLink)})),
         tipViewOrder("o2", 105, Json::array(),
                      Json::array({tipViewSplit(Json::array({tipViewPay("s0", "10.00", "PAX", "R20")})),
                                   tipViewSplit(Json::array({tipViewPay("s1", "12.00", "PAX", "R21")}))})),
         tipViewOrder("o3", 107, Json::array({tipViewPay("p3", "30.00", "PAX", "")})),
         tipViewOrder("o4", 109, Json::array({tipViewPay("p4", "8.00", "CodePay Same Terminal", "R4")}))});
  }

  // Reads recorder, adjust and realDialog once, so setting them after this call has no effect on
  // the returned widget. The callbacks capture the stage, which therefore has to outlive the
  // widget; the tests ensure this by declaring the stage first.
  std::unique_ptr<TipTransactionsReport> view() {
    ReportContext c;
    c.storeId = QStringLiteral("st");
    c.now = [] { return kTipViewDate; };
    c.store = station.context.get();
    c.snack = [this](const QString& text, int) { snacks << text; };
    TipReportEnv env;
    env.backend = &backend;
    env.orders = orders.get();
    env.recorder = recorder;
    // The search succeeds with no rows, so a daily number missing from the loaded day ends in the
    // "not found" message, and the recorded text shows which day and number were asked.
    env.findOrderBySeq = [this](QString, QString ymd, int n) -> QCoro::Task<tips::TipRows> {
      searches << ymd + QLatin1Char(' ') + QString::number(n);
      co_return tips::TipRows::success(Json::array());
    };
    // Returns rows holding just the data column, the shape the environment expects for a lookup by
    // id. The backend's rows are read at call time, so later changes to them are seen.
    env.findOrderById = [this](QString id) -> QCoro::Task<tips::TipRows> {
      Json rows = Json::array();
      for (const Json& r : backend.orders)
        if (r["id"] == id.toStdString()) rows.push_back(Json{{"data", r["data"]}});
      co_return tips::TipRows::success(rows);
    };
    env.paymentSettings = &station.context->documents().payment();
    // Leaving confirm empty is what makes the report open its own modal dialog.
    if (!realDialog)
      env.confirm = [this](QString title, QString text) -> QCoro::Task<bool> {
        asked << title + QStringLiteral(": ") + text;
        co_return confirmAnswer;
      };
    // Records the order id instead of opening a dialog, so a test can await the lookup without
    // anyone closing a window.
    env.showDetails = [this](QWidget*, Json, RecallTileData tile) -> QCoro::Task<> {
      details << QString::fromStdString(tile.order_id);
      co_return;
    };
    useTipTerminal(env, station.ecrContext());
    // Comes after useTipTerminal so that the test's own adjustment replaces the station's, while
    // the refusal of foreign gateways still comes from the station.
    if (adjust) env.adjust = adjust;
    auto v = std::make_unique<TipTransactionsReport>(c, kTipViewDate, DateChange{}, RegisterActions{}, std::nullopt,
                                                     true, env);
    v->resize(1000, 700);
    v->show();
    // Nothing here calls _load, so this waits for the load the widget starts by itself. Once it is
    // over, tests can use result() at once; a failed read must produce a result too, or the wait
    // would time out.
    EXPECT_TRUE(testing::waitUntil([&v] { return v->result().has_value() && !v->loading(); }));
    return v;
  }

  // Suits submits that end in a message. It waits for both a new message and a cleared busy flag,
  // since the message alone would not show that the pad is usable again; false means the wait ran
  // out.
  bool submit(TipTransactionsReport& v) {
    const auto before = snacks.size();
    runDetached(v._onSubmitTip());
    return testing::waitUntil([&] { return snacks.size() > before && !v.busy(); });
  }

  // The order argument is a position in the backend's rows, not a daily number, and a negative
  // split means the order's own payment. This shows the backend's copy, which stays unchanged when
  // the tip goes through a recorder.
  const Json& storedPay(int order, int split = -1) {
    const Json& data = backend.orders[static_cast<std::size_t>(order)]["data"];
    return split < 0 ? data["data"]["pay"][0] : data["splits"][static_cast<std::size_t>(split)]["data"]["pay"][0];
  }

  // Declaration order matters: the session comes after the station, clock and order backend it was
  // built on, so it is destroyed before them.
  testing::EcrStation station;
  testing::FakeClock clock{kTipViewDate};
  testing::CountingOrderBackend orderBackend;
  std::unique_ptr<OrderSession> orders;
  tips::testing::FakeTipBackend backend;
  QStringList snacks, searches, details, asked;
  // Read when the question is asked, so a test can change the answer between two submits on the
  // same widget.
  bool confirmAnswer = true;
  bool realDialog = false;  // the "Tip Alert" dialog itself
  // In place of the station's terminal when set.
  std::function<QCoro::Task<EcrTransactionResult>(EcrPaymentContext, qint64)> adjust;
  PaymentRecorder* recorder = nullptr;  // none: the report writes to the backend itself
};

// The payment as the station's order session holds it.
Json sessionPay(OrderSession& orders, const char* orderId, int split = -1) {
  // A split of -1 asks for the whole order. An order the session does not hold gives a null value,
  // whereas a held order without payments throws at at(0).
  const auto ticket = orders.snapshot(orderId, split);
  if (!ticket) return Json();
  return ticket->value("data", Json::object()).value("pay", Json::array()).at(0);
}

// A key may carry several digits, as the pad's "00" does. Typed digits are added to what is
// already there, so callers clear the entry first where that matters.
void tipViewType(TipTransactionsReport& v, std::initializer_list<const char*> keys) {
  for (const char* k : keys) v._onAmountDigit(QString::fromLatin1(k));
}

TEST(TipTransactionsReport, AmountEntryInBothModes) {
  TipViewStage stage;
  auto v = stage.view();
  // The selection appears when the typed number equals a loaded order's daily number, here after
  // the third digit.
  v->_onOrderDigit("1");
  v->_onOrderDigit("0");
  v->_onOrderDigit("1");
  ASSERT_TRUE(v->selected());
  EXPECT_EQ(v->selected()->paymentId, QStringLiteral("p1"));
  struct EntryCase {
    const char* name;
    TipEntryMode mode;
    std::initializer_list<const char*> keys;
    double tip;
    double total;
  };
  // Digits count as cents against a payment of $20.00. In tip mode 3, 0, 0 is $3.00 and the total
  // $23.00; in total mode 2, 5, 0, 0 is $25.00 and the tip $5.00. The entry stops at 9,999,999.99:
  // eight nines make 999,999.99, and a further "00" would make 99,999,999.00, so that key is
  // dropped whole.
  const EntryCase cases[] = {
      {"tip 3, 0, 0", TipEntryMode::tipAdjustment, {"3", "0", "0"}, 3.0, 23.0},
      {"total 2, 5, 0, 0", TipEntryMode::totalWithTip, {"2", "5", "0", "0"}, 5.0, 25.0},
      {"total with 00", TipEntryMode::totalWithTip, {"2", "1", "00"}, 1.0, 21.0},
      {"no digits", TipEntryMode::tipAdjustment, {}, 0.0, 20.0},
      {"nineteen nines stop at the pads' ceiling", TipEntryMode::tipAdjustment,
       {"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9"}, 9999999.99,
       10000019.99},
      {"00 past the ceiling changes nothing", TipEntryMode::totalWithTip, {"9", "9", "9", "9", "9", "9", "9", "9", "00"},
       999979.99, 999999.99},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This also empties the entry, even when the mode stays the same: the second and third cases
    // both use the total mode, and the third expects $21.00 although 2500 was typed before it.
    v->setEntryMode(c.mode);
    tipViewType(*v, c.keys);
    EXPECT_DOUBLE_EQ(v->_calculatedTip(), c.tip);
    EXPECT_DOUBLE_EQ(v->_calculatedTotalWithTip(), c.total);
    auto* tipField = v->findChild<QPushButton*>("tipAdjField");
    auto* totalField = v->findChild<QPushButton*>("tipTotalField");
    // Compares the end of the text because the field shows more than the amount.
    EXPECT_TRUE(tipField->text().endsWith(QString::fromStdString(moneyText(c.tip))));
    EXPECT_TRUE(totalField->text().endsWith(QString::fromStdString(moneyText(c.total))));
  }
  // A total below the amount is a negative tip.
  v->setEntryMode(TipEntryMode::totalWithTip);
  // 1500 cents is $15.00 against a payment of $20.00, a tip of -$5.00. The submit has to stop
  // before either the terminal or the backend is reached.
  tipViewType(*v, {"1", "5", "00"});
  runDetached(v->_onSubmitTip());
  ASSERT_TRUE(testing::waitUntil([&] { return !stage.snacks.isEmpty(); }));
  EXPECT_EQ(stage.snacks.last(), QStringLiteral("Invalid tip amount"));
  EXPECT_TRUE(stage.backend.writes.empty());
  EXPECT_TRUE(stage.station.pax.calls.empty());
}

TEST(TipTransactionsReport, OrderKeypadSelectsAndLooksUp) {
  TipViewStage stage;
  auto v = stage.view();
  v->_onOrderDigit("1");
  v->_onOrderDigit("0");
  v->_onOrderDigit("5");
  ASSERT_TRUE(v->selected());
  // Both splits share the number 105, and the first of them is selected.
  EXPECT_EQ(v->selected()->paymentId, QStringLiteral("s0"));
  // Split positions count from zero but are shown from one, so s1, at position 1 and third in the
  // list, reads "105-2".
  EXPECT_EQ(_orderNumberLabel(v->result()->transactions[2]), QStringLiteral("105-2"));
  // The station does not hold the order: it is read, taken in and shown.
  QCoro::waitFor(v->_onOrderOk());
  // The order was found by its id: the list of searches checked further down has a single entry,
  // for 103.
  EXPECT_EQ(stage.details, QStringList{QStringLiteral("o2")});
  EXPECT_TRUE(stage.orders->snapshot("o2").has_value());
  // Leaves "10", which matches no order of the day, so the earlier selection must go; otherwise a
  // tip could be keyed against an order no longer on display.
  v->_onOrderBackspace();
  EXPECT_FALSE(v->selected());
  v->_onOrderDigit("3");
  EXPECT_FALSE(v->selected());
  QCoro::waitFor(v->_onOrderOk());
  // With no loaded order numbered 103, OK falls back to the search by day and number, which finds
  // nothing here.
  EXPECT_EQ(stage.searches, QStringList{QStringLiteral("2026-03-10 103")});
  EXPECT_EQ(stage.snacks.last(), QStringLiteral("Order #103 not found for Mar 10"));
  v->_onOrderClear();
  EXPECT_TRUE(v->orderNumberText().isEmpty());
}

TEST(TipTransactionsReport, SubmittingReachesTheTerminalOnlyWhenItShould) {
  struct SubmitCase {
    const char* name;
    const char* order;
    std::initializer_list<const char*> keys;
    std::vector<std::string> paxCalls;
    const char* snack;
    int storedOrder;
    int storedSplit;
    const char* storedTip;  // null: unchanged
  };
  // The terminal receives whole cents: 3, 5, 2 becomes "adjust R1 352" and is stored as "3.52". An
  // empty reference gives the terminal nothing to adjust, so the tip is just stored. A refused
  // gateway touches neither the terminal nor the order.
  const SubmitCase cases[] = {
      {"PAX with its stored link: the terminal, then the order", "101", {"3", "5", "2"},
       {"ensureConnectionWithSettings 10.0.0.5:10009", "adjust R1 352"}, "Tip updated: $3.52", 0, -1, "3.52"},
      {"a split payment", "105", {"1", "00"}, {"ensureConnection", "adjust R20 100"}, "Tip updated: $1.00", 1, 0,
       "1.00"},
      {"PAX with an empty reference: stored only", "107", {"2", "00"}, {}, "Tip updated: $2.00", 2, -1, "2.00"},
      {"CodePay same terminal on a PAX station", "109", {"1", "00"}, {},
       "This transaction was processed on CodePay Same Terminal. Please use the original station or a station "
       "with CodePay WLAN to adjust tip.",
       3, -1, nullptr},
  };
  for (const SubmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stage per case keeps the recorded terminal calls and stored tips from leaking into
    // the next one.
    TipViewStage stage;
    auto v = stage.view();
    for (const QChar d : QString::fromLatin1(c.order)) v->_onOrderDigit(QString(d));
    ASSERT_TRUE(v->selected());
    tipViewType(*v, c.keys);
    ASSERT_TRUE(stage.submit(*v));
    EXPECT_EQ(stage.snacks.last(), QString::fromLatin1(c.snack));
    // Compares the whole list, so the order counts as well: the connection comes before the
    // adjustment, and an unexpected extra call fails the case.
    EXPECT_EQ(stage.station.pax.calls, c.paxCalls);
    const Json& pay = stage.storedPay(c.storedOrder, c.storedSplit);
    EXPECT_EQ(pay["tip"], c.storedTip ? c.storedTip : "0.00");
    if (c.storedTip) {
      // After a successful write the selected payment shows the new tip without a reload, and the
      // pad is empty, so a second press cannot repeat the amount.
      EXPECT_DOUBLE_EQ(v->selected()->tip, QString::fromLatin1(c.storedTip).toDouble());
      EXPECT_TRUE(v->amountDigits().isEmpty());
    }
  }
}

TEST(TipTransactionsReport, PaxWithoutAValidLinkUsesTheStationsTerminal) {
  TipViewStage stage;
  // An empty address makes the stored link unusable even though its port is filled in. It is set
  // before view() because the load is what reads the payment.
  stage.backend.orders[0]["data"]["data"]["pay"][0]["ext_info"] = {{"tcp_ip", ""}, {"tcp_port", "10009"}};
  auto v = stage.view();
  v->_selectTransaction(v->result()->transactions[0]);
  tipViewType(*v, {"1", "00"});
  ASSERT_TRUE(stage.submit(*v));
  EXPECT_EQ(stage.station.pax.calls, (std::vector<std::string>{"ensureConnection", "adjust R1 100"}));
}

TEST(TipTransactionsReport, AWriteFailureAfterTheTerminalKeepsTheOldTipAndResendsTheWholeTip) {
  TipViewStage stage;
  stage.backend.failWrite = true;
  auto v = stage.view();
  v->_selectTransaction(v->result()->transactions[0]);
  tipViewType(*v, {"4", "00"});
  ASSERT_TRUE(stage.submit(*v));
  // At this point the terminal has already accepted $4.00 and just the write was refused.
  EXPECT_EQ(stage.snacks.last(), QStringLiteral("Failed to update tip: write refused"));
  EXPECT_EQ(stage.storedPay(0)["tip"], "0.00");
  // The display keeps the stored tip and the pad keeps its digits, so pressing OK again retries
  // the same amount.
  EXPECT_DOUBLE_EQ(v->selected()->tip, 0);
  EXPECT_EQ(v->amountDigits(), QStringLiteral("400"));
  stage.backend.failWrite = false;
  ASSERT_TRUE(stage.submit(*v));
  // The retry runs the terminal step again with the full 400 cents, not a difference, and then
  // writes the order.
  EXPECT_EQ(stage.station.pax.calls,
            (std::vector<std::string>{"ensureConnectionWithSettings 10.0.0.5:10009", "adjust R1 400",
                                      "ensureConnectionWithSettings 10.0.0.5:10009", "adjust R1 400"}));
  EXPECT_EQ(stage.storedPay(0)["tip"], "4.00");
}

// With the station's recorder the tip goes onto the station's copy of the order (read
// from the backend when the station does not hold it) and is uploaded from there; a
// write that cannot be made now is kept in the box and written by the next flush.
TEST(TipTransactionsReport, TheTipIsWrittenThroughTheRecorderAndAFailedWriteIsKept) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "a split payment" : "the order's payment");
    TipViewStage stage;
    StoreTaskOwner tasks;
    // The recorder works on the stage's session and the task owner by reference, so both are
    // declared before it, and the widget that uses it comes after.
    PaymentRecorder recorder({*stage.orders, tasks, {}});
    stage.recorder = &recorder;
    auto v = stage.view();
    for (const QChar d : QString::fromLatin1(split ? "105" : "101")) v->_onOrderDigit(QString(d));
    ASSERT_TRUE(v->selected());
    tipViewType(*v, {"3", "50"});
    ASSERT_TRUE(stage.submit(*v));
    EXPECT_EQ(stage.snacks.last(), QStringLiteral("Tip updated: $3.50"));
    // The widget was given no order beforehand, so finding the payment in the session also shows
    // that the submit read the order in.
    const Json pay = sessionPay(*stage.orders, split ? "o2" : "o1", split ? 0 : -1);
    EXPECT_EQ(pay["tip"], "3.50") << pay.dump();
    // The total moves with the tip: 20.00 + 3.50 = 23.50 for the order's payment and 10.00 + 3.50
    // = 13.50 for the split.
    EXPECT_EQ(pay["total"], split ? "13.50" : "23.50");
    EXPECT_TRUE(stage.backend.writes.empty()) << "not around the station's copy";
    EXPECT_GE(stage.orderBackend.saves, 1) << "uploaded from the station";
    // An empty box means the mark was removed once the tip was on the order; one left behind would
    // be written again by the next flush.
    EXPECT_TRUE(recorder.box().pending().empty());
  }
  {
    // The store is being left as the tip is written: the mark waits in the box.
    TipViewStage stage;
    StoreTaskOwner closing;
    // Set before the submit, so the recorder already finds its task owner closing when the tip
    // arrives.
    closing.setClosing();
    PaymentRecorder blocked({*stage.orders, closing, {}});
    stage.recorder = &blocked;
    auto v = stage.view();
    v->_selectTransaction(v->result()->transactions[0]);
    tipViewType(*v, {"2", "00"});
    ASSERT_TRUE(stage.submit(*v));
    EXPECT_TRUE(stage.snacks.last().startsWith(QStringLiteral("Tip kept on this station")))
        << stage.snacks.last().toStdString();
    ASSERT_EQ(blocked.box().pending().size(), 1u);
    // The order has been read into the session, but its tip is untouched while the mark waits.
    EXPECT_EQ(sessionPay(*stage.orders, "o1")["tip"], "0.00");
    StoreTaskOwner reopened;
    // This second recorder shares nothing with the first but the order session, yet its flush
    // finds the mark. A kept tip therefore does not depend on the recorder that took it.
    PaymentRecorder next({*stage.orders, reopened, {}});
    (void)awaitTask(next.flush());
    EXPECT_EQ(sessionPay(*stage.orders, "o1")["tip"], "2.00") << "written by the flush";
    EXPECT_TRUE(next.box().pending().empty());
  }
}

// A terminal adjust whose answer was lost is kept on the record with the tip asked, with
// or without the recorder, and the report shows it; the tip itself is not written.
TEST(TipTransactionsReport, ALostAdjustAnswerIsKeptOnTheRecordAsUnknown) {
  for (const bool throughRecorder : {false, true}) {
    SCOPED_TRACE(throughRecorder ? "through the recorder" : "straight to the backend");
    TipViewStage stage;
    StoreTaskOwner tasks;
    PaymentRecorder recorder({*stage.orders, tasks, {}});
    if (throughRecorder) stage.recorder = &recorder;
    stage.adjust = [](EcrPaymentContext, qint64) -> QCoro::Task<EcrTransactionResult> {
      EcrTransactionResult lost = EcrTransactionResult::error("Transaction failed: channel-error");
      // This flag separates a lost answer from a plain refusal: the terminal may or may not have
      // made the change, so the report must not treat it as a failure that left the tip as it was.
      lost.unanswered = true;
      co_return lost;
    };
    auto v = stage.view();
    v->_selectTransaction(v->result()->transactions[0]);
    tipViewType(*v, {"3", "52"});
    ASSERT_TRUE(stage.submit(*v));
    EXPECT_EQ(stage.snacks.last(), QStringLiteral("Tip adjust result unknown: check the terminal"));
    // The mark lands wherever tips are written: on the session's copy with a recorder, in the
    // backend's row without one.
    const Json pay = throughRecorder ? sessionPay(*stage.orders, "o1") : stage.storedPay(0);
    EXPECT_EQ(pay["tip_adjust_status"], "UNKNOWN") << pay.dump();
    // The amount asked is kept next to the status, so staff can compare $3.52 with what the
    // terminal shows.
    EXPECT_EQ(pay["tip_adjust_asked"], "3.52");
    EXPECT_EQ(pay["tip"], "0.00") << "the tip waits for staff";
    // The selected payment is updated in place, so the warning appears without a reload.
    ASSERT_TRUE(v->selected());
    EXPECT_EQ(_tipAdjustUnknownText(*v->selected()), QStringLiteral("Tip adjust $3.52 unknown"));
    QLabel* shown = v->findChild<QLabel*>(QStringLiteral("tipAdjustUnknown"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("Tip adjust $3.52 unknown"));
  }
  // Read back from a stored record.
  tips::TipTransaction read;
  // A payment without a lost adjustment gives an empty text, so no warning is shown for it.
  EXPECT_TRUE(_tipAdjustUnknownText(read).isEmpty());
  read.tipAdjustUnknown = 1.5;
  EXPECT_EQ(_tipAdjustUnknownText(read), QStringLiteral("Tip adjust $1.50 unknown"));
}

TEST(TipTransactionsReport, AThrowingTerminalOrWriteClearsTheBusyPad) {
  struct ThrowCase {
    const char* name;
    bool terminalThrows;
    const char* snack;
  };
  // The two throws hit different stages: the first before the terminal has answered, the second
  // after it has taken the tip. The message differs accordingly, but the pad must be released in
  // both.
  const ThrowCase cases[] = {
      {"the terminal seam throws", true, "Tip adjust failed: link lost"},
      {"the write throws", false, "Failed to update tip: link lost"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    TipViewStage stage;
    if (c.terminalThrows)
      stage.adjust = [](EcrPaymentContext, qint64) -> QCoro::Task<EcrTransactionResult> {
        throw std::runtime_error("link lost");
        // Not reached, but its co_return makes the lambda a coroutine, so the exception travels
        // through the task and surfaces where the report awaits it instead of at the call.
        co_return EcrTransactionResult::error("unreachable");
      };
    else
      stage.backend.beforeWrite = [] { throw std::runtime_error("link lost"); };
    auto v = stage.view();
    v->_selectTransaction(v->result()->transactions[0]);
    tipViewType(*v, {"1", "00"});
    ASSERT_TRUE(stage.submit(*v));
    EXPECT_EQ(stage.snacks.last(), QString::fromLatin1(c.snack));
    EXPECT_FALSE(v->busy());
    int okButtons = 0;
    for (auto* b : v->findChildren<QPushButton*>()) {
      if (b->text() != QLatin1String("OK")) continue;
      ++okButtons;
      EXPECT_TRUE(b->isEnabled());
    }
    // Guards the loop above, which would pass without checking anything if no button read "OK".
    EXPECT_GT(okButtons, 0);
    EXPECT_FALSE(v->findChild<QWidget*>(QStringLiteral("tipBusyLayer"))->isVisible());
    EXPECT_EQ(stage.storedPay(0)["tip"], "0.00");
  }
}

TEST(TipTransactionsReport, TheTipAlertCanStopASubmit) {
  TipViewStage stage;
  // The threshold is in dollars, so a tip of 500 cents is over it.
  stage.station.setDocument("payment", {"data", "tip_amount_alert"}, "2");
  auto v = stage.view();
  // This payment has an empty reference, so the submit goes from the question straight to the
  // write, with no terminal step in between.
  v->_selectTransaction(v->result()->transactions[3]);
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    stage.confirmAnswer = answer;
    // Empties whatever the previous pass left on the pad; otherwise the new digits would be added
    // to the old ones.
    v->_onAmountClear();
    tipViewType(*v, {"5", "00"});
    // Awaited directly because stage.submit() needs a new message, which this test does not assume
    // for a declined alert.
    QCoro::waitFor(v->_onSubmitTip());
    ASSERT_TRUE(testing::waitUntil([&] { return !v->busy(); }));
    EXPECT_EQ(stage.asked.last(), QStringLiteral("Tip Alert: Tip $5.00 exceeds $2.00 threshold"));
    EXPECT_EQ(stage.backend.writes.size(), answer ? 1u : 0u);
  }
  EXPECT_EQ(stage.asked.size(), 2);
  // Equal to the threshold: no question.
  v->_selectTransaction(v->selected().value());
  // 200 cents equals the $2.00 threshold. The alert needs a tip above it, so the count of
  // questions stays at two while the writes go from one to two.
  tipViewType(*v, {"2", "00"});
  QCoro::waitFor(v->_onSubmitTip());
  ASSERT_TRUE(testing::waitUntil([&] { return !v->busy(); }));
  EXPECT_EQ(stage.asked.size(), 2);
  EXPECT_EQ(stage.backend.writes.size(), 2u);
}

// The real "Tip Alert" box, its Confirm tapped as a finger taps it, inside the running
// event loop: the submit goes on and writes the tip (a box deleted as it closed took the
// submit's resumption along, and the tip was silently never written).
TEST(TipTransactionsReport, ATappedConfirmOfTheTipAlertWritesTheTip) {
  TipViewStage stage;
  stage.realDialog = true;
  stage.station.setDocument("payment", {"data", "tip_amount_alert"}, "2");
  auto v = stage.view();
  v->_selectTransaction(v->result()->transactions[3]);
  tipViewType(*v, {"5", "00"});
  // Keeps the submit running while the test goes on. Waiting for it here would block, since it
  // cannot finish until the dialog below is answered.
  testing::Answer<bool> submitted(testing::ended(v->_onSubmitTip()));
  QMessageBox* alert = nullptr;
  // The alert is looked up as a child of the report, so it has to keep both that parent and its
  // object name.
  ASSERT_TRUE(testing::waitUntil([&] { return (alert = v->findChild<QMessageBox*>("tipAlertDialog")) != nullptr; }));
  QAbstractButton* confirm = nullptr;
  for (QAbstractButton* b : alert->buttons())
    if (b->text() == QLatin1String("Confirm")) confirm = b;
  ASSERT_NE(confirm, nullptr);
  testing::tapInLoop(confirm);
  ASSERT_TRUE(submitted.given(5000));
  EXPECT_EQ(stage.backend.writes.size(), 1u);
}

TEST(TipTransactionsReport, PrintOut) {
  ReportPrintContext context;
  context.storeData = {{"name", "Kestrio Cafe"}};
  context.operatorName = QStringLiteral("Ann");
  context.station = QStringLiteral("c1");
  context.printTime = QStringLiteral("2026-03-10 21:00:00");
  std::vector<tips::GratuityOrder> gratuity{{12, QStringLiteral("dinein"), 4.5}};
  const QString onlyGratuity = _buildPrintableTipReport(gratuity, context, QStringLiteral("2026-03-10"), nullptr, {});
  // Cuts off the store header, so the comparison covers the report's own part. If the date line
  // were missing, the whole text would be compared and the check would fail.
  const QString tail = onlyGratuity.mid(onlyGratuity.indexOf(QStringLiteral("Date : ")));
  EXPECT_EQ(tail.toStdString(),
            std::string("Date : 2026-03-10\n"
                           "Count: 0\n"
                           "================================================\n"
                           "Total Tips                                 $0.00\n"
                           "Gratuity                                   $4.50\n"
                           "Tips+Grat                                  $4.50\n"
                           "------------------------------------------------\n"
                           "No credit card transactions\n"
                           "\n"
                           "================================================\n"
                           "GRATUITY ORDERS\n"
                           "------------------------------------------------\n"
                           "Order       Kind                            Grat\n"
                           "------------------------------------------------\n"
                           "12          dinein                         $4.50\n"
                           "\n"
                           "================================================\n"
                           "\n"
                           "Cashier: Ann\n"
                           "Station: c1\n"
                           "Printed: 2026-03-10 21:00:00\n"
                           "\n"
                           "\n"));
  // A split payment with a double-width kind, to check the column arithmetic: 8 columns for the
  // order, 13 for the kind, 15 for the card digits and amount together and 12 for the tip make the
  // 48 of a line.
  tips::TipTransaction wide;
  wide.dailySeq = 7;
  wide.splitIndex = 0;
  wide.kind = QStringLiteral("外卖");
  wide.last4 = QStringLiteral("1234");
  wide.amount = 1234.5;
  wide.tip = 3;
  const QString withCard = _buildPrintableTipReport({}, context, QStringLiteral("2026-03-10"), nullptr, {wide});
  const QStringList lines = withCard.split(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QStringLiteral("Order   Kind         Last4       Amt         Tip"))) << withCard.toStdString();
  // The wide kind counts four columns of its 13.
  EXPECT_TRUE(lines.contains(QStringLiteral("7-1     外卖         1234  $1,234.50       $3.00"))) << withCard.toStdString();
  EXPECT_FALSE(withCard.contains(QStringLiteral("GRATUITY ORDERS")));
}

TEST(TipTransactionsReport, KindLabels) {
  const l10n::AppLocalizations en = l10n::localizationsForCode(QStringLiteral("en"));
  const l10n::AppLocalizations zh = l10n::localizationsForCode(QStringLiteral("zh"));
  struct KindCase {
    const l10n::AppLocalizations* catalogue;
    const char* kind;
    const char* label;
  };
  // Matching ignores case and inner spaces, so "To Go" finds the togo label. A kind the catalogue
  // lacks, or any kind without a catalogue, is returned as stored with its outer spaces removed.
  const KindCase cases[] = {{&en, "dinein", "Dine In"},    {&en, "To Go", "Togo"}, {&zh, "togo", "外带"},
                            {&en, " party room ", "party room"}, {nullptr, " dinein ", "dinein"}};
  for (const KindCase& c : cases)
    EXPECT_EQ(_orderKindLabel(c.catalogue, QString::fromUtf8(c.kind)), QString::fromUtf8(c.label)) << c.kind;
  std::vector<tips::GratuityOrder> gratuity{{3, QStringLiteral("dinein"), 1}};
  ReportPrintContext context;
  const QStringList lines =
      _buildPrintableTipReport(gratuity, context, QStringLiteral("2026-03-10"), &en, {}).split(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QStringLiteral("3           Dine In                        $1.00")));
}

TEST(TipTransactionsReport, NothingToPrint) {
  TipViewStage stage;
  // With no rows there are neither card payments nor gratuities, and printing answers with a
  // message instead of an empty report.
  stage.backend.facts = Json::array();
  auto v = stage.view();
  v->_printReport();
  EXPECT_EQ(stage.snacks.last(), QStringLiteral("Nothing to print"));
}

// A day whose orders could not be read says so, instead of "No transactions found".
TEST(TipTransactionsReport, AFailedReadShowsAsOne) {
  const struct {
    const char* name;
    bool failOrders;
    bool noFacts;
    const char* first;  // the list's first line
  } cases[] = {
      {"orders not read", true, false, "Could not load the tip transactions: "},
      {"a day without tips", false, true, "No transactions found"},
  };
  for (const auto& c : cases) {
    TipViewStage stage;
    stage.backend.failOrders = c.failOrders;
    if (c.noFacts) stage.backend.facts = Json::array();
    auto v = stage.view();
    ASSERT_TRUE(v->result()) << c.name;
    EXPECT_EQ(v->result()->error.has_value(), c.failOrders) << c.name;
    // Rebuilding leaves old lists waiting for deletion, and findChild could return one of those
    // instead of the current list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the lists of earlier passes
    auto* list = v->findChild<QListWidget*>(QStringLiteral("tipTransactionList"));
    ASSERT_NE(list, nullptr) << c.name;
    ASSERT_EQ(list->count(), 1) << c.name;
    EXPECT_TRUE(list->item(0)->text().startsWith(QString::fromLatin1(c.first))) << c.name << ": "
                                                                                 << list->item(0)->text().toStdString();
  }
}

// The themed host of a screenshot.
struct TipViewShotHost {
  explicit TipViewShotHost(const char* theme, QSize size) {
    layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    applyTheme(&host, data);
    ui::applyStyle(&host, ui::paletteFor(data));
    host.resize(size);
  }
  // Without the environment variable nothing is saved, so the test still runs its checks on
  // machines that collect no images.
  void save(const QImage& image, const char* name, const char* theme) {
    const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (out.isEmpty()) return;
    QDir().mkpath(out);
    image.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(QString::fromLatin1(name), QString::fromLatin1(theme))));
  }
  QWidget host;
  QVBoxLayout* layout;
};

TEST(TipTransactionsReport, Screenshots) {
  for (const char* theme : {"modern", "dark"}) {
    TipViewStage stage;
    stage.backend.facts.push_back(tipViewFact("o5", 112));
    // This order has a gratuity and no card payment, so it belongs in the gratuity list but not
    // among the transactions. Together with the one added to o1, the list has two orders, $6.40
    // and $3.60.
    stage.backend.orders.push_back(tipViewOrder("o5", 112, Json::array()));
    stage.backend.orders.back()["data"]["facts"]["grat_total"] = 6.4;
    stage.backend.orders[0]["data"]["facts"]["grat_total"] = 3.6;
    stage.station.setDocument("payment", {"data", "tip_amount_alert"}, "5");
    stage.realDialog = true;
    TipViewShotHost shot(theme, {1100, 720});
    auto v = stage.view();
    v->setParent(&shot.host);
    shot.layout->addWidget(v.get());
    shot.host.show();
    v->toggleGratuity();
    v->_selectTransaction(v->result()->transactions[0]);
    // $3.50 stays below the $5.00 threshold set above, and the first picture is taken without
    // submitting.
    tipViewType(*v, {"3", "5", "0"});
    QTest::qWait(100);
    QImage image = shot.host.grab().toImage();
    // A grab on a high-density screen has more pixels than the widget's size, so the ratio is
    // divided out first.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1100, 720));
    shot.save(image, "reports_tip_transactions", theme);

    // The tip alert, as the real dialog: a tip of 9.00 over the 5.00 threshold.
    v->_onAmountClear();
    tipViewType(*v, {"9", "00"});
    // Runs detached because the submit stays suspended in the dialog while its picture is taken.
    runDetached(v->_onSubmitTip());
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (alert = v->findChild<QMessageBox*>("tipAlertDialog")) != nullptr; }));
    QTest::qWait(100);
    EXPECT_EQ(alert->text(), QStringLiteral("Tip $9.00 exceeds $5.00 threshold"));
    shot.save(alert->grab().toImage(), "reports_tip_alert", theme);
    for (QAbstractButton* b : alert->buttons())
      if (b->text() == QLatin1String("Cancel")) b->click();
    // Waits until the declined dialog is gone before checking that nothing was written and taking
    // the widget apart, as the submit still uses the widget until then.
    ASSERT_TRUE(testing::waitUntil([&] { return v->findChild<QMessageBox*>("tipAlertDialog") == nullptr; }));
    EXPECT_TRUE(stage.backend.writes.empty());
    // Takes the widget out of the host again, leaving v as its single owner when both are
    // destroyed.
    v->setParent(nullptr);
  }
}

}  // namespace
}  // namespace kestrio::reports
