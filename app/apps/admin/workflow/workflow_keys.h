#pragma once
// The "workflow" document's keys as the workflow page shows and saves them.
#include "app/apps/admin/common/settings_rows.h"

namespace kestrio::admin {

const SettingsTable& workflowSettingsTable();

}  // namespace kestrio::admin
