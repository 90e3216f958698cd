#pragma once
// The "Package Printer" panel: the printers of packing slips, each for a set of order
// kinds, with the kitchen panel's cards, dialog and upload.
#include "app/apps/admin/printers/printer_kitchen.h"

namespace kestrio {

const NamedPrinterForm& packagePrinterForm();

class PackagePrintersPanel : public NamedPrintersPanel {
  Q_OBJECT
 public:
  explicit PackagePrintersPanel(PrinterPanelDeps deps, QWidget* parent = nullptr);
  NamedPrinterDialog* _showPackagePrinterDialog(const Json* existing) { return _showDialog(existing); }

 protected:
  QCoro::Task<TestResult> runTest(Json entry) override;
  void decorateCard(QVBoxLayout* texts, const Json& entry) override;
};

}  // namespace kestrio
