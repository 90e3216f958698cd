/*
 * Keeps one realtime channel open for a store and passes its inserted rows to handlers. start
 * builds the channel, onStatus receives its state, and onInsert parses each row for dispatch,
 * which records the event before calling the handlers. A lost channel goes through
 * scheduleReconnect and reconnect, a changed key list through resubscribe; both drop the old
 * channel, note a time with owedBackfill and call start again. The next acknowledged join then
 * runs backfillAfterJoin, which holds live rows until the missed ones are dispatched. Coroutines
 * resume after waits in which the service may have been stopped or destroyed, so they check a
 * QPointer before touching members.
 */
#include "app/services/events/store_events_service.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/platform/supabase/phoenix_message.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/realtime_channel.h"
#include "app/platform/supabase/realtime_client.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("StoreEvents");
constexpr int kBackfillMinutes = 5;
// Has to stay above the p_limit of 100 in fetchEvents. With fewer ids than a page holds, a
// back-fill could return events that had already dropped out of recentIds_ and they would be
// dispatched twice.
constexpr size_t kRecentIds = 200;  // more than one back-fill page
constexpr auto kRefreshTimeout = std::chrono::seconds(10);

// Carries the end of a session refresh so the wait for it can time out.
class RefreshWait : public QObject {
  Q_OBJECT
 public:
  // Empty until the refresh answers, so an empty value after the wait means the time ran out,
  // while a filled one may still hold an error.
  std::optional<supabase::ApiResult<supabase::AuthSession>> result;
 signals:
  void done();
};

}  // namespace

StoreEventsService::StoreEventsService(QString storeId, supabase::SupabaseClient& client)
    : storeId_(std::move(storeId)), client_(client), now_([] { return QDateTime::currentDateTimeUtc(); }) {
  // Single shot, because each failed attempt sets the next delay itself.
  reconnectTimer_.setSingleShot(true);
  connect(&reconnectTimer_, &QTimer::timeout, this, [this] { reconnect(); });
}

StoreEventsService::~StoreEventsService() {
  // Set first so that a status callback during teardown returns early in onStatus and notify emits
  // nothing.
  disposed_ = true;
  if (channel_) client_.realtime().removeChannel(channel_);
}

// Keeps the low 30 bits of the object's address. That is enough to tell instances apart in a log,
// but it is no identity to compare or store.
QString StoreEventsService::hash() const { return QString::number(reinterpret_cast<quintptr>(this) & 0x3fffffff); }

void StoreEventsService::notify() {
  if (!disposed_) emit changed();
}

// Attempts 0 to 4 give 1, 2, 4, 8 and 16 seconds; from 5 on it is 30, where doubling would have
// given 32. The early cut-off also keeps the shift small however high the attempt count climbs.
int StoreEventsService::reconnectDelaySeconds(int attempt) { return attempt >= 5 ? 30 : (1 << attempt); }

// Returns once the subscription is requested, not once it is answered; the answer arrives in
// onStatus. An active service is left alone, which is why resubscribe and reconnect clear active_
// just before calling this.
QCoro::Task<> StoreEventsService::start() {
  if (active_) {
    logd(kTag, QStringLiteral("StoreEventsService already active for store: %1").arg(storeId_));
    co_return;
  }
  active_ = true;
  setStatus(RealtimeConnectionStatus::connecting);
  // Taken once, so the filter sent and the list later compared in resubscribe and onStatus are the
  // same even if keys change before the join is answered.
  joiningKeys_ = filterList();
  auto filter = supabase::realtimeInFilter(QStringLiteral("filter_key"), joiningKeys_);
  channel_ = client_.realtime().channel(QStringLiteral("store_events:%1").arg(storeId_));
  // This service rebuilds its channel itself and back-fills the gap; the client's own
  // rejoin would race it.
  channel_->setRejoin(false);
  supabase::PostgresChangesFilter changes;
  changes.event = QStringLiteral("INSERT");
  changes.schema = QStringLiteral("app_public");
  changes.table = QStringLiteral("store_events");
  // More keys than one filter may list: the store id alone keeps the store's own events.
  if (!filter) {
    logw(kTag, QStringLiteral("StoreEventsService: %1 filter keys are more than one filter lists; "
                              "listening to the store's own events only")
                   .arg(joiningKeys_.size()));
  }
  changes.filter = filter ? *filter : QStringLiteral("filter_key=eq.%1").arg(storeId_);
  // The channel belongs to the client and can call back after this service is gone, so the
  // callbacks hold a guarded pointer instead of this.
  QPointer<StoreEventsService> self(this);
  channel_->onPostgresChanges(changes, [self](const supabase::RealtimeChange& change) {
    if (self) self->onInsert(change.record);
  });
  channel_->subscribe([self](supabase::ChannelStatus status, const std::optional<supabase::SupabaseError>& error) {
    if (self) self->onStatus(status, error);
  });
  logi(kTag, QStringLiteral("StoreEventsService(%1) started for store: %2 (filters: [%3])")
                 .arg(hash(), storeId_, joiningKeys_.join(QStringLiteral(", "))));
  notify();
}

