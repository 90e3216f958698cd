#include "app/widgets/pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QWheelEvent>

namespace kestrio {

PullToRefresh::PullToRefresh(QAbstractScrollArea* list)
    : QObject(list), viewport_(list->viewport()), bar_(list->verticalScrollBar()) {
  viewport_->installEventFilter(this);
}

bool PullToRefresh::atTop() const { return bar_ && bar_->value() == bar_->minimum(); }

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  if (!viewport_ || watched != viewport_.data()) return false;
  switch (event->type()) {
    case QEvent::Wheel:
      if (!busy_ && atTop() && static_cast<QWheelEvent*>(event)->angleDelta().y() > 0) emit refreshRequested();
      break;
    case QEvent::MouseButtonPress:
      pressY_ = atTop() ? static_cast<QMouseEvent*>(event)->position().toPoint().y() : -1;
      break;
    case QEvent::MouseButtonRelease: {
      const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
      if (!busy_ && pressY_ >= 0 && atTop() && y - pressY_ >= kPullDistance) emit refreshRequested();
      pressY_ = -1;
      break;
    }
    default:
      break;
  }
  return false;
}

QWidget* centredProgressIndicator(QWidget* parent, const QString& objectName) {
  auto* row = new QWidget(parent);
  row->setObjectName(objectName);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 24, 0, 24);
  auto* bar = new QProgressBar(row);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(160, 6);
  line->addStretch(1);
  line->addWidget(bar);
  line->addStretch(1);
  return row;
}

}  // namespace kestrio
