#pragma once
// The store's receipt printing for the split overview's tests: the printers document
// names one network receipt printer on the loopback port of a test printer.
#include <QtGlobal>
#include <memory>

namespace kestrio {
class LocalBox;
class StoreReceiptPrinting;
}  // namespace kestrio

namespace kestrio::testing {

class SplitPrintStage {
 public:
  SplitPrintStage(std::shared_ptr<LocalBox> box, quint16 port);
  ~SplitPrintStage();
  const StoreReceiptPrinting& printing() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kestrio::testing
