// Realtime over a real WebSocket, storage and functions, against the real cluster.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWebSocket>

#include "backend/gateway/test/fixtures.h"
#include "backend/gateway/test/raw_connection.h"

using namespace kestrio::backend::testing;

namespace {

// The key travels in the query, so no header is needed to open the socket. The version picks the
// message form for the whole connection: "1.0.0" exchanges JSON objects and "2.0.0" five-element
// arrays, so a test must send and match the form it asked for here.
QString wsUrl(const QString& vsn = "1.0.0") {
  QString base = harness().url();
  base.replace("http://", "ws://");
  return base + "/realtime/v1/websocket?apikey=" + harness().anonKey() + "&vsn=" + vsn;
}

// Uses ref for both ref and join_ref, so later messages for the channel must repeat it as their
// join_ref. The subscription covers inserts only. A filter reads "column=eq.value" or
// "column=in.(a,b)", and an empty one is sent as empty text by tests that want no filter.
Json joinMessage(const QString& topic, const QString& filter, const QString& token, const char* ref,
                 const char* table = "store_events") {
  return {{"topic", topic.toStdString()},
          {"event", "phx_join"},
          {"payload",
           {{"config",
             {{"broadcast", {{"ack", false}, {"self", false}}},
              {"presence", {{"key", ""}}},
              {"postgres_changes", Json::array({{{"event", "INSERT"},
                                                 {"schema", "app_public"},
                                                 {"table", table},
                                                 {"filter", filter.toStdString()}}})}}},
            {"access_token", token.toStdString()}}},
          {"ref", ref},
          {"join_ref", ref}};
}

// The SQL names $3 before $2 because the columns run entity_id, filter_key while the arguments run
// filterKey, entityId. Swapping either list alone would file events under the wrong key. The
// default payload "null" is cast to a JSON null, not an SQL NULL.
void insertEvent(const QString& store, const QString& filterKey, const QString& entityId,
                 const QString& payload = "null") {
  Json r = harness().query(
      "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key, payload) "
      "VALUES ($1, 'insert', 'msg', $3, $2, $4::jsonb)",
      {store, filterKey, entityId, payload});
  // A failed query comes back as an object with an "error" member, not as an exception. ASSERT
  // leaves only this helper, so the calling test records the failure and carries on.
  ASSERT_FALSE(r.is_object() && r.contains("error")) << r.dump();
}

// A payload that makes the row too large for one notification.
QString largePayload() { return QString::fromStdString(Json{{"note", std::string(9000, 'x')}}.dump()); }

// The type is tested first because value() throws on anything but an object, and waitFor's result
// or a protocol 2.0.0 array need not be one.
bool isChange(const Json& m) { return m.is_object() && m.value("event", "") == "postgres_changes"; }

// Joins and waits for both the reply and the "Subscribed" system message.
void joinAndWait(WsClient& ws, const QString& topic, const QString& filter, const QString& token,
                 const char* table = "store_events") {
  // The ref is always "1", so each socket can join one channel this way, and later messages use
  // join_ref "1". Waiting for the system message as well as the reply matters: a row inserted
  // before the subscription is live might never be delivered, and tests insert as soon as this
  // returns.
  ws.send(joinMessage(topic, filter, token, "1", table));
  Json reply = ws.waitFor([](const Json& m) { return m.value("event", "") == "phx_reply"; });
  ASSERT_EQ(reply["payload"]["status"], "ok") << reply.dump();
  ASSERT_EQ(reply["payload"]["response"]["postgres_changes"].size(), 1u);
  Json sys = ws.waitFor([](const Json& m) { return m.value("event", "") == "system"; });
  ASSERT_EQ(sys["payload"]["status"], "ok") << sys.dump();
}

}  // namespace

// The row that must not arrive is inserted first. If the filter let it through, it would be the
// first change taken and the entity_id check would fail, without waiting for a timeout.
TEST(Realtime, InsertReachesTheMatchingFilterKeyOnly) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  QString topic = "realtime:store_events:" + t.storeA;
  joinAndWait(ws, topic, "filter_key=in.(" + t.storeA + "," + t.storeA + ":bar)", t.tokenA);

  insertEvent(t.storeA, t.storeA + ":kitchen", "not-for-this-station");
  insertEvent(t.storeA, t.storeA + ":bar", "for-the-bar");
  Json change = ws.waitFor(isChange);
  ASSERT_TRUE(change.is_object()) << "no change delivered";
  EXPECT_EQ(change["topic"], topic.toStdString());
  const Json& data = change["payload"]["data"];
  EXPECT_EQ(data["type"], "INSERT");
  EXPECT_EQ(data["table"], "store_events");
  EXPECT_EQ(data["record"]["entity_id"], "for-the-bar");
  EXPECT_EQ(data["record"]["store_id"], t.storeA.toStdString());
  EXPECT_TRUE(change["payload"]["ids"].is_array());
  // Silence cannot be waited for, so the test listens 300 ms longer and checks that nothing late
  // is another change. Other kinds of message are allowed.
  for (const Json& m : ws.drain(300)) EXPECT_FALSE(isChange(m)) << "unexpected delivery " << m.dump();
}

// The 9000-character note is above PostgreSQL's default limit of just under 8000 bytes for a
// notification, so the row cannot travel in one. The filter must hold on this path too, hence one
// large row for each of two keys, the unwanted one first.
TEST(Realtime, LargeRowsAreReReadAndStillFilteredByKey) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  QString topic = "realtime:large:" + t.storeA;
  joinAndWait(ws, topic, "filter_key=eq." + t.storeA + ":bar", t.tokenA);

  insertEvent(t.storeA, t.storeA + ":kitchen", "large-for-the-kitchen", largePayload());
  insertEvent(t.storeA, t.storeA + ":bar", "large-for-the-bar", largePayload());
  Json change = ws.waitFor(isChange);
  ASSERT_TRUE(change.is_object()) << "the large row for this filter was not delivered";
  const Json& record = change["payload"]["data"]["record"];
  EXPECT_EQ(record["entity_id"], "large-for-the-bar");
  EXPECT_EQ(record["payload"]["note"].get<std::string>().size(), 9000u) << "the whole row is re-read";
  for (const Json& m : ws.drain(300))
    EXPECT_FALSE(isChange(m)) << "delivered to another filter key: "
                              << m["payload"]["data"]["record"].value("entity_id", "");
}

