#pragma once
// The weekly schedule of a menu node: seven day maps {"id": 0..6 (0 Sunday),
// "start": "HH:mm" or "", "end": ...}.
#include <QString>
#include <QTime>
#include <array>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::schedule {

struct Day {
  int id = 0;
  QString start;
  QString end;
  bool operator==(const Day&) const = default;
};
using Week = std::array<Day, 7>;

// Seven days from a stored value: map elements with an id 0..6 (an integer, or text
// reading as one) fill their day, a later element for a day wins, anything else is
// skipped.
Week readScheduleList(const Json& raw);
// The stored form: seven maps in day order with integer ids.
Json toOutput(const Week& week);
// "H:m" with two integer parts, else none. No range check.
std::optional<QTime> parseHm(const QString& text);
// "HH:mm".
QString formatHm(const QTime& time);
// Day i differs from the baseline's day i in start or end.
bool isDayChanged(const Week& week, const Week& baseline, int day);

}  // namespace kestrio::schedule
