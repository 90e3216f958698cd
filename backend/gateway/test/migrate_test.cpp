// `kestrio-backend migrate` run again over the harness's already migrated database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backend/gateway/migrate.h"
#include "backend/gateway/test/fixtures.h"

using namespace kestrio::backend::testing;

namespace {

const QString kBootstrap = QStringLiteral(KESTRIO_TEST_BOOTSTRAP_DIR);
const QString kMigrations = QStringLiteral(KESTRIO_TEST_MIGRATIONS_DIR);

kestrio::gateway::MigrateResult migrate(const QString& migrations, std::string* warnings) {
  testing::internal::CaptureStderr();
  auto r = kestrio::gateway::migrate(harness().dbUrl().toStdString(), kBootstrap, migrations);
  *warnings = testing::internal::GetCapturedStderr();
  return r;
}

}  // namespace

TEST(Migrate, ARerunAppliesNothingAndAChangedFileWarnsAndIsSkipped) {
  std::string warnings;
  auto again = migrate(kMigrations, &warnings);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.applied, 0);
  EXPECT_EQ(warnings, "");

  // The same migrations with one of them edited after it was applied, and one new file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString& name : QDir(kMigrations).entryList({"*.sql"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(kMigrations + "/" + name, dir.filePath(name))) << name.toStdString();
  {
    QFile edited(dir.filePath("0001_tenancy.sql"));
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("\nCREATE TABLE app_public.must_not_exist (id int);\n");
    QFile added(dir.filePath("9999_probe.sql"));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.write("CREATE TABLE app_public.migrate_probe (id int);\n");
  }
  auto changed = migrate(dir.path(), &warnings);
  ASSERT_TRUE(changed.ok) << changed.error;
  EXPECT_EQ(changed.applied, 1);
  EXPECT_NE(warnings.find("migration 0001_tenancy.sql changed since it was applied; not applied again"),
            std::string::npos)
      << warnings;
  Json tables = harness().query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = 'app_public' "
      "AND table_name IN ('must_not_exist', 'migrate_probe')");
  ASSERT_EQ(tables.size(), 1u) << tables.dump();
  EXPECT_EQ(tables[0]["table_name"], "migrate_probe");
  Json recorded = harness().query("SELECT count(*)::int AS n FROM kestrio_meta.applied WHERE name = '9999_probe.sql'");
  EXPECT_EQ(recorded[0]["n"], 1);

  auto third = migrate(dir.path(), &warnings);
  ASSERT_TRUE(third.ok) << third.error;
  EXPECT_EQ(third.applied, 0) << "a recorded file is applied once";
}
