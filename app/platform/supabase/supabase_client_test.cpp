/*
 * Runs the real client, its auth, storage and functions parts against a fake HTTP server, and
 * checks both the requests that arrive and the results that come back. A test gives the server a
 * handler that picks the answer by path, method or header, then drives each coroutine to its end
 * with QCoro::waitFor. Recorded requests are read by index in order of arrival, so a call added in
 * the middle of a test shifts the indexes after it. Session tests read the store directly as well
 * as the client, since a session has to change in both. Expiry is measured on a clock the test
 * sets, so no test waits for a token to run out.
 */
#include "app/platform/supabase/supabase_client.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <qcoro/qcorotask.h>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/pkce.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/test/fake_http_server.h"
#include "app/utils/log.h"
#include "common/testing/free_port.h"

namespace kestrio::supabase {
namespace {

using testing::FakeHttpServer;
using testing::FakeResponse;
using testing::RecordedRequest;

// Start of the fixture's clock. Expiry stamps are written relative to it, so a token is due or not
// whatever the machine's clock says.
constexpr qint64 kStart = 1'700'000'000;  // seconds

// Serves both as the server's token answer and as the stored session in signIn(), so the store's
// format and the wire format have to stay readable by the same parser. `expires_in` is fixed at
// 3600 even where a test passes an `expiresAt` further away.
QByteArray sessionBody(const char* access, const char* refresh, qint64 expiresAt) {
  Json json = {{"access_token", access},   {"token_type", "bearer"},
               {"expires_in", 3600},       {"expires_at", expiresAt},
               {"refresh_token", refresh}, {"user", {{"id", "u1"}, {"email", "w@example.com"}}}};
  return QByteArray::fromStdString(json.dump());
}

// Bodies are compared as parsed JSON, so spacing in the sent text does not matter, while a missing
// or extra field still fails a whole-object comparison.
Json bodyOf(const RecordedRequest& request) { return Json::parse(request.body.toStdString()); }

// A client over the fake server with a clock the test moves and a store it can look into.
struct ClientFixture {
  // The parameter hides the member of the same name: the initializer tests the parameter, and the
  // body has to say `this->store`. With a null argument the plain name would hand the client a
  // null store; the client would then make its own, and stored() would look into a different one.
  explicit ClientFixture(FakeHttpServer::Handler handler, std::shared_ptr<AuthSessionStore> store = nullptr)
      : server(std::move(handler)), store(store ? store : std::make_shared<MemorySessionStore>()) {
    SupabaseOptions options;
    // The extra slash exercises the trimming in the client's constructor, without which joined
    // paths would hold "//".
    options.url = server.url() + "/";
    // Does not start with "sb_", so anonKeyIsJwt() holds and the key doubles as the bearer while
    // nobody is signed in.
    options.anonKey = "anon.jwt.key";
    options.sessionStore = this->store;
    // Read on each call, so a change to `nowSecs` takes effect at once. The lambda holds `this`,
    // so the fixture must stay where it was built.
    options.nowMs = [this] { return nowSecs * 1000; };
    client = std::make_unique<SupabaseClient>(options);
  }
  // Asks the store and not the client, so it shows what would survive a restart. Empty when
  // nothing is kept under the key.
  std::optional<QByteArray> stored(const char* key) { return QCoro::waitFor(store->load(key)); }
  // Plants a session in the store and lets initialize() pick it up, with no request to the server.
  // Tests can therefore count their own first call as request 0. The token has a full 3600 s left,
  // so it is not due for renewal.
  void signIn(const char* access = "a1", const char* refresh = "r1") {
    QCoro::waitFor(store->save("session", sessionBody(access, refresh, nowSecs + 3600)));
    QCoro::waitFor(client->auth().initialize());
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(client->auth().session());
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // client goes while the server, the store and the clock it uses still exist.
  FakeHttpServer server;
  std::shared_ptr<AuthSessionStore> store;
  qint64 nowSecs = kStart;
  std::unique_ptr<SupabaseClient> client;
};

// Collects the auth events a listener sees.
struct AuthEvents {
  QObject context;
  std::vector<AuthState> seen;
  // The callback holds `this`, so the struct must not move while it listens; the QObject member
  // already rules out copying it.
  void listen(SupabaseAuth& auth) {
    auth.onAuthStateChange(&context, [this](const AuthState& s) { seen.push_back(s); });
  }
  // Drops the sessions and keeps the order, so one comparison checks which events came, how many
  // and in what sequence.
  std::vector<AuthChangeEvent> events() const {
    std::vector<AuthChangeEvent> out;
    for (const auto& s : seen) out.push_back(s.event);
    return out;
  }
};

// Walks through the whole sign-in by emailed code: listen, initialize, request the code, verify
// it, then look at the store, the events and the log.
TEST(SupabaseAuthFlow, EmailCodeSignInStoresTheSessionAndNeverLogsIt) {
  QStringList logged;
  // Set before the client is built, so lines logged during construction count too. Tag, message
  // and detail are joined so that a token in any of the three is found.
  setLogSink([&](LogLevel, const QString& tag, const QString& message, const QString& detail) {
    logged << tag + message + detail;
  });
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/otp") return FakeResponse{200, "{}"};
    if (r.path() == "/auth/v1/verify")
      return FakeResponse{200, sessionBody("access-secret", "refresh-secret", kStart + 3600)};
    return FakeResponse{404, "{}"};
  });
  AuthEvents early;
  // Listening before initialize() is what lets this listener see the initial state as an event of
  // its own, here one without a session.
  early.listen(f.client->auth());
  QCoro::waitFor(f.client->auth().initialize());

