// The review pages over the real gateway: the chips reload, the cards show what a
// row holds, and each review is the backend's to accept.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/requests/store_requests_console.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {


// Waits for a visible dialog under the page and returns null if none appears in time, which the
// callers assert on. Hidden dialogs are skipped because one from an earlier step may still be a
// child of the page.
QDialog* reviewConsoleTestDialog(QWidget* page) {
  QDialog* found = nullptr;
  supabase::testing::waitUntil([&] {
    for (QDialog* d : page->findChildren<QDialog*>())
      if (d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

// Matches the exact label and skips hidden buttons; null when there is no such button.
QPushButton* reviewConsoleTestButton(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Inserts a request directly into the database, so a test can start from any status without going
// through the form, and returns the new row's id.
QString reviewConsoleTestRequest(const QString& orgId, const events_test::Member& by, const char* name, const char* status) {
  static int n = 0;
  // The process id and a running counter keep slugs apart between runs and within one run: process
  // 4711 makes "review-4711-1", then "review-4711-2".
  const QString slug = QStringLiteral("review-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
  Json row = events_test::harness().query(
      "INSERT INTO app_public.store_requests (user_id, org_id, status, store_name, store_slug, contact_name, notes) "
      "VALUES ($1::uuid, $2::uuid, $3, $4, $5, 'Ana', 'Near the pier') RETURNING id::text",
      {by.userId, orgId, QString::fromLatin1(status), QString::fromLatin1(name), slug});
  return QString::fromStdString(row.at(0).value("id", std::string()));
}

// Covers the free functions alone, so it needs neither a backend nor a page.
TEST(StoreRequestReviewTexts, ChipColoursAndEmptyTexts) {
  // A row without a status is pending: the orange chip, and the card offers both reviews.
  for (const char* row : {R"({})", R"({"status":null})", R"({"status":""})"})
    EXPECT_EQ(storeRequestShownStatus(Json::parse(row)), QStringLiteral("pending")) << row;
  EXPECT_EQ(storeRequestShownStatus(Json::parse(R"({"status":"approved"})")), QStringLiteral("approved"));
  EXPECT_EQ(storeRequestStatusColor("approved"), QStringLiteral("#2e7d32"));
  EXPECT_EQ(storeRequestStatusColor("rejected"), QStringLiteral("#d32f2f"));
  // A status the code does not know, such as "on hold", gets the same orange as "pending".
  for (const char* other : {"pending", "", "on hold"})
    EXPECT_EQ(storeRequestStatusColor(QString::fromLatin1(other)), QStringLiteral("#ef6c00")) << other;
  EXPECT_EQ(storeRequestsEmptyText("all"), QStringLiteral("No requests"));
  EXPECT_EQ(storeRequestsEmptyText("rejected"), QStringLiteral("No rejected requests"));
}

// Follows one pending request through a cancelled review, a refused one and an accepted one. The
// steps build on each other: the request must still be pending when the last review begins.
TEST(StoreRequestReviewPages, ChipsReloadAndReviewsAreTheBackendsToAccept) {
  ASSERT_TRUE(events_test::harness().ok()) << events_test::harness().error().toStdString();
  events_test::Member admin = events_test::signIn("review-admin");
  events_test::Member member = events_test::signIn("review-member");
  Json org = events_test::harness().query("INSERT INTO app_public.organizations (name) VALUES ('Review Org') RETURNING id::text");
  const QString orgId = QString::fromStdString(org.at(0).value("id", std::string()));
  // The two roles are what makes the same review succeed for one user and fail for the other
  // further down.
  events_test::harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'admin'), "
                  "($1::uuid, $3::uuid, 'member')",
                  {orgId, admin.userId, member.userId});
  const QString pending = reviewConsoleTestRequest(orgId, member, "Pier Grill", "pending");
  // This row must stay out of the "pending" list, so the single row expected below shows that the
  // filter is applied.
  reviewConsoleTestRequest(orgId, member, "Old Kiosk", "rejected");

  QStringList backs;
  OrgStoreRequestsPage page(admin.client.get(), orgId, std::nullopt, [&backs] { backs << QStringLiteral("back"); });
  page.resize(900, 600);
  EXPECT_EQ(page.titleBar()->title(), QStringLiteral("Organization"));
  EXPECT_EQ(page.titleBar()->subtitle(), QStringLiteral("Store Requests"));
  // The page's constructor has already started the first load, so the test only waits for its
  // result.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  EXPECT_EQ(page.requests().size(), 1u);
  auto* card = page.listArea()->cardsHost()->findChild<QWidget*>(QStringLiteral("requestCard"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("statusChip"))->text(), QStringLiteral("Pending"));
  EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("approve")), nullptr);
  EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("reject")), nullptr);
  // Only the prefix is compared, because the rest depends on the time of the insert and the local
  // time zone.
  EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("submitted"))->text().startsWith(QStringLiteral("Submitted: ")));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("notes"))->text(), QStringLiteral("Near the pier"));

  // The selected chip reloads too.
  const int loads = page.loadCount();
  page.findChild<QPushButton*>(QStringLiteral("chip_pending"))->click();
  // Can be checked without waiting: the click raises the load count before the load reaches its
  // first wait.
  EXPECT_EQ(page.loadCount(), loads + 1);
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page.listArea()->state() == u"cards"; }));
  page.findChild<QPushButton*>(QStringLiteral("chip_approved"))->click();
  // One request is pending and the other rejected, so the "approved" filter has nothing to show.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page.listArea()->state() == u"empty"; }));
  EXPECT_EQ(page.listArea()->emptyTitle(), QStringLiteral("No approved requests"));
  // Back to "pending", so that the approval at the end can be seen to empty this list.
  page.findChild<QPushButton*>(QStringLiteral("chip_pending"))->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page.listArea()->state() == u"cards"; }));

  // "Cancel" calls nothing.
  page.reviewRequest(pending, QStringLiteral("approved"));
  QDialog* ask = reviewConsoleTestDialog(&page);
  ASSERT_NE(ask, nullptr);
  reviewConsoleTestButton(ask, QStringLiteral("Cancel"))->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !ask->isVisible(); }));
  // Gives the waiting coroutine a turn to resume after the dialog has closed; the checks below
  // would otherwise pass before it had a chance to act.
  QCoreApplication::processEvents();
  EXPECT_TRUE(pageSnackText(&page).isEmpty());
  // Reads the database itself, since a missing message alone would not prove that the status is
  // unchanged.
  EXPECT_EQ(events_test::harness().query("SELECT status FROM app_public.store_requests WHERE id = $1::uuid", {pending}).at(0).value(
                "status", std::string()),
            "pending");

  // A plain member may not review.
  OrgStoreRequestsPage memberPage(member.client.get(), orgId, QStringLiteral("Review Org"), {});
  // Calls the slot directly, as a card's button would, so this page needs no loaded cards. The
  // confirmation still comes first; it is the backend that refuses afterwards.
  memberPage.reviewRequest(pending, QStringLiteral("approved"));
  ask = reviewConsoleTestDialog(&memberPage);
  ASSERT_NE(ask, nullptr);
  reviewConsoleTestButton(ask, QStringLiteral("Approve"))->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !pageSnackText(&memberPage).isEmpty(); }));
  // Only the page's own prefix is compared; what follows is the error text.
  EXPECT_TRUE(pageSnackText(&memberPage).startsWith(QStringLiteral("Failed to update request: ")))
      << pageSnackText(&memberPage).toStdString();

  // The organisation's admin approves; the new store is among their stores.
  page.reviewRequest(pending, QStringLiteral("approved"));
  ask = reviewConsoleTestDialog(&page);
  ASSERT_NE(ask, nullptr);
  EXPECT_NE(ask->findChild<QLabel*>(), nullptr);
  reviewConsoleTestButton(ask, QStringLiteral("Approve"))->click();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return pageSnackText(&page) == u"Request approved"; }))
      << pageSnackText(&page).toStdString();
  // The review reloads under the "pending" filter, and with the only pending request approved the
  // list becomes empty.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return page.listArea()->state() == u"empty"; }));
  // Reads with the admin's own client, so the store has to be visible to that user and not merely
  // exist in the database.
  Json stores = events_test::rows(admin.client->from(QStringLiteral("my_stores")).select(QStringLiteral("name")));
  bool found = false;
  // Searches by name, so other stores in the result do not matter.
  for (const Json& s : stores) found = found || s.value("name", std::string()) == "Pier Grill";
  EXPECT_TRUE(found) << stores.dump();
}

}  // namespace
}  // namespace kestrio
