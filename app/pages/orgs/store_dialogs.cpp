/*
 * Builds two modal forms that gather input and leave the writing to their caller. One takes a slug
 * and a display name and accepts once the rules in org_page_rules.h are met. The other moves from
 * a typed name, through a paused timer and an asynchronous search, to a list of organisations and
 * then to one chosen target. Its list, chip, error line and request button are redrawn by
 * refresh() from the target, the rows and the running count, so a change to that state has to be
 * followed by refresh().
 */
#include "app/pages/orgs/store_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// Wires Cancel to reject but returns the confirm button unconnected, because each dialog puts its
// own check between the click and accept().
QPushButton* storeDialogsButtons(QDialog* dialog, QVBoxLayout* layout, const QString& confirmLabel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancel"));
  setThemeRole(cancel, theme_role::kTextButton);
  auto* confirm = new QPushButton(confirmLabel, dialog);
  confirm->setObjectName(QStringLiteral("confirm"));
  setThemeRole(confirm, theme_role::kFilledButton);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return confirm;
}

// A missing key reads as an empty string, which the callers treat as "no value".
QString storeDialogsText(const JsonRow& row, const char* key) {
  return QString::fromStdString(row.s(key).value_or(std::string()));
}

}  // namespace

AddStoreDialog::AddStoreDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("addStoreDialog"));
  setWindowTitle(QStringLiteral("Add Store"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Add Store"), this);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Store ID (slug)"), this));
  slug_ = new QLineEdit(this);
  slug_->setObjectName(QStringLiteral("slug"));
  slug_->setPlaceholderText(QStringLiteral("kebab-case, e.g. east-1"));
  layout->addWidget(slug_);
  slugError_ = new QLabel(this);
  slugError_->setObjectName(QStringLiteral("slugError"));
  setThemeRole(slugError_, theme_role::kError);
  slugError_->hide();
  layout->addWidget(slugError_);
  layout->addWidget(new QLabel(QStringLiteral("Display name"), this));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("displayName"));
  layout->addWidget(name_);
  create_ = storeDialogsButtons(this, layout, QStringLiteral("Create"));
  styleOrgInputs(this);
  // QLineEdit emits textEdited before textChanged, and only for changes made by the user. The
  // first keystroke is therefore already marked as edited when the error is worked out below,
  // while a setText() from code leaves the flag as it was.
  connect(slug_, &QLineEdit::textEdited, this, [this] { slugEdited_ = true; });
  connect(slug_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString error = addStoreSlugError(text, slugEdited_);
    slugError_->setText(error);
    slugError_->setVisible(!error.isEmpty());
  });
  // The button stays clickable with unfinished input; the click then does nothing and the dialog
  // remains open.
  connect(create_, &QPushButton::clicked, this, [this] {
    if (addStoreReady(slug_->text(), name_->text())) accept();
  });
  slug_->setFocus();
}

// isVisible() also depends on the dialog being on screen, so this answers empty until the dialog
// is shown.
QString AddStoreDialog::slugError() const { return slugError_->isVisible() ? slugError_->text() : QString(); }
QString AddStoreDialog::slug() const { return slug_->text().trimmed(); }
QString AddStoreDialog::displayName() const { return name_->text().trimmed(); }

TransferStoreDialog::TransferStoreDialog(QWidget* parent, const QString& storeName, QString ownOrgId,
                                         OrgSearch search)
    : QDialog(parent), ownOrgId_(std::move(ownOrgId)), searchFn_(std::move(search)) {
  setObjectName(QStringLiteral("transferDialog"));
  setWindowTitle(QStringLiteral("Transfer Store"));
  setFixedWidth(448);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Transfer Store"), this);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  auto* intro = new QLabel(QStringLiteral("Transfer \"%1\" to another organization.").arg(storeName), this);
  intro->setTextFormat(Qt::PlainText);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* hint = new QLabel(QStringLiteral("The target org owner/admin must accept the transfer."), this);
  hint->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
  layout->addWidget(hint);
  layout->addWidget(new QLabel(QStringLiteral("Search target organization"), this));
  auto* searchRow = new QHBoxLayout;
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("search"));
  search_->setPlaceholderText(QStringLiteral("Type org name to search..."));
  searching_ = new QLabel(QStringLiteral("\U0001F50D"), this);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(searching_);
  layout->addLayout(searchRow);
  searchError_ = new QLabel(this);
  searchError_->setObjectName(QStringLiteral("searchError"));
  searchError_->setTextFormat(Qt::PlainText);
  searchError_->setWordWrap(true);
  searchError_->setStyleSheet(QStringLiteral("color: #c62828; font-size: 12px;"));
  searchError_->hide();
  layout->addWidget(searchError_);
  chip_ = new QPushButton(this);
  chip_->setObjectName(QStringLiteral("targetChip"));
  chip_->hide();
  layout->addWidget(chip_, 0, Qt::AlignLeft);
  results_ = new QListWidget(this);
  results_->setObjectName(QStringLiteral("results"));
  results_->setMaximumHeight(150);
  results_->hide();
  layout->addWidget(results_);
  layout->addWidget(new QLabel(QStringLiteral("Notes (optional)"), this));
  notes_ = new QPlainTextEdit(this);
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setPlaceholderText(QStringLiteral("Reason for transfer"));
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 16);
  layout->addWidget(notes_);
  request_ = storeDialogsButtons(this, layout, QStringLiteral("Request Transfer"));
  styleOrgInputs(this);
  // Repeats the condition that enables the button in refresh(), so the dialog cannot be accepted
  // from here without a target.
  connect(request_, &QPushButton::clicked, this, [this] {
    if (!targetId_.isEmpty()) accept();
  });
  // The backend counts every search of a caller and refuses past its share: a name typed
  // letter by letter is searched once the typing pauses, not once per letter.
  searchPause_ = new QTimer(this);
  searchPause_->setSingleShot(true);
  searchPause_->setInterval(kSearchPauseMs);
  // The text is read when the pause ends, not when the timer was started, so the search gets the
  // latest wording.
  connect(searchPause_, &QTimer::timeout, this, [this] { QCoro::connect(doSearch(search_->text()), this, [] {}); });
  // start() on a running timer begins the interval again: letters typed at 0, 100 and 200 ms lead
  // to one timeout at about 500 ms.
  connect(search_, &QLineEdit::textChanged, this, [this] { searchPause_->start(); });
  connect(results_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { chooseResult(results_->row(item)); });
  connect(chip_, &QPushButton::clicked, this, &TransferStoreDialog::clearTarget);
  refresh();
}

