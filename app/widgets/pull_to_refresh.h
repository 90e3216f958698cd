#pragma once
// Pull-to-refresh on a scrolling list: a drag downwards that starts with the list at its
// top and goes past a threshold, or the wheel turned upwards there, asks for a refresh.
// While the owner loads, it says so with setBusy and pulls are ignored.
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

class QAbstractScrollArea;
class QProgressBar;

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

  // The list's viewport and scroll bar, not the list: the viewport's events still come
  // while the list is being destroyed, when it is no longer a scroll area.
  QPointer<QWidget> viewport_;
  QPointer<QScrollBar> bar_;
  int pressY_ = -1;
  bool busy_ = false;
};

// An indeterminate progress indicator, centred in a row of its own, for an area that loads.
QWidget* centredProgressIndicator(QWidget* parent, const QString& objectName);

}  // namespace kestrio
