#include "app/services/kitchen/kitchen_job_printer.h"

#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/kitchen/pack_print_service.h"

namespace kestrio {

KitchenJobPrinter::KitchenJobPrinter(std::function<const PrintersSettingsSession*()> printers,
                                     std::function<KitchenStation()> station, std::unique_ptr<PrintJobPrinter> receipts)
    : printers_(std::move(printers)), station_(std::move(station)), receipts_(std::move(receipts)) {}

QCoro::Task<PrintResult> KitchenJobPrinter::print(QString printType, Json order, Json job) {
  if (printType != QLatin1String("kitchen") && printType != QLatin1String("pack"))
    co_return co_await receipts_->print(std::move(printType), std::move(order), std::move(job));
  KitchenStation station = station_();
  // Never queued again from here: the job is this station's to print.
  station.queue = nullptr;
  if (printType == QLatin1String("kitchen")) {
    // A job of several tickets that failed part-way fails for good, naming what did not
    // come out: printing it again would repeat the tickets that did.
    const TicketsSent sent =
        co_await KitchenPrintService::printQueued(std::move(order), printers_(), std::move(station));
    if (sent.ok()) co_return PrintResult::success(PrintOutcome::printed, {});
    if (sent.sent > 0) co_return sent.result();
    co_return PrintResult::failure(PrintOutcome::unreachable, "the kitchen job did not print: " + sent.last.message());
  }
  const bool printed = co_await PackPrintService::printQueued(std::move(order), printers_(), std::move(station));
  if (printed) co_return PrintResult::success(PrintOutcome::printed, {});
  co_return PrintResult::failure(PrintOutcome::unreachable, "the " + printType.toStdString() + " job did not print");
}

}  // namespace kestrio
