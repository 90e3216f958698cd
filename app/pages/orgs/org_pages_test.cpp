// The organisation pages offscreen, over the real gateway where they read the backend:
// the dialogs' rules as a person meets them, the members sheets' menus and layout, the
// stores home by role, and the failures the pages must say.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTest>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <qcoro/qcorotask.h>

#include "app/pages/auth/page_snack.h"
#include "app/pages/orgs/members_manager_sheet.h"
#include "app/pages/orgs/members_sheet.h"
#include "app/pages/orgs/org_members_page.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/pages/orgs/orgs_home.h"
#include "app/pages/orgs/store_dialogs.h"
#include "app/pages/orgs/stores_home.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/repos/stores/store_repo.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

QString orgPagesTestOrg(const char* name, const std::vector<std::pair<const Member*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text",
                             {QString::fromLatin1(name)});
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->userId, QString::fromLatin1(role)});
  return id;
}

QString orgPagesTestStore(const QString& org, const char* name, const QString& slug) {
  Json row = harness().query(
      "INSERT INTO app_public.stores (org_id, name, slug) VALUES ($1::uuid, $2, $3) RETURNING id::text",
      {org, QString::fromLatin1(name), slug});
  return QString::fromStdString(row.at(0).value("id", std::string()));
}

QString orgPagesSlug(const char* base) {
  static int n = 0;
  return QStringLiteral("%1-%2-%3").arg(QLatin1String(base)).arg(QCoreApplication::applicationPid()).arg(++n);
}

template <typename W>
std::vector<W*> named(QWidget* root, const char* name) {
  std::vector<W*> out;
  for (W* w : root->findChildren<W*>(QString::fromLatin1(name))) out.push_back(w);
  return out;
}

QWidget* rowTitled(QWidget* root, const char* rowName, const QString& title) {
  for (QWidget* row : root->findChildren<QWidget*>(QString::fromLatin1(rowName))) {
    auto* label = row->findChild<QLabel*>(QStringLiteral("rowTitle"));
    if (label && label->text() == title) return row;
  }
  return nullptr;
}

QString displayNameFor(const Member& user, const char* name) {
  harness().query("UPDATE app_public.user_profiles SET display_name = $2 WHERE user_id = $1::uuid",
                  {user.userId, QString::fromLatin1(name)});
  return QString::fromLatin1(name);
}

OrgsHomeNav orgsHomeNavInto(QStringList& went) {
  OrgsHomeNav nav;
  nav.go = [&went](const QString& location) { went << location; };
  nav.push = [&went](const QString& location) { went << location; };
  nav.back = [] { return false; };
  return nav;
}

TEST(OrgDialogs, DeleteEnabledOnlyForTheExactName) {
  ExactNameDialog dialog(nullptr, "Delete Store", "Type the store name to confirm deletion.",
                         "Type exact store name", "Harbour Grill");
  struct Step {
    const char* typed;
    bool enabled;
  };
  for (const Step& s : std::vector<Step>{{"Harbour", false},
                                         {"Harbour Grill", true},
                                         {" Harbour Grill  ", true},
                                         {"harbour grill", false},
                                         {"", false}}) {
    dialog.field()->setText(QString::fromLatin1(s.typed));
    EXPECT_EQ(dialog.confirmButton()->isEnabled(), s.enabled) << '"' << s.typed << '"';
  }
}

