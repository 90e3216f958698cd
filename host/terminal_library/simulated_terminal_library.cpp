#include "host/terminal_library/simulated_terminal_library.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

#include "host/terminal_library/library_classes.h"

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
  TransactionScript transactionScript;
  bool hasTransactionGroup = true;
  std::vector<TransactionCallSeen> transactionCalls;
  std::vector<BatchEntry> batch;
  BatchScript batchScript;
  int batchNumber = 1;
  int nextReference = 1;
  SimulatedTerminalLibrary* owner = nullptr;  // for scripts; cleared when the library goes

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
using TransactionScript = SimulatedTerminalLibrary::TransactionScript;
using BatchEntry = SimulatedTerminalLibrary::BatchEntry;
using BatchScript = SimulatedTerminalLibrary::BatchScript;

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
  std::shared_ptr<TransactionGroup> transaction() override;
  std::shared_ptr<BatchGroup> batch() override;
  int id() const { return id_; }

 private:
  std::shared_ptr<State> state_;
  int id_;
};

std::optional<ComText> textOf(const PropertyValue& v) {
  if (const auto* t = std::get_if<ComText>(&v)) return *t;
  return std::nullopt;
}

std::int32_t integerOf(const PropertyValue& v) {
  if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
  return 0;
}

class SimExecutionResult final : public ExecutionResult {
 public:
  explicit SimExecutionResult(std::int32_t code) : code_(code) {}
  std::int32_t code() const override { return code_; }

 private:
  std::int32_t code_;
};

// Transaction types the simulated host treats specially.
constexpr std::int32_t kSale = 2;
constexpr std::int32_t kReturn = 3;
constexpr std::int32_t kAuthorization = 4;
constexpr std::int32_t kAdjust = 7;
constexpr std::int32_t kVoid = 17;
constexpr std::int32_t kChip = 5;
constexpr std::int32_t kVisa = 1;

std::shared_ptr<SimulatedObject> makeOf(const char* className) {
  const LibraryClass* c = findLibraryClass(className);
  if (c == nullptr) throw std::invalid_argument(std::string("no library class ") + className);
  return std::make_shared<SimulatedObject>(*c);
}

// Sets `field` when the response class has it: the commands' responses share names.
void setIfAny(SimulatedObject& object, std::string_view field, PropertyValue value) {
  if (object.libraryClass().placeOf(field) != 0) object.set(field, std::move(value));
}

// "...DoCreditRequest" answers with "...DoCreditResponse".
std::string responseClassOf(const SimulatedObject& request) {
  std::string name = request.libraryClass().name;
  const std::string suffix = "Request";
  if (name.size() > suffix.size()) name.replace(name.size() - suffix.size(), suffix.size(), "Response");
  return name;
}

ComText digits(int n, std::size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return ComText(s.begin(), s.end());
}

std::int64_t centsOf(const ComText& amount) {
  std::int64_t cents = 0;
  for (char16_t c : amount) {
    if (c < u'0' || c > u'9') return 0;
    cents = cents * 10 + (c - u'0');
  }
  return cents;
}

ComText textOfNumber(std::int64_t n) {
  const std::string s = std::to_string(n);
  return ComText(s.begin(), s.end());
}

constexpr std::int32_t kUpcData = 1;

