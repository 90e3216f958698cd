#include "app/apps/admin/store/store_settings_page.h"

#include "app/apps/admin/common/admin_save.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/services/customers/customer_lookup.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_providers.h"
#include "app/state/store_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/ui_style.h"

namespace kestrio::admin {

// The position of a key here is also the index of its field in fields_ and its value in
// StoreSettingsField. A key that is added or moved needs the same change in the enum, and the
// loops over these arrays count to a literal 10.
const char* const StoreSettingsPage::kTextKeys[10] = {"name", "addr1", "addr2", "city", "state",
                                                      "zip",  "phone", "email", "lat",  "long"};

namespace {

// Named indexes into fields_, in the order of kTextKeys. A different order would put texts under
// the wrong labels and send looked-up values to the wrong keys.
enum StoreSettingsField {
  kStoreFieldName,
  kStoreFieldAddr1,
  kStoreFieldAddr2,
  kStoreFieldCity,
  kStoreFieldState,
  kStoreFieldZip,
  kStoreFieldPhone,
  kStoreFieldEmail,
  kStoreFieldLat,
  kStoreFieldLong
};

// data is taken by value so that the coroutine holds it for as long as the write takes. The
// document is a bare pointer and must outlive the write.
QCoro::Task<SettingSaveResult> storeSettingsWrite(SettingSession* document, Json data) {
  JsonPath path{"data"};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(data));
}

// One request of the places function: its action and the action's one text.
Json storeSettingsRequest(const char* action, const char* key, const QString& value) {
  Json request = Json::object();
  request["action"] = action;
  request[key] = value.toStdString();
  return request;
}

// Returns the card for the page's layout and hands back through body the layout that its rows go
// into.
QFrame* storeSettingsCard(const QString& title, QWidget* parent, QVBoxLayout** body) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(18, 14, 18, 16);
  col->setSpacing(8);
  auto* heading = new QLabel(title, card);
  ui::setRole(heading, "heading");
  col->addWidget(heading);
  *body = col;
  return card;
}

// A labelled single-line field with an outlined border.
QWidget* storeSettingsLabelled(const QString& label, QLineEdit* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(3);
  auto* caption = new QLabel(label, box);
  ui::setRole(caption, "fieldlabel");
  col->addWidget(caption);
  // The layout moves the field under box, so box becomes its parent although the field was created
  // as a child of the page content.
  col->addWidget(field);
  return box;
}

}  // namespace

