// The client against the real local gateway and a throwaway cluster.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/realtime_channel.h"
#include "app/platform/supabase/realtime_client.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "backend/harness/backend_harness.h"
#include "common/testing/free_port.h"

namespace kestrio::supabase {
namespace {

using backend::BackendHarness;
using testing::waitUntil;

// One backend is shared by the tests, so rows, users and messages left by one test are visible to
// the next. Tests therefore work with fresh users and their own stores.
BackendHarness& harness() { return BackendHarness::shared(); }

// Ten hex digits of a fresh UUID make the address unique, so latestCode can't return a code that
// was sent for another test. The Id128 form has no braces or hyphens.
QString uniqueEmail(const char* who) {
  return QStringLiteral("%1-%2@example.com")
      .arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(10));
}

// An absent key gives an empty string, but a key holding null or a number throws, as does a value
// that is not an object. Use it on rows whose column is known to be text.
std::string text(const Json& json, const char* key) { return json.value(key, std::string()); }

// The client's clock reads clockShiftMs through a pointer, so this struct must stay at one address
// as long as the client lives; signIn keeps it on the heap for that reason.
struct SignedIn {
  std::unique_ptr<SupabaseClient> client;
  QString email;
  QString userId;
  // Added to the real time whenever the client asks for it, so a change takes effect at once:
  // 3600000 puts the client one hour ahead.
  qint64 clockShiftMs = 0;
};

// Without clockShiftMs the client keeps its default clock. With it, the pointer is kept inside the
// options and must outlive the client.
std::unique_ptr<SupabaseClient> makeClient(std::shared_ptr<AuthSessionStore> store, qint64* clockShiftMs = nullptr) {
  SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::move(store);
  options.realtime.joinTimeout = std::chrono::milliseconds(10000);
  if (clockShiftMs) options.nowMs = [clockShiftMs] { return QDateTime::currentMSecsSinceEpoch() + *clockShiftMs; };
  return std::make_unique<SupabaseClient>(options);
}

// The whole sign-in: ask for a code, read it from the outbox, type it back.
std::unique_ptr<SignedIn> signIn(const char* who, std::shared_ptr<AuthSessionStore> store = nullptr) {
  // Created before the client, whose clock needs the address of a field in it. Returning the
  // unique_ptr moves the pointer, not the struct, so that address stays valid.
  auto out = std::make_unique<SignedIn>();
  out->email = uniqueEmail(who);
  out->client = makeClient(store ? store : std::make_shared<MemorySessionStore>(), &out->clockShiftMs);
  QCoro::waitFor(out->client->auth().initialize());
  ApiResult<Done> sent = QCoro::waitFor(out->client->auth().signInWithOtpEmail(out->email));
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. After a failure the helper goes on and userId stays empty. The streamed message is
  // evaluated only when the check fails, so error() isn't touched on success.
  EXPECT_TRUE(sent.ok()) << sent.error().toString().toStdString();
  QString code = harness().latestCode(out->email);
  EXPECT_EQ(code.size(), 6);
  ApiResult<AuthSession> session = QCoro::waitFor(out->client->auth().verifyOtp("email", out->email, code));
  EXPECT_TRUE(session.ok()) << session.error().toString().toStdString();
  if (session.ok()) out->userId = session->userId();
  return out;
}

// A failed query marks the test as failed and gives JSON null. A loop over null runs zero times,
// so callers that loop over the result don't crash.
Json rows(SupabaseClient& client, const PostgrestQuery& query) {
  ApiResult<PostgrestResponse> result = QCoro::waitFor(query.execute());
  EXPECT_TRUE(result.ok()) << result.error().toString().toStdString();
  return result.ok() ? result->data : Json();
  (void)client;
}

// An organisation the user owns with its stores, made as the database owner (its select
// policy needs the membership that only exists after the insert, and stores change only
// through their procedures), read back through the client. Returns {orgId, storeIds...}.
std::vector<std::string> createOrgWithStores(SignedIn& user, const std::vector<std::string>& names) {
  Json org = harness().query(
      "INSERT INTO app_public.organizations (name, created_by) VALUES ('Org', $1::uuid) RETURNING id::text",
      {user.userId});
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  // The organisation comes first in the list; the store ids follow from index 1.
  std::vector<std::string> ids{text(org.at(0), "id")};
  harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, 'owner')",
                  {QString::fromStdString(ids[0]), user.userId});
  SupabaseClient& client = *user.client;
  for (const auto& name : names)
    harness().query("INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, $2)",
                    {QString::fromStdString(ids[0]), QString::fromStdString(name)});
  Json stores = rows(client, client.from("stores").select("id,name").eq("org_id", ids[0]));
  // The server returns the stores in no set order, so the outer loop runs over the names: ids[1]
  // belongs to names[0], ids[2] to names[1]. The names must differ, since two equal ones would
  // each match both stores and give four ids instead of two.
  for (const auto& name : names) {
    for (const Json& store : stores) {
      if (text(store, "name") == name) ids.push_back(text(store, "id"));
    }
  }
  // Catches a store that was not created or that the user's select policy hides: with two names,
  // three ids are expected.
  EXPECT_EQ(ids.size(), names.size() + 1);
  return ids;
}

