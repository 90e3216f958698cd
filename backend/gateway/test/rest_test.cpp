// REST and RPC over real HTTP: the shapes the program uses, row-level security
// between tenants, and values that look like SQL.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <map>

#include "backend/gateway/jwt.h"
#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/raw_connection.h"

using namespace kestrio::backend::testing;

namespace {

// This program's gateway takes at most 200 connections from one address (set before the
// harness starts it).
[[maybe_unused]] const bool kConnectionsPerAddress = qputenv("KESTRIO_CONNECTIONS_PER_ADDRESS", "200");

QString q(const QString& s) { return QString::fromUtf8(QUrl::toPercentEncoding(s)); }

}  // namespace

TEST(RestRls, MemberSeesOnlyOwnTenantsRows) {
  const Tenants& t = tenants();
  Headers a = userHeaders(t.tokenA);
  for (const char* table : {"stores", "store_settings", "organizations", "my_stores"}) {
    Reply r = get(QString("/rest/v1/%1?select=*").arg(table), a);
    ASSERT_EQ(r.status, 200) << table << r.body.toStdString();
    std::string body = r.body.toStdString();
    EXPECT_EQ(body.find(t.storeB.toStdString()), std::string::npos) << table;
    EXPECT_EQ(body.find(t.orgB.toStdString()), std::string::npos) << table;
    EXPECT_GE(r.json().size(), 1u) << table;
  }
  Reply orgs = get("/rest/v1/my_orgs?select=org_id,org_name,role", a);
  ASSERT_EQ(orgs.status, 200);
  ASSERT_EQ(orgs.json().size(), 1u);
  EXPECT_EQ(orgs.json()[0]["org_name"], "Org A");
  EXPECT_EQ(orgs.json()[0]["role"], "admin");
}

TEST(RestRls, MemberCannotChangeAnotherTenantsStoreSettingsOrEvents) {
  const Tenants& t = tenants();
  Headers a = with(userHeaders(t.tokenA), "Prefer", "return=representation");
  Reply patch = send("PATCH", "/rest/v1/stores?id=eq." + t.storeB, R"({"name":"hijacked"})", a);
  EXPECT_EQ(patch.status, 200);
  EXPECT_EQ(patch.json(), Json::array());
  EXPECT_EQ(harness().query("SELECT name FROM app_public.stores WHERE id = $1", {t.storeB})[0]["name"], "Store B");
  Reply insert = post("/rest/v1/store_settings",
                      Json{{"store_id", t.storeB.toStdString()}, {"id", "fees"}, {"payload", Json::object()}}, a);
  EXPECT_EQ(insert.status, 403);
  EXPECT_EQ(insert.json()["code"], "42501");
  Reply del = send("DELETE", "/rest/v1/store_settings?store_id=eq." + t.storeB, {}, a);
  EXPECT_EQ(del.status, 200);
  EXPECT_EQ(del.json(), Json::array());
  Reply events = get("/rest/v1/store_events?select=id&store_id=eq." + t.storeB, a);
  EXPECT_EQ(events.json(), Json::array());
  Reply write = post("/rest/v1/store_events",
                     Json{{"store_id", t.storeA.toStdString()},
                          {"event_type", "insert"},
                          {"entity_type", "msg"},
                          {"entity_id", "x"},
                          {"filter_key", t.storeA.toStdString()}},
                     a);
  EXPECT_EQ(write.status, 403) << "events are written by the backend alone";
}

// The orders' policies take the caller's stores once per statement; each store's orders
// stay its members' alone, read or written, with or without a store filter.
TEST(RestRls, OrdersAndTheirReportsAreTheirStoresMembersAlone) {
  const Tenants& t = tenants();
  Headers a = with(userHeaders(t.tokenA), "Prefer", "return=representation");
  Headers b = with(userHeaders(t.tokenB), "Prefer", "return=representation");
  auto order = [](const QString& id, const QString& store) {
    return Json{{"id", id.toStdString()},
                {"store_id", store.toStdString()},
                {"y_m_d", "2026-05-04"},
                {"type", "instore"},
                {"data", {{"facts", {{"hour", 11}, {"grand_total", 7}}}}}};
  };
  Reply own = post("/rest/v1/order_tb", order("rls-a-1", t.storeA), a);
  ASSERT_EQ(own.status, 201) << own.body.toStdString();
  Reply foreign = post("/rest/v1/order_tb", order("rls-b-by-a", t.storeB), a);
  EXPECT_EQ(foreign.status, 403) << foreign.body.toStdString();
  EXPECT_EQ(foreign.json()["code"], "42501");

  struct ReadCase {
    const char* path;
    const Headers* who;
    size_t rows;
  };
  const std::vector<ReadCase> reads = {
      {"/rest/v1/order_tb?select=id,store_id&id=eq.rls-a-1", &a, 1},
      {"/rest/v1/order_facts?select=order_id,store_id&order_id=eq.rls-a-1", &a, 1},
      {"/rest/v1/hourly_rollup?select=store_id,order_count&y_m_d=eq.2026-05-04", &a, 1},
      {"/rest/v1/order_tb?select=id,store_id&id=eq.rls-a-1", &b, 0},
      {"/rest/v1/order_facts?select=order_id,store_id&order_id=eq.rls-a-1", &b, 0},
      {"/rest/v1/hourly_rollup?select=store_id,order_count&y_m_d=eq.2026-05-04", &b, 0},
      {"/rest/v1/order_tb?select=id,store_id", &b, 0},
  };
  for (const ReadCase& c : reads) {
    Reply r = get(c.path, *c.who);
    ASSERT_EQ(r.status, 200) << c.path << r.body.toStdString();
    EXPECT_EQ(r.json().size(), c.rows) << c.path << (c.who == &a ? " as A" : " as B") << r.body.toStdString();
    EXPECT_EQ(r.body.toStdString().find(c.who == &a ? t.storeB.toStdString() : t.storeA.toStdString()),
              std::string::npos)
        << c.path;
  }
  Reply hourly = get("/rest/v1/hourly_rollup?select=store_id&store_id=eq." + t.storeA, b);
  EXPECT_EQ(hourly.json(), Json::array()) << "a filter naming another store finds nothing";

  Reply patch = send("PATCH", "/rest/v1/order_tb?id=eq.rls-a-1", R"({"status":"HIJACKED"})", b);
  EXPECT_EQ(patch.status, 200);
  EXPECT_EQ(patch.json(), Json::array());
  Reply move = send("PATCH", "/rest/v1/order_tb?id=eq.rls-a-1", QByteArray(R"({"store_id":")") +
                                                                     t.storeB.toUtf8() + R"("})", a);
  EXPECT_EQ(move.status, 403) << "a member cannot hand an order to a store they are not in";
  Reply del = send("DELETE", "/rest/v1/order_tb?id=eq.rls-a-1", {}, b);
  EXPECT_EQ(del.json(), Json::array());
  EXPECT_EQ(harness().query("SELECT status, store_id::text AS s FROM app_public.order_tb WHERE id = 'rls-a-1'"),
            (Json::array({{{"status", "PENDING"}, {"s", t.storeA.toStdString()}}})));
  Reply anon = get("/rest/v1/order_facts?select=order_id", anonHeaders());
  EXPECT_EQ(anon.status, 401);
  harness().query("DELETE FROM app_public.order_tb WHERE id = 'rls-a-1'");
}

