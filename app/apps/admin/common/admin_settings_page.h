#pragma once
// The frame the store-wide settings pages share: the app bar with its sync button and
// toggles, the search, the rows of one settings document over a snapshot taken when
// the page opens, and the save of the page's keys into that document.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/apps/admin/common/settings_rows.h"

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class SettingSession;
class SettingsSyncMixin;
class SettingsSyncService;
class SnackBarHost;
class StoreSettingsSession;
class StoreShell;
struct AdminPageContext;
struct AppBarActions;

struct AdminPageDeps {
  StoreShell* shell = nullptr;           // theme, catalogue and its changes
  SettingSession* document = nullptr;    // the page's settings document
  SettingsSyncService* sync = nullptr;   // none: no sync button, saves skip the sync mark
  std::function<void()> back;            // to the admin home
  std::function<void()> close;           // pops the page when it lies above another; none when routed
  std::shared_ptr<AppBarActions> actions;  // the toggles' actions; none: they only click
  const StoreSettingsSession* storeSettings = nullptr;  // the snack duration
};

// The deps of a page over the open store's document: back leads to the admin home.
AdminPageDeps adminPageDeps(const AdminPageContext& context, SettingSession* document);

// What every admin options page is framed with: the page column, the app bar with back,
// sync, language and theme, the snack host and the settings sync of its document.
struct AdminPageChrome {
  QVBoxLayout* column = nullptr;
  AppBar* bar = nullptr;
  SnackBarHost* snacks = nullptr;
  SettingsSyncMixin* sync = nullptr;
  QWidget* syncButton = nullptr;  // none without a sync service
};
// `snack` shows a message on the page; the page wraps it so it runs only while it lives.
AdminPageChrome buildAdminPageChrome(QWidget* page, const AdminPageDeps& deps, std::string documentKey,
                                     const QString& title, std::function<void(const QString&)> snack);

// An admin page's app bar with back and a refresh button before the language and theme
// toggles, added to `column`. The toggles' snacks go to `snack` when the actions have none.
struct AdminRefreshBar {
  AppBar* bar = nullptr;
  QToolButton* refresh = nullptr;
};
AdminRefreshBar buildAdminRefreshBar(QWidget* page, QVBoxLayout* column, StoreShell& shell, const QString& title,
                                     const QString& refreshName, std::function<void()> back,
                                     const std::shared_ptr<AppBarActions>& actions,
                                     std::function<void(const QString&)> snack);
// A page of its own holding only a centred progress bar, shown while a page loads.
QWidget* buildAdminBusyPage(QWidget* parent, const QString& spinnerName = {});

namespace admin {
class SettingsRowList;
}

class AdminSettingsPage : public QWidget {
  Q_OBJECT
 public:
  ~AdminSettingsPage() override;

  admin::SettingsForm& form() { return form_; }
  admin::SettingsRowList* rows() const { return rows_; }
  QLineEdit* searchBox() const { return search_; }
  AppBar* appBar() const { return bar_; }
  SettingsSyncMixin* syncMixin() const { return sync_; }
  // Null without a sync service.
  QWidget* syncButton() const { return syncButton_; }
  QString lastSnack() const { return lastSnack_; }

 protected:
  // searchInList: the search box scrolls with the rows instead of standing above them.
  AdminSettingsPage(AdminPageDeps deps, admin::SettingsTable table, std::string documentKey, const QString& title,
                    bool searchInList, QWidget* parent);

  void _hydrate_from_cache();
  // The page's keys over the document's data as it is now (another station's change to
  // any other key stays), saved to the box and marked for sync; false, with the failure
  // said on the page, when the box refused it.
  QCoro::Task<bool> saveToDocument();
  // A row was changed or undone.
  virtual void rowEdited(const QString& key) = 0;

  const AdminPageDeps& deps() const { return deps_; }
  QVBoxLayout* column() const { return column_; }
  void snack(const QString& message);

 private:
  void retranslate();

  AdminPageDeps deps_;
  admin::SettingsForm form_;
  QVBoxLayout* column_;
  AppBar* bar_;
  QLineEdit* search_;
  admin::SettingsRowList* rows_;
  SettingsSyncMixin* sync_;
  QWidget* syncButton_ = nullptr;
  SnackBarHost* snacks_;
  QString lastSnack_;
};

}  // namespace kestrio
