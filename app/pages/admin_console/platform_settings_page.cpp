/*
 * Lists the platform settings as cards and adds, edits and deletes them through dialogs. A load
 * fetches the rows, converts them to PlatformSetting values in settings_ and draws one card for
 * each; a failure in either step shows an error in the list. The three dialog coroutines share one
 * course: wait for the answer, write through the repo, report in a snack and, on success, load
 * again, so settings_ changes only through a load. The page may be deleted during a wait, so they
 * check a guarded pointer before using it again.
 */
#include "app/pages/admin_console/platform_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/repos/console/console_repo.h"

namespace kestrio {
namespace {

// One choice of the add dialog's type box: shown is the text the user reads, stored the item data
// that is written as the setting's value type.
struct PlatformValueType {
  const char* shown;
  const char* stored;
};
// The order is that of the box, and its first entry is what the add dialog starts with, so "text"
// there must agree with the type first given to the value field.
const PlatformValueType kPlatformValueTypes[] = {
    {"Text", "text"},     {"Secret", "secret"}, {"Number", "number"},
    {"Boolean", "boolean"}, {"JSON", "json"},   {"PEM Key (multiline)", "pem"},
};

// Uses toString() when the message is empty, so the snacks and the list's error do not lose their
// detail to an empty message.
QString platformErrorText(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

// The value field of both dialogs: one line, or eight monospace lines for JSON and PEM;
// switching keeps the text.
class PlatformValueField : public QStackedWidget {
 public:
  // The order of the two addWidget() calls matters: index 0 is the single line and index 1 the
  // block, and the other methods tell them apart by that number. The field starts on the line.
  explicit PlatformValueField(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("valueField"));
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("valueLine"));
    block_ = new QPlainTextEdit(this);
    block_->setObjectName(QStringLiteral("valueBlock"));
    QFont mono(QStringLiteral("monospace"));
    // The hint lets Qt pick another fixed-width font where no family called "monospace" is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(11);
    block_->setFont(mono);
    // Eight lines plus 12 pixels for frame and margins: with a line spacing of 17 the block is 8 *
    // 17 + 12 = 148 pixels high.
    block_->setFixedHeight(block_->fontMetrics().lineSpacing() * 8 + 12);
    addWidget(line_);
    addWidget(block_);
  }
  void setType(const QString& type) {
    const bool multi = platformValueMultiline(type);
    // Nothing to do when the right editor is already in front, as when going from "text" to
    // "number".
    if (multi == (currentIndex() == 1)) return;
    // Read before the switch, because text() and setText() both work on whichever editor is
    // current; afterwards it would come from the other one.
    const QString text = this->text();
    setCurrentIndex(multi ? 1 : 0);
    setText(text);
    // A stacked widget asks for room for its largest page, so the height is pinned to the current
    // one; otherwise the single line would keep the block's height.
    setFixedHeight(currentWidget()->sizeHint().height() + (multi ? 0 : 4));
  }
  QString text() const { return currentIndex() == 1 ? block_->toPlainText() : line_->text(); }
  void setText(const QString& text) {
    if (currentIndex() == 1)
      block_->setPlainText(text);
    else
      line_->setText(text);
  }
  // Replaces QWidget::setHidden() for calls made through this type: it switches the line between
  // masked and plain text and leaves the widget's visibility alone.
  void setHidden(bool hidden) { line_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal); }
  // Both editors get the hint, so it is still there after a change of type.
  void setHint(const QString& hint) {
    line_->setPlaceholderText(hint);
    block_->setPlaceholderText(hint);
  }
  // Focuses the current editor, so it is called after setType().
  void focusField() { currentWidget()->setFocus(); }

 private:
  QLineEdit* line_;
  QPlainTextEdit* block_;
};

QLabel* platformFieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  return label;
}

}  // namespace

