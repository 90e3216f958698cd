#pragma once
// The store's workflow switches: 51 rows of the "workflow" document in ten sections.
// Every change is saved at once, so the sync button always pushes what the page shows.
#include "app/apps/admin/common/admin_settings_page.h"

namespace kestrio {

class WorkflowSettingsPage : public AdminSettingsPage {
  Q_OBJECT
 public:
  explicit WorkflowSettingsPage(AdminPageDeps deps, QWidget* parent = nullptr);

  // Writes the 51 keys over the document's data and marks it for sync.
  void _persistToLocal();

 protected:
  void rowEdited(const QString& key) override;
};

// The page over the open store's "workflow" document; null outside an open store.
QWidget* buildWorkflowSettingsPage(const AdminPageContext& context);

}  // namespace kestrio
