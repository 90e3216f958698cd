#pragma once
// What the time clock shows, worked out from the session's rows and the screen's
// state: the employee's groups and entries, the selection, the tile texts and whether
// "Clock In" may be pressed.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::timecard {

struct TimecardGroup {
  QString id;
  QString name;  // the group's name, or its id when it has none
};

// The GROUP entries that hold the employee, by lower-cased name.
std::vector<TimecardGroup> _groupsForUser(const Json& usersData, const QString& userId);
// The only group of the list; none when there are more or none.
std::optional<QString> onlyGroupId(const std::vector<TimecardGroup>& groups);
// The entry's first_name, else its name, else the key.
QString employeeDisplayName(const Json& employee, const QString& key);

// The chosen entry while it is still in the list, else the first one; none without entries.
std::optional<int> effectiveSelection(std::optional<int> selected, int entryCount);
// "<name> (<id>)", the id alone when the name is missing or the same; empty before identification.
QString employeeLine(const std::optional<QString>& userId, const std::optional<QString>& userName);
// A group is chosen, no entry is open and no clock action runs.
bool clockInEnabled(const std::optional<QString>& selectedGroupId, const Json& entries, bool busy);

// One entry tile's texts.
struct TimecardEntryTile {
  QString title;     // "<user_name> (<group>)"
  QString clockIn;   // the start as shown
  QString clockOut;  // the end as shown; empty: no "Clock out" row
  QString duration;  // "<H> Hours <M> Minutes", counted to now while open
  QString notes;     // "Notes: <note>", "Notes: -" without one
  bool open = false;  // offers "Clock Out"
};
// An entry without a group name shows the chosen group's id in its place.
TimecardEntryTile entryTile(const Json& entry, const std::optional<QString>& selectedGroupId, const QDateTime& now);

}  // namespace kestrio::timecard
