#include "app/services/events/test/day_session_fixture.h"

#include <QCoro/QCoroTask>
#include <algorithm>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/utils/log.h"

namespace kestrio::events_test {

TagLog::TagLog(QString tag) {
  setLogSink([this, tag](LogLevel level, const QString& from, const QString& message, const QString&) {
    if (from == tag) lines.push_back(QString::fromLatin1(logLevelName(level)) + QLatin1Char(' ') + message);
  });
}

TagLog::~TagLog() { setLogSink({}); }

int TagLog::count(const QString& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }

void StoreStation::open(const QString& storeId) {
  context =
      std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId, storeBackend);
  EXPECT_TRUE(awaitTask(context->load()).ok());
  events = std::make_unique<StoreEventsService>(storeId, *member.client);
}

bool StoreStation::startEventsHeardAfterSession(StoreEntityType type) {
  events->registerHandler(type, [this](const StoreEvent& event) { heard.push_back(event.entityId); });
  QCoro::waitFor(events->start());
  return supabase::testing::waitUntil([this] { return connected(*events); }, 15000);
}

StoreEvent insertEvent(StoreEntityType entityType, const QString& entityId, const QString& filterKey) {
  StoreEvent event;
  event.id = entityId + QStringLiteral("-event");
  event.eventType = StoreEventType::insert;
  event.entityType = entityType;
  event.entityId = entityId;
  event.filterKey = filterKey;
  event.createdAt = QDateTime::currentDateTimeUtc();
  return event;
}

}  // namespace kestrio::events_test
