/*
 * Lets the user edit a store's list of Magensa credentials and writes the result back as one
 * setting. The list dialog works on its own copy, and adding, editing, deleting or choosing a
 * record changes just that copy and redraws the cards. The repo is called once the dialog has been
 * saved with a change in it. The dialogs are awaited as coroutines, so code after a wait first
 * checks that its widget still exists.
 */
#include "app/pages/orgs/magensa_editor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "app/pages/admin_console/console_widgets.h"
#include "app/repos/console/console_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// Gives the fallback when the record is not an object, the key is missing or the value is not a
// string, so a null record yields blank fields. A string that is present but empty is returned as
// it is, not replaced.
QString magensaText(const Json& record, const char* key, const char* fallback = "") {
  return record.is_object() && record.contains(key) && record.at(key).is_string()
             ? QString::fromStdString(record.at(key).get<std::string>())
             : QString::fromLatin1(fallback);
}

// Prefers the plain message and uses the full error text when there is none, so the user does not
// see an empty reason.
QString magensaErrorText(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

}  // namespace

MagensaCredentialsDialog::MagensaCredentialsDialog(QWidget* parent, MagensaCredentials working)
    : QDialog(parent), working_(std::move(working)) {
  setObjectName(QStringLiteral("magensaCredentials"));
  setWindowTitle(QStringLiteral("Magensa Gateway Credentials"));
  setMinimumWidth(520);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Magensa Gateway Credentials"), this);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  auto* intro = new QHBoxLayout;
  auto* text = new QLabel(QStringLiteral("Manage Magensa credentials. Select one as the active gateway."), this);
  text->setWordWrap(true);
  intro->addWidget(text, 1);
  auto* add = new QPushButton(QStringLiteral("+  Add Credential"), this);
  add->setObjectName(QStringLiteral("addCredential"));
  setThemeRole(add, theme_role::kTextButton);
  // Starts the coroutine from a plain slot. The callback is empty because addRecord() does its own
  // follow-up.
  connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(addRecord(), this, [] {}); });
  intro->addWidget(add);
  layout->addLayout(intro);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  layout->addWidget(divider);
  // This layout holds nothing but the cards or the empty notice, so rebuild() can clear it without
  // touching the heading or the buttons.
  records_ = new QVBoxLayout;
  records_->setSpacing(6);
  layout->addLayout(records_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  setThemeRole(cancel, theme_role::kTextButton);
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("save"));
  setThemeRole(save, theme_role::kFilledButton);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Save just accepts the dialog. Writing is left to the caller, which copies the working records
  // on acceptance.
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  layout->addLayout(buttons);
  // Must follow the creation of records_, which it fills.
  rebuild();
}

