#pragma once
// The store's "Hardware" page: a rail of the eleven hardware panels and the selected one.
// The "Pax" entry's "Configure Current Station" action opens the terminal test console.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/apps/admin/hardware_edit/codepay_wlan_panel_native.h"
#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "app/apps/admin/printers/printer_panel_frame.h"

class QToolButton;

namespace kestrio {

class MasterDetailShell;
class Preferences;
class SnackBarHost;
class StoreSettingsSession;
class CallerIdService;
class _CommSettingsDialog;
struct AppBarActions;

namespace poslink {
class CommSettingViewModel;
}

class HardwareEditSub : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // The store's current station, read when the dialog opens.
    std::function<QString()> station;
    poslink::CommSettingViewModel* commSettings = nullptr;
    Preferences* preferences = nullptr;
    std::function<void()> back;
    // The printer panels' store objects; without the printers document they are not offered.
    PrinterPanelDeps printers;
    std::shared_ptr<AppBarActions> actions;           // the bar's toggles and back arrow; none: back above
    const StoreSettingsSession* storeSettings = nullptr;  // the snack duration
    // The platform's settings (the CodePay app id); none: the fetch counts as failed.
    PlatformSettingFetch platformSetting;
    QString codePayDocsUrl;  // the deployment's CodePay documentation address
    CallerIdService* callerId = nullptr;  // the program's caller-ID reader; none: its panel is not offered
  };
  explicit HardwareEditSub(Deps deps, QWidget* parent = nullptr);

  MasterDetailShell* shell() const { return shell_; }
  // The "Pax" entry's app-bar action; selects that entry to show it.
  QToolButton* configureButton();
  // The "Pax" entry's action; null without the store's link settings.
  _CommSettingsDialog* _showCommSettingsDialog();
  _CommSettingsDialog* dialog() const;
  QString lastSnack() const { return lastSnack_; }

  static constexpr int paxIndex = 6;
  static constexpr int codePayIndex = 7;

 private:
  QList<QWidget*> buildPaxActions();
  QList<QWidget*> buildCodePayWlanActions();
  QWidget* unavailable(const QString& label) const;
  DevicePanelDeps deviceDeps();
  void snack(const QString& message, DeviceMessageKind kind = DeviceMessageKind::plain);
  // Kept until dismissed.
  void keptSnack(const QString& message);

  Deps deps_;
  MasterDetailShell* shell_;
  SnackBarHost* snacks_;
  QPointer<QToolButton> configure_;
  QPointer<_CommSettingsDialog> dialog_;
  QString lastSnack_;
  bool ownSnacks_ = false;
};

}  // namespace kestrio
