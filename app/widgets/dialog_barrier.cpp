/*
 * Lays a dark child widget over a window so that presses beside a dialog land on it. The barrier
 * ends with the dialog's finished or destroyed signal and resizes with the window through an event
 * filter. One entry point shows the dialog itself after the barrier; the other only adds the
 * barrier and leaves opening to the caller.
 */
#include "app/widgets/dialog_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace kestrio::ui {

DialogBarrier::DialogBarrier(QDialog* dialog, QWidget* owner, bool dismissOnTap)
    : QWidget(owner->window()), dialog_(dialog), dismissOnTap_(dismissOnTap) {
  setObjectName(QStringLiteral("dialogBarrier"));
  setAttribute(Qt::WA_NoSystemBackground);
  QWidget* window = parentWidget();
  setGeometry(window->rect());
  window->installEventFilter(this);
  QPointer<DialogBarrier> self(this);
  connect(dialog, &QDialog::finished, this, [self] {
    if (!self) return;
    // Hidden at once, because deleteLater waits for the event loop.
    self->hide();
    self->deleteLater();
  });
  // A dialog can also be deleted without having finished first.
  connect(dialog, &QObject::destroyed, this, [self] {
    if (self) self->deleteLater();
  });
  show();
  raise();
}

bool DialogBarrier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // False lets the window go on handling its own events, the resize included.
  return false;
}

void DialogBarrier::mousePressEvent(QMouseEvent* event) {
  // An ignored press would travel on to the parent window.
  event->accept();
  if (dismissOnTap_ && dialog_ && dialog_->isVisible()) dialog_->reject();
}

void DialogBarrier::paintEvent(QPaintEvent*) {
  // The scrim of a modal route: black at 54 %.
  QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138));
}

void openDismissible(QDialog* dialog) {
  QWidget* owner = dialog->parentWidget();
  if (!owner) {
    dialog->open();
    return;
  }
  dialog->setWindowModality(Qt::NonModal);
  new DialogBarrier(dialog, owner);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void dimBehind(QDialog* dialog) {
  if (QWidget* owner = dialog->parentWidget()) new DialogBarrier(dialog, owner, false);
}

}  // namespace kestrio::ui
