// Who may do what with a store request, through the real gateway: row-level security
// and the procedures' own checks, each user signed in with a one-time code.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QUuid>

#include "app/platform/supabase/supabase_client.h"
#include "app/repos/store_requests/store_requests_repo.h"
#include "app/services/events/test/backend_fixture.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::ApiResult;
using supabase::Done;
using supabase::SupabaseClient;

// The tests use this for direct SQL, to prepare data and to check results apart from what a
// signed-in user's repo reports.
BackendHarness& harness() { return BackendHarness::shared(); }

// One signed-in person. The repo is built on the client, so it is declared after it: members are
// destroyed in reverse order and the repo goes first.
struct User {
  std::unique_ptr<SupabaseClient> client;
  std::unique_ptr<StoreRequestsRepo> repo;
  QString id;
};

// The client has to be moved into the user before the repo is made from it. It stays at one heap
// address from then on, so the repo's client is the one the user owns.
std::unique_ptr<User> signIn(const char* who) {
  auto user = std::make_unique<User>();
  events_test::Member member = events_test::signIn(who);
  user->client = std::move(member.client);
  user->id = member.userId;
  user->repo = std::make_unique<StoreRequestsRepo>(*user->client);
  return user;
}

// Creates an organisation by direct SQL and gives each listed user the role next to it. Each call
// makes a new organisation, even though the name is the same.
QString orgWith(const std::vector<std::pair<const User*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Req Org') RETURNING id::text");
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->id, QString::fromLatin1(role)});
  return id;
}

// Gives for example "seen-1a2b3c4d": the stem and the first eight hex digits of a random UUID.
// Id128 has no braces or hyphens, so those eight are digits. Slugs must differ between tests and
// runs because pending requests hold theirs and submit() finds its row by slug.
QString uniqueSlug(const char* stem) {
  return QStringLiteral("%1-%2").arg(QLatin1String(stem), QUuid::createUuid().toString(QUuid::Id128).left(8));
}

// Reads the stored row by SQL, not through a user's repo. The result is a null Json when no row
// has the id, which is how the withdrawal test sees that the row is gone.
Json requestRow(const QString& id) {
  Json rows = harness().query(
      "SELECT status, store_name, store_slug, store_id::text AS store_id, contact_name "
      "FROM app_public.store_requests WHERE id = $1::uuid",
      {id});
  return rows.is_array() && rows.size() == 1 ? rows.at(0) : Json();
}

// The request ids the user can read, as the landing page reads them.
std::vector<std::string> visibleIds(User& user, const QString& orgId = {}) {
  // With an empty orgId listRequests adds no organisation filter, so what comes back is limited by
  // the backend's own row rules alone.
  ApiResult<Json> rows = QCoro::waitFor(user.repo->listRequests(orgId));
  EXPECT_TRUE(rows.ok()) << rows.error().toString().toStdString();
  std::vector<std::string> ids;
  if (rows.ok())
    for (const Json& row : *rows) ids.push_back(row.value("id", std::string()));
  return ids;
}

// Asks for the unfiltered list, so false means that the request was not in anything this user can
// read.
bool sees(User& user, const QString& requestId) {
  const auto ids = visibleIds(user);
  return std::find(ids.begin(), ids.end(), requestId.toStdString()) != ids.end();
}