// The EWIC benefits left: `balances` product balances and each item of the
// request's EWIC data back as an accepted detail.
std::shared_ptr<SimulatedObject> ewicOf(const SimulatedObject& request, int balances) {
  auto ewic = makeOf("POSLinkSemiIntegration.Util.EwicInformationResponse");
  ObjectArray balanceList;
  for (int i = 0; i < balances; ++i) {
    auto balance = makeOf("POSLinkSemiIntegration.Util.EwicBalance");
    balance->set("productCode", digits(i + 1, 2));
    balance->set("subCode", ComText(u"000"));
    balance->set("balance", textOfNumber(1000 * (i + 1)));
    balanceList.push_back(balance);
  }
  ewic->set("ewicBalance", balanceList);
  ObjectArray details;
  const auto asked = request.libraryClass().placeOf("ewicInformation") ? request.object("ewicInformation") : nullptr;
  if (asked) {
    const PropertyValue sent = asked->value("ewicData");
    if (const auto* items = std::get_if<ObjectArray>(&sent)) {
      for (const auto& item : *items) {
        const auto data = std::dynamic_pointer_cast<const SimulatedObject>(item);
        if (!data) continue;
        auto detail = makeOf("POSLinkSemiIntegration.Util.EwicDetail");
        detail->set("upcPluInd", kUpcData);
        for (const char* field : {"upcPluData", "upcPrice", "upcQty"}) {
          if (auto text = textOf(data->value(field))) detail->set(field, *text);
        }
        detail->set("actionCode", ComText(u"00"));
        details.push_back(detail);
      }
    }
  }
  ewic->set("ewicDetail", details);
  ewic->set("earliestBenefitExpiryDate", ComText(u"20271231"));
  return ewic;
}

class SimTransactionGroup final : public TransactionGroup {
 public:
  SimTransactionGroup(std::shared_ptr<State> state, int terminal) : state_(std::move(state)), terminal_(terminal) {}
  TransactionAnswer doCredit(const std::shared_ptr<LibraryRecord>& r) override { return call("doCredit", r); }
  TransactionAnswer doDebit(const std::shared_ptr<LibraryRecord>& r) override { return call("doDebit", r); }
  TransactionAnswer doEbt(const std::shared_ptr<LibraryRecord>& r) override { return call("doEbt", r); }
  TransactionAnswer doGift(const std::shared_ptr<LibraryRecord>& r) override { return call("doGift", r); }
  TransactionAnswer doLoyalty(const std::shared_ptr<LibraryRecord>& r) override { return call("doLoyalty", r); }
  TransactionAnswer doCash(const std::shared_ptr<LibraryRecord>& r) override { return call("doCash", r); }
  TransactionAnswer doQrPayment(const std::shared_ptr<LibraryRecord>& r) override { return call("doQrPayment", r); }
  TransactionAnswer getCardInformation(const std::shared_ptr<LibraryRecord>& r) override {
    return call("getCardInformation", r);
  }

 private:
  TransactionAnswer call(const char* member, const std::shared_ptr<LibraryRecord>& request);
  std::shared_ptr<SimulatedObject> answer(const SimulatedObject& request, const TransactionScript& script);

  std::shared_ptr<State> state_;
  int terminal_;
};

std::shared_ptr<TransactionGroup> SimTerminal::transaction() {
  std::lock_guard lock(state_->mutex);
  if (!state_->hasTransactionGroup) return nullptr;
  return std::make_shared<SimTransactionGroup>(state_, id_);
}

TransactionAnswer SimTransactionGroup::call(const char* member, const std::shared_ptr<LibraryRecord>& request) {
  state_->waitIfHeld(terminal_);
  TransactionScript script;
  {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back(std::string(member) + " #" + std::to_string(terminal_));
    script = state_->transactionScript;
  }
  const auto sim = std::dynamic_pointer_cast<const SimulatedObject>(request);
  {
    std::lock_guard lock(state_->mutex);
    state_->transactionCalls.push_back({member, terminal_, sim});
  }
  if (script.latency.count() > 0) std::this_thread::sleep_for(script.latency);
  TransactionAnswer out;
  if (!script.noResult) out.result = std::make_shared<SimExecutionResult>(script.resultCode);
  if (script.noResponse || !sim) return out;
  if (script.respond) {
    SimulatedTerminalLibrary* owner;
    {
      std::lock_guard lock(state_->mutex);
      owner = state_->owner;
    }
    if (owner != nullptr) out.response = script.respond(*owner, *sim);
    return out;
  }
  if (script.nullGetters) {
    out.response = makeOf(responseClassOf(*sim).c_str());
    return out;
  }
  out.response = answer(*sim, script);
  return out;
}