class BackendClient : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a backend that didn't start is
  // reported with its own error rather than as a row of failed requests.
  void SetUp() override { ASSERT_TRUE(harness().ok()) << harness().error().toStdString(); }
};

TEST_F(BackendClient, SignInByEmailCodeSurvivesARestart) {
  QTemporaryDir dir;
  auto store = std::make_shared<FileSessionStore>(dir.path() + "/auth");
  auto first = signIn("restart", store);
  ASSERT_FALSE(first->userId.isEmpty());
  // The first client is gone before the second one starts, so the session can pass between them
  // only through the files in the directory. The user id and address remain readable, because they
  // belong to the struct and not to the client.
  first->client.reset();

  auto restarted = makeClient(std::make_shared<FileSessionStore>(dir.path() + "/auth"));
  QCoro::waitFor(restarted->auth().initialize());
  ASSERT_TRUE(restarted->auth().session());
  // session() shows only that the file was read; getUser asks the server, which proves that the
  // restored token is still accepted.
  ApiResult<Json> user = QCoro::waitFor(restarted->auth().getUser());
  ASSERT_TRUE(user.ok()) << user.error().toString().toStdString();
  EXPECT_EQ(QString::fromStdString(text(*user, "id")), first->userId);
  EXPECT_EQ(QString::fromStdString(text(*user, "email")), first->email);
}

TEST_F(BackendClient, WrongCodeIsRefusedWithItsCode) {
  auto client = makeClient(std::make_shared<MemorySessionStore>());
  QString email = uniqueEmail("wrong");
  ASSERT_TRUE(QCoro::waitFor(client->auth().signInWithOtpEmail(email)).ok());
  QString code = harness().latestCode(email);
  // The guess must differ from the real code: if that happens to be 000000, 111111 is sent
  // instead.
  QString wrong = code == "000000" ? "111111" : "000000";
  ApiResult<AuthSession> result = QCoro::waitFor(client->auth().verifyOtp("email", email, wrong));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().isServiceError());
  // A code that is merely wrong is reported as expired too, although this one was issued a moment
  // ago.
  EXPECT_EQ(result.error().code, "otp_expired");
}

