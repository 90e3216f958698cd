// The console's procedures through the real gateway: who reads and writes platform
// settings, store settings and accounts, and what leaves the backend of the secrets.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/repos/console/console_repo.h"
#include "app/services/events/test/backend_fixture.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::ApiResult;
using supabase::Done;
using supabase::SupabaseClient;

BackendHarness& harness() { return BackendHarness::shared(); }

// A user's signed-in client together with the user's id. Repos built on the client act with that
// user's rights.
struct ConsoleUser {
  std::unique_ptr<SupabaseClient> client;
  QString id;
};

// The caller owns the result; for the fixture's users TearDownTestSuite deletes it.
ConsoleUser* signInConsoleUser(const char* who) {
  events_test::Member member = events_test::signIn(who);
  return new ConsoleUser{std::move(member.client), member.userId};
}

// Gives the id only if exactly one row came back. No row, several rows or a row without an id give
// an empty string.
QString firstId(const Json& rows) {
  return rows.is_array() && rows.size() == 1 ? QString::fromStdString(rows.at(0).value("id", std::string())) : QString();
}

// Writes the organisation and its memberships by SQL, without going through the repos. The random
// part moves created_at by up to a second, so the order by creation time need not be the order of
// insertion.
QString orgWith(const char* name, const std::vector<std::pair<const ConsoleUser*, const char*>>& members) {
  const QString id = firstId(harness().query(
      "INSERT INTO app_public.organizations (name, created_at) VALUES ($1, now() + random() * interval '1 second') "
      "RETURNING id::text",
      {QString::fromLatin1(name)}));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->id, QString::fromLatin1(role)});
  return id;
}

// Each call adds another store, so a test can take one of its own that has no settings yet.
QString storeOf(const QString& orgId) {
  return firstId(harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Console Store') "
                                 "RETURNING id::text",
                                 {orgId}));
}

// Gives the error as a std::string, which googletest can stream into a failure message.
std::string errorOf(const supabase::SupabaseError& error) { return error.toString().toStdString(); }

// The pointer leads into `rows`, so it is valid only while that array lives unchanged. It is null
// when no row has the id. Organisations can be looked up too, since their rows also carry "id".
const Json* settingIn(const Json& rows, const char* id) {
  for (const Json& row : rows)
    if (row.value("id", std::string()) == id) return &row;
  return nullptr;
}

// Sets up four kinds of user once for the whole suite: a super administrator, the owner and a
// plain member of one organisation, and an outsider who owns another. The tests share these users
// and rows, so whatever a test leaves behind is still there for the next one.
class ConsoleBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A failed assertion returns from the setup here, so the users stay null when the backend did
    // not start.
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    super_ = signInConsoleUser("platform");
    // The first super administrator is written straight to the table, because granting the right
    // through the repo already takes one.
    harness().query("INSERT INTO app_public.super_admins (user_id) VALUES ($1::uuid)", {super_->id});
    owner_ = signInConsoleUser("owner");
    member_ = signInConsoleUser("member");
    outsider_ = signInConsoleUser("outsider");
    // The users must be signed in before this, as the memberships refer to their ids.
    orgId_ = orgWith("Console Org", {{owner_, "owner"}, {member_, "member"}});
    otherOrgId_ = orgWith("Outsider Org", {{outsider_, "owner"}});
    storeId_ = storeOf(orgId_);
    // The plain member works in the store: a store membership, as its Members sheet gives one.
    harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                    {storeId_, member_->id});
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also works when the setup stopped early.
    for (ConsoleUser* u : {super_, owner_, member_, outsider_}) delete u;
  }

  // Static because SetUpTestSuite is static and runs before any fixture object exists.
  static inline ConsoleUser* super_ = nullptr;
  static inline ConsoleUser* owner_ = nullptr;
  static inline ConsoleUser* member_ = nullptr;
  static inline ConsoleUser* outsider_ = nullptr;
  static inline QString orgId_;
  static inline QString otherOrgId_;
  static inline QString storeId_;
};

