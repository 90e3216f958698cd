#include "app/apps/admin/user_edit/admin_inspector_panel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/router/detached_task.h"

namespace kestrio::user_edit {

RecordKindTexts adminTexts() {
  return {QStringLiteral("Admin"),
          QStringLiteral("Admins"),
          QStringLiteral("New Admin ID"),
          QStringLiteral("admin001"),
          QStringLiteral("ID already exists"),
          QStringLiteral("Select an admin")};
}

AdminInspectorPanel::AdminInspectorPanel(UserEditEnv env, QString id, QWidget* parent)
    : PersonInspectorPanel(std::move(env), adminTexts(), std::move(id), false, parent) {
  auto* bottom = new QWidget(this);
  auto* line = new QHBoxLayout(bottom);
  line->setContentsMargins(16, 6, 16, 10);
  line->addStretch();
  saveButton_ = new QToolButton(bottom);
  saveButton_->setObjectName(QStringLiteral("recordSave"));
  saveButton_->setText(QStringLiteral("\U0001F4BE Save"));
  saveButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  saveButton_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border-radius: 4px; padding: "
                                            "4px 12px; } QToolButton:disabled { background: #9e9e9e; }")
                                 .arg(env_.primary.name()));
  line->addWidget(saveButton_);
  column_->addWidget(bottom);
  connect(saveButton_, &QToolButton::clicked, this, [this] { runDetached(save()); });
  updateSave();
}

}  // namespace kestrio::user_edit
