// `kestrio-backend migrate` run again over the harness's already migrated database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include "backend/gateway/migrate.h"
#include "backend/gateway/pg.h"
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

// A hosted project's database: the roles, auth and storage a project has and its realtime
// publication, but nothing only the local bootstrap makes (the developer outbox, the
// NOTIFY realtime feed). `migrate --hosted` applies every migration to it, so none
// needs a bootstrap-only object, as a user that is no superuser and holds only the rights
// the README's first step lists: CREATE on the database, USAGE on `auth` and `storage`,
// SELECT, REFERENCES and TRIGGER on `auth.users`, the realtime publication as its owner
// and membership in the role that owns the storage tables.
TEST(Migrate, TheMigrationsAloneApplyToAHostedProjectsDatabase) {
  Json made = harness().query("CREATE DATABASE hosted_standin");
  ASSERT_FALSE(made.is_object() && made.contains("error")) << made.dump();
  std::string url = harness().dbUrl().toStdString();
  url.replace(url.find("dbname=postgres"), std::strlen("dbname=postgres"), "dbname=hosted_standin");
  {
    kestrio::gateway::PgConn conn;
    std::string why;
    ASSERT_TRUE(conn.connect(url, &why)) << why;
    conn.exec("SET client_min_messages = error");
    for (const char* file : {"0001_roles.sql", "0002_auth.sql", "0003_storage.sql"}) {
      QFile f(kBootstrap + "/" + file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
      kestrio::gateway::PgError err;
      ASSERT_TRUE(conn.exec(f.readAll().toStdString(), &err)) << file << ": " << err.message;
    }
    ASSERT_TRUE(conn.exec("CREATE PUBLICATION supabase_realtime"));
    kestrio::gateway::PgError err;
    ASSERT_TRUE(conn.exec(
        "DROP ROLE IF EXISTS zq_hosted_migrator; DROP ROLE IF EXISTS zq_hosted_storage_owner; "
        "CREATE ROLE zq_hosted_storage_owner NOLOGIN; "
        "ALTER TABLE storage.buckets OWNER TO zq_hosted_storage_owner; "
        "ALTER TABLE storage.objects OWNER TO zq_hosted_storage_owner; "
        "CREATE ROLE zq_hosted_migrator LOGIN NOSUPERUSER NOCREATEROLE NOCREATEDB; "
        "GRANT CREATE ON DATABASE hosted_standin TO zq_hosted_migrator; "
        "GRANT USAGE ON SCHEMA auth, storage TO zq_hosted_migrator; "
        "GRANT SELECT, REFERENCES, TRIGGER ON auth.users TO zq_hosted_migrator; "
        "ALTER PUBLICATION supabase_realtime OWNER TO zq_hosted_migrator; "
        "GRANT zq_hosted_storage_owner TO zq_hosted_migrator",
        &err))
        << err.message;
  }
  std::string migrator = url;
  migrator.replace(migrator.find("user=kestrio"), std::strlen("user=kestrio"), "user=zq_hosted_migrator");
  testing::internal::CaptureStderr();
  auto applied = kestrio::gateway::migrate(migrator, QString(), kMigrations);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(applied.ok) << applied.error;
  EXPECT_EQ(applied.applied, static_cast<int>(QDir(kMigrations).entryList({"*.sql"}, QDir::Files).size()));
  EXPECT_EQ(warnings, "");
  {
    kestrio::gateway::PgConn conn;
    std::string why;
    ASSERT_TRUE(conn.connect(url, &why)) << why;
    kestrio::gateway::PgResult r;
    kestrio::gateway::PgError err;
    ASSERT_TRUE(conn.exec("SELECT to_regnamespace('dev') IS NULL, to_regnamespace('realtime') IS NULL", {}, &r, &err))
        << err.message;
    EXPECT_EQ(r.text(0, 0), "t") << "the developer outbox is the local bootstrap's";
    EXPECT_EQ(r.text(0, 1), "t") << "the local realtime feed is the local bootstrap's";
  }
  harness().query("DROP DATABASE hosted_standin WITH (FORCE)");
  harness().query("DROP ROLE zq_hosted_migrator; DROP ROLE zq_hosted_storage_owner");
}
