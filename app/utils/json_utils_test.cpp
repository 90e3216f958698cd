/*
 * Checks the JSON value helpers and the typed row reader against small literal documents. Merge
 * results are compared as dumped text, so that key order counts too, while the equality cases run
 * from a table. Failing reads are checked by exception type, and by message where the wording is
 * part of the contract.
 */
#include "app/utils/json_utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/utils/json_row.h"
#include "app/utils/map_path.h"

namespace kestrio {
namespace {

TEST(DeepMerge, BWinsNestedMapsMergeNullNeverDeletes) {
  const Json a = {{"a", {{"x", 1}, {"y", 2}}}, {"l", {1, 2}}, {"k", "keep"}};
  const Json b = {{"a", {{"y", Json()}, {"z", 3}}}, {"l", {3}}, {"new", true}};
  const Json merged = deepMerge(a, b);
  EXPECT_EQ(merged.dump(), R"({"a":{"x":1,"y":2,"z":3},"l":[3],"k":"keep","new":true})");
  // The merge must leave its inputs as they were.
  EXPECT_EQ(a["l"], Json({1, 2}));
  // Both absent or null: the key stays, holding null.
  EXPECT_EQ(deepMerge({{"n", Json()}}, Json::object()).dump(), R"({"n":null})");
}

// One row of the equality table; name is printed when the row fails.
struct EqualsCase {
  const char* name;
  Json a;
  Json b;
  bool equal;
};

TEST(DeepEquals, Cases) {
  const EqualsCase cases[] = {
      {"missing key reads null", {{"x", Json()}}, {{"y", Json()}}, true},
      {"list order matters", {1, 2}, {2, 1}, false},
      {"int equals float", 1, 1.0, true},
      {"key order does not matter", {{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}, true},
      {"nested difference", {{"a", {{"b", 1}}}}, {{"a", {{"b", 2}}}}, false},
      {"different sizes", {{"a", 1}}, {{"a", 1}, {"b", 1}}, false},
      {"list never equals map", Json::array(), Json::object(), false},
      {"text by content", "x", "x", true},
      {"text against number", "1", 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deepEquals(c.a, c.b), c.equal) << c.name;
    // Equality has to be symmetric, yet the map comparison walks its two sides in separate loops,
    // so each case also runs swapped.
    EXPECT_EQ(deepEquals(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

TEST(DeepClone, KeepsKindsAndRejectsNonFinite) {
  const Json v = {{"i", 1}, {"f", 1.0}, {"l", {{{"x", "y"}}}}};
  const Json copy = deepClone(v);
  // The kinds are checked one by one so that a 1.0 coming back as an integer is noticed.
  EXPECT_TRUE(copy["i"].is_number_integer());
  EXPECT_TRUE(copy["f"].is_number_float());
  EXPECT_EQ(copy, v);
  // The NaN sits in a list inside a map, so the check has to descend to find it.
  EXPECT_THROW(deepClone(Json({{"bad", {std::nan("")}}})), JsonTypeError);
}

TEST(SafeLists, Readings) {
  // 5 and "x" are dropped without an error, and the remaining maps keep their order.
  EXPECT_EQ(safeListOfMaps(Json::parse(R"([{"a":1},5,"x",{"b":2}])")), Json::parse(R"([{"a":1},{"b":2}])"));
  EXPECT_EQ(safeListOfMaps("text"), Json::array());
  EXPECT_EQ(safeListString(Json()), std::vector<std::string>{});
  EXPECT_EQ(safeListString(Json({"a", "b"})), (std::vector<std::string>{"a", "b"}));
  EXPECT_THROW(safeListString(Json({"a", 1})), JsonTypeError);
  // A single text is not taken as a list of one.
  EXPECT_THROW(safeListString(Json("a")), JsonTypeError);
  EXPECT_EQ(asMap(Json(3)), Json::object());
  const Json m = {{"a", 1}};
  // Comparing addresses proves that a map is passed through and not copied.
  EXPECT_EQ(&asMap(m), &m);
}

TEST(JsonRow, TypedGetters) {
  const JsonRow row(Json{{"n", 2.9}, {"t", "x"}, {"b", true}, {"num", 3}, {"nul", Json()}, {"can_manage", false}});
  EXPECT_EQ(row.get<std::int64_t>("n"), 2);
  EXPECT_EQ(row.s("num"), "3");
  EXPECT_EQ(row.s("b"), "true");
  EXPECT_EQ(row.s("nul"), std::nullopt);
  EXPECT_EQ(row.b("can_manage"), false);
  EXPECT_THROW(row.b("t"), JsonTypeError);
  EXPECT_EQ(row["t"], "x");
  // Written out with try and catch because the message matters: JsonTypeError is a
  // std::logic_error too, so the type alone would not tell a missing key from a wrong kind.
  try {
    (void)row.reqS("name");
    FAIL() << "reqS of a missing key must fail";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Missing \"name\"");
  }
}

}  // namespace
}  // namespace kestrio
