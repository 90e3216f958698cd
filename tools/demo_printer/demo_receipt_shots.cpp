// Prints the demo store's receipt of a dine-in order (the burger with its doneness and a
// topping, and a tea) on a loopback printer through the program's receipt service, and
// keeps it as the demo printer does: the bytes, the readable rendering and its images.
//   demo_receipt_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/test/printer_test_support.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/printers_settings_session.h"
#include "tools/demo_printer/job_archive.h"

using namespace kestrio;
// The priced order, from demo_receipt_order.cpp (the order and settings sessions
// cannot share a file).
namespace kestrio {
std::optional<Json> demoOrder(const Json& documents);
}

namespace {

Json seedDocument(const char* key) {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(key));
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString(), nullptr, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

  Json docs = Json::object();
  for (const char* key : {"store", "users", "fees", "workflow", "menu"}) docs[key] = seedDocument(key);
  const std::optional<Json> order = demoOrder(docs);
  if (!order) return 1;

  // The demo printers document, with the receipt printer moved to a free loopback port.
  testing::LoopbackPrinter device;
  QTemporaryDir dir;
  PrintersSettingsSession printers(LocalBox::openFile(dir.filePath("printers.db"), "printers"));
  Json printersDoc = seedDocument("printers");
  printersDoc["data"]["receipt"]["printers"][0]["printer"]["port"] = device.port();
  printers.patch_curr(printersDoc);

  ReceiptPrintContext context;
  context.storeId = "demo";
  context.station = QStringLiteral("Counter 1");
  context.storeData = seedDocument("store")["data"];
  context.feesData = seedDocument("fees")["data"];
  context.printers = &printers;
  const PrintResult printed = awaitTask(ReceiptPrintService::printReceipt(context, *order));
  if (!printed.ok() || !testing::waitFor([&] { return !device.prints().empty(); })) {
    std::fprintf(stderr, "demo_receipt_shots: the receipt did not print: %s\n", printed.message().c_str());
    return 1;
  }
  QString error;
  const auto kept = demo_printer::archiveJob(out, "receipt", device.prints().front(),
                                             QDateTime(QDate(2026, 5, 4), QTime(12, 0)), &error);
  if (!kept) {
    std::fprintf(stderr, "demo_receipt_shots: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("%s\n", qPrintable(demo_printer::jobLine(out, "receipt", *kept)));
  return 0;
}