TEST(OrgDialogs, AddStoreSlugFieldAndCreate) {
  AddStoreDialog dialog(nullptr);
  EXPECT_EQ(dialog.slugError(), "") << "nothing before the field was edited";
  dialog.show();
  QLineEdit* slug = dialog.slugField();
  slug->setFocus();
  for (const auto& [typed, error] : std::vector<std::pair<const char*, const char*>>{
           {"East-1", "Use lowercase letters, numbers, hyphens"},
           {"-a", "Use lowercase letters, numbers, hyphens"},
           {"a-", "Use lowercase letters, numbers, hyphens"},
           {"a--b", "Use lowercase letters, numbers, hyphens"},
           {"a b", "Use lowercase letters, numbers, hyphens"},
           {"east-1", ""},
           {"a1", ""}}) {
    slug->selectAll();
    QTest::keyClicks(slug, QString::fromLatin1(typed));
    EXPECT_EQ(dialog.slugError(), QString::fromLatin1(error)) << typed;
  }
  slug->selectAll();
  QTest::keyClick(slug, Qt::Key_Backspace);
  EXPECT_EQ(dialog.slugError(), "Required");
  // A valid slug without a display name neither closes nor confirms.
  QTest::keyClicks(slug, "east-1");
  dialog.createButton()->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  dialog.nameField()->setText("  East  ");
  dialog.createButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.slug(), "east-1");
  EXPECT_EQ(dialog.displayName(), "East");
}

TEST(OrgDialogs, TransferSearchAndTarget) {
  std::vector<QString> asked;
  OrgSearch search = [&asked](QString query) -> QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> {
    asked.push_back(query);
    std::vector<JsonRow> rows = {JsonRow(Json{{"id", "own"}, {"name", "Abbey Foods"}}),
                                 JsonRow(Json{{"id", "o2"}, {"name", "Abbot Foods"}}),
                                 JsonRow(Json{{"id", "o3"}})};
    co_return rows;
  };
  TransferStoreDialog dialog(nullptr, "East", "own", search);
  EXPECT_FALSE(dialog.requestButton()->isEnabled());
  dialog.searchField()->setText("a");
  EXPECT_TRUE(asked.empty()) << "one character searches nothing";
  dialog.searchField()->setText(" ab ");
  ASSERT_TRUE(waitUntil([&] { return dialog.results()->count() > 0; }));
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("ab")});
  ASSERT_EQ(dialog.results()->count(), 2) << "the own organisation is never offered";
  EXPECT_EQ(dialog.results()->item(0)->text(), "Abbot Foods\no2");
  EXPECT_EQ(dialog.results()->item(1)->text(), "o3\no3");
  EXPECT_FALSE(dialog.requestButton()->isEnabled()) << "no target yet";
  dialog.chooseResult(0);
  EXPECT_EQ(dialog.targetId(), "o2");
  EXPECT_TRUE(dialog.requestButton()->isEnabled());
  EXPECT_TRUE(dialog.searchField()->text().isEmpty());
  EXPECT_TRUE(dialog.results()->isHidden());
  EXPECT_EQ(asked.size(), 1u) << "clearing the field after a choice searches nothing";
  EXPECT_EQ(dialog.notes(), std::nullopt);
  dialog.clearTarget();
  EXPECT_FALSE(dialog.requestButton()->isEnabled());
  EXPECT_TRUE(dialog.results()->isHidden()) << "nothing shows until the user types again";
  // The backend counts each search against the caller's share: a name typed letter by
  // letter is one search, not one per letter.
  asked.clear();
  QTest::keyClicks(dialog.searchField(), "Abbot Foods");
  ASSERT_TRUE(waitUntil([&] { return dialog.results()->count() > 0; }));
  QTest::qWait(2 * TransferStoreDialog::kSearchPauseMs);
  EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("Abbot Foods")});
}

TEST(OrgDialogs, TransferSearchRefusalIsSaid) {
  bool refuse = true;
  OrgSearch search = [&refuse](QString) -> QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> {
    if (refuse)
      co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http,
                                              QStringLiteral("too many searches: try again in a few minutes"), 429,
                                              QStringLiteral("PT429"));
    co_return std::vector<JsonRow>{JsonRow(Json{{"id", "o2"}, {"name", "Abbot Foods"}})};
  };
  TransferStoreDialog dialog(nullptr, "East", "own", search);
  dialog.searchField()->setText("Abbot");
  ASSERT_TRUE(waitUntil([&] { return !dialog.searchError().isEmpty(); }));
  EXPECT_EQ(dialog.searchError(), "too many searches: try again in a few minutes");
  EXPECT_TRUE(dialog.results()->isHidden());
  refuse = false;
  dialog.searchField()->setText("Abbot F");
  ASSERT_TRUE(waitUntil([&] { return dialog.results()->count() > 0; }));
  EXPECT_TRUE(dialog.searchError().isEmpty()) << "an answered search takes the refusal away";
}

