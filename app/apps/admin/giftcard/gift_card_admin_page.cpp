// The gift card page: list, inspector, add and adjust dialogs, slip and delete.
#include "app/apps/admin/giftcard/gift_card_admin_page.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/domain/access/msr_utils.h"
#include "app/l10n/app_localizations.h"
#include "app/services/payments/gift_card_service.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/money.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// A dialog's bottom row: "Cancel", then its filled action, at the right. The roles are
// given before the buttons are first laid out, so the style sheet sees them.
// Outlined, so the dialog stands apart from a page of the same surface colour.
void giftCardAdminPageFrame(QDialog* dialog) {
  // The QDialog selector keeps the border on the dialog itself; a bare declaration would pass to
  // its child widgets as well.
  dialog->setStyleSheet(
      QStringLiteral("QDialog { border: 1px solid %1; }").arg(ui::css(ui::paletteOf(dialog).outlineVariant)));
}

// Returns the action button for the caller to connect; Cancel is tied to reject() here. Cancel
// itself is not handed back, so a dialog that needs it looks it up by its object name.
QPushButton* giftCardAdminPageButtons(QDialog* dialog, const QString& action, const l10n::AppLocalizations& texts,
                                      QVBoxLayout* into) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), dialog);
  cancel->setObjectName(QStringLiteral("giftCardDialogCancel"));
  auto* go = new QPushButton(action, dialog);
  ui::setRole(go, "filled");
  // Makes Enter in one of the dialog's line edits press the action.
  go->setDefault(true);
  row->addWidget(cancel);
  row->addWidget(go);
  into->addLayout(row);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return go;
}

// Blocks in exec() until the box is answered. Only a press of the delete button gives true; Escape
// or closing the box counts as a cancel.
bool giftCardAdminPageConfirm(QWidget* page, const QString& title, const QString& text,
                              const l10n::AppLocalizations& texts) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, page);
  box.addButton(texts.text(QStringLiteral("dialog_cancel")), QMessageBox::RejectRole);
  QPushButton* yes = box.addButton(texts.text(QStringLiteral("dialog_delete")), QMessageBox::AcceptRole);
  // Red; the box has laid its buttons out already, so the role is applied again.
  ui::setRole(yes, "dangertext");
  yes->style()->unpolish(yes);
  yes->style()->polish(yes);
  box.exec();
  return box.clickedButton() == yes;
}

QLineEdit* giftCardAdminPageField(const QString& label, QWidget* parent, QVBoxLayout* into) {
  auto* caption = new QLabel(label, parent);
  ui::setRole(caption, "fieldlabel");
  into->addWidget(caption);
  auto* field = new QLineEdit(parent);
  // The caption is a separate label with no buddy link to the field, so a screen reader gets the
  // name from here.
  field->setAccessibleName(label);
  into->addWidget(field);
  return field;
}

// For calls that take an absent value as nullopt: a field holding only spaces gives nullopt, " 555
// " gives "555".
std::optional<std::string> giftCardAdminPageOptional(const QLineEdit* field) {
  const QString text = field->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

// The same trimming for a JSON write, where an emptied field becomes an explicit null instead of
// an empty string.
Json giftCardAdminPageNullable(const QLineEdit* field) {
  const QString text = field->text().trimmed();
  return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
}

// Builds one sheet for both the table and the history list from the page's current palette. The
// colours go in through a single arg() call, so the numbers %1 to %8 follow the order of its
// arguments; a new colour belongs at the end, with the next number.
QString giftCardAdminPageViewSheet(const QWidget* page) {
  const ui::Palette& p = ui::paletteOf(page);
  return QStringLiteral(
             "QTableWidget, QListWidget { background: %1; color: %2; gridline-color: %3; border: 1px solid %3;"
             " selection-background-color: %4; selection-color: %5; }"
             " QListWidget::item { padding: 4px 2px; border-bottom: 1px solid %3; }"
             " QTableWidget::indicator { width: 16px; height: 16px; border: 2px solid %7; border-radius: 3px;"
             " background: transparent; }"
             " QTableWidget::indicator:checked { background: %8; border-color: %8;"
             " image: url(:/kestrio/widgets/check.svg); }"
             " QHeaderView::section { background: %6; color: %2; border: none; border-bottom: 1px solid %3;"
             " padding: 4px 6px; font-weight: 600; }")
      .arg(ui::css(p.surface), ui::css(p.onSurface), ui::css(p.outlineVariant), ui::css(p.primaryContainer),
           ui::css(p.onPrimaryContainer), ui::css(p.surfaceContainer), ui::css(p.onSurfaceVariant), ui::css(p.primary));
}

}  // namespace

