/*
 * Holds the day's time-card rows in memory and brings them up to date by reading the whole day
 * again, never by patching single rows. Loading, a new business day and each time-card event all
 * end in the same fetch, which replaces the rows and then signals the change. The handler is tied
 * to one events service at a time and is given up on a change of service, on dispose and on
 * destruction. After dispose no signal is sent, and a read still under way has its result dropped.
 */
#include "app/apps/timecard/models/timecard_session.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_utils.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using settings::member;

const QString kTag = QStringLiteral("TimecardSession");

// Just null and blank text count as open. Any other end closes the entry, even one that is no
// time, such as "later" or a number.
bool isOpenEntry(const Json& entry) {
  const Json& end = member(entry, "end");
  if (end.is_null()) return true;
  return end.is_string() && settings::trimmed(end.get<std::string>()).empty();
}

}  // namespace

TimecardSession::TimecardSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : context_(context), storeId_(std::move(storeId)), client_(client), clock_(clock) {}

TimecardSession::~TimecardSession() { unregisterEventHandler(); }

QCoro::Task<ReloadResult> TimecardSession::load() {
  // Registered before the read, so a change that arrives while the read runs starts another one
  // and is not missed.
  _registerEventHandler();
  co_return co_await _fetchToday();
}

void TimecardSession::setEventsService(StoreEventsPart* events) {
  if (disposed_) return;
  auto* service = dynamic_cast<StoreEventsService*>(events);
  // Has to run while events_ still names the old service, because the id is valid there alone.
  // Setting the same service again keeps the registration.
  if (service != events_) unregisterEventHandler();
  events_ = service;
  _registerEventHandler();
}

QCoro::Task<ReloadResult> TimecardSession::reloadForBizDay() {
  // Cleared before the read, so the old day's cards are gone at once; if the read fails the list
  // stays empty.
  rows_.clear();
  notify();
  co_return co_await _fetchToday();
}

void TimecardSession::dispose() {
  unregisterEventHandler();
  disposed_ = true;
}

bool TimecardSession::isClockedIn(const QString& employeeId) const {
  const std::string wanted = employeeId.toStdString();
  for (const Json& row : rows_) {
    if (settings::textOf(member(row, "employee_id")) != wanted) continue;
    for (const Json& entry : safeListOfMaps(member(member(row, "data"), "data")))
      if (isOpenEntry(entry)) return true;
    // The first row of the employee decides; a further row for the same employee is not looked at.
    return false;
  }
  return false;
}

QCoro::Task<ReloadResult> TimecardSession::_fetchToday() {
  // The session may be destroyed while the request is under way. This pointer then turns null, and
  // it has to be tested after the wait before any member is touched.
  QPointer<TimecardSession> self(this);
  const Json& workflow = context_.documents().workflow().curr({"data"});
  const std::string ymd = y_m_d(workflow.is_object() ? workflow : Json::object(), clock_.now());
  auto result = co_await client_.from(QStringLiteral("timecard_day"))
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), storeId_.toStdString())
                    .eq(QStringLiteral("y_m_d"), ymd)
                    .order(QStringLiteral("employee_id"), supabase::OrderOptions{false, false, {}})
                    .execute();
  if (!self) co_return ReloadResult::failure(ReloadOutcome::failed, "the timecard session closed");
  // A failed read keeps the rows the screens already show, silently.
  if (!result.ok()) co_return ReloadResult::failure(ReloadOutcome::failed, result.error().toString().toStdString());
  if (disposed_) co_return ReloadResult::success(ReloadOutcome::reloaded, {});
  std::vector<Json> rows;
  for (const Json& row : safeListOfMaps(result->data)) rows.push_back(row);
  rows_ = std::move(rows);
  notify();
  co_return ReloadResult::success(ReloadOutcome::reloaded, {});
}

void TimecardSession::_registerEventHandler() {
  if (!events_) {
    logw(kTag, QStringLiteral("StoreEventsService not available, timecard realtime disabled"));
    return;
  }
  // One registration only: a second would read the day twice for every event.
  if (handlerId_) return;
  handlerId_ = events_->registerHandler(StoreEntityType::timecard,
                                        [this](const StoreEvent& event) { _handleTimecardEvent(event); });
  logi(kTag, QStringLiteral("Timecard realtime enabled via unified events for store: %1").arg(storeId_));
}

void TimecardSession::_handleTimecardEvent(const StoreEvent& event) {
  logd(kTag, QStringLiteral("Timecard event received: %1 for %2").arg(toText(event.eventType), event.entityId));
  // The payload is not used: the whole day is read again.
  _fetchToday();
}

void TimecardSession::unregisterEventHandler() {
  // The service may already be gone, which leaves events_ null. The id is dropped in either case,
  // so a later service can be registered with.
  if (handlerId_ && events_) events_->unregisterHandler(StoreEntityType::timecard, *handlerId_);
  handlerId_.reset();
}

void TimecardSession::notify() {
  if (!disposed_) emit changed();
}

}  // namespace kestrio
