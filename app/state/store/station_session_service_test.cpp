/*
 * Takes one service through saving, overwriting, loading, clearing and a failed write over an
 * in-memory storage. The test also sets the storage's values and its failWrites switch directly,
 * to reach states without going through the service.
 */
#include "app/state/store/station_session_service.h"

#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/state/store/test/memory_secure_storage.h"

namespace kestrio {
namespace {

using testing::MemorySecureStorage;

TEST(StationSession, LastStoreLifecycle) {
  MemorySecureStorage storage;
  StationSessionService service(storage);
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value()) << "first start goes to the landing page";
  EXPECT_TRUE(awaitTask(service.saveLastStore("A")));
  EXPECT_TRUE(awaitTask(service.saveLastStore("B")));
  EXPECT_EQ(awaitTask(service.loadLastStore()), QString("B"));
  EXPECT_TRUE(awaitTask(service.clearLastStore()));
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value());

  storage.values["last_store"] = "";
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value()) << "an empty text is no store";

  // A key the service does not use shows that clearAll() empties the whole storage, not just
  // "last_store".
  storage.values["other"] = "x";
  EXPECT_TRUE(awaitTask(service.clearAll()));
  EXPECT_TRUE(storage.values.isEmpty());

  storage.failWrites = true;
  EXPECT_FALSE(awaitTask(service.saveLastStore("C")));
}

}  // namespace
}  // namespace kestrio
