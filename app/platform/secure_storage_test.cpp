/*
 * Runs the secure storage against a temporary folder: writes two values, reopens on the same root,
 * checks the file on disk, then removes one key and finally everything.
 */
#include "app/platform/secure_storage.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/storage_paths.h"

namespace kestrio {
namespace {

TEST(SecureStorage, FileStoreKeepsValuesOwnerOnly) {
  QTemporaryDir dir;
  useStorageRoot(dir.path());
  SecureStorage& store = secureStorage();
  EXPECT_EQ(store.backendName(), "file");
  EXPECT_FALSE(awaitTask(store.read("last_store")).has_value());
  ASSERT_TRUE(awaitTask(store.write("last_store", "s-42")));
  ASSERT_TRUE(awaitTask(store.write("auth_session", "{\"token\":\"t\"}")));

  // A fresh instance over the same root reads what the first wrote.
  useStorageRoot(dir.path());
  // Asks secureStorage() again, since `store` was obtained before useStorageRoot reset the
  // storage.
  EXPECT_EQ(awaitTask(secureStorage().read("last_store")), QString("s-42"));

  QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.contains("kestrio_secure")) continue;
    ++files;
    // Qt reports the current user's access in the User bits beside the owner's, so those are
    // masked out; the rest must equal 0600.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << path.toStdString();
  }
  // Two keys share one file; zero would mean the loop had checked nothing.
  EXPECT_EQ(files, 1);

  ASSERT_TRUE(awaitTask(secureStorage().remove("last_store")));
  EXPECT_FALSE(awaitTask(secureStorage().read("last_store")).has_value());
  EXPECT_TRUE(awaitTask(secureStorage().read("auth_session")).has_value());
  ASSERT_TRUE(awaitTask(secureStorage().removeAll()));
  EXPECT_FALSE(awaitTask(secureStorage().read("auth_session")).has_value());
  useStorageRoot({});
}

}  // namespace
}  // namespace kestrio
