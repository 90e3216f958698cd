/*
 * Binds the shared settings page to the "workflow" table and document and saves after every edit.
 * An edited row reaches rowEdited, which starts saveToDocument without waiting for it, so the
 * document changes only once that task has run.
 */
#include "app/apps/admin/workflow/workflow_edit_sub.h"

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/workflow/workflow_keys.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

WorkflowSettingsPage::WorkflowSettingsPage(AdminPageDeps deps, QWidget* parent)
    : AdminSettingsPage(deps, admin::workflowSettingsTable(), "workflow",
                        deps.shell->localizations().text(QStringLiteral("workflow")),
                        /*searchInList=*/false, parent) {
  setObjectName(QStringLiteral("workflowSettingsPage"));
}

void WorkflowSettingsPage::rowEdited(const QString&) { _persistToLocal(); }

// Each edit is written at once; a refused write is said on the page by saveToDocument.
void WorkflowSettingsPage::_persistToLocal() {
  // The task is a parameter, not a capture: a parameter is moved into the coroutine's own frame,
  // while captures would die with the temporary lambda.
  runDetached([](QCoro::Task<bool> saving) -> QCoro::Task<> { co_await std::move(saving); }(saveToDocument()));
}

QWidget* buildWorkflowSettingsPage(const AdminPageContext& context) {
  // Without a shell, providers or an open document there is no page, so the caller must handle
  // null.
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<WorkflowSettingsSession>();
  if (!document) return nullptr;
  return new WorkflowSettingsPage(adminPageDeps(context, document));
}

}  // namespace kestrio
