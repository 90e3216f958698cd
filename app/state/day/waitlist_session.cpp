/*
 * Adds guests to the store's waiting list, moves them on from waiting, reads the list of a given
 * date and texts a guest. The rows of the current day are kept by the base class. Both table
 * writes read the day again once the backend has accepted the request, so the list shows what is
 * stored rather than what was sent. The history and the text message leave those rows alone.
 * Failures come back as return values, and those of the table calls are also logged.
 */
#include "app/state/day/waitlist_session.h"

#include <QPointer>

#include "app/domain/access/phone_number.h"
#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("WaitlistSession");
const QString kWaitlistTable = QStringLiteral("waitlist_tb");
// Used both for new entries and as the filter in updateStatus(); if the two differed, no entry
// could ever be moved on.
const char* const kWaitlistWaiting = "WAITING";

// Anything but an array gives an empty list, and elements that are not objects are dropped:
// [{"id": 1}, null, 5] yields one row.
std::vector<Json> waitlistRowsOf(const Json& data) {
  std::vector<Json> out;
  if (!data.is_array()) return out;
  for (const Json& row : data)
    if (row.is_object()) out.push_back(row);
  return out;
}

}  // namespace

// The base class does the reading and listens for events. This only tells it which table, entity
// type and order to use.
WaitlistSession::WaitlistSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : DayTableSession({.table = QStringLiteral("waitlist_tb"),
                       .entityType = StoreEntityType::waitlist,
                       .orderColumn = QStringLiteral("created_at"),
                       .tag = kTag,
                       .name = QStringLiteral("waitlist")},
                      context, std::move(storeId), client, clock) {}

// Unlike the time cards, which keep their old rows, the waiting list is emptied after a failed
// read.
DayTableSession::AfterFailedRead WaitlistSession::readFailed(const QString& error) {
  loge(kTag, QStringLiteral("Failed to fetch waitlist entries: %1").arg(error));
  // The screens show the empty list when they next rebuild; no one is told now.
  return AfterFailedRead::emptyRows;
}

}  // namespace kestrio

namespace kestrio {

// The arguments are taken by value because the coroutine outlives the call: references could
// dangle after the first wait.
QCoro::Task<bool> WaitlistSession::addEntry(QString name, int partySize, QString phone, std::optional<QString> notes) {
  // Becomes null when the session is destroyed during the request, and is checked before any
  // member is used again.
  QPointer<WaitlistSession> self(this);
  const Json& workflow = storeContext().documents().workflow().curr({"data"});
  Json row = Json::object();
  row["store_id"] = storeId().toStdString();
  // The business date, not the calendar date: with a day start of 05:00, a guest added at 04:30 on
  // the 11th belongs to the 10th. A workflow that is not an object is passed on as an empty one.
  row["y_m_d"] = y_m_d(workflow.is_object() ? workflow : Json::object(), clock().now());
  row["name"] = name.toStdString();
  row["phone"] = phone.toStdString();
  row["party_size"] = partySize;
  row["status"] = kWaitlistWaiting;
  // No notes are stored as null, while an empty text stays an empty text.
  row["notes"] = notes ? Json(notes->toStdString()) : Json(nullptr);
  row["quoted_wait"] = nullptr;
  auto inserted = co_await client().from(kWaitlistTable).insert(std::move(row)).execute();
  if (!self) co_return false;
  if (!inserted.ok()) {
    loge(kTag, QStringLiteral("Failed to add waitlist entry: %1").arg(inserted.error().toString()));
    co_return false;
  }
  // The entry is already stored, so the answer is true even if this read fails.
  co_await fetchToday();
  co_return true;
}

QCoro::Task<bool> WaitlistSession::updateStatus(QString id, QString status) {
  QPointer<WaitlistSession> self(this);
  Json change = Json::object();
  change["status"] = status.toStdString();
  // Other statuses leave the "seated_at" column out of the update, so its stored value is not
  // touched.
  if (status == QLatin1String("SEATED"))
    change["seated_at"] = clock().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
  // Only a waiting entry moves on: when another station seated or cancelled it first,
  // this write changes nothing and the stored state stands.
  auto updated = co_await client()
                     .from(kWaitlistTable)
                     .update(std::move(change))
                     .eq(QStringLiteral("id"), id.toStdString())
                     .eq(QStringLiteral("status"), std::string(kWaitlistWaiting))
                     .select(QStringLiteral("id"))
                     .execute();
  if (!self) co_return false;
  if (!updated.ok()) {
    loge(kTag, QStringLiteral("Failed to update waitlist status: %1").arg(updated.error().toString()));
    co_return false;
  }
  // An update that matches no row is not an error, so the returned ids decide. If one station
  // seats a guest and another then cancels, the second gets an empty array and answers false.
  const bool changed = updated->data.is_array() && !updated->data.empty();
  if (!changed)
    loge(kTag, QStringLiteral("Failed to update waitlist status: entry %1 is no longer waiting").arg(id));
  // Also after a refusal: the list then shows what the other station stored.
  co_await fetchToday();
  co_return changed;
}

// None means the read failed, an empty list that the date has no entries. Only local values are
// used after the wait, so no guard on the session is held.
QCoro::Task<std::optional<std::vector<Json>>> WaitlistSession::fetchHistory(QString date) {
  auto result = co_await client()
                    .from(kWaitlistTable)
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), storeId().toStdString())
                    .eq(QStringLiteral("y_m_d"), date.toStdString())
                    .order(QStringLiteral("created_at"), true)
                    .execute();
  if (!result.ok()) {
    loge(kTag, QStringLiteral("Failed to fetch waitlist history for %1: %2").arg(date, result.error().toString()));
    co_return std::nullopt;
  }
  co_return waitlistRowsOf(result->data);
}

// The result reads the other way round from the writes: none means success, and a text is the
// error to show.
QCoro::Task<std::optional<QString>> WaitlistSession::sendSms(QString phone, QString body) {
  Json request = Json::object();
  request["store_id"] = storeId().toStdString();
  Json to = Json::array();
  // The guest's number as typed on the form; texted in the form the sign-in uses.
  to.push_back(internationalPhoneNumber(phone).toStdString());
  request["to"] = std::move(to);
  request["body"] = body.toStdString();
  request["type"] = "receipt";
  auto answer = co_await client().functions().invoke(QStringLiteral("send-sms"), std::move(request));
  if (!answer.ok()) co_return answer.error().toString();
  co_return std::nullopt;
}

}  // namespace kestrio