namespace giftcard {

// The dialog stays open until a card has been created: create() reports problems through snack_
// and calls accept() only on success. The page hears of the result through finished().
GiftCardAddDialog::GiftCardAddDialog(GiftCardService* cards, const l10n::AppLocalizations& texts, Snack snack,
                                     QWidget* parent)
    : QDialog(parent), cards_(cards), snack_(std::move(snack)), texts_(texts) {
  setWindowTitle(texts.text(QStringLiteral("giftcard_add_title")));
  setFixedWidth(400);
  giftCardAdminPageFrame(this);
  auto* column = new QVBoxLayout(this);
  // The window's own title bar is not drawn on the register's frameless screen.
  auto* title = new QLabel(windowTitle(), this);
  title->setObjectName(QStringLiteral("giftCardAddTitle"));
  ui::setRole(title, "title");
  column->addWidget(title);
  number_ = giftCardAdminPageField(texts.text(QStringLiteral("giftcard_card_number_required")), this, column);
  // A text-only action shows nothing in a field: the card is drawn as a tinted glyph.
  auto* cardIcon = new QAction(number_);
  cardIcon->setObjectName(QStringLiteral("giftCardAddCardIcon"));
  cardIcon->setIcon(QIcon(tintedGlyph(QStringLiteral("💳"), 18, ui::paletteOf(this).onSurfaceVariant)));
  number_->addAction(cardIcon, QLineEdit::TrailingPosition);
  hint_ = new QLabel(texts.text(QStringLiteral("giftcard_swipe_hint")), this);
  ui::setRole(hint_, "caption");
  column->addWidget(hint_);
  balance_ = giftCardAdminPageField(texts.text(QStringLiteral("giftcard_initial_balance")), this, column);
  balance_->setText(QStringLiteral("0.00"));
  balance_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  phone_ = giftCardAdminPageField(texts.text(QStringLiteral("giftcard_phone")), this, column);
  code_ = giftCardAdminPageField(texts.text(QStringLiteral("giftcard_pin_code")), this, column);
  name_ = giftCardAdminPageField(texts.text(QStringLiteral("giftcard_customer_name")), this, column);
  orgWide_ = new QCheckBox(texts.text(QStringLiteral("giftcard_org_wide_usable")), this);
  column->addWidget(orgWide_);
  create_ = giftCardAdminPageButtons(this, texts.text(QStringLiteral("giftcard_create")), texts, column);
  // The returned task is dropped on purpose of the signature: a QCoro task starts at once and runs
  // on without its handle, so create() has to check for itself that the dialog still exists after
  // each wait.
  connect(create_, &QPushButton::clicked, this, [this] { create(); });
  connect(number_, &QLineEdit::textChanged, this, &GiftCardAddDialog::onCardChanged);
  number_->setFocus();
}

// Tells a card reader's input from typing by its first character. As ";123?" arrives one character
// at a time, reading_ is true from ";" on and the hint says so; the closing "?" has the whole text
// parsed and replaced by the card number. Text that does not start with ";" is left as typed.
void GiftCardAddDialog::onCardChanged(const QString& text) {
  if (text.startsWith(QLatin1Char(';'))) {
    reading_ = true;
    if (text.size() > 1 && text.endsWith(QLatin1Char('?'))) {
      const QString digits = msr_utils::parseMsrCard(text);
      reading_ = false;
      // Without the blocker setText() would call this slot again from inside itself; the hint is
      // brought up to date below instead.
      QSignalBlocker quiet(number_);
      number_->setText(digits);
      number_->setCursorPosition(static_cast<int>(digits.size()));
    }
  } else {
    reading_ = false;
  }
  hint_->setText(
      texts_.text(reading_ ? QStringLiteral("giftcard_reading_card") : QStringLiteral("giftcard_swipe_hint")));
}

// Looks the number up across the organisation first, then creates the card. Every way out after
// the button is disabled enables it again, unless the dialog is gone, so a failed attempt can be
// corrected and repeated.
QCoro::Task<> GiftCardAddDialog::create() {
  if (!cards_ || !create_->isEnabled()) co_return;
  const QString number = number_->text().trimmed();
  if (number.isEmpty()) {
    snack_(texts_.text(QStringLiteral("giftcard_number_required")));
    co_return;
  }
  QPointer<GiftCardAddDialog> self(this);
  GiftCardService* cards = cards_;
  // Held off until the answer, so a second tap cannot create a second card.
  create_->setEnabled(false);
  const Json existing = co_await cards->findByCardNumberInOrg(number.toStdString());
  // The dialog may have been closed and deleted during the wait; nothing of it may be touched
  // before this check.
  if (!self) co_return;
  if (existing.is_object()) {
    create_->setEnabled(true);
    // Only a JSON true counts as usable across the organisation. A missing, null or non-boolean
    // value leads to the message that names the card's store.
    const Json& orgWide = existing.value("org_wide", Json());
    if (orgWide.is_boolean() && orgWide.get<bool>()) {
      snack_(texts_.text(QStringLiteral("giftcard_exists_org")));
    } else {
      const QString store = fieldText(existing, "store_id");
      snack_(texts_.text(QStringLiteral("giftcard_exists_store"))
                 .replace(QStringLiteral("{}"),
                          store.isEmpty() ? texts_.text(QStringLiteral("giftcard_unknown_store")) : store));
    }
    co_return;
  }
  GiftCardDetails details;
  // These fields are read after the lookup has answered, while the number is the one taken before
  // it.
  details.phone = giftCardAdminPageOptional(phone_);
  details.code = giftCardAdminPageOptional(code_);
  details.customerName = giftCardAdminPageOptional(name_);
  const Json created = co_await cards->createCard(number.toStdString(), orgWide_->isChecked(),
                                                  initialBalance(balance_->text()), details);
  if (!self) co_return;
  create_->setEnabled(true);
  // A null answer means no card was made. The dialog stays open with its entries, and the
  // service's error text, or nothing when it has none, fills the message.
  if (created.is_null()) {
    snack_(texts_.text(QStringLiteral("giftcard_failed"))
               .replace(QStringLiteral("{}"), cards->error().value_or(QString())));
    co_return;
  }
  accept();
}

// Works on its own copy of the card, so a change of selection on the page does not change which
// card is adjusted. The balance shown is the one from when the dialog was opened.
GiftCardAdjustDialog::GiftCardAdjustDialog(GiftCardService* cards, Json card, const l10n::AppLocalizations& texts,
                                           Snack snack, QWidget* parent)
    : QDialog(parent), cards_(cards), card_(std::move(card)), snack_(std::move(snack)), texts_(texts) {
  setWindowTitle(texts.text(QStringLiteral("giftcard_adjust_title")));
  setFixedWidth(350);
  giftCardAdminPageFrame(this);
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(
      texts.text(QStringLiteral("giftcard_card_label")).replace(QStringLiteral("{}"), fieldText(card_, "card_number")),
      this));
  column->addWidget(new QLabel(
      texts.text(QStringLiteral("giftcard_current_balance")).replace(QStringLiteral("{}"), balanceCell(card_)), this));
  auto* choices = new QHBoxLayout;
  add_ = new QRadioButton(texts.text(QStringLiteral("giftcard_adjust_add")), this);
  remove_ = new QRadioButton(texts.text(QStringLiteral("giftcard_adjust_remove")), this);
  add_->setChecked(true);
  // The exclusive group unchecks one button when the other is checked, so listening to remove_
  // alone, further down, is enough to follow both.
  auto* group = new QButtonGroup(this);
  group->addButton(add_);
  group->addButton(remove_);
  choices->addWidget(add_);
  choices->addWidget(remove_);
  choices->addStretch(1);
  column->addLayout(choices);
  auto* caption = new QLabel(texts.text(QStringLiteral("giftcard_amount")), this);
  ui::setRole(caption, "fieldlabel");
  column->addWidget(caption);
  auto* amountRow = new QHBoxLayout;
  // Matches add_ being checked at the start; setRemove() keeps the sign in step from then on.
  prefix_ = new QLabel(QStringLiteral("+$"), this);
  amount_ = new QLineEdit(this);
  amount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  amountRow->addWidget(prefix_);
  amountRow->addWidget(amount_, 1);
  column->addLayout(amountRow);
  auto* noteCaption = new QLabel(texts.text(QStringLiteral("giftcard_note_optional")), this);
  ui::setRole(noteCaption, "fieldlabel");
  column->addWidget(noteCaption);
  note_ = new QLineEdit(this);
  column->addWidget(note_);
  adjust_ = giftCardAdminPageButtons(this, texts.text(QStringLiteral("giftcard_adjust")), texts, column);
  // The helper returns only the action button. Cancel is needed here because setCalling() disables
  // it during the call.
  cancel_ = findChild<QPushButton*>(QStringLiteral("giftCardDialogCancel"));
  connect(adjust_, &QPushButton::clicked, this, [this] { adjust(); });
  connect(remove_, &QRadioButton::toggled, this, &GiftCardAdjustDialog::setRemove);
  amount_->setFocus();
}

