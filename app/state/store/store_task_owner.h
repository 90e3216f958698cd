#pragma once
// Work a screen starts that must finish after the screen has gone (the commit of an
// order that was left, a kitchen send, the recording of a payment). One owner per open
// store, owned by the store session; the tasks hold no widget, only the store's own
// objects, and the store keeps those until its tasks have ended.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace kestrio {

class StoreTaskOwner : public QObject {
  Q_OBJECT
 public:
  // Held while a money operation runs (a terminal sale, void or tip adjust, a gift-card
  // or points charge with its dialogs); counts as a running task until released.
  using MoneyHold = std::shared_ptr<void>;

  StoreTaskOwner() = default;
  ~StoreTaskOwner() override;

  // Starts `task` at once and keeps it to its end; a failure is logged as
  // "<name> failed: <error>" under the tag "StoreTask".
  void start(QString name, QCoro::Task<> task);
  // Tasks and money operations still running.
  int running() const { return running_ + money_; }

  [[nodiscard]] MoneyHold holdMoney();
  bool moneyRunning() const { return money_ > 0; }

  // The store is being left and waits no longer: what its tasks record from now on goes
  // to the station's box instead of the tickets.
  void setClosing() { closing_ = true; }
  bool closing() const { return closing_; }

  // True once nothing runs any more; false when `limit` passed first.
  QCoro::Task<bool> finish(std::chrono::milliseconds limit);

 signals:
  // The last running task or money operation has ended.
  void idle();

 private:
  QCoro::Task<> run(QString name, QCoro::Task<> task);
  void ended();
  int running_ = 0;
  int money_ = 0;
  bool closing_ = false;
};

}  // namespace kestrio
