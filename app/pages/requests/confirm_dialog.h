#pragma once
// A yes/no question with a coloured confirm button, answered without a nested event
// loop: the caller awaits the answer.
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QString>

class QWidget;

namespace kestrio {

struct Confirmation {
  QString title;
  QString text;
  QString confirmLabel;
  QColor confirmColor;
};

// True when the confirm button was pressed; Cancel or any other dismissal gives false.
QCoro::Task<bool> askConfirmation(QWidget* parent, Confirmation confirmation);

// The confirmations of a withdrawal and of a review ("approved" or "rejected").
Confirmation withdrawConfirmation();
Confirmation reviewConfirmation(const QString& status);

}  // namespace kestrio
