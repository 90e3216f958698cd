/*
 * Answers calls to the simulated terminal's Manage group. simulateManage picks the member by name
 * and builds its response from fixed values, the request and the store that the caller passes in.
 * Some members depend on earlier ones through that store: getVariable reads what setVariable
 * wrote, getSafParameters what setSafParameters kept, getSignature whether doSignature ran, and
 * checkFile what updateResourceFile saved. With `carryOut` false the store is left as it was,
 * though the answer is still built. An unknown member, or a missing request where one is read,
 * throws std::invalid_argument.
 */
#include "host/terminal_library/simulated_manage_group.h"

#include <cctype>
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

constexpr const char* kPrefix = "POSLinkAdmin.Manage.";
const ComText kManageOk = u"000000";
// Shared by the token, file and image lookups; the message tells which of them found nothing.
const ComText kManageNotFoundCode = u"100001";
// A drawing in the terminal's signature text: points "x,y" joined by "^", a pen
// lift as "0,65535", the end as "~".
const ComText kSignature = u"10,20^30,40^0,65535^50,60~";

// Derives the response class from the member name by raising its first letter: "getSignature"
// becomes "POSLinkAdmin.Manage.GetSignatureResponse". A new member therefore needs a library class
// named to this pattern. The cast to unsigned char is there because toupper is undefined for
// negative values.
std::shared_ptr<SimulatedObject> manageAnswer(std::string_view member, const ComText& code, const ComText& message) {
  std::string name(member);
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  auto response = objectOf(kPrefix + name + "Response");
  response->set("responseCode", code);
  response->set("responseMessage", message);
  return response;
}

// Callers test the result, since a request may come without the nested object.
std::shared_ptr<SimulatedObject> nestedAt(const SimulatedObject& object, std::string_view field) {
  return object.object(field);
}

// A new object of `className` holding what `from` holds, property by property by name.
std::shared_ptr<SimulatedObject> copyAs(const SimulatedObject& from, const std::string& className) {
  // The target class decides which fields are copied, so the two classes may differ: a field that
  // only one of them has is left out.
  auto to = objectOf(className);
  const LibraryClass& c = to->libraryClass();
  for (std::size_t i = 0; i < c.count; ++i) {
    const char* field = c.properties[i].name;
    // Unused places have no name, and a field the source class lacks must not be asked for.
    if (field == nullptr || from.libraryClass().placeOf(field) == 0) continue;
    PropertyValue v = from.value(field);
    // An unset property stays unset in the copy instead of becoming an empty value.
    if (!std::holds_alternative<std::monostate>(v)) to->set(field, std::move(v));
  }
  return to;
}

