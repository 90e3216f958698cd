/*
 * Builds the start page and keeps it in step with the sign-in state: branding and downloads when
 * signed out, a progress bar during a load, then page cards and a profile editor. Event handlers
 * and coroutines change member fields and call rebuild(), which sets the widgets from those
 * fields. A load runs five backend reads together, stores their results, rebuilds and then emits
 * requestsLoaded. The coroutines run detached, so after waiting they check through a QPointer that
 * the page still exists. The backend and router are used by reference and must outlive the page.
 */
#include "app/pages/landing/landing_page.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/pages/auth/account_logo.h"
#include "app/pages/auth/page_snack.h"
#include "app/shell/window_drag_area.h"
#include "app/pages/landing/landing_backend.h"
#include "app/pages/landing/landing_content.h"
#include "app/pages/landing/page_card.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/theme/theme_style.h"
#include "app/widgets/icon_glyphs.h"

namespace kestrio {
namespace {

// Positions in body_, which must match the order of the addWidget() calls in the constructor.
enum BodyIndex { kBranding = 0, kLoading = 1, kReady = 2 };

// A missing key, a null and a value that is not a string all give nullopt, and so does a row that
// is not an object, such as the null user of a signed-out session. An empty string is kept as
// present, so identityText() has to skip it itself.
std::optional<QString> optionalText(const Json& row, const char* key) {
  if (!row.is_object()) return std::nullopt;
  const auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The result is an array whatever the read gave, so size() on it counts rows. On a Json object it
// would count keys instead. A failed read is logged and looks like zero rows, which is why
// loadUserData() also tells the user about it.
Json rowsOrEmpty(const LandingRead& read, const char* source) {
  if (!read.ok()) {
    qDebug().noquote()
        << QStringLiteral("%1 error: %2").arg(QLatin1String(source), QString::fromStdString(read.message()));
    return Json::array();
  }
  return read.value().is_array() ? read.value() : Json::array();
}

// A label that runs an action when tapped (the title bar's logo).
class TapLabel : public QLabel {
 public:
  std::function<void()> onTap;
  using QLabel::QLabel;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Calling an empty std::function throws, so a label without an action has to be tested for
    // first.
    if (event->button() == Qt::LeftButton && onTap) onTap();
  }
};

QPushButton* wideButton(const QString& text, const char* name, const char* role, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  setThemeRole(button, role);
  button->setMinimumHeight(44);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Without a default case a compiler can warn when a new kind is left out; the return at the end
// covers values outside the enum.
QColor cardColor(landing::PageCardKind kind) {
  switch (kind) {
    case landing::PageCardKind::superAdmin:
      return QColor(0x67, 0x3A, 0xB7);  // deep purple
    case landing::PageCardKind::organizations:
      return QColor(0x3F, 0x51, 0xB5);  // indigo
    case landing::PageCardKind::stores:
      return QColor(0x00, 0x96, 0x88);  // teal
  }
  return {};
}

QString cardIcon(landing::PageCardKind kind) {
  switch (kind) {
    case landing::PageCardKind::superAdmin:
      return QStringLiteral("\U0001F6E1");  // shield
    case landing::PageCardKind::organizations:
      return QStringLiteral("\U0001F3E2");  // office building
    case landing::PageCardKind::stores:
      return iconGlyph(QStringLiteral("store"));
  }
  return {};
}

}  // namespace

// The title bar and the body pages are built first because rebuild() uses their widgets without
// null checks. The sign-in state is read only after that, and then the first load or the
// signed-out view starts.
LandingPage::LandingPage(LandingBackend& backend, Router& router, RequestListFactory requestList, QWidget* parent)
    : QWidget(parent), backend_(backend), router_(router), requestListFactory_(std::move(requestList)) {
  setObjectName(QStringLiteral("LandingPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildTitleBar());
  body_ = new QStackedWidget(this);
  body_->addWidget(buildBranding());
  auto* spinner = new QProgressBar;
  // An equal minimum and maximum of 0 makes Qt show a busy indicator, which suits a load that
  // reports no progress.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(160, 6);
  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
  body_->addWidget(loadingPage);
  body_->addWidget(buildSignedIn());
  layout->addWidget(body_, 1);

  signedIn_ = backend_.signedIn();
  // Passing the page as the context object ends the connection when the page is destroyed, so the
  // lambda cannot run on a dead page.
  connect(&backend_, &LandingBackend::signInChanged, this, [this](bool signedIn) {
    // Auth events can repeat the current state. With signedIn_ already true, another true stops
    // here and does not start a second load.
    if (signedIn == signedIn_) return;
    signedIn_ = signedIn;
    rebuild();
    // loadUserData() sets loading_ and rebuilds before its first wait, so the progress page is in
    // place before control returns to the event loop.
    if (signedIn) runDetached(loadUserData());
  });
  if (signedIn_) {
    runDetached(loadUserData());
  } else {
    // No load runs when signed out, so nothing else would clear the flag or draw the first view.
    loading_ = false;
    rebuild();
  }
  // Runs whatever the sign-in state is, because the version belongs to the public branding page.
  runDetached(fetchDownloadVersion());
}

LandingPage::~LandingPage() = default;

QWidget* LandingPage::buildTitleBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("landingTitleBar"));
  setThemeRole(bar, theme_role::kAppBar);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(64);
  makeWindowDragArea(bar);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 8, 12, 8);
  auto* logo = new TapLabel(bar);
  logo->setPixmap(accountLogo(44));
  logo->setCursor(Qt::PointingHandCursor);
  logo->onTap = [this] { router_.go(QStringLiteral("/")); };
  row->addWidget(logo);
  auto* title = new QLabel(QStringLiteral("Kestrio"), bar);
  setThemeRole(title, theme_role::kAppBarTitle);
  row->addWidget(title);
  row->addStretch();

