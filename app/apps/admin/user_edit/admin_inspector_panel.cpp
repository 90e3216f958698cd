/*
 * Completes the shared person panel for administrators: it supplies their texts, switches the
 * employee parts off and adds a bottom bar with a Save button. Editing, validation and deletion
 * stay in the base panel; the button only starts the save.
 */
#include "app/apps/admin/user_edit/admin_inspector_panel.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/router/detached_task.h"

namespace kestrio::user_edit {

// Filled by position, so the order has to match RecordKindTexts, as in employeeTexts. The sample
// id is fixed, not translated.
RecordKindTexts adminTexts(const l10n::AppLocalizations& texts) {
  return {texts.text(QStringLiteral("admin")),
          texts.text(QStringLiteral("user_admins")),
          texts.text(QStringLiteral("user_new_admin_id")),
          QStringLiteral("admin001"),
          texts.text(QStringLiteral("user_id_exists")),
          texts.text(QStringLiteral("user_select_admin"))};
}

AdminInspectorPanel::AdminInspectorPanel(UserEditEnv env, QString id, QWidget* parent)
    : PersonInspectorPanel(std::move(env), adminTexts(env.texts), std::move(id), false, parent) {
  auto* bottom = new QWidget(this);
  auto* line = new QHBoxLayout(bottom);
  line->setContentsMargins(16, 6, 16, 10);
  line->addStretch();
  saveButton_ = new QToolButton(bottom);
  saveButton_->setObjectName(QStringLiteral("recordSave"));
  saveButton_->setText(QStringLiteral("\U0001F4BE ") + env_.texts.text(QStringLiteral("save")));
  saveButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The disabled colour is spelled out because the style sheet's own background would otherwise
  // stay in place.
  saveButton_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: %1; border-radius: 4px; padding: "
                                            "4px 12px; } QToolButton:disabled { background: #9e9e9e; }")
                                 .arg(env_.primary.name()));
  line->addWidget(saveButton_);
  column_->addWidget(bottom);
  connect(saveButton_, &QToolButton::clicked, this, [this] { runDetached(save()); });
  // Runs last because it needs saveButton_, which the base constructor did not have yet.
  updateSave();
}

}  // namespace kestrio::user_edit
