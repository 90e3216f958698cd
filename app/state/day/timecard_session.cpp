/*
 * Records clock-ins, clock-outs and cashier tips in an employee's row for the business day. Each
 * action takes the time and station once, then hands writeDayRow() a function that builds the new
 * row from the stored one. That loop reads, applies the function and writes on condition that the
 * row is unchanged, starting over when another station got in between. After a successful write
 * the day is read again, so the session's rows come from the backend and not from the local
 * change.
 */
#include "app/state/day/timecard_session.h"

#include <QPointer>
#include <algorithm>

#include "app/domain/timecard/timecard_entry.h"
#include "app/state/day/timecard_day_write.h"
#include "app/state/settings_documents.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTimecardSessionTag = QStringLiteral("TimecardSession");
// Each lost race reads the row again; a day that keeps changing under the write gives up.
constexpr int kTimecardWriteAttempts = 3;

// A missing row, or one whose data is not an object, gives an empty object, so callers can set
// keys without checking.
Json timecardStoredData(const std::optional<Json>& stored) {
  const Json& data = stored ? jsonField(*stored, "data") : jsonField(Json(), "data");
  return data.is_object() ? data : Json::object();
}

// Keeps what the row already has; a null or missing column takes the fallback.
Json timecardStoredOr(const std::optional<Json>& stored, const char* column, const char* fallback) {
  const Json& value = stored ? jsonField(*stored, column) : jsonField(Json(), column);
  return value.is_null() ? Json(fallback) : value;
}

}  // namespace

// Descending order in PostgreSQL puts nulls first unless told otherwise, so nullsFirst is set to
// false to keep them last.
TimecardSession::TimecardSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : DayTableSession({.table = QStringLiteral("timecard_day"),
                       .entityType = StoreEntityType::timecard,
                       .orderColumn = QStringLiteral("employee_id"),
                       .ascending = false,
                       .nullsFirst = false,
                       .tag = kTimecardSessionTag,
                       .name = QStringLiteral("timecard")},
                      context, std::move(storeId), client, clock) {}

// Answers from the rows of the last read, without asking the backend. clockIn() therefore checks
// again on a fresh row.
bool TimecardSession::isClockedIn(const QString& employeeId) const {
  const Json* row = timecard::rowOfEmployee(rows(), employeeId.toStdString());
  return row && timecard::hasOpenEntry(*row);
}

TimecardSession::WritePrep TimecardSession::prepare() const {
  const Json& workflow = storeContext().documents().workflow().curr({"data"});
  // One clock reading serves both the business date and the time text, so the two cannot fall on
  // different sides of a day change.
  const QDateTime now = clock().now();
  WritePrep prep;
  prep.ymd = y_m_d(workflow.is_object() ? workflow : Json::object(), now);
  prep.timeText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  const auto& station = storeContext().station();
  // Without a station name an explicit null is stored.
  prep.station = station ? Json(station->toStdString()) : Json(nullptr);
  return prep;
}

// Builds the complete row for an insert or an update alike. The three key columns must be in it,
// since the conditional update takes its filters from them. An existing row keeps its status and
// source; a new one starts as "open" and "pos".
Json TimecardSession::rowFor(const QString& employeeId, const WritePrep& prep, const std::optional<Json>& stored,
                             Json data) const {
  const std::string store = storeId().toStdString();
  Json row = Json::object();
  row["store_id"] = store;
  row["employee_id"] = employeeId.toStdString();
  row["y_m_d"] = prep.ymd;
  // Store and date joined by a colon: store "s1" gives "s1:" followed by the date.
  row["filter_key"] = store + ":" + prep.ymd;
  row["data"] = std::move(data);
  row["status"] = timecardStoredOr(stored, "status", "open");
  row["source"] = timecardStoredOr(stored, "source", "pos");
  return row;
}

