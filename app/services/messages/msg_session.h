#pragma once
// The station's end of the messages between the stations of a store: writes rows of
// `msg_tb`, reads the newest or one by id, and hands the messages addressed to this
// station (store events of the entity type msg) to the handlers of their type.
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/events/store_event_subscription.h"
#include "app/services/messages/msg_store.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

struct MsgEvent {
  QString id;
  Json header = Json::object();  // always an object
};

class MsgSession : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  using Handler = std::function<void(const MsgEvent&)>;
  using HandlerId = quint64;

  // An empty station name stands for "unknown". Adds "<storeId>:<station>" to the
  // events service's filter keys and registers for msg events.
  MsgSession(StoreEventsService& events, QString station, QString storeId, supabase::SupabaseClient& client);
  MsgSession(StoreEventsService& events, QString station, QString storeId, std::unique_ptr<MsgStore> store);
  ~MsgSession() override;

  // Failures are logged; the caller gets no result either way.
  QCoro::Task<> sendMsg(QString type, QString toStation, Json header, QString status,
                        std::optional<Json> payload = std::nullopt);
  // The newest message of the type addressed to this station (at most one row); empty
  // after a failure.
  QCoro::Task<std::vector<Json>> fetchMessages(QString type);
  // The row, or null when there is none or the read failed.
  QCoro::Task<Json> fetchMessage(QString id);

  HandlerId registerType(const QString& type, Handler handler);
  void unregisterType(const QString& type, HandlerId id);

  void dispose() override;
  // Listens as the station from now on; the handlers registered stay. The holders of
  // this session keep it, so a station chosen after the store opened is taken here.
  void setStation(const QString& station) override;

  const QString& station() const { return station_; }
  const QString& storeId() const { return storeId_; }
  const QString& filterKey() const { return filterKey_; }

  // Throws std::invalid_argument when the payload's `seq` is neither a number nor missing.
  void _onEvent(const StoreEvent& event);

 private:
  struct Entry {
    HandlerId id;
    Handler handler;
  };

  void subscribe();

  StoreEventsService& events_;
  QString station_;
  QString storeId_;
  QString filterKey_;
  std::unique_ptr<MsgStore> store_;
  std::optional<StoreEventSubscription> subscription_;
  bool disposed_ = false;
  std::map<QString, std::vector<Entry>> handlers_;
  HandlerId nextId_ = 1;
};

}  // namespace kestrio