TEST(OrgDialogs, SheetDragsWithinItsRange) {
  QWidget page;
  page.resize(800, 1000);
  auto* sheet = new QWidget;
  auto* host = new OrgSheetHost(&page, sheet, 0.85);
  EXPECT_EQ(sheet->height(), 850);
  EXPECT_EQ(host->findChild<QWidget*>("sheetHandle"), nullptr) << "not draggable until given a range";
  host->setDragRange(0.5, 0.95);
  ASSERT_NE(host->findChild<QWidget*>("sheetHandle"), nullptr);
  struct Drag {
    int y;
    int height;
  };
  for (const Drag& d : std::vector<Drag>{{300, 700}, {0, 950}, {900, 500}, {-50, 950}}) {
    host->dragTo(d.y);
    EXPECT_EQ(sheet->height(), d.height) << d.y;
    EXPECT_EQ(sheet->y() + sheet->height(), 1000) << d.y;
  }
}

class OrgPages : public events_test::BackendTest {};

TEST_F(OrgPages, MembersSheetMenusAndFailures) {
  Member owner = signIn("owner");
  Member admin = signIn("admin");
  Member member = signIn("member");
  const QString org = orgPagesTestOrg("Sheet Org", {{&owner, "owner"}, {&admin, "admin"}, {&member, "member"}});
  const QString ownerName = displayNameFor(owner, "Olive Owner");
  const QString adminName = displayNameFor(admin, "Adam Admin");

  MembersSheet sheet(*owner.client, org, "Sheet Org", true);
  sheet.resize(700, 600);
  sheet.show();
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
  QWidget* ownerRow = rowTitled(&sheet, "memberRow", ownerName);
  QWidget* adminRow = rowTitled(&sheet, "memberRow", adminName);
  ASSERT_TRUE(ownerRow && adminRow);
  EXPECT_EQ(ownerRow->findChild<QToolButton*>("memberMenu"), nullptr) << "an owner row has no menu";
  EXPECT_NE(adminRow->findChild<QToolButton*>("memberMenu"), nullptr);

  // A member's sheet as if it could manage: each call reaches the backend and is refused there.
  MembersSheet memberSheet(*member.client, org, "Sheet Org", true);
  memberSheet.show();
  ASSERT_TRUE(waitUntil([&] { return !memberSheet.loading(); }));
  // "Make admin" on someone already admin still calls.
  QCoro::waitFor(memberSheet.memberAction(admin.userId, "role:admin"));
  EXPECT_TRUE(pageSnackText(&memberSheet).startsWith("Action failed: ")) << pageSnackText(&memberSheet).toStdString();
  memberSheet.inviteField()->setText("   ");
  QCoro::waitFor(memberSheet.invite());
  memberSheet.inviteField()->setText(" friend@example.com ");
  QCoro::waitFor(memberSheet.invite());
  EXPECT_TRUE(pageSnackText(&memberSheet).startsWith("Invite failed: ")) << pageSnackText(&memberSheet).toStdString();
  EXPECT_EQ(memberSheet.inviteField()->text(), " friend@example.com ") << "the entry keeps its text";

  // The owner invites; the row offers the revoke button and the entry clears.
  sheet.inviteField()->setText(" friend@example.com ");
  sheet.inviteRole()->setCurrentText("admin");
  QCoro::waitFor(sheet.invite());
  EXPECT_EQ(pageSnackText(&sheet), "Invite sent");
  EXPECT_TRUE(sheet.inviteField()->text().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
  QWidget* invite = rowTitled(&sheet, "inviteRow", "friend@example.com");
  ASSERT_NE(invite, nullptr);
  EXPECT_NE(invite->findChild<QToolButton*>("revoke"), nullptr);
  EXPECT_EQ(sheet.inviteRole()->currentText(), "admin") << "the role stays chosen";

  // A second tap while the invitation is on its way sends no second invitation.
  auto* send = sheet.findChild<QPushButton*>("invite");
  ASSERT_NE(send, nullptr);
  sheet.inviteField()->setText("twice@example.com");
  send->click();
  send->click();
  ASSERT_TRUE(waitUntil([&] { return rowTitled(&sheet, "inviteRow", "twice@example.com") != nullptr; }));
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.org_invites WHERE identifier = $1",
                            {QStringLiteral("twice@example.com")})[0]["n"],
            1);
  EXPECT_TRUE(send->isEnabled());

  // A double tap on its revoke button revokes it once: no "invitation not found" follows.
  QStringList refused;
  setLogSink([&refused](LogLevel, const QString&, const QString& message, const QString&) {
    if (message.endsWith(QLatin1String(" failed"))) refused << message;
  });
  QToolButton* revoke = rowTitled(&sheet, "inviteRow", "twice@example.com")->findChild<QToolButton*>("revoke");
  revoke->click();
  revoke->click();
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading() && !rowTitled(&sheet, "inviteRow", "twice@example.com"); }));
  setLogSink({});
  EXPECT_TRUE(refused.isEmpty()) << refused.join("|").toStdString();
}