TEST_F(BackendClient, DueTokenIsRefreshedAndARefusedTokenRetried) {
  auto user = signIn("refresh");
  // A copy, because the renewal replaces the session this token is read from.
  QString firstToken = user->client->auth().session()->accessToken;
  // 3600 * 1000 ms is one hour. That makes the session due, so the plain query below has to renew
  // the token first; the test never asks for a renewal itself.
  user->clockShiftMs = 3600 * 1000;  // the client believes the hour is over
  ASSERT_TRUE(QCoro::waitFor(user->client->from("organizations").select("id").execute()).ok());
  QString renewed = user->client->auth().session()->accessToken;
  EXPECT_NE(renewed, firstToken);

  // Swap in an access token the gateway refuses as expired while the client thinks it is fresh.
  user->clockShiftMs = 0;
  AuthSession stale = *user->client->auth().session();
  stale.accessToken = harness().accessToken(user->userId, -120);
  // Counted in seconds, unlike the clock shift. An expiry one hour ahead keeps initialize and the
  // query from renewing early, so the renewal can come only from the gateway's refusal.
  stale.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
  auto store = std::make_shared<MemorySessionStore>();
  // The key and the JSON form must match what SupabaseAuth::setSession writes, or initialize finds
  // no session. The entry still carries the refresh token from the renewal above, which has not
  // been spent, so the retry can succeed.
  QCoro::waitFor(store->save("session", QByteArray::fromStdString(stale.toJson().dump())));
  auto client = makeClient(store);
  QCoro::waitFor(client->auth().initialize());
  ApiResult<PostgrestResponse> result = QCoro::waitFor(client->from("organizations").select("id").execute());
  ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
  // A different token shows that the query succeeded through a renewal and not because the gateway
  // took the stale one.
  EXPECT_NE(client->auth().session()->accessToken, stale.accessToken);
}

// build gets the test's own query by reference, adds its filters and returns the same object, so
// it must not return a temporary.
struct ShapeCase {
  const char* name;
  std::function<PostgrestQuery&(PostgrestQuery&)> build;
  std::vector<std::string> expected;  // store names, in order
};

// Each case runs on the same four stores sorted by name: "Bar, Patio", "Café (east)", "Main",
// "Terrace". The comma and the parentheses are reserved in PostgREST filters, so these names fail
// if a value isn't quoted. In patterns * stands for any text. Range counts from zero and includes
// both ends, so 1 to 2 gives the second and third store.
const ShapeCase kShapes[] = {
    {"All", [](PostgrestQuery& q) -> PostgrestQuery& { return q; }, {"Bar, Patio", "Café (east)", "Main", "Terrace"}},
    {"EqWithComma", [](PostgrestQuery& q) -> PostgrestQuery& { return q.eq("name", "Bar, Patio"); }, {"Bar, Patio"}},
    {"Neq",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.neq("name", "Main"); },
     {"Bar, Patio", "Café (east)", "Terrace"}},
    {"GtGteLtLte",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.gt("name", "Bar, Patio").lte("name", "Main"); },
     {"Café (east)", "Main"}},
    {"GteLt",
     [](PostgrestQuery& q) -> PostgrestQuery& { return q.gte("name", "Main").lt("name", "Z"); },
     {"Main", "Terrace"}},
    {"InWithReservedCharacters",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // "Nope" matches no store and must simply be ignored. Unquoted, the comma in "Bar, Patio"
       // would split it into two list entries.
       return q.in("name", Json::array({"Bar, Patio", "Café (east)", "Nope"}));
     },
     {"Bar, Patio", "Café (east)"}},
    {"Like", [](PostgrestQuery& q) -> PostgrestQuery& { return q.like("name", "T*"); }, {"Terrace"}},
    {"IlikeNonAscii", [](PostgrestQuery& q) -> PostgrestQuery& { return q.ilike("name", "*cAFé*"); }, {"Café (east)"}},
    {"IsNull", [](PostgrestQuery& q) -> PostgrestQuery& { return q.is("name", nullptr); }, {}},
    {"NotIn",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       return q.not_("name", "in", Json::array({"Main", "Terrace"}));
     },
     {"Bar, Patio", "Café (east)"}},
    {"OrWithQuotedValue",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // Conditions in an or group are separated by commas as well, so the one inside the value
       // has to be quoted here too.
       return q.or_({cond::eq("name", "Bar, Patio"), cond::eq("name", "Main")});
     },
     {"Bar, Patio", "Main"}},
    {"OrWithNestedNegatedAnd",
     [](PostgrestQuery& q) -> PostgrestQuery& {
       // The inner group takes names from "A" up to but not including "M", which are "Bar, Patio"
       // and "Café (east)"; "Main" sorts after "M". Negated, it leaves "Main" and "Terrace", and
       // the first condition adds nothing new.
       return q.or_(
           {cond::eq("name", "Terrace"), cond::and_({cond::gte("name", "A"), cond::lt("name", "M")}).negated()});
     },
     {"Main", "Terrace"}},
    {"Range", [](PostgrestQuery& q) -> PostgrestQuery& { return q.range(1, 2); }, {"Café (east)", "Main"}},
    {"Limit", [](PostgrestQuery& q) -> PostgrestQuery& { return q.limit(1); }, {"Bar, Patio"}},
};