  ApiResult<Done> sent = QCoro::waitFor(f.client->auth().signInWithOtpEmail("w@example.com"));
  ASSERT_TRUE(sent.ok()) << sent.error().toString().toStdString();
  const RecordedRequest& otp = f.server.requests().at(0);
  Json otpBody = bodyOf(otp);
  EXPECT_EQ(otpBody["email"], "w@example.com");
  EXPECT_EQ(otpBody["create_user"], true);
  EXPECT_EQ(otpBody["code_challenge_method"], "s256");
  EXPECT_EQ(otp.headers.value("apikey"), "anon.jwt.key");
  // No session exists yet, so the bearer falls back to the anon key. After sign-in the same header
  // carries the access token.
  EXPECT_EQ(otp.headers.value("authorization"), "Bearer anon.jwt.key");
  // The challenge belongs to the verifier kept for the link flow.
  std::optional<QByteArray> verifier = f.stored("code-verifier");
  ASSERT_TRUE(verifier);
  EXPECT_EQ(codeChallengeS256(*verifier).toStdString(), otpBody["code_challenge"].get<std::string>());

  ApiResult<AuthSession> session = QCoro::waitFor(f.client->auth().verifyOtp("email", "w@example.com", "123456"));
  ASSERT_TRUE(session.ok()) << session.error().toString().toStdString();
  Json verifyBody = bodyOf(f.server.requests().at(1));
  // The whole object is compared, so the verify request may not carry any field beyond these
  // three.
  EXPECT_EQ(verifyBody, Json::parse(R"({"type":"email","email":"w@example.com","token":"123456"})"));
  EXPECT_EQ(session->accessToken, "access-secret");
  std::optional<QByteArray> kept = f.stored("session");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->contains("refresh-secret"));
  // Signing in with the code also uses up the link flow: its verifier is removed from the store.
  EXPECT_FALSE(f.stored("code-verifier"));

  EXPECT_EQ(early.events(), (std::vector{AuthChangeEvent::initialSession, AuthChangeEvent::signedIn}));
  EXPECT_FALSE(early.seen[0].session);
  // A listener that comes later gets the last state at once.
  AuthEvents late;
  late.listen(f.client->auth());
  ASSERT_EQ(late.events(), std::vector{AuthChangeEvent::signedIn});
  EXPECT_EQ(late.seen[0].session->userId(), "u1");

  // The sink writes into the local `logged` by reference, so it has to be taken out before that
  // list is read and goes out of scope.
  setLogSink({});
  for (const QString& line : logged) {
    EXPECT_FALSE(line.contains("access-secret") || line.contains("refresh-secret")) << line.toStdString();
  }
}

