#pragma once
// The open store's time cards of the current business day: the day's `timecard_day`
// rows of the store, re-read whenever any station changes a time card.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "app/services/events/store_events_service.h"
#include "app/state/store/store_parts.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;

class TimecardSession : public QObject, public DaySessionPart {
  Q_OBJECT
 public:
  // No I/O: the rows stay empty until load(). The context, client and clock must
  // outlive the session; the clock gives the "now" of the business date.
  TimecardSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock);
  ~TimecardSession() override;

  // Registers the event handler, then reads today's rows. Fails when the read does;
  // the rows are then left as they were.
  QCoro::Task<ReloadResult> load() override;
  // The store's StoreEventsService; any other part, or none, leaves realtime off.
  void setEventsService(StoreEventsPart* events) override;
  // Empties the rows, notifies, then reads the new business day's rows.
  QCoro::Task<ReloadResult> reloadForBizDay() override;
  // Unregisters the event handler and ends change notification.
  void dispose() override;

  // Today's rows as the backend returned them; replaced as a whole by every read.
  const std::vector<Json>& rows() const { return rows_; }
  // From memory only: today's row of the employee holds an entry whose `end` is
  // absent, null or blank.
  bool isClockedIn(const QString& employeeId) const;

 signals:
  void changed();

 private:
  QCoro::Task<ReloadResult> _fetchToday();
  void _registerEventHandler();
  void _handleTimecardEvent(const StoreEvent& event);
  void unregisterEventHandler();
  void notify();

  StoreContext& context_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  Clock& clock_;
  // The service may close before the session does.
  QPointer<StoreEventsService> events_;
  std::optional<StoreEventsService::HandlerId> handlerId_;
  std::vector<Json> rows_;
  bool disposed_ = false;
};

}  // namespace kestrio
