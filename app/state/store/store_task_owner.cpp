#include "app/state/store/store_task_owner.h"

#include <QPointer>
#include <exception>

#include "app/utils/log.h"

namespace kestrio {

StoreTaskOwner::~StoreTaskOwner() = default;

void StoreTaskOwner::start(QString name, QCoro::Task<> task) {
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
  if (!self) co_return;
  if (--self->running_ == 0) emit self->idle();
}

}  // namespace kestrio
