#pragma once
// The "Hold Order" dialog: which lines of a ticket wait, and until when, before they go
// to the kitchen; and the rules of its times.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

class QWidget;

namespace kestrio {

namespace hold_rules {

inline constexpr const char* kStoredFormat = "yyyy-MM-dd HH:mm:ss";

// Whole minutes from a text like "15, 45 ,x": entries that are not whole numbers, and
// numbers below 1, are dropped; nothing left gives the default presets.
std::vector<int> parsePresets(const std::string& text);
std::vector<int> defaultPresets();
// 5m, 2h, 1h 30m.
QString durationLabel(int minutes);
// A time not after now moves on by one day.
QDateTime moveToFuture(const QDateTime& time, const QDateTime& now);
// "Mar 5, 2:30 PM".
QString chipText(const QDateTime& time);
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
                                                              std::function<QDateTime()> clock);

}  // namespace kestrio
