// A ready job printed on a USB pool printer: the station's own printer queue of that name.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/kds/kds_print_service.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/services/printing/test/private_cups_scheduler.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

TEST(KdsPrintService, AUsbPoolPrinterPrintsOnThePrinterQueueOfItsName) {
  testing::PrivateCupsScheduler cups;
  if (!cups.problem().isEmpty()) GTEST_SKIP() << "No private CUPS scheduler: " << cups.problem().toStdString();
  cupsSetServer(cups.socketPath().toUtf8().constData());
  QTemporaryDir dir;
  PrintersSettingsSession printers(LocalBox::openFile(dir.filePath("store.db"), "store"));
  const Json pool = Json::array({Json{{"id", "usb1"}, {"type", "usb"}, {"usb_name", "kestrio-raw"}, {"station", "other"}}});
  ASSERT_TRUE(awaitTask(printers.load(Json{{"data", {{"pool", {{"printers", pool}}}}}}, false)).ok());
  IoPrinterTransport transport;
  const Json job = {{"id", "j1"}, {"daily_seq", 4}, {"order_type", "togo"}, {"items", {Json{{"name", "Laksa"}}}}};
  EXPECT_TRUE(QCoro::waitFor(KdsPrintService::printJob(job, QStringLiteral("Wok"), QStringLiteral("usb1"), &printers,
                                                       Json{{"name", "Kestrio"}}, &transport)));
  QElapsedTimer waited;
  waited.start();
  while (!cups.printed().contains("Laksa") && waited.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const QByteArray printed = cups.printed();
  cupsSetServer(nullptr);
  EXPECT_TRUE(printed.contains("TOGO #4")) << printed.toStdString();
  EXPECT_TRUE(printed.contains("1   Laksa"));
}

}  // namespace
}  // namespace kestrio
