#pragma once
// The menu's display and ticket settings (the map at data.settings.data of the "menu"
// document) as one editor page, with the menu workbook's export and import.
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <map>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/widgets/combo_list_rules.h"
#include "app/widgets/inspector/inspector_base.h"

class QLineEdit;
class QMenu;
class QProgressBar;
class QToolButton;

namespace kestrio {

class ComboListField;
class FileDialogs;
class InspectorPageScaffold;
class MenuSession;
class SnackBarHost;

struct MenuSettingsEditDeps {
  FileDialogs* files = nullptr;  // none: the system's
  // The import's question; the dialog when none.
  std::function<QCoro::Task<bool>(QWidget* host, QString title, QString body)> confirm;
  std::function<QDateTime()> now;  // none: the clock
};

class MenuSettingsEditSub : public InspectorBase {
  Q_OBJECT
 public:
  using Deps = MenuSettingsEditDeps;
  // The integer keys in the order their defaults are written, with the defaults.
  static const std::vector<std::pair<const char*, long long>>& integerDefaults();

  MenuSettingsEditSub(AdminPageContext context, MenuSession& menu, Deps deps = {}, QWidget* parent = nullptr);
  ~MenuSettingsEditSub() override;

  QLineEdit* field(const std::string& key) const;
  QWidget* row(const std::string& key) const;
  InspectorPageScaffold* scaffold() const { return scaffold_; }
  QToolButton* menuButton() const { return menuButton_; }
  QMenu* actionsMenu() const { return menu_; }
  QToolButton* backButton() const { return back_; }
  // The page's last message through the store's snack.
  QString message() const;

  QCoro::Task<> _onExport();
  QCoro::Task<> _onImport();
  // While a picked workbook is read (off the UI thread): the indicator shows and the
  // import and export menu waits.
  bool importing() const { return importing_; }
  QProgressBar* importProgress() const { return importProgress_; }
  // "menu_<year>_<MM>_<dd>_<HH>_<mm>_<ss>.xlsx"
  static QString exportFileName(const QDateTime& at);
  // Where the workbook goes for a chosen path: as chosen when it ends in .xlsx (any case).
  static QString exportPathFor(const QString& chosen);

 protected:
  QCoro::Task<Json> loadHydrated() override;
  void onAfterHydrate() override;
  void onDraftChanged(const Json& patch) override;
  QCoro::Task<std::optional<QString>> onPersist() override;

 private:
  QWidget* _check(const QString& label, const std::string& key);
  QWidget* _num(const QString& label, const std::string& key);
  QWidget* _printers(const QString& label, const std::string& key);
  QWidget* _kdsStations(const QString& label, const std::string& key);
  QWidget* listRow(const QString& label, const std::string& key, std::function<std::vector<combo_list::Entry>()> entries);
  void _onExternal();
  void _markDirtyAndNotify();
  void say(const QString& text);
  void setImporting(bool importing);

  AdminPageContext context_;
  QPointer<MenuSession> session_;
  Deps deps_;
  std::map<std::string, QLineEdit*> fields_;
  std::map<std::string, QWidget*> rows_;
  std::vector<std::function<void()>> refreshers_;
  InspectorPageScaffold* scaffold_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QToolButton* back_ = nullptr;
  QMenu* menu_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QProgressBar* importProgress_ = nullptr;
  bool importing_ = false;
};

// The page over the open store's menu document; null outside an open store.
QWidget* buildMenuSettingsEditSub(const AdminPageContext& context);

}  // namespace kestrio