// Forgets the channel before waiting, so a second drop or the destructor during the wait finds
// null and does not remove the same channel again. After the wait it touches no member, only
// locals, and the channel itself is checked because it may have been destroyed meanwhile.
QCoro::Task<> StoreEventsService::dropChannel() {
  if (!channel_) co_return;
  QPointer<supabase::RealtimeChannel> channel(channel_);
  channel_ = nullptr;
  // The client outlives this service; the service may be gone when the answer comes.
  supabase::SupabaseClient& client = client_;
  co_await channel->unsubscribe();
  if (channel) client.realtime().removeChannel(channel);
}

QCoro::Task<> StoreEventsService::stop() {
  if (!active_) co_return;
  // Cleared before the channel is dropped: the closed status that follows would otherwise schedule
  // a reconnect.
  active_ = false;
  reconnecting_ = false;
  reconnectTimer_.stop();
  backfillSince_.reset();
  // Makes a back-fill that is still waiting see a different run number when it resumes, so it
  // dispatches nothing from the held list.
  ++backfillRuns_;
  holdLive_ = false;
  heldLive_.clear();
  setStatus(RealtimeConnectionStatus::disconnected);
  QPointer<StoreEventsService> self(this);
  co_await dropChannel();
  if (!self) co_return;
  logi(kTag, QStringLiteral("StoreEventsService stopped for store: %1").arg(storeId_));
  notify();
}

void StoreEventsService::dispose() {
  // Set before stop so that the status change inside it emits no signal to listeners that are
  // being torn down.
  disposed_ = true;
  reconnectTimer_.stop();
  // The task is not awaited. A QCoro task runs at once up to its first real wait, so the flags,
  // timer and held events are already reset when this returns; only the unsubscribe finishes
  // later.
  stop();
}

StoreEventsService::HandlerId StoreEventsService::registerHandler(StoreEntityType type, Handler handler) {
  auto& list = handlers_[type];
  // Ids are drawn from one counter for all entity types, yet unregisterHandler looks only in the
  // list of the type it is given, so callers must keep both.
  const HandlerId id = nextHandlerId_++;
  list.push_back({id, std::move(handler)});
  logd(kTag, QStringLiteral("StoreEventsService(%1): Registered handler for %2. Total handlers for %2: %3")
                 .arg(hash(), toText(type))
                 .arg(list.size()));
  return id;
}

void StoreEventsService::unregisterHandler(StoreEntityType type, HandlerId id) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  auto& list = it->second;
  auto entry = std::find_if(list.begin(), list.end(), [id](const HandlerEntry& e) { return e.id == id; });
  if (entry != list.end()) list.erase(entry);
}

void StoreEventsService::addFilterKey(const QString& key) {
  auto it = std::find_if(filterKeys_.begin(), filterKeys_.end(), [&](const auto& k) { return k.first == key; });
  if (it != filterKeys_.end()) {
    // A further user of a known key changes the count but not the filter, so the channel is left
    // as it is.
    ++it->second;
    return;
  }
  filterKeys_.emplace_back(key, 1);
  queueResubscribe();
}

void StoreEventsService::removeFilterKey(const QString& key) {
  auto it = std::find_if(filterKeys_.begin(), filterKeys_.end(), [&](const auto& k) { return k.first == key; });
  if (it == filterKeys_.end()) return;
  // With three users the count goes 3, 2, 1 and the channel stays untouched; the third removal
  // reaches 0, erases the key and asks for a new subscription.
  if (--it->second <= 0) {
    filterKeys_.erase(it);
    queueResubscribe();
  }
}

void StoreEventsService::queueResubscribe() {
  // While inactive there is nothing to rebuild: the next start reads the current key list anyway.
  if (disposed_ || !active_ || resubscribeQueued_) return;
  resubscribeQueued_ = true;
  // A session replaced by another removes its key and adds the new one in one go.
  QTimer::singleShot(0, this, [this] {
    // Cleared before the call, so a key change made while resubscribe is waiting can queue another
    // pass.
    resubscribeQueued_ = false;
    resubscribe();
  });
}

