#pragma once
// Delivers finished printer bytes: raw TCP to a network printer or one raw job to a
// named (CUPS) printer. Jobs for one destination go out one at a time, in the order
// they were handed over; other destinations run alongside.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "app/services/printing/print_result.h"

namespace kestrio {

class AsyncMutex;

class IoPrinterTransport {
 public:
  IoPrinterTransport();
  ~IoPrinterTransport();
  IoPrinterTransport(const IoPrinterTransport&) = delete;
  IoPrinterTransport& operator=(const IoPrinterTransport&) = delete;

  // The process's transport: the queue per destination only holds if every printer
  // object shares it.
  static IoPrinterTransport& shared();

  QCoro::Task<PrintResult> sendToSocket(QString ip, int port, QByteArray bytes);
  QCoro::Task<PrintResult> sendToNamedPrinter(QString printerName, QByteArray bytes);
  // Runs the job once every earlier job for the key has finished. A failure is written
  // to standard output as one line and returned.
  QCoro::Task<PrintResult> _runExclusive(QString key, std::function<QCoro::Task<PrintResult>()> job);

  // Whether a job for the key is being delivered or waiting.
  bool busy(const QString& key) const;

  std::chrono::milliseconds connectTimeout{std::chrono::seconds(5)};
  // A printer that takes no bytes for this long fails its job, so its queue moves on; a
  // named printer whose print server has not taken the whole job by then fails too.
  std::chrono::milliseconds progressTimeout{std::chrono::seconds(30)};

 private:
  std::map<QString, std::unique_ptr<AsyncMutex>> destinations_;
};

}  // namespace kestrio
