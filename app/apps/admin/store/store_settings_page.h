#pragma once
// The store's identity in the "store" document: name, contacts, postal address with
// address search, position lookup and the second interface language. Every edit is
// written at once; the places function serves the search and the lookup.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/admin/common/admin_settings_page.h"
#include "app/apps/admin/store/store_address.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestrio {

class CustomerLookup;
class Timer;
class TimerFactory;

namespace admin {

struct StoreSettingsDeps {
  AdminPageDeps page;                // document: the "store" document
  CustomerLookup* places = nullptr;  // none: no search and no lookup
  TimerFactory* timers = nullptr;    // none: Qt timers
};

class StoreSettingsPage : public QWidget {
  Q_OBJECT
 public:
  // The ten text keys in the order a save writes them.
  static const char* const kTextKeys[10];

  explicit StoreSettingsPage(StoreSettingsDeps deps, QWidget* parent = nullptr);
  ~StoreSettingsPage() override;

  // The field of a text key ("name", "addr1", ... "long").
  QLineEdit* field(const std::string& key) const;
  QPushButton* languageChip(const QString& code) const;
  QPushButton* geoButton() const { return geo_; }
  QWidget* syncButton() const { return syncButton_; }
  QListWidget* suggestionList() const { return suggestionList_; }
  const std::vector<AddressSuggestion>& suggestions() const { return suggestions_; }
  bool searching() const { return searching_; }
  bool geocoding() const { return geocoding_; }
  const QString& selectedLan2() const { return lan2_; }
  QString lastSnack() const { return lastSnack_; }

  void _onChanged();
  void _onAddr1EditingChanged();
  QCoro::Task<> _searchAddresses();
  QCoro::Task<> _onPlaceSelected(AddressSuggestion suggestion);
  QCoro::Task<> _geocodeAddress();
  void selectLanguage(const QString& code);

 protected:
  // The outlined fields, the list and the chips take the palette the page lands in.
  void changeEvent(QEvent* event) override;

 private:
  void hydrate();
  void restyle();
  void showSuggestions();
  void showBusy();
  void snack(const QString& message);

  StoreSettingsDeps deps_;
  Json working_ = Json::object();
  std::vector<QLineEdit*> fields_;  // in kTextKeys order
  QLabel* searchSpinner_;
  QListWidget* suggestionList_;
  QPushButton* geo_;
  std::vector<std::pair<QString, QPushButton*>> chips_;
  QString lan2_ = QStringLiteral("zh");
  Json languages_;
  std::vector<AddressSuggestion> suggestions_;
  bool searching_ = false;
  bool geocoding_ = false;
  std::unique_ptr<Timer> debounce_;
  SettingsSyncMixin* sync_;
  QWidget* syncButton_ = nullptr;
  SnackBarHost* snacks_;
  QString lastSnack_;
};

// The page over the open store's "store" document; null outside an open store.
QWidget* buildStoreSettingsPage(const AdminPageContext& context);

}  // namespace admin
}  // namespace kestrio