QCoro::Task<> StoreEventsService::resubscribe() {
  // A reconnect under way subscribes with the keys of the moment it starts the channel.
  if (disposed_ || !active_ || reconnecting_ || filterList() == joiningKeys_) co_return;
  QPointer<StoreEventsService> self(this);
  auto stopped = [&] { return !self || disposed_ || !active_; };
  logi(kTag, QStringLiteral("StoreEventsService(%1): filter keys changed, subscribing again").arg(hash()));
  // Blocks scheduleReconnect while the old channel closes on purpose; its closed status would
  // otherwise start the reconnect timer beside this rebuild.
  reconnecting_ = true;
  // A little before the drop, against a server clock slightly behind this one.
  const QDateTime since = now_().addSecs(-2);
  co_await dropChannel();
  if (stopped()) co_return;
  active_ = false;
  reconnecting_ = false;
  // Rows of the new keys written before the channel came up are read by the listeners
  // that ask to hear of the connection; the back-fill covers the old keys' gap, up to
  // the moment the gateway has the new filter.
  owedBackfill(since);
  co_await start();
}

QStringList StoreEventsService::filterList() const {
  QStringList list{storeId_};
  for (const auto& [key, users] : filterKeys_)
    if (!list.contains(key)) list << key;
  return list;
}

void StoreEventsService::setStatus(RealtimeConnectionStatus status) {
  // Returning on an unchanged status keeps changed() from firing for nothing; callers with other
  // news must call notify themselves.
  if (status == status_) return;
  logi(kTag,
       QStringLiteral("StoreEventsService(%1) connection: %2 -> %3").arg(hash(), toText(status_), toText(status)));
  status_ = status;
  notify();
}

void StoreEventsService::onStatus(supabase::ChannelStatus status, const std::optional<supabase::SupabaseError>& error) {
  if (disposed_) return;
  QString line = QStringLiteral("StoreEventsService(%1) subscribe status: %2")
                     .arg(hash(), QString::fromLatin1(supabase::channelStatusName(status)));
  const QString errorType = error ? QString::fromLatin1(supabase::kindName(error->kind)) : QString();
  if (error) line += QStringLiteral(", error: %1: %2").arg(errorType, error->message);
  logi(kTag, line);
  switch (status) {
    case supabase::ChannelStatus::subscribed: {
      // A join that succeeds ends the back-off, so the next loss starts again at a delay of 1
      // second.
      attempt_ = 0;
      // The gateway answers a join once its filter is in place: from here on every key
      // of the join is delivered on, and what was written before is back-filled.
      const bool keysChanged = subscribedKeys_ != joiningKeys_;
      subscribedKeys_ = joiningKeys_;
      // Called before the status changes: it runs up to its request at once, so holdLive_ is
      // already set when listeners hear of the connection.
      if (backfillSince_) backfillAfterJoin();
      const bool wasConnected = status_ == RealtimeConnectionStatus::connected;
      setStatus(RealtimeConnectionStatus::connected);
      // setStatus is silent if the service was already connected, so listeners that watch
      // subscribedKeys would miss the new list without this.
      if (keysChanged && wasConnected) notify();
      break;
    }
    case supabase::ChannelStatus::channelError:
      setStatus(RealtimeConnectionStatus::error);
      loge(kTag, QStringLiteral("StoreEventsService channel error (%1): %2")
                     .arg(errorType, error ? error->message : QStringLiteral("null")));
      scheduleReconnect();
      break;
    case supabase::ChannelStatus::closed:
      setStatus(RealtimeConnectionStatus::disconnected);
      // A close caused by stop finds active_ false, and one caused by a rebuild is turned away by
      // reconnecting_ inside scheduleReconnect. What remains is a close nobody here asked for.
      if (active_) scheduleReconnect();
      break;
    case supabase::ChannelStatus::timedOut:
      setStatus(RealtimeConnectionStatus::error);
      loge(kTag, QStringLiteral("StoreEventsService channel timed out"));
      scheduleReconnect();
      break;
  }
}

// A row that cannot be parsed is logged and dropped here, so the exception does not travel into
// the client's callback and later rows still get through.
void StoreEventsService::onInsert(const Json& record) {
  try {
    StoreEvent event = StoreEvent::fromMap(record);
    // Already handed over by a back-fill that read it first.
    if (handled(event.id)) return;
    if (holdLive_) {
      heldLive_.push_back(std::move(event));
      return;
    }
    dispatch(event);
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Error handling store event: %1").arg(QString::fromUtf8(e.what())));
  }
}

