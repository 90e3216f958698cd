#pragma once
// How this station prints the remote jobs other stations queued for it: receipts as real
// receipts on its own receipt settings, with the copy and overrides the job carries;
// kitchen tickets and packing slips through the printer given for them.
#include <functional>
#include <memory>

#include "app/services/print_jobs/print_job_printer.h"
#include "app/services/receipts/receipt_print_service.h"

namespace kestrio {

class ReceiptPrintJobPrinter final : public PrintJobPrinter {
 public:
  // context is read afresh for every job, so a job prints on the current settings.
  ReceiptPrintJobPrinter(std::function<ReceiptPrintContext()> context, std::unique_ptr<PrintJobPrinter> others);
  QCoro::Task<PrintResult> print(QString printType, Json order, Json job) override;

 private:
  std::function<ReceiptPrintContext()> context_;
  std::unique_ptr<PrintJobPrinter> others_;
};

}  // namespace kestrio