TEST_F(BackendClient, EveryQueryShapeSelectsTheRightRows) {
  auto user = signIn("shapes");
  SupabaseClient& client = *user->client;
  std::vector<std::string> ids = createOrgWithStores(*user, {"Main", "Bar, Patio", "Café (east)", "Terrace"});
  for (const ShapeCase& c : kShapes) {
    // The organisation filter keeps out stores of other tests, and the order makes the comparison
    // with the expected list exact.
    PostgrestQuery query = client.from("stores").select("name").eq("org_id", ids[0]).order("name");
    Json result = rows(client, c.build(query));
    std::vector<std::string> names;
    for (const Json& row : result) names.push_back(text(row, "name"));
    EXPECT_EQ(names, c.expected) << c.name;
  }

  PostgrestQuery base = client.from("stores").select("id,name").eq("org_id", ids[0]);
  ApiResult<PostgrestResponse> counted =
      QCoro::waitFor(PostgrestQuery(base).order("name", false).limit(1).count().execute());
  ASSERT_TRUE(counted.ok()) << counted.error().toString().toStdString();
  EXPECT_EQ(counted->count, 4);
  EXPECT_EQ(text(counted->data.at(0), "name"), "Terrace");

  Json single = rows(client, PostgrestQuery(base).eq("name", "Main").single());
  EXPECT_EQ(text(single, "id"), ids[1]);
  // The same empty match in two ways: maybeSingle treats it as a success with null, while single
  // below turns it into the PostgREST error PGRST116.
  EXPECT_TRUE(rows(client, PostgrestQuery(base).eq("name", "Nope").maybeSingle()).is_null());
  ApiResult<PostgrestResponse> none = QCoro::waitFor(PostgrestQuery(base).eq("name", "Nope").single().execute());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().code, "PGRST116");

  Json embedded = rows(client, client.from("stores").select("name,organizations(name)").eq("id", ids[1]).single());
  // A store has one organisation, so the embedded value is an object and not an array.
  EXPECT_EQ(embedded["organizations"]["name"], "Org");
}

TEST_F(BackendClient, UpsertUpdateDeleteAndProcedures) {
  auto user = signIn("writes");
  SupabaseClient& client = *user->client;
  std::vector<std::string> ids = createOrgWithStores(*user, {"Main"});
  const std::string storeId = ids[1];
  Json row = {{"store_id", storeId}, {"id", "menu"}, {"payload", {{"data", {{"items", Json::array()}}}}}};
  // The same row is written twice. The first write inserts it with revision 1; the second collides
  // on store_id and id, becomes an update and gives 2. The update after the loop makes it 3.
  for (int expectedRev : {1, 2}) {
    Json written =
        rows(client, client.from("store_settings").upsert(row, "store_id,id").select("cloud_rev").maybeSingle());
    EXPECT_EQ(written["cloud_rev"], expectedRev);
  }
  Json updated = rows(client, client.from("store_settings")
                                  .update(Json{{"updated_by", "x"}})
                                  .eq("store_id", storeId)
                                  .eq("id", "menu")
                                  .select("id,cloud_rev"));
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]["cloud_rev"], 3);

  // Procedures: a scalar and a set, with named arguments.
  EXPECT_EQ(rows(client, client.rpc("is_store_member", {{"p_store_id", storeId}})), Json(true));
  Json events = rows(client, client.rpc("get_store_events", {{"p_store_id", storeId},
                                                             {"p_since", "2000-01-01T00:00:00+00:00"},
                                                             {"p_limit", 100},
                                                             {"p_entity_type", nullptr}}));
  ASSERT_TRUE(events.is_array());
  // Two upserts and one update were made, so at least three events must exist. The lower bound
  // leaves room for events from the setup.
  EXPECT_GE(events.size(), 3u);
  EXPECT_EQ(events[0]["entity_type"], "settings");

  Json deleted = rows(client, client.from("store_settings").delete_().eq("store_id", storeId).select("id"));
  // The filter names only the store, yet one row comes back, because the repeated upserts left a
  // single "menu" row.
  EXPECT_EQ(deleted.size(), 1u);
}

