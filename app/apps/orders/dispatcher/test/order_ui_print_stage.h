#pragma once
// An open store for the dispatcher's print and kitchen tests: an order session over a
// numbering backend, a receipt printer on loopback, a recording kitchen send and the
// store's task owner, all reached through the screen's services.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/services/orders/order_ui_services.h"
#include "kestrio/json.h"

namespace kestrio {
class IoPrinterTransport;
class OrderSession;
class StoreReceiptPrinting;
class StoreTaskOwner;
}  // namespace kestrio

namespace kestrio::testing {

class FakeClock;
class LoopbackPrinter;
class OrderUiTestStore;

struct KitchenSendCall {
  std::string orderId;
  Json ticket;
  KitchenSendRequest request;
};

class OrderUiPrintStage {
 public:
  // `workflow`: the workflow document's data; `printer`: a receipt printer row for the
  // station on loopback (false: no receipt printer at all).
  explicit OrderUiPrintStage(Json workflow, bool printer = true);
  ~OrderUiPrintStage();

  OrderSession& orders() { return *orders_; }
  OrderUiTestStore& store() { return *store_; }
  FakeClock& clock() { return *clock_; }
  StoreTaskOwner& tasks() { return *tasks_; }
  QWidget* window() { return window_.get(); }
  const LoopbackPrinter& printer() const { return *printer_; }
  const std::vector<KitchenSendCall>& kitchenSends() const { return sends_; }
  const QStringList& snacks() const;
  // The managers' notices: (operation, values).
  std::vector<std::pair<QString, Json>> notices;

  std::string newOrder(const std::string& kind = "dinein");
  void addLine(const std::string& orderId, Json line, int idx = -1);
  static Json line(const std::string& id, Json extra = Json::object());
  OrderUiContext ctx(const std::string& orderId, int idx = -1);
  Json dispatch(const std::string& orderId, Json event, int idx = -1);
  // The backend stops answering, so no ticket number can be had.
  void numbersUnreachable();
  // Waits until the store's background steps are done and the printer is quiet.
  bool settle();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<LoopbackPrinter> printer_;
  std::unique_ptr<OrderUiTestStore> store_;
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<OrderSession> orders_;
  std::unique_ptr<StoreTaskOwner> tasks_;
  std::unique_ptr<IoPrinterTransport> transport_;
  std::unique_ptr<StoreReceiptPrinting> receipts_;
  std::unique_ptr<QWidget> window_;
  OrderUiServices services_;
  std::vector<KitchenSendCall> sends_;
};

}  // namespace kestrio::testing
