/*
 * Shows the signed-in user's stores as one of five stacked views and moves to a store when its
 * card is tapped. The constructor builds the views and starts the first load; loadStores fills
 * rows_, and showRows picks the view from rows_, term_ and loaded_, both after a load and on each
 * change of the search text. Loading and signing out are coroutines, so the page can be destroyed
 * or a newer load started while they wait; they check a QPointer, and loadStores also a serial,
 * before touching the page again.
 */
#include "app/pages/stores/store_select_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/guards/auth_session_source.h"
#include "app/pages/auth/page_snack.h"
#include "app/shell/window_drag_area.h"
#include "app/pages/stores/store_directory.h"
#include "app/pages/stores/store_grid.h"
#include "app/pages/stores/store_rows.h"
#include "app/platform/preferences.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/theme/theme_style.h"
#include "app/utils/log.h"
#include "app/widgets/icon_glyphs.h"

namespace kestrio {
namespace {

QLabel* centred(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(false);
  if (role) setThemeRole(label, role);
  return label;
}

// An emoji or symbol as a small icon, for the search field.
QIcon glyphIcon(const QString& glyph) {
  QPixmap pixmap(36, 36);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = painter.font();
  font.setPixelSize(24);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

// A store icon by name, or the glyph itself when it is not an icon name.
QLabel* bigIcon(const QString& nameOrGlyph, QWidget* parent) {
  // A first character that is a letter marks an icon name: "store" is looked up, the warning sign
  // is drawn as it stands. The text must not be empty, as front() needs a character.
  const QString glyph = nameOrGlyph.front().isLetter() ? iconGlyph(nameOrGlyph) : nameOrGlyph;
  auto* icon = centred(glyph, nullptr, parent);
  icon->setStyleSheet(QStringLiteral("font-size: 56px; color: palette(placeholder-text);"));
  return icon;
}

// Children may come without a parent; they are handed to the new page, which then deletes them.
// The stretches above and below keep them in the middle.
QWidget* column(QWidget* parent, std::initializer_list<QWidget*> children) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  for (QWidget* child : children) {
    child->setParent(page);
    layout->addWidget(child, 0, Qt::AlignHCenter);
  }
  layout->addStretch();
  return page;
}

}  // namespace

StoreSelectPage::StoreSelectPage(StoreDirectory& directory, AuthSessionSource* auth, ClearLastStore clearLastStore,
                                 Preferences& preferences, Router& router, QWidget* parent)
    : QWidget(parent),
      directory_(directory),
      auth_(auth),
      clearLastStore_(std::move(clearLastStore)),
      preferences_(preferences),
      router_(router) {
  setObjectName(QStringLiteral("StoreSelectPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new AppBar(QString(), false, this);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] { router_.go(QStringLiteral("/landing")); });
  makeWindowDragArea(bar);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("storeSearch"));
  search_->setPlaceholderText(QStringLiteral("Search stores..."));
  search_->addAction(new QAction(glyphIcon(QStringLiteral("\U0001F50D")), QString(), search_),
                     QLineEdit::LeadingPosition);
  search_->setMaximumWidth(520);
  search_->setStyleSheet(
      QStringLiteral("QLineEdit { padding: 6px 10px; border-radius: 18px; border: 1px solid palette(mid);"
                     " background: palette(base); color: palette(text); }"));
  static_cast<QHBoxLayout*>(bar->layout())->insertWidget(2, search_, 3);
  clear_ = new QPushButton(QStringLiteral("Clear"), bar);
  clear_->setObjectName(QStringLiteral("clearSearchButton"));
  clear_->setFlat(true);
  bar->addAction(clear_);
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), bar);
  refresh->setObjectName(QStringLiteral("refreshButton"));
  refresh->setFlat(true);
  bar->addAction(refresh);
  layout->addWidget(bar);

  // The views are added in the order of State, since setState uses the enum value as the index:
  // loading is 0, noMatch is 4. A new state needs its view at the same position.
  stack_ = new QStackedWidget(this);
  // loading
  auto* progress = new QProgressBar;
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(160, 6);
  stack_->addWidget(column(stack_, {progress}));
  // failed
  errorText_ = centred(QString(), theme_role::kBodyMedium, nullptr);
  errorText_->setObjectName(QStringLiteral("loadError"));
  errorText_->setWordWrap(true);
  errorText_->setMinimumWidth(420);
  auto* retry = new QPushButton(QStringLiteral("Retry"));
  retry->setObjectName(QStringLiteral("retryButton"));
  setThemeRole(retry, theme_role::kFilledButton);
  stack_->addWidget(column(stack_, {bigIcon(QStringLiteral("\u26A0"), nullptr), errorText_, retry}));
  // no stores
  auto* signOutButton = new QPushButton(QStringLiteral("Sign Out"));
  signOutButton->setObjectName(QStringLiteral("signOutButton"));
  setThemeRole(signOutButton, theme_role::kFilledButton);
  stack_->addWidget(column(
      stack_, {bigIcon(QStringLiteral("store"), nullptr),
               centred(QStringLiteral("No stores available"), theme_role::kTitleMedium, nullptr),
               centred(QStringLiteral("You are not assigned to any stores yet"), theme_role::kBodyMedium, nullptr),
               signOutButton}));
  // stores
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(16, 16, 16, 16);
  grid_ = new StoreGrid(holder);
  holderLayout->addWidget(grid_);
  holderLayout->addStretch();
  scroll->setWidget(holder);
  stack_->addWidget(scroll);
  // no match
  noMatchText_ = centred(QString(), theme_role::kBodyMedium, nullptr);
  stack_->addWidget(column(stack_, {noMatchText_}));
  layout->addWidget(stack_, 1);

