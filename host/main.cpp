/*
 * Prepares Qt, describes the module by the program folder and the command line, creates the window
 * and runs the event loop until it closes. FrameKit has to be configured before the window is
 * created, because attaching the window reads the flags. The exit code is 0 only when the loop
 * ends with 0; a failed creation prints its reason and gives 1.
 */
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "host/frame_kit.h"
#include "host/host_args.h"
#include "host/host_window.h"
#include "host/platform.h"
#include "host/window_geometry.h"

int main(int argc, char** argv) {
  kestrio::host::platform::attachParentConsole();
  kestrio::host::platform::enterMainThreadApartment();
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("Kestrio"));
  app.setOrganizationName(QStringLiteral("Kestrio"));
  app.setQuitOnLastWindowClosed(true);

  kestrio::host::FrameKit::configure(kestrio::host::FrameKit::kCustomFrame | kestrio::host::FrameKit::kHiddenAtStartup);

  kestrio::host::EngineProject project;
  project.dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
  project.arguments = kestrio::host::commandLineArguments(argc, argv);

  int rc = 1;
  {
    // The block destroys the window after the loop ends and before app goes, since widgets need a
    // live QApplication.
    kestrio::host::HostWindow window(project);
    if (!window.create(QStringLiteral("Kestrio"), QPoint(kestrio::host::kWindowOriginX, kestrio::host::kWindowOriginY),
                       QSize(kestrio::host::kWindowWidth, kestrio::host::kWindowHeight))) {
      std::fprintf(stderr, "kestrio: %s\n", qPrintable(window.error()));
      return 1;
    }
    // Start-up check used by the smoke tests: close as soon as the window is shown.
    if (qEnvironmentVariableIsSet("KESTRIO_CLOSE_WHEN_SHOWN")) {
      auto* poll = new QTimer(&window);
      QObject::connect(poll, &QTimer::timeout, &window, [&window] {
        if (window.isVisible()) window.close();
      });
      poll->start(20);
    }
    rc = app.exec();
  }
  return rc == 0 ? 0 : 1;
}
