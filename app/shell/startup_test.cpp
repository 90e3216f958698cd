/*
 * Runs the whole start-up against env files written to a temporary folder, and checks where the
 * env file is looked for, which error stops the start and what a finished start holds. The fixture
 * moves the storage root into that folder for the length of a test, and startUp turns the
 * coroutine into a plain call.
 */
#include "app/shell/startup.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include "app/guards/auth_session_source.h"
#include "app/platform/build_number.h"
#include "app/platform/storage_paths.h"

namespace kestrio {
namespace {

// Blocks in an event loop until the coroutine ends. The optional gives the result a place to be
// built once it is known, and the lambda's captures stay alive because waitFor returns only after
// the task is done.
StartupResult startUp(const QString& envPath) {
  std::optional<StartupResult> result;
  QCoro::waitFor([&]() -> QCoro::Task<void> { result.emplace(co_await runStartup(envPath)); }());
  return std::move(*result);
}

// Must outlive the start-up it serves: its end resets the storage root to an empty path and then
// deletes the folder.
struct StartupFixture {
  QTemporaryDir dir;
  StartupFixture() { useStorageRoot(dir.filePath("documents")); }
  ~StartupFixture() { useStorageRoot(QString()); }
  QString writeEnv(const QByteArray& text) {
    const QString path = dir.filePath(".env.prod");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    // The file is closed as the function returns, so its text is on disk before a caller reads the
    // path.
    return path;
  }
};

struct StopCase {
  const char* name;
  std::optional<const char*> env;  // none: no file at all
  const char* error;
};

TEST(Startup, TheEnvFileIsTheOneTheSettingNamesElseTheDataFolders) {
  const QByteArray before = qgetenv("KESTRIO_ENV_FILE");
  qunsetenv("KESTRIO_ENV_FILE");
  const QString fallback = defaultEnvPath();
  EXPECT_TRUE(fallback.endsWith("/data/.env.prod")) << fallback.toStdString();
  qputenv("KESTRIO_ENV_FILE", "/etc/kestrio/site.env");
  EXPECT_EQ(defaultEnvPath(), "/etc/kestrio/site.env");
  qputenv("KESTRIO_ENV_FILE", "");
  EXPECT_EQ(defaultEnvPath(), fallback);
  // A variable that was unset reads as a null array; it is unset again here rather than left set
  // to an empty text.
  if (before.isNull())
    qunsetenv("KESTRIO_ENV_FILE");
  else
    qputenv("KESTRIO_ENV_FILE", before);
}

TEST(Startup, StopsOnAMissingOrEmptyEnvValue) {
  const StopCase cases[] = {
      {"no file", std::nullopt, "Missing env `SUPABASE_URL` in dotenv."},
      {"empty file", "", "Missing env `SUPABASE_URL` in dotenv."},
      {"empty url", "SUPABASE_URL=\nSUPABASE_ANON_KEY=key\n", "Missing env `SUPABASE_URL` in dotenv."},
      {"both missing reports the url", "OTHER=1\n", "Missing env `SUPABASE_URL` in dotenv."},
      {"missing key", "SUPABASE_URL=http://127.0.0.1:1\n", "Missing env `SUPABASE_ANON_KEY` in dotenv."},
      {"empty key", "SUPABASE_URL=http://127.0.0.1:1\nSUPABASE_ANON_KEY=''\n",
       "Missing env `SUPABASE_ANON_KEY` in dotenv."},
  };
  // The quoted row also passes through the parser: '' loses its quotes, leaves an empty value and
  // so counts as missing.
  for (const auto& c : cases) {
    StartupFixture f;
    const QString path = c.env ? f.writeEnv(*c.env) : f.dir.filePath("absent/.env.prod");
    const StartupResult result = startUp(path);
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.outcome(), StartupOutcome::stopped) << c.name;
    EXPECT_EQ(result.message(), c.error) << c.name;
  }
}

TEST(Startup, CompleteEnvStartsSignedOutWithoutAStoredSession) {
  StartupFixture f;
  // Just the two required keys are given, so this also shows that start-up gets to ready without
  // the optional addresses.
  const QString path = f.writeEnv("SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=anon\n");
  StartupResult result = startUp(path);
  ASSERT_TRUE(result.ok()) << result.message();
  ASSERT_TRUE(result.value().auth);
  EXPECT_FALSE(result.value().auth->hasSession());
  EXPECT_TRUE(result.value().station);
  // The number the build linked: test programs carry a fixed one, so a commit relinks none.
  EXPECT_EQ(appBuildNumber(), QStringLiteral(KESTRIO_TEST_BUILD_NUMBER));
}

}  // namespace
}  // namespace kestrio
