/*
 * Lists an organisation's members as cards and lets the user add a member, change a role or remove
 * someone. It talks to the Supabase client directly: PostgREST queries read the members and the
 * organisation name, and database functions called by rpc() make the changes. Each action has two
 * steps, a dialog coroutine that collects the answer and a second coroutine that sends it, reports
 * the outcome and starts loadMembers() again. The coroutines check a QPointer after waiting, since
 * the page may be destroyed while a dialog or request is open.
 */
#include "app/pages/orgs/org_members_page.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/repos/orgs/org_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// Lets a signal handler or the constructor start a coroutine without awaiting it. The context
// limits the life of the empty callback, not of the coroutine itself.
void orgMembersPageDetach(QCoro::Task<void> task, QObject* context) { QCoro::connect(std::move(task), context, [] {}); }

// Turns an absent value into an empty string, which the callers treat as "not set".
QString orgMembersPageText(const JsonRow& row, const char* key) {
  return QString::fromStdString(row.s(key).value_or(std::string()));
}

void orgMembersPageArg(Json& out, const char* key, const QString& value) { out[key] = value.toStdString(); }

// Builds the named arguments of a database function. The keys must match the parameter names of
// that function, because PostgREST matches arguments by name and not by position.
Json orgMembersPageArgs(const char* k1, const QString& v1, const char* k2, const QString& v2) {
  Json out = Json::object();
  orgMembersPageArg(out, k1, v1);
  orgMembersPageArg(out, k2, v2);
  return out;
}

Json orgMembersPageArgs(const char* k1, const QString& v1, const char* k2, const QString& v2, const char* k3,
                     const QString& v3) {
  Json out = orgMembersPageArgs(k1, v1, k2, v2);
  orgMembersPageArg(out, k3, v3);
  return out;
}

// Shows a capitalised label and stores the lower-case role as item data; callers read
// currentData(), so the labels can change without touching what is sent.
QComboBox* orgMembersPageRoles(QWidget* parent, const QString& current) {
  auto* roles = new QComboBox(parent);
  roles->setObjectName(QStringLiteral("role"));
  roles->addItem(QStringLiteral("Member"), QStringLiteral("member"));
  roles->addItem(QStringLiteral("Admin"), QStringLiteral("admin"));
  roles->addItem(QStringLiteral("Owner"), QStringLiteral("owner"));
  // findData() gives -1 for a role that is not in the list, and max() turns that into 0. So
  // "admin" selects index 1, while an empty or unknown role selects Member.
  roles->setCurrentIndex(std::max(0, roles->findData(current)));
  return roles;
}

// Adds the Cancel and confirm row and wires it to reject() and accept(), so the waiting dialog
// coroutine learns the answer through the dialog's result. danger colours the confirm button red
// and changes nothing else.
QPushButton* orgMembersPageButtons(QDialog* dialog, QVBoxLayout* layout, const QString& label, bool danger) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  setThemeRole(cancel, theme_role::kTextButton);
  auto* confirm = new QPushButton(label, dialog);
  confirm->setObjectName(QStringLiteral("confirm"));
  if (danger) confirm->setStyleSheet(QStringLiteral("QPushButton { color: #d32f2f; font-weight: 600; }"));
  row->addWidget(cancel);
  row->addWidget(confirm);
  layout->addLayout(row);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  return confirm;
}

}  // namespace

