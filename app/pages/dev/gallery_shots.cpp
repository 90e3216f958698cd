// Renders the widget gallery, with its caller-ID cells, offscreen in each theme and
// writes one PNG per theme:
//   widget_gallery_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/apps/caller_id/caller_id_showcase.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/gallery/widget_gallery.h"

namespace {
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  kestrio::CallerIdService service;
  int failures = 0;
  for (const QString theme : {"modern", "cafe", "dark"}) {
    kestrio::WidgetGalleryPage page(theme, kestrio::callerIdShowcase(service));
    page.resize(page.sizeHint());
    page.show();
    // Let the keypad's short highlight and the first layouts settle.
    wait(300);
    // The refused PIN is caught inside its 380 ms: 80 ms to the submit, then red.
    page.showWrongPin();
    wait(200);
    const QString file = out + QStringLiteral("/controls_") + theme + QStringLiteral(".png");
    if (!page.grab().save(file)) ++failures;
  }
  return failures;
}
