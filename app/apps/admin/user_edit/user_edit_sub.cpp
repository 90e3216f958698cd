/*
 * Builds the admin section that edits the users document: five tabs in one master-detail shell, a
 * snack bar above them and a sync button among the bar actions. buildUserEditSub gathers sessions,
 * texts and colours from the admin context into Deps, and the constructor turns them into one env
 * that is copied into each tab's page. Messages come back through callbacks that hold a QPointer
 * to the page, so one that arrives after its destruction is dropped. The sync button mirrors the
 * service's status, except during its own push, when busy_ shuts the service's signals out.
 */
#include "app/apps/admin/user_edit/user_edit_sub.h"

#include <QVBoxLayout>
#include <exception>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/user_edit/admin_manage_page.h"
#include "app/apps/admin/user_edit/employee_page.h"
#include "app/apps/admin/user_edit/group_auth_page.h"
#include "app/apps/admin/user_edit/group_page.h"
#include "app/apps/admin/user_edit/station_page.h"
#include "app/mixins/settings_sync_button.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/users_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {

UserSyncButton::UserSyncButton(SettingsSyncService* sync, l10n::AppLocalizations texts,
                               std::function<void(const QString&)> snack, QWidget* parent)
    : QWidget(parent), sync_(sync), texts_(texts), snack_(std::move(snack)) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  button_ = new SettingsSyncButton(texts, QColor(Qt::white), this);
  line->addWidget(button_);
  if (sync_) {
    connect(sync_, &SettingsSyncService::statusChanged, this, [this](const QString& key) {
      if (key == QStringLiteral("users")) follow();
    });
  }
  follow();
  connect(button_, &SettingsSyncButton::syncRequested, this, [this] { runDetached(upload()); });
}

// Does nothing while a push of this button runs, so a status signal cannot replace the syncing
// look. Without a service the button shows clean.
void UserSyncButton::follow() {
  if (busy_) return;
  button_->setStatus(sync_ ? sync_->getStatus("users") : SyncStatus::clean);
}

QCoro::Task<> UserSyncButton::upload() {
  if (!sync_ || busy_) co_return;
  // The button can be destroyed while the push is awaited, for example by a tab change. The
  // service pointer is copied to a local, and after the co_await no member may be touched before
  // self is checked.
  QPointer<UserSyncButton> self(this);
  SettingsSyncService* sync = sync_;
  busy_ = true;
  button_->setStatus(SyncStatus::syncing);
  SyncStatus status = SyncStatus::error;
  QString thrown;
  bool failed = false;
  try {
    status = co_await sync->pushOne("users");
  } catch (const std::exception& error) {
    failed = true;
    thrown = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  // Must come before follow(), which returns at once while busy_ is set and would leave the button
  // on syncing.
  busy_ = false;
  if (failed) {
    // The service never heard how the push ended: the button says it failed.
    button_->setStatus(SyncStatus::error);
  } else {
    follow();
  }
  if (!snack_) co_return;
  if (failed) {
    snack_(texts_.text(QStringLiteral("user_sync_error")).replace(QStringLiteral("{}"), thrown));
  } else if (status == SyncStatus::clean) {
    snack_(texts_.text(QStringLiteral("user_synced")));
  } else {
    snack_(
        texts_.text(QStringLiteral("user_sync_failed_status")).replace(QStringLiteral("{}"), syncStatusText(status)));
  }
}

UserEditSub::UserEditSub(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // Reads deps_, because the parameter has already been moved from.
  if (!deps_.users) throw std::logic_error("user page built without the users document");
  setObjectName(QStringLiteral("userEditSub"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  snacks_ = new SnackBarHost(this);
  QPointer<UserEditSub> self(this);
  env_.users = deps_.users;
  env_.texts = deps_.texts;
  env_.snack = [self](const QString& message) {
    if (self) self->snack(message);
  };
  // A default QColor is invalid, so a Deps without colours keeps the env's own defaults.
  if (deps_.primary.isValid()) env_.primary = deps_.primary;
  if (deps_.muted.isValid()) env_.muted = deps_.muted;
  if (deps_.surface.isValid()) env_.surface = deps_.surface;
  if (deps_.onSurface.isValid()) env_.onSurface = deps_.onSurface;
  // The actions object is shared, so the hook set here is seen by its other holders; one already
  // present is kept.
  if (deps_.actions && !deps_.actions->snack) {
    deps_.actions->snack = [self](const QString& text, int) {
      if (self) self->snack(text);
    };
  }
  using namespace user_edit;
  // Copied after the last change to env_. The factories hold this copy and may run long after the
  // constructor has returned; later changes to env_ would not reach them.
  const UserEditEnv env = env_;
  auto actions = [self]() -> QList<QWidget*> { return self ? self->_buildActions() : QList<QWidget*>{}; };
  const l10n::AppLocalizations& texts = env.texts;
  std::vector<MasterDetailItem> items;
  items.push_back({QStringLiteral("\u2630"), texts.text(QStringLiteral("user_tab_admins")),
                   [env] { return new AdminPage(env); }, std::nullopt, actions});
  items.push_back({QStringLiteral("\U0001F465"), texts.text(QStringLiteral("user_group")),
                   [env] { return new GroupPage(env); }, std::nullopt, actions});
  items.push_back({QStringLiteral("\U0001F6E1"), texts.text(QStringLiteral("user_tab_group_auth")),
                   [env] { return new GroupAuthorizationPage(env); }, std::nullopt, actions});
  items.push_back({QStringLiteral("\U0001F464"), texts.text(QStringLiteral("employee")),
                   [env] { return new EmployeePage(env); }, std::nullopt, actions});
  items.push_back({QStringLiteral("\U0001F3EA"), texts.text(QStringLiteral("user_station")),
                   [env] { return new StationPage(env); }, std::nullopt, actions});
  shell_ = new MasterDetailShell(texts.text(QStringLiteral("user")), std::move(items), 0, this, deps_.actions);
  column->addWidget(shell_);
  // The shell is a sibling created after the snack bar and would otherwise cover it.
  snacks_->raise();
}

UserEditSub::~UserEditSub() = default;

// Each call makes a new button without a parent, so whoever takes the list must take ownership
// too.
QList<QWidget*> UserEditSub::_buildActions() {
  QPointer<UserEditSub> self(this);
  return {new UserSyncButton(deps_.sync, deps_.texts, [self](const QString& message) {
    if (self) self->snack(message);
  })};
}

void UserEditSub::snack(const QString& message) {
  lastSnack_ = message;
  SnackOptions options;
  options.durationMs = 4000;
  showSnack(*snacks_, deps_.storeSettings, message, options);
  snacks_->raise();
}

// The page keeps plain pointers into the context's documents, so they must outlive it. Providers
// may be missing, which leaves the page without a sync service.
QWidget* buildUserEditSub(const AdminPageContext& context) {
  if (!context.context || !context.shell) return nullptr;
  UserEditSub::Deps deps;
  deps.users = &context.context->documents().users();
  if (context.providers) deps.sync = context.providers->read<SettingsSyncService>();
  deps.texts = context.shell->localizations();
  deps.storeSettings = &context.context->documents().store();
  deps.actions = adminAppBarActions(context);
  const ThemeData& theme = context.shell->themeData();
  deps.primary = theme.scheme.primary;
  deps.muted = theme.scheme.onSurfaceVariant;
  deps.surface = theme.scheme.surface;
  deps.onSurface = theme.scheme.onSurface;
  return new UserEditSub(std::move(deps), nullptr);
}

}  // namespace kestrio
