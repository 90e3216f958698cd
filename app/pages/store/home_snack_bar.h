#pragma once
// Short messages along the bottom of the store home, when no snack host is given.
#include <QLabel>

#include "app/state/store/snack.h"

class QTimer;

namespace kestrio {

class HomeSnackBar : public QLabel, public SnackSink {
  Q_OBJECT
 public:
  explicit HomeSnackBar(QWidget* parent);
  void showSnackBar(SnackBar snack) override;
  // The message shown now; empty when none.
  QString current() const { return isVisible() ? text() : QString(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QTimer* timer_;
};

}  // namespace kestrio
