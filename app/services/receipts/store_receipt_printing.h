#pragma once
// The open store's receipt printing handle: screens build each print's context from it
// (the store's documents, its remote print queue and public web base) rather than
// finding those themselves.
#include <functional>

#include "app/services/receipts/receipt_print_service.h"

namespace kestrio {

class StoreReceiptPrinting {
 public:
  explicit StoreReceiptPrinting(std::function<ReceiptPrintContext()> make) : make_(std::move(make)) {}
  // Read afresh for every print, so a changed printers document applies at once.
  ReceiptPrintContext context() const { return make_(); }

 private:
  std::function<ReceiptPrintContext()> make_;
};

}  // namespace kestrio
