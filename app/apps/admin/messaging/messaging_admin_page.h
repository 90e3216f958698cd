#pragma once
// The messages the store sends: the prices of its e-mail services with the managers'
// void and refund notices under the transactional one (each with a test send), the
// e-mail and SMS templates of the "messaging" document, and the last ten e-mails sent.
// Every change is written to the document at once.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AppBar;
class MessagingSettingsSession;
class SettingsSyncMixin;
class SettingsSyncService;
class SnackBarHost;
class StoreSettingsSession;
class StoreShell;
struct AdminPageContext;
struct AppBarActions;

struct MessagingAdminPageDeps {
  StoreShell* shell = nullptr;
  MessagingSettingsSession* document = nullptr;
  supabase::SupabaseClient* client = nullptr;  // none: nothing loads and tests fail
  QString storeId;
  SettingsSyncService* sync = nullptr;  // none: no sync button
  std::function<void()> back;
  std::shared_ptr<AppBarActions> actions;
  const StoreSettingsSession* storeSettings = nullptr;
  // The editor's (subject, body) on Save, none on Cancel; the default asks in a dialog.
  std::function<std::optional<std::pair<QString, QString>>(QWidget* page, const QString& title, const Json& templ)>
      editTemplate;
};

class MessagingAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit MessagingAdminPage(MessagingAdminPageDeps deps, QWidget* parent = nullptr);
  ~MessagingAdminPage() override;

  // One operation's controls ("void", "refund").
  struct OperationControls {
    std::string name;
    QCheckBox* email = nullptr;
    QLineEdit* emailTo = nullptr;
    QToolButton* sendEmail = nullptr;
    QCheckBox* sms = nullptr;
    QLineEdit* phoneTo = nullptr;
    QToolButton* sendSms = nullptr;
  };

  void _hydrateFromCache();
  QCoro::Task<> _loadSettings();
  QCoro::Task<> _loadLogs();
  void _hydrateTemplates();
  void _onTabChanged(int index);
  void _onOperationChanged();
  QCoro::Task<> _sendTestEmail(std::string operation, QString recipient);
  QCoro::Task<> _sendTestSms(std::string operation, QString phone);
  void _editTemplate(const std::string& id, const Json& templ);
  void _toggleTemplate(const std::string& id, bool active);
  void _loadDefaultTemplates();
  void refreshSelectedTab();

  QTabWidget* tabs() const { return tabs_; }
  const OperationControls& operation(const std::string& name) const;
  const std::vector<Json>& prices() const { return prices_; }
  const std::vector<std::pair<std::string, Json>>& templates() const { return templates_; }
  const std::vector<Json>& logs() const { return logs_; }
  bool pricesLoading() const { return pricesLoading_; }
  bool logsLoading() const { return logsLoading_; }
  QString lastSnack() const { return lastSnack_; }
  QWidget* settingsContent() const { return settingsContent_; }
  QWidget* templatesContent() const { return templatesContent_; }
  QWidget* logsContent() const { return logsContent_; }

 private:
  const l10n::AppLocalizations& texts() const;
  void _buildSettingsTab();
  QWidget* _buildPricingRow(const QString& title, const QString& subtitle, const QString& badge, bool free);
  QWidget* _buildOperationSubList();
  QWidget* _buildOperationBlock(OperationControls& controls, const QString& label);
  void _buildTemplatesTab();
  QWidget* _buildTemplateCard(const std::string& id, const Json& templ);
  void _buildLogsTab();
  QWidget* _buildLogCard(const Json& row);
  void showSending();
  void snack(const QString& text);
  // The entry `name` with `value` where its "{}" stands.
  QString filled(const char* name, const QString& value) const;

  MessagingAdminPageDeps deps_;
  AppBar* bar_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QVBoxLayout* settingsColumn_ = nullptr;
  QWidget* settingsContent_ = nullptr;
  QVBoxLayout* templatesColumn_ = nullptr;
  QWidget* templatesContent_ = nullptr;
  QVBoxLayout* logsColumn_ = nullptr;
  QWidget* logsContent_ = nullptr;
  SettingsSyncMixin* sync_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  std::vector<Json> prices_;
  bool pricesLoading_ = true;
  OperationControls void_;
  OperationControls refund_;
  QWidget* operations_ = nullptr;  // kept across rebuilds of the Settings tab
  std::vector<std::pair<std::string, Json>> templates_;
  std::vector<Json> logs_;
  bool logsLoading_ = true;
  bool testSending_ = false;
  bool hydrating_ = false;
  QString lastSnack_;
};

// The page over the open store; null outside an open store.
QWidget* buildMessagingAdminPage(const AdminPageContext& context);

}  // namespace kestrio