TEST_F(BackendClient, ServiceErrorsComeBackTyped) {
  auto user = signIn("errors");
  SupabaseClient& client = *user->client;
  ApiResult<PostgrestResponse> noTable = QCoro::waitFor(client.from("no_such_table").select().execute());
  ASSERT_FALSE(noTable.ok());
  EXPECT_EQ(noTable.error().status, 404);
  EXPECT_FALSE(noTable.error().code.isEmpty());

  ApiResult<PostgrestResponse> noFunction = QCoro::waitFor(client.rpc("no_such_function", {{"p_x", 1}}).execute());
  ASSERT_FALSE(noFunction.ok());
  EXPECT_EQ(noFunction.error().status, 404);
  // PGRST202 is PostgREST's code for a function it can't find by name and arguments.
  EXPECT_EQ(noFunction.error().code, "PGRST202");

  std::vector<std::string> ids = createOrgWithStores(*user, {"Main"});
  ASSERT_EQ(ids.size(), 2u);
  // A key already taken: the profile is the user's own, so only uniqueness refuses it.
  const Json profile{{"user_id", user->userId.toStdString()}, {"display_name", "Me"}};
  (void)QCoro::waitFor(client.from("user_profiles").insert(profile).execute());
  // The result of the first insert is ignored, because the profile may exist already; either way
  // this second one must collide. 23505 is PostgreSQL's unique violation, which PostgREST answers
  // with 409.
  ApiResult<PostgrestResponse> duplicate = QCoro::waitFor(client.from("user_profiles").insert(profile).execute());
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().status, 409);
  EXPECT_EQ(duplicate.error().code, "23505");

  // No sign-in takes place, so the request carries no user token.
  auto anonymous = makeClient(std::make_shared<MemorySessionStore>());
  ApiResult<PostgrestResponse> refused =
      QCoro::waitFor(anonymous->from("organizations").insert(Json{{"name", "x"}}).execute());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().status, 401);
}

TEST_F(BackendClient, RealtimeDeliversInsertsForTheFilterOnly) {
  auto user = signIn("realtime");
  SupabaseClient& client = *user->client;
  std::vector<std::string> ids = createOrgWithStores(*user, {"Main", "Other"});
  std::vector<RealtimeChange> changes;
  std::vector<ChannelStatus> statuses;
  RealtimeChannel* channel = client.realtime().channel(QString::fromStdString("store_events:" + ids[1]));
  // The filter compares filter_key with the first store only. The callbacks write to local vectors
  // by reference, so the channel has to be closed before these go out of scope.
  channel->onPostgresChanges(
      {"INSERT", "app_public", "store_events", *realtimeInFilter("filter_key", {QString::fromStdString(ids[1])})},
      [&](const RealtimeChange& change) { changes.push_back(change); });
  channel->subscribe([&](ChannelStatus status, const std::optional<SupabaseError>&) { statuses.push_back(status); });
  ASSERT_TRUE(waitUntil([&] { return !statuses.empty(); }, 15000));
  // The first status is checked rather than the last, so an error followed by a successful join
  // would fail the test.
  ASSERT_EQ(statuses[0], ChannelStatus::subscribed);

  // A settings write of the other store must not arrive; the one of this store must.
  rows(client,
       client.from("store_settings").upsert(Json{{"store_id", ids[2]}, {"id", "menu"}, {"payload", Json::object()}}));
  rows(
      client,
      client.from("store_settings").upsert(Json{{"store_id", ids[1]}, {"id", "payment"}, {"payload", Json::object()}}));
  ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }, 15000));
  // The other store was written first, so an event let through by mistake would be expected ahead
  // of this one and make the count two. The ids "menu" and "payment" show which write arrived.
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].record["entity_id"], "payment");
  EXPECT_EQ(changes[0].record["filter_key"], ids[1]);

  // Unsubscribing comes before removeChannel, so that the closed status is still delivered to the
  // callback.
  QCoro::waitFor(channel->unsubscribe());
  EXPECT_EQ(statuses.back(), ChannelStatus::closed);
  client.realtime().removeChannel(channel);
}

