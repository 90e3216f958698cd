#pragma once
// The frame of a delivery partner's menu-routing pane: the fetch hint and the error
// banner, a busy circle while the partner's menu loads, a 250-pixel column beside a
// searchable list, and the floating save button. A partner's pane fills the column
// and the list, reads the partner's menu reply and says where its routing is saved.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <utility>

#include "app/utils/map_path.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kestrio {

class SettingSession;
class SettingsSyncMixin;
class SettingsSyncService;
class SnackBarHost;
class StoreShell;

namespace l10n {
class AppLocalizations;
}

struct PartnerMenuPaneTexts {
  QString prefix;    // of the parts' object names ("kh": "khSearch", "khSaveRouting", ...)
  QString document;  // the settings document the routing is saved in
  QString hint;      // shown while there is nothing to route
  QString noKey;     // the failure when the document holds no key
  QString columnHeading;
  QString columnName;  // the column list's object name
  QString saveLabel;
  QString saved;  // the message after a save
};

class PartnerMenuPane : public QWidget {
  Q_OBJECT
 public:
  QCoro::Task<> fetchMenu();
  QCoro::Task<> saveRouting();
  void setSearch(const QString& text);
  void clearError();

  SettingsSyncMixin* syncMixin() const { return sync_; }
  QWidget* buildSyncButton(QWidget* parent);

  QString error() const { return error_; }
  QString lastSnack() const { return lastSnack_; }
  QPushButton* saveButton() const { return save_; }
  QLineEdit* searchField() const { return search_; }

 protected:
  PartnerMenuPane(PartnerMenuPaneTexts texts, StoreShell* shell, SettingSession* document,
                  SettingsSyncService* syncService, QWidget* parent);
  // Starts the first fetch after the first frame, so the page shows while it loads.
  void fetchAfterFirstFrame();

  // The partner's menu request with the trimmed key; it throws on a failure.
  virtual QCoro::Task<Json> requestMenu(QString apiKey) = 0;
  // Takes a successful reply in.
  virtual void takeMenu(const Json& reply) = 0;
  // Where the routing is saved, and the table as saved.
  virtual std::pair<JsonPath, Json> savedRouting() const = 0;
  virtual void rebuild() = 0;

  // The store's language, for the texts a partner's pane draws itself.
  const l10n::AppLocalizations& catalogue() const;
  // The banners, the busy circle and the save button as the pane's state says.
  void showFrame(bool hint, bool save);
  void placeSave();
  void resizeEvent(QResizeEvent* event) override;

  StoreShell* shell_;
  SettingSession* document_;
  PartnerMenuPaneTexts texts_;
  SettingsSyncMixin* sync_ = nullptr;
  QString searchText_;
  bool loading_ = false;
  QString error_;
  QString lastSnack_;
  QLabel* hint_ = nullptr;
  QWidget* errorBanner_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* bodyHost_ = nullptr;  // the busy circle or the browser
  QStackedLayout* body_ = nullptr;
  QWidget* busy_ = nullptr;
  QWidget* browser_ = nullptr;
  QVBoxLayout* column_ = nullptr;  // the heading and the list; a partner may add below
  QListWidget* columnList_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* list_ = nullptr;
  QLabel* placeholder_ = nullptr;
  QPushButton* save_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
