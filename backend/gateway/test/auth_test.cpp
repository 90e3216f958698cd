// Sign-in by one-time code over real HTTP against the real cluster.
#include <gtest/gtest.h>

#include "backend/gateway/test/fixtures.h"

using namespace kestrio::backend::testing;

namespace {

// Sends a code check with the anon headers, as a client that has no session yet.
Reply verify(const Json& body) { return post("/auth/v1/verify", body, anonHeaders()); }

}  // namespace

// Walks one session through its life: code, wrong guess, sign-in, refresh, global sign-out. The
// order matters, since later steps use the code or the tokens that earlier ones left.
TEST(Auth, EmailCodeSignInRefreshAndSignOutRevokesRefreshToken) {
  const QString email = "waiter@example.test";
  Reply otp = post("/auth/v1/otp", Json{{"email", email.toStdString()}, {"create_user", true}}, anonHeaders());
  ASSERT_EQ(otp.status, 200) << otp.body.toStdString();
  QString code = harness().latestCode(email);
  ASSERT_EQ(code.size(), 6);
  EXPECT_FALSE(otp.body.contains(code.toUtf8())) << "the code must never be in a reply";

  // A guess that equals the real code would sign in, so it is picked to differ: for 000000 the
  // guess is 111111, for any other code it is 000000.
  QString wrong = code == "000000" ? "111111" : "000000";
  Reply bad = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", wrong.toStdString()}});
  EXPECT_EQ(bad.status, 403);
  EXPECT_EQ(bad.json()["error_code"], "otp_expired");

  Reply ok = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}});
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  Json session = ok.json();
  for (const char* k : {"access_token", "refresh_token", "expires_in", "expires_at", "user"})
    EXPECT_TRUE(session.contains(k)) << k;
  EXPECT_EQ(session["token_type"], "bearer");
  EXPECT_EQ(session["user"]["email"], email.toStdString());

  // The accepted code is sent a second time unchanged; the first success must have used it up.
  Reply reused = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}});
  EXPECT_EQ(reused.status, 403) << "a code is single use";

  QString access = QString::fromStdString(session["access_token"].get<std::string>());
  Reply user = get("/auth/v1/user", userHeaders(access));
  ASSERT_EQ(user.status, 200);
  EXPECT_EQ(user.json()["id"], session["user"]["id"]);

  // Refreshing swaps the pair of tokens: the answer must carry a different refresh token, and the
  // sign-out below is made with the new access token.
  Reply refreshed =
      post("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", session["refresh_token"]}}, anonHeaders());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
  Json next = refreshed.json();
  EXPECT_NE(next["refresh_token"], session["refresh_token"]);

  Reply out = send("POST", "/auth/v1/logout?scope=global", {},
                   userHeaders(QString::fromStdString(next["access_token"].get<std::string>())));
  EXPECT_EQ(out.status, 204);
  // After the sign-out even the newest refresh token, not used so far, must be unknown.
  Reply afterOut =
      post("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", next["refresh_token"]}}, anonHeaders());
  EXPECT_EQ(afterOut.status, 400);
  EXPECT_EQ(afterOut.json()["error_code"], "refresh_token_not_found");
  // This access token dates from the first sign-in, before the refresh. Its refusal as
  // session_not_found shows that a token is also checked against its session; one judged by
  // signature and expiry alone would still pass here.
  Reply userAfter = get("/auth/v1/user", userHeaders(access));
  EXPECT_EQ(userAfter.status, 403);
  EXPECT_EQ(userAfter.json()["error_code"], "session_not_found");
}

TEST(Auth, SmsCodeSignIn) {
  const QString phone = "+4915112345678";
  Reply otp = post("/auth/v1/otp", Json{{"phone", phone.toStdString()}, {"channel", "sms"}}, anonHeaders());
  ASSERT_EQ(otp.status, 200) << otp.body.toStdString();
  QString code = harness().latestCode(phone);
  ASSERT_EQ(code.size(), 6);
  Reply ok = verify(Json{{"type", "sms"}, {"phone", phone.toStdString()}, {"token", code.toStdString()}});
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  // The number was sent with a leading plus and comes back without it, so comparing with the text
  // that was asked for would fail.
  EXPECT_EQ(ok.json()["user"]["phone"], "4915112345678");
  EXPECT_FALSE(ok.json()["user"]["phone_confirmed_at"].is_null());
}

