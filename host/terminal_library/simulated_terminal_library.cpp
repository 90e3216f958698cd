/*
 * Plays a payment terminal library in memory, so that a bridge can be driven without a device.
 * createObject hands out settings, records and the entry object; getTerminal on that entry gives a
 * terminal, whose transaction and group objects take the calls. They share one State, which
 * carries the scripts and switches a test sets, the batch and report data, and a log of what was
 * called. A call first waits while answers are held, then copies its script under the mutex, and
 * builds its answer by class and field name. That mutex is not recursive, so helpers that lock it
 * must be entered without it.
 */
#include "host/terminal_library/simulated_terminal_library.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "host/terminal_library/library_classes.h"
#include "host/terminal_library/simulated_device_group.h"
#include "host/terminal_library/simulated_manage_group.h"

namespace kestrio::terminal {

// Held by shared_ptr from the library and from the terminals and groups it gives out, so those
// objects keep working on valid data after the library itself is destroyed.
struct SimulatedTerminalLibrary::State {
  // Methods such as record, waitIfHeld, failedSaf and openRecords take this themselves; calling
  // one with the lock held would lock the same mutex twice from one thread.
  mutable std::mutex mutex;
  // One condition serves several kinds of waiter (held calls, waits for cancel, the test's own
  // waits), so changes are announced with notify_all; notify_one could wake a waiter whose
  // condition is still false.
  mutable std::condition_variable changed;
  bool registered = true;
  // The std::less<> comparator lets a string_view be looked up without first building a string.
  std::set<std::string, std::less<>> notCreatable;
  bool reachesTerminal = true;
  std::int32_t reportedStatus = 0;
  // Without a value logUpload returns null. The serial number inside it is also the one the Manage
  // group reports.
  std::optional<UploadScript> upload = UploadScript{};
  bool held = false;
  // Counts the calls blocked in waitIfHeld or waitForCancel; waitForHeldCalls watches it.
  int heldCalls = 0;
  std::set<int> cancelledTerminals;  // released from a hold by cancel
  // Terminal numbers start at 1. Number 0 stands for "no terminal": getTerminal waits under it,
  // and removeTerminal logs it for an object that is not a SimTerminal.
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
  // Goes back to 0 when the batch is closed or cleared, unlike nextReference, which keeps
  // counting.
  int lastRecordNumber = 0;
  std::vector<SimulatedTerminalLibrary::SafRecord> saf;
  SimulatedManageStore manage;
  // Every transaction the terminal answered (approved or declined), as its reports
  // show it: the account is kept masked only.
  struct ReportRecord {
    // Counts from 1 again after a close or clear, so it does not identify a record over time;
    // referenceNumber does.
    int recordNumber = 0;
    // The batch that was open when the transaction was answered. It is not changed by a close,
    // which is how openRecords tells settled records from current ones.
    int batchNumber = 0;
    std::int32_t edcType = 0;
    std::int32_t transactionType = 0;
    std::int32_t cardType = 0;
    bool approved = false;
    ComText responseMessage;
    ComText amount;
    // "0" for a decline, and half of the amount asked for a partial approval.
    ComText approvedAmount;
    ComText referenceNumber;
    ComText ecrReference;
    ComText authorizationCode;
    ComText maskedAccount;
    ComText clerkId;
    ComText timeStamp;
  };
  // Grows only: a void or a delete removes the entry from batch but leaves its record here, so
  // readers must compare the two by reference number.
  std::vector<ReportRecord> reportRecords;
  struct SettledBatch {
    int number = 0;
    ComText settlementDate;
    std::vector<ReportRecord> records;  // the approved ones it settled
  };
  std::vector<SettledBatch> settledBatches;
  std::map<std::string, SimulatedTerminalLibrary::MemberScript> memberScripts;  // by "<accessor>.<member>"
  std::set<std::string, std::less<>> groupsAbsent;
  std::vector<SimulatedTerminalLibrary::GroupCallSeen> groupCalls;
  std::shared_ptr<const SimulatedObject> formScreen;  // the last Form request shown
  // Shared by transactions and SAF uploads and not reset by a close, because matching a batch
  // entry to its report record relies on distinct references.
  int nextReference = 1;
  SimulatedTerminalLibrary* owner = nullptr;  // for scripts; cleared when the library goes
  bool closing = false;                       // the library is going: nothing waits any more
  SimulatedDeviceStore device;                // the Device, Payload and PED group objects

  // Takes the lock itself, so code that already holds it pushes to events directly instead.
  void record(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  // Blocks while answers are held, unless the terminal was cancelled.
  void waitIfHeld(int terminal) {
    // The count is raised and announced before the wait, under the same lock, so a test in
    // waitForHeldCalls learns that the call has really arrived. The wait gives the mutex up while
    // it sleeps, which lets cancel and releaseAnswers in.
    std::unique_lock lock(mutex);
    if (!held) return;
    ++heldCalls;
    changed.notify_all();
    changed.wait(lock, [&] { return !held || cancelledTerminals.count(terminal) > 0; });
    // Uses up the cancel, so the terminal's next call blocks again if answers are still held.
    cancelledTerminals.erase(terminal);
    --heldCalls;
  }
  // Blocks until cancel on that terminal (a command the terminal waits in).
  void waitForCancel(int terminal) {
    // Blocks whether or not answers are held, and releaseAnswers alone does not end it: the
    // predicate looks at the cancel and at closing, not at held. Closing is needed so that a call
    // still waiting here returns when the library is destroyed.
    std::unique_lock lock(mutex);
    ++heldCalls;
    changed.notify_all();
    changed.wait(lock, [&] { return cancelledTerminals.count(terminal) > 0 || closing; });
    cancelledTerminals.erase(terminal);
    --heldCalls;
  }
};

namespace {

using State = SimulatedTerminalLibrary::State;
using TransactionScript = SimulatedTerminalLibrary::TransactionScript;
using BatchEntry = SimulatedTerminalLibrary::BatchEntry;
using BatchScript = SimulatedTerminalLibrary::BatchScript;
using SafRecord = SimulatedTerminalLibrary::SafRecord;
using MemberScript = SimulatedTerminalLibrary::MemberScript;

// One body for the four settings that have an address, port and timeout. The values are only noted
// in seen_; progId records which kind of setting it was.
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
  // The serial port name goes into address and the baud rate into port, so one CommSettingSeen
  // record describes both IP and UART settings.
  void setSerialPort(const ComText& port) override { seen_.address = port; }
  void setBaudRate(std::int32_t baudRate) override { seen_.port = baudRate; }
  SimulatedTerminalLibrary::CommSettingSeen seen_;
};

// The template gives four unrelated classes, so each needs its own cast. A new setting class must
// be added here too, or getTerminal will note an empty record for it.
SimulatedTerminalLibrary::CommSettingSeen seenOf(const CommunicationSetting& setting) {
  if (auto* s = dynamic_cast<const SimIpSetting<TcpSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<HttpSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<HttpsSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimIpSetting<SslSetting>*>(&setting)) return s->seen_;
  if (auto* s = dynamic_cast<const SimUartSetting*>(&setting)) return s->seen_;
  return {};
}

// Fields are optional so that a test can tell "not set" from a value of 0, false or empty text.
class SimLogSetting final : public LogSetting {
 public:
  void setFileName(const ComText& name) override { set("fileName", seen_.fileName, name); }
  void setFilePath(const ComText& path) override { set("filePath", seen_.filePath, path); }
  void setDays(std::int32_t days) override { set("days", seen_.days, days); }
  void setEnable(bool enable) override { set("enable", seen_.enable, enable); }
  void setLevel(std::int32_t level) override { set("level", seen_.level, level); }
  SimulatedTerminalLibrary::LogSettingSeen seen_;