// The gateway has to find a row again by its primary key, and here no single column identifies it:
// both rows share store_id and differ only in slot.
TEST(Realtime, LargeRowsOfATableKeyedByTwoColumnsAreDelivered) {
  const Tenants& t = tenants();
  // CREATE TABLE has no IF NOT EXISTS, so this setup works once per database and a second run
  // against the same one stops at the assert. The grant is what lets the member's token read the
  // rows.
  Json setup = harness().query(
      "CREATE TABLE app_public.rt_pairs (store_id uuid NOT NULL, slot text NOT NULL, body text, PRIMARY KEY (store_id, "
      "slot)); "
      "GRANT SELECT ON app_public.rt_pairs TO authenticated; "
      "ALTER PUBLICATION supabase_realtime ADD TABLE app_public.rt_pairs; "
      "SELECT realtime.sync_triggers(); NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(setup.is_object() && setup.contains("error")) << setup.dump();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  joinAndWait(ws, "realtime:pairs", "slot=eq.wanted", t.tokenA, "rt_pairs");
  // "other" goes in first, so a filter that ignored slot would show at the first change taken.
  // Each body is 9000 characters, built by the database itself.
  for (const char* slot : {"other", "wanted"}) {
    Json r = harness().query(
        "INSERT INTO app_public.rt_pairs (store_id, slot, body) VALUES ($1, $2, repeat('y', 9000))", {t.storeA, slot});
    ASSERT_FALSE(r.is_object() && r.contains("error")) << r.dump();
  }
  Json change = ws.waitFor(isChange);
  ASSERT_TRUE(change.is_object()) << "a large row keyed by two columns was lost";
  EXPECT_EQ(change["payload"]["data"]["record"]["slot"], "wanted");
  EXPECT_EQ(change["payload"]["data"]["record"]["body"].get<std::string>().size(), 9000u);
  for (const Json& m : ws.drain(300))
    EXPECT_FALSE(isChange(m)) << "delivered to another slot: " << m["payload"]["data"]["record"].value("slot", "");
}

TEST(Realtime, AccessTokenRefreshKeepsTheChannelAndAnExpiredOneClosesIt) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  QString topic = "realtime:refresh:" + t.storeA;
  joinAndWait(ws, topic, "filter_key=eq." + t.storeA + ":refresh", t.tokenA);
  auto tokenMessage = [&](const QString& token) {
    // The join_ref "1" is the one joinAndWait used, which ties this message to that channel and
    // not only to the socket.
    return Json{{"topic", topic.toStdString()},
                {"event", "access_token"},
                {"payload", {{"access_token", token.toStdString()}}},
                {"ref", "5"},
                {"join_ref", "1"}};
  };

  // Nothing waits for an answer before the insert. That is no race for the test, since the old and
  // the new token belong to the same user and the row is readable under either.
  ws.send(tokenMessage(harness().accessToken(t.userA, 7200)));
  insertEvent(t.storeA, t.storeA + ":refresh", "after-refresh");
  Json change = ws.waitFor(isChange);
  ASSERT_TRUE(change.is_object()) << "the channel stopped after a token refresh";
  EXPECT_EQ(change["payload"]["data"]["record"]["entity_id"], "after-refresh");

  // A lifetime of -60 seconds gives a correctly signed token that ran out a minute ago, so expiry
  // is the only ground for closing the channel.
  ws.send(tokenMessage(harness().accessToken(t.userA, -60)));
  Json sys = ws.waitFor([](const Json& m) { return m.value("event", "") == "system"; });
  ASSERT_TRUE(sys.is_object());
  EXPECT_EQ(sys["payload"]["status"], "error");
  EXPECT_NE(sys["payload"]["message"].get<std::string>().find("Token has expired"), std::string::npos) << sys.dump();
  Json closed = ws.waitFor([](const Json& m) { return m.value("event", "") == "phx_close"; });
  EXPECT_EQ(closed.value("topic", ""), topic.toStdString());
  // Inserted only after phx_close was seen. An earlier insert could still have been delivered
  // rightly, and the check below would then be unreliable.
  insertEvent(t.storeA, t.storeA + ":refresh", "after-expiry");
  for (const Json& m : ws.drain(300)) EXPECT_FALSE(isChange(m)) << "delivered after the channel closed: " << m.dump();
}

// The join itself succeeds, since asking for a foreign key is not an error; rows are held back at
// delivery. The two inserts fail for different reasons: "secret" matches the filter but is not
// readable, while "bobs-own" is readable but does not match.
TEST(Realtime, RowsTheSubscriberMayNotReadAreNotDelivered) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  // Bob (organisation B) asks for store A's feed: the filter matches, RLS does not.
  joinAndWait(ws, "realtime:spy", "filter_key=eq." + t.storeA, t.tokenB);
  insertEvent(t.storeA, t.storeA, "secret");
  insertEvent(t.storeB, t.storeB, "bobs-own");
  // Nothing should arrive, so there is no event to wait for and the test can only listen for a
  // fixed time. A shorter one would weaken it, as a late delivery would go unseen.
  for (const Json& m : ws.drain(500)) EXPECT_FALSE(isChange(m)) << m.dump();
}

