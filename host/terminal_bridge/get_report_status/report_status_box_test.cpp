#include "host/terminal_bridge/get_report_status/report_status_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <thread>

namespace POSLinkGetReportStatus {
namespace {

std::vector<QMessageBox*> statusBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == "reportStatusBox" && box->isVisible())
      boxes.push_back(box);
  }
  return boxes;
}

TEST(ReportStatusBox, BoxesFromWorkersShowSideBySideAndCloseThemselves) {
  std::thread a([] { showReportStatusBox(QStringLiteral("Ready for card input.")); });
  std::thread b([] { showReportStatusBox(QStringLiteral("Remove card.")); });
  a.join();
  b.join();
  QElapsedTimer timer;
  timer.start();
  while (statusBoxes().size() < 2 && timer.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);

  const std::vector<QMessageBox*> boxes = statusBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  QStringList texts;
  for (QMessageBox* box : boxes) {
    EXPECT_EQ(box->windowTitle(), "Report Status");
    EXPECT_FALSE(box->isModal());
    texts << box->text();
    const auto* closer = box->findChild<QTimer*>("autoClose");
    ASSERT_NE(closer, nullptr);
    EXPECT_TRUE(closer->isActive());
    EXPECT_TRUE(closer->isSingleShot());
    EXPECT_EQ(closer->interval(), kReportStatusBoxMs);
    box->close();
  }
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"Ready for card input.", "Remove card."}));
}

}  // namespace
}  // namespace POSLinkGetReportStatus