 private:
  // Also appends the name to setOrder, so the order of the calls can be checked; a field set twice
  // is listed twice.
  template <typename T>
  void set(const char* name, std::optional<T>& field, T value) {
    field = std::move(value);
    seen_.setOrder.emplace_back(name);
  }
};

// Keeps its own copy of the script, so a later setUploadResult does not change a result already
// handed out.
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

// Stands for one connection. getTerminal raises liveTerminals just before creating it and the
// destructor lowers it, so the count follows the last reference to the object, not removeTerminal.
class SimTerminal final : public Terminal {
 public:
  SimTerminal(std::shared_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
  ~SimTerminal() override {
    // Locks in the destructor: the last reference to a terminal must therefore not be dropped by
    // code that holds the mutex. The notify serves waitForLiveTerminalsAtMost.
    std::lock_guard lock(state_->mutex);
    --state_->liveTerminals;
    state_->events.push_back("release terminal #" + std::to_string(id_));
    state_->changed.notify_all();
  }
  void cancel() override {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("cancel #" + std::to_string(id_));
    // The id is kept only when answers are held or some call is waiting. A cancel with nothing to
    // stop would otherwise stay in the set and let a later held call through.
    if (state_->held || state_->heldCalls > 0) state_->cancelledTerminals.insert(id_);
    state_->changed.notify_all();
  }
  std::shared_ptr<LogUploadResult> logUpload(const std::shared_ptr<LibraryObject>&) override {
    // Waits before taking the lock, as waitIfHeld takes it too. The event is thus logged when the
    // call proceeds, not when it arrives.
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
  std::shared_ptr<GroupObject> group(std::string_view accessor) override;
  int id() const { return id_; }

 private:
  std::shared_ptr<State> state_;
  int id_;
};

// A null text and a value of another kind both give nullopt. Most callers add value_or(ComText()),
// which makes null and empty text the same to the simulation.
std::optional<ComText> textOf(const PropertyValue& v) {
  if (const auto* t = std::get_if<ComText>(&v)) return *t;
  return std::nullopt;
}

// A value of another kind reads as 0, which the request filters treat as NotSet.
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
// This and the next constant are the entry mode and card type reported for the simulated card, not
// transaction types.
constexpr std::int32_t kChip = 5;
constexpr std::int32_t kVisa = 1;

// Throws on an unknown name instead of returning null, so a misspelled class shows up at the call
// that names it.
std::shared_ptr<SimulatedObject> makeOf(const char* className) {
  const LibraryClass* c = findLibraryClass(className);
  if (c == nullptr) throw std::invalid_argument(std::string("no library class ") + className);
  return std::make_shared<SimulatedObject>(*c);
}

// Sets `field` when the response class has it: the commands' responses share names.
void setIfAny(SimulatedObject& object, std::string_view field, PropertyValue value) {
  // Asks the library class, whose placeOf returns 0 for an absent field; the object's own placeOf
  // would throw. The same test guards the optional blocks in answer and describeRecord.
  if (object.libraryClass().placeOf(field) != 0) object.set(field, std::move(value));
}

// "...DoCreditRequest" answers with "...DoCreditResponse".
std::string responseClassOf(const SimulatedObject& request) {
  // Swaps the last seven characters without looking at them, so it expects a class name that ends
  // in Request. The result still has to exist, as makeOf throws for a class it cannot find.
  std::string name = request.libraryClass().name;
  const std::string suffix = "Request";
  if (name.size() > suffix.size()) name.replace(name.size() - suffix.size(), suffix.size(), "Response");
  return name;
}

// Pads with zeros on the left and does not shorten: digits(42, 12) gives "000000000042", while
// digits(123456, 5) gives "123456".
ComText digits(int n, std::size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return ComText(s.begin(), s.end());
}

// Amounts are whole cents as text: "1250" is 1250. Empty text gives 0, and so does text with one
// character that is not a digit, such as a sign or a decimal point.
std::int64_t centsOf(const ComText& amount) {
  std::int64_t cents = 0;
  for (char16_t c : amount) {
    if (c < u'0' || c > u'9') return 0;
    cents = cents * 10 + (c - u'0');
  }
  return cents;
}

// Keeps the minus sign of a negative total, as when returns exceed sales; centsOf would read such
// text back as 0.
ComText textOfNumber(std::int64_t n) {
  const std::string s = std::to_string(n);
  return ComText(s.begin(), s.end());
}

constexpr const char16_t* kMaskedAccount = u"************4242";

// The tender of a Transaction member, as the reports' EDC type counts it.
std::int32_t edcTypeOf(std::string_view member) {
  // Derives the tender from the member's name, since that is what tells the tenders apart here.
  // The numbers also index kTenderNames in hostReport, so the two tables must stay in step.
  constexpr std::pair<std::string_view, std::int32_t> kTenders[] = {{"doCredit", 2},   {"doDebit", 3},   {"doEbt", 4},
                                                                    {"doGift", 5},     {"doLoyalty", 6}, {"doCash", 7},
                                                                    {"doQrPayment", 8}};
  for (const auto& [name, edc] : kTenders) {
    if (member == name) return edc;
  }
  // getCardInformation is not in the table and ends up here, as would a new member that is not
  // added to it.
  return 9;
}

ComText clerkIdOf(const SimulatedObject& request) {
  // object() throws for a field the class does not have, so the class is asked first. A missing
  // block or a null clerk id gives empty text.
  if (request.libraryClass().placeOf("cashierInformation") == 0) return ComText();
  const auto cashier = request.object("cashierInformation");
  return cashier ? textOf(cashier->value("clerkId")).value_or(ComText()) : ComText();
}

// The terminal's clock as its reports write it: YYYYMMDDhhmmss, UTC.
ComText nowStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Holds the 14 digits of the stamp and its terminating zero. gmtime_r fills the local tm instead
  // of a shared one, so several calls may do this at once.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  return ComText(text, text + std::strlen(text));
}

constexpr std::int32_t kUpcData = 1;

// The EWIC benefits left: `balances` product balances and each item of the
// request's EWIC data back as an accepted detail.
std::shared_ptr<SimulatedObject> ewicOf(const SimulatedObject& request, int balances) {
  // With balances = 2 the reply has product codes "01" and "02" with balances "1000" and "2000".
  // The details depend only on the request: one for each usable item it sent.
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
  // Null both when the request class has no EWIC block and when the block was not set; the details
  // are then an empty array, not a null one.
  const auto asked = request.libraryClass().placeOf("ewicInformation") ? request.object("ewicInformation") : nullptr;
  if (asked) {
    const PropertyValue sent = asked->value("ewicData");
    if (const auto* items = std::get_if<ObjectArray>(&sent)) {
      for (const auto& item : *items) {
        const auto data = std::dynamic_pointer_cast<const SimulatedObject>(item);
        // Null entries, and objects of another implementation, are passed over, so the reply can
        // have fewer details than the request had items.
        if (!data) continue;
        auto detail = makeOf("POSLinkSemiIntegration.Util.EwicDetail");
        detail->set("upcPluInd", kUpcData);
        for (const char* field : {"upcPluData", "upcPrice", "upcQty"}) {
          // A text that is null in the request stays unset in the detail instead of becoming
          // empty.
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

// The public members differ only in the name they pass to call. That name ends up in the event log
// and in transactionCalls, and decides the EDC type of the report record.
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
  std::shared_ptr<SimulatedObject> answer(std::string_view member, const SimulatedObject& request,
                                          const TransactionScript& script);

  std::shared_ptr<State> state_;
  int terminal_;
};

std::shared_ptr<TransactionGroup> SimTerminal::transaction() {
  // A null return plays a terminal that lacks the Transaction group. The lock may be held here
  // because creating the group object does not take it.
  std::lock_guard lock(state_->mutex);
  if (!state_->hasTransactionGroup) return nullptr;
  return std::make_shared<SimTransactionGroup>(state_, id_);
}

// The execution result of a reply that never came back after the request went.
constexpr std::int32_t kReceiveDataTimeout = 2;

// Runs one transaction as the script says. The checks come in order of strength: a lost answer
// first, then no response, a scripted response, an empty response, and last the simulated answer.
// Only the lost answer and the simulated one reach answer() and change the batch and reports.
TransactionAnswer SimTransactionGroup::call(const char* member, const std::shared_ptr<LibraryRecord>& request) {
  state_->waitIfHeld(terminal_);
  TransactionScript script;
  {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back(std::string(member) + " #" + std::to_string(terminal_));
    // The script is copied so that the rest runs without the lock and a setTransactionScript made
    // meanwhile affects later calls only.
    script = state_->transactionScript;
  }
  // Null when the request is null or not a SimulatedObject. Such a call is still recorded and gets
  // a result, but no response.
  const auto sim = std::dynamic_pointer_cast<const SimulatedObject>(request);
  {
    std::lock_guard lock(state_->mutex);
    state_->transactionCalls.push_back({member, terminal_, sim});
  }
  // Sleeps with the mutex free, so other terminals, cancel and the test's getters go on during the
  // delay. The sleep itself is not cut short by a cancel.
  if (script.latency.count() > 0) std::this_thread::sleep_for(script.latency);
  TransactionAnswer out;
  if (!script.noResult) out.result = std::make_shared<SimExecutionResult>(script.resultCode);
  // The terminal carries out the transaction and its answer is thrown away, so the sale is in the
  // batch while the caller sees a timeout. The caller can then find or void it by the ECR
  // reference it sent. This result replaces the scripted one, even with noResult set.
  if (script.answerLost && sim) {
    (void)answer(member, *sim, script);
    out.result = std::make_shared<SimExecutionResult>(kReceiveDataTimeout);
    return out;
  }
  if (script.noResponse || !sim) return out;
  if (script.respond) {
    SimulatedTerminalLibrary* owner;
    {
      std::lock_guard lock(state_->mutex);
      // Read under the lock but used after it, because the callback gets the library and that
      // object's methods lock the mutex. The pointer does not keep the library alive, so the
      // library must outlast a running callback. With owner cleared the response stays null.
      owner = state_->owner;
    }
    if (owner != nullptr) out.response = script.respond(*owner, *sim);
    return out;
  }
  // The object has the right class but no property is set on it, which tests how a caller copes
  // with getters that give nothing.
  if (script.nullGetters) {
    out.response = makeOf(responseClassOf(*sim).c_str());
    return out;
  }
  out.response = answer(member, *sim, script);
  return out;
}

// Works in three steps: reads the request, decides and books the outcome in one locked block, then
// fills the response without the lock. The booking must stay in one block, since the reference,
// batch entry, record number and report record have to agree.
std::shared_ptr<SimulatedObject> SimTransactionGroup::answer(std::string_view member, const SimulatedObject& request,
                                                             const TransactionScript& script) {
  // Made first, so an unknown response class throws before the batch or the counters are touched.
  auto response = makeOf(responseClassOf(request).c_str());
  // A request class without a transaction type counts as type 0, which is booked as a report
  // record but neither enters the batch nor looks for an original.
  const bool hasType = request.libraryClass().placeOf("transactionType") != 0;
  const std::int32_t type = hasType ? integerOf(request.value("transactionType")) : 0;
  ComText amount;
  if (const auto amounts =
          request.libraryClass().placeOf("amountInformation") ? request.object("amountInformation") : nullptr) {
    amount = textOf(amounts->value("transactionAmount")).value_or(ComText());
  }
  ComText originalReference, originalEcrReference, ecrReference;
  if (const auto trace =
          request.libraryClass().placeOf("traceInformation") ? request.object("traceInformation") : nullptr) {
    originalReference = textOf(trace->value("originalReferenceNumber")).value_or(ComText());
    originalEcrReference = textOf(trace->value("originalEcrReferenceNumber")).value_or(ComText());
    ecrReference = textOf(trace->value("ecrReferenceNumber")).value_or(ComText());
  }

  // Only the Decline outcome refuses at once; an approval can still be withdrawn below when a void
  // or adjust finds no original.
  bool approved = script.outcome != TransactionScript::Outcome::Decline;
  ComText message = approved ? u"APPROVED" : u"DECLINE";
  ComText approvedAmount = amount;
  ComText amountDue = u"0";
  int reference = 0;
  int batchNumber = 0;
  {
    std::lock_guard lock(state_->mutex);
    // A decline uses up a reference too, so its report record can be told from the others.
    reference = state_->nextReference++;
    batchNumber = state_->batchNumber;
    // The original by the terminal's reference, or by the ECR reference its sale was sent
    // with (the station that lost the answer knows only that one).
    auto original = std::find_if(state_->batch.begin(), state_->batch.end(), [&](const BatchEntry& e) {
      // The tests for empty text matter: an entry sent without an ECR reference stores an empty
      // one, and a request that names no original would otherwise match it.
      return (!originalReference.empty() && e.referenceNumber == originalReference) ||
             (!originalEcrReference.empty() && e.ecrReference == originalEcrReference);
    });
    if (approved && (type == kVoid || type == kAdjust)) {
      if (original == state_->batch.end()) {
        approved = false;
        message = u"ORIGINAL NOT FOUND";
      } else if (type == kVoid) {
        // The voided sale leaves the batch and so no longer counts in a close. Its report record
        // remains, and hostDetailReport can still find it.
        state_->batch.erase(original);
      } else {
        // The amount of an adjust is stored as the tip, replacing an earlier tip and leaving the
        // sale's amount alone; closeBatch adds the two.
        original->tip = amount;
      }
    }
    // The odd cent goes to the part still due, so the two parts add up to the amount: for "1001",
    // 500 is approved and 501 is due.
    if (approved && script.outcome == TransactionScript::Outcome::Partial) {
      const std::int64_t cents = centsOf(amount);
      approvedAmount = textOfNumber(cents / 2);
      amountDue = textOfNumber(cents - cents / 2);
      message = u"PARTIAL APPROVED";
    }
    // Sales, authorizations and returns enter the batch with the approved amount, which is the
    // reduced one for a partial approval. Voids, adjusts, declines and other types take only a
    // record number in the branch below.
    if (approved && (type == kSale || type == kAuthorization || type == kReturn)) {
      state_->batch.push_back(
          {type, approvedAmount, ComText(), digits(reference, 12), ecrReference, ++state_->lastRecordNumber});
    } else {
      ++state_->lastRecordNumber;
    }
    // Both branches have advanced lastRecordNumber by now, so a batch entry and its report record
    // carry the same number. Reference 7 gives "000000000007" and, if approved, the authorization
    // code "A00007"; a decline has an empty code.
    state_->reportRecords.push_back({state_->lastRecordNumber, batchNumber, edcTypeOf(member), type, kVisa, approved,
                                     message, amount, approved ? approvedAmount : ComText(u"0"), digits(reference, 12),
                                     ecrReference, approved ? ComText(u"A") + digits(reference, 5) : ComText(),
                                     kMaskedAccount, clerkIdOf(request), nowStamp()});
  }
  const ComText referenceNumber = digits(reference, 12);
  response->set("responseCode", ComText(approved ? u"000000" : u"100000"));
  response->set("responseMessage", message);
  setIfAny(*response, "transactionType", type);
  // Response classes differ in the blocks they have, so this block and those after it are built
  // only when the class has a place for them. Setting a missing field would throw.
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
    // A decline reports "0" here, whatever the request asked for.
    amounts->set("approvedAmount", approved ? approvedAmount : ComText(u"0"));
    amounts->set("amountDue", amountDue);
    response->set("amountInformation", std::shared_ptr<LibraryObject>(amounts));
  }
  if (response->libraryClass().placeOf("accountInformation")) {
    auto account = makeOf("POSLinkSemiIntegration.Util.AccountResponse");
    account->set("account", ComText(kMaskedAccount));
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
  setIfAny(*response, "maskedPan", ComText(kMaskedAccount));
  // Needs both a class with the block and a script that gives a number of balances; a scripted 0
  // still produces the block, with an empty balance list.
  if (response->libraryClass().placeOf("ewicInformation") && script.ewicBalances) {
    response->set("ewicInformation", std::shared_ptr<LibraryObject>(ewicOf(request, *script.ewicBalances)));
  }
  if (response->libraryClass().placeOf("taxDetails")) {
    // Lets a test see a caller meet an unset array, an empty one, and one with a gap.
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
        // The null in the middle checks that the reader neither fails on it nor stops before the
        // third entry.
        response->set("taxDetails", ObjectArray{first, nullptr, third});
        break;
      }
    }
  }
  return response;
}

// ---- The Batch group object.

constexpr std::int32_t kSafNew = 1;
// These are the values of safIndicator. A value outside 1 to 3 means "new" to safUpload but "none"
// to deleteSafFile.
constexpr std::int32_t kSafFailed = 2;
constexpr std::int32_t kSafAll = 3;

// What a member's simulation is given: its request, whether the terminal carries
// it out (a failing script leaves the terminal's state as it was) and, for the
// Batch group, the script's response code.
struct SimulatedCall {
  // The simulations lock this state's mutex themselves, so they must be called without it.
  State& state;
  const SimulatedObject& request;
  bool carryOut;
  const BatchScript& script;
};

// The response code is set only when the script has one and otherwise stays unset; the message is
// "OK" either way.
std::shared_ptr<SimulatedObject> batchResponse(const char* className, const SimulatedCall& call) {
  auto response = makeOf(className);
  if (call.script.responseCode) response->set("responseCode", *call.script.responseCode);
  response->set("responseMessage", ComText(u"OK"));
  return response;
}

// The approved transactions since the last close, and the number of the batch
// they closed; a new, empty batch follows. Nothing closes when the call is not
// carried out.
struct ClosedBatch {
  std::vector<BatchEntry> entries;
  // Stays 0 when the call is not carried out, and the replies then show batch number "0".
  int number = 0;
  std::int64_t cents = 0;  // returns count against the amount
};

// Shared by batchClose and forceBatchClose. Settling happens in one locked block, so a transaction
// falls either wholly into the closed batch or wholly into the next one.
ClosedBatch closeBatch(const SimulatedCall& call) {
  ClosedBatch closed;
  if (call.carryOut) {
    std::lock_guard lock(call.state.mutex);
    // Swapping with an empty vector takes the entries and opens the new batch in one step.
    closed.entries.swap(call.state.batch);
    // The old number goes to the closed batch and the state moves on to the next. With batch 1
    // open, closed.number is 1 and new records are booked under 2.
    closed.number = call.state.batchNumber++;
    call.state.lastRecordNumber = 0;
    State::SettledBatch settled{closed.number, nowStamp(), {}};
    // Picks the report records whose reference is still in the batch, which leaves out declines
    // and voided sales. Adjusts and voids have no entry of their own, so their records are not
    // settled either.
    for (const BatchEntry& e : closed.entries) {
      for (const State::ReportRecord& r : call.state.reportRecords) {
        if (r.referenceNumber == e.referenceNumber) settled.records.push_back(r);
      }
    }
    call.state.settledBatches.push_back(std::move(settled));
  }
  // Without carryOut the entries are empty and the total stays 0. Otherwise a sale of 1000 with a
  // tip of 200 and a return of 300 give 1200 - 300 = 900. The tip is part of this sum, while the
  // reports add up approvedAmount, which does not have it.
  for (const BatchEntry& e : closed.entries) {
    const std::int64_t amount = centsOf(e.amount) + centsOf(e.tip);
    closed.cents += e.transactionType == kReturn ? -amount : amount;
  }
  return closed;
}

std::shared_ptr<SimulatedObject> closedHostInformation(const ClosedBatch& closed) {
  auto host = makeOf("POSLinkSemiIntegration.Batch.HostInformationResponse");
  host->set("hostResponseCode", ComText(u"00"));
  host->set("hostResponseMessage", ComText(u"OK"));
  host->set("batchNumber", textOfNumber(closed.number));
  return host;
}

// All closed entries are counted as credit, whichever member sent them; the debit figures are
// fixed at "0".
std::shared_ptr<SimulatedObject> batchClose(const SimulatedCall& call) {
  const ClosedBatch closed = closeBatch(call);
  auto response = batchResponse("POSLinkSemiIntegration.Batch.BatchCloseResponse", call);
  response->set("hostInformation", std::shared_ptr<LibraryObject>(closedHostInformation(closed)));
  auto count = makeOf("POSLinkSemiIntegration.Batch.TotalCount");
  count->set("creditCount", textOfNumber(static_cast<std::int64_t>(closed.entries.size())));
  count->set("debitCount", ComText(u"0"));
  response->set("totalCount", std::shared_ptr<LibraryObject>(count));
  auto amount = makeOf("POSLinkSemiIntegration.Batch.TotalAmount");
  amount->set("creditAmount", textOfNumber(closed.cents));
  amount->set("debitAmount", ComText(u"0"));
  response->set("totalAmount", std::shared_ptr<LibraryObject>(amount));
  return response;
}

// The failed offline transactions the host would not take.
std::pair<std::int64_t, std::int64_t> failedSaf(State& state) {
  // Locks for itself, so forceBatchClose calls it after closeBatch has returned. It only reads:
  // the failed records stay in the store.
  std::lock_guard lock(state.mutex);
  std::int64_t count = 0, cents = 0;
  for (const SafRecord& r : state.saf) {
    if (!r.failed) continue;
    ++count;
    cents += centsOf(r.amount);
  }
  return {count, cents};
}

// Closes like a batch close; the reply has no totals by tender, so the closed
// totals come as its one line, beside the failed figures.
std::shared_ptr<SimulatedObject> forceBatchClose(const SimulatedCall& call) {
  const ClosedBatch closed = closeBatch(call);
  auto response = batchResponse("POSLinkSemiIntegration.Batch.ForceBatchCloseResponse", call);
  response->set("hostInformation", std::shared_ptr<LibraryObject>(closedHostInformation(closed)));
  // Two entries worth 900 cents give "CREDIT COUNT 2 AMOUNT 900".
  const std::string line =
      "CREDIT COUNT " + std::to_string(closed.entries.size()) + " AMOUNT " + std::to_string(closed.cents);
  response->set("lineNumber", ComText(u"1"));
  response->set("linesMessage", ComText(line.begin(), line.end()));
  // Sends the request's own time stamp back rather than the current time.
  response->set("timeStamp", textOf(call.request.value("timeStamp")).value_or(ComText()));
  const auto [failedCount, failedCents] = failedSaf(call.state);
  response->set("failedCount", ComText(u"0"));
  response->set("safFailedCount", textOfNumber(failedCount));
  response->set("safFailedTotal", textOfNumber(failedCents));
  return response;
}

// Empties the open batch without settling it: no totals.
std::shared_ptr<SimulatedObject> batchClear(const SimulatedCall& call) {
  // The batch number does not advance and nothing is added to settledBatches. The cleared
  // approvals vanish from the open reports because their entries are gone, while the batch's
  // declines are still reported.
  if (call.carryOut) {
    std::lock_guard lock(call.state.mutex);
    call.state.batch.clear();
    call.state.lastRecordNumber = 0;
  }
  return batchResponse("POSLinkSemiIntegration.Batch.BatchClearResponse", call);
}

// Set over the scripted response code when deleteTransaction finds no record.
constexpr const char16_t* kNotFoundCode = u"100023";
constexpr const char16_t* kNotFoundMessage = u"NOT FOUND";

// Removes the record the request names by record number, ECR reference or
// original reference; the texts left empty name nothing.
std::shared_ptr<SimulatedObject> deleteTransaction(const SimulatedCall& call) {
  const ComText record = textOf(call.request.value("recordNumber")).value_or(ComText());
  const ComText ecr = textOf(call.request.value("ecrReferenceNumber")).value_or(ComText());
  const ComText original = textOf(call.request.value("originalReferenceNumber")).value_or(ComText());
  bool found = false;
  {
    std::lock_guard lock(call.state.mutex);
    auto& batch = call.state.batch;
    // One matching name is enough, and the first entry in batch order wins when the names point to
    // different ones. Record numbers are compared as text, so "7" finds record 7 and "007" does
    // not.
    const auto it = std::find_if(batch.begin(), batch.end(), [&](const BatchEntry& e) {
      return (!record.empty() && record == textOfNumber(e.recordNumber)) || (!ecr.empty() && ecr == e.ecrReference) ||
             (!original.empty() && original == e.referenceNumber);
    });
    // Decided before the erase, which invalidates the iterator. The search also runs when the call
    // is not carried out, so the reply can still say that nothing was found.
    found = it != batch.end();
    if (found && call.carryOut) batch.erase(it);
  }
  auto response = batchResponse("POSLinkSemiIntegration.Batch.DeleteTransactionResponse", call);
  if (!found) {
    response->set("responseCode", ComText(kNotFoundCode));
    response->set("responseMessage", ComText(kNotFoundMessage));
  }
  return response;
}

std::int32_t safIndicatorOf(const SimulatedObject& request) { return integerOf(request.value("safIndicator")); }

// Uploads the stored records the indicator picks (the failed ones, or the new ones
// when it names none); the host takes them into the open batch.
std::shared_ptr<SimulatedObject> safUpload(const SimulatedCall& call) {
  const std::int32_t indicator = safIndicatorOf(call.request);
  std::int64_t count = 0, cents = 0;
  {
    std::lock_guard lock(call.state.mutex);
    auto& saf = call.state.saf;
    std::vector<SafRecord> kept;
    for (const SafRecord& r : saf) {
      // 3 picks everything and 2 the failed records; every other value, 0 included, picks those
      // that have not failed.
      const bool picked = indicator == kSafAll || (indicator == kSafFailed ? r.failed : !r.failed);
      if (!picked) {
        kept.push_back(r);
        continue;
      }
      ++count;
      cents += centsOf(r.amount);
      // Each uploaded record becomes a sale with a fresh reference and record number and no ECR
      // reference. It gets no ReportRecord, so a batch close counts it but the reports built from
      // those records do not show it.
      if (call.carryOut) {
        const int reference = call.state.nextReference++;
        call.state.batch.push_back(
            {kSale, r.amount, ComText(), digits(reference, 12), ComText(), ++call.state.lastRecordNumber});
      }
    }
    if (call.carryOut) saf.swap(kept);
  }
  auto response = batchResponse("POSLinkSemiIntegration.Batch.SafUploadResponse", call);
  // Every picked record is reported as uploaded, so the total and uploaded figures are equal and
  // the failed ones are "0".
  response->set("safTotalCount", textOfNumber(count));
  response->set("safTotalAmount", textOfNumber(cents));
  response->set("safUploadedCount", textOfNumber(count));
  response->set("safUploadedAmount", textOfNumber(cents));
  response->set("safFailedCount", ComText(u"0"));
  response->set("safFailedTotal", ComText(u"0"));
  return response;
}

// Deletes the stored records the indicator picks: new, failed or all; none for NotSet.
std::shared_ptr<SimulatedObject> deleteSafFile(const SimulatedCall& call) {
  const std::int32_t indicator = safIndicatorOf(call.request);
  std::int64_t deleted = 0;
  {
    std::lock_guard lock(call.state.mutex);
    auto& saf = call.state.saf;
    std::vector<SafRecord> kept;
    for (const SafRecord& r : saf) {
      // Each indicator is tested by name, so 0 deletes nothing, unlike in safUpload, where it
      // means the new records.
      const bool picked =
          indicator == kSafAll || (indicator == kSafNew && !r.failed) || (indicator == kSafFailed && r.failed);
      if (picked) {
        ++deleted;
      } else {
        kept.push_back(r);
      }
    }
    // Replacing the store with the kept records is what deletes the others; a call that is not
    // carried out still reports how many it would have removed.
    if (call.carryOut) saf.swap(kept);
  }
  auto response = batchResponse("POSLinkSemiIntegration.Batch.DeleteSafFileResponse", call);
  response->set("safDeletedCount", textOfNumber(deleted));
  return response;
}

// The Batch group object's simulation: one answer per member, by name.
std::shared_ptr<SimulatedObject> simulateBatch(std::string_view member, const SimulatedCall& call) {
  if (member == "batchClose") return batchClose(call);
  if (member == "forceBatchClose") return forceBatchClose(call);
  if (member == "batchClear") return batchClear(call);
  if (member == "deleteTransaction") return deleteTransaction(call);
  if (member == "safUpload") return safUpload(call);
  if (member == "deleteSafFile") return deleteSafFile(call);
  throw std::invalid_argument("the simulated Batch group has no member " + std::string(member));
}

// ---- The Form group: the terminal's screen and the customer in front of it.

constexpr std::int32_t kSignatureNotProvided = 1;
// The two sign statuses showTextBox reports: with a signature when the request asked for a box,
// without one otherwise.
constexpr std::int32_t kSignatureProvided = 2;
constexpr std::int32_t kTerminalPreferenceBox = 2;  // and the two displays after it
constexpr const char16_t* kSimulatedSignature = u"10,20^30,40^0,65535^50,60~";

// The customer's answer by default: the first button or label, the default value
// typed, a signature where a box asks for one; a script sets others over it.
std::shared_ptr<SimulatedObject> simulateForm(std::string_view member, const SimulatedCall& call) {
  std::string className = "POSLinkAdmin.Form." + std::string(member) + "Response";
  // Index 18 is the first character after "POSLinkAdmin.Form.", so "showDialog" leads to
  // "POSLinkAdmin.Form.ShowDialogResponse". The index must change together with that prefix.
  className[18] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[18])));
  auto response = makeOf(className.c_str());
  response->set("responseCode", ComText(u"000000"));
  response->set("responseMessage", ComText(u"OK"));
  if (member == "showDialog") {
    response->set("buttonNumber", ComText(u"1"));
  } else if (member == "showDialogForm") {
    response->set("labelSelected", ComText(u"1"));
  } else if (member == "inputText") {
    // Answers as if the customer accepted the text already offered; without a default the text is
    // empty, not null.
    response->set("text", textOf(call.request.value("defaultValue")).value_or(ComText()));
  } else if (member == "showTextBox") {
    // Values from 2 up ask for a box. With 2 the status is "provided" and signature data comes
    // along; with 0 or 1 the data is empty text.
    const bool boxAsked = integerOf(call.request.value("signatureBox")) >= kTerminalPreferenceBox;
    response->set("buttonNumber", ComText(u"1"));
    response->set("signStatus", boxAsked ? kSignatureProvided : kSignatureNotProvided);
    response->set("signatureData", ComText(boxAsked ? kSimulatedSignature : u""));
  } else if (member == "removeCard" || member == "showMessageCenter") {
    response->set("pinpadType", integerOf(call.request.value("pinpadType")));
  }
  if (call.carryOut) {
    std::lock_guard lock(call.state.mutex);
    // Each Form member other than clearMessage replaces the screen with a copy of its request, so
    // later changes to the request do not alter what was shown.
    call.state.formScreen = member == "clearMessage" ? nullptr : std::make_shared<const SimulatedObject>(call.request);
  }
  return response;
}

// ---- The Device, Payload and PED group objects.

std::shared_ptr<SimulatedObject> simulateDeviceGroupMember(const char* accessor, std::string_view member,
                                                           const SimulatedCall& call) {
  // Held during the whole simulation, because the device store is passed by reference. The code
  // called must not take this mutex itself.
  std::lock_guard lock(call.state.mutex);
  // A class with no properties marks a member that takes no request, and the simulation is then
  // given a null pointer.
  const SimulatedObject* request = call.request.libraryClass().count > 0 ? &call.request : nullptr;
  return simulateDeviceGroups(accessor, member, call.state.device, request, call.carryOut);
}

// GroupSimulation's function pointer passes no accessor, so this wrapper and the next two each fix
// one and share the locked code above.
std::shared_ptr<SimulatedObject> simulateDeviceGroup(std::string_view member, const SimulatedCall& call) {
  return simulateDeviceGroupMember("device", member, call);
}
std::shared_ptr<SimulatedObject> simulatePayloadGroup(std::string_view member, const SimulatedCall& call) {
  return simulateDeviceGroupMember("payload", member, call);
}
std::shared_ptr<SimulatedObject> simulatePedGroup(std::string_view member, const SimulatedCall& call) {
  return simulateDeviceGroupMember("ped", member, call);
}

// ---- The Manage group object.

std::shared_ptr<SimulatedObject> simulateManageGroup(std::string_view member, const SimulatedCall& call) {
  std::lock_guard lock(call.state.mutex);
  // Matches what logUpload reports, so both show one terminal. An upload script without a serial
  // number gives empty text; "SIM0001" is used only when there is no upload script.
  const ComText serial = call.state.upload ? call.state.upload->serialNumber.value_or(ComText()) : ComText(u"SIM0001");
  const SimulatedObject* request = call.request.libraryClass().count > 0 ? &call.request : nullptr;
  return simulateManage(member, call.state.manage, request, call.carryOut, serial);
}

// ---- The Report group object: reports drawn from the records the terminal keeps.

using ReportRecord = State::ReportRecord;

// For the EDC type 1 means all tenders, so the tenders themselves begin at 2.
constexpr std::int32_t kEdcAll = 1;
constexpr std::int32_t kRetrieveLast = 2;
constexpr std::int32_t kSuccessfulOnly = 1;
constexpr std::int32_t kFailedOnly = 2;
constexpr std::int32_t kSafReportNew = 1;
constexpr std::int32_t kSafReportFailed = 2;

// Reports success even when nothing is found; a caller must look at the other fields to see
// whether there was a record.
std::shared_ptr<SimulatedObject> reportResponse(const char* className) {
  auto response = makeOf(className);
  response->set("responseCode", ComText(u"000000"));
  response->set("responseMessage", ComText(u"OK"));
  return response;
}

void setObject(SimulatedObject& object, std::string_view field, std::shared_ptr<SimulatedObject> nested) {
  // Converts to the pointer type that put() looks for when a property holds an object.
  object.set(field, std::shared_ptr<LibraryObject>(std::move(nested)));
}

// The records of the open batch: the approved ones still in it, and the declines.
std::vector<ReportRecord> openRecords(State& state) {
  // Returns copies, so callers can filter and add up without the lock. It takes the lock itself
  // and must be called without it.
  std::lock_guard lock(state.mutex);
  std::vector<ReportRecord> records;
  for (const ReportRecord& r : state.reportRecords) {
    if (r.batchNumber != state.batchNumber) continue;
    // Leaves out sales that were voided, deleted or cleared, as their entries are gone. Approved
    // voids and adjusts have no entry of their own and are left out too.
    const bool inBatch = std::any_of(state.batch.begin(), state.batch.end(),
                                     [&](const BatchEntry& e) { return e.referenceNumber == r.referenceNumber; });
    if (!r.approved || inBatch) records.push_back(r);
  }
  return records;
}

// A filter of a request: NotSet (and All, for the EDC type) matches every record.
bool matches(std::int32_t asked, std::int32_t value, bool allCounts = false) {
  // allCounts is needed because 1 means "all" for the EDC type alone. For a card type 1 is a real
  // value, Visa, and must match only itself.
  return asked == 0 || (allCounts && asked == kEdcAll) || asked == value;
}

// The blocks a report of one record carries, by what its class has.
void describeRecord(SimulatedObject& response, const ReportRecord& r) {
  // Shared by the detail, failed and host detail reports. Only the cashier block is optional here:
  // the response class has to have the other fields, as setting a missing one throws.
  auto host = makeOf("POSLinkSemiIntegration.Report.HostInformationResponse");
  host->set("hostResponseCode", ComText(r.approved ? u"00" : u"05"));
  host->set("hostResponseMessage", r.responseMessage);
  host->set("authorizationCode", r.authorizationCode);
  host->set("hostReferenceNumber", r.referenceNumber);
  host->set("batchNumber", textOfNumber(r.batchNumber));
  setObject(response, "hostInformation", host);
  response.set("edcType", r.edcType);
  response.set("transactionType", r.transactionType);
  auto amounts = makeOf("POSLinkSemiIntegration.Report.AmountResponse");
  amounts->set("approvedAmount", r.approvedAmount);
  setObject(response, "amountInformation", amounts);
  auto account = makeOf("POSLinkSemiIntegration.Report.AccountResponse");
  account->set("account", r.maskedAccount);
  account->set("entryMode", kChip);
  account->set("cardType", r.cardType);
  setObject(response, "accountInformation", account);
  auto trace = makeOf("POSLinkSemiIntegration.Report.TraceResponse");
  trace->set("referenceNumber", r.referenceNumber);
  trace->set("ecrReferenceNumber", r.ecrReference);
  trace->set("timeStamp", r.timeStamp);
  setObject(response, "traceInformation", trace);
  if (response.libraryClass().placeOf("cashierInformation") != 0) {
    auto cashier = makeOf("POSLinkSemiIntegration.Report.CashierResponse");
    cashier->set("clerkId", r.clerkId);
    setObject(response, "cashierInformation", cashier);
  }
}

struct TenderTotals {
  std::int64_t saleCount = 0, saleCents = 0, returnCount = 0, returnCents = 0, authCount = 0, authCents = 0;
};

// Adds up the open batch's approved records by tender, after the EDC and card filters, and then
// writes one block for each tender found.
std::shared_ptr<SimulatedObject> localTotalReport(const SimulatedCall& call) {
  const std::int32_t edc = integerOf(call.request.value("edcType"));
  const std::int32_t card = integerOf(call.request.value("cardType"));
  std::map<std::int32_t, TenderTotals> byTender;
  std::int64_t count = 0;
  for (const ReportRecord& r : openRecords(call.state)) {
    if (!r.approved || !matches(edc, r.edcType, true) || !matches(card, r.cardType)) continue;
    // The first record of a tender creates its totals at zero.
    TenderTotals& t = byTender[r.edcType];
    const std::int64_t cents = centsOf(r.approvedAmount);
    // Returns are kept apart as positive figures here, while hostReport and historyReport subtract
    // them.
    if (r.transactionType == kReturn) {
      ++t.returnCount;
      t.returnCents += cents;
    } else if (r.transactionType == kAuthorization) {
      ++t.authCount;
      t.authCents += cents;
    } else {
      // Only sales get this far: openRecords keeps an approved record only if it has a batch
      // entry, and those are sales, authorizations and returns.
      ++t.saleCount;
      t.saleCents += cents;
    }
    ++count;
  }
  // A tender asked for by name is reported even with nothing in it.
  if (edc > kEdcAll) byTender.try_emplace(edc);
  constexpr std::tuple<std::int32_t, const char*, const char*> kBlocks[] = {
      {2, "creditTotals", "POSLinkSemiIntegration.Report.CreditTotals"},
      {3, "debitTotals", "POSLinkSemiIntegration.Report.DebitTotals"},
      {4, "ebtTotals", "POSLinkSemiIntegration.Report.EbtTotals"},
      {5, "giftTotals", "POSLinkSemiIntegration.Report.GiftTotals"},
      {6, "loyaltyTotals", "POSLinkSemiIntegration.Report.LoyaltyTotals"},
      {7, "cashTotals", "POSLinkSemiIntegration.Report.CashTotals"}};
  // EDC types 8 and 9 have no block in the table; their records count in transactionTotals only.
  auto totals = makeOf("POSLinkSemiIntegration.Report.Totals");
  for (const auto& [tender, field, className] : kBlocks) {
    const auto it = byTender.find(tender);
    if (it == byTender.end()) continue;
    const TenderTotals& t = it->second;
    auto block = makeOf(className);
    // Loyalty counts its sales as redemptions.
    const bool loyalty = tender == 6;
    block->set(loyalty ? "redeemCount" : "saleCount", textOfNumber(t.saleCount));
    block->set(loyalty ? "redeemAmount" : "saleAmount", textOfNumber(t.saleCents));
    block->set("returnCount", textOfNumber(t.returnCount));
    block->set("returnAmount", textOfNumber(t.returnCents));
    // Not every totals class has the authorization fields, and setting a missing one would throw.
    if (block->libraryClass().placeOf("authorizationCount") != 0) {
      block->set("authorizationCount", textOfNumber(t.authCount));
      block->set("authorizationAmount", textOfNumber(t.authCents));
    }
    setObject(*totals, field, block);
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.LocalTotalReportResponse");
  response->set("edcType", edc);
  setObject(*response, "totals", totals);
  response->set("transactionTotals", textOfNumber(count));
  return response;
}

// Filters the open records first, then picks one of the remainder: the newest if the request asks
// for the last, otherwise the first that matches a number or code in the request.
std::shared_ptr<SimulatedObject> localDetailReport(const SimulatedCall& call) {
  const SimulatedObject& q = call.request;
  const auto text = [&](std::string_view field) { return textOf(q.value(field)).value_or(ComText()); };
  const std::int32_t result = integerOf(q.value("transactionResultType"));
  std::vector<ReportRecord> candidates;
  for (const ReportRecord& r : openRecords(call.state)) {
    if (!matches(integerOf(q.value("edcType")), r.edcType, true) ||
        !matches(integerOf(q.value("transactionType")), r.transactionType) ||
        !matches(integerOf(q.value("cardType")), r.cardType) || (result == kSuccessfulOnly && !r.approved) ||
        (result == kFailedOnly && r.approved)) {
      continue;
    }
    candidates.push_back(r);
  }
  // Texts left null or empty are skipped in the comparison below, so they do not match records
  // whose own field is empty, such as the authorization code of a decline.
  const ComText record = text("recordNumber"), original = text("originalReferenceNumber"),
                authorization = text("authorizationCode"), ecr = text("ecrReferenceNumber");
  // Points into candidates, which therefore must not change until describeRecord has used it.
  const ReportRecord* found = nullptr;
  if (integerOf(q.value("lastTransaction")) == kRetrieveLast) {
    // Records are in the order they were answered, so the back is the latest. The identifying
    // texts are ignored on this path.
    if (!candidates.empty()) found = &candidates.back();
  } else {
    for (const ReportRecord& r : candidates) {
      if ((!record.empty() && record == textOfNumber(r.recordNumber)) ||
          (!original.empty() && original == r.referenceNumber) ||
          (!authorization.empty() && authorization == r.authorizationCode) || (!ecr.empty() && ecr == r.ecrReference)) {
        found = &r;
        break;
      }
    }
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.LocalDetailReportResponse");
  // Counts the records that passed the filters, not the matches by number, and is set even when no
  // record is picked.
  response->set("totalRecord", textOfNumber(static_cast<std::int64_t>(candidates.size())));
  if (found == nullptr) return response;
  response->set("recordNumber", textOfNumber(found->recordNumber));
  describeRecord(*response, *found);
  return response;
}

std::shared_ptr<SimulatedObject> localFailedReport(const SimulatedCall& call) {
  auto response = reportResponse("POSLinkSemiIntegration.Report.LocalFailedReportResponse");
  // Kept in a named vector because the iterator found below points into it.
  const std::vector<ReportRecord> records = openRecords(call.state);
  // Searches from the back and so finds the latest decline. A void or adjust refused for a missing
  // original counts as one.
  const auto last = std::find_if(records.rbegin(), records.rend(), [](const ReportRecord& r) { return !r.approved; });
  if (last != records.rend()) describeRecord(*response, *last);
  return response;
}

std::shared_ptr<SimulatedObject> hostDetailReport(const SimulatedCall& call) {
  const ComText reference = textOf(call.request.value("hostReferenceNumber")).value_or(ComText());
  const ComText authorization = textOf(call.request.value("authorizationCode")).value_or(ComText());
  // Looks through the full history, so settled and voided transactions are found as well. The
  // record is copied out so that the response can be built without the lock.
  std::optional<ReportRecord> found;
  {
    std::lock_guard lock(call.state.mutex);
    for (const ReportRecord& r : call.state.reportRecords) {
      if ((!reference.empty() && reference == r.referenceNumber) ||
          (!authorization.empty() && authorization == r.authorizationCode)) {
        found = r;
        break;
      }
    }
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.HostDetailReportResponse");
  if (found) describeRecord(*response, *found);
  return response;
}

// The open batch's summary, one line per tender that has approved records.
std::shared_ptr<SimulatedObject> hostReport(const SimulatedCall& call) {
  // Indexed by EDC type. The first two places are empty because edcTypeOf returns 2 to 9.
  constexpr const char* kTenderNames[] = {"", "", "CREDIT", "DEBIT", "EBT", "GIFT", "LOYALTY", "CASH", "QR", "OTHER"};
  std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>> byTender;
  int batch = 0;
  {
    // This scope gives the mutex back before openRecords takes it again.
    std::lock_guard lock(call.state.mutex);
    batch = call.state.batchNumber;
  }
  for (const ReportRecord& r : openRecords(call.state)) {
    if (!r.approved) continue;
    auto& [count, cents] = byTender[r.edcType];
    ++count;
    // A return lowers the amount but raises the count: a sale of 1000 and a return of 300 give
    // COUNT 2 AMOUNT 700.
    cents += r.transactionType == kReturn ? -centsOf(r.approvedAmount) : centsOf(r.approvedAmount);
  }
  TextArray lines;
  const auto line = [&](const std::string& text) { lines.emplace_back(ComText(text.begin(), text.end())); };
  line("BATCH " + std::to_string(batch));
  // The map is sorted by key, so the lines come in the order of the EDC types after the batch
  // line.
  for (const auto& [tender, figures] : byTender) {
    line(std::string(kTenderNames[tender]) + " COUNT " + std::to_string(figures.first) + " AMOUNT " +
         std::to_string(figures.second));
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.HostReportResponse");
  // Has to come before the next line, which moves the lines away. The number includes the batch
  // line.
  response->set("lineNumber", textOfNumber(static_cast<std::int64_t>(lines.size())));
  response->set("linesMessage", std::move(lines));
  response->set("reportType", ComText(u"SUMMARY"));
  response->set("timeStamp", nowStamp());
  return response;
}

// The last settled batch's counts and amounts by tender.
std::shared_ptr<SimulatedObject> historyReport(const SimulatedCall& call) {
  // A copy of the latest settled batch, or empty before the first close; the sums below then run
  // without the lock.
  std::optional<State::SettledBatch> last;
  {
    std::lock_guard lock(call.state.mutex);
    if (!call.state.settledBatches.empty()) last = call.state.settledBatches.back();
  }
  constexpr std::pair<std::int32_t, const char*> kTenders[] = {{2, "credit"}, {3, "debit"},   {4, "ebt"},
                                                               {5, "gift"},   {6, "loyalty"}, {7, "cash"}};
  auto counts = makeOf("POSLinkSemiIntegration.Report.EdcTotalCount");
  auto amounts = makeOf("POSLinkSemiIntegration.Report.EdcTotalAmount");
  // Goes through the records once per tender, so each field is set even when its count is 0. EDC
  // types 8 and 9 are not in the table and do not appear.
  for (const auto& [tender, prefix] : kTenders) {
    std::int64_t count = 0, cents = 0;
    if (last) {
      for (const ReportRecord& r : last->records) {
        if (r.edcType != tender) continue;
        ++count;
        cents += r.transactionType == kReturn ? -centsOf(r.approvedAmount) : centsOf(r.approvedAmount);
      }
    }
    // Builds the field name from the prefix: "credit" gives "creditCount" and "creditAmount".
    counts->set(std::string(prefix) + "Count", textOfNumber(count));
    amounts->set(std::string(prefix) + "Amount", textOfNumber(cents));
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.HistoryReportResponse");
  setObject(*response, "edcTotalCount", counts);
  setObject(*response, "edcTotalAmount", amounts);
  // Before the first close the time stamp and batch number stay unset, which tells "no batch yet"
  // from an empty batch.
  if (last) {
    response->set("timeStamp", last->settlementDate);
    response->set("batchNumber", textOfNumber(last->number));
  }
  return response;
}

// Lists the settled batches oldest first. makeOf does not take the mutex, so the items can be
// built while it is held.
std::shared_ptr<SimulatedObject> getBatchHistoryList(const SimulatedCall& call) {
  ObjectArray history;
  {
    std::lock_guard lock(call.state.mutex);
    for (const State::SettledBatch& b : call.state.settledBatches) {
      auto item = makeOf("POSLinkSemiIntegration.Report.BatchHistory");
      item->set("batchNumber", textOfNumber(b.number));
      item->set("settlementDate", b.settlementDate);
      history.push_back(std::move(item));
    }
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.GetBatchHistoryListResponse");
  response->set("batchHistoryList", std::move(history));
  return response;
}

// The stored offline records the indicator picks, counted by card type.
std::shared_ptr<SimulatedObject> safSummaryReport(const SimulatedCall& call) {
  // The position here is the index into counts and cents below, and the numbers in kPlaces refer
  // to it, so a card must not be inserted in the middle without changing those.
  constexpr const char* kCards[] = {"visa",          "masterCard", "amex",     "diners",    "discover",
                                    "jcb",           "enRoute",    "extended", "visaFleet", "masterCardFleet",
                                    "fleetOne",      "fleetwide",  "fuelman",  "gascard",   "voyager",
                                    "wrightExpress", "interac",    "cup",      "maestro",   "sinclair"};
  // The block's place for each card type index; the rest count as extended.
  const auto placeOfCard = [](std::int32_t cardType) -> int {
    // The two orders differ in places: card type 5 is place 3 (diners) and card type 4 is place 4
    // (discover). Card type 8 is not listed and falls to place 7, as do unknown types.
    constexpr std::pair<std::int32_t, int> kPlaces[] = {
        {1, 0},   {2, 1},   {3, 2},   {5, 3},   {4, 4},   {7, 5},   {6, 6},   {9, 8},   {10, 9}, {11, 10},
        {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 17}, {19, 18}, {20, 19}};
    for (const auto& [card, place] : kPlaces) {
      if (card == cardType) return place;
    }
    return 7;
  };
  const std::int32_t indicator = integerOf(call.request.value("safIndicator"));
  std::int64_t counts[std::size(kCards)] = {};
  std::int64_t cents[std::size(kCards)] = {};
  {
    std::lock_guard lock(call.state.mutex);
    for (const SafRecord& r : call.state.saf) {
      // 1 drops the failed records and 2 drops the others; any other indicator keeps both kinds.
      if ((indicator == kSafReportNew && r.failed) || (indicator == kSafReportFailed && !r.failed)) continue;
      const int place = placeOfCard(r.cardType);
      ++counts[place];
      cents[place] += centsOf(r.amount);
    }
  }
  auto count = makeOf("POSLinkSemiIntegration.Report.CardTotalCount");
  auto amount = makeOf("POSLinkSemiIntegration.Report.CardTotalAmount");
  for (std::size_t i = 0; i < std::size(kCards); ++i) {
    // Every card gets its two fields, with "0" where nothing was stored.
    count->set(std::string(kCards[i]) + "Count", textOfNumber(counts[i]));
    amount->set(std::string(kCards[i]) + "Amount", textOfNumber(cents[i]));
  }
  auto response = reportResponse("POSLinkSemiIntegration.Report.SafSummaryReportResponse");
  setObject(*response, "cardTotalCount", count);
  setObject(*response, "cardTotalAmount", amount);
  return response;
}

// The Report group object's simulation: one answer per member, by name.
std::shared_ptr<SimulatedObject> simulateReport(std::string_view member, const SimulatedCall& call) {
  // As in simulateBatch, a new member needs its own branch, or calling it throws.
  if (member == "localTotalReport") return localTotalReport(call);
  if (member == "localDetailReport") return localDetailReport(call);
  if (member == "localFailedReport") return localFailedReport(call);
  if (member == "hostReport") return hostReport(call);
  if (member == "historyReport") return historyReport(call);
  if (member == "safSummaryReport") return safSummaryReport(call);
  if (member == "hostDetailReport") return hostDetailReport(call);
  if (member == "getBatchHistoryList") return getBatchHistoryList(call);
  throw std::invalid_argument("the simulated Report group has no member " + std::string(member));
}

// ---- Group objects: the member's simulation, then the test's script over it.

// The groups the terminal simulates, by accessor; a member of any other group
// answers an empty response of its class.
struct GroupSimulation {
  // Accessor and function stay together, so adding a group to the simulation takes one line in the
  // table below.
  const char* accessor;
  std::shared_ptr<SimulatedObject> (*answer)(std::string_view member, const SimulatedCall& call);
};
constexpr GroupSimulation kSimulations[] = {
    {"batch", &simulateBatch},
    {"device", &simulateDeviceGroup},
    {"manage", &simulateManageGroup},
    {"payload", &simulatePayloadGroup},
    {"ped", &simulatePedGroup},
    {"report", &simulateReport},
    {"form", &simulateForm},
};

// Null means the group has no simulation, and the caller then makes an empty response of the
// member's class.
const GroupSimulation* simulationOf(std::string_view accessor) {
  for (const GroupSimulation& g : kSimulations) {
    if (accessor == g.accessor) return &g;
  }
  return nullptr;
}

class SimGroupObject final : public GroupObject {
 public:
  SimGroupObject(std::shared_ptr<State> state, int terminal, const LibraryGroup& group)
      : state_(std::move(state)), terminal_(terminal), group_(group) {}

  // Runs one group member: waits, reads its script, simulates it, lays the scripted properties
  // over the result, and records the call. The index must lie within the group's member table.
  TransactionAnswer call(int member, const std::shared_ptr<LibraryRecord>& request) override {
    if (member < 0 || static_cast<std::size_t>(member) >= group_.count) {
      throw std::invalid_argument(std::string(group_.accessor) + " has no member " + std::to_string(member));
    }
    const LibraryMember& m = group_.members[member];
    // Waiting comes before the script is read, so a script set while answers are held applies to
    // the call once it is released.
    state_->waitIfHeld(terminal_);
    MemberScript script;
    BatchScript batchScript;
    const bool isBatch = std::string_view(group_.accessor) == "batch";
    {
      std::lock_guard lock(state_->mutex);
      const auto it = state_->memberScripts.find(scriptKey(m.name));
      if (it != state_->memberScripts.end()) script = it->second;
      if (isBatch) batchScript = state_->batchScript;
    }
    // The script has been copied by now, so changing it does not free this call; a cancel on the
    // terminal or the end of the library does.
    if (script.hold) state_->waitForCancel(terminal_);
    state_->record(std::string(m.name) + " #" + std::to_string(terminal_));
    // The member's own script wins, then the batch script for the Batch group, then 0. With a
    // member code of 5 and a batch code of 3 the result is 5.
    const std::int32_t code = script.resultCode.value_or(isBatch ? batchScript.resultCode : 0);
    const bool noResponse = script.noResponse || (isBatch && batchScript.noResponse);
    const auto simRequest = std::dynamic_pointer_cast<SimulatedObject>(request);
    std::shared_ptr<SimulatedObject> response;
    // A member that expects a request but gets null or a foreign object has no simulation and no
    // response; its result and the recorded call are still produced.
    if (m.requestClass == nullptr || simRequest) {
      // A nonzero code or a missing response makes the simulation leave the terminal's state
      // alone, so a scripted failure has no effect behind it.
      const bool carryOut = code == 0 && !noResponse;
      // A member that takes no request is simulated over an object without properties.
      static constexpr LibraryClass kNoRequest{"", "", "", false, nullptr, 0};
      const SimulatedObject noRequest(kNoRequest);
      const SimulatedObject* given = simRequest ? simRequest.get() : (m.requestClass == nullptr ? &noRequest : nullptr);
      if (const GroupSimulation* simulation = simulationOf(group_.accessor); simulation && given) {
        response = simulation->answer(m.name, SimulatedCall{*state_, *given, carryOut, batchScript});
      } else {
        response = makeOf(m.responseClass);
      }
      // Comes last so that scripted values replace simulated ones. A field the class lacks, or a
      // value of the wrong kind, throws.
      for (const auto& [field, value] : script.properties) response->set(field, value);
    }
    // Dropped only now because the simulation above has run either way; groupCalls then also shows
    // a null response.
    if (noResponse) response.reset();
    TransactionAnswer out;
    if (!script.noResult) out.result = std::make_shared<SimExecutionResult>(code);
    out.response = response;
    // Taken after the simulation has finished, since the simulations lock the same mutex.
    std::lock_guard lock(state_->mutex);
    state_->groupCalls.push_back({group_.accessor, m.name, terminal_, simRequest, response});
    return out;
  }

 private:
  std::string scriptKey(const char* member) const { return std::string(group_.accessor) + "." + member; }
  std::shared_ptr<State> state_;
  int terminal_;
  // A reference, so the group's library description has to outlive this object.
  const LibraryGroup& group_;
};

// A group object whose members give command objects (the Device group): the group
// itself runs nothing, so a bridge that skips the command layer fails its call.
class SimCommandObject final : public CommandObject {
 public:
  SimCommandObject(std::shared_ptr<SimGroupObject> group, int member) : group_(std::move(group)), member_(member) {}
  TransactionAnswer run(const std::shared_ptr<LibraryRecord>& request) override { return group_->call(member_, request); }

 private:
  std::shared_ptr<SimGroupObject> group_;
  int member_;
};

class SimCommandGroupObject final : public GroupObject, public CommandGroupObject {
 public:
  SimCommandGroupObject(std::shared_ptr<SimGroupObject> group, const LibraryGroup& library)
      : group_(std::move(group)), library_(library) {}
  // Throws on purpose: a direct call would hide that the caller skipped the command objects.
  TransactionAnswer call(int, const std::shared_ptr<LibraryRecord>&) override {
    throw std::logic_error(std::string("the ") + library_.accessor + " group runs its commands through command objects");
  }
  std::shared_ptr<CommandObject> command(int member) override {
    // An index out of range gives null here, while SimGroupObject::call throws for it.
    if (member < 0 || static_cast<std::size_t>(member) >= library_.count) return nullptr;
    return std::make_shared<SimCommandObject>(group_, member);
  }

 private:
  std::shared_ptr<SimGroupObject> group_;
  const LibraryGroup& library_;
};

// Groups named here are wrapped so that their members are reached only through command objects.
constexpr std::string_view kCommandLayerGroups[] = {"device"};

// An unknown accessor and a group switched off by setHasGroup both give null. Each request makes a
// new object, but the state behind it is shared, so nothing is lost between them.
std::shared_ptr<GroupObject> SimTerminal::group(std::string_view accessor) {
  const LibraryGroup* group = findLibraryGroup(accessor);
  if (group == nullptr) return nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->groupsAbsent.count(accessor) > 0) return nullptr;
  }
  auto object = std::make_shared<SimGroupObject>(state_, id_, *group);
  for (std::string_view layered : kCommandLayerGroups) {
    if (accessor == layered) return std::make_shared<SimCommandGroupObject>(std::move(object), *group);
  }
  return object;
}

class SimPOSLinkSemi final : public POSLinkSemi {
 public:
  explicit SimPOSLinkSemi(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<Terminal> getTerminal(const std::shared_ptr<CommunicationSetting>& setting) override {
    // Waits under number 0, which no terminal has, so a cancel cannot release it; releaseAnswers
    // or the end of the library does.
    state_->waitIfHeld(0);
    std::lock_guard lock(state_->mutex);
    // Noted before the checks below, so a failed connection is still seen by the test; a null
    // setting leaves an empty record.
    state_->settingsSeen.push_back(setting ? seenOf(*setting) : SimulatedTerminalLibrary::CommSettingSeen{});
    // The number is used up even when no terminal is returned, so a failed attempt leaves a gap in
    // the numbering.
    const int id = state_->nextTerminal++;
    state_->events.push_back("getTerminal #" + std::to_string(id));
    if (!state_->reachesTerminal || !setting) return nullptr;
    // Counted here rather than in SimTerminal's constructor, under the lock already held; its
    // destructor takes it back.
    ++state_->liveTerminals;
    return std::make_shared<SimTerminal>(state_, id);
  }
  void removeTerminal(const std::shared_ptr<Terminal>& terminal) override {
    // Only logs the call. The terminal stays counted as live until its last reference is dropped.
    const auto* sim = dynamic_cast<const SimTerminal*>(terminal.get());
    state_->record("remove #" + std::to_string(sim ? sim->id() : 0));
  }
  void setLogSetting(const std::shared_ptr<LogSetting>& setting) override {
    std::lock_guard lock(state_->mutex);
    state_->events.push_back("setLogSetting");
    // Stores a copy, so what the caller sets on the object afterwards does not change what was
    // applied.
    if (const auto* sim = dynamic_cast<const SimLogSetting*>(setting.get())) state_->logSettings.push_back(sim->seen_);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

// Has one value per property of its class. Places count from 1, so place n is values_[n - 1], and
// 0 is left to mean "no such field".
SimulatedObject::SimulatedObject(const LibraryClass& libraryClass)
    : class_(libraryClass), values_(libraryClass.count) {}

// Checks the place, the kind and the range before storing, so a wrong write fails at once and
// leaves the object and its log as they were.
void SimulatedObject::put(int place, PropertyValue value) {
  if (place < 1 || static_cast<std::size_t>(place) > class_.count) {
    throw std::invalid_argument(std::string(class_.name) + " has no property " + std::to_string(place));
  }
  const LibraryProperty& p = class_.properties[place - 1];
  bool fits = false;
  switch (p.kind) {
    // Does not fit whatever the value is, so writing such a property throws with its own message.
    case PropertyKind::Unused:
      break;
    // A null BSTR is a text too, as a response's getter may give one.
    case PropertyKind::Text:
      fits = std::holds_alternative<ComText>(value) || std::holds_alternative<std::monostate>(value);
      break;
    case PropertyKind::Integer:
    // A flag travels as an integer; the test further down limits it to 0 or 1.
    case PropertyKind::Flag:
      fits = std::holds_alternative<std::int32_t>(value);
      break;
    case PropertyKind::Object:
      // A null object is allowed, but the array kinds below accept only an array, which may be
      // empty.
      fits = std::holds_alternative<std::shared_ptr<LibraryObject>>(value) ||
             std::holds_alternative<std::monostate>(value);
      break;
    case PropertyKind::ObjectArray:
      fits = std::holds_alternative<ObjectArray>(value);
      break;
    case PropertyKind::TextArray:
      fits = std::holds_alternative<TextArray>(value);
      break;
    case PropertyKind::IntegerArray:
      fits = std::holds_alternative<IntegerArray>(value);
      break;
  }
  if (!fits) {
    throw std::invalid_argument(
        std::string(class_.name) + " property " + std::to_string(place) +
        (p.kind == PropertyKind::Unused ? " is not the bridge's to set" : " takes another kind"));
  }
  // Reached only after the kind was checked, so std::get finds the integer.
  if (p.kind == PropertyKind::Flag && std::get<std::int32_t>(value) != 0 && std::get<std::int32_t>(value) != 1) {
    throw std::invalid_argument(std::string(class_.name) + "." + p.name + " takes 0 or 1");
  }
  // Copied here and moved into the log on the next line; in the other order the stored value would
  // be taken from an emptied one.
  values_[place - 1] = value;
  puts_.push_back({place, std::move(value)});
}

PropertyValue SimulatedObject::get(int place) const {
  // Logs the read before checking the place, so reads of places that do not exist are seen too.
  // value() and object() come through here as well, which means the simulation's own reads of a
  // request are logged with the caller's.
  gets_.push_back(place);
  // Unlike put, an invalid place gives a default value and does not throw.
  if (place < 1 || static_cast<std::size_t>(place) > class_.count) return {};
  return values_[place - 1];
}

int SimulatedObject::placeOf(std::string_view field) const {
  // Turns the class's 0 for an unknown field into an exception; code that expects a field may be
  // missing asks libraryClass() instead.
  const int place = class_.placeOf(field);
  if (place == 0) throw std::invalid_argument(std::string(class_.name) + " has no property " + std::string(field));
  return place;
}

void SimulatedObject::set(std::string_view field, PropertyValue value) { put(placeOf(field), std::move(value)); }

PropertyValue SimulatedObject::value(std::string_view field) const { return get(placeOf(field)); }

// Null when the property is unset, holds something other than an object, or holds an object that
// is not a SimulatedObject.
std::shared_ptr<SimulatedObject> SimulatedObject::object(std::string_view field) const {
  const PropertyValue v = value(field);
  if (const auto* o = std::get_if<std::shared_ptr<LibraryObject>>(&v)) {
    return std::dynamic_pointer_cast<SimulatedObject>(*o);
  }
  return nullptr;
}

SimulatedTerminalLibrary::SimulatedTerminalLibrary() : state_(std::make_shared<State>()) { state_->owner = this; }

// Objects handed out may outlive the library. Clearing owner stops later scripted responses from
// using it, and closing ends the waits for a cancel.
SimulatedTerminalLibrary::~SimulatedTerminalLibrary() {
  {
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    state_->closing = true;
  }
  // Takes the mutex itself, hence the scope above. Its notify also wakes the calls in
  // waitForCancel, which then see closing.
  releaseAnswers();
}

// Applies to calls that read their script after this point; one already running keeps its copy.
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

void SimulatedTerminalLibrary::setHasGroup(std::string_view accessor, bool has) {
  std::lock_guard lock(state_->mutex);
  // Only absent groups are stored, so a group is present unless it was switched off. Repeating a
  // setting changes nothing.
  if (has) {
    state_->groupsAbsent.erase(std::string(accessor));
  } else {
    state_->groupsAbsent.insert(std::string(accessor));
  }
}

void SimulatedTerminalLibrary::setMemberScript(std::string_view accessor, std::string_view member,
                                               std::optional<MemberScript> script) {
  // Must be built in the same form as SimGroupObject::scriptKey, or the script is not found.
  const std::string key = std::string(accessor) + "." + std::string(member);
  std::lock_guard lock(state_->mutex);
  if (script) {
    state_->memberScripts[key] = std::move(*script);
  } else {
    // No script given removes the earlier one, and the member goes back to its plain simulation.
    state_->memberScripts.erase(key);
  }
}

void SimulatedTerminalLibrary::seedSaf(std::vector<SafRecord> records) {
  std::lock_guard lock(state_->mutex);
  // Replaces the stored records instead of adding to them.
  state_->saf = std::move(records);
}

std::vector<SafRecord> SimulatedTerminalLibrary::saf() const {
  std::lock_guard lock(state_->mutex);
  // Like the other getters here, gives a copy taken under the lock, which does not follow later
  // calls.
  return state_->saf;
}

std::vector<SimulatedTerminalLibrary::GroupCallSeen> SimulatedTerminalLibrary::groupCalls() const {
  std::lock_guard lock(state_->mutex);
  return state_->groupCalls;
}

std::shared_ptr<const SimulatedObject> SimulatedTerminalLibrary::formScreen() const {
  std::lock_guard lock(state_->mutex);
  return state_->formScreen;
}

std::shared_ptr<SimulatedObject> SimulatedTerminalLibrary::makeObject(std::string_view className) {
  // Ignores setRegistered, setCreatable and the class's creatable flag, and throws on an unknown
  // name where createObject returns null.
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

// Null stands for an object that could not be created: the library is unregistered, this id is
// switched off, or the id is unknown or not creatable. The special classes are tested first; the
// others become plain SimulatedObjects.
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
  // Also decides the serial number the Manage group reports, not just the result of logUpload.
  state_->upload = std::move(result);
}

void SimulatedTerminalLibrary::holdAnswers() {
  std::lock_guard lock(state_->mutex);
  // Stops calls when they reach waitIfHeld; those already past it run to their end.
  state_->held = true;
}

void SimulatedTerminalLibrary::releaseAnswers() {
  std::lock_guard lock(state_->mutex);
  // Frees every call in waitIfHeld, but not a member whose script sets hold: that one needs a
  // cancel.
  state_->held = false;
  state_->changed.notify_all();
}

bool SimulatedTerminalLibrary::waitForHeldCalls(int count) const {
  std::unique_lock lock(state_->mutex);
  // Gives up after ten seconds and returns false, so a missing call fails a test instead of
  // hanging it. Waiting here before a cancel or release makes sure the call has really blocked.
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

bool SimulatedTerminalLibrary::waitForLiveTerminalsAtMost(int count) const {
  std::unique_lock lock(state_->mutex);
  // Woken by SimTerminal's destructor, so a test can wait for another thread to drop its terminal.
  // It has the same ten-second limit.
  return state_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state_->liveTerminals <= count; });
}

void SimulatedTerminalLibrary::setDeviceScript(SimulatedDeviceScript script) {
  std::lock_guard lock(state_->mutex);
  // Replaces only the script inside the device store; printouts and card blocks gathered so far
  // remain.
  state_->device.script = std::move(script);
}

std::vector<SimulatedPrintout> SimulatedTerminalLibrary::printed() const {
  std::lock_guard lock(state_->mutex);
  return state_->device.printed;
}

std::map<int, ComText> SimulatedTerminalLibrary::cardBlocks() const {
  std::lock_guard lock(state_->mutex);
  return state_->device.cardBlocks;
}

}  // namespace kestrio::terminal
