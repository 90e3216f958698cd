#pragma once
// Snack bars along the bottom of a widget, with their action: the open store's host for
// the messages of the boundary itself (the business-day delay).
#include <QFrame>

#include "app/state/store/snack.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kestrio {

class SnackBarHost : public QFrame, public SnackSink {
  Q_OBJECT
 public:
  // Floats over `parent`, which it follows as it resizes.
  explicit SnackBarHost(QWidget* parent);
  void showSnackBar(SnackBar snack) override;

  // The message shown now; empty when none.
  QString current() const;
  QString actionLabel() const;
  void pressAction();
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QLabel* text_;
  QPushButton* action_;
  QPushButton* close_;
  QTimer* timer_;
  std::function<void()> onAction_;
};

}  // namespace kestrio
