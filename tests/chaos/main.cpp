// The crash-safety driver. Without --station it runs the rounds; with it, it is one
// station process that the driver starts and kills.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/chaos/driver.h"
#include "tests/chaos/kiosk_screen_station.h"
#include "tests/chaos/kiosk_send_round.h"
#include "tests/chaos/station.h"

namespace {

const char* kUsage =
    "order_chaos [--rounds N | --seconds S] [--seed N] [--stop-modes a,b,kiosk-send,kiosk-screen] "
    "[--mutate ack-early|no-dedup] "
    "[--verbose]\n";

}  // namespace

// Without --help or --station, control falls through to the driver branch at the end. The exit
// code is the one the chosen run function returns.
int main(int argc, char** argv) {
  // The kiosk screen station shows the kiosk's widgets (offscreen).
  bool screen = false;
  // Scanned from the raw argv, because the kind of application object must be chosen before
  // app.arguments() can be asked.
  for (int i = 1; i < argc; ++i) screen = screen || std::strcmp(argv[i], "--kiosk-screen") == 0;
  std::unique_ptr<QCoreApplication> application;
  if (screen) application = std::make_unique<QApplication>(argc, argv);
  else application = std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *application;
  const QStringList a = app.arguments();
  // Gives the word after the first occurrence of the flag, or a null string when the flag is
  // absent or comes last. The numeric conversions below turn a null string into 0.
  auto value = [&](const char* flag) -> QString {
    const int i = a.indexOf(QLatin1String(flag));
    return i >= 0 && i + 1 < a.size() ? a[i + 1] : QString();
  };
  if (a.contains(QLatin1String("--help"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Options left out still overwrite the fields of s: a missing --ops becomes 0, and runStation's
  // script then loads the store and performs no step.
  if (a.contains(QLatin1String("--station"))) {
    kestrio::chaos::StationArgs s;
    s.station = value("--station").toStdString();
    s.box = value("--box");
    s.journal = value("--journal");
    s.authDir = value("--auth");
    s.url = value("--url");
    s.anonKey = value("--anon-key");
    s.storeId = value("--store").toStdString();
    s.seed = value("--seed").toUInt();
    s.ops = value("--ops").toInt();
    s.stopMode = value("--stop").toStdString();
    s.stopAt = value("--stop-at").toInt();
    s.mutate = value("--mutate").toStdString();
    s.secondStation = a.contains(QLatin1String("--second"));
    s.printerPort = value("--printer-port").toInt();
    // The flags match as whole words, so --kiosk-screen does not also count as --kiosk. When both
    // are given the screen station wins.
    if (screen) return kestrio::chaos::runKioskScreenStation(s);
    if (a.contains(QLatin1String("--kiosk"))) return kestrio::chaos::runKioskStation(s);
    return kestrio::chaos::runStation(s);
  }
  kestrio::chaos::DriverArgs d;
  // Tested for a value first, so that an omitted option keeps the default in DriverArgs instead of
  // becoming 0.
  if (!value("--rounds").isEmpty()) d.rounds = value("--rounds").toInt();
  if (!value("--seconds").isEmpty()) d.seconds = value("--seconds").toInt();
  if (!value("--seed").isEmpty()) d.seed = value("--seed").toUInt();
  d.mutate = value("--mutate").toStdString();
  // Empty parts are dropped: "a,,b" adds two modes, and an absent flag adds none.
  for (const QString& m : value("--stop-modes").split(QLatin1Char(','), Qt::SkipEmptyParts))
    d.stopModes.push_back(m.toStdString());
  d.verbose = a.contains(QLatin1String("--verbose"));
  return kestrio::chaos::runDriver(d, QCoreApplication::applicationFilePath());
}