// Locks every way out of the dialog while a transaction runs: the two buttons here, and Escape
// through calling_, which reject() tests.
void GiftCardAdjustDialog::setCalling(bool calling) {
  calling_ = calling;
  adjust_->setEnabled(!calling);
  if (cancel_) cancel_->setEnabled(!calling);
}

void GiftCardAdjustDialog::reject() {
  // Escape and the window's close come here too: not while the adjustment runs.
  if (calling_) return;
  QDialog::reject();
}

// Serves both a direct call and remove_'s own toggled signal. The tests before each setChecked()
// end the recursion: the nested call finds the buttons as wanted and only sets the sign.
void GiftCardAdjustDialog::setRemove(bool remove) {
  if (remove_->isChecked() != remove) remove_->setChecked(remove);
  // An exclusive group does not let its checked button be unchecked directly. For setRemove(false)
  // with remove_ checked, the line above therefore has no effect; checking add_ here is what
  // releases remove_.
  if (add_->isChecked() == remove) add_->setChecked(!remove);
  prefix_->setText(remove ? QStringLiteral("-$") : QStringLiteral("+$"));
}

// Sends one signed ADJUST transaction. Input that adjustAmount() turns down ends it before
// anything is locked or sent; a failed transaction unlocks the dialog and leaves it open for
// another try.
QCoro::Task<> GiftCardAdjustDialog::adjust() {
  if (!cards_ || !adjust_->isEnabled()) co_return;
  const std::optional<double> amount = adjustAmount(amount_->text());
  if (!amount) {
    snack_(texts_.text(QStringLiteral("giftcard_invalid_amount")));
    co_return;
  }
  GiftCardTxOptions options;
  options.note = giftCardAdminPageOptional(note_);
  // The direction lives in the radio buttons, not in the text: an amount of 5 goes out as 5 with
  // add_ checked and as -5 with remove_ checked.
  const double signedAmount = remove_->isChecked() ? -*amount : *amount;
  QPointer<GiftCardAdjustDialog> self(this);
  // A second tap while the call runs would move the balance twice; leaving before the
  // answer would leave the page showing the balance from before it.
  setCalling(true);
  const GiftCardTxResult result = co_await cards_->transact(fieldText(card_, "card_number").toStdString(),
                                                            GiftCardTxType::ADJUST, signedAmount, options);
  // The dialog can still be destroyed with its parent page during the wait, though reject() is
  // held off.
  if (!self) co_return;
  setCalling(false);
  if (!result.success) {
    snack_(texts_.text(QStringLiteral("giftcard_failed"))
               .replace(QStringLiteral("{}"), QString::fromStdString(result.message)));
    co_return;
  }
  // The new balance comes from the answer, not from local arithmetic. When the answer has no
  // number there, the success message shows "?" in its place.
  snack_(texts_.text(QStringLiteral("giftcard_adjusted"))
             .replace(QStringLiteral("{}"), result.newBalance.is_number()
                                                ? QString::fromStdString(fixedText(result.newBalance.get<double>(), 2))
                                                : QStringLiteral("?")));
  accept();
}

}  // namespace giftcard