TEST_F(ConsoleBackend, PlatformSettingsAreSuperAdminOnlyAndSecretsStayMasked) {
  PlatformSettingsRepo platform(*super_->client);
  // Three settings cover the cases below: a plain value, a sensitive one with line breaks, and a
  // sensitive one that is empty.
  ASSERT_TRUE(QCoro::waitFor(platform.upsert("codepay_app_id", "CodePay App ID", "app-123", std::nullopt, "text",
                                             false)).ok());
  ASSERT_TRUE(QCoro::waitFor(platform.upsert("codepay_private_key", "CodePay Private Key",
                                             "-----BEGIN KEY-----\nabc\n-----END KEY-----", QStringLiteral("key"),
                                             "pem", true)).ok());
  ASSERT_TRUE(QCoro::waitFor(platform.upsert("empty_secret", "Empty", "", std::nullopt, "secret", true)).ok());

  ApiResult<Json> all = QCoro::waitFor(platform.getAll());
  ASSERT_TRUE(all.ok()) << errorOf(all.error());
  const Json* key = settingIn(*all, "codepay_private_key");
  ASSERT_NE(key, nullptr);
  // The list shows a super administrator the secret in clear, with its line breaks kept.
  EXPECT_EQ(key->value("value", std::string()), "-----BEGIN KEY-----\nabc\n-----END KEY-----");
  // The fallback is the opposite of what is expected, so a missing field fails the check as well.
  EXPECT_EQ(key->value("is_sensitive", false), true);
  EXPECT_EQ(key->value("description", std::string()), "key");

  // Everyone but a super administrator is refused the list and every write.
  PlatformSettingsRepo plain(*member_->client);
  EXPECT_FALSE(QCoro::waitFor(plain.getAll()).ok());
  EXPECT_FALSE(QCoro::waitFor(plain.upsert("codepay_app_id", "x", "stolen", std::nullopt, "text", false)).ok());
  // The table below still expects "app-123" under this id, so a refused write or removal that took
  // effect after all would show there.
  EXPECT_FALSE(QCoro::waitFor(plain.remove("codepay_app_id")).ok());

  // An `expected` of null means that the whole answer must be null, not just its "value" field.
  struct Case {
    const char* name;
    ConsoleUser* who;
    const char* setting;
    Json expected;
  };
  // The mask here is eight asterisks although the key is much longer. An empty secret comes back
  // as "" and not masked, so a member can tell a missing secret from one that is set.
  const Case cases[] = {
      {"member reads a plain setting in clear", member_, "codepay_app_id", "app-123"},
      {"member gets a sensitive one masked", member_, "codepay_private_key", "********"},
      {"member learns an empty secret is empty", member_, "empty_secret", ""},
      {"super admin reads the plain setting", super_, "codepay_app_id", "app-123"},
      {"super admin reads the secret", super_, "codepay_private_key", "-----BEGIN KEY-----\nabc\n-----END KEY-----"},
      {"a missing setting is null", member_, "no_such_setting", nullptr},
  };
  for (const Case& c : cases) {
    // Rights belong to the client, so each case builds a repo on the client of the user it names.
    PlatformSettingsRepo repo(*c.who->client);
    ApiResult<Json> one = QCoro::waitFor(repo.get(QString::fromLatin1(c.setting)));
    ASSERT_TRUE(one.ok()) << c.name << ": " << errorOf(one.error());
    if (c.expected.is_null()) {
      EXPECT_TRUE(one->is_null()) << c.name << ": " << one->dump();
    } else {
      // A row without "value" gives null here, which equals none of the expected texts.
      EXPECT_EQ(one->value("value", Json()), c.expected) << c.name;
    }
  }

  ASSERT_TRUE(QCoro::waitFor(platform.remove("empty_secret")).ok());
  ApiResult<Json> after = QCoro::waitFor(platform.getAll());
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(settingIn(*after, "empty_secret"), nullptr);
}

