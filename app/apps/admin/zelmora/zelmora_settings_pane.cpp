/*
 * Edits the data.settings object of the document: key, restaurant id, station, fetch interval and
 * local id flag, plus a card describing the restaurant. _hydrate() fills the fields from the
 * document, _save() writes them back, and _applyApiKey() first fetches the restaurant with the
 * typed key, then saves and registers the store mapping. State lives in station_, demo_, info_,
 * applying_, success_ and error_; refresh() draws the status widgets and the card from it, so a
 * change to these members shows only after refresh(). The coroutines can outlive the pane and
 * check a QPointer before touching members after a wait.
 */
#include "app/apps/admin/zelmora/zelmora_settings_pane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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

#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/store_shell.h"
#include "app/state/setting_session.h"
#include "app/state/users_settings_session.h"
#include "app/theme/theme_data.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kZelmoraSettingsPaneTag = QStringLiteral("ZelmoraSettingsPane");
constexpr int kZelmoraSuccessLifetimeMs = 5000;

// Any value that is not a text becomes an empty string, so a line edit is never filled with JSON.
QString zelmoraPaneText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A text of the record: "N/A" when missing; none when it is of another kind.
std::optional<QString> zelmoraCardText(const Json& map, const char* key) {
  // The two failure results mean different things to the card: "N/A" is a gap to show, while
  // nullopt makes zelmoraRestaurantCard() give up the whole card.
  if (!map.is_object()) return QStringLiteral("N/A");
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return QStringLiteral("N/A");
  if (!it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// A map of the record; null when missing, none when it is of another kind.
std::optional<Json> zelmoraCardMap(const Json& map, const char* key) {
  // A null result can be passed on to these helpers as it is: zelmoraCardText() then answers
  // "N/A", zelmoraCardFlag() false and zelmoraCardMap() null again.
  if (!map.is_object()) return Json();
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return Json();
  if (!it->is_object()) return std::nullopt;
  return *it;
}

// Only a JSON true counts; 1 and "true" both read as false.
bool zelmoraCardFlag(const Json& map, const char* key) {
  if (!map.is_object()) return false;
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

QLabel* zelmoraPaneLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, role);
  return label;
}

}  // namespace

// The fallback sets the kind of the result as well as the default, so callers can rely on getting
// a value of its type.
Json zelmoraSettingValue(const Json& settings, const char* key, const Json& fallback) {
  if (!settings.is_object()) return fallback;
  auto it = settings.find(key);
  if (it == settings.end() || it->is_null()) return fallback;
  const Json& value = *it;
  // The JSON library keeps signed and unsigned integers as separate types, so a parsed 5 and a
  // fallback of 0 may differ in type() though both are integers. The second test lets them match.
  const bool sameKind = value.type() == fallback.type() || (value.is_number_integer() && fallback.is_number_integer());
  if (sameKind) return value;
  // _save() writes auto_fetch as a number while _hydrate() asks for it with the fallback "0": a
  // stored 15 thus comes back as the text "15".
  if (fallback.is_string()) return value.dump();
  return fallback;
}

// settings and settings.generalSettings must be objects, or there is no card. The parts below them
// may be missing and only leave gaps, but one of the wrong kind also means no card.
std::optional<ZelmoraRestaurantCard> zelmoraRestaurantCard(const Json& record, const l10n::AppLocalizations& texts) {
  if (!record.is_object()) return std::nullopt;
  auto settings = record.find("settings");
  if (settings == record.end() || !settings->is_object()) return std::nullopt;
  auto general = settings->find("generalSettings");
  if (general == settings->end() || !general->is_object()) return std::nullopt;
  const auto basic = zelmoraCardMap(*general, "basic");
  const auto location = zelmoraCardMap(*general, "location");
  const auto payment = zelmoraCardMap(*settings, "paymentSettings");
  if (!basic || !location || !payment) return std::nullopt;
  const auto types = zelmoraCardMap(*payment, "payment_types");
  if (!types) return std::nullopt;
  ZelmoraRestaurantCard card;
  const auto name = zelmoraCardText(*basic, "restaurant_name");
  const auto email = zelmoraCardText(*basic, "email_id");
  const auto phone = zelmoraCardText(*basic, "phone_number");
  if (!name || !email || !phone) return std::nullopt;
  // The record's gaps are found by the English mark, then shown in the screen's language.
  const auto shown = [&](const QString& text) {
    return text == QStringLiteral("N/A") ? texts.text(QStringLiteral("zelmora_not_available")) : text;
  };
  card.name = shown(*name);
  card.email = shown(*email);
  card.phone = shown(*phone);
  // Gaps and empty parts are skipped: street "1 Main St", no city, state "TX" and an empty postal
  // code give "1 Main St, TX".
  QStringList parts;
  for (const char* key : {"street", "city", "state", "postal_code"}) {
    const auto part = zelmoraCardText(*location, key);
    // A part that is present but not a text, such as a postal code stored as a number, ends the
    // whole card.
    if (!part) return std::nullopt;
    if (*part != QStringLiteral("N/A") && !part->isEmpty()) parts << *part;
  }
  card.address = parts.isEmpty() ? shown(QStringLiteral("N/A")) : parts.join(QStringLiteral(", "));
  card.cash = zelmoraCardFlag(*types, "pay_by_cash");
  card.card = zelmoraCardFlag(*types, "pay_by_card");
  return card;
}