// Type "sms" puts the number under "phone" where the email flow uses "email", and no code
// challenge is sent. Neither call needs initialize() to have run first.
TEST(SupabaseAuthFlow, SmsCodeRequestAndVerifyUsePhone) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/otp") return FakeResponse{200, R"({"message_id":"m1"})"};
    return FakeResponse{200, sessionBody("a1", "r1", kStart + 3600)};
  });
  ASSERT_TRUE(QCoro::waitFor(f.client->auth().signInWithOtpPhone("+4915112345678")).ok());
  ASSERT_TRUE(QCoro::waitFor(f.client->auth().verifyOtp("sms", "+4915112345678", "654321")).ok());
  Json otp = bodyOf(f.server.requests().at(0));
  EXPECT_EQ(otp["phone"], "+4915112345678");
  EXPECT_EQ(otp["channel"], "sms");
  EXPECT_FALSE(otp.contains("code_challenge"));
  EXPECT_EQ(bodyOf(f.server.requests().at(1)),
            Json::parse(R"({"type":"sms","phone":"+4915112345678","token":"654321"})"));
}

TEST(SupabaseAuthFlow, RefusedCodeIsAServiceErrorWithItsCode) {
  ClientFixture f([](const RecordedRequest&) {
    return FakeResponse{403, R"({"code":"otp_expired","message":"Token has expired or is invalid"})"};
  });
  // The backend's code and message must reach the caller unchanged, and a refused code must leave
  // no session behind.
  ApiResult<AuthSession> result = QCoro::waitFor(f.client->auth().verifyOtp("email", "w@example.com", "000000"));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().isServiceError());
  EXPECT_EQ(result.error().code, "otp_expired");
  EXPECT_EQ(result.error().message, "Token has expired or is invalid");
  EXPECT_FALSE(f.client->auth().session());
}

TEST(SupabaseAuthFlow, LinkCodeIsExchangedWithTheKeptVerifier) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/otp") return FakeResponse{200, "{}"};
    return FakeResponse{200, sessionBody("a1", "r1", kStart + 3600)};
  });
  ASSERT_TRUE(QCoro::waitFor(f.client->auth().signInWithOtpEmail("w@example.com")).ok());
  QByteArray challenge =
      QByteArray::fromStdString(bodyOf(f.server.requests().at(0))["code_challenge"].get<std::string>());
  ASSERT_TRUE(QCoro::waitFor(f.client->auth().exchangeCodeForSession("code-1")).ok());
  const RecordedRequest& exchange = f.server.requests().at(1);
  EXPECT_EQ(exchange.target, "/auth/v1/token?grant_type=pkce");
  Json body = bodyOf(exchange);
  EXPECT_EQ(body["auth_code"], "code-1");
  // Does the check a PKCE server would do: hash the verifier sent with the exchange and compare it
  // with the challenge sent when the link was requested.
  EXPECT_EQ(codeChallengeS256(QByteArray::fromStdString(body["code_verifier"].get<std::string>())), challenge);
}

// Two requests that both find the token due have to share one renewal. A second one would send
// "r1" again after it was already exchanged for "r2".
TEST(SupabaseTokenRefresh, DueTokenIsRenewedOnceForConcurrentRequests) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/token") return FakeResponse{200, sessionBody("a2", "r2", kStart + 10'000)};
    if (r.headers.value("authorization") != "Bearer a2")
      return FakeResponse{401, R"({"code":"PGRST301","message":"JWT expired"})"};
    return FakeResponse{200, "[]"};
  });
  f.signIn();
  // 3600 - 30 puts the clock at 3570 s, leaving the token 30 s: still valid, but close enough to
  // its end to be renewed ahead of the request.
  f.nowSecs += 3600 - 30;  // inside the renewal margin
  // A QCoro task starts running when it is called, so both requests are under way before either is
  // waited for. Waiting for the first before making the second would test nothing concurrent.
  auto first = f.client->from("orders").select().execute();
  auto second = f.client->from("stores").select().execute();
  ApiResult<PostgrestResponse> a = QCoro::waitFor(std::move(first));
  ApiResult<PostgrestResponse> b = QCoro::waitFor(std::move(second));
  ASSERT_TRUE(a.ok()) << a.error().toString().toStdString();
  ASSERT_TRUE(b.ok()) << b.error().toString().toStdString();
  EXPECT_EQ(f.server.countPath("/auth/v1/token"), 1);
  // The refresh being request 0 shows that the renewal came before the table reads and was not a
  // reaction to a 401.
  EXPECT_EQ(bodyOf(f.server.requests().at(0)), Json::parse(R"({"refresh_token":"r1"})"));
  std::optional<QByteArray> kept = f.stored("session");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->contains("\"r2\""));
}

