#include "app/services/printing/printer_transport_io.h"

#include <cstdio>
#include <string>

#include "app/services/printing/cups_raw_printer.h"
#include "app/services/printing/raw_tcp_send.h"
#include "app/state/orders/async_mutex.h"

namespace kestrio {
namespace {

void writeConsoleLine(const QString& key, const PrintResult& result) {
  const char* what = result.outcome() == PrintOutcome::timedOut      ? "Printer send timeout"
                     : result.outcome() == PrintOutcome::unreachable ? "Printer socket error"
                                                                     : "Printer send failed";
  std::fprintf(stdout, "%s (%s): %s\n", what, key.toUtf8().constData(), result.message().c_str());
  std::fflush(stdout);
}

// A stored port that no socket has: said as a connection error, not cut to 16 bits, which
// would send the job to whatever listens on the wrapped port.
QCoro::Task<PrintResult> refusePort(int port) {
  co_return PrintResult::failure(PrintOutcome::unreachable,
                                 "port " + std::to_string(port) + " is outside 1..65535");
}

}  // namespace

IoPrinterTransport::IoPrinterTransport() = default;
IoPrinterTransport::~IoPrinterTransport() = default;

IoPrinterTransport& IoPrinterTransport::shared() {
  static IoPrinterTransport transport;
  return transport;
}

bool IoPrinterTransport::busy(const QString& key) const { return destinations_.count(key) > 0; }

QCoro::Task<PrintResult> IoPrinterTransport::_runExclusive(QString key,
                                                           std::function<QCoro::Task<PrintResult>()> job) {
  auto& slot = destinations_[key];
  if (!slot) slot = std::make_unique<AsyncMutex>();
  AsyncMutex* mutex = slot.get();
  PrintResult result = PrintResult::failure(PrintOutcome::notRendered, "not run");
  {
    auto guard = co_await mutex->lock();
    QCoro::Task<PrintResult> delivery = job();
    result = co_await std::move(delivery);
    if (!result.ok()) writeConsoleLine(key, result);
    guard.unlock();
  }
  // The next waiter, if any, has taken the lock by now; drop the key once nobody needs it.
  auto it = destinations_.find(key);
  if (it != destinations_.end() && !it->second->locked() && it->second->waiting() == 0) destinations_.erase(it);
  co_return result;
}

QCoro::Task<PrintResult> IoPrinterTransport::sendToSocket(QString ip, int port, QByteArray bytes) {
  const QString key = QStringLiteral("tcp:%1:%2").arg(ip).arg(port);
  PrinterAddress address{ip, static_cast<quint16>(port)};
  // The job and the task are made in their own statements: g++ 12 destroys lambda
  // temporaries of a co_await expression twice.
  std::function<QCoro::Task<PrintResult>()> job = [this, address, port, bytes = std::move(bytes)]() {
    if (port < 1 || port > 65535) return refusePort(port);
    return sendRawBytes(address, bytes, connectTimeout, progressTimeout);
  };
  QCoro::Task<PrintResult> run = _runExclusive(key, std::move(job));
  co_return co_await std::move(run);
}

QCoro::Task<PrintResult> IoPrinterTransport::sendToNamedPrinter(QString printerName, QByteArray bytes) {
  const QString key = QStringLiteral("win:") + printerName;
  // The print server's calls block, so they run off the event loop under the same stall
  // limit as a network printer's.
  std::function<QCoro::Task<PrintResult>()> job = [this, printerName, bytes = std::move(bytes)]() {
    return cups_raw_printer::sendRawToPrinterOffLoop(printerName, bytes, progressTimeout);
  };
  QCoro::Task<PrintResult> run = _runExclusive(key, std::move(job));
  co_return co_await std::move(run);
}

}  // namespace kestrio
