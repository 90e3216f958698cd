// Renders the widget gallery offscreen in each theme and writes one PNG per theme:
//   widget_gallery_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/gallery/widget_gallery.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  kestrio::CallerIdService service;
  int failures = 0;
  for (const QString theme : {"modern", "cafe", "dark"}) {
    kestrio::WidgetGalleryPage page(theme, service);
    page.resize(1500, 1060);
    page.show();
    // Let the keypad's short highlight and the first layouts settle.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    const QString file = out + QStringLiteral("/controls_") + theme + QStringLiteral(".png");
    if (!page.grab().save(file)) ++failures;
  }
  return failures;
}
