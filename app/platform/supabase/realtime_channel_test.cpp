/*
 * Runs the realtime client and its channels over a real local WebSocket while the test plays the
 * server's half by hand. A fixture points a SupabaseClient at the fake server, subscribes a
 * channel, answers the join and gathers statuses and changes in plain vectors for the tests to
 * read. Frames arrive only while the event loop runs, so tests that look for a later frame note
 * the current frame count, trigger something, then wait for a frame beyond that count. The last
 * tests call the message parser and the filter builder directly, without a socket.
 */
#include "app/platform/supabase/realtime_channel.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include "app/platform/supabase/realtime_client.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"

namespace kestrio::supabase {
namespace {

using testing::waitUntil;

// A realtime server the test drives by hand: it records every frame and answers only when told.
class FakeRealtimeServer : public QObject {
 public:
  FakeRealtimeServer() : server_("fake", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free port; url() reads the chosen one back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      // A reconnect replaces socket_, so send() and drop() act on the newest connection, while
      // `frames` keeps growing across connections. The QWebSocketServer owns the sockets it hands
      // out.
      socket_ = server_.nextPendingConnection();
      url_ = socket_->requestUrl();
      connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        Json frame = Json::parse(text.toStdString());
        frames.push_back(frame);
        // Heartbeats are answered here so that tests about other things don't lose their socket.
        // The reply must echo the beat's own ref, since the client ignores any other.
        if (answerHeartbeats && frame["topic"] == "phoenix") {
          send({{"topic", "phoenix"},
                {"event", "phx_reply"},
                {"ref", frame["ref"]},
                {"payload", {{"status", "ok"}, {"response", Json::object()}}}});
        }
      });
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
  void send(const Json& frame) { socket_->sendTextMessage(QString::fromStdString(frame.dump())); }
  // abort() cuts the connection without a closing handshake, as a lost network would.
  void drop() { socket_->abort(); }
  const QUrl& requestUrl() const { return url_; }

  // The latest frame with this event, once it has arrived.
  std::optional<Json> waitFor(const char* event, size_t after = 0) {
    // `after` is an index into `frames`: with 5 frames recorded, passing 5 looks only at the sixth
    // and later. The loop doesn't stop at a match, so the last one wins. The result is empty when
    // no such frame came before waitUntil gave up.
    std::optional<Json> found;
    waitUntil([&] {
      for (size_t i = after; i < frames.size(); ++i) {
        if (frames[i]["event"] == event) found = frames[i];
      }
      return found.has_value();
    });
    return found;
  }
  // Echoes the request's ref, by which a reply is matched to its request. `response` carries the
  // server's subscription ids when a join is answered.
  void replyOk(const Json& request, Json response = Json::object()) {
    send({{"topic", request["topic"]},
          {"event", "phx_reply"},
          {"ref", request["ref"]},
          {"join_ref", request["ref"]},
          {"payload", {{"status", "ok"}, {"response", std::move(response)}}}});
  }

  std::vector<Json> frames;
  bool answerHeartbeats = true;