TEST_F(ConsoleBackend, StoreSettingsReachManagersWholeAndMembersWithoutPasswords) {
  OrgStoreSettingsRepo owner(*owner_->client);
  const Json options = Json::parse(R"([{"value":"codepay","label":"CodePay"},{"value":"magensa","label":"Magensa"}])");
  // The blanks around and inside the password show whether the document is stored exactly as sent,
  // without trimming.
  const QString credentials = QStringLiteral(
      R"({"active_id":"r1","records":[{"id":"r1","username":"user","password":" p w ","customer_code":"C1","processor_name":"TSYS - Production"}]})");
  ASSERT_TRUE(QCoro::waitFor(owner.upsert(storeId_, "payment_gateway", "Payment Gateway", "magensa",
                                          QStringLiteral("gw"), "select", options)).ok());
  ASSERT_TRUE(QCoro::waitFor(owner.upsert(storeId_, "magensa_credentials", "Magensa", credentials, std::nullopt,
                                          "json", Json())).ok());

  ApiResult<Json> whole = QCoro::waitFor(owner.list(storeId_));
  ASSERT_TRUE(whole.ok()) << errorOf(whole.error());
  // Exactly two, because no other test in this suite writes settings to storeId_.
  ASSERT_EQ(whole->size(), 2u);
  // In the order first written, options as sent, the document as stored.
  EXPECT_EQ(whole->at(0).value("id", std::string()), "payment_gateway");
  EXPECT_EQ(whole->at(0).at("options"), options);
  EXPECT_EQ(whole->at(0).value("store_id", std::string()), storeId_.toStdString());
  EXPECT_EQ(whole->at(1).value("value", std::string()), credentials.toStdString());

  // The member gets the same rows as the owner, but the credentials document has been changed on
  // the way out.
  ApiResult<Json> asMember = QCoro::waitFor(OrgStoreSettingsRepo(*member_->client).list(storeId_));
  ASSERT_TRUE(asMember.ok()) << errorOf(asMember.error());
  const Json* doc = settingIn(*asMember, "magensa_credentials");
  ASSERT_NE(doc, nullptr);
  // The setting's value is a text that itself holds JSON, so it has to be parsed again. A missing
  // value parses to null, and at("records") then throws and fails the test.
  const Json stripped = Json::parse(doc->value("value", std::string("null")));
  ASSERT_EQ(stripped.at("records").size(), 1u);
  // The key is gone altogether, not blanked, while the user name and the active id remain.
  EXPECT_FALSE(stripped.at("records").at(0).contains("password"));
  EXPECT_EQ(stripped.at("records").at(0).value("username", std::string()), "user");
  EXPECT_EQ(stripped.value("active_id", std::string()), "r1");

  // Members do not write; another organisation neither reads nor writes.
  OrgStoreSettingsRepo member(*member_->client);
  EXPECT_FALSE(QCoro::waitFor(member.upsert(storeId_, "payment_gateway", "x", "codepay", std::nullopt, "text", Json())).ok());
  EXPECT_FALSE(QCoro::waitFor(member.remove(storeId_, "payment_gateway")).ok());
  OrgStoreSettingsRepo outsider(*outsider_->client);
  // An outsider's list is refused with an error. This differs from organizations() and users(),
  // which leave out hidden rows and still succeed.
  EXPECT_FALSE(QCoro::waitFor(outsider.list(storeId_)).ok());
  EXPECT_FALSE(QCoro::waitFor(outsider.upsert(storeId_, "payment_gateway", "x", "codepay", std::nullopt, "text", Json())).ok());
  EXPECT_FALSE(QCoro::waitFor(outsider.remove(storeId_, "payment_gateway")).ok());
  // A super administrator manages every store.
  ApiResult<Json> asSuper = QCoro::waitFor(OrgStoreSettingsRepo(*super_->client).list(storeId_));
  ASSERT_TRUE(asSuper.ok());
  // The super administrator gets the same text the owner stored, password included.
  EXPECT_EQ(settingIn(*asSuper, "magensa_credentials")->value("value", std::string()), credentials.toStdString());

  ASSERT_TRUE(QCoro::waitFor(owner.remove(storeId_, "payment_gateway")).ok());
  ApiResult<Json> afterDelete = QCoro::waitFor(owner.list(storeId_));
  ASSERT_TRUE(afterDelete.ok());
  EXPECT_EQ(settingIn(*afterDelete, "payment_gateway"), nullptr);
}

