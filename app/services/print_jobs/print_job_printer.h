#pragma once
// What a remote print job needs of the station's own printing: the order printed as a
// receipt, its kitchen tickets or its packing slips on this station's printer.
#include <QCoro/QCoroTask>
#include <QString>
#include <variant>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

enum class PrintOutcome { printed, noPrinter, unreachable };
// The failure's message says why nothing was printed; it is kept on the job for the sender.
using PrintResult = Result<PrintOutcome, std::monostate>;

class PrintJobPrinter {
 public:
  virtual ~PrintJobPrinter() = default;
  // printType is "receipt", "kitchen" or "pack".
  virtual QCoro::Task<PrintResult> print(QString printType, Json order) = 0;
};

}  // namespace kestrio