// Follows the path by pointer, without copying the nested objects. A missing step, or a last value
// that is not a text, gives the translated "unknown", so the success message can be built from any
// record.
QString zelmoraRestaurantName(const Json& record, const l10n::AppLocalizations& texts) {
  const QString unknown = texts.text(QStringLiteral("zelmora_unknown"));
  const Json* at = &record;
  for (const char* key : {"settings", "generalSettings", "basic", "restaurant_name"}) {
    if (!at->is_object()) return unknown;
    auto it = at->find(key);
    if (it == at->end()) return unknown;
    at = &*it;
  }
  return at->is_string() ? QString::fromStdString(at->get<std::string>()) : unknown;
}

ZelmoraSettingsPane::ZelmoraSettingsPane(ZelmoraPaneDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // Checked before the first use, since everything below dereferences these pointers. users is
  // optional and tested where it is needed.
  if (!deps_.shell || !deps_.document || !deps_.api) throw std::logic_error("Zelmora pane built without its store");
  setObjectName(QStringLiteral("zelmoraSettingsPane"));
  ui::setRole(this, "page");
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so.
  setAttribute(Qt::WA_StyledBackground);
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  sync_ = new SettingsSyncMixin(this, "zelmora", texts, {});
  sync_->initSync(deps_.sync);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll, 1);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(24, 16, 24, 16);
  list->setSpacing(12);
  scroll->setWidget(content);

  // The demo row.
  auto* demoRow = new QHBoxLayout;
  auto* demoLabel = zelmoraPaneLabel(texts.text(QStringLiteral("online_demo")), "fieldlabel", content);
  demoLabel->setMinimumWidth(140);
  demoRow->addWidget(demoLabel);
  demoStatus_ = new QLabel(content);
  demoStatus_->setObjectName(QStringLiteral("zelmoraDemoStatus"));
  demoRow->addWidget(demoStatus_, 1);
  useDemo_ = new QPushButton(texts.text(QStringLiteral("zelmora_use_demo")), content);
  useDemo_->setObjectName(QStringLiteral("zelmoraUseDemo"));
  ui::setRole(useDemo_, "tonal");
  connect(useDemo_, &QPushButton::clicked, this, &ZelmoraSettingsPane::useDemo);
  demoRow->addWidget(useDemo_);
  list->addLayout(demoRow);

  // The key, restaurant and station rows beside one tall Apply.
  auto* keyBlock = new QHBoxLayout;
  keyBlock->setSpacing(16);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  const auto row = [&](int at, const QString& label, QWidget* field) {
    auto* name = zelmoraPaneLabel(label, "fieldlabel", content);
    name->setMinimumWidth(140);
    grid->addWidget(name, at, 0);
    grid->addWidget(field, at, 1);
  };
  key_ = new QLineEdit(content);
  key_->setObjectName(QStringLiteral("zelmoraApiKey"));
  key_->setEchoMode(QLineEdit::Password);
  row(0, texts.text(QStringLiteral("online_api_key")), key_);
  restaurant_ = new QLineEdit(content);
  restaurant_->setObjectName(QStringLiteral("zelmoraRestaurantId"));
  row(1, texts.text(QStringLiteral("zelmora_restaurant_id")), restaurant_);
  stations_ = new QComboBox(content);
  stations_->setObjectName(QStringLiteral("zelmoraStation"));
  // Without a users session the station box stays empty; a station already saved is still held in
  // station_.
  if (deps_.users)
    for (const std::string& id : deps_.users->station_ids()) stations_->addItem(QString::fromStdString(id));
  // activated fires for a choice made by the user, not for setCurrentIndex(), so showing a stored
  // station that is not in the list does not overwrite station_.
  connect(stations_, &QComboBox::activated, this, [this](int index) { station_ = stations_->itemText(index); });
  row(2, texts.text(QStringLiteral("online_auto_station")), stations_);
  keyBlock->addLayout(grid, 1);
  apply_ = new QPushButton(texts.text(QStringLiteral("guest_apply")), content);
  apply_->setObjectName(QStringLiteral("zelmoraApply"));
  ui::setRole(apply_, "filled");
  apply_->setMinimumWidth(120);
  // Expanding vertically makes the button as tall as the three rows of the grid beside it.
  apply_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* busyLayout = new QVBoxLayout(apply_);
  applyBusy_ = new QProgressBar(apply_);
  // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
  applyBusy_->setRange(0, 0);
  applyBusy_->setTextVisible(false);
  applyBusy_->setFixedSize(48, 6);
  applyBusy_->hide();
  busyLayout->addWidget(applyBusy_, 0, Qt::AlignCenter);
  // The task is dropped on purpose: the coroutine runs on by itself and reports through error_ and
  // success_.
  connect(apply_, &QPushButton::clicked, this, [this] { (void)_applyApiKey(); });
  keyBlock->addWidget(apply_);
  list->addLayout(keyBlock);

  successLabel_ = zelmoraPaneLabel({}, "success", content);
  successLabel_->setObjectName(QStringLiteral("zelmoraSuccess"));
  successLabel_->setWordWrap(true);
  list->addWidget(successLabel_);
  errorLabel_ = zelmoraPaneLabel({}, "error", content);
  errorLabel_->setObjectName(QStringLiteral("zelmoraError"));
  errorLabel_->setWordWrap(true);
  list->addWidget(errorLabel_);

  auto* fetchRow = new QHBoxLayout;
  auto* fetchLabel = zelmoraPaneLabel(texts.text(QStringLiteral("online_auto_fetch")), "fieldlabel", content);
  fetchLabel->setMinimumWidth(140);
  fetchRow->addWidget(fetchLabel);
  autoFetch_ = new QLineEdit(content);
  autoFetch_->setObjectName(QStringLiteral("zelmoraAutoFetch"));
  // This is only a hint for on-screen keyboards and does not stop other characters; _save() deals
  // with text that is not a number.
  autoFetch_->setInputMethodHints(Qt::ImhDigitsOnly);
  autoFetch_->setMaximumWidth(160);
  fetchRow->addWidget(autoFetch_);
  fetchRow->addStretch(1);
  list->addLayout(fetchRow);

  auto* localRow = new QHBoxLayout;
  auto* localLabel = zelmoraPaneLabel(texts.text(QStringLiteral("online_local_id")), "fieldlabel", content);
  localLabel->setMinimumWidth(140);
  localRow->addWidget(localLabel);
  localId_ = new QCheckBox(content);
  localId_->setObjectName(QStringLiteral("zelmoraLocalId"));
  localRow->addWidget(localId_);
  localRow->addStretch(1);
  list->addLayout(localRow);

  // An empty layout that holds the card's place in the column, so rebuildCard() can add and remove
  // it without knowing its index.
  cardSlot_ = new QVBoxLayout;
  list->addLayout(cardSlot_);
  list->addStretch(1);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(24, 8, 24, 16);
  footer->addStretch(1);
  auto* update = new QPushButton(texts.text(QStringLiteral("customer_update")), this);
  update->setObjectName(QStringLiteral("zelmoraUpdate"));
  ui::setRole(update, "filled");
  update->setMinimumWidth(140);
  connect(update, &QPushButton::clicked, this, [this] { (void)_save(); });
  footer->addWidget(update);
  column->addLayout(footer);

  // The order matters: _loadRestaurantInfo() reads the key field and info_, both of which
  // _hydrate() fills.
  _hydrate();
  (void)_loadRestaurantInfo();
}