TEST_F(ConsoleBackend, GuestsLearnOnlyTheGatewayAndWhetherItIsConfigured) {
  // A store of its own is needed, because the first step expects no settings and the test above
  // leaves its credentials in storeId_.
  const QString store = storeOf(orgId_);
  OrgStoreSettingsRepo owner(*owner_->client);
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  // A new in-memory session store holds no session, and nobody signs in on this client, so its
  // requests carry only the anonymous key.
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  SupabaseClient guestClient(options);
  QCoro::waitFor(guestClient.auth().initialize());
  OrgStoreSettingsRepo guest(guestClient);

  // One change to the store's settings and the answer a guest should get after it. The settings
  // pile up from step to step, so the order of the steps matters.
  struct Step {
    const char* name;
    const char* setting;  // written before the question, null for none
    const char* value;
    const char* gateway;
    bool configured;
  };
  // The last step shows how they build on each other: it writes only the second number and relies
  // on the gateway choice from three steps before and "M1" from two steps before. A document that
  // is not JSON counts as not configured and causes no error.
  const Step steps[] = {
      {"nothing set: magensa, not configured", nullptr, nullptr, "magensa", false},
      {"records but none active", "magensa_credentials", R"({"active_id":null,"records":[{"id":"a","password":"s"}]})",
       "magensa", false},
      {"active id naming no record", "magensa_credentials", R"({"active_id":"b","records":[{"id":"a"}]})", "magensa",
       false},
      {"an active record", "magensa_credentials", R"({"active_id":"a","records":[{"id":"a","password":"s"}]})",
       "magensa", true},
      {"not JSON", "magensa_credentials", "not json", "magensa", false},
      {"codepay without numbers", "payment_gateway", "codepay", "codepay", false},
      {"codepay with one number", "codepay_merchant_no", "M1", "codepay", false},
      {"codepay with a blank second number", "codepay_store_no", "  ", "codepay", false},
      {"codepay with both numbers", "codepay_store_no", "S1", "codepay", true},
  };
  for (const Step& step : steps) {
    // The owner writes the setting and the guest asks afterwards, so each answer reflects a change
    // made by someone else.
    if (step.setting) {
      ASSERT_TRUE(QCoro::waitFor(owner.upsert(store, step.setting, "L", step.value, std::nullopt, "text", Json())).ok())
          << step.name;
    }
    ApiResult<Json> info = QCoro::waitFor(guest.paymentGatewayInfo(store));
    ASSERT_TRUE(info.ok()) << step.name << ": " << errorOf(info.error());
    ASSERT_TRUE(info->is_object()) << step.name;
    // Exactly two fields, so a guest receives nothing of the records or numbers behind the answer.
    EXPECT_EQ(info->size(), 2u) << step.name << ": " << info->dump();
    EXPECT_EQ(info->value("payment_gateway", std::string()), step.gateway) << step.name;
    // The fallback is the opposite of the expected value, so a missing field fails in both
    // directions.
    EXPECT_EQ(info->value("cc_gateway_configured", !step.configured), step.configured) << step.name;
  }
}

