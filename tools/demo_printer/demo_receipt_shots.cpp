// Prints the demo store's receipt of a dine-in order (the burger with its doneness and a
// topping, and a tea) on a loopback printer through the program's receipt service, and
// keeps it as the demo printer does: the bytes, the readable rendering and its images.
//   demo_receipt_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/apps/orders/views/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/printing/test/printer_test_support.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"
#include "tools/demo_printer/job_archive.h"

using namespace kestrio;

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
  testing::OrderPageStage stage(docs);
  const std::string id = stage.newOrder("dinein");
  stage.addLine(id, testing::OrderPageStage::line(
                        "l1", Json{{"item_id", "itm-build-your-burger"}, {"cat_id", "cat-mains"},
                                   {"name", "Build Your Burger"}, {"lan2", "自选汉堡"}, {"unit_price", "13.50"},
                                   {"tax", "0.0825"}, {"has_mods", true}, {"mod_groups", {"mgrp-doneness", "mgrp-toppings"}}}));
  stage.addLine(id, testing::OrderPageStage::line("l2", Json{{"item_id", "itm-iced-tea"}, {"cat_id", "cat-soft"},
                                                             {"name", "Iced Tea"}, {"lan2", "冰茶"},
                                                             {"unit_price", "3.25"}, {"tax", "0.0825"}}));
  awaitTask(stage.orders().setDetailMods("l1", -1, {"mod-cheese"}, -1, "mod-cheese",
                                         Json{{"id", "mod-cheese"}, {"name", "Cheese"}, {"lan2", "芝士"},
                                              {"prices", {{"unit_price", {{"price", "1.00"}}}}}},
                                         id));
  const std::optional<Json> order = stage.orders().snapshot(id);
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
