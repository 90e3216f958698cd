#pragma once
// The customisation page: the store's home tiles (store-wide and per station), the snack
// duration, demo menus, and publishing or fetching settings between stores. One tab at a
// time exists; the apps and display tabs carry the sync button of their document.
#include <QWidget>
#include <string>

#include "app/apps/admin/customization/customization_env.h"

namespace kestrio {

class MasterDetailShell;
class SettingsSyncButton;
class SettingsSyncMixin;
class SnackBarHost;
struct AdminPageContext;
struct AppBarActions;

// The app-bar button that shows a document's sync status and pushes it.
class _SyncButton : public QWidget {
  Q_OBJECT
 public:
  _SyncButton(std::string settingId, CustomizationEnv env, QWidget* parent = nullptr);
  const std::string& settingId() const { return settingId_; }
  SettingsSyncButton* button() const { return button_; }
  QCoro::Task<> press();

 private:
  std::string settingId_;
  CustomizationEnv env_;
  SettingsSyncMixin* mixin_;
  SettingsSyncButton* button_;
};

class CustomizationEditSub : public QWidget {
  Q_OBJECT
 public:
  // The env's snack sink, when none is given, is the page's own.
  CustomizationEditSub(CustomizationEnv env, std::shared_ptr<const AppBarActions> actions, QWidget* parent = nullptr);

  MasterDetailShell* shell() const { return shell_; }
  SnackBarHost* snacks() const { return snacks_; }
  const CustomizationEnv& env() const { return env_; }

 private:
  CustomizationEnv env_;
  SnackBarHost* snacks_;
  MasterDetailShell* shell_;
};

// The page over the open store; null outside an open store.
QWidget* buildCustomizationEditSub(const AdminPageContext& context);

}  // namespace kestrio
