#pragma once
// The store parts the running program uses, over the backend client: the day's
// sessions, the events channel, settings sync, the file logger, the kitchen display,
// messages, print jobs, live orders and the delivery-platform managers.
#include <functional>
#include <memory>
#include <optional>

#include "app/services/delivery/zelmora_endpoints.h"
#include "app/state/store/store_parts.h"
#include "kestrio/host_api.h"

class QNetworkAccessManager;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;
class IncomingOrderHandler;
class OrderDayPart;
class OrderSession;
class Preferences;
class StoreProviders;
class StoreSession;
class TimerFactory;

class SupabaseStoreParts final : public StorePartsFactory {
 public:
  // Everything given must outlive the factory and the stores it opens.
  SupabaseStoreParts(supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers);
  ~SupabaseStoreParts() override;
  // The guest pages' address for the tip links of the receipts this store prints.
  void setPublicWebBase(QString base) { publicWebBase_ = std::move(base); }
  // Where the Zelmora feed and REST requests go.
  void setZelmoraEndpoints(ZelmoraEndpoints endpoints) { zelmora_ = std::move(endpoints); }

  QCoro::Task<> startFileLogger(StoreContext& context) override;
  std::unique_ptr<DaySessionPart> orderSession(std::shared_ptr<LocalBox> box, StoreContext& context) override;
  std::unique_ptr<DaySessionPart> timecardSession(StoreContext& context) override;
  std::unique_ptr<DaySessionPart> waitlistSession(StoreContext& context) override;
  std::unique_ptr<StoreEventsPart> eventsService(const QString& storeId) override;
  std::unique_ptr<SettingsSyncPart> syncService(StoreEventsPart& events, StoreContext& context) override;
  std::unique_ptr<StoreServicePart> kdsManager(std::shared_ptr<LocalBox> box, StoreContext& context,
                                               StoreEventsPart& events) override;
  std::unique_ptr<StoreServicePart> msgSession(StoreEventsPart& events, const QString& station,
                                               const QString& storeId) override;
  std::unique_ptr<StoreServicePart> printJobSession(const QString& station, StoreContext& context,
                                                    StoreEventsPart& events) override;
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

  // The terminal bridge's messenger and the preferences holding the station's link and
  // log settings, for the terminal SDK's objects. Both must outlive the factory.
  void setTerminalSdk(BinaryMessenger* messenger, Preferences* preferences);

  // How long after a realtime settings event a clean document is pulled (tests shorten it).
  void setSettingsPullDelayMs(int ms) { pullDelayMs_ = ms; }

 private:
  using IncomingHandlers =
      std::function<std::unique_ptr<IncomingOrderHandler>(OrderSession&, const std::optional<QString>& station)>;
  // The incoming-order handlers of this store's stations, over its order part.
  IncomingHandlers incomingHandlers(StoreContext& context, OrderDayPart& orderPart);

  supabase::SupabaseClient& client_;
  Clock& clock_;
  TimerFactory& timers_;
  int pullDelayMs_ = 2000;
  QString publicWebBase_;
  ZelmoraEndpoints zelmora_;
  std::unique_ptr<QNetworkAccessManager> zelmoraNetwork_;
  class NoHostMessenger final : public BinaryMessenger {
   public:
    void setMessageHandler(const QString&, BinaryMessageHandler) override {}
    bool hasHandler(const QString&) const override { return false; }
    void send(const QString& channel, const QByteArray& message,
              std::function<void(const QByteArray&)> onReply) override;
  };
  BinaryMessenger* messenger_ = nullptr;
  Preferences* preferences_ = nullptr;
  NoHostMessenger noHost_;
};

}  // namespace kestrio
