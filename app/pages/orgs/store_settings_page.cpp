/*
 * Shows one store's settings as cards and runs the dialogs that add, edit and delete them. A load
 * reads the rows, writes the defaults that are missing, reads again and then draws the second
 * result. The slots start coroutines, which wait for a dialog, write through the repo and call
 * loadSettings() after a successful write, so the cards come from stored rows and not from the
 * form. Coroutines hold a QPointer to the page and check it after a wait before they touch it. The
 * counter loads_ decides which of several overlapping loads may draw.
 */
#include "app/pages/orgs/store_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/magensa_editor.h"
#include "app/repos/console/console_repo.h"

namespace kestrio {
namespace {

// Prefers the plain message and falls back to the error's full text form, so the user is not shown
// an empty reason.
QString storeSettingsErrorText(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

QString storeSettingsGlyph(SettingIcon icon) {
  switch (icon) {
    case SettingIcon::creditCard:
      return QStringLiteral("\U0001F4B3");
    case SettingIcon::payment:
      return QStringLiteral("\U0001F4B5");
    case SettingIcon::switchOn:
      return QStringLiteral("\u2705");
    case SettingIcon::switchOff:
      return QStringLiteral("\u2B1C");
    case SettingIcon::numbers:
      return QStringLiteral("#");
    case SettingIcon::dataObject:
      return QStringLiteral("{ }");
    case SettingIcon::list:
      return QStringLiteral("\u2630");
    case SettingIcon::textField:
      return QStringLiteral("T");
  }
  // Reached only by a value outside the listed enumerators. Leaving out a default case lets the
  // compiler warn when a new icon has no glyph here.
  return {};
}

// Turns the optional list into what upsert takes: no options become a JSON null, while a list that
// is present but empty stays an empty array. The edit dialog sends this back so that saving a
// value passes the setting's choices along.
Json storeSettingsOptions(const OrgStoreSetting& setting) {
  if (!setting.options) return Json();
  Json out = Json::array();
  for (const Json& option : *setting.options) out.push_back(option);
  return out;
}

QLabel* storeSettingsFieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

}  // namespace

StoreSettingsPage::StoreSettingsPage(supabase::SupabaseClient& client, QString orgId, QString storeId,
                                     std::optional<QString> name, StoreSettingsNav nav, QWidget* parent)
    : QWidget(parent),
      repo_(std::make_unique<OrgStoreSettingsRepo>(client)),
      orgId_(std::move(orgId)),
      storeId_(std::move(storeId)),
      nav_(std::move(nav)) {
  setObjectName(QStringLiteral("storeSettingsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new ConsoleTitleBar(QStringLiteral("Store Settings"), this);
  if (name) bar_->setSubtitle(*name);
  // Tries the history first. When there is no back callback, or it reports that nothing was behind
  // the page, the stores list of the same organisation is opened instead.
  connect(bar_, &ConsoleTitleBar::backRequested, this, [this] {
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/orgs/%1/stores").arg(orgId_));
  });
  QToolButton* refresh = bar_->addAction(QStringLiteral("refresh"), QStringLiteral("\u27F3"), QStringLiteral("Refresh"));
  connect(refresh, &QToolButton::clicked, this, &StoreSettingsPage::loadSettings);
  // Hidden until a load has succeeded; after a failure the list area's retry signal leads to the
  // same slot.
  refresh->hide();
  refresh_ = refresh;
  layout->addWidget(bar_);
  list_ = new ConsoleListArea(this);
  connect(list_, &ConsoleListArea::retryRequested, this, &StoreSettingsPage::loadSettings);
  layout->addWidget(list_, 1);
  QPushButton* add = consoleFloatingButton(this, QStringLiteral("addSetting"), QStringLiteral("+  Add Setting"));
  connect(add, &QPushButton::clicked, this, &StoreSettingsPage::addSetting);
  // Has to come after bar_, refresh_ and list_ are set, since loadSettings() uses the last two at
  // once.
  loadSettings();
  // The name is looked up only when the route did not bring one. It runs beside the settings load
  // and neither waits for the other.
  if (!name) QCoro::connect(loadStoreName(), this, [] {});
}

StoreSettingsPage::~StoreSettingsPage() = default;

// Puts the page in its loading state and starts a numbered load. Raising loads_ makes an earlier
// load that is still waiting out of date.
void StoreSettingsPage::loadSettings() {
  list_->showLoading();
  refresh_->hide();
  QCoro::connect(fetchSettings(++loads_), this, [] {});
}

// Returns without drawing or emitting when the page is gone or a newer load has begun. With load 1
// waiting and Refresh pressed, loads_ becomes 2, so load 1 stops at its next check and load 2
// draws. A load that is still current ends by emitting loaded(), on failure as well as on success.
QCoro::Task<void> StoreSettingsPage::fetchSettings(int load) {
  QPointer<StoreSettingsPage> self(this);
  OrgStoreSettingsRepo* repo = repo_.get();
  // Captures the raw page pointer, so it may be called only after the check that follows each
  // wait.
  auto fail = [this](const QString& error) {
    list_->showError(QStringLiteral("Error loading settings: %1").arg(error));
    emit loaded();
  };
  supabase::ApiResult<Json> first = co_await repo->list(storeId_);
  if (!self || load != loads_) co_return;
  if (!first.ok()) co_return fail(storeSettingsErrorText(first.error()));
  auto firstRead = orgStoreSettingsFromRows(*first);
  if (!firstRead.ok()) co_return fail(QString::fromStdString(firstRead.message()));
  // The defaults are compared with what the first read found, which is why a failed or unreadable
  // first read ends the load before anything is written.
  co_await ensureDefaultSettings(std::move(firstRead).value());
  if (!self || load != loads_) co_return;
  // Read again so that the page shows the defaults as stored, including the absence of one whose
  // write was refused.
  supabase::ApiResult<Json> second = co_await repo->list(storeId_);
  if (!self || load != loads_) co_return;
  if (!second.ok()) co_return fail(storeSettingsErrorText(second.error()));
  auto read = orgStoreSettingsFromRows(*second);
  if (!read.ok()) co_return fail(QString::fromStdString(read.message()));
  // Replaced only by a complete second read. After a failed load settings() still answers the
  // earlier list, although the page shows the error.
  settings_ = std::move(read).value();
  showSettings();
  refresh_->show();
  emit loaded();
}

// Writes the missing defaults one after another, each awaited before the next. The list is passed
// by value because this coroutine goes on using its own copy across the waits.
QCoro::Task<void> StoreSettingsPage::ensureDefaultSettings(std::vector<OrgStoreSetting> settings) {
  QPointer<StoreSettingsPage> self(this);
  for (const DefaultStoreSetting& d : missingDefaultSettings(settings)) {
    // Checked before each write, since the page and its repo may have gone during the previous
    // one.
    if (!self) co_return;
    // A default that cannot be written is skipped without a word; the reread shows what is there.
    supabase::ApiResult<supabase::Done> done =
        co_await repo_->upsert(storeId_, d.id, d.label, d.value, d.description, d.valueType, d.options);
    (void)done;
  }
}

// A failed lookup or a store without a name leaves the subtitle as it is; the page works without
// it, so no error is shown.
QCoro::Task<void> StoreSettingsPage::loadStoreName() {
  QPointer<StoreSettingsPage> self(this);
  supabase::ApiResult<std::optional<QString>> name = co_await repo_->storeName(storeId_);
  if (!self || !name.ok() || !*name) co_return;
  bar_->setSubtitle(**name);
}

// Rebuilds the cards from settings_. It is called by a load that has just replaced that list.
void StoreSettingsPage::showSettings() {
  if (settings_.empty()) {
    list_->showEmpty(QStringLiteral("\u2699"), QStringLiteral("No settings configured"),
                     QStringLiteral("Add settings to configure this store"));
    return;
  }
  std::vector<QWidget*> cards;
  for (const OrgStoreSetting& setting : settings_) {
    auto* menu = new QMenu;
    // The handlers copy the setting instead of referring to settings_, because a reload replaces
    // that vector while a card's menu or click handler may still be alive.
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this,
            [this, setting] { editSetting(setting); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, setting] { deleteSetting(setting); });
    QWidget* card = consoleCard(list_->cardsHost(), storeSettingsGlyph(storeSettingIcon(setting)), setting.label, {},
                                menu, [this, setting] { editSetting(setting); }, QStringLiteral("settingCard"));
    // Carries the id on the widget, so a card can be matched to its setting without reading its
    // label.
    card->setProperty("settingId", setting.id);
    // Relies on consoleCard placing a QVBoxLayout as the second item of the card's layout. If that
    // arrangement changes, this index and cast must change with it.
    auto* column = qobject_cast<QVBoxLayout*>(card->layout()->itemAt(1)->layout());
    column->addWidget(consoleValueLine(card, storeValueLine(setting), setting.value.isEmpty()));
    if (setting.description && !setting.description->isEmpty()) {
      auto* description = new QLabel(card);
      description->setObjectName(QStringLiteral("description"));
      description->setTextFormat(Qt::PlainText);
      description->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
      // The text is cut to 560 pixels with an ellipsis at the end, so a long description does not
      // widen the card. The edit dialog shows it in full.
      description->setText(description->fontMetrics().elidedText(*setting.description, Qt::ElideRight, 560));
      column->addWidget(description);
    }
    cards.push_back(card);
  }
  list_->showCards(cards);
}

void StoreSettingsPage::addSetting() { QCoro::connect(runAdd(), this, [] {}); }
// The reference is good only for the duration of this call; runEdit and runDelete take the setting
// by value so that their frames keep a copy across the waits.
void StoreSettingsPage::editSetting(const OrgStoreSetting& setting) { QCoro::connect(runEdit(setting), this, [] {}); }
void StoreSettingsPage::deleteSetting(const OrgStoreSetting& setting) {
  QCoro::connect(runDelete(setting), this, [] {});
}

// Collects a new setting in a dialog, writes it with upsert and reloads. A cancelled dialog, an
// empty ID or an empty label ends it without a write or a message.
QCoro::Task<void> StoreSettingsPage::runAdd() {
  QPointer<StoreSettingsPage> self(this);
  auto* dialog = new ConsoleDialog(this, QStringLiteral("Add Store Setting"), true);
  dialog->setObjectName(QStringLiteral("addStoreSetting"));
  QVBoxLayout* body = dialog->body();
  body->addWidget(storeSettingsFieldLabel(QStringLiteral("Setting ID"), dialog));
  auto* id = new QLineEdit(dialog);
  id->setObjectName(QStringLiteral("settingId"));
  id->setPlaceholderText(QStringLiteral("e.g., feature_online_orders"));
  body->addWidget(id);
  auto* idHelp = new QLabel(QStringLiteral("Unique identifier (lowercase, underscores)"), dialog);
  idHelp->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 11px;"));
  body->addWidget(idHelp);
  body->addWidget(storeSettingsFieldLabel(QStringLiteral("Label"), dialog));
  auto* label = new QLineEdit(dialog);
  label->setObjectName(QStringLiteral("label"));
  label->setPlaceholderText(QStringLiteral("e.g., Enable Online Orders"));
  body->addWidget(label);
  body->addWidget(storeSettingsFieldLabel(QStringLiteral("Description (optional)"), dialog));
  auto* description = new QPlainTextEdit(dialog);
  description->setObjectName(QStringLiteral("description"));
  description->setPlaceholderText(QStringLiteral("Describe what this setting does"));
  description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 14);
  body->addWidget(description);
  body->addWidget(storeSettingsFieldLabel(QStringLiteral("Value Type"), dialog));
  // The shown text and the stored type are separate: the item "Boolean" carries "boolean" as its
  // data, and the data is what gets saved.
  auto* type = new QComboBox(dialog);
  type->setObjectName(QStringLiteral("valueType"));
  type->addItem(QStringLiteral("Text"), QStringLiteral("text"));
  type->addItem(QStringLiteral("Number"), QStringLiteral("number"));
  type->addItem(QStringLiteral("Boolean"), QStringLiteral("boolean"));
  type->addItem(QStringLiteral("JSON"), QStringLiteral("json"));
  body->addWidget(type);
  body->addWidget(storeSettingsFieldLabel(QStringLiteral("Initial Value"), dialog));
  auto* value = new QLineEdit(dialog);
  value->setObjectName(QStringLiteral("value"));
  body->addWidget(value);
  // Connected after the items are added, so filling the box does not trigger it and the value
  // field starts without a placeholder for "Text".
  connect(type, &QComboBox::currentIndexChanged, dialog, [type, value] {
    value->setPlaceholderText(type->currentData().toString() == u"boolean" ? QStringLiteral("true or false") : QString());
  });
  QPushButton* confirm = dialog->addButtons(QStringLiteral("Add"));
  connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  id->setFocus();

  QString idText, labelText, valueText, descriptionText, typeText;
  // The fields are copied while the dialog is being accepted, and its widgets are not touched
  // after the wait. The references point to locals in the coroutine frame, which stays in place
  // while it is suspended. ID and label are trimmed; value and description are kept as typed.
  connect(dialog, &QDialog::accepted, dialog, [&] {
    idText = id->text().trimmed();
    labelText = label->text().trimmed();
    valueText = value->text();
    descriptionText = description->toPlainText();
    typeText = type->currentData().toString();
  });
  const bool ok = co_await awaitConsoleDialog(dialog);
  if (!ok || !self || idText.isEmpty() || labelText.isEmpty()) co_return;
  // An empty description is passed as none rather than as an empty string. The null JSON says that
  // a setting added here has no list of choices.
  supabase::ApiResult<supabase::Done> done = co_await repo_->upsert(
      storeId_, idText, labelText, valueText,
      descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText), typeText, Json());
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to add: %1").arg(storeSettingsErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("Setting added"));
  loadSettings();
}

// Picks an editor by id and value type, then writes the new value with the setting's other fields
// unchanged. "boolean" gets a check box, "select" with at least one option a dropdown, "json" a
// text block, and the rest, including a "select" without options, a single line.
QCoro::Task<void> StoreSettingsPage::runEdit(OrgStoreSetting setting) {
  QPointer<StoreSettingsPage> self(this);
  // These credentials have an editor of their own, which does the writing itself. When nothing was
  // written the page stays silent; a failed write shows its message but does not reload.
  if (setting.id == u"magensa_credentials") {
    MagensaEditOutcome outcome = co_await editMagensaCredentials(this, *repo_, storeId_, setting);
    if (!self || !outcome.wrote) co_return;
    showPageSnack(this, outcome.message);
    if (outcome.ok) loadSettings();
    co_return;
  }
  auto* dialog = new ConsoleDialog(this, QStringLiteral("Edit %1").arg(setting.label), true);
  dialog->setObjectName(QStringLiteral("editStoreSetting"));
  if (setting.description && !setting.description->isEmpty()) {
    auto* description = new QLabel(*setting.description, dialog);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("font-size: 12px; color: #8a8a8a;"));
    dialog->body()->addWidget(description);
  }
  // The working value of the switch and the dropdown; the text field answers its own text.
  QString working = setting.value;
  // Each branch below sets this to answer its own widget's value, so the accept handler need not
  // know which editor was built.
  std::function<QString()> read;
  if (setting.valueType == u"boolean") {
    auto* toggle = new QCheckBox(QStringLiteral("Enabled"), dialog);
    toggle->setObjectName(QStringLiteral("enabled"));
    // Set before the signal is connected, so the working value is left alone. A stored value of ""
    // shows as unchecked and, if the box is not touched, is saved as "" again and not as "false".
    toggle->setChecked(setting.value == u"true");
    connect(toggle, &QCheckBox::toggled, dialog,
            [&working](bool on) { working = on ? QStringLiteral("true") : QStringLiteral("false"); });
    dialog->body()->addWidget(toggle);
    read = [&working] { return working; };
  } else if (setting.valueType == u"select" && setting.options && !setting.options->empty()) {
    dialog->body()->addWidget(storeSettingsFieldLabel(QStringLiteral("Value"), dialog));
    auto* choice = new QComboBox(dialog);
    choice->setObjectName(QStringLiteral("choice"));
    // A missing or non-string value reads as empty, and a missing or non-string label falls back
    // to the value: an option with only the value "a" is listed as "a".
    for (const Json& option : *setting.options) {
      const QString v = option.contains("value") && option.at("value").is_string()
                            ? QString::fromStdString(option.at("value").get<std::string>())
                            : QString();
      const QString l = option.contains("label") && option.at("label").is_string()
                            ? QString::fromStdString(option.at("label").get<std::string>())
                            : v;
      choice->addItem(l, v);
    }
    // Adding the first item makes it current, so an empty value must be set back to -1 to show no
    // choice. findData also gives -1 for a stored value that is not among the options.
    choice->setCurrentIndex(setting.value.isEmpty() ? -1 : choice->findData(setting.value));
    // activated fires when the user picks an item, not when code sets the index. A stored value
    // that is not among the options therefore survives a save without a new pick.
    connect(choice, &QComboBox::activated, dialog,
            [&working, choice](int index) { working = choice->itemData(index).toString(); });
    dialog->body()->addWidget(choice);
    read = [&working] { return working; };
  } else {
    dialog->body()->addWidget(storeSettingsFieldLabel(QStringLiteral("Value"), dialog));
    if (setting.valueType == u"json") {
      auto* block = new QPlainTextEdit(setting.value, dialog);
      block->setObjectName(QStringLiteral("valueBlock"));
      block->setPlaceholderText(QStringLiteral("Enter value"));
      block->setFixedHeight(block->fontMetrics().lineSpacing() * 5 + 14);
      dialog->body()->addWidget(block);
      block->setFocus();
      read = [block] { return block->toPlainText(); };
    } else {
      auto* line = new QLineEdit(setting.value, dialog);
      line->setObjectName(QStringLiteral("valueLine"));
      line->setPlaceholderText(QStringLiteral("Enter value"));
      // Only a hint to input methods such as on-screen keyboards; the text is passed on as it was
      // typed.
      if (setting.valueType == u"number") line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      dialog->body()->addWidget(line);
      line->setFocus();
      read = [line] { return line->text(); };
    }
  }
  QPushButton* confirm = dialog->addButtons(QStringLiteral("Save"));
  connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  QString newValue;
  // Reads the widget at the moment of acceptance. read and working live in this coroutine's frame,
  // so they are still there when the signal comes.
  connect(dialog, &QDialog::accepted, dialog, [&] { newValue = read(); });
  const bool ok = co_await awaitConsoleDialog(dialog);
  if (!ok || !self) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->upsert(storeId_, setting.id, setting.label, newValue,
                                                                    setting.description, setting.valueType,
                                                                    storeSettingsOptions(setting));
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to update: %1").arg(storeSettingsErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("%1 updated").arg(setting.label));
  loadSettings();
}

// Asks first, then removes by store and setting id. The reload that follows also runs the check
// for missing defaults, so a deleted default setting is written again with its default value.
QCoro::Task<void> StoreSettingsPage::runDelete(OrgStoreSetting setting) {
  QPointer<StoreSettingsPage> self(this);
  const bool yes = co_await askConsoleConfirmation(
      this, QStringLiteral("Delete Setting"), QStringLiteral("Are you sure you want to delete \"%1\"?").arg(setting.label),
      QStringLiteral("Delete"), QStringLiteral("#d32f2f"), true);
  if (!yes || !self) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->remove(storeId_, setting.id);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to delete: %1").arg(storeSettingsErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("%1 deleted").arg(setting.label));
  loadSettings();
}

}  // namespace kestrio
