// Sign-in by one-time code over real HTTP against the real cluster.
#include <gtest/gtest.h>

#include "backend/gateway/test/fixtures.h"

using namespace kestrio::backend::testing;

namespace {

Reply verify(const Json& body) { return post("/auth/v1/verify", body, anonHeaders()); }

}  // namespace

TEST(Auth, EmailCodeSignInRefreshAndSignOutRevokesRefreshToken) {
  const QString email = "waiter@example.test";
  Reply otp = post("/auth/v1/otp", Json{{"email", email.toStdString()}, {"create_user", true}}, anonHeaders());
  ASSERT_EQ(otp.status, 200) << otp.body.toStdString();
  QString code = harness().latestCode(email);
  ASSERT_EQ(code.size(), 6);
  EXPECT_FALSE(otp.body.contains(code.toUtf8())) << "the code must never be in a reply";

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

  Reply reused = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}});
  EXPECT_EQ(reused.status, 403) << "a code is single use";

  QString access = QString::fromStdString(session["access_token"].get<std::string>());
  Reply user = get("/auth/v1/user", userHeaders(access));
  ASSERT_EQ(user.status, 200);
  EXPECT_EQ(user.json()["id"], session["user"]["id"]);

  Reply refreshed = post("/auth/v1/token?grant_type=refresh_token",
                         Json{{"refresh_token", session["refresh_token"]}}, anonHeaders());
  ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
  Json next = refreshed.json();
  EXPECT_NE(next["refresh_token"], session["refresh_token"]);

  Reply out = send("POST", "/auth/v1/logout?scope=global", {},
                   userHeaders(QString::fromStdString(next["access_token"].get<std::string>())));
  EXPECT_EQ(out.status, 204);
  Reply afterOut = post("/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", next["refresh_token"]}},
                        anonHeaders());
  EXPECT_EQ(afterOut.status, 400);
  EXPECT_EQ(afterOut.json()["error_code"], "refresh_token_not_found");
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
  EXPECT_EQ(ok.json()["user"]["phone"], "4915112345678");
  EXPECT_FALSE(ok.json()["user"]["phone_confirmed_at"].is_null());
}

TEST(Auth, ExpiredCodeIsRefused) {
  const QString email = "late@example.test";
  ASSERT_EQ(post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders()).status, 200);
  QString code = harness().latestCode(email);
  harness().query("UPDATE auth.one_time_codes SET expires_at = now() - interval '1 second' "
                  "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
                  {email});
  Reply r = verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}});
  EXPECT_EQ(r.status, 403);
}

TEST(Auth, WrongGuessesVoidTheCodeAndResendsAreLimited) {
  const QString email = "guesser@example.test";
  ASSERT_EQ(post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders()).status, 200);
  Reply again = post("/auth/v1/otp", Json{{"email", email.toStdString()}}, anonHeaders());
  EXPECT_EQ(again.status, 429);
  EXPECT_EQ(again.json()["error_code"], "over_email_send_rate_limit");
  QString code = harness().latestCode(email);
  QString wrong = code == "123456" ? "654321" : "123456";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", wrong.toStdString()}}).status, 403);
  EXPECT_EQ(verify(Json{{"type", "email"}, {"email", email.toStdString()}, {"token", code.toStdString()}}).status, 403)
      << "after five wrong guesses the code is void";
}

TEST(Auth, SignUpRefusedWhenCreateUserIsFalse) {
  Reply r = post("/auth/v1/otp", Json{{"email", "nobody-yet@example.test"}, {"create_user", false}}, anonHeaders());
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.json()["error_code"], "otp_disabled");
}

TEST(Auth, NewErrorShapeWithApiVersionHeader) {
  Reply r = post("/auth/v1/verify", Json{{"type", "email"}, {"email", "x@example.test"}, {"token", "000000"}},
                 with(anonHeaders(), "X-Supabase-Api-Version", "2024-01-01"));
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["code"], "otp_expired");
  EXPECT_TRUE(r.json().contains("message"));
  EXPECT_EQ(r.header("x-sb-error-code"), "otp_expired");
}

TEST(Auth, KeysAndTokensAreChecked) {
  Reply noKey = send("GET", "/rest/v1/stores", {}, {});
  EXPECT_EQ(noKey.status, 401);
  EXPECT_EQ(noKey.json()["message"], "No API key found in request");
  Reply badKey = send("GET", "/rest/v1/stores", {}, {{"apikey", "not-a-key"}});
  EXPECT_EQ(badKey.status, 401);
  EXPECT_EQ(badKey.json()["message"], "Invalid API key");
  QString userId = harness().createUser("expired@example.test");
  Reply expired = get("/rest/v1/stores", userHeaders(harness().accessToken(userId, -120)));
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json()["code"], "PGRST301");
  QString forged = harness().accessToken(userId);
  forged[forged.size() - 2] = forged[forged.size() - 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(get("/rest/v1/stores", userHeaders(forged)).status, 401);
}
