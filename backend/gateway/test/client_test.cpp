// The gateway as outside clients meet it: values with reserved characters in query
// strings written as URLSearchParams writes them, by the program's own client, and by
// the standard JavaScript client (uploads, functions and realtime included).
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/postgrest_filter.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/storage_bucket.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "backend/gateway/test/fixtures.h"

using namespace kestrio::backend::testing;
namespace sb = kestrio::supabase;
namespace cond = kestrio::supabase::cond;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// One query told three ways (raw, program, js) with one expected answer. The three tests below
// each run one way over the same list, so a case added to restCases() must fill in all three.
struct RestCase {
  // Must be unique: the JavaScript test files each answer in a map under this name, where a second
  // case of the same name would take the place of the first. "shaped" is taken there by a case of
  // its own.
  std::string name;
  // Must not be empty, and a case with its own "select" puts it first: the raw test looks only at
  // the first pair to decide whether to add select=name.
  Params raw;                                        // as URLSearchParams writes them
  // Applied to a query that already has select("name"); the embed cases call select again on it.
  std::function<void(sb::PostgrestQuery&)> program;  // the program's client
  // Built with Json::array throughout, because bare braces around string-led pairs turn into an
  // object: {{"or", "x"}} would be {"or": "x"}, not a list holding one call.
  Json js;                                           // [[method, ...args], ...] on from("stores")
  // Any order will do, since both sides are sorted before they are compared. An empty list means
  // the query must succeed and find nothing.
  std::vector<int> rows;                             // indexes into the awkward names
};

