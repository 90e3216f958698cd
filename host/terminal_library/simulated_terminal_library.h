#pragma once
// A payment terminal and its library in one, for a machine without the vendor's
// library. A test scripts what it answers (whether objects can be made, whether a
// terminal is reached, its status and upload result, answers held back) and reads
// what the bridge handed it. Thread-safe: workers call it from their own threads.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal_library/simulated_device_group.h"
#include "host/terminal_library/terminal_library.h"

namespace kestrio::terminal {

struct LibraryClass;

// An object of one of the generated library classes. It checks every put against
// its property list (an unused place, or a value of another kind, throws
// std::invalid_argument, as a library that type-checks would fail the call) and
// records each put and each get in order. Used by one call's thread at a time.
class SimulatedObject final : public LibraryRecord {
 public:
  struct Put {
    int place;
    PropertyValue value;
  };
  explicit SimulatedObject(const LibraryClass& libraryClass);

  void put(int place, PropertyValue value) override;
  PropertyValue get(int place) const override;

  const LibraryClass& libraryClass() const { return class_; }
  const std::vector<Put>& puts() const { return puts_; }
  // The places read through get(), in order.
  const std::vector<int>& gets() const { return gets_; }
  // By the message field a property carries; an unknown field throws std::invalid_argument.
  void set(std::string_view field, PropertyValue value);
  PropertyValue value(std::string_view field) const;
  std::shared_ptr<SimulatedObject> object(std::string_view field) const;

 private:
  int placeOf(std::string_view field) const;
  const LibraryClass& class_;
  std::vector<PropertyValue> values_;
  std::vector<Put> puts_;
  mutable std::vector<int> gets_;
};

class SimulatedTerminalLibrary final : public TerminalLibrary {
 public:
  // A communication setting as the library received it.
  struct CommSettingSeen {
    std::string progId;
    ComText address;        // IP address or serial port
    std::int32_t port = 0;  // port or baud rate
    std::int32_t timeout = 0;
    bool operator==(const CommSettingSeen&) const = default;
  };
  // A log setting as applied, with only the properties that were set.
  struct LogSettingSeen {
    std::optional<ComText> fileName;
    std::optional<ComText> filePath;
    std::optional<std::int32_t> days;
    std::optional<bool> enable;
    std::optional<std::int32_t> level;
    std::vector<std::string> setOrder;  // property names in the order they were set
  };
  // The upload result object the terminal gives.
  struct UploadScript {
    std::int16_t successFlag = 1;
    std::int32_t uploadCode = 0;
    std::int32_t communicationCode = 0;
    std::optional<ComText> serialNumber = u"SIM0001";
  };

  // How the terminal answers the Transaction members.
  struct TransactionScript {
    enum class Outcome { Approve, Partial, Decline };
    enum class TaxDetails { NullArray, Empty, FirstAndThirdWithNullBetween };
    Outcome outcome = Outcome::Approve;
    std::int32_t resultCode = 0;  // the execution result's code
    bool noResponse = false;      // the member hands back no response object
    bool noResult = false;        // nor an execution result
    bool nullGetters = false;     // a response object whose every getter gives null
    TaxDetails taxDetails = TaxDetails::NullArray;
    // An EBT reply's EWIC record: this many balances, one detail per item the
    // request sent; none leaves the record absent.
    std::optional<int> ewicBalances = 1;
    std::chrono::milliseconds latency{0};
    // The terminal carries the transaction out and its answer is lost on the way back:
    // the member hands back no response object and a receive timeout.
    bool answerLost = false;
    // When set, builds the response object in place of the outcome above.
    std::function<std::shared_ptr<LibraryRecord>(SimulatedTerminalLibrary& library, const SimulatedObject& request)>
        respond;
  };
  // One call of a Transaction member, with the request object it was given.
  struct TransactionCallSeen {
    std::string member;
    int terminal;
    std::shared_ptr<const SimulatedObject> request;
  };
  // How the terminal answers the Batch group's members; a failing one leaves the
  // batch and the stored offline records as they were.
  struct BatchScript {
    std::int32_t resultCode = 0;  // the execution result's code
    bool noResponse = false;      // no response object
    // The reply's response code; none leaves the property unset.
    std::optional<ComText> responseCode = u"000000";
  };
  // An approved transaction kept for the next batch.
  struct BatchEntry {
    std::int32_t transactionType;
    ComText amount;
    ComText tip;
    ComText referenceNumber;
    ComText ecrReference;
    int recordNumber = 0;  // from 1 in each batch
  };
  // A transaction the terminal stored while offline, waiting for its upload.
  struct SafRecord {
    ComText amount;
    bool failed = false;        // an upload of it failed before
    std::int32_t cardType = 1;  // Visa
  };
  // How one member of a group object answers, over what the group's simulation does.
  struct MemberScript {
    std::optional<std::int32_t> resultCode;  // in place of the simulation's code
    bool noResponse = false;                 // no response object
    bool noResult = false;                   // no execution result
    bool hold = false;                       // the call waits until cancel on its terminal
    // Set on the response object, by field, after the simulation filled it.
    std::vector<std::pair<std::string, PropertyValue>> properties;
  };
  // One call of a group object's member, with what the bridge handed it and got.
  struct GroupCallSeen {
    std::string accessor;
    std::string member;
    int terminal;
    std::shared_ptr<const SimulatedObject> request;
    std::shared_ptr<const SimulatedObject> response;
  };