// Builds the bar, the list pane and the inspector, then connects them. The list pane is redrawn by
// refresh() from list_, the service's cards and selected_; the inspector's fields are filled only
// when a card is selected and are read back by _onUpdate().
GiftCardAdminPage::GiftCardAdminPage(GiftCardAdminPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // texts() and the theme are read through shell without a test from here on, so a missing one has
  // to stop the construction first.
  if (!deps_.shell) throw std::logic_error("gift card page built without its store frame");
  setObjectName(QStringLiteral("giftCardAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Both hooks can be supplied by the caller. These defaults ask with a message box and open the
  // dialogs through ui::openDismissible().
  if (!deps_.confirm)
    deps_.confirm = [this](QWidget* page, const QString& title, const QString& text) {
      return giftCardAdminPageConfirm(page, title, text, texts());
    };
  // Opening does not return a result; the handlers connect to the dialog's finished signal before
  // they call this.
  if (!deps_.openDialog) deps_.openDialog = [](QDialog* dialog) { ui::openDismissible(dialog); };
  const l10n::AppLocalizations& t = texts();
  const ThemeData& theme = deps_.shell->themeData();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ =
      new AppBar(t.text(QStringLiteral("giftcard")), theme.components && theme.components->appBarCenteredTitle, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  auto* import = new QPushButton(t.text(QStringLiteral("giftcard_import")), bar_);
  auto* exportButton = new QPushButton(t.text(QStringLiteral("giftcard_export")), bar_);
  auto* add = new QPushButton(QStringLiteral("＋ ") + t.text(QStringLiteral("giftcard_add")), bar_);
  add->setObjectName(QStringLiteral("giftCardAdd"));
  ui::setRole(add, "filled");
  const QColor foreground = theme.appBarForeground();
  for (QWidget* action : std::initializer_list<QWidget*>{import, exportButton, add}) bar_->addAction(action);
  bar_->addAction(new LangToggleBtn(t.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(t.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));
  column->addWidget(bar_);
  snacks_ = new SnackBarHost(this);

  auto* panes = new QHBoxLayout;
  panes->setContentsMargins(0, 0, 0, 0);
  panes->setSpacing(0);
  auto* listPane = new QVBoxLayout;
  listPane->setContentsMargins(16, 12, 16, 12);
  auto* top = new QHBoxLayout;
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(t.text(QStringLiteral("giftcard_search")));
  search_->setClearButtonEnabled(true);
  top->addWidget(search_, 1);
  top->addSpacing(12);
  previous_ = new QToolButton(this);
  previous_->setText(QStringLiteral("‹"));
  pageLabel_ = new QLabel(this);
  next_ = new QToolButton(this);
  next_->setText(QStringLiteral("›"));
  pageSize_ = new QComboBox(this);
  // The number is stored as item data as well, which is what setPageSize() searches and the
  // activated handler reads.
  for (int size : {10, 25, 50}) pageSize_->addItem(QString::number(size), size);
  top->addWidget(pageLabel_);
  top->addWidget(previous_);
  top->addWidget(next_);
  top->addWidget(pageSize_);
  listPane->addLayout(top);
  table_ = new QTableWidget(0, giftcard::kGiftCardColumns, this);
  table_->setObjectName(QStringLiteral("giftCardTable"));
  // The column order is fixed in three places: these labels, the cell indexes 0 to 4 in refresh(),
  // and the column number that _sort() passes to list_. Change them together.
  table_->setHorizontalHeaderLabels({t.text(QStringLiteral("giftcard_card_number")),
                                     t.text(QStringLiteral("giftcard_balance")),
                                     t.text(QStringLiteral("giftcard_phone")), t.text(QStringLiteral("giftcard_code")),
                                     t.text(QStringLiteral("giftcard_exp"))});
  table_->horizontalHeaderItem(giftcard::kGiftCardBalanceColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->horizontalHeader()->setMinimumSectionSize(120);
  // At least 900 wide, the pane's width when that is more: a narrower pane scrolls it
  // sideways inside the page's own up-and-down scrolling.
  table_->setMinimumWidth(900);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table never scrolls by itself. refresh() makes it as tall as its rows, and the two scroll
  // areas around it do the moving.
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableSideways_ = new QScrollArea(this);
  tableSideways_->setObjectName(QStringLiteral("giftCardTableSideways"));
  tableSideways_->setFrameShape(QFrame::NoFrame);
  tableSideways_->setWidgetResizable(true);
  tableSideways_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tableSideways_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableSideways_->setWidget(table_);
  auto* tableHolder = new QWidget(this);
  auto* tableColumn = new QVBoxLayout(tableHolder);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->addWidget(tableSideways_);
  // Takes up the spare height, so a page with few rows stays at the top of the pane.
  tableColumn->addStretch(1);
  auto* tableUpDown = new QScrollArea(this);
  tableUpDown->setObjectName(QStringLiteral("giftCardTableScroll"));
  tableUpDown->setFrameShape(QFrame::NoFrame);
  tableUpDown->setWidgetResizable(true);
  tableUpDown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tableUpDown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableUpDown->setWidget(tableHolder);
  listPane->addWidget(tableUpDown, 1);
  panes->addLayout(listPane, 1);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "vdivider");
  divider->setFixedWidth(1);
  panes->addWidget(divider);

  auto* inspector = new QWidget(this);
  inspector->setFixedWidth(360);
  auto* form = new QVBoxLayout(inspector);
  form->setContentsMargins(16, 12, 16, 12);
  form->setSpacing(4);
  number_ = giftCardAdminPageField(t.text(QStringLiteral("giftcard_card_number")), inspector, form);
  balance_ = giftCardAdminPageField(t.text(QStringLiteral("giftcard_balance")), inspector, form);
  // Display only: _onUpdate() does not write the balance, which changes through the adjust
  // dialog's transaction.
  balance_->setEnabled(false);
  phone_ = giftCardAdminPageField(t.text(QStringLiteral("giftcard_phone")), inspector, form);
  code_ = giftCardAdminPageField(t.text(QStringLiteral("giftcard_code")), inspector, form);
  expiry_ = giftCardAdminPageField(t.text(QStringLiteral("giftcard_exp")), inspector, form);
  orgWide_ = new QCheckBox(t.text(QStringLiteral("giftcard_org_wide")), inspector);
  form->addWidget(orgWide_);
  auto* buttons = new QGridLayout;
  update_ = new QPushButton(t.text(QStringLiteral("giftcard_update")), inspector);
  adjust_ = new QPushButton(t.text(QStringLiteral("giftcard_adjust_balance")), inspector);
  print_ = new QPushButton(t.text(QStringLiteral("pay_print")), inspector);
  delete_ = new QPushButton(t.text(QStringLiteral("giftcard_delete")), inspector);
  ui::setRole(delete_, "dangertext");
  buttons->addWidget(update_, 0, 0);
  buttons->addWidget(adjust_, 0, 1);
  buttons->addWidget(print_, 1, 0);
  buttons->addWidget(delete_, 1, 1);
  form->addLayout(buttons);
  auto* rule = new QFrame(inspector);
  ui::setRole(rule, "divider");
  rule->setFixedHeight(1);
  form->addWidget(rule);
  auto* log = new QLabel(t.text(QStringLiteral("giftcard_log")), inspector);
  ui::setRole(log, "heading");
  form->addWidget(log);
  historyList_ = new QListWidget(inspector);
  historyList_->setFrameShape(QFrame::NoFrame);
  form->addWidget(historyList_, 1);
  panes->addWidget(inspector);
  column->addLayout(panes, 1);

  connect(import, &QPushButton::clicked, this, &GiftCardAdminPage::_onImport);
  connect(exportButton, &QPushButton::clicked, this, &GiftCardAdminPage::_onExport);
  connect(add, &QPushButton::clicked, this, &GiftCardAdminPage::_onAdd);
  // Typing returns to the first page; emptying the field (its clear button) keeps the
  // page, which the rebuild clamps.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    list_.setQuery(text, !text.isEmpty());
    refresh();
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    // Steps from the page list_ gives for the current number of matches, not from a remembered
    // index, so the step starts at the page on screen even after the list has shrunk.
    setPage(list_.page(list_.filtered(deps_.cards ? deps_.cards->cards() : std::vector<Json>{}).size()) - 1);
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    setPage(list_.page(list_.filtered(deps_.cards ? deps_.cards->cards() : std::vector<Json>{}).size()) + 1);
  });
  // activated comes only from the user's choice, so setCurrentIndex() in setPageSize() does not
  // lead back here.
  connect(pageSize_, &QComboBox::activated, this,
          [this](int index) { setPageSize(pageSize_->itemData(index).toInt()); });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &GiftCardAdminPage::_sort);
  // The table's rows and shown_ are filled together in refresh(), so a row number is also an index
  // into shown_. The bounds are tested before it is used.
  connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(shown_.size())) _select(shown_[static_cast<std::size_t>(row)]);
  });
  // The coroutines are started and their tasks dropped; each one watches over the page's lifetime
  // with a QPointer.
  connect(update_, &QPushButton::clicked, this, [this] { _onUpdate(); });
  connect(adjust_, &QPushButton::clicked, this, &GiftCardAdminPage::_onAdjustBalance);
  connect(print_, &QPushButton::clicked, this, [this] { _onPrint(); });
  connect(delete_, &QPushButton::clicked, this, [this] { _onDelete(); });
  if (deps_.cards) {
    // Any change the service announces redraws the list, so the handlers need not pass new rows to
    // the table themselves.
    connect(deps_.cards, &GiftCardService::changed, this, &GiftCardAdminPage::refresh);
    // Loading waits for the event loop, after the constructor has returned. With this as context
    // the call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] {
      if (deps_.cards) deps_.cards->loadCards();
    });
  }
  // Has to come last, since refresh() touches the table, the pager and the inspector's buttons. It
  // also gives the empty page its label and disabled buttons.
  refresh();
}