std::shared_ptr<SimulatedObject> SimTransactionGroup::answer(const SimulatedObject& request,
                                                             const TransactionScript& script) {
  auto response = makeOf(responseClassOf(request).c_str());
  const bool hasType = request.libraryClass().placeOf("transactionType") != 0;
  const std::int32_t type = hasType ? integerOf(request.value("transactionType")) : 0;
  ComText amount;
  if (const auto amounts = request.libraryClass().placeOf("amountInformation") ? request.object("amountInformation")
                                                                              : nullptr) {
    amount = textOf(amounts->value("transactionAmount")).value_or(ComText());
  }
  ComText originalReference, ecrReference;
  if (const auto trace =
          request.libraryClass().placeOf("traceInformation") ? request.object("traceInformation") : nullptr) {
    originalReference = textOf(trace->value("originalReferenceNumber")).value_or(ComText());
    ecrReference = textOf(trace->value("ecrReferenceNumber")).value_or(ComText());
  }

  bool approved = script.outcome != TransactionScript::Outcome::Decline;
  ComText message = approved ? u"APPROVED" : u"DECLINE";
  ComText approvedAmount = amount;
  ComText amountDue = u"0";
  int reference = 0;
  int batchNumber = 0;
  {
    std::lock_guard lock(state_->mutex);
    reference = state_->nextReference++;
    batchNumber = state_->batchNumber;
    auto original = std::find_if(state_->batch.begin(), state_->batch.end(),
                                 [&](const BatchEntry& e) { return e.referenceNumber == originalReference; });
    if (approved && (type == kVoid || type == kAdjust)) {
      if (original == state_->batch.end()) {
        approved = false;
        message = u"ORIGINAL NOT FOUND";
      } else if (type == kVoid) {
        state_->batch.erase(original);
      } else {
        original->tip = amount;
      }
    }
    if (approved && script.outcome == TransactionScript::Outcome::Partial) {
      const std::int64_t cents = centsOf(amount);
      approvedAmount = textOfNumber(cents / 2);
      amountDue = textOfNumber(cents - cents / 2);
      message = u"PARTIAL APPROVED";
    }
    if (approved && (type == kSale || type == kAuthorization || type == kReturn)) {
      state_->batch.push_back({type, approvedAmount, ComText(), digits(reference, 12)});
    }
  }
  const ComText referenceNumber = digits(reference, 12);
  response->set("responseCode", ComText(approved ? u"000000" : u"100000"));
  response->set("responseMessage", message);
  setIfAny(*response, "transactionType", type);
  if (response->libraryClass().placeOf("hostInformation")) {
    auto host = makeOf("POSLinkSemiIntegration.Util.HostInformationResponse");
    host->set("hostResponseCode", ComText(approved ? u"00" : u"05"));
    host->set("hostResponseMessage", message);
    if (approved) host->set("authorizationCode", ComText(u"A") + digits(reference, 5));
    host->set("hostReferenceNumber", referenceNumber);
    host->set("batchNumber", textOfNumber(batchNumber));
    auto additional = makeOf("POSLinkSemiIntegration.Util.AdditionalResponseData");
    additional->set("transactionId", referenceNumber);
    host->set("additionalResponseData", std::shared_ptr<LibraryObject>(additional));
    response->set("hostInformation", std::shared_ptr<LibraryObject>(host));
  }
  if (response->libraryClass().placeOf("amountInformation")) {
    auto amounts = makeOf("POSLinkSemiIntegration.Util.AmountResponse");
    amounts->set("approvedAmount", approved ? approvedAmount : ComText(u"0"));
    amounts->set("amountDue", amountDue);
    response->set("amountInformation", std::shared_ptr<LibraryObject>(amounts));
  }
  if (response->libraryClass().placeOf("accountInformation")) {
    auto account = makeOf("POSLinkSemiIntegration.Util.AccountResponse");
    account->set("account", ComText(u"************4242"));
    account->set("entryMode", kChip);
    account->set("cardType", kVisa);
    account->set("cardHolder", ComText(u"SIMULATED/CARD"));
    response->set("accountInformation", std::shared_ptr<LibraryObject>(account));
  }
  if (response->libraryClass().placeOf("traceInformation")) {
    auto trace = makeOf("POSLinkSemiIntegration.Util.TraceResponse");
    trace->set("referenceNumber", referenceNumber);
    trace->set("ecrReferenceNumber", ecrReference);
    response->set("traceInformation", std::shared_ptr<LibraryObject>(trace));
  }
  setIfAny(*response, "maskedPan", ComText(u"************4242"));
  if (response->libraryClass().placeOf("ewicInformation") && script.ewicBalances) {
    response->set("ewicInformation", std::shared_ptr<LibraryObject>(ewicOf(request, *script.ewicBalances)));
  }
  if (response->libraryClass().placeOf("taxDetails")) {
    switch (script.taxDetails) {
      case TransactionScript::TaxDetails::NullArray:
        break;
      case TransactionScript::TaxDetails::Empty:
        response->set("taxDetails", ObjectArray{});
        break;
      case TransactionScript::TaxDetails::FirstAndThirdWithNullBetween: {
        auto first = makeOf("POSLinkSemiIntegration.Util.TaxDetail");
        first->set("taxAmount", ComText(u"8"));
        auto third = makeOf("POSLinkSemiIntegration.Util.TaxDetail");
        third->set("taxAmount", ComText(u"2"));
        response->set("taxDetails", ObjectArray{first, nullptr, third});
        break;
      }
    }
  }
  return response;
}

