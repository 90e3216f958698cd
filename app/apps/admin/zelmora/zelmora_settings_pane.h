#pragma once
// The Zelmora tab of the admin page: the API key (checked against Zelmora by Apply,
// which also maps the restaurant to this store), the restaurant id, the station that
// takes Zelmora orders, the auto-fetch minutes and the Local ID switch, all kept under
// data.settings of the "zelmora" document; and the card of the restaurant's record.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

#include "app/apps/admin/zelmora/zelmora_pane_deps.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class SettingsSyncMixin;

// The typed read of one settings key: missing or null gives the fallback, a value of
// the fallback's kind is returned as it is, a text fallback turns any other value into
// its text form, any other mismatch gives the fallback.
Json zelmoraSettingValue(const Json& settings, const char* key, const Json& fallback);

// What the restaurant card shows; none when the record lacks settings.generalSettings
// or holds a value of another kind than the card reads.
struct ZelmoraRestaurantCard {
  QString name, email, phone, address;
  bool cash = false;
  bool card = false;
};
// A missing text reads "N/A" in `texts`' language.
std::optional<ZelmoraRestaurantCard> zelmoraRestaurantCard(const Json& record,
                                                           const l10n::AppLocalizations& texts = {});
// settings.generalSettings.basic.restaurant_name, or "Unknown" in `texts`' language.
QString zelmoraRestaurantName(const Json& record, const l10n::AppLocalizations& texts = {});

class ZelmoraSettingsPane : public QWidget {
  Q_OBJECT
 public:
  explicit ZelmoraSettingsPane(ZelmoraPaneDeps deps, QWidget* parent = nullptr);

  void _hydrate();
  QCoro::Task<> _loadRestaurantInfo();
  QCoro::Task<> _save();
  QCoro::Task<> _applyApiKey();
  // The demo key into the key field, unsaved.
  void useDemo();

  SettingsSyncMixin* syncMixin() const { return sync_; }
  // The app bar's sync button over parent; an empty widget without a sync service.
  QWidget* buildSyncButton(QWidget* parent);

  bool demo() const { return demo_; }
  bool applying() const { return applying_; }
  QString errorMessage() const { return error_; }
  QString successMessage() const { return success_; }
  const std::optional<Json>& restaurantInfo() const { return info_; }
  QLineEdit* keyField() const { return key_; }
  QLineEdit* restaurantField() const { return restaurant_; }
  QLineEdit* autoFetchField() const { return autoFetch_; }
  QComboBox* stationList() const { return stations_; }
  QCheckBox* localIdSwitch() const { return localId_; }
  QString stationText() const { return station_; }
  QWidget* restaurantCard() const { return card_; }
  QLabel* demoStatus() const { return demoStatus_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  Json settings() const;
  void refresh();
  void rebuildCard();

  ZelmoraPaneDeps deps_;
  SettingsSyncMixin* sync_ = nullptr;
  QString station_;
  bool demo_ = false;
  bool applying_ = false;
  QString error_;
  QString success_;
  std::optional<Json> info_;
  QLabel* demoStatus_ = nullptr;
  QPushButton* useDemo_ = nullptr;
  QLineEdit* key_ = nullptr;
  QLineEdit* restaurant_ = nullptr;
  QComboBox* stations_ = nullptr;
  QPushButton* apply_ = nullptr;
  QProgressBar* applyBusy_ = nullptr;
  QLabel* successLabel_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QLineEdit* autoFetch_ = nullptr;
  QCheckBox* localId_ = nullptr;
  QVBoxLayout* cardSlot_ = nullptr;
  QWidget* card_ = nullptr;
  int successGeneration_ = 0;
};

}  // namespace kestrio
