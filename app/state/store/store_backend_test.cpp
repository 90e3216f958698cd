// Against the real gateway and cluster: the store session's procedures and the
// backend seam over the module's client.
#include "app/state/store/store_backend.h"

#include <gtest/gtest.h>

#include "app/models/org_invite.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "backend/gateway/test/fixtures.h"

namespace kestrio {
namespace {

using namespace kestrio::backend::testing;

// Needs the shared harness to be running: SetUp ends a test early with the harness's own error
// when it is not. The clients made here carry just the anonymous key, so their requests go out as
// a guest's.
class StoreBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness().ok()) << harness().error().toStdString(); }
  std::unique_ptr<supabase::SupabaseClient> anonClient() {
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    // Nobody signs in on this client, so there is no session token to renew.
    options.autoRefreshToken = false;
    return std::make_unique<supabase::SupabaseClient>(options);
  }
};

TEST_F(StoreBackendTest, OnlineSettingsForGuestsCarryNoSecrets) {
  const Tenants& t = tenants();
  // Fields meant for guests are mixed with device, key and password fields, so the test can tell
  // what passes through from what is held back.
  const Json published = Json::parse(R"({
    "store_name": "Noodle Bar", "store_phone": "555-0100", "day_start": "04:00", "tip_presets": "15,18,20",
    "online_open": true, "online_fees": [{"name": "Bag", "value": "0.10", "type": "$", "active": true}],
    "pax_ip": "10.0.0.7", "codepay_api_key": "sk_live_secret", "kh_token": "kh-secret",
    "zelmora_client_secret": "zz", "smtp_password": "pw"
  })");
  // Written straight to the table. The conflict clause lets the test run again over an existing
  // row, but it updates settings and menu only, so an order_template already there stays.
  // RETURNING makes the statement yield rows, which the next assertion relies on.
  const Json seeded = harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, settings_last_synced_at) "
      "VALUES ($1, $2::jsonb, $3::jsonb, '{\"source\": \"pos\"}'::jsonb, now()) "
      "ON CONFLICT (store_id) DO UPDATE SET settings = EXCLUDED.settings, menu = EXCLUDED.menu RETURNING store_id",
      {t.storeA, QString::fromStdString(published.dump()), R"({"data": {"menu": {}}})"});
  ASSERT_TRUE(seeded.is_array()) << seeded.dump();

  auto client = anonClient();
  auto backend = makeSupabaseStoreBackend(*client);
  auto reply = awaitTask(backend->getOnlineSettings(t.storeA));
  ASSERT_TRUE(reply.ok()) << reply.message();
  const Json& record = reply.value();
  ASSERT_TRUE(record.is_object()) << record.dump();
  const Json& settings = record["settings"];
  EXPECT_EQ(settings["store_name"], "Noodle Bar");
  EXPECT_EQ(settings["online_fees"][0]["value"], "0.10");
  EXPECT_EQ(settings["online_open"], true);
  for (const char* secret : {"pax_ip", "codepay_api_key", "kh_token", "zelmora_client_secret", "smtp_password"})
    EXPECT_FALSE(settings.contains(secret)) << secret;
  // Searches the whole record as text, so a seeded value containing that word is caught wherever
  // it turns up, not just under its own key in settings.
  EXPECT_EQ(record.dump().find("secret"), std::string::npos);
  EXPECT_EQ(record["menu"]["data"], Json::parse(R"({"menu": {}})"));
  EXPECT_EQ(record["order_template"]["source"], "pos");

  // A store that never published: null, not an error.
  auto none = awaitTask(backend->getOnlineSettings("00000000-0000-0000-0000-000000000000"));
  ASSERT_TRUE(none.ok()) << none.message();
  EXPECT_TRUE(none.value().is_null()) << none.value().dump();

  // Guests read the record only through the procedure, never the table.
  const Reply table = get("/rest/v1/online_settings?select=*", anonHeaders());
  // Access rules may refuse the request or filter the rows away, so an error status and an empty
  // list both pass.
  EXPECT_TRUE(table.status >= 400 || table.json() == Json::array()) << table.status << " " << table.body.toStdString();
}

