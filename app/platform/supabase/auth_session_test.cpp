/*
 * Tests the PKCE helpers, the session's JSON form and renewal times, the file session store and
 * the options read from the environment. Times are passed in as plain numbers, so no test waits on
 * a clock. The store tests work in temporary folders and run each coroutine to its end with
 * QCoro::waitFor.
 */
#include "app/platform/supabase/auth_session.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/pkce.h"
#include "app/platform/supabase/supabase_options.h"

namespace kestrio::supabase {
namespace {

TEST(Pkce, ChallengeIsUnpaddedBase64UrlOfSha256) {
  // Expected value computed with another SHA-256 and base64url implementation (Python's hashlib).
  EXPECT_EQ(codeChallengeS256("dBjftJeZ4CVP-mJ92K9zDZfSx1eLgB6qP7HBxVpeiNI"),
            QByteArray("iY4adNx9yIialYXTOu_6azHwRKtmpT6W6NgGtvfZ1n4"));
}

TEST(Pkce, VerifierUsesOnlyUnreservedCharactersAndDiffers) {
  QByteArray a = generateCodeVerifier();
  QByteArray b = generateCodeVerifier();
  // PKCE allows verifiers of 43 to 128 characters.
  EXPECT_GE(a.size(), 43);
  EXPECT_LE(a.size(), 128);
  // The cast matters: std::isalnum is undefined for a negative char.
  for (char c : a) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || QByteArray("-._~").contains(c)) << c;
  EXPECT_NE(a, b);
}

TEST(AuthSession, ReadsServerSessionAndComputesMissingExpiry) {
  // No expires_at here, so it must come out as 1000 + 3600 = 4600.
  Json json = Json::parse(R"({"access_token":"a","token_type":"bearer","expires_in":3600,
                              "refresh_token":"r","user":{"id":"u1","email":"w@example.com"}})");
  std::optional<AuthSession> session = AuthSession::fromJson(json, 1000);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->expiresAt, 4600);
  EXPECT_EQ(session->userId(), "u1");

  json["expires_at"] = 2000;
  // The round trip after this check passes 0 as the time: had toJson dropped expires_at, it would
  // come back as 3600 instead of 4600.
  EXPECT_EQ(AuthSession::fromJson(json, 1000)->expiresAt, 2000);
  // Round trip through the stored form.
  EXPECT_EQ(AuthSession::fromJson(session->toJson(), 0)->toJson(), session->toJson());
}

TEST(AuthSession, IsNoSessionWithoutTheThreeRequiredFields) {
  for (const char* missing : {"access_token", "refresh_token", "expires_in"}) {
    // Holds just the required fields, so each round lacks exactly one; token_type and user are
    // left out because a session is valid without them.
    Json json = Json::parse(R"({"access_token":"a","expires_in":60,"refresh_token":"r"})");
    json.erase(missing);
    EXPECT_FALSE(AuthSession::fromJson(json, 0)) << missing;
  }
  EXPECT_FALSE(AuthSession::fromJson(Json::parse(R"({})"), 0));
}

// One row of the renewal table: expiresAt and now are in seconds, dueInMs in milliseconds.
struct ExpiryCase {
  const char* name;
  qint64 expiresAt;
  qint64 now;
  bool needsRefresh;
  qint64 dueInMs;
};

// With the 90 second margin, renewal falls due at 9'910. One second earlier leaves 1000 ms; at
// that moment and after expiry the wait is 0, never negative.
const ExpiryCase kExpiry[] = {
    {"FreshToken", 10'000, 6'400, false, (10'000 - 90 - 6'400) * 1000},
    {"JustOutsideMargin", 10'000, 9'909, false, 1000},
    {"AtMargin", 10'000, 9'910, true, 0},
    {"Expired", 10'000, 12'000, true, 0},
};

class SessionExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(SessionExpiry, RenewsNinetySecondsEarly) {
  const ExpiryCase& c = GetParam();
  AuthSession session;
  // The other fields stay empty, as both functions read only expiresAt.
  session.expiresAt = c.expiresAt;
  EXPECT_EQ(sessionNeedsRefresh(session, c.now), c.needsRefresh);
  EXPECT_EQ(refreshDueInMs(session, c.now * 1000), c.dueInMs);
}

// Names each case after its row, so a failure shows "AtMargin" rather than an index.
INSTANTIATE_TEST_SUITE_P(Cases, SessionExpiry, ::testing::ValuesIn(kExpiry),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSessionStore, KeepsValuesOwnerOnlyAcrossInstances) {
  QTemporaryDir dir;
  // This subfolder does not exist yet, so the first save has to create it.
  QString folder = dir.path() + "/auth";
  {
    // The first store is gone before the second opens, so the value can only come from disk.
    FileSessionStore store(folder);
    EXPECT_TRUE(QCoro::waitFor(store.save("session", "secret-1")));
    // A second save under the same key must replace the first value.
    EXPECT_TRUE(QCoro::waitFor(store.save("session", "secret-2")));
  }
  FileSessionStore reopened(folder);
  EXPECT_EQ(QCoro::waitFor(reopened.load("session")), std::optional<QByteArray>("secret-2"));
  QFileInfo file(reopened.filePath("session"));
  EXPECT_TRUE(file.permissions() & QFile::ReadOwner);
  EXPECT_FALSE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
  EXPECT_FALSE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther));

  QCoro::waitFor(reopened.clear("session"));
  EXPECT_FALSE(QCoro::waitFor(reopened.load("session")));
}

TEST(FileSessionStore, KeyCannotNameAnotherPath) {
  QTemporaryDir dir;
  FileSessionStore store(dir.path() + "/auth");
  // Joined to the folder, this key would land beside "auth", which is where the next line looks.
  EXPECT_FALSE(QCoro::waitFor(store.save("../escape", "x")));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/escape"));
}

TEST(SupabaseOptions, FromEnvNeedsUrlFirstThenKey) {
  // Both variables are missing, yet the error names the URL, which shows the order of the checks.
  ApiResult<SupabaseOptions> none = SupabaseOptions::fromEnv({});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, "Missing env `SUPABASE_URL` in dotenv.");

  ApiResult<SupabaseOptions> noKey =
      SupabaseOptions::fromEnv({{"SUPABASE_URL", "http://x"}, {"SUPABASE_ANON_KEY", ""}});
  ASSERT_FALSE(noKey.ok());
  EXPECT_EQ(noKey.error().message, "Missing env `SUPABASE_ANON_KEY` in dotenv.");

  ApiResult<SupabaseOptions> both =
      SupabaseOptions::fromEnv({{"SUPABASE_URL", "http://x"}, {"SUPABASE_ANON_KEY", " k "}});
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->url, "http://x");
  EXPECT_EQ(both->anonKey, " k ");  // values are not trimmed
  // No schema was passed in, so this is the default.
  EXPECT_EQ(both->schema, "app_public");
}

}  // namespace
}  // namespace kestrio::supabase