 private:
  QWebSocketServer server_;
  QWebSocket* socket_ = nullptr;
  QUrl url_;
};

// Keeps each status and its error at the same index. The callback captures `this`, so the log must
// stay in place for as long as a channel may report to it.
struct StatusLog {
  std::vector<ChannelStatus> statuses;
  std::vector<std::optional<SupabaseError>> errors;
  RealtimeChannel::StatusCallback callback() {
    return [this](ChannelStatus s, const std::optional<SupabaseError>& e) {
      statuses.push_back(s);
      errors.push_back(e);
    };
  }
  bool saw(ChannelStatus s) const { return std::find(statuses.begin(), statuses.end(), s) != statuses.end(); }
};

struct RealtimeFixture {
  // A default RealtimeOptions keeps the normal timings; tests about heartbeats, timeouts or
  // rejoining pass short ones.
  explicit RealtimeFixture(RealtimeOptions realtime = {}) {
    SupabaseOptions options;
    options.url = server.url();
    options.anonKey = "anon.jwt";
    options.realtime = realtime;
    client = std::make_unique<SupabaseClient>(options);
  }
  // Subscribes the store-events channel and answers the join with subscription id 7.
  RealtimeChannel* subscribeStoreEvents() {
    channel = client->realtime().channel("store_events:s1");
    // The listener goes in before subscribe() because the filters travel inside the join. The
    // filter builder returns an optional; two values are under its limit, so it can be
    // dereferenced.
    channel->onPostgresChanges(
        {"INSERT", "app_public", "store_events", *realtimeInFilter("filter_key", {"s1", "s1:Bar 1"})},
        [this](const RealtimeChange& change) { changes.push_back(change); });
    channel->subscribe(status.callback());
    join = server.waitFor("phx_join");
    // ASSERT macros work only in functions that return void, so a missing join doesn't stop here:
    // `join` stays empty and the test has to check it.
    if (join) {
      server.replyOk(
          *join,
          {{"postgres_changes",
            Json::array({{{"id", 7}, {"event", "INSERT"}, {"schema", "app_public"}, {"table", "store_events"}}})}});
    }
    waitUntil([&] { return status.saw(ChannelStatus::subscribed); });
    return channel;
  }
  // Builds a change as the server sends it. `ids` names the subscriptions it is meant for, which
  // the channel compares with the ids from the join reply; `ref` is null because it answers no
  // request.
  Json change(Json ids, Json record) {
    return {{"topic", "realtime:store_events:s1"},
            {"event", "postgres_changes"},
            {"ref", nullptr},
            {"payload",
             {{"ids", std::move(ids)},
              {"data",
               {{"schema", "app_public"},
                {"table", "store_events"},
                {"type", "INSERT"},
                {"commit_timestamp", "2025-11-19T00:22:40.877Z"},
                {"record", std::move(record)},
                {"errors", nullptr}}}}}};
  }

