/*
 * Keeps the store's members and the organisation's directory as two in-memory lists and draws one
 * card from each. reload() switches the view between the status text, the Retry button and the
 * cards, and leaves the fetching to load(). add() and remove() call the repo and then load()
 * directly, so the cards stay on screen while a change runs. Typing in the search field redraws
 * from the stored lists without a request. The coroutines hold a QPointer to the sheet, because it
 * can be destroyed while they are suspended.
 */
#include "app/pages/orgs/members_manager_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/repos/stores/store_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

constexpr int kMembersManagerSideBySide = 800;

// QCoro tasks start as soon as they are called, so the task is already under way here and
// connect() just attaches an empty callback. The context guards that callback; it does not stop
// the coroutine, which has to check for itself whether the sheet still exists.
void membersManagerDetach(QCoro::Task<void> task, QObject* context) { QCoro::connect(std::move(task), context, [] {}); }

// An absent value becomes an empty string, so callers test isEmpty() instead of handling an
// optional.
QString membersManagerText(const JsonRow& row, const char* key) {
  return QString::fromStdString(row.s(key).value_or(std::string()));
}

// Falls back to the email when the display name is missing or empty; the snack texts of add() and
// remove() use the result.
QString membersManagerWho(const JsonRow& row) {
  const QString name = membersManagerText(row, "display_name");
  return name.isEmpty() ? membersManagerText(row, "email") : name;
}

// takeAt(0) hands over ownership of the item, so both the widget and its item are deleted here.
// For a stretch item widget() is null, and deleting null does nothing.
void membersManagerClear(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// Hands back the row layout through rows, for showRows() to fill later. A null search leaves the
// search field out, as the store card does.
QWidget* membersManagerCard(QWidget* parent, const QString& objectName, const QString& heading, QVBoxLayout*& rows,
                          QLineEdit** search) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  setThemeRole(card, theme_role::kCard);
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  auto* title = new QLabel(heading, card);
  setThemeRole(title, theme_role::kTitleMedium);
  column->addWidget(title);
  if (search) {
    *search = new QLineEdit(card);
    (*search)->setObjectName(QStringLiteral("search"));
    (*search)->setPlaceholderText(QStringLiteral("\U0001F50D  Search by name/email"));
    column->addWidget(*search);
  }
  QScrollArea* scroll = orgScrollArea(card);
  auto* holder = new QWidget(scroll);
  rows = new QVBoxLayout(holder);
  rows->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(holder);
  // The stretch of 1 gives the spare height to the scrolling rows, so heading and search field
  // stay in place above them.
  column->addWidget(scroll, 1);
  return card;
}

}  // namespace