// Makes one plain "eq" case for each awkward name, then adds the hand-written ones. The expected
// rows hold only while the signed-in user sees no stores beyond the named ones: "not in" excludes
// names 0, 1, 2, 4 and 5 and expects just 3, so a further visible store would break it.
std::vector<RestCase> restCases() {
  const NamedStores& s = namedStores();
  const std::vector<std::string>& n = s.names;
  auto list = [](std::initializer_list<std::string> items) { return Json(std::vector<std::string>(items)); };
  std::string escapedList = "(" + quoted(n[1]) + "," + quoted(n[4]) + ")";
  // Leaves out only name 3, "a b". The a+b item stands without quotes on purpose, so one list
  // mixes quoted and bare items.
  std::string notList = "(" + quoted(n[0]) + "," + quoted(n[1]) + ",a+b," + quoted(n[4]) + "," + quoted(n[5]) + ")";
  std::vector<RestCase> cases;
  for (size_t i = 0; i < n.size(); ++i) {
    cases.push_back({"eq " + n[i],
                     {{"name", "eq." + n[i]}},
                     [v = n[i]](sb::PostgrestQuery& q) { q.eq("name", v); },
                     Json::array({Json::array({"eq", "name", n[i]})}),
                     {static_cast<int>(i)}});
  }
  // These lambdas run after this function has returned, so those that use the names or the list
  // helper capture by value and carry their own copies.
  std::vector<RestCase> more =
      {
          {"in with quoted items",
           {{"name", "in.(" + quoted(n[0]) + "," + quoted(n[2]) + ")"}},
           [=](sb::PostgrestQuery& q) {
             q.in("name", list({n[0], n[2]}));
           },
           Json::array({Json::array({"in", "name", list({n[0], n[2]})})}),
           {0, 2}},
          // The JavaScript client quotes list items but does not escape them: its users write such lists out.
          {"in with escaped quotes and backslashes",
           {{"name", "in." + escapedList}},
           [=](sb::PostgrestQuery& q) {
             // The names go in as they are: here the program's client has to quote and escape them
             // itself, while the raw and JavaScript forms of this case send the list already
             // written out.
             q.in("name", list({n[1], n[4]}));
           },
           Json::array({Json::array({"filter", "name", "in", escapedList})}),
           {1, 4}},
          {"in with a plus and a blank",
           {{"name", "in.(a+b,a b)"}},
           [=](sb::PostgrestQuery& q) {
             q.in("name", list({"a+b", "a b"}));
           },
           Json::array({Json::array({"in", "name", list({"a+b", "a b"})})}),
           {2, 3}},
          {"not in",
           {{"name", "not.in." + notList}},
           [=](sb::PostgrestQuery& q) {
             q.not_("name", "in", list({n[0], n[1], n[2], n[4], n[5]}));
           },
           Json::array({Json::array({"not", "name", "in", notList})}),
           {3}},
          {"or with a quoted and a blank value",
           {{"or", "(name.eq." + quoted(n[0]) + ",name.eq.a b)"}},
           [=](sb::PostgrestQuery& q) {
             q.or_({cond::eq("name", n[0]), cond::eq("name", "a b")});
           },
           Json::array({Json::array({"or", "name.eq." + quoted(n[0]) + ",name.eq.a b"})}),
           {0, 3}},
          {"or with a nested and",
           {{"or", "(name.eq." + quoted(n[1]) + ",and(name.like.back*,name.neq.x))"}},
           [=](sb::PostgrestQuery& q) {
             // The eq branch finds name 1 and the nested and brings in name 4 through back*; neq x
             // removes neither. A parser that split the or list at the comma inside and(...) would
             // not arrive at {1, 4}.
             q.or_({cond::eq("name", n[1]), cond::and_({cond::like("name", "back*"), cond::neq("name", "x")})});
           },
           Json::array({Json::array({"or", "name.eq." + quoted(n[1]) + ",and(name.like.back*,name.neq.x)"})}),
           {1, 4}},
          {"or with an in list",
           {{"or", "(name.in.(" + quoted(n[2]) + "," + quoted(n[5]) + "))"}},
           [=](sb::PostgrestQuery& q) {
             q.or_({cond::in("name", list({n[2], n[5]}))});
           },
           Json::array({Json::array({"or", "name.in.(" + quoted(n[2]) + "," + quoted(n[5]) + ")"})}),
           {2, 5}},
          {"like with % and *",
           {{"name", "like.*100%*"}},
           [](sb::PostgrestQuery& q) { q.like("name", "*100%*"); },
           Json::array({Json::array({"like", "name", "*100%*"})}),
           {0, 5}},
          {"like with a plus",
           {{"name", "like.a+*"}},
           [](sb::PostgrestQuery& q) { q.like("name", "a+*"); },
           Json::array({Json::array({"like", "name", "a+*"})}),
           {2}},
          {"ilike",
           {{"name", "ilike.STORE 3, (X) IT'S*"}},
           [](sb::PostgrestQuery& q) { q.ilike("name", "STORE 3, (X) IT'S*"); },
           Json::array({Json::array({"ilike", "name", "STORE 3, (X) IT'S*"})}),
           {0}},
          {"ilike inside an or tree",
           {{"or", "(name.ilike.\"*PURE\",name.ilike.\"SAY *\")"}},
           [](sb::PostgrestQuery& q) {
             q.or_({cond::ilike("name", "*PURE"), cond::ilike("name", "SAY *")});
           },
           Json::array({Json::array({"or", "name.ilike.\"*PURE\",name.ilike.\"SAY *\""})}),
           {1, 5}},
          {"filter on an embed with an awkward name",
           {{"select", "name,organizations!inner(name)"},
            {"organizations.name", "eq." + s.orgName},
            {"name", "in.(a+b,a b)"}},
           [=](sb::PostgrestQuery& q) {
             // With !inner, a condition on the embedded organization also narrows the stores
             // themselves. The in list then leaves names 2 and 3 of that organization.
             q.select("name,organizations!inner(name)")
                 .eq("organizations.name", s.orgName)
                 .in("name", list({"a+b", "a b"}));
           },
           Json::array({Json::array({"select", "name,organizations!inner(name)"}),
                        Json::array({"eq", "organizations.name", s.orgName}),
                        Json::array({"in", "name", list({"a+b", "a b"})})}),
           {2, 3}},
          {"filter on an embed that matches nothing",
           {{"select", "name,organizations!inner(name)"}, {"organizations.name", "eq." + s.orgName + " "}},
           [=](sb::PostgrestQuery& q) {
             // The organization's name plus one trailing blank matches no organization, and !inner
             // then drops every store. Were the blank trimmed on the way, the stores would come
             // back; without !inner they would come back with an empty embed.
             q.select("name,organizations!inner(name)").eq("organizations.name", s.orgName + " ");
           },
           Json::array({Json::array({"select", "name,organizations!inner(name)"}),
                        Json::array({"eq", "organizations.name", s.orgName + " "})}),
           {}},
      };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// A quoted alias with a blank, an embed under an alias, and order.
const char* kShapedSelect = "\"the name\":name,org:organizations(name)";
// The rows stand in descending name order, name 1 before name 5, while the queries list 5 before
// 1. The order must therefore come from the order clause and not from the in list. Compared
// unsorted, unlike the other cases.
Json shapedExpected() {
  const NamedStores& s = namedStores();
  return Json::array({{{"the name", s.names[1]}, {"org", {{"name", s.orgName}}}},
                      {{"the name", s.names[5]}, {"org", {{"name", s.orgName}}}}});
}

// Duplicates are kept, so a row returned twice fails the comparison, and a row without a name
// shows up as "<missing>" instead of vanishing. Anything but an array, such as an error object,
// gives an empty list, which equals the expectation of a case with no rows; check the status or
// error first.
std::vector<std::string> sortedNames(const Json& rows) {
  std::vector<std::string> out;
  if (rows.is_array())
    for (const Json& r : rows) out.push_back(r.value("name", std::string("<missing>")));
  std::sort(out.begin(), out.end());
  return out;
}

// Sorted with the same std::sort as sortedNames, so the database's collation has no say in the
// comparison.
std::vector<std::string> expectedNames(const RestCase& c) {
  std::vector<std::string> out;
  for (int i : c.rows) out.push_back(namedStores().names[i]);
  std::sort(out.begin(), out.end());
  return out;
}

// The program's client, signed in as Carol through the real code flow.
std::unique_ptr<sb::SupabaseClient> signedInProgramClient() {
  sb::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  auto client = std::make_unique<sb::SupabaseClient>(options);
  // Each waitFor runs an event loop until the coroutine is done, so the steps happen strictly in
  // turn: initialize, ask for a code, then read that code and verify it.
  QCoro::waitFor(client->auth().initialize());
  const QString email = namedStores().email;
  sb::ApiResult<sb::Done> sent = QCoro::waitFor(client->auth().signInWithOtpEmail(email));
  // A failed step is recorded but does not stop the function: the caller still gets a client,
  // perhaps one without a session, and its own requests then fail as well.
  EXPECT_TRUE(sent.ok()) << sent.error().toString().toStdString();
  auto session = QCoro::waitFor(client->auth().verifyOtp("email", email, harness().latestCode(email)));
  EXPECT_TRUE(session.ok()) << session.error().toString().toStdString();
  return client;
}

// Finds messages by their exact text, so callers put a fresh UUID in it to keep earlier runs out.
// One entry is returned per message: comparing with a one-item list also proves that the text was
// sent only once.
std::vector<std::string> outboxRecipients(const std::string& body) {
  std::vector<std::string> out;
  for (const Json& row :
       harness().query("SELECT recipient FROM dev.outbox WHERE body = $1 ORDER BY id", {QString::fromStdString(body)}))
    out.push_back(row["recipient"]);
  return out;
}

// 277 bytes with line ends, dashes and every byte value.
QByteArray sampleFile() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // 256 bytes plus these 26 make 282, and the cut to 277 drops "0123" and the last line feed, so
  // the file ends in a lone carriage return. An upload parser that takes dashes or line ends
  // inside the file for the end of the form part would store something shorter.
  bytes += "\r\n--\r\n\r\n--boundary--\r\n0123";
  return bytes.left(277);
}

}  // namespace

