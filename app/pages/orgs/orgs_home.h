#pragma once
// "/orgs": the signed-in user's organisations as tiles, the invitations waiting for
// them, and the organisation actions (add, rename, delete, members).
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/utils/json_row.h"
#include "kestrio/json.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace kestrio {

class PullToRefresh;
namespace supabase {
class SupabaseClient;
}
class OrgRepo;
class OrgTileGrid;

struct OrgsHomeNav {
  std::function<void(const QString&)> go;    // replaces the location
  std::function<void(const QString&)> push;  // stacks it
  std::function<bool()> back;                // false when nothing to go back to
};

class OrgsHome : public QWidget {
  Q_OBJECT
 public:
  OrgsHome(supabase::SupabaseClient& client, OrgsHomeNav nav, QWidget* parent = nullptr);
  ~OrgsHome() override;

  // Both loads again; the first failure's text, for the action that asked for the reload.
  QCoro::Task<std::optional<QString>> reload();
  bool loading() const { return loads_ > 0; }
  OrgTileGrid* grid() const { return grid_; }

  QCoro::Task<void> addOrg(QString name);
  // True once the backend took the answer.
  QCoro::Task<bool> acceptInvite(Json invite);
  QCoro::Task<bool> declineInvite(Json invite);
  void openMembers(const QString& orgId, const QString& name);

 private:
  QCoro::Task<std::optional<QString>> loadOrgs();
  QCoro::Task<std::optional<QString>> loadInvites();
  void reloadDetached();
  QCoro::Task<void> addOrgDialog();
  QCoro::Task<void> renameOrgDialog(QString current, QString orgId);
  QCoro::Task<void> deleteOrgDialog(QString orgId, QString name);
  void showOrgs(const std::vector<JsonRow>& rows);
  void showInvites(const Json& rows);
  QWidget* orgTileFor(const JsonRow& row);

  supabase::SupabaseClient& client_;
  std::unique_ptr<OrgRepo> repo_;
  OrgsHomeNav nav_;
  int loads_ = 0;
  QProgressBar* invitesProgress_ = nullptr;
  QLabel* invitesError_ = nullptr;
  QWidget* invitesCard_ = nullptr;
  QVBoxLayout* invitesRows_ = nullptr;
  QLabel* orgsState_ = nullptr;
  QWidget* orgsLoading_ = nullptr;  // the organisations' centred progress indicator
  PullToRefresh* pull_ = nullptr;
  OrgTileGrid* grid_ = nullptr;
};

}  // namespace kestrio
