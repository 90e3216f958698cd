/*
 * Checks the card rules without a backend: tables of rows and viewers are run through
 * requestActionFor and requestSubtitle, and a few single rows through requestLookFor. Each table
 * entry carries a name that SCOPED_TRACE prints, so a failure inside the loop tells which case
 * broke.
 */
#include "app/repos/store_requests/store_request_actions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace kestrio {
namespace {

// Passing nullptr as orgId stores a JSON null, which rowText reads as empty; that is how the cases
// without an organisation are made.
Json row(const char* status, const char* userId, Json orgId = "org-a") {
  return Json{{"id", "r1"}, {"user_id", userId}, {"org_id", orgId}, {"status", status}, {"store_name", "Cafe"}};
}

// The org_id is the default one of row(), so the role given here applies unless a case passes
// another organisation, as the "org-b" case does.
Json orgs(const char* role) { return Json::array({Json{{"org_id", "org-a"}, {"org_name", "A"}, {"role", role}}}); }

// The viewer is filled by position in the tables: user id, super admin flag, orgs, e-mail, phone,
// console. Reordering the fields of StoreRequestViewer would change what the cases mean.
struct ActionCase {
  const char* name;
  Json row;
  StoreRequestViewer viewer;
  StoreRequestAction action;
};

// Cases where two rules could apply pin their order. A super admin's own pending request gives
// editAndWithdraw, not review, because ownership is tested first; only the console flag turns that
// around.
TEST(StoreRequestActions, FirstApplyingControlWins) {
  const ActionCase cases[] = {
      // the requester's own actions come first, whatever else they are
      {"own pending", row("pending", "me"), {"me"}, StoreRequestAction::editAndWithdraw},
      {"own pending as super admin", row("pending", "me"), {"me", true}, StoreRequestAction::editAndWithdraw},
      {"own pending as org owner",
       row("pending", "me"),
       {"me", false, orgs("owner")},
       StoreRequestAction::editAndWithdraw},
      {"own rejected", row("rejected", "me"), {"me"}, StoreRequestAction::editAndResubmit},
      {"own approved", row("approved", "me"), {"me", true}, StoreRequestAction::statusChip},
      // reviewers of someone else's pending request
      {"super admin", row("pending", "other"), {"me", true}, StoreRequestAction::review},
      {"org owner", row("pending", "other"), {"me", false, orgs("owner")}, StoreRequestAction::review},
      {"org admin", row("pending", "other"), {"me", false, orgs("admin")}, StoreRequestAction::review},
      {"org member", row("pending", "other"), {"me", false, orgs("member")}, StoreRequestAction::statusChip},
      {"admin of another org",
       row("pending", "other", "org-b"),
       {"me", false, orgs("admin")},
       StoreRequestAction::statusChip},
      {"no org: super admin only",
       row("pending", "other", nullptr),
       {"me", false, orgs("owner")},
       StoreRequestAction::statusChip},
      {"no org, super admin", row("pending", "other", nullptr), {"me", true}, StoreRequestAction::review},
      {"rejected is not reviewed again", row("rejected", "other"), {"me", true}, StoreRequestAction::statusChip},
      {"unknown status", row("archived", "me"), {"me", true}, StoreRequestAction::statusChip},
      // the consoles review every pending row, their own included
      {"console, own pending",
       row("pending", "me"),
       {"me", false, Json::array(), {}, {}, true},
       StoreRequestAction::review},
      {"console, approved",
       row("approved", "other"),
       {"me", false, Json::array(), {}, {}, true},
       StoreRequestAction::statusChip},
      // a missing user id is nobody's
      {"no user id", row("pending", ""), {""}, StoreRequestAction::statusChip},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(requestActionFor(c.row, c.viewer), c.action);
  }
}

// Absent parts must leave no separator behind: with only a slug the result is "s", and with
// nothing usable it is an empty string.
TEST(StoreRequestActions, SubtitleJoinsWhatIsPresent) {
  // 890 milliseconds match both inputs below, ".890123+00:00" and ".89+00". The subtitle shows
  // whole seconds, so the fraction only has to be parsed.
  const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone::utc());
  // The expected text goes through the same local conversion as the code, so the test holds in
  // whatever time zone it runs.
  const QString local = at.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
  struct Case {
    const char* name;
    Json row;
    QString subtitle;
  };
  const Case cases[] = {
      {"everything",
       Json{{"organizations", {{"name", "Org"}}},
            {"store_slug", "my-store"},
            {"created_at", "2026-03-04T05:06:07.890123+00:00"}},
       "Org · my-store · Submitted " + local},
      {"postgres text form", Json{{"created_at", "2026-03-04 05:06:07.89+00"}}, "Submitted " + local},
      {"empty name and slug skipped", Json{{"organizations", {{"name", ""}}}, {"store_slug", ""}}, ""},
      {"no embedded organisation", Json{{"organizations", nullptr}, {"store_slug", "s"}}, "s"},
      {"unreadable time skipped", Json{{"store_slug", "s"}, {"created_at", "yesterday"}}, "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(requestSubtitle(c.row), c.subtitle);
  }
  // Any status other than approved and rejected, even an unknown one, looks like waiting.
  EXPECT_EQ(requestLookFor(row("approved", "x")), StoreRequestLook::approved);
  EXPECT_EQ(requestLookFor(row("rejected", "x")), StoreRequestLook::rejected);
  EXPECT_EQ(requestLookFor(row("whatever", "x")), StoreRequestLook::waiting);
}

}  // namespace
}  // namespace kestrio
