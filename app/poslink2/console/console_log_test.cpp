// The console's error log: untouched until the console first logs, then one owner-only
// file per Qt warning or error, each still handed on to the program's own handler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "app/poslink2/console/console_log.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

QStringList& programHandlerSaw() {
  static QStringList seen;
  return seen;
}

void programHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
  programHandlerSaw().push_back(message);
}

QStringList errorFiles(const QString& tmp) {
  return QDir(QDir(tmp).filePath(QStringLiteral("log"))).entryList(QDir::Files, QDir::Name);
}

// Runs first: the console has not logged yet in this process.
TEST(ConsoleErrorLog, TakesOverOnlyFromTheFirstLogAndKeepsTheProgramsHandler) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  ASSERT_EQ(QDir::tempPath(), QDir(tmp.path()).canonicalPath());
  qInstallMessageHandler(programHandler);

  qWarning("before the console");
  EXPECT_TRUE(programHandlerSaw().contains(QStringLiteral("before the console")));
  EXPECT_FALSE(QFileInfo::exists(QDir(tmp.path()).filePath(QStringLiteral("log"))));

  Log::v(QStringLiteral("Get signature data successful"));
  qWarning("first error");
  qCritical("second error");
  qDebug("only a debug line");
  for (const char* message : {"first error", "second error", "only a debug line"})
    EXPECT_TRUE(programHandlerSaw().contains(QString::fromLatin1(message))) << message;

  const QFileInfo folder(QDir(tmp.path()).filePath(QStringLiteral("log")));
  EXPECT_EQ(folder.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QStringList files = errorFiles(tmp.path());
  ASSERT_EQ(files.size(), 2);
  QStringList contents;
  for (const QString& name : files) {
    QFile file(QDir(folder.filePath()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    contents << QString::fromUtf8(file.readAll());
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".txt")));
  }
  contents.sort();
  EXPECT_EQ(contents, (QStringList{QStringLiteral("first error"), QStringLiteral("second error")}));
}

TEST(ConsoleErrorLog, ALinkedFolderIsRefusedAndTheErrorStillReachesTheProgram) {
  QTemporaryDir tmp;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(tmp.isValid() && elsewhere.isValid());
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  ASSERT_TRUE(QFile::link(elsewhere.path(), QDir(tmp.path()).filePath(QStringLiteral("log"))));
  QStringList refusals;
  setLogSink([&](LogLevel level, const QString& tag, const QString& message, const QString&) {
    if (level == LogLevel::warn && tag == QLatin1String("Log")) refusals << message;
  });
  // The program's handler sits below the console's since the first test.
  Log::v(QStringLiteral("start"));
  qWarning("error beside a link");
  setLogSink({});
  EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(refusals.size(), 1);
  EXPECT_TRUE(programHandlerSaw().contains(QStringLiteral("error beside a link")));
}

TEST(ConsoleErrorLog, FileNames) {
  const QDate day(2024, 5, 1);
  const struct {
    QTime time;
    int micros;
    const char* name;
  } cases[] = {
      {QTime(13, 7, 9, 120), 0, "2024-05-01 13-07-09.120.txt"},
      {QTime(13, 7, 9, 120), 45, "2024-05-01 13-07-09.120045.txt"},
      {QTime(9, 5, 3, 7), 0, "2024-05-01 09-05-03.007.txt"},
      {QTime(0, 0, 0, 0), 999, "2024-05-01 00-00-00.000999.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_LogWrapper::errorFileName(QDateTime(day, c.time), c.micros), QLatin1String(c.name)) << c.name;
}

}  // namespace
}  // namespace kestrio::poslink