// Rows the gateway writes itself and rows with a column it leaves to json_agg (an array)
// answer alike: the same values, the same count, the same paging.
TEST(RestShapes, ReadsWithAndWithoutAnArrayColumn) {
  const Tenants& t = tenants();
  const std::string path = "stores/" + t.storeA.toStdString() + "/rest-shapes.png";
  harness().query(
      "INSERT INTO app_public.store_gallery_assets (object_path, store_id, title, tags, updated_at) "
      "VALUES ($1, $2::uuid, 'Tab\there', '{a,\"b,c\"}', '2026-03-01 10:00:00.5+00')",
      {QString::fromStdString(path), t.storeA});
  Headers a = with(userHeaders(t.tokenA), "Prefer", "count=exact");
  const QString base = "/rest/v1/store_gallery_assets?object_path=eq." + q(QString::fromStdString(path)) + "&select=";
  Reply plain = get(base + "object_path,title,updated_at,status", a);
  Reply withArray = get(base + "object_path,title,updated_at,status,tags", a);
  ASSERT_EQ(plain.status, 200) << plain.body.toStdString();
  ASSERT_EQ(withArray.status, 200) << withArray.body.toStdString();
  const Json expected = {{"object_path", path},
                         {"title", "Tab\there"},
                         {"updated_at", "2026-03-01T10:00:00.5+00:00"},
                         {"status", "ready"}};
  EXPECT_EQ(plain.json(), Json::array({expected}));
  Json expectedWithTags = expected;
  expectedWithTags["tags"] = Json::array({"a", "b,c"});
  EXPECT_EQ(withArray.json(), Json::array({expectedWithTags}));
  EXPECT_EQ(plain.header("content-range"), "0-0/1");
  EXPECT_EQ(withArray.header("content-range"), "0-0/1");
  Reply past = get(base + "tags&offset=5", a);
  EXPECT_EQ(past.status, 416) << past.body.toStdString();
  harness().query("DELETE FROM app_public.store_gallery_assets WHERE object_path = $1", {QString::fromStdString(path)});
}

TEST(RestRls, AnonReadsNoneOfTheTenantTables) {
  const Tenants& t = tenants();
  for (const char* table : {"stores", "store_settings", "store_events", "organizations", "org_members"}) {
    Reply r = get(QString("/rest/v1/%1?select=*").arg(table), anonHeaders());
    EXPECT_EQ(r.status, 401) << table << r.body.toStdString();
    EXPECT_EQ(r.json()["code"], "42501") << table;
  }
  // What a guest page may read goes through a security-definer procedure.
  Reply info = post("/rest/v1/rpc/public_store_info", Json{{"p_store_id", t.storeA.toStdString()}}, anonHeaders());
  ASSERT_EQ(info.status, 200) << info.body.toStdString();
  EXPECT_EQ(info.json()[0]["name"], "Store A");
}

struct ShapeCase {
  const char* name;
  QByteArray method;
  QString path;  // %A and %B stand for the two stores, %OA for organisation A
  QByteArray body;
  Headers extra;
  int status;
  std::function<void(const Reply&)> check;
};

TEST(RestShapes, RequestsTheProgramMakes) {
  const Tenants& t = tenants();
  const std::vector<ShapeCase> cases = {
      {"select by key",
       "GET",
       "/rest/v1/stores?select=id,name&id=eq.%A",
       {},
       {},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json(), (Json::array({{{"id", t.storeA.toStdString()}, {"name", "Store A"}}})));
       }},
      {"embedded organizations(name)",
       "GET",
       "/rest/v1/stores?select=*,organizations(name)&id=eq.%A",
       {},
       {},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json()[0]["organizations"], (Json{{"name", "Org A"}}));
       }},
      {"to-many embed with alias",
       "GET",
       "/rest/v1/organizations?select=name,shops:stores(name)",
       {},
       {},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json()[0]["shops"], (Json::array({{{"name", "Store A"}}})));
       }},
      {"single object",
       "GET",
       "/rest/v1/stores?select=name&id=eq.%A",
       {},
       {{"Accept", "application/vnd.pgrst.object+json"}},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json(), (Json{{"name", "Store A"}}));
       }},
      {"single object with no row",
       "GET",
       "/rest/v1/stores?id=eq.%B",
       {},
       {{"Accept", "application/vnd.pgrst.object+json"}},
       406,
       [&](const Reply& r) {
         EXPECT_EQ(r.json()["code"], "PGRST116");
         EXPECT_EQ(r.json()["details"], "The result contains 0 rows");
       }},
      {"in filter and order",
       "GET",
       "/rest/v1/store_settings?select=id&store_id=eq.%A&id=in.(store,fees)&order=id.desc",
       {},
       {},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json(), (Json::array({{{"id", "store"}}})));
       }},
      {"count exact",
       "GET",
       "/rest/v1/stores?select=id",
       {},
       {{"Prefer", "count=exact"}},
       200,
       [&](const Reply& r) { EXPECT_EQ(r.header("Content-Range"), "0-0/1"); }},
      {"json path",
       "GET",
       "/rest/v1/store_settings?select=name:payload-%3Edata-%3E%3Ename&store_id=eq.%A",
       {},
       {},
       200,
       [&](const Reply& r) { EXPECT_EQ(r.json()[0]["name"], "A"); }},
      {"or tree",
       "GET",
       "/rest/v1/stores?select=name&or=(name.eq.Store%20A,name.eq.nothing)",
       {},
       {},
       200,
       [&](const Reply& r) { EXPECT_EQ(r.json().size(), 1u); }},
      {"or tree with a quoted value",
       "GET",
       "/rest/v1/stores?select=name&or=(name.eq.%22Store%20A%22,name.eq.%22a,b%22)",
       {},
       {},
       200,
       [&](const Reply& r) {
         EXPECT_EQ(r.json(), (Json::array({{{"name", "Store A"}}})));
       }},
      {"unknown column",
       "GET",
       "/rest/v1/stores?select=nope",
       {},
       {},
       400,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "42703"); }},
      {"unknown table",
       "GET",
       "/rest/v1/nope",
       {},
       {},
       404,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST205"); }},
      {"bad filter",
       "GET",
       "/rest/v1/stores?id=zz.1",
       {},
       {},
       400,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST100"); }},
      {"bad uuid value",
       "GET",
       "/rest/v1/stores?id=eq.not-a-uuid",
       {},
       {},
       400,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "22P02"); }},
      {"malformed json",
       "POST",
       "/rest/v1/store_settings",
       "{\"store_id\":",
       {},
       400,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST102"); }},
      {"unknown body column",
       "POST",
       "/rest/v1/store_settings",
       R"({"store_id":"%A","id":"x","nope":1})",
       {},
       400,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST204"); }},
      {"schema not exposed",
       "GET",
       "/rest/v1/users",
       {},
       {{"Accept-Profile", "auth"}},
       406,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST106"); }},
      {"unknown function",
       "POST",
       "/rest/v1/rpc/nope",
       "{}",
       {},
       404,
       [&](const Reply& r) { EXPECT_EQ(r.json()["code"], "PGRST202"); }},
  };
  for (const ShapeCase& c : cases) {
    QString path = c.path;
    path.replace("%A", t.storeA).replace("%B", t.storeB).replace("%OA", t.orgA);
    QByteArray body = c.body;
    body.replace("%A", t.storeA.toUtf8());
    Headers h = userHeaders(t.tokenA);
    for (const auto& [k, v] : c.extra) h = with(h, k, v);
    Reply r = send(c.method, path, body, h);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
    if (r.status == c.status) c.check(r);
  }
}

TEST(RestShapes, SettingsUpsertReturnsRevisionAndAnnouncesAnEvent) {
  const Tenants& t = tenants();
  Headers h = with(with(userHeaders(t.tokenA), "Prefer", "resolution=merge-duplicates,return=representation"), "Accept",
                   "application/vnd.pgrst.object+json");
  Json row = {
      {"store_id", t.storeA.toStdString()}, {"id", "printers"}, {"payload", {{"data", {{"list", Json::array()}}}}}};
  Reply first = post("/rest/v1/store_settings?on_conflict=store_id,id&select=cloud_rev", row, h);
  ASSERT_EQ(first.status, 201) << first.body.toStdString();
  EXPECT_EQ(first.json(), (Json{{"cloud_rev", 1}}));
  Reply second = post("/rest/v1/store_settings?on_conflict=store_id,id&select=cloud_rev", row, h);
  ASSERT_EQ(second.status, 200) << second.body.toStdString();
  EXPECT_EQ(second.json(), (Json{{"cloud_rev", 2}}));
  Reply fetched = get("/rest/v1/store_settings?select=payload,cloud_rev,updated_at,updated_by&store_id=eq." + t.storeA +
                          "&id=eq.printers",
                      userHeaders(t.tokenA));
  ASSERT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.json()[0]["updated_by"], "alice@tenant-a.test");
  Reply events = post("/rest/v1/rpc/get_store_events",
                      Json{{"p_store_id", t.storeA.toStdString()},
                           {"p_limit", 100},
                           {"p_entity_type", nullptr},
                           {"p_since", "2000-01-01T00:00:00Z"}},
                      userHeaders(t.tokenA));
  ASSERT_EQ(events.status, 200) << events.body.toStdString();
  Json last;
  for (const Json& e : events.json())
    if (e["entity_id"] == "printers") last = e;
  ASSERT_FALSE(last.is_null());
  EXPECT_EQ(last["entity_type"], "settings");
  EXPECT_EQ(last["event_type"], "update");
  EXPECT_EQ(last["cloud_rev"], 2);
  EXPECT_EQ(last["filter_key"], t.storeA.toStdString());
}

