#pragma once
// The station's inspector: its passcode (never shown) and four flags. Given another
// station while open, it reads that one instead.
#include <map>
#include <string>

#include "app/apps/admin/user_edit/record_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kestrio::user_edit {

class StationInspectorPanel : public RecordInspector {
  Q_OBJECT
 public:
  StationInspectorPanel(UserEditEnv env, QString id, QWidget* parent = nullptr);
  // Reads the given station's record; the same id changes nothing.
  void setStationId(const QString& id);
  QLineEdit* codeField() const { return code_; }
  QCheckBox* flagBox(const std::string& key) const;

 private:
  void load();

  QLabel* header_;
  QLineEdit* idField_;
  QLineEdit* code_;
  std::map<std::string, QCheckBox*> flags_;
};

RecordKindTexts stationTexts(const l10n::AppLocalizations& texts);

}  // namespace kestrio::user_edit