  // Refresh and the profile button share this holder so that rebuild() can show or hide them
  // together.
  actions_ = new QWidget(bar);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  auto* refresh = new QToolButton(actions_);
  refresh->setObjectName(QStringLiteral("refreshButton"));
  refresh->setText(QStringLiteral("\u27F3"));
  refresh->setToolTip(QStringLiteral("Refresh"));
  setThemeRole(refresh, theme_role::kAppBarAction);
  connect(refresh, &QToolButton::clicked, this, [this] { runDetached(loadUserData()); });
  actionRow->addWidget(refresh);

  profileButton_ = new QToolButton(actions_);
  profileButton_->setObjectName(QStringLiteral("profileButton"));
  // The menu opens on press, and the button has no click action of its own. The style sheet below
  // removes the arrow that would otherwise mark the menu.
  profileButton_->setPopupMode(QToolButton::InstantPopup);
  profileButton_->setAutoRaise(true);
  profileButton_->setStyleSheet(
      QStringLiteral("QToolButton { border: none; padding: 2px 6px; }"
                     " QToolButton::menu-indicator { image: none; width: 0; }"));
  // The button carries a layout of labels in place of its own text. Its size hint does not take
  // them into account, so rebuild() sets a minimum size from this layout.
  auto* inner = new QHBoxLayout(profileButton_);
  inner->setContentsMargins(8, 2, 8, 2);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  profileName_ = new QLabel(profileButton_);
  profileName_->setObjectName(QStringLiteral("profileName"));
  profileName_->setAlignment(Qt::AlignRight);
  profileIdentity_ = new QLabel(profileButton_);
  profileIdentity_->setObjectName(QStringLiteral("profileIdentity"));
  profileIdentity_->setAlignment(Qt::AlignRight);
  texts->addWidget(profileName_);
  texts->addWidget(profileIdentity_);
  inner->addLayout(texts);
  avatar_ = new QLabel(profileButton_);
  avatar_->setObjectName(QStringLiteral("avatar"));
  avatar_->setFixedSize(36, 36);
  avatar_->setAlignment(Qt::AlignCenter);
  avatar_->setStyleSheet(
      QStringLiteral("background: #3F51B5; color: white; border-radius: 18px; font-weight: 600;"
                     " font-size: 16px;"));
  inner->addWidget(avatar_);
  auto* menu = new QMenu(profileButton_);
  QAction* edit = menu->addAction(QStringLiteral("Edit Profile"));
  edit->setData(QStringLiteral("edit"));
  QAction* signOutAction = menu->addAction(QStringLiteral("Sign Out"));
  signOutAction->setData(QStringLiteral("signout"));
  connect(edit, &QAction::triggered, this, &LandingPage::toggleProfileEditor);
  connect(signOutAction, &QAction::triggered, this, [this] { runDetached(signOut()); });
  // setMenu() does not take ownership; the menu is freed through the parent given when it was
  // created.
  profileButton_->setMenu(menu);
  actionRow->addWidget(profileButton_);
  row->addWidget(actions_);
  return bar;
}

// The page is created without a parent, and body_ takes ownership when the constructor adds it.
QWidget* LandingPage::buildBranding() {
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->addStretch();
  auto* column = new QWidget(page);
  column->setMaximumWidth(480);
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(12);
  auto* logo = new QLabel(column);
  logo->setPixmap(accountLogo(120));
  logo->setAlignment(Qt::AlignCenter);
  layout->addWidget(logo);
  auto* name = new QLabel(QStringLiteral("Kestrio"), column);
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: 700;"));
  layout->addWidget(name);
  auto* tagLine = new QLabel(QStringLiteral("Point of Sale for restaurants"), column);
  tagLine->setAlignment(Qt::AlignCenter);
  setThemeRole(tagLine, theme_role::kBodyMedium);
  layout->addWidget(tagLine);
  layout->addSpacing(16);
  auto* signIn = wideButton(QStringLiteral("Sign In"), "signInButton", theme_role::kFilledButton, column);
  connect(signIn, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/sign-in")); });
  layout->addWidget(signIn);
  auto* demo = wideButton(QStringLiteral("Try Demo"), "tryDemoButton", theme_role::kTextButton, column);
  demo->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid palette(mid); border-radius: 22px; }"));
  connect(demo, &QPushButton::clicked, this, [this] { router_.go(QStringLiteral("/online/demo")); });
  layout->addWidget(demo);
  layout->addSpacing(12);
  versionLabel_ = new QLabel(column);
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  versionLabel_->setAlignment(Qt::AlignCenter);
  versionLabel_->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
  // Stays hidden until fetchDownloadVersion() succeeds, so a failed download leaves no empty or
  // half-filled line.
  versionLabel_->hide();
  layout->addWidget(versionLabel_);
  auto* downloads = new QHBoxLayout;
  auto* windows = wideButton(QStringLiteral("Windows"), "windowsDownload", theme_role::kTextButton, column);
  auto* android = wideButton(QStringLiteral("Android"), "androidDownload", theme_role::kTextButton, column);
  // These are object names within the downloads bucket, from which the backend forms the full
  // address, so they must match the uploaded files.
  connect(windows, &QPushButton::clicked, this, [this] { openDownload(QStringLiteral("kestrio-windows.zip")); });
  connect(android, &QPushButton::clicked, this, [this] { openDownload(QStringLiteral("kestrio-android.apk")); });
  downloads->addWidget(windows);
  downloads->addWidget(android);
  layout->addLayout(downloads);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch();
  return page;
}

QWidget* LandingPage::buildSignedIn() {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the holder follow the width of the viewport, so the column can grow and shrink with the
  // window.
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget;
  auto* outer = new QHBoxLayout(holder);
  auto* column = new QWidget(holder);
  column->setObjectName(QStringLiteral("landingColumn"));
  column->setMaximumWidth(900);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  editor_ = new QFrame(column);
  editor_->setObjectName(QStringLiteral("profileEditor"));
  setThemeRole(editor_, theme_role::kCard);
  auto* editorLayout = new QVBoxLayout(editor_);
  auto* editorTitle = new QLabel(QStringLiteral("Edit Profile"), editor_);
  setThemeRole(editorTitle, theme_role::kTitleMedium);
  editorLayout->addWidget(editorTitle);
  auto* editorRow = new QHBoxLayout;
  displayNameField_ = new QLineEdit(editor_);
  displayNameField_->setObjectName(QStringLiteral("displayNameField"));
  displayNameField_->setPlaceholderText(QStringLiteral("Display Name"));
  editorRow->addWidget(displayNameField_, 1);
  saveButton_ = new QPushButton(QStringLiteral("Save"), editor_);
  saveButton_->setObjectName(QStringLiteral("saveProfileButton"));
  setThemeRole(saveButton_, theme_role::kFilledButton);
  // The click only starts the coroutine; saveProfile() disables this button until the answer is
  // in.
  connect(saveButton_, &QPushButton::clicked, this, [this] { runDetached(saveProfile()); });
  editorRow->addWidget(saveButton_);
  editorLayout->addLayout(editorRow);
  layout->addWidget(editor_);

  auto* heading = new QLabel(QStringLiteral("Available Pages"), column);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  auto* cardsHolder = new QWidget(column);
  cards_ = new QGridLayout(cardsHolder);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(12);
  layout->addWidget(cardsHolder);
  layout->addSpacing(12);

  // An empty factory is allowed and leaves the page without a request list. The factory runs
  // during construction, before any load starts, so a list that connects to requestsLoaded here is
  // in time for the first emit.
  if (requestListFactory_) {
    requestList_ = requestListFactory_(*this);
    // Whatever parent the factory chose, the list now belongs to the column and is destroyed with
    // it.
    requestList_->setParent(column);
    layout->addWidget(requestList_);
  }
  layout->addStretch();
  // The column takes up to its 900 px; the stretches share what is left.
  outer->addStretch(1);
  outer->addWidget(column, 1000, Qt::AlignTop);
  outer->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

// Combines the live account from the backend with the profile fields stored by the last load.
// Before the profile has arrived, email_ and phone_ are unset and the account's own fields or the
// id are used.
QString LandingPage::identity() const {
  const Json user = signedIn_ ? backend_.currentUser() : Json();
  landing::IdentitySources sources;
  sources.userEmail = optionalText(user, "email");
  sources.userPhone = optionalText(user, "phone");
  sources.profileEmail = email_;
  sources.profilePhone = phone_;
  sources.userId = optionalText(user, "id");
  return landing::identityText(signedIn_, sources);
}

QString LandingPage::initial() const { return landing::avatarInitial(displayName_, identity()); }

// Computed from the same fields and function as rebuildCards(), so the titles follow the data and
// not the widgets that happen to exist.
QStringList LandingPage::pageCardTitles() const {
  QStringList titles;
  for (const auto& card : landing::pageCards(isSuperAdmin_, orgs_.size(), stores_.size())) titles << card.title;
  return titles;
}

// Sets the widgets from the current fields and can be called at any time after construction. Code
// that changes one of those fields must call it, or the view stays stale. It does not write to the
// display name field, so typed text survives a rebuild.
void LandingPage::rebuild() {
  body_->setCurrentIndex(!signedIn_ ? kBranding : (loading_ ? kLoading : kReady));
  // Hiding the actions during a load also keeps Refresh from being clicked again before the first
  // load is done.
  actions_->setVisible(signedIn_ && !loading_);
  // Once fetched, the version is kept for the life of the page; "1.4.2" is shown as "v1.4.2".
  if (downloadVersion_) {
    versionLabel_->setText(QStringLiteral("v") + *downloadVersion_);
    versionLabel_->show();
  }
  const QString who = identity();
  const QString name = displayName_.value_or(QString());
  profileName_->setText(name);
  profileName_->setVisible(!name.isEmpty());
  profileName_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
  profileIdentity_->setText(who);
  profileIdentity_->setVisible(!who.isEmpty());
  // Without a display name the identity stands alone and takes over the name's larger style; below
  // a name it becomes the small second line.
  profileIdentity_->setStyleSheet(name.isEmpty()
                                      ? QStringLiteral("font-size: 14px; font-weight: 600;")
                                      : QStringLiteral("font-size: 12px; color: palette(placeholder-text);"));
  avatar_->setText(initial());
  // Has to come after the labels are set, since the hint depends on their text and visibility. The
  // button is at least 48 by 48 even with both texts hidden.
  profileButton_->setMinimumSize(profileButton_->layout()->sizeHint().expandedTo(QSize(48, 48)));
  editor_->setVisible(editingProfile_);
  // A disabled button keeps a second click from starting another save while one is running.
  saveButton_->setEnabled(!savingProfile_);
  saveButton_->setText(savingProfile_ ? QStringLiteral("\u2026") : QStringLiteral("Save"));
  rebuildCards();
}

void LandingPage::rebuildCards() {
  // takeAt() only removes the item from the layout, so the card widget and the item must each be
  // deleted. Without the first delete, old cards would stay on screen under the new ones.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool wide = width() >= 800;
  // The sum is capped at the column's 900 px, loses the two 16 px margins and counts 260 px a card
  // plus 12 px spacing. Since n cards have only n - 1 gaps, one spacing is added first. A width of
  // 800 gives 780 / 272 = 2 columns, and 836 gives 816 / 272 = 3.
  cardColumns_ = wide ? qMax(1, (qMin(width(), 900) - 32 + 12) / (260 + 12)) : 1;
  int index = 0;
  for (const auto& spec : landing::pageCards(isSuperAdmin_, orgs_.size(), stores_.size())) {
    // Copied so that the lambda owns its route; spec refers to a temporary vector that is gone
    // after the loop.
    const QString route = spec.route;
    auto* card = new PageCard(
        cardIcon(spec.kind), spec.title, spec.subtitle, cardColor(spec.kind), [this, route] { router_.go(route); },
        wide);
    if (wide) {
      // Fills row by row: with 2 columns, index 2 lands in row 1, column 0. The left alignment
      // keeps a card from being stretched across its cell.
      cards_->addWidget(card, index / cardColumns_, index % cardColumns_, Qt::AlignLeft);
    } else {
      cards_->addWidget(card, index, 0);
    }
    ++index;
  }
  // The empty column after the last card column takes the spare width, which keeps the cards
  // together on the left.
  if (wide) cards_->setColumnStretch(cardColumns_, 1);
}

void LandingPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= 800;
  // This must stay the same sum as in rebuildCards(), or the comparison below would be wrong.
  // Comparing columns also catches the switch between narrow and wide, because a width of 800
  // already gives 2 and anything less gives 1.
  const int columns = wide ? qMax(1, (qMin(width(), 900) - 32 + 12) / (260 + 12)) : 1;
  // Cards are deleted and made anew only when the column count changes, not on every step of a
  // window drag.
  if (columns != cardColumns_) rebuildCards();
}

void LandingPage::toggleProfileEditor() {
  editingProfile_ = !editingProfile_;
  rebuild();
}

// Used for the first load, after a sign-in and by Refresh. Each read may fail on its own: the
// others are still stored, and what failed falls back to no rights, no profile fields or an empty
// list.
QCoro::Task<void> LandingPage::loadUserData() {
  // Becomes null when the page is destroyed, whereas the captured this pointer would dangle.
  QPointer<LandingPage> self(this);
  loading_ = true;
  rebuild();
  const QString userId = QString::fromStdString(backend_.currentUser().value("id", std::string()));
  // Tasks start at once: the five reads run together and are joined below.
  auto superAdminTask = backend_.isSuperAdmin();
  auto profileTask = backend_.profile(userId);
  auto orgsTask = backend_.myOrgs();
  auto storesTask = backend_.myStores();
  auto requestsTask = backend_.storeRequests();
  // The order of these waits does not matter for the result. Together they take about as long as
  // the slowest read, and no field changes until all five are in.
  const LandingRead superAdmin = co_await std::move(superAdminTask);
  const LandingRead profile = co_await std::move(profileTask);
  const LandingRead orgs = co_await std::move(orgsTask);
  const LandingRead stores = co_await std::move(storesTask);
  const LandingRead requests = co_await std::move(requestsTask);
  // Must come before the first use of a member; the results above are locals of the coroutine and
  // do not need the page.
  if (!self) co_return;

  if (!superAdmin.ok()) {
    qDebug().noquote() << QStringLiteral("is_super_admin error: %1").arg(QString::fromStdString(superAdmin.message()));
  }
  // Only a Json true grants the super admin card; an error, a null or another type counts as
  // false.
  isSuperAdmin_ = superAdmin.ok() && superAdmin.value().is_boolean() && superAdmin.value().get<bool>();
  Json profileRow;
  if (profile.ok()) {
    // Accepts the profile as a single row or as an array, of which the first row is taken. An
    // empty array becomes null, and then the three fields below are reset.
    profileRow =
        profile.value().is_array() ? (profile.value().empty() ? Json() : profile.value().at(0)) : profile.value();
  } else {
    qDebug().noquote() << QStringLiteral("user_profiles error: %1").arg(QString::fromStdString(profile.message()));
  }
  email_ = optionalText(profileRow, "email");
  phone_ = optionalText(profileRow, "phone");
  displayName_ = optionalText(profileRow, "display_name");
  // Replaces the text in the editor with the stored name, so a load also discards what was typed
  // but not saved.
  displayNameField_->setText(displayName_.value_or(QString()));
  orgs_ = rowsOrEmpty(orgs, "my_orgs");
  stores_ = rowsOrEmpty(stores, "my_stores");
  requests_ = rowsOrEmpty(requests, "store_requests");
  loading_ = false;
  rebuild();
  // An empty list after a lost answer would read as "none"; say that it is not known.
  for (const LandingRead* read : {&superAdmin, &profile, &orgs, &stores, &requests}) {
    if (read->ok()) continue;
    showPageSnack(this, QStringLiteral("Could not load everything: %1. Refresh to try again.")
                            .arg(QString::fromStdString(read->message())));
    // One message is enough: it carries the text of the first failed read, in the order listed.
    break;
  }
  const Json user = backend_.currentUser();
  // Emitted last, when the fields and widgets are already up to date, and also after failed reads,
  // with an empty array for the requests. A receiver gets the user id that the load began with; a
  // missing e-mail or phone arrives as an empty string.
  emit requestsLoaded(requests_, Json{{"user_id", userId.toStdString()},
                                      {"is_super_admin", isSuperAdmin_},
                                      {"orgs", orgs_},
                                      {"email", email_.value_or(QString()).toStdString()},
                                      {"phone", phone_.value_or(QString()).toStdString()}});
}

QCoro::Task<void> LandingPage::saveProfile() {
  QPointer<LandingPage> self(this);
  savingProfile_ = true;
  rebuild();
  // The name is read before the wait, so what is stored below is what was sent, even if the field
  // is edited meanwhile.
  const QString name = displayNameField_->text().trimmed();
  const LandingRead saved = co_await backend_.upsertProfile(name);
  if (!self) co_return;
  if (saved.ok()) {
    // Taken over locally, without a new load. A name of blanks is trimmed to "", which hides the
    // name line and lets the initial come from the identity.
    displayName_ = name;
    editingProfile_ = false;
    showPageSnack(this, QStringLiteral("Profile updated"));
  } else {
    showPageSnack(this, QStringLiteral("Failed to update profile: %1").arg(QString::fromStdString(saved.message())));
  }
  // Reset after success and failure alike, or Save would stay disabled. After a failure the editor
  // stays open with its text, ready for another try.
  savingProfile_ = false;
  rebuild();
}

QCoro::Task<void> LandingPage::fetchDownloadVersion() {
  QPointer<LandingPage> self(this);
  const LandingBytes bytes = co_await backend_.downloadVersion();
  // A failed download is silent, as the page works without the version line.
  if (!self || !bytes.ok()) co_return;
  downloadVersion_ = landing::versionText(bytes.value());
  rebuild();
}

QCoro::Task<void> LandingPage::signOut() {
  QPointer<LandingPage> self(this);
  const LandingRead done = co_await backend_.signOut();
  if (!self) co_return;
  // A failed call counts as a failure only while the session still exists. If the session is gone
  // despite the error, the code goes on and clears the page as after a success.
  if (!done.ok() && backend_.signedIn()) {
    // Still signed in here: showing the signed-out page would be untrue.
    showPageSnack(this, QStringLiteral("Sign out failed: %1").arg(QString::fromStdString(done.message())));
    co_return;
  }
  // The account's data is dropped along with the state, so the next user does not see the former
  // one's cards, name or identity while their own load is running.
  signedIn_ = false;
  isSuperAdmin_ = false;
  orgs_ = Json::array();
  stores_ = Json::array();
  requests_ = Json::array();
  email_.reset();
  phone_.reset();
  displayName_.reset();
  rebuild();
}

// Hands the public address to the system's default handler, usually the browser, so the download
// runs outside the app.
void LandingPage::openDownload(const QString& file) { QDesktopServices::openUrl(QUrl(backend_.downloadUrl(file))); }

}  // namespace kestrio
