/*
 * Posts work from worker threads and from the UI thread itself, then pumps Qt's event loop by
 * hand, since queued work runs only while events are processed. The application object must exist
 * beforehand, because the first test dereferences its instance.
 */
#include "host/ui_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>
#include <vector>

namespace kestrio::host {
namespace {

TEST(PostToUiThread, WorkFromManyThreadsRunsOnTheUiThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPosts = 50;
  std::vector<std::vector<int>> seen(kThreads);
  bool allOnUiThread = true;
  QThread* ui = QCoreApplication::instance()->thread();
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        postToUiThread([&, t, i] {
          // The flag and the vectors need no lock, as long as this work runs only on the UI
          // thread.
          allOnUiThread = allOnUiThread && QThread::currentThread() == ui;
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& w : workers) w.join();
  const auto done = [&] {
    for (const auto& s : seen) {
      if (s.size() < kPosts) return false;
    }
    return true;
  };
  // The five-second limit turns a lost post into a failed comparison instead of an endless wait.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

  std::vector<int> expected(kPosts);
  for (int i = 0; i < kPosts; ++i) expected[i] = i;
  for (const auto& s : seen) EXPECT_EQ(s, expected);
  EXPECT_TRUE(allOnUiThread);
}

TEST(PostToUiThread, WorkPostedFromTheUiThreadWaitsForTheEventLoop) {
  bool ran = false;
  postToUiThread([&] { ran = true; });
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kestrio::host
