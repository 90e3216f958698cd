#pragma once
// The store parts the running program uses: the order session, the events channel,
// the settings sync and the file logger over the backend client. Parts whose own
// sessions have not landed yet are one forwarding line each to the stand-ins.
#include <memory>

#include "app/state/store/store_parts.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;
class StoreProviders;
class StoreSession;
class TimerFactory;

class SupabaseStoreParts final : public StorePartsFactory {
 public:
  // Everything given must outlive the factory and the stores it opens.
  SupabaseStoreParts(supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers);
  ~SupabaseStoreParts() override;

  QCoro::Task<> startFileLogger(StoreContext& context) override;
  std::unique_ptr<DaySessionPart> orderSession(std::shared_ptr<LocalBox> box, StoreContext& context) override;
  std::unique_ptr<DaySessionPart> timecardSession(StoreContext& context) override;
  std::unique_ptr<DaySessionPart> waitlistSession(StoreContext& context) override;
  std::unique_ptr<StoreEventsPart> eventsService(const QString& storeId) override;
  std::unique_ptr<SettingsSyncPart> syncService(StoreEventsPart& events, StoreContext& context) override;
  std::unique_ptr<StoreServicePart> kdsManager(std::shared_ptr<LocalBox> box, StoreContext& context) override;
  std::unique_ptr<StoreServicePart> msgSession(StoreEventsPart& events, const QString& station,
                                               const QString& storeId) override;
  std::unique_ptr<StoreServicePart> printJobSession(const QString& station, StoreContext& context) override;
  std::unique_ptr<LiveOrderPart> liveOrderCoordinator(StoreContext& context, DaySessionPart& orders,
                                                      StoreEventsPart& events) override;
  std::unique_ptr<StoreServicePart> zelmoraSocket() override;
  std::unique_ptr<StoreServicePart> zelmoraManager(StoreContext& context, DaySessionPart& orders,
                                                   StoreServicePart& socket) override;
  std::unique_ptr<StoreServicePart> khManager(StoreContext& context, DaySessionPart& orders,
                                              std::shared_ptr<LocalBox> box) override;

  // The real parts' own types for the screens, each when the store holds the real one,
  // and the services made on first read.
  void provide(StoreProviders& providers, StoreSession& session) override;

  // How long after a realtime settings event a clean document is pulled (tests shorten it).
  void setSettingsPullDelayMs(int ms) { pullDelayMs_ = ms; }

 private:
  supabase::SupabaseClient& client_;
  Clock& clock_;
  TimerFactory& timers_;
  int pullDelayMs_ = 2000;
  // Timecard, waitlist, kitchen display, messages, print jobs, live orders, Zelmora and
  // KitchenHub, until their sessions replace these.
  std::unique_ptr<StorePartsFactory> standIns_;
};

}  // namespace kestrio