// The change function gets the stored row, or none, and returns the row to write, or nothing to
// refuse. It can run up to three times, so it must build its result afresh from its arguments. The
// prep stays the same throughout: a retry keeps the time of the original action and the same day's
// row.
QCoro::Task<TimecardSession::WriteOutcome> TimecardSession::writeDayRow(QString employeeId, WritePrep prep,
                                                                        RowChange change, WriteTrace trace) {
  QPointer<TimecardSession> self(this);
  const TimecardDayKey key{storeId(), employeeId, prep.ymd};
  supabase::SupabaseClient& backend = client();
  for (int attempt = 0; attempt < kTimecardWriteAttempts; ++attempt) {
    if (trace.reading) trace.reading();
    const TimecardDayRead read = co_await readTimecardDay(backend, key);
    // The change function uses the session through its captured this. It runs after this check
    // with no suspension in between, so the session is still there.
    if (!self) co_return WriteOutcome{WriteStep::writeFailed, QStringLiteral("the timecard session closed")};
    if (!read.ok) co_return WriteOutcome{WriteStep::readFailed, read.error};
    if (trace.read) trace.read(read.row.has_value());
    std::optional<Json> next = change(read.row, prep);
    if (!next) co_return WriteOutcome{WriteStep::refused, {}};
    if (trace.writing) trace.writing();
    // The row as read goes along, so the write can tell whether it is still current.
    const TimecardDayWriteResult written = co_await writeTimecardDayIfUnchanged(backend, std::move(*next), read.row);
    if (!self) co_return WriteOutcome{WriteStep::writeFailed, QStringLiteral("the timecard session closed")};
    if (written.outcome == TimecardDayWrite::failed) co_return WriteOutcome{WriteStep::writeFailed, written.error};
    // The remaining outcome, changedMeanwhile, goes round again. If another station inserted the
    // row first, the second attempt reads that row and applies the change on top of it, so both
    // changes survive.
    if (written.outcome == TimecardDayWrite::written) co_return WriteOutcome{WriteStep::written, {}};
  }
  co_return WriteOutcome{WriteStep::writeFailed, QStringLiteral("the time card kept changing on another station")};
}

// Puts a new entry at the front of the day's list, creating the row if there is none. Returns
// false when an entry is already open, when reading or writing fails, or when the session closes
// before the write's outcome is handled.
QCoro::Task<bool> TimecardSession::clockIn(QString employeeId, QString employeeName, QString groupId,
                                           QString groupName) {
  QPointer<TimecardSession> self(this);
  logd(kTimecardSessionTag,
       QStringLiteral("=== CLOCK IN START === employeeId=%1, groupId=%2").arg(employeeId, groupId));
  const std::string id = employeeId.toStdString();
  // Captures the texts by value, because the function runs after suspensions and perhaps more than
  // once.
  RowChange change = [this, employeeId, employeeName, groupId, groupName, id](const std::optional<Json>& stored,
                                                                             const WritePrep& prep)
      -> std::optional<Json> {
    Json entries = stored ? timecard::entriesOf(*stored) : Json::array();
    // Checked on the row just read: the screen's rows may predate another station's clock-in.
    for (const Json& entry : entries) {
      if (timecard::isOpenEntry(entry)) {
        logw(kTimecardSessionTag, QStringLiteral("Clock in: an entry is already open for %1").arg(employeeId));
        return std::nullopt;
      }
    }
    Json entry = Json::object();
    // The end stays empty until clockOut() fills it in.
    entry["end"] = "";
    entry["group_id"] = groupId.toStdString();
    entry["group_name"] = groupName.toStdString();
    entry["group_rate"] = "";
    // The entry carries the business date here, while its start holds the clock's own date and
    // time.
    entry["service_time"] = prep.ymd;
    entry["start"] = prep.timeText.toStdString();
    entry["user_id"] = id;
    entry["user_name"] = employeeName.toStdString();
    // Goes in front to keep the list newest first, which clockOut() relies on to find the newest
    // open entry.
    entries.insert(entries.begin(), std::move(entry));
    // Starts from the stored data, so keys not set below survive the write.
    Json data = timecardStoredData(stored);
    const Json& tip = jsonField(data, "cashier_tip");
    // A day without a tip gets "0.00"; an existing tip is kept, as text.
    data["cashier_tip"] = tip.is_null() ? std::string("0.00") : jsonText(tip).toStdString();
    data["data"] = std::move(entries);
    data["modifier"] = id;
    data["service_time"] = prep.ymd;
    data["station"] = prep.station;
    data["ts"] = prep.timeText.toStdString();
    data["user_id"] = id;
    return rowFor(employeeId, prep, stored, std::move(data));
  };
  const WritePrep prep = prepare();
  WriteTrace trace;
  const std::string ymd = prep.ymd;
  // The trace functions only log, and hold copies of what they print.
  trace.reading = [employeeId, ymd] {
    logd(kTimecardSessionTag, QStringLiteral("Clock in: fetching existing for %1 on %2")
                                  .arg(employeeId, QString::fromStdString(ymd)));
  };
  trace.read = [](bool existed) {
    logd(kTimecardSessionTag,
         QStringLiteral("Clock in: existing row = %1").arg(existed ? QStringLiteral("true") : QStringLiteral("false")));
  };
  trace.writing = [employeeId] {
    logd(kTimecardSessionTag, QStringLiteral("Clock in: upserting payload for %1").arg(employeeId));
  };
  const WriteOutcome outcome = co_await writeDayRow(employeeId, prep, std::move(change), std::move(trace));
  // A closed session reports false, whatever became of the write.
  if (!self) co_return false;
  switch (outcome.step) {
    case WriteStep::readFailed:
      loge(kTimecardSessionTag, QStringLiteral("Clock in: fetch existing failed: %1").arg(outcome.error));
      co_return false;
    case WriteStep::writeFailed:
      loge(kTimecardSessionTag, QStringLiteral("Clock in: UPSERT FAILED: %1").arg(outcome.error));
      co_return false;
    case WriteStep::refused:
      co_return false;
    case WriteStep::written:
      break;
  }
  logd(kTimecardSessionTag, QStringLiteral("Clock in: upsert success, fetching today"));
  // The clock-in is already stored, so a failed re-read does not change the answer. The session
  // may close during this read too, hence the check before the log line.
  co_await fetchToday();
  if (self) logi(kTimecardSessionTag, QStringLiteral("Clock in: SUCCESS"));
  co_return true;
}

