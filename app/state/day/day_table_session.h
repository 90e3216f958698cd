#pragma once
// The open store's rows of the current business day from one backend table, re-read
// whenever any station changes one: what the timecard and waitlist sessions share.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "app/state/store/store_event_feed.h"
#include "app/state/store/store_parts.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;

// What sets one day table apart.
struct DayTableSpec {
  QString table;
  // The events that make the session read the day again.
  StoreEntityType entityType = StoreEntityType::settings;
  // The rows' order; without nullsFirst the server's own place for nulls.
  QString orderColumn;
  bool ascending = true;
  std::optional<bool> nullsFirst;
  QString tag;
  // Lower case, as in "timecard realtime disabled"; log lines that start with it capitalise it.
  QString name;
};

class DayTableSession : public QObject, public DaySessionPart {
  Q_OBJECT
 public:
  ~DayTableSession() override;

  // Registers the event handler, then reads today's rows. Fails when the read does;
  // readFailed() says what becomes of the rows.
  QCoro::Task<ReloadResult> load() override;
  // The store's events service (a StoreEventFeed); any other part, or none, leaves
  // realtime off.
  void setEventsService(StoreEventsPart* events) override;
  // Empties the rows, notifies, then reads the new business day's rows.
  QCoro::Task<ReloadResult> reloadForBizDay() override;
  // Unregisters the event handler and ends change notification.
  void dispose() override;

 signals:
  void changed();

 protected:
  enum class AfterFailedRead { keepRows, emptyRows };

  // No I/O: the rows stay empty until load(). The context, client and clock must
  // outlive the session; the clock gives the "now" of the business date.
  DayTableSession(DayTableSpec spec, StoreContext& context, QString storeId, supabase::SupabaseClient& client,
                  Clock& clock);

  // Today's rows as the backend returned them; replaced as a whole by every read.
  const std::vector<Json>& dayRows() const { return rows_; }
  // What a session's own writes need: the store, its backend and the business day's clock.
  StoreContext& storeContext() const { return context_; }
  const QString& storeId() const { return storeId_; }
  supabase::SupabaseClient& client() const { return client_; }
  Clock& clock() const { return clock_; }
  // Reads today's rows again, as after an event.
  QCoro::Task<ReloadResult> fetchToday() { return _fetchToday(); }

  // A read failed and the session is still there, disposed or not. Emptied rows are
  // not notified. By default the rows are kept and nothing is logged.
  virtual AfterFailedRead readFailed(const QString& error);

 private:
  QCoro::Task<ReloadResult> _fetchToday();
  void _registerEventHandler();
  void _handleEvent(const StoreEvent& event);
  void unregisterEventHandler();
  void notify();

  const DayTableSpec spec_;
  StoreContext& context_;
  QString storeId_;
  supabase::SupabaseClient& client_;
  Clock& clock_;
  // The feed, while the service behind it lives: it may close before the session does.
  StoreEventFeed* liveFeed() const { return eventsAlive_ ? events_ : nullptr; }

  StoreEventFeed* events_ = nullptr;
  QPointer<QObject> eventsAlive_;
  std::optional<StoreEventFeed::HandlerId> handlerId_;
  std::vector<Json> rows_;
  bool disposed_ = false;
};

}  // namespace kestrio