TEST_F(ConsoleBackend, OrganisationsAndAccountsAnswerTheConsoleOnlyForSuperAdmins) {
  ConsoleAccountsRepo platform(*super_->client);
  ConsoleAccountsRepo plain(*outsider_->client);

  // A plain user sees only their own organisations and may not touch another's.
  ApiResult<Json> own = QCoro::waitFor(plain.organizations());
  ASSERT_TRUE(own.ok());
  // The other organisation is left out of the list without an error.
  for (const Json& row : *own) EXPECT_NE(row.value("id", std::string()), orgId_.toStdString());
  EXPECT_NE(settingIn(*own, otherOrgId_.toStdString().c_str()), nullptr);
  // For a row this user may not change, the update matches nothing, and the repo reports the empty
  // answer as an error. The deletion below works the same way.
  EXPECT_FALSE(QCoro::waitFor(plain.renameOrganization(orgId_, "Taken")).ok());
  EXPECT_FALSE(QCoro::waitFor(plain.deleteOrganization(orgId_)).ok());
  // Reads the row by SQL, independent of the user's rights, to prove that neither refused call had
  // an effect.
  EXPECT_EQ(harness().query("SELECT name FROM app_public.organizations WHERE id = $1::uuid", {orgId_}).at(0).value(
                "name", std::string()),
            "Console Org");

  // The console sees every organisation, newest first, and renames and deletes any.
  ApiResult<Json> all = QCoro::waitFor(platform.organizations());
  ASSERT_TRUE(all.ok());
  EXPECT_NE(settingIn(*all, orgId_.toStdString().c_str()), nullptr);
  EXPECT_NE(settingIn(*all, otherOrgId_.toStdString().c_str()), nullptr);
  // The timestamps are compared as text. They start with the largest unit, so text order follows
  // time order.
  for (size_t i = 1; i < all->size(); ++i)
    EXPECT_GE(all->at(i - 1).value("created_at", std::string()), all->at(i).value("created_at", std::string()));
  // This organisation has no members, so the rename and the deletion succeed through the super
  // admin right alone. Using a throwaway one also leaves the shared organisations as they were.
  const QString doomed = orgWith("Doomed", {});
  ASSERT_TRUE(QCoro::waitFor(platform.renameOrganization(doomed, "Renamed")).ok());
  EXPECT_EQ(harness().query("SELECT name FROM app_public.organizations WHERE id = $1::uuid", {doomed}).at(0).value(
                "name", std::string()),
            "Renamed");
  ASSERT_TRUE(QCoro::waitFor(platform.deleteOrganization(doomed)).ok());
  EXPECT_TRUE(harness().query("SELECT 1 FROM app_public.organizations WHERE id = $1::uuid", {doomed}).empty());

  // Accounts: nothing for a plain user, who may not grant either.
  ApiResult<Json> hidden = QCoro::waitFor(plain.users());
  // The call succeeds and the list is empty: the accounts are hidden, and the request itself is
  // not refused.
  ASSERT_TRUE(hidden.ok());
  EXPECT_TRUE(hidden->empty()) << hidden->dump();
  EXPECT_FALSE(QCoro::waitFor(plain.setSuperAdmin(outsider_->id, true)).ok());
  EXPECT_FALSE(QCoro::waitFor(plain.isSuperAdmin()).value());

  // Reads the account list anew on each call, so it shows the state after the latest change. An
  // unlisted user gives "missing", which equals neither true nor false and so fails the checks.
  // EXPECT is used because ASSERT works only in functions that return void.
  auto badgeOf = [&](const QString& userId) {
    ApiResult<Json> users = QCoro::waitFor(platform.users());
    EXPECT_TRUE(users.ok());
    for (const Json& row : *users)
      if (row.value("user_id", std::string()) == userId.toStdString()) return row.value("is_super_admin", Json());
    return Json("missing");
  };
  EXPECT_EQ(badgeOf(member_->id), Json(false));
  ASSERT_TRUE(QCoro::waitFor(platform.setSuperAdmin(member_->id, true)).ok());
  EXPECT_EQ(badgeOf(member_->id), Json(true));
  // The member's client signed in before the grant, so the new right applies without another
  // sign-in.
  EXPECT_TRUE(QCoro::waitFor(ConsoleAccountsRepo(*member_->client).isSuperAdmin()).value());
  // Besides testing the revocation, this makes the shared member a plain user again for any test
  // that runs later.
  ASSERT_TRUE(QCoro::waitFor(platform.setSuperAdmin(member_->id, false)).ok());
  EXPECT_EQ(badgeOf(member_->id), Json(false));
}

}  // namespace
}  // namespace kestrio
