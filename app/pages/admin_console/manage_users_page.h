#pragma once
// "/admin/users": every account, most recently updated first, with a search and the
// super-administrator right granted or revoked per account.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

#include "app/pages/admin_console/admin_home_page.h"
#include "kestrio/json.h"

class QLineEdit;
class QToolButton;

namespace kestrio {

class ConsoleListArea;

// The rows whose display name, e-mail or phone holds the search text, case ignored.
Json filterConsoleUsers(const Json& rows, const QString& search);

class ManageUsersPage : public QWidget {
  Q_OBJECT
 public:
  ManageUsersPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent = nullptr);
  ~ManageUsersPage() override;

  ConsoleListArea* listArea() const { return list_; }
  QLineEdit* searchField() const { return search_; }
  QString searchText() const { return searchText_; }

 public slots:
  void loadUsers();
  void toggleSuperAdmin(const QString& userId, bool isSuperAdmin);

 signals:
  void loaded();

 private:
  QCoro::Task<void> fetchAllUsers(int load);
  QCoro::Task<void> runToggle(QString userId, bool grant);
  void showUsers();

  std::unique_ptr<ConsoleAccountsRepo> repo_;
  ConsoleNav nav_;
  QLineEdit* search_ = nullptr;
  QToolButton* clear_ = nullptr;
  QString searchText_;
  ConsoleListArea* list_ = nullptr;
  Json rows_ = Json::array();
  bool loadedOnce_ = false;
  int loads_ = 0;
};

}  // namespace kestrio
