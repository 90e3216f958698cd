#pragma once
// Remote print jobs on this station: kitchen and pack jobs print on the kitchen or
// package printer they name; receipts go to the station's receipt printer.
#include <functional>
#include <memory>

#include "app/services/kitchen/kitchen_station.h"
#include "app/services/print_jobs/print_job_printer.h"

namespace kestrio {

class PrintersSettingsSession;

class KitchenJobPrinter final : public PrintJobPrinter {
 public:
  KitchenJobPrinter(std::function<const PrintersSettingsSession*()> printers, std::function<KitchenStation()> station,
                    std::unique_ptr<PrintJobPrinter> receipts);
  QCoro::Task<PrintResult> print(QString printType, Json order, Json job) override;

 private:
  std::function<const PrintersSettingsSession*()> printers_;
  std::function<KitchenStation()> station_;
  std::unique_ptr<PrintJobPrinter> receipts_;
};

}  // namespace kestrio
