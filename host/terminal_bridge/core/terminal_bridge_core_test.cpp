/*
 * Checks the small pure helpers of the bridge with tables of inputs and expected results: result
 * code texts, text conversion in both directions and the reading of port numbers. No terminal,
 * session or messenger is needed.
 */
#include <gtest/gtest.h>

#include "host/terminal_bridge/core/com_text.h"
#include "host/terminal_bridge/core/execution_result.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"

namespace kestrio::host {
namespace {

TEST(ExecutionResultText, EveryCodeOfTheTableAndNoOther) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {-1, "Unknown Error"},
      {0, "OK"},
      {1, "Receive ACK Timeout"},
      {2, "Receive Data Timeout"},
      {3, "Connect Error"},
      {4, "Send Data Error"},
      {5, "Receive ACK Error"},
      {6, "Receive Data Error"},
      {7, "Exceptional Http Status Code"},
      {8, "LRC Error"},
      {9, "Pack Request Error"},
      {10, ""},
      {-2, ""},
      {std::numeric_limits<std::int32_t>::min(), ""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(executionResultText(code), text) << code;
}

TEST(ComText, Utf8ToBstr) {
  EXPECT_EQ(utf8ToBstr(""), u"");
  // The explicit length keeps the zero and the "cd" inside the string; a plain literal would
  // already end at "ab".
  EXPECT_EQ(utf8ToBstr(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(utf8ToBstr("caf\xC3\xA9"), u"caf\u00E9");
  // The literal is split because a hex escape would otherwise take in the "b" as another digit.
  EXPECT_EQ(utf8ToBstr("a\xFF"
                       "b"),
            u"a\uFFFDb");
}

TEST(ComText, BstrToUtf8) {
  EXPECT_EQ(bstrToUtf8(std::nullopt), "");
  EXPECT_EQ(bstrToUtf8(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(bstrToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
}

struct PortCase {
  const char* name;
  std::optional<std::string> text;
  std::int32_t number;
};

TEST(PortNumber, ReadsTheLeadingDecimalNumberLikeAtoi) {
  // An absent port gives -1 while an empty one gives 0, so the two stay distinguishable. A number
  // too large for 32 bits ends at the maximum instead of wrapping.
  const PortCase cases[] = {
      {"Plain", "10009", 10009},    {"TrailingLetters", "10009abc", 10009},
      {"LettersOnly", "abc", 0},    {"Empty", "", 0},
      {"Absent", std::nullopt, -1}, {"LeadingSpace", "  80", 80},
      {"Signed", "-5", -5},         {"PlusSign", "+443", 443},
      {"SpaceAfterSign", "- 5", 0}, {"TooLong", "99999999999999999999", std::numeric_limits<std::int32_t>::max()},
  };
  for (const PortCase& c : cases) EXPECT_EQ(POSLinkSet::POSLinkPluginSet::portNumber(c.text), c.number) << c.name;
}

}  // namespace
}  // namespace kestrio::host
