#pragma once
// The open store's theme for its screens. Holds no copy of the theme: it reads the
// store's look each time, so it can never disagree with it.
#include <qcoro/qcorotask.h>
#include <QObject>

#include "app/theme/app_theme.h"

namespace kestrio {

class StoreLook;
struct ThemeData;

class ThemeNotifier : public QObject {
  Q_OBJECT
 public:
  explicit ThemeNotifier(StoreLook& look, QObject* parent = nullptr);

  const ThemeData& themeData() const;
  AppTheme currentTheme() const;
  QCoro::Task<void> setTheme(AppTheme theme);
  // modern -> cafe -> dark -> modern, from the current theme.
  QCoro::Task<void> toggleTheme();

 signals:
  // Forwarded for every change of the store's state, whatever changed.
  void changed();

 private:
  StoreLook& look_;
};

}  // namespace kestrio
