#pragma once
// The store's weekly opening hours ("store" document, data.hours): per day whether the
// store opens and its opening periods. Edits stay in the page's working copy until
// Save writes the whole week.
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/admin/common/admin_settings_page.h"
#include "kestrio/json.h"

class QPushButton;
class QScrollArea;

namespace kestrio {

class AppBar;
class SettingsSyncMixin;
class SnackBarHost;

// The seven day keys, Sunday first.
extern const char* const kStoreHoursDays[7];

// "h:m" read leniently: hour 9 when the first part is not a whole number, minute 0
// when the second is not one or is missing.
QTime _parseTime(const QString& text);
// "07:05": both parts two digits.
QString _formatTime(QTime time);
// The week the page starts from: a copy of hours when it is a non-empty map, else
// every day open with one slot from 09:00 to 17:00.
Json storeHoursWorkingCopy(const Json& hours);

class StoreHoursPage : public QWidget {
  Q_OBJECT
 public:
  using TimePicker = std::function<std::optional<QTime>(QWidget* host, QTime initial)>;
  // picker: the time picker (a dialog when none).
  explicit StoreHoursPage(AdminPageDeps deps, TimePicker picker = {}, QWidget* parent = nullptr);

  const Json& hours() const { return hours_; }

  void _toggleDay(const std::string& day, bool enabled);
  void _addSlot(const std::string& day);
  void _removeSlot(const std::string& day, int index);
  void _updateSlot(const std::string& day, int index, const std::string& key, const QString& value);
  void _save();
  // Opens the picker on a slot's "open" or "close" time and stores the choice.
  void pickSlotTime(const std::string& day, int index, const std::string& key);

  QPushButton* saveButton() const { return save_; }
  QWidget* syncButton() const { return syncButton_; }
  QString lastSnack() const { return lastSnack_; }

 protected:
  // The outlined buttons take their colour from the palette the page lands in.
  void changeEvent(QEvent* event) override;

 private:
  Json& dayEntry(const std::string& day);
  void rebuild();
  QWidget* buildDay(const std::string& day, QWidget* parent);
  void snack(const QString& message);

  AdminPageDeps deps_;
  TimePicker picker_;
  Json hours_ = Json::object();
  AppBar* bar_;
  QPushButton* save_;
  QScrollArea* scroll_;
  SettingsSyncMixin* sync_;
  QWidget* syncButton_ = nullptr;
  SnackBarHost* snacks_;
  QString lastSnack_;
  bool rebuildPending_ = false;
};

// The page over the open store's "store" document; null outside an open store.
QWidget* buildStoreHoursPage(const AdminPageContext& context);

}  // namespace kestrio
