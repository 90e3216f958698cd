#pragma once
// The group's inspector: name, rate and caps parsed as typed, the ticket right and the
// members; its delete awaits the write and closes the panel.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/apps/admin/user_edit/record_page.h"

class QCheckBox;
class QLineEdit;

namespace kestrio::user_edit {

class GroupInspectorPanel : public RecordInspector {
  Q_OBJECT
 public:
  GroupInspectorPanel(UserEditEnv env, QString id, std::function<void()> onDeleted, QWidget* parent = nullptr);

  // Writes through updateGroupField and sets the changed flag.
  void _patchGroup(const std::string& key, Json value);
  void _toggleEmployee(const QString& employeeId, bool member);
  // Asks, nulls the group, awaits the write, then "Group deleted" and onDeleted.
  QCoro::Task<> _deleteGroup();
  QLineEdit* field(const std::string& key) const;
  QCheckBox* ticketBox() const { return ticket_; }
  QCheckBox* memberBox(const QString& employeeId) const;

 private:
  std::function<void()> onDeleted_;
  std::map<std::string, QLineEdit*> fields_;
  QCheckBox* ticket_ = nullptr;
  std::vector<std::string> members_;  // ordered, no duplicates
  std::vector<std::pair<QString, QCheckBox*>> memberBoxes_;
};

RecordKindTexts groupTexts(const l10n::AppLocalizations& texts);

}  // namespace kestrio::user_edit