TEST(Auth, ExpiredCodeIsRefused) {
  const QString email = "late@example.test";
  ASSERT_EQ(post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders()).status, 200);
  QString code = harness().latestCode(email);
  // Moving expires_at one second into the past expires the code without waiting. The right code is
  // then sent, so its age is what gets it refused.
  harness().query(
      "UPDATE auth.one_time_codes SET expires_at = now() - interval '1 second' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {email});
  Reply r = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}});
  EXPECT_EQ(r.status, 403);
}

// Two limits in one test: the second request comes at once and gets 429, and the code of the first
// request stays the one that the guesses are made against.
TEST(Auth, WrongGuessesVoidTheCodeAndResendsAreLimited) {
  const QString email = "guesser@example.test";
  ASSERT_EQ(post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders()).status, 200);
  Reply again = post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders());
  EXPECT_EQ(again.status, 429);
  EXPECT_EQ(again.json()["error_code"], "over_email_send_rate_limit");
  QString code = harness().latestCode(email);
  QString wrong = code == "123456" ? "654321" : "123456";
  // A wrong guess is answered 403, the same status a void code gives, so the proof is the call
  // after the loop: the right code, not yet used, is refused as well.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", wrong.toStdString()}}).status,
              403);
  EXPECT_EQ(verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}}).status, 403)
      << "after five wrong guesses the code is void";
}

// With create_user false, an address without an account gets 422 instead of a new account.
TEST(Auth, SignUpRefusedWhenCreateUserIsFalse) {
  Reply r = post("/auth/v1/otp", Json{{"email", "nobody-yet@example.test"}, {"create_user", false}}, anonHeaders());
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.json()["error_code"], "otp_disabled");
}

TEST(Auth, NewErrorShapeWithApiVersionHeader) {
  // The version header changes where the reason is found: the text the other tests read from
  // error_code is here in code, next to a message, and is repeated in the x-sb-error-code header.
  Reply r = post("/auth/v1/verify", Json{{"type", "email"}, {"email", "x@example.test"}, {"token", "000000"}},
                 with(anonHeaders(), "X-Supabase-Api-Version", "2024-01-01"));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["code"], "otp_expired");
  EXPECT_TRUE(r.json().contains("message"));
  EXPECT_EQ(r.header("x-sb-error-code"), "otp_expired");
}

TEST(Auth, KeysAndTokensAreChecked) {
  // A missing key and a wrong one both give 401; the message is what tells them apart.
  Reply noKey = send("GET", "/rest/v1/stores", {}, {});
  EXPECT_EQ(noKey.status, 401);
  EXPECT_EQ(noKey.json()["message"], "No API key found in request");
  Reply badKey = send("GET", "/rest/v1/stores", {}, {{"apikey", "not-a-key"}});
  EXPECT_EQ(badKey.status, 401);
  EXPECT_EQ(badKey.json()["message"], "Invalid API key");
  QString userId = harness().createUser("expired@example.test");
  // An out-of-date token is named by the code PGRST301, so a client can tell it from a bad key.
  Reply expired = get("/rest/v1/stores", userHeaders(harness().accessToken(userId, -120)));
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json()["code"], "PGRST301");
  QString forged = harness().accessToken(userId);
  // The last character but one is altered: in unpadded base64 the final character can hold bits
  // that decoding drops, so a change there might leave the signature as it was. Replacing A by B,
  // and anything else by A, makes sure that the text differs.
  forged[forged.size() - 2] = forged[forged.size() - 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(get("/rest/v1/stores", userHeaders(forged)).status, 401);
}

namespace {

// Signs in again at once: the resend pause is waived by dating the last code back.
Json signInAgain(const QString& email) {
  harness().query(
      "UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
      "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {email});
  return signInByEmail(email);
}

// The session must hold refresh_token: operator[] on a const JSON object does not handle a missing
// key, so the tests assert contains on a fresh sign-in before they come here.
Reply refresh(const Json& session) {
  return post("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", session["refresh_token"]}},
              anonHeaders());
}

