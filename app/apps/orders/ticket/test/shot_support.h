#pragma once
// What the order screens' screenshot programs share: letting the event loop run, and
// grabbing a widget in a theme once it has laid out and painted.
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "kestrio/json.h"

namespace kestrio::shots {

// Before the application is made: offscreen unless the caller names a platform.
inline void preferOffscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Where the grabs go: the first argument, else the working folder; made when missing.
inline QString outputFolder(int argc, char** argv) {
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  return out;
}

inline void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// An event pipeline that answers every event unchanged.
inline QCoro::Task<Json> passThrough(Json e) { co_return e; }

// Styles the widget in the theme, shows it, lets it settle and saves the grab; 0 when saved.
inline int shoot(QWidget& root, const QString& file, const QString& theme, int settleMs = 400) {
  const ThemeData& data = getThemeData(theme);
  applyTheme(&root, data);
  ui::applyStyle(&root, ui::paletteFor(data));
  root.show();
  wait(settleMs);
  return root.grab().save(file) ? 0 : 1;
}

// The window a dialog opens over: a styled order page with its title, shown at tablet
// size; the page the dialog takes as its host.
inline QWidget* dialogBackdrop(QWidget& window, const QString& theme) {
  window.resize(1024, 768);
  auto* layout = new QVBoxLayout(&window);
  auto* page = new QWidget(&window);
  ui::setRole(page, "page");
  page->setAttribute(Qt::WA_StyledBackground);
  auto* label = new QLabel(QStringLiteral("Order #12 · Table 4"), page);
  ui::setRole(label, "title");
  (new QVBoxLayout(page))->addWidget(label, 0, Qt::AlignTop);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  ui::applyStyle(&window, ui::paletteFor(theme));
  window.show();
  return page;
}

}  // namespace kestrio::shots
