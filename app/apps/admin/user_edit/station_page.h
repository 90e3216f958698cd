#pragma once
// The "Station" tab: the store's stations, every column sorting by its text.
#include "app/apps/admin/user_edit/record_page.h"

namespace kestrio::user_edit {

RecordKindTable stationKindTable(const l10n::AppLocalizations& texts);

class StationPage : public RecordPage {
  Q_OBJECT
 public:
  explicit StationPage(UserEditEnv env, QWidget* parent = nullptr);
};

}  // namespace kestrio::user_edit