TEST(Realtime, HeartbeatIsAnsweredAndRejoinAfterDropReceivesAgain) {
  const Tenants& t = tenants();
  // Both sockets join this same topic, so the second join shows that a dropped connection leaves
  // nothing behind that blocks the name.
  QString topic = "realtime:store_events:" + t.storeB;
  {
    WsClient ws(wsUrl());
    ASSERT_TRUE(ws.connected());
    joinAndWait(ws, topic, "filter_key=eq." + t.storeB, t.tokenB);
    ws.send(Json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", Json::object()}, {"ref", "7"}});
    // Matched by ref and not by event, because a join is answered with phx_reply as well. The
    // default is a null Json and not text, so messages with a missing or null ref can be compared
    // without a type error.
    Json hb = ws.waitFor([](const Json& m) { return m.value("ref", Json()) == "7"; });
    EXPECT_EQ(hb["event"], "phx_reply");
    EXPECT_EQ(hb["payload"]["status"], "ok");
    ws.close();  // the socket drops
  }
  WsClient again(wsUrl());
  ASSERT_TRUE(again.connected());
  joinAndWait(again, topic, "filter_key=eq." + t.storeB, t.tokenB);
  insertEvent(t.storeB, t.storeB, "after-rejoin");
  Json change = again.waitFor(isChange);
  ASSERT_TRUE(change.is_object());
  EXPECT_EQ(change["payload"]["data"]["record"]["entity_id"], "after-rejoin");
  again.send(Json{{"topic", topic.toStdString()},
                  {"event", "phx_leave"},
                  {"payload", Json::object()},
                  {"ref", "9"},
                  {"join_ref", "1"}});
  // phx_close is the sign that the channel has ended. The leave carries join_ref "1" to name the
  // join it undoes.
  Json left = again.waitFor([](const Json& m) { return m.value("event", "") == "phx_close"; });
  EXPECT_TRUE(left.is_object());
}

// Protocol 2.0.0 messages are [join_ref, ref, topic, event, payload].
bool isArrayEvent(const Json& m, const char* event) { return m.is_array() && m.size() == 5 && m[3] == event; }

TEST(Realtime, ProtocolTwoJoinsReceivesChangesAndAnswersHeartbeatsInArrays) {
  const Tenants& t = tenants();
  WsClient ws(wsUrl("2.0.0"));
  ASSERT_TRUE(ws.connected());
  const std::string topic = "realtime:v2:" + t.storeA.toStdString();
  Json join = joinMessage(QString::fromStdString(topic), "filter_key=eq." + t.storeA + ":v2", t.tokenA, "3");
  // Only the framing differs between protocol versions: the payload built for 1.0.0 is reused as
  // it is, and "3" fills both the join_ref and ref places, which the reply must repeat.
  ws.send(Json::array({"3", "3", topic, "phx_join", join["payload"]}));
  Json reply = ws.waitFor([](const Json& m) { return isArrayEvent(m, "phx_reply"); });
  ASSERT_TRUE(reply.is_array()) << "no join reply in array form";
  EXPECT_EQ(reply[0], "3");
  EXPECT_EQ(reply[1], "3");
  EXPECT_EQ(reply[2], topic);
  EXPECT_EQ(reply[4]["status"], "ok") << reply.dump();
  ASSERT_EQ(reply[4]["response"]["postgres_changes"].size(), 1u);
  Json sys = ws.waitFor([](const Json& m) { return isArrayEvent(m, "system"); });
  ASSERT_TRUE(sys.is_array());
  EXPECT_EQ(sys[4]["status"], "ok") << sys.dump();

  insertEvent(t.storeA, t.storeA + ":v2", "seen-by-v2");
  Json change = ws.waitFor([](const Json& m) { return isArrayEvent(m, "postgres_changes"); });
  ASSERT_TRUE(change.is_array()) << "no change delivered in array form";
  EXPECT_EQ(change[2], topic);
  EXPECT_EQ(change[4]["data"]["record"]["entity_id"], "seen-by-v2");
  // The join reply gives an id to each requested subscription, and a change lists the ids it
  // matched. Comparing the two shows that a client can route the change to the right listener.
  EXPECT_EQ(change[4]["ids"], Json::array({reply[4]["response"]["postgres_changes"][0]["id"]}));

  // A heartbeat belongs to the socket and not to a channel, so its join_ref is null and its topic
  // is "phoenix".
  ws.send(Json::array({nullptr, "8", "phoenix", "heartbeat", Json::object()}));
  Json beat = ws.waitFor([](const Json& m) { return isArrayEvent(m, "phx_reply") && m[1] == "8"; });
  ASSERT_TRUE(beat.is_array()) << "heartbeat not answered";
  EXPECT_EQ(beat[2], "phoenix");
  EXPECT_EQ(beat[4]["status"], "ok");

  // An object message is not this socket's language: ignored, as any non-message is.
  ws.send(Json{{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", Json::object()}, {"ref", "9"}});
  // The array test comes first, so m[1] is never read from an object. Other array messages may
  // arrive, but an answer to ref "9" would mean the object was understood.
  for (const Json& m : ws.drain(300)) EXPECT_TRUE(m.is_array() && m[1] != "9") << m.dump();
}

// A message past 64 KB is not read: the socket is closed with 1009 and the gateway holds
// none of it. One within the bound (a join with a long filter would be) is answered.
TEST(Realtime, AMessagePastTheBoundClosesTheSocketWith1009) {
  // The padding sits inside the payload, so the text stays a valid heartbeat at any size and
  // length is the only thing that can get it refused.
  auto heartbeat = [](qsizetype padding) {
    return QString::fromStdString(Json{
        {"topic", "phoenix"},
        {"event", "heartbeat"},
        {"payload", {{"pad", std::string(padding, 'p')}}},
        {"ref", "big"}}.dump());
  };
  {
    WsClient ws(wsUrl());
    ASSERT_TRUE(ws.connected());
    // 60 * 1024 is 61,440 characters of padding, and the JSON around it adds well under 4,096, so
    // the message stays below the 65,536 bound.
    ws.send(Json::parse(heartbeat(60 * 1024).toStdString()));
    Json reply = ws.waitFor([](const Json& m) { return m.value("ref", Json()) == "big"; });
    EXPECT_EQ(reply.value("event", ""), "phx_reply") << "a 60 KB message is answered";
  }
  // Read after the accepted message, so whatever memory that one cost is already in the baseline.
  // A reading of zero or less would make the growth check at the end meaningless.
  const long long before = processMemoryKb(harness().gatewayPid());
  ASSERT_GT(before, 0);
  // A bare QWebSocket is used because WsClient does not expose the close code.
  QWebSocket ws;
  // Runs events until the socket's state is no longer from, or the time is up.
  auto waitLeaving = [&ws](QAbstractSocket::SocketState from, int ms) {
    // The socket changes state only while Qt's events are processed, so the loop has to run them.
    // Running out of time is not reported here; the caller checks the state afterwards.
    QElapsedTimer clock;
    clock.start();
    while (ws.state() == from && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  };
  ws.open(QUrl(wsUrl()));
  waitLeaving(QAbstractSocket::ConnectingState, 5000);
  ASSERT_EQ(ws.state(), QAbstractSocket::ConnectedState);
  bool answered = false;
  QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString&) { answered = true; });
  ws.sendTextMessage(heartbeat(1 << 20));
  // Closing can take two steps, connected to closing and closing to unconnected. Each wait returns
  // at once if the socket is not in the state it names, so a connection that skips the closing
  // state is handled too.
  waitLeaving(QAbstractSocket::ConnectedState, 10000);
  waitLeaving(QAbstractSocket::ClosingState, 5000);
  EXPECT_NE(ws.state(), QAbstractSocket::ConnectedState) << "still open after a 1 MB message";
  // This is Qt's name for code 1009. A plain network drop would give another code, so the check
  // tells a deliberate refusal from a lost connection.
  EXPECT_EQ(ws.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
  EXPECT_FALSE(answered);
  EXPECT_LT(processMemoryKb(harness().gatewayPid()) - before, 4 * 1024) << "kB the gateway grew by";
}

// The constructor's result is not asserted, because the refusal may come at the handshake or just
// after it. Draining for 500 ms gives a close time to arrive before the state is read.
TEST(Realtime, UnknownProtocolVersionIsRefused) {
  WsClient ws(wsUrl("9.0.0"));
  ws.drain(500);
  EXPECT_FALSE(ws.connected());
}

// The socket opens with the project key alone; the user's token is first seen in the join. A bad
// one therefore gives an error reply on an open connection.
TEST(Realtime, BadTokenIsRefusedAtJoin) {
  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  ws.send(joinMessage("realtime:x", "", "not.a.jwt", "1"));
  Json reply = ws.waitFor([](const Json& m) { return m.value("event", "") == "phx_reply"; });
  EXPECT_EQ(reply["payload"]["status"], "error");
}

TEST(Storage, RoundTripListMoveSignAndRemove) {
  const Tenants& t = tenants();
  harness().query(
      "INSERT INTO storage.buckets (id, name, public) VALUES ('files', 'files', false) ON CONFLICT DO NOTHING");
  // PostgreSQL's CREATE POLICY has no IF NOT EXISTS, so the policy is dropped first to let the
  // setup run again. It covers signed-in users only, which is why the anonymous read further down
  // finds nothing.
  harness().query(
      "DROP POLICY IF EXISTS files_members ON storage.objects; "
      "CREATE POLICY files_members ON storage.objects FOR ALL TO authenticated "
      "USING (bucket_id = 'files') WITH CHECK (bucket_id = 'files')");
  Headers h = with(userHeaders(t.tokenA), "Content-Type", "text/plain");
  QString base = "/storage/v1/object/files/";
  // Sent without x-upsert, so the key must not exist yet. The next two uploads then show both
  // sides of the rule: the same key gives 409, and 200 once the header allows overwriting.
  Reply up = send("POST", base + "logs/day1.txt", "hello", h);
  ASSERT_EQ(up.status, 200) << up.body.toStdString();
  EXPECT_EQ(up.json()["Key"], "files/logs/day1.txt");
  EXPECT_EQ(send("POST", base + "logs/day1.txt", "again", h).status, 409);
  EXPECT_EQ(send("POST", base + "logs/day1.txt", "hello again", with(h, "x-upsert", "true")).status, 200);
  ASSERT_EQ(send("POST", base + "logs/deep/day2.txt", "two", h).status, 200);
  Reply down = send("GET", base + "logs/day1.txt", {}, h);
  ASSERT_EQ(down.status, 200);
  EXPECT_EQ(down.body, "hello again");
  EXPECT_EQ(down.header("Content-Type"), "text/plain");

  Reply list = post("/storage/v1/object/list/files", Json{{"prefix", "logs"}}, userHeaders(t.tokenA));
  ASSERT_EQ(list.status, 200) << list.body.toStdString();
  // A listing shows one level below the prefix. Of logs/day1.txt and logs/deep/day2.txt it returns
  // "day1.txt" and "deep"; the second stands for a folder, not a stored object, so its id is null.
  ASSERT_EQ(list.json().size(), 2u);
  EXPECT_EQ(list.json()[0]["name"], "day1.txt");
  EXPECT_EQ(list.json()[1]["name"], "deep");
  EXPECT_TRUE(list.json()[1]["id"].is_null());

  // Move takes keys relative to the bucket, unlike the "Key" of an upload reply, which starts with
  // the bucket's name.
  Reply move = post("/storage/v1/object/move",
                    Json{{"bucketId", "files"}, {"sourceKey", "logs/day1.txt"}, {"destinationKey", "archive/day1.txt"}},
                    userHeaders(t.tokenA));
  ASSERT_EQ(move.status, 200) << move.body.toStdString();
  EXPECT_EQ(send("GET", base + "logs/day1.txt", {}, h).status, 404);
  EXPECT_EQ(send("GET", base + "archive/day1.txt", {}, h).body, "hello again");

  Reply sign = post("/storage/v1/object/sign/files/archive/day1.txt", Json{{"expiresIn", 60}}, userHeaders(t.tokenA));
  ASSERT_EQ(sign.status, 200);
  // signedURL is relative to /storage/v1, so that part is put in front. No headers are sent: the
  // signature in the URL alone has to open an object of a private bucket.
  Reply signedGet =
      send("GET", "/storage/v1" + QString::fromStdString(sign.json()["signedURL"].get<std::string>()), {}, {});
  EXPECT_EQ(signedGet.status, 200);
  EXPECT_EQ(signedGet.body, "hello again");
  // Private bucket: no public read, and anonymous callers see nothing.
  EXPECT_EQ(send("GET", "/storage/v1/object/public/files/archive/day1.txt", {}, {}).status, 404);
  // A caller whom the policy leaves out gets the same 404 as for an object that does not exist.
  EXPECT_EQ(send("GET", base + "archive/day1.txt", {}, anonHeaders()).status, 404);

  Reply removed = send("DELETE", "/storage/v1/object/files", R"({"prefixes":["archive/day1.txt","missing.txt"]})",
                       userHeaders(t.tokenA));
  ASSERT_EQ(removed.status, 200);
  // Two names were asked for and one existed. The reply lists what was really removed, and a
  // missing name is not an error.
  ASSERT_EQ(removed.json().size(), 1u);
  EXPECT_EQ(removed.json()[0]["name"], "archive/day1.txt");
}

namespace {

// The form a browser or the JavaScript client sends for a Blob: the cache time as a
// field, then the file part with an empty field name.
QByteArray formBody(const QByteArray& boundary, const QByteArray& file, const QByteArray& type) {
  // Each delimiter is "--" plus the boundary, and the last one also ends in "--". The line break
  // before a delimiter belongs to the framing and not to the file, so a parser that keeps it would
  // store two bytes too many.
  return "--" + boundary +
         "\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n600\r\n"
         "--" +
         boundary + "\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: " + type +
         "\r\n\r\n" + file + "\r\n--" + boundary + "--\r\n";
}

}  // namespace

TEST(Storage, FormUploadStoresTheFileLikeARawUploadOfTheSameBytes) {
  QByteArray file;
  // Since 37 is odd, the first 256 steps produce each byte value once, zero and line breaks
  // included, so a text-minded parser would damage the file.
  for (int i = 0; i < 277; ++i) file += static_cast<char>((i * 37) % 256);
  // Plants something that looks like a delimiter but has another boundary, which must be kept as
  // data. Eight bytes replace eight, so the size stays 277.
  file.replace(100, 8, "\r\n--xy\r\n");
  const QByteArray boundary = "----formdata-undici-041733051289";
  const QString base = "/storage/v1/object/downloads/form-test/";
  Headers h = serviceHeaders();
  // The raw upload is the yardstick: same bytes, same type, no form around them. The form upload
  // is then compared with what this one returns.
  Reply raw = send("POST", base + "raw.png", file, with(with(h, "Content-Type", "image/png"), "x-upsert", "true"));
  ASSERT_EQ(raw.status, 200) << raw.body.toStdString();
  Headers form = with(h, "Content-Type", "multipart/form-data; boundary=" + boundary);
  Reply up = send("POST", base + "form.png", formBody(boundary, file, "image/png"), with(form, "x-upsert", "true"));
  ASSERT_EQ(up.status, 200) << up.body.toStdString();
  EXPECT_EQ(up.json()["Key"], "downloads/form-test/form.png");

  Reply a = send("GET", base + "raw.png", {}, h);
  Reply b = send("GET", base + "form.png", {}, h);
  ASSERT_EQ(b.status, 200);
  EXPECT_EQ(b.body.size(), 277);
  EXPECT_EQ(b.body, a.body) << "the form's framing was stored with the file";
  EXPECT_EQ(b.header("Content-Type"), "image/png");
  Reply info = send("GET", "/storage/v1/object/info/downloads/form-test/form.png", {}, h);
  EXPECT_EQ(info.json()["size"], 277);
  // The form's cacheControl field of 600 comes back as "max-age=600", so the fields before the
  // file are read and not just skipped.
  EXPECT_EQ(info.json()["cache_control"], "max-age=600");

  // Without x-upsert the same key is a duplicate, as for raw uploads.
  EXPECT_EQ(send("POST", base + "form.png", formBody(boundary, "other", "text/plain"), form).status, 409);
  struct Broken {
    const char* name;
    QByteArray contentType;
    QByteArray body;
  };
  // Each body or header lacks one thing. Chopping 4 bytes removes the final "--" and line break,
  // so the form ends in an ordinary delimiter and looks cut off. The third body is complete, but
  // its header does not say what the boundary is.
  const Broken broken[] = {
      {"no closing delimiter", "multipart/form-data; boundary=" + boundary,
       formBody(boundary, file, "image/png").chopped(4)},
      {"no file part", "multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n600\r\n--b--\r\n"},
      {"no boundary", "multipart/form-data", formBody(boundary, file, "image/png")},
  };
  for (const Broken& c : broken) {
    // The three cases share one key, so a single read after the loop shows whether any of them
    // left an object behind.
    Reply r = send("POST", base + "broken.png", c.body, with(h, "Content-Type", c.contentType));
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
  }
  EXPECT_EQ(send("GET", base + "broken.png", {}, h).status, 404) << "a refused upload stored nothing";
}

TEST(Storage, PathsThatEscapeAreRefused) {
  const Tenants& t = tenants();
  Headers h = with(userHeaders(t.tokenA), "Content-Type", "text/plain");
  // %2F is a slash and %5C a backslash, so the paths look harmless until they are decoded, and a
  // check on the undecoded text would miss them. The bucket position is tried as well as the
  // object name. The token is valid, which leaves the path as the cause of the 400.
  for (const char* path : {"/storage/v1/object/files/..%2F..%2Fetc%2Fpasswd", "/storage/v1/object/files/a/..%2Fb",
                           "/storage/v1/object/..%2Fx/y", "/storage/v1/object/files/a%5Cb"}) {
    Reply r = send("POST", path, "x", h);
    EXPECT_EQ(r.status, 400) << path << " " << r.body.toStdString();
  }
}

TEST(Functions, SendSmsAndSendEmailWriteTheOutbox) {
  const Tenants& t = tenants();
  const std::string store = t.storeA.toStdString();
  Reply sms =
      post("/functions/v1/send-sms", Json{{"store_id", store}, {"to", "+15550001111"}, {"body", "Table 4 is ready"}},
           userHeaders(t.tokenA));
  ASSERT_EQ(sms.status, 200) << sms.body.toStdString();
  Reply mail = post("/functions/v1/send-email",
                    Json{{"store_id", store}, {"to", "guest@example.test"}, {"subject", "Receipt"}, {"body", "Thanks"}},
                    userHeaders(t.tokenA));
  ASSERT_EQ(mail.status, 200);
  // The same kind of message without a store_id is refused, so a text must name the store it is
  // sent for.
  Reply unnamed =
      post("/functions/v1/send-sms", Json{{"to", "+15550001113"}, {"body", "No store"}}, userHeaders(t.tokenA));
  EXPECT_EQ(unnamed.status, 400) << unnamed.body.toStdString();
  // Ordered by id, which follows the order of the calls: the text message is row 0 and the email
  // row 1.
  Json rows = harness().query(
      "SELECT channel, recipient, subject, body FROM dev.outbox WHERE recipient IN ($1, $2) ORDER BY id",
      {"+15550001111", "guest@example.test"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["channel"], "sms");
  EXPECT_EQ(rows[0]["body"], "Table 4 is ready");
  EXPECT_EQ(rows[1]["subject"], "Receipt");
  Reply unknown = post("/functions/v1/no-such-function", Json::object(), userHeaders(t.tokenA));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.header("sb-error-code"), "NOT_FOUND");
  // Here the project key is present and the user's token is not. The ProjectKey test covers the
  // opposite case, so together they show that both are required.
  Headers keyOnly = {{"apikey", harness().anonKey().toUtf8()}};
  Reply noAuth = send("POST", "/functions/v1/send-sms", "{}", keyOnly);
  EXPECT_EQ(noAuth.status, 401);
  EXPECT_EQ(noAuth.header("sb-error-code"), "UNAUTHORIZED_NO_AUTH_HEADER");
}

TEST(Functions, SendSmsTakesTheProgramsRecipientListOrOneText) {
  const Tenants& t = tenants();
  struct Case {
    const char* name;
    Json to;
    int status;
    std::vector<std::string> rows;  // recipients written, in order
  };
  // A list is accepted or refused as a whole. In the mixed lists the first number is valid, yet no
  // row may be written for it, so the entries have to be checked before the first one is stored.
  const Case cases[] = {
      {"a list holding one number", Json::array({"+15550004001"}), 200, {"+15550004001"}},
      {"one text", "+15550004002", 200, {"+15550004002"}},
      {"a list of two", Json::array({"+15550004003", "+15550004004"}), 200, {"+15550004003", "+15550004004"}},
      {"an empty list", Json::array(), 400, {}},
      {"a list with a number in it", Json::array({"+15550004005", 15550004006}), 400, {}},
      {"a list with an empty text", Json::array({"+15550004007", ""}), 400, {}},
      {"a number", 15550004008, 400, {}},
  };
  int i = 0;
  for (const Case& c : cases) {
    // The counter and the store's id make each text unique, so the query below finds the rows of
    // this case alone. The third case, for example, sends "Your receipt 3 for " and the id, and
    // expects two rows.
    const std::string body = "Your receipt " + std::to_string(++i) + " for " + t.storeA.toStdString();
    Reply r = post("/functions/v1/send-sms",
                   Json{{"type", "receipt"},
                        {"store_id", t.storeA.toStdString()},
                        {"to", c.to},
                        {"body", body},
                        {"order_id", nullptr}},
                   userHeaders(t.tokenA));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
    std::vector<std::string> written;
    for (const Json& row :
         harness().query("SELECT recipient FROM dev.outbox WHERE channel = 'sms' AND body = $1 ORDER BY id",
                         {QString::fromStdString(body)}))
      written.push_back(row["recipient"]);
    EXPECT_EQ(written, c.rows) << c.name;
  }
}

TEST(Functions, SendEmailWritesTheNoticesThatCarryOnlyTheirFacts) {
  const Tenants& t = tenants();
  // Neither notice has a subject or a body; the gateway has to word them from the type and the
  // facts. The facts come in mixed forms, and daily_seq is a number here but text in the next
  // notice.
  Json state = {
      {"type", "order_state"},
      {"store_id", t.storeA.toStdString()},
      {"to", "ann@guest.test"},
      {"order_id", "o-57"},
      {"order_status", "READY"},
      {"order_data", {{"customer_name", "Ann"}, {"daily_seq", 57}, {"kind", "pickup"}, {"store_name", "Main Street"}}}};
  // A null order_id and an empty reason are accepted, so a notice may leave these facts blank.
  Json operation = {{"type", "order_operation"},
                    {"store_id", t.storeA.toStdString()},
                    {"to", "manager@store.test"},
                    {"order_id", nullptr},
                    {"operation", "VOID"},
                    {"order_data",
                     {{"daily_seq", "57"},
                      {"grand_total", "23.40"},
                      {"reason", ""},
                      {"store_name", "Main Street"},
                      {"cashier", "Dana"},
                      {"timestamp", "3/7 18:04"}}}};
  ASSERT_EQ(post("/functions/v1/send-email", state, userHeaders(t.tokenA)).status, 200);
  ASSERT_EQ(post("/functions/v1/send-email", operation, userHeaders(t.tokenA)).status, 200);
  Json rows = harness().query(
      "SELECT recipient, subject, body FROM dev.outbox WHERE channel = 'email' AND recipient IN ($1, $2) ORDER BY id",
      {"ann@guest.test", "manager@store.test"});
  ASSERT_EQ(rows.size(), 2u) << rows.dump();
  auto has = [](const Json& v, const char* part) { return v.get<std::string>().find(part) != std::string::npos; };
  // "ready for pickup" is not in the request. It has to be put together from the status READY and
  // the kind "pickup", while the other parts are copied facts.
  for (const char* part : {"Ann", "#57", "Main Street", "ready for pickup"})
    EXPECT_TRUE(has(rows[0]["body"], part)) << part;
  EXPECT_TRUE(has(rows[0]["subject"], "#57"));
  for (const char* part : {"VOID", "23.40", "Dana", "3/7 18:04"}) EXPECT_TRUE(has(rows[1]["body"], part)) << part;
  EXPECT_TRUE(has(rows[1]["subject"], "VOID"));
  // A state with no wording, or an unknown type without a text, is still refused.
  state["order_status"] = "LOST";
  // Only order_status differs from the notice accepted above, so the unknown state must be what is
  // refused.
  EXPECT_EQ(post("/functions/v1/send-email", state, userHeaders(t.tokenA)).status, 400);
  EXPECT_EQ(post("/functions/v1/send-email", Json{{"type", "other"}, {"to", "x@y.test"}}, userHeaders(t.tokenA)).status,
            400);
}

TEST(ProjectKey, StorageAndFunctionsRefuseCallsWithoutAValidKey) {
  const Tenants& t = tenants();
  QByteArray bearer = "Bearer " + t.tokenA.toUtf8();
  struct Case {
    const char* method;
    const char* path;
    const char* body;
  };
  // The last row names a function that does not exist and still expects 401, not the 404 a caller
  // with a key gets. The key is therefore checked before the name is looked up.
  const Case cases[] = {
      {"POST", "/storage/v1/object/list/downloads", R"({"prefix":""})"},
      {"POST", "/storage/v1/object/downloads/keyless.txt", "x"},
      {"GET", "/storage/v1/object/downloads/version.txt", ""},
      {"POST", "/functions/v1/send-sms", R"({"to":"+15550002222","body":"hi"})"},
      {"POST", "/functions/v1/no-such-function", "{}"},
  };
  for (const Case& c : cases) {
    // The user's token is valid in each attempt, so the project key alone can be what is refused.
    // The messages differ for a missing and an unknown key, and both are compared as exact text.
    Reply missing = send(c.method, c.path, c.body, {{"Authorization", bearer}});
    EXPECT_EQ(missing.status, 401) << c.path;
    EXPECT_EQ(missing.json().value("message", ""), "No API key found in request") << c.path;
    Reply wrong = send(c.method, c.path, c.body, {{"apikey", "not-a-key"}, {"Authorization", bearer}});
    EXPECT_EQ(wrong.status, 401) << c.path;
    EXPECT_EQ(wrong.json().value("message", ""), "Invalid API key") << c.path;
    // A user's access token is no project key.
    EXPECT_EQ(send(c.method, c.path, c.body, {{"apikey", t.tokenA.toUtf8()}, {"Authorization", bearer}}).status, 401)
        << c.path;
  }
  // The send-sms row was tried with no key, a made-up one and a user's token. An empty outbox
  // shows that none of them ran the function before being refused.
  EXPECT_TRUE(harness().query("SELECT 1 FROM dev.outbox WHERE recipient = '+15550002222'").empty());
}

TEST(Storage, PublicBucketObjectsAreServedWithoutKeyOrToken) {
  // Writing to a public bucket still needs rights, so the service key uploads the object. Only the
  // read below goes without headers.
  Headers h = with(serviceHeaders(), "Content-Type", "text/plain");
  ASSERT_EQ(
      send("POST", "/storage/v1/object/downloads/notes/public.txt", "for everyone", with(h, "x-upsert", "true")).status,
      200);
  Reply open = send("GET", "/storage/v1/object/public/downloads/notes/public.txt", {}, {});
  ASSERT_EQ(open.status, 200) << open.body.toStdString();
  EXPECT_EQ(open.body, "for everyone");
  EXPECT_EQ(open.header("Content-Type"), "text/plain");
  EXPECT_EQ(send("GET", "/storage/v1/object/public/downloads/notes/missing.txt", {}, {}).status, 404);
}

namespace {
// The counters cover the whole gateway and keep growing from test to test, so callers compare two
// readings and never a single value. EXPECT is used because gtest's ASSERT cannot be placed in a
// function that returns a value.
Json realtimeStats(const Headers& h) {
  Reply r = get("/debug/v1/stats", h);
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
  return r.json()["realtime"];
}

// Waits until the gateway has heard of more changes than before.
Json realtimeStatsAfter(const Json& before) {
  Json now;
  QElapsedTimer waited;
  waited.start();
  // The notification reaches the gateway some time after the insert has returned, hence the
  // polling. After 5 seconds the last reading is returned unchanged, and the caller's comparison
  // then reports the failure.
  do {
    now = realtimeStats(serviceHeaders());
  } while (now["notifications"] == before["notifications"] && waited.elapsed() < 5000);
  return now;
}
}  // namespace

TEST(RealtimeParsing, AChangeNoSubscriptionCanTakeIsCountedButNotParsed) {
  const Tenants& t = tenants();
  EXPECT_EQ(get("/debug/v1/stats", anonHeaders()).status, 403) << "the stats need the service key";
  Json setup = harness().query(
      "CREATE TABLE app_public.rt_quiet (id text PRIMARY KEY, store_id uuid NOT NULL); "
      "GRANT SELECT ON app_public.rt_quiet TO authenticated; "
      "ALTER PUBLICATION supabase_realtime ADD TABLE app_public.rt_quiet; "
      "SELECT realtime.sync_triggers(); NOTIFY pgrst, 'reload schema'");
  ASSERT_FALSE(setup.is_object() && setup.contains("error")) << setup.dump();
  // Another table's subscriber makes the gateway look at the change, not parse it.
  WsClient other(wsUrl());
  ASSERT_TRUE(other.connected());
  joinAndWait(other, "realtime:elsewhere:" + t.storeA, "filter_key=eq." + t.storeA, t.tokenA);
  Json before = realtimeStats(serviceHeaders());
  // A misspelt or removed counter would read as null both times, and the equality check below
  // would pass without proving anything.
  ASSERT_FALSE(before["payloads_parsed"].is_null()) << before.dump();
  Json r = harness().query("INSERT INTO app_public.rt_quiet VALUES ('unheard', $1)", {t.storeA});
  ASSERT_FALSE(r.is_object() && r.contains("error")) << r.dump();
  Json after = realtimeStatsAfter(before);
  EXPECT_GT(after["notifications"].get<long long>(), before["notifications"].get<long long>());
  // The change was counted but its payload left alone, since the only subscriber listens to
  // another table. The second half of the test is the counterpart: with a subscriber for rt_quiet,
  // the same counter has to rise.
  EXPECT_EQ(after["payloads_parsed"], before["payloads_parsed"]);

  WsClient ws(wsUrl());
  ASSERT_TRUE(ws.connected());
  joinAndWait(ws, "realtime:quiet", "", t.tokenA, "rt_quiet");
  r = harness().query("INSERT INTO app_public.rt_quiet VALUES ('heard', $1)", {t.storeA});
  ASSERT_FALSE(r.is_object() && r.contains("error")) << r.dump();
  Json change = ws.waitFor(isChange);
  ASSERT_TRUE(change.is_object()) << "the subscriber's change was not delivered";
  EXPECT_EQ(change["payload"]["data"]["record"]["id"], "heard");
  EXPECT_EQ(change["payload"]["data"]["table"], "rt_quiet");
  EXPECT_GT(realtimeStats(serviceHeaders())["payloads_parsed"].get<long long>(),
            after["payloads_parsed"].get<long long>());
  for (const Json& m : other.drain(200)) EXPECT_FALSE(isChange(m)) << m.dump();
}

namespace {

// A subscription to every change of store_events, without a filter: row-level security
// alone decides what the subscriber hears.
void joinEveryChange(WsClient& ws, const QString& topic, const QString& token) {
  // The "*" includes deletions, which the insert-only message of joinMessage would miss. The join
  // reply is not waited for and stays in the queue, which does no harm because heard() picks out
  // changes only.
  Json join = {{"topic", topic.toStdString()},
               {"event", "phx_join"},
               {"payload",
                {{"config",
                  {{"postgres_changes",
                    Json::array({{{"event", "*"}, {"schema", "app_public"}, {"table", "store_events"}}})}}},
                 {"access_token", token.toStdString()}}},
               {"ref", "1"},
               {"join_ref", "1"}};
  ws.send(join);
  Json sys = ws.waitFor([](const Json& m) { return m.value("event", "") == "system"; });
  ASSERT_EQ(sys["payload"]["status"], "ok") << sys.dump();
}

// The entity ids (deletions as "-" and the row's id) a subscriber heard, in order.
std::vector<std::string> heard(WsClient& ws, size_t expected, const std::map<std::string, std::string>& idToEntity) {
  std::vector<std::string> out;
  QElapsedTimer waited;
  waited.start();
  while (out.size() < expected && waited.elapsed() < 8000) {
    // The 8 seconds are a budget for the whole list and not for each message. If 3 seconds have
    // passed, the next wait gets 5000 ms. Running out ends the loop and returns a short list,
    // which then fails the comparison.
    Json m = ws.waitFor(isChange, 8000 - static_cast<int>(waited.elapsed()));
    if (!m.is_object()) break;
    const Json& data = m["payload"]["data"];
    if (data["type"] == "DELETE") {
      // A deletion is identified through the id in old_record, so the entity name is looked up in
      // the caller's map. An id the map does not know becomes "-?" and shows up in the comparison.
      auto it = idToEntity.find(data["old_record"].value("id", ""));
      out.push_back("-" + (it == idToEntity.end() ? std::string("?") : it->second));
    } else {
      out.push_back(data["record"].value("entity_id", ""));
    }
  }
  // Catches changes beyond the expected number. For a subscriber that should hear nothing, the
  // loop above does not run at all and this is the whole check.
  for (const Json& m : ws.drain(300))
    if (isChange(m)) out.push_back("unexpected " + m["payload"]["data"]["record"].value("entity_id", ""));
  return out;
}

// A new store of tenant A's organisation.
QString newStoreOfA(const char* name) {
  return QString::fromStdString(
      harness()
          .query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, $2) RETURNING id::text",
                 {tenants().orgA, QString(name)})[0]["id"]
          .get<std::string>());
}

// A device of the store's events feed, joined with the filter and token given.
std::unique_ptr<WsClient> deviceOn(const QString& store, const QString& filter, const QString& token) {
  // The join's asserts leave only joinAndWait, so this function returns a client either way.
  // Callers have to check connected() themselves before they rely on the device.
  auto ws = std::make_unique<WsClient>(wsUrl());
  if (ws->connected()) joinAndWait(*ws, "realtime:store_events:" + store, filter, token);
  return ws;
}

}  // namespace

// Ten members, each on ten devices signed in on their own: a change is re-read once per
// member, not once per device, and every device still hears it.
TEST(RealtimeFanout, SignInsOfOneMemberShareOneReread) {
  const Tenants& t = tenants();
  kestrio::backend::BackendHarness& h = harness();
  const QString store = newStoreOfA("Crowd");
  std::vector<std::unique_ptr<WsClient>> devices;
  for (int m = 0; m < 10; ++m) {
    QString user = h.createUser(QString("crowd-%1@tenant-a.test").arg(m));
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {t.orgA, user});
    for (int d = 0; d < 10; ++d) {
      // Each device has its own filter list, but the store's id is in all of them, so one event
      // with that key matches all 100 devices. The differing station keys keep the subscriptions
      // from being identical.
      devices.push_back(deviceOn(store,
                                 "filter_key=in.(" + store + "," + store + ":station-" + QString::number(d) + ")",
                                 h.accessToken(user)));
      ASSERT_TRUE(devices.back()->connected());
    }
  }
  Json before = realtimeStats(serviceHeaders());
  insertEvent(store, store, "for-the-crowd");
  // The second reading of the counters is taken only after each device has its change, so the
  // re-reads of this event are finished by then.
  for (size_t i = 0; i < devices.size(); ++i) {
    Json change = devices[i]->waitFor(isChange);
    ASSERT_TRUE(change.is_object()) << "device " << i << " heard nothing";
    EXPECT_EQ(change["payload"]["data"]["record"]["entity_id"], "for-the-crowd");
  }
  Json after = realtimeStats(serviceHeaders());
  const long long rereads = after["rereads"].get<long long>() - before["rereads"].get<long long>();
  EXPECT_LE(rereads, 10) << "re-read once per sign-in, not per member";
  // With 100 devices and 10 members, a re-read per device would give 100. Fewer than 10 is wrong
  // as well, because it would mean that one member's rights had decided for another.
  EXPECT_EQ(rereads, 10);
  // The ten members' re-reads share a single statement, so the number of database round trips does
  // not grow with the number of members.
  EXPECT_EQ(after["reread_statements"].get<long long>() - before["reread_statements"].get<long long>(), 1);
  for (auto& d : devices) d->abort();
}

// A store's change for many devices, committed just before another store's: the other
// store's change does not wait for all of the first one's sends, only for a slice of them.
TEST(RealtimeFanout, AnotherStoresChangeIsNotSentBehindABusyStoresWhole) {
  const Tenants& t = tenants();
  kestrio::backend::BackendHarness& h = harness();
  const QString rush = newStoreOfA("Rush");
  const QString tokenA = h.accessToken(t.userA);
  std::vector<std::unique_ptr<WsClient>> devices;
  for (int d = 0; d < 300; ++d) {
    // The 300 devices share one user and one token, so the load of this test lies in the sends and
    // not in re-reads.
    devices.push_back(deviceOn(rush, "filter_key=eq." + rush, tokenA));
    ASSERT_TRUE(devices.back()->connected());
  }
  std::unique_ptr<WsClient> other = deviceOn(t.storeB, "filter_key=eq." + t.storeB, t.tokenB);
  ASSERT_TRUE(other->connected());
  Json before = realtimeStats(serviceHeaders());
  constexpr int kPairs = 3;
  for (int i = 0; i < kPairs; ++i) {
    const QString n = QString::number(i);
    insertEvent(rush, rush, "rush-" + n);
    insertEvent(t.storeB, t.storeB, "quiet-" + n);
    // Each device must take its change before the next pair is inserted. That keeps the pairs
    // apart, and the counter then adds up three separate contests.
    for (size_t d = 0; d < devices.size(); ++d) {
      Json change = devices[d]->waitFor(isChange);
      ASSERT_TRUE(change.is_object()) << "device " << d << " heard nothing of pair " << i;
      EXPECT_EQ(change["payload"]["data"]["record"]["entity_id"], ("rush-" + n).toStdString());
    }
    Json change = other->waitFor(isChange);
    ASSERT_TRUE(change.is_object()) << "the other store heard nothing of pair " << i;
    EXPECT_EQ(change["payload"]["data"]["record"]["entity_id"], ("quiet-" + n).toStdString());
  }
  Json after = realtimeStats(serviceHeaders());
  // Sixteen targets a turn: the quiet store's change waits for one turn of the busy one's
  // at most, not for the rest of its three hundred.
  EXPECT_LE(after["delivery_sends_waited"].get<long long>() - before["delivery_sends_waited"].get<long long>(),
            kPairs * 16);
  for (auto& d : devices) d->abort();
  other->abort();
}

// Two stores' changes interleaved, then a deletion: each member's devices hear their own
// store's changes alone, in commit order; the service key hears both stores in commit
// order (their re-reads run side by side); the anonymous key hears nothing.
TEST(RealtimeFanout, EachSubscriberHearsWhatItMayReadInCommitOrder) {
  const Tenants& t = tenants();
  kestrio::backend::BackendHarness& h = harness();
  // The name is more than a label: its first letters decide below what the listener should hear.
  // 's' expects both stores, "al" store A and 'b' store B. The second letter is needed to tell
  // "alice" from "anonymous", so renaming a listener changes its expectations.
  struct Listener {
    const char* name;
    QString token;
    std::unique_ptr<WsClient> ws;
    std::vector<std::string> expected;
  };
  std::vector<Listener> listeners;
  listeners.push_back({"alice's till", h.accessToken(t.userA), nullptr, {}});
  listeners.push_back({"alice's phone", h.accessToken(t.userA), nullptr, {}});
  listeners.push_back({"bob", h.accessToken(t.userB), nullptr, {}});
  listeners.push_back({"service key", h.serviceKey(), nullptr, {}});
  listeners.push_back({"anonymous key", h.anonKey(), nullptr, {}});
  for (Listener& l : listeners) {
    l.ws = std::make_unique<WsClient>(wsUrl());
    ASSERT_TRUE(l.ws->connected());
    joinEveryChange(*l.ws, QString("realtime:order:") + l.name, l.token);
  }
  std::map<std::string, std::string> idToEntity;
  std::string firstOfA;
  for (int i = 0; i < 15; ++i) {
    for (const auto& [store, name] : {std::pair{t.storeA, "a"}, std::pair{t.storeB, "b"}}) {
      const std::string entity = std::string(name) + std::to_string(i);
      Json r = h.query(
          "INSERT INTO app_public.store_events (store_id, event_type, entity_type, entity_id, filter_key) "
          "VALUES ($1::uuid, 'insert', 'msg', $2, $1::text) RETURNING id::text",
          {store, QString::fromStdString(entity)});
      ASSERT_TRUE(r.is_array() && r.size() == 1) << r.dump();
      // Filled as the rows are created, because the deletion further down is recognised by row id
      // only.
      idToEntity[r[0]["id"]] = entity;
      if (entity == "a0") firstOfA = r[0]["id"];
      for (Listener& l : listeners)
        if (l.name[0] == 's' || (name[0] == 'a' ? l.name[0] == 'a' && l.name[1] == 'l' : l.name[0] == 'b'))
          l.expected.push_back(entity);
    }
  }
  // Deleted after the last insert, so in commit order "-a0" has to be the final entry for those
  // who may hear it.
  Json r = h.query("DELETE FROM app_public.store_events WHERE id = $1::uuid", {QString::fromStdString(firstOfA)});
  ASSERT_FALSE(r.is_object() && r.contains("error")) << r.dump();
  for (Listener& l : listeners)
    if (l.name[0] == 's' || (l.name[0] == 'a' && l.name[1] == 'l')) l.expected.push_back("-a0");
  // Comparing whole lists checks content, order and number at once. The two store A listeners
  // expect 15 inserts and a deletion, 16 in all; the store B listener expects 15, the service key
  // 31 and the anonymous key none.
  for (Listener& l : listeners) EXPECT_EQ(heard(*l.ws, l.expected.size(), idToEntity), l.expected) << l.name;
  for (Listener& l : listeners) l.ws->abort();
}

// Sign-ins of one member share a re-read because nothing the policies run reads the
// claims of the sign-in itself; a policy or function that did would need them kept.
TEST(RealtimeFanout, NoPolicyOrFunctionReadsTheClaimsOfTheSignInItself) {
  // Searches the source of functions outside the system schemas and the expressions of the
  // policies. The pattern finds a claim's name in quotes, as a "claim." setting or read from
  // jwt(). It matches text and not meaning, so a function that quotes 'exp' for another purpose is
  // listed too.
  Json found = harness().query(
      "WITH code AS ("
      "  SELECT n.nspname || '.' || p.proname AS name, p.prosrc AS body FROM pg_proc p "
      "    JOIN pg_namespace n ON n.oid = p.pronamespace "
      "   WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg_toast%' "
      "  UNION ALL "
      "  SELECT 'policy ' || polname, coalesce(pg_get_expr(polqual, polrelid), '') || ' ' || "
      "         coalesce(pg_get_expr(polwithcheck, polrelid), '') FROM pg_policy) "
      "SELECT name FROM code "
      "WHERE body ~ '(''(session_id|iat|exp|nbf|amr|jti)''|claim\\.(session_id|iat|exp|nbf|amr|jti)|jwt\\(\\)\\s*->>?\\s*''(session_id|iat|exp|nbf|amr|jti)'')' "
      "ORDER BY 1");
  // A failed query yields an object, so this must come first: the emptiness check below is only
  // meaningful for a real list. That check prints the names of the functions or policies found.
  ASSERT_TRUE(found.is_array()) << found.dump();
  EXPECT_TRUE(found.empty()) << found.dump();
}