// Builds the page and starts two independent requests. back is copied into the handler and called
// without a check, so it must hold a callable; an empty std::function would throw.
OrgMembersPage::OrgMembersPage(supabase::SupabaseClient& client, QString orgId, std::function<void()> back,
                               QWidget* parent)
    : QWidget(parent), client_(client), orgId_(std::move(orgId)) {
  setObjectName(QStringLiteral("orgMembersPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new OrgTitleBar(orgId_, QStringLiteral("Organization Members"), this);
  connect(bar_, &OrgTitleBar::backRequested, this, [back] { back(); });
  connect(bar_->addAction(QStringLiteral("addMember"), QStringLiteral("\U0001F464+"), QStringLiteral("Add Member")),
          &QToolButton::clicked, this, [this] { orgMembersPageDetach(addDialog(), this); });
  layout->addWidget(bar_);
  QScrollArea* scroll = orgScrollArea(this);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  state_ = new QLabel(body);
  state_->setObjectName(QStringLiteral("membersState"));
  // Error messages from the server are shown here, so the label is kept from interpreting them as
  // markup.
  state_->setTextFormat(Qt::PlainText);
  state_->setAlignment(Qt::AlignCenter);
  state_->setWordWrap(true);
  column->addWidget(state_);
  retry_ = new QPushButton(QStringLiteral("Retry"), body);
  retry_->setObjectName(QStringLiteral("retry"));
  retry_->hide();
  connect(retry_, &QPushButton::clicked, this, [this] { orgMembersPageDetach(loadMembers(), this); });
  column->addWidget(retry_, 0, Qt::AlignCenter);
  list_ = new QWidget(body);
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(list_);
  column->addStretch();
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
  // Both need the widgets above to exist: loadMembers() changes the labels before it first
  // suspends. Neither waits for the other, so a missing name does not hold up the member list.
  orgMembersPageDetach(loadMembers(), this);
  orgMembersPageDetach(fetchOrgName(), this);
}

QString OrgMembersPage::title() const { return bar_->title(); }

// Replaces the id in the title bar with the organisation's name. The name is an extra: a failure
// goes to stderr, not to the user, and the title is left alone.
QCoro::Task<void> OrgMembersPage::fetchOrgName() {
  QPointer<OrgMembersPage> self(this);
  if (!orgName_.isEmpty()) co_return;
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // maybeSingle() makes a missing row a normal outcome with null data instead of an error, which
  // is why null is tested separately below.
  query.select(QStringLiteral("name")).eq(QStringLiteral("id"), orgId_.toStdString()).maybeSingle();
  auto row = co_await query.execute();
  if (!self) co_return;
  if (!row.ok()) {
    const QByteArray line = QStringLiteral("Error fetching org name: %1\n").arg(row.error().message).toUtf8();
    // Written by length as raw bytes, so a percent sign in the message is not taken for a printf
    // format.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    co_return;
  }
  if (row->data.is_null()) co_return;
  orgName_ = orgMembersPageText(JsonRow(row->data), "name");
  // A row with an empty name falls back to the id, so the title is not blanked.
  bar_->setTitle(orgName_.isEmpty() ? orgId_ : orgName_);
}

// Moves the page through its states: loading, then an error with Retry, an empty notice, or the
// cards. The list is hidden at the start and shown in the last case alone, so old cards do not
// linger beside a message.
QCoro::Task<void> OrgMembersPage::loadMembers() {
  QPointer<OrgMembersPage> self(this);
  loading_ = true;
  state_->setText(QStringLiteral("Loading\u2026"));
  state_->show();
  retry_->hide();
  list_->hide();
  supabase::PostgrestQuery query = client_.from(QStringLiteral("org_members_v"));
  // Sorting by user_id gives the cards a fixed order; a role change does not move a card, and
  // without an order the database promises none.
  query.select(QStringLiteral("org_id,user_id,role,email,phone,display_name"))
      .eq(QStringLiteral("org_id"), orgId_.toStdString())
      .order(QStringLiteral("user_id"), true);
  auto rows = co_await query.execute();
  if (!self) co_return;
  loading_ = false;
  if (!rows.ok()) {
    state_->setText(QStringLiteral("\u26A0\nError loading members: %1").arg(rows.error().message));
    retry_->show();
    co_return;
  }
  const std::vector<JsonRow> members = jsonRowsOf(rows->data);
  // An empty result is not an error, so the hint to add members appears without the Retry button.
  if (members.empty()) {
    state_->setText(QStringLiteral("\U0001F465\nNo members yet\nAdd members to get started"));
    co_return;
  }
  state_->hide();
  showMembers(members);
  list_->show();
}

// Throws away the old cards and builds one per row. It runs while list_ is hidden.
void OrgMembersPage::showMembers(const std::vector<JsonRow>& rows) {
  // The layout gives up ownership with takeAt(), so the card and its layout item are both deleted
  // here.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const JsonRow& member : rows) {
    auto* card = new QFrame(list_);
    card->setObjectName(QStringLiteral("memberCard"));
    setThemeRole(card, theme_role::kCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(card);
    const QString label = pageMemberLabel(member);
    // The first character of the label stands in for a picture: "anna" gives "A", and an empty
    // label gives "?".
    auto* avatar = new QLabel(label.isEmpty() ? QStringLiteral("?") : label.left(1).toUpper(), card);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 18 is half of the 36 px side, which turns the square label into a circle.
    avatar->setStyleSheet(QStringLiteral("border-radius: 18px; background: #90a4ae; color: white; font-weight: 600;"));
    line->addWidget(avatar);
    const MemberTexts texts = pageMemberTexts(member);
    auto* v = new QVBoxLayout;
    auto* t = new QLabel(texts.title, card);
    t->setObjectName(QStringLiteral("rowTitle"));
    t->setTextFormat(Qt::PlainText);
    auto* s = new QLabel(texts.subtitle, card);
    s->setObjectName(QStringLiteral("rowSubtitle"));
    s->setTextFormat(Qt::PlainText);
    v->addWidget(t);
    v->addWidget(s);
    line->addLayout(v, 1);
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("memberMenu"));
    more->setText(QStringLiteral("\u22EE"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is the menu's parent because setMenu() does not take ownership; deleting the card
    // removes both.
    auto* menu = new QMenu(more);
    QAction* change = menu->addAction(QStringLiteral("\u270E  Change Role"));
    change->setData(QStringLiteral("change_role"));
    QAction* remove = menu->addAction(QStringLiteral("\u2716  Remove"));
    remove->setData(QStringLiteral("remove"));
    // The member row is captured by value: the vector it comes from belongs to loadMembers() and
    // is gone before a menu entry can be picked.
    connect(change, &QAction::triggered, this, [this, member] { orgMembersPageDetach(changeRoleDialog(member), this); });
    connect(remove, &QAction::triggered, this, [this, member] { orgMembersPageDetach(removeDialog(member), this); });
    more->setMenu(menu);
    line->addWidget(more);
    rows_->addWidget(card);
  }
}

// Asks for an identifier and a role, then hands them to addMember(). A cancelled dialog or blank
// input ends here without a request or a message.
QCoro::Task<void> OrgMembersPage::addDialog() {
  QPointer<OrgMembersPage> self(this);
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("addMemberDialog"));
  dialog->setWindowTitle(QStringLiteral("Add Organization Member"));
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Add Organization Member"), dialog);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Email or Phone"), dialog));
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("field"));
  field->setPlaceholderText(QStringLiteral("name@example.com or +1234567890"));
  layout->addWidget(field);
  layout->addWidget(new QLabel(QStringLiteral("Role"), dialog));
  // Starts on Member, so a higher role has to be chosen deliberately.
  QComboBox* roles = orgMembersPageRoles(dialog, QStringLiteral("member"));
  layout->addWidget(roles);
  orgMembersPageButtons(dialog, layout, QStringLiteral("Add"), false);
  styleOrgInputs(dialog);
  field->setFocus();
  QString identifier;
  QString role;
  // Reads the widgets at the moment of acceptance, so nothing after the await needs the dialog or
  // its children. Capturing the two strings by reference works because they live in the coroutine
  // frame, which stays in place while the dialog is awaited.
  connect(dialog, &QDialog::accepted, this, [&identifier, &role, field, roles] {
    identifier = field->text().trimmed();
    role = roles->currentData().toString();
  });
  const bool accepted = co_await awaitOrgDialog(dialog);
  // self is tested before addMember() is called, since that is a member call and needs a living
  // page.
  if (!accepted || !self || identifier.isEmpty()) co_return;
  co_await addMember(identifier, role);
}