GiftCardAdminPage::~GiftCardAdminPage() = default;

void GiftCardAdminPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The table and the history follow the theme the frame applies.
  if (event->type() == QEvent::PaletteChange && table_) {
    const QString sheet = giftCardAdminPageViewSheet(this);
    // Setting a style sheet makes Qt restyle the widget, so a palette event that leaves the sheet
    // the same is passed over.
    if (table_->styleSheet() != sheet) {
      table_->setStyleSheet(sheet);
      historyList_->setStyleSheet(sheet);
    }
  }
}

// Asks the frame on each call, so a message uses the texts the frame holds at that moment.
const l10n::AppLocalizations& GiftCardAdminPage::texts() const { return deps_.shell->localizations(); }

void GiftCardAdminPage::snack(const QString& text) {
  lastSnack_ = text;
  SnackBar bar;
  bar.message = text;
  bar.durationMs = 4000;
  snacks_->showSnackBar(std::move(bar));
}

// Goes through the field, so its textChanged handler does the filtering. Setting the text it
// already holds emits nothing and filters nothing.
void GiftCardAdminPage::setQuery(const QString& text) { search_->setText(text); }

void GiftCardAdminPage::setPage(int index) {
  list_.setPage(index);
  refresh();
}

void GiftCardAdminPage::setPageSize(int size) {
  list_.setPageSize(size);
  // findData() gives -1 for a size the box does not offer, which would leave the box blank; the
  // first entry is shown instead.
  pageSize_->setCurrentIndex(std::max(0, pageSize_->findData(size)));
  refresh();
}

