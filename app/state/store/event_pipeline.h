#pragma once
// One order action through three stages: prepare it, perform it, follow it up. The
// follow-up is skipped when the action was refused ({"ok": false}). Each order screen
// owns its pipelines; this is not an app-wide bus.
#include <QCoro/QCoroTask>
#include <functional>

#include "kestrio/json.h"

namespace kestrio {

// False exactly for a map whose "ok" is the boolean false.
inline bool pipelineShouldContinue(const Json& result) {
  if (!result.is_object()) return true;
  auto it = result.find("ok");
  return !(it != result.end() && it->is_boolean() && !it->get<bool>());
}
template <typename T>
bool pipelineShouldContinue(const T&) {
  return true;
}

template <typename T = Json>
class EventPipeline {
 public:
  using Stage = std::function<QCoro::Task<T>(T)>;
  EventPipeline(Stage pre, Stage impl, Stage post)
      : pre_(std::move(pre)), impl_(std::move(impl)), post_(std::move(post)) {}

  // A stage that throws ends the run; the stages after it do not run.
  QCoro::Task<T> execute(T event) const {
    // Copies: the owner may drop the pipeline while a stage waits.
    Stage pre = pre_, impl = impl_, post = post_;
    T prepared = co_await pre(std::move(event));
    T result = co_await impl(std::move(prepared));
    if (pipelineShouldContinue(result)) result = co_await post(std::move(result));
    co_return result;
  }

 private:
  Stage pre_, impl_, post_;
};

}  // namespace kestrio