std::optional<QString> TransferStoreDialog::notes() const {
  const QString text = notes_->toPlainText().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Unlike isVisible(), isHidden() looks at the label's own state, so the text can be read even
// while the dialog is not on screen.
QString TransferStoreDialog::searchError() const { return searchError_->isHidden() ? QString() : searchError_->text(); }

// The index is a row of the results list, which refresh() fills in the order of rows_, so the two
// must stay parallel. An index outside rows_ is ignored.
void TransferStoreDialog::chooseResult(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  // Both texts are taken before rows_ is cleared, as the row they come from goes with it.
  targetId_ = storeDialogsText(rows_[index], "id");
  targetName_ = storeDialogsText(rows_[index], "name");
  rows_.clear();
  {
    // Clearing the field would emit textChanged and start a new search pause; the blocker keeps
    // the choice from setting off another search.
    const QSignalBlocker quiet(search_);
    search_->clear();
  }
  // A pause begun by the last keystroke may still be running and would otherwise fire after the
  // choice.
  searchPause_->stop();
  refresh();
}

void TransferStoreDialog::clearTarget() {
  targetId_.clear();
  targetName_.clear();
  refresh();
}

// The text is taken by value because the coroutine outlives the call that passed it.
QCoro::Task<void> TransferStoreDialog::doSearch(QString text) {
  QPointer<TransferStoreDialog> self(this);
  const std::optional<QString> term = orgSearchTerm(text);
  // Without a usable term the list is emptied and no request is made, so neither counter moves.
  if (!term) {
    rows_.clear();
    refresh();
    co_return;
  }
  // A counter rather than a flag, as searches can overlap: with two under way the first reply
  // takes it from 2 to 1 and the hourglass stays, and the second brings back the magnifier.
  ++running_;
  ++searchesStarted_;
  refresh();
  auto rows = co_await searchFn_(*term);
  // The dialog may have been destroyed during the wait; no member may be touched before this
  // check.
  if (!self) co_return;
  --running_;
  if (rows.ok()) {
    // The store's present organisation is taken out, so it is not offered as a target.
    rows_ = withoutOrg(*rows, ownOrgId_);
    searchError_->clear();
  } else {
    // A refused search (too many of them, no right to search) is said, not left as an
    // empty list.
    searchError_->setText(rows.error().message);
    const QByteArray line = QStringLiteral("DEBUG transfer search error: %1\n").arg(rows.error().message).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  }
  refresh();
}

void TransferStoreDialog::refresh() {
  searching_->setText(running_ > 0 ? QStringLiteral("\u23F3") : QStringLiteral("\U0001F50D"));
  chip_->setVisible(!targetId_.isEmpty());
  // An organisation without a name is shown by its id.
  chip_->setText(QStringLiteral("%1  \u2715").arg(targetName_.isEmpty() ? targetId_ : targetName_));
  results_->clear();
  // Rows are listed only while no target is chosen, so a reply that arrives after the choice does
  // not reopen the list.
  const bool showList = targetId_.isEmpty() && !rows_.empty();
  if (showList) {
    for (const JsonRow& row : rows_) {
      const QString id = storeDialogsText(row, "id");
      const QString name = storeDialogsText(row, "name");
      results_->addItem(QStringLiteral("%1\n%2").arg(name.isEmpty() ? id : name, id));
    }
  }
  results_->setVisible(showList);
  searchError_->setVisible(targetId_.isEmpty() && !searchError_->text().isEmpty());
  request_->setEnabled(!targetId_.isEmpty());
}

}  // namespace kestrio