TEST(RestSafety, ValuesThatLookLikeSqlChangeNothingButTheAnswer) {
  const Tenants& t = tenants();
  Headers h = userHeaders(t.tokenA);
  QString evil = "x'; DROP TABLE app_public.stores; --";
  Reply filter = get("/rest/v1/stores?name=eq." + q(evil), h);
  EXPECT_EQ(filter.status, 200);
  EXPECT_EQ(filter.json(), Json::array());
  Reply inList = get("/rest/v1/stores?name=in.(" + q("\"a\"); DROP TABLE app_public.stores; --") + ")", h);
  EXPECT_EQ(inList.status, 200);
  Reply column = get("/rest/v1/stores?select=" + q("id;DROP TABLE app_public.stores"), h);
  EXPECT_EQ(column.status, 400);
  Reply order = get("/rest/v1/stores?order=" + q("name;DROP TABLE app_public.stores"), h);
  EXPECT_EQ(order.status, 400);
  Reply key =
      post("/rest/v1/store_settings", Json{{"store_id", t.storeA.toStdString()}, {"id) VALUES (1); --", "x"}}, h);
  EXPECT_EQ(key.status, 400);
  Reply stored =
      post("/rest/v1/store_settings",
           Json{{"store_id", t.storeA.toStdString()}, {"id", evil.toStdString()}, {"payload", Json::object()}},
           with(h, "Prefer", "return=representation"));
  EXPECT_EQ(stored.status, 201);
  EXPECT_EQ(stored.json()[0]["id"], evil.toStdString());
  Reply limit = get("/rest/v1/stores?limit=" + q("1; DROP TABLE app_public.stores"), h);
  EXPECT_EQ(limit.status, 400);
  EXPECT_EQ(harness().query("SELECT count(*) AS n FROM app_public.stores")[0]["n"], 2);
}

TEST(RestSafety, OversizedBodyIsRefused) {
  QByteArray big(17 * 1024 * 1024, 'x');
  Reply r = send("POST", "/rest/v1/store_settings", big, userHeaders(tenants().tokenA));
  EXPECT_EQ(r.status, 413);
}

// Each request runs three times on the same keep-alive connection: the first prepares
// its statements, the others reuse them and must answer alike. %A is store A, %N the
// round (0, 1, 2).
struct PreparedCase {
  const char* name;
  QByteArray method;
  QString path;
  QByteArray body;
  Headers extra;
  std::vector<int> statuses;  // one per round
  std::function<Json(int)> expected;  // the body of a round; null: not compared
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  std::function<void()> after;  // the database afterwards
};

