/*
 * Checks which modem lines yield a number, through a table of cases run one by one, and how text
 * arriving in chunks is cut into lines, through a buffer carried from call to call.
 */
#include "app/services/caller_id/caller_id_parser.h"

#include <gtest/gtest.h>

namespace kestrio::caller_id {
namespace {

struct ParseCase {
  const char* name;
  const char* line;
  const char* number;  // nullptr: not a call
};

const ParseCase kParseCases[] = {
    // NMBR: any length, either case, "=" or ":"
    {"NmbrEqualsSevenDigits", "NMBR = 5551234", "5551234"},
    {"NmbrColonLowerCase", "nmbr:5551234567", "5551234567"},
    {"NmbrWinsOverLongerRun", "NMBR=123 9998887777", "123"},
    // bare run of ten or more digits
    {"BareTenDigits", "5551234567", "5551234567"},
    {"BareElevenDigitsInText", "call from 15551234567 now", "15551234567"},
    {"BareRunInsideWordIgnored", "X5551234567", nullptr},
    {"BareNineDigitsIgnored", "555123456", nullptr},
    {"LowerCaseDateDoesNotBlock", "date 5551234567", "5551234567"},
    // DATE / TIME lines fall through to RING / CID
    {"DateLineFourDigits", "DATE = 1216", nullptr},
    {"TimeLineWithLongRun", "TIME 5551234567", nullptr},
    {"TimeLineWithRing", "TIME 1230 RING 5551234567", "5551234567"},
    {"DateLineWithCid", "DATE=1216 cid:5551234567", "5551234567"},
    {"RingAlone", "RING", nullptr},
    {"RingShortNumber", "RING 55512", nullptr},
    // other lines
    {"OkReply", "OK", nullptr},
    {"Empty", "", nullptr},
};

class ParseCallerIdLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCallerIdLine, FindsAnnouncedNumber) {
  const ParseCase& c = GetParam();
  const auto got = parseCallerIdLine(QString::fromLatin1(c.line));
  if (c.number) {
    // Fatal, because the next line reads the value and there is none to read if this fails.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->toStdString(), c.number);
  } else {
    EXPECT_FALSE(got.has_value()) << got->toStdString();
  }
}

// Names each test after its case, so the names in the table must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ParseCallerIdLine, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeLines, KeepsPartialLineUntilLineFeed) {
  QString buffer;
  EXPECT_TRUE(takeLines(buffer, "NMBR = 555").isEmpty());
  EXPECT_EQ(buffer, "NMBR = 555");
  // The chunk completes the number begun by the first call. The carriage return before the line
  // feed goes with the trimming.
  const QStringList lines = takeLines(buffer, "1234\r\nRI");
  EXPECT_EQ(lines, QStringList{"NMBR = 5551234"});
  EXPECT_EQ(buffer, "RI");
}

TEST(TakeLines, SeveralLinesInOrderAndTrailingFeedEmptiesBuffer) {
  QString buffer;
  // Split at the line feeds this is "A\r", "\r", " B " and an empty last piece, each then trimmed.
  const QStringList lines = takeLines(buffer, "A\r\n\r\n B \n");
  EXPECT_EQ(lines, (QStringList{"A", "", "B", ""}));
  EXPECT_TRUE(buffer.isEmpty());
}

TEST(TakeLines, BufferWithoutLineFeedIsBounded) {
  QString buffer;
  // 200 chunks of 16 characters are 3200 in all, well over the limit of 1024.
  for (int i = 0; i < 200; ++i) (void)takeLines(buffer, "RING 5551234567\r");
  EXPECT_LE(buffer.size(), kMaxLineBuffer);
  EXPECT_TRUE(buffer.endsWith("RING 5551234567\r"));
}

}  // namespace
}  // namespace kestrio::caller_id
