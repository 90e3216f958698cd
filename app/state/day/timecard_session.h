#pragma once
// The open store's time cards of the current business day: the day's `timecard_day`
// rows of the store, re-read whenever any station changes a time card, and the
// clock-in, clock-out and cashier-tip writes of one employee's row.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>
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
  // From memory only: today's row of the employee holds an open entry.
  bool isClockedIn(const QString& employeeId) const;

  // Each write reads the employee's row of the business day, changes a copy and writes
  // it back only while the stored row is unchanged; when another station wrote in
  // between it reads again and applies the change anew. True once written and the day
  // read again (the day's read may fail on its own).
  // A new open entry; false when the stored row already holds one.
  QCoro::Task<bool> clockIn(QString employeeId, QString employeeName, QString groupId, QString groupName);
  // Closes the newest open entry; false without a row or an open entry.
  QCoro::Task<bool> clockOut(QString employeeId);
  // Stores the tip text unchanged; makes the row when there is none.
  QCoro::Task<bool> updateCashierTip(QString tip, QString employeeId);

 private:
  // What every write of one moment shares.
  struct WritePrep {
    std::string ymd;   // the business date
    QString timeText;  // "yyyy-MM-dd HH:mm:ss"
    Json station;      // the station id, null without one
  };
  // The row to store, built from the stored one (none when there is none); none refuses the write.
  using RowChange = std::function<std::optional<Json>(const std::optional<Json>& stored, const WritePrep& prep)>;
  enum class WriteStep { written, refused, readFailed, writeFailed };
  struct WriteOutcome {
    WriteStep step = WriteStep::writeFailed;
    QString error;
  };
  // Log lines of the clock-in between the steps; the other writes are silent.
  struct WriteTrace {
    std::function<void()> reading;
    std::function<void(bool existed)> read;
    std::function<void()> writing;
  };

  WritePrep prepare() const;
  Json rowFor(const QString& employeeId, const WritePrep& prep, const std::optional<Json>& stored, Json data) const;
  QCoro::Task<WriteOutcome> writeDayRow(QString employeeId, WritePrep prep, RowChange change, WriteTrace trace);
};

}  // namespace kestrio
