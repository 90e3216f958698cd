#pragma once
// A round of the crash-safety driver for the kiosk: a station takes a card approval for
// a kiosk order and is killed at a point between the approval and the kitchen send; the
// station started again opens its store as the store opens (kept payments flushed, paid
// orders the kitchen has not got sent). Afterwards an approved order has one payment and
// one kitchen ticket, and an order never approved has neither.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/chaos/station.h"

namespace kestrio::chaos {

struct KioskSendRoundArgs {
  QString url;
  QString anonKey;
  QString authDir;      // a signed-in station's session
  std::string storeId;  // a store of these rounds' own
  QString dir;          // a fresh folder for the station's box, journal and tickets
  unsigned seed = 1;
  // The kiosk screen's own payment run with a loopback kitchen printer, stopped at the
  // signature, between the kitchen print and the mark, or after the run.
  bool screen = false;
  // Starts the station process with these arguments, its output to the log.
  std::function<pid_t(const StationArgs&, const QString& log)> spawn;
};

struct KioskSendRoundResult {
  std::vector<std::string> lost, duplicated, wrong;
  bool killed = false;
};

KioskSendRoundResult runKioskSendRound(const KioskSendRoundArgs& args);

// The kiosk station process: opens the store; with ops above 0 it then sells one kiosk
// order by card through the store's card sale, stopping itself at `stopMode`: "kept"
// (inside the payment's ticket edit, the approval kept in the box), "signing" (the
// approval recorded, the guest at the signature), "recorded" (signed, not yet sent),
// "sent".
int runKioskStation(const StationArgs& args);

}  // namespace kestrio::chaos
