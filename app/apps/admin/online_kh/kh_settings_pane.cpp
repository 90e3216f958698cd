/*
 * Edits the KitchenHub settings of the "thirdparty" document and fetches the store record for an
 * API key. The document is read into fields_, a map of texts that the inputs, the card and the
 * saves all share. Typing or choosing a station updates one entry and saves at once, while Init
 * asks the service, replaces the store entries, saves and then registers the store mapping.
 * refresh puts the current state on show after each step that changes it. The saves and Init are
 * coroutines that may outlast the pane, so they check that it still exists before they touch it
 * again.
 */
#include "app/apps/admin/online_kh/kh_settings_pane.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "app/mixins/settings_sync_mixin.h"
#include "app/services/delivery/kh_service.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/state/users_settings_session.h"
#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString khPaneText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QLabel* khPaneLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, role);
  return label;
}

QFrame* khPaneDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  ui::setRole(line, "divider");
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// The keys that _hydrate reads and _persist writes. Anything else in the settings object, such as
// the kitchen routing, passes through a save unchanged. A new key needs the array size raised here
// and in the class.
const char* const KhSettingsPane::kKeys[12] = {"api_key", "prep_time", "station", "name", "email",    "phone",
                                               "street",  "city",      "state",   "zip",  "latitude", "longitude"};