// By the clock this token has an hour left, so only the 401 tells the client that it is refused.
// The path is: read with "a1", 401, refresh to "a2", read again. "PGRST301" has eight characters,
// so it does not look like an SQLSTATE and tokenMayBeStale() lets the refresh happen.
TEST(SupabaseTokenRefresh, UnauthorizedAnswerRefreshesAndRetriesOnce) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/token") return FakeResponse{200, sessionBody("a2", "r2", kStart + 3600)};
    if (r.headers.value("authorization") == "Bearer a2") return FakeResponse{200, R"([{"id":1}])"};
    return FakeResponse{401, R"({"code":"PGRST301","message":"JWT expired"})"};
  });
  f.signIn();
  AuthEvents events;
  events.listen(f.client->auth());
  ApiResult<PostgrestResponse> result = QCoro::waitFor(f.client->from("orders").select().execute());
  ASSERT_TRUE(result.ok()) << result.error().toString().toStdString();
  EXPECT_EQ(result->data, Json::parse(R"([{"id":1}])"));
  EXPECT_EQ(f.server.countPath("/rest/v1/orders"), 2);
  EXPECT_EQ(f.server.countPath("/auth/v1/token"), 1);
  // The first event is the current state, handed over on listening; the refresh adds exactly one
  // more.
  EXPECT_EQ(events.events(), (std::vector{AuthChangeEvent::initialSession, AuthChangeEvent::tokenRefreshed}));
}

// "42501" matches the five-character SQLSTATE pattern, so tokenMayBeStale() says no despite the
// 401. The insert is sent once and the token endpoint is not touched.
TEST(SupabaseTokenRefresh, MissingRightsDoNotRefreshTheToken) {
  ClientFixture f([](const RecordedRequest&) {
    return FakeResponse{401, R"({"code":"42501","message":"permission denied for table orders"})"};
  });
  f.signIn();
  ApiResult<PostgrestResponse> result = QCoro::waitFor(f.client->from("orders").insert(Json{{"id", 1}}).execute());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "42501");
  EXPECT_EQ(f.server.countPath("/auth/v1/token"), 0);
  EXPECT_EQ(f.server.countPath("/rest/v1/orders"), 1);
}

TEST(SupabaseTokenRefresh, RefusedRefreshTokenSignsOut) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/auth/v1/token") {
      return FakeResponse{
          400, R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})"};
    }
    return FakeResponse{401, R"({"code":"PGRST301","message":"JWT expired"})"};
  });
  f.signIn();
  AuthEvents events;
  events.listen(f.client->auth());
  ApiResult<PostgrestResponse> result = QCoro::waitFor(f.client->from("orders").select().execute());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().status, 401);
  // When the refresh fails, send() returns the first 401 answer and not the refresh error, so the
  // caller sees why its own request was refused.
  EXPECT_EQ(result.error().code, "PGRST301");
  EXPECT_FALSE(f.client->auth().session());
  // The stored copy has to go as well, or the next start would restore a session the server has
  // already rejected.
  EXPECT_FALSE(f.stored("session"));
  EXPECT_EQ(events.events().back(), AuthChangeEvent::signedOut);

  ApiResult<AuthSession> again = QCoro::waitFor(f.client->auth().refreshSession());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind, SupabaseError::Kind::noSession);
}

