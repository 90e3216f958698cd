#pragma once
// The "Group Authorization" tab: which registry apps each permission group may open.
// Grants change the group's apps list in memory at once; Save writes the document.
#include <QStringList>
#include <optional>
#include <vector>

#include "app/apps/admin/user_edit/record_page.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio::user_edit {

// One offered app: what its rows show.
struct _AppRow {
  QString key;
  QString label;
  QString description;  // may be empty
  QString icon;         // icon name; empty: none
  std::optional<QColor> color;
  // The description, or the label when it has none.
  QString firstLine() const { return description.isEmpty() ? label : description; }
};

// The registry's name of a key, else the key with "_" as blanks, each word capitalised.
QString appLabelOf(const QString& key);
// One row per registry key with is_app, in registry order.
std::vector<_AppRow> offeredAppRows();
// The rows whose label, key or description contains the trimmed search (any case),
// sorted by first line, lower-cased.
std::vector<_AppRow> searchedAppRows(std::vector<_AppRow> rows, const QString& search);

// The groups by display name (the trimmed name, else the id), lower-cased.
QStringList _groupIdsSortedByName(const UsersSettingsSession& users);
// Grant or revoke one key through an ordered set, in memory.
void _toggleAppForGroup(const QString& groupId, const QString& key, bool granted, UsersSettingsSession& users);
void _removeAppFromGroup(const QString& groupId, const QString& key, UsersSettingsSession& users);

class _LeftGroupList;
class _SelectedAppsPane;
class _AllAppsPane;

class GroupAuthorizationPage : public QWidget {
  Q_OBJECT
 public:
  explicit GroupAuthorizationPage(UserEditEnv env, QWidget* parent = nullptr);

  void selectGroup(const QString& groupId);
  const std::optional<QString>& selectedGroup() const { return selected_; }
  QLineEdit* searchField() const;
  QPushButton* saveButton() const { return save_; }
  QStringList groupRows() const;     // group ids as listed
  QStringList selectedKeys() const;  // keys under "Selected apps", as listed
  QStringList offeredKeys() const;   // keys of the rows among all apps, as listed
  // Awaits the write, then "Authorization saved".
  QCoro::Task<> save();
  _AllAppsPane* allApps() const { return all_; }
  _SelectedAppsPane* selectedApps() const { return chosen_; }

 private:
  void refresh();

  UserEditEnv env_;
  std::optional<QString> selected_;
  _LeftGroupList* groups_;
  _SelectedAppsPane* chosen_;
  _AllAppsPane* all_;
  QPushButton* save_;
};

class _LeftGroupList : public QWidget {
  Q_OBJECT
 public:
  _LeftGroupList(GroupAuthorizationPage* page, const UserEditEnv& env);
  void refresh(const std::optional<QString>& selected);
  const QStringList& ids() const { return ids_; }

 private:
  GroupAuthorizationPage* page_;
  UserEditEnv env_;
  QVBoxLayout* list_;
  QStringList ids_;
};

class _SelectedAppsPane : public QWidget {
  Q_OBJECT
 public:
  explicit _SelectedAppsPane(const UserEditEnv& env);
  void refresh(const std::optional<QString>& group);
  const QStringList& keys() const { return keys_; }
  // The "Remove" button of a key's row; null for none.
  QWidget* removeButton(const QString& key) const;

 private:
  UserEditEnv env_;
  QLabel* title_;
  QVBoxLayout* list_;
  QStringList keys_;
};

class _AllAppsPane : public QWidget {
  Q_OBJECT
 public:
  explicit _AllAppsPane(const UserEditEnv& env);
  void refresh(const std::optional<QString>& group);
  QLineEdit* search() const { return search_; }
  const QStringList& keys() const { return keys_; }
  // The check box of a key's row; null for none.
  QWidget* checkBox(const QString& key) const;

 private:
  UserEditEnv env_;
  QLabel* empty_;
  QWidget* header_;
  QLineEdit* search_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  QStringList keys_;
  std::vector<_AppRow> offered_;
};

}  // namespace kestrio::user_edit
