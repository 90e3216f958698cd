// Writes the hardware page's screenshots in the modern and dark themes: the printer pool
// with a USB, a network and a label printer, its edit dialog with the label fields, the
// receipt printers with station slots and "Content & Flags" open, the kitchen printer
// dialog, the PDF receipt preview, the PAX panel with this station selected and its
// configure dialog, the CodePay panel, the KDS panel, the cash drawer test's warning and
// the caller-ID log; then the printer, terminal and KDS panels in a narrow window.
// hardware_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/hardware_edit/caller_id_panel.h"
#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/admin/hardware_edit/pax_panel_native.h"
#include "app/apps/admin/hardware_edit/test/console_terminal.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/services/caller_id/modem_simulator.h"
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

// Runs a nested event loop for the given time. Timers, layout and painting go on meanwhile, which
// a plain sleep would stop.
void hardwareShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The order and the ids matter below: the pool dialog takes the label printer by its index 2, and
// the receipt slots and the KDS station name "p-usb" and "p-net".
const char* kHardwareShotsPool = R"([
  {"id":"p-usb","type":"usb","name":"Front Counter","usb_name":"EPSON TM-T20III","station":"counter-1",
   "protocol":"escpos"},
  {"id":"p-net","type":"network","name":"Kitchen Line","ip":"192.168.1.60","port":9100,"station":"counter-1",
   "protocol":"escpos"},
  {"id":"p-tspl","type":"network","name":"Bubble Tea Labels","ip":"192.168.1.61","port":9100,"station":"bar",
   "protocol":"tspl","width":2.0,"height":1.0,"gap_m":0.08,"gap_n":0.0,"offset":0.0,"direction":1,
   "reference_x":0,"reference_y":0,"shift":0,"speed":4.0,"density":8,"backfeed":0}])";

// One hardware page over its own documents, so nothing done for one picture carries over to the
// next. Objects that the more callback puts into the deps by address must be declared before this
// one: locals are destroyed in reverse, and the page has to go first.
struct HardwareShotsPage {
  explicit HardwareShotsPage(const QString& theme, std::function<void(HardwareEditSub::Deps&)> more = {},
                             QSize size = QSize(1180, 760))
      : f(theme) {
    // The documents and the current station are set before the page is built, so its first panel
    // already finds them.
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
    // Runs last, so it can add to the deps or replace what was set above. The test is needed
    // because calling an empty std::function throws.
    if (more) more(deps);
    page = new HardwareEditSub(std::move(deps));
    // The page is placed in the fixture's shell, which is what most pictures grab. This struct
    // keeps a plain pointer and does not delete the page.
    f.host(page, size);
  }
  bool save(QWidget* what, const QString& path) {
    // Gives the widget time to lay out, repaint and finish short animations after the last click
    // or selection.
    hardwareShotsWait(300);
    return what->grab().save(path);
  }
  AdminPageFixture f;
  HardwareEditSub* page;
};

