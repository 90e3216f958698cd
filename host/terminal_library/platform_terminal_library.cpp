// The seam where a platform's terminal library is chosen. Windows would create the
// vendor's COM classes here (CoCreateInstance by ProgID); Linux has none, so the
// bridge drives the simulated terminal.
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::terminal {

TerminalLibrary& platformTerminalLibrary() {
  // Never destroyed: detached workers may still call it while the process exits.
  static SimulatedTerminalLibrary* library = new SimulatedTerminalLibrary();
  return *library;
}

}  // namespace kestrio::terminal