  SimulatedTerminalLibrary();
  ~SimulatedTerminalLibrary() override;

  std::shared_ptr<LibraryObject> createObject(std::string_view progId) override;

  // Script. Defaults: registered, every class creatable, a terminal is reached,
  // status 0, an upload that succeeds, answers not held.
  void setRegistered(bool registered);
  void setCreatable(std::string_view progId, bool creatable);
  void setReachesTerminal(bool reaches);
  void setReportedStatus(std::int32_t status);
  void setUploadResult(std::optional<UploadScript> result);
  void setTransactionScript(TransactionScript script);
  void setBatchScript(BatchScript script);
  // Terminals of this library give no Transaction group while this is false.
  void setHasTransactionGroup(bool has);
  // Nor the group object behind `accessor` ("batch", ...).
  void setHasGroup(std::string_view accessor, bool has);
  // Scripts one member of a group object; none goes back to the simulation alone.
  void setMemberScript(std::string_view accessor, std::string_view member, std::optional<MemberScript> script);
  // The terminal's stored offline transactions, in place of any before.
  void seedSaf(std::vector<SafRecord> records);
  // A new object of a generated library class (any, creatable or not), for scripts.
  std::shared_ptr<SimulatedObject> makeObject(std::string_view className);
  // While held, getTerminal and every terminal call wait (a slow terminal);
  // cancel on a terminal lets that terminal's waiting calls go on.
  void holdAnswers();
  void releaseAnswers();
  // Waits until `count` calls are held; false if that has not happened in 10 s.
  bool waitForHeldCalls(int count) const;

  // What happened, in order: "getTerminal #1", "release terminal #1",
  // "cancel #1", "remove #1", "setLogSetting", "logUpload #1", "reportedStatus #1",
  // "doCredit #1" and the other Transaction members, "batchClose #1" and the other
  // group objects' members.
  std::vector<std::string> events() const;
  std::vector<CommSettingSeen> settingsSeen() const;  // one per getTerminal
  std::vector<LogSettingSeen> logSettingsApplied() const;
  int liveTerminals() const;  // terminals made and not yet released
  // A worker that has answered may still hold the terminal it used for a moment.
  bool waitForLiveTerminalsAtMost(int count) const;
  std::vector<TransactionCallSeen> transactionCalls() const;
  std::vector<GroupCallSeen> groupCalls() const;
  std::vector<BatchEntry> batch() const;
  std::vector<SafRecord> saf() const;
  // The number of the open batch: 1 at first, one more after each close.
  int batchNumber() const;
  // The Form group's screen: the last request a Form member showed, its
  // properties as put; none at first and after clearMessage.
  std::shared_ptr<const SimulatedObject> formScreen() const;

  // The Device, Payload and PED group objects: how they answer, what the printer
  // printed and the MIFARE card's written blocks.
  void setDeviceScript(SimulatedDeviceScript script);
  std::vector<SimulatedPrintout> printed() const;
  std::map<int, ComText> cardBlocks() const;

  // Shared with every object the library made, so they outlive it safely.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrio::terminal
