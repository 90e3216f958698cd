#pragma once
// Shows `child` when the policy grants the permission in the scope, `fallback` otherwise.
#include <QWidget>

#include "app/services/access/policy_service.h"

class QStackedLayout;

namespace kestrio {

class PermissionGate : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of both views; either may be null (shows nothing).
  PermissionGate(QString scope, Permission permission, QWidget* child, QWidget* fallback, QWidget* parent = nullptr);

  // Asks the policy again and shows the matching view.
  void refresh();
  bool granted() const { return granted_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString scope_;
  Permission permission_;
  QWidget* child_;
  QWidget* fallback_;
  QStackedLayout* stack_;
  bool granted_ = false;
};

}  // namespace kestrio