PlatformSettingsPage::PlatformSettingsPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent)
    : QWidget(parent), repo_(std::make_unique<PlatformSettingsRepo>(client)), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("platformSettingsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new ConsoleTitleBar(QStringLiteral("Platform Settings"), this);
  // The standard back control shows only when there is a page to go back to.
  connect(bar, &ConsoleTitleBar::backRequested, this, [this] {
    if (nav_.back) nav_.back();
  });
  // Asked once, while the page is built; a missing canGoBack callback hides the control as well.
  bar->setBackVisible(nav_.canGoBack && nav_.canGoBack());
  layout->addWidget(bar);
  list_ = new ConsoleListArea(this);
  connect(list_, &ConsoleListArea::retryRequested, this, &PlatformSettingsPage::loadSettings);
  layout->addWidget(list_, 1);
  QPushButton* add = consoleFloatingButton(this, QStringLiteral("addSetting"), QStringLiteral("+  Add Setting"));
  connect(add, &QPushButton::clicked, this, &PlatformSettingsPage::addSetting);
  // Comes after list_ is set, since the load puts the list into its loading state at once.
  loadSettings();
}

PlatformSettingsPage::~PlatformSettingsPage() = default;

// The raised counter is this load's number; a fetch started earlier then no longer matches loads_
// and gives up when its reply arrives.
void PlatformSettingsPage::loadSettings() {
  list_->showLoading();
  QCoro::connect(fetchAllSettings(++loads_), this, [] {});
}

// Ends in one of three ways, a failed request, rows that cannot be converted or a drawn list, and
// emits loaded() in each. A load that was replaced emits nothing.
QCoro::Task<void> PlatformSettingsPage::fetchAllSettings(int load) {
  QPointer<PlatformSettingsPage> self(this);
  supabase::ApiResult<Json> rows = co_await repo_->getAll();
  // A newer load replaces this one.
  if (!self || load != loads_) co_return;
  if (!rows.ok()) {
    list_->showError(QStringLiteral("Error loading settings: %1").arg(platformErrorText(rows.error())));
    emit loaded();
    co_return;
  }
  // The conversion fails as a whole: settings_ is assigned only after it succeeds, so after an
  // error it still holds the values of the last good load.
  auto read = platformSettingsFromRows(*rows);
  if (!read.ok()) {
    list_->showError(QStringLiteral("Error loading settings: %1").arg(QString::fromStdString(read.message())));
    emit loaded();
    co_return;
  }
  settings_ = std::move(read).value();
  showSettings();
  emit loaded();
}

void PlatformSettingsPage::showSettings() {
  if (settings_.empty()) {
    list_->showEmpty(QStringLiteral("\u2699"), QStringLiteral("No platform settings yet"),
                     QStringLiteral("Add your first platform-wide setting"));
    return;
  }
  std::vector<QWidget*> cards;
  // The menu and card callbacks capture the setting by value. The next load replaces settings_,
  // and a captured reference into it would then dangle.
  for (const PlatformSetting& setting : settings_) {
    auto* menu = new QMenu;
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this,
            [this, setting] { editSetting(setting); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, setting] { deleteSetting(setting); });
    QWidget* card = consoleCard(list_->cardsHost(), setting.isSensitive ? QStringLiteral("\U0001F510") : QStringLiteral("\u2699"),
                                setting.label, {}, menu, [this, setting] { editSetting(setting); },
                                QStringLiteral("settingCard"));
    card->setProperty("settingId", setting.id);
    // The value and the description are added below the label, in the text column this expects as
    // the second item of the card's layout.
    auto* column = qobject_cast<QVBoxLayout*>(card->layout()->itemAt(1)->layout());
    column->addWidget(consoleValueLine(card, platformValueLine(setting), setting.value.isEmpty()));
    if (setting.description && !setting.description->isEmpty()) {
      auto* description = new QLabel(card);
      description->setObjectName(QStringLiteral("description"));
      // Descriptions are free text; without this a QLabel would render one that looks like markup
      // as rich text.
      description->setTextFormat(Qt::PlainText);
      description->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
      // Cut to 560 pixels with an ellipsis, so a long description stays on one line; the edit
      // dialog shows it whole.
      description->setText(description->fontMetrics().elidedText(*setting.description, Qt::ElideRight, 560));
      column->addWidget(description);
    }
    cards.push_back(card);
  }
  list_->showCards(cards);
}

