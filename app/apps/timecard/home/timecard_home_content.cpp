/*
 * Turns user and entry documents into the values and texts the time clock screen shows, without
 * widgets or state of its own. Missing names, groups and notes get a fallback, and whether an
 * entry is open decides both the tile's flag and whether clocking in is offered.
 */
#include "app/apps/timecard/home/timecard_home_content.h"

#include <algorithm>

#include "app/domain/access/auth_utils.h"
#include "app/domain/timecard/timecard_entry.h"
#include "app/utils/json_text.h"

namespace kestrio::timecard {

std::vector<TimecardGroup> _groupsForUser(const Json& usersData, const QString& userId) {
  std::vector<TimecardGroup> groups;
  for (const Json& group : auth_utils::getGroupsForUser(usersData, userId)) {
    TimecardGroup g;
    g.id = jsonText(jsonField(group, "id"));
    const QString name = jsonText(jsonField(group, "name"));
    g.name = name.isEmpty() ? g.id : name;
    groups.push_back(std::move(g));
  }
  // Lower case keeps "bar" ahead of "Cook"; the stable sort leaves groups with equal names in
  // document order.
  std::stable_sort(groups.begin(), groups.end(), [](const TimecardGroup& a, const TimecardGroup& b) {
    return a.name.toLower() < b.name.toLower();
  });
  return groups;
}

std::optional<QString> onlyGroupId(const std::vector<TimecardGroup>& groups) {
  if (groups.size() != 1) return std::nullopt;
  return groups.front().id;
}

QString employeeDisplayName(const Json& employee, const QString& key) {
  for (const char* field : {"first_name", "name"}) {
    const QString text = jsonText(jsonField(employee, field));
    if (!text.isEmpty()) return text;
  }
  return key;
}

// With three entries, index 2 is kept and index 5 becomes 0; with no entries the result is empty.
std::optional<int> effectiveSelection(std::optional<int> selected, int entryCount) {
  if (selected && *selected >= 0 && *selected < entryCount) return selected;
  if (entryCount > 0) return 0;
  return std::nullopt;
}

// "Ana" with id "7" gives "Ana (7)". A name equal to the id, as employeeDisplayName() returns for
// an unnamed employee, gives just "7".
QString employeeLine(const std::optional<QString>& userId, const std::optional<QString>& userName) {
  if (!userId) return {};
  if (!userName || userName->isEmpty() || *userName == *userId) return *userId;
  return QStringLiteral("%1 (%2)").arg(*userName, *userId);
}

bool clockInEnabled(const std::optional<QString>& selectedGroupId, const Json& entries, bool busy) {
  if (!selectedGroupId || busy) return false;
  // An empty list has no open entry, so the first clock-in is allowed.
  return std::none_of(entries.begin(), entries.end(), [](const Json& e) { return isOpenEntry(e); });
}

TimecardEntryTile entryTile(const Json& entry, const std::optional<QString>& selectedGroupId, const QDateTime& now) {
  TimecardEntryTile tile;
  QString group = jsonText(jsonField(entry, "group_name"));
  // This fallback follows the current selection, not the entry.
  if (group.isEmpty()) group = selectedGroupId.value_or(QString());
  tile.title = QStringLiteral("%1 (%2)").arg(jsonText(jsonField(entry, "user_name")), group);
  tile.clockIn = formatTs(jsonField(entry, "start"));
  tile.clockOut = formatTs(jsonField(entry, "end"));
  tile.duration = hoursMinutesText(jsonField(entry, "start"), jsonField(entry, "end"), now);
  const QString note = jsonText(jsonField(entry, "note"));
  tile.notes = QStringLiteral("Notes: ") + (note.isEmpty() ? QStringLiteral("-") : note);
  tile.open = isOpenEntry(entry);
  return tile;
}

}  // namespace kestrio::timecard
