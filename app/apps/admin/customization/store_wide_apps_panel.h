#pragma once
// The store-wide home tiles: which apps the store home shows and in what order, for
// every station without a list of its own. Edits stay in the panel until Save.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/apps/admin/customization/customization_env.h"
#include "app/state/setting_session.h"

class QPushButton;

namespace kestrio {

class AvailableAppsList;
class SelectedAppsList;
class SettingsSyncMixin;
class StoreSettingsSession;

class StoreWideAppsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StoreWideAppsPanel(CustomizationEnv env, QWidget* parent = nullptr);

  const QStringList& selectedKeys() const { return selected_; }
  QStringList availableKeys() const;
  SelectedAppsList* selectedList() const { return selectedList_; }
  AvailableAppsList* availableList() const { return availableList_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* resetButton() const { return reset_; }

  // Both wait for the current event to end and do nothing once the panel has gone.
  void _addApp(const QString& key);
  void _removeApp(const QString& key);
  void _moveApp(int from, int gap);
  void _resetToDefault();
  // Awaits the write: "saved" once it went through, "Save failed: <error>" otherwise.
  QCoro::Task<> _saveSettings();
  bool saving() const { return saving_; }

 private:
  void _loadSettings();
  void rebuild();

  CustomizationEnv env_;
  StoreSettingsSession* store_ = nullptr;
  SettingsSyncMixin* sync_;
  bool initialised_ = false;
  QStringList selected_;
  QStringList pool_;
  SelectedAppsList* selectedList_;
  AvailableAppsList* availableList_;
  QPushButton* reset_;
  QPushButton* save_;
  bool saving_ = false;
};

namespace home_tiles {
QStringList toKeys(const std::vector<std::string>& keys);
std::vector<std::string> toStd(const QStringList& keys);
// A copy of the store-wide list, or of the default keys when it is empty.
QStringList storeWideOrDefault(const StoreSettingsSession& store);
// One save of a panel's tile list: `saving` is set and Save held while `write` runs; a
// failure says "Save failed: <error>" and keeps the chosen list on screen for another
// try. True when it saved and the panel is still there.
QCoro::Task<bool> saveTileList(QPointer<QWidget> panel, QPushButton* save, bool& saving, CustomizationEnv env,
                               std::function<QCoro::Task<SettingSaveResult>()> write);
}  // namespace home_tiles

}  // namespace kestrio