TEST(ClientEncoding, RawQueriesWithReservedCharactersFindExactlyTheirRows) {
  Headers h = userHeaders(namedStores().token);
  for (const RestCase& c : restCases()) {
    Params params = c.raw;
    // Cases that bring their own select keep it; the others ask for the name column alone, which
    // is all that sortedNames reads.
    if (params.front().first != "select") params.insert(params.begin(), {"select", "name"});
    Reply r = get("/rest/v1/stores?" + formQuery(params), h);
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
    EXPECT_EQ(sortedNames(r.json()), expectedNames(c)) << c.name;
  }
  const std::vector<std::string>& n = namedStores().names;
  Reply shaped = get("/rest/v1/stores?" + formQuery({{"select", kShapedSelect},
                                                     {"name", "in.(" + quoted(n[5]) + "," + quoted(n[1]) + ")"},
                                                     {"order", "name.desc"}}),
                     h);
  ASSERT_EQ(shaped.status, 200) << shaped.body.toStdString();
  EXPECT_EQ(shaped.json(), shapedExpected());
  // %20 (the program's client) and a bare "+" are blanks; only %2B is a plus.
  for (const auto& [query, want] : std::vector<std::pair<QString, std::string>>{
           {"name=eq.a%20b", n[3]}, {"name=eq.a+b", n[3]}, {"name=eq.a%2Bb", n[2]}}) {
    // The query is joined on as written, not through formQuery, which would encode the percent
    // signs and plus signs again. So a%2Bb must arrive as a+b, name 2, and both other spellings as
    // "a b", name 3.
    Reply r = get("/rest/v1/stores?select=name&" + query, h);
    EXPECT_EQ(sortedNames(r.json()), std::vector<std::string>{want}) << query.toStdString();
  }
}

