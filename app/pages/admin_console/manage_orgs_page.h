#pragma once
// "/admin/organizations": every organisation the backend lets the user read, newest
// first, with create, rename and delete, and the way into each one's stores.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

#include "app/pages/admin_console/admin_home_page.h"
#include "kestrio/json.h"

namespace kestrio {

class ConsoleListArea;

class ManageOrgsPage : public QWidget {
  Q_OBJECT
 public:
  ManageOrgsPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent = nullptr);
  ~ManageOrgsPage() override;

  ConsoleListArea* listArea() const { return list_; }
  const Json& rows() const { return rows_; }
  // The name a card shows and the dialogs use: the row's, or "Unnamed Organization".
  static QString shownName(const Json& row);

 public slots:
  void loadOrgs();
  void createOrg();
  void renameOrg(const QString& orgId, const QString& shown);
  void deleteOrg(const QString& orgId, const QString& shown);

 signals:
  void loaded();

 private:
  QCoro::Task<void> fetchAllOrgs(int load);
  QCoro::Task<void> runCreate();
  QCoro::Task<void> runRename(QString orgId, QString shown);
  QCoro::Task<void> runDelete(QString orgId, QString shown);
  void showOrgs();

  std::unique_ptr<ConsoleAccountsRepo> repo_;
  ConsoleNav nav_;
  ConsoleListArea* list_ = nullptr;
  Json rows_ = Json::array();
  int loads_ = 0;
};

}  // namespace kestrio