TEST(RestPrepared, RepeatedRequestsAnswerAlikeAndViolationsRollBack) {
  const Tenants& t = tenants();
  const std::string a = t.storeA.toStdString();
  Json seeded = harness().query(
      "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1, 'prep-a', '{\"v\": 1}'), "
      "($1, 'prep-b', '{\"v\": 1}')",
      {t.storeA});
  ASSERT_FALSE(seeded.is_object()) << seeded.dump();
  auto untouched = [&]() {
    Json rows = harness().query(
        "SELECT id, payload FROM app_public.store_settings WHERE store_id = $1 AND id IN ('prep-a', 'prep-b') "
        "ORDER BY id",
        {t.storeA});
    EXPECT_EQ(rows, (Json::array({{{"id", "prep-a"}, {"payload", {{"v", 1}}}},
                                  {{"id", "prep-b"}, {"payload", {{"v", 1}}}}})));
  };
  const QByteArray object = "application/vnd.pgrst.object+json";
  const std::vector<PreparedCase> cases = {
      {"select by key",
       "GET",
       "/rest/v1/stores?select=id,name&id=eq.%A",
       {},
       {},
       {200, 200, 200},
       [&](int) { return Json::array({{{"id", a}, {"name", "Store A"}}}); },
       {{"Content-Range", "0-0/*"}, {"Content-Type", "application/json; charset=utf-8"}},
       {}},
      {"filters, order and count",
       "GET",
       "/rest/v1/store_settings?select=id&store_id=eq.%A&id=in.(prep-a,prep-b)&order=id.desc",
       {},
       {{"Prefer", "count=exact"}},
       {200, 200, 200},
       [](int) { return Json::array({{{"id", "prep-b"}}, {{"id", "prep-a"}}}); },
       {{"Content-Range", "0-1/2"}},
       {}},
      {"embedded resource",
       "GET",
       "/rest/v1/stores?select=name,organizations(name)&id=eq.%A",
       {},
       {},
       {200, 200, 200},
       [](int) { return Json::array({{{"name", "Store A"}, {"organizations", {{"name", "Org A"}}}}}); },
       {},
       {}},
      {"insert",
       "POST",
       "/rest/v1/msg_tb?select=to_station,type",
       R"({"store_id":"%A","from_station":"prep","to_station":"prep-%N","type":"prep"})",
       {{"Prefer", "return=representation"}},
       {201, 201, 201},
       [](int n) { return Json::array({{{"to_station", "prep-" + std::to_string(n)}, {"type", "prep"}}}); },
       {{"Preference-Applied", "return=representation"}},
       [&]() {
         EXPECT_EQ(harness().query("SELECT count(*) AS n FROM app_public.msg_tb WHERE from_station = 'prep'")[0]["n"], 3);
       }},
      {"upsert",
       "POST",
       "/rest/v1/store_settings?on_conflict=store_id,id&select=id,payload",
       R"({"store_id":"%A","id":"prep-upsert","payload":{"n":%N}})",
       {{"Prefer", "resolution=merge-duplicates,return=representation"}},
       {201, 200, 200},
       [](int n) { return Json::array({{{"id", "prep-upsert"}, {"payload", {{"n", n}}}}}); },
       {{"Preference-Applied", "return=representation, resolution=merge-duplicates"}},
       {}},
      {"rpc",
       "POST",
       "/rest/v1/rpc/next_daily_seq",
       R"({"p_store_id":"%A","p_y_m_d":"prep-day","p_start":1})",
       {},
       {200, 200, 200},
       [](int n) { return Json(n + 1); },
       {},
       {}},
      {"a read cannot write",
       "GET",
       "/rest/v1/rpc/next_daily_seq?p_store_id=%A&p_y_m_d=prep-read&p_start=1",
       {},
       {},
       {405, 405, 405},
       [](int) {
         return Json{{"code", "25006"},
                     {"details", nullptr},
                     {"hint", nullptr},
                     {"message", "cannot execute INSERT in a read-only transaction"}};
       },
       {},
       [&]() {
         EXPECT_EQ(harness().query("SELECT count(*) AS n FROM app_public.daily_seq_counters WHERE series = 'prep-read'")[0]["n"], 0);
       }},
      {"single object, written and committed",
       "PATCH",
       "/rest/v1/store_settings?store_id=eq.%A&id=eq.prep-upsert&select=payload",
       R"({"payload":{"n":"patched-%N"}})",
       {{"Prefer", "return=representation"}, {"Accept", object}},
       {200, 200, 200},
       [](int n) { return Json{{"payload", {{"n", "patched-" + std::to_string(n)}}}}; },
       {{"Content-Type", "application/vnd.pgrst.object+json; charset=utf-8"}},
       [&]() {
         Json row = harness().query(
             "SELECT payload FROM app_public.store_settings WHERE store_id = $1 AND id = 'prep-upsert'", {t.storeA});
         EXPECT_EQ(row[0]["payload"], (Json{{"n", "patched-2"}}));
       }},
      {"single object over two rows rolls back",
       "PATCH",
       "/rest/v1/store_settings?store_id=eq.%A&id=in.(prep-a,prep-b)",
       R"({"payload":{"v":2}})",
       {{"Prefer", "return=representation"}, {"Accept", object}},
       {406, 406, 406},
       [](int) {
         return Json{{"code", "PGRST116"},
                     {"details", "The result contains 2 rows"},
                     {"hint", nullptr},
                     {"message", "JSON object requested, multiple (or no) rows returned"}};
       },
       {},
       untouched},
      {"max-affected exceeded rolls back",
       "DELETE",
       "/rest/v1/store_settings?store_id=eq.%A&id=in.(prep-a,prep-b)",
       {},
       {{"Prefer", "handling=strict,max-affected=1"}},
       {400, 400, 400},
       [](int) {
         return Json{{"code", "PGRST124"},
                     {"details", "The query affects 2 rows"},
                     {"hint", nullptr},
                     {"message", "Query result exceeds max-affected preference constraint"}};
       },
       {},
       untouched},
  };
  for (const PreparedCase& c : cases) {
    for (int round = 0; round < 3; ++round) {
      QString path = c.path;
      path.replace("%A", t.storeA);
      QByteArray body = c.body;
      body.replace("%A", t.storeA.toUtf8()).replace("%N", QByteArray::number(round));
      Headers h = userHeaders(t.tokenA);
      for (const auto& [k, v] : c.extra) h = with(h, k, v);
      Reply r = send(c.method, path, body, h);
      ASSERT_EQ(r.status, c.statuses[round]) << c.name << " round " << round << ": " << r.body.toStdString();
      EXPECT_EQ(r.json(), c.expected(round)) << c.name << " round " << round;
      for (const auto& [k, v] : c.headers)
        EXPECT_EQ(r.header(k), v) << c.name << " round " << round << " header " << k.toStdString();
    }
    if (c.after) c.after();
  }
}

// A migration that changes a column's type: statements prepared for the old type are
// retired once the gateway reloads its schema cache, so the same request is answered
// for the new one.
TEST(RestPrepared, AChangedTableIsAnsweredAfterTheSchemaReload) {
  const Tenants& t = tenants();
  Json setup = harness().query(
      "CREATE TABLE app_public.prep_items (id int PRIMARY KEY, code int); "
      "GRANT SELECT ON app_public.prep_items TO authenticated; "
      "INSERT INTO app_public.prep_items VALUES (1, 7); NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(setup.is_object() && setup.contains("error")) << setup.dump();
  Headers h = userHeaders(t.tokenA);
  // The reload follows the notification on its own; the first request may come before it.
  QElapsedTimer created;
  created.start();
  while (get("/rest/v1/prep_items?select=id&code=eq.7", h).status != 200 && created.elapsed() < 5000) {
  }
  for (int i = 0; i < 3; ++i) {
    Reply r = get("/rest/v1/prep_items?select=id&code=eq.7", h);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json(), (Json::array({{{"id", 1}}})));
  }
  Json migration = harness().query(
      "ALTER TABLE app_public.prep_items ALTER code TYPE text USING 'seven'; NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(migration.is_object() && migration.contains("error")) << migration.dump();
  Reply r;
  QElapsedTimer waited;
  waited.start();
  do {
    r = get("/rest/v1/prep_items?select=id&code=eq.seven", h);
  } while (r.status != 200 && waited.elapsed() < 5000);
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(r.json(), (Json::array({{{"id", 1}}})));
}

TEST(RestTokens, AnExpiredBearerIsRefusedOnEveryRequest) {
  const Tenants& t = tenants();
  Headers fresh = userHeaders(t.tokenA);
  Headers expired = userHeaders(harness().accessToken(t.userA, -120));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get("/rest/v1/stores?select=id", fresh).status, 200) << i;
    Reply r = get("/rest/v1/stores?select=id", expired);
    EXPECT_EQ(r.status, 401) << i;
    EXPECT_EQ(r.json()["code"], "PGRST301") << i;
    EXPECT_EQ(r.json()["message"], "JWT expired") << i;
  }
}