TEST(SupabaseTokenRefresh, NetworkFailureKeepsTheSession) {
  // The failure is a 503 whose body is not JSON. Unlike a refused refresh token it may pass, so it
  // counts as retryable and the session stays in memory and in the store.
  ClientFixture f([](const RecordedRequest&) { return FakeResponse{503, "busy"}; });
  f.signIn();
  ApiResult<AuthSession> result = QCoro::waitFor(f.client->auth().refreshSession());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().isRetryable());
  EXPECT_TRUE(f.client->auth().session());
  EXPECT_TRUE(f.stored("session"));
}

TEST(SupabaseSession, RestoredAfterRestartWithoutNetwork) {
  QTemporaryDir dir;
  // Nothing exists at this path yet, so the store has to cope with a first run.
  auto store = std::make_shared<FileSessionStore>(dir.path() + "/auth");
  {
    // The inner scope ends the first client before the second one starts, as a restart would. The
    // second gets a new store object over the same path, so the session can only come from disk.
    ClientFixture f(
        [](const RecordedRequest&) {
          return FakeResponse{200, sessionBody("a1", "r1", kStart + 3600)};
        },
        store);
    ASSERT_TRUE(QCoro::waitFor(f.client->auth().verifyOtp("email", "w@example.com", "123456")).ok());
  }
  ClientFixture restarted(
      [](const RecordedRequest&) {
        return FakeResponse{500, "{}"};
      },
      std::make_shared<FileSessionStore>(dir.path() + "/auth"));
  QCoro::waitFor(restarted.client->auth().initialize());
  AuthEvents events;
  events.listen(restarted.client->auth());
  ASSERT_EQ(events.events(), std::vector{AuthChangeEvent::initialSession});
  ASSERT_TRUE(events.seen[0].session);
  EXPECT_EQ(events.seen[0].session->accessToken, "a1");
  // The clock starts at `kStart` again and the token has 3600 s left, so restoring it needs no
  // request. The 500 handler would expose one that relied on the answer.
  EXPECT_TRUE(restarted.server.requests().isEmpty());
}

// A 404 for an unknown session means there is nothing left to end on the server, so sign-out
// reports success and still clears the client and the store.
TEST(SupabaseSession, SignOutClearsEvenWhenTheServerNoLongerKnowsTheSession) {
  ClientFixture f([](const RecordedRequest&) {
    return FakeResponse{404, R"({"code":"session_not_found","message":"x"})"};
  });
  f.signIn();
  ASSERT_TRUE(QCoro::waitFor(f.client->auth().signOut(SignOutScope::local)).ok());
  EXPECT_EQ(f.server.requests().at(0).target, "/auth/v1/logout?scope=local");
  EXPECT_EQ(f.server.requests().at(0).headers.value("authorization"), "Bearer a1");
  EXPECT_FALSE(f.client->auth().session());
  EXPECT_FALSE(f.stored("session"));
}

TEST(SupabaseTransport, UnreachableServerIsANetworkError) {
  // No server is started on this port, so the reply ends without an HTTP status. sendWithBearer()
  // tells a network error from a timeout in that branch.
  const int port = kestrio::testing::freeLoopbackPort();
  SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
  options.anonKey = "k";
  SupabaseClient client(options);
  ApiResult<PostgrestResponse> result = QCoro::waitFor(client.from("orders").select().execute());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, SupabaseError::Kind::network);
  EXPECT_TRUE(result.error().isRetryable());
}

// The bytes of a gzip member holding `data`.
QByteArray gzipped(const QByteArray& data) {
  // Zeroed fields make zlib use its own allocator.
  z_stream z{};
  // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of its
  // own.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound() gives the largest size the output can reach, so a single deflate() with
  // Z_FINISH is enough and must end the stream. It depends on the settings above, so it is called
  // after deflateInit2.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
  // zlib declares its input pointer without const but only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return out;
}