// Discards the cards and makes them anew from working_. The handlers of a card capture its index,
// so a change to the records has to be followed by a rebuild, or a card would act on the wrong
// record.
void MagensaCredentialsDialog::rebuild() {
  while (QLayoutItem* item = records_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion is deferred because this can run from a click on a radio or menu inside the very
      // card being removed. Hiding it keeps the old card from showing next to the new ones until
      // then.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, and deleting that does not delete its widget.
    delete item;
  }
  delete radios_;
  // Qt makes radio buttons exclusive among siblings, but here each sits in its own card. The
  // shared group is what allows one choice over all cards.
  radios_ = new QButtonGroup(this);
  if (working_.records.empty()) {
    auto* none = new QLabel(QStringLiteral("No credentials configured"), this);
    none->setObjectName(QStringLiteral("noCredentials"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: #8a8a8a; padding: 16px;"));
    records_->addWidget(none);
    return;
  }
  const QString active = working_.activeIdText();
  for (size_t i = 0; i < working_.records.size(); ++i) {
    const Json& record = working_.records.at(i);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("credentialCard"));
    setThemeRole(card, theme_role::kCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 6, 4, 6);
    auto* radio = new QRadioButton(card);
    radio->setObjectName(QStringLiteral("activeRadio"));
    // Drawn by hand so the choice reads in the light and the dark theme alike.
    radio->setStyleSheet(QStringLiteral(
        "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px; border: 2px solid #9e9e9e; }"
        " QRadioButton::indicator:checked { border: 2px solid #26a69a; background: qradialgradient(cx:0.5, cy:0.5,"
        " radius:0.5, fx:0.5, fy:0.5, stop:0 #26a69a, stop:0.5 #26a69a, stop:0.6 transparent); }"));
    const QString id = magensaText(record, "id");
    // A record without a text id reads as "". Testing activeId first keeps such a record from
    // appearing chosen while no active id is set.
    radio->setChecked(!working_.activeId.is_null() && id == active);
    radios_->addButton(radio);
    connect(radio, &QRadioButton::clicked, this, [this, i] { chooseRecord(i); });
    row->addWidget(radio);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QLabel(magensaText(record, "processor_name", "Unknown"), card);
    title->setObjectName(QStringLiteral("processor"));
    // Record values are shown literally. Left to detect the format, a label would render a name
    // such as "<b>A</b>" as bold text.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(title);
    auto* user = new QLabel(QStringLiteral("User: %1").arg(magensaText(record, "username")), card);
    user->setTextFormat(Qt::PlainText);
    user->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
    texts->addWidget(user);
    auto* code = new QLabel(QStringLiteral("Customer Code: %1").arg(magensaText(record, "customer_code")), card);
    code->setTextFormat(Qt::PlainText);
    code->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
    texts->addWidget(code);
    row->addLayout(texts, 1);
    auto* menuButton = new QToolButton(card);
    menuButton->setObjectName(QStringLiteral("credentialMenu"));
    menuButton->setText(QStringLiteral("\u22EE"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { font-size: 18px; padding: 2px 8px; }"
                                             " QToolButton::menu-indicator { image: none; }"));
    // setMenu() does not take ownership, so the button is made the parent and the menu goes away
    // with the card.
    auto* menu = new QMenu(menuButton);
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this,
            [this, i] { QCoro::connect(editRecord(i), this, [] {}); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this, i] { removeRecord(i); });
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    records_->addWidget(card);
  }
}

void MagensaCredentialsDialog::chooseRecord(size_t index) {
  if (index >= working_.records.size()) return;
  // The choice is kept by record id rather than by position, so it does not depend on the order of
  // the cards.
  working_.choose(magensaText(working_.records.at(index), "id"));
  rebuild();
}

void MagensaCredentialsDialog::removeRecord(size_t index) {
  working_.remove(index);
  // Later records move up: with three records, deleting index 0 turns 1 into 0, and the new cards
  // capture the new numbers.
  rebuild();
}

QCoro::Task<void> MagensaCredentialsDialog::addRecord() {
  QPointer<MagensaCredentialsDialog> self(this);
  // The null record asks for the "Add" form with blank fields.
  std::optional<Json> record = co_await showMagensaRecordDialog(this, Json());
  // The dialog may have been destroyed during the wait, so self is tested before any member is
  // used. A cancelled form gives no record and leaves the list as it was.
  if (!self || !record) co_return;
  working_.add(std::move(*record));
  rebuild();
}

QCoro::Task<void> MagensaCredentialsDialog::editRecord(size_t index) {
  QPointer<MagensaCredentialsDialog> self(this);
  if (index >= working_.records.size()) co_return;
  // The form gets a copy of the record. The index is used again after the wait, so the records
  // must keep their order while the form is open.
  std::optional<Json> record = co_await showMagensaRecordDialog(this, working_.records.at(index));
  if (!self || !record) co_return;
  working_.replace(index, std::move(*record));
  rebuild();
}