void StoreEventsService::dispatch(const StoreEvent& event) {
  // Takes the time of the event dispatched last, not the latest one seen. Dispatching out of order
  // would move the start of the next back-fill backwards.
  lastEventTime_ = event.createdAt;
  // Recorded before the handlers run, so an event counts as handled even if a handler throws, and
  // it is not delivered again by a back-fill.
  recentIds_.push_back(event.id);
  if (recentIds_.size() > kRecentIds) recentIds_.pop_front();
  logd(kTag, QStringLiteral("Store event received: %1 (service hashCode=%2)").arg(event.toString(), hash()));
  QStringList counts;
  for (const auto& [type, list] : handlers_)
    counts << QStringLiteral("%1:%2").arg(entityTypeName(type)).arg(list.size());
  logd(kTag, QStringLiteral("  Registered handlers: ") + counts.join(QStringLiteral(", ")));
  // A copy: a handler may register or unregister while the list runs.
  const auto list = handlers_.count(event.entityType) ? handlers_[event.entityType] : std::vector<HandlerEntry>{};
  logd(kTag, QStringLiteral("  Handlers for %1: %2").arg(toText(event.entityType)).arg(list.size()));
  QPointer<StoreEventsService> self(this);
  for (const auto& entry : list) {
    logd(kTag, QStringLiteral("  Calling handler: #%1").arg(entry.id));
    try {
      entry.handler(event);
    } catch (const std::exception& e) {
      loge(kTag, QStringLiteral("Error in event handler: %1").arg(QString::fromUtf8(e.what())));
    }
    // A handler may destroy the service. From then on neither the members nor notify may be used;
    // the list being walked is a local copy.
    if (!self) return;
  }
  notify();
}

void StoreEventsService::scheduleReconnect() {
  // Attempts in progress report their own failure after clearing reconnecting_, so there is never
  // a timer running for a reconnect that has not finished.
  if (disposed_ || !active_ || reconnecting_) return;
  reconnectTimer_.stop();
  const int delay = reconnectDelaySeconds(attempt_);
  // Raised after the delay is computed: the first failure waits reconnectDelaySeconds(0), 1
  // second, and is logged as attempt 1.
  ++attempt_;
  logi(kTag,
       QStringLiteral("StoreEventsService(%1): reconnecting in %2s (attempt %3)").arg(hash()).arg(delay).arg(attempt_));
  reconnectTimer_.start(std::chrono::seconds(delay));
}

QCoro::Task<> StoreEventsService::reconnect() {
  if (disposed_ || !active_) co_return;
  QPointer<StoreEventsService> self(this);
  // A stop during any wait below ends the reconnect: it must not be undone.
  auto stopped = [&] { return !self || disposed_ || !active_; };
  reconnecting_ = true;
  // Read before the new channel exists, since its first live event would move lastEventTime_ past
  // the gap.
  const auto remembered = lastEventTime_;
  co_await dropChannel();
  if (stopped()) co_return;

  auto wait = std::make_shared<RefreshWait>();
  // The lambda takes its values as parameters because those are copied into the coroutine, whereas
  // captures would die with the temporary lambda. Sharing the wait object lets an answer that
  // comes after the time-out still write to a living object.
  [](supabase::SupabaseClient& client, std::shared_ptr<RefreshWait> wait) -> QCoro::Task<> {
    auto result = co_await client.auth().refreshSession();
    wait->result = std::move(result);
    emit wait->done();
  }(client_, wait);
  // Skipped if the refresh finished without suspending: done was then emitted before anyone
  // listened, and the wait would run its full 10 seconds.
  if (!wait->result) co_await qCoro(wait.get(), &RefreshWait::done, std::chrono::milliseconds(kRefreshTimeout));
  if (stopped()) co_return;
  if (!wait->result || !wait->result->ok()) {
    if (wait->result && wait->result->error().kind == supabase::SupabaseError::Kind::noSession) {
      loge(kTag, QStringLiteral("StoreEventsService: no session, stopping reconnect. AuthGate will handle sign-in."));
      // Without a session, trying again cannot succeed, so no timer is set. Clearing active_ lets
      // a later start open the channel again.
      active_ = false;
      reconnecting_ = false;
      setStatus(RealtimeConnectionStatus::disconnected);
      co_return;
    }
    const QString type = wait->result ? QString::fromLatin1(supabase::kindName(wait->result->error().kind))
                                      : QStringLiteral("TimeoutException");
    const QString message = wait->result ? wait->result->error().message : QStringLiteral("no answer within 10 s");
    loge(kTag, QStringLiteral("StoreEventsService: session refresh failed (%1, attempt %2): %3\n")
                   .arg(type)
                   .arg(attempt_)
                   .arg(message));
    // Must precede scheduleReconnect, which returns without setting the timer while this flag is
    // on.
    reconnecting_ = false;
    scheduleReconnect();
    co_return;
  }
  active_ = false;
  reconnecting_ = false;
  co_await start();
  if (stopped() || !remembered) co_return;
  // Whole minutes, rounded down: a gap of 5 min 59 s gives 5 and is back-filled, 6 min gives 6 and
  // emits gapTooLarge instead.
  const qint64 minutes = remembered->secsTo(now_()) / 60;
  if (minutes > kBackfillMinutes) {
    logi(kTag, QStringLiteral("StoreEventsService: gap too large (%1m), skipping backfill").arg(minutes));
    emit gapTooLarge();
    co_return;
  }
  // The join is not answered yet (start returns without waiting for it).
  owedBackfill(*remembered);
}

