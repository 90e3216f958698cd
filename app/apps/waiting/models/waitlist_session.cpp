/*
 * Holds one store's waitlist rows for a business day and always reads them whole. load(), the day
 * rollover and each waitlist event end in _fetchToday(), which works out the date, queries, swaps
 * the list in and emits changed(). Events arrive through a single handler whose id is in
 * handlerId_. The read suspends while the query runs, so the session may be disposed or destroyed
 * before it resumes, and the code after it checks for both.
 */
#include "app/apps/waiting/models/waitlist_session.h"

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

const QString kTag = QStringLiteral("WaitlistSession");

}  // namespace

WaitlistSession::WaitlistSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : context_(context), storeId_(std::move(storeId)), client_(client), clock_(clock) {}

// The registered handler captures this, so it must not outlive the session.
WaitlistSession::~WaitlistSession() { unregisterEventHandler(); }

QCoro::Task<ReloadResult> WaitlistSession::load() {
  _registerEventHandler();
  co_return co_await _fetchToday();
}

void WaitlistSession::setEventsService(StoreEventsPart* events) {
  if (disposed_) return;
  auto* service = dynamic_cast<StoreEventsService*>(events);
  // Must run while events_ still names the old service, which is the one that knows the id.
  // Passing the same service again keeps the registration.
  if (service != events_) unregisterEventHandler();
  events_ = service;
  _registerEventHandler();
}

QCoro::Task<ReloadResult> WaitlistSession::reloadForBizDay() {
  // Cleared and announced first, so listeners do not show yesterday's rows while the read runs.
  entries_.clear();
  notify();
  co_return co_await _fetchToday();
}

void WaitlistSession::dispose() {
  unregisterEventHandler();
  disposed_ = true;
}

QCoro::Task<ReloadResult> WaitlistSession::_fetchToday() {
  // Turns null if the session is destroyed during the query; no member may be touched before it is
  // checked.
  QPointer<WaitlistSession> self(this);
  const Json& workflow = context_.documents().workflow().curr({"data"});
  const std::string ymd = y_m_d(workflow.is_object() ? workflow : Json::object(), clock_.now());
  auto result = co_await client_.from(QStringLiteral("waitlist_tb"))
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), storeId_.toStdString())
                    .eq(QStringLiteral("y_m_d"), ymd)
                    .order(QStringLiteral("created_at"), true)
                    .execute();
  if (!self) co_return ReloadResult::failure(ReloadOutcome::failed, "the waitlist session closed");
  if (!result.ok()) {
    const QString error = result.error().toString();
    loge(kTag, QStringLiteral("Failed to fetch waitlist entries: %1").arg(error));
    // The screens show the empty list when they next rebuild; no one is told now.
    entries_.clear();
    co_return ReloadResult::failure(ReloadOutcome::failed, error.toStdString());
  }
  // Disposed while reading: the rows are dropped and entries_ keeps its last content.
  if (disposed_) co_return ReloadResult::success(ReloadOutcome::reloaded, {});
  std::vector<Json> entries;
  for (const Json& row : safeListOfMaps(result->data)) entries.push_back(row);
  entries_ = std::move(entries);
  notify();
  co_return ReloadResult::success(ReloadOutcome::reloaded, {});
}

void WaitlistSession::_registerEventHandler() {
  if (!events_) {
    logw(kTag, QStringLiteral("StoreEventsService not available, waitlist realtime disabled"));
    return;
  }
  // One registration only: a second would read the day twice for every event.
  if (handlerId_) return;
  handlerId_ = events_->registerHandler(StoreEntityType::waitlist,
                                        [this](const StoreEvent& event) { _handleWaitlistEvent(event); });
  logi(kTag, QStringLiteral("Waitlist realtime enabled via unified events for store: %1").arg(storeId_));
}

void WaitlistSession::_handleWaitlistEvent(const StoreEvent& event) {
  logd(kTag, QStringLiteral("Waitlist event received: %1 for %2").arg(toText(event.eventType), event.entityId));
  // The payload is not used: the whole day is read again.
  _fetchToday();
}

void WaitlistSession::unregisterEventHandler() {
  if (handlerId_ && events_) events_->unregisterHandler(StoreEntityType::waitlist, *handlerId_);
  // Reset even when the service is already gone, or a later service would never get a handler.
  handlerId_.reset();
}

void WaitlistSession::notify() {
  if (!disposed_) emit changed();
}

}  // namespace kestrio
