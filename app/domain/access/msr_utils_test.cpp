/*
 * Feeds raw swipes to parseMsrCard from one table of named cases, covering both tracks, the bare
 * form and input that must come back unchanged.
 */
#include "app/domain/access/msr_utils.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(ParseMsrCard, StripeForms) {
  struct Case {
    const char* name;
    const char* raw;
    const char* expected;
  };
  // The forms overlap, so several cases settle which rule wins: "%B5500^X^1?;5500=1?" holds both
  // tracks but starts with "%B", so the track 1 rule reads the 5500.
  const Case cases[] = {
      // track 2
      {"track 2 with separator", ";4111111111111111=2512101000000?", "4111111111111111"},
      {"track 2 digits end at first separator", ";1234=5678=9?", "1234"},
      {"track 2 without digits falls to sentinels", ";=abc?", "=abc"},
      // track 1
      {"track 1 format B", "%B4111111111111111^DOE/JANE^2512101?", "4111111111111111"},
      {"both tracks, track 1 first", "%B5500^X^1?;5500=1?", "5500"},
      {"track 1 without digits unchanged", "%B^DOE^?", "%B^DOE^?"},
      // bare stripe and plain input
      {"sentinels only", ";98765?", "98765"},
      {"just the two sentinels", ";?", ""},
      {"plain digits", "123456", "123456"},
      {"empty", "", ""},
      {"no end sentinel", ";98765", ";98765"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(msr_utils::parseMsrCard(QString::fromUtf8(c.raw)), QString::fromUtf8(c.expected));
  }
}

}  // namespace
}  // namespace kestrio
