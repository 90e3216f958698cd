/*
 * Answers calls to the simulated terminal's Device, Payload and PED groups. simulateDeviceGroups
 * picks the group and member, and each branch builds a response object with a code and a message
 * and then adds its own fields from the script, the request or the store. Refusals a real card
 * could give come back as responses with an error code, while an unknown member or a request
 * missing where one is read throws std::invalid_argument. Changes to the store happen only when
 * `carryOut` is true; the answer is worked out the same way in both cases.
 */
#include "host/terminal_library/simulated_device_group.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "host/terminal_library/library_classes.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "host/terminal_library/simulated_values.h"

namespace kestrio::terminal {

namespace {

using sim::integerAt;
using sim::objectOf;
using sim::textAt;

const ComText kOk = u"000000";
// A MIFARE Classic 1K card: 16 sectors of 4 blocks.
constexpr int kCardBlocks = 64;

// Starts a response of the given library class with the two fields the answers here share; callers
// add the rest.
std::shared_ptr<SimulatedObject> answer(const std::string& className, const ComText& code, const ComText& message) {
  auto response = objectOf(className);
  response->set("responseCode", code);
  response->set("responseMessage", message);
  return response;
}

// A decimal number in a text, or none for anything else (empty, signs only, letters).
std::optional<std::int64_t> numberOf(const ComText& text) {
  std::string ascii;
  for (char16_t c : text) {
    // Refuses characters outside ASCII before the narrowing cast, which could otherwise turn one
    // into a digit.
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  std::int64_t value = 0;
  const char* end = ascii.data() + ascii.size();
  const auto [at, error] = std::from_chars(ascii.data(), end, value);
  // The whole text must be used up: "12a" stops at the "a" and is refused, as is a number too
  // large for 64 bits. A leading minus is accepted, a leading plus is not.
  if (ascii.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

ComText simulatedDeviceGroupTextOf(std::int64_t value) {
  const std::string s = std::to_string(value);
  return ComText(s.begin(), s.end());
}

// Valid blocks are 0 to 63; "64", "-1" and "" give none.
std::optional<int> blockOf(const ComText& text) {
  const auto n = numberOf(text);
  if (!n || *n < 0 || *n >= kCardBlocks) return std::nullopt;
  return static_cast<int>(*n);
}

constexpr const char* kMifareResponse = "POSLinkAdmin.Device.MifareCardResponse";

std::shared_ptr<SimulatedObject> mifareAnswer(const ComText& value) {
  auto response = answer(kMifareResponse, kOk, u"OK");
  response->set("blockValue", value);
  return response;
}

// Sets an empty block value, so a refused command still answers with that field present.
std::shared_ptr<SimulatedObject> mifareFailure(const ComText& code, const ComText& message) {
  auto response = answer(kMifareResponse, code, message);
  response->set("blockValue", ComText());
  return response;
}

// The card's commands: a block read or written, a value block changed or backed up
// into the update block, or the card's serial number; every block command needs
// the card's key.
std::shared_ptr<SimulatedObject> mifareCard(SimulatedDeviceStore& store, const SimulatedObject& request,
                                            bool carryOut) {
  // The values count up from Read, so Write is 2, Increase 3, Decrease 4, Backup 5 and
  // SerialNumber 6. The range check below relies on this order.
  enum Command : std::int32_t { Read = 1, Write, Increase, Decrease, Backup, SerialNumber };
  const std::int32_t command = integerAt(request, "m1Command");
  // Answered before the key is checked, since the serial number can be read without it.
  if (command == SerialNumber) return mifareAnswer(store.script.cardSerialNumber);
  if (command < Read || command > Backup) return mifareFailure(u"100014", u"INVALID COMMAND");
  // The key is checked before the block number, so a wrong key with a bad block reports the key.
  if (textAt(request, "password") != store.script.cardPassword)
    return mifareFailure(store.script.wrongPasswordCode, store.script.wrongPasswordMessage);
  const auto block = blockOf(textAt(request, "blockNumber"));
  if (!block) return mifareFailure(u"100012", u"INVALID BLOCK");
  // Reads a block without adding it to the map; one that was never written reads as "0" and so
  // counts as a value block.
  const auto valueAt = [&](int b) {
    const auto it = store.cardBlocks.find(b);
    return it == store.cardBlocks.end() ? ComText(u"0") : it->second;
  };
  if (command == Read) return mifareAnswer(valueAt(*block));
  if (command == Write) {
    // Write accepts any text. A block holding "HELLO" can be read back, but the value commands
    // below refuse it as a source.
    const ComText value = textAt(request, "blockValue");
    if (carryOut) store.cardBlocks[*block] = value;
    return mifareAnswer(value);
  }
  // Increase, Decrease and Backup read one block and write another. With "100" in block 4, an
  // increase by "25" with update block 5 stores "125" in block 5 and leaves block 4 at "100".
  const auto target = blockOf(textAt(request, "updateBlockNumber"));
  if (!target) return mifareFailure(u"100012", u"INVALID BLOCK");
  const auto current = numberOf(valueAt(*block));
  if (!current) return mifareFailure(u"100013", u"NOT A VALUE BLOCK");
  std::int64_t result = *current;
  // Backup needs no amount: it carries the current value over as it is.
  if (command != Backup) {
    const auto amount = numberOf(textAt(request, "blockValue"));
    // A negative amount is refused, so an increase cannot act as a decrease. The result itself may
    // be negative: "3" less "5" is "-2".
    if (!amount || *amount < 0) return mifareFailure(u"100015", u"INVALID VALUE");
    result = command == Increase ? *current + *amount : *current - *amount;
  }
  // The result is written back as plain decimal text, so backing up "007" stores "7".
  if (carryOut) store.cardBlocks[*target] = simulatedDeviceGroupTextOf(result);
  return mifareAnswer(simulatedDeviceGroupTextOf(result));
}

std::shared_ptr<SimulatedObject> simulateDevice(std::string_view member, SimulatedDeviceStore& store,
                                                const SimulatedObject* request, bool carryOut) {
  // Gives the request to the members that read one, and throws if there is none. Camera and card
  // slot answers do not call it.
  const auto needs = [&]() -> const SimulatedObject& {
    if (request == nullptr) throw std::invalid_argument("the Device member " + std::string(member) + " needs a request");
    return *request;
  };
  if (member == "printer") {
    if (carryOut) store.printed.push_back({textAt(needs(), "printCopy"), textAt(needs(), "printData")});
    return answer("POSLinkAdmin.Device.PrinterResponse", kOk, u"OK");
  }
  if (member == "cameraScan") {
    auto response = answer("POSLinkAdmin.Device.CameraScanResponse", kOk, u"OK");
    response->set("barcodeData", store.script.barcodeData);
    response->set("barcodeType", store.script.barcodeType);
    return response;
  }
  if (member == "cardInsertDetection") {
    auto response = answer("POSLinkAdmin.Device.CardInsertDetectionResponse", kOk, u"OK");
    response->set("cardInsertStatus", store.script.cardInsertStatus);
    return response;
  }
  if (member == "mifareCard") return mifareCard(store, needs(), carryOut);
  throw std::invalid_argument("the simulated Device group has no member " + std::string(member));
}

}  // namespace

std::shared_ptr<SimulatedObject> simulateDeviceGroups(std::string_view accessor, std::string_view member,
                                                      SimulatedDeviceStore& store, const SimulatedObject* request,
                                                      bool carryOut) {
  if (accessor == "device") return simulateDevice(member, store, request, carryOut);
  // Both remaining groups take a request, so one check here covers the dereference in the payload
  // branch.
  if (request == nullptr) throw std::invalid_argument("the " + std::string(accessor) + " group needs a request");
  if (accessor == "payload" && member == "payload") {
    auto response = answer("POSLinkAdmin.Payload.PayloadResponse", kOk, u"OK");
    // A scripted payload wins, even an empty one; the request's own payload is echoed only when
    // the script has none.
    response->set("payload", store.script.payloadAnswer.value_or(textAt(*request, "payload")));
    return response;
  }
  if (accessor == "ped" && member == "customDataEncryption") {
    auto response = answer("POSLinkAdmin.Ped.CustomDataEncryptionResponse", kOk, u"OK");
    response->set("encryptionResultData", store.script.encryptionResultData);
    return response;
  }
  throw std::invalid_argument("the simulated " + std::string(accessor) + " group has no member " +
                              std::string(member));
}

}  // namespace kestrio::terminal
