#pragma once
// What the host's waitlist page shows of the entries: which ones under each filter,
// their places, and the texts of phone, time and waiting time. Pure: the present time
// comes in.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::waitlist_view {

// One entry's values, with the page's defaults for what the row lacks.
struct WaitlistEntry {
  QString id;
  QString name;
  QString phone;
  int partySize = 0;
  QString status;  // "WAITING" when missing
  Json createdAt;
  QString notes;  // empty when missing
};
WaitlistEntry entryOf(const Json& row);

// The entries a filter shows ("WAITING", "SEATED", "ALL", "HISTORY"), in their order.
std::vector<WaitlistEntry> shownEntries(const QString& filter, const std::vector<Json>& today,
                                        const std::vector<Json>& history);
// The badge of a shown entry: its place in the shown list from 1, 0 (none) unless it waits.
int badgeOf(const std::vector<WaitlistEntry>& shown, size_t index);

struct TodayCounts {
  int waiting = 0;
  int seated = 0;
  int total = 0;
};
TodayCounts countsOf(const std::vector<Json>& today);

// Ten digits as "(555) 123-4567"; any other text as stored.
QString _formatPhone(const QString& phone);
// created_at in local time as "h:mm a"; empty when missing or unreadable.
QString _formatTime(const Json& createdAt);
// Whole minutes from created_at to now: "45m", "2h 5m"; empty when unreadable.
QString _formatWaitTime(const Json& createdAt, const QDateTime& now);

// The status colours; the primary and muted colours come from the theme.
QColor _getStatusColor(const QString& status, const QColor& primary, const QColor& muted);
QColor green();
QColor orange();
QColor red();

// "No entries for Mar 14, 2025", or "No entries for selected date" without a date.
QString emptyHistoryText(const QDate& date);

}  // namespace kestrio::waitlist_view
