/*
 * Shows who belongs to an organisation and which invitations are open, both from a single fetch.
 * reload() hides the lists, fetches, and passes the result to showData(), which rebuilds the rows.
 * Inviting, changing a role, removing a member and revoking an invitation follow one pattern: call
 * the repo, report a failure in a snack, or reload on success, so the rows reflect fetched data
 * and are not patched locally. canManage decides at construction whether the invite card exists
 * and whether member rows get a menu.
 */
#include "app/pages/orgs/members_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/org_page_rules.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// The task has already started when it arrives here; the empty callback is tied to the context.
// Destroying the context drops the callback but does not cancel the coroutine, hence the QPointer
// checks after the awaits.
void membersSheetDetach(QCoro::Task<void> task, QObject* context) {
  QCoro::connect(std::move(task), context, [] {});
}

QLabel* membersSheetHeading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  setThemeRole(label, theme_role::kTitleMedium);
  return label;
}

// Builds a row whose layout is a QHBoxLayout with the glyph and the two texts. showData() appends
// a button through row->layout(), and it lands at the right edge because the texts take the
// stretch.
QWidget* membersSheetRow(QWidget* parent, const QString& glyph, const QString& title, const QString& subtitle) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->addWidget(new QLabel(glyph, row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* t = new QLabel(title, row);
  t->setObjectName(QStringLiteral("rowTitle"));
  // Names and invite identifiers are data, so both labels are set to plain text; a QLabel would
  // otherwise detect and render markup in them.
  t->setTextFormat(Qt::PlainText);
  auto* s = new QLabel(subtitle, row);
  s->setObjectName(QStringLiteral("rowSubtitle"));
  s->setTextFormat(Qt::PlainText);
  s->setStyleSheet(QStringLiteral("font-size: 12px;"));
  texts->addWidget(t);
  texts->addWidget(s);
  line->addLayout(texts, 1);
  return row;
}

}  // namespace

MembersSheet::MembersSheet(supabase::SupabaseClient& client, QString orgId, QString orgName, bool canManage,
                           QWidget* parent)
    : QWidget(parent), repo_(std::make_unique<OrgRepo>(client)), orgId_(std::move(orgId)), canManage_(canManage) {
  setObjectName(QStringLiteral("membersSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QScrollArea* scroll = orgScrollArea(this);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 16);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Members · %1").arg(orgName), body);
  title->setObjectName(QStringLiteral("sheetTitle"));
  title->setTextFormat(Qt::PlainText);
  setThemeRole(title, theme_role::kHeadlineSmall);
  header->addWidget(title, 1);
  auto* refresh = new QToolButton(body);
  refresh->setObjectName(QStringLiteral("refresh"));
  refresh->setText(QStringLiteral("\u27F3"));
  refresh->setToolTip(QStringLiteral("Refresh"));
  refresh->setAutoRaise(true);
  connect(refresh, &QToolButton::clicked, this, [this] { membersSheetDetach(reload(), this); });
  auto* close = new QToolButton(body);
  close->setObjectName(QStringLiteral("close"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &MembersSheet::closeRequested);
  header->addWidget(refresh);
  header->addWidget(close);
  column->addLayout(header);

  // Without canManage the card is not built and inviteField_, inviteRole_ and send_ stay null.
  // invite() reads the first two directly, so it may be called just on a sheet built with
  // canManage, and users of the two accessors must expect null.
  if (canManage_) {
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("inviteCard"));
    setThemeRole(card, theme_role::kCard);
    card->setAttribute(Qt::WA_StyledBackground);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->addWidget(membersSheetHeading(QStringLiteral("Invite new member"), card));
    auto* line = new QHBoxLayout;
    inviteField_ = new QLineEdit(card);
    inviteField_->setObjectName(QStringLiteral("inviteField"));
    inviteField_->setPlaceholderText(QStringLiteral("Email or phone — name@example.com or +1234567890"));
    inviteField_->setAccessibleName(QStringLiteral("Email or phone"));
    inviteRole_ = new QComboBox(card);
    inviteRole_->setObjectName(QStringLiteral("inviteRole"));
    // These item texts are sent as the role by invite(), so they are values as well as labels and
    // cannot be reworded or translated alone. "member" comes first and is therefore preselected.
    inviteRole_->addItems({QStringLiteral("member"), QStringLiteral("admin")});
    auto* send = new QPushButton(QStringLiteral("\u27A4 Invite"), card);
    send->setObjectName(QStringLiteral("invite"));
    setThemeRole(send, theme_role::kFilledButton);
    send_ = send;
    connect(send, &QPushButton::clicked, this, [this] { membersSheetDetach(invite(), this); });
    line->addWidget(inviteField_, 1);
    line->addWidget(inviteRole_);
    line->addWidget(send);
    cardColumn->addLayout(line);
    column->addWidget(card);
  }

  state_ = new QLabel(body);
  state_->setObjectName(QStringLiteral("sheetState"));
  state_->setTextFormat(Qt::PlainText);
  column->addWidget(state_);
  // A separate container lets reload() hide both lists at once while the header and the invite
  // card stay visible.
  lists_ = new QWidget(body);
  listsLayout_ = new QVBoxLayout(lists_);
  listsLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(lists_);
  column->addStretch();
  scroll->setWidget(body);
  outer->addWidget(scroll);
  styleOrgInputs(this);
  // Comes last because reload() writes to state_ and lists_ before it first suspends.
  membersSheetDetach(reload(), this);
}