// Runs last among the realtime cases: it restarts the shared gateway.
TEST_F(BackendClient, RealtimeRejoinsAfterTheGatewayRestarts) {
  auto user = signIn("rejoin");
  SupabaseClient& client = *user->client;
  std::vector<std::string> ids = createOrgWithStores(*user, {"Main"});
  std::vector<RealtimeChange> changes;
  std::vector<ChannelStatus> statuses;
  RealtimeChannel* channel = client.realtime().channel(QString::fromStdString("store_events:" + ids[1]));
  channel->onPostgresChanges(
      {"INSERT", "app_public", "store_events", *realtimeInFilter("filter_key", {QString::fromStdString(ids[1])})},
      [&](const RealtimeChange& change) { changes.push_back(change); });
  auto onStatus = [&](ChannelStatus status, const std::optional<SupabaseError>&) { statuses.push_back(status); };
  channel->subscribe(onStatus);
  ASSERT_TRUE(waitUntil([&] { return !statuses.empty(); }, 15000));
  ASSERT_EQ(statuses.back(), ChannelStatus::subscribed);

  // A second channel whose owner rebuilds it itself, as the store-events service does.
  std::vector<ChannelStatus> manualStatuses;
  RealtimeChannel* manual = client.realtime().channel(QString::fromStdString("manual:" + ids[1]));
  // Set before subscribing, so it already holds for the first join.
  manual->setRejoin(false);
  manual->subscribe(
      [&](ChannelStatus status, const std::optional<SupabaseError>&) { manualStatuses.push_back(status); });
  ASSERT_TRUE(waitUntil([&] { return !manualStatuses.empty(); }, 15000));
  ASSERT_EQ(manualStatuses.back(), ChannelStatus::subscribed);

  ASSERT_TRUE(harness().restartGateway()) << harness().error().toStdString();
  // The drop has to be seen first. The last status before the restart was subscribed, so waiting
  // for subscribed straight away would succeed at once and prove nothing.
  ASSERT_TRUE(waitUntil([&] { return statuses.back() == ChannelStatus::channelError; }, 15000));
  // The client opens the socket again and the channel joins again by itself.
  ASSERT_TRUE(waitUntil([&] { return statuses.back() == ChannelStatus::subscribed; }, 15000));
  EXPECT_TRUE(client.realtime().isConnected());
  // Being joined is not enough: a new write must arrive, which shows that the change filter was
  // registered again along with the channel.
  rows(client,
       client.from("store_settings").upsert(Json{{"store_id", ids[1]}, {"id", "menu"}, {"payload", Json::object()}}));
  ASSERT_TRUE(waitUntil([&] { return !changes.empty(); }, 15000));
  EXPECT_EQ(changes[0].record["entity_id"], "menu");
  // By now the first channel has rejoined over the new socket, so a channel with rejoining
  // switched off has had its chance too and must still be down.
  EXPECT_EQ(manualStatuses.back(), ChannelStatus::channelError);
  EXPECT_FALSE(manual->isJoined());
  QCoro::waitFor(channel->unsubscribe());
  client.realtime().removeChannel(channel);
  client.realtime().removeChannel(manual);
}

