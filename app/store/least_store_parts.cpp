// Stand-ins for the per-store objects. Each does the least its interface promises and
// says so in the log.
#include "app/store/least_store_parts.h"

#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// The program's own parts are in store_parts_factory.cpp; these serve tests of the
// boundary and the sessions that need a real events channel when there is none.
class LeastDaySession final : public DaySessionPart {
 public:
  // The name is the log tag and also goes into the message: "order" logs "StoreEventsService not
  // available, order realtime disabled".
  explicit LeastDaySession(QString name) : name_(std::move(name)) {}
  QCoro::Task<ReloadResult> load() override {
    logw(name_, QStringLiteral("StoreEventsService not available, %1 realtime disabled").arg(name_));
    // Success with nothing loaded, so a caller that checks the result carries on as after a real
    // load.
    co_return ReloadResult::success(ReloadOutcome::reloaded, {});
  }
  QCoro::Task<ReloadResult> reloadForBizDay() override { co_return ReloadResult::success(ReloadOutcome::reloaded, {}); }
  // The pointer is dropped, so this session never depends on how long the events part lives.
  void setEventsService(StoreEventsPart*) override {}
  void dispose() override {}

 private:
  QString name_;
};

class LeastEvents final : public StoreEventsPart {
 public:
  QCoro::Task<> start() override {
    logw(QStringLiteral("StoreEventsService"), QStringLiteral("Realtime store events are not available in this build"));
    // Makes the body a coroutine; the task is already finished when the caller gets it, so
    // awaiting it does not wait.
    co_return;
  }
  void dispose() override {}
};

class LeastSync final : public SettingsSyncPart {
 public:
  void attachTo(StoreContext&) override {}
  QCoro::Task<> checkAndPullStale() override { co_return; }
  void enableRealtimeSync() override {}
  void dispose() override {}
};

// Serves every factory method that returns a plain StoreServicePart, since dispose() is all that
// has to be implemented.
class LeastService final : public StoreServicePart {
 public:
  void dispose() override {}
};

// Keeps just the flag: start() sets it and answers true without connecting to anything, stop()
// clears it, and either may be repeated. A QCoro task runs at once, so active() is already true
// when start() returns, before the task is awaited.
class LeastLive final : public LiveOrderPart {
 public:
  QCoro::Task<bool> start() override {
    active_ = true;
    co_return true;
  }
  void stop() override { active_ = false; }
  bool active() const override { return active_; }

 private:
  bool active_ = false;
};

class LeastStoreParts final : public StorePartsFactory {
 public:
  QCoro::Task<> startFileLogger(StoreContext&) override { co_return; }
  // The result is a plain DaySessionPart, not an OrderDayPart, so provideOrderSession() finds no
  // order session in it and provides nothing.
  std::unique_ptr<DaySessionPart> orderSession(std::shared_ptr<LocalBox>, StoreContext&) override {
    return std::make_unique<LeastDaySession>(QStringLiteral("order"));
  }
  std::unique_ptr<DaySessionPart> timecardSession(StoreContext&) override {
    return std::make_unique<LeastDaySession>(QStringLiteral("timecard"));
  }
  std::unique_ptr<DaySessionPart> waitlistSession(StoreContext&) override {
    return std::make_unique<LeastDaySession>(QStringLiteral("waitlist"));
  }
  std::unique_ptr<StoreEventsPart> eventsService(const QString&) override { return std::make_unique<LeastEvents>(); }
  std::unique_ptr<SettingsSyncPart> syncService(StoreEventsPart&, StoreContext&) override {
    return std::make_unique<LeastSync>();
  }
  std::unique_ptr<StoreServicePart> kdsManager(std::shared_ptr<LocalBox>, StoreContext&, StoreEventsPart&) override {
    return std::make_unique<LeastService>();
  }
  std::unique_ptr<StoreServicePart> msgSession(StoreEventsPart&, const QString&, const QString&) override {
    return std::make_unique<LeastService>();
  }
  std::unique_ptr<StoreServicePart> printJobSession(const QString&, StoreContext&, StoreEventsPart&) override {
    return std::make_unique<LeastService>();
  }
  std::unique_ptr<LiveOrderPart> liveOrderCoordinator(StoreContext&, DaySessionPart&, StoreEventsPart&) override {
    return std::make_unique<LeastLive>();
  }
  // An object rather than null, because zelmoraManager() takes a StoreServicePart by reference.
  std::unique_ptr<StoreServicePart> zelmoraSocket() override { return std::make_unique<LeastService>(); }
  std::unique_ptr<StoreServicePart> zelmoraManager(StoreContext&, DaySessionPart&, StoreServicePart&) override {
    return std::make_unique<LeastService>();
  }
  std::unique_ptr<StoreServicePart> khManager(StoreContext&, DaySessionPart&, std::shared_ptr<LocalBox>) override {
    return std::make_unique<LeastService>();
  }
};

}  // namespace

// The classes above are local to this source file, so this is the way to reach them. Each call
// gives the caller a factory of its own.
std::unique_ptr<StorePartsFactory> makeLeastStoreParts() { return std::make_unique<LeastStoreParts>(); }

}  // namespace kestrio
