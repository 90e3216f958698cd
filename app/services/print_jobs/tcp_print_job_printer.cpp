/*
 * Prints an order by asking the resolver for an address, building the ticket bytes and sending
 * them. Without an address it ends with a noPrinter failure before a ticket is built. The station
 * resolver looks its printer up at each print, not when it is created.
 */
#include "app/services/print_jobs/tcp_print_job_printer.h"

#include "app/services/print_jobs/raw_ticket.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"

namespace kestrio {
namespace {

// An unknown type gets the receipt title.
QString titleFor(const QString& printType) {
  if (printType == QLatin1String("kitchen")) return QStringLiteral("KITCHEN");
  if (printType == QLatin1String("pack")) return QStringLiteral("PACKING SLIP");
  return QStringLiteral("RECEIPT");
}

}  // namespace

TcpPrintJobPrinter::TcpPrintJobPrinter(Resolver resolve, std::chrono::milliseconds timeout)
    : resolve_(std::move(resolve)), timeout_(timeout) {}

QCoro::Task<PrintResult> TcpPrintJobPrinter::print(QString printType, Json order, Json) {
  // Calling an empty std::function would throw, so a missing resolver counts as no printer.
  const auto address = resolve_ ? resolve_(printType) : std::nullopt;
  if (!address) {
    co_return PrintResult::failure(
        PrintOutcome::noPrinter,
        QStringLiteral("No %1 printer configured on this station").arg(printType).toStdString());
  }
  co_return co_await sendRawBytes(*address, orderTicketBytes(titleFor(printType), order), timeout_);
}

TcpPrintJobPrinter::Resolver stationReceiptPrinter(const PrintersSettingsSession& printers, QString station) {
  // The session is held by reference and must outlive the resolver; the station name is the
  // resolver's own.
  return [&printers, station = std::move(station)](const QString&) -> std::optional<PrinterAddress> {
    return printerAddressOf(printers.receiptPrinterForStation(station.toStdString()));
  };
}

std::optional<PrinterAddress> printerAddressOf(const Json& entry) {
  const std::string ip = settings::textOr(settings::member(entry, "ip"));
  if (ip.empty()) return std::nullopt;
  PrinterAddress address{QString::fromStdString(ip)};
  const Json& port = settings::member(entry, "port");
  // A port of 0 or 70000, or one stored as text, leaves the default port.
  if (port.is_number_integer() && port.get<int>() > 0 && port.get<int>() < 65536)
    address.port = static_cast<quint16>(port.get<int>());
  return address;
}

}  // namespace kestrio
