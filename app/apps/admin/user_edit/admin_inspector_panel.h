#pragma once
// The administrator's inspector: the person fields without an ID row or groups, codes
// and cards unique among all records, cards taken as typed.
#include "app/apps/admin/user_edit/employee_inspector_panel.h"

namespace kestrio::user_edit {

class AdminInspectorPanel : public PersonInspectorPanel {
  Q_OBJECT
 public:
  AdminInspectorPanel(UserEditEnv env, QString id, QWidget* parent = nullptr);
};

RecordKindTexts adminTexts(const l10n::AppLocalizations& texts);

}  // namespace kestrio::user_edit
