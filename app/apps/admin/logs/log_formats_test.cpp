/*
 * Checks the formatting functions with tables of input and expected text, placed around the points
 * where the output changes form. The archive time test changes the process's time zone while it
 * runs and puts it back at the end.
 */
#include "app/apps/admin/logs/log_formats.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <ctime>

namespace kestrio {
namespace {

TEST(LogFormats, FileSizeSteps) {
  struct Case {
    std::int64_t bytes;
    const char* shown;
  };
  // The unit is chosen before rounding, so 1048575 bytes stays in KB: 1023.999 rounds to "1024.0
  // KB". One byte more gives "1.0 MB".
  const Case cases[] = {
      {0, "0 B"},          {1023, "1023 B"},        {1024, "1.0 KB"},       {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 104858, "5.1 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(_formatFileSize(c.bytes), c.shown) << c.bytes;
}

TEST(LogFormats, FileNameIsThePartAfterEitherSeparator) {
  struct Case {
    const char* name;
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"slashes", "/home/pos/Documents/kestrio_logs/kestrio_2025-03-07_09.log", "kestrio_2025-03-07_09.log"},
      {"backslashes", "C:\\Users\\pos\\Documents\\kestrio_logs\\kestrio_2025-03-07_09.log",
       "kestrio_2025-03-07_09.log"},
      {"mixed, last wins", "C:\\Users\\pos/kestrio_logs\\kestrio_2025-03-07_09.log", "kestrio_2025-03-07_09.log"},
      {"no separator", "kestrio_2025-03-07_09.log", "kestrio_2025-03-07_09.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(_getFileName(c.path), c.shown) << c.name;
}

TEST(LogFormats, DateTimeHasTwoDigitFieldsAndNoSeconds) {
  // The 59 seconds are dropped, not rounded up to 09:06.
  EXPECT_EQ(_formatDateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59))), "2025-03-07 09:05");
  EXPECT_EQ(_formatDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59))), "2025-12-31 23:59");
}

TEST(LogFormats, ArchiveTimesWithAZoneShowInUtcOthersAsWritten) {
  struct Case {
    const char* name;
    const char* stored;
    const char* shown;
  };
  // The offset is subtracted to reach UTC: 01:15 at +05:00 is 20:15 on the day before, so the date
  // has to change too.
  const Case cases[] = {
      {"utc designator", "2025-03-07T09:30:00.000Z", "2025-03-07 09:30"},
      {"offset", "2025-03-07T09:30:00+02:00", "2025-03-07 07:30"},
      {"offset across midnight", "2025-03-07T01:15:00.123+05:00", "2025-03-06 20:15"},
      {"no zone", "2025-03-07T09:30:00", "2025-03-07 09:30"},
  };
  // A station clock away from UTC, so a wrong conversion of the zoneless time shows.
  const QByteArray oldZone = qgetenv("TZ");
  qputenv("TZ", "Asia/Tokyo");
  // tzset makes the C library read the changed TZ. Tokyo is nine hours ahead, so a zoneless 09:30
  // wrongly moved to UTC would show as 00:30.
  tzset();
  for (const Case& c : cases) {
    const QDateTime read = QDateTime::fromString(QString::fromLatin1(c.stored), Qt::ISODateWithMs);
    ASSERT_TRUE(read.isValid()) << c.name;
    EXPECT_EQ(formatArchiveTime(read), c.shown) << c.name;
  }
  // qgetenv gives an empty array for an unset variable, which is then unset again rather than set
  // to nothing.
  if (oldZone.isEmpty()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", oldZone);
  }
  tzset();
}

}  // namespace
}  // namespace kestrio