namespace {
bool restTokensWriteSecret(const QString& file, const QByteArray& secret) {
  QFile f(file);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(secret) == secret.size();
}

// Polls a request with the given key until it answers want (the secret file is looked
// at a few times a second).
int restTokensStatusWithKey(const QByteArray& key, int want) {
  Headers h = {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Profile", "app_public"}};
  int status = 0;
  QElapsedTimer waited;
  waited.start();
  do {
    status = post("/rest/v1/rpc/public_store_info", Json{{"p_store_id", tenants().storeA.toStdString()}}, h).status;
  } while (status != want && waited.elapsed() < 5000);
  return status;
}
}  // namespace

TEST(RestTokens, AChangedSecretFileRefusesTheOldKey) {
  const QString file = harness().secretFile();
  QFile current(file);
  ASSERT_TRUE(current.open(QIODevice::ReadOnly));
  const QByteArray oldSecret = current.readAll();
  current.close();
  const QByteArray oldKey = harness().anonKey().toUtf8();
  const QByteArray newSecret = "a-rotated-secret-for-the-gateway-test-0123456789";
  const QByteArray newKey = kestrio::gateway::signJwt(Json{{"iss", "supabase"}, {"role", "anon"}, {"exp", 4102444800}},
                                                      newSecret);
  ASSERT_EQ(restTokensStatusWithKey(oldKey, 200), 200);
  ASSERT_TRUE(restTokensWriteSecret(file, newSecret));
  EXPECT_EQ(restTokensStatusWithKey(oldKey, 401), 401);
  EXPECT_EQ(restTokensStatusWithKey(newKey, 200), 200);
  ASSERT_TRUE(restTokensWriteSecret(file, oldSecret));
  EXPECT_EQ(restTokensStatusWithKey(newKey, 401), 401);
  EXPECT_EQ(restTokensStatusWithKey(oldKey, 200), 200) << "the other tests of this program use the old key";
}

namespace {

// One connection written to and read from directly, to choose the request's form.
class RestReadersConnection {
 public:
  RestReadersConnection() { socket_.connectToHost("127.0.0.1", static_cast<quint16>(QUrl(harness().url()).port())); }
  bool ready() { return socket_.waitForConnected(5000); }
  void write(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.waitForBytesWritten(5000);
  }
  // The next whole answer, head and body; a HEAD answer has no body.
  QByteArray answer(bool head = false) {
    qsizetype end;
    while ((end = buffer_.indexOf("\r\n\r\n")) < 0)
      if (!fill()) return "(no answer head) " + buffer_;
    const QByteArray lower = buffer_.left(end).toLower();
    qsizetype length = 0;
    const qsizetype at = lower.indexOf("\r\ncontent-length:");
    if (at >= 0 && !head) length = lower.mid(at + 17, lower.indexOf("\r\n", at + 2) - at - 17).trimmed().toLongLong();
    while (buffer_.size() < end + 4 + length)
      if (!fill()) return "(no answer body) " + buffer_;
    QByteArray one = buffer_.left(end + 4 + length);
    buffer_.remove(0, one.size());
    return one;
  }

 private:
  bool fill() {
    if (!socket_.bytesAvailable() && !socket_.waitForReadyRead(5000)) return false;
    buffer_ += socket_.readAll();
    return true;
  }
  QTcpSocket socket_;
  QByteArray buffer_;
};

QByteArray restReadersRequest(const QByteArray& method, const QByteArray& target, const QByteArray& version,
                              const Headers& headers, const QByteArray& body) {
  QByteArray out = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n";
  for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
  if (!body.isEmpty()) out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  return out + "\r\n" + body;
}

// The reader counters, asked on a connection of its own: the shared client's may have
// been left to Qt HttpServer by an earlier test.
Json restReadersStats() {
  RestReadersConnection c;
  if (!c.ready()) return Json();
  c.write(restReadersRequest("GET", "/debug/v1/stats", "HTTP/1.1", serviceHeaders(), {}));
  const QByteArray answer = c.answer();
  return Json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4).toStdString(), nullptr, false)["http"];
}

}  // namespace

// The gateway reads the common requests with its plain reader and the others (here:
// HTTP/1.0 ones) head first and then their body: both give the same answers, byte for
// byte, and a connection goes on being answered after a request of the other kind.
TEST(RestReaders, BothReadersAnswerAlike) {
  const Tenants& t = tenants();
  const QByteArray store = t.storeA.toUtf8();
  struct Case {
    const char* name;
    QByteArray method, target, body;
    Headers headers;
  };
  const std::vector<Case> cases = {
      {"select by key", "GET", "/rest/v1/stores?select=id,name&id=eq." + store, {}, userHeaders(t.tokenA)},
      {"quoted and escaped values", "GET",
       "/rest/v1/stores?select=name&name=in.(%22Store+A%22,%22a%2Cb%22)&order=name.asc", {}, userHeaders(t.tokenA)},
      {"count and range", "GET", "/rest/v1/stores?select=id",
       {}, with(with(userHeaders(t.tokenA), "Prefer", "count=exact"), "Range", "0-0")},
      {"head", "HEAD", "/rest/v1/stores?select=id", {}, userHeaders(t.tokenA)},
      {"another tenant's row", "GET", "/rest/v1/stores?select=id&id=eq." + store, {}, userHeaders(t.tokenB)},
      {"rpc", "POST", "/rest/v1/rpc/public_store_info", "{\"p_store_id\":\"" + store + "\"}", anonHeaders()},
      {"options", "OPTIONS", "/rest/v1/stores", {}, {}},
      {"no route", "GET", "/nowhere", {}, {}},
      {"no key", "GET", "/rest/v1/stores", {}, {}},
  };
  std::map<std::string, QByteArray> answers;
  for (const Case& c : cases) {
    const bool head = c.method == "HEAD";
    const Json before = restReadersStats();
    RestReadersConnection plain, other;
    ASSERT_TRUE(plain.ready() && other.ready()) << c.name;
    plain.write(restReadersRequest(c.method, c.target, "HTTP/1.1", c.headers, c.body));
    other.write(restReadersRequest(c.method, c.target, "HTTP/1.0", c.headers, c.body));
    const QByteArray mine = plain.answer(head);
    const QByteArray qts = other.answer(head);
    EXPECT_TRUE(mine.startsWith("HTTP/1.1 ")) << c.name << ": " << mine.toStdString();
    EXPECT_EQ(mine, qts) << c.name;
    answers[c.name] = mine;
    const Json after = restReadersStats();
    EXPECT_EQ(after["plain_requests"].get<long long>() - before["plain_requests"].get<long long>(), 2)
        << c.name << ": this one and the stats request";
    EXPECT_EQ(after["framed_requests"].get<long long>() - before["framed_requests"].get<long long>(), 1) << c.name;
  }
  // Row-level security holds on either reader: the other tenant reads no row of A's.
  EXPECT_TRUE(answers["another tenant's row"].startsWith("HTTP/1.1 200 "));
  EXPECT_TRUE(answers["another tenant's row"].endsWith("\r\n\r\n[]")) << answers["another tenant's row"].toStdString();
  // Requests sent together are answered in order, the one the gateway leaves included,
  // and the connection is still answered after it.
  const Case& key = cases[0];
  const Case& rpc = cases[5];
  RestReadersConnection one;
  ASSERT_TRUE(one.ready());
  const QByteArray first = restReadersRequest(key.method, key.target, "HTTP/1.1", key.headers, {});
  one.write(first + restReadersRequest(rpc.method, rpc.target, "HTTP/1.1", rpc.headers, rpc.body) +
            restReadersRequest("GET", "/nowhere", "HTTP/1.0", {}, {}));
  EXPECT_TRUE(answers[key.name].contains("\"name\":\"Store A\"")) << answers[key.name].toStdString();
  EXPECT_EQ(one.answer(), answers[key.name]) << "first";
  EXPECT_EQ(one.answer(), answers[rpc.name]) << "second";
  EXPECT_EQ(one.answer(), answers["no route"]) << "third, read head first";
  one.write(first);
  EXPECT_EQ(one.answer(), answers[key.name]) << "after it";
}

