#include "app/state/store/station_session_service.h"

#include <gtest/gtest.h>

#include <QMap>

#include "app/platform/await_task_for_test.h"
#include "app/platform/secure_storage.h"

namespace kestrio {
namespace {

class MemoryStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    if (failWrites) co_return false;
    values[key] = value;
    co_return true;
  }
  QCoro::Task<bool> remove(QString key) override {
    values.remove(key);
    co_return true;
  }
  QCoro::Task<bool> removeAll() override {
    values.clear();
    co_return true;
  }
  QString backendName() const override { return "memory"; }
  QMap<QString, QString> values;
  bool failWrites = false;
};

TEST(StationSession, LastStoreLifecycle) {
  MemoryStorage storage;
  StationSessionService service(storage);
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value()) << "first start goes to the landing page";
  EXPECT_TRUE(awaitTask(service.saveLastStore("A")));
  EXPECT_TRUE(awaitTask(service.saveLastStore("B")));
  EXPECT_EQ(awaitTask(service.loadLastStore()), QString("B"));
  EXPECT_TRUE(awaitTask(service.clearLastStore()));
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value());

  storage.values["last_store"] = "";
  EXPECT_FALSE(awaitTask(service.loadLastStore()).has_value()) << "an empty text is no store";

  storage.values["other"] = "x";
  EXPECT_TRUE(awaitTask(service.clearAll()));
  EXPECT_TRUE(storage.values.isEmpty());

  storage.failWrites = true;
  EXPECT_FALSE(awaitTask(service.saveLastStore("C")));
}

}  // namespace
}  // namespace kestrio
