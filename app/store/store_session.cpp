#include "app/store/store_session.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/biz_day_rollover_controller.h"
#include "app/state/store/station_session_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_parts.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("StoreSession");
}  // namespace

StoreSession::StoreSession(QString storeId, Deps deps) : storeId_(std::move(storeId)), deps_(std::move(deps)) {}

StoreSession::~StoreSession() { close(); }

void StoreSession::setStage(Stage stage, QString error) {
  stage_ = stage;
  error_ = std::move(error);
  emit stageChanged();
}

QCoro::Task<> StoreSession::open() {
  QPointer<StoreSession> self(this);
  const QString boxName = QStringLiteral("store_") + storeId_;
  setStage(Stage::openingBox);
  box_ = deps_.openBox ? deps_.openBox(boxName) : kestrio::box(boxName);
  if (deps_.lastStore) {
    // In the background: a failed write keeps the previous value and does not stop the store.
    QCoro::connect(deps_.lastStore->saveLastStore(storeId_), this, [](bool) {});
  }
  if (!box_ || !box_->isOpen()) {
    setStage(Stage::failed, QStringLiteral("Storage error: the box %1 could not be opened").arg(boxName));
    co_return;
  }

  setStage(Stage::loadingStore);
  context_ = std::make_unique<StoreContext>(box_, storeId_, deps_.backend);
  const StoreContextResult loaded = co_await context_->load();
  if (!self || stage_ == Stage::closed) co_return;
  if (!loaded.ok()) {
    setStage(Stage::failed, QStringLiteral("Init error: ") + QString::fromStdString(loaded.message()));
    co_return;
  }
  co_await deps_.parts.startFileLogger(*context_);
  if (!self || stage_ == Stage::closed) co_return;

  setStage(Stage::loadingSessions);
  orders_ = deps_.parts.orderSession(box_, *context_);
  timecard_ = deps_.parts.timecardSession(*context_);
  waitlist_ = deps_.parts.waitlistSession(*context_);
  // Side by side; the setup waits for all three.
  auto orderLoad = orders_->load();
  auto timecardLoad = timecard_->load();
  auto waitlistLoad = waitlist_->load();
  // One await per statement: g++ 12 mishandles co_await inside an initializer list.
  std::vector<ReloadResult> results;
  results.push_back(co_await std::move(orderLoad));
  results.push_back(co_await std::move(timecardLoad));
  results.push_back(co_await std::move(waitlistLoad));
  if (!self || stage_ == Stage::closed) co_return;
  for (const ReloadResult& r : results) {
    if (r.ok()) continue;
    // The sessions keep what this station saved; the store opens and says it is offline.
    logw(kTag, QStringLiteral("A session could not reach the backend; opening from the local copy"),
         QString::fromStdString(r.message()));
    offline_ = true;
  }

  const bool servicesUp = co_await setUpServices();
  if (!servicesUp || !self || stage_ == Stage::closed) co_return;
  startAfterSetup();
  setStage(Stage::open);
}

QCoro::Task<bool> StoreSession::setUpServices() {
  QPointer<StoreSession> self(this);
  const QString station = context_->station().value_or(QStringLiteral("unknown"));
  events_ = deps_.parts.eventsService(storeId_);
  sync_ = deps_.parts.syncService(*events_, *context_);
  kds_ = deps_.parts.kdsManager(box_, *context_, *events_);
  sync_->attachTo(*context_);
  co_await sync_->checkAndPullStale();
  if (!self || stage_ == Stage::closed) co_return false;
  waitlist_->setEventsService(events_.get());
  timecard_->setEventsService(events_.get());
  kds_->setEventsService(events_.get());
  msg_ = deps_.parts.msgSession(*events_, station, storeId_);
  printJobs_ = deps_.parts.printJobSession(station, *context_, *events_);
  printJobs_->setEventsService(events_.get());
  station_ = station;
  stationWatch_ = connect(context_.get(), &StoreContext::changed, this, [this] { followStation(); });
  if (!live_ || !live_->active()) {
    live_ = deps_.parts.liveOrderCoordinator(*context_, *orders_, *events_);
    const bool started = co_await live_->start();
    if (!self || stage_ == Stage::closed) co_return false;
    if (!started) loge(kTag, QStringLiteral("Error starting LiveOrderCoordinator"));
  }
  sync_->enableRealtimeSync();
  co_await events_->start();
  co_return self&& stage_ != Stage::closed;
}

