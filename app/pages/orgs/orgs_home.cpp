/*
 * Builds the page once in the constructor and then fills it: reload starts the organisation and
 * invitation requests together, showOrgs turns rows into tiles and showInvites rebuilds the
 * invitation rows. Adding, renaming, deleting and answering an invitation are coroutines that call
 * the backend, report a failure in a snack line and reload on success. The page can be destroyed
 * while a coroutine waits, so they keep a QPointer to it and test that before touching members
 * again; a new step after a co_await needs the same test. Overlapping reloads share loads_, which
 * keeps the pull indicator busy until the last one ends.
 */
#include "app/pages/orgs/orgs_home.h"

#include "app/widgets/pull_to_refresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/members_sheet.h"
#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/repos/orgs/org_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// A missing key, a null or a row that is no object gives the fallback, and this is settled before
// indexing because a const Json must not be indexed with an absent key. Strings are taken as they
// are, since dump() would put quotes round them; other values go through dump(), so the number 42
// becomes "42". An empty string counts as a value and does not bring in the fallback.
QString orgsHomeText(const Json& row, const char* key, const QString& fallback = {}) {
  if (!row.is_object() || !row.contains(key) || row[key].is_null()) return fallback;
  if (row[key].is_string()) return QString::fromStdString(row[key].get<std::string>());
  return QString::fromStdString(row[key].dump());
}

Json orgsHomeInviteArgs(const QString& inviteId) {
  Json out = Json::object();
  out["p_invite_id"] = inviteId.toStdString();
  return out;
}

// The context guards just the empty callback: destroying the page drops the callback but does not
// stop the coroutine, so a task passed here still has to check for itself that the page is alive.
void orgsHomeDetach(QCoro::Task<void> task, QObject* context) { QCoro::connect(std::move(task), context, [] {}); }

}  // namespace

// The client is kept by reference and has to outlive the page.
OrgsHome::OrgsHome(supabase::SupabaseClient& client, OrgsHomeNav nav, QWidget* parent)
    : QWidget(parent), client_(client), repo_(std::make_unique<OrgRepo>(client)), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("orgsHome"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new OrgTitleBar(QStringLiteral("Your Organizations"), QString(), this);
  connect(bar, &OrgTitleBar::backRequested, this, [this] {
    // An unset back handler and one that returns false are treated alike, so the button still
    // leads somewhere when there is no page to return to.
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/landing"));
  });
  connect(bar->addAction(QStringLiteral("addOrg"), QStringLiteral("+"), QStringLiteral("Add Organization")),
          &QToolButton::clicked, this, [this] { orgsHomeDetach(addOrgDialog(), this); });
  connect(bar->addAction(QStringLiteral("refresh"), QStringLiteral("\u27F3"), QStringLiteral("Refresh")),
          &QToolButton::clicked, this, [this] { reloadDetached(); });
  layout->addWidget(bar);

  QScrollArea* scroll = orgScrollArea(this);
  pull_ = new PullToRefresh(scroll);
  connect(pull_, &PullToRefresh::refreshRequested, this, [this] { reloadDetached(); });
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  invitesProgress_ = new QProgressBar(body);
  // A range of 0 to 0 makes Qt draw a moving busy bar, as the request reports no progress to
  // measure.
  invitesProgress_->setRange(0, 0);
  invitesProgress_->setFixedHeight(4);
  invitesProgress_->setTextVisible(false);
  column->addWidget(invitesProgress_);
  invitesError_ = new QLabel(body);
  invitesError_->setObjectName(QStringLiteral("invitesError"));
  // Backend messages are shown in this label; plain text stops Qt from interpreting markup in
  // them.
  invitesError_->setTextFormat(Qt::PlainText);
  invitesError_->hide();
  column->addWidget(invitesError_);
  invitesCard_ = new QFrame(body);
  invitesCard_->setObjectName(QStringLiteral("invitesCard"));
  setThemeRole(invitesCard_, theme_role::kCard);
  invitesCard_->setAttribute(Qt::WA_StyledBackground);
  auto* cardColumn = new QVBoxLayout(invitesCard_);
  auto* heading = new QLabel(QStringLiteral("Invitations for you"), invitesCard_);
  setThemeRole(heading, theme_role::kTitleMedium);
  cardColumn->addWidget(heading);
  invitesRows_ = new QVBoxLayout;
  cardColumn->addLayout(invitesRows_);
  invitesCard_->hide();
  column->addWidget(invitesCard_);

  orgsState_ = new QLabel(body);
  orgsState_->setObjectName(QStringLiteral("orgsState"));
  orgsState_->setTextFormat(Qt::PlainText);
  orgsState_->setAlignment(Qt::AlignCenter);
  orgsState_->setWordWrap(true);
  column->addWidget(orgsState_);
  orgsLoading_ = centredProgressIndicator(body, QStringLiteral("orgsLoading"));
  orgsLoading_->hide();
  column->addWidget(orgsLoading_);
  grid_ = new OrgTileGrid(body);
  grid_->setObjectName(QStringLiteral("orgGrid"));
  column->addWidget(grid_);

  auto* divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* admin = new QLabel(QStringLiteral("Admin"), body);
  setThemeRole(admin, theme_role::kTitleMedium);
  column->addWidget(admin);
  // The static policy never grants "org.manage" in "org:*", so the gate refuses.
  auto* limited = new QLabel(QStringLiteral("You have limited org permissions."), body);
  limited->setObjectName(QStringLiteral("permissionGate"));
  column->addWidget(limited);
  column->addStretch();
  // Handed over after its layout is in place, which Qt requires for a scroll area's widget to be
  // sized and shown.
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);

  // Has to stay last: a QCoro task runs at once up to its first suspension, and reload() touches
  // the progress bar, the labels and pull_ straight away.
  reloadDetached();
}