// Returns a copy that is an object even when nothing is stored, so callers can look up and assign
// keys without testing it first.
Json ZelmoraSettingsPane::settings() const {
  const Json& stored = deps_.document->curr({"data", "settings"});
  return stored.is_object() ? stored : Json::object();
}

QWidget* ZelmoraSettingsPane::buildSyncButton(QWidget* parent) {
  return sync_->buildSyncButton(parent, deps_.shell->themeData().appBarForeground());
}

void ZelmoraSettingsPane::_hydrate() {
  const Json stored = settings();
  key_->setText(zelmoraPaneText(zelmoraSettingValue(stored, "api_key", "")));
  restaurant_->setText(zelmoraPaneText(zelmoraSettingValue(stored, "restaurant_id", "")));
  station_ = zelmoraPaneText(zelmoraSettingValue(stored, "station", ""));
  autoFetch_->setText(zelmoraPaneText(zelmoraSettingValue(stored, "auto_fetch", "0")));
  // get<bool>() cannot meet another type here, because with a fallback of false the helper returns
  // a boolean in every case.
  localId_->setChecked(zelmoraSettingValue(stored, "local_id", false).get<bool>());
  const QString demoKey = deps_.api->demoKey();
  // The emptiness test keeps an empty key field from matching an empty demo key and being shown as
  // demo mode.
  demo_ = !demoKey.isEmpty() && key_->text().trimmed() == demoKey;
  auto info = stored.find("restaurant_info");
  if (info != stored.end() && info->is_object()) info_ = *info;
  // A station missing from the list gives -1 from findText(), so the box shows nothing while
  // station_ keeps the stored value and _save() writes it back.
  stations_->setCurrentIndex(station_.isEmpty() ? -1 : stations_->findText(station_));
  refresh();
}

