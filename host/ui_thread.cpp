#include "host/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <deque>
#include <mutex>

namespace kestrio::host {

namespace {

struct Mailbox {
  std::mutex mutex;
  std::deque<std::function<void()>> work;
};

// Never destroyed: workers still running at exit may post into it.
Mailbox& mailbox() {
  static auto* box = new Mailbox;
  return *box;
}

void runPosted() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mailbox().mutex);
    batch.swap(mailbox().work);
  }
  for (const auto& work : batch) work();
}

}  // namespace

void postToUiThread(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  {
    std::lock_guard lock(mailbox().mutex);
    mailbox().work.push_back(std::move(work));
  }
  // One wake-up per post; a wake-up that finds the queue empty does nothing.
  QMetaObject::invokeMethod(
      app, [] { runPosted(); }, Qt::QueuedConnection);
}

}  // namespace kestrio::host
