#include "app/services/print_jobs/tcp_print_job_printer.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QTcpSocket>
#include <memory>

#include "app/services/print_jobs/raw_ticket.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"

namespace kestrio {
namespace {

PrintResult unreachable(const PrinterAddress& address, const QString& why) {
  return PrintResult::failure(
      PrintOutcome::unreachable,
      QStringLiteral("Printer %1:%2 unreachable: %3").arg(address.host).arg(address.port).arg(why).toStdString());
}

QString titleFor(const QString& printType) {
  if (printType == QLatin1String("kitchen")) return QStringLiteral("KITCHEN");
  if (printType == QLatin1String("pack")) return QStringLiteral("PACKING SLIP");
  return QStringLiteral("RECEIPT");
}

}  // namespace

QCoro::Task<PrintResult> sendRawBytes(PrinterAddress address, QByteArray bytes, std::chrono::milliseconds timeout) {
  auto socket = std::make_unique<QTcpSocket>();
  if (!co_await qCoro(socket.get())
           .connectToHost(address.host, address.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, timeout)) {
    co_return unreachable(address, socket->errorString());
  }
  qint64 written = 0;
  while (written < bytes.size()) {
    const qint64 n = socket->write(bytes.constData() + written, bytes.size() - written);
    if (n < 0) co_return unreachable(address, socket->errorString());
    written += n;
  }
  while (socket->bytesToWrite() > 0) {
    if (!co_await qCoro(socket.get()).waitForBytesWritten(timeout))
      co_return unreachable(address, socket->errorString());
  }
  socket->disconnectFromHost();
  if (socket->state() != QAbstractSocket::UnconnectedState) co_await qCoro(socket.get()).waitForDisconnected(timeout);
  co_return PrintResult::success(PrintOutcome::printed, {});
}

TcpPrintJobPrinter::TcpPrintJobPrinter(Resolver resolve, std::chrono::milliseconds timeout)
    : resolve_(std::move(resolve)), timeout_(timeout) {}

QCoro::Task<PrintResult> TcpPrintJobPrinter::print(QString printType, Json order) {
  const auto address = resolve_ ? resolve_(printType) : std::nullopt;
  if (!address) {
    co_return PrintResult::failure(
        PrintOutcome::noPrinter,
        QStringLiteral("No %1 printer configured on this station").arg(printType).toStdString());
  }
  co_return co_await sendRawBytes(*address, orderTicketBytes(titleFor(printType), order), timeout_);
}

TcpPrintJobPrinter::Resolver stationReceiptPrinter(const PrintersSettingsSession& printers, QString station) {
  return [&printers, station = std::move(station)](const QString&) -> std::optional<PrinterAddress> {
    return printerAddressOf(printers.receiptPrinterForStation(station.toStdString()));
  };
}

std::optional<PrinterAddress> printerAddressOf(const Json& entry) {
  const std::string ip = settings::textOr(settings::member(entry, "ip"));
  if (ip.empty()) return std::nullopt;
  PrinterAddress address{QString::fromStdString(ip)};
  const Json& port = settings::member(entry, "port");
  if (port.is_number_integer() && port.get<int>() > 0 && port.get<int>() < 65536)
    address.port = static_cast<quint16>(port.get<int>());
  return address;
}

}  // namespace kestrio
