#pragma once
// The settings tab of the KitchenHub page: the KitchenHub store id ("Api Key"), the
// station that takes KitchenHub orders and the preparation time, each saved as typed
// into data.settings of the "thirdparty" document; "Init" fetches the store's record
// from KitchenHub and maps the KitchenHub store to this store.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <map>
#include <string>

#include "app/apps/admin/online_kh/kh_pane_deps.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class SettingsSyncMixin;

class KhSettingsPane : public QWidget {
  Q_OBJECT
 public:
  // The twelve keys, in their order.
  static const char* const kKeys[12];

  explicit KhSettingsPane(KhPaneDeps deps, QWidget* parent = nullptr);

  void _hydrate();
  QCoro::Task<> _persist();
  QCoro::Task<> _applyApiKey();

  SettingsSyncMixin* syncMixin() const { return sync_; }
  QWidget* buildSyncButton(QWidget* parent);

  QString field(const std::string& key) const;
  bool applying() const { return applying_; }
  QString errorMessage() const { return error_; }
  QString successMessage() const { return success_; }
  QLineEdit* keyField() const { return key_; }
  QLineEdit* prepField() const { return prep_; }
  QComboBox* stationList() const { return stations_; }
  QWidget* storeCard() const { return card_; }
  // The success message's lifetimes, shortened by tests.
  void setMessageLifetimes(int initMs, int clearedMs);

 private:
  void refresh();
  void rebuildCard();
  void showSuccess(const QString& text, int lifetimeMs);

  KhPaneDeps deps_;
  SettingsSyncMixin* sync_ = nullptr;
  std::map<std::string, QString> fields_;
  bool applying_ = false;
  QString error_;
  QString success_;
  int successGeneration_ = 0;
  int initLifetimeMs_ = 5000;
  int clearedLifetimeMs_ = 3000;
  QLineEdit* key_ = nullptr;
  QComboBox* stations_ = nullptr;
  QPushButton* init_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QLabel* successLabel_ = nullptr;
  QLineEdit* prep_ = nullptr;
  QVBoxLayout* cardSlot_ = nullptr;
  QWidget* card_ = nullptr;
};

}  // namespace kestrio
