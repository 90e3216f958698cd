#pragma once
// The "Admin List" tab: the records whose type is exactly "ADMIN", in document order
// until a column is chosen.
#include "app/apps/admin/user_edit/record_page.h"

namespace kestrio::user_edit {

RecordKindTable adminKindTable(const l10n::AppLocalizations& texts);

class AdminPage : public RecordPage {
  Q_OBJECT
 public:
  explicit AdminPage(UserEditEnv env, QWidget* parent = nullptr);
};

}  // namespace kestrio::user_edit
