#pragma once
// The one raw TCP send of the printers: one connection per job, every byte written,
// then closed.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>

#include "app/services/printing/print_result.h"

namespace kestrio {

struct PrinterAddress {
  QString host;
  quint16 port = 9100;
};

// Connects within connectTimeout, writes every byte and closes. A printer that takes no
// bytes for progressTimeout (connectTimeout when zero) fails as timed out; one that
// refuses or drops the connection as unreachable.
QCoro::Task<PrintResult> sendRawBytes(PrinterAddress address, QByteArray bytes, std::chrono::milliseconds connectTimeout,
                                      std::chrono::milliseconds progressTimeout = std::chrono::milliseconds::zero());

}  // namespace kestrio