// A day's report read: 12 MB of rows that compress well past Qt's own bomb check is read
// whole; an answer cut short, or one that is not a list of rows, is an error and never
// fewer rows or none.
TEST(SupabaseTransport, AnAnswerIsReadWholeOrIsAnError) {
  // A row takes about 296 bytes with its comma, so 42000 rows make about 12.4 MB, past the 10 MiB
  // or so where Qt begins to check the ratio.
  constexpr int kRows = 42000;
  QByteArray rows = "[";
  for (int i = 0; i < kRows; ++i) {
    if (i) rows += ',';
    rows += QByteArray::fromStdString(Json{{"id", i},
                                           {"store_id", "3f1c0c52-7d2b-4d8e-9a57-1c9d7e0b2a64"},
                                           {"item", "Ramen"},
                                           {"qty", 1},
                                           {"note", std::string(200, 'x')}}
                                          .dump());
  }
  rows += "]";
  // This and the ratio check below guard the test itself: with a smaller or less compressible body
  // the first case would pass even without the raised threshold.
  ASSERT_GT(rows.size(), 12 * 1000 * 1000);
  const QByteArray packed = gzipped(rows);
  ASSERT_GT(rows.size() / packed.size(), 40) << "compressed well enough for Qt's check to stop it";
  // `kind` is read only for cases that fail, so the successful one leaves it out.
  struct Case {
    const char* name;
    FakeResponse answer;
    bool ok;
    SupabaseError::Kind kind;
  };
  // Failures come from two stages. In the second case 10 bytes arrive where 4096 were announced; a
  // 200 explains no error, so errorExplainedByStatus() rejects the answer before its valid JSON is
  // looked at. The last three get through the transport and are refused when the body is decoded
  // as rows.
  const Case cases[] = {
      {"12 MB of gzip", FakeResponse{200, packed, {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}},
       true},
      {"a body cut short that reads as JSON",
       FakeResponse{200, R"([{"id":1}])", {{"Content-Type", "application/json"}}, 0, 4096}, false,
       SupabaseError::Kind::network},
      // Qt does not report a gzip member cut short: what it gives is the rows' beginning,
      // which is no JSON.
      {"a gzip body cut short",
       FakeResponse{200, packed.left(packed.size() / 2), {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}, 0,
                    packed.size()},
       false, SupabaseError::Kind::decode},
      {"an object where rows are asked", FakeResponse{200, R"({"message":"rows"})"}, false,
       SupabaseError::Kind::decode},
      {"an empty body where rows are asked", FakeResponse{200, ""}, false, SupabaseError::Kind::decode},
  };
  for (const Case& c : cases) {
    FakeHttpServer server([&](const RecordedRequest&) { return c.answer; });
    SupabaseOptions options;
    options.url = server.url();
    options.anonKey = "k";
    SupabaseClient client(options);
    ApiResult<PostgrestResponse> result = QCoro::waitFor(client.from("order_facts").select().execute());
    ASSERT_EQ(result.ok(), c.ok) << c.name << ": " << (result.ok() ? "" : result.error().toString().toStdString());
    if (c.ok) {
      ASSERT_TRUE(result->data.is_array()) << c.name;
      // The count and the last id, 41999, together show that the end of the list arrived and not
      // just its beginning.
      EXPECT_EQ(result->data.size(), static_cast<size_t>(kRows)) << c.name;
      EXPECT_EQ(result->data.back()["id"], kRows - 1) << c.name;
    } else {
      EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error().toString().toStdString();
    }
  }
}

TEST(SupabaseTransport, RefusedQueryIsNotSent) {
  ClientFixture f([](const RecordedRequest&) { return FakeResponse{204, ""}; });
  // A delete with no filter would reach every row of the table, so the query is refused locally.
  // The server would answer 204, so the error can only come from the client.
  ApiResult<PostgrestResponse> result = QCoro::waitFor(f.client->from("orders").delete_().execute());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, SupabaseError::Kind::invalidRequest);
  EXPECT_TRUE(f.server.requests().isEmpty());
}

// The "sb_" prefix makes anonKeyIsJwt() false. The bearer is then empty, and sendWithBearer()
// leaves the Authorization header out while still sending `apikey`.
TEST(SupabaseTransport, PublishableKeyIsNeverSentAsBearer) {
  FakeHttpServer server([](const RecordedRequest&) { return FakeResponse{200, "[]"}; });
  SupabaseOptions options;
  options.url = server.url();
  options.anonKey = "sb_publishable_abc";
  SupabaseClient client(options);
  ASSERT_TRUE(QCoro::waitFor(client.from("menu").select().execute()).ok());
  EXPECT_EQ(server.requests().at(0).headers.value("apikey"), "sb_publishable_abc");
  EXPECT_FALSE(server.requests().at(0).headers.contains("authorization"));
}