// Defined here because the header just forward-declares OrgRepo, and unique_ptr needs the complete
// type to delete it.
OrgsHome::~OrgsHome() = default;

// The error text can be dropped here because loadOrgs and loadInvites have already put it in their
// own labels.
void OrgsHome::reloadDetached() {
  QCoro::connect(reload(), this, [](const std::optional<QString>&) {});
}

QCoro::Task<std::optional<QString>> OrgsHome::reload() {
  QPointer<OrgsHome> self(this);
  // Counts reloads in flight. If a second starts before the first ends, the count goes 1, 2, 1, 0
  // and the pull indicator is released at 0, not when the first one finishes.
  ++loads_;
  invitesProgress_->show();
  invitesError_->hide();
  orgsState_->hide();
  orgsLoading_->show();
  pull_->setBusy(true);
  // Both tasks are running before either is awaited, so the requests overlap; awaiting each call
  // directly would make the invitations wait for the organisations.
  auto orgs = loadOrgs();
  auto invites = loadInvites();
  std::optional<QString> orgsError = co_await std::move(orgs);
  std::optional<QString> invitesError = co_await std::move(invites);
  if (self && --loads_ == 0) pull_->setBusy(false);
  // When both fail, the caller gets the organisations' error; the invitations' error is still
  // visible in its label.
  co_return orgsError ? orgsError : invitesError;
}

QCoro::Task<std::optional<QString>> OrgsHome::loadOrgs() {
  QPointer<OrgsHome> self(this);
  OrgRepo* repo = repo_.get();
  auto rows = co_await repo->fetchMyOrgs();
  // Hidden before the result is examined, so the indicator goes away on failure as well as on
  // success.
  if (self) orgsLoading_->hide();
  if (!rows.ok()) {
    if (self) {
      // Clears the tiles of an earlier load, so the error does not stand above organisations that
      // may be out of date.
      grid_->setTiles({});
      orgsState_->setText(QStringLiteral("Error: %1").arg(rows.error().message));
      orgsState_->show();
    }
    co_return rows.error().message;
  }
  if (self) showOrgs(*rows);
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrgsHome::loadInvites() {
  QPointer<OrgsHome> self(this);
  auto rows = co_await client_.rpc(QStringLiteral("list_my_org_invites")).execute();
  // A vanished page counts as no error, since nobody is left to show one to.
  if (!self) co_return std::nullopt;
  invitesProgress_->hide();
  if (!rows.ok()) {
    invitesCard_->hide();
    invitesError_->setText(QStringLiteral("Failed to load invites: %1").arg(rows.error().message));
    invitesError_->show();
    co_return rows.error().message;
  }
  showInvites(rows->data);
  co_return std::nullopt;
}

void OrgsHome::showOrgs(const std::vector<JsonRow>& rows) {
  orgsState_->setVisible(rows.empty());
  // Set on each load because loadOrgs writes its error into the same label; otherwise an old error
  // could reappear as the empty-list text.
  orgsState_->setText(QStringLiteral("You have no organizations yet. Create one to get started."));
  std::vector<QWidget*> tiles;
  for (const JsonRow& row : rows) tiles.push_back(orgTileFor(row));
  grid_->setTiles(std::move(tiles));
}

QWidget* OrgsHome::orgTileFor(const JsonRow& row) {
  const QString orgId = QString::fromStdString(row.reqS("org_id"));
  const QString name = QString::fromStdString(row.s("org_name").value_or("\u2014"));
  const QString role = QString::fromStdString(row.s("role").value_or("member"));
  QMenu* menu = nullptr;
  // Owners and admins get the menu. Any other role, including the "member" assumed for a row
  // without one, leaves it null and the tile has no corner menu.
  if (role == u"owner" || role == u"admin") {
    menu = new QMenu;
    connect(menu->addAction(QStringLiteral("Members")), &QAction::triggered, this,
            [this, orgId, name] { openMembers(orgId, name); });
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
            [this, orgId, name] { orgsHomeDetach(renameOrgDialog(name, orgId), this); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, orgId, name] { orgsHomeDetach(deleteOrgDialog(orgId, name), this); });
  }
  // The tap handler carries its own copy of the function and the id instead of the page pointer.
  // An org_id of "7" leads to /orgs/7/stores.
  auto go = nav_.go;
  return orgTile(grid_, QStringLiteral("\U0001F3E2"), name, role, menu, QStringLiteral("Org actions"),
                 [go, orgId] { go(QStringLiteral("/orgs/%1/stores").arg(orgId)); });
}