TEST_F(BackendClient, ProcedureWithARowResult) {
  auto user = signIn("row-rpc");
  SupabaseClient& client = *user->client;
  std::vector<std::string> ids = createOrgWithStores(*user, {"Main"});
  // CREATE OR REPLACE lets the test run again on the same cluster. The function runs with the
  // caller's rights, so the row policies of stores apply to it. PostgREST caches the schema and
  // needs the NOTIFY before it can find the new function.
  Json made = harness().query(
      "CREATE OR REPLACE FUNCTION app_public.client_test_store(p_store_id uuid) RETURNS app_public.stores "
      "LANGUAGE sql STABLE AS $$ SELECT * FROM app_public.stores WHERE id = p_store_id $$; "
      "GRANT EXECUTE ON FUNCTION app_public.client_test_store(uuid) TO authenticated; NOTIFY pgrst, 'reload schema'");
  // The harness reports a failed statement as an object with an "error" key.
  ASSERT_FALSE(made.is_object() && made.contains("error")) << made.dump();
  // The function returns one composite and not a set, so the answer is an object rather than an
  // array with one row.
  Json row = rows(client, client.rpc("client_test_store", {{"p_store_id", ids[1]}}));
  ASSERT_TRUE(row.is_object()) << row.dump();
  EXPECT_EQ(text(row, "id"), ids[1]);
  EXPECT_EQ(text(row, "name"), "Main");
  EXPECT_EQ(text(row, "org_id"), ids[0]);
  // A row the caller may not see: PostgREST answers a composite that found nothing with
  // an object of nulls.
  auto other = signIn("row-rpc-other");
  Json hidden = rows(*other->client, other->client->rpc("client_test_store", {{"p_store_id", ids[1]}}));
  ASSERT_TRUE(hidden.is_object()) << hidden.dump();
  EXPECT_TRUE(hidden["id"].is_null());
  EXPECT_TRUE(hidden["name"].is_null());
}

TEST_F(BackendClient, UnreachableServiceAndSilentServiceAreTypedErrors) {
  SupabaseOptions options;
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<MemorySessionStore>();
  // Nothing listens on this port, so the connection is refused at once and no timeout is involved.
  options.url = QStringLiteral("http://127.0.0.1:%1").arg(kestrio::testing::freeLoopbackPort());
  SupabaseClient down(options);
  ApiResult<PostgrestResponse> refused = QCoro::waitFor(down.from("stores").select("id").execute());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, SupabaseError::Kind::network) << refused.error().toString().toStdString();
  EXPECT_TRUE(refused.error().isRetryable());
  // The same failure must come through the auth path with the same kind, not only through a data
  // query.
  ApiResult<Done> otp = QCoro::waitFor(down.auth().signInWithOtpEmail(uniqueEmail("down")));
  ASSERT_FALSE(otp.ok());
  EXPECT_EQ(otp.error().kind, SupabaseError::Kind::network);

  // Accepts the connection and never answers.
  QTcpServer silent;
  // Port 0 lets the system choose a free one; serverPort gives the choice back below.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<QTcpSocket*> held;
  // The accepted sockets are held open and left without an answer. Closing them would end the
  // request with a connection error, not with the timeout under test.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
  });
  options.url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
  // Short, so the test waits about a third of a second for the failure.
  options.requestTimeout = std::chrono::milliseconds(300);
  SupabaseClient mute(options);
  ApiResult<PostgrestResponse> late = QCoro::waitFor(mute.from("stores").select("id").execute());
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().kind, SupabaseError::Kind::timeout) << late.error().toString().toStdString();
  // Without this check, a client that timed out before connecting would pass as well.
  EXPECT_FALSE(held.empty()) << "the request never reached the silent server";
}

