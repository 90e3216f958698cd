/*
 * Feeds argument arrays straight to commandLineArguments and compares whole lists, so an entry
 * that is lost, split or shifted shows up as well as a wrong text.
 */
#include "host/host_args.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrio::host {
namespace {

struct ArgsCase {
  const char* name;
  std::vector<const char*> argv;
  QStringList expected;
};

TEST(CommandLineArguments, TableOfCases) {
  const std::vector<ArgsCase> cases = {
      {"no arguments", {"kestrio"}, {}},
      {"quoted blank stays one text", {"kestrio", "-a", "two words"}, {"-a", "two words"}},
      {"utf8 passes through",
       {"kestrio", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac"},
       {QString::fromUtf8("café"), QString::fromUtf8("日本")}},
      {"empty argument kept", {"kestrio", "", "x"}, {"", "x"}},
      {"undecodable argument becomes empty in its place", {"kestrio", "a\xff\xfe" "b", "x"}, {"", "x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(commandLineArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.expected) << c.name;
  }
  // The loop starts at index 1, so a count of 0 ends it before argv is read.
  EXPECT_TRUE(commandLineArguments(0, nullptr).isEmpty());
}

}  // namespace
}  // namespace kestrio::host