// Shows the form for one record and gives the new record, or nothing if cancelled. An object in
// `existing` means edit, anything else means add. It is taken by value so that it lives in the
// coroutine and can still be read when the user accepts.
QCoro::Task<std::optional<Json>> showMagensaRecordDialog(QWidget* parent, Json existing) {
  const bool editing = existing.is_object();
  auto* dialog = new ConsoleDialog(parent, editing ? QStringLiteral("Edit Credential") : QStringLiteral("Add Credential"),
                                   true);
  dialog->setObjectName(QStringLiteral("magensaRecord"));
  QVBoxLayout* body = dialog->body();
  // Adds a caption and a line edit below what the body already holds, so the order of the calls is
  // the order on screen.
  auto field = [dialog, body](const char* name, const QString& label, const QString& text) {
    body->addWidget(new QLabel(label, dialog));
    auto* edit = new QLineEdit(text, dialog);
    edit->setObjectName(QString::fromLatin1(name));
    body->addWidget(edit);
    return edit;
  };
  QLineEdit* username = field("username", QStringLiteral("Username"), magensaText(existing, "username"));
  QLineEdit* password = field("password", QStringLiteral("Password"), magensaText(existing, "password"));
  password->setEchoMode(QLineEdit::Password);
  // The eye toggles between hidden and shown.
  auto* eyeButton = new QToolButton(password);
  eyeButton->setObjectName(QStringLiteral("passwordEye"));
  eyeButton->setText(QStringLiteral("\U0001F441"));
  eyeButton->setCheckable(true);
  eyeButton->setAutoRaise(true);
  eyeButton->setCursor(Qt::PointingHandCursor);
  eyeButton->setToolTip(QStringLiteral("Show password"));
  auto* eyeRow = new QHBoxLayout;
  // field() has already placed the password edit in the body. It is taken out there so that it can
  // share a row with the eye button.
  body->removeWidget(password);
  eyeRow->addWidget(password, 1);
  eyeRow->addWidget(eyeButton);
  body->addLayout(eyeRow);
  QObject::connect(eyeButton, &QToolButton::toggled, password, [password](bool shown) {
    password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  QLineEdit* customerCode = field("customerCode", QStringLiteral("Customer Code"), magensaText(existing, "customer_code"));
  body->addWidget(new QLabel(QStringLiteral("Processor Name"), dialog));
  auto* processor = new QComboBox(dialog);
  processor->setObjectName(QStringLiteral("processor"));
  for (const char* name : kMagensaProcessors) processor->addItem(QString::fromLatin1(name));
  const QString current = magensaText(existing, "processor_name", kMagensaProcessors[0]);
  const int at = processor->findText(current);
  // findText() gives -1 for a processor name that is not in the list, and the first entry is then
  // selected.
  processor->setCurrentIndex(at >= 0 ? at : 0);
  body->addWidget(processor);
  QPushButton* save = dialog->addButtons(QStringLiteral("Save"));
  QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
  username->setFocus();

  std::optional<Json> answer;
  // The fields are read at the moment of acceptance, while the dialog exists, so nothing after the
  // wait needs its widgets. The captured references stay valid because the suspended coroutine
  // keeps its locals. A new UUID is passed on each acceptance, for an edit as well as an add.
  QObject::connect(dialog, &QDialog::accepted, dialog, [&] {
    answer = magensaRecord(existing, username->text(), password->text(), customerCode->text(),
                           processor->currentText(), QUuid::createUuid().toString(QUuid::WithoutBraces));
  });
  const bool ok = co_await awaitConsoleDialog(dialog);
  if (!ok) co_return std::nullopt;
  co_return answer;
}

// Runs the whole edit for one setting and reports whether a write was tried, whether it succeeded
// and what to tell the user. The repo is held by reference across the waits, so it must outlive
// the task.
QCoro::Task<MagensaEditOutcome> editMagensaCredentials(QWidget* page, OrgStoreSettingsRepo& repo, QString storeId,
                                                       OrgStoreSetting setting) {
  QPointer<QWidget> self(page);
  auto* dialog = new MagensaCredentialsDialog(page, MagensaCredentials::parse(setting.value));
  MagensaCredentials working;
  // Copies the records out on acceptance, so the result does not depend on the dialog afterwards.
  QObject::connect(dialog, &QDialog::accepted, dialog, [&working, dialog] { working = dialog->working(); });
  const bool saved = co_await awaitConsoleDialog(dialog);
  MagensaEditOutcome outcome;
  // Cancelling, saving without a change, or the page having gone all return the default outcome,
  // with no call to the repo.
  if (!saved || !working.changed || !self) co_return outcome;
  // Set before the call, so a failed write also has wrote true, and ok tells the two apart.
  outcome.wrote = true;
  // Absent options stay null, while a present but empty list becomes an empty array, so the two
  // remain distinct in the write.
  Json options = Json();
  if (setting.options) {
    options = Json::array();
    for (const Json& option : *setting.options) options.push_back(option);
  }
  // Just the value is new. The id, label, description, type and options go back as they came with
  // the setting.
  supabase::ApiResult<supabase::Done> done = co_await repo.upsert(storeId, setting.id, setting.label, working.encode(),
                                                                  setting.description, setting.valueType, options);
  outcome.ok = done.ok();
  outcome.message = done.ok() ? QStringLiteral("Magensa credentials updated")
                              : QStringLiteral("Failed to update: %1").arg(magensaErrorText(done.error()));
  co_return outcome;
}

}  // namespace kestrio
