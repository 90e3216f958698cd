#include "app/services/printing/cups_raw_printer.h"

#include <cups/cups.h>

#include <QCoro/QCoroTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace kestrio::cups_raw_printer {
namespace {

PrintResult failed(const char* step) {
  return PrintResult::failure(PrintOutcome::rejected, std::string(step) + " failed: " +
                                                          std::to_string(static_cast<int>(cupsLastError())) + " (" +
                                                          cupsLastErrorString() + ")");
}

// Whether the scheduler knows the queue; asked directly, so no network browsing runs.
bool queueExists(const QByteArray& name) {
  char uri[HTTP_MAX_URI];
  if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                       name.constData()) != HTTP_URI_STATUS_OK)
    return false;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  const bool known = response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING;
  ippDelete(response);
  return known;
}

}  // namespace

PrintResult sendRawToPrinter(const QString& printerName, const QByteArray& bytes) {
  const QByteArray name = printerName.toUtf8();
  if (name.isEmpty() || !queueExists(name)) return failed("OpenPrinter");
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), "ESC/POS", 0, nullptr);
  if (job == 0) return failed("StartDocPrinter");
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, "ESC/POS", CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    PrintResult result = failed("StartPagePrinter");
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 0);
    return result;
  }
  const http_status_t written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size()));
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
  // The scheduler confirms the document only when it is finished, so both count.
  if (written != HTTP_STATUS_CONTINUE || finished > IPP_STATUS_OK_CONFLICTING) return failed("WritePrinter");
  return PrintResult::success(PrintOutcome::printed, {});
}

QCoro::Task<PrintResult> sendRawToPrinterOffLoop(QString printerName, QByteArray bytes,
                                                 std::chrono::milliseconds limit) {
  // The print system's library keeps its server and port per thread: the worker talks to
  // this thread's.
  const QByteArray server(cupsServer());
  const int port = ippPort();
  // The worker hands its answer over through shared state the wait polls: a wait on the
  // thread object itself can miss the end of a call that returns at once, and then never
  // wakes, since the object deletes itself when it finishes.
  struct Handover {
    std::optional<PrintResult> result;
    std::atomic<bool> done{false};
  };
  auto handover = std::make_shared<Handover>();
  QThread* worker = QThread::create([handover, server, port, printerName, bytes] {
    cupsSetServer(server.constData());
    ippSetPort(port);
    handover->result.emplace(sendRawToPrinter(printerName, bytes));
    handover->done.store(true, std::memory_order_release);
  });
  // A worker that outlives its wait still deletes itself once its call returns.
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!handover->done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  if (!handover->done.load(std::memory_order_acquire))
    co_return PrintResult::failure(PrintOutcome::timedOut,
                                   QStringLiteral("Printer %1 did not take the job within %2 ms")
                                       .arg(printerName)
                                       .arg(limit.count())
                                       .toStdString());
  co_return std::move(*handover->result);
}

}  // namespace kestrio::cups_raw_printer
