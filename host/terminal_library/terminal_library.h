#pragma once
// The payment-terminal library as the bridge sees it: the classes it creates by
// ProgID and the members it calls. On Windows these are the vendor's COM objects;
// here each interface is an abstract class, shared ownership stands for the COM
// reference count and a cast stands for asking an object for another interface.
// The bridge depends only on this header; which library serves it is chosen in
// platformTerminalLibrary().
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrio::terminal {

// A COM text: UTF-16. An absent text (a null BSTR) is std::nullopt where the
// library may give none.
using ComText = std::u16string;

// The ProgIDs the bridge creates objects by.
namespace progid {
inline constexpr std::string_view kPOSLinkSemi = "POSLinkSemiIntegration.POSLinkSemi";
inline constexpr std::string_view kTcpSetting = "POSLinkCore.CommunicationSetting.TcpSetting";
inline constexpr std::string_view kHttpSetting = "POSLinkCore.CommunicationSetting.HttpSetting";
inline constexpr std::string_view kHttpsSetting = "POSLinkCore.CommunicationSetting.HttpsSetting";
inline constexpr std::string_view kSslSetting = "POSLinkCore.CommunicationSetting.SslSetting";
inline constexpr std::string_view kUartSetting = "POSLinkUart.UartSetting";
inline constexpr std::string_view kLogSetting = "POSLinkCore.LogSetting";
}  // namespace progid

// The result code of a library command.
enum class ExecutionResultCode : std::int32_t {
  UnknownError = -1,
  OK = 0,
  RecvAckTimeout = 1,
  RecvDataTimeout = 2,
  ConnectError = 3,
  SendDataError = 4,
  RecvAckError = 5,
  RecvDataError = 6,
  ExceptionalHttpStatusCode = 7,
  LrcError = 8,
  PackRequestError = 9,
};

// Every library object (IUnknown).
class LibraryObject {
 public:
  virtual ~LibraryObject() = default;
};

// The library's common communication-setting interface.
class CommunicationSetting : public virtual LibraryObject {};

// TCP, HTTP, HTTPS and SSL settings share one property layout.
class IpCommunicationSetting : public CommunicationSetting {
 public:
  virtual void setIp(const ComText& ip) = 0;
  virtual void setPort(std::int32_t port) = 0;
  virtual void setTimeout(std::int32_t timeoutMs) = 0;
};
class TcpSetting : public IpCommunicationSetting {};
class HttpSetting : public IpCommunicationSetting {};
class HttpsSetting : public IpCommunicationSetting {};
class SslSetting : public IpCommunicationSetting {};

class UartSetting : public CommunicationSetting {
 public:
  virtual void setTimeout(std::int32_t timeoutMs) = 0;
  virtual void setSerialPort(const ComText& port) = 0;
  virtual void setBaudRate(std::int32_t baudRate) = 0;
};

class LogSetting : public virtual LibraryObject {
 public:
  virtual void setFileName(const ComText& name) = 0;
  virtual void setFilePath(const ComText& path) = 0;
  virtual void setDays(std::int32_t days) = 0;
  virtual void setEnable(bool enable) = 0;
  virtual void setLevel(std::int32_t level) = 0;
};

class LogUploadResult : public virtual LibraryObject {
 public:
  virtual std::int16_t successFlag() const = 0;
  virtual std::int32_t uploadCode() const = 0;
  virtual std::int32_t communicationCode() const = 0;
  virtual std::optional<ComText> serialNumber() const = 0;
};

// A one-dimensional SAFEARRAY, lower bound 0: of objects (VT_UNKNOWN; an element
// may be null), of texts (VT_BSTR; an element may be a null BSTR) or of 32-bit
// integers (VT_INT).
using ObjectArray = std::vector<std::shared_ptr<LibraryObject>>;
using TextArray = std::vector<std::optional<ComText>>;
using IntegerArray = std::vector<std::int32_t>;
// What one property getter hands back or one setter takes. Null (monostate) is a
// null BSTR, a null object or a null array; an enumeration or flag is an integer.
using PropertyValue =
    std::variant<std::monostate, ComText, std::int32_t, std::shared_ptr<LibraryObject>, ObjectArray, TextArray,
                 IntegerArray>;

// A request, response or block object of the library: properties addressed by
// their place in the interface (1 is the first), each with a getter and a setter.
class LibraryRecord : public virtual LibraryObject {
 public:
  virtual void put(int place, PropertyValue value) = 0;
  virtual PropertyValue get(int place) const = 0;
};

// The outcome of a library command; 0 is success.
class ExecutionResult : public virtual LibraryObject {
 public:
  virtual std::int32_t code() const = 0;
};

// What a group member hands back: the response object (or none) and the
// execution result (or none).
struct TransactionAnswer {
  std::shared_ptr<LibraryRecord> response;
  std::shared_ptr<ExecutionResult> result;
};

// The terminal's Transaction group; the members in interface order.
class TransactionGroup : public virtual LibraryObject {
 public:
  virtual TransactionAnswer doCredit(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doDebit(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doEbt(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doGift(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doLoyalty(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doCash(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer doQrPayment(const std::shared_ptr<LibraryRecord>& request) = 0;
  virtual TransactionAnswer getCardInformation(const std::shared_ptr<LibraryRecord>& request) = 0;
};

// One command group object of the terminal (Batch, Report, Manage, Form, ...).
// Its members are addressed by their place in the library's interface (0 is the
// first), as the group's table lists them; a member takes the request object, or
// none for a member without a request.
class GroupObject : public virtual LibraryObject {
 public:
  virtual TransactionAnswer call(int member, const std::shared_ptr<LibraryRecord>& request) = 0;
};

// A command object: what a member of a group object with a command layer (the
// Device group) gives; its one member runs the command, with the request object
// or none.
class CommandObject : public virtual LibraryObject {
 public:
  virtual TransactionAnswer run(const std::shared_ptr<LibraryRecord>& request) = 0;
};

// A group object whose members each give a command object rather than run the
// command themselves; asked for through queryInterface on the group object.
class CommandGroupObject : public virtual LibraryObject {
 public:
  // The command object of member `member` (from 0, in the library's order), or none.
  virtual std::shared_ptr<CommandObject> command(int member) = 0;
};

class Terminal : public virtual LibraryObject {
 public:
  // Interrupts the command the terminal is waiting in.
  virtual void cancel() = 0;
  // The library takes an upload argument the bridge always leaves null.
  virtual std::shared_ptr<LogUploadResult> logUpload(const std::shared_ptr<LibraryObject>& argument) = 0;
  // What the terminal is waiting for while a command runs.
  virtual std::int32_t reportedStatus() = 0;
  // The Transaction group object, or none.
  virtual std::shared_ptr<TransactionGroup> transaction() = 0;
  // The group object behind the terminal's accessor of that name ("batch",
  // "report", ...), or none.
  virtual std::shared_ptr<GroupObject> group(std::string_view accessor) = 0;
};

// The library's entry object.
class POSLinkSemi : public virtual LibraryObject {
 public:
  // A terminal for the setting, or none when it cannot be reached.
  virtual std::shared_ptr<Terminal> getTerminal(const std::shared_ptr<CommunicationSetting>& setting) = 0;
  virtual void removeTerminal(const std::shared_ptr<Terminal>& terminal) = 0;
  virtual void setLogSetting(const std::shared_ptr<LogSetting>& setting) = 0;
};

// Creates library objects by ProgID (CoCreateInstance); none when the class is
// not registered or cannot be made. Safe to call from any thread.
class TerminalLibrary {
 public:
  virtual ~TerminalLibrary() = default;
  virtual std::shared_ptr<LibraryObject> createObject(std::string_view progId) = 0;
};

// The object behind `object` with interface I, or none (QueryInterface).
template <typename I>
std::shared_ptr<I> queryInterface(const std::shared_ptr<LibraryObject>& object) {
  return std::dynamic_pointer_cast<I>(object);
}

// The library of this platform, for the life of the process. Linux has no vendor
// library, so this is the simulated terminal; a Windows build returns the COM one.
TerminalLibrary& platformTerminalLibrary();

}  // namespace kestrio::terminal
