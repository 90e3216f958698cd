#pragma once
// One employee's time card of a business day: the `timecard_day` row and the clock
// entries in its data.data, newest first. Which entry is still open is decided here
// once, for the session's writes, the screens and the print-out alike.
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::timecard {

// Open while `end` is absent, null or blank: an end of spaces closes nothing, so it
// must not keep an employee clocked in that no clock-out can close.
bool isOpenEntry(const Json& entry);
// The map elements of the row's data.data in stored order; empty when there are none.
Json entriesOf(const Json& row);
bool hasOpenEntry(const Json& row);
// The first row whose employee_id, as text, is the id; null when there is none.
const Json* rowOfEmployee(const std::vector<Json>& rows, const std::string& employeeId);

// A stored time: local "yyyy-MM-dd HH:mm:ss", ISO 8601 (with T, a fraction or an
// offset) or a date alone; none for anything else.
std::optional<QDateTime> parseTimestamp(const Json& value);
// Empty for an absent, null or blank value; a readable time as local
// "yyyy-MM-dd HH:mm:ss"; any other text as stored.
QString formatTs(const Json& value);

// Whole minutes from start to end, truncated toward zero; an absent or unreadable end
// counts to now. None when start does not parse.
std::optional<qint64> workedMinutes(const Json& start, const Json& end, const QDateTime& now);
// "<H> Hours <M> Minutes" (the time clock's form); empty when start does not parse.
QString hoursMinutesText(const Json& start, const Json& end, const QDateTime& now);
// "<h>h <m>m"; a negative difference (a station whose clock runs ahead) reads as "-"
// before its absolute value. Empty when start does not parse.
QString shortDurationText(const Json& start, const Json& end, const QDateTime& now);
// The minutes of every entry whose start parses, each truncated first; a negative
// entry counts as none.
qint64 totalMinutes(const Json& entries, const QDateTime& now);
// "<h>h <m>m" of a non-negative total.
QString formatTotalDuration(qint64 minutes);

}  // namespace kestrio::timecard