// Fetches the record only when there is a key and no stored record, so opening the pane usually
// costs no request once one has been saved.
QCoro::Task<> ZelmoraSettingsPane::_loadRestaurantInfo() {
  const QString key = key_->text().trimmed();
  if (key.isEmpty() || info_) co_return;
  QPointer<ZelmoraSettingsPane> self(this);
  // Copied to a local because the save below happens even if the pane has been closed during the
  // request. The document itself must still exist at that point.
  SettingSession* document = deps_.document;
  try {
    Json record = co_await deps_.api->getRestaurant(key);
    // Read after the wait and not before it, so settings changed during the request are kept and
    // only restaurant_info is replaced.
    Json stored = document->curr({"data", "settings"});
    if (!stored.is_object()) stored = Json::object();
    stored["restaurant_info"] = record;
    JsonPath path{"data", "settings"};
    (void)document->set_curr_and_save(std::move(path), std::move(stored));
    // From here on members are used, so a closed pane ends the work; the record is already on its
    // way to the document.
    if (!self) co_return;
    info_ = std::move(record);
    refresh();
  } catch (const std::exception& e) {
    // A failure is only logged: the user did not ask for this request, and the pane works without
    // the card.
    logw(kZelmoraSettingsPaneTag, QStringLiteral("Failed to load restaurant info"), QString::fromUtf8(e.what()));
  }
}

QCoro::Task<> ZelmoraSettingsPane::_save() {
  // Starting from the stored object keeps keys this pane has no field for.
  Json stored = settings();
  stored["api_key"] = key_->text().trimmed().toStdString();
  stored["restaurant_id"] = restaurant_->text().trimmed().toStdString();
  stored["station"] = station_.trimmed().toStdString();
  bool whole = false;
  // whole is true only if the entire text is an integer: "15" saves 15, while an empty field,
  // "abc" and "1.5" all save 0.
  const int minutes = autoFetch_->text().trimmed().toInt(&whole);
  stored["auto_fetch"] = whole ? minutes : 0;
  stored["local_id"] = localId_->isChecked();
  // With no record in hand the restaurant_info already in the stored settings stays as it is.
  if (info_) stored["restaurant_info"] = *info_;
  QPointer<ZelmoraSettingsPane> self(this);
  JsonPath path{"data", "settings"};
  co_await deps_.document->set_curr_and_save(std::move(path), std::move(stored));
  if (!self) co_return;
  sync_->markDirtyAndNotify();
  const QString demoKey = deps_.api->demoKey();
  // Typing in the key field does not update demo_, so it is worked out again from the key as
  // saved.
  demo_ = !demoKey.isEmpty() && key_->text().trimmed() == demoKey;
  refresh();
}

