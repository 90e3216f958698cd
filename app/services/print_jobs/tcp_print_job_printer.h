#pragma once
// Remote print jobs on a raw network printer (TCP 9100): the ticket's bytes go over one
// connection per print.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "app/services/print_jobs/print_job_printer.h"
#include "app/services/printing/raw_tcp_send.h"
#include "kestrio/json.h"

namespace kestrio {

class PrintersSettingsSession;

// The address of a printer entry of the printers document: its "ip" and, when valid,
// its "port"; none without an ip.
std::optional<PrinterAddress> printerAddressOf(const Json& entry);

class TcpPrintJobPrinter final : public PrintJobPrinter {
 public:
  // The printer for a print type, none when the station has none for it.
  using Resolver = std::function<std::optional<PrinterAddress>(const QString& printType)>;

  explicit TcpPrintJobPrinter(Resolver resolve, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  QCoro::Task<PrintResult> print(QString printType, Json order, Json job = Json::object()) override;

 private:
  Resolver resolve_;
  std::chrono::milliseconds timeout_;
};

// The station's receipt printer in the printers document, for every print type: a job
// is addressed to the station whose printer it is.
TcpPrintJobPrinter::Resolver stationReceiptPrinter(const PrintersSettingsSession& printers, QString station);

}  // namespace kestrio
