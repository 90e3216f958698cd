#pragma once
// Snack bars floating along the bottom of a widget, in the theme of what they float
// over: the store home's short messages, and the open store's boundary messages (the
// business-day delay with its "Show" action).
#include <QFrame>

#include "app/state/store/snack.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kestrio {

class SnackBarHost : public QFrame, public SnackSink {
  Q_OBJECT
 public:
  // Floats over `parent`, centred `bottomInset` pixels above its bottom edge, and
  // follows it as it resizes.
  explicit SnackBarHost(QWidget* parent, int bottomInset = 24);
  // Moves the bar, shown or not, for a host whose bottom controls moved.
  void setBottomInset(int bottomInset);
  // The action button shows only for a snack with an action, the close button only for
  // a persistent one; a bar with neither lets taps through to the screen below.
  void showSnackBar(SnackBar snack) override;

  // The message shown now; empty when none.
  QString current() const;
  QString actionLabel() const;
  void pressAction();
  void dismiss();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restyle(const SnackBar& snack);
  void place();
  int bottomInset_;
  QLabel* text_;
  QPushButton* action_;
  QPushButton* close_;
  QTimer* timer_;
  std::function<void()> onAction_;
  std::function<void()> onClosed_;
};

}  // namespace kestrio
