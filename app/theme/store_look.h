#pragma once
// What frames a store's screens: its theme name and its UI locale. The open store's
// context provides it (and stores both in the store's box); the shell and the theme
// notifier only read it and ask for changes.
#include <qcoro/qcorotask.h>
#include <QLocale>
#include <QObject>
#include <QString>

namespace kestrio {

class StoreLook : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~StoreLook() override;

  // "modern" when the store has none stored.
  virtual QString themeName() const = 0;
  virtual QLocale locale() const = 0;
  // Stores the name under the box key "theme", waits for the write, then notifies.
  virtual QCoro::Task<void> setTheme(QString name) = 0;

 signals:
  // Any change of the store's state, not only theme or locale.
  void changed();
};

}  // namespace kestrio