KhSettingsPane::KhSettingsPane(KhPaneDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // Shell, document and api are used later without a check, so a missing one stops construction.
  // The users session may be null, which leaves the station list empty.
  if (!deps_.shell || !deps_.document || !deps_.api) throw std::logic_error("KitchenHub pane built without its store");
  setObjectName(QStringLiteral("khSettingsPane"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Has to exist before the first save, which reports the change through it.
  sync_ = new SettingsSyncMixin(this, "thirdparty", deps_.shell->localizations(), {});
  sync_->initSync(deps_.sync);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  column->addWidget(scroll);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(24, 16, 24, 16);
  list->setSpacing(12);
  scroll->setWidget(content);

  auto* keyBlock = new QHBoxLayout;
  keyBlock->setSpacing(16);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  auto* keyLabel =
      khPaneLabel(deps_.shell->localizations().text(QStringLiteral("online_api_key")), "fieldlabel", content);
  keyLabel->setMinimumWidth(140);
  grid->addWidget(keyLabel, 0, 0);
  key_ = new QLineEdit(content);
  key_->setObjectName(QStringLiteral("khApiKey"));
  grid->addWidget(key_, 0, 1);
  grid->addWidget(
      khPaneLabel(deps_.shell->localizations().text(QStringLiteral("online_auto_station")), "fieldlabel", content), 1,
      0);
  stations_ = new QComboBox(content);
  stations_->setObjectName(QStringLiteral("khStation"));
  // The stations must be in the list before _hydrate looks up the stored one.
  if (deps_.users)
    for (const std::string& id : deps_.users->station_ids()) stations_->addItem(QString::fromStdString(id));
  grid->addWidget(stations_, 1, 1);
  keyBlock->addLayout(grid, 1);
  init_ = new QPushButton(deps_.shell->localizations().text(QStringLiteral("kh_init")), content);
  init_->setObjectName(QStringLiteral("khInit"));
  ui::setRole(init_, "filled");
  init_->setMinimumWidth(120);
  init_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  // The bar sits in a layout inside the button itself, in the place of the label that refresh
  // blanks during a request.
  auto* busyLayout = new QVBoxLayout(init_);
  busy_ = new QProgressBar(init_);
  // An empty range makes the bar show activity without an amount.
  busy_->setRange(0, 0);
  busy_->setTextVisible(false);
  busy_->setFixedSize(48, 6);
  busy_->hide();
  busyLayout->addWidget(busy_, 0, Qt::AlignCenter);
  keyBlock->addWidget(init_);
  list->addLayout(keyBlock);

  errorLabel_ = khPaneLabel({}, "error", content);
  errorLabel_->setObjectName(QStringLiteral("khError"));
  errorLabel_->setWordWrap(true);
  list->addWidget(errorLabel_);
  successLabel_ = khPaneLabel({}, "success", content);
  successLabel_->setObjectName(QStringLiteral("khSuccess"));
  list->addWidget(successLabel_);
  list->addWidget(khPaneDivider(content));

  auto* prepRow = new QHBoxLayout;
  auto* prepLabel =
      khPaneLabel(deps_.shell->localizations().text(QStringLiteral("kh_prep_time")), "fieldlabel", content);
  prepLabel->setMinimumWidth(140);
  prepRow->addWidget(prepLabel);
  prep_ = new QLineEdit(content);
  prep_->setObjectName(QStringLiteral("khPrepTime"));
  // This is a hint for on-screen keyboards and not a check: any text, also an empty one, is
  // accepted and saved.
  prep_->setInputMethodHints(Qt::ImhDigitsOnly);
  prep_->setMaximumWidth(160);
  prepRow->addWidget(prep_);
  prepRow->addStretch(1);
  list->addLayout(prepRow);
  list->addWidget(khPaneLabel(deps_.shell->localizations().text(QStringLiteral("kh_hold_note")), "caption", content));
  list->addWidget(khPaneDivider(content));
  // A layout of its own keeps the place of the card, so each rebuilt card lands above the stretch.
  cardSlot_ = new QVBoxLayout;
  list->addLayout(cardSlot_);
  list->addStretch(1);

  // Needs all the widgets above, since it fills the inputs and ends in refresh.
  _hydrate();
  // Every change is saved as typed; hydrating above does not count as one.
  connect(key_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Kept with its spaces; _applyApiKey trims a copy for the service.
    fields_["api_key"] = text;
    (void)_persist();
  });
  connect(prep_, &QLineEdit::textEdited, this, [this](const QString& text) {
    fields_["prep_time"] = text;
    (void)_persist();
  });
  // activated fires only for a choice by the user, so setting the index in code does not save.
  connect(stations_, &QComboBox::activated, this, [this](int index) {
    fields_["station"] = index < 0 ? QString() : stations_->itemText(index);
    (void)_persist();
  });
  // Nobody awaits the task, so it handles its own errors and guards against the pane being closed.
  connect(init_, &QPushButton::clicked, this, [this] { (void)_applyApiKey(); });
}

QWidget* KhSettingsPane::buildSyncButton(QWidget* parent) {
  return sync_->buildSyncButton(parent, deps_.shell->themeData().appBarForeground());
}

// An unknown key gives an empty text and adds no entry.
QString KhSettingsPane::field(const std::string& key) const {
  auto it = fields_.find(key);
  return it == fields_.end() ? QString() : it->second;
}

// Applies to messages shown from now on; timers already running keep their time.
void KhSettingsPane::setMessageLifetimes(int initMs, int clearedMs) {
  initLifetimeMs_ = initMs;
  clearedLifetimeMs_ = clearedMs;
}

void KhSettingsPane::_hydrate() {
  const Json& stored = deps_.document->curr({"data", "settings"});
  for (const char* key : kKeys) fields_[key] = khPaneText(stored, key);
  // The default is for a missing or null value only, so a field the user emptied stays empty when
  // the pane is reopened. The 15 is just shown at first and reaches the document with the next
  // save.
  if (!stored.is_object() || !stored.contains("prep_time") || stored["prep_time"].is_null())
    fields_["prep_time"] = "15";
  key_->setText(fields_["api_key"]);
  prep_->setText(fields_["prep_time"]);
  const QString station = fields_["station"];
  // A stored station that is no longer in the list gives -1, so none is shown, but fields_ keeps
  // it and the next save writes it back.
  stations_->setCurrentIndex(station.isEmpty() ? -1 : stations_->findText(station));
  refresh();
}

QCoro::Task<> KhSettingsPane::_persist() {
  // Starts from the document's present value and not from what was read at opening, so a routing
  // saved by the menu tab in between is kept.
  Json stored = deps_.document->curr({"data", "settings"});
  if (!stored.is_object()) stored = Json::object();
  // Every value is written as text, so a stored number 20 becomes "20" at the first save,
  // whichever field was changed.
  for (const char* key : kKeys) stored[key] = fields_[key].toStdString();
  QPointer<KhSettingsPane> self(this);
  JsonPath path{"data", "settings"};
  co_await deps_.document->set_curr_and_save(std::move(path), std::move(stored));
  // The pane may have been destroyed during the save, and sync_ with it.
  if (self) sync_->markDirtyAndNotify();
}

void KhSettingsPane::showSuccess(const QString& text, int lifetimeMs) {
  success_ = text;
  // Ties the timer to this message. If a second message comes before the first timer ends, that
  // timer finds a newer number and leaves the new text alone. The caller has to call refresh to
  // show the text.
  const int generation = ++successGeneration_;
  QTimer::singleShot(lifetimeMs, this, [this, generation] {
    if (generation != successGeneration_) return;
    success_.clear();
    refresh();
  });
}

// With a blank key it only clears the store fields and saves. Otherwise it fetches, saves and
// maps, in that order. If the fetch throws, the fields stay as they were; if the mapping throws,
// the new record is already saved and the error is shown beside it.
QCoro::Task<> KhSettingsPane::_applyApiKey() {
  const QString key = fields_["api_key"].trimmed();
  QPointer<KhSettingsPane> self(this);
  if (key.isEmpty()) {
    // Key, station and preparation time are not in this list and so survive the clearing.
    for (const char* store : {"name", "email", "phone", "street", "city", "state", "zip", "latitude", "longitude"})
      fields_[store].clear();
    error_.clear();
    showSuccess(deps_.shell->localizations().text(QStringLiteral("kh_settings_cleared")), clearedLifetimeMs_);
    refresh();
    co_await _persist();
    co_return;
  }
  // Set and shown before the first await, so the button is already disabled when control returns
  // to the event loop and a second click cannot start another run.
  applying_ = true;
  error_.clear();
  success_.clear();
  refresh();
  KhAdminApi* api = deps_.api;
  const QString storeId = deps_.storeId;
  try {
    const Json reply = co_await api->getStore(key);
    if (!self) co_return;
    // Without a result object the reply itself is taken as the record, so both shapes work.
    const Json& result = reply.is_object() && reply.contains("result") ? reply["result"] : Json();
    const Json record = result.is_object() ? result : reply;
    // Pairs each settings key with its name in the record, such as zip with zipcode. E-mail and
    // phone are absent, so Init keeps them.
    const std::pair<const char*, const char*> from[] = {{"name", "name"},    {"street", "street"}, {"city", "city"},
                                                        {"state", "state"},  {"zip", "zipcode"},   {"latitude", "lat"},
                                                        {"longitude", "lon"}};
    // A value missing from the record becomes empty, so nothing of the previous store lingers: a
    // record with only a city also clears the street.
    for (const auto& [field, source] : from) fields_[field] = khPaneText(record, source);
    co_await _persist();
    if (!self) co_return;
    const QString station = fields_["station"].trimmed();
    // A blank station is passed as no value rather than as an empty text.
    std::optional<QString> mapStation;
    if (!station.isEmpty()) mapStation = station;
    co_await api->upsertStoreMap(key, mapStation, storeId);
    if (!self) co_return;
    applying_ = false;
    // Tested apart from the text, so that a missing or null name reads "Store: Unknown".
    const bool named = record.is_object() && record.contains("name") && !record["name"].is_null();
    showSuccess(QStringLiteral("Store: ") + (named ? khPaneText(record, "name") : QStringLiteral("Unknown")),
                initLifetimeMs_);
    error_.clear();
    refresh();
  } catch (const std::exception& e) {
    // An await can also end in an error after the pane is gone, so the check comes before any
    // member is touched.
    if (!self) co_return;
    applying_ = false;
    error_ = QStringLiteral("warning: Exception: ") + QString::fromUtf8(e.what());
    success_.clear();
    refresh();
  }
}

// Carries the state over to the widgets and changes no field itself, so it can be called after any
// change. The message labels are hidden while empty and then take no room.
void KhSettingsPane::refresh() {
  init_->setEnabled(!applying_);
  init_->setText(applying_ ? QString() : deps_.shell->localizations().text(QStringLiteral("kh_init")));
  busy_->setVisible(applying_);
  errorLabel_->setText(error_);
  errorLabel_->setVisible(!error_.isEmpty());
  successLabel_->setText(success_);
  successLabel_->setVisible(!success_.isEmpty());
  rebuildCard();
}

void KhSettingsPane::rebuildCard() {
  if (card_) {
    // deleteLater waits for the event loop, so the old card is hidden at once to keep two cards
    // from showing together.
    card_->hide();
    card_->deleteLater();
  }
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("khStoreCard"));
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(16, 12, 16, 14);
  col->setSpacing(6);
  // The name alone decides: a record with a city but no name still shows the hint.
  if (fields_["name"].isEmpty()) {
    col->addWidget(
        khPaneLabel(QStringLiteral("\u24D8  ") + deps_.shell->localizations().text(QStringLiteral("kh_no_store_info")),
                    "caption", card));
  } else {
    col->addWidget(
        khPaneLabel(deps_.shell->localizations().text(QStringLiteral("kh_restaurant_info")), "heading", card));
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(12);
    int at = 0;
    // Both cells use the same row number, which goes up only after the value is placed. Rows left
    // out for empty fields therefore leave no gap.
    const auto row = [&](const char* label, const QString& value) {
      rows->addWidget(khPaneLabel(deps_.shell->localizations().text(QString::fromLatin1(label)), "fieldlabel", card),
                      at, 0);
      rows->addWidget(new QLabel(value, card), at++, 1);
    };
    row("kh_name_row", fields_["name"]);
    if (!fields_["email"].isEmpty()) row("kh_email_row", fields_["email"]);
    if (!fields_["phone"].isEmpty()) row("kh_phone_row", fields_["phone"]);
    QStringList parts;
    // Empty parts are left out before joining, so no stray commas appear: only Salem and 97201
    // give "Salem, 97201".
    for (const char* key : {"street", "city", "state", "zip"})
      if (!fields_[key].isEmpty()) parts << fields_[key];
    if (!parts.isEmpty()) row("kh_address_row", parts.join(QStringLiteral(", ")));
    rows->setColumnStretch(1, 1);
    col->addLayout(rows);
  }
  // The card was made without a parent; adding it to the slot gives it one, and with that an
  // owner.
  cardSlot_->addWidget(card);
  card_ = card;
}

}  // namespace kestrio
