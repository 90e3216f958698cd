/*
 * Builds the station the pay panel's tests run on, with money and paper replaced by recorders. The
 * constructor opens the store box, loads the context, optionally copies another station's order
 * box and only then opens the order session, an order the later steps depend on. Panels get raw
 * pointers into the station through panelContext, so the station has to outlive them, and the
 * recorder they share is made on first use. The printer fake logs a call before it fails or
 * answers, and PayBackend serves canned replies over a local server. The free functions at the end
 * turn the event loop until a dialog shows or a task ends.
 */
#include "app/apps/payments/test/pay_panel_fixture.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"

namespace kestrio::testing {

namespace {
// Thrown inside the printing coroutines, so the caller meets the exception when it awaits the call
// and not when it makes it.
void failIf(bool failing) {
  if (failing) throw std::runtime_error("printer unreachable");
}
}  // namespace

// The name is logged first, then the hook runs, then the failure is thrown, so a failing call
// still appears in `calls`. A missing skip key counts as false and logs the plain "receipt".
QCoro::Task<bool> RecordingPrinting::printReceipt(Json, Json overrides) {
  calls.push_back(overrides.value("_skip_appended_merchant", Json(false)) == Json(true) ? "receipt:skip_merchant"
                                                                                        : "receipt");
  if (onCall) onCall(calls.back());
  failIf(failing);
  co_return hasPrinter;
}

QCoro::Task<bool> RecordingPrinting::printMerchantCopy(Json, std::optional<std::string>) {
  calls.push_back("merchant");
  if (onCall) onCall(calls.back());
  failIf(failing);
  co_return hasPrinter;
}

// Can answer false while the merchant's copy answers true, which lets a test produce a
// half-printed pair.
QCoro::Task<bool> RecordingPrinting::printCustomerCopy(Json, std::optional<std::string>) {
  calls.push_back("customer");
  if (onCall) onCall(calls.back());
  failIf(failing);
  co_return hasPrinter && !customerRefused;
}

QCoro::Task<bool> RecordingPrinting::openDrawer() {
  calls.push_back("drawer");
  if (onCall) onCall(calls.back());
  failIf(failing);
  co_return hasPrinter;
}

namespace {

// Answers both calls with "unreachable", so the session behaves as if offline and keeps its orders
// in the local box.
class LocalOrderBackend final : public OrderBackend {
 public:
  QCoro::Task<OrderBackendResult> rpc(std::string, Json) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "offline");
  }
};

}  // namespace

PayStation::PayStation() : PayStation(Backed{"s1", nullptr, {}}) {}

PayStation::PayStation(Backed backed) : OfflineMsgStation(QStringLiteral("pos")) {
  context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"),
                                           QString::fromStdString(backed.storeId), storeBackend);
  // The documents must be loaded before the order session is built, since it reads them through
  // documentReader.
  EXPECT_TRUE(awaitTask(context->load()).ok());
  orderBackend = backed.orderBackend ? std::move(backed.orderBackend) : std::make_unique<LocalOrderBackend>();
  OrderSession::Deps deps{*orderBackend,
                          documentReader(*context),
                          [] { return std::string("pos"); },
                          nullptr,
                          nullptr,
                          {},
                          {}};
  // The stopped station's box as it was left: its database and its log of writes.
  if (!backed.boxFrom.isEmpty())
    for (const char* file : {"orders.db", "orders.db-wal"})
      if (QFile::exists(backed.boxFrom + QLatin1Char('/') + QLatin1String(file)))
        EXPECT_TRUE(QFile::copy(backed.boxFrom + QLatin1Char('/') + QLatin1String(file), dir.filePath(QLatin1String(file))));
  // Opened only after the copy above: QFile::copy does not overwrite, so a database created here
  // first would keep the old station's orders out.
  orders = std::make_unique<OrderSession>(LocalBox::openFile(dir.filePath("orders.db"), "orders"), backed.storeId,
                                          std::move(deps));
  widget = std::make_unique<QWidget>();
  widget->resize(800, 600);
  widget->show();
}

// Runs before the members are destroyed. Closing leftover windows lets tasks that wait on a dialog
// end, and the wait of up to five seconds lets them finish while the session and the box still
// exist.
PayStation::~PayStation() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != widget.get() && w->isVisible()) w->close();
  // What the store still records ends before the session goes.
  QTest::qWaitFor([this] { return tasks.running() == 0; }, 5000);
}

// Overwrites `id` and `uuid` in the ticket, so a fixture order can be stored under any name. A
// known id is replaced in place; a new one is added and waited for.
void PayStation::putOrder(const std::string& id, Json order) {
  order["id"] = id;
  order["uuid"] = id;
  if (orders->getById(id))
    orders->replaceOrder(id, std::move(order));
  else
    QCoro::waitFor(orders->addToSynced(id, std::move(order)));
}

void PayStation::putPricedOrder(const std::string& id, Json order) {
  putOrder(id, std::move(order));
  QCoro::waitFor(orders->editOrder(id, [](Json&) {}, -1));
}

// The service pointers are copied as they stand now, so giftCards and customers have to be set
// before the context is made.
PayPanelContext PayStation::panelContext() {
  PayPanelContext c;
  c.orders = orders.get();
  c.store = context.get();
  c.messages = messages.get();
  c.printing = &printing;
  c.snacks = &snacks;
  c.panel = widget.get();
  c.giftCards = giftCards;
  c.customers = customers;
  c.recorder = &recorder();
  c.tasks = &tasks;
  return c;
}

// One recorder serves the whole station, so panels share its claims and its box. Its completion
// services are set again on each call, which picks up services assigned after it was first made.
PaymentRecorder& PayStation::recorder() {
  if (!recorder_) recorder_ = std::make_unique<PaymentRecorder>(PaymentRecorder::Deps{*orders, tasks, {}});
  recorder_->setCompletion(CompletionServices{giftCards, nullptr, customers});
  return *recorder_;
}

// The event handler keeps a copy in `events` and returns the event unchanged as its answer.
std::unique_ptr<PayPanelLogic> PayStation::panel(const std::string& orderId, int idx, std::int64_t balanceCents) {
  return std::make_unique<PayPanelLogic>(
      panelContext(), orderId, idx, balanceCents,
      [this](Json event) -> QCoro::Task<Json> {
        events.push_back(event);
        co_return event;
      },
      [] {});
}

std::vector<std::string> PayStation::displayStatuses() const {
  std::vector<std::string> out;
  for (const Json& row : store->rows)
    if (row.value("type", Json()) == Json("cust_disp")) out.push_back(row.value("status", std::string()));
  return out;
}

// The server member is already constructed when this body runs, so its address is known and the
// client can be pointed at it.
PayBackend::PayBackend() {
  supabase::SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "anon.jwt.key";
  client = std::make_unique<supabase::SupabaseClient>(options);
}

Json PayBackend::lastBody(const QByteArray& path) const {
  for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it)
    if (it->path() == path) return Json::parse(it->body.toStdString());
  return nullptr;
}

// Matches by class name, subclasses included, and lets events run for up to 20 ms between looks.
// Gives null once the time is used up.
QWidget* findTopLevel(const char* className, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->inherits(className)) return w;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return nullptr;
}

void finish(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

}  // namespace kestrio::testing