QCoro::Task<void> OrgMembersPage::addMember(QString identifier, QString role) {
  QPointer<OrgMembersPage> self(this);
  if (identifier.trimmed().isEmpty()) co_return;
  auto done = co_await client_
                  .rpc(QStringLiteral("add_org_member_by_email"),
                       orgMembersPageArgs("p_org_id", orgId_, "p_email", identifier.trimmed(), "p_role", role))
                  .execute();
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to add member: %1").arg(done.error().message));
    co_return;
  }
  // The reload is started but not awaited, so the confirmation appears at once and not after the
  // list has arrived.
  orgMembersPageDetach(loadMembers(), this);
  showPageSnack(this, QStringLiteral("Member added successfully"));
}

// Offers the roles with the member's present one preselected and passes the choice to
// changeRole(), which decides whether there is anything to send.
QCoro::Task<void> OrgMembersPage::changeRoleDialog(JsonRow member) {
  QPointer<OrgMembersPage> self(this);
  // A row without a role counts as "member". changeRole() applies the same fallback, and the two
  // must agree for an untouched dialog to be recognised as no change.
  const QString current = orgMembersPageText(member, "role").isEmpty() ? QStringLiteral("member")
                                                                    : orgMembersPageText(member, "role");
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("changeRoleDialog"));
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Change Role: %1").arg(pageMemberLabel(member)), dialog);
  // The heading contains the member's label, so it is shown as plain text.
  heading->setTextFormat(Qt::PlainText);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  layout->addWidget(new QLabel(QStringLiteral("Role"), dialog));
  QComboBox* roles = orgMembersPageRoles(dialog, current);
  layout->addWidget(roles);
  orgMembersPageButtons(dialog, layout, QStringLiteral("Update"), false);
  styleOrgInputs(dialog);
  QString chosen;
  // The choice is copied out on acceptance into a string in the coroutine frame; after Cancel it
  // stays empty and is not used.
  connect(dialog, &QDialog::accepted, this, [&chosen, roles] { chosen = roles->currentData().toString(); });
  const bool accepted = co_await awaitOrgDialog(dialog);
  if (!accepted || !self) co_return;
  co_await changeRole(member, chosen);
}

