#pragma once
// A store look for tests: theme name and locale held in memory, writes counted.
#include "app/theme/store_look.h"

namespace kestrio {

class TestStoreLook final : public StoreLook {
 public:
  explicit TestStoreLook(QString theme = {}, QLocale locale = QLocale(QLocale::English))
      : name(std::move(theme)), uiLocale(std::move(locale)) {}

  QString name;
  QLocale uiLocale;
  int writes = 0;

  QString themeName() const override { return name.isEmpty() ? QStringLiteral("modern") : name; }
  QLocale locale() const override { return uiLocale; }
  QCoro::Task<void> setTheme(QString value) override {
    name = std::move(value);
    ++writes;
    emit changed();
    co_return;
  }
  void setLocale(const QLocale& locale) {
    uiLocale = locale;
    emit changed();
  }
};

}  // namespace kestrio
