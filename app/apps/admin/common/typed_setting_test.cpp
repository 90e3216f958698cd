/*
 * Checks the typed reads with tables of small JSON documents, each holding at most the key "v".
 * Every case carries a name that is printed on failure, so a broken row can be found without
 * counting.
 */
#include "app/apps/admin/common/typed_setting.h"

#include <gtest/gtest.h>

namespace kestrio::admin {
namespace {

// The defaults differ from what a wrong conversion would give: the list case expects 3, so a
// result of 0 or 1 would show. 1e20 parses as a decimal and so tests the range check of that
// branch.
TEST(TypedSetting, WholeNumbers) {
  struct Case {
    const char* name;
    const char* data;  // JSON
    int fallback;
    int expected;
  };
  const Case cases[] = {
      {"missing", R"({})", 30, 30},
      {"null", R"({"v": null})", 30, 30},
      {"a whole number", R"({"v": 7})", 30, 7},
      {"text of a whole number", R"({"v": "45"})", 30, 45},
      {"a decimal is truncated", R"({"v": 12.7})", 30, 12},
      {"a negative decimal is truncated toward zero", R"({"v": -7.9})", 30, -7},
      {"text of a decimal is not a whole number", R"({"v": "2.5"})", 30, 30},
      {"text that is no number", R"({"v": "abc"})", 30, 30},
      {"empty text", R"({"v": ""})", 30, 30},
      {"negative text", R"({"v": "-5"})", 0, -5},
      {"a boolean", R"({"v": true})", 3, 3},
      {"a list", R"({"v": [1]})", 3, 3},
      {"too large for the field", R"({"v": 1e20})", 3, 3},
      {"data that is not a map", R"([1, 2])", 9, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(_get<int>(Json::parse(c.data), "v", c.fallback), c.expected) << c.name;
}

// One table serves both reads, which shows that the same value can be refused as a boolean and
// still have a text.
TEST(TypedSetting, BooleansAndTexts) {
  struct Case {
    const char* name;
    const char* data;
    bool boolean;  // asked with the default false
    const char* text;  // asked with the default "d"
  };
  const Case cases[] = {
      {"missing", R"({})", false, "d"},
      {"null", R"({"v": null})", false, "d"},
      {"true", R"({"v": true})", true, "true"},
      {"the text true is no boolean", R"({"v": "true"})", false, "true"},
      {"a number is no boolean; its text is 3", R"({"v": 3})", false, "3"},
      {"a decimal's text", R"({"v": 12.5})", false, "12.5"},
      {"a text", R"({"v": "S1"})", false, "S1"},
  };
  for (const Case& c : cases) {
    const Json data = Json::parse(c.data);
    EXPECT_EQ(_get<bool>(data, "v", false), c.boolean) << c.name;
    EXPECT_EQ(_get<QString>(data, "v", QStringLiteral("d")), QString::fromUtf8(c.text)) << c.name;
  }
  EXPECT_TRUE(_get<bool>(Json::object(), "v", true)) << "the default, not false, when missing";
}

}  // namespace
}  // namespace kestrio::admin