StoreSettingsPage::StoreSettingsPage(StoreSettingsDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  AdminPageDeps& page = deps_.page;
  // Checked before anything is built, since the code below uses both without a test. The document
  // must really be a StoreSettingsSession: later casts to that type are static and would not
  // notice another one.
  if (!page.shell || !page.document) throw std::logic_error("store settings page built without its store document");
  setObjectName(QStringLiteral("storeSettingsPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // The timer source can be supplied by the caller, and the Qt timers serve when it is not. The
  // one timer made here delays the address search.
  debounce_ = (deps_.timers ? *deps_.timers : qtTimers()).create();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const ThemeData& theme = page.shell->themeData();
  const l10n::AppLocalizations& texts = page.shell->localizations();
  auto* bar = new AppBar(texts.text(QStringLiteral("store_settings_title")),
                         theme.components && theme.components->appBarCenteredTitle, this);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] {
    if (deps_.page.back) deps_.page.back();
  });
  makeWindowDragArea(bar);
  column->addWidget(bar);
  // Created ahead of the sync mixin, whose message callback ends in snack and so needs this host.
  snacks_ = new SnackBarHost(this);
  QPointer<StoreSettingsPage> self(this);
  sync_ = new SettingsSyncMixin(this, "store", texts, [self](const QString& message) {
    if (self) self->snack(message);
  });
  sync_->initSync(page.sync);
  // Without a sync service there is no button, but the mixin exists in either case, because the
  // callbacks for a finished save call it without a check.
  if (page.sync) {
    syncButton_ = sync_->buildSyncButton(bar, theme.appBarForeground());
    bar->addAction(syncButton_);
  }

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Has no parent yet; setWidget further down gives it to the scroll area, which then owns it.
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* cards = new QVBoxLayout(content);
  cards->setContentsMargins(16, 16, 16, 16);
  cards->setSpacing(14);

  for (const char* key : kTextKeys) {
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("store_") + QLatin1String(key));
    fields_.push_back(field);
    if (std::string(key) == "addr1") {
      connect(field, &QLineEdit::textEdited, this, &StoreSettingsPage::_onAddr1EditingChanged);
    } else {
      connect(field, &QLineEdit::textEdited, this, &StoreSettingsPage::_onChanged);
    }
  }
  fields_[kStoreFieldAddr1]->setPlaceholderText(texts.text(QStringLiteral("store_address_search_hint")));

  // Each storeSettingsCard call points body at the new card's layout, so the rows added after a
  // call land in that card. Moving a row across such a call moves it to another card.
  QVBoxLayout* body = nullptr;
  cards->addWidget(storeSettingsCard(texts.text(QStringLiteral("section_basic_info")), content, &body));
  body->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("store_name_label")), fields_[kStoreFieldName], content));
  body->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("customer_phone_label")), fields_[kStoreFieldPhone], content));
  body->addWidget(storeSettingsLabelled(texts.text(QStringLiteral("email_label")), fields_[kStoreFieldEmail], content));

  cards->addWidget(storeSettingsCard(texts.text(QStringLiteral("online_address")), content, &body));
  auto* addrLine = new QHBoxLayout;
  addrLine->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("store_address_1")), fields_[kStoreFieldAddr1], content), 1);
  searchSpinner_ = new QLabel(QStringLiteral("\u23F3"), content);
  searchSpinner_->setObjectName(QStringLiteral("addressSearching"));
  searchSpinner_->hide();
  addrLine->addWidget(searchSpinner_, 0, Qt::AlignBottom);
  body->addLayout(addrLine);
  suggestionList_ = new QListWidget(content);
  suggestionList_->setObjectName(QStringLiteral("addressSuggestions"));
  suggestionList_->setWordWrap(true);
  suggestionList_->hide();
  connect(suggestionList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = suggestionList_->row(item);
    // Rows are added in the order of suggestions_, so the row number picks the suggestion. The
    // check covers an item that is no longer in the list, for which row gives -1.
    if (row < 0 || row >= static_cast<int>(suggestions_.size())) return;
    runDetached(_onPlaceSelected(suggestions_[static_cast<std::size_t>(row)]));
  });
  body->addWidget(suggestionList_);
  body->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("store_address_2")), fields_[kStoreFieldAddr2], content));
  auto* cityLine = new QHBoxLayout;
  cityLine->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("customer_city")), fields_[kStoreFieldCity], content), 1);
  auto* stateBox =
      storeSettingsLabelled(texts.text(QStringLiteral("customer_state")), fields_[kStoreFieldState], content);
  stateBox->setFixedWidth(90);
  cityLine->addWidget(stateBox);
  auto* zipBox = storeSettingsLabelled(texts.text(QStringLiteral("customer_zip")), fields_[kStoreFieldZip], content);
  zipBox->setFixedWidth(120);
  cityLine->addWidget(zipBox);
  body->addLayout(cityLine);

  cards->addWidget(storeSettingsCard(texts.text(QStringLiteral("store_geo_optional")), content, &body));
  auto* geoLine = new QHBoxLayout;
  geoLine->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("store_latitude")), fields_[kStoreFieldLat], content), 1);
  geoLine->addWidget(
      storeSettingsLabelled(texts.text(QStringLiteral("store_longitude")), fields_[kStoreFieldLong], content), 1);
  geo_ = new QPushButton(content);
  geo_->setObjectName(QStringLiteral("getGeo"));
  ui::setRole(geo_, "tonal");
  connect(geo_, &QPushButton::clicked, this, [this] { runDetached(_geocodeAddress()); });
  geoLine->addWidget(geo_, 0, Qt::AlignBottom);
  body->addLayout(geoLine);

  cards->addWidget(storeSettingsCard(texts.text(QStringLiteral("store_language_settings")), content, &body));
  auto* lan2Title = new QLabel(texts.text(QStringLiteral("store_second_language")), content);
  ui::setRole(lan2Title, "strong");
  body->addWidget(lan2Title);
  auto* note = new QLabel(texts.text(QStringLiteral("store_second_language_hint")), content);
  ui::setRole(note, "caption");
  note->setWordWrap(true);
  body->addWidget(note);
  auto* chipLine = new QHBoxLayout;
  chipLine->setSpacing(8);
  auto* store = static_cast<StoreSettingsSession*>(page.document);
  // Kept in a member because selectLanguage later looks up the name to show for a code.
  languages_ = store->get_supported_languages();
  for (const auto& [code, name] : languages_.items()) {
    const QString c = QString::fromStdString(code);
    auto* chip = new QPushButton(QStringLiteral("%1 (%2)").arg(storeFieldText(name), c), content);
    chip->setObjectName(QStringLiteral("lan2_") + c);
    chip->setCheckable(true);
    connect(chip, &QPushButton::clicked, this, [this, c] { selectLanguage(c); });
    chipLine->addWidget(chip);
    chips_.emplace_back(c, chip);
  }
  chipLine->addStretch(1);
  body->addLayout(chipLine);
  cards->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  // Both calls come last because they reach into widgets made above: hydrate sets fields, chips,
  // spinner and geo button, and restyle the suggestion list as well.
  hydrate();
  restyle();
}

void StoreSettingsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The style sheets hold colours as fixed text, so they don't follow a new palette by themselves
  // and are built again here.
  if (event->type() == QEvent::PaletteChange) restyle();
}

void StoreSettingsPage::restyle() {
  const ui::Palette& palette = ui::paletteOf(this);
  const QString outlined = QStringLiteral(
                               "QLineEdit { background: transparent; border: 1px solid %1; border-radius: 6px; "
                               "padding: 6px 8px; } QLineEdit:focus { border: 2px solid %2; }")
                               .arg(ui::css(palette.outline), ui::css(palette.primary));
  for (QLineEdit* field : fields_) field->setStyleSheet(outlined);
  suggestionList_->setStyleSheet(
      QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }"
                     " QListWidget::item { padding: 6px; } QListWidget::item:hover { background: %4; }")
          .arg(ui::css(palette.surfaceContainerHigh), ui::css(palette.onSurface), ui::css(palette.outlineVariant),
               ui::css(palette.surfaceContainerHighest)));
  const QString chip =
      QStringLiteral(
          "QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; "
          "padding: 6px 12px; } QPushButton:checked { background: %2; color: %3; border: 2px solid %4; }")
          .arg(ui::css(palette.outline), ui::css(palette.secondaryContainer), ui::css(palette.onSecondaryContainer),
               ui::css(palette.primary));
  for (const auto& [code, button] : chips_) button->setStyleSheet(chip);
}

StoreSettingsPage::~StoreSettingsPage() {
  // A pending search must not fire into a page that is going.
  debounce_->cancel();
  // Deleting a child widget removes it from its parent, so the base destructor does not delete it
  // a second time. The entries are nulled so that no dangling pointer stays in fields_ while the
  // rest of the page goes.
  for (QLineEdit*& field : fields_) {
    delete field;
    field = nullptr;
  }
}

// Finds a field by its document key, as in "zip"; a key outside kTextKeys gives null.
QLineEdit* StoreSettingsPage::field(const std::string& key) const {
  for (std::size_t i = 0; i < 10; ++i) {
    if (key == kTextKeys[i]) return fields_[i];
  }
  return nullptr;
}

QPushButton* StoreSettingsPage::languageChip(const QString& code) const {
  for (const auto& [c, chip] : chips_) {
    if (c == code) return chip;
  }
  return nullptr;
}

// Loads the form from the document and writes nothing. Data that is not a map counts as empty, and
// a key that is missing or holds neither text nor number leaves its field blank. A stored number
// such as 39.799 is shown as "39.799" and goes back as text with the next edit.
void StoreSettingsPage::hydrate() {
  const Json& data = deps_.page.document->curr({"data"});
  working_ = data.is_object() ? data : Json::object();
  for (std::size_t i = 0; i < 10; ++i) {
    auto it = working_.find(kTextKeys[i]);
    fields_[i]->setText(it == working_.end() ? QString() : storeFieldText(*it));
  }
  // The session is asked for the language instead of reading it from working_. A code that matches
  // no chip leaves them all unchecked.
  lan2_ = QString::fromStdString(static_cast<StoreSettingsSession*>(deps_.page.document)->get_selected_lan2());
  for (const auto& [code, chip] : chips_) chip->setChecked(code == lan2_);
  showBusy();
}

void StoreSettingsPage::_onChanged() {
  const Json& current = deps_.page.document->curr({"data"});
  // Starts from the document's current data, so keys that this form does not show survive the
  // write. The ten field keys and the language are then overwritten, changed or not.
  Json data = current.is_object() ? current : Json::object();
  for (std::size_t i = 0; i < 10; ++i) data[kTextKeys[i]] = fields_[i]->text().toStdString();
  data["selected_lan2"] = lan2_.toStdString();
  // Copied first, because the next statement moves data away.
  working_ = data;
  whenSaved(
      storeSettingsWrite(deps_.page.document, std::move(data)), this, [this](const QString& failed) { snack(failed); },
      [this] { sync_->markDirtyAndNotify(); });
}

