/*
 * Builds the editor for one station's home tiles and drives it from two pieces of state: the
 * working list in selected_ and the followsDefault_ flag. The constructor creates the widgets,
 * takes the settings sessions from the store, loads the first station and ends in rebuild(), which
 * redraws everything from that state. User actions change the state and then call rebuild() again,
 * so widgets are never the source of truth. Nothing reaches the users session until
 * _saveSettings(), which hands the write to the save helper shared with the store-wide panel.
 */
#include "app/apps/admin/customization/station_apps_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/admin/customization/home_tile_lists.h"
#include "app/apps/admin/customization/store_wide_apps_panel.h"
#include "app/data/app_utils.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Bare red, green, blue triples without alpha, so that one colour can be used at two opacities in
// the style sheet below.
const QString kStationAppsBlue = QStringLiteral("33,150,243");
const QString kStationAppsOrange = QStringLiteral("245,124,0");

// Both placeholders are filled in one pass, and %2 occurs twice. With "33,150,243" and "modeChip"
// the sheet starts "QLabel#modeChip{background:rgba(33,150,243,0.12)" and the border uses the same
// colour at 0.45. The name must equal the label's objectName, or the selector matches nothing and
// the label stays untinted.
QString stationAppsTint(const QString& rgb, const char* name) {
  return QStringLiteral(
             "QLabel#%1{background:rgba(%2,0.12);color:palette(text);border:1px solid rgba(%2,0.45);"
             "border-radius:8px;padding:8px;}")
      .arg(QLatin1String(name), rgb);
}

}  // namespace

StationAppsPanel::StationAppsPanel(CustomizationEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("stationAppsPanel"));
  sync_ = new SettingsSyncMixin(this, "users", env_.shell->localizations(), {});
  const l10n::AppLocalizations t = customization::texts(env_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);

  // The notice and the body share one column; rebuild() shows exactly one of them, depending on
  // whether there are stations.
  notice_ = new QWidget(this);
  notice_->setObjectName(QStringLiteral("noStations"));
  auto* noticeColumn = new QVBoxLayout(notice_);
  noticeColumn->addStretch();
  for (const auto& [text, role] : {std::pair{QStringLiteral("🖥"), "bignumber"},
                                   std::pair{t.text(QStringLiteral("custom_no_stations")), "title"},
                                   std::pair{t.text(QStringLiteral("custom_no_stations_hint")), "caption"}}) {
    auto* label = new QLabel(text, notice_);
    label->setAlignment(Qt::AlignCenter);
    ui::setRole(label, role);
    noticeColumn->addWidget(label);
  }
  noticeColumn->addStretch();
  column->addWidget(notice_, 1);

  body_ = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(QStringLiteral("🖥"), body_);
  head->addWidget(icon);
  auto* label = new QLabel(t.text(QStringLiteral("custom_station_label")), body_);
  ui::setRole(label, "strong");
  head->addWidget(label);
  picker_ = new QComboBox(body_);
  picker_->setObjectName(QStringLiteral("stationPicker"));
  picker_->setMinimumWidth(160);
  // Index -1 means that nothing is selected, so it is ignored and does not reload a station.
  connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) _onStationChanged(picker_->itemText(index));
  });
  head->addWidget(picker_);
  chip_ = new QLabel(body_);
  chip_->setObjectName(QStringLiteral("modeChip"));
  head->addWidget(chip_);
  head->addStretch();
  customize_ = new QPushButton(QStringLiteral("✎  ") + t.text(QStringLiteral("custom_customize")), body_);
  ui::setRole(customize_, "tonal");
  connect(customize_, &QPushButton::clicked, this, &StationAppsPanel::_enableCustom);
  head->addWidget(customize_);
  reset_ = new QPushButton(QStringLiteral("↺  ") + t.text(QStringLiteral("custom_reset_store_default")), body_);
  ui::setRole(reset_, "tonal");
  connect(reset_, &QPushButton::clicked, this, &StationAppsPanel::_resetToStoreDefault);
  head->addWidget(reset_);
  save_ = new QPushButton(QStringLiteral("💾  ") + t.text(QStringLiteral("save")), body_);
  ui::setRole(save_, "filled");
  // A clicked slot cannot await, so the save coroutine is started detached and reports its own
  // outcome.
  connect(save_, &QPushButton::clicked, this, [this] { runDetached(_saveSettings()); });
  head->addWidget(save_);
  bodyColumn->addLayout(head);
  strip_ = new QLabel(body_);
  strip_->setObjectName(QStringLiteral("modeStrip"));
  strip_->setWordWrap(true);
  bodyColumn->addWidget(strip_);
  auto* lists = new QHBoxLayout;
  selectedList_ = new SelectedAppsList(body_);
  availableList_ = new AvailableAppsList(body_);
  lists->addWidget(selectedList_, 2);
  lists->addWidget(availableList_, 1);
  bodyColumn->addLayout(lists, 1);
  column->addWidget(body_, 1);
  connect(selectedList_, &SelectedAppsList::removeRequested, this, &StationAppsPanel::_removeApp);
  connect(selectedList_, &SelectedAppsList::moveRequested, this, &StationAppsPanel::_moveApp);
  connect(availableList_, &AvailableAppsList::addRequested, this, &StationAppsPanel::_addApp);

  if (!initialised_) {
    sync_->initSync(env_.sync);
    // Without a store both session pointers stay null: no stations are found, the notice is shown
    // and saving returns at once. The pointers have to be set before _loadStations(), which reads
    // through users_.
    if (env_.store) {
      users_ = &env_.store->documents().users();
      store_ = &env_.store->documents().store();
    }
    _loadStations();
    initialised_ = true;
  }
  // Comes last because it touches every widget made above and shows the state that was just
  // loaded.
  rebuild();
}

