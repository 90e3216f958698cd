/*
 * Shows an organisation's stores as tiles, with pending transfers above them for those who may
 * manage. reload() hides the old content, waits for loadAll() to settle role, name, stores and
 * transfers, then shows either the result or an error with a retry button. Menu entries and card
 * buttons start coroutines that ask the user where needed, call the repo and pass the outcome to
 * afterAction(), which reloads and reports. The flag mayManage_ from the last role lookup steers
 * the bar, the sections and the default for tile menus. Since the page can be destroyed during a
 * wait, the coroutines check a QPointer before using it again.
 */
#include "app/pages/orgs/stores_home.h"

#include "app/widgets/pull_to_refresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/members_manager_sheet.h"
#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/pages/orgs/store_dialogs.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/repos/stores/store_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// Lets a task run with no one awaiting it. The callback is empty because these tasks report to the
// user themselves.
void storesHomeDetach(QCoro::Task<void> task, QObject* context) { QCoro::connect(std::move(task), context, [] {}); }

// The developer console, not the log files.
void storesHomeConsole(const QString& line) {
  const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

// A missing key gives an empty string, which callers use as the sign that there is no value.
QString storesHomeText(const JsonRow& row, const char* key) {
  return QString::fromStdString(row.s(key).value_or(std::string()));
}

// A ready-made failure for a transfer row without an id. It lets that case take the same path
// through afterAction() as a refusal from the backend.
supabase::ApiResult<supabase::Done> storesHomeNoId() {
  return supabase::SupabaseError::make(supabase::SupabaseError::Kind::invalidRequest,
                                       QStringLiteral("the request has no id"));
}

// Needed for names placed in a route's query: "A&B" becomes "A%26B", where a bare "&" would end
// the value early.
QString storesHomeEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

StoresHome::StoresHome(supabase::SupabaseClient& client, QString orgId, StoresHomeNav nav, QWidget* parent)
    : QWidget(parent),
      client_(client),
      repo_(std::make_unique<StoreRepo>(client)),
      orgId_(std::move(orgId)),
      nav_(std::move(nav)) {
  setObjectName(QStringLiteral("storesHome"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new OrgTitleBar(orgId_, QStringLiteral("Stores"), this);
  // Goes back in the history if it can; a missing callback or an answer of false leads to the
  // organisations list.
  connect(bar_, &OrgTitleBar::backRequested, this, [this] {
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/orgs"));
  });
  layout->addWidget(bar_);

  QScrollArea* scroll = orgScrollArea(this);
  pull_ = new PullToRefresh(scroll);
  connect(pull_, &PullToRefresh::refreshRequested, this, [this] { reloadDetached(); });
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  state_ = new QLabel(body);
  state_->setObjectName(QStringLiteral("storesState"));
  state_->setTextFormat(Qt::PlainText);
  state_->setAlignment(Qt::AlignCenter);
  state_->setWordWrap(true);
  column->addWidget(state_);
  loadingIndicator_ = centredProgressIndicator(body, QStringLiteral("storesLoading"));
  loadingIndicator_->hide();
  column->addWidget(loadingIndicator_);
  retry_ = new QPushButton(QStringLiteral("Retry"), body);
  retry_->setObjectName(QStringLiteral("retry"));
  retry_->hide();
  connect(retry_, &QPushButton::clicked, this, [this] { reloadDetached(); });
  column->addWidget(retry_, 0, Qt::AlignCenter);
  sections_ = new QWidget(body);
  sectionsLayout_ = new QVBoxLayout(sections_);
  sectionsLayout_->setContentsMargins(0, 0, 0, 0);
  sectionsLayout_->setSpacing(12);
  column->addWidget(sections_);
  empty_ = new QLabel(QStringLiteral("No stores yet. Create one to get started."), body);
  empty_->setObjectName(QStringLiteral("noStores"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->hide();
  column->addWidget(empty_);
  grid_ = new OrgTileGrid(body);
  grid_->setObjectName(QStringLiteral("storeGrid"));
  column->addWidget(grid_);
  column->addStretch();
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
  // Puts up a usable bar before the first reply arrives; loadAll() builds it again once role and
  // name are known. Both calls come last because they use the widgets created above.
  rebuildBar();
  reloadDetached();
}

StoresHome::~StoresHome() = default;

QString StoresHome::title() const { return bar_->title(); }

// Removes the actions and adds them again, so it can be called whenever the role or the name
// changes. Managers get three actions more than others, and Refresh is there for everyone. The id
// stands in as the title while no name is known.
void StoresHome::rebuildBar() {
  bar_->setTitle(orgName_.isEmpty() ? orgId_ : orgName_);
  bar_->clearActions();
  if (mayManage_) {
    connect(bar_->addAction(QStringLiteral("addStore"), QStringLiteral("+"), QStringLiteral("Add Store")),
            &QToolButton::clicked, this, [this] { storesHomeDetach(addStoreDialog(), this); });
    connect(bar_->addAction(QStringLiteral("storeRequests"), QStringLiteral("\U0001F4CB"),
                            QStringLiteral("Store Requests")),
            &QToolButton::clicked, this, [this] {
              // The name goes along in the query, with the id in its place when the name is empty.
              nav_.push(QStringLiteral("/orgs/%1/store-requests?name=%2")
                            .arg(orgId_, storesHomeEncoded(orgName_.isEmpty() ? orgId_ : orgName_)));
            });
    connect(bar_->addAction(QStringLiteral("orgMembers"), QStringLiteral("\U0001F465"),
                            QStringLiteral("Manage Organization Members")),
            &QToolButton::clicked, this, [this] { nav_.push(QStringLiteral("/orgs/%1/members").arg(orgId_)); });
  }
  connect(bar_->addAction(QStringLiteral("refresh"), QStringLiteral("\u27F3"), QStringLiteral("Refresh")),
          &QToolButton::clicked, this, [this] { reloadDetached(); });
}

// The returned error is dropped here because reload() has already put it on the page.
void StoresHome::reloadDetached() {
  QCoro::connect(reload(), this, [](const std::optional<QString>&) {});
}

// Answers the error text of a failed load, or none after success. None is also the answer when the
// page is gone, so a caller must check its own pointer before taking it for success.
QCoro::Task<std::optional<QString>> StoresHome::reload() {
  QPointer<StoresHome> self(this);
  loading_ = true;
  pull_->setBusy(true);
  // Everything left from the previous load is hidden first, so old tiles are not shown beside the
  // progress indicator or a new error.
  state_->hide();
  loadingIndicator_->show();
  retry_->hide();
  sections_->hide();
  empty_->hide();
  grid_->hide();
  auto stores = co_await loadAll();
  if (!self) co_return std::nullopt;
  loading_ = false;
  pull_->setBusy(false);
  loadingIndicator_->hide();
  if (!stores.ok()) {
    state_->setText(QStringLiteral("Error: %1").arg(stores.error().message));
    state_->show();
    retry_->show();
    co_return stores.error().message;
  }
  state_->hide();
  showStores(*stores);
  co_return std::nullopt;
}

// Runs its lookups one after another and can finish without the page: client, organisation id and
// repo are held in this frame, and the members are written only behind a check of self. A failure
// to fetch the stores is the one that fails the load.
QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> StoresHome::loadAll() {
  QPointer<StoresHome> self(this);
  supabase::SupabaseClient* client = &client_;
  const QString orgId = orgId_;
  supabase::PostgrestQuery roleQuery = client->from(QStringLiteral("my_orgs"));
  roleQuery.select(QStringLiteral("role,org_name")).eq(QStringLiteral("org_id"), orgId.toStdString()).maybeSingle();
  auto roleRow = co_await roleQuery.execute();
  // A failed role query does not end the load. It is read as a row made from null, and the lookups
  // below go on from there.
  JsonRow row(roleRow.ok() ? roleRow->data : Json(nullptr));
  storesHomeConsole(QStringLiteral("DEBUG: my_orgs row for %1: %2").arg(orgId, QString::fromStdString(row.toJson().dump())));
  // A missing role is handed on as none, not as an empty string.
  const OrgRole role = parseOrgRole(row.s("role") ? std::optional<QString>(storesHomeText(row, "role")) : std::nullopt);
  QString name = storesHomeText(row, "org_name");
  // The second lookup is made only if the first gave no name. If it fails too, the name stays
  // empty and the title falls back to the id.
  if (name.isEmpty()) {
    supabase::PostgrestQuery nameQuery = client->from(QStringLiteral("organizations"));
    nameQuery.select(QStringLiteral("name")).eq(QStringLiteral("id"), orgId.toStdString()).maybeSingle();
    auto nameRow = co_await nameQuery.execute();
    if (nameRow.ok()) name = storesHomeText(JsonRow(nameRow->data), "name");
    else storesHomeConsole(QStringLiteral("ERROR fetching org name: %1").arg(nameRow.error().message));
    storesHomeConsole(QStringLiteral("DEBUG: organizations name: %1").arg(name));
  }
  // A repo of this frame's own, because repo_ is destroyed together with the page.
  StoreRepo repo(*client);
  const bool superAdmin = co_await repo.isSuperAdmin();
  // A super admin may manage the organisation whatever the role lookup said.
  const bool mayManage = role == OrgRole::owner || role == OrgRole::admin || superAdmin;
  // Done before the stores are fetched, so title and actions are right even when that fetch fails.
  if (self) {
    mayManage_ = mayManage;
    orgName_ = name;
    rebuildBar();
  }
  auto stores = co_await repo.fetchStores(orgId);
  if (!stores.ok()) co_return stores.error();
  // Transfers are fetched for managers only. Both lists are replaced together and only when both
  // fetches succeed: if the incoming ones arrive but the outgoing ones fail, the earlier pair
  // stays. Neither failure keeps the stores from being shown.
  if (mayManage) {
    auto incoming = co_await repo.fetchIncomingTransfers(orgId);
    if (incoming.ok()) {
      auto outgoing = co_await repo.fetchOutgoingTransfers(orgId);
      if (self && outgoing.ok()) {
        incoming_ = *incoming;
        outgoing_ = *outgoing;
      }
    }
  }
  co_return *stores;
}

// Draws a finished load. It relies on loadAll() having set the rights and the transfer lists
// beforehand.
void StoresHome::showStores(const std::vector<JsonRow>& stores) {
  // takeAt() hands the layout item to the caller, and deleting the item does not delete its
  // widget, so both are deleted here. Cards of the old sections go with them, which is why the
  // card actions hold a QPointer.
  while (QLayoutItem* item = sectionsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The right is checked again because the lists may date from an earlier load, and loadAll()
  // leaves them untouched for someone who may not manage.
  if (mayManage_ && !incoming_.empty())
    sectionsLayout_->addWidget(
        transfersSection(QStringLiteral("\u2199"), true, QStringLiteral("Incoming Transfer Requests"), incoming_));
  if (mayManage_ && !outgoing_.empty())
    sectionsLayout_->addWidget(
        transfersSection(QStringLiteral("\u2197"), false, QStringLiteral("Outgoing Transfer Requests"), outgoing_));
  // The container is hidden when neither section was added, so that it takes up no room above the
  // tiles.
  sections_->setVisible(sectionsLayout_->count() > 0);
  empty_->setVisible(stores.empty());
  std::vector<QWidget*> tiles;
  for (const JsonRow& store : stores) tiles.push_back(storeTile(store));
  grid_->setTiles(std::move(tiles));
  grid_->setVisible(!stores.empty());
}

// Builds one tile and, for those with the right, its menu. The handlers copy id and name, since
// the row they came from belongs to the load and does not outlast it.
QWidget* StoresHome::storeTile(const JsonRow& store) {
  // The id is read as a required field, unlike the name and the slug, because the routes and
  // actions are built on it.
  const QString storeId = QString::fromStdString(store.reqS("id"));
  const QString name = QString::fromStdString(store.s("name").value_or("\u2014"));
  const QString slug = storesHomeText(store, "slug");
  const std::optional<bool> canManage = store.b("can_manage");
  QMenu* menu = nullptr;
  // The store's own flag decides when it is present, in both directions: false takes the menu away
  // from an organisation admin, and true gives it to someone who may not manage the organisation.
  // Without the flag the page's right applies.
  if (canManage.value_or(mayManage_)) {
    menu = new QMenu;
    connect(menu->addAction(QStringLiteral("Settings")), &QAction::triggered, this, [this, storeId, name] {
      nav_.push(QStringLiteral("/orgs/%1/stores/%2/settings?name=%3").arg(orgId_, storeId, storesHomeEncoded(name)));
    });
    connect(menu->addAction(QStringLiteral("Members")), &QAction::triggered, this,
            [this, storeId, name] { openMembersManager(storeId, name); });
    // renameStoreDialog takes the name first and the id second, the reverse of the transfer and
    // delete calls. Both are QString, so a swap would compile.
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
            [this, storeId, name] { storesHomeDetach(renameStoreDialog(name, storeId), this); });
    connect(menu->addAction(QStringLiteral("Transfer")), &QAction::triggered, this,
            [this, storeId, name] { storesHomeDetach(transferStoreDialog(storeId, name), this); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [this, storeId, name] { storesHomeDetach(deleteStoreDialog(storeId, name), this); });
  }
  // The slug is the store's name to people; stores from before slugs show their id.
  return orgTile(grid_, QStringLiteral("\U0001F3EC"), name, slug.isEmpty() ? storeId : slug, menu,
                 QStringLiteral("Store actions"), {});
}

// Builds a heading and a card for each transfer. The direction selects the object name, the party
// shown and the buttons: accept and reject for incoming requests, cancel for outgoing ones.
QWidget* StoresHome::transfersSection(const QString& glyph, bool incoming, const QString& title,
                                      const std::vector<JsonRow>& transfers) {
  auto* section = new QWidget(sections_);
  section->setObjectName(incoming ? QStringLiteral("incomingTransfers") : QStringLiteral("outgoingTransfers"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("%1  %2").arg(glyph, title), section);
  setThemeRole(heading, theme_role::kTitleMedium);
  column->addWidget(heading);
  for (const JsonRow& transfer : transfers) {
    auto* card = new QFrame(section);
    card->setObjectName(QStringLiteral("transferCard"));
    setThemeRole(card, theme_role::kCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(card);
    line->addWidget(new QLabel(QStringLiteral("\u21C4"), card));
    auto* texts = new QVBoxLayout;
    auto* t = new QLabel(transferTitle(transfer), card);
    // The titles, parties and notes come from stored data, so they are set as plain text;
    // otherwise QLabel could take markup in them for formatting.
    t->setObjectName(QStringLiteral("transferTitle"));
    t->setTextFormat(Qt::PlainText);
    auto* party = new QLabel(transferParty(transfer, incoming), card);
    party->setObjectName(QStringLiteral("transferParty"));
    party->setTextFormat(Qt::PlainText);
    texts->addWidget(t);
    texts->addWidget(party);
    const QString notes = storesHomeText(transfer, "notes");
    if (!notes.isEmpty()) {
      auto* n = new QLabel(notes, card);
      n->setTextFormat(Qt::PlainText);
      n->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
      texts->addWidget(n);
    }
    line->addLayout(texts, 1);
    // Adds a button at the right end of the card's row. Making it a child of the card is what lets
    // the code below find and disable it.
    auto button = [card, line](const QString& name, const QString& glyph, const QString& tip, const char* colour) {
      auto* b = new QToolButton(card);
      b->setObjectName(name);
      b->setText(glyph);
      b->setToolTip(tip);
      b->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 18px; background: transparent; border: none; }")
                           .arg(QLatin1String(colour)));
      line->addWidget(b);
      return b;
    };
    // One action per request at a time: a second tap would be refused as no longer
    // pending. The buttons come back when the action ends on a card the reload kept.
    QPointer<QWidget> keptCard(card);
    auto act = [this, keptCard](QCoro::Task<void> task) {
      for (QToolButton* b : keptCard->findChildren<QToolButton*>()) b->setEnabled(false);
      // A successful action reloads the page and deletes this card, which leaves the pointer null.
      // After a refusal or an unconfirmed dialog the card is still there and its buttons are
      // enabled again.
      QCoro::connect(std::move(task), this, [keptCard] {
        if (keptCard)
          for (QToolButton* b : keptCard->findChildren<QToolButton*>()) b->setEnabled(true);
      });
    };
    if (incoming) {
      // The handler keeps its own copies of the transfer and of act, because it runs long after
      // this function has returned.
      connect(button(QStringLiteral("accept"), QStringLiteral("\u2714"), QStringLiteral("Accept"), "#2e7d32"),
              &QToolButton::clicked, this, [this, transfer, act] { act(acceptTransfer(transfer)); });
      connect(button(QStringLiteral("reject"), QStringLiteral("\u2297"), QStringLiteral("Reject"), "#d32f2f"),
              &QToolButton::clicked, this, [this, transfer, act] { act(rejectTransfer(transfer)); });
    } else {
      connect(button(QStringLiteral("cancel"), QStringLiteral("\u2715"), QStringLiteral("Cancel"), "#d32f2f"),
              &QToolButton::clicked, this, [this, transfer, act] { act(cancelTransfer(transfer)); });
    }
    column->addWidget(card);
  }
  return section;
}

// The common end of the store and transfer actions. A refused action shows the failure text with
// its reason and leaves the page as it is: "Rename failed: " and a message "no right" give "Rename
// failed: no right". After success the page is reloaded before the message appears; if that reload
// fails, its error is shown behind the same failure text.
QCoro::Task<void> StoresHome::afterAction(supabase::ApiResult<supabase::Done> done, QString failure, QString success) {
  QPointer<StoresHome> self(this);
  if (!done.ok()) {
    showPageSnack(this, failure + done.error().message);
    co_return;
  }
  const std::optional<QString> reloadError = co_await reload();
  // Must come before the result is read, since reload() also answers none when the page has gone.
  if (!self) co_return;
  showPageSnack(this, reloadError ? failure + *reloadError : success);
}

QCoro::Task<void> StoresHome::addStoreDialog() {
  QPointer<StoresHome> self(this);
  auto* dialog = new AddStoreDialog(this);
  QString slug;
  QString name;
  // The fields are copied when the dialog is accepted, and the dialog is not used after the wait.
  // slug and name are locals of the suspended coroutine, so the references stay good.
  connect(dialog, &QDialog::accepted, this, [&slug, &name, dialog] {
    slug = dialog->slug();
    name = dialog->displayName();
  });
  const bool accepted = co_await awaitOrgDialog(dialog);
  if (!accepted || !self) co_return;
  StoreRepo* repo = repo_.get();
  auto done = co_await repo->createStore(orgId_, slug, name);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Create failed: "), QStringLiteral("Store created"));
}

// Takes the current name first so that it can fill the text prompt. No answer from the prompt
// means no rename.
QCoro::Task<void> StoresHome::renameStoreDialog(QString current, QString storeId) {
  QPointer<StoresHome> self(this);
  std::optional<QString> name =
      co_await askOrgText(this, QStringLiteral("Rename Store"), QStringLiteral("New name"), current, QStringLiteral("Save"));
  if (!self || !name) co_return;
  StoreRepo* repo = repo_.get();
  auto done = co_await repo->renameStore(orgId_, storeId, *name);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Rename failed: "), QStringLiteral("Renamed"));
}

// Deletion has to be confirmed by typing the store's name, which is passed both into the message
// and as the text to match.
QCoro::Task<void> StoresHome::deleteStoreDialog(QString storeId, QString storeName) {
  QPointer<StoresHome> self(this);
  const bool confirmed = co_await askExactName(
      this, QStringLiteral("Delete Store"),
      QStringLiteral("Type the store name to confirm deletion.\n\nName: \"%1\"").arg(storeName),
      QStringLiteral("Type exact store name"), storeName);
  if (!self || !confirmed) co_return;
  StoreRepo* repo = repo_.get();
  auto done = co_await repo->deleteStore(orgId_, storeId);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Delete failed: "), QStringLiteral("Deleted"));
}

// Lets the user pick a target organisation and then files a request; the store does not move until
// the other side accepts. The dialog gets the present organisation's id to leave it out of the
// results, and its search runs through the page's repo.
QCoro::Task<void> StoresHome::transferStoreDialog(QString storeId, QString storeName) {
  QPointer<StoresHome> self(this);
  StoreRepo* repo = repo_.get();
  auto* dialog = new TransferStoreDialog(this, storeName, orgId_,
                                         [repo](QString query) { return repo->searchOrganizations(query); });
  QString target;
  std::optional<QString> notes;
  connect(dialog, &QDialog::accepted, this, [&target, &notes, dialog] {
    target = dialog->targetId();
    notes = dialog->notes();
  });
  const bool accepted = co_await awaitOrgDialog(dialog);
  // The empty check backs up the dialog's own rule that a target must be chosen.
  if (!accepted || !self || target.isEmpty()) co_return;
  auto requested = co_await repo->requestStoreTransfer(storeId, orgId_, target, notes);
  if (!self) co_return;
  // The request answers with a different result type from the other actions. Only success or the
  // error is carried over, in the form that afterAction() takes.
  supabase::ApiResult<supabase::Done> done = supabase::Done{};
  if (!requested.ok()) done = requested.error();
  co_await afterAction(std::move(done), QStringLiteral("Transfer request failed: "),
                       QStringLiteral("Transfer requested. Waiting for target org to accept."));
}

// Asks for confirmation, then accepts the request by its id. The row is taken by value, since the
// card it came from may be deleted during the waits.
QCoro::Task<void> StoresHome::acceptTransfer(JsonRow transfer) {
  QPointer<StoresHome> self(this);
  // The lambda is itself a coroutine. It captures nothing and takes its inputs as parameters,
  // because parameters are copied into the coroutine's frame while captures would stay in the
  // temporary lambda object.
  const bool confirmed = co_await [](QWidget* parent, QString storeName) -> QCoro::Task<bool> {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("acceptTransferDialog"));
    dialog->setWindowTitle(QStringLiteral("Accept Transfer"));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("Accept Transfer"), dialog);
    setThemeRole(heading, theme_role::kTitleMedium);
    layout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("Accept store \"%1\" into this organization?").arg(storeName), dialog);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto* accept = new QPushButton(QStringLiteral("Accept"), dialog);
    accept->setObjectName(QStringLiteral("confirm"));
    row->addWidget(cancel);
    row->addWidget(accept);
    layout->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    co_return co_await awaitOrgDialog(dialog);
  }(this, transferStoreName(transfer));
  if (!self || !confirmed) co_return;
  const QString id = storesHomeText(transfer, "id");
  StoreRepo* repo = repo_.get();
  // Starts as the failure for a missing id and is overwritten only when there is an id to send, so
  // a row without one is reported without a request.
  supabase::ApiResult<supabase::Done> done = storesHomeNoId();
  if (!id.isEmpty()) done = co_await repo->acceptStoreTransfer(id);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Accept failed: "), QStringLiteral("Transfer accepted"));
}

// Runs at once without a question, unlike accepting. A row without an id takes the same failure
// path.
QCoro::Task<void> StoresHome::rejectTransfer(JsonRow transfer) {
  QPointer<StoresHome> self(this);
  const QString id = storesHomeText(transfer, "id");
  StoreRepo* repo = repo_.get();
  supabase::ApiResult<supabase::Done> done = storesHomeNoId();
  if (!id.isEmpty()) done = co_await repo->rejectStoreTransfer(id);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Reject failed: "), QStringLiteral("Transfer rejected"));
}

// Withdraws a request this organisation made, again without asking first; a successful reload then
// redraws the outgoing list.
QCoro::Task<void> StoresHome::cancelTransfer(JsonRow transfer) {
  QPointer<StoresHome> self(this);
  const QString id = storesHomeText(transfer, "id");
  StoreRepo* repo = repo_.get();
  supabase::ApiResult<supabase::Done> done = storesHomeNoId();
  if (!id.isEmpty()) done = co_await repo->cancelStoreTransfer(id);
  if (!self) co_return;
  co_await afterAction(std::move(done), QStringLiteral("Cancel failed: "), QStringLiteral("Transfer cancelled"));
}

// The sheet works on the page's own repo by reference, so it depends on the page staying alive.
// Its request to close goes to the host that holds it.
void StoresHome::openMembersManager(const QString& storeId, const QString& storeName) {
  auto* sheet = new MembersManagerSheet(orgId_, storeId, storeName, *repo_);
  auto* host = new OrgSheetHost(this, sheet, 0.9);
  connect(sheet, &MembersManagerSheet::closeRequested, host, &OrgSheetHost::closeSheet);
}

}  // namespace kestrio