// The six users and the organisation are created once and shared by the tests of the suite. Each
// test that needs a request submits its own under a fresh slug, so one test's reviews and
// withdrawals do not disturb another.
class StoreRequestsBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A failed ASSERT leaves this function at once and the user pointers stay null; deleting null
    // pointers in the teardown does nothing.
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    owner_ = signIn("owner").release();
    admin_ = signIn("admin").release();
    member_ = signIn("member").release();
    requester_ = signIn("requester").release();
    outsider_ = signIn("outsider").release();
    superAdmin_ = signIn("super").release();
    // This user is put in no organisation below, so whatever it may see or review comes from the
    // super_admins row alone.
    harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {superAdmin_->id});
    // The requester is a plain member, so its rights to its own request cannot come from an org
    // role. The outsider is left out on purpose of the refusal cases.
    orgId_ = orgWith({{owner_, "owner"}, {admin_, "admin"}, {member_, "member"}, {requester_, "member"}});
  }
  static void TearDownTestSuite() {
    for (User* u : {owner_, admin_, member_, requester_, outsider_, superAdmin_}) delete u;
  }

  // A fresh pending request of the requester; returns its id.
  static QString submit(const QString& slug, const char* name = "Corner Cafe") {
    // The two blanks stand for a contact name that was left blank; the first test expects it to be
    // stored as null.
    StoreRequestInput input{orgId_, QString::fromLatin1(name), slug, QStringLiteral("  "), {}, {}, {}};
    ApiResult<Done> done = QCoro::waitFor(requester_->repo->submit(input));
    EXPECT_TRUE(done.ok()) << done.error().toString().toStdString();
    // The submit call reports only success, not an id, so the row is looked up by its slug. If
    // there is not exactly one such row the id is empty, which the tests check before they go on
    // where it matters.
    Json rows = harness().query("SELECT id::text FROM app_public.store_requests WHERE store_slug = $1", {slug});
    return rows.is_array() && rows.size() == 1 ? QString::fromStdString(rows.at(0).value("id", std::string()))
                                               : QString();
  }

  static inline User* owner_ = nullptr;
  static inline User* admin_ = nullptr;
  static inline User* member_ = nullptr;
  static inline User* requester_ = nullptr;
  static inline User* outsider_ = nullptr;
  static inline User* superAdmin_ = nullptr;
  static inline QString orgId_;
};