// Opens on the first station id. With no ids station_ stays empty and pool_ is never filled, which
// is harmless to rebuild() because it returns before using either.
void StationAppsPanel::_loadStations() {
  stations_.clear();
  if (users_) stations_ = home_tiles::toKeys(users_->station_ids());
  if (stations_.isEmpty()) return;
  station_ = stations_.first();
  _loadStationSettings(*station_);
}

// Replaces the working list and the flag together, so unsaved edits for the previous station are
// lost here. An own list that exists but is empty still counts as the station's own; only a
// missing one makes the station follow the store-wide list, or the default keys when there is no
// store session.
void StationAppsPanel::_loadStationSettings(const QString& id) {
  const auto own = users_ ? users_->get_station_init_page(id.toStdString()) : std::nullopt;
  if (own) {
    followsDefault_ = false;
    selected_ = home_tiles::toKeys(*own);
  } else {
    followsDefault_ = true;
    selected_ = store_ ? home_tiles::storeWideOrDefault(*store_) : homeKeys();
  }
  pool_ = offeredHomeKeys();
}

QStringList StationAppsPanel::availableKeys() const { return home_tiles::availableKeys(pool_, selected_); }

// Redraws from state and changes none of it, so it can be called after any edit.
void StationAppsPanel::rebuild() {
  const bool any = !stations_.isEmpty();
  notice_->setVisible(!any);
  body_->setVisible(any);
  if (!any) return;
  {
    // Filling the picker or setting its index would otherwise emit currentIndexChanged, which
    // leads to _onStationChanged(). That would reload the station from the session, wipe the edits
    // being drawn and call rebuild() again from inside itself.
    const QSignalBlocker quiet(picker_);
    // stations_ is filled once, in the constructor, so a differing count simply means that the
    // picker has not been filled yet. Later calls keep its items and only set the index.
    if (picker_->count() != stations_.size()) {
      picker_->clear();
      picker_->addItems(stations_);
    }
    picker_->setCurrentIndex(station_ ? int(stations_.indexOf(*station_)) : -1);
  }
  const l10n::AppLocalizations& texts = env_.shell->localizations();
  chip_->setText(followsDefault_ ? QStringLiteral("ⓘ ") + texts.text(QStringLiteral("custom_using_default"))
                                 : QStringLiteral("✎ ") + texts.text(QStringLiteral("custom_custom_settings")));
  chip_->setStyleSheet(stationAppsTint(followsDefault_ ? kStationAppsBlue : kStationAppsOrange, "modeChip"));
  strip_->setText(
      texts.text(followsDefault_ ? QStringLiteral("custom_default_strip") : QStringLiteral("custom_custom_strip")));
  strip_->setStyleSheet(stationAppsTint(followsDefault_ ? kStationAppsBlue : kStationAppsOrange, "modeStrip"));
  customize_->setVisible(followsDefault_);
  reset_->setVisible(!followsDefault_);
  // While the station follows the store-wide list, its tiles are still shown but cannot be edited,
  // and the list of apps to add is hidden.
  selectedList_->present(selected_, !followsDefault_, texts);
  availableList_->setVisible(!followsDefault_);
  if (!followsDefault_) availableList_->present(availableKeys(), texts);
}

