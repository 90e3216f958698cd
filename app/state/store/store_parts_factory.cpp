/*
 * Builds the working parts of an open store on a Supabase client and offers them to the screens.
 * Parts are made from the store's context, and some take earlier ones: the events service goes
 * into the settings sync, kitchen, message, print job and live order parts, and the socket into
 * its manager. Such arguments arrive as base types and are cast back to the concrete class, so
 * parts of another factory cannot be mixed in. provide publishes what the session already holds,
 * so the parts must be made before it runs.
 */
#include "app/state/store/store_parts_factory.h"

#include <QPointer>
#include <map>

#include "app/apps/timecard/models/timecard_session.h"
#include "app/apps/waiting/models/waitlist_session.h"
#include "app/platform/preferences.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/services/events/store_events_service.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/services/logging/file_logger_service.h"
#include "app/services/logging/supabase_log_storage.h"
#include "app/services/messages/msg_session.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/terminal/poslink_providers.h"
#include "app/state/debug_settings_session.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/order_session_part.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("StoreParts");

// The settings events of the store's channel, as the sync service takes them.
class StoreSettingsEvents final : public SettingsEventSource {
 public:
  // The service is held through a QPointer, which turns null when the service is destroyed; later
  // calls then do nothing.
  explicit StoreSettingsEvents(StoreEventsService* events) : events_(events) {}
  ~StoreSettingsEvents() override {
    // Handlers still registered are taken off the service, so it does not go on calling the
    // receiver behind them.
    for (const auto& [id, handlerId] : ids_) removeFromService(handlerId);
  }

  int addSettingsHandler(Handler handler) override {
    // Real ids start at 1, so -1 matches no entry and can be passed to removeSettingsHandler
    // without effect.
    if (!events_) return -1;
    // The sync side gets only the document's key, taken from the entity id, and the revision,
    // which may be empty. The payload is not passed on.
    const auto handlerId =
        events_->registerHandler(StoreEntityType::settings, [handler = std::move(handler)](const StoreEvent& event) {
          handler(SettingsStoreEvent{event.entityId.toStdString(), event.cloudRev});
        });
    // Ids are counted up and not reused, so an old id cannot remove a newer handler.
    ids_[++next_] = handlerId;
    return next_;
  }
  void removeSettingsHandler(int id) override {
    auto it = ids_.find(id);
    // An unknown id, or one removed before, is ignored.
    if (it == ids_.end()) return;
    removeFromService(it->second);
    ids_.erase(it);
  }

 private:
  void removeFromService(StoreEventsService::HandlerId handlerId) {
    if (events_) events_->unregisterHandler(StoreEntityType::settings, handlerId);
  }
  QPointer<StoreEventsService> events_;
  std::map<int, StoreEventsService::HandlerId> ids_;
  int next_ = 0;
};

// Every events part this factory hands out is its own events service.
StoreEventsService& eventsOf(StoreEventsPart& events) { return dynamic_cast<StoreEventsService&>(events); }

// Owns the settings sync service together with the event source it listens to. The service gets
// the address of source_, so source_ is declared before sync_ and is destroyed after it. The
// context's documents are only referenced and must outlive this part, since dispose still writes
// to them.
class SettingsSyncPartImpl final : public SettingsSyncPart {
 public:
  SettingsSyncPartImpl(StoreEventsService& events, StoreContext& context, supabase::SupabaseClient& client,
                       int pullDelayMs)
      : source_(&events),
        documents_(context.documents()),
        sync_(SettingsSyncService::create(&source_, context.storeId(), context.documents(), &client)) {
    sync_->setPullDelayMs(pullDelayMs);
  }
  // Covers an owner that never called dispose; after an earlier call this one returns at once.
  ~SettingsSyncPartImpl() override { dispose(); }

  SettingsSyncService& service() { return *sync_; }
  // The documents receive a plain pointer while ownership stays here, which is why dispose has to
  // clear it again.
  void attachTo(StoreContext& context) override { context.documents().setSyncService(sync_.get()); }
  QCoro::Task<> checkAndPullStale() override {
    const auto statuses = co_await sync_->checkAndPullStale();
    logd(kTag, QStringLiteral("Settings stale check done for %1 documents").arg(statuses.size()));
  }
  void enableRealtimeSync() override { sync_->enableRealtimeSync(); }
  // The documents outlive the service: they forget it here.
  void dispose() override {
    if (disposed_) return;
    disposed_ = true;
    // The service is shut down first and then detached; both happen before sync_ is destroyed, so
    // the documents are not left with a dangling pointer.
    sync_->dispose();
    documents_.setSyncService(nullptr);
  }

 private:
  StoreSettingsEvents source_;
  SettingsDocuments& documents_;
  std::unique_ptr<SettingsSyncService> sync_;
  bool disposed_ = false;
};

