/*
 * Splits queued jobs by print type: the exact text "receipt" goes to ReceiptPrintService, any
 * other type goes with its order and job to others_. That printer is called without a null check,
 * so construction must supply one.
 */
#include "app/services/receipts/receipt_print_job_printer.h"

namespace kestrio {

ReceiptPrintJobPrinter::ReceiptPrintJobPrinter(std::function<ReceiptPrintContext()> context,
                                               std::unique_ptr<PrintJobPrinter> others)
    : context_(std::move(context)), others_(std::move(others)) {}

QCoro::Task<PrintResult> ReceiptPrintJobPrinter::print(QString printType, Json order, Json job) {
  if (printType != QLatin1String("receipt")) {
    // TODO(kitchen issue): kitchen tickets and packing slips in their own layouts.
    QCoro::Task<PrintResult> plain = others_->print(std::move(printType), std::move(order), std::move(job));
    co_return co_await std::move(plain);
  }
  QCoro::Task<PrintResult> printed = ReceiptPrintService::printQueuedReceipt(context_(), std::move(order), std::move(job));
  co_return co_await std::move(printed);
}

}  // namespace kestrio
