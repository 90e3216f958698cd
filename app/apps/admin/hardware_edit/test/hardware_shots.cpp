// Writes the hardware page's screenshots in the modern and dark themes: the printer pool
// with a USB, a network and a label printer, its edit dialog with the label fields, the
// receipt printers with station slots and "Content & Flags" open, the kitchen printer
// dialog and the PDF receipt preview.
// hardware_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/admin/printers/printer_kitchen.h"
#include "app/apps/admin/printers/printer_pdf_receipt.h"
#include "app/apps/admin/printers/printer_pool.h"
#include "app/apps/admin/printers/printer_receipt.h"
#include "app/platform/await_task_for_test.h"
#include "app/shell/store_shell.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

void hardwareShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

const char* kHardwareShotsPool = R"([
  {"id":"p-usb","type":"usb","name":"Front Counter","usb_name":"EPSON TM-T20III","station":"counter-1",
   "protocol":"escpos"},
  {"id":"p-net","type":"network","name":"Kitchen Line","ip":"192.168.1.60","port":9100,"station":"counter-1",
   "protocol":"escpos"},
  {"id":"p-tspl","type":"network","name":"Bubble Tea Labels","ip":"192.168.1.61","port":9100,"station":"bar",
   "protocol":"tspl","width":2.0,"height":1.0,"gap_m":0.08,"gap_n":0.0,"offset":0.0,"direction":1,
   "reference_x":0,"reference_y":0,"shift":0,"speed":4.0,"density":8,"backfeed":0}])";

struct HardwareShotsPage {
  explicit HardwareShotsPage(const QString& theme) : f(theme) {
    f.setData(f.context->documents().users(),
              Json::parse(R"({"counter-1":{"kind":"STATION"},"bar":{"kind":"STATION"}})"));
    f.setData(f.context->documents().printers(), Json{{"pool", {{"printers", Json::parse(kHardwareShotsPool)}}}});
    f.setData(f.context->documents().store(), Json{{"name", "Noodle Bar"}, {"phone", "775-555-0142"},
                                                   {"address", "12 Virginia St, Reno"}});
    (void)awaitTask(f.context->setStation(QStringLiteral("counter-1")));
    HardwareEditSub::Deps deps;
    deps.printers.printers = &f.context->documents().printers();
    deps.printers.users = &f.context->documents().users();
    deps.printers.sync = f.sync.get();
    deps.printers.context = f.context.get();
    page = new HardwareEditSub(std::move(deps));
    f.host(page, QSize(1180, 760));
  }
  bool save(QWidget* what, const QString& path) {
    hardwareShotsWait(300);
    return what->grab().save(path);
  }
  AdminPageFixture f;
  HardwareEditSub* page;
};

int hardwareShots(const QString& out) {
  int failed = 0;
  auto path = [&out](const char* name, const QString& theme) {
    return QDir(out).filePath(QStringLiteral("hardware_%1_%2.png").arg(QLatin1String(name), theme));
  };
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      HardwareShotsPage p(theme);
      failed += !p.save(p.f.shell.get(), path("pool", theme));
      auto* pool = qobject_cast<PrintersPoolPanel*>(p.page->shell()->page());
      const Json tspl = p.f.context->documents().printers().pool()[2];
      PrinterPoolDialog* dialog = pool->_showEditDialog(&tspl, QString());
      failed += !p.save(dialog, path("pool_dialog", theme));
    }
    {
      HardwareShotsPage p(theme);
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("counter-1", 0, "p-usb"));
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("counter-1", 1, "p-net"));
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("bar", 0, "p-net"));
      p.page->shell()->select(1);
      auto* receipt = qobject_cast<PrintersReceiptPanel*>(p.page->shell()->page());
      receipt->settings()->sectionHeader(QStringLiteral("Content & Flags"))->click();
      for (const char* key : {"print_server_name", "print_tax", "print_phone", "table_new_line"}) {
        receipt->settings()->chip(key)->click();
        hardwareShotsWait(50);
      }
      failed += !p.save(p.f.shell.get(), path("receipt", theme));
    }
    {
      HardwareShotsPage p(theme);
      p.page->shell()->select(2);
      auto* kitchen = qobject_cast<KitchenPrintersPanel*>(p.page->shell()->page());
      NamedPrinterDialog* dialog = kitchen->_showKitchenPrinterDialog(nullptr);
      dialog->nameField()->setText(QStringLiteral("Wok"));
      for (QToolButton* header : dialog->findChildren<QToolButton*>(QStringLiteral("namedPrinterSection")))
        header->click();
      failed += !p.save(dialog, path("kitchen_dialog", theme));
    }
    {
      HardwareShotsPage p(theme);
      p.page->shell()->select(4);
      auto* pdf = qobject_cast<PdfReceiptPanel*>(p.page->shell()->page());
      failed += !p.save(p.f.shell.get(), path("pdf", theme));
      QCoro::waitFor(pdf->_previewPdf());
      if (PdfPreviewDialog* preview = pdf->previewDialog()) {
        failed += !p.save(preview, path("pdf_preview", theme));
      } else {
        ++failed;
      }
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  return kestrio::hardwareShots(out);
}