// The member case is the telling one: belonging to the organisation is not enough to see another
// member's request. It takes being the requester, an owner or admin of the organisation, or a
// super admin.
TEST_F(StoreRequestsBackend, SubmissionIsStoredTrimmedAndSeenByRequesterAndReviewersOnly) {
  const QString id = submit(uniqueSlug("seen"));
  ASSERT_FALSE(id.isEmpty());
  const Json row = requestRow(id);
  EXPECT_EQ(row.value("status", std::string()), "pending");
  EXPECT_TRUE(row.at("contact_name").is_null());

  struct Case {
    const char* name;
    User* user;
    bool sees;
  };
  const Case cases[] = {
      {"requester", requester_, true},    {"org owner", owner_, true},    {"org admin", admin_, true},
      {"super admin", superAdmin_, true}, {"org member", member_, false}, {"outsider", outsider_, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each user reads with their own session, so the same request id is looked for in six
    // different lists.
    EXPECT_EQ(sees(*c.user, id), c.sees);
  }

  // The embedded organisation name comes along for a member of the organisation.
  ApiResult<Json> rows = QCoro::waitFor(requester_->repo->listRequests(orgId_));
  // Dereferencing the result below needs a successful one, so a failure ends the test here.
  ASSERT_TRUE(rows.ok());
  bool found = false;
  for (const Json& r : *rows)
    if (r.value("id", std::string()) == id.toStdString()) {
      found = true;
      EXPECT_EQ(r["organizations"].value("name", std::string()), "Req Org");
    }
  EXPECT_TRUE(found);
}

// The right to review a request does not include the right to change it. The same calls that fail
// for the owner, the admin and the super admin succeed for the requester at the end.
TEST_F(StoreRequestsBackend, OnlyTheRequesterWithdrawsOrEdits) {
  const QString slug = uniqueSlug("mine");
  const QString id = submit(slug);
  ASSERT_FALSE(id.isEmpty());
  // The slug is the one the request already has, so a refusal in the loop cannot be blamed on a
  // new or malformed slug.
  StoreRequestInput change{orgId_, QStringLiteral("Taken Over"), slug, {}, {}, {}, {}};

  for (User* other : {outsider_, owner_, admin_, superAdmin_}) {
    EXPECT_FALSE(QCoro::waitFor(other->repo->withdraw(id)).ok());
    EXPECT_FALSE(QCoro::waitFor(other->repo->resubmit(id, change)).ok());
  }
  // After eight refused calls, two for each of four users, the name must still be the one
  // submitted; an error alone would not prove that nothing was written.
  EXPECT_EQ(requestRow(id).value("store_name", std::string()), "Corner Cafe");

  change.storeName = QStringLiteral("Corner Cafe Two");
  // The blanks around the name are there to be trimmed: " Ana " has to be stored as "Ana".
  change.contactName = QStringLiteral(" Ana ");
  ASSERT_TRUE(QCoro::waitFor(requester_->repo->resubmit(id, change)).ok());
  EXPECT_EQ(requestRow(id).value("store_name", std::string()), "Corner Cafe Two");
  EXPECT_EQ(requestRow(id).value("contact_name", std::string()), "Ana");

  ASSERT_TRUE(QCoro::waitFor(requester_->repo->withdraw(id)).ok());
  // Withdrawing removes the row instead of giving it another status, so the lookup finds nothing.
  EXPECT_TRUE(requestRow(id).is_null());
}

// There are two review procedures, and the flag chooses between them. An org admin passes through
// the organisation's one and is refused by the platform's one, so an org role gives no platform
// rights.
TEST_F(StoreRequestsBackend, ReviewNeedsSuperAdminOrOrgOwnerOrAdmin) {
  struct Case {
    const char* name;
    User* user;
    bool asSuperAdmin;
    bool allowed;
  };
  const Case cases[] = {
      {"outsider through the org review", outsider_, false, false},
      {"outsider through the platform review", outsider_, true, false},
      {"org member", member_, false, false},
      {"requester itself", requester_, false, false},
      {"org admin through the platform review", admin_, true, false},
      {"org admin", admin_, false, true},
      {"org owner", owner_, false, true},
      {"super admin", superAdmin_, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own pending request, since an allowed review changes the status and
    // would spoil the next case.
    const QString id = submit(uniqueSlug("review"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(QCoro::waitFor(c.user->repo->review(id, QStringLiteral("rejected"), c.asSuperAdmin)).ok(), c.allowed);
    // The stored status is checked along with the result, so a refused review must also have left
    // the request pending.
    EXPECT_EQ(requestRow(id).value("status", std::string()), c.allowed ? "rejected" : "pending");
  }
}

// Follows one request through its whole life: pending, rejected, pending again after the edit,
// then approved. The admin rejects and the owner approves, so both roles are used on the same row.
TEST_F(StoreRequestsBackend, RejectedRequestGoesBackToPendingAndApprovalOpensTheStore) {
  const QString slug = uniqueSlug("cycle");
  const QString id = submit(slug);
  ASSERT_TRUE(QCoro::waitFor(admin_->repo->review(id, QStringLiteral("rejected"), false)).ok());
  // A rejected request no longer holds its slug; nor can it be withdrawn.
  EXPECT_TRUE(*QCoro::waitFor(outsider_->repo->isStoreSlugAvailable(slug)));
  EXPECT_FALSE(QCoro::waitFor(requester_->repo->withdraw(id)).ok());

  // The slug is the original one, which was free again after the rejection; the resubmission has
  // to be able to take it back.
  StoreRequestInput again{orgId_, QStringLiteral("Corner Cafe"), slug, {}, {}, {}, QStringLiteral("second try")};
  ASSERT_TRUE(QCoro::waitFor(requester_->repo->resubmit(id, again)).ok());
  EXPECT_EQ(requestRow(id).value("status", std::string()), "pending");

  ASSERT_TRUE(QCoro::waitFor(owner_->repo->review(id, QStringLiteral("approved"), false)).ok());
  const Json row = requestRow(id);
  EXPECT_EQ(row.value("status", std::string()), "approved");
  // Approval links the request to a store. The check comes before the string is read, because
  // reading a null as a string would throw.
  ASSERT_TRUE(row.at("store_id").is_string());
  Json store = harness().query("SELECT name FROM app_public.stores WHERE id = $1::uuid",
                               {QString::fromStdString(row["store_id"].get<std::string>())});
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store.at(0).value("name", std::string()), "Corner Cafe");

  // Done is done: no second review, no edit, no withdrawal.
  EXPECT_FALSE(QCoro::waitFor(superAdmin_->repo->review(id, QStringLiteral("rejected"), true)).ok());
  EXPECT_FALSE(QCoro::waitFor(requester_->repo->resubmit(id, again)).ok());
  EXPECT_FALSE(QCoro::waitFor(requester_->repo->withdraw(id)).ok());
}

// Availability is asked before and after a submission, then the submissions themselves are tried
// with bad input. The second part shows that the backend refuses them even when nobody asked about
// the slug first.
TEST_F(StoreRequestsBackend, SlugsAreHeldAndCheckedOnTheBackendToo) {
  const QString slug = uniqueSlug("held");
  ASSERT_TRUE(*QCoro::waitFor(requester_->repo->isStoreSlugAvailable(slug)));
  const QString id = submit(slug);
  ASSERT_FALSE(id.isEmpty());
  EXPECT_FALSE(*QCoro::waitFor(outsider_->repo->isStoreSlugAvailable(slug)));
  // A malformed slug is answered with "not available", not with an error.
  EXPECT_FALSE(*QCoro::waitFor(requester_->repo->isStoreSlugAvailable(QStringLiteral("Bad Slug"))));

  struct Case {
    const char* name;
    User* user;
    StoreRequestInput input;
  };
  // Each entry breaks one rule. The cases that are not about the slug use a fresh one, so a slug
  // already held cannot be the reason for the refusal.
  const Case refused[] = {
      {"slug held by another request", owner_, {orgId_, "Second", slug, {}, {}, {}, {}}},
      {"malformed slug", requester_, {orgId_, "Second", "Bad Slug", {}, {}, {}, {}}},
      {"blank name", requester_, {orgId_, "  ", uniqueSlug("blank"), {}, {}, {}, {}}},
      {"organisation of someone else", outsider_, {orgId_, "Second", uniqueSlug("foreign"), {}, {}, {}, {}}},
      {"no organisation", requester_, {{}, "Second", uniqueSlug("noorg"), {}, {}, {}, {}}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    ApiResult<Done> done = QCoro::waitFor(c.user->repo->submit(c.input));
    EXPECT_FALSE(done.ok());
    if (!done.ok()) {
      // A refusal has to bring a message and not just a failed result.
      EXPECT_FALSE(done.error().message.isEmpty());
    }
  }
  // Keeping one's own slug in an edit is no conflict.
  StoreRequestInput same{orgId_, QStringLiteral("Renamed"), slug, {}, {}, {}, {}};
  EXPECT_TRUE(QCoro::waitFor(requester_->repo->resubmit(id, same)).ok());
}

TEST_F(StoreRequestsBackend, ProfileAndSuperAdminFlag) {
  EXPECT_TRUE(*QCoro::waitFor(superAdmin_->repo->isSuperAdmin()));
  EXPECT_FALSE(*QCoro::waitFor(owner_->repo->isSuperAdmin()));

  ASSERT_TRUE(QCoro::waitFor(member_->repo->upsertUserProfile(QStringLiteral("Mia"))).ok());
  // The second call meets an existing profile: it must update that row, not add one, and an empty
  // name replaces "Mia".
  ASSERT_TRUE(QCoro::waitFor(member_->repo->upsertUserProfile(QString())).ok());
  Json profile = harness().query("SELECT display_name, email FROM app_public.user_profiles WHERE user_id = $1::uuid",
                                 {member_->id});
  ASSERT_EQ(profile.size(), 1u);
  // The default "?" makes a missing column fail the check; with an empty default it would pass as
  // an empty name.
  EXPECT_EQ(profile.at(0).value("display_name", std::string("?")), "");
  EXPECT_FALSE(profile.at(0).value("email", std::string()).empty());
}

TEST_F(StoreRequestsBackend, VersionFileIsReadableByAnyone) {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  // This client is given the service key in place of the anonymous one, so its upload is not bound
  // by what signed-in users may write.
  options.anonKey = harness().serviceKey();
  SupabaseClient service(options);
  supabase::FileOptions upsert;
  // With upsert on, a version.txt left by an earlier run is replaced. It also matters for the last
  // check: the user's upload cannot fail merely because the file already exists.
  upsert.upsert = true;
  ASSERT_TRUE(QCoro::waitFor(service.storage("downloads").upload("version.txt", " 18.0.0\n", upsert)).ok());

  ApiResult<QByteArray> bytes = QCoro::waitFor(outsider_->client->storage("downloads").download("version.txt"));
  ASSERT_TRUE(bytes.ok()) << bytes.error().toString().toStdString();
  EXPECT_EQ(bytes->trimmed(), "18.0.0");
  // Signed-in users read; they do not write.
  EXPECT_FALSE(QCoro::waitFor(outsider_->client->storage("downloads").upload("version.txt", "9.9.9", upsert)).ok());
}

}  // namespace
}  // namespace kestrio