// A checksum of a file's content, as eight hexadecimal digits (FNV-1a).
ComText checksumOf(const ComText& content) {
  // Each UTF-16 unit is mixed in whole, which for ASCII text equals the usual byte-by-byte result.
  // The multiplication wraps at 32 bits, as the algorithm requires, so the type must stay
  // unsigned. Empty content gives "811C9DC5".
  std::uint32_t h = 2166136261u;
  for (char16_t c : content) {
    h = (h ^ static_cast<std::uint32_t>(c)) * 16777619u;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  ComText out;
  // Takes four bits at a time from the top, so leading zeros are kept and the text is eight digits
  // long.
  for (int shift = 28; shift >= 0; shift -= 4) out.push_back(static_cast<char16_t>(kHex[(h >> shift) & 0xF]));
  return out;
}

// The name a resource file is kept under: the last segment of its location.
ComText fileNameOf(const ComText& location) {
  // Both kinds of slash end a segment: "files/logo.bmp" gives "logo.bmp". A location ending in a
  // slash gives an empty name, which updateResourceFile refuses.
  const auto slash = location.find_last_of(u"/\\");
  return slash == ComText::npos ? location : location.substr(slash + 1);
}

// The serial number comes from the caller; the rest describes one fixed terminal.
std::shared_ptr<SimulatedObject> init(const ComText& serialNumber) {
  auto response = manageAnswer("init", kManageOk, u"OK");
  response->set("sn", serialNumber);
  response->set("modelName", ComText(u"A920"));
  response->set("osVersion", ComText(u"PayDroid 7.1"));
  response->set("macAddress", ComText(u"00:1A:2B:3C:4D:5E"));
  response->set("linesPerScreen", ComText(u"16"));
  response->set("charsPerLine", ComText(u"32"));
  response->set("appName", ComText(u"BroadPOS"));
  response->set("appVersion", ComText(u"1.02.03"));
  response->set("wifiMac", ComText(u"00:1A:2B:3C:4D:5F"));
  response->set("touchscreen", std::int32_t{1});  // Use
  auto hardware = objectOf("POSLinkAdmin.Manage.HardwareConfigurationBitmap");
  for (const char* present : {"magstripe", "emvChip", "emvContactless", "cameraRear", "printer", "touchscreen"})
    hardware->set(present, std::int32_t{1});
  for (const char* absent : {"cameraFront", "laserScanner"}) hardware->set(absent, std::int32_t{0});
  response->set("hardwareConfigurationBitmap", std::shared_ptr<LibraryObject>(hardware));
  response->set("appActivated", std::int32_t{1});  // Activated
  response->set("licenseExpiry", ComText(u"20301231"));
  response->set("protocolFlag", std::int32_t{2});  // Json
  return response;
}

std::shared_ptr<SimulatedObject> setVariable(SimulatedManageStore& store, const SimulatedObject& request,
                                             bool carryOut) {
  // Variables are kept per EDC type and name, so the same name under two types is two variables.
  const std::int32_t edc = integerAt(request, "edcType");
  for (int i = 1; i <= 5; ++i) {
    const ComText name = textAt(request, "variableName" + std::to_string(i));
    // An empty name skips just its own slot, so a request may fill slots 1 and 3 only. If two
    // slots have the same name, the later value stays.
    if (name.empty() || !carryOut) continue;
    store.variables[{edc, name}] = textAt(request, "variableValue" + std::to_string(i));
  }
  auto response = manageAnswer("setVariable", kManageOk, u"OK");
  // The merchant block is answered as a copy of the same class, so the response does not share the
  // request's object.
  if (auto merchant = nestedAt(request, "multiMerchant"))
    response->set("multiMerchant", std::shared_ptr<LibraryObject>(copyAs(*merchant, merchant->libraryClass().name)));
  return response;
}

std::shared_ptr<SimulatedObject> getVariable(const SimulatedManageStore& store, const SimulatedObject& request) {
  const std::int32_t edc = integerAt(request, "edcType");
  auto response = manageAnswer("getVariable", kManageOk, u"OK");
  for (int i = 1; i <= 5; ++i) {
    const auto it = store.variables.find({edc, textAt(request, "variableName" + std::to_string(i))});
    // All five values are set, with empty text for a name that is unknown or was left empty. The
    // caller cannot tell an unknown variable from one stored with an empty value.
    response->set("variableValue" + std::to_string(i), it == store.variables.end() ? ComText() : it->second);
  }
  if (auto merchant = nestedAt(request, "multiMerchant"))
    response->set("multiMerchant", std::shared_ptr<LibraryObject>(copyAs(*merchant, merchant->libraryClass().name)));
  return response;
}

std::shared_ptr<SimulatedObject> getSafParameters(const SimulatedManageStore& store) {
  auto response = manageAnswer("getSafParameters", kManageOk, u"OK");
  // Until parameters have been set, the answer is just the OK code and message.
  if (!store.safParameters) return response;
  const SimulatedObject& saf = *store.safParameters;
  for (const char* field : {"safMode", "maxNumber", "totalCeilingAmount", "uploadMode", "autoUploadIntervalTime",
                            "deleteSafConfirmation", "safUploadIndicator"}) {
    // Fields the stored request left unset are left out here as well.
    PropertyValue v = saf.value(field);
    if (!std::holds_alternative<std::monostate>(v)) response->set(field, std::move(v));
  }
  // These nested blocks keep their own class and are copied, so a caller that changes the answer
  // does not change the stored parameters.
  for (const char* field : {"ceilingAmountPerCardType", "haloPerCardType"}) {
    if (auto amounts = nestedAt(saf, field))
      response->set(field, std::shared_ptr<LibraryObject>(copyAs(*amounts, amounts->libraryClass().name)));
  }
  // The terminal answers its offline window in its own response class.
  if (auto offline = nestedAt(saf, "offlineInformation"))
    response->set("offlineInformation",
                  std::shared_ptr<LibraryObject>(copyAs(*offline, "POSLinkAdmin.Util.OfflineInformationResponse")));
  return response;
}

std::shared_ptr<SimulatedObject> inputAccount() {
  // The test card, swiped.
  auto response = manageAnswer("inputAccount", kManageOk, u"OK");
  response->set("entryMode", std::int32_t{2});  // Swipe
  response->set("track1Data", ComText(u"B4111111111111111^TEST/CARD^28121010000000000000"));
  response->set("track2Data", ComText(u"4111111111111111=28121010000000000000"));
  response->set("track3Data", ComText());
  response->set("pan", ComText(u"4111111111111111"));
  // Month first here, while the two tracks above carry the same date year first, as 2812. Card
  // number, date and holder name appear in several fields and have to be changed together.
  response->set("expiryDate", ComText(u"1228"));
  response->set("qrCode", ComText());
  response->set("ksn", ComText(u"FFFF9876543210E00001"));
  response->set("cardHolder", ComText(u"TEST/CARD"));
  response->set("etb", ComText());
  return response;
}

// Looks the token up before it reads the command, so an unknown token answers "TOKEN NOT FOUND"
// even when the command is invalid too. The commands that succeed answer with the entry they found
// or made.
std::shared_ptr<SimulatedObject> tokenAdministrative(SimulatedManageStore& store, const SimulatedObject& request,
                                                     bool carryOut) {
  enum Command : std::int32_t { Lookup = 1, Delete = 2, Duplicate = 3, Update = 4 };
  const ComText token = textAt(request, "token");
  const auto it = store.tokens.find(token);
  if (it == store.tokens.end()) return manageAnswer("tokenAdministrative", kManageNotFoundCode, u"TOKEN NOT FOUND");
  const std::int32_t command = integerAt(request, "tokenCommand");
  auto response = manageAnswer("tokenAdministrative", kManageOk, u"OK");
  const auto fill = [&](const ComText& t, const SimulatedManageStore::Token& entry) {
    response->set("token", t);
    response->set("tokenSn", entry.tokenSn);
    response->set("maskedPan", entry.maskedPan);
    response->set("expiryDate", entry.expiryDate);
  };
  switch (command) {
    case Lookup:
      fill(token, it->second);
      break;
    case Delete:
      // Fills the answer first, because erasing invalidates the iterator it reads from.
      fill(token, it->second);
      if (carryOut) store.tokens.erase(it);
      break;
    case Duplicate: {
      // The copy gets the next serial number, which is also appended to its name: with the counter
      // at 2, "SIMTOKEN0001" is duplicated as "SIMTOKEN0001-2".
      SimulatedManageStore::Token copy = it->second;
      const std::string sn = std::to_string(store.nextTokenSn);
      copy.tokenSn = ComText(sn.begin(), sn.end());
      const ComText duplicate = token + u"-" + copy.tokenSn;
      // When the call is not carried out the counter stays too, so the next duplicate gets the
      // same number.
      if (carryOut) {
        ++store.nextTokenSn;
        store.tokens[duplicate] = copy;
      }
      fill(duplicate, copy);
      break;
    }
    case Update: {
      // Changes a copy, so the answer can show the new expiry date while the stored entry keeps
      // the old one if `carryOut` is false.
      SimulatedManageStore::Token updated = it->second;
      updated.expiryDate = textAt(request, "expiryDate");
      if (carryOut) it->second = updated;
      fill(token, updated);
      break;
    }
    default:
      // Replaces the OK answer begun above with a new failure, which has no token fields.
      return manageAnswer("tokenAdministrative", u"100002", u"INVALID COMMAND");
  }
  return response;
}

std::shared_ptr<SimulatedObject> checkFile(const SimulatedManageStore& store, const SimulatedObject& request) {
  const auto it = store.files.find(textAt(request, "fileName"));
  if (it == store.files.end()) return manageAnswer("checkFile", kManageNotFoundCode, u"FILE NOT FOUND");
  auto response = manageAnswer("checkFile", kManageOk, u"OK");
  // The checksum covers the stored content. For a file saved by updateResourceFile that is the
  // location text, so the same name from another location normally gives a different checksum.
  response->set("checkSum", checksumOf(it->second));
  return response;
}

std::shared_ptr<SimulatedObject> deleteImage(SimulatedManageStore& store, const SimulatedObject& request,
                                             bool carryOut) {
  // The lookup comes before the `carryOut` test, so a missing image is reported in both cases.
  // Images and files are kept apart: deleting "logo.bmp" here leaves the file of that name for
  // checkFile.
  const auto it = store.images.find(textAt(request, "imageName"));
  if (it == store.images.end()) return manageAnswer("deleteImage", kManageNotFoundCode, u"IMAGE NOT FOUND");
  if (carryOut) store.images.erase(it);
  return manageAnswer("deleteImage", kManageOk, u"OK");
}

// The file is kept under the last segment of its location, with the location as
// its content: the terminal here downloads nothing.
std::shared_ptr<SimulatedObject> updateResourceFile(SimulatedManageStore& store, const SimulatedObject& request,
                                                    bool carryOut) {
  const ComText location = textAt(request, "fileUrl");
  const ComText name = fileNameOf(location);
  if (name.empty()) return manageAnswer("updateResourceFile", u"100003", u"INVALID FILE");
  // A file already kept under the name is replaced, even if it came from another location.
  if (carryOut) store.files[name] = location;
  return manageAnswer("updateResourceFile", kManageOk, u"OK");
}

}  // namespace

