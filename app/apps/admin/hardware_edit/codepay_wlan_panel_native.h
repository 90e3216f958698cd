#pragma once
// The "CodePay WLAN" entry of the hardware page: the CodePay register terminal's
// address in the "codepay_wlan" entry of the "thirdparty" document, the platform's app
// id copied into it, the connection test and the upload; and the entry's help.
#include <QWidget>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/apps/admin/hardware_edit/device_panel_deps.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QDialog;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

// What the platform answered for one setting: failed (no answer), or the setting's
// value, none when the platform has no such setting.
struct PlatformSettingAnswer {
  bool failed = false;
  std::optional<QString> value;
};
using PlatformSettingFetch = std::function<QCoro::Task<PlatformSettingAnswer>(QString settingId)>;
// get_platform_setting through the backend client.
PlatformSettingFetch platformSettingFetch(supabase::SupabaseClient& client);

// The app id as shown: bullets for all but the last six characters.
QString codePayMaskedAppId(const std::optional<QString>& appId,
                           const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// The port field as stored: an integer, 35779 when it is not one.
std::int64_t codePayPortOf(const QString& text);

class CodePayWlanPanel : public QWidget {
  Q_OBJECT
 public:
  CodePayWlanPanel(DevicePanelDeps deps, PlatformSettingFetch fetch, QWidget* parent = nullptr);

  void _loadSettings();
  QCoro::Task<> _loadPlatformAppId();
  QCoro::Task<> _saveAppIdToLocal(QString appId);
  QCoro::Task<> _saveSettings();
  QCoro::Task<> _testConnection();
  QCoro::Task<> _uploadToServer();

  // The fetch started when the panel opened; tests wait for it.
  QCoro::Task<>& loading() { return loading_; }
  QLineEdit* ipField() const { return ip_; }
  QLineEdit* portField() const { return port_; }
  QLabel* appIdValue() const { return appId_; }
  QLabel* badge() const { return badge_; }
  QWidget* notice() const { return notice_; }
  bool testing() const { return testing_; }
  bool uploading() const { return uploading_; }

 private:
  void rebuild();

  DevicePanelDeps deps_;
  PlatformSettingFetch fetch_;
  bool uploading_ = false;
  bool testing_ = false;
  bool loadingAppId_ = true;
  // Whether the last fetch got an answer; a failed one must not blank the stored id.
  bool fetchFailed_ = false;
  std::optional<QString> platformAppId_;
  QLabel* badge_;
  QWidget* notice_;
  QLabel* appId_;
  QLineEdit* ip_;
  QLineEdit* port_;
  QPushButton* test_;
  QWidget* testProgress_;
  QToolButton* upload_;
  QWidget* uploadProgress_;
  QCoro::Task<> loading_;
};

// The "CodePay WLAN Help" dialog; the documentation address is the deployment's.
QDialog* _showHelpDialog(QWidget* parent, const QString& documentationUrl,
                         const l10n::AppLocalizations& texts = l10n::AppLocalizations());

}  // namespace kestrio
