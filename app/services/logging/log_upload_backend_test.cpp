// A zipped hour file reaching the bucket "logs" of the real gateway, then listed and archived.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

#include "app/platform/await_task_for_test.h"
#include "app/platform/storage_paths.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/logging/file_logger_service.h"
#include "app/services/logging/supabase_log_storage.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// Needs the shared backend harness to be running. The path is: create a user with an organisation
// and a store, sign in as that user, log one line, upload the hour file, list it, ask for a
// download link, and archive it.
TEST(LogUploadBackend, ZipReachesTheBucketAndIsArchived) {
  BackendHarness& h = BackendHarness::shared();
  ASSERT_TRUE(h.ok()) << h.error().toStdString();
  // The random part keeps runs against the same shared backend from colliding on the address.
  const QString email = "logs-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
  const QString user = h.createUser(email);
  const Json org = h.query("INSERT INTO app_public.organizations (name) VALUES ('Log Org') RETURNING id::text");
  const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
  // The user joins the organisation that owns the store; uploaded objects are filed under that
  // store's id.
  h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')", {orgId, user});
  const Json store =
      h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Log Store') RETURNING id::text", {orgId});
  const QString storeId = QString::fromStdString(store[0]["id"].get<std::string>());

  supabase::SupabaseOptions options;
  options.url = h.url();
  options.anonKey = h.anonKey();
  supabase::SupabaseClient client(options);
  QCoro::waitFor(client.auth().initialize());
  ASSERT_TRUE(QCoro::waitFor(client.auth().signInWithOtpEmail(email)).ok());
  // The code exists only after the sign-in request above, so these two steps cannot change places.
  ASSERT_TRUE(QCoro::waitFor(client.auth().verifyOtp("email", email, h.latestCode(email))).ok());

  QTemporaryDir dir;
  useStorageRoot(dir.path());
  FileLoggerService& logger = FileLoggerService::instance();
  logger.resetForTesting();
  // The storage keeps a plain pointer to the client, so the client must outlive the logger's use
  // of it.
  logger.setStorage(std::make_shared<SupabaseLogStorage>(&client));
  FileLoggerSettings settings;
  settings.enabled = true;
  settings.stationId = "Bar 1";
  settings.storeId = storeId;
  QCoro::waitFor(logger.initialize(settings));
  logger.error("Pay", "Declined", "code 51");

  const QStringList files = logger.getLogFiles();
  ASSERT_EQ(files.size(), 1);
  auto reason = awaitTask(logger.uploadLogs(files));
  ASSERT_FALSE(reason.has_value()) << reason->toStdString();

  auto listed = awaitTask(logger.listServerLogs());
  ASSERT_EQ(listed.size(), 1u);
  // The space in "Bar 1" is percent-encoded, and an underscore separates the station from the host
  // name.
  EXPECT_TRUE(listed[0].folder.startsWith("Bar%201_"));
  EXPECT_TRUE(listed[0].fileName.endsWith(".zip"));
  EXPECT_TRUE(awaitTask(logger.getServerLogDownloadUrl(listed[0].path)).has_value());

  EXPECT_FALSE(awaitTask(logger.deleteServerLog(listed[0].path)).has_value());
  EXPECT_TRUE(awaitTask(logger.listServerLogs()).empty());
  // Archived objects no longer appear in the logger's own listing, so the move is confirmed in the
  // storage table itself.
  const Json moved =
      h.query("SELECT name FROM storage.objects WHERE bucket_id = 'logs' AND name LIKE $1", {storeId + "/_deleted/%"});
  EXPECT_EQ(moved.size(), 1u);
  logger.resetForTesting();
  useStorageRoot({});
}

}  // namespace
}  // namespace kestrio
