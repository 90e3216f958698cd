/*
 * Reads stored date-time text into QDateTime and formats date-times for display. English takes the
 * fixed 12-hour forms, and other languages go through QLocale.
 */
#include "app/apps/orders/ticket/ticket_time.h"

#include <QLocale>
#include <QString>

namespace kestrio {

std::optional<QDateTime> parseTicketDateTime(const std::string& text) {
  QString s = QString::fromStdString(text).trimmed();
  if (s.size() < 10) return std::nullopt;
  // A space at index 10 becomes the ISO "T", so one parser reads both forms: "2026-01-05 18:05:00"
  // is parsed as "2026-01-05T18:05:00".
  if (s.size() > 10 && s.at(10) == QLatin1Char(' ')) s[10] = QLatin1Char('T');
  QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

std::string clock12(const QDateTime& time) {
  const int hour = time.time().hour();
  // Hours 0 and 12 both leave remainder 0 and show as 12, while 15 shows as 3.
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(h12)
      .arg(time.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
      .toStdString();
}

std::string monthDayClock12(const QDateTime& time) {
  // The locale is pinned to English, so the month name does not follow the system's language.
  const QString day = QLocale(QLocale::English).toString(time.date(), QStringLiteral("MMM d"));
  return day.toStdString() + ", " + clock12(time);
}

QString clockIn(const QDateTime& time, const l10n::AppLocalizations& texts) {
  if (texts.language() == l10n::AppLanguage::en) return QString::fromStdString(clock12(time));
  return QLocale(texts.languageCode()).toString(time.time(), QLocale::ShortFormat);
}

QString monthDayClockIn(const QDateTime& time, const l10n::AppLocalizations& texts) {
  if (texts.language() == l10n::AppLanguage::en) return QString::fromStdString(monthDayClock12(time));
  const QLocale locale(texts.languageCode());
  return locale.toString(time.date(), texts.text(QStringLiteral("ticket_hold_day_pattern"))) + u' ' +
         locale.toString(time.time(), QLocale::ShortFormat);
}

}  // namespace kestrio
