/*
 * Checks path reads, existence tests and writes on small documents, including the kinds each typed
 * read refuses.
 */
#include "app/utils/map_path.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(GetIn, TypedReads) {
  const Json doc = {
      {"a", "2.50"}, {"b", "x"}, {"c", 3}, {"d", 3.0}, {"e", Json()}, {"l", {1, 2}}, {"m", {{"n", {{"o", true}}}}}};
  EXPECT_EQ(getIn<double>(doc, {"a"}), 2.5);
  EXPECT_THROW(getIn<double>(doc, {"b"}), JsonTypeError);
  EXPECT_EQ(getIn<std::string>(doc, {"c"}), "3");
  // The text form keeps the ".0", and the same value is refused as an integer below.
  EXPECT_EQ(getIn<std::string>(doc, {"d"}), "3.0");
  EXPECT_THROW(getIn<std::int64_t>(doc, {"d"}), JsonTypeError);
  EXPECT_EQ(getIn<std::int64_t>(doc, {"c"}), 3);
  EXPECT_EQ(getIn<bool>(doc, {"m", "n", "o"}), true);
  EXPECT_EQ(getIn<double>(doc, {"e"}), std::nullopt);
  // The search stops at the first missing key, so deeper keys do not matter.
  EXPECT_EQ(getIn<double>(doc, {"missing", "deeper"}), std::nullopt);
  // Lists are not indexed by a path.
  EXPECT_TRUE(getIn(doc, {"l", "0"}).is_null());
  EXPECT_EQ(getIn(doc, {}), doc);
}

TEST(HasPath, MapsAndListIndices) {
  const Json doc = {{"a", {1, 2}}, {"n", Json()}};
  EXPECT_TRUE(has_path(doc, {std::string("a"), std::int64_t{0}}));
  EXPECT_FALSE(has_path(doc, {std::string("a"), std::int64_t{2}}));
  EXPECT_FALSE(has_path(doc, {std::string("a"), std::int64_t{-1}}));
  EXPECT_TRUE(has_path(doc, {std::string("n")}));
  // The null at "n" exists, but nothing can be looked up inside it.
  EXPECT_FALSE(has_path(doc, {std::string("n"), std::string("x")}));
  EXPECT_TRUE(has_path(doc, {}));
}

// The input is compared again after the write to show that only the copy changed.
TEST(SetIn, CopyOnWrite) {
  const Json input = {{"a", 1}};
  const Json out = setIn(input, {"b", "c"}, 2);
  EXPECT_EQ(out, Json({{"a", 1}, {"b", {{"c", 2}}}}));
  EXPECT_EQ(input, Json({{"a", 1}}));
  // "a" holds 1, which is neither replaced by a map nor descended into.
  EXPECT_THROW(setIn(input, {"a", "c"}, 2), JsonTypeError);
  // With no key to write to, the value 5 is ignored.
  EXPECT_EQ(setIn(input, {}, 5), input);
  // A null child counts as an empty map, and key order is kept.
  const Json withNull = {{"x", Json()}, {"y", 1}};
  EXPECT_EQ(setIn(withNull, {"x", "k"}, "v").dump(), R"({"x":{"k":"v"},"y":1})");
}

}  // namespace
}  // namespace kestrio