TEST(SupabaseStorage, UploadListSignMoveRemoveRequests) {
  ClientFixture f([](const RecordedRequest& r) {
    // Signing, listing and removing are recognised first; upload and move both fall through to the
    // last answer.
    if (r.path().startsWith("/storage/v1/object/sign/"))
      return FakeResponse{200, R"({"signedURL":"/object/sign/logs/s1/a.zip?token=t"})"};
    if (r.path() == "/storage/v1/object/list/logs") return FakeResponse{200, R"([{"name":"St 1_host","id":null}])"};
    if (r.method == "DELETE") return FakeResponse{200, R"([{"name":"s1/a.zip"}])"};
    return FakeResponse{200, R"({"Id":"i","Key":"logs/s1/St 1_host/a.zip"})"};
  });
  f.signIn();
  StorageBucket logs = f.client->storage("logs");
  FileOptions options;
  options.contentType = "application/zip";
  options.upsert = true;
  ApiResult<Json> uploaded = QCoro::waitFor(logs.upload("/s1//St 1_host/a.zip", "PK", options));
  ASSERT_TRUE(uploaded.ok()) << uploaded.error().toString().toStdString();
  const RecordedRequest& upload = f.server.requests().at(0);
  EXPECT_EQ(upload.method, "POST");
  // The leading slash is dropped, the doubled one collapsed and the space encoded, while the
  // slashes between folders stay as separators.
  EXPECT_EQ(upload.target, "/storage/v1/object/logs/s1/St%201_host/a.zip");
  EXPECT_EQ(upload.headers.value("content-type"), "application/zip");
  // The test sets no cache time, so this is the default.
  EXPECT_EQ(upload.headers.value("cache-control"), "max-age=3600");
  EXPECT_EQ(upload.headers.value("x-upsert"), "true");
  EXPECT_EQ(upload.headers.value("authorization"), "Bearer a1");
  EXPECT_EQ(upload.body, "PK");

  ApiResult<Json> listed = QCoro::waitFor(logs.list("s1/"));
  ASSERT_TRUE(listed.ok());
  // The folder is sent without its trailing slash; the limit, offset, order and search are
  // defaults the caller did not give.
  EXPECT_EQ(
      bodyOf(f.server.requests().at(1)),
      Json::parse(R"({"prefix":"s1","limit":100,"offset":0,"sortBy":{"column":"name","order":"asc"},"search":""})"));

  ApiResult<QString> signedUrl = QCoro::waitFor(logs.createSignedUrl("s1/a.zip", 3600));
  ASSERT_TRUE(signedUrl.ok());
  // The server's link is relative to the storage root, so the client puts the project address and
  // "/storage/v1" in front of it and keeps the token query.
  EXPECT_EQ(*signedUrl, f.server.url() + "/storage/v1/object/sign/logs/s1/a.zip?token=t");
  EXPECT_EQ(bodyOf(f.server.requests().at(2)), Json::parse(R"({"expiresIn":3600})"));

  ASSERT_TRUE(QCoro::waitFor(logs.move("s1/a.zip", "s1/_deleted/a.zip")).ok());
  EXPECT_EQ(bodyOf(f.server.requests().at(3)),
            Json::parse(R"({"bucketId":"logs","sourceKey":"s1/a.zip","destinationKey":"s1/_deleted/a.zip"})"));

  ApiResult<Json> removed = QCoro::waitFor(logs.remove({"s1/a.zip"}));
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(f.server.requests().at(4).target, "/storage/v1/object/logs");
  EXPECT_EQ(bodyOf(f.server.requests().at(4)), Json::parse(R"({"prefixes":["s1/a.zip"]})"));

  // Built without a request. "#" must become %23, or the rest of the name would be read as a URL
  // fragment.
  EXPECT_EQ(logs.publicUrl("a b/c#d.png"), f.server.url() + "/storage/v1/object/public/logs/a%20b/c%23d.png");
}

