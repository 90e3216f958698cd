#pragma once
// The open store's time cards of the current business day: the day's `timecard_day`
// rows of the store, re-read whenever any station changes a time card.
#include <QString>
#include <vector>

#include "app/state/day/day_table_session.h"

namespace kestrio {

class TimecardSession : public DayTableSession {
  Q_OBJECT
 public:
  // No I/O: the rows stay empty until load(). The context, client and clock must
  // outlive the session; the clock gives the "now" of the business date. A failed
  // read leaves the rows as they were.
  TimecardSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock);

  // Today's rows as the backend returned them, employee_id descending with nulls last.
  const std::vector<Json>& rows() const { return dayRows(); }
  // From memory only: today's row of the employee holds an entry whose `end` is
  // absent, null or blank.
  bool isClockedIn(const QString& employeeId) const;
};

}  // namespace kestrio
