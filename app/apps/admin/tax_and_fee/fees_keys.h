#pragma once
// The "fees" document's keys as the tax and fee page shows and saves them.
#include "app/apps/admin/common/settings_rows.h"

namespace kestrio::admin {

const SettingsTable& feesSettingsTable();

}  // namespace kestrio::admin
