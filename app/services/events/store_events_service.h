#pragma once
// The station's one realtime connection to its open store: subscribes the store's
// event feed, hands each event to the handlers registered for its entity type,
// reconnects with back-off after a session refresh and back-fills short outages.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/state/store/store_event.h"
#include "app/state/store/store_event_feed.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
class RealtimeChannel;
enum class ChannelStatus;
struct SupabaseError;
}  // namespace supabase

class StoreEventsService : public QObject, public StoreEventsPart, public StoreEventFeed {
  Q_OBJECT
 public:
  using Handler = StoreEventFeed::Handler;
  using HandlerId = StoreEventFeed::HandlerId;

  StoreEventsService(QString storeId, supabase::SupabaseClient& client);
  ~StoreEventsService() override;

  QCoro::Task<> start() override;
  QCoro::Task<> stop();
  void dispose() override;

  HandlerId registerHandler(StoreEntityType type, Handler handler) override;
  void unregisterHandler(StoreEntityType type, HandlerId id) override;

  // Keys are counted per user: a key stays in the filter until every component that
  // added it has removed it, so one session going away does not cut off the others.
  // A change while the channel is up subscribes it again with the new keys (once for
  // all the changes of one pass of the event loop) and back-fills the moments between.
  void addFilterKey(const QString& key);
  void removeFilterKey(const QString& key);
  // The store id, then the extra keys in the order they were first added.
  QStringList filterList() const;
  // The keys of the last subscription the backend acknowledged: the gateway delivers on
  // each of them from then on.
  const QStringList& subscribedKeys() const { return subscribedKeys_; }

  bool isActive() const { return active_; }
  // A short number naming this service in log lines.
  QString hash() const;
  RealtimeConnectionStatus connectionStatus() const { return status_; }
  const QString& storeId() const { return storeId_; }
  static int reconnectDelaySeconds(int attempt);

  // Test seams: the wall clock used for the back-fill window.
  void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

  // Dispatches one event exactly as a realtime insert.
  void dispatch(const StoreEvent& event);

 signals:
  void changed();
  // A reconnect after too long an outage to back-fill: listeners re-read their lists.
  void gapTooLarge();

 private:
  struct HandlerEntry {
    HandlerId id;
    Handler handler;
  };

  QString storeId_;
  supabase::SupabaseClient& client_;
  bool active_ = false;
  RealtimeConnectionStatus status_ = RealtimeConnectionStatus::disconnected;
  bool disposed_ = false;
  bool reconnecting_ = false;
  bool resubscribeQueued_ = false;
  int attempt_ = 0;
  QTimer reconnectTimer_;
  supabase::RealtimeChannel* channel_ = nullptr;
  // The keys the current channel asked for, and those of the last acknowledged join.
  QStringList joiningKeys_;
  QStringList subscribedKeys_;
  std::optional<QDateTime> lastEventTime_;
  // The back-fill owed once the channel being joined is acknowledged: what was written
  // before the gateway had the new filter in place is read then, not earlier.
  std::optional<QDateTime> backfillSince_;
  // While that back-fill runs, live events wait here, so that events reach the handlers
  // in the order they were written.
  bool holdLive_ = false;
  std::vector<StoreEvent> heldLive_;
  int backfillRuns_ = 0;
  // Ids of the latest events handled: the back-fill starts at the last one's time, which
  // is kept to the millisecond only, so it can answer events already handled.
  std::deque<QString> recentIds_;
  std::map<StoreEntityType, std::vector<HandlerEntry>> handlers_;
  std::vector<std::pair<QString, int>> filterKeys_;
  HandlerId nextHandlerId_ = 1;
  std::function<QDateTime()> now_;

  // The events since a time, or the reason the fetch failed (events then empty).
  struct Fetched {
    std::vector<StoreEvent> events;
    QString error;
  };

  void notify();
  void setStatus(RealtimeConnectionStatus status);
  void onStatus(supabase::ChannelStatus status, const std::optional<supabase::SupabaseError>& error);
  void onInsert(const Json& record);
  void scheduleReconnect();
  QCoro::Task<> reconnect();
  void queueResubscribe();
  QCoro::Task<> resubscribe();
  QCoro::Task<> dropChannel();
  void owedBackfill(QDateTime since);
  QCoro::Task<> backfillAfterJoin();
  QCoro::Task<> backfill(QDateTime since);
  bool handled(const QString& eventId) const;
  QCoro::Task<Fetched> fetchEvents(QDateTime since);
};

}  // namespace kestrio
