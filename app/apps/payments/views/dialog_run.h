#pragma once
// Opening the payment dialogs and waiting for them to close.
#include <QCoro/QCoroTask>

class QDialog;
class QWidget;

namespace kestrio {

// Styles the dialog like `styleFrom`, opens it window-modal and completes when it
// closes. The caller reads the dialog and then deletes it: a dialog deleted on close
// from inside a nested event loop would be gone before its finished signal reached
// the waiting code.
QCoro::Task<> openAndWait(QDialog* dialog, QWidget* styleFrom);

}  // namespace kestrio