TEST(ClientEncoding, TheProgramsClientFindsExactlyTheRowsAndSendsItsTextBody) {
  std::unique_ptr<sb::SupabaseClient> client = signedInProgramClient();
  for (const RestCase& c : restCases()) {
    sb::PostgrestQuery q = client->from("stores").select("name");
    // Adds the case's filters to q in place; nothing is sent before execute().
    c.program(q);
    auto result = QCoro::waitFor(q.execute());
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().toString().toStdString();
    EXPECT_EQ(sortedNames(result->data), expectedNames(c)) << c.name;
  }
  const std::vector<std::string>& n = namedStores().names;
  auto shaped = QCoro::waitFor(client->from("stores")
                                   .select(kShapedSelect)
                                   .in("name", Json::array({n[5], n[1]}))
                                   .order("name", false)
                                   .execute());
  ASSERT_TRUE(shaped.ok()) << shaped.error().toString().toStdString();
  EXPECT_EQ(shaped->data, shapedExpected());

  // The receipt text exactly as the program sends it: "to" a list holding the one number.
  const std::string text = "Your receipt: " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  Json store = harness().query("SELECT id::text FROM app_public.stores WHERE org_id = $1 LIMIT 1", {namedStores().org});
  // A failed query can come back as an object instead of rows, so the shape is checked before
  // store[0] is read.
  ASSERT_TRUE(store.is_array() && store.size() == 1) << store.dump();
  auto sms = QCoro::waitFor(client->functions().invoke("send-sms", Json{{"type", "receipt"},
                                                                        {"store_id", store[0]["id"]},
                                                                        {"to", Json::array({"+15550007001"})},
                                                                        {"body", text},
                                                                        {"order_id", nullptr}}));
  ASSERT_TRUE(sms.ok()) << sms.error().toString().toStdString();
  // The recipient is recorded as the bare number, although the request carried a list.
  EXPECT_EQ(outboxRecipients(text), std::vector<std::string>{"+15550007001"});
}