// Ends the newest open entry of the current business day's row. Without a row, or without an open
// entry in it, nothing is written and the answer is false.
QCoro::Task<bool> TimecardSession::clockOut(QString employeeId) {
  QPointer<TimecardSession> self(this);
  const std::string id = employeeId.toStdString();
  RowChange change = [this, employeeId, id](const std::optional<Json>& stored,
                                            const WritePrep& prep) -> std::optional<Json> {
    // Refuses rather than create a row: there is no entry to end.
    if (!stored) return std::nullopt;
    // Works on a copy of the entries, since the stored row must stay as read for the write's
    // comparison.
    Json entries = timecard::entriesOf(*stored);
    // The newest open entry: the list is kept newest first.
    auto open = std::find_if(entries.begin(), entries.end(), [](const Json& e) { return timecard::isOpenEntry(e); });
    if (open == entries.end()) return std::nullopt;
    (*open)["end"] = prep.timeText.toStdString();
    (*open)["station"] = prep.station;
    // The tip and other stored keys are carried over; the list, time and modifier are replaced.
    Json data = timecardStoredData(stored);
    data["data"] = std::move(entries);
    data["ts"] = prep.timeText.toStdString();
    data["modifier"] = id;
    return rowFor(employeeId, prep, stored, std::move(data));
  };
  // The empty trace means the loop calls no logging steps.
  const WriteOutcome outcome = co_await writeDayRow(employeeId, prepare(), std::move(change), {});
  // A refusal, a failed read, a failed write and a closed session all give the same false here,
  // without a log line.
  if (!self || outcome.step != WriteStep::written) co_return false;
  co_await fetchToday();
  co_return true;
}

// Sets the day's tip, replacing an earlier one, with the text stored as given. It needs no
// clock-in: without a row, one is inserted that has no entry list yet.
QCoro::Task<bool> TimecardSession::updateCashierTip(QString tip, QString employeeId) {
  QPointer<TimecardSession> self(this);
  const std::string id = employeeId.toStdString();
  RowChange change = [this, employeeId, id, tip](const std::optional<Json>& stored,
                                                 const WritePrep& prep) -> std::optional<Json> {
    // The entries live inside this object, so starting from the stored one keeps them. An entry
    // another station adds between the read and the write makes the write lose, and the retry
    // picks it up.
    Json data = timecardStoredData(stored);
    data["cashier_tip"] = tip.toStdString();
    data["modifier"] = id;
    data["service_time"] = prep.ymd;
    data["station"] = prep.station;
    data["ts"] = prep.timeText.toStdString();
    data["user_id"] = id;
    return rowFor(employeeId, prep, stored, std::move(data));
  };
  const WriteOutcome outcome = co_await writeDayRow(employeeId, prepare(), std::move(change), {});
  if (!self || outcome.step != WriteStep::written) co_return false;
  // As with the other actions, the answer tells of the write, not of this re-read.
  co_await fetchToday();
  co_return true;
}

}  // namespace kestrio
