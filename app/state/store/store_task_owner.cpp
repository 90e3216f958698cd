/*
 * Counts detached coroutines and money holds, so that a store can wait for both. start() and
 * holdMoney() each raise a counter, the end of the work lowers it, and ended() emits idle when the
 * sum reaches zero, which wakes finish().
 */
#include "app/state/store/store_task_owner.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/utils/log.h"

namespace kestrio {

StoreTaskOwner::~StoreTaskOwner() = default;

void StoreTaskOwner::start(QString name, QCoro::Task<> task) {
  // Counted before run(), because a task that never suspends ends, and is counted down, inside
  // that call.
  ++running_;
  // The coroutine runs on by itself once its first wait begins; dropping the handle is safe.
  auto started = run(std::move(name), std::move(task));
  Q_UNUSED(started);
}

QCoro::Task<> StoreTaskOwner::run(QString name, QCoro::Task<> task) {
  QPointer<StoreTaskOwner> self(this);
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    logw(QStringLiteral("StoreTask"), name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    logw(QStringLiteral("StoreTask"), name + QStringLiteral(" failed: unknown error"));
  }
  // The owner may have gone while the task was suspended; its counters are then no longer there to
  // touch.
  if (!self) co_return;
  --self->running_;
  self->ended();
}

StoreTaskOwner::MoneyHold StoreTaskOwner::holdMoney() {
  ++money_;
  QPointer<StoreTaskOwner> self(this);
  // The deleter is the release, so copies of one hold count once, until the last is dropped.
  return std::shared_ptr<int>(new int(0), [self](int* token) {
    delete token;
    if (!self) return;
    --self->money_;
    self->ended();
  });
}

void StoreTaskOwner::ended() {
  if (running() == 0) emit idle();
}

QCoro::Task<bool> StoreTaskOwner::finish(std::chrono::milliseconds limit) {
  if (running() == 0) co_return true;
  QTimer wait;
  wait.setSingleShot(true);
  // Idle ends the wait early: the timer then fires at once.
  const auto early = connect(this, &StoreTaskOwner::idle, &wait, [&wait] { wait.start(0); });
  wait.start(limit);
  co_await wait;
  disconnect(early);
  co_return running() == 0;
}

}  // namespace kestrio
