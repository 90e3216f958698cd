#pragma once
// "/orgs/<orgId>/members": an organisation's members as cards, with adding an existing
// account, changing a role and removing a member, each after its dialog.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>

#include "app/utils/json_row.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {
namespace supabase {
class SupabaseClient;
}
class OrgTitleBar;

class OrgMembersPage : public QWidget {
  Q_OBJECT
 public:
  OrgMembersPage(supabase::SupabaseClient& client, QString orgId, std::function<void()> back,
                 QWidget* parent = nullptr);

  QCoro::Task<void> loadMembers();
  bool loading() const { return loading_; }
  QString title() const;
  // The role dialog's outcome; the same role calls nothing.
  QCoro::Task<void> changeRole(JsonRow member, QString role);
  QCoro::Task<void> addMember(QString identifier, QString role);
  QCoro::Task<void> removeMember(JsonRow member);

 private:
  QCoro::Task<void> fetchOrgName();
  QCoro::Task<void> addDialog();
  QCoro::Task<void> changeRoleDialog(JsonRow member);
  QCoro::Task<void> removeDialog(JsonRow member);
  void showMembers(const std::vector<JsonRow>& rows);

  supabase::SupabaseClient& client_;
  QString orgId_;
  QString orgName_;
  bool loading_ = false;
  OrgTitleBar* bar_ = nullptr;
  QLabel* state_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace kestrio