// Returns how many pictures are missing. Each save that fails adds 1, since its negated result
// counts as 0 or 1, and so does a dialog that did not open. The run never stops early, so one
// failure does not cost the other pictures.
int hardwareShots(const QString& out) {
  int failed = 0;
  auto path = [&out](const char* name, const QString& theme) {
    // For example, "pool" in the dark theme becomes hardware_pool_dark.png.
    return QDir(out).filePath(QStringLiteral("hardware_%1_%2.png").arg(QLatin1String(name), theme));
  };
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      HardwareShotsPage p(theme);
      failed += !p.save(p.f.shell.get(), path("pool", theme));
      // No select() is needed here, as the page opens on the printer pool.
      auto* pool = qobject_cast<PrintersPoolPanel*>(p.page->shell()->page());
      // Index 2 is the label printer, the entry that has the label fields. The copy is a local
      // because the dialog gets its address.
      const Json tspl = p.f.context->documents().printers().pool()[2];
      PrinterPoolDialog* dialog = pool->_showEditDialog(&tspl, QString());
      failed += !p.save(dialog, path("pool_dialog", theme));
    }
    {
      HardwareShotsPage p(theme);
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("counter-1", 0, "p-usb"));
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("counter-1", 1, "p-net"));
      (void)awaitTask(p.f.context->documents().printers().set_receipt_slot_copy("bar", 0, "p-net"));
      // The slots are filled before the panel is selected: counter-1 prints to p-usb and p-net,
      // bar to p-net alone.
      p.page->shell()->select(1);
      auto* receipt = qobject_cast<PrintersReceiptPanel*>(p.page->shell()->page());
      receipt->settings()->sectionHeader(QStringLiteral("Content & Flags"))->click();
      for (const char* key : {"print_server_name", "print_tax", "print_phone", "table_new_line"}) {
        // The chip is looked up anew for each key, after a short wait that lets the work queued by
        // the previous click finish. A pointer kept from an earlier round might no longer lead to
        // the chip on screen.
        receipt->settings()->chip(key)->click();
        hardwareShotsWait(50);
      }
      failed += !p.save(p.f.shell.get(), path("receipt", theme));
    }
    {
      HardwareShotsPage p(theme);
      p.page->shell()->select(2);
      auto* kitchen = qobject_cast<KitchenPrintersPanel*>(p.page->shell()->page());
      // The null pointer means that no existing printer is passed in, so the name is typed in
      // below.
      NamedPrinterDialog* dialog = kitchen->_showKitchenPrinterDialog(nullptr);
      dialog->nameField()->setText(QStringLiteral("Wok"));
      // findChildren runs once, before the first click, so widgets that a click adds do not change
      // the list being walked.
      for (QToolButton* header : dialog->findChildren<QToolButton*>(QStringLiteral("namedPrinterSection")))
        header->click();
      failed += !p.save(dialog, path("kitchen_dialog", theme));
    }
    {
      HardwareShotsPage p(theme);
      p.page->shell()->select(4);
      auto* pdf = qobject_cast<PdfReceiptPanel*>(p.page->shell()->page());
      failed += !p.save(p.f.shell.get(), path("pdf", theme));
      // The preview dialog can be asked for only after the task has finished. If there is none, it
      // counts as a missing picture.
      QCoro::waitFor(pdf->_previewPdf());
      if (PdfPreviewDialog* preview = pdf->previewDialog()) {
        failed += !p.save(preview, path("pdf_preview", theme));
      } else {
        ++failed;
      }
    }
    {
      // The terminal and the link stand before the page, which holds the link's address and
      // therefore has to be destroyed first.
      testing::ConsoleTerminal terminal;
      poslink::CommSettingViewModel link(terminal.messenger, *terminal.prefs);
      HardwareShotsPage p(theme, [&](HardwareEditSub::Deps& d) {
        d.station = [] { return QStringLiteral("counter-1"); };
        d.commSettings = &link;
        d.preferences = terminal.prefs.get();
      });
      // The bar's 45500 shows the rounding in the picture: 45.5 seconds appear as 46s.
      p.f.setData(p.f.context->documents().pax(),
                  Json::parse(R"({"counter-1":{"comm_type":"TCP","ip":"192.168.1.80","port":"10009","timeout":60000},
                                  "bar":{"comm_type":"HTTPS","ip":"192.168.1.81","port":"8443","timeout":45500}})"));
      p.page->shell()->select(HardwareEditSub::paxIndex);
      auto* pax = qobject_cast<PaxPanel*>(p.page->shell()->page());
      pax->stations()->_selectStation(QStringLiteral("counter-1"),
                                      p.f.context->documents().pax().curr({"data", "counter-1"}));
      failed += !p.save(p.f.shell.get(), path("pax", theme));
      if (_CommSettingsDialog* dialog = p.page->_showCommSettingsDialog()) {
        failed += !p.save(dialog, path("pax_configure", theme));
        dialog->close();
      } else {
        ++failed;
      }
    }
    {
      HardwareShotsPage p(theme, [](HardwareEditSub::Deps& d) {
        // Answers at once with a fixed value, so the picture does not depend on the machine it is
        // made on. The lambda captures nothing, so the coroutine relies on no captured state.
        d.platformSetting = [](QString) -> QCoro::Task<PlatformSettingAnswer> {
          co_return PlatformSettingAnswer{false, QStringLiteral("CP20250117A9")};
        };
      });
      p.f.setData(p.f.context->documents().thirdparty(),
                  Json{{"codepay_wlan", {{"ip", "192.168.1.90"}, {"port", 35779}}}});
      p.page->shell()->select(HardwareEditSub::codePayIndex);
      failed += !p.save(p.f.shell.get(), path("codepay", theme));
    }
    {
      HardwareShotsPage p(theme);
      // One station is disabled and one is enabled with a printer from the pool, so both kinds of
      // card get into the picture.
      p.f.setData(p.f.context->documents().kds(), Json::parse(R"({"settings":{"sound_alerts":true},"stations":{
          "bar":{"name":"Drinks","desc":"Bubble tea bar","color":"#2196F3","enabled":false},
          "counter-1":{"name":"Grill","desc":"Main grill station","color":"#FF5722","enabled":true,
                       "printer_id":"p-net","auto_print":true}}})"));
      p.page->shell()->select(5);
      // The scroll bar's maximum is known only after the panel has been laid out. Read too early,
      // it could leave the view at the top.
      hardwareShotsWait(100);
      // Down to the two station cards.
      if (auto* scroll = p.page->shell()->page()->findChild<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      failed += !p.save(p.f.shell.get(), path("kds", theme));
    }
    {
      // The drawer test on a station without a receipt printer: the warning on its orange ground.
      HardwareShotsPage p(theme);
      p.page->shell()->select(8);
      hardwareShotsWait(100);
      // The button is found by its object name. If it is missing, the picture counts as failed and
      // no null pointer is clicked.
      if (auto* test = p.page->shell()->page()->findChild<QPushButton*>(QStringLiteral("testCashDrawer"))) {
        test->click();
        failed += !p.save(p.f.shell.get(), path("cash_drawer", theme));
      } else {
        ++failed;
      }
    }
    {
      // The reader runs on the pseudo-terminal modem, as it would on the station's USB modem.
      ModemSimulator modem;
      // The modem is declared before the reader, and the reader before the page, so each one
      // outlives what uses it.
      CallerIdService reader;
      (void)QCoro::waitFor(reader.start(modem.portName()));
      HardwareShotsPage p(theme, [&](HardwareEditSub::Deps& d) { d.callerId = &reader; });
      p.page->shell()->select(9);
      auto* callerId = qobject_cast<CallerIdPanel*>(p.page->shell()->page());
      // The lines are written straight into the panel's log, so the picture does not depend on
      // when the modem answers.
      callerId->_addLog(QStringLiteral("Sending AT command..."));
      callerId->_addLog(QStringLiteral("RAW: OK"));
      callerId->_addLog(QStringLiteral("RAW: RING"));
      callerId->_addLog(QStringLiteral("RAW: DATE = 0117 TIME = 1842 NMBR = 7755550142"));
      // The signal is emitted by hand with the present time, so this picture may differ from run
      // to run.
      emit reader.callReceived(CallerIdData{QStringLiteral("7755550142"), std::nullopt, QDateTime::currentDateTime()});
      failed += !p.save(p.f.shell.get(), path("caller_id", theme));
      // Stops the reader while the page and the modem still exist.
      reader.stop();
    }
  }
  return failed;
}