  // term_ is kept even while a load runs; showRows then returns early and the finished load
  // applies it. The Clear button comes through here too, because clearing the field emits
  // textChanged.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    term_ = stores::searchTerm(text);
    showRows();
  });
  connect(clear_, &QPushButton::clicked, search_, &QLineEdit::clear);
  connect(refresh, &QPushButton::clicked, this, [this] { runDetached(loadStores()); });
  connect(retry, &QPushButton::clicked, this, [this] { runDetached(loadStores()); });
  connect(signOutButton, &QPushButton::clicked, this, [this] { runDetached(signOut()); });
  connect(grid_, &StoreGrid::storeTapped, this, [this](const QString& id) { router_.go(R::store(id)); });

  clear_->setVisible(false);
  // The task runs up to its first wait inside this call and switches stack_ at once, so the load
  // has to start after the views exist.
  runDetached(loadStores());
}

StoreSelectPage::~StoreSelectPage() = default;

// The grid keeps its cards while another view is in front, for instance after a search without a
// match, so its own count would be stale.
int StoreSelectPage::shownCards() const { return state_ == State::stores ? grid_->cardCount() : 0; }

void StoreSelectPage::setState(State state) {
  state_ = state;
  stack_->setCurrentIndex(static_cast<int>(state));
}

QCoro::Task<void> StoreSelectPage::loadStores() {
  QPointer<StoreSelectPage> self(this);
  // If Refresh is pressed while load 1 waits, loadSerial_ becomes 2 and load 1 finds 1 != 2 on
  // waking.
  const int serial = ++loadSerial_;
  rows_ = Json::array();
  loaded_ = false;
  setState(State::loading);
  const StoreLoadResult result = co_await directory_.loadStores();
  // A later load replaces this one; its result is dropped.
  if (!self || serial != loadSerial_) co_return;
  if (!result.ok()) {
    errorText_->setText(QStringLiteral("Error loading stores: %1").arg(QString::fromStdString(result.message())));
    setState(State::failed);
    co_return;
  }
  rows_ = result.value();
  // Has to be set before showRows, which otherwise returns without leaving the loading view.
  loaded_ = true;
  showRows();
  const bool suppressed = preferences_.getBool(kSuppressAutoNavKey).value_or(false);
  // The decision uses rows_, not the filtered list, so a search that leaves one of three stores
  // does not open it.
  const std::optional<QString> only = stores::autoOpenStoreId(rows_, suppressed);
  if (!only) co_return;
  // After the list has been drawn once.
  QTimer::singleShot(0, this, [this, id = *only] {
    // Stored before the move, so that coming back finds the flag and shows the list. With the page
    // as the timer's context, the call is dropped if the page is destroyed first.
    preferences_.setBool(kSuppressAutoNavKey, true);
    router_.go(R::store(id));
  });
}

void StoreSelectPage::showRows() {
  clear_->setVisible(!term_.isEmpty());
  if (!loaded_) return;  // loading or failed: nothing to search yet
  // Having no stores is told apart from having no match before filtering, because an empty result
  // of filterStores could mean either.
  if (rows_.empty()) {
    setState(State::empty);
    return;
  }
  const Json shown = stores::filterStores(rows_, term_);
  if (shown.empty()) {
    noMatchText_->setText(QStringLiteral("No stores matching \"%1\"").arg(term_));
    setState(State::noMatch);
    return;
  }
  grid_->setRows(shown);
  setState(State::stores);
}

// Runs in steps that each need the one before: kept store, session, preference, landing page. A
// failure stops the run, so the auto-open flag survives a sign-out that was not confirmed.
QCoro::Task<void> StoreSelectPage::signOut() {
  QPointer<StoreSelectPage> self(this);
  // Copied out of the page, which may be destroyed during a wait; the later steps then use these
  // and not the members.
  AuthSessionSource* auth = auth_;
  Preferences& preferences = preferences_;
  Router& router = router_;
  if (clearLastStore_) {
    const bool cleared = co_await clearLastStore_();
    if (!cleared) {
      logw(QStringLiteral("StoreSelect"), QStringLiteral("Kept store could not be deleted"));
      // Staying on the page without a word would look like a dead button.
      if (self) showPageSnack(self, QStringLiteral("Sign out failed: the kept store could not be deleted"));
      co_return;
    }
  }
  if (auth) {
    const SignOutResult signedOut = co_await auth->signOut();
    // The local session is gone either way; the rest waits for the backend's word.
    if (!signedOut.ok()) {
      logw(QStringLiteral("StoreSelect"), QStringLiteral("Sign-out not confirmed by the backend"),
           QString::fromStdString(signedOut.message()));
      if (self)
        showPageSnack(self, QStringLiteral("Sign out failed: %1").arg(QString::fromStdString(signedOut.message())));
      co_return;
    }
  }
  // The flag is removed even when the page is gone; the move to the landing page is then left out.
  preferences.remove(kSuppressAutoNavKey);
  if (self) router.go(QStringLiteral("/landing"));
}

}  // namespace kestrio
