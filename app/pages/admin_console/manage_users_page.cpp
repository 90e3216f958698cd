/*
 * Shows the accounts as cards that can be searched, and grants or revokes the super-admin right
 * from a card's menu. A load takes a number, fetches the rows and keeps them in rows_; the cards
 * are drawn from those rows and the current search text, so typing filters without another
 * request. A grant or revoke asks first, writes through the repo, reports the result in a snack
 * and, on success, starts a fresh load. The requests are coroutines that can outlive the page, so
 * they check a guarded pointer after a wait before touching a member.
 */
#include "app/pages/admin_console/manage_users_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/domain/console/console_settings.h"
#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/repos/console/console_repo.h"

namespace kestrio {
namespace {
// Turns to toString() when the error carries no message, so that a text such as "Failed to update
// user: " is not left with nothing after it by an empty message.
QString manageUsersError(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}
// A missing key, a null and a value that is not a string all come back as an empty string, so
// callers need only test isEmpty().
QString manageUsersText(const Json& row, const char* key) {
  return row.is_object() && row.contains(key) && row.at(key).is_string()
             ? QString::fromStdString(row.at(key).get<std::string>())
             : QString();
}
// Only a real boolean true counts: a missing key, a null or the string "true" makes the account an
// ordinary one.
bool manageUsersIsSuper(const Json& row) {
  return row.is_object() && row.contains("is_super_admin") && row.at("is_super_admin").is_boolean() &&
         row.at("is_super_admin").get<bool>();
}
}  // namespace

// Keeps the order of the rows. The search text is not trimmed here, so the caller passes it
// trimmed, as the search field's handler does.
Json filterConsoleUsers(const Json& rows, const QString& search) {
  if (search.isEmpty()) return rows;
  const QString needle = search.toLower();
  Json out = Json::array();
  for (const Json& row : rows) {
    for (const char* key : {"display_name", "email", "phone"}) {
      if (manageUsersText(row, key).toLower().contains(needle)) {
        out.push_back(row);
        // One matching field is enough; without the break a row whose name and e-mail both hold
        // "ann" would be listed twice.
        break;
      }
    }
  }
  return out;
}

ManageUsersPage::ManageUsersPage(supabase::SupabaseClient& client, ConsoleNav nav, QWidget* parent)
    : QWidget(parent), repo_(std::make_unique<ConsoleAccountsRepo>(client)), nav_(std::move(nav)) {
  setObjectName(QStringLiteral("manageUsersPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new ConsoleTitleBar(QStringLiteral("Manage Users"), this);
  connect(bar, &ConsoleTitleBar::backRequested, this, [this] {
    // A missing back callback, or one that returns false, leads to the login route instead, so the
    // button has an effect even with no page to return to.
    if (!nav_.back || !nav_.back()) nav_.go(QStringLiteral("/admin/login"));
  });
  layout->addWidget(bar);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 12, 16, 0);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("search"));
  search_->setPlaceholderText(QStringLiteral("\U0001F50D  Search by name, email, or phone"));
  search_->setMinimumHeight(40);
  searchRow->addWidget(search_, 1);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("clearSearch"));
  clear_->setText(QStringLiteral("\u2715"));
  clear_->setToolTip(QStringLiteral("Clear"));
  clear_->setAutoRaise(true);
  clear_->hide();
  searchRow->addWidget(clear_);
  layout->addLayout(searchRow);
  styleConsoleInputs(search_);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Trimmed, so a search of blanks alone counts as none: the clear button stays hidden and all
    // rows are listed.
    searchText_ = text.trimmed();
    clear_->setVisible(!searchText_.isEmpty());
    // Redraws only when rows are on hand and the list shows neither a load nor an error; otherwise
    // typing would cover that state with old rows. The text is kept either way, and showUsers()
    // applies it once a load succeeds.
    if (loadedOnce_ && list_->state() != u"loading" && list_->state() != u"error") showUsers();
  });
  connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
  list_ = new ConsoleListArea(this);
  connect(list_, &ConsoleListArea::retryRequested, this, &ManageUsersPage::loadUsers);
  layout->addWidget(list_, 1);
  // Comes last because it uses list_ at once.
  loadUsers();
}

ManageUsersPage::~ManageUsersPage() = default;

// Each call raises loads_ and hands the new number to its fetch, which marks fetches still under
// way as outdated.
void ManageUsersPage::loadUsers() {
  list_->showLoading();
  QCoro::connect(fetchAllUsers(++loads_), this, [] {});
}

QCoro::Task<void> ManageUsersPage::fetchAllUsers(int load) {
  QPointer<ManageUsersPage> self(this);
  supabase::ApiResult<Json> rows = co_await repo_->users();
  // The page is checked first, since reading loads_ on a deleted page would be invalid. With loads
  // 1 and 2 under way, the reply to 1 finds loads_ at 2 and is dropped without emitting loaded().
  if (!self || load != loads_) co_return;
  if (!rows.ok()) {
    list_->showError(QStringLiteral("Error loading users: %1").arg(manageUsersError(rows.error())));
  } else {
    rows_ = *rows;
    loadedOnce_ = true;
    showUsers();
  }
  emit loaded();
}

