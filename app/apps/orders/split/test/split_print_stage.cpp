/*
 * Loads a one-printer document into a settings session and gives StoreReceiptPrinting a callback
 * that builds its context from that session and a real transport.
 */
#include "app/apps/orders/split/test/split_print_stage.h"

#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/printers_settings_session.h"

namespace kestrio::testing {

// The order matters: printing is declared last and so destroyed first, while the session and
// transport its callback points to still exist.
struct SplitPrintStage::Parts {
  explicit Parts(std::shared_ptr<LocalBox> box) : printers(std::move(box)) {}
  IoPrinterTransport transport;
  PrintersSettingsSession printers;
  std::unique_ptr<StoreReceiptPrinting> printing;
};

SplitPrintStage::SplitPrintStage(std::shared_ptr<LocalBox> box, quint16 port)
    : parts_(std::make_unique<Parts>(std::move(box))) {
  const Json row = {{"name", "bar"}, {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}}};
  if (!awaitTask(parts_->printers.load(Json{{"data", {{"receipt", {{"printers", Json::array({row})}}}}}}, false)).ok())
    throw std::runtime_error("the printers document did not load");
  // The raw pointer stays valid because Parts lives on the heap and also owns the printing object
  // that holds this callback.
  Parts* parts = parts_.get();
  parts_->printing = std::make_unique<StoreReceiptPrinting>([parts] {
    ReceiptPrintContext c;
    c.storeId = "s1";
    c.station = "bar";
    c.printers = &parts->printers;
    c.transport = &parts->transport;
    return c;
  });
}

SplitPrintStage::~SplitPrintStage() = default;

const StoreReceiptPrinting& SplitPrintStage::printing() const { return *parts_->printing; }

}  // namespace kestrio::testing