// Runs client_check.mjs in a node process. The cases, keys and payloads go in through environment
// variables as JSON text, and the results come back as one JSON object per output line, told apart
// by "kind". The test takes part while the script runs, because the realtime check needs a row
// inserted at the right moment.
TEST(ClientEncoding, TheStandardJavaScriptClientWithItsDefaults) {
  const NamedStores& s = namedStores();
  const QString dir = QStringLiteral(KESTRIO_JS_CLIENT_DIR);
  ASSERT_TRUE(QFile::exists(dir + "/node_modules/@supabase/supabase-js/package.json"))
      << "the JavaScript client is not installed: run scripts/setup.sh";
  Json cases = Json::array();
  for (const RestCase& c : restCases()) {
    Json calls = c.js;
    // select has to be the first call: in the JavaScript client the filter methods exist only on
    // what select returns.
    if (calls.empty() || calls[0][0] != "select") calls.insert(calls.begin(), Json::array({"select", "name"}));
    cases.push_back({{"name", c.name}, {"table", "stores"}, {"calls", calls}});
  }
  cases.push_back(
      {{"name", "shaped"},
       {"table", "stores"},
       {"calls",
        Json::array({Json::array({"select", kShapedSelect}),
                     Json::array({"filter", "name", "in", "(" + quoted(s.names[5]) + "," + quoted(s.names[1]) + ")"}),
                     Json::array({"order", "name", {{"ascending", false}}})})}});
  const QByteArray file = sampleFile();
  const std::string smsText = "Order ready: " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  Json store = harness().query("SELECT id::text FROM app_public.stores WHERE org_id = $1 LIMIT 1", {s.org});
  ASSERT_TRUE(store.is_array() && store.size() == 1) << store.dump();
  const QString storeId = QString::fromStdString(store[0]["id"].get<std::string>());
  // Used both in the subscription's filter and in the inserted row. The two must stay equal, or
  // the change never reaches the script.
  const QString filterKey = storeId + ":js";

  // Starts from this process's own environment so that node is still found through PATH.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KESTRIO_URL", harness().url());
  env.insert("KESTRIO_ANON_KEY", harness().anonKey());
  env.insert("KESTRIO_SERVICE_KEY", harness().serviceKey());
  env.insert("KESTRIO_ACCESS_TOKEN", s.token);
  env.insert("KESTRIO_CASES", QString::fromStdString(cases.dump()));
  env.insert("KESTRIO_UPLOAD", QString::fromStdString(Json{{"bucket", "downloads"},
                                                           {"path", "js/blob.bin"},
                                                           {"contentType", "image/png"},
                                                           {"base64", file.toBase64().toStdString()}}
                                                          .dump()));
  env.insert("KESTRIO_SMS", QString::fromStdString(Json{
                                {"type", "receipt"},
                                {"store_id", storeId.toStdString()},
                                {"to", Json::array({"+15550007002"})},
                                {"body", smsText},
                                {"order_id", nullptr}}.dump()));
  env.insert("KESTRIO_REALTIME", QString::fromStdString(Json{{"channel", "js-events"},
                                                             {"table", "store_events"},
                                                             {"filter", "filter_key=eq." + filterKey.toStdString()}}
                                                            .dump()));
  QProcess node;
  node.setProcessEnvironment(env);
  // The script is named by a relative path, so node looks for it in this directory.
  node.setWorkingDirectory(dir);
  node.start("node", {"client_check.mjs"});
  ASSERT_TRUE(node.waitForStarted(10000)) << "node could not be started: " << node.errorString().toStdString();

  // Read lines as they come; once the channel is subscribed, insert the row it waits for.
  std::map<std::string, Json> rest;
  std::vector<Json> lines;
  // Holds output that has no line end yet. A read may stop in the middle of a line: after
  // {"a":1}\n{"b" the first object is parsed and {"b" waits for the next read.
  QByteArray pending;
  bool inserted = false;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 60000) {
    // Taken before the read on purpose. When the process ends during the wait, the loop goes round
    // once more with running false and drains the remaining output before it breaks; asking after
    // the read could lose the last lines.
    bool running = node.state() != QProcess::NotRunning;
    // The short wait lets the loop look at the 60-second limit again even when the script prints
    // nothing.
    if (running) node.waitForReadyRead(200);
    pending += node.readAllStandardOutput();
    int nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      Json line = Json::parse(pending.left(nl).toStdString(), nullptr, false);
      pending.remove(0, nl + 1);
      if (line.is_discarded()) continue;
      lines.push_back(line);
      if (line.value("kind", "") == "rest") rest[line.value("name", "")] = line;
      // A row inserted before the subscription stands would not be announced to it. The inserted
      // flag keeps a repeated SUBSCRIBED, as after a reconnect, from adding a second row.
      if (line.value("kind", "") == "subscribed" && line.value("status", "") == "SUBSCRIBED" && !inserted) {
        inserted = true;
        Json r = harness().query(
            "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
            "VALUES ($1, 'insert', 'msg', 'from-js-test', $2)",
            {storeId, filterKey});
        EXPECT_FALSE(r.is_object() && r.contains("error")) << r.dump();
      }
    }
    if (!running) break;
  }
  // Still running here means the 60 seconds are up. After the kill, the wait lets the exit status
  // settle; a killed process does not count as a normal exit, so the check below fails and prints
  // the script's errors.
  if (node.state() != QProcess::NotRunning) {
    node.kill();
    node.waitForFinished(5000);
  }
  // Reading empties the buffer, so the text is kept for all the messages below.
  std::string errors = node.readAllStandardError().toStdString();
  // Asserted first because the exit code means something only after a normal exit.
  ASSERT_EQ(node.exitStatus(), QProcess::NormalExit) << errors;
  EXPECT_EQ(node.exitCode(), 0) << errors;

  for (const RestCase& c : restCases()) {
    ASSERT_TRUE(rest.count(c.name)) << c.name << "\n" << errors;
    // Read through a const reference, where a missing key is not created: each "rest" line must
    // carry both "error" and "data".
    const Json& got = rest[c.name];
    EXPECT_TRUE(got["error"].is_null()) << c.name << ": " << got["error"].dump();
    EXPECT_EQ(sortedNames(got["data"]), expectedNames(c)) << c.name;
  }
  ASSERT_TRUE(rest.count("shaped")) << errors;
  EXPECT_EQ(rest["shaped"]["data"], shapedExpected());

  // Gives the first line of a kind, or a null value when the script printed none. Indexing that
  // null yields null again, so find("realtime")["vsn"] fails its comparison instead of throwing.
  auto find = [&](const char* kind) {
    for (const Json& l : lines)
      if (l.value("kind", "") == kind) return l;
    return Json();
  };
  Json upload = find("upload");
  ASSERT_TRUE(upload.is_object()) << errors;
  EXPECT_TRUE(upload["error"].is_null()) << upload.dump();
  // Compared as base64, since the bytes include zero and others that are not valid UTF-8 and could
  // not travel in a JSON line as they are.
  EXPECT_EQ(upload["downloaded"], file.toBase64().toStdString()) << "the file part, not the form, is stored";
  EXPECT_EQ(upload["type"], "image/png");
  // Looks at the stored object's own record too: the size must be the 277 bytes of sampleFile(),
  // without any of the multipart form around them.
  Json info = harness().query(
      "SELECT (metadata->>'size')::int AS size, metadata->>'mimetype' AS type, metadata->>'cacheControl' AS cache "
      "FROM storage.objects WHERE bucket_id = 'downloads' AND name = 'js/blob.bin'");
  ASSERT_EQ(info.size(), 1u) << info.dump();
  EXPECT_EQ(info[0]["size"], 277);
  EXPECT_EQ(info[0]["type"], "image/png");
  EXPECT_EQ(info[0]["cache"], "max-age=3600");

  Json function = find("function");
  EXPECT_TRUE(function.is_object() && function["error"].is_null()) << function.dump();
  EXPECT_EQ(outboxRecipients(smsText), std::vector<std::string>{"+15550007002"});

  EXPECT_EQ(find("realtime")["vsn"], "2.0.0") << "the client's default protocol is the one exercised";
  EXPECT_EQ(find("subscribed")["status"], "SUBSCRIBED") << find("subscribed").dump();
  Json change = find("change");
  // When no change arrived, the message shows the script's "timeout" line, if it printed one.
  ASSERT_TRUE(change.is_object()) << "no change reached the JavaScript client: " << find("timeout").dump();
  EXPECT_EQ(change["record"]["entity_id"], "from-js-test");
  EXPECT_EQ(change["record"]["filter_key"], filterKey.toStdString());
  EXPECT_TRUE(find("heartbeat").is_object()) << "no heartbeat was answered";
}
