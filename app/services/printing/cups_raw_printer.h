#pragma once
// One raw job to a named printer queue of the local print system (CUPS), in place of
// the Windows spooler. The calls block until the scheduler has taken the data.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

#include "app/services/printing/print_result.h"

namespace kestrio::cups_raw_printer {

// The bytes as one document "ESC/POS" of raw data. The error texts keep the spooler's
// step names with the print system's status code.
PrintResult sendRawToPrinter(const QString& printerName, const QByteArray& bytes);

// The same job on a thread of its own, so that a print server that does not answer
// cannot stop the event loop; a job that has not finished after `limit` fails as timed
// out (its thread ends on its own later).
QCoro::Task<PrintResult> sendRawToPrinterOffLoop(QString printerName, QByteArray bytes,
                                                 std::chrono::milliseconds limit);

}  // namespace kestrio::cups_raw_printer