TEST_F(OrgPages, MembersPageCardsAndRoleDialog) {
  Member owner = signIn("owner");
  Member member = signIn("member");
  const QString org = orgPagesTestOrg("Page Org", {{&owner, "owner"}, {&member, "member"}});
  OrgMembersPage page(*member.client, org, [] {});
  page.resize(800, 600);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.loading() && page.title() == "Page Org"; }));
  const auto cards = named<QWidget>(&page, "memberCard");
  ASSERT_EQ(cards.size(), 2u);
  for (QWidget* card : cards) EXPECT_NE(card->findChild<QToolButton*>("memberMenu"), nullptr) << "owners too";

  JsonRow ownerRow(Json{{"user_id", owner.userId.toStdString()}, {"role", "owner"}});
  QCoro::waitFor(page.changeRole(ownerRow, "owner"));
  EXPECT_EQ(pageSnackText(&page), "") << "the current role calls nothing";
  QCoro::waitFor(page.changeRole(ownerRow, "member"));
  EXPECT_TRUE(pageSnackText(&page).startsWith("Failed to update role: ")) << pageSnackText(&page).toStdString();
}

TEST_F(OrgPages, StoreMembersSheetLayoutAndSearch) {
  Member owner = signIn("owner");
  Member member = signIn("member");
  Member other = signIn("other");
  const QString org = orgPagesTestOrg("Manager Org", {{&owner, "owner"}, {&member, "member"}, {&other, "member"}});
  const QString store = orgPagesTestStore(org, "East", orgPagesSlug("east"));
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {store, member.userId});
  StoreRepo repo(*owner.client);
  MembersManagerSheet sheet(org, store, "East", repo);
  sheet.resize(799, 700);
  sheet.show();
  ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
  EXPECT_FALSE(sheet.sideBySide());
  sheet.resize(800, 700);
  EXPECT_TRUE(sheet.sideBySide());

  // The store member is never offered; the other two are.
  EXPECT_EQ(sheet.availableToAdd().size(), 2u);
  sheet.searchField()->setText("   ");
  EXPECT_EQ(sheet.availableToAdd().size(), 2u) << "spaces filter nothing";
  sheet.searchField()->setText("other-");
  ASSERT_EQ(sheet.availableToAdd().size(), 1u);
  QCoro::waitFor(sheet.add(sheet.availableToAdd().front()));
  EXPECT_TRUE(pageSnackText(&sheet).startsWith("Added ")) << pageSnackText(&sheet).toStdString();
  EXPECT_EQ(sheet.searchField()->text(), "other-") << "an add keeps the search";
  EXPECT_TRUE(sheet.availableToAdd().empty());
  EXPECT_EQ(named<QWidget>(&sheet, "storeMemberRow").size(), 2u);
}