// Closes the open batch: the totals of the approved transactions kept since the
// last close (returns count against the amount), then a new, empty batch.
class SimBatchGroup final : public BatchGroup {
 public:
  SimBatchGroup(std::shared_ptr<State> state, int terminal) : state_(std::move(state)), terminal_(terminal) {}

  TransactionAnswer batchClose(const std::shared_ptr<LibraryRecord>& request) override {
    state_->waitIfHeld(terminal_);
    BatchScript script;
    std::vector<BatchEntry> closed;
    int number = 0;
    {
      std::lock_guard lock(state_->mutex);
      state_->events.push_back("batchClose #" + std::to_string(terminal_));
      script = state_->batchScript;
      if (script.resultCode == 0 && !script.noResponse && request) {
        closed.swap(state_->batch);
        number = state_->batchNumber++;
      }
    }
    TransactionAnswer out;
    out.result = std::make_shared<SimExecutionResult>(script.resultCode);
    if (script.noResponse || !request) return out;
    auto response = makeOf("POSLinkSemiIntegration.Batch.BatchCloseResponse");
    if (script.responseCode) response->set("responseCode", *script.responseCode);
    response->set("responseMessage", ComText(u"OK"));
    std::int64_t cents = 0;
    for (const BatchEntry& e : closed) {
      const std::int64_t amount = centsOf(e.amount) + centsOf(e.tip);
      cents += e.transactionType == kReturn ? -amount : amount;
    }
    auto host = makeOf("POSLinkSemiIntegration.Batch.HostInformationResponse");
    host->set("hostResponseCode", ComText(u"00"));
    host->set("hostResponseMessage", ComText(u"OK"));
    host->set("batchNumber", textOfNumber(number));
    response->set("hostInformation", std::shared_ptr<LibraryObject>(host));
    auto count = makeOf("POSLinkSemiIntegration.Batch.TotalCount");
    count->set("creditCount", textOfNumber(static_cast<std::int64_t>(closed.size())));
    count->set("debitCount", ComText(u"0"));
    response->set("totalCount", std::shared_ptr<LibraryObject>(count));
    auto amount = makeOf("POSLinkSemiIntegration.Batch.TotalAmount");
    amount->set("creditAmount", textOfNumber(cents));
    amount->set("debitAmount", ComText(u"0"));
    response->set("totalAmount", std::shared_ptr<LibraryObject>(amount));
    out.response = response;
    return out;
  }

 private:
  std::shared_ptr<State> state_;
  int terminal_;
};

std::shared_ptr<BatchGroup> SimTerminal::batch() { return std::make_shared<SimBatchGroup>(state_, id_); }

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

SimulatedObject::SimulatedObject(const LibraryClass& libraryClass)
    : class_(libraryClass), values_(libraryClass.count) {}

