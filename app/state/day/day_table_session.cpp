/*
 * Keeps one table's rows for the store's current business day and replaces them as a whole on each
 * successful read. Loading, a new business day and a feed event all end in the same read, which
 * announces the new rows through changed(). The feed may vanish first, and the session may be
 * closed or destroyed while a read is under way, so both are checked before use.
 */
#include "app/state/day/day_table_session.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_utils.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

QString capitalised(const QString& name) { return name.left(1).toUpper() + name.mid(1); }

}  // namespace

DayTableSession::DayTableSession(DayTableSpec spec, StoreContext& context, QString storeId,
                                 supabase::SupabaseClient& client, Clock& clock)
    : spec_(std::move(spec)), context_(context), storeId_(std::move(storeId)), client_(client), clock_(clock) {}

// The registered handler captures this, so it must be gone before the session is.
DayTableSession::~DayTableSession() { unregisterEventHandler(); }

QCoro::Task<ReloadResult> DayTableSession::load() {
  // Registered before the read, so a change that arrives while it runs starts another read instead
  // of being missed.
  _registerEventHandler();
  co_return co_await _fetchToday();
}

void DayTableSession::setEventsService(StoreEventsPart* events) {
  if (disposed_) return;
  auto* feed = dynamic_cast<StoreEventFeed*>(events);
  // Must run while events_ still names the old feed. If that feed has died, this still clears its
  // handler id, which would otherwise stop the registration below. Passing the same live feed
  // again keeps its registration.
  if (feed != liveFeed()) unregisterEventHandler();
  events_ = feed;
  // The feed pointer itself cannot tell when its object dies, so the QObject behind it is watched.
  // A feed that is no QObject counts as not there.
  eventsAlive_ = dynamic_cast<QObject*>(feed);
  _registerEventHandler();
}

QCoro::Task<ReloadResult> DayTableSession::reloadForBizDay() {
  // The old day's rows go before the read, so they are not shown under the new date even if the
  // read fails.
  rows_.clear();
  notify();
  co_return co_await _fetchToday();
}

void DayTableSession::dispose() {
  unregisterEventHandler();
  disposed_ = true;
}

DayTableSession::AfterFailedRead DayTableSession::readFailed(const QString&) { return AfterFailedRead::keepRows; }

QCoro::Task<ReloadResult> DayTableSession::_fetchToday() {
  QPointer<DayTableSession> self(this);
  // Made before the read: a session that closes during it cannot be asked its name.
  const std::string closed = QStringLiteral("the %1 session closed").arg(spec_.name).toStdString();
  const Json& workflow = context_.documents().workflow().curr({"data"});
  const std::string ymd = y_m_d(workflow.is_object() ? workflow : Json::object(), clock_.now());
  auto result = co_await client_.from(spec_.table)
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), storeId_.toStdString())
                    .eq(QStringLiteral("y_m_d"), ymd)
                    .order(spec_.orderColumn, supabase::OrderOptions{spec_.ascending, spec_.nullsFirst, {}})
                    .execute();
  // The session may have been destroyed during the read; from here on members are touched, so this
  // check comes first.
  if (!self) co_return ReloadResult::failure(ReloadOutcome::failed, closed);
  if (!result.ok()) {
    const QString error = result.error().toString();
    if (readFailed(error) == AfterFailedRead::emptyRows) rows_.clear();
    co_return ReloadResult::failure(ReloadOutcome::failed, error.toStdString());
  }
  // A session disposed during the read keeps its old rows and reports success.
  if (disposed_) co_return ReloadResult::success(ReloadOutcome::reloaded, {});
  std::vector<Json> rows;
  for (const Json& row : safeListOfMaps(result->data)) rows.push_back(row);
  rows_ = std::move(rows);
  notify();
  co_return ReloadResult::success(ReloadOutcome::reloaded, {});
}

void DayTableSession::_registerEventHandler() {
  if (!liveFeed()) {
    logw(spec_.tag, QStringLiteral("StoreEventsService not available, %1 realtime disabled").arg(spec_.name));
    return;
  }
  // One registration only: a second would read the day twice for every event.
  if (handlerId_) return;
  handlerId_ = liveFeed()->registerHandler(spec_.entityType, [this](const StoreEvent& event) { _handleEvent(event); });
  logi(spec_.tag,
       QStringLiteral("%1 realtime enabled via unified events for store: %2").arg(capitalised(spec_.name), storeId_));
}

// Nobody awaits this read, so its result is dropped; a failure is seen by readFailed() alone.
void DayTableSession::_handleEvent(const StoreEvent& event) {
  logd(spec_.tag, QStringLiteral("%1 event received: %2 for %3")
                      .arg(capitalised(spec_.name), toText(event.eventType), event.entityId));
  // The payload is not used: the whole day is read again.
  _fetchToday();
}

void DayTableSession::unregisterEventHandler() {
  if (handlerId_ && liveFeed()) liveFeed()->unregisterHandler(spec_.entityType, *handlerId_);
  // Cleared even when the feed is gone, so that a later feed can be registered with.
  handlerId_.reset();
}

void DayTableSession::notify() {
  if (!disposed_) emit changed();
}

}  // namespace kestrio
