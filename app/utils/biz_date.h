#pragma once
// The business day: it starts at the workflow's `day_start` time of day, so before
// that time the business date is the previous calendar date.
#include <QDateTime>
#include <string>
#include <utility>

#include "kestrio/json.h"

namespace kestrio {

// (hour, minute) of `day_start`: "07:30", "7", or a map {hour, miniute}; 03:00 when
// absent or unreadable.
std::pair<int, int> _parseDayStart(const Json& value);

// Start of the business day that `now` (local time) belongs to, from the workflow
// settings' `data`. Hours and minutes beyond their range carry over (25:00 is 01:00
// of the next day).
QDateTime startOfBizDay(const Json& workflow, const QDateTime& now = QDateTime::currentDateTime());

// The business date "yyyy-MM-dd".
std::string y_m_d(const Json& workflow, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace kestrio