// The steps run in a fixed order: the fetch proves the key works, then the settings are saved,
// then the store mapping is sent. A key the service rejects is therefore not saved by this method.
QCoro::Task<> ZelmoraSettingsPane::_applyApiKey() {
  const QString key = key_->text().trimmed();
  if (key.isEmpty()) {
    error_ = deps_.shell->localizations().text(QStringLiteral("zelmora_key_empty"));
    success_.clear();
    refresh();
    co_return;
  }
  // refresh() disables the button while this is set, which keeps a second click from starting a
  // parallel run. Each way out with the pane still open must reset it, or the button stays
  // disabled.
  applying_ = true;
  error_.clear();
  success_.clear();
  refresh();
  QPointer<ZelmoraSettingsPane> self(this);
  // api and storeId are taken into locals before the first wait, so the later calls do not have to
  // reach through the pane for them.
  ZelmoraAdminApi* api = deps_.api;
  const QString storeId = deps_.storeId;
  try {
    Json record = co_await api->getRestaurant(key);
    if (!self) co_return;
    // The save stores the record just fetched: the document and a pane opened later
    // show the restaurant of the key that was applied.
    info_ = record;
    // Awaited inside the try block, so an exception from saving is reported in the same way as one
    // from the request.
    co_await _save();
    if (!self) co_return;
    const QString restaurantId = restaurant_->text().trimmed();
    const QString station = station_.trimmed();
    // An empty station is passed as no value and not as an empty text.
    std::optional<QString> mapStation;
    if (!station.isEmpty()) mapStation = station;
    // Without a restaurant id there is nothing to map, and the apply still counts as successful.
    if (!restaurantId.isEmpty()) co_await api->upsertStoreMap(restaurantId, mapStation, storeId);
    if (!self) co_return;
    applying_ = false;
    // Set once more because other code can run during the waits, for example a
    // _loadRestaurantInfo() that finishes late and stores its own record in info_.
    info_ = std::move(record);
    success_ = deps_.shell->localizations()
                   .text(QStringLiteral("zelmora_key_valid"))
                   .replace(QStringLiteral("{}"), zelmoraRestaurantName(*info_, deps_.shell->localizations()));
    error_.clear();
    refresh();
    // Numbers the messages so that an old timer cannot clear a newer one. If a second apply
    // succeeds within five seconds, the first timer holds 1 while the counter is 2 and does
    // nothing; the second timer clears the text.
    const int generation = ++successGeneration_;
    // Passing this as context object means the timer does not call the lambda after the pane is
    // destroyed.
    QTimer::singleShot(kZelmoraSuccessLifetimeMs, this, [this, generation] {
      if (generation != successGeneration_) return;
      success_.clear();
      refresh();
    });
  } catch (const std::exception& e) {
    // Reached from the request, the save or the mapping call alike; steps finished before the
    // exception are not rolled back.
    if (!self) co_return;
    applying_ = false;
    error_ = deps_.shell->localizations()
                 .text(QStringLiteral("zelmora_key_failed"))
                 .replace(QStringLiteral("{}"), QString::fromUtf8(e.what()));
    success_.clear();
    // Dropping the record takes the card away, so no restaurant is shown beside the error message.
    info_.reset();
    refresh();
  }
}

// Only fills the field and marks the mode; nothing is stored or checked until the user saves or
// applies.
void ZelmoraSettingsPane::useDemo() {
  const QString demoKey = deps_.api->demoKey();
  if (demoKey.isEmpty()) return;
  key_->setText(demoKey);
  demo_ = true;
  refresh();
}