void StoreSettingsPage::_onAddr1EditingChanged() {
  // The text is written at once, while the search waits until 500 ms have passed. With no focus in
  // the field, the write still happens but no search is planned.
  _onChanged();
  if (!fields_[kStoreFieldAddr1]->hasFocus()) return;
  QPointer<StoreSettingsPage> self(this);
  debounce_->start(std::chrono::milliseconds(500), false, [self] {
    if (self) runDetached(self->_searchAddresses());
  });
}

QCoro::Task<> StoreSettingsPage::_searchAddresses() {
  QPointer<StoreSettingsPage> self(this);
  const QString query = fields_[kStoreFieldAddr1]->text().trimmed();
  // The length is taken after trimming, so "12 " counts as two characters and clears the list,
  // while "12 O" counts as four and searches. Having no lookup service ends the same way.
  if (query.size() < 3 || !deps_.places) {
    suggestions_.clear();
    searching_ = false;
    showSuggestions();
    co_return;
  }
  searching_ = true;
  showBusy();
  CustomerLookup* places = deps_.places;
  // Built before the suspension: g++ 12 cannot keep a braced list of literals across it.
  Json request = storeSettingsRequest("autocomplete", "query", query);
  const PlacesResult answer = co_await places->places(std::move(request));
  // The page may have been closed during the wait, and then its members are gone. This has to stay
  // the first step after the co_await.
  if (!self) co_return;
  // A failed call and an answer without data both just clear the list.
  suggestions_ =
      answer.ok() && !answer->body.is_null() ? addressSuggestions(answer->body) : std::vector<AddressSuggestion>{};
  searching_ = false;
  // Also refreshes the busy state, so the spinner goes once searching_ is false.
  showSuggestions();
}

// The suggestion is taken by value because the first step clears suggestions_, the very list it
// comes from. A reference would dangle there, and again after the wait.
QCoro::Task<> StoreSettingsPage::_onPlaceSelected(AddressSuggestion suggestion) {
  QPointer<StoreSettingsPage> self(this);
  suggestions_.clear();
  showSuggestions();
  // The list is already closed by now, so a choice without a place id still dismisses it and
  // leaves the typed address alone.
  if (suggestion.placeId.isEmpty() || !deps_.places) co_return;
  CustomerLookup* places = deps_.places;
  Json request = storeSettingsRequest("place-details", "place_id", suggestion.placeId);
  const PlacesResult answer = co_await places->places(std::move(request));
  // A failed call or an unusable answer leaves the fields as they were, without a message.
  if (!self || !answer.ok()) co_return;
  const std::optional<PlaceAddress> place = placeAddress(answer->body);
  if (!place) co_return;
  // Set in code, not typed: no new search starts.
  fields_[kStoreFieldAddr1]->setText(place->addr1);
  fields_[kStoreFieldCity]->setText(place->city);
  fields_[kStoreFieldState]->setText(place->state);
  fields_[kStoreFieldZip]->setText(place->zip);
  // One call after the four fields, so the whole address goes out in a single write. A part that
  // the place lacks has been set to empty and is written so.
  _onChanged();
}

