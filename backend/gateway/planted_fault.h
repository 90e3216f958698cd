#pragma once

// A fault planted on purpose, to show that the model of several guests catches each of its
// rules breaking: only the test build `kestrio-backend-faults` compiles the switch in; the
// program's own build answers false at compile time. Under the switch, the fault named in
// the file KESTRIO_PLANTED_FAULT_FILE (its first line) is on while the file says so.
#ifdef KESTRIO_PLANTED_FAULTS
#include <cstdlib>
#include <fstream>
#include <string>
#endif

namespace kestrio::gateway {

#ifdef KESTRIO_PLANTED_FAULTS
inline bool plantedFault(const char* name) {
  const char* file = std::getenv("KESTRIO_PLANTED_FAULT_FILE");
  if (!file) return false;
  std::ifstream in(file);
  std::string line;
  return std::getline(in, line) && line == name;
}
#else
constexpr bool plantedFault(const char*) { return false; }
#endif

}  // namespace kestrio::gateway