TEST_F(BackendClient, StorageRoundTrip) {
  auto user = signIn("storage");
  // A private bucket whose objects any signed-in user may use: a fixture, written as the owner.
  const QString bucket = QStringLiteral("client-test");
  // The bucket outlives a single run on the same cluster, so a second insert is ignored. $1 serves
  // as both id and name.
  harness().query("INSERT INTO storage.buckets (id, name, public) VALUES ($1, $1, false) ON CONFLICT DO NOTHING",
                  {bucket});
  // CREATE POLICY has no IF NOT EXISTS form, so the block looks the policy up first; a repeated
  // run would fail otherwise.
  harness().query(
      "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_policies WHERE policyname = 'client_test_objects') THEN "
      "CREATE POLICY client_test_objects ON storage.objects FOR ALL TO authenticated "
      "USING (bucket_id = 'client-test') WITH CHECK (bucket_id = 'client-test'); END IF; END $$");

  StorageBucket files = user->client->storage(bucket);
  // The space in the folder name makes the test cover percent-encoding in URLs as well as plain
  // paths in JSON bodies. The user id in front keeps runs apart.
  const QString folder = user->userId + "/St 1_host";
  FileOptions options;
  options.contentType = "application/zip";
  ASSERT_TRUE(QCoro::waitFor(files.upload(folder + "/a.zip", "PK-one", options)).ok());
  // Without upsert the second upload is refused; the same call with upsert replaces the content.
  // The download must then give "PK-two".
  ApiResult<Json> again = QCoro::waitFor(files.upload(folder + "/a.zip", "PK-two", options));
  EXPECT_FALSE(again.ok());
  options.upsert = true;
  ApiResult<Json> replaced = QCoro::waitFor(files.upload(folder + "/a.zip", "PK-two", options));
  ASSERT_TRUE(replaced.ok()) << replaced.error().toString().toStdString();

  ApiResult<QByteArray> bytes = QCoro::waitFor(files.download(folder + "/a.zip"));
  ASSERT_TRUE(bytes.ok()) << bytes.error().toString().toStdString();
  EXPECT_EQ(*bytes, "PK-two");

  ApiResult<Json> top = QCoro::waitFor(files.list(user->userId));
  ASSERT_TRUE(top.ok()) << top.error().toString().toStdString();
  // The listing stops at direct children: under the user's folder that is the one entry "St
  // 1_host", not the a.zip inside it.
  ASSERT_EQ(top->size(), 1u);
  EXPECT_EQ((*top)[0]["name"], "St 1_host");

  ASSERT_TRUE(QCoro::waitFor(files.move(folder + "/a.zip", user->userId + "/_deleted/St 1_host/a.zip")).ok());
  ApiResult<QString> signedUrl = QCoro::waitFor(files.createSignedUrl(user->userId + "/_deleted/St 1_host/a.zip", 60));
  ASSERT_TRUE(signedUrl.ok()) << signedUrl.error().toString().toStdString();
  // The full address shows that createSignedUrl completed the server's answer with the base URL
  // and /storage/v1.
  EXPECT_TRUE(signedUrl->startsWith(harness().url() + "/storage/v1/object/sign/"));

  ApiResult<Json> removed = QCoro::waitFor(files.remove({user->userId + "/_deleted/St 1_host/a.zip", "missing.zip"}));
  ASSERT_TRUE(removed.ok()) << removed.error().toString().toStdString();
  // Two paths were sent but one object existed; the missing one is left out and is not an error.
  EXPECT_EQ(removed->size(), 1u);
  EXPECT_FALSE(QCoro::waitFor(files.download(user->userId + "/_deleted/St 1_host/a.zip")).ok());
}

TEST_F(BackendClient, FunctionCallReachesTheOutbox) {
  auto user = signIn("functions");
  // Index 0 is the organisation, so the store is at 1.
  const std::string storeId = createOrgWithStores(*user, {"Main"})[1];
  ApiResult<FunctionResponse> sent = QCoro::waitFor(user->client->functions().invoke(
      "send-sms", {{"store_id", storeId}, {"to", "+15550001111"}, {"body", "Table 4 is ready: 424242"}}));
  ASSERT_TRUE(sent.ok()) << sent.error().toString().toStdString();
  EXPECT_EQ(sent->json["ok"], true);
  // latestCode picks the six digits out of the message, not the table number 4, which shows that
  // the text reached the outbox.
  EXPECT_EQ(harness().latestCode("+15550001111"), "424242");

  // Without a store, and for a store without a body, the call is refused.
  ApiResult<FunctionResponse> unnamed = QCoro::waitFor(
      user->client->functions().invoke("send-sms", {{"to", "+15550001112"}, {"body", "Table 5 is ready: 434343"}}));
  ASSERT_FALSE(unnamed.ok());
  EXPECT_EQ(unnamed.error().status, 400);
  // A number of its own is used for the refused call, so an empty result means that nothing was
  // sent and can't be confused with the first message.
  EXPECT_EQ(harness().latestCode("+15550001112"), "");
  ApiResult<FunctionResponse> bad =
      QCoro::waitFor(user->client->functions().invoke("send-sms", Json{{"store_id", storeId}}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().status, 400);
}

}  // namespace
}  // namespace kestrio::supabase
