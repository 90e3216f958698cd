#pragma once
// What a remote print job needs of the station's own printing: the order printed as a
// receipt, its kitchen tickets or its packing slips on this station's printer.
#include <QCoro/QCoroTask>
#include <QString>

#include "app/services/printing/print_result.h"
#include "kestrio/json.h"

namespace kestrio {

class PrintJobPrinter {
 public:
  virtual ~PrintJobPrinter() = default;
  // printType is "receipt", "kitchen" or "pack"; job is the row's whole payload, which
  // may say more of what to print (a receipt's copy and overrides).
  virtual QCoro::Task<PrintResult> print(QString printType, Json order, Json job) = 0;
};

}  // namespace kestrio
