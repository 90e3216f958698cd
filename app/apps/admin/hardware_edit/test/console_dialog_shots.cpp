// Writes the payment-terminal dialog's screenshots into the folder given
// (docs/screens/): the console after a credit sale on the simulated terminal, the
// error view of a refused handshake, the portrait form with its drawer open, the
// receipt and a signature page.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include <qcoro/qcorotask.h>

#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"
#include "app/apps/admin/hardware_edit/test/console_terminal.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/console/console_runs.h"
#include "app/poslink2/console/l10n.h"
#include "app/poslink2/console/receipt_view.h"
#include "app/poslink2/console/toast_util.h"
#include "host/binary_messenger.h"

using namespace kestrio;
using namespace kestrio::poslink;

namespace {

// Counts pictures that could not be written; main turns it into the exit code.
int failures = 0;

// Pending layout and paint events run first, since grab() would otherwise catch the widget in an
// earlier state. A failed write is reported and counted, and the run goes on with the next
// picture.
void save(QWidget* widget, const QString& path) {
  QApplication::processEvents();
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "not written: %s\n", qPrintable(path));
    ++failures;
  }
}

// A signature as the terminal sends it: two strokes of a looped hand.
QString signatureText() {
  QStringList points;
  // The first stroke has 61 points, with x running from 40 to 260 and y swinging by 50 around 140.
  // It starts at "40,140" and ends at "260,113", as 140 + 50 * sin(12) is about 113.2 and int()
  // cuts it off.
  for (int i = 0; i <= 60; ++i) {
    const double t = i / 60.0;
    points << QStringLiteral("%1,%2").arg(int(40 + 220 * t)).arg(int(140 + 50 * std::sin(t * 12)));
  }
  // This pair is no point of the drawing: it ends the first stroke, so no line joins it to the
  // second one.
  points << QStringLiteral("0,65535");
  // The second stroke has 21 points and rises slightly from 80,220 to 280,200.
  for (int i = 0; i <= 20; ++i) points << QStringLiteral("%1,%2").arg(80 + 10 * i).arg(220 - i);
  return points.join(QLatin1Char('^')) + QLatin1Char('~');
}

}  // namespace

int main(int argc, char** argv) {
  // A screen large enough for the dialog's landscape form.
  QTemporaryDir config;
  QFile screens(config.filePath("screens.json"));
  if (screens.open(QIODevice::WriteOnly)) {
    screens.write(R"({"screens":[{"name":"shots","x":0,"y":0,"width":1400,"height":900,"logicalDpi":96}]})");
    screens.close();
  }
  // Qt picks its platform while QApplication is constructed, so the variable and the screen file
  // it names must be ready before that.
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.fileName()).toLocal8Bit());
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  // The scheduler drops its callback, so whatever a toast wanted to do after a delay never happens
  // and it cannot vanish before the picture is taken.
  ToastUtil::setScheduler([](std::chrono::milliseconds, QObject*, std::function<void()>) {});

  kestrio::testing::ConsoleTerminal station;
  Preferences& prefs = *station.prefs;
  terminal::SimulatedTerminalLibrary& library = station.library;
  host::HostMessenger& messenger = station.messenger;
  // Declared after station, so it is destroyed before the messenger and the preferences it refers
  // to.
  CommSettingViewModel link(messenger, prefs);
  QApplication::processEvents();

  QWidget window;
  window.resize(1400, 900);
  window.show();
  link.setCurrentTab(CurrentTabEnum::TAB_TRANSACTION);
  {
    auto* dialog = _showCommSettingsDialog(QStringLiteral("Counter 1"), link, prefs, &window);
    QApplication::processEvents();
    // waitFor returns once the action has finished, so the picture shows its result. The receipt
    // opened below needs this sale to have run.
    QCoro::waitFor(dialog->page()->startAction());
    save(dialog, out + "/console_dialog_sale.png");
    QWidget* receipt = dialog->page()->openReceipt();
    receipt->resize(480, 820);
    save(receipt, out + "/console_receipt.png");
    receipt->close();

    library.setReachesTerminal(false);
    QCoro::waitFor(dialog->page()->startAction());
    save(dialog, out + "/console_dialog_refused.png");
    // Later blocks use the same library, so the refusal must not outlast its picture.
    library.setReachesTerminal(true);
    dialog->close();
    // Deferred deletions wait for an event loop, and main never calls exec(). Sending them here
    // lets a dialog that is deleted this way go before the next block starts.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  {
    // The portrait form, as a phone-shaped window shows it.
    QWidget phone;
    installConsoleTexts(&phone, QLocale(QLocale::English));
    phone.resize(420, 780);
    phone.show();
    auto* dialog = new _CommSettingsDialog(QStringLiteral("Counter 1"), link, prefs, consoleRuns(messenger), &phone);
    // resize() is bounded by the minimum and maximum size, so both limits are changed first; a
    // larger minimum would keep the dialog from becoming 420 by 780.
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(420, 780);
    dialog->resize(420, 780);
    dialog->show();
    QApplication::processEvents();
    dialog->page()->openDrawer();
    save(dialog, out + "/console_portrait_drawer.png");
    dialog->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  {
    auto* page = new CommonViewPage(QStringLiteral("Signature"), QStringLiteral("1"), signatureText(), &window);
    page->resize(480, 360);
    page->show();
    save(page, out + "/console_signature.png");
    page->close();
  }
  return failures == 0 ? 0 : 1;
}