// Draws from rows_ without fetching. No rows at all and no rows matching the search get different
// messages.
void ManageUsersPage::showUsers() {
  if (rows_.empty()) {
    list_->showEmpty(QStringLiteral("\U0001F465"), QStringLiteral("No users yet"),
                     QStringLiteral("Users will appear here after signing up"));
    return;
  }
  const Json shown = filterConsoleUsers(rows_, searchText_);
  if (shown.empty()) {
    list_->showEmpty(QStringLiteral("\U0001F50D"), QStringLiteral("No users matching \"%1\"").arg(searchText_), QString());
    return;
  }
  std::vector<QWidget*> cards;
  for (const Json& row : shown) {
    const QString userId = manageUsersText(row, "user_id");
    const bool isSuper = manageUsersIsSuper(row);
    QString title = manageUsersText(row, "display_name");
    // The first filled field of name, e-mail and phone becomes the title. A row with just a phone
    // shows it as the title and again in the lines below.
    if (title.isEmpty()) title = manageUsersText(row, "email");
    if (title.isEmpty()) title = manageUsersText(row, "phone");
    if (title.isEmpty()) title = QStringLiteral("No contact");
    QStringList lines;
    for (const char* key : {"email", "phone"})
      if (!manageUsersText(row, key).isEmpty()) lines << manageUsersText(row, key);
    const QString updated = manageUsersText(row, "updated_at");
    if (!updated.isEmpty()) lines << QStringLiteral("Last updated: %1").arg(consoleTime(updated.toStdString()));
    auto* menu = new QMenu;
    QAction* toggle = menu->addAction(isSuper ? QStringLiteral("\u2296  Revoke Super Admin")
                                              : QStringLiteral("\U0001F6E1  Grant Super Admin"));
    toggle->setData(QStringLiteral("toggle_admin"));
    // The id and the state are captured by value: the row belongs to a local copy that is gone by
    // the time the menu is used.
    connect(toggle, &QAction::triggered, this, [this, userId, isSuper] { toggleSuperAdmin(userId, isSuper); });
    QWidget* card = consoleCard(list_->cardsHost(), isSuper ? QStringLiteral("\U0001F6E1") : QStringLiteral("\U0001F464"),
                                title, lines, menu, {}, QStringLiteral("userCard"));
    card->setProperty("userId", userId);
    if (isSuper) {
      // The badge goes into the card's text column, which this expects as the second item of the
      // layout consoleCard() builds.
      auto* column = qobject_cast<QVBoxLayout*>(card->layout()->itemAt(1)->layout());
      auto* badge = new QLabel(QStringLiteral("Super Admin"), card);
      badge->setObjectName(QStringLiteral("superAdminBadge"));
      badge->setStyleSheet(QStringLiteral("QLabel { color: #ab47bc; background: rgba(171,71,188,0.18);"
                                          " border-radius: 8px; padding: 1px 8px; font-size: 11px; font-weight: 600; }"));
      auto* badgeRow = new QHBoxLayout;
      badgeRow->addWidget(badge);
      badgeRow->addStretch();
      column->addLayout(badgeRow);
    }
    cards.push_back(card);
  }
  list_->showCards(cards);
}

// Takes the state the account has now, not the wanted one: true becomes grant = false, a revoke.
void ManageUsersPage::toggleSuperAdmin(const QString& userId, bool isSuperAdmin) {
  QCoro::connect(runToggle(userId, !isSuperAdmin), this, [] {});
}

// The id is taken by value so that the coroutine's own copy lasts through the waits, after the
// caller's string may be gone.
QCoro::Task<void> ManageUsersPage::runToggle(QString userId, bool grant) {
  QPointer<ManageUsersPage> self(this);
  const bool yes =
      grant ? co_await askConsoleConfirmation(this, QStringLiteral("Grant Super Admin"),
                                              QStringLiteral("Are you sure you want to grant super admin privileges to "
                                                             "this user?"),
                                              QStringLiteral("Grant"), QString(), true)
            : co_await askConsoleConfirmation(this, QStringLiteral("Revoke Super Admin"),
                                              QStringLiteral("Are you sure you want to revoke super admin privileges "
                                                             "from this user?"),
                                              QStringLiteral("Revoke"), QStringLiteral("#ef6c00"), true);
  if (!yes || !self) co_return;
  supabase::ApiResult<supabase::Done> done = co_await repo_->setSuperAdmin(userId, grant);
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to update user: %1").arg(manageUsersError(done.error())));
    co_return;
  }
  showPageSnack(this, grant ? QStringLiteral("Super admin privileges granted")
                            : QStringLiteral("Super admin privileges revoked"));
  // Reached only after a successful write; a failed one leaves the cards as they were.
  loadUsers();
}

}  // namespace kestrio
