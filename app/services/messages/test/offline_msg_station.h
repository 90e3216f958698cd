#pragma once
// One station's messages on a channel that never connects: rows go to a FakeMsgStore and
// events are handed to the events service directly.
#include <QDateTime>
#include <QString>
#include <memory>

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/services/events/store_events_service.h"
#include "app/services/messages/msg_session.h"
#include "app/services/messages/test/fake_msg_store.h"

namespace kestrio::testing {

// Never reached: nothing here subscribes.
inline std::unique_ptr<supabase::SupabaseClient> offlineClient() {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  return std::make_unique<supabase::SupabaseClient>(options);
}

// The realtime insert event of one msg row.
inline StoreEvent msgEvent(Json payload, QString entityId = QStringLiteral("entity-1")) {
  StoreEvent event;
  event.eventType = StoreEventType::insert;
  event.entityType = StoreEntityType::msg;
  event.entityId = std::move(entityId);
  event.payload = std::move(payload);
  event.createdAt = QDateTime::currentDateTimeUtc();
  return event;
}

// The messages session of `station` in store "s1".
struct OfflineMsgStation {
  explicit OfflineMsgStation(QString station)
      : client(offlineClient()), events(std::make_unique<StoreEventsService>(QStringLiteral("s1"), *client)) {
    auto owned = std::make_unique<FakeMsgStore>();
    store = owned.get();
    messages = std::make_unique<MsgSession>(*events, std::move(station), QStringLiteral("s1"), std::move(owned));
  }

  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  FakeMsgStore* store = nullptr;
  std::unique_ptr<MsgSession> messages;
};

}  // namespace kestrio::testing
