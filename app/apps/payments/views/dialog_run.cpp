#include "app/apps/payments/views/dialog_run.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QPointer>

#include "app/widgets/dialog_barrier.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

QCoro::Task<> openAndWait(QDialog* dialog, QWidget* styleFrom) {
  QPointer<QDialog> open = dialog;
  ui::applyStyle(open, ui::paletteOf(styleFrom));
  // Outlined: the register draws no window frame around a dialog, and the dialog's
  // surface is the page's own colour.
  open->setStyleSheet(
      open->styleSheet() +
      QStringLiteral("QDialog { border: 1px solid %1; }").arg(ui::css(ui::paletteOf(styleFrom).outlineVariant)));
  // A tender waiting here holds the station's money operation: its wait must end even
  // when the dialog goes with its screen.
  DialogRunEnd end;
  QObject::connect(open, &QDialog::finished, &end, &DialogRunEnd::fire);
  QObject::connect(open, &QObject::destroyed, &end, &DialogRunEnd::fire);
  // Window-modal already holds the screen behind; the dimming shows it.
  ui::dimBehind(open);
  open->open();
  if (!end.fired) co_await qCoro(&end, &DialogRunEnd::done);
}

}  // namespace kestrio
