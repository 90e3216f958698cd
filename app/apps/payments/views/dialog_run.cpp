#include "app/apps/payments/views/dialog_run.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QPointer>

#include "app/widgets/ui_style.h"

namespace kestrio {

QCoro::Task<> openAndWait(QDialog* dialog, QWidget* styleFrom) {
  QPointer<QDialog> open = dialog;
  ui::applyStyle(open, ui::paletteOf(styleFrom));
  open->open();
  co_await qCoro(open.data(), &QDialog::finished);
}

}  // namespace kestrio
