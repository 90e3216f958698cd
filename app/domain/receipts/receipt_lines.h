#pragma once
// The customer receipt as a PDF, as a station sends it and as the backend lays out a
// guest's: one builder makes its lines from the order record both sides hold and the
// receipt configuration (the store's header fields, switches and texts), so one order
// reads the same wherever its receipt is made. What the order's data holds decides
// every line: its status, its payments, what was paid, the surcharge in it, what is due.
#include <QDateTime>
#include <QString>
#include <string>

#include "kestrio/json.h"

namespace kestrio::receipt_pdf {
class Receipt;
}

namespace kestrio::receipt_lines {

// Lays the order's receipt into `receipt`. `now` is the time line's time; `tipLink` is the
// tip QR code's link, none when empty.
void layOut(receipt_pdf::Receipt& receipt, const Json& config, const Json& order, const QDateTime& now,
            const QString& tipLink = {});
// The receipt's document.
std::string receiptPdf(const Json& config, const Json& order, const QDateTime& now, const QString& tipLink = {});

}  // namespace kestrio::receipt_lines
