#pragma once
// The demo store as scripts/run.sh seeds it, opened by the program's route table over
// the real gateway: a signed-in owner of "Demo Store", its two printers on loopback
// listeners and the station's terminal link on the program's bridge over the simulated
// library; with the taps a finger would make on the pages shown.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/pages/test/routed_program.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/shell/app_frame.h"
#include "host/binary_messenger.h"
#include "kestrio/json.h"

namespace kestrio {

class Preferences;
class StoreBoundary;

namespace testing {

// Spins the event loop as the program's own does, deferred deletes included, until the
// condition holds or the time is up. The default bound is generous: these programs run a
// gateway and a database beside a busy test run, and a wait that holds returns at once.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 20000) { return QTest::qWaitFor(condition, ms); }

// No page is fading out: a tap then reaches the page shown, as a finger's would.
bool settled(QWidget* root);
// Under every outlet on its way up, the widget is in the outlet's current page.
bool shown(QWidget* widget);
void tap(QWidget* widget);

// A document of the demo seed, its "data".
Json seedData(const char* key);
// The subtotal in cents of the given menu nodes, before tax.
std::int64_t menuSubtotal(std::initializer_list<std::pair<const char*, const char*>> nodes);
// The grand total in cents of the given menu nodes, taxed at the store's sales tax.
std::int64_t taxedTotal(std::initializer_list<std::pair<const char*, const char*>> nodes);
QString money(std::int64_t cents);
// The jobs a printer received; a connection that only probed the port is no job.
std::vector<QByteArray> jobs(const LoopbackPrinter& printer);
// The order's row: closed, with exactly one payment in force, of that method and amount.
void expectClosedWithOnePayment(const QString& storeId, const QString& orderId, const char* method,
                                std::int64_t cents);

struct DemoProgram : RoutedProgram {
  QTemporaryDir seed;
  LoopbackPrinter receiptPrinter;
  LoopbackPrinter kitchenPrinter;
  QString email;
  QString storeId;
  QString error;
  host::HostMessenger messenger;
  std::unique_ptr<Preferences> prefs;

  // With the kitchen printer down its port is one nobody listens on. With a receipt
  // owner the receipt printer is a USB printer of that station, reached through the
  // remote print queue.
  explicit DemoProgram(bool kitchenDown = false, QString receiptOwner = {});
  bool kitchenDown;
  QString receiptOwner;
  // Every snack any bar showed so far, in order: a snack lives its store's two seconds,
  // which a test busy with a PIN pad's wait would otherwise miss.
  QStringList snacksSeen;
  std::unique_ptr<QTimer> snackWatch;
  ~DemoProgram();

  QString setUp();

  // The first visible widget of that type that matches and belongs to the pages shown
  // now, not to one that is still fading out.
  template <typename W>
  W* find(const std::function<bool(W*)>& match = {}, int ms = 20000) {
    W* found = nullptr;
    waitUntil(
        [&] {
          if (!settled(frame.get())) return false;
          for (W* w : frame->findChildren<W*>())
            if (w->isVisible() && shown(w) && (!match || match(w))) found = w;
          return found != nullptr;
        },
        ms);
    return found;
  }
  // Taps the tile of that key on the home that shows now.
  bool tapTile(const char* key);
  // Taps the button of an op in the bar under the ticket.
  bool tapAction(const std::string& op);
  // Taps the PIN on the keypad of the PIN pad that covers the window; false when none shows.
  bool enterPin(const QString& pin);
  // The snack shown since the program started that starts with the text (the one on
  // screen, else the first; an empty text takes only the one on screen), or "" when none
  // shows in time.
  QString snackStartingWith(const QString& start, int ms = 20000);
  // Opens the demo store's home and gives its boundary once its session runs (and, when
  // a station is named, once the store works as that station); null when that never came.
  StoreBoundary* openStore(const QString& station = {});
};

}  // namespace testing
}  // namespace kestrio
