#pragma once
// Date-time texts of orders and lines ("yyyy-MM-dd HH:mm:ss", or ISO-8601 with a "T",
// fractions and a zone) and the 12-hour clock the tickets and tiles show.
#include <QDateTime>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"

namespace kestrio {

// None for a text that is no date-time. A time without a zone is local time.
std::optional<QDateTime> parseTicketDateTime(const std::string& text);
// "3:07 PM", "12:05 AM": no leading zero, hour 0 and 12 as 12.
std::string clock12(const QDateTime& time);
// "Jan 5, 3:07 PM".
std::string monthDayClock12(const QDateTime& time);
// clock12 in English; in another language its own short time ("15:07", "오후 3:07").
QString clockIn(const QDateTime& time, const l10n::AppLocalizations& texts);
// monthDayClock12 in English; in another language its month and day and clockIn.
QString monthDayClockIn(const QDateTime& time, const l10n::AppLocalizations& texts);

}  // namespace kestrio
