#pragma once
// The cashier tip's saves: 450 ms after the last keypad change, at once for Print, and
// at once when the page closes with a change still waiting. A save asked for while one
// runs follows it with the amount of that moment. The saver holds no widget and lives
// on, through its running save, after the page has gone.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kestrio {

class StoreTaskOwner;
class Timer;
class TimerFactory;

class CashierTipSaver : public QObject, public std::enable_shared_from_this<CashierTipSaver> {
  Q_OBJECT
 public:
  // True when saved; the amount has two decimals.
  using Save = std::function<QCoro::Task<bool>(QString amount)>;
  static constexpr int kDelayMs = 450;

  // `timers` none: Qt timers; `tasks` none: the saves run detached.
  static std::shared_ptr<CashierTipSaver> make(Save save, TimerFactory* timers, StoreTaskOwner* tasks);
  ~CashierTipSaver() override;

  // The field's current text, read when a save starts.
  void setAmount(QString field) { field_ = std::move(field); }
  // Restarts the 450 ms wait.
  void _scheduleSaveCashierTip();
  // Saves now, or after the running save; true when the last save of the run succeeded.
  QCoro::Task<bool> _saveCashierTipNow();
  // The page is closing: a waiting change is saved at once.
  void flush();
  bool saving() const { return saving_; }
  bool pending() const;

  // Called after a save that failed (the page shows a snack while it is there).
  std::function<void()> onFailed;

 signals:
  void settled();

 private:
  CashierTipSaver(Save save, TimerFactory* timers, StoreTaskOwner* tasks);
  void startInBackground();
  QCoro::Task<bool> run();

  Save save_;
  StoreTaskOwner* tasks_ = nullptr;
  std::unique_ptr<Timer> timer_;
  QString field_ = QStringLiteral("0.00");
  bool saving_ = false;
  bool again_ = false;
  bool lastOk_ = true;
};

}  // namespace kestrio
