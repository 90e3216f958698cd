#include "app/state/day/timecard_session.h"

#include "app/state/settings_values.h"
#include "app/utils/json_utils.h"

namespace kestrio {
namespace {

using settings::member;

bool isOpenEntry(const Json& entry) {
  const Json& end = member(entry, "end");
  if (end.is_null()) return true;
  return end.is_string() && settings::trimmed(end.get<std::string>()).empty();
}

}  // namespace

TimecardSession::TimecardSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock)
    : DayTableSession({.table = QStringLiteral("timecard_day"),
                       .entityType = StoreEntityType::timecard,
                       .orderColumn = QStringLiteral("employee_id"),
                       .ascending = false,
                       .nullsFirst = false,
                       .tag = QStringLiteral("TimecardSession"),
                       .name = QStringLiteral("timecard")},
                      context, std::move(storeId), client, clock) {}

bool TimecardSession::isClockedIn(const QString& employeeId) const {
  const std::string wanted = employeeId.toStdString();
  for (const Json& row : rows()) {
    if (settings::textOf(member(row, "employee_id")) != wanted) continue;
    for (const Json& entry : safeListOfMaps(member(member(row, "data"), "data")))
      if (isOpenEntry(entry)) return true;
    return false;
  }
  return false;
}

}  // namespace kestrio
