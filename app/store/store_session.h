#pragma once
// One open store: opens its box, loads its context and creates the per-store sessions
// and services in start-up order; close() releases them in the order the store is
// left. Members are declared in start-up order, so anything close() did not release
// goes in reverse on destruction.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/state/store/store_task_owner.h"

namespace kestrio {

class BizDayRolloverController;
class Clock;
class DaySessionPart;
class LiveOrderPart;
class LocalBox;
class SettingsSyncPart;
class StationSessionService;
class StoreBackend;
class StoreContext;
class StoreEventsPart;
class StorePartsFactory;
class StoreServicePart;
class TimerFactory;

class StoreSession : public QObject {
  Q_OBJECT
 public:
  using BoxOpener = std::function<std::shared_ptr<LocalBox>(const QString& name)>;
  struct Deps {
    StorePartsFactory& parts;
    StoreBackend& backend;
    Clock& clock;
    TimerFactory& timers;
    StationSessionService* lastStore = nullptr;  // none: the store is not remembered
    BoxOpener openBox;                           // none: the station's box store
  };
  enum class Stage { openingBox, loadingStore, loadingSessions, open, failed, closed };

  StoreSession(QString storeId, Deps deps);
  ~StoreSession() override;

  // Runs every step up to the open store; a failing step leaves the stage failed with
  // its page text ("Storage error: ...", "Init error: ...").
  QCoro::Task<> open();
  // Releases everything, in the order the store is left. Idempotent.
  void close();

  const QString& storeId() const { return storeId_; }
  Stage stage() const { return stage_; }
  const QString& errorText() const { return error_; }
  // A session load could not reach the backend: the store works from its local copy.
  bool offline() const { return offline_; }

  const std::shared_ptr<LocalBox>& box() const { return box_; }
  StoreContext* context() const { return context_.get(); }
  // Where the open store is kept for the next start; none when it is not remembered.
  StationSessionService* lastStore() const { return deps_.lastStore; }
  DaySessionPart* orders() const { return orders_.get(); }
  // The owner of work that must finish after its screen has gone.
  StoreTaskOwner& tasks() const { return *tasks_; }
  DaySessionPart* timecard() const { return timecard_.get(); }
  DaySessionPart* waitlist() const { return waitlist_.get(); }
  StoreEventsPart* events() const { return events_.get(); }
  SettingsSyncPart* sync() const { return sync_.get(); }
  StoreServicePart* kds() const { return kds_.get(); }
  StoreServicePart* msg() const { return msg_.get(); }
  BizDayRolloverController* rollover() const { return rollover_.get(); }
  StoreServicePart* zelmora() const { return zelmora_.get(); }
  StoreServicePart* kitchenHub() const { return kh_.get(); }

 signals:
  void stageChanged();

 private:
  void setStage(Stage stage, QString error = {});
  QCoro::Task<bool> setUpServices();
  void startAfterSetup();
  // The station became known (a first open) or another was chosen: the station's
  // messages and print jobs move to it without the store being opened again.
  void followStation();

  QString storeId_;
  Deps deps_;
  Stage stage_ = Stage::openingBox;
  QString error_;
  bool offline_ = false;

  std::shared_ptr<LocalBox> box_;
  std::unique_ptr<StoreContext> context_;               // depends on the box
  std::unique_ptr<DaySessionPart> orders_;              // depends on the box and context
  // Work that outlives the screen that started it; depends on the order session.
  const std::unique_ptr<StoreTaskOwner> tasks_ = std::make_unique<StoreTaskOwner>();
  std::unique_ptr<DaySessionPart> timecard_;            // depends on the context
  std::unique_ptr<DaySessionPart> waitlist_;            // depends on the context
  std::unique_ptr<StoreEventsPart> events_;             // depends on the store id
  std::unique_ptr<SettingsSyncPart> sync_;              // depends on events and context
  std::unique_ptr<StoreServicePart> kds_;               // depends on the box, context, events
  std::unique_ptr<StoreServicePart> msg_;               // depends on events and the station
  std::unique_ptr<StoreServicePart> printJobs_;         // depends on the context and events
  // Sessions of a station left: disposed, kept until the store goes, as a print they
  // started may still be running in their printer.
  std::vector<std::unique_ptr<StoreServicePart>> retiredPrintJobs_;
  std::unique_ptr<LiveOrderPart> live_;                 // depends on orders, events, context
  std::unique_ptr<BizDayRolloverController> rollover_;  // depends on the three day sessions
  std::unique_ptr<StoreServicePart> zelmoraSocket_;
  std::unique_ptr<StoreServicePart> zelmora_;  // depends on orders, context, the socket
  std::unique_ptr<StoreServicePart> kh_;       // depends on orders, context, box, events
  QString station_;  // the station the messages and print jobs serve
  QMetaObject::Connection stationWatch_;
  QMetaObject::Connection zelmoraRecheck_;
  QMetaObject::Connection khRecheck_;
};

}  // namespace kestrio