// Leaves the input fields alone, apart from the buttons and labels it manages, so it can run at
// any time without losing what the user has typed.
void ZelmoraSettingsPane::refresh() {
  const QString demoKey = deps_.api->demoKey();
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  demoStatus_->setText(texts.text(demo_ ? QStringLiteral("zelmora_demo_mode") : QStringLiteral("zelmora_live_mode")));
  const ui::Palette& palette = ui::paletteOf(this);
  demoStatus_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }")
                                 .arg(demo_ ? QStringLiteral("#ef6c00") : ui::css(palette.success)));
  // A deployment without a demonstration restaurant offers none.
  useDemo_->setEnabled(!demoKey.isEmpty());
  useDemo_->setToolTip(demoKey.isEmpty() ? texts.text(QStringLiteral("zelmora_no_demo")) : QString());
  apply_->setEnabled(!applying_);
  // The caption is emptied while applying because the busy bar lies in the middle of the same
  // button.
  apply_->setText(applying_ ? QString() : texts.text(QStringLiteral("guest_apply")));
  applyBusy_->setVisible(applying_);
  successLabel_->setText(success_);
  successLabel_->setVisible(!success_.isEmpty());
  errorLabel_->setText(error_);
  errorLabel_->setVisible(!error_.isEmpty());
  rebuildCard();
}

void ZelmoraSettingsPane::rebuildCard() {
  if (card_) {
    // deleteLater() acts only once control is back in the event loop, so the old card is hidden at
    // once to keep two cards from showing together.
    card_->hide();
    card_->deleteLater();
    // Cleared before the early returns below, which would otherwise leave a pointer to a card
    // about to be deleted.
    card_ = nullptr;
  }
  if (!info_) return;
  const std::optional<ZelmoraRestaurantCard> shown = zelmoraRestaurantCard(*info_, deps_.shell->localizations());
  // A record that does not have the expected shape shows no card at all, and no error either.
  if (!shown) return;
  // Created without a parent; adding it to cardSlot_ at the end hands it to the widget that owns
  // that layout.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("zelmoraRestaurantCard"));
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(16, 12, 16, 14);
  col->setSpacing(6);
  col->addWidget(
      zelmoraPaneLabel(deps_.shell->localizations().text(QStringLiteral("zelmora_restaurant_info")), "heading", card));
  auto* rows = new QGridLayout;
  rows->setHorizontalSpacing(12);
  const std::pair<const char*, QString> lines[] = {{"zelmora_info_name", shown->name},
                                                   {"zelmora_info_email", shown->email},
                                                   {"zelmora_info_phone", shown->phone},
                                                   {"zelmora_info_address", shown->address}};
  int at = 0;
  for (const auto& [label, value] : lines) {
    rows->addWidget(zelmoraPaneLabel(deps_.shell->localizations().text(QString::fromLatin1(label)), "fieldlabel", card),
                    at, 0);
    auto* text = new QLabel(value, card);
    text->setWordWrap(true);
    // The row number advances here, after the label and its value have both been placed in the
    // same row.
    rows->addWidget(text, at++, 1);
  }
  rows->setColumnStretch(1, 1);
  col->addLayout(rows);
  auto* divider = new QFrame(card);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  col->addWidget(divider);
  col->addWidget(
      zelmoraPaneLabel(deps_.shell->localizations().text(QStringLiteral("zelmora_payment_types")), "heading", card));
  if (shown->cash)
    col->addWidget(zelmoraPaneLabel(
        QStringLiteral("\u2714 ") + deps_.shell->localizations().text(QStringLiteral("zelmora_pay_cash")), "success",
        card));
  if (shown->card)
    col->addWidget(zelmoraPaneLabel(
        QStringLiteral("\u2714 ") + deps_.shell->localizations().text(QStringLiteral("zelmora_pay_card")), "success",
        card));
  // Also covers a record without payment settings, since missing flags read as false.
  if (!shown->cash && !shown->card)
    col->addWidget(zelmoraPaneLabel(deps_.shell->localizations().text(QStringLiteral("zelmora_no_payment_types")),
                                    "caption", card));
  cardSlot_->addWidget(card);
  card_ = card;
}

void ZelmoraSettingsPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The demo status takes its green from the palette the pane lands in.
  if (event->type() == QEvent::PaletteChange && demoStatus_) {
    const ui::Palette& palette = ui::paletteOf(this);
    // The demo colour is a fixed one, so only the live status has to follow the palette.
    if (!demo_)
      demoStatus_->setStyleSheet(
          QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(ui::css(palette.success)));
  }
}

}  // namespace kestrio
