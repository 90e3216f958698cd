#pragma once
// The "Hold Order" dialog: which lines of a ticket wait, and until when, before they go
// to the kitchen; and the rules of its times.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QWidget;

namespace kestrio {

namespace hold_rules {

inline constexpr const char* kStoredFormat = "yyyy-MM-dd HH:mm:ss";

// Whole minutes from a text like "15, 45 ,x": entries that are not whole numbers, and
// numbers below 1, are dropped; nothing left gives the default presets.
std::vector<int> parsePresets(const std::string& text);
std::vector<int> defaultPresets();
// 5m, 2h, 1h 30m; the units in the catalogue's language.
QString durationLabel(int minutes, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// A time not after now moves on by one day.
QDateTime moveToFuture(const QDateTime& time, const QDateTime& now);
// "Mar 5, 2:30 PM", the month and the half of the day in the locale's words.
QString chipText(const QDateTime& time, const QLocale& locale = QLocale(QLocale::English));
// A line's label in the dialog: its name (else label), with "<count> x " above 1.
QString lineLabel(const Json& line);
// PENDING or HOLD, compared upper-cased.
bool selectable(const Json& line);

}  // namespace hold_rules

struct _HoldDialogResult {
  std::map<std::string, QDateTime> holds;  // only the lines that stay held
};

// Shows the dialog over `over` for the candidate lines; none on Cancel or dismissal.
// `clock` is read when the dialog opens and whenever a time is checked against now.
QCoro::Task<std::optional<_HoldDialogResult>> _showHoldDialog(QWidget* over, Json lines, std::vector<int> presets,
                                                              std::function<QDateTime()> clock,
                                                              l10n::AppLocalizations texts = l10n::AppLocalizations());

}  // namespace kestrio