TEST_F(OrgPages, StoresHomeByRole) {
  Member owner = signIn("owner");
  Member member = signIn("member");
  Member partner = signIn("partner");
  const QString org = orgPagesTestOrg("Harbour Foods", {{&owner, "owner"}, {&member, "member"}});
  const QString partnerOrg = orgPagesTestOrg("Bay Foods", {{&partner, "owner"}});
  const QString east = orgPagesTestStore(org, "East", orgPagesSlug("east"));
  orgPagesTestStore(org, "West", orgPagesSlug("west"));
  const QString bay = orgPagesTestStore(partnerOrg, "Bay", orgPagesSlug("bay"));
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {east, member.userId});
  StoreRepo ownerRepo(*owner.client);
  StoreRepo partnerRepo(*partner.client);
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.requestStoreTransfer(east, org, partnerOrg, QStringLiteral("moving"))).ok());
  ASSERT_TRUE(QCoro::waitFor(partnerRepo.requestStoreTransfer(bay, partnerOrg, org, std::nullopt)).ok());

  QStringList went;
  StoresHomeNav nav;
  nav.go = [&went](const QString& l) { went << l; };
  nav.push = [&went](const QString& l) { went << l; };
  nav.back = [] { return false; };
  StoresHome manager(*owner.client, org, nav);
  manager.resize(1000, 700);
  manager.show();
  ASSERT_TRUE(waitUntil([&] { return !manager.loading() && manager.mayManage(); }));
  EXPECT_EQ(manager.title(), "Harbour Foods");
  EXPECT_EQ(manager.grid()->columns(), 4);
  EXPECT_EQ(named<QWidget>(&manager, "tile").size(), 2u);
  EXPECT_EQ(named<QToolButton>(&manager, "tileMenu").size(), 2u);
  EXPECT_EQ(named<QWidget>(&manager, "incomingTransfers").size(), 1u);
  EXPECT_EQ(named<QWidget>(&manager, "outgoingTransfers").size(), 1u);
  for (const char* action : {"addStore", "storeRequests", "orgMembers", "refresh"})
    EXPECT_EQ(named<QToolButton>(&manager, action).size(), 1u) << action;
  QStringList titles;
  for (QLabel* label : named<QLabel>(&manager, "transferTitle")) titles << label->text();
  EXPECT_TRUE(titles.join("|").contains("Bay (bay-")) << titles.join("|").toStdString();
  named<QToolButton>(&manager, "storeRequests").front()->click();
  EXPECT_EQ(went.last(), QStringLiteral("/orgs/%1/store-requests?name=Harbour%20Foods").arg(org));
  // A double tap on Cancel cancels once: no "no longer pending" refusal follows.
  QStringList refused;
  setLogSink([&refused](LogLevel, const QString&, const QString& message, const QString&) {
    if (message.endsWith(QLatin1String(" failed"))) refused << message;
  });
  QToolButton* cancel = named<QToolButton>(&manager, "cancel").front();
  cancel->click();
  cancel->click();
  ASSERT_TRUE(waitUntil([&] { return named<QWidget>(&manager, "outgoingTransfers").empty() && !manager.loading(); }));
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&manager) == "Transfer cancelled"; }));
  setLogSink({});
  EXPECT_TRUE(refused.isEmpty()) << refused.join("|").toStdString();

  // A super administrator outside the organisation manages it all; the name comes from organizations.
  Member platform = signIn("platform");
  harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {platform.userId});
  StoresHome console(*platform.client, org, nav);
  console.resize(1000, 700);
  console.show();
  ASSERT_TRUE(waitUntil([&] { return !console.loading() && console.mayManage(); }));
  EXPECT_EQ(console.title(), "Harbour Foods");
  EXPECT_EQ(named<QToolButton>(&console, "tileMenu").size(), 2u);
  EXPECT_EQ(named<QWidget>(&console, "incomingTransfers").size(), 1u);
  EXPECT_EQ(named<QToolButton>(&console, "addStore").size(), 1u);

  StoresHome plain(*member.client, org, nav);
  plain.resize(700, 600);
  plain.show();
  ASSERT_EQ(named<QWidget>(&plain, "storesLoading").size(), 1u);
  EXPECT_TRUE(named<QWidget>(&plain, "storesLoading").front()->isVisible()) << "a centred indicator while it loads";
  ASSERT_TRUE(waitUntil([&] { return !plain.loading(); }));
  EXPECT_FALSE(named<QWidget>(&plain, "storesLoading").front()->isVisible());
  EXPECT_FALSE(plain.mayManage());
  EXPECT_EQ(plain.grid()->columns(), 3);
  EXPECT_EQ(named<QWidget>(&plain, "tile").size(), 1u) << "the member's own store only";
  EXPECT_TRUE(named<QToolButton>(&plain, "tileMenu").empty());
  EXPECT_TRUE(named<QWidget>(&plain, "incomingTransfers").empty());
  EXPECT_TRUE(named<QWidget>(&plain, "outgoingTransfers").empty());
  EXPECT_TRUE(named<QToolButton>(&plain, "addStore").empty());
  EXPECT_EQ(named<QToolButton>(&plain, "refresh").size(), 1u);
}

