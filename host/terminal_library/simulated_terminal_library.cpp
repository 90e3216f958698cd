#include "host/terminal_library/simulated_terminal_library.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace kestrio::terminal {

struct SimulatedTerminalLibrary::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool registered = true;
  std::set<std::string, std::less<>> notCreatable;
  bool reachesTerminal = true;
  std::int32_t reportedStatus = 0;
  std::optional<UploadScript> upload = UploadScript{};
  bool held = false;
  int heldCalls = 0;
  std::set<int> cancelledTerminals;  // released from a hold by cancel
  int nextTerminal = 1;
  int liveTerminals = 0;
  std::vector<std::string> events;
  std::vector<CommSettingSeen> settingsSeen;
  std::vector<LogSettingSeen> logSettings;

  void record(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  // Blocks while answers are held, unless the terminal was cancelled.
  void waitIfHeld(int terminal) {
    std::unique_lock lock(mutex);
    if (!held) return;
    ++heldCalls;
    changed.notify_all();
    changed.wait(lock, [&] { return !held || cancelledTerminals.count(terminal) > 0; });
    cancelledTerminals.erase(terminal);
    --heldCalls;
  }
};

namespace {

using State = SimulatedTerminalLibrary::State;

template <typename Interface>
class SimIpSetting final : public Interface {
 public:
  explicit SimIpSetting(std::string progId) { seen_.progId = std::move(progId); }
  void setIp(const ComText& ip) override { seen_.address = ip; }
  void setPort(std::int32_t port) override { seen_.port = port; }
  void setTimeout(std::int32_t timeoutMs) override { seen_.timeout = timeoutMs; }
  SimulatedTerminalLibrary::CommSettingSeen seen_;
};

class SimUartSetting final : public UartSetting {
 public:
  SimUartSetting() { seen_.progId = std::string(progid::kUartSetting); }
  void setTimeout(std::int32_t timeoutMs) override { seen_.timeout = timeoutMs; }
  void setSerialPort(const ComText& port) override { seen_.address = port; }
  void setBaudRate(std::int32_t baudRate) override { seen_.port = baudRate; }
  SimulatedTerminalLibrary::CommSettingSeen seen_;
};

SimulatedTerminalLibrary::CommSettingSeen seenOf(const CommunicationSetting& setting) {
  if (auto* s = dynamic_cast<const SimIpSetting<TcpSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<HttpSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<HttpsSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<SslSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimUartSetting*>(&setting)) return s->seen_;
  return {};
}

class SimLogSetting final : public LogSetting {
 public:
  void setFileName(const ComText& name) override { set("fileName", seen_.fileName, name); }
  void setFilePath(const ComText& path) override { set("filePath", seen_.filePath, path); }
  void setDays(std::int32_t days) override { set("days", seen_.days, days); }
  void setEnable(bool enable) override { set("enable", seen_.enable, enable); }
  void setLevel(std::int32_t level) override { set("level", seen_.level, level); }
  SimulatedTerminalLibrary::LogSettingSeen seen_;

 private:
  template <typename T>
  void set(const char* name, std::optional<T>& field, T value) {
    field = std::move(value);
    seen_.setOrder.emplace_back(name);
  }
};

class SimUploadResult final : public LogUploadResult {
 public:
  explicit SimUploadResult(SimulatedTerminalLibrary::UploadScript script) : script_(std::move(script)) {}
  std::int16_t successFlag() const override { return script_.successFlag; }
  std::int32_t uploadCode() const override { return script_.uploadCode; }
  std::int32_t communicationCode() const override { return script_.communicationCode; }
  std::optional<ComText> serialNumber() const override { return script_.serialNumber; }

