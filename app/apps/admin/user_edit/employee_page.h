#pragma once
// The "Employee" tab: every EMPLOYEE record (administrators too) and its inspector.
#include "app/apps/admin/user_edit/record_page.h"

namespace kestrio::user_edit {

// ID and Name sort after the rows are put in id order; Code shows only whether one is set.
RecordKindTable employeeKindTable(const l10n::AppLocalizations& texts);

class EmployeePage : public RecordPage {
  Q_OBJECT
 public:
  explicit EmployeePage(UserEditEnv env, QWidget* parent = nullptr);
};

// The first and last name joined by one blank, trimmed.
QString joinedName(const Json& record);

}  // namespace kestrio::user_edit
