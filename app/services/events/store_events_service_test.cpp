#include "app/services/events/store_events_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/services/events/store_event_subscription.h"

namespace kestrio {
namespace {

// Never reached: these cases do not subscribe.
std::unique_ptr<supabase::SupabaseClient> offlineClient() {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  return std::make_unique<supabase::SupabaseClient>(options);
}

StoreEvent eventOf(StoreEntityType type) {
  StoreEvent e;
  e.entityType = type;
  e.entityId = QStringLiteral("x");
  e.createdAt = QDateTime::currentDateTimeUtc();
  return e;
}

TEST(StoreEventsService, ReconnectDelaysDoubleUpToThirtySeconds) {
  const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(StoreEventsService::reconnectDelaySeconds(i), expected[i]) << i;
}

TEST(StoreEventsService, FilterKeysAreCountedPerUser) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // kitchen display
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // messages
  service.addFilterKey(QStringLiteral("s1:other"));
  service.addFilterKey(QStringLiteral("s1:kitchen"));  // print jobs
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:kitchen", "s1:other"}));
  service.removeFilterKey(QStringLiteral("s1:kitchen"));
  service.removeFilterKey(QStringLiteral("s1:unknown"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:other"}));
}

TEST(StoreEventsService, DispatchRunsEveryHandlerOfTheTypeInOrder) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  QStringList calls;
  int notified = 0;
  QObject::connect(&service, &StoreEventsService::changed, [&] { ++notified; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "first"; });
  service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) {
    calls << "throws";
    throw std::runtime_error("boom");
  });
  const auto third = service.registerHandler(StoreEntityType::msg, [&](const StoreEvent&) { calls << "third"; });
  service.registerHandler(StoreEntityType::kdsJob, [&](const StoreEvent&) { calls << "kds"; });

  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(calls, (QStringList{"first", "throws", "third"}));
  EXPECT_EQ(notified, 1);

  calls.clear();
  service.unregisterHandler(StoreEntityType::msg, third);
  service.dispatch(eventOf(StoreEntityType::msg));
  service.dispatch(eventOf(StoreEntityType::order));
  EXPECT_EQ(calls, (QStringList{"first", "throws"}));

  service.dispose();
  service.dispatch(eventOf(StoreEntityType::order));
  EXPECT_EQ(notified, 3);
}

TEST(StoreEventSubscription, HoldsKeyAndHandlerUntilDestroyed) {
  auto client = offlineClient();
  StoreEventsService service(QStringLiteral("s1"), *client);
  service.addFilterKey(QStringLiteral("s1:bar"));  // another session on the same station
  QObject context;
  int handled = 0, cameUp = 0;
  std::optional<StoreEventSubscription> subscription;
  subscription.emplace(
      service, QStringLiteral("s1:bar"), StoreEntityType::kdsJob, [&](const StoreEvent&) { ++handled; }, &context,
      [&] { ++cameUp; });
  StoreEventSubscription messages(service, QStringLiteral("s1:msg"), StoreEntityType::msg, [](const StoreEvent&) {});
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));

  service.dispatch(eventOf(StoreEntityType::kdsJob));
  service.dispatch(eventOf(StoreEntityType::msg));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(cameUp, 0) << "events are no connection coming up";

  subscription.reset();
  service.dispatch(eventOf(StoreEntityType::kdsJob));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:bar", "s1:msg"}));
  service.removeFilterKey(QStringLiteral("s1:bar"));
  EXPECT_EQ(service.filterList(), (QStringList{"s1", "s1:msg"}));
}

}  // namespace
}  // namespace kestrio
