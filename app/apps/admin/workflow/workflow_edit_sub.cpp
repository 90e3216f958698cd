#include "app/apps/admin/workflow/workflow_edit_sub.h"

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/workflow/workflow_keys.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

WorkflowSettingsPage::WorkflowSettingsPage(AdminPageDeps deps, QWidget* parent)
    : AdminSettingsPage(std::move(deps), admin::workflowSettingsTable(), "workflow", QStringLiteral("Workflow"),
                        /*searchInList=*/false, parent) {
  setObjectName(QStringLiteral("workflowSettingsPage"));
}

void WorkflowSettingsPage::rowEdited(const QString&) { _persistToLocal(); }

void WorkflowSettingsPage::_persistToLocal() { saveToDocument(); }

QWidget* buildWorkflowSettingsPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<WorkflowSettingsSession>();
  if (!document) return nullptr;
  return new WorkflowSettingsPage(adminPageDeps(context, document));
}

}  // namespace kestrio