// Requests in the forms the plain reader leaves, as the first of a connection and after
// another: bare line feeds, an Upgrade the gateway does not take, an escape in the path.
// Each is read and answered as its plain form is.
TEST(RestReaders, OtherFormsAreReadFirstOrLater) {
  const QByteArray plain = restReadersRequest("GET", "/rest/v1/stores?select=id", "HTTP/1.1", {}, {});
  const struct {
    const char* name;
    QByteArray request;
  } cases[] = {
      {"bare line feeds", "GET /rest/v1/stores?select=id HTTP/1.1\nHost: 127.0.0.1\n\n"},
      {"an upgrade to another protocol",
       "GET /rest/v1/stores?select=id HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n"},
      {"an escape in the path", "GET /rest/v1/st%6Fres?select=id HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
  };
  RestReadersConnection reference;
  ASSERT_TRUE(reference.ready());
  reference.write(plain);
  const QByteArray want = reference.answer();
  ASSERT_TRUE(want.startsWith("HTTP/1.1 401 ")) << want.toStdString();
  for (const auto& c : cases) {
    RestReadersConnection first, later;
    ASSERT_TRUE(first.ready() && later.ready()) << c.name;
    first.write(c.request);
    EXPECT_EQ(first.answer(), want) << c.name << ", first";
    later.write(plain + c.request);
    EXPECT_EQ(later.answer(), want) << c.name << ", before it";
    EXPECT_EQ(later.answer(), want) << c.name << ", after a plain one";
  }
}

namespace {

// The gateway's resident memory in kB.
long long gatewayMemoryKb() { return processMemoryKb(harness().gatewayPid()); }

QByteArray postHead(const QString& path, const QByteArray& framing) { return serviceRequestHead(path, framing); }

}  // namespace

// A body larger than its route takes is refused from the head, before it is read: the
// 413 and "Connection: close" come while the client has sent only a little of what it
// declared, and the gateway holds none of it.
TEST(BodyBounds, AStatedLengthOverTheBoundIsRefusedBeforeTheBody) {
  struct Case {
    const char* what;
    QString path;
    long long declared;
    qsizetype sent;       // bytes of body sent before the answer is read
    const char* message;  // a text of the refusal
  };
  const Case cases[] = {
      {"a gigabyte to the REST API", "/rest/v1/store_settings", 1LL << 30, 1 << 20, "Payload too large"},
      {"a storage upload past 16 MB", "/storage/v1/object/receipts/zq-bounds/a.pdf", 16 * 1024 * 1024 + 1, 4096,
       "Payload too large"},
      {"a guest order past 2 MB", "/functions/v1/guest-order", 2 * 1024 * 1024 + 1, 0, "the order is too large"},
      {"another function past its small bound", "/functions/v1/send-sms", 300 * 1024, 0, "Payload too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long long before = gatewayMemoryKb();
    ASSERT_GT(before, 0);
    RawConnection raw;
    ASSERT_TRUE(raw.send(postHead(c.path, "Content-Length: " + QByteArray::number(c.declared))));
    if (c.sent > 0) raw.send(QByteArray(c.sent, 'x'));
    const QByteArray answer = raw.answer();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.left(300).toStdString();
    EXPECT_TRUE(answer.toLower().contains("\r\nconnection: close\r\n")) << answer.left(300).toStdString();
    EXPECT_TRUE(answer.contains(c.message)) << answer.toStdString();
    EXPECT_LT(gatewayMemoryKb() - before, 4 * 1024) << "kB the gateway grew by";
  }
  // Bodies within the bound, with a stated length past what is read in one go and
  // chunked, are stored whole.
  const QString store = tenants().storeA;
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "stated length");
    QByteArray file;
    for (int i = 0; i < 200 * 1024; ++i) file += static_cast<char>('a' + i % 26);
    const QString name = store + (chunked ? "/chunked.pdf" : "/stated.pdf");
    RawConnection raw;
    if (chunked) {
      ASSERT_TRUE(raw.send(postHead("/storage/v1/object/receipts/" + name, "Transfer-Encoding: chunked")));
      for (qsizetype at = 0; at < file.size(); at += 65536) {
        const QByteArray piece = file.mid(at, 65536);
        ASSERT_TRUE(raw.send(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"));
      }
      ASSERT_TRUE(raw.send("0\r\n\r\n"));
    } else {
      ASSERT_TRUE(raw.send(postHead("/storage/v1/object/receipts/" + name,
                                    "Content-Length: " + QByteArray::number(file.size())) +
                           file));
    }
    const QByteArray answer = raw.answer();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.left(300).toStdString();
    Reply stored = get("/storage/v1/object/receipts/" + name, serviceHeaders());
    EXPECT_EQ(stored.status, 200);
    EXPECT_TRUE(stored.body == file) << stored.body.size();
  }
}

// A kept-alive connection whose first request the plain reader leaves (an escape in the
// path) is still read head before body: its next request, a guest order declaring a
// gigabyte, is refused at its own route's bound before any of the body is buffered; and
// 60 such connections at once leave the gateway within a few MB of where it was.
TEST(BodyBounds, EveryRequestOfAKeptConnectionIsBoundedByItsRoute) {
  const QByteArray first = "GET /functions/v1/x%41 HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                           harness().anonKey().toUtf8() + "\r\n\r\n";
  const QByteArray huge = postHead("/functions/v1/guest-order", "Content-Length: 1073741824");
  auto notPlain = [&](RawConnection& raw) {
    if (!raw.send(first)) return QByteArray("(not sent)");
    return raw.answer();
  };
  std::map<RawConnection*, qsizetype> answered;
  {
    const long long before = gatewayMemoryKb();
    ASSERT_GT(before, 0);
    RawConnection raw;
    QByteArray answered = notPlain(raw);
    ASSERT_TRUE(answered.startsWith("HTTP/1.1 404 ")) << answered.left(300).toStdString();
    // More requests on it, one with a body, each answered in turn.
    const QByteArray small = "POST /functions/v1/y%41 HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                             harness().anonKey().toUtf8() + "\r\nContent-Length: 5\r\n\r\nhello";
    for (const QByteArray& next : {small, first, small}) {
      ASSERT_TRUE(raw.send(next));
      const QByteArray reply = raw.answer(5000, answered.size());
      ASSERT_TRUE(reply.startsWith("HTTP/1.1 404 ")) << reply.left(300).toStdString();
      answered += reply;
    }
    ASSERT_TRUE(raw.send(huge + QByteArray(1 << 20, 'x')));
    const QByteArray refused = raw.answer(5000, answered.size());
    EXPECT_TRUE(refused.startsWith("HTTP/1.1 413 ")) << refused.left(300).toStdString();
    EXPECT_TRUE(refused.contains("the order is too large")) << refused.toStdString();
    EXPECT_LT(gatewayMemoryKb() - before, 4 * 1024) << "kB the gateway grew by";
  }
  // 60 at once, each sending 1 MB of the declared body before its answer is read: the
  // bound here (16 MB) is what a reader keeping those bodies would hold of sixteen.
  const long long before = gatewayMemoryKb();
  std::vector<std::unique_ptr<RawConnection>> many;
  for (int i = 0; i < 60; ++i) {
    many.push_back(std::make_unique<RawConnection>());
    const QByteArray first = notPlain(*many.back());
    ASSERT_TRUE(first.startsWith("HTTP/1.1 404 ")) << i;
    answered[many.back().get()] = first.size();
  }
  for (auto& raw : many) raw->send(huge + QByteArray(1 << 20, 'x'));
  int refused = 0;
  for (auto& raw : many) refused += raw->answer(5000, answered[raw.get()]).startsWith("HTTP/1.1 413 ") ? 1 : 0;
  EXPECT_EQ(refused, 60);
  EXPECT_LT(gatewayMemoryKb() - before, 16 * 1024) << "kB the gateway grew by";
}

// A chunked body after a first request the plain reader leaves is read up to its route's
// bound and refused at the chunk that would pass it; what the client goes on sending is
// dropped as it comes, never kept. 60 connections, each sending a guest order in 1 MB
// chunks past its 2 MB bound in turn, leave either server (the project's and a functions
// server of its own) within 16 MB of where it was.
TEST(BodyBounds, ChunkedBodiesPastTheBoundAreDroppedNotKept) {
  kestrio::backend::BackendHarness::Server functions = harness().startFunctionsServer({});
  ASSERT_GT(functions.pid, 0) << functions.output.toStdString();
  struct Target {
    const char* what;
    QString url;
    int pid;
  };
  const Target targets[] = {{"serve", harness().url(), harness().gatewayPid()},
                            {"functions", functions.url, functions.pid}};
  const QByteArray first =
      "GET /functions/v1/x%41 HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + harness().anonKey().toUtf8() + "\r\n\r\n";
  const QByteArray piece = "100000\r\n" + QByteArray(1 << 20, 'x') + "\r\n";
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    const long long before = processMemoryKb(target.pid);
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<RawConnection>> many;
    std::vector<qsizetype> answered;
    for (int i = 0; i < 60; ++i) {
      many.push_back(std::make_unique<RawConnection>(target.url));
      ASSERT_TRUE(many.back()->send(first)) << i;
      const QByteArray reply = many.back()->answer();
      ASSERT_TRUE(reply.startsWith("HTTP/1.1 404 ")) << i << ": " << reply.left(300).toStdString();
      answered.push_back(reply.size());
    }
    int refused = 0;
    for (int i = 0; i < 60; ++i) {
      RawConnection& raw = *many[i];
      raw.send(postHead("/functions/v1/guest-order", "Transfer-Encoding: chunked"));
      for (int p = 0; p < 4; ++p) raw.send(piece);
      const QByteArray reply = raw.answer(5000, answered[i]);
      refused += reply.startsWith("HTTP/1.1 413 ") && reply.contains("the order is too large") ? 1 : 0;
    }
    EXPECT_EQ(refused, 60);
    EXPECT_LT(processMemoryKb(target.pid) - before, 16 * 1024) << "kB the server grew by";
  }
  harness().stopServer(functions);
}

// One address holds at most the connections the settings allow (200 here): the next is
// answered 429 and closed before a request is read, another address is served meanwhile,
// and a connection that goes makes room.
TEST(ConnectionBounds, OneAddressHoldsAtMostItsConnections) {
  const QByteArray request = "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Each kept alive after an answer, as a client between requests keeps it.
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 200; ++i) {
    held.push_back(std::make_unique<RawConnection>(QString(), "127.0.0.4"));
    ASSERT_TRUE(held.back()->send(request)) << i;
    ASSERT_TRUE(held.back()->answer().startsWith("HTTP/1.1 404 ")) << i;
  }
  RawConnection over(QString(), "127.0.0.4");
  const QByteArray refused = over.answer();
  EXPECT_TRUE(refused.startsWith("HTTP/1.1 429 ")) << refused.left(300).toStdString();
  EXPECT_TRUE(refused.contains("Too many connections from this address")) << refused.toStdString();
  EXPECT_TRUE(over.closedByServer(5000));
  RawConnection other(QString(), "127.0.0.5");
  ASSERT_TRUE(other.send(request));
  EXPECT_TRUE(other.answer().startsWith("HTTP/1.1 404 ")) << "another address is served";
  held.pop_back();
  // The gateway hears of the close in its own time: a new one is refused until then.
  bool fits = false;
  for (int i = 0; i < 50 && !fits; ++i) {
    RawConnection next(QString(), "127.0.0.4");
    next.send(request);
    fits = next.answer(1000).startsWith("HTTP/1.1 404 ");
    if (!fits) QThread::msleep(100);
  }
  EXPECT_TRUE(fits) << "refused though a connection went";
}