// Holds one number, so revealing a second card's code hides the first; nullopt hides them all.
void GiftCardAdminPage::reveal(const std::optional<QString>& cardNumber) {
  revealed_ = cardNumber;
  refresh();
}

void GiftCardAdminPage::_sort(int column) {
  list_.sort(column);
  refresh();
}

// Redraws the whole list pane from current state and can be called at any time after construction.
// It filters, finds the page, copies that page's cards to shown_, builds the rows anew and last
// enables or disables the card buttons. It leaves the inspector's fields alone, so a reload does
// not overwrite what is being typed there.
void GiftCardAdminPage::refresh() {
  // An empty list that outlives the call, for the reference below to bind to when there is no
  // service.
  static const std::vector<Json> none;
  const std::vector<Json>& cards = deps_.cards ? deps_.cards->cards() : none;
  const std::size_t total = list_.filtered(cards).size();
  const int pages = list_.pageCount(total);
  const int page = list_.page(total);
  shown_.clear();
  // pageRows() gives pointers to cards; the copies let a later click use shown_ without depending
  // on the list they were taken from.
  for (const Json* card : list_.pageRows(cards)) shown_.push_back(*card);
  // page counts from 0. For page 0 of 3 the label reads "1 / 3", previous is off and next is on,
  // since 0 < 2; on page 2 it reads "3 / 3" and next is off.
  pageLabel_->setText(QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
  previous_->setEnabled(page >= 1);
  next_->setEnabled(page < pages - 1);
  QHeaderView* header = table_->horizontalHeader();
  // The header only draws the arrow. The order itself comes from list_, and the table's own
  // sorting is not switched on, as that would break the match between rows and shown_.
  header->setSortIndicatorShown(list_.sortColumn().has_value());
  if (list_.sortColumn())
    header->setSortIndicator(*list_.sortColumn(), list_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  table_->clearSelection();
  table_->setRowCount(static_cast<int>(shown_.size()));
  // The selection is kept by id, not by row, so it survives sorting, paging and reloading. The
  // card need not be on the page shown.
  const QString selectedId = selected_ ? giftcard::fieldText(*selected_, "id") : QString();
  const QString codeTip = texts().text(QStringLiteral("giftcard_code"));
  for (int r = 0; r < static_cast<int>(shown_.size()); ++r) {
    const Json& card = shown_[static_cast<std::size_t>(r)];
    // The row's selection check box leads its first cell; a tap on it selects the row
    // like a tap anywhere else on it.
    auto* first = new QTableWidgetItem(giftcard::fieldText(card, "card_number"));
    first->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // An empty id matches nothing; otherwise, with no selection, cards lacking an id would all
    // show as selected.
    const bool isSelected = !selectedId.isEmpty() && giftcard::fieldText(card, "id") == selectedId;
    // Set from selected_ each time. A tap on the selected row's box unticks it, and the refresh
    // that follows the tap ticks it again.
    first->setCheckState(isSelected ? Qt::Checked : Qt::Unchecked);
    table_->setItem(r, 0, first);
    auto* balance = new QTableWidgetItem(giftcard::balanceCell(card));
    balance->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(r, 1, balance);
    table_->setItem(r, 2, new QTableWidgetItem(giftcard::fieldText(card, "phone")));
    const QString number = giftcard::fieldText(card, "card_number");
    // The code stays out of the table altogether until its card is revealed: the hidden state has
    // an empty cell, not a masked text.
    const bool shownCode = revealed_ && *revealed_ == number;
    table_->setItem(r, 3, new QTableWidgetItem(shownCode ? giftcard::fieldText(card, "code") : QString()));
    auto* cell = new QWidget(table_);
    auto* line = new QHBoxLayout(cell);
    // The cell widget lies over the item's text, so the button moves right to leave room for a
    // revealed code.
    line->setContentsMargins(shownCode ? 60 : 4, 0, 4, 0);
    auto* toggle = new QToolButton(cell);
    toggle->setObjectName(shownCode ? QStringLiteral("giftCardHideCode") : QStringLiteral("giftCardRevealCode"));
    toggle->setText(shownCode ? QStringLiteral("✕") : QStringLiteral("👁"));
    toggle->setToolTip(codeTip);
    line->addWidget(toggle);
    line->addStretch(1);
    // Captures the state and number by value, since this row's card may be another one after the
    // next refresh.
    connect(toggle, &QToolButton::clicked, this,
            [this, shownCode, number] { reveal(shownCode ? std::nullopt : std::optional<QString>(number)); });
    table_->setCellWidget(r, 3, cell);
    table_->setItem(r, 4, new QTableWidgetItem(giftcard::expDate(card.value("expires_at", Json()))));
    if (isSelected) table_->selectRow(r);
  }
  // The table shows every row of the page; the page's scrolling moves it.
  const int frame = 2 * table_->frameWidth();
  // length() is the summed height of the rows, which the vertical header tracks though hidden.
  // With a header of 30, ten rows of 30 and a frame width of 1, the height is 30 + 300 + 2 = 332.
  table_->setFixedHeight(table_->horizontalHeader()->sizeHint().height() + table_->verticalHeader()->length() + frame);
  // Adds the height of the bar that is always shown, which would otherwise cover the last row.
  tableSideways_->setFixedHeight(table_->height() + tableSideways_->horizontalScrollBar()->sizeHint().height());
  // All four act on selected_, so they are off until a card is chosen and again after an update or
  // a delete clears it.
  for (QPushButton* button : {update_, adjust_, print_, delete_}) button->setEnabled(selected_.has_value());
}

void GiftCardAdminPage::fillInspector(const Json& card) {
  number_->setText(giftcard::fieldText(card, "card_number"));
  balance_->setText(giftcard::fieldText(card, "balance"));
  phone_->setText(giftcard::fieldText(card, "phone"));
  code_->setText(giftcard::fieldText(card, "code"));
  // No field shows the name. It is kept here so that _onUpdate(), which writes the customer name
  // every time, sends the present one back instead of null.
  customerName_ = giftcard::fieldText(card, "customer_name");
  const Json& orgWide = card.value("org_wide", Json());
  // The type is tested before get<bool>(), which would throw on null or another type.
  orgWide_->setChecked(orgWide.is_boolean() && orgWide.get<bool>());
  expiry_->setText(giftcard::expDate(card.value("expires_at", Json())));
}

// Rebuilds the list from history_, so callers change history_ first. An empty history_ clears the
// list.
void GiftCardAdminPage::fillHistory() {
  historyList_->clear();
  for (const Json& tx : history_) {
    auto* item =
        new QListWidgetItem(giftcard::txTitle(tx) + QLatin1Char('\n') + giftcard::txSubtitle(tx), historyList_);
    // The visible text joins title and subtitle with a line break; the title alone stays readable
    // from the item's data.
    item->setData(Qt::UserRole, giftcard::txTitle(tx));
  }
}

// Takes the card by value because a click passes an element of shown_, which refresh() clears
// before this method is done with the card.
QCoro::Task<> GiftCardAdminPage::_select(Json card) {
  // Set before refresh(), which marks the row and enables the buttons from it, and before the
  // wait, where it tells whether the answer is still wanted.
  selected_ = card;
  fillInspector(card);
  refresh();
  const Json& id = card.value("id", Json());
  // Without a string id there is no history to ask for; the card is still selected and shown.
  if (!id.is_string() || !deps_.cards) co_return;
  QPointer<GiftCardAdminPage> self(this);
  std::vector<Json> rows = co_await deps_.cards->getTransactions(id.get<std::string>());
  // A late answer for a card no longer selected is dropped.
  if (!self || !self->selected_ ||
      giftcard::fieldText(*self->selected_, "id") != QString::fromStdString(id.get<std::string>()))
    co_return;
  self->history_ = std::move(rows);
  self->fillHistory();
}

void GiftCardAdminPage::_onImport() { snack(texts().text(QStringLiteral("giftcard_import_todo"))); }
void GiftCardAdminPage::_onExport() { snack(texts().text(QStringLiteral("giftcard_export_todo"))); }

// The dialog reports its own failures through the callback, which outlives neither: it holds a
// QPointer and falls silent once the page is gone. Success is announced here, after the dialog has
// closed, and dialogHandled follows on acceptance and on cancel alike.
void GiftCardAdminPage::_onAdd() {
  QPointer<GiftCardAdminPage> self(this);
  auto* dialog = new giftcard::GiftCardAddDialog(
      deps_.cards, texts(),
      [self](const QString& text) {
        if (self) self->snack(text);
      },
      this);
  // finished() is emitted and the dialog then deletes itself, so no pointer to it is kept on the
  // page.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [this](int result) {
    if (result == QDialog::Accepted) snack(texts().text(QStringLiteral("giftcard_created")));
    emit dialogHandled();
  });
  deps_.openDialog(dialog);
}