// A platform document's data.settings and this station, read afresh each time.
DeliveryReaders deliveryReaders(StoreContext& context, const SettingSession& document) {
  DeliveryReaders readers;
  // Both readers capture references, so the document and the context must outlive whoever holds
  // the readers. In return, a changed setting or station is seen at the next read without
  // rebuilding the manager.
  readers.settings = [&document]() -> std::optional<Json> {
    const Json& settings = document.curr({"data", "settings"});
    // Missing settings, or settings that are no object, read as no value, so the caller can tell
    // them from an empty object.
    if (!settings.is_object()) return std::nullopt;
    return settings;
  };
  readers.station = [&context] { return context.station(); };
  return readers;
}

}  // namespace

// Without the host's messenger (tests, tools) every terminal call answers "no reply".
void SupabaseStoreParts::NoHostMessenger::send(const QString&, const QByteArray&,
                                               std::function<void(const QByteArray&)> onReply) {
  // The reply is given inside the call, before send returns, so a caller must be ready for it by
  // then.
  if (onReply) onReply(QByteArray());
}

SupabaseStoreParts::SupabaseStoreParts(supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers)
    : client_(client), clock_(clock), timers_(timers) {}

SupabaseStoreParts::~SupabaseStoreParts() = default;

// Collects the logger's settings from the store's debug settings and this station, then starts the
// shared logger with them. The values are read once, so a later change of the debug settings does
// not reach the logger through this call.
QCoro::Task<> SupabaseStoreParts::startFileLogger(StoreContext& context) {
  FileLoggerService& logger = FileLoggerService::instance();
  // The storage is in place before initialize runs with the upload settings.
  logger.setStorage(std::make_shared<SupabaseLogStorage>(&client_));
  const DebugSettingsSession& debug = context.debug_session();
  // A device without a station uses "unknown", both for looking up its debug switches and as the
  // station id of its logs.
  const QString station = context.station().value_or(QStringLiteral("unknown"));
  FileLoggerSettings settings;
  settings.enabled = debug.isLoggingEnabledForStation(station.toStdString());
  settings.autoUpload = debug.isAutoUploadEnabledForStation(station.toStdString());
  settings.minLevel = debug.logLevel();
  settings.retentionDays = debug.logRetentionDays();
  settings.stationId = station;
  settings.storeId = context.storeId();
  co_await logger.initialize(std::move(settings));
}

// Hands the order part small functions in place of the context. Each looks up its document,
// station or menu node at the time of the call, so the part follows later changes. They capture
// the context by reference, and it must outlive the part.
std::unique_ptr<DaySessionPart> SupabaseStoreParts::orderSession(std::shared_ptr<LocalBox> box, StoreContext& context) {
  OrderPartInputs in;
  in.box = std::move(box);
  in.storeId = context.storeId().toStdString();
  in.document = [&context](const std::string& key) -> Json {
    const SettingSession* session = context.session(key);
    // A key without a session reads as null. A station that is not set becomes an empty string
    // below.
    return session ? session->curr() : Json(nullptr);
  };
  in.station = [&context] { return context.station().value_or(QString()).toStdString(); };
  in.menuNode = [&context](const std::string& section, const std::string& id) {
    return context.menu_session().node(section, id);
  };
  return makeOrderSessionPart(std::move(in), client_, clock_, timers_);
}

std::unique_ptr<DaySessionPart> SupabaseStoreParts::timecardSession(StoreContext& context) {
  return std::make_unique<TimecardSession>(context, context.storeId(), client_, clock_);
}

std::unique_ptr<DaySessionPart> SupabaseStoreParts::waitlistSession(StoreContext& context) {
  return std::make_unique<WaitlistSession>(context, context.storeId(), client_, clock_);
}

// The concrete class matters: eventsOf casts back to it, and a different events part would make
// that cast throw std::bad_cast.
std::unique_ptr<StoreEventsPart> SupabaseStoreParts::eventsService(const QString& storeId) {
  return std::make_unique<StoreEventsService>(storeId, client_);
}