TEST_F(OrgPages, OrgsHomeTilesInvitesAndCreateFailure) {
  Member owner = signIn("owner");
  Member invited = signIn("invited");
  const QString org = orgPagesTestOrg("Harbour Foods", {{&owner, "owner"}});
  orgPagesTestOrg("Quay Foods", {{&invited, "member"}});
  const QString email = QString::fromStdString(
      harness().query("SELECT email FROM auth.users WHERE id = $1::uuid", {invited.userId})[0]["email"]);
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1::uuid, $2, 'admin')",
                  {org, email});

  QStringList went;
  OrgsHome home(*invited.client, orgsHomeNavInto(went));
  home.resize(1000, 700);
  home.show();
  ASSERT_TRUE(waitUntil([&] { return !home.loading(); }));
  ASSERT_EQ(named<QWidget>(&home, "tile").size(), 1u);
  EXPECT_TRUE(named<QToolButton>(&home, "tileMenu").empty()) << "a member's tile has no menu";
  ASSERT_EQ(named<QWidget>(&home, "inviteRow").size(), 1u);
  EXPECT_EQ(named<QLabel>(&home, "inviteTitle").front()->text(), "Harbour Foods");
  // A double tap answers once: no "no longer pending" refusal follows the welcome.
  QPushButton* accept = named<QPushButton>(&home, "accept").front();
  accept->click();
  accept->click();
  ASSERT_TRUE(waitUntil([&] { return pageSnackText(&home) == "Joined organization"; }));
  ASSERT_TRUE(waitUntil([&] { return !home.loading() && named<QWidget>(&home, "tile").size() == 2u; }));
  EXPECT_EQ(pageSnackText(&home), "Joined organization");
  EXPECT_TRUE(named<QWidget>(&home, "inviteRow").empty());
  named<QPushButton>(&home, "openJoined").front()->click();
  EXPECT_EQ(went.last(), QStringLiteral("/orgs/%1/stores").arg(org));

  // Pulled past its top, the list is read again, the organisations' area showing its
  // centred progress indicator meanwhile.
  orgPagesTestOrg("Pier Foods", {{&invited, "member"}});
  auto* list = home.findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(50, 120));
  EXPECT_TRUE(home.loading());
  ASSERT_EQ(named<QWidget>(&home, "orgsLoading").size(), 1u);
  EXPECT_TRUE(named<QWidget>(&home, "orgsLoading").front()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !home.loading() && named<QWidget>(&home, "tile").size() == 3u; }));
  EXPECT_FALSE(named<QWidget>(&home, "orgsLoading").front()->isVisible());

  // A refused creation says so, with the backend's reason.
  QCoro::waitFor(home.addOrg("   "));
  EXPECT_TRUE(pageSnackText(&home).startsWith("Create failed: ")) << pageSnackText(&home).toStdString();
  EXPECT_GT(pageSnackText(&home).size(), QStringLiteral("Create failed: ").size());
}

}  // namespace
}  // namespace kestrio