// A session object without access_token gives an empty string instead of an exception.
QString access(const Json& session) { return QString::fromStdString(session.value("access_token", "")); }

}  // namespace

TEST(Auth, RefreshTokenReuseInsideTheWindowIsToleratedOutsideItEndsTheSession) {
  const QString email = "reuser@example.test";
  Json session = signInByEmail(email);
  ASSERT_TRUE(session.contains("refresh_token")) << session.dump();
  // The same first token is presented three times in this test: at once, again at once, and after
  // its use has been dated back.
  Reply first = refresh(session);
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  Reply concurrent = refresh(session);
  ASSERT_EQ(concurrent.status, 200) << "a second refresh within the reuse window " << concurrent.body.toStdString();

  // Just the tokens already used are dated back, by a minute, which puts the next reuse outside
  // the window. The unused tokens from the two refreshes keep their state.
  harness().query(
      "UPDATE auth.refresh_tokens SET used_at = now() - interval '1 minute' WHERE used_at IS NOT NULL "
      "AND user_id = (SELECT id FROM auth.users WHERE email = $1)",
      {email});
  Reply late = refresh(session);
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(late.json()["error_code"], "refresh_token_already_used");
  // The whole session ends: the tokens handed out by the earlier refreshes are void too.
  for (const Reply* r : {&first, &concurrent}) {
    // The error code differs from that of the late reuse: these tokens are gone with their
    // session, not merely used.
    Reply after = refresh(r->json());
    EXPECT_EQ(after.status, 400);
    EXPECT_EQ(after.json()["error_code"], "refresh_token_not_found");
  }
  // The access token from the first refresh falls with the session too.
  EXPECT_EQ(get("/auth/v1/user", userHeaders(access(first.json()))).status, 403);
}

TEST(Auth, LogoutLocalEndsOnlyThisSessionGlobalEndsAll) {
  const QString email = "two-tills@example.test";
  // Three sessions of one account. The second and third go through signInAgain, since a code asked
  // for straight after the last one would get 429.
  Json one = signInByEmail(email);
  Json two = signInAgain(email);
  Json three = signInAgain(email);
  for (const Json* s : {&one, &two, &three}) ASSERT_TRUE(s->contains("refresh_token")) << s->dump();

  ASSERT_EQ(send("POST", "/auth/v1/logout?scope=local", {}, userHeaders(access(one))).status, 204);
  EXPECT_EQ(refresh(one).json()["error_code"], "refresh_token_not_found");
  // This uses up the refresh token of session two, so the later steps go on with twoAgain.
  Reply twoAgain = refresh(two);
  ASSERT_EQ(twoAgain.status, 200) << "a local sign-out ended another session " << twoAgain.body.toStdString();

  // Session two asks for the global sign-out. Session three took no part in it, so the refusal of
  // its token shows how far the scope reaches.
  ASSERT_EQ(send("POST", "/auth/v1/logout?scope=global", {}, userHeaders(access(twoAgain.json()))).status, 204);
  EXPECT_EQ(refresh(twoAgain.json()).json()["error_code"], "refresh_token_not_found");
  EXPECT_EQ(refresh(three).json()["error_code"], "refresh_token_not_found") << "global sign-out left a session alive";
}

TEST(Auth, TheGatewayLogHoldsNoCodeTokenOrKey) {
  const QString email = "quiet@example.test";
  Json session = signInByEmail(email);
  ASSERT_TRUE(session.contains("refresh_token")) << session.dump();
  QString code = harness().latestCode(email);
  ASSERT_EQ(code.size(), 6);
  // Failures are where a careless gateway would log what it was sent.
  post("/auth/v1/verify", Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}},
       anonHeaders());
  get("/rest/v1/no_such_table", userHeaders(access(session)));
  // The first refresh uses the token up and the second presents it again, so the log also covers a
  // reused token.
  refresh(session);
  refresh(session);
  QString log = harness().gatewayLog();
  // Looking for what is absent would pass on an empty or wrong log, so a known start-up line must
  // be found first.
  ASSERT_TRUE(log.contains("listening on")) << "not the gateway's log";
  struct Secret {
    const char* what;
    QString value;
  };
  const Secret secrets[] = {{"one-time code", code},
                            {"access token", access(session)},
                            {"refresh token", QString::fromStdString(session["refresh_token"].get<std::string>())},
                            {"anon key", harness().anonKey()},
                            {"service key", harness().serviceKey()}};
  for (const Secret& s : secrets) EXPECT_FALSE(log.contains(s.value)) << "the log holds the " << s.what;
}