// The printer, terminal and KDS panels in a narrow window, with a card or a row in each.
int hardwareNarrowShots(const QString& out) {
  int failed = 0;
  const QString theme = QStringLiteral("modern");
  // The indexes are those of the page's select(). The package panel, index 3, has its picture only
  // here.
  const struct {
    const char* name;
    int index;
  } panels[] = {{"pool", 0},    {"receipt", 1}, {"kitchen", 2},
                {"package", 3}, {"kds", 5},     {"pax", HardwareEditSub::paxIndex},
                {"codepay", HardwareEditSub::codePayIndex}};
  // Each panel gets a fresh page with all documents filled, although just one panel is shown, so
  // the pictures do not depend on their order.
  for (const auto& panel : panels) {
    testing::ConsoleTerminal terminal;
    poslink::CommSettingViewModel link(terminal.messenger, *terminal.prefs);
    HardwareShotsPage p(
        theme,
        [&](HardwareEditSub::Deps& d) {
          d.station = [] { return QStringLiteral("counter-1"); };
          d.commSettings = &link;
          d.preferences = terminal.prefs.get();
          d.platformSetting = [](QString) -> QCoro::Task<PlatformSettingAnswer> {
            co_return PlatformSettingAnswer{false, QStringLiteral("CP20250117A9")};
          };
        },
        QSize(560, 800));
    SettingsDocuments& docs = p.f.context->documents();
    // Starts from the data already stored, so the pool written by the constructor stays beside the
    // kitchen and package lists. The receipt slots are set after this copy is written back,
    // because the copy does not contain them.
    Json printers = docs.printers().curr({"data"});
    printers["kitchen"] = Json{{"printers", Json::parse(R"([{"name":"Wok Line","ip":"192.168.1.60","port":9100,
                                                            "station":"counter-1"}])")}};
    printers["package"] = Json{{"printers", Json::parse(R"([{"name":"Takeout Bags","ip":"192.168.1.60","port":9100,
                                                            "station":"counter-1"}])")}};
    p.f.setData(docs.printers(), printers);
    (void)awaitTask(docs.printers().set_receipt_slot_copy("counter-1", 0, "p-usb"));
    (void)awaitTask(docs.printers().set_receipt_slot_copy("bar", 0, "p-net"));
    // The entry has no time-out, so its row shows 60s. The bar has no entry at all, and its row
    // shows the defaults.
    p.f.setData(docs.pax(), Json::parse(R"({"counter-1":{"comm_type":"TCP","ip":"192.168.1.80","port":"10009"}})"));
    p.f.setData(docs.kds(), Json::parse(R"({"stations":{"counter-1":{"name":"Grill","desc":"Main grill station",
        "color":"#FF5722","enabled":true,"printer_id":"p-net"}}})"));
    p.f.setData(docs.thirdparty(), Json{{"codepay_wlan", {{"ip", "192.168.1.90"}, {"port", 35779}}}});
    p.page->shell()->select(panel.index);
    failed += !p.save(p.f.shell.get(),
                      QDir(out).filePath(QStringLiteral("hardware_%1_narrow_%2.png").arg(QLatin1String(panel.name), theme)));
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // A platform chosen by the caller is kept. The variable must be set before QApplication is
  // constructed, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // The exit code is the number of missing pictures, and 0 means that all were written. Two themes
  // with 12 pictures each and 7 narrow ones make at most 31, which fits an exit status. The two
  // calls may run in either order, as they share no page.
  return kestrio::hardwareShots(out) + kestrio::hardwareNarrowShots(out);
}
