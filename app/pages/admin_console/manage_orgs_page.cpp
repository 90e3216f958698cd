/*
 * Lists the organizations and lets an administrator open, create, rename or delete them. Loading
 * runs from loadOrgs through fetchAllOrgs, which stores the reply in rows_, to showOrgs, which
 * rebuilds the cards from it. Each change runs as a coroutine that asks in a dialog, calls the
 * repository, reports in a snack and, on success, loads the list again instead of editing rows_.
 * Since the page can be closed during a wait, the coroutines check a QPointer to it before they
 * touch a member again.
 */
#include "app/pages/admin_console/manage_orgs_page.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/domain/console/console_settings.h"
#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/repos/console/console_repo.h"

namespace kestrio {
namespace {
// Prefers the plain message and falls back to the error's full text, so the user does not see a
// sentence that ends after its colon.
QString manageOrgsError(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}
// Reads a field without throwing: a row that is not an object, a missing key, a null or a number
// all give an empty string.
QString manageOrgsText(const Json& row, const char* key) {
  return row.is_object() && row.contains(key) && row.at(key).is_string()
             ? QString::fromStdString(row.at(key).get<std::string>())
             : QString();
}
}  // namespace

ManageOrgsPage::ManageOrgsPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent)
    : QWidget(parent), repo_(std::make_unique<ConsoleAccountsRepo>(client)), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("manageOrgsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new ConsoleTitleBar(QStringLiteral("Manage Organizations"), this);
  connect(bar, &ConsoleTitleBar::backRequested, this, [this] {
    // With no back callback, or when it answers false because nothing lies behind this page, the
    // page goes to the console's entry instead.
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/admin/login"));
  });
  layout->addWidget(bar);
  list_ = new ConsoleListArea(this);
  connect(list_, &ConsoleListArea::retryRequested, this, &ManageOrgsPage::loadOrgs);
  layout->addWidget(list_, 1);
  QPushButton* add = consoleFloatingButton(this, QStringLiteral("newOrg"), QStringLiteral("+  New Organization"));
  connect(add, &QPushButton::clicked, this, &ManageOrgsPage::createOrg);
  // Comes last because loading writes to list_ at once.
  loadOrgs();
}

// Defined here because a unique_ptr needs the complete repository type in order to delete it.
ManageOrgsPage::~ManageOrgsPage() = default;

// A row with a null name shows as "Unnamed Organization", and that same text is then passed to the
// rename and delete dialogs.
QString ManageOrgsPage::shownName(const Json& row) {
  const QString name = manageOrgsText(row, "name");
  return name.isEmpty() ? QStringLiteral("Unnamed Organization") : name;
}

void ManageOrgsPage::loadOrgs() {
  list_->showLoading();
  // The new number makes this the current load. The task runs straight away up to its first wait,
  // and the page is the context of the continuation.
  QCoro::connect(fetchAllOrgs(++loads_), this, [] {});
}

QCoro::Task<void> ManageOrgsPage::fetchAllOrgs(int load) {
  QPointer<ManageOrgsPage> self(this);
  supabase::ApiResult<Json> rows = co_await repo_->organizations();
  // Drops a reply that a later load has overtaken: if load 4 is still waiting when load 5 starts,
  // its answer finds loads_ at 5 and leaves the list alone. The page is tested first, since loads_
  // is one of its members.
  if (!self || load != loads_) co_return;
  if (!rows.ok()) {
    list_->showError(QStringLiteral("Error loading organizations: %1").arg(manageOrgsError(rows.error())));
  } else {
    rows_ = *rows;
    showOrgs();
  }
  // Sent after a failure as well as a success, but not for a load that was overtaken or whose page
  // is gone.
  emit loaded();
}

