/*
 * Keeps both views in a stack and picks one by asking `PolicyService`, at construction and again
 * on every show.
 */
#include "app/services/access/permission_gate.h"

#include <QStackedLayout>

namespace kestrio {

PermissionGate::PermissionGate(QString scope, Permission permission, QWidget* child, QWidget* fallback, QWidget* parent)
    : QWidget(parent),
      scope_(std::move(scope)),
      permission_(std::move(permission)),
      child_(child ? child : new QWidget),
      fallback_(fallback ? fallback : new QWidget),
      stack_(new QStackedLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  // Adding a view to the layout makes the gate its parent, which is how ownership passes to it.
  stack_->addWidget(child_);
  stack_->addWidget(fallback_);
  refresh();
}

void PermissionGate::refresh() {
  granted_ = PolicyService::I().can(scope_, permission_);
  stack_->setCurrentWidget(granted_ ? child_ : fallback_);
}

void PermissionGate::showEvent(QShowEvent* event) {
  // Runs before the base handler, so the matching view is already chosen when the gate appears.
  refresh();
  QWidget::showEvent(event);
}

}  // namespace kestrio