// The change is put off with a zero timer so that the list which sent the signal is not redrawn
// while still handling it. The timer is bound to this, so it does not fire once the panel is
// destroyed.
void StationAppsPanel::_addApp(const QString& key) {
  if (selected_.contains(key)) return;
  QTimer::singleShot(0, this, [this, key] {
    // Checked again because two quick requests for the same key can both pass the first test
    // before either timer runs; the second one then stops here and the key is added once.
    if (selected_.contains(key)) return;
    selected_ << key;
    rebuild();
  });
}

void StationAppsPanel::_removeApp(const QString& key) {
  QTimer::singleShot(0, this, [this, key] {
    // Removes one occurrence and does nothing when the key is already gone, so a repeated request
    // does no harm.
    selected_.removeOne(key);
    rebuild();
  });
}

void StationAppsPanel::_moveApp(int from, int gap) {
  home_tiles::moveKey(selected_, from, gap);
  rebuild();
}

// Also called directly, not just by the picker; rebuild() then moves the picker to match. A
// missing or empty id leaves the current station and its edits alone.
void StationAppsPanel::_onStationChanged(const std::optional<QString>& id) {
  if (!id || id->isEmpty()) return;
  station_ = *id;
  _loadStationSettings(*id);
  rebuild();
}

// Leaves selected_ as it is, so the store-wide tiles on screen become the starting point of the
// station's own list. Nothing is stored until Save.
void StationAppsPanel::_enableCustom() {
  followsDefault_ = false;
  rebuild();
}

// Drops the station's edits and shows the store-wide list again. Only the screen changes here; the
// next save then passes no list for the station.
void StationAppsPanel::_resetToStoreDefault() {
  followsDefault_ = true;
  selected_ = store_ ? home_tiles::storeWideOrDefault(*store_) : homeKeys();
  rebuild();
}

QCoro::Task<> StationAppsPanel::_saveSettings() {
  // Without a station or a users session there is nothing to write, and saving_ stops a second
  // save from starting while one is running.
  if (!station_ || !users_ || saving_) co_return;
  // Copied because the user may pick another station while the write is running. A save begun for
  // "Bar" still writes to "Bar" and names "Bar" in its message, even if "Front" is on screen by
  // then.
  const QString station = *station_;
  // Left empty when the station follows the store-wide list, which differs from an own list with
  // no tiles in it.
  std::optional<std::vector<std::string>> keys;
  if (!followsDefault_) keys = home_tiles::toStd(selected_);
  UsersSettingsSession* users = users_;
  // The arguments are named, not temporaries of the awaited call: this compiler destroys
  // such temporaries twice.
  std::function<QCoro::Task<SettingSaveResult>()> write = [users, station, keys] {
    return users->set_station_init_page(station.toStdString(), keys);
  };
  // The panel can be destroyed during the wait. The guarded pointer lets the helper notice that,
  // and the copied env gives it something to use that does not live in the panel.
  QPointer<QWidget> panel(this);
  CustomizationEnv env = env_;
  const bool saved =
      co_await home_tiles::saveTileList(std::move(panel), save_, saving_, std::move(env), std::move(write));
  // False means a failed write, already reported by the helper, or a panel that is gone. In the
  // second case no member may be touched, so this test must come before everything below.
  if (!saved) co_return;
  sync_->markDirtyAndNotify();
  rebuild();
  customization::plainSnack(env_, customization::text(env_, QStringLiteral("custom_station_saved"), station),
                            customization::successColor());
}

}  // namespace kestrio