// Rebuilds everything from rows_. The handlers copy the id and the name, so they do not depend on
// rows_, which the next load replaces.
void ManageOrgsPage::showOrgs() {
  if (rows_.empty()) {
    list_->showEmpty(QStringLiteral("\U0001F3E2"), QStringLiteral("No organizations yet"),
                     QStringLiteral("Create your first organization to get started"));
    return;
  }
  std::vector<QWidget*> cards;
  for (const Json& row : rows_) {
    const QString id = manageOrgsText(row, "id");
    const QString shown = shownName(row);
    QStringList lines;
    const QString created = manageOrgsText(row, "created_at");
    if (!created.isEmpty()) lines << QStringLiteral("Created: %1").arg(consoleTime(created.toStdString()));
    // Created without a parent because its button does not exist yet; consoleCard takes it over.
    auto* menu = new QMenu;
    const QString stores = QStringLiteral("/orgs/%1/stores").arg(id);
    connect(menu->addAction(QStringLiteral("\U0001F441  View Details")), &QAction::triggered, this,
            [this, stores] { nav_.push(stores); });
    connect(menu->addAction(QStringLiteral("\u270E  Rename")), &QAction::triggered, this,
            [this, id, shown] { renameOrg(id, shown); });
    connect(menu->addAction(QStringLiteral("\U0001F5D1  Delete")), &QAction::triggered, this,
            [this, id, shown] { deleteOrg(id, shown); });
    QWidget* card = consoleCard(list_->cardsHost(), QStringLiteral("\U0001F3E2"), shown, lines, menu,
                                [this, stores] { nav_.push(stores); }, QStringLiteral("orgCard"));
    card->setProperty("orgId", id);
    cards.push_back(card);
  }
  list_->showCards(cards);
}

// This and the two methods below turn a click into a coroutine tied to the page. They return at
// the first wait, so the interface stays responsive.
void ManageOrgsPage::createOrg() { QCoro::connect(runCreate(), this, [] {}); }
void ManageOrgsPage::renameOrg(const QString& orgId, const QString& shown) {
  QCoro::connect(runRename(orgId, shown), this, [] {});
}
void ManageOrgsPage::deleteOrg(const QString& orgId, const QString& shown) {
  QCoro::connect(runDelete(orgId, shown), this, [] {});
}

QCoro::Task<void> ManageOrgsPage::runCreate() {
  QPointer<ManageOrgsPage> self(this);
  std::optional<QString> name = co_await askOrgText(this, QStringLiteral("Create Organization"),
                                                    QStringLiteral("Organization Name"), QString(),
                                                    QStringLiteral("Create"));
  // Without a name there is nothing to send, so the coroutine ends with no request and no message.
  if (!self || !name) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->createOrganization(*name);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to create organization: %1").arg(manageOrgsError(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("Organization created successfully"));
  loadOrgs();
}

// Both strings are copies: the caller's references belong to a card's menu handler, which a reload
// can destroy while the dialog is open.
QCoro::Task<void> ManageOrgsPage::runRename(QString orgId, QString shown) {
  QPointer<ManageOrgsPage> self(this);
  std::optional<QString> name = co_await askOrgText(this, QStringLiteral("Rename Organization"),
                                                    QStringLiteral("Organization Name"), shown,
                                                    QStringLiteral("Rename"));
  if (!self || !name) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->renameOrganization(orgId, *name);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to rename organization: %1").arg(manageOrgsError(done.error())));
    // A failed rename keeps the current cards on screen, as nothing changed that would need a
    // reload.
    co_return;
  }
  showPageSnack(this, QStringLiteral("Organization renamed successfully"));
  loadOrgs();
}

QCoro::Task<void> ManageOrgsPage::runDelete(QString orgId, QString shown) {
  QPointer<ManageOrgsPage> self(this);
  // The displayed name is both quoted in the prompt and passed as the text to match. For an
  // organization shown as "North", the prompt asks the user to type "North".
  const bool yes = co_await askExactName(
      this, QStringLiteral("Delete Organization"),
      QStringLiteral("This action cannot be undone. All stores and data associated with this organization will be "
                     "deleted.\n\nType \"%1\" to confirm deletion:")
          .arg(shown),
      QStringLiteral("Organization Name"), shown);
  // The page is tested before the answer is acted on, because repo_ goes away with the page.
  if (!self || !yes) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->deleteOrganization(orgId);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to delete organization: %1").arg(manageOrgsError(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("Organization deleted successfully"));
  loadOrgs();
}

}  // namespace kestrio
