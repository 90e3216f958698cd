/*
 * Sets up an order screen whose receipts travel over a real socket to a loopback printer, while
 * kitchen sends and manager notices are merely recorded. dispatch() runs one event to the end of
 * its handler, but work given to the task owner may still be going on then. settle() waits for
 * that work and for the printer to fall quiet, so call it before counting prints. The destructor
 * settles too, before the window goes.
 */
#include "app/apps/orders/dispatcher/test/order_ui_print_stage.h"
#include "app/apps/orders/dispatcher/test/offline_order_doubles.h"

#include <QTemporaryDir>

#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/test/order_ui_test_store.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::testing {
namespace {

using testing::NumberingBackend;


class Snacks final : public SnackSink {
 public:
  QStringList messages;
  void showSnackBar(SnackBar snack) override { messages << snack.message; }
};

}  // namespace

struct OrderUiPrintStage::Parts {
  QTemporaryDir dir;
  NumberingBackend backend;
  Snacks snacks;
};

OrderUiPrintStage::OrderUiPrintStage(Json workflow, bool printer)
    : parts_(std::make_unique<Parts>()), printer_(std::make_unique<LoopbackPrinter>()) {
  // Set after the caller's workflow is taken over, so it wins over any value passed in.
  workflow["no_auth"] = true;
  // Without the printer flag this document stays empty, so no receipt printer is configured,
  // although the loopback printer still exists and settle() still watches it. With it, the entry
  // is named "st1", the same station name the session and the receipt context use below.
  Json printers = Json::object();
  if (printer)
    printers["receipt"] = {{"printers", Json::array({Json{{"name", "st1"},
                                                          {"printer", {{"type", "network"},
                                                                       {"ip", "127.0.0.1"},
                                                                       {"port", printer_->port()}}}}})}};
  const Json documents{{"store", {{"data", {{"snackbar_duration", 2}, {"name", "Kiko"}}}}},
                       {"workflow", {{"data", workflow}}},
                       {"fees", {{"data", {{"tax", "0.08"}}}}},
                       {"printers", {{"data", printers}}},
                       {"users", {{"data", Json::object()}}}};
  store_ = std::make_unique<OrderUiTestStore>(parts_->dir.path().toStdString(), documents);
  clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  OrderSession::Deps deps{parts_->backend,
                          [this](const std::string& key) { return store_->document(key); },
                          [] { return std::string("st1"); },
                          clock_.get(),
                          clock_.get(),
                          {},
                          {}};
  orders_ = std::make_unique<OrderSession>(store_->box(), "s1", std::move(deps));
  tasks_ = std::make_unique<StoreTaskOwner>();
  transport_ = std::make_unique<IoPrinterTransport>();
  // The context is built anew on each call, so it reflects the store as it is at that moment;
  // station and transport are then set to the stage's own.
  receipts_ = std::make_unique<StoreReceiptPrinting>([this] {
    ReceiptPrintContext c = ReceiptPrintContext::fromStore(store_->context());
    c.station = QStringLiteral("st1");
    c.transport = transport_.get();
    return c;
  });
  services_.tasks = tasks_.get();
  services_.receipts = receipts_.get();
  // Services read the stage's fake clock, so their times agree with those of the order session.
  services_.clock = [this] { return clock_->now(); };
  services_.notifyManagers = [this](QString op, Json values) { notices.emplace_back(std::move(op), std::move(values)); };
  // Stands in for the kitchen: it records the order, ticket and request first, then marks the
  // order as kitchened in the session and reports success every time. The recorded ticket is
  // therefore the one from before the marking.
  services_.sendToKitchen = [this](Json ticket, std::string orderId, OrderSession& orders,
                                   KitchenSendRequest request) -> QCoro::Task<bool> {
    sends_.push_back({orderId, ticket, request});
    co_await orders.markKitchened(orderId, request.idx);
    co_return true;
  };
  window_ = std::make_unique<QWidget>();
  window_->resize(1024, 768);
  window_->show();
}

OrderUiPrintStage::~OrderUiPrintStage() {
  // Tasks still running may use the window and services, so they get the chance to finish before
  // anything is torn down.
  settle();
  window_.reset();
}

const QStringList& OrderUiPrintStage::snacks() const { return parts_->snacks.messages; }

void OrderUiPrintStage::numbersUnreachable() { parts_->backend.unreachable = true; }

std::string OrderUiPrintStage::newOrder(const std::string& kind) {
  return awaitTask(orders_->createOrder("s1", Json::object(), kind))["uuid"];
}

void OrderUiPrintStage::addLine(const std::string& orderId, Json l, int idx) {
  // Both lambdas capture by reference, which works because awaitTask blocks until the edit is
  // complete and the arguments are still alive.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await orders_->editOrder(orderId, [&](Json& t) { t["data"]["details"].push_back(l); }, idx);
    co_return 0;
  }());
}

// Keys in extra override the defaults: line("a", {{"unit_price", "7.00"}}) differs from the plain
// line in its price alone.
Json OrderUiPrintStage::line(const std::string& id, Json extra) {
  Json l{{"id", id},     {"kind", "ITEM"}, {"status", "PENDING"}, {"name", id}, {"unit_price", "5.00"},
         {"count", "1"}, {"tax", "0.08"},  {"subs", Json::array()}};
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

OrderUiContext OrderUiPrintStage::ctx(const std::string& orderId, int idx) {
  OrderScreen screen{window_.get(), &store_->context(), orders_.get(), &parts_->snacks, nullptr, nullptr, &services_};
  // The kind comes from the session, so an order made with another kind is dispatched as that
  // kind.
  return OrderUiContext{screen, orderId, idx, orders_->kind(orderId)};
}

Json OrderUiPrintStage::dispatch(const std::string& orderId, Json event, int idx) {
  return awaitTask(order_ui_dispatcher::handle_order_ui_event(ctx(orderId, idx), std::move(event)));
}

bool OrderUiPrintStage::settle() {
  // Counted before the wait for the tasks, so a print that arrives during that wait is noticed in
  // the first round below.
  std::size_t seen = printer_->prints().size();
  bool idle = waitUntil([&] { return tasks_->running() == 0; });
  // A print's connection closes a moment after its task ends.
  for (int quiet = 0; quiet < 3;) {
    waitUntil([&] { return printer_->prints().size() != seen; }, 100);
    if (printer_->prints().size() == seen) ++quiet;
    else seen = printer_->prints().size(), quiet = 0;
  }
  // Tells whether the tasks had ended when the first wait was over; the quiet rounds do not change
  // it.
  return idle;
}

}  // namespace kestrio::testing
