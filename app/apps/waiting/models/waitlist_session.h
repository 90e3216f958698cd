#pragma once
// The open store's waitlist of the current business day: the day's `waitlist_tb`
// entries of the store, re-read whenever any station changes one.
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

class WaitlistSession : public QObject, public DaySessionPart {
  Q_OBJECT
 public:
  // No I/O: the entries stay empty until load(). The context, client and clock must
  // outlive the session; the clock gives the "now" of the business date.
  WaitlistSession(StoreContext& context, QString storeId, supabase::SupabaseClient& client, Clock& clock);
  ~WaitlistSession() override;

  // Registers the event handler, then reads today's entries. Fails when the read does;
  // the entries are then empty.
  QCoro::Task<ReloadResult> load() override;
  // The store's StoreEventsService; any other part, or none, leaves realtime off.
  void setEventsService(StoreEventsPart* events) override;
  // Empties the entries, notifies, then reads the new business day's entries.
  QCoro::Task<ReloadResult> reloadForBizDay() override;
  // Unregisters the event handler and ends change notification.
  void dispose() override;

  // Today's entries, oldest first by created_at; replaced as a whole by every read.
  const std::vector<Json>& entries() const { return entries_; }

 signals:
  void changed();

 private:
  QCoro::Task<ReloadResult> _fetchToday();
  void _registerEventHandler();
  void _handleWaitlistEvent(const StoreEvent& event);
  void unregisterEventHandler();
  void notify();

  StoreContext& context_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  Clock& clock_;
  // The service may close before the session does.
  QPointer<StoreEventsService> events_;
  std::optional<StoreEventsService::HandlerId> handlerId_;
  std::vector<Json> entries_;
  bool disposed_ = false;
};

}  // namespace kestrio