// Bodies being read are held against a budget per client address: 30 connections from
// one address each declaring a 1.5 MB guest order (within its bound) and sending none of
// it hold 24 MB at most; the rest are refused (429) from the head, and a connection that
// goes gives its share back.
TEST(BodyBounds, BodiesInFlightFromOneAddressHaveABudget) {
  const QByteArray head = postHead("/functions/v1/guest-order", "Content-Length: 1500000");
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 30; ++i) {
    held.push_back(std::make_unique<RawConnection>());
    ASSERT_TRUE(held.back()->send(head)) << i;
  }
  auto refusals = [&] {
    int n = 0;
    for (auto& raw : held) n += raw->poll().startsWith("HTTP/1.1 429 ") ? 1 : 0;
    return n;
  };
  int refused = 0;
  for (int i = 0; i < 100 && refused < 14; ++i) {
    QThread::msleep(100);
    refused = refusals();
  }
  EXPECT_EQ(refused, 14) << "24 MB of 1.5 MB bodies is 16 held";
  // One that was held goes: a new one fits in its place.
  for (auto& raw : held)
    if (raw->poll().isEmpty()) {
      raw.reset();
      break;
    }
  // The gateway hears of the close in its own time: a new one is refused until then.
  bool fits = false;
  QByteArray last;
  for (int i = 0; i < 50 && !fits; ++i) {
    RawConnection next;
    ASSERT_TRUE(next.send(head));
    last = next.answer(1000);
    fits = last.isEmpty();
    if (!fits) QThread::msleep(100);
  }
  EXPECT_TRUE(fits) << "refused though a share came back: " << last.toStdString();
}