// Sends the new role if it differs from the present one, then reloads the list so the card shows
// the fetched state.
QCoro::Task<void> OrgMembersPage::changeRole(JsonRow member, QString role) {
  QPointer<OrgMembersPage> self(this);
  const QString current = orgMembersPageText(member, "role").isEmpty() ? QStringLiteral("member")
                                                                    : orgMembersPageText(member, "role");
  // Saves a request when nothing changes: a member with no stored role who confirms the
  // preselected Member compares "member" with "member" and stops here.
  if (role.isEmpty() || role == current) co_return;
  // The temporaries of this chain live until the whole co_await expression is complete, so the
  // request object outlasts the wait.
  auto done = co_await client_
                  .rpc(QStringLiteral("update_org_member_role"),
                       orgMembersPageArgs("p_org_id", orgId_, "p_user_id", orgMembersPageText(member, "user_id"),
                                       "p_new_role", role))
                  .execute();
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to update role: %1").arg(done.error().message));
    co_return;
  }
  orgMembersPageDetach(loadMembers(), this);
  showPageSnack(this, QStringLiteral("Role updated"));
}

// A confirmation with nothing to read back, so the result of the dialog is enough and no accepted
// handler is needed.
QCoro::Task<void> OrgMembersPage::removeDialog(JsonRow member) {
  QPointer<OrgMembersPage> self(this);
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("removeMemberDialog"));
  auto* layout = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Remove Member"), dialog);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  // The stores are mentioned to the user, but this page sends one remove_org_member call and none
  // for stores; that part rests on the database function.
  auto* text = new QLabel(QStringLiteral("Remove %1 from this organization?\n\nThis will also remove them from all "
                                         "stores in this organization.")
                              .arg(pageMemberLabel(member)),
                          dialog);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  layout->addWidget(text);
  orgMembersPageButtons(dialog, layout, QStringLiteral("Remove"), true);
  const bool accepted = co_await awaitOrgDialog(dialog);
  if (!accepted || !self) co_return;
  co_await removeMember(member);
}

// Removes without asking again, so a caller that skips removeDialog() must have its own
// confirmation. The member is identified by user_id; the other fields of the row are not sent.
QCoro::Task<void> OrgMembersPage::removeMember(JsonRow member) {
  QPointer<OrgMembersPage> self(this);
  auto done = co_await client_
                  .rpc(QStringLiteral("remove_org_member"),
                       orgMembersPageArgs("p_org_id", orgId_, "p_user_id", orgMembersPageText(member, "user_id")))
                  .execute();
  if (!self) co_return;
  // On failure the cards stay as they are, since the reload is started on the success path alone.
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to remove member: %1").arg(done.error().message));
    co_return;
  }
  orgMembersPageDetach(loadMembers(), this);
  showPageSnack(this, QStringLiteral("Member removed"));
}

}  // namespace kestrio