TEST(Auth, PkceExchangeFindsNoFlowStateForTypedCodes) {
  struct Case {
    Json body;
    int status;
    const char* code;
  };
  // A complete pair that matches no stored flow is 404. The second case has the same auth_code
  // without a verifier and gets 400, so an incomplete body is reported ahead of an unknown code.
  const Case cases[] = {
      {Json{{"auth_code", "6a6b7ea5-4ff7-4c5b-9b0c-3c7c61a0e0d1"}, {"code_verifier", std::string(43, 'v')}}, 404,
       "flow_state_not_found"},
      {Json{{"auth_code", "6a6b7ea5-4ff7-4c5b-9b0c-3c7c61a0e0d1"}}, 400, "validation_failed"},
      {Json::object(), 400, "validation_failed"},
  };
  for (const Case& c : cases) {
    Reply r = post("/auth/v1/token?grant_type=pkce", c.body, anonHeaders());
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.json()["error_code"], c.code) << r.body.toStdString();
  }
}

// Codes are counted by the client address they are asked from, before any account is
// made: one client naming a new address each time gets its hour's thirty, and no
// account for the rest, while a new client elsewhere is answered. Past the hour's
// ceiling of all codes, only a client not yet asking is refused.
TEST(Auth, CodesAreCountedPerClientAddressWithACeilingForNewOnes) {
  auto ask = [](const char* from, const std::string& email) {
    return postFrom(from, "/auth/v1/otp", Json{{"email", email}, {"create_user", true}}, anonHeaders());
  };
  auto accounts = [](const std::string& like) {
    return harness().query("SELECT 1 FROM auth.users WHERE email LIKE $1", {QString::fromStdString(like)}).size();
  };
  int answered = 0;
  Reply last;
  // Forty requests from one client, each with a new email: 30 are answered 200 and the rest 429,
  // so last holds a refusal when the loop ends.
  for (int i = 0; i < 40; ++i) {
    last = ask("127.0.0.2", "flood" + std::to_string(i) + "@one.example");
    if (last.status == 200) ++answered;
  }
  EXPECT_EQ(answered, 30);
  EXPECT_EQ(last.status, 429);
  EXPECT_EQ(last.json()["error_code"], "over_email_send_rate_limit") << last.body.toStdString();
  EXPECT_EQ(accounts("flood%@one.example"), 30u) << "a refused request makes no account";
  EXPECT_EQ(ask("127.0.0.3", "guest@elsewhere.example").status, 200) << "another address";

  // Many clients, each within its own thirty, until the ceiling stops a new one; a client
  // already asking goes on.
  std::string refusedNew;
  for (int a = 10; a < 30 && refusedNew.empty(); ++a) {
    const std::string from = "127.0.1." + std::to_string(a);
    // Twenty-nine keeps a client one below its own thirty, so a 429 on its first request comes
    // from the ceiling and not from its own count. It also leaves the first client of the outer
    // loop one code for the final check.
    for (int i = 0; i < 29; ++i) {
      const Reply r = ask(from.c_str(), "crowd" + std::to_string(a) + "-" + std::to_string(i) + "@many.example");
      if (r.status == 429) {
        // A refusal at a later request ends this client's turn without counting as a refused
        // newcomer.
        if (i == 0) refusedNew = from;
        break;
      }
      ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }
  }
  ASSERT_FALSE(refusedNew.empty()) << "no ceiling for new clients";
  // The fixed prefix of from is eight characters long, so what is left is the client's number: 25
  // gives a pattern that begins with crowd25-.
  EXPECT_EQ(accounts("crowd" + refusedNew.substr(8) + "-%@many.example"), 0u) << "the refused client made no account";
  // The ceiling has been reached by now, so this thirtieth code of the first client shows that it
  // holds back newcomers alone.
  EXPECT_EQ(ask("127.0.1.10", "crowd10-last@many.example").status, 200) << "a client already asking";
}
