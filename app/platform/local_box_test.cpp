/*
 * These tests drive the box, the preferences and the name escaping against real files in a
 * temporary folder. Most write through one handle, drop the shared boxes by setting the storage
 * root again, and read back through a new handle, so what they see comes from disk. Where the
 * box's own view is not enough, a second plain SQLite connection locks, inspects or alters the
 * same file.
 */
#include "app/platform/local_box.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

// GoogleTest builds a new fixture for each test, so each gets its own empty folder; two tests can
// both use "store_s3" without seeing each other's entries.
class LocalBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { useStorageRoot(dir_.path()); }
  // Runs before dir_ is destroyed, so the storage root no longer points into the folder when it is
  // deleted.
  void TearDown() override { useStorageRoot({}); }
  // Forgets the open handles, so the next box() reads the file again.
  void reopen() { useStorageRoot(dir_.path()); }
  QTemporaryDir dir_;
};

TEST_F(LocalBoxTest, PutIsKeptAcrossReopenInWriteOrder) {
  auto b = box("store_s1");
  ASSERT_TRUE(b->isOpen());
  ASSERT_TRUE(awaitTask(b->put("theme", "dark")).ok());
  ASSERT_TRUE(awaitTask(b->put("workflow", Json{{"id", "workflow"}, {"data", {{"a", 1}}}})).ok());
  ASSERT_TRUE(awaitTask(b->put("theme", "cafe")).ok());
  ASSERT_TRUE(awaitTask(b->put("gone", 1)).ok());
  // The removed key was written last, so the reopened box must show both its absence and the
  // untouched order of the other two.
  ASSERT_TRUE(awaitTask(b->remove("gone")).ok());

  reopen();
  auto again = box("store_s1");
  // The old handle is still held here, so its address cannot be reused and a different pointer
  // proves that a new box was made.
  EXPECT_NE(again.get(), b.get());
  EXPECT_EQ(again->get("theme"), Json("cafe"));
  EXPECT_EQ(again->get("workflow"), (Json{{"id", "workflow"}, {"data", {{"a", 1}}}}));
  EXPECT_FALSE(again->contains("gone"));
  // Overwriting a key keeps its first position.
  EXPECT_EQ(again->keys(), (std::vector<std::string>{"theme", "workflow"}));
}

TEST_F(LocalBoxTest, PutManyWritesEveryKeyInOneTransaction) {
  auto b = box("store_s1");
  ASSERT_TRUE(b->putSync("dirty", Json::array({"old"})).ok());
  // A writer holding the file's write lock makes the joint write fail as a whole: no key
  // of it may change, on disk or in memory.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(b->path()).constData(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's single write lock at once, without changing a row. Until the
  // ROLLBACK, commits from the box cannot get through, while its reads are served from memory.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(b->putManySync({{"dirty", Json::array()}, {"synced", Json::array({"new"})}}).ok());
  EXPECT_EQ(b->get("dirty"), Json::array({"old"}));
  EXPECT_FALSE(b->contains("synced"));
  // A write behind that fails says so to the one who waits for it.
  EXPECT_FALSE(b->waitFor(b->writeLater({{"later", Json(1)}})).ok());
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  // The same call succeeds once the lock is gone, so the earlier failure left the box usable.
  ASSERT_TRUE(b->putManySync({{"dirty", Json::array()}, {"synced", Json::array({"new"})}}).ok());
  reopen();
  auto again = box("store_s1");
  EXPECT_EQ(again->get("dirty"), Json::array());
  EXPECT_EQ(again->get("synced"), Json::array({"new"}));
  // "later" is missing from the list: the change whose commit failed does not reach the file with
  // the next successful write.
  EXPECT_EQ(again->keys(), (std::vector<std::string>{"dirty", "synced"}));
}