void SimulatedObject::put(int place, PropertyValue value) {
  if (place < 1 || static_cast<std::size_t>(place) > class_.count) {
    throw std::invalid_argument(std::string(class_.name) + " has no property " + std::to_string(place));
  }
  const LibraryProperty& p = class_.properties[place - 1];
  bool fits = false;
  switch (p.kind) {
    case PropertyKind::Unused: break;
    case PropertyKind::Text: fits = std::holds_alternative<ComText>(value); break;
    case PropertyKind::Integer:
    case PropertyKind::Flag: fits = std::holds_alternative<std::int32_t>(value); break;
    case PropertyKind::Object:
      fits = std::holds_alternative<std::shared_ptr<LibraryObject>>(value) ||
             std::holds_alternative<std::monostate>(value);
      break;
    case PropertyKind::ObjectArray: fits = std::holds_alternative<ObjectArray>(value); break;
    case PropertyKind::TextArray: fits = std::holds_alternative<TextArray>(value); break;
  }
  if (!fits) {
    throw std::invalid_argument(std::string(class_.name) + " property " + std::to_string(place) +
                                (p.kind == PropertyKind::Unused ? " is not the bridge's to set" : " takes another kind"));
  }
  if (p.kind == PropertyKind::Flag && std::get<std::int32_t>(value) != 0 && std::get<std::int32_t>(value) != 1) {
    throw std::invalid_argument(std::string(class_.name) + "." + p.name + " takes 0 or 1");
  }
  values_[place - 1] = value;
  puts_.push_back({place, std::move(value)});
}

PropertyValue SimulatedObject::get(int place) const {
  if (place < 1 || static_cast<std::size_t>(place) > class_.count) return {};
  return values_[place - 1];
}

int SimulatedObject::placeOf(std::string_view field) const {
  const int place = class_.placeOf(field);
  if (place == 0) throw std::invalid_argument(std::string(class_.name) + " has no property " + std::string(field));
  return place;
}

void SimulatedObject::set(std::string_view field, PropertyValue value) { put(placeOf(field), std::move(value)); }

PropertyValue SimulatedObject::value(std::string_view field) const { return get(placeOf(field)); }

std::shared_ptr<SimulatedObject> SimulatedObject::object(std::string_view field) const {
  const PropertyValue v = value(field);
  if (const auto* o = std::get_if<std::shared_ptr<LibraryObject>>(&v)) {
    return std::dynamic_pointer_cast<SimulatedObject>(*o);
  }
  return nullptr;
}

SimulatedTerminalLibrary::SimulatedTerminalLibrary() : state_(std::make_shared<State>()) { state_->owner = this; }

SimulatedTerminalLibrary::~SimulatedTerminalLibrary() {
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
  }
  releaseAnswers();
}

void SimulatedTerminalLibrary::setTransactionScript(TransactionScript script) {
  std::lock_guard lock(state_->mutex);
  state_->transactionScript = std::move(script);
}

void SimulatedTerminalLibrary::setBatchScript(BatchScript script) {
  std::lock_guard lock(state_->mutex);
  state_->batchScript = std::move(script);
}

int SimulatedTerminalLibrary::batchNumber() const {
  std::lock_guard lock(state_->mutex);
  return state_->batchNumber;
}

void SimulatedTerminalLibrary::setHasTransactionGroup(bool has) {
  std::lock_guard lock(state_->mutex);
  state_->hasTransactionGroup = has;
}

std::shared_ptr<SimulatedObject> SimulatedTerminalLibrary::makeObject(std::string_view className) {
  return makeOf(std::string(className).c_str());
}

std::vector<SimulatedTerminalLibrary::TransactionCallSeen> SimulatedTerminalLibrary::transactionCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->transactionCalls;
}

std::vector<SimulatedTerminalLibrary::BatchEntry> SimulatedTerminalLibrary::batch() const {
  std::lock_guard lock(state_->mutex);
  return state_->batch;
}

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
  if (const LibraryClass* c = findLibraryClass(progId); c != nullptr && c->creatable) {
    return std::make_shared<SimulatedObject>(*c);
  }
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
