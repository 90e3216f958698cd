/*
 * Checks the console format through the pure formatting function, and the delivery of records
 * through a temporary sink. No test reads stderr, so the time prefix is not covered here.
 */
#include "app/utils/log.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrio {
namespace {

// Each row gives a level, a message and a detail with the exact line expected. An empty detail
// must leave out the ": " as well, and an empty message still leaves the marker with its trailing
// space.
TEST(ConsoleLine, TagMarkerMessageAndDetail) {
  struct Case {
    const char* name;
    LogLevel level;
    const char* message;
    const char* detail;
    const char* line;
  };
  const Case cases[] = {
      {"debug has no marker", LogLevel::debug, "Loaded", "", "[Box] Loaded"},
      {"info has no marker", LogLevel::info, "Loaded", "3 keys", "[Box] Loaded: 3 keys"},
      {"warning is marked", LogLevel::warn, "Slow write", "", "[Box] \u26A0\uFE0F Slow write"},
      {"warning with detail", LogLevel::warn, "Slow write", "2 s", "[Box] \u26A0\uFE0F Slow write: 2 s"},
      {"error is marked", LogLevel::error, "Write failed", "disk full", "[Box] \u274C Write failed: disk full"},
      {"empty message keeps the marker", LogLevel::error, "", "", "[Box] \u274C "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(consoleLine(c.level, "Box", QString::fromUtf8(c.message), QString::fromUtf8(c.detail)),
              QString::fromUtf8(c.line))
        << c.name;
  }
}

TEST(LogHelpers, EachHandsItsRecordToTheSink) {
  struct Record {
    LogLevel level;
    QString tag, message, detail;
    // Lets the two vectors be compared whole, which checks order and count along with the fields.
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> records;
  // The lambda holds a reference to the local vector, so the sink has to be removed before this
  // test returns.
  setLogSink([&](LogLevel level, const QString& tag, const QString& message, const QString& detail) {
    records.push_back({level, tag, message, detail});
  });
  logd("A", "one");
  logi("B", "two", "x");
  logw("C", "three");
  loge("D", "four", "y");
  setLogSink(nullptr);
  // With the sink gone this must not add a fifth record.
  logi("E", "not recorded");
  // A detail left out arrives as a null QString, which compares equal to "".
  const std::vector<Record> expected = {{LogLevel::debug, "A", "one", ""},
                                        {LogLevel::info, "B", "two", "x"},
                                        {LogLevel::warn, "C", "three", ""},
                                        {LogLevel::error, "D", "four", "y"}};
  EXPECT_EQ(records, expected);
  EXPECT_STREQ(logLevelName(LogLevel::warn), "warn");
  EXPECT_STREQ(logLevelName(LogLevel::error), "error");
}

}  // namespace
}  // namespace kestrio