void PlatformSettingsPage::addSetting() { QCoro::connect(runAdd(), this, [] {}); }
// The reference need only last for this call, since runEdit() takes its own copy; the same holds
// for deleteSetting() and runDelete().
void PlatformSettingsPage::editSetting(const PlatformSetting& setting) {
  QCoro::connect(runEdit(setting), this, [] {});
}
void PlatformSettingsPage::deleteSetting(const PlatformSetting& setting) {
  QCoro::connect(runDelete(setting), this, [] {});
}

// Builds the dialog, waits for it and writes the new setting. Cancelling, or leaving the id or
// label blank, ends it with no write and no message.
QCoro::Task<void> PlatformSettingsPage::runAdd() {
  QPointer<PlatformSettingsPage> self(this);
  auto* dialog = new ConsoleDialog(this, QStringLiteral("Add Platform Setting"), false);
  dialog->setObjectName(QStringLiteral("addPlatformSetting"));
  QVBoxLayout* body = dialog->body();
  body->addWidget(platformFieldLabel(QStringLiteral("Setting ID"), dialog));
  auto* id = new QLineEdit(dialog);
  id->setObjectName(QStringLiteral("settingId"));
  id->setPlaceholderText(QStringLiteral("e.g., codepay_app_id"));
  body->addWidget(id);
  auto* idHelp = new QLabel(QStringLiteral("Unique identifier (lowercase, underscores)"), dialog);
  idHelp->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 11px;"));
  body->addWidget(idHelp);
  body->addWidget(platformFieldLabel(QStringLiteral("Label"), dialog));
  auto* label = new QLineEdit(dialog);
  label->setObjectName(QStringLiteral("label"));
  label->setPlaceholderText(QStringLiteral("e.g., CodePay App ID"));
  body->addWidget(label);
  body->addWidget(platformFieldLabel(QStringLiteral("Description (optional)"), dialog));
  auto* description = new QPlainTextEdit(dialog);
  description->setObjectName(QStringLiteral("description"));
  description->setPlaceholderText(QStringLiteral("Describe what this setting is for"));
  // Two lines of text plus 14 pixels: a line spacing of 16 gives 2 * 16 + 14 = 46.
  description->setFixedHeight(description->fontMetrics().lineSpacing() * 2 + 14);
  body->addWidget(description);
  body->addWidget(platformFieldLabel(QStringLiteral("Value Type"), dialog));
  auto* type = new QComboBox(dialog);
  type->setObjectName(QStringLiteral("valueType"));
  for (const PlatformValueType& t : kPlatformValueTypes)
    type->addItem(QString::fromLatin1(t.shown), QString::fromLatin1(t.stored));
  body->addWidget(type);
  body->addWidget(platformFieldLabel(QStringLiteral("Value"), dialog));
  auto* value = new PlatformValueField(dialog);
  value->setType(QStringLiteral("text"));
  body->addWidget(value);
  // Connected after the box is filled, because adding the first item already changes the current
  // index. A later choice, say "JSON", passes its stored "json" to the field, which swaps editors
  // and keeps what was typed.
  connect(type, &QComboBox::currentIndexChanged, dialog, [type, value] { value->setType(type->currentData().toString()); });
  auto* sensitive = new QCheckBox(QStringLiteral("Sensitive"), dialog);
  sensitive->setObjectName(QStringLiteral("sensitive"));
  body->addWidget(sensitive);
  auto* sensitiveHelp = new QLabel(QStringLiteral("Mask value in UI"), dialog);
  sensitiveHelp->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 11px;"));
  body->addWidget(sensitiveHelp);
  QPushButton* confirm = dialog->addButtons(QStringLiteral("Add"));
  connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  id->setFocus();

  QString idText, labelText, valueText, descriptionText, typeText;
  bool sensitiveOn = false;
  // The inputs are copied while the dialog reports its acceptance, so nothing after the wait has
  // to touch its widgets. The captured locals live in the coroutine's frame and last through the
  // wait.
  connect(dialog, &QDialog::accepted, dialog, [&] {
    idText = id->text().trimmed();
    labelText = label->text().trimmed();
    // Unlike the id and label, the value is not trimmed, since blanks or line ends may belong to
    // it.
    valueText = value->text();
    descriptionText = description->toPlainText();
    typeText = type->currentData().toString();
    sensitiveOn = sensitive->isChecked();
  });
  const bool ok = co_await awaitConsoleDialog(dialog);
  if (!ok || !self || idText.isEmpty() || labelText.isEmpty()) co_return;
  // An empty description is passed as no description rather than as an empty string. One made of
  // blanks is not empty and is passed as typed.
  supabase::ApiResult<supabase::Done> done = co_await repo_->upsert(
      idText, labelText, valueText, descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(descriptionText),
      typeText, sensitiveOn);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to add setting: %1").arg(platformErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("Setting added successfully"));
  loadSettings();
}