// Writes the inspector's fields to the selected card. Success drops the selection, and refresh()
// then disables the card buttons; a failure keeps both the selection and the typed values.
QCoro::Task<> GiftCardAdminPage::_onUpdate() {
  if (!selected_ || !deps_.cards) co_return;
  // Either a JSON value to write or a refused text. A refusal stops the whole update here, before
  // any field is written, and the message quotes the refused text.
  const auto expiry = giftcard::expiryToWrite(expiry_->text());
  if (const auto* refused = std::get_if<giftcard::RefusedExpiry>(&expiry)) {
    snack(texts().text(QStringLiteral("giftcard_invalid_expiry")).replace(QStringLiteral("{}"), refused->text));
    co_return;
  }
  // Each key is sent every time, changed or not. An emptied phone, code or name goes out as null,
  // which differs from leaving the key out.
  Json changes{{"card_number", number_->text().trimmed().toStdString()},
               {"phone", giftCardAdminPageNullable(phone_)},
               {"code", giftCardAdminPageNullable(code_)},
               {"customer_name",
                customerName_.trimmed().isEmpty() ? Json(nullptr) : Json(customerName_.trimmed().toStdString())},
               {"expires_at", std::get<Json>(expiry)},
               {"org_wide", orgWide_->isChecked()}};
  QPointer<GiftCardAdminPage> self(this);
  GiftCardService* cards = deps_.cards;
  // The card is found by its id, since card_number is itself among the fields that may change. The
  // id is read from selected_ before the wait.
  const bool ok = co_await cards->updateCard(giftcard::fieldText(*selected_, "id").toStdString(), std::move(changes));
  if (!self) co_return;
  if (!ok) {
    snack(texts()
              .text(QStringLiteral("giftcard_update_failed"))
              .replace(QStringLiteral("{}"), cards->error().value_or(QString())));
    co_return;
  }
  snack(texts().text(QStringLiteral("giftcard_updated")));
  selected_.reset();
  refresh();
}

