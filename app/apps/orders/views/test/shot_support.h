#pragma once
// What the order screens' screenshot programs share: letting the event loop run, and
// grabbing a widget in a theme once it has laid out and painted.
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "kestrio/json.h"

namespace kestrio::shots {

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

}  // namespace kestrio::shots
