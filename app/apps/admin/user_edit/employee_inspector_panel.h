#pragma once
// The inspectors of a person: an employee, or an administrator (an employee record with
// type "ADMIN"). Passcodes and cards are never shown: their fields start empty, hint that
// one is stored, and write only once edited. SSN and fingerprint show only while focused.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/apps/admin/user_edit/record_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kestrio::user_edit {

class PersonInspectorPanel : public RecordInspector {
  Q_OBJECT
 public:
  // The editor of a record key ("first_name", "code", ...); null for none.
  QLineEdit* field(const std::string& key) const;
  QCheckBox* driverBox() const { return driver_; }
  QString codeError() const;
  QString cardError() const;

 protected:
  // employee: the employee panel's rules (ID row, the card field's width and hint, codes
  // and cards unique among employees only). Both panels reduce a swipe to the card number.
  PersonInspectorPanel(UserEditEnv env, RecordKindTexts texts, QString id, bool employee, QWidget* parent);
  bool fieldsValid() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QVBoxLayout* column_;

 private:
  void codeEdited(const QString& text);
  void cardEdited(const QString& text);
  void showError(QLabel* label, const QString& text);

  bool employee_;
  std::map<std::string, QLineEdit*> fields_;
  QCheckBox* driver_ = nullptr;
  QLabel* codeError_ = nullptr;
  QLabel* cardError_ = nullptr;
};

class EmployeeInspectorPanel : public PersonInspectorPanel {
  Q_OBJECT
 public:
  EmployeeInspectorPanel(UserEditEnv env, QString id, QWidget* parent = nullptr);

  struct GroupLine {
    QString id;
    QString name;
  };
  // Every group, by id.
  std::vector<GroupLine> _loadGroups() const;
  bool _isEmployeeInGroup(const QString& groupId) const;
  void _toggleGroupMembership(const QString& groupId, bool member);
  // The groups section's box of a group; null for none.
  QCheckBox* groupBox(const QString& groupId) const;

 protected:
  void cleanUpBeforeDelete() override;

 private:
  void refreshGroups();

  QVBoxLayout* groupsColumn_;
  std::vector<GroupLine> shownGroups_;
  std::vector<std::pair<QString, QCheckBox*>> groupBoxes_;
};

// Employee rows: every EMPLOYEE record, administrators included.
RecordKindTexts employeeTexts(const l10n::AppLocalizations& texts);

}  // namespace kestrio::user_edit
