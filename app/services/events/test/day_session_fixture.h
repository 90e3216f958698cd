#pragma once
// A station of one store for the business-day session tests: its sign-in, its store
// context from the demo documents, a clock it can move, its events channel and the
// session, with what the session logs.
#include <QObject>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/services/events/test/backend_fixture.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_parts.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio::events_test {

// What one tag logs while this lives, as "<level> <message>".
struct TagLog {
  explicit TagLog(QString tag);
  ~TagLog();
  int count(const QString& line) const;

  std::vector<QString> lines;
};

// The station's store and its events channel, not yet started.
struct StoreStation {
  explicit StoreStation(const char* who) : member(signIn(who)) {}
  void open(const QString& storeId);
  // Starts the events channel with a handler of the type that records the entity ids
  // in heard; registered after the session's, it hears each event after the session.
  // True once the channel is connected.
  bool startEventsHeardAfterSession(StoreEntityType type);

  Member member;
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  testing::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  std::unique_ptr<StoreContext> context;
  std::unique_ptr<StoreEventsService> events;
  std::vector<QString> heard;
};

// The station with a day session over its store, counting the session's changes.
template <class Session>
struct DaySessionStation : StoreStation {
  using StoreStation::StoreStation;
  void open(const QString& storeId) {
    StoreStation::open(storeId);
    session = std::make_unique<Session>(*context, storeId, *member.client, clock);
    QObject::connect(session.get(), &Session::changed, [this] { ++notified; });
  }

  std::unique_ptr<Session> session;
  int notified = 0;
};

// Any part other than the events service leaves realtime off.
struct OtherEventsPart final : StoreEventsPart {
  QCoro::Task<> start() override { co_return; }
  void dispose() override {}
};

// An insert of the given entity, as the store's feed delivers it.
StoreEvent insertEvent(StoreEntityType entityType, const QString& entityId, const QString& filterKey);

}  // namespace kestrio::events_test