// On acceptance the card is fetched again and selected, because selected_ is a copy that still
// holds the balance from before. The dialog has already announced the new balance, so no message
// is shown here.
void GiftCardAdminPage::_onAdjustBalance() {
  if (!selected_) return;
  QPointer<GiftCardAdminPage> self(this);
  auto* dialog = new giftcard::GiftCardAdjustDialog(
      deps_.cards, *selected_, texts(),
      [self](const QString& text) {
        if (self) self->snack(text);
      },
      this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Taken when the dialog opens, so the card fetched afterwards is the adjusted one whatever
  // selected_ holds by then.
  const std::string number = giftcard::fieldText(*selected_, "card_number").toStdString();
  connect(dialog, &QDialog::finished, this, [this, self, number](int result) -> void {
    if (result != QDialog::Accepted || !deps_.cards) {
      emit dialogHandled();
      return;
    }
    // Passes everything as parameters because those are copied into the coroutine's frame.
    // Captures would live in the lambda object, which is gone after the first suspension.
    [](QPointer<GiftCardAdminPage> page, GiftCardService* cards, std::string number) -> QCoro::Task<> {
      const Json card = co_await cards->findByCardNumber(number);
      if (!page) co_return;
      if (card.is_object()) co_await page->_select(card);
      // _select() waits too, so the page is checked again. dialogHandled comes only after the card
      // and its history have been dealt with.
      if (page) emit page->dialogHandled();
    }(self, deps_.cards, number);
  });
  deps_.openDialog(dialog);
}

// Prints the selected card as it was loaded, not the unsaved text in the fields.
QCoro::Task<> GiftCardAdminPage::_onPrint() {
  if (!selected_) co_return;
  // The local optional lives in the coroutine's frame, so the printer remains valid while
  // sendRawText() runs. A missing hook and a hook without an answer both end in the no-printer
  // message.
  std::optional<ResolvedReceiptPrinter> printer = deps_.printer ? deps_.printer() : std::nullopt;
  if (!printer) {
    snack(texts().text(QStringLiteral("giftcard_no_printer")));
    co_return;
  }
  const ReportPrintContext context = deps_.printContext ? deps_.printContext() : ReportPrintContext{};
  // Built before the wait, so a new selection made during printing does not alter the slip.
  const QString text = giftcard::slipText(printer->printer, *selected_, context);
  QPointer<GiftCardAdminPage> self(this);
  const PrintResult result = co_await printer->printer.sendRawText(text);
  if (!self) co_return;
  snack(result.ok() ? texts().text(QStringLiteral("giftcard_slip_printed"))
                    : texts()
                          .text(QStringLiteral("giftcard_print_failed"))
                          .replace(QStringLiteral("{}"), QString::fromStdString(result.message())));
}

// Asks first, then deletes by id. A refused question changes nothing; a failed delete keeps the
// selection and the fields.
QCoro::Task<> GiftCardAdminPage::_onDelete() {
  if (!selected_ || !deps_.cards) co_return;
  // The stored number of the card that goes, whatever the field holds now.
  const QString number = giftcard::fieldText(*selected_, "card_number");
  if (!deps_.confirm(this, texts().text(QStringLiteral("giftcard_delete_title")),
                     texts().text(QStringLiteral("giftcard_delete_body")).replace(QStringLiteral("{}"), number)))
    co_return;
  QPointer<GiftCardAdminPage> self(this);
  GiftCardService* cards = deps_.cards;
  const bool ok = co_await cards->deleteCard(giftcard::fieldText(*selected_, "id").toStdString());
  if (!self) co_return;
  if (!ok) {
    snack(texts()
              .text(QStringLiteral("giftcard_delete_failed"))
              .replace(QStringLiteral("{}"), cards->error().value_or(QString())));
    co_return;
  }
  snack(texts().text(QStringLiteral("giftcard_deleted")));
  // Cleared together with the fields and the history, so that nothing of the deleted card stays in
  // the inspector. An empty selection also makes _select() discard a history answer still on its
  // way.
  selected_.reset();
  for (QLineEdit* field : {number_, balance_, phone_, code_, expiry_}) field->clear();
  customerName_.clear();
  history_.clear();
  fillHistory();
  refresh();
}

// Wires the page to the store's services. The page is returned without a parent, so the caller has
// to give it one or delete it.
QWidget* buildGiftCardAdminPage(const AdminPageContext& context) {
  // Without these three there is no page, and the caller gets nullptr, so the constructor's
  // exception is not reached from here.
  if (!context.shell || !context.providers || !context.context) return nullptr;
  GiftCardAdminPageDeps deps;
  deps.shell = context.shell;
  deps.cards = context.providers->read<GiftCardService>();
  // Copied, along with the home location, because the back action runs long after this call and
  // must not refer to context.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  StoreContext* store = context.context;
  // Both lambdas read the store when a slip is printed, not now, so they follow its later state.
  // They hold a plain pointer, so the store context has to outlive the page.
  deps.printer = [store] { return ReceiptPrintService::resolve(ReceiptPrintContext::fromStore(*store)); };
  deps.printContext = [store] { return ReportPrintContext::fromStoreContext(*store); };
  return new GiftCardAdminPage(std::move(deps));
}

}  // namespace kestrio
