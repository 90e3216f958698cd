/*
 * Edits the store-wide tile list and also defines the list and save helpers that the per-station
 * panel uses. The constructor loads the stored list, or the default keys, into selected_, and each
 * edit changes that copy and redraws both lists. Saving turns the copy into standard strings and
 * passes a write callback to saveTileList(), which runs it, looks after the Save button and
 * reports failure. The panel itself handles only success: it marks the sync as dirty, redraws and
 * shows the message.
 */
#include "app/apps/admin/customization/store_wide_apps_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/admin/customization/home_tile_lists.h"
#include "app/data/app_utils.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace home_tiles {

QStringList toKeys(const std::vector<std::string>& keys) {
  QStringList out;
  for (const std::string& key : keys) out << QString::fromStdString(key);
  return out;
}

std::vector<std::string> toStd(const QStringList& keys) {
  std::vector<std::string> out;
  for (const QString& key : keys) out.push_back(key.toStdString());
  return out;
}

// A stored list of "dinein", "kds" comes back as those two in that order; a stored empty list
// gives homeKeys(). An emptied store-wide list therefore reads back as the defaults, not as a
// blank home.
QStringList storeWideOrDefault(const StoreSettingsSession& store) {
  QStringList keys = toKeys(store.get_store_init_page());
  return keys.isEmpty() ? homeKeys() : keys;
}

// The panel, env and write are taken by value so that they live in the coroutine's frame for the
// whole wait. The save button and the saving flag belong to the panel and are valid only as long
// as it is.
QCoro::Task<bool> saveTileList(QPointer<QWidget> panel, QPushButton* save, bool& saving, CustomizationEnv env,
                               std::function<QCoro::Task<SettingSaveResult>()> write) {
  saving = true;
  save->setEnabled(false);
  const SettingSaveResult result = co_await write();
  // Must come before the next two lines: if the panel was destroyed during the write, saving and
  // save both point into freed memory. The outcome of the write is then not reported to anyone.
  if (!panel) co_return false;
  saving = false;
  save->setEnabled(true);
  // The button is enabled again before this test, so the user can retry after a failure.
  if (!result.ok()) {
    customization::plainSnack(
        env, customization::text(env, QStringLiteral("user_save_failed"), QString::fromStdString(result.message())));
    co_return false;
  }
  co_return true;
}

}  // namespace home_tiles

StoreWideAppsPanel::StoreWideAppsPanel(CustomizationEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("storeWideAppsPanel"));
  sync_ = new SettingsSyncMixin(this, "store", env_.shell->localizations(), {});
  const l10n::AppLocalizations t = customization::texts(env_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);

  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(QStringLiteral("▦"), this);
  ui::setRole(icon, "icon");
  head->addWidget(icon);
  auto* title = new QLabel(t.text(QStringLiteral("custom_store_wide_ordering")), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  reset_ = new QPushButton(QStringLiteral("⟳  ") + t.text(QStringLiteral("custom_reset_default")), this);
  ui::setRole(reset_, "tonal");
  connect(reset_, &QPushButton::clicked, this, &StoreWideAppsPanel::_resetToDefault);
  head->addWidget(reset_);
  save_ = new QPushButton(QStringLiteral("💾  ") + t.text(QStringLiteral("save")), this);
  ui::setRole(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { runDetached(_saveSettings()); });
  head->addWidget(save_);
  column->addLayout(head);

  auto* strip = new QLabel(t.text(QStringLiteral("custom_store_wide_strip")), this);
  strip->setWordWrap(true);
  strip->setObjectName(QStringLiteral("infoStrip"));
  strip->setStyleSheet(
      QStringLiteral("QLabel#infoStrip{background:rgba(33,150,243,0.12);color:palette(text);"
                     "border:1px solid rgba(33,150,243,0.4);border-radius:8px;padding:10px;}"));
  column->addWidget(strip);

  auto* lists = new QHBoxLayout;
  selectedList_ = new SelectedAppsList(this);
  availableList_ = new AvailableAppsList(this);
  lists->addWidget(selectedList_, 2);
  lists->addWidget(availableList_, 1);
  column->addLayout(lists, 1);
  connect(selectedList_, &SelectedAppsList::removeRequested, this, &StoreWideAppsPanel::_removeApp);
  connect(selectedList_, &SelectedAppsList::moveRequested, this, &StoreWideAppsPanel::_moveApp);
  connect(availableList_, &AvailableAppsList::addRequested, this, &StoreWideAppsPanel::_addApp);

  if (!initialised_) {
    sync_->initSync(env_.sync);
    // With no store the pointer stays null: the panel shows the default keys and _saveSettings()
    // returns at once.
    if (env_.store) store_ = &env_.store->documents().store();
    _loadSettings();
    initialised_ = true;
  }
  rebuild();
}

void StoreWideAppsPanel::_loadSettings() {
  selected_ = store_ ? home_tiles::storeWideOrDefault(*store_) : homeKeys();
  pool_ = offeredHomeKeys();
}

QStringList StoreWideAppsPanel::availableKeys() const { return home_tiles::availableKeys(pool_, selected_); }

// Redraws both lists together, because adding or removing a key moves it between them. Unlike a
// station's list, this one can always be edited.
void StoreWideAppsPanel::rebuild() {
  const l10n::AppLocalizations& texts = env_.shell->localizations();
  selectedList_->present(selected_, /*editable=*/true, texts);
  availableList_->present(availableKeys(), texts);
}

void StoreWideAppsPanel::_addApp(const QString& key) {
  if (selected_.contains(key)) return;
  QTimer::singleShot(0, this, [this, key] {
    // Two requests for one key may both be queued before the first runs, so the test is repeated
    // here to keep the list free of duplicates.
    if (selected_.contains(key)) return;
    selected_ << key;
    rebuild();
  });
}

void StoreWideAppsPanel::_removeApp(const QString& key) {
  QTimer::singleShot(0, this, [this, key] {
    selected_.removeOne(key);
    rebuild();
  });
}

// Runs at once, unlike adding and removing, which wait for a zero timer.
void StoreWideAppsPanel::_moveApp(int from, int gap) {
  home_tiles::moveKey(selected_, from, gap);
  rebuild();
}

// Goes to the built-in keys, not back to the stored list, and stores nothing until Save.
void StoreWideAppsPanel::_resetToDefault() {
  selected_ = homeKeys();
  rebuild();
}

QCoro::Task<> StoreWideAppsPanel::_saveSettings() {
  if (!store_ || saving_) co_return;
  StoreSettingsSession* store = store_;
  // A snapshot taken at the click: edits made while the write is running stay on screen but are
  // not part of this save.
  const std::vector<std::string> keys = home_tiles::toStd(selected_);
  // The arguments are named, not temporaries of the awaited call: this compiler destroys
  // such temporaries twice.
  std::function<QCoro::Task<SettingSaveResult>()> write = [store, keys] { return store->set_store_init_page(keys); };
  QPointer<QWidget> panel(this);
  CustomizationEnv env = env_;
  const bool saved =
      co_await home_tiles::saveTileList(std::move(panel), save_, saving_, std::move(env), std::move(write));
  // Also taken when the panel is gone, so nothing before this line may use a member after the
  // wait.
  if (!saved) co_return;
  sync_->markDirtyAndNotify();
  rebuild();
  customization::plainSnack(env_, customization::texts(env_).text(QStringLiteral("custom_store_wide_saved")),
                            customization::successColor());
}

}  // namespace kestrio
