#pragma once
// Idle exit: the store returns to its home after the workflow's `idle_exit` whole
// minutes without a pointer press or wheel event anywhere in the store.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "kestrio/json.h"

class QWidget;

namespace kestrio {

class Timer;
class TimerFactory;

// Minutes from the workflow data's `idle_exit`: its text form parsed as a whole number;
// missing, empty or not a whole number gives 0 (off). The number 15 and the text "15"
// both give 15; "1.5" gives 0.
int idleExitMinutes(const Json& workflowData);

// "/s/<storeId>", the store home.
QString storeHomeLocation(const QString& storeId);

class IdleExitTimer {
 public:
  struct Hooks {
    std::function<Json()> workflowData;        // the "workflow" document's data
    std::function<QString()> currentLocation;  // full location, path and query
    std::function<void(const QString&)> go;    // navigate, replacing the route
    // A money operation or its dialog is open: the exit waits another period.
    std::function<bool()> busy;
  };
  IdleExitTimer(QString storeId, Hooks hooks, TimerFactory& timers);
  ~IdleExitTimer();

  // Cancels the running timer and starts a new one when the minutes are above 0.
  void reset();
  void cancel();
  bool isActive() const;

 private:
  void fire();
  QString storeId_;
  Hooks hooks_;
  std::unique_ptr<Timer> timer_;
};

// Calls `onActivity` for every pointer press and wheel event that reaches `scope` or a
// widget below it (dialogs parented to it included), without taking the event.
class PointerActivityFilter : public QObject {
  Q_OBJECT
 public:
  PointerActivityFilter(QWidget* scope, std::function<void()> onActivity);
  ~PointerActivityFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> scope_;
  std::function<void()> onActivity_;
};

}  // namespace kestrio
