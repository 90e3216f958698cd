#pragma once
// The "Group" tab: the permission groups in document order until a column is chosen.
#include "app/apps/admin/user_edit/record_page.h"

namespace kestrio::user_edit {

// Numbers compare as numbers only when both values are numbers.
RecordKindTable groupKindTable(const l10n::AppLocalizations& texts);

class GroupPage : public RecordPage {
  Q_OBJECT
 public:
  explicit GroupPage(UserEditEnv env, QWidget* parent = nullptr);
};

}  // namespace kestrio::user_edit
