#pragma once
// Work a screen starts that must finish after the screen has gone (the commit of an
// order that was left, a kitchen send). One owner per open store, owned by the store
// session; the tasks hold no widget, only the store's own objects, which outlive them.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace kestrio {

class StoreTaskOwner : public QObject {
  Q_OBJECT
 public:
  StoreTaskOwner() = default;
  ~StoreTaskOwner() override;

  // Starts `task` at once and keeps it to its end; a failure is logged as
  // "<name> failed: <error>" under the tag "StoreTask".
  void start(QString name, QCoro::Task<> task);
  int running() const { return running_; }

 signals:
  // The last running task has ended.
  void idle();

 private:
  QCoro::Task<> run(QString name, QCoro::Task<> task);
  int running_ = 0;
};

}  // namespace kestrio
