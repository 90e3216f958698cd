#pragma once
// A payment terminal and its library in one, for a machine without the vendor's
// library. A test scripts what it answers (whether objects can be made, whether a
// terminal is reached, its status and upload result, answers held back) and reads
// what the bridge handed it. Thread-safe: workers call it from their own threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::terminal {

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
  // While held, getTerminal and every terminal call wait (a slow terminal);
  // cancel on a terminal lets that terminal's waiting calls go on.
  void holdAnswers();
  void releaseAnswers();
  // Waits until `count` calls are held; false if that has not happened in 10 s.
  bool waitForHeldCalls(int count) const;

  // What happened, in order: "getTerminal #1", "release terminal #1",
  // "cancel #1", "remove #1", "setLogSetting", "logUpload #1", "reportedStatus #1".
  std::vector<std::string> events() const;
  std::vector<CommSettingSeen> settingsSeen() const;  // one per getTerminal
  std::vector<LogSettingSeen> logSettingsApplied() const;
  int liveTerminals() const;  // terminals made and not yet released

  // Shared with every object the library made, so they outlive it safely.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrio::terminal