  // Declared before `client`, so the server is destroyed after it and the client never outlives
  // its peer.
  FakeRealtimeServer server;
  std::unique_ptr<SupabaseClient> client;
  RealtimeChannel* channel = nullptr;
  StatusLog status;
  std::optional<Json> join;
  std::vector<RealtimeChange> changes;
};

TEST(RealtimeChannel, JoinCarriesTheSubscriptionAndDeliversMatchingInserts) {
  RealtimeFixture f;
  f.subscribeStoreEvents();
  ASSERT_TRUE(f.join);
  EXPECT_EQ(f.server.requestUrl().path(), "/realtime/v1/websocket");
  QUrlQuery query(f.server.requestUrl());
  EXPECT_EQ(query.queryItemValue("apikey"), "anon.jwt");
  EXPECT_EQ(query.queryItemValue("vsn"), "1.0.0");
  const Json& join = *f.join;
  EXPECT_EQ(join["topic"], "realtime:store_events:s1");
  // A join is its own reference: later messages of this channel carry the same value as join_ref.
  EXPECT_EQ(join["ref"], join["join_ref"]);
  // The raw string needs the x delimiter because the JSON itself contains a bracket followed by a
  // quote, which would end a plain one.
  EXPECT_EQ(
      join["payload"]["config"]["postgres_changes"],
      Json::parse(
          R"x([{"event":"INSERT","schema":"app_public","table":"store_events","filter":"filter_key=in.(s1,s1:Bar 1)"}])x"));
  // No token was set, so the join falls back to the anon key.
  EXPECT_EQ(join["payload"]["access_token"], "anon.jwt");
  // Comparing the whole list also proves that no other status came before or after.
  ASSERT_EQ(f.status.statuses, std::vector{ChannelStatus::subscribed});

  f.server.send(f.change(Json::array({8}), {{"id", "other"}}));  // another subscription's change
  f.server.send(f.change(Json::array({7}), {{"id", "e1"}, {"filter_key", "s1"}}));
  // One socket keeps its frames in order, so once the change for id 7 is here, the one for id 8
  // has already been handled. A size of exactly 1 therefore shows that it was dropped, not merely
  // late.
  ASSERT_TRUE(waitUntil([&] { return !f.changes.empty(); }));
  ASSERT_EQ(f.changes.size(), 1u);
  EXPECT_EQ(f.changes[0].record["id"], "e1");
  EXPECT_EQ(f.changes[0].type, "INSERT");
  EXPECT_EQ(f.changes[0].table, "store_events");
}

TEST(RealtimeChannel, NewAccessTokenIsPushedToJoinedChannels) {
  RealtimeFixture f;
  f.subscribeStoreEvents();
  size_t before = f.server.frames.size();
  f.client->realtime().setAuth("user.jwt.2");
  std::optional<Json> push = f.server.waitFor("access_token", before);
  ASSERT_TRUE(push);
  EXPECT_EQ((*push)["topic"], "realtime:store_events:s1");
  EXPECT_EQ((*push)["payload"]["access_token"], "user.jwt.2");
  // The push names the join it belongs to, so its join_ref is the ref of the first join.
  EXPECT_EQ((*push)["join_ref"], (*f.join)["ref"]);
}

TEST(RealtimeChannel, UnsubscribeLeavesAndReportsClosed) {
  RealtimeFixture f;
  RealtimeChannel* channel = f.subscribeStoreEvents();
  // The coroutine runs at once up to its first suspension, which is how phx_leave goes out before
  // anyone waits for the task. The reply has to be sent before QCoro::waitFor, or the wait would
  // last until the leave times out.
  auto leaving = channel->unsubscribe();
  std::optional<Json> leave = f.server.waitFor("phx_leave");
  ASSERT_TRUE(leave);
  EXPECT_EQ((*leave)["topic"], "realtime:store_events:s1");
  f.server.replyOk(*leave);
  QCoro::waitFor(std::move(leaving));
  EXPECT_EQ(f.status.statuses.back(), ChannelStatus::closed);
  EXPECT_FALSE(channel->isJoined());
}

TEST(RealtimeChannel, LostConnectionReportsChannelError) {
  RealtimeFixture f;
  f.subscribeStoreEvents();
  f.server.drop();
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  ASSERT_TRUE(f.status.errors.back());
  EXPECT_EQ(f.status.errors.back()->kind, SupabaseError::Kind::network);
  // The client clears its open state before it tells the channels, so a channel that reports the
  // error already sees a closed connection.
  EXPECT_FALSE(f.client->realtime().isConnected());
}

TEST(RealtimeChannel, ResubscribeAfterErrorJoinsAgainWithANewRef) {
  RealtimeFixture f;
  RealtimeChannel* channel = f.subscribeStoreEvents();
  Json firstJoin = *f.join;
  f.server.drop();
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  // Counted after the drop, so the first phx_join lies below this index and can't be taken for the
  // new one.
  size_t before = f.server.frames.size();
  channel->subscribe(f.status.callback());
  std::optional<Json> rejoin = f.server.waitFor("phx_join", before);
  ASSERT_TRUE(rejoin);
  // The client's ref counter runs on across sockets, so a late answer to the first join can't
  // match the second.
  EXPECT_NE((*rejoin)["ref"], firstJoin["ref"]);
}

// Attempt 0 waits 20 ms and every later one 40 ms, because the last delay repeats. This keeps the
// rejoin tests short.
RealtimeOptions quickRejoin() {
  RealtimeOptions o;
  o.reconnectAfter = {std::chrono::milliseconds(20), std::chrono::milliseconds(40)};
  return o;
}

size_t countEvents(const std::vector<Json>& frames, const char* event, const std::string& topic) {
  return std::count_if(frames.begin(), frames.end(),
                       [&](const Json& j) { return j["event"] == event && j["topic"] == topic; });
}

TEST(RealtimeChannel, AfterTheSocketDropsJoinedChannelsRejoinWithTheCurrentToken) {
  RealtimeFixture f(quickRejoin());
  f.subscribeStoreEvents();
  Json firstJoin = *f.join;
  StatusLog manualStatus;
  RealtimeChannel* manual = f.client->realtime().channel("manual");
  manual->setRejoin(false);
  manual->subscribe(manualStatus.callback());
  // The frame count is read after subscribe() but before the event loop runs again, so the join of
  // "manual" still lands beyond it and the store-events join is skipped.
  std::optional<Json> manualJoin = f.server.waitFor("phx_join", f.server.frames.size());
  ASSERT_TRUE(manualJoin);
  f.server.replyOk(*manualJoin);
  ASSERT_TRUE(waitUntil([&] { return manualStatus.saw(ChannelStatus::subscribed); }));

  f.client->realtime().setAuth("user.jwt.renewed");  // the first join went with the anon key
  // Frames from the token push may still arrive after this count; waitFor passes over them because
  // it looks for phx_join only.
  size_t before = f.server.frames.size();
  f.server.drop();
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  std::optional<Json> rejoin = f.server.waitFor("phx_join", before);
  ASSERT_TRUE(rejoin) << "no rejoin after the socket came back";
  EXPECT_EQ((*rejoin)["topic"], "realtime:store_events:s1");
  EXPECT_NE((*rejoin)["ref"], firstJoin["ref"]);
  EXPECT_EQ((*rejoin)["payload"]["access_token"], "user.jwt.renewed");
  EXPECT_EQ((*rejoin)["payload"]["config"], firstJoin["payload"]["config"]);
  // The server gives a new subscription id, 9 instead of 7. The change sent below with id 9 gets
  // through only if the channel took over the new id with the second join.
  f.server.replyOk(*rejoin, {{"postgres_changes", Json::array({{{"id", 9}}})}});
  ASSERT_TRUE(waitUntil([&] { return f.status.statuses.back() == ChannelStatus::subscribed; }));
  EXPECT_TRUE(f.channel->isJoined());
  f.server.send(f.change(Json::array({9}), {{"id", "after-rejoin"}}));
  ASSERT_TRUE(waitUntil([&] { return !f.changes.empty(); }));
  EXPECT_EQ(f.changes.back().record["id"], "after-rejoin");

  // The channel whose owner reconnects by itself is left alone.
  EXPECT_EQ(manualStatus.statuses.back(), ChannelStatus::channelError);
  EXPECT_FALSE(manual->isJoined());
  // `frames` covers both connections, so a count of 1 means the original join and no second one.
  // By now both channels have been told that the new socket is open, so a rejoin would have had
  // its chance.
  EXPECT_EQ(countEvents(f.server.frames, "phx_join", "realtime:manual"), 1u);
}

TEST(RealtimeChannel, AServerSideChannelErrorRejoinsOnTheSameSocket) {
  RealtimeFixture f(quickRejoin());
  f.subscribeStoreEvents();
  // Taken before the error is sent, since the rejoin may follow it within 20 ms.
  size_t before = f.server.frames.size();
  // Only the channel fails here. The socket stays up, so the rejoin depends on the channel's own
  // timer and not on a reconnect.
  f.server.send({{"topic", "realtime:store_events:s1"},
                 {"event", "phx_error"},
                 {"ref", (*f.join)["ref"]},
                 {"join_ref", (*f.join)["ref"]},
                 {"payload", Json::object()}});
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  std::optional<Json> rejoin = f.server.waitFor("phx_join", before);
  ASSERT_TRUE(rejoin);
  EXPECT_NE((*rejoin)["ref"], (*f.join)["ref"]);
  f.server.replyOk(*rejoin);
  ASSERT_TRUE(waitUntil([&] { return f.status.statuses.back() == ChannelStatus::subscribed; }));
  EXPECT_TRUE(f.client->realtime().isConnected());
}

TEST(RealtimeChannel, RefusedJoinAndSystemErrorReportChannelError) {
  RealtimeFixture f;
  RealtimeChannel* channel = f.client->realtime().channel("c");
  channel->subscribe(f.status.callback());
  std::optional<Json> join = f.server.waitFor("phx_join");
  ASSERT_TRUE(join);
  f.server.send(
      {{"topic", "realtime:c"},
       {"event", "phx_reply"},
       {"ref", (*join)["ref"]},
       {"payload",
        {{"status", "error"}, {"response", {{"reason", "InvalidJWTExpiration: Token has expired 300 seconds ago"}}}}}});
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  // The code is the part of the reason before the colon.
  EXPECT_EQ(f.status.errors.back()->code, "InvalidJWTExpiration");

  // A second fixture has its own server and client, so the refused channel above can't affect it.
  // This failure comes after a successful join, as a system event with no ref, and its message is
  // passed on unchanged.
  RealtimeFixture g;
  g.subscribeStoreEvents();
  g.server.send(
      {{"topic", "realtime:store_events:s1"},
       {"event", "system"},
       {"ref", nullptr},
       {"payload",
        {{"extension", "postgres_changes"}, {"status", "error"}, {"message", "Subscribing to PostgreSQL failed"}}}});
  ASSERT_TRUE(waitUntil([&] { return g.status.saw(ChannelStatus::channelError); }));
  EXPECT_EQ(g.status.errors.back()->message, "Subscribing to PostgreSQL failed");
}

TEST(RealtimeChannel, UnansweredJoinTimesOut) {
  // The first value is the heartbeat interval and the second the join timeout. With 25 s between
  // beats, no heartbeat falls into the 200 ms the join waits.
  RealtimeFixture f(RealtimeOptions{std::chrono::milliseconds(25000), std::chrono::milliseconds(200)});
  f.client->realtime().channel("c")->subscribe(f.status.callback());
  ASSERT_TRUE(f.server.waitFor("phx_join"));
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::timedOut); }));
}