// A chunked body is counted as it arrives: the chunk that would carry it past the
// route's bound is refused before it is read.
TEST(BodyBounds, AChunkedBodyIsCutAtTheBound) {
  RawConnection raw;
  ASSERT_TRUE(raw.send(postHead("/functions/v1/send-sms", "Transfer-Encoding: chunked")));
  const QByteArray piece(64 * 1024, 'x');
  int sent = 0;
  QByteArray answer;
  for (; sent < 64 && answer.isEmpty(); ++sent) {
    if (!raw.send(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n")) break;
    if (raw.socket().bytesAvailable() > 0 || raw.socket().waitForReadyRead(50)) answer = raw.answer();
  }
  if (answer.isEmpty()) answer = raw.answer();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.left(300).toStdString();
  EXPECT_LE(sent, 5) << "chunks of 64 kB sent before the refusal";
}

namespace {

// One keep-alive connection, so every request below is answered on one HTTP thread and
// one database connection: the one that keeps a caller's settings between reads.
class KeptConnection {
 public:
  KeptConnection() {
    QUrl base(harness().url());
    socket_.connectToHost(base.host(), static_cast<quint16>(base.port()));
    socket_.waitForConnected(5000);
  }
  // Returns the status and fills body; -1 when no answer came.
  int call(const QByteArray& method, const QString& path, const QByteArray& token, const QByteArray& body,
           QByteArray* answer) {
    QByteArray head = method + " " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
                      harness().anonKey().toUtf8() + "\r\nAuthorization: Bearer " + token +
                      "\r\nAccept-Profile: app_public\r\nContent-Profile: app_public\r\n";
    if (!body.isEmpty()) head += "Content-Type: application/json\r\nPrefer: return=minimal\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket_.write(head);
    socket_.flush();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
      const qsizetype end = buffer_.indexOf("\r\n\r\n");
      if (end >= 0) {
        const QByteArray lower = buffer_.left(end).toLower();
        const qsizetype at = lower.indexOf("content-length:");
        const qsizetype length = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        if (buffer_.size() >= end + 4 + length) {
          const int status = buffer_.mid(9, 3).toInt();
          *answer = buffer_.mid(end + 4, length);
          buffer_.remove(0, end + 4 + length);
          return status;
        }
      }
      if (socket_.waitForReadyRead(200)) buffer_ += socket_.readAll();
    }
    return -1;
  }

 private:
  QTcpSocket socket_;
  QByteArray buffer_;
};

}  // namespace

// Reads keep their caller's role and claims on the database connection while that
// caller's reads follow. On one connection, callers taking turns each read only their
// own rows; a write after a kept read is not read-only; a read that would write is
// refused also when nothing is re-sent for it; the gateway's own work (a sign-in) runs
// as the gateway between them.
TEST(RestKeptSettings, CallersTakingTurnsOnOneConnectionReadTheirOwnRowsAndReadsStayReadOnly) {
  const Tenants& t = tenants();
  Json setup = harness().query(
      "CREATE FUNCTION app_public.kept_write_probe() RETURNS int LANGUAGE sql VOLATILE AS $$ "
      "INSERT INTO app_public.msg_tb (store_id, from_station, to_station, type) "
      "SELECT id, 'probe', 'probe', 'probe' FROM app_public.stores LIMIT 1 RETURNING 1 $$; "
      "GRANT EXECUTE ON FUNCTION app_public.kept_write_probe() TO authenticated; NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(setup.is_object() && setup.contains("error")) << setup.dump();
  const QByteArray anon = harness().anonKey().toUtf8();
  const QByteArray alice = t.tokenA.toUtf8(), bob = t.tokenB.toUtf8();
  KeptConnection c;
  QByteArray body;
  auto storesSeen = [&](const QByteArray& token) {
    const int status = c.call("GET", "/rest/v1/stores?select=id&order=id", token, {}, &body);
    std::vector<std::string> ids;
    // The anonymous key has no right to the table at all.
    if (token == anon) {
      EXPECT_EQ(status, 401) << body.toStdString();
      return ids;
    }
    EXPECT_EQ(status, 200) << body.toStdString();
    const Json rows = Json::parse(body.toStdString(), nullptr, false);
    if (rows.is_array())
      for (const Json& row : rows) ids.push_back(row.value("id", ""));
    return ids;
  };
  const bool seesA = [&](const std::vector<std::string>& ids) {
    return std::find(ids.begin(), ids.end(), t.storeA.toStdString()) != ids.end();
  }(storesSeen(alice));
  EXPECT_TRUE(seesA);
  struct Turn {
    const char* who;
    QByteArray token;
    bool seesA, seesB;
  };
  const std::vector<Turn> turns = {{"alice", alice, true, false}, {"alice again", alice, true, false},
                                   {"bob", bob, false, true},     {"anonymous", anon, false, false},
                                   {"bob again", bob, false, true}, {"alice last", alice, true, false}};
  for (const Turn& turn : turns) {
    const std::vector<std::string> ids = storesSeen(turn.token);
    auto has = [&](const QString& id) { return std::find(ids.begin(), ids.end(), id.toStdString()) != ids.end(); };
    EXPECT_EQ(has(t.storeA), turn.seesA) << turn.who;
    EXPECT_EQ(has(t.storeB), turn.seesB) << turn.who;
  }
  // Twice, so the second finds the caller's settings kept and sends none.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(c.call("GET", "/rest/v1/rpc/kept_write_probe", alice, {}, &body), 405) << i << " " << body.toStdString();
  storesSeen(alice);
  const QByteArray message = QByteArray::fromStdString(
      Json{{"store_id", t.storeA.toStdString()}, {"from_station", "kept"}, {"to_station", "kept"}, {"type", "kept"}}
          .dump());
  EXPECT_EQ(c.call("POST", "/rest/v1/msg_tb", alice, message, &body), 201) << body.toStdString();
  EXPECT_EQ(storesSeen(alice), std::vector<std::string>{t.storeA.toStdString()});
  // The gateway's own statements (a refresh token's sign-in) between two kept reads.
  EXPECT_EQ(c.call("POST", "/auth/v1/token?grant_type=refresh_token", anon, R"({"refresh_token":"nothing-like-it"})",
                   &body),
            400)
      << body.toStdString();
  EXPECT_EQ(storesSeen(bob), std::vector<std::string>{t.storeB.toStdString()});
  Json written = harness().query("SELECT count(*)::int AS n FROM app_public.msg_tb WHERE type IN ('probe', 'kept')");
  ASSERT_TRUE(written.is_array()) << written.dump();
  EXPECT_EQ(written[0]["n"], 1) << "the read that would write wrote";
}