// Changes the value alone: the id, label, description, type and sensitive mark go back to upsert()
// as they came, so it gets a full setting. The copy taken as parameter keeps them valid through
// both waits.
QCoro::Task<void> PlatformSettingsPage::runEdit(PlatformSetting setting) {
  QPointer<PlatformSettingsPage> self(this);
  auto* dialog = new ConsoleDialog(this, QStringLiteral("Edit %1").arg(setting.label), false);
  dialog->setObjectName(QStringLiteral("editPlatformSetting"));
  if (setting.description && !setting.description->isEmpty()) {
    auto* description = new QLabel(*setting.description, dialog);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("font-size: 12px; color: #8a8a8a;"));
    dialog->body()->addWidget(description);
  }
  dialog->body()->addWidget(platformFieldLabel(QStringLiteral("Value"), dialog));
  auto* value = new PlatformValueField(dialog);
  // The type comes first, so that the text, the hint and later the focus meet the editor this
  // setting uses.
  value->setType(setting.valueType);
  value->setHint(QStringLiteral("Enter %1").arg(setting.label.toLower()));
  value->setText(setting.value);
  // platformEditHidden() decides from the setting whether the value appears masked while it is
  // edited.
  value->setHidden(platformEditHidden(setting));
  dialog->body()->addWidget(value);
  QPushButton* confirm = dialog->addButtons(QStringLiteral("Save"));
  connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  value->focusField();
  QString valueText;
  connect(dialog, &QDialog::accepted, dialog, [&] { valueText = value->text(); });
  const bool ok = co_await awaitConsoleDialog(dialog);
  // Cancelling stops here. An emptied field does not: saving it writes an empty value, where the
  // add dialog would refuse only an empty id or label.
  if (!ok || !self) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->upsert(setting.id, setting.label, valueText,
                                                                    setting.description, setting.valueType,
                                                                    setting.isSensitive);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to update setting: %1").arg(platformErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("%1 updated successfully").arg(setting.label));
  loadSettings();
}

// Works on its own copy of the setting, because the label is still needed for the message after
// the delete, whatever has happened to settings_ by then.
QCoro::Task<void> PlatformSettingsPage::runDelete(PlatformSetting setting) {
  QPointer<PlatformSettingsPage> self(this);
  const bool yes = co_await askConsoleConfirmation(
      this, QStringLiteral("Delete Setting"),
      QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(setting.label),
      QStringLiteral("Delete"), QStringLiteral("#d32f2f"), false);
  // A refusal and a page deleted while the question was open both end here, before repo_ is used.
  if (!yes || !self) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->remove(setting.id);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to delete setting: %1").arg(platformErrorText(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("%1 deleted successfully").arg(setting.label));
  loadSettings();
}

}  // namespace kestrio