TEST(RealtimeSocket, HeartbeatsKeepTheSocketAndAMissedReplyDropsIt) {
  RealtimeFixture f(RealtimeOptions{std::chrono::milliseconds(30), std::chrono::milliseconds(10000)});
  f.subscribeStoreEvents();
  auto heartbeats = [&] {
    return std::count_if(f.server.frames.begin(), f.server.frames.end(),
                         [](const Json& j) { return j["event"] == "heartbeat"; });
  };
  // A beat is sent only when the one before it was answered, so three beats prove at least two
  // replies were accepted.
  ASSERT_TRUE(waitUntil([&] { return heartbeats() >= 3; }));
  std::optional<Json> beat = f.server.waitFor("heartbeat");
  EXPECT_EQ((*beat)["topic"], "phoenix");
  EXPECT_TRUE((*beat)["payload"].is_object());
  EXPECT_FALSE(f.status.saw(ChannelStatus::channelError));

  // The next beat still goes out and stays pending; the tick after it, 30 ms later, finds it
  // unanswered and closes the socket.
  f.server.answerHeartbeats = false;
  ASSERT_TRUE(waitUntil([&] { return f.status.saw(ChannelStatus::channelError); }));
  EXPECT_FALSE(f.client->realtime().isConnected());
}

TEST(RealtimeMessage, ParsesEnvelopesAndChangePayloads) {
  EXPECT_FALSE(PhoenixMessage::parse("not json"));
  // Valid JSON is not enough: an envelope without a topic is refused.
  EXPECT_FALSE(PhoenixMessage::parse(R"({"event":"x"})"));
  std::optional<PhoenixMessage> reply =
      PhoenixMessage::parse(R"({"topic":"phoenix","event":"phx_reply","ref":26,"payload":null})");
  ASSERT_TRUE(reply);
  // A numeric ref becomes text, because the client compares refs as strings; a null payload
  // becomes an empty object, so readers needn't check for null.
  EXPECT_EQ(reply->ref, "26");
  EXPECT_TRUE(reply->payload.is_object());

  // The older client-side names are read too.
  std::optional<RealtimeChange> old = RealtimeChange::fromPayload(Json::parse(
      R"({"data":{"schema":"app_public","table":"t","eventType":"UPDATE","new":{"id":1},"old":{"id":1}}})"));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->type, "UPDATE");
  EXPECT_EQ(old->record["id"], 1);
  // A change that names neither its table nor its type is refused.
  EXPECT_FALSE(RealtimeChange::fromPayload(Json::parse(R"({"data":{"schema":"app_public"}})")));

  EXPECT_EQ(realtimeInFilter("filter_key", {"s1", "s1:Bar"}), "filter_key=in.(s1,s1:Bar)");
}

