/*
 * Lays an optional page edge to edge inside the scope; adding it to the layout makes the scope its
 * parent and owner.
 */
#include "app/widgets/orientation_scope.h"

#include <QVBoxLayout>

namespace kestrio {

OrientationScope::OrientationScope(Qt::ScreenOrientations orientations, QWidget* child, QWidget* parent)
    : QWidget(parent), orientations_(orientations), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
}

}  // namespace kestrio