// Gives a new store one token, two images and one file, so lookups and deletions have something to
// find before any other call has been made.
SimulatedManageStore::SimulatedManageStore() {
  tokens[u"SIMTOKEN0001"] = {u"1", u"411111******1111", u"1228"};
  images = {u"logo.bmp", u"banner.png"};
  files[u"logo.bmp"] = u"simulated logo";
}

std::shared_ptr<SimulatedObject> simulateManage(std::string_view member, SimulatedManageStore& store,
                                                const SimulatedObject* request, bool carryOut,
                                                const ComText& serialNumber) {
  // Called only in the branches that read the request, so members that take none may be given a
  // null pointer.
  const auto needs = [&]() -> const SimulatedObject& {
    if (request == nullptr)
      throw std::invalid_argument("the Manage member " + std::string(member) + " needs a request");
    return *request;
  };
  if (member == "init") return init(serialNumber);
  if (member == "setVariable") return setVariable(store, needs(), carryOut);
  if (member == "getVariable") return getVariable(store, needs());
  if (member == "setSafParameters") {
    // Keeps its own copy of the whole request in place of the earlier one. Nothing is merged: a
    // field missing from the new request is gone from later answers.
    if (carryOut) store.safParameters = std::make_shared<const SimulatedObject>(needs());
    return manageAnswer(member, kManageOk, u"OK");
  }
  if (member == "getSafParameters") return getSafParameters(store);
  if (member == "doSignature") {
    if (carryOut) store.signatureTaken = true;
    return manageAnswer(member, kManageOk, u"OK");
  }
  if (member == "getSignature") {
    auto response = manageAnswer(member, kManageOk, u"OK");
    // Before a signature has been taken the data is empty, with an OK code all the same. Reading
    // does not clear the flag, so the drawing can be fetched again.
    response->set("signatureData", store.signatureTaken ? kSignature : ComText());
    return response;
  }
  if (member == "inputAccount") return inputAccount();
  if (member == "tokenAdministrative") return tokenAdministrative(store, needs(), carryOut);
  if (member == "checkFile") return checkFile(store, needs());
  if (member == "deleteImage") return deleteImage(store, needs(), carryOut);
  if (member == "updateResourceFile") return updateResourceFile(store, needs(), carryOut);
  if (member == "configurePin") {
    auto response = manageAnswer(member, kManageOk, u"OK");
    // The host's answer has fields of its own beside the terminal's: "00" here is the host's code,
    // while the response code stays "000000".
    response->set("hostResponseCode", ComText(u"00"));
    response->set("hostResponseMessage", ComText(u"APPROVED"));
    response->set("hostDetailedMessage", ComText());
    return response;
  }
  // printBatchReport, reprint, reboot, resetScreen, clearCardBuffer,
  // updatePaymentParameters, uploadLogs and the wallet settings: the call is in
  // the terminal's record of calls, and nothing else changes.
  static constexpr std::string_view kPlain[] = {
      "printBatchReport", "reprint", "reboot", "resetScreen", "clearCardBuffer", "updatePaymentParameters",
      "uploadLogs", "setApplePayVasParameters", "setGoogleSmartTapParameters", "vasPushData"};
  for (std::string_view plain : kPlain) {
    if (member == plain) return manageAnswer(member, kManageOk, u"OK");
  }
  // Reached only when no branch and no name in the list above matched. A new member has to be
  // added to one of them, or its calls end here.
  throw std::invalid_argument("the simulated Manage group has no member " + std::string(member));
}

}  // namespace kestrio::terminal