// Later writes are in memory at once and reach the file behind, in order: a durable
// write after them lands after them, a key deleted and put again goes last, and closing
// the box waits for the writer.
TEST_F(LocalBoxTest, LaterWritesLandInOrderBehindAndBeforeADurableOne) {
  auto b = box("store_s3");
  ASSERT_TRUE(b->writeSync({{"a", Json(1)}, {"b", Json(1)}, {"c", Json(1)}}).ok());
  // The counters run from the opening of the box, so this snapshot is the base for the row count
  // checked further down.
  const BoxWriteStats start = b->writeStats();
  EXPECT_EQ(start.rows, 3u);
  // Three rows, each with a one-character key and the one-character text 1, make 3 * 2 = 6 bytes.
  EXPECT_EQ(start.bytes, 6u) << "each row's key and value text";
  for (int i = 2; i <= 50; ++i) b->writeLater({{"b", Json(i)}});
  b->writeLater({{"a", std::nullopt}});
  b->writeLater({{"a", Json("back")}, {"d", Json(1)}});
  EXPECT_EQ(b->get("b"), Json(50)) << "in memory at once";
  // The order began as a, b, c. Deleting "a" and putting it again moves it behind "c", and the new
  // key "d" follows; the many overwrites of "b" do not move it.
  EXPECT_EQ(b->keys(), (std::vector<std::string>{"b", "c", "a", "d"}));
  // Had this overtaken the queued changes, the last queued value of "b", 50, would be what the
  // reopened box finds.
  ASSERT_TRUE(b->writeSync({{"b", Json("durable")}}).ok());
  EXPECT_TRUE(b->waitFor(b->writeLater({{"c", Json(2)}})).ok());
  // Uncoalesced, the rows would be 49 for "b", one delete and one put for "a", one for "d", the
  // durable "b" and the last "c", 54 in all. Coalescing can only lower that, and how far depends
  // on when the writer thread runs, so only the upper bound is checked.
  EXPECT_LE(b->writeStats().rows - start.rows, 54u);

  reopen();
  // The test's own handle keeps the box alive after reopen(); letting it go as well runs the
  // destructor before the file is opened again.
  b.reset();
  auto again = box("store_s3");
  EXPECT_EQ(again->get("b"), Json("durable"));
  EXPECT_EQ(again->get("c"), Json(2));
  EXPECT_EQ(again->get("a"), Json("back"));
  EXPECT_EQ(again->keys(), (std::vector<std::string>{"b", "c", "a", "d"}));

  // Closing without a flush still writes what waits.
  again->writeLater({{"e", Json(1)}, {"c", std::nullopt}});
  reopen();
  again.reset();
  auto third = box("store_s3");
  // "c" was deleted and "e" is new, so b, c, a, d becomes b, a, d, e.
  EXPECT_EQ(third->keys(), (std::vector<std::string>{"b", "a", "d", "e"}));
}

TEST_F(LocalBoxTest, BoxFileIsWalAndSharedBetweenCallers) {
  auto a = box("store_s2");
  auto b = box("store_s2");
  EXPECT_EQ(a.get(), b.get());
  ASSERT_TRUE(a->putSync("k", 1).ok());
  EXPECT_EQ(b->get("k"), Json(1));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(a->path().toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The text belongs to the statement, so it is compared before the statement is finalized.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(LocalBoxTest, DamagedValueIsSetAsideNotLost) {
  auto b = box("store_s3");
  ASSERT_TRUE(b->putSync("menu", Json{{"data", 1}}).ok());
  // Takes the first number in advance, so setting "menu" aside has to pick 2 and leave this entry
  // alone.
  ASSERT_TRUE(b->putSync("menu.damaged.1", "older damage").ok());
  ASSERT_TRUE(b->putSync("store", Json{{"data", 2}}).ok());
  const QString path = b->path();
  reopen();
  // The box has to be closed before the file is edited from outside, since an open one would go on
  // answering from memory.
  b.reset();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  // Cuts the JSON off in the middle of a string, so this one value no longer parses while the
  // database itself stays sound.
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE entries SET value = '{\"data\": {\"half' WHERE key = 'menu'", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  auto loaded = box("store_s3");
  EXPECT_FALSE(loaded->contains("menu"));
  EXPECT_EQ(loaded->get("store"), (Json{{"data", 2}}));
  EXPECT_EQ(loaded->get("menu.damaged.1"), Json("older damage"));
  EXPECT_EQ(loaded->get("menu.damaged.2"), Json("{\"data\": {\"half"));

  // Setting aside is itself stored: a second open finds the same state.
  reopen();
  EXPECT_EQ(box("store_s3")->get("menu.damaged.2"), Json("{\"data\": {\"half"));
}

TEST_F(LocalBoxTest, DamagedFileIsMovedAsideAndAFreshBoxOpens) {
  const QString path = dir_.filePath("garbage.box");
  // 32 characters repeated 256 times give 8192 bytes with no SQLite header.
  const QByteArray garbage = QByteArray("this is no database file at all ").repeated(256);
  std::vector<std::string> warnings;
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString& detail) {
    if (level == LogLevel::warn) warnings.push_back((message + ": " + detail).toStdString());
  });
  // The second round overwrites the fresh box with garbage again while the first copy still
  // exists, so the copy must go to number 2 instead of replacing number 1.
  for (int n = 1; n <= 2; ++n) {
    {
      // The inner block closes the file, which flushes the garbage to disk before the box is
      // opened on it.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(garbage), garbage.size());
    }
    auto b = LocalBox::openFile(path, "garbage");
    ASSERT_TRUE(b->isOpen()) << n;
    EXPECT_TRUE(b->keys().empty()) << n;
    ASSERT_TRUE(b->putSync("theme", "dark").ok()) << n;
    // The damaged bytes are kept, each time under the next free number.
    QFile aside(path + ".damaged." + QString::number(n));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << n;
    EXPECT_EQ(aside.readAll(), garbage) << n;
  }
  // The sink refers to the local `warnings`, so it is taken out before that vector goes out of
  // scope.
  setLogSink(nullptr);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("garbage.box.damaged.1"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("garbage.box.damaged.2"), std::string::npos) << warnings[1];
  // The fresh box is a sound one: what was put is there after a reopen.
  EXPECT_EQ(LocalBox::openFile(path, "garbage")->get("theme"), Json("dark"));
  // A third copy would mean that the last open had judged the fresh box damaged.
  EXPECT_FALSE(QFileInfo::exists(path + ".damaged.3"));
}

