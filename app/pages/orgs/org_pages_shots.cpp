// Writes the organisation pages' screenshots in the modern and dark themes over a
// throwaway backend: the organisations home with an invitation and tiles, a manager's
// stores home with both transfer sections, the organisation members sheet and the
// store members sheet side by side.
// org_pages_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "app/pages/orgs/members_manager_sheet.h"
#include "app/pages/orgs/members_sheet.h"
#include "app/pages/orgs/org_widgets.h"
#include "app/pages/orgs/orgs_home.h"
#include "app/pages/orgs/stores_home.h"
#include "app/repos/stores/store_repo.h"
#include "app/services/events/test/backend_setup.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;

// Runs a nested event loop for the given time, so that timers, replies and the pages' pending
// loads go on; a plain sleep would block them. The loop is also the timer's context object, so no
// quit can reach it after it is destroyed.
void orgShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Expects the rows of an INSERT with RETURNING. at(0) throws on an empty array, so the run stops
// here instead of going on without a row.
QString orgShotsId(const Json& rows) { return QString::fromStdString(rows.at(0).value("id", std::string())); }

QString orgShotsOrg(const char* name) {
  return orgShotsId(harness().query("INSERT INTO app_public.organizations (name) VALUES ($1) RETURNING id::text",
                                    {QString::fromLatin1(name)}));
}

// Writes the membership and then the display name. The name belongs to the user and not to the
// membership, so joining a second organisation overwrites it; Olive is therefore passed the same
// name both times.
void orgShotsJoin(const QString& org, const Member& user, const char* role, const char* displayName) {
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                  {org, user.userId, QString::fromLatin1(role)});
  harness().query("UPDATE app_public.user_profiles SET display_name = $2 WHERE user_id = $1::uuid",
                  {user.userId, QString::fromLatin1(displayName)});
}

QString orgShotsStore(const QString& org, const char* name, const char* slug) {
  return orgShotsId(harness().query(
      "INSERT INTO app_public.stores (org_id, name, slug) VALUES ($1::uuid, $2, $3) RETURNING id::text",
      {org, QString::fromLatin1(name), QString::fromLatin1(slug)}));
}

// The order matters: the theme is applied before the page is shown, then the wait gives its loads
// time to fill it, and only then is it grabbed. A page that needs longer than 1500 ms is captured
// half loaded, without an error.
bool orgShotsSave(QWidget* page, const QString& theme, const QString& out, const QString& name) {
  applyTheme(page, getThemeData(theme));
  page->show();
  orgShotsWait(1500);
  // The theme ends the file name, as in "orgs_home_dark.png", so the two rounds do not overwrite
  // each other.
  const bool ok = page->grab().save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(name, theme)));
  if (!ok) std::fprintf(stderr, "could not write %s\n", qPrintable(name));
  return ok;
}

// Returns 1 when the setup fails, otherwise the number of pictures that could not be written, so 0
// means all were saved.
int orgShots(const QString& out) {
  if (!harness().ok()) {
    std::fprintf(stderr, "backend: %s\n", qPrintable(harness().error()));
    return 1;
  }
  QString error;
  Member owner = events_test::trySignIn("olive", error);
  Member admin = events_test::trySignIn("adam", error);
  Member member = events_test::trySignIn("mia", error);
  Member partner = events_test::trySignIn("pat", error);
  // Checked before the first insert below, since those rows need the users' ids.
  if (!error.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const QString org = orgShotsOrg("Harbour Foods");
  const QString second = orgShotsOrg("Harbour Catering");
  const QString partnerOrg = orgShotsOrg("Bay Street Group");
  orgShotsJoin(org, owner, "owner", "Olive Marsh");
  orgShotsJoin(org, admin, "admin", "Adam Reyes");
  orgShotsJoin(org, member, "member", "Mia Chen");
  orgShotsJoin(second, owner, "owner", "Olive Marsh");
  orgShotsJoin(partnerOrg, partner, "owner", "Pat Doyle");
  // This id is kept because the store membership, the outgoing transfer and the store sheet refer
  // to it; the next two stores only fill the list.
  const QString east = orgShotsStore(org, "Harbour Grill East", "east-1");
  orgShotsStore(org, "Harbour Grill West", "west-1");
  orgShotsStore(org, "Noodle Bar", "noodle-bar");
  const QString bay = orgShotsStore(partnerOrg, "Bay Street Cafe", "bay-cafe");
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {east, member.userId});
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1::uuid, 'chef@example.com', "
                  "'member')",
                  {org});
  // The address is read back from the user table, so the invitation names the one Olive's account
  // really has and can show up on her home page.
  const QString ownerEmail = QString::fromStdString(
      harness().query("SELECT email FROM auth.users WHERE id = $1::uuid", {owner.userId})[0]["email"]);
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role, expires_at) VALUES ($1::uuid, $2, "
                  "'admin', now() + interval '7 days')",
                  {partnerOrg, ownerEmail});
  // Declared outside the theme loop because the store members sheet of both rounds uses ownerRepo.
  StoreRepo ownerRepo(*owner.client);
  StoreRepo partnerRepo(*partner.client);
  // One request gives a store away and the other brings one in, so both transfer sections have a
  // card. Each is sent by the owner of the giving organisation, and waitFor blocks until it has
  // finished, before any page loads.
  QCoro::waitFor(ownerRepo.requestStoreTransfer(east, org, partnerOrg, QStringLiteral("Sold to Bay Street")));
  QCoro::waitFor(partnerRepo.requestStoreTransfer(bay, partnerOrg, org, std::nullopt));

  int failed = 0;
  // Each page lives in its own block and is destroyed before the next is built, so both themes
  // start from fresh widgets.
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      // The navigation callbacks do nothing, as no one clicks in these pictures.
      OrgsHome home(*owner.client, OrgsHomeNav{[](const QString&) {}, [](const QString&) {}, [] { return false; }});
      home.resize(1100, 720);
      // Adds 1 for a failed save and goes on, so one unwritable picture does not cost the others;
      // two themes of four pages give 8 at most.
      failed += !orgShotsSave(&home, theme, out, QStringLiteral("orgs_home"));
    }
    {
      StoresHome stores(*owner.client, org,
                        StoresHomeNav{[](const QString&) {}, [](const QString&) {}, [] { return false; }});
      stores.resize(1100, 720);
      failed += !orgShotsSave(&stores, theme, out, QStringLiteral("stores_home"));
    }
    {
      // An empty widget stands in for the page that the sheet is laid over, and it is this widget
      // that is grabbed.
      QWidget page;
      page.resize(1100, 720);
      auto* sheet = new MembersSheet(*owner.client, org, QStringLiteral("Harbour Foods"), true);
      (new OrgSheetHost(&page, sheet, 0.85))->setDragRange(0.5, 0.95);
      failed += !orgShotsSave(&page, theme, out, QStringLiteral("org_members_sheet"));
    }
    {
      QWidget page;
      page.resize(1100, 720);
      auto* sheet = new MembersManagerSheet(org, east, QStringLiteral("Harbour Grill East"), ownerRepo);
      new OrgSheetHost(&page, sheet, 0.9);
      failed += !orgShotsSave(&page, theme, out, QStringLiteral("store_members_sheet"));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Has to come before QApplication, whose constructor picks the platform plugin; offscreen lets
  // the pages render without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The default folder is relative to the working directory, so without an argument the place of
  // the start decides where the pictures go.
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  return kestrio::orgShots(out);
}