void OrgsHome::showInvites(const Json& rows) {
  // takeAt only detaches an item from the layout, so the row widget and the layout item are both
  // deleted here; it returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = invitesRows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A reply that is not an array is treated like an empty one: the whole card, heading included,
  // disappears.
  const bool any = rows.is_array() && !rows.empty();
  invitesCard_->setVisible(any);
  if (!any) return;
  for (const Json& invite : rows) {
    auto* row = new QWidget(invitesCard_);
    row->setObjectName(QStringLiteral("inviteRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(orgsHomeText(invite, "org_name", QStringLiteral("\u2014")), row);
    title->setObjectName(QStringLiteral("inviteTitle"));
    title->setTextFormat(Qt::PlainText);
    setThemeRole(title, theme_role::kTitleMedium);
    auto* subtitle = new QLabel(myInviteSubtitle(JsonRow(invite)), row);
    subtitle->setObjectName(QStringLiteral("inviteSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    auto* decline = new QPushButton(QStringLiteral("Decline"), row);
    decline->setObjectName(QStringLiteral("decline"));
    setThemeRole(decline, theme_role::kTextButton);
    auto* accept = new QPushButton(QStringLiteral("Accept"), row);
    accept->setObjectName(QStringLiteral("accept"));
    setThemeRole(accept, theme_role::kFilledButton);
    line->addWidget(decline);
    line->addWidget(accept);
    // One answer per invitation: the row's buttons wait for it, and come back only when
    // it was refused (a second accept would be told the invitation is no longer pending).
    QPointer<QPushButton> keptDecline(decline);
    QPointer<QPushButton> keptAccept(accept);
    // The task passed in has already started and run to its first suspension; the buttons are
    // disabled right after that. The result handler tests both pointers because a reload may have
    // rebuilt the rows, and deleted these buttons, while the answer was pending.
    auto answer = [this, keptDecline, keptAccept](QCoro::Task<bool> task) {
      keptDecline->setEnabled(false);
      keptAccept->setEnabled(false);
      QCoro::connect(std::move(task), this, [keptDecline, keptAccept](bool done) {
        if (done) return;
        if (keptDecline) keptDecline->setEnabled(true);
        if (keptAccept) keptAccept->setEnabled(true);
      });
    };
    // The invitation is captured by value, since the rows it comes from belong to the finished
    // load and are gone by the time of a click.
    connect(decline, &QPushButton::clicked, this, [this, invite, answer] { answer(declineInvite(invite)); });
    connect(accept, &QPushButton::clicked, this, [this, invite, answer] { answer(acceptInvite(invite)); });
    invitesRows_->addWidget(row);
  }
}

// Takes the invitation by value so that the coroutine owns it across the wait. False means refused
// or page gone, and true leaves the row's buttons disabled until the reload replaces the row.
QCoro::Task<bool> OrgsHome::acceptInvite(Json invite) {
  QPointer<OrgsHome> self(this);
  const QString inviteId = orgsHomeText(invite, "invite_id");
  const QString orgId = orgsHomeText(invite, "org_id");
  auto done = co_await client_.rpc(QStringLiteral("accept_org_invite"), orgsHomeInviteArgs(inviteId)).execute();
  if (!self) co_return false;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Accept failed: %1").arg(done.error().message));
    co_return false;
  }
  showPageSnack(this, QStringLiteral("Joined organization"));
  // The snack line carries no action: the page offers the way in as a button instead.
  auto* open = new QPushButton(QStringLiteral("Open"), this);
  open->setObjectName(QStringLiteral("openJoined"));
  setThemeRole(open, theme_role::kFilledButton);
  // The button is in no layout, so it must be given its size before its position is worked out. On
  // a page of 400 by 700, a button of 80 by 32 lands at 296, 644, which leaves 24 to the right and
  // below.
  open->adjustSize();
  open->move(width() - open->width() - 24, height() - open->height() - 24);
  open->show();
  open->raise();
  auto push = nav_.push;
  connect(open, &QPushButton::clicked, this, [push, orgId] { push(QStringLiteral("/orgs/%1/stores").arg(orgId)); });
  // The button is the timer's context, so if the page goes first and takes its child along, the
  // timer does nothing.
  QTimer::singleShot(kPageSnackMs, open, &QObject::deleteLater);
  reloadDetached();
  co_return true;
}

QCoro::Task<bool> OrgsHome::declineInvite(Json invite) {
  QPointer<OrgsHome> self(this);
  auto done = co_await client_.rpc(QStringLiteral("decline_org_invite"),
                                   orgsHomeInviteArgs(orgsHomeText(invite, "invite_id")))
                  .execute();
  if (!self) co_return false;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Decline failed: %1").arg(done.error().message));
    co_return false;
  }
  showPageSnack(this, QStringLiteral("Invite declined"));
  reloadDetached();
  co_return true;
}

QCoro::Task<void> OrgsHome::addOrgDialog() {
  QPointer<OrgsHome> self(this);
  std::optional<QString> name = co_await askOrgText(this, QStringLiteral("Add Organization"),
                                                    QStringLiteral("Organization name"), QString(),
                                                    QStringLiteral("Create"));
  // No name means the dialog was cancelled or confirmed with nothing but blanks; neither is
  // reported.
  if (!self || !name) co_return;
  co_await addOrg(*name);
}

QCoro::Task<void> OrgsHome::addOrg(QString name) {
  QPointer<OrgsHome> self(this);
  OrgRepo* repo = repo_.get();
  const QString id = co_await repo->createOrg(name);
  // Comes before lastError() is read, because the repo belongs to the page and dies with it.
  if (!self) co_return;
  // createOrg says nothing outward; an empty id is a failure the user must hear about.
  if (id.isEmpty()) {
    showPageSnack(this, QStringLiteral("Create failed: %1").arg(repo->lastError()));
    co_return;
  }
  // Awaited rather than detached, so the action ends after the lists are refreshed and the
  // reload's error text comes back here.
  const std::optional<QString> reloadError = co_await reload();
  if (self && reloadError) showPageSnack(this, QStringLiteral("Create failed: %1").arg(*reloadError));
}

// The name comes first and the id second, the reverse of deleteOrgDialog. Both are QString, so
// swapped arguments would compile without a warning.
QCoro::Task<void> OrgsHome::renameOrgDialog(QString current, QString orgId) {
  QPointer<OrgsHome> self(this);
  std::optional<QString> name = co_await askOrgText(this, QStringLiteral("Rename Organization"),
                                                    QStringLiteral("New name"), current, QStringLiteral("Save"));
  if (!self || !name) co_return;
  OrgRepo* repo = repo_.get();
  auto done = co_await repo->renameOrg(*name, orgId);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Rename failed: %1").arg(done.error().message));
    co_return;
  }
  const std::optional<QString> reloadError = co_await reload();
  if (self && reloadError) showPageSnack(this, QStringLiteral("Rename failed: %1").arg(*reloadError));
}

QCoro::Task<void> OrgsHome::deleteOrgDialog(QString orgId, QString name) {
  QPointer<OrgsHome> self(this);
  const bool confirmed = co_await askExactName(
      this, QStringLiteral("Delete Organization"),
      QStringLiteral("Type the organization name to confirm deletion. Name: \"%1\"").arg(name),
      QStringLiteral("Type exact org name"), name);
  // A closed or cancelled dialog gives false, so nothing is sent to the backend without the typed
  // name.
  if (!self || !confirmed) co_return;
  OrgRepo* repo = repo_.get();
  auto done = co_await repo->deleteOrg(orgId);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Delete failed: %1").arg(done.error().message));
    co_return;
  }
  const std::optional<QString> reloadError = co_await reload();
  if (self && reloadError) showPageSnack(this, QStringLiteral("Delete failed: %1").arg(*reloadError));
}

void OrgsHome::openMembers(const QString& orgId, const QString& name) {
  auto* sheet = new MembersSheet(client_, orgId, name, true);
  // The sheet is created without a parent and handed to the host, which covers this page. On a
  // page 800 high it opens at 680 and can be dragged between 400 and 760.
  auto* host = new OrgSheetHost(this, sheet, 0.85);
  host->setDragRange(0.5, 0.95);
  connect(sheet, &MembersSheet::closeRequested, host, &OrgSheetHost::closeSheet);
}

}  // namespace kestrio