// The query is the one a member would use; without a session it has to end as a failed Result, not
// as a success with no row.
TEST_F(StoreBackendTest, StoreRowThroughTheClientIsMembersOnly) {
  auto client = anonClient();
  auto backend = makeSupabaseStoreBackend(*client);
  // Without a session the table is closed to the caller: refused, never a row.
  auto row = awaitTask(backend->fetchStoreRow(tenants().storeA));
  EXPECT_FALSE(row.ok()) << "a caller without a session read a store row";
}

// Calls the member and invitation procedures as user A and as user B, and the member list also as
// a guest. Only user A may get rows.
TEST_F(StoreBackendTest, MembersAndInvitesOfAnOrganisation) {
  const Tenants& t = tenants();
  // Inserted directly, so that list_org_invites has at least one row to return whatever the
  // fixtures contain.
  ASSERT_TRUE(harness()
                  .query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1, 'new@example.com', "
                         "'member')",
                         {t.orgA})
                  .is_array());

  const Reply members =
      post("/rest/v1/rpc/list_org_members", Json{{"p_org_id", t.orgA.toStdString()}}, userHeaders(t.tokenA));
  ASSERT_EQ(members.status, 200) << members.body.toStdString();
  const Json rows = members.json();
  ASSERT_TRUE(rows.is_array());
  ASSERT_FALSE(rows.empty());
  bool sawSelf = false;
  // Runs through the whole list without stopping at user A, because the fields are checked on each
  // row and the order of the rows is not assumed.
  for (const Json& r : rows) {
    EXPECT_TRUE(r.contains("member_user_id") && r.contains("role") && r.contains("email"));
    sawSelf |= r["member_user_id"] == t.userA.toStdString();
  }
  EXPECT_TRUE(sawSelf);
  // Ties the procedure's columns to the reader the app uses: a renamed column would pass the HTTP
  // call but fail here.
  EXPECT_TRUE(orgMembersFromRows(rows).ok()) << "every row reads as a member";

  // Another organisation's member and a guest see nothing of organisation A.
  EXPECT_GE(
      post("/rest/v1/rpc/list_org_members", Json{{"p_org_id", t.orgA.toStdString()}}, userHeaders(t.tokenB)).status,
      400);
  EXPECT_GE(post("/rest/v1/rpc/list_org_members", Json{{"p_org_id", t.orgA.toStdString()}}, anonHeaders()).status, 400);

  // User A's role comes from the fixtures, so it is read from the table and decides which outcome
  // is expected below.
  const Json role =
      harness().query("SELECT role FROM app_public.org_members WHERE org_id = $1 AND user_id = $2", {t.orgA, t.userA});
  ASSERT_TRUE(role.is_array() && !role.empty()) << role.dump();
  const Reply invites =
      post("/rest/v1/rpc/list_org_invites", Json{{"p_org_id", t.orgA.toStdString()}}, userHeaders(t.tokenA));
  if (role[0]["role"] == "member") {
    EXPECT_GE(invites.status, 400) << "plain members do not see invitations";
  } else {
    ASSERT_EQ(invites.status, 200) << invites.body.toStdString();
    const Json list = invites.json();
    // This has to stop the test, since the lines below index element 0 of a const list, which is
    // undefined when the list is empty.
    ASSERT_TRUE(list.is_array() && !list.empty());
    EXPECT_EQ(list[0]["identifier"], "new@example.com");
    EXPECT_TRUE(list[0]["invited_at"].is_string());
    auto parsed = orgInvitesFromRows(list);
    ASSERT_TRUE(parsed.ok()) << parsed.message();
    EXPECT_EQ(parsed.value()[0].identifier, "new@example.com");
  }
  // Kept outside the branch because user B is refused whatever role user A has.
  EXPECT_GE(
      post("/rest/v1/rpc/list_org_invites", Json{{"p_org_id", t.orgA.toStdString()}}, userHeaders(t.tokenB)).status,
      400);
}

}  // namespace
}  // namespace kestrio
