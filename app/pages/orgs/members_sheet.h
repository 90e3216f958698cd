#pragma once
// The organisation members sheet of the organisations home: members with their roles,
// pending invitations, and for managers the invite card and each member's menu.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

#include "app/repos/orgs/org_repo.h"

class QComboBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kestrio {

class MembersSheet : public QWidget {
  Q_OBJECT
 public:
  MembersSheet(supabase::SupabaseClient& client, QString orgId, QString orgName, bool canManage,
               QWidget* parent = nullptr);
  ~MembersSheet() override;

  QCoro::Task<void> reload();
  bool loading() const { return loading_; }
  QCoro::Task<void> invite();
  // "role:<role>" or "remove", as the member menu's entries carry them.
  QCoro::Task<void> memberAction(QString userId, QString value);
  QLineEdit* inviteField() const { return inviteField_; }
  QComboBox* inviteRole() const { return inviteRole_; }

 signals:
  void closeRequested();

 private:
  void showData(const MembersData& data);
  void message(const QString& text);

  std::unique_ptr<OrgRepo> repo_;
  QString orgId_;
  bool canManage_;
  bool loading_ = false;
  QLineEdit* inviteField_ = nullptr;
  QComboBox* inviteRole_ = nullptr;
  QPushButton* send_ = nullptr;
  bool inviting_ = false;
  QLabel* state_ = nullptr;
  QWidget* lists_ = nullptr;
  QVBoxLayout* listsLayout_ = nullptr;
};

}  // namespace kestrio
