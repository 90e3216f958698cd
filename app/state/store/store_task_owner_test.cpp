#include "app/state/store/store_task_owner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "app/platform/await_task_for_test.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

QCoro::Task<> later(int ms, std::shared_ptr<int> done, bool fail = false) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
  if (fail) throw std::runtime_error("offline");
  ++*done;
}

void spinUntil(const std::function<bool()>& done) { QTest::qWaitFor(done, 5000); }

TEST(StoreTaskOwner, TasksFinishAfterTheirStarterHasGone) {
  StoreTaskOwner owner;
  auto done = std::make_shared<int>(0);
  int idles = 0;
  QObject::connect(&owner, &StoreTaskOwner::idle, [&] { ++idles; });
  {
    // The screen that starts the work is gone before the work ends.
    auto screen = std::make_unique<QObject>();
    owner.start("commit", later(20, done));
    owner.start("commit", later(40, done));
  }
  EXPECT_EQ(owner.running(), 2);
  spinUntil([&] { return owner.running() == 0; });
  EXPECT_EQ(*done, 2);
  EXPECT_EQ(idles, 1);
}

TEST(StoreTaskOwner, FailuresAreLoggedAndCounted) {
  QStringList warnings;
  setLogSink([&](LogLevel level, const QString& tag, const QString& message, const QString&) {
    if (level == LogLevel::warn) warnings << tag + " " + message;
  });
  StoreTaskOwner owner;
  auto done = std::make_shared<int>(0);
  owner.start("commitOrder", later(5, done, true));
  spinUntil([&] { return owner.running() == 0; });
  setLogSink({});
  EXPECT_EQ(*done, 0);
  EXPECT_TRUE(warnings.contains("StoreTask commitOrder failed: offline")) << warnings.join("\n").toStdString();
}

TEST(StoreTaskOwner, MoneyHoldsRunUntilReleasedAndFinishWaitsForThemUpToItsLimit) {
  StoreTaskOwner owner;
  int idles = 0;
  QObject::connect(&owner, &StoreTaskOwner::idle, [&] { ++idles; });
  auto hold = owner.holdMoney();
  EXPECT_TRUE(owner.moneyRunning());
  EXPECT_EQ(owner.running(), 1);

  // The limit passes first: the sale is still at the terminal.
  EXPECT_FALSE(awaitTask(owner.finish(std::chrono::milliseconds(20))));
  EXPECT_EQ(idles, 0);

  // Released well inside the limit: the wait ends then, not at the limit.
  QTimer::singleShot(30, [&] { hold.reset(); });
  QElapsedTimer waited;
  waited.start();
  EXPECT_TRUE(awaitTask(owner.finish(std::chrono::seconds(20))));
  EXPECT_LT(waited.elapsed(), 5000);
  EXPECT_FALSE(owner.moneyRunning());
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(awaitTask(owner.finish(std::chrono::milliseconds(0))));

  // A task and a hold together: idle only once both have ended.
  auto done = std::make_shared<int>(0);
  auto second = owner.holdMoney();
  owner.start("commit", later(10, done));
  spinUntil([&] { return *done == 1; });
  EXPECT_EQ(idles, 1);
  second.reset();
  EXPECT_EQ(idles, 2);

  // A hold that outlives its owner releases nothing.
  auto gone = std::make_unique<StoreTaskOwner>();
  auto orphan = gone->holdMoney();
  gone.reset();
  orphan.reset();
}

}  // namespace
}  // namespace kestrio