void StoreEventsService::owedBackfill(QDateTime since) {
  // Keeps the earliest time until a join is acknowledged. If 12:00:08 is owed and the next attempt
  // asks for 12:00:05, the latter wins; a later time changes nothing, so repeated failed joins do
  // not shorten the gap.
  if (!backfillSince_ || since < *backfillSince_) backfillSince_ = since;
}

bool StoreEventsService::handled(const QString& eventId) const {
  return std::find(recentIds_.begin(), recentIds_.end(), eventId) != recentIds_.end();
}

QCoro::Task<> StoreEventsService::backfillAfterJoin() {
  const QDateTime since = *backfillSince_;
  backfillSince_.reset();
  QPointer<StoreEventsService> self(this);
  // Identifies this run. If run 1 resumes when the counter is at 2, the hold and the held events
  // belong to run 2 or were cleared by stop, and run 1 must leave them.
  const int run = ++backfillRuns_;
  holdLive_ = true;
  co_await backfill(since);
  // A later join's back-fill (or a stop) took the held events over.
  if (!self || run != backfillRuns_) co_return;
  holdLive_ = false;
  std::vector<StoreEvent> held;
  // Moved to a local list, since handlers called below can lead to changes of heldLive_ while it
  // is being walked. A failed back-fill also gets here, so held events are still delivered.
  held.swap(heldLive_);
  for (const StoreEvent& event : held) {
    if (handled(event.id)) continue;
    dispatch(event);
    if (!self || run != backfillRuns_) co_return;
  }
}

QCoro::Task<> StoreEventsService::backfill(QDateTime since) {
  QPointer<StoreEventsService> self(this);
  auto fetched = co_await fetchEvents(since);
  if (!self || disposed_ || !active_) co_return;
  if (!fetched.error.isEmpty()) {
    loge(kTag, QStringLiteral("StoreEventsService: backfill failed: %1").arg(fetched.error));
    co_return;
  }
  auto& events = fetched.events;
  if (events.empty()) co_return;
  // The procedure returns every row of the store; only those this station listens to are its own.
  const QStringList keys = subscribedKeys_;
  std::vector<StoreEvent> mine;
  for (auto& event : events) {
    if (keys.contains(event.filterKey) && !handled(event.id)) mine.push_back(std::move(event));
  }
  if (mine.empty()) co_return;
  logi(kTag, QStringLiteral("StoreEventsService: backfilling %1 missed events").arg(mine.size()));
  for (const auto& event : mine) {
    // A live event held meanwhile may be the same one.
    if (handled(event.id)) continue;
    dispatch(event);
    if (!self) co_return;
  }
}

// Answers all rows or none: one row that fails to parse clears the list and sets the error. Null
// data counts as no events, not as a failure.
QCoro::Task<StoreEventsService::Fetched> StoreEventsService::fetchEvents(QDateTime since) {
  Json args = {{"p_store_id", storeId_.toStdString()},
               {"p_since", since.toUTC().toString(Qt::ISODateWithMs).toStdString()},
               {"p_limit", 100},
               {"p_entity_type", nullptr}};
  auto result = co_await client_.rpc(QStringLiteral("get_store_events"), std::move(args)).execute();
  Fetched fetched;
  if (!result.ok()) {
    fetched.error = result.error().message;
  } else if (!result->data.is_null()) {
    try {
      if (!result->data.is_array()) throw std::invalid_argument("get_store_events did not answer a list");
      for (const auto& row : result->data) fetched.events.push_back(StoreEvent::fromMap(row));
    } catch (const std::exception& e) {
      fetched.error = QString::fromUtf8(e.what());
      fetched.events.clear();
    }
  }
  if (!fetched.error.isEmpty()) loge(kTag, QStringLiteral("Error fetching recent events: %1").arg(fetched.error));
  co_return fetched;
}

}  // namespace kestrio

#include "store_events_service.moc"
