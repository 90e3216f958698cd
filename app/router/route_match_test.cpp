/*
 * Checks pattern matching with a table of pattern and path pairs, and location parsing with a few
 * single locations. Each table row states whether the pair matches and which parameters come out.
 * Matching is fed plain paths directly, so the two tests do not depend on each other.
 */
#include "app/router/route_match.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

struct PatternCase {
  const char* name;
  const char* pattern;
  const char* path;
  bool matches;
  QHash<QString, QString> params;
};

TEST(MatchPattern, MatchesSegmentsAndTakesParameters) {
  const PatternCase cases[] = {
      {"root", "/", "/", true, {}},
      {"root is not a page", "/", "/landing", false, {}},
      {"fixed path", "/dev/clear", "/dev/clear", true, {}},
      {"trailing slash", "/landing", "/landing/", true, {}},
      {"case matters", "/landing", "/Landing", false, {}},
      {"one parameter", "/s/:storeId", "/s/42", true, {{"storeId", "42"}}},
      {"parameter needs a segment", "/s/:storeId", "/s/", false, {}},
      {"deeper path is another route", "/s/:storeId", "/s/42/admin", false, {}},
      {"two parameters",
       "/orgs/:orgId/stores/:storeId/settings",
       "/orgs/o1/stores/s2/settings",
       true,
       {{"orgId", "o1"}, {"storeId", "s2"}}},
      {"fixed segment differs", "/orgs/:orgId/stores", "/orgs/o1/members", false, {}},
  };
  // EXPECT_EQ does not stop the test, so the remaining rows still run after a mismatch, and the
  // row's name identifies it.
  for (const auto& c : cases) {
    const auto params = matchPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.path));
    EXPECT_EQ(params.has_value(), c.matches) << c.name;
    // Parameters exist only after a match; dereferencing an empty optional would be undefined.
    if (params) {
      EXPECT_EQ(*params, c.params) << c.name;
    }
  }
}

TEST(ParseLocation, SplitsPathAndQuery) {
  const ParsedLocation tip = parseLocation("/tip/s1?order_id=o%201&seq=7&seq=8");
  EXPECT_EQ(tip.path, "/tip/s1");
  EXPECT_EQ(tip.query.value("order_id"), "o 1");
  EXPECT_EQ(tip.query.value("seq"), "7");  // the first value wins
  EXPECT_EQ(parseLocation("").path, "/");
  EXPECT_TRUE(parseLocation("/scanorder/s1").query.isEmpty());
  // An empty value still counts as present: a missing name would return the default "absent"
  // instead.
  EXPECT_EQ(parseLocation("/scanorder/s1?table=").query.value("table", "absent"), "");
}

}  // namespace
}  // namespace kestrio
