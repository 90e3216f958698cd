/*
 * Counts a resend wait down from 30 to 0 on a repeating one-second timer, emitting changed() at
 * the start and after each tick; the timer is cancelled on reaching zero.
 */
#include "app/pages/auth/resend_cooldown.h"

#include "app/state/store/clock.h"

namespace kestrio {

ResendCooldown::ResendCooldown(TimerFactory& timers, QObject* parent) : QObject(parent), timers_(timers) {}

ResendCooldown::~ResendCooldown() = default;

void ResendCooldown::start() {
  if (timer_) timer_->cancel();
  timer_ = timers_.create();
  count_ = kSeconds;
  timer_->start(std::chrono::seconds(1), /*repeat=*/true, [this] { tick(); });
  emit changed(count_);
}

void ResendCooldown::tick() {
  if (count_ > 1) {
    --count_;
  } else {
    timer_->cancel();
    count_ = 0;
  }
  emit changed(count_);
}

}  // namespace kestrio