// The HTTP status is 400 while the body speaks of 409, so callers recognise a duplicate by the
// code, taken from the "error" field. Without options an upload does not overwrite.
TEST(SupabaseStorage, DuplicateUploadIsAnError) {
  ClientFixture f([](const RecordedRequest&) {
    return FakeResponse{400, R"({"statusCode":"409","error":"Duplicate","message":"The resource already exists"})"};
  });
  ApiResult<Json> result = QCoro::waitFor(f.client->storage("logs").upload("a.zip", "x"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "Duplicate");
  EXPECT_EQ(f.server.requests().at(0).headers.value("x-upsert"), "false");
}

TEST(SupabaseFunctions, ASetFunctionsAddressTakesTheCallsAndOnlyThem) {
  FakeHttpServer functions([](const RecordedRequest& r) {
    if (r.path() == "/fn/send-sms") return FakeResponse{200, R"({"ok":true})"};
    return FakeResponse{404, R"({"message":"no such function"})"};
  });
  // The project's server fails every call, so a function call sent to the wrong address could not
  // pass unnoticed.
  ClientFixture f([](const RecordedRequest&) { return FakeResponse{500, R"({"message":"the project answered"})"}; });
  // The copied options share the fixture's store and its clock, which refers to the fixture; the
  // second client is declared later and so is destroyed first.
  SupabaseOptions options = f.client->options();
  options.functionsUrl = functions.url() + "/fn/";
  SupabaseClient client(options);
  EXPECT_EQ(client.functionsUrl(), (functions.url() + "/fn").toUtf8());
  ApiResult<FunctionResponse> ok = QCoro::waitFor(client.functions().invoke("send-sms", {{"to", "+1555"}}));
  ASSERT_TRUE(ok.ok()) << ok.error().toString().toStdString();
  EXPECT_EQ(functions.requests().size(), 1u);
  EXPECT_TRUE(f.server.requests().empty()) << "nothing went to the project";
  // Without the setting the functions are the project's own.
  EXPECT_EQ(f.client->functionsUrl(), f.client->baseUrl() + "/functions/v1");
  // The spaces around the address are trimmed when it is read from the environment.
  EXPECT_EQ(SupabaseOptions::fromEnv({{"SUPABASE_URL", "http://x"}, {"SUPABASE_ANON_KEY", "k"},
                                      {"SUPABASE_FUNCTIONS_URL", " https://fn.example/functions/v1 "}})
                ->functionsUrl,
            "https://fn.example/functions/v1");
}

TEST(SupabaseFunctions, InvokeSendsJsonWithTheSessionBearer) {
  ClientFixture f([](const RecordedRequest& r) {
    if (r.path() == "/functions/v1/send-sms") return FakeResponse{200, R"({"ok":true})"};
    // The relay header marks a failure to run the function at all, as opposed to an error the
    // function returned. That gives the error its own kind, and its code comes from the
    // "sb-error-code" header, since the body has none.
    return FakeResponse{
        502, R"({"message":"boot failed"})", {{"x-relay-error", "true"}, {"sb-error-code", "BOOT_ERROR"}}};
  });
  f.signIn();
  ApiResult<FunctionResponse> ok =
      QCoro::waitFor(f.client->functions().invoke("send-sms", {{"to", "+1555"}, {"body", "Hi"}}));
  ASSERT_TRUE(ok.ok()) << ok.error().toString().toStdString();
  EXPECT_EQ(ok->json, Json::parse(R"({"ok":true})"));
  EXPECT_EQ(f.server.requests().at(0).headers.value("authorization"), "Bearer a1");
  EXPECT_EQ(bodyOf(f.server.requests().at(0)), Json::parse(R"({"to":"+1555","body":"Hi"})"));

  ApiResult<FunctionResponse> relay = QCoro::waitFor(f.client->functions().invoke("kh-api-proxy"));
  ASSERT_FALSE(relay.ok());
  EXPECT_EQ(relay.error().kind, SupabaseError::Kind::relay);
  EXPECT_EQ(relay.error().code, "BOOT_ERROR");
}

}  // namespace
}  // namespace kestrio::supabase