MembersManagerSheet::MembersManagerSheet(QString orgId, QString storeId, QString storeName, StoreRepo& repo,
                                         QWidget* parent)
    : QWidget(parent), orgId_(std::move(orgId)), storeId_(std::move(storeId)), repo_(repo) {
  setObjectName(QStringLiteral("membersManagerSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 16);
  state_ = new QLabel(this);
  state_->setObjectName(QStringLiteral("sheetState"));
  // Load errors are shown in this label, and plain text keeps markup in a message from being
  // rendered.
  state_->setTextFormat(Qt::PlainText);
  state_->setAlignment(Qt::AlignCenter);
  outer->addWidget(state_, 1);
  retry_ = new QPushButton(QStringLiteral("Retry"), this);
  retry_->setObjectName(QStringLiteral("retry"));
  retry_->hide();
  connect(retry_, &QPushButton::clicked, this, [this] { membersManagerDetach(reload(), this); });
  outer->addWidget(retry_, 0, Qt::AlignCenter);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Manage Members \u2022 %1").arg(storeName), content_);
  title->setObjectName(QStringLiteral("sheetTitle"));
  title->setTextFormat(Qt::PlainText);
  setThemeRole(title, theme_role::kHeadlineSmall);
  header->addWidget(title, 1);
  busyBar_ = new QProgressBar(content_);
  // A range of 0 to 0 makes the progress bar indeterminate: it shows activity, not a percentage.
  busyBar_->setRange(0, 0);
  busyBar_->setFixedSize(24, 4);
  busyBar_->setTextVisible(false);
  busyBar_->hide();
  header->addWidget(busyBar_);
  refresh_ = new QToolButton(content_);
  refresh_->setObjectName(QStringLiteral("refresh"));
  refresh_->setText(QStringLiteral("\u27F3"));
  refresh_->setToolTip(QStringLiteral("Refresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { membersManagerDetach(reload(), this); });
  auto* close = new QToolButton(content_);
  close->setObjectName(QStringLiteral("close"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &MembersManagerSheet::closeRequested);
  header->addWidget(refresh_);
  header->addWidget(close);
  column->addLayout(header);
  cards_ = new QBoxLayout(QBoxLayout::LeftToRight);
  cards_->setSpacing(12);
  storeCard_ = membersManagerCard(content_, QStringLiteral("storeMembersCard"), QStringLiteral("Current store members"),
                                storeRows_, nullptr);
  directoryCard_ = membersManagerCard(content_, QStringLiteral("directoryCard"), QStringLiteral("Organization members"),
                                    directoryRows_, &search_);
  cards_->addWidget(storeCard_, 1);
  cards_->addWidget(directoryCard_, 1);
  column->addLayout(cards_, 1);
  outer->addWidget(content_, 1);
  content_->hide();
  // Filtering is local: the new text is stored first because showRows() reads it back through
  // availableToAdd().
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    showRows();
  });
  // Sets a first direction and card heights without waiting for a resize event.
  arrange();
  styleOrgInputs(this);
  // Must come after the widgets are built, since reload() touches state_, retry_ and content_
  // before its first suspension.
  membersManagerDetach(reload(), this);
}

void MembersManagerSheet::resizeEvent(QResizeEvent*) { arrange(); }

void MembersManagerSheet::arrange() {
  // A width of 800 gives two columns, 799 gives the stacked form.
  sideBySide_ = width() >= kMembersManagerSideBySide;
  cards_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (sideBySide_) {
    // setFixedHeight() in the stacked form sets both minimum and maximum, so both have to be
    // released here. Otherwise a sheet widened from 700 to 900 would keep cards of 280 and 420 px.
    storeCard_->setMinimumHeight(0);
    storeCard_->setMaximumHeight(QWIDGETSIZE_MAX);
    directoryCard_->setMinimumHeight(0);
    directoryCard_->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    storeCard_->setFixedHeight(280);
    directoryCard_->setFixedHeight(420);
  }
}

// Takes the directory, drops those already in the store, then applies the search text. With
// directory A, B, C and store member B, an empty id list aside, A and C go on to
// directoryMatches(), and the order of the directory is kept.
std::vector<JsonRow> MembersManagerSheet::availableToAdd() const {
  std::vector<QString> inStore;
  // Store rows without a user_id are left out, so an empty id here cannot hide directory rows that
  // also lack one.
  for (const JsonRow& row : storeMembers_)
    if (const QString id = membersManagerText(row, "user_id"); !id.isEmpty()) inStore.push_back(id);
  std::vector<JsonRow> out;
  for (const JsonRow& row : directory_) {
    if (std::find(inStore.begin(), inStore.end(), membersManagerText(row, "user_id")) != inStore.end()) continue;
    if (directoryMatches(row, searchText_)) out.push_back(row);
  }
  return out;
}

// Fetches both lists and replaces the stored ones together. If either fetch fails, its error is
// returned and the previous lists and rows stay as they were, so the store list and the directory
// never come from different loads.
QCoro::Task<supabase::ApiResult<supabase::Done>> MembersManagerSheet::load() {
  QPointer<MembersManagerSheet> self(this);
  // The repo pointer and the ids are copied into the coroutine frame, so the second fetch needs
  // nothing from the sheet, which may be gone by then. The repo itself must outlive the sheet.
  StoreRepo* repo = &repo_;
  const QString orgId = orgId_;
  const QString storeId = storeId_;
  auto directory = co_await repo->fetchOrgMembers(orgId);
  if (!directory.ok()) co_return directory.error();
  auto members = co_await repo->fetchStoreMembers(storeId);
  if (!members.ok()) co_return members.error();
  if (self) {
    directory_ = *directory;
    storeMembers_ = *members;
    showRows();
  }
  co_return supabase::Done{};
}

// On failure the content stays hidden and Retry appears, and Retry simply calls this again. The
// cards come back after a successful load, which has already redrawn their rows.
QCoro::Task<void> MembersManagerSheet::reload() {
  QPointer<MembersManagerSheet> self(this);
  loading_ = true;
  content_->hide();
  retry_->hide();
  state_->setText(QStringLiteral("Loading\u2026"));
  state_->show();
  auto done = co_await load();
  if (!self) co_return;
  loading_ = false;
  if (!done.ok()) {
    state_->setText(QStringLiteral("Load failed: %1").arg(done.error().message));
    retry_->show();
    co_return;
  }
  state_->hide();
  content_->show();
}

// Rebuilds both columns from scratch out of storeMembers_, directory_ and searchText_. The search
// narrows the directory column and leaves the store column complete.
void MembersManagerSheet::showRows() {
  membersManagerClear(storeRows_);
  membersManagerClear(directoryRows_);
  auto addRow = [this](QVBoxLayout* rows, const JsonRow& row, bool directory) {
    // Created without a parent; adding it to the layout below gives it to the card's holder
    // widget.
    auto* line = new QWidget;
    line->setObjectName(directory ? QStringLiteral("directoryRow") : QStringLiteral("storeMemberRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 4, 0, 4);
    const MemberTexts texts = storeMemberTexts(row, directory);
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    auto* t = new QLabel(texts.title, line);
    t->setObjectName(QStringLiteral("rowTitle"));
    t->setTextFormat(Qt::PlainText);
    auto* s = new QLabel(texts.subtitle, line);
    s->setObjectName(QStringLiteral("rowSubtitle"));
    s->setTextFormat(Qt::PlainText);
    s->setStyleSheet(QStringLiteral("font-size: 12px;"));
    v->addWidget(t);
    v->addWidget(s);
    h->addLayout(v, 1);
    auto* button = new QToolButton(line);
    button->setObjectName(directory ? QStringLiteral("addToStore") : QStringLiteral("remove"));
    button->setText(directory ? QStringLiteral("\u2795") : QStringLiteral("\u2796"));
    button->setToolTip(directory ? QStringLiteral("Add to store") : QStringLiteral("Remove"));
    button->setAutoRaise(true);
    // A search typed during a running change redraws the rows, so new buttons have to take over
    // the current busy state.
    button->setEnabled(!busy_);
    // The row is captured by value because the lists it comes from are replaced by the next
    // load().
    connect(button, &QToolButton::clicked, this, [this, row, directory] {
      membersManagerDetach(directory ? add(row) : remove(row), this);
    });
    h->addWidget(button);
    // A divider goes before each row but the first: three rows give two dividers, five widgets in
    // all.
    if (rows->count() > 0) {
      auto* divider = new QFrame;
      divider->setFrameShape(QFrame::HLine);
      rows->addWidget(divider);
    }
    rows->addWidget(line);
  };
  if (storeMembers_.empty()) storeRows_->addWidget(new QLabel(QStringLiteral("No members yet.")));
  for (const JsonRow& row : storeMembers_) addRow(storeRows_, row, false);
  for (const JsonRow& row : availableToAdd()) addRow(directoryRows_, row, true);
  // The trailing stretch keeps a short list at the top of its card.
  storeRows_->addStretch();
  directoryRows_->addStretch();
}

// busy_ is kept as well as applied, so that rows built later by showRows() start in the right
// state.
void MembersManagerSheet::setBusy(bool busy) {
  busy_ = busy;
  busyBar_->setVisible(busy);
  refresh_->setEnabled(!busy);
  // The search by object name covers the buttons of both columns and passes over the close button,
  // which stays usable during a change.
  for (QToolButton* b : content_->findChildren<QToolButton*>())
    if (b->objectName() == u"addToStore" || b->objectName() == u"remove") b->setEnabled(!busy);
}

// The row is taken by value, so its name and id stay valid in the coroutine frame after the
// clicked row has been rebuilt.
QCoro::Task<void> MembersManagerSheet::add(JsonRow row) {
  QPointer<MembersManagerSheet> self(this);
  setBusy(true);
  StoreRepo* repo = &repo_;
  auto done = co_await repo->addStoreMember(orgId_, storeId_, membersManagerText(row, "user_id"));
  if (done.ok()) done = co_await load();
  if (!self) co_return;
  QWidget* page = window();
  if (done.ok()) showPageSnack(page, QStringLiteral("Added %1").arg(membersManagerWho(row)));
  else showPageSnack(page, QStringLiteral("Add failed: %1").arg(done.error().message));
  // load() rebuilt the rows while busy_ was still true, so their buttons were created disabled;
  // this call enables them.
  setBusy(false);
}

// Mirrors add() with the opposite repo call: the person leaves the store list and, if the
// directory holds them and the search matches, shows up again among those who can be added.
QCoro::Task<void> MembersManagerSheet::remove(JsonRow row) {
  QPointer<MembersManagerSheet> self(this);
  setBusy(true);
  StoreRepo* repo = &repo_;
  auto done = co_await repo->removeStoreMember(orgId_, storeId_, membersManagerText(row, "user_id"));
  if (done.ok()) done = co_await load();
  if (!self) co_return;
  QWidget* page = window();
  if (done.ok()) showPageSnack(page, QStringLiteral("Removed %1").arg(membersManagerWho(row)));
  else showPageSnack(page, QStringLiteral("Remove failed: %1").arg(done.error().message));
  setBusy(false);
}

}  // namespace kestrio
