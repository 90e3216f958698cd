#pragma once
// One channel's resend cooldown: 30 whole seconds after each code sent, counted down
// once a second on a timer from the given factory (a fake one in tests).
#include <QObject>
#include <memory>

namespace kestrio {

class Timer;
class TimerFactory;

class ResendCooldown : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSeconds = 30;

  explicit ResendCooldown(TimerFactory& timers, QObject* parent = nullptr);
  ~ResendCooldown() override;

  // Restarts the count at 30, cancelling a running countdown.
  void start();
  int secondsLeft() const { return count_; }
  bool running() const { return count_ > 0; }

 signals:
  void changed(int secondsLeft);

 private:
  void tick();

  TimerFactory& timers_;
  std::unique_ptr<Timer> timer_;
  int count_ = 0;
};

}  // namespace kestrio
