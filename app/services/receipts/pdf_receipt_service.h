#pragma once
// The customer receipt as a PDF document: one page of receipt-roll width (226 pt) whose
// height follows its content, with the lines the backend's guest receipt has too.
#include <QByteArray>

#include "app/services/receipts/receipt_printer.h"
#include "kestrio/json.h"

namespace kestrio {

struct ReceiptPrintContext;

class PdfReceiptService {
 public:
  // now is the time line's time (the current local time when invalid); publicWebBase
  // prefixes the tip link.
  static QByteArray generateReceipt(const ReceiptConfig& config, const Json& order, const QDateTime& now = {},
                                    const QString& publicWebBase = {});
  // The receipt configuration of the open store, without a printer.
  static ReceiptConfig buildConfig(const ReceiptPrintContext& context);
};

}  // namespace kestrio
