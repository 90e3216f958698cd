/*
 * Reads timecard entries out of employee rows and turns their start and end times into worked
 * minutes and display texts. parseTimestamp is the one way in for times: workedMinutes takes the
 * difference of two parsed times, and the duration texts and the total build on that. The current
 * time is passed in by the caller, so one value can serve a whole list of entries.
 */
#include "app/domain/timecard/timecard_entry.h"

#include <QRegularExpression>

#include "app/utils/json_text.h"
#include "app/utils/json_utils.h"

namespace kestrio::timecard {
namespace {

QString timecardEntryText(const Json& value) { return jsonText(value).trimmed(); }

}  // namespace

// Open means a null end or a blank text. Any other end, even a text that is no time, counts as
// closed.
bool isOpenEntry(const Json& entry) {
  const Json& end = jsonField(entry, "end");
  if (end.is_null()) return true;
  return end.is_string() && timecardEntryText(end).isEmpty();
}

Json entriesOf(const Json& row) { return safeListOfMaps(jsonField(jsonField(row, "data"), "data")); }

bool hasOpenEntry(const Json& row) {
  for (const Json& entry : entriesOf(row))
    if (isOpenEntry(entry)) return true;
  return false;
}

// Ids are compared as text, and the first match wins. The pointer leads into rows, so it is valid
// only while that vector exists unchanged; null means no match.
const Json* rowOfEmployee(const std::vector<Json>& rows, const std::string& employeeId) {
  const QString wanted = QString::fromStdString(employeeId);
  for (const Json& row : rows)
    if (jsonText(jsonField(row, "employee_id")) == wanted) return &row;
  return nullptr;
}

std::optional<QDateTime> parseTimestamp(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  QString text = timecardEntryText(value);
  if (text.isEmpty()) return std::nullopt;
  static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  if (dateOnly.match(text).hasMatch()) {
    // The pattern checks digits only, so a month of 13 gets this far and is refused by isValid. A
    // date alone means midnight local time.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, QTime(0, 0));
  }
  static const QRegularExpression dateTime(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?$"));
  if (!dateTime.match(text).hasMatch()) return std::nullopt;
  // The pattern above guarantees a ten-character date and then "T" or a space, so index 10 exists
  // and is the separator.
  text[10] = QLatin1Char('T');
  // Qt reads milliseconds only: longer fractions are cut to three digits.
  static const QRegularExpression fraction(QStringLiteral("\\.(\\d{1,3})\\d*"));
  text.replace(fraction, QStringLiteral(".\\1"));
  const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  // A time with "Z" or an offset is converted to local time, while one without is already taken as
  // local.
  return parsed.toLocalTime();
}

// What can't be parsed is still shown: other types as their JSON text, and an unreadable text
// unchanged and untrimmed. Null and blank give an empty text.
QString formatTs(const Json& value) {
  if (value.is_null()) return {};
  if (!value.is_string()) return jsonText(value);
  if (timecardEntryText(value).isEmpty()) return {};
  if (auto parsed = parseTimestamp(value)) return parsed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return QString::fromStdString(value.get<std::string>());
}

// A start that doesn't parse gives no result, while an end that doesn't parse is replaced by now,
// so a running entry counts up to the present.
std::optional<qint64> workedMinutes(const Json& start, const Json& end, const QDateTime& now) {
  const auto from = parseTimestamp(start);
  if (!from) return std::nullopt;
  const QDateTime to = parseTimestamp(end).value_or(now);
  // Integer division truncates toward zero, as the durations are counted.
  return from->secsTo(to) / 60;
}

QString hoursMinutesText(const Json& start, const Json& end, const QDateTime& now) {
  const auto minutes = workedMinutes(start, end, now);
  if (!minutes) return {};
  const qint64 rest = ((*minutes % 60) + 60) % 60;
  return QStringLiteral("%1 Hours %2 Minutes").arg(*minutes / 60).arg(rest);
}

QString shortDurationText(const Json& start, const Json& end, const QDateTime& now) {
  const auto minutes = workedMinutes(start, end, now);
  if (!minutes) return {};
  const QString sign = *minutes < 0 ? QStringLiteral("-") : QString();
  // The sign is taken off first, since division and remainder would each carry it: -75 minutes
  // gives "-1h 15m", not "-1h -15m".
  return sign + formatTotalDuration(*minutes < 0 ? -*minutes : *minutes);
}

qint64 totalMinutes(const Json& entries, const QDateTime& now) {
  qint64 total = 0;
  for (const Json& entry : safeListOfMaps(entries)) {
    const auto minutes = workedMinutes(jsonField(entry, "start"), jsonField(entry, "end"), now);
    // Entries without a readable start, or with an end before their start, add nothing and don't
    // reduce the total.
    if (minutes && *minutes > 0) total += *minutes;
  }
  return total;
}

// Expects minutes of 0 or more. Hours don't roll over into days: 1500 gives "25h 0m".
QString formatTotalDuration(qint64 minutes) { return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60); }

}  // namespace kestrio::timecard
