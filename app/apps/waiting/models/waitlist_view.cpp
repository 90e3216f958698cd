/*
 * Turns raw waitlist rows into the values and texts of the host's page. Both the filter and the
 * counts read rows through entryOf(), so a row without a status is waiting in both. Badges come
 * from the list already filtered, and the two time texts share one parser, so a value one can't
 * read is blank in the other too. No state is kept between calls.
 */
#include "app/apps/waiting/models/waitlist_view.h"

#include <QLocale>
#include <QTimeZone>

#include "app/apps/waiting/models/phone_number_formatter.h"
#include "app/utils/json_text.h"

namespace kestrio::waitlist_view {
namespace {

const QString kWaitlistWaiting = QStringLiteral("WAITING");

// Tries the forms in turn and keeps the first that parses; an invalid QDateTime stands for a value
// that is no text or fits none of them. Callers must test isValid().
QDateTime waitlistParsedTime(const Json& createdAt) {
  if (!createdAt.is_string()) return {};
  const QString text = QString::fromStdString(createdAt.get<std::string>());
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  // The backend's "2026-03-10 18:00:00+00" form.
  if (!t.isValid()) t = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
  return t;
}

}  // namespace

WaitlistEntry entryOf(const Json& row) {
  WaitlistEntry e;
  e.id = jsonText(jsonField(row, "id"));
  e.name = jsonText(jsonField(row, "name"));
  e.phone = jsonText(jsonField(row, "phone"));
  const Json& size = jsonField(row, "party_size");
  // A size stored as text, such as "4", is no JSON number and gives 0.
  e.partySize = size.is_number() ? size.get<int>() : 0;
  const Json& status = jsonField(row, "status");
  e.status = status.is_null() ? kWaitlistWaiting : jsonText(status);
  e.createdAt = jsonField(row, "created_at");
  const Json& notes = jsonField(row, "notes");
  if (!notes.is_null()) e.notes = jsonText(notes);
  return e;
}

std::vector<WaitlistEntry> shownEntries(const QString& filter, const std::vector<Json>& today,
                                        const std::vector<Json>& history) {
  std::vector<WaitlistEntry> out;
  // HISTORY picks the other list and switches the status test off, so past entries show whatever
  // their status. Any other filter except ALL must equal the status exactly.
  const bool past = filter == QLatin1String("HISTORY");
  for (const Json& row : past ? history : today) {
    WaitlistEntry e = entryOf(row);
    if (past || filter == QLatin1String("ALL") || e.status == filter) out.push_back(std::move(e));
  }
  return out;
}

int badgeOf(const std::vector<WaitlistEntry>& shown, size_t index) {
  // The bounds test must come first, as the second test reads the element. Other statuses take up
  // places too: in WAITING, SEATED, WAITING the badges are 1, 0 and 3.
  if (index >= shown.size() || shown[index].status != kWaitlistWaiting) return 0;
  return static_cast<int>(index) + 1;
}

// Cancelled and other statuses raise only the total, so waiting and seated need not add up to it.
TodayCounts countsOf(const std::vector<Json>& today) {
  TodayCounts c;
  for (const Json& row : today) {
    const WaitlistEntry e = entryOf(row);
    if (e.status == kWaitlistWaiting) ++c.waiting;
    if (e.status == QLatin1String("SEATED")) ++c.seated;
    ++c.total;
  }
  return c;
}

QString _formatPhone(const QString& phone) {
  const QString d = phoneDigits(phone);
  if (d.size() != 10) return phone;
  // "5551234567" is cut into 555, 123 and 4567.
  return QStringLiteral("(%1) %2-%3").arg(d.left(3), d.mid(3, 3), d.mid(6));
}

QString _formatTime(const Json& createdAt) {
  const QDateTime t = waitlistParsedTime(createdAt);
  if (!t.isValid()) return {};
  return QLocale::c().toString(t.toLocalTime(), QStringLiteral("h:mm AP"));
}

QString _formatWaitTime(const Json& createdAt, const QDateTime& now) {
  const QDateTime t = waitlistParsedTime(createdAt);
  if (!t.isValid()) return {};
  // Division drops the spare seconds: 7530 seconds are 125 minutes, shown as "2h 5m".
  const qint64 minutes = t.secsTo(now) / 60;
  if (minutes < 60) return QStringLiteral("%1m").arg(minutes);
  return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QColor green() { return QColor(0x4C, 0xAF, 0x50); }
QColor orange() { return QColor(0xFF, 0x98, 0x00); }
QColor red() { return QColor(0xF4, 0x43, 0x36); }

QColor _getStatusColor(const QString& status, const QColor& primary, const QColor& muted) {
  if (status == kWaitlistWaiting) return primary;
  if (status == QLatin1String("SEATED")) return green();
  if (status == QLatin1String("CANCELLED")) return orange();
  if (status == QLatin1String("NO_SHOW")) return red();
  return muted;
}

QString emptyHistoryText(const QDate& date) {
  const QString when =
      date.isValid() ? QLocale::c().toString(date, QStringLiteral("MMM d, yyyy")) : QStringLiteral("selected date");
  return QStringLiteral("No entries for %1").arg(when);
}

}  // namespace kestrio::waitlist_view