// Each case pairs raw values with the exact filter text. Colons and spaces need no quotes; a
// comma, bracket, quote, backslash or empty value puts that one value in quotes, and inner quotes
// and backslashes get a backslash. So s1:a\b, with one backslash, comes out quoted with two, while
// a plain s1 beside a quoted value stays bare.
TEST(RealtimeInFilter, QuotesValuesThatWouldSplitOrCloseTheList) {
  struct Case {
    const char* name;
    QStringList values;
    const char* expected;
  };
  const Case cases[] = {
      {"plain keys as they are", {"s1", "s1:Bar 1"}, "filter_key=in.(s1,s1:Bar 1)"},
      {"comma and brackets", {"s1", "s1:Bar (2), upstairs"}, R"(filter_key=in.(s1,"s1:Bar (2), upstairs"))"},
      {"a quote is escaped", {R"(s1:"VIP")"}, R"(filter_key=in.("s1:\"VIP\""))"},
      {"a backslash is escaped", {R"(s1:a\b)"}, R"(filter_key=in.("s1:a\\b"))"},
      {"an empty key stays a value", {"s1", ""}, R"(filter_key=in.(s1,""))"},
  };
  for (const Case& c : cases) EXPECT_EQ(realtimeInFilter("filter_key", c.values), c.expected) << c.name;

  QStringList many;
  // Exactly the maximum number of values is accepted; one more gives no filter at all rather than
  // a shortened list.
  for (int i = 0; i < kMaxInFilterValues; ++i) many << QString::number(i);
  EXPECT_TRUE(realtimeInFilter("filter_key", many));
  many << "one more";
  EXPECT_FALSE(realtimeInFilter("filter_key", many));
}

}  // namespace
}  // namespace kestrio::supabase
