#pragma once
// For a test's lifetime: toasts shown on `screen`, on a clock that never ends them.
#include "app/poslink2/console/toast_util.h"

namespace kestrio::poslink::testing {

struct BoundToasts {
  explicit BoundToasts(QWidget* screen) {
    ToastUtil::init(screen);
    ToastUtil::setScheduler([](std::chrono::milliseconds, QObject*, std::function<void()>) {});
  }
  ~BoundToasts() {
    ToastUtil::init(nullptr);
    ToastUtil::setScheduler({});
  }
  BoundToasts(const BoundToasts&) = delete;
  BoundToasts& operator=(const BoundToasts&) = delete;
};

}  // namespace kestrio::poslink::testing
