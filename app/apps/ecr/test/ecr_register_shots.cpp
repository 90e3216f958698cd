// Renders the terminal register offscreen in the modern and dark themes and writes one
// PNG per view:  ecr_register_shots <output folder>
// SALE with an amount keyed, TRANSACTIONS over the day's register orders, VOID with a
// pick, the TIP entry, the PAX link settings, BATCH after a run on the simulated PAX
// terminal, and the result dialog of a partial approval.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/apps/ecr/ecr_home.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/apps/ecr/test/pax_bridge.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/state/orders/order_session.h"
#include "app/widgets/ui_style.h"

namespace {

using namespace kestrio;

// Blocks the caller for ms milliseconds while a local event loop keeps running, so timers, layout,
// painting and coroutines started but not awaited move on. A plain sleep would leave the window as
// it was.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

Json payment(const char* ref, const char* action, const char* status, const char* amount, const char* tip,
             const char* time) {
  return Json{{"id", std::string("p-") + ref}, {"trans_id", ref},     {"gw_action", action}, {"action", action},
              {"status", status},             {"amount", amount},    {"tip", tip},          {"gateway", "PAX"},
              {"card_type", "VISA"},          {"last4", "4242"},     {"created_at", time}};
}

// Wraps one payment as the only entry of data.pay. The business date y_m_d is left out, so a
// caller has to add it before storing the order.
Json registerOrder(const char* id, int seq, Json pay, const char* status = "CLOSED") {
  return Json{{"uuid", id},       {"source", "ecr"}, {"daily_seq", seq}, {"status", status},
              {"store_id", "s1"}, {"data", {{"order", Json::object()}, {"pay", Json::array({pay})}}}};
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built, because Qt picks its platform plugin there. A platform
  // already named in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // Counts the images that could not be saved and becomes the exit code, so 0 means no save
  // failed.
  int failures = 0;

  kestrio::testing::PayStation station;
  (void)awaitTask(station.context->setStation(QStringLiteral("pos")));
  // Declared outside the theme loop, as the station is: each EcrHome is given pointers into both
  // and has to be destroyed first.
  kestrio::testing::PaxBridge bridge;

  station.setDocument("payment", {"data", "pos"}, Json{{"pax", true}});
  station.setDocument("users", {"data"},
                      Json{{"pos", {{"kind", "STATION"}}}, {"bar", {{"kind", "STATION"}}}, {"patio", {{"kind", "STATION"}}}});
  // bar gets a link type but no address or port, so the settings hold an incomplete terminal
  // beside two complete ones.
  station.setDocument("pax", {"data"},
                      Json{{"pos", {{"comm_type", "TCP"}, {"ip", "127.0.0.1"}, {"port", "10009"}}},
                           {"patio", {{"comm_type", "TCP"}, {"ip", "127.0.0.1"}, {"port", "10009"}}},
                           {"bar", {{"comm_type", "TCP"}}}});
  const Json seeded[] = {
      registerOrder("o1", 101, payment("000000000101", "SALE", "APPROVED", "24.50", "3.00", "2026-12-17 11:42:10")),
      registerOrder("o2", 102, payment("000000000102", "SALE", "DECLINED", "12.00", "0.00", "2026-12-17 12:05:44")),
      registerOrder("o3", 103, payment("000000000103", "SALE", "APPROVED", "8.75", "0.00", "2026-12-17 12:31:02"),
                    "VOIDED"),
      registerOrder("o4", 104, payment("000000000104", "REFUND", "APPROVED", "15.00", "0.00", "2026-12-17 13:05:00")),
  };
  for (Json o : seeded) {
    // Stamped with the current business date, while created_at stays fixed text, so the orders
    // belong to today whichever day the program runs.
    o["y_m_d"] = station.orders->currentBizDate();
    QCoro::waitFor(station.orders->addToSynced(o["uuid"], o));
  }

  // Each theme gets a new window over the same station, so orders stored during the first pass are
  // still there in the second.
  for (const char* theme : {"modern", "dark"}) {
    EcrHomeDeps deps;
    deps.store = station.context.get();
    deps.orders = station.orders.get();
    deps.ecr.store = station.context.get();
    deps.ecr.commSettings = bridge.providers.read<poslink::CommSettingViewModel>();
    deps.ecr.paxService = [&] { return bridge.paxService(); };
    deps.messenger = &bridge.messenger;
    deps.insertBatchResult = [](Json) -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    EcrHome home(std::move(deps), [] {});
    ui::applyStyle(&home, ui::paletteFor(QString::fromLatin1(theme)));
    home.resize(480, 860);
    home.show();
    EcrKeypadModel& keypad = home.keypad()->model();
    const QString suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(theme));
    for (const char* k : {"4", "2", "5", "0"}) keypad._onDigit(k);
    wait(150);
    if (!home.grab().save(out + "/ecr_register_sale" + suffix)) ++failures;
    // Landscape: the column keeps to 500 pixels and the keys and button step down.
    home.resize(1024, 600);
    wait(150);
    if (!home.grab().save(out + "/ecr_register_sale_landscape" + suffix)) ++failures;
    home.resize(480, 860);
    wait(100);

    keypad.chooseMode(EcrMode::transactions);
    wait(150);
    if (!home.grab().save(out + "/ecr_register_transactions" + suffix)) ++failures;

    const auto voidable = _getVoidableTransactions(station.orders->todayAllOrders());
    keypad.chooseMode(EcrMode::void_);
    // With nothing voidable the view is still rendered, only without a pick; back() on an empty
    // list would be undefined.
    if (!voidable.empty()) keypad.pickVoid(voidable.back());
    wait(150);
    if (!home.grab().save(out + "/ecr_register_void" + suffix)) ++failures;

    const auto adjustable = _getAdjustableTransactions(station.orders->todayAllOrders());
    keypad.chooseMode(EcrMode::adjust);
    if (!adjustable.empty()) keypad.pickAdjust(adjustable.front());
    for (const char* k : {"5", "0", "0"}) keypad._onDigit(k);
    wait(150);
    if (!home.grab().save(out + "/ecr_register_tip" + suffix)) ++failures;
    keypad.resetAmount();

    keypad.chooseMode(EcrMode::settings);
    wait(150);
    if (!home.grab().save(out + "/ecr_register_settings" + suffix)) ++failures;

    keypad.chooseMode(EcrMode::batch);
    wait(100);
    // Runs the batch to its end before the shot. This needs the orders to hold no sale with a lost
    // answer, since the close would then ask a question that nothing here answers.
    QCoro::waitFor(home.keypad()->batch()._startBatch());
    wait(150);
    if (!home.grab().save(out + "/ecr_register_batch" + suffix)) ++failures;

    // A card sale whose answer was lost: the close lists it and asks first.
    const std::string lostId = std::string("o6-") + theme;
    // The id ends in the theme, as in o6-modern, so the second pass adds its own order instead of
    // meeting the first one again.
    Json lost = registerOrder(lostId.c_str(), 106, payment("WL20261217", "SALE", "UNKNOWN", "18.20", "0.00", "2026-12-17 13:40:00"),
                              "OPEN");
    lost["data"]["pay"][0]["method"] = "CREDIT";
    lost["y_m_d"] = station.orders->currentBizDate();
    QCoro::waitFor(station.orders->addToSynced(lostId, lost));
    // Started but not awaited: the run stops at its dialog, which the code below has to find and
    // answer first. The task is kept to be finished afterwards.
    QCoro::Task<> asking = home.keypad()->batch()._startBatch();
    wait(150);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "unsettledBatchDialog") {
        ui::applyStyle(d, ui::paletteFor(QString::fromLatin1(theme)));
        d->adjustSize();
        wait(50);
        if (!d->grab().save(out + "/ecr_register_batch_unsettled" + suffix)) ++failures;
        // Answers the question with a refusal, which lets the waiting batch run end.
        d->reject();
      }
    QCoro::waitFor(std::move(asking));
    // Settles the lost sale, otherwise the next theme's plain batch run would stop at the same
    // question.
    QCoro::waitFor(station.orders->editOrder(lostId, [](Json& t) { t["data"]["pay"][0]["status"] = "DECLINED"; }, -1));

    keypad.chooseMode(EcrMode::sale);
    EcrTransactionResult partial;
    partial.success = true;
    partial.message = "PARTIAL APPROVED";
    partial.approvalCode = "A81522";
    partial.referenceNumber = "000000000105";
    partial.cardType = "VISA";
    partial.maskedAccount = "************4242";
    partial.entryMode = "Chip";
    partial.approvedAmount = "600";
    // The result is made by hand, so neither terminal nor store takes part, and o5 names an order
    // that was never added. The dialog is found below by its type among the top-level windows.
    home._showTransactionResultDialog(EcrMode::sale, EcrOrderResult{"o5", 105}, partial, true, 400);
    wait(150);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<EcrRegisterDialog*>(w); d && d->isVisible()) {
        d->adjustSize();
        wait(50);
        if (!d->grab().save(out + "/ecr_register_result_partial" + suffix)) ++failures;
        d->done(0);
      }
    wait(50);
  }
  return failures;
}
