#pragma once
// One raw job to a named printer queue of the local print system (CUPS), in place of
// the Windows spooler. The calls block until the scheduler has taken the data.
#include <QByteArray>
#include <QString>

#include "app/services/printing/print_result.h"

namespace kestrio::cups_raw_printer {

// The bytes as one document "ESC/POS" of raw data. The error texts keep the spooler's
// step names with the print system's status code.
PrintResult sendRawToPrinter(const QString& printerName, const QByteArray& bytes);

}  // namespace kestrio::cups_raw_printer
