#pragma once
// Pull-to-refresh on a scrolling list: a drag downwards that starts with the list at its
// top and goes past a threshold, or the wheel turned upwards there, asks for a refresh.
// While the owner loads, it says so with setBusy and pulls are ignored.
#include <QObject>

class QAbstractScrollArea;
class QProgressBar;
class QWidget;

namespace kestrio {

class PullToRefresh : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPullDistance = 64;  // logical pixels

  explicit PullToRefresh(QAbstractScrollArea* list);
  void setBusy(bool busy) { busy_ = busy; }

 signals:
  void refreshRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool atTop() const;

  QAbstractScrollArea* list_;
  int pressY_ = -1;
  bool busy_ = false;
};

// An indeterminate progress indicator, centred in a row of its own, for an area that loads.
QWidget* centredProgressIndicator(QWidget* parent, const QString& objectName);

}  // namespace kestrio