TEST_F(LocalBoxTest, UnopenableFileGivesAClosedBoxAndIsNotMoved) {
  // A folder in the way is no damaged box: nothing is moved.
  ASSERT_TRUE(QDir(dir_.path()).mkpath("folder.box"));
  auto b = LocalBox::openFile(dir_.filePath("folder.box"), "folder");
  EXPECT_FALSE(b->isOpen());
  // A closed box is still an object that can be called; its writes report failure.
  EXPECT_FALSE(b->putSync("k", 1).ok());
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("folder.box.damaged.1")));
}

TEST_F(LocalBoxTest, StoreIdCannotLeaveTheDocumentsFolder) {
  auto b = box("store_../../etc/x");
  ASSERT_TRUE(b->isOpen());
  // The slashes and dots of the id must not act as path steps: the file's folder has to be the
  // storage root itself.
  EXPECT_EQ(QFileInfo(b->path()).absolutePath(), QDir(dir_.path()).absolutePath());
}

// Escapes are % and two uppercase hex digits for each UTF-8 byte. A dot is escaped at the start,
// at the end or right after another dot, so "a..b" keeps its first dot and becomes "a.%2Eb". Were
// % left alone, "a/b" and "a%2Fb" would both give "a%2Fb". Empty input still yields a usable name.
TEST(PathSafeName, Table) {
  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  const Case cases[] = {
      {"plain passes", "store_abc-123", "store_abc-123"},
      {"inner dot passes", "a.b", "a.b"},
      {"slash", "a/b", "a%2Fb"},
      {"backslash", "a\\b", "a%5Cb"},
      {"parent", "..", "%2E%2E"},
      {"double dot inside", "a..b", "a.%2Eb"},
      {"leading dot", ".x", "%2Ex"},
      {"trailing dot", "x.", "x%2E"},
      {"control", QString("a") + QChar(1), "a%01"},
      {"percent is escaped so names stay distinct", "a%2Fb", "a%252Fb"},
      {"non-ascii as utf-8", QString::fromUtf8("é"), "%C3%A9"},
      {"empty", "", "%00"},
  };
  for (const auto& c : cases) EXPECT_EQ(pathSafeName(c.input), c.expected) << c.name;
}

// The getters run after the root is set again, and the removed key must stay absent then as well.
TEST_F(LocalBoxTest, PreferencesAreTypedAndDurable) {
  ASSERT_TRUE(preferences().setString("saved_phone", "+15550100"));
  ASSERT_TRUE(preferences().setInt("terminal_timeout", 60000));
  ASSERT_TRUE(preferences().setBool("suppress_store_auto_nav", true));
  ASSERT_TRUE(preferences().setString("saved_email", "a@b.c"));
  ASSERT_TRUE(preferences().remove("saved_email"));
  reopen();
  EXPECT_EQ(preferences().getString("saved_phone"), QString("+15550100"));
  EXPECT_EQ(preferences().getInt("terminal_timeout"), 60000);
  EXPECT_EQ(preferences().getBool("suppress_store_auto_nav"), true);
  EXPECT_FALSE(preferences().getString("saved_email").has_value());
  // Another type reads as absent rather than converted.
  EXPECT_FALSE(preferences().getInt("saved_phone").has_value());
  EXPECT_FALSE(preferences().getString("suppress_store_auto_nav").has_value());
}

}  // namespace
}  // namespace kestrio
