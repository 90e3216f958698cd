/*
 * Turns store events into messages for the handlers of their type, and writes and reads message
 * rows through a MsgStore. The constructor subscribes under a key made of store and station; after
 * that an event enters _onEvent, which builds a MsgEvent and runs the handlers in the order they
 * were registered. Sends and reads go to the store directly, and a failed result becomes a log
 * line and an empty answer. The station name is shared by all of this: it forms the filter key,
 * the sender of written rows and the address fetchMessages reads for.
 */
#include "app/services/messages/msg_session.h"

#include <exception>
#include <stdexcept>

#include "app/utils/json_text.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("MsgSession");

}  // namespace

MsgSession::MsgSession(StoreEventsService& events, QString station, QString storeId, supabase::SupabaseClient& client)
    : MsgSession(events, std::move(station), std::move(storeId), makeSupabaseMsgStore(client)) {}

// filterKey_ is built from the members, since the parameters are moved from by then; this needs
// station_ and storeId_ declared before it. Store "s1" with an empty station gives "s1:unknown".
MsgSession::MsgSession(StoreEventsService& events, QString station, QString storeId, std::unique_ptr<MsgStore> store)
    : events_(events),
      station_(station.isEmpty() ? QStringLiteral("unknown") : std::move(station)),
      storeId_(std::move(storeId)),
      filterKey_(storeId_ + QLatin1Char(':') + station_),
      store_(std::move(store)) {
  subscribe();
}

void MsgSession::subscribe() {
  // The callback holds a bare this, so the subscription must end before the session does; the
  // destructor sees to that through dispose.
  subscription_.emplace(events_, filterKey_, StoreEntityType::msg, [this](const StoreEvent& event) { _onEvent(event); });
}

void MsgSession::setStation(const QString& station) {
  const QString name = station.isEmpty() ? QStringLiteral("unknown") : station;
  // Compared after the empty name is replaced, so an empty name on an "unknown" session changes
  // nothing and keeps the subscription.
  if (disposed_ || name == station_) return;
  station_ = name;
  filterKey_ = storeId_ + QLatin1Char(':') + station_;
  // The old key goes before the new one comes: the channel subscribes again once.
  subscription_.reset();
  subscribe();
}

MsgSession::~MsgSession() { dispose(); }

void MsgSession::dispose() {
  if (disposed_) return;
  // Makes the destructor's call after an explicit dispose do nothing, and keeps setStation from
  // subscribing again.
  disposed_ = true;
  subscription_.reset();
  handlers_.clear();
}

QCoro::Task<> MsgSession::sendMsg(QString type, QString toStation, Json header, QString status,
                                  std::optional<Json> payload) {
  Json row = Json::object();
  row["store_id"] = storeId_.toStdString();
  row["from_station"] = station_.toStdString();
  row["to_station"] = toStation.toStdString();
  row["type"] = type.toStdString();
  row["header"] = std::move(header);
  row["payload"] = payload ? std::move(*payload) : Json(nullptr);
  row["status"] = status.toStdString();
  auto result = co_await store_->insert(std::move(row));
  if (!result.ok()) {
    loge(kTag, QStringLiteral("MsgSession: sendMsg(%1) error: %2").arg(type, QString::fromStdString(result.message())));
  }
}

QCoro::Task<std::vector<Json>> MsgSession::fetchMessages(QString type) {
  auto result = co_await store_->newest(storeId_, station_, type);
  if (!result.ok()) {
    loge(kTag,
         QStringLiteral("MsgSession: fetchMessages(%1) error: %2").arg(type, QString::fromStdString(result.message())));
    co_return std::vector<Json>{};
  }
  std::vector<Json> rows;
  for (const Json& row : result.value())
    if (row.is_object()) rows.push_back(row);
  co_return rows;
}

QCoro::Task<Json> MsgSession::fetchMessage(QString id) {
  auto result = co_await store_->byId(id);
  if (!result.ok()) {
    loge(kTag,
         QStringLiteral("MsgSession: fetchMessage(%1) error: %2").arg(id, QString::fromStdString(result.message())));
    co_return Json(nullptr);
  }
  co_return result.value().is_object() ? result.value() : Json(nullptr);
}

MsgSession::HandlerId MsgSession::registerType(const QString& type, Handler handler) {
  const HandlerId id = nextId_++;
  // Ids count across all types, so unregisterType finds an entry only under the type it was
  // registered with.
  handlers_[type].push_back(Entry{id, std::move(handler)});
  return id;
}

void MsgSession::unregisterType(const QString& type, HandlerId id) {
  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  auto& list = it->second;
  for (auto entry = list.begin(); entry != list.end(); ++entry) {
    if (entry->id == id) {
      list.erase(entry);
      return;
    }
  }
}

void MsgSession::_onEvent(const StoreEvent& event) {
  const Json& payload = event.payload;
  if (!payload.is_object()) return;
  const QString type = jsonText(payload.value("type", Json(nullptr)));
  if (type.isEmpty()) return;
  // A seq of 7, null or none passes; the text "7" throws before a handler runs.
  if (payload.contains("seq") && !payload["seq"].is_null() && !payload["seq"].is_number()) {
    throw std::invalid_argument("msg seq is not a number: " + payload["seq"].dump());
  }
  MsgEvent msg;
  const QString id = jsonText(payload.value("id", Json(nullptr)));
  msg.id = id.isEmpty() ? event.entityId : id;
  if (payload.contains("header") && payload["header"].is_object()) msg.header = payload["header"];

  auto it = handlers_.find(type);
  if (it == handlers_.end()) return;
  // A copy: a handler may register or remove handlers of the same type.
  const std::vector<Entry> list = it->second;
  // Running over the copy means a handler removed during this message still gets it, and one added
  // waits for the next.
  for (const Entry& entry : list) {
    try {
      entry.handler(msg);
    } catch (const std::exception& e) {
      loge(kTag, QStringLiteral("MsgSession: handler error for type=%1: %2").arg(type, QString::fromUtf8(e.what())));
    }
  }
}

}  // namespace kestrio