 private:
  SimulatedTerminalLibrary::UploadScript script_;
};

class SimTerminal final : public Terminal {
 public:
  SimTerminal(std::shared_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
  ~SimTerminal() override {
    std::lock_guard lock(state_->mutex);
    --state_->liveTerminals;
    state_->events.push_back("release terminal #" + std::to_string(id_));
  }
  void cancel() override {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("cancel #" + std::to_string(id_));
    if (state_->held) state_->cancelledTerminals.insert(id_);
    state_->changed.notify_all();
  }
  std::shared_ptr<LogUploadResult> logUpload(const std::shared_ptr<LibraryObject>&) override {
    state_->waitIfHeld(id_);
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("logUpload #" + std::to_string(id_));
    if (!state_->upload) return nullptr;
    return std::make_shared<SimUploadResult>(*state_->upload);
  }
  std::int32_t reportedStatus() override {
    state_->waitIfHeld(id_);
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("reportedStatus #" + std::to_string(id_));
    return state_->reportedStatus;
  }
  int id() const { return id_; }

 private:
  std::shared_ptr<State> state_;
  int id_;
};

class SimPOSLinkSemi final : public POSLinkSemi {
 public:
  explicit SimPOSLinkSemi(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<Terminal> getTerminal(const std::shared_ptr<CommunicationSetting>& setting) override {
    state_->waitIfHeld(0);
    std::lock_guard lock(state_->mutex);
    state_->settingsSeen.push_back(setting ? seenOf(*setting) : SimulatedTerminalLibrary::CommSettingSeen{});
    const int id = state_->nextTerminal++;
    state_->events.push_back("getTerminal #" + std::to_string(id));
    if (!state_->reachesTerminal || !setting) return nullptr;
    ++state_->liveTerminals;
    return std::make_shared<SimTerminal>(state_, id);
  }
  void removeTerminal(const std::shared_ptr<Terminal>& terminal) override {
    const auto* sim = dynamic_cast<const SimTerminal*>(terminal.get());
    state_->record("remove #" + std::to_string(sim ? sim->id() : 0));
  }
  void setLogSetting(const std::shared_ptr<LogSetting>& setting) override {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("setLogSetting");
    if (const auto* sim = dynamic_cast<const SimLogSetting*>(setting.get())) state_->logSettings.push_back(sim->seen_);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

SimulatedTerminalLibrary::SimulatedTerminalLibrary() : state_(std::make_shared<State>()) {}

SimulatedTerminalLibrary::~SimulatedTerminalLibrary() { releaseAnswers(); }

std::shared_ptr<LibraryObject> SimulatedTerminalLibrary::createObject(std::string_view progId) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->registered || state_->notCreatable.count(progId) > 0) return nullptr;
  }
  if (progId == progid::kPOSLinkSemi) return std::make_shared<SimPOSLinkSemi>(state_);
  if (progId == progid::kTcpSetting) return std::make_shared<SimIpSetting<TcpSetting>>(std::string(progId));
  if (progId == progid::kHttpSetting) return std::make_shared<SimIpSetting<HttpSetting>>(std::string(progId));
  if (progId == progid::kHttpsSetting) return std::make_shared<SimIpSetting<HttpsSetting>>(std::string(progId));
  if (progId == progid::kSslSetting) return std::make_shared<SimIpSetting<SslSetting>>(std::string(progId));
  if (progId == progid::kUartSetting) return std::make_shared<SimUartSetting>();
  if (progId == progid::kLogSetting) return std::make_shared<SimLogSetting>();
  return nullptr;
}

void SimulatedTerminalLibrary::setRegistered(bool registered) {
  std::lock_guard lock(state_->mutex);
  state_->registered = registered;
}

void SimulatedTerminalLibrary::setCreatable(std::string_view progId, bool creatable) {
  std::lock_guard lock(state_->mutex);
  if (creatable) {
    state_->notCreatable.erase(std::string(progId));
  } else {
    state_->notCreatable.insert(std::string(progId));
  }
}

void SimulatedTerminalLibrary::setReachesTerminal(bool reaches) {
  std::lock_guard lock(state_->mutex);
  state_->reachesTerminal = reaches;
}

void SimulatedTerminalLibrary::setReportedStatus(std::int32_t status) {
  std::lock_guard lock(state_->mutex);
  state_->reportedStatus = status;
}

void SimulatedTerminalLibrary::setUploadResult(std::optional<UploadScript> result) {
  std::lock_guard lock(state_->mutex);
  state_->upload = std::move(result);
}

void SimulatedTerminalLibrary::holdAnswers() {
  std::lock_guard lock(state_->mutex);
  state_->held = true;
}

void SimulatedTerminalLibrary::releaseAnswers() {
  std::lock_guard lock(state_->mutex);
  state_->held = false;
  state_->changed.notify_all();
}

bool SimulatedTerminalLibrary::waitForHeldCalls(int count) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->heldCalls >= count; });
}

std::vector<std::string> SimulatedTerminalLibrary::events() const {
  std::lock_guard lock(state_->mutex);
  return state_->events;
}

std::vector<SimulatedTerminalLibrary::CommSettingSeen> SimulatedTerminalLibrary::settingsSeen() const {
  std::lock_guard lock(state_->mutex);
  return state_->settingsSeen;
}

std::vector<SimulatedTerminalLibrary::LogSettingSeen> SimulatedTerminalLibrary::logSettingsApplied() const {
  std::lock_guard lock(state_->mutex);
  return state_->logSettings;
}

int SimulatedTerminalLibrary::liveTerminals() const {
  std::lock_guard lock(state_->mutex);
  return state_->liveTerminals;
}

}  // namespace kestrio::terminal
