#include "host/terminal_bridge/get_report_status/report_status_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "host/ui_thread.h"

namespace POSLinkGetReportStatus {

void showReportStatusBox(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (qobject_cast<QApplication*>(app) == nullptr) return;  // no widgets in this process
  kestrio::host::postToUiThread([text] {
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Report Status"), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("reportStatusBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    auto* timer = new QTimer(box);
    timer->setObjectName(QStringLiteral("autoClose"));
    timer->setSingleShot(true);
    timer->setInterval(kReportStatusBoxMs);
    QObject::connect(timer, &QTimer::timeout, box, &QWidget::close);
    timer->start();
    box->show();
  });
}

}  // namespace POSLinkGetReportStatus