MembersSheet::~MembersSheet() = default;

// Shows the snack on the top-level window that holds the sheet, not inside the sheet's own area.
void MembersSheet::message(const QString& text) {
  QWidget* page = window();
  showPageSnack(page ? page : this, text);
}

// Ends in one of two states: the error text with the lists hidden, or the lists with the text
// hidden. There is no separate retry button; the refresh button in the header starts a new
// attempt.
QCoro::Task<void> MembersSheet::reload() {
  QPointer<MembersSheet> self(this);
  loading_ = true;
  state_->setText(QStringLiteral("Loading\u2026"));
  state_->show();
  lists_->hide();
  OrgRepo* repo = repo_.get();
  auto data = co_await repo->fetchMembers(orgId_);
  if (!self) co_return;
  loading_ = false;
  if (!data.ok()) {
    state_->setText(QStringLiteral("Error: %1").arg(data.error().message));
    co_return;
  }
  state_->hide();
  // The rows are rebuilt while lists_ is still hidden, and showData() has finished with the data
  // before this frame releases it.
  showData(*data);
  lists_->show();
}

// Replaces all rows. The data is borrowed for the duration of the call, so whatever a click needs
// later is copied into its handler.
void MembersSheet::showData(const MembersData& data) {
  // Taking an item out of the layout makes this code its owner. Headings, rows and the spacing
  // item all pass through here; the spacing has no widget, and deleting null is harmless.
  while (QLayoutItem* item = listsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  listsLayout_->addWidget(membersSheetHeading(QStringLiteral("Current members"), lists_));
  if (data.members.empty()) listsLayout_->addWidget(new QLabel(QStringLiteral("No members."), lists_));
  for (const OrgMember& member : data.members) {
    const MemberTexts texts = sheetMemberTexts(member);
    QWidget* row = membersSheetRow(lists_, QStringLiteral("\U0001F464"), texts.title, texts.subtitle);
    row->setObjectName(QStringLiteral("memberRow"));
    row->setProperty("userId", member.memberUserId);
    // Owners get no menu, so their role cannot be changed or their membership ended from this
    // sheet, even by a manager.
    if (canManage_ && member.role != u"owner") {
      auto* more = new QToolButton(row);
      more->setObjectName(QStringLiteral("memberMenu"));
      more->setText(QStringLiteral("\u22EE"));
      // InstantPopup opens the menu on a press, as the button has no action of its own. The style
      // below hides the arrow Qt would draw beside the glyph.
      more->setPopupMode(QToolButton::InstantPopup);
      more->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
      // setMenu() does not take ownership, so the button is made the parent and the menu goes away
      // with its row.
      auto* menu = new QMenu(more);
      const QString userId = member.memberUserId;
      // The second string of each pair is the command memberAction() parses; the first is just the
      // visible label.
      for (const auto& [label, value] : {std::pair{"Make member", "role:member"}, std::pair{"Make admin", "role:admin"},
                                         std::pair{"Remove from org", "remove"}}) {
        QAction* action = menu->addAction(QString::fromLatin1(label));
        action->setData(QString::fromLatin1(value));
        const QString v = QString::fromLatin1(value);
        connect(action, &QAction::triggered, this, [this, userId, v] { membersSheetDetach(memberAction(userId, v), this); });
      }
      more->setMenu(menu);
      row->layout()->addWidget(more);
    }
    listsLayout_->addWidget(row);
  }
  listsLayout_->addSpacing(12);
  listsLayout_->addWidget(membersSheetHeading(QStringLiteral("Pending invites"), lists_));
  if (data.invites.empty()) listsLayout_->addWidget(new QLabel(QStringLiteral("No pending invites."), lists_));
  for (const OrgInvite& invite : data.invites) {
    QWidget* row = membersSheetRow(lists_, QStringLiteral("\u2709"), invite.identifier, sheetInviteSubtitle(invite));
    row->setObjectName(QStringLiteral("inviteRow"));
    auto* revoke = new QToolButton(row);
    revoke->setObjectName(QStringLiteral("revoke"));
    revoke->setText(QStringLiteral("\u2715"));
    revoke->setToolTip(QStringLiteral("Revoke invite"));
    revoke->setAutoRaise(true);
    // Copied because the invite belongs to data that is gone by the time the button is clicked.
    const QString inviteId = invite.inviteId;
    // A second tap while the revoke is on its way would be told the invitation is gone.
    QPointer<QToolButton> keptRevoke(revoke);
    // The button is held in a QPointer because a refresh during the request can delete the row. On
    // failure it is enabled again if it still exists; on success the reload replaces it.
    connect(revoke, &QToolButton::clicked, this, [this, inviteId, keptRevoke] {
      keptRevoke->setEnabled(false);
      // The inner lambda is a coroutine without captures. Captures would live in the temporary
      // lambda object, which is destroyed at the end of this statement, while parameters are
      // copied into the coroutine frame and survive the suspension.
      membersSheetDetach(
          [](QPointer<MembersSheet> self, OrgRepo* repo, QString id,
             QPointer<QToolButton> button) -> QCoro::Task<void> {
            auto done = co_await repo->revokeInvite(id);
            if (!self) co_return;
            if (!done.ok()) {
              if (button) button->setEnabled(true);
              self->message(QStringLiteral("Revoke failed: %1").arg(done.error().message));
              co_return;
            }
            co_await self->reload();
          }(QPointer<MembersSheet>(this), repo_.get(), inviteId, keptRevoke),
          this);
    });
    row->layout()->addWidget(revoke);
    listsLayout_->addWidget(row);
  }
}

// Blank input ends the call silently before anything is locked. A failed invite leaves the typed
// text in the field for another try; a successful one clears it, confirms, and reloads so the new
// invitation can appear under the pending ones.
QCoro::Task<void> MembersSheet::invite() {
  QPointer<MembersSheet> self(this);
  const QString identifier = inviteField_->text().trimmed();
  if (identifier.isEmpty()) co_return;
  // Each call makes an invitation: a second tap while the first is on its way sends none.
  if (inviting_) co_return;
  // The flag also stops calls that do not come through the button, which disabling the button
  // alone would not. Both are released right after the reply, before success or failure is looked
  // at, so neither path can leave the form locked.
  inviting_ = true;
  if (send_) send_->setEnabled(false);
  OrgRepo* repo = repo_.get();
  auto done = co_await repo->inviteMember(orgId_, identifier, inviteRole_->currentText());
  if (!self) co_return;
  inviting_ = false;
  if (send_) send_->setEnabled(true);
  if (!done.ok()) {
    message(QStringLiteral("Invite failed: %1").arg(done.error().message));
    co_return;
  }
  inviteField_->clear();
  message(QStringLiteral("Invite sent"));
  co_await reload();
}

// Both strings are taken by value so that they outlive the menu entry that supplied them.
QCoro::Task<void> MembersSheet::memberAction(QString userId, QString value) {
  QPointer<MembersSheet> self(this);
  OrgRepo* repo = repo_.get();
  // Starts as a success value so that either branch can assign its own result to the same
  // variable.
  supabase::ApiResult<supabase::Done> done = supabase::Done{};
  // section(':', -1) takes the part after the last colon: "role:admin" yields "admin". A value
  // that is neither a role command nor "remove" ends the call with no request and no reload.
  if (value.startsWith(u"role:")) done = co_await repo->updateMemberRole(orgId_, userId, value.section(u':', -1));
  else if (value == u"remove") done = co_await repo->removeMember(orgId_, userId);
  else co_return;
  if (!self) co_return;
  if (!done.ok()) {
    message(QStringLiteral("Action failed: %1").arg(done.error().message));
    co_return;
  }
  co_await reload();
}

}  // namespace kestrio
