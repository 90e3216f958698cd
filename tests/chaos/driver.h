#pragma once
// The driver: starts the backend, signs two stations in, and runs rounds in which the
// station processes are killed at random points, the gateway is restarted or taken
// away, and everything the stations acknowledged is checked in their boxes and, once
// pushed, on the backend.
#include <QString>
#include <string>
#include <vector>

namespace kestrio::chaos {

struct DriverArgs {
  int rounds = 0;     // 0: as many as fit in `seconds`
  int seconds = 60;   // time budget when no round count is given
  unsigned seed = 1;  // round r runs from seed + r
  std::string mutate;                  // passed to the stations (see StationArgs)
  std::vector<std::string> stopModes;  // kill points to choose from; empty: all of them
  bool verbose = false;
};

int runDriver(const DriverArgs& args, const QString& self);

}  // namespace kestrio::chaos
