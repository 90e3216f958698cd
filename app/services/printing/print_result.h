#pragma once
// What a print delivery reports: whether its bytes reached the printer and, when not,
// why. The console line of a failed delivery is written too, but callers decide on this.
#include <string>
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
  queueRefused,  // another station's printer: the remote print queue did not take the job
  // Some tickets of a job of several came out before one failed: printing the job again
  // would print those twice (a dish cooked twice), so it is not tried again.
  partlyPrinted,
};
// The failure's message says why nothing was printed; it is kept on the job for the sender.
using PrintResult = Result<PrintOutcome, std::monostate>;

// How a job of several tickets (cut tickets, labels) went: they go out one at a time and
// the first that fails stops the rest.
struct TicketsSent {
  int sent = 0;
  int total = 0;
  // What the ticket that failed gave; the success when none failed.
  PrintResult last = PrintResult::success(PrintOutcome::printed, {});
  // "tickets" or "labels", for the message.
  std::string unit = "tickets";

  bool ok() const { return sent == total && last.ok(); }
  // The job as one result: nothing out yet keeps the printer's own failure, which may be
  // tried again; a part out is partlyPrinted, naming what did not come out.
  PrintResult result() const {
    if (ok()) return PrintResult::success(PrintOutcome::printed, {});
    if (sent == 0) return PrintResult::failure(last.outcome(), last.message());
    return PrintResult::failure(
        PrintOutcome::partlyPrinted,
        "printed " + std::to_string(sent) + " of " + std::to_string(total) + " " + unit + ": " + last.message());
  }
};

}  // namespace kestrio
