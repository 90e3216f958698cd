#pragma once
// What a print delivery reports: whether its bytes reached the printer and, when not,
// why. The console line of a failed delivery is written too, but callers decide on this.
#include <variant>

#include "kestrio/result.h"

namespace kestrio {

enum class PrintOutcome {
  printed,
  noPrinter,    // neither an address nor a printer name
  unreachable,  // connection refused, connect time-out or socket error
  timedOut,     // the printer took no bytes for too long
  rejected,     // the spooler refused the job
  notRendered,  // the text could not be encoded or an image not drawn
};
// The failure's message says why nothing was printed; it is kept on the job for the sender.
using PrintResult = Result<PrintOutcome, std::monostate>;

}  // namespace kestrio