void StoreSession::followStation() {
  if (stage_ == Stage::closed || !events_ || !printJobs_) return;
  const QString station = context_->station().value_or(QStringLiteral("unknown"));
  if (station == station_) return;
  logi(kTag, QStringLiteral("Station %1 -> %2: messages and print jobs follow").arg(station_, station));
  station_ = station;
  // The messages session is held by the screens, so it moves in place; the print-job
  // session prints with the station's own printers and is made again. The events
  // service subscribes again with the new keys.
  if (msg_) msg_->setStation(station);
  printJobs_->dispose();
  retiredPrintJobs_.push_back(std::move(printJobs_));
  printJobs_ = deps_.parts.printJobSession(station, *context_, *events_);
  printJobs_->setEventsService(events_.get());
}

void StoreSession::startAfterSetup() {
  rollover_ = std::make_unique<BizDayRolloverController>(
      [this](QString) -> QCoro::Task<ReloadResult> {
        // The sessions reload side by side; the first failure is the rollover's.
        auto a = orders_->reloadForBizDay();
        auto b = timecard_->reloadForBizDay();
        auto c = waitlist_->reloadForBizDay();
        ReloadResult ra = co_await std::move(a);
        ReloadResult rb = co_await std::move(b);
        ReloadResult rc = co_await std::move(c);
        // The kitchen display starts the new day too; its failure is logged, the day goes on.
        if (auto* kds = dynamic_cast<BizDayReloadable*>(kds_.get())) {
          const ReloadResult rk = co_await kds->reloadForBizDay();
          if (!rk.ok())
            logw(kTag, QStringLiteral("Kitchen display day reset failed"), QString::fromStdString(rk.message()));
        }
        for (ReloadResult* r : {&ra, &rb, &rc})
          if (!r->ok()) co_return std::move(*r);
        co_return ReloadResult::success(ReloadOutcome::reloaded, {});
      },
      [this]() -> Json {
        const Json& data = context_->documents().workflow().curr({"data"});
        return data.is_object() ? data : Json::object();
      },
      deps_.clock, deps_.timers);
  rollover_->start();

  zelmoraSocket_ = deps_.parts.zelmoraSocket();
  zelmora_ = deps_.parts.zelmoraManager(*context_, *orders_, *zelmoraSocket_);
  zelmora_->start();
  zelmoraRecheck_ = connect(context_.get(), &StoreContext::changed, this, [this] { zelmora_->checkNow(); });
  kh_ = deps_.parts.khManager(*context_, *orders_, box_);
  kh_->setEventsService(events_.get());
  kh_->start();
  khRecheck_ = connect(context_.get(), &StoreContext::changed, this, [this] { kh_->checkNow(); });
}

void StoreSession::close() {
  if (stage_ == Stage::closed) return;
  const bool wasOpening = stage_ != Stage::open && stage_ != Stage::failed;
  stage_ = Stage::closed;
  if (live_) live_->stop();
  if (rollover_) rollover_->stop();
  for (auto* s : {orders_.get(), timecard_.get(), waitlist_.get()})
    if (s) s->dispose();
  if (events_) events_->dispose();
  if (sync_) sync_->dispose();
  disconnect(stationWatch_);
  disconnect(zelmoraRecheck_);
  disconnect(khRecheck_);
  for (auto* p : {zelmora_.get(), kh_.get(), zelmoraSocket_.get(), kds_.get(), msg_.get(), printJobs_.get()})
    if (p) p->dispose();
  // An opening still waiting resumes into a closed session and stops; its objects stay
  // alive until then, so only the finished ones are released here.
  if (!wasOpening) {
    live_.reset();
    rollover_.reset();
  }
  box_.reset();
  emit stageChanged();
}

}  // namespace kestrio
