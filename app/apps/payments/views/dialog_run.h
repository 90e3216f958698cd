#pragma once
// Opening the payment dialogs and waiting for them to close.
#include <QCoro/QCoroTask>
#include <QObject>

class QDialog;
class QWidget;

namespace kestrio {

// Ends a dialog's wait once: when it finishes, or when it is destroyed unfinished (its
// screen went). A wait on the dialog's own signals would never end in the second case.
class DialogRunEnd : public QObject {
  Q_OBJECT
 public:
  bool fired = false;
  void fire() {
    if (fired) return;
    fired = true;
    emit done();
  }
 signals:
  void done();
};

// Styles the dialog like `styleFrom`, opens it window-modal and completes when it
// closes, or when it is destroyed unfinished. The caller reads the dialog and then deletes it: a dialog deleted on close
// from inside a nested event loop would be gone before its finished signal reached
// the waiting code.
QCoro::Task<> openAndWait(QDialog* dialog, QWidget* styleFrom);

}  // namespace kestrio