QCoro::Task<> StoreSettingsPage::_geocodeAddress() {
  QPointer<StoreSettingsPage> self(this);
  const QString addr1 = fields_[kStoreFieldAddr1]->text().trimmed();
  const QString city = fields_[kStoreFieldCity]->text().trimmed();
  const QString state = fields_[kStoreFieldState]->text().trimmed();
  const QString zip = fields_[kStoreFieldZip]->text().trimmed();
  // Keeps one lookup running at a time. showBusy disables the button as well, but this check also
  // holds for a call that does not come from a click.
  if (geocoding_) co_return;
  // A tap that looks nothing up says why.
  if (addr1.isEmpty() || city.isEmpty()) {
    snack(deps_.page.shell->localizations().text(QStringLiteral("store_address_first")));
    co_return;
  }
  if (!deps_.places) {
    snack(deps_.page.shell->localizations().text(QStringLiteral("store_lookup_unavailable")));
    co_return;
  }
  geocoding_ = true;
  showBusy();
  CustomerLookup* places = deps_.places;
  // State and zip may be empty, since just street and city are required: "12 Oak Ave" in
  // "Springfield" gives "12 Oak Ave, Springfield, " plus one more space. Passing the four texts in
  // one arg call keeps a "%" typed by the user from being read as a placeholder.
  const QString address = QStringLiteral("%1, %2, %3 %4").arg(addr1, city, state, zip);
  Json request = storeSettingsRequest("geocode", "address", address);
  const PlacesResult answer = co_await places->places(std::move(request));
  if (!self) co_return;
  // Reset before the answer is examined, so the failure returns below also leave the button
  // enabled.
  geocoding_ = false;
  showBusy();
  if (!answer.ok()) {
    snack(deps_.page.shell->localizations()
              .text(QStringLiteral("store_geocode_error"))
              .replace(QStringLiteral("{}"), QString::fromStdString(answer.message())));
    co_return;
  }
  const GeocodeResult result = geocodeResult(answer->body);
  // The call itself went through but brought no position; geocodeResult has put the text to show
  // in message.
  if (!result.position) {
    snack(result.message);
    co_return;
  }
  fields_[kStoreFieldLat]->setText(result.position->first);
  fields_[kStoreFieldLong]->setText(result.position->second);
  _onChanged();
}

void StoreSettingsPage::selectLanguage(const QString& code) {
  if (code == lan2_) {
    // Tapping the selected chip changes nothing; a checkable button would uncheck itself.
    for (const auto& [c, chip] : chips_) chip->setChecked(c == lan2_);
    return;
  }
  // Updated before the save, because _onChanged writes lan2_ along with the fields. With the old
  // code still here, a keystroke during the save would put the previous language back.
  lan2_ = code;
  for (const auto& [c, chip] : chips_) chip->setChecked(c == lan2_);
  // Looked up now and captured by value, as the callback can run after this method has returned.
  const QString language = storeFieldText(languages_.value(code.toStdString(), Json()));
  whenSaved(
      static_cast<StoreSettingsSession*>(deps_.page.document)->set_selected_lan2(code.toStdString()), this,
      [this](const QString& failed) { snack(failed); },
      [this, language] {
        sync_->markDirtyAndNotify();
        snack(deps_.page.shell->localizations()
                  .text(QStringLiteral("store_lan2_set"))
                  .replace(QStringLiteral("{}"), language));
      });
}

// Rebuilds the list widget from suggestions_ and must be called after each change to it, or a
// clicked row would stand for another suggestion.
void StoreSettingsPage::showSuggestions() {
  suggestionList_->clear();
  for (const AddressSuggestion& s : suggestions_) {
    auto* item = new QListWidgetItem(QStringLiteral("\U0001F4CD  ") + s.description, suggestionList_);
    item->setToolTip(s.description);
  }
  // As tall as its rows, up to a short list that scrolls.
  int height = 2 * suggestionList_->frameWidth();
  for (int i = 0; i < suggestionList_->count(); ++i) height += suggestionList_->sizeHintForRow(i);
  // With a frame of 1, three rows of 30 give 2 + 90 + 4 = 96 pixels, while ten rows would give 306
  // and are held at 180.
  suggestionList_->setFixedHeight(std::min(height + 4, 180));
  suggestionList_->setVisible(!suggestions_.empty());
  showBusy();
}

// Derives the spinner and the geo button from searching_ and geocoding_, so a change to either
// flag shows only once this has run.
void StoreSettingsPage::showBusy() {
  searchSpinner_->setVisible(searching_);
  geo_->setEnabled(!geocoding_);
  geo_->setText((geocoding_ ? QStringLiteral("\u23F3  ") : QStringLiteral("\U0001F4CD  ")) +
                deps_.page.shell->localizations().text(QStringLiteral("store_get_geo")));
}

void StoreSettingsPage::snack(const QString& message) {
  lastSnack_ = message;
  showSnack(*snacks_, deps_.page.storeSettings, message);
}

// Gives null when the shell, the providers or the store session is absent. The lookup service is
// passed on unchecked, because the page tests for it before each use. The widget comes back
// without a parent, so the caller has to take ownership.
QWidget* buildStoreSettingsPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers) return nullptr;
  auto* document = context.providers->read<StoreSettingsSession>();
  if (!document) return nullptr;
  StoreSettingsDeps deps;
  deps.page = adminPageDeps(context, document);
  deps.places = context.providers->read<CustomerLookup>();
  return new StoreSettingsPage(std::move(deps));
}

}  // namespace kestrio::admin
