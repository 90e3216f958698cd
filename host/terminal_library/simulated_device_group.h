#pragma once
// What the simulated terminal keeps for its Device, Payload and PED group objects,
// and their answers: a printer that keeps its printouts, a camera and a card slot
// that answer what the script says, and a MIFARE card whose blocks live in memory.
// The PED here is a simulator: it runs no cipher and answers the scripted result.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::terminal {

class SimulatedObject;

// How the Device, Payload and PED members answer.
struct SimulatedDeviceScript {
  ComText barcodeData = u"KESTRIO-SIM-BARCODE";
  std::int32_t barcodeType = 1;       // QrCode
  std::int32_t cardInsertStatus = 1;  // NoCardInserted
  ComText cardSerialNumber = u"04A2B3C4";
  // The key the card's blocks are read and written with; another is refused.
  ComText cardPassword = u"FFFFFFFFFFFF";
  ComText wrongPasswordCode = u"100011";
  ComText wrongPasswordMessage = u"PASSWORD ERROR";
  // The payload answered; none answers the request's payload back.
  std::optional<ComText> payloadAnswer;
  ComText encryptionResultData = u"5A1F3C7E9B2D4F60";
};

// One job of the terminal's printer, as the request gave it.
struct SimulatedPrintout {
  ComText printCopy;
  ComText printData;
  bool operator==(const SimulatedPrintout&) const = default;
};

struct SimulatedDeviceStore {
  SimulatedDeviceScript script;
  std::vector<SimulatedPrintout> printed;
  std::map<int, ComText> cardBlocks;  // by block number; an unwritten block holds "0"
};

// The answer of one member of the "device", "payload" or "ped" group object.
// `request` is none for a member that takes none; `carryOut` false leaves the
// store as it was (the script fails the call). The caller holds the store's lock.
std::shared_ptr<SimulatedObject> simulateDeviceGroups(std::string_view accessor, std::string_view member,
                                                      SimulatedDeviceStore& store, const SimulatedObject* request,
                                                      bool carryOut);

}  // namespace kestrio::terminal
