#pragma once
// The "User" page: administrators, permission groups, group rights, employees and
// stations of the users document, one tab each, with the document's sync button.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/apps/admin/user_edit/record_page.h"
#include "app/l10n/app_localizations.h"

namespace kestrio {

class MasterDetailShell;
class SettingsSyncButton;
class SettingsSyncService;
class SnackBarHost;
class StoreSettingsSession;
struct AdminPageContext;
struct AppBarActions;

// The sync button of "users": follows the service's status and pushes when tapped.
// Without a service, taps do nothing.
class UserSyncButton : public QWidget {
  Q_OBJECT
 public:
  UserSyncButton(SettingsSyncService* sync, l10n::AppLocalizations texts, std::function<void(const QString&)> snack,
                 QWidget* parent = nullptr);
  SettingsSyncButton* button() const { return button_; }
  QCoro::Task<> upload();

 private:
  void follow();

  QPointer<SettingsSyncService> sync_;
  l10n::AppLocalizations texts_;
  std::function<void(const QString&)> snack_;
  SettingsSyncButton* button_;
  bool busy_ = false;
};

class UserEditSub : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    UsersSettingsSession* users = nullptr;
    SettingsSyncService* sync = nullptr;  // none: the sync button does nothing
    l10n::AppLocalizations texts;
    const StoreSettingsSession* storeSettings = nullptr;
    std::shared_ptr<AppBarActions> actions;  // back, language and theme
    QColor primary;
    QColor muted;
    QColor surface;
    QColor onSurface;
  };
  explicit UserEditSub(Deps deps, QWidget* parent = nullptr);
  ~UserEditSub() override;

  MasterDetailShell* shell() const { return shell_; }
  QList<QWidget*> _buildActions();
  QString lastSnack() const { return lastSnack_; }

 private:
  void snack(const QString& message);

  Deps deps_;
  user_edit::UserEditEnv env_;
  MasterDetailShell* shell_;
  SnackBarHost* snacks_;
  QString lastSnack_;
};

// The page over the open store's users document; null outside an open store.
QWidget* buildUserEditSub(const AdminPageContext& context);

}  // namespace kestrio
