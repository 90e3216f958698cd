#pragma once
// One station in a child process: a real order session on its own box file against the
// gateway, running a seeded script of cashier operations and journalling the outcome of
// each once its call has returned.
#include <QString>
#include <memory>
#include <string>

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio::chaos {

struct StationArgs {
  QString box;        // the box file
  QString journal;    // the station's journal
  QString authDir;    // the signed-in session (owner-only folder)
  QString url;        // the gateway
  QString anonKey;
  std::string storeId;
  std::string station;  // station name, also the prefix of its line and payment ids
  unsigned seed = 1;
  int ops = 40;
  // Where the station stops itself for the driver's SIGKILL: "" (never), "commit" (inside
  // the n-th box transaction), "done" (after the n-th operation returned, before its
  // acknowledgement), "save-sent" (n-th save in flight), "save-answered" (n-th save
  // answered by the backend but not yet taken in), "answered-commit" (inside the second
  // box transaction after the n-th save's answer), "pay-done" and "pay-commit" (after, or
  // inside the box transaction of, the n-th payment).
  std::string stopMode;
  int stopAt = 0;
  // Second station: edits only orders both stations share and creates none.
  bool secondStation = false;
  // A kiosk station selling one order by card (the kiosk round's); with `kioskScreen`
  // through the kiosk screen's own payment run and a loopback kitchen printer.
  bool kiosk = false;
  bool kioskScreen = false;
  int printerPort = 0;  // the kiosk screen's kitchen printer, in the driver's process
  // Deliberate faults that the checks must catch: "ack-early" (acknowledge before the
  // operation), "no-dedup" (a kept payment record appended again without looking).
  std::string mutate;
};

// A backend client whose session lives in the station's owner-only folder, initialised.
std::unique_ptr<supabase::SupabaseClient> stationClient(const QString& url, const QString& anonKey,
                                                        const QString& authDir);

// Runs the station to the end of its script; the exit code.
int runStation(const StationArgs& args);

// Orders the second station may edit too (half of them, by id).
bool sharedOrder(const std::string& orderId);

}  // namespace kestrio::chaos
