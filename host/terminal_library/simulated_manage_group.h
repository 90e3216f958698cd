#pragma once
// What the simulated terminal keeps for its Manage group object, and the group's
// answers. Everything lives in memory: a file's location is only its name here,
// nothing is fetched, uploaded or written to the host.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::terminal {

class SimulatedObject;

struct SimulatedManageStore {
  struct Token {
    ComText tokenSn;
    ComText maskedPan;
    ComText expiryDate;
  };
  SimulatedManageStore();

  // By EDC type (the enumeration index) and variable name.
  std::map<std::pair<std::int32_t, ComText>, ComText> variables;
  // The SAF parameters as last set, or none.
  std::shared_ptr<const SimulatedObject> safParameters;
  bool signatureTaken = false;
  std::map<ComText, Token> tokens;
  int nextTokenSn = 2;
  std::map<ComText, ComText> files;  // name → content
  std::set<ComText> images;
};

// The answer of one Manage member. `request` is none for the members that take
// none; `carryOut` false leaves the store as it was (the script fails the call).
// `serialNumber` is the terminal's own. The caller holds the store's lock.
std::shared_ptr<SimulatedObject> simulateManage(std::string_view member, SimulatedManageStore& store,
                                                const SimulatedObject* request, bool carryOut,
                                                const ComText& serialNumber);

}  // namespace kestrio::terminal
