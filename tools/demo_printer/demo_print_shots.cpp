// Prints the demo store's receipt and kitchen ticket of a dine-in order (the burger with
// a topping, and a tea) on loopback printers through the program's receipt and kitchen
// services, keeps them as the demo printer does and writes their readable text and
// paper as demo_receipt.{txt,png} and demo_kitchen_ticket.{txt,png}.
//   demo_print_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <tuple>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/test/printer_test_support.h"
#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/printers_settings_session.h"
#include "tools/demo_printer/job_archive.h"

using namespace kestrio;
// The priced order, from demo_print_order.cpp (the order and settings sessions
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
  testing::LoopbackPrinter kitchenDevice;
  QTemporaryDir dir;
  PrintersSettingsSession printers(LocalBox::openFile(dir.filePath("printers.db"), "printers"));
  Json printersDoc = seedDocument("printers");
  printersDoc["data"]["receipt"]["printers"][0]["printer"]["port"] = device.port();
  printersDoc["data"]["kitchen"]["printers"][0]["printer"]["port"] = kitchenDevice.port();
  printers.patch_curr(printersDoc);

  ReceiptPrintContext context;
  context.storeId = "demo";
  context.station = QStringLiteral("Counter 1");
  context.storeData = seedDocument("store")["data"];
  context.feesData = seedDocument("fees")["data"];
  context.printers = &printers;
  const PrintResult printed = awaitTask(ReceiptPrintService::printReceipt(context, *order));
  if (!printed.ok() || !testing::waitFor([&] { return !device.prints().empty(); })) {
    std::fprintf(stderr, "demo_print_shots: the receipt did not print: %s\n", printed.message().c_str());
    return 1;
  }
  KitchenStation station;
  station.stationId = QStringLiteral("Counter 1");
  station.storeData = context.storeData;
  const KitchenPrintReport kitchen = awaitTask(KitchenPrintService::printGrouped(*order, &printers, station));
  if (!kitchen.any() || !testing::waitFor([&] { return !kitchenDevice.prints().empty(); })) {
    std::fprintf(stderr, "demo_print_shots: the kitchen ticket did not print\n");
    return 1;
  }
  // Kept as the demo printer keeps them, then the readable text and the paper under the
  // names the screenshots folder gives them.
  const QDateTime when(QDate(2026, 5, 4), QTime(12, 0));
  QTemporaryDir archive;
  for (const auto& [name, job, shot] :
       {std::tuple{QStringLiteral("receipt"), device.prints().front(), QStringLiteral("demo_receipt")},
        std::tuple{QStringLiteral("kitchen"), kitchenDevice.prints().front(), QStringLiteral("demo_kitchen_ticket")}}) {
    QString error;
    const auto kept = demo_printer::archiveJob(archive.path(), name, job, when, &error);
    if (!kept) {
      std::fprintf(stderr, "demo_print_shots: %s\n", qPrintable(error));
      return 1;
    }
    for (const auto& [from, to] : {std::pair{kept->text, shot + ".txt"}, std::pair{kept->paper, shot + ".png"}}) {
      const QString target = QDir(out).filePath(to);
      QFile::remove(target);
      if (!QFile::copy(QDir(archive.path()).filePath(from), target)) {
        std::fprintf(stderr, "demo_print_shots: cannot write %s\n", qPrintable(target));
        return 1;
      }
      std::printf("%s\n", qPrintable(target));
    }
  }
  return 0;
}
