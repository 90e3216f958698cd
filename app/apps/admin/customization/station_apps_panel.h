/*
 * Declares a panel whose state is a working copy: the accessors return what is on screen, which
 * may differ from what is stored until a save goes through. The editing methods are public, so
 * other code can drive the panel without clicking its widgets.
 */
#pragma once
// One station's home tiles: a list of its own, or the store-wide list it follows. Edits
// stay in the panel until Save; picking another station drops them.
#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "app/apps/admin/customization/customization_env.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrio {

class AvailableAppsList;
class SelectedAppsList;
class SettingsSyncMixin;
class StoreSettingsSession;
class UsersSettingsSession;

class StationAppsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StationAppsPanel(CustomizationEnv env, QWidget* parent = nullptr);

  const QStringList& stationIds() const { return stations_; }
  // Empty when the store has no stations or there is no store.
  const std::optional<QString>& station() const { return station_; }
  const QStringList& selectedKeys() const { return selected_; }
  // Worked out on each call from pool_ and selected_, so it follows unsaved edits.
  QStringList availableKeys() const;
  bool followsDefault() const { return followsDefault_; }
  QComboBox* stationPicker() const { return picker_; }
  QLabel* chip() const { return chip_; }
  QLabel* strip() const { return strip_; }
  QPushButton* customizeButton() const { return customize_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* saveButton() const { return save_; }
  SelectedAppsList* selectedList() const { return selectedList_; }
  AvailableAppsList* availableList() const { return availableList_; }
  QWidget* noStationsNotice() const { return notice_; }

  void _addApp(const QString& key);
  void _removeApp(const QString& key);
  void _moveApp(int from, int gap);
  void _onStationChanged(const std::optional<QString>& id);
  void _enableCustom();
  void _resetToStoreDefault();
  // Returns without writing when there is no station, no users session or a save already running.
  QCoro::Task<> _saveSettings();
  bool saving() const { return saving_; }

 private:
  void _loadStations();
  void _loadStationSettings(const QString& id);
  void rebuild();

  CustomizationEnv env_;
  // Borrowed from the store's documents, not owned; both sessions stay null without a store.
  UsersSettingsSession* users_ = nullptr;
  StoreSettingsSession* store_ = nullptr;
  SettingsSyncMixin* sync_;
  bool initialised_ = false;
  QStringList stations_;
  std::optional<QString> station_;
  QStringList selected_;
  // The keys on offer, reloaded with each station; availableKeys() sets them against selected_.
  QStringList pool_;
  // Decides whether a save passes selected_ or no list at all.
  bool followsDefault_ = true;
  // Passed by reference to the save helper, which sets it and clears it again if the panel still
  // exists.
  bool saving_ = false;

  QWidget* notice_;
  QWidget* body_;
  QComboBox* picker_;
  QLabel* chip_;
  QLabel* strip_;
  QPushButton* customize_;
  QPushButton* reset_;
  QPushButton* save_;
  SelectedAppsList* selectedList_;
  AvailableAppsList* availableList_;
};

}  // namespace kestrio