std::unique_ptr<SettingsSyncPart> SupabaseStoreParts::syncService(StoreEventsPart& events, StoreContext& context) {
  return std::make_unique<SettingsSyncPartImpl>(eventsOf(events), context, client_, pullDelayMs_);
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::kdsManager(std::shared_ptr<LocalBox> box, StoreContext& context,
                                                                 StoreEventsPart& events) {
  // The station is read once at creation, empty when unset; a later change does not come through
  // this argument.
  return std::make_unique<KdsSessionManager>(
      context.station().value_or(QString()), context.storeId(),
      KdsSession::Deps{eventsOf(events), client_, std::move(box), context.documents(), {}});
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::msgSession(StoreEventsPart& events, const QString& station,
                                                                 const QString& storeId) {
  return std::make_unique<MsgSession>(eventsOf(events), station, storeId, client_);
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::printJobSession(const QString& station, StoreContext& context,
                                                                      StoreEventsPart& events) {
  // The receipt printer is looked up here for the given station and then handed over with the job
  // session, so the lookup is not repeated for each job.
  auto printer = std::make_unique<TcpPrintJobPrinter>(stationReceiptPrinter(context.documents().printers(), station));
  return std::make_unique<PrintJobSession>(eventsOf(events), client_, station, context.storeId(), std::move(printer));
}

std::unique_ptr<LiveOrderPart> SupabaseStoreParts::liveOrderCoordinator(StoreContext& context, DaySessionPart& orders,
                                                                        StoreEventsPart& events) {
  // The order part is this factory's own too.
  auto& orderPart = dynamic_cast<OrderDayPart&>(orders);
  // Works on the session inside the order part, not on a copy, so the order part has to stay alive
  // as long as the coordinator uses it. The station is passed on as an optional, so unset stays
  // distinct from empty.
  return std::make_unique<LiveOrderCoordinator>(context.storeId(), orderPart.session(), eventsOf(events), client_,
                                                context.station());
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::zelmoraSocket() {
  return std::make_unique<ZelmoraWebSocketSession>();
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::zelmoraManager(StoreContext& context, DaySessionPart&,
                                                                     StoreServicePart& socket) {
  // The socket must come from zelmoraSocket; another part makes the reference cast throw. It is
  // only borrowed, so its owner must keep it alive while the manager uses it.
  return std::make_unique<ZelmoraManager>(deliveryReaders(context, context.documents().zelmora()),
                                          dynamic_cast<ZelmoraWebSocketSession&>(socket));
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::khManager(StoreContext& context, DaySessionPart&,
                                                                std::shared_ptr<LocalBox> box) {
  return std::make_unique<KhManager>(deliveryReaders(context, context.documents().thirdparty()), std::move(box));
}

// Neither object is owned. provide reads both pointers, so this has to be called before it to have
// an effect there; a null pointer selects the fallback.
void SupabaseStoreParts::setTerminalSdk(BinaryMessenger* messenger, Preferences* preferences) {
  messenger_ = messenger;
  preferences_ = preferences;
}

// Publishes the session's parts under their own types. The pointer casts give null for a part that
// is absent or of another class, and that part is skipped, where the reference casts above would
// throw. The session must already have its context, which is read without a check.
void SupabaseStoreParts::provide(StoreProviders& providers, StoreSession& session) {
  if (auto* events = dynamic_cast<StoreEventsService*>(session.events())) providers.provide(*events);
  if (auto* sync = dynamic_cast<SettingsSyncPartImpl*>(session.sync())) providers.provide(sync->service());
  provideOrderSession(providers, session);
  if (auto* timecard = dynamic_cast<TimecardSession*>(session.timecard())) providers.provide(*timecard);
  if (auto* waitlist = dynamic_cast<WaitlistSession*>(session.waitlist())) providers.provide(*waitlist);
  // Made when a screen first asks, for the store's organisation; gone with the store.
  const QString orgId = session.context()->orgId();
  const QString storeId = session.storeId();
  // The functions below run after this method has returned, so they capture copies of the ids and
  // plain pointers, not references to locals. The client and the context must still exist when a
  // screen first asks.
  supabase::SupabaseClient* client = &client_;
  providers.provideLazy<GiftCardService>(
      [orgId, storeId, client] { return std::make_unique<GiftCardService>(orgId, storeId, *client); });
  providers.provideLazy<CouponService>(
      [orgId, storeId, client] { return std::make_unique<CouponService>(orgId, storeId, *client); });
  StoreContext* context = session.context();
  providers.provideLazy<CustomerService>(
      [storeId, context, client] { return std::make_unique<CustomerService>(storeId, *context, *client); });
  // Without a host messenger the terminal calls go to the one that answers with empty replies, so
  // the terminal providers can be registered either way.
  BinaryMessenger& messenger = messenger_ ? *messenger_ : noHost_;
  Preferences& prefs = preferences_ ? *preferences_ : kestrio::preferences();
  for (const poslink::PoslinkProvider& entry : poslink::getPoslinkProviders(messenger, prefs)) entry.provide(providers);
  if (auto* zelmora = dynamic_cast<ZelmoraManager*>(session.zelmora())) providers.provide(*zelmora);
  if (auto* kh = dynamic_cast<KhManager*>(session.kitchenHub())) providers.provide(*kh);
  if (auto* kds = dynamic_cast<KdsSessionManager*>(session.kds())) providers.provide(*kds);
}

}  // namespace kestrio
