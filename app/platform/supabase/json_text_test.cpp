// The answers' parser against Json::parse: every document of the table gives the same
// value with the same number kinds and key order, or fails alike.
#include <gtest/gtest.h>

#include <string>

#include "app/platform/supabase/json_text.h"

namespace kestrio::supabase {
namespace {

// Equal values of equal kinds throughout (Json's == takes 1 and 1.0 for equal).
bool jsonTextSame(const Json& a, const Json& b) {
  // Comparing kinds first makes an integer 1 and a decimal 1.0 differ, which the == at the end
  // would let pass.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Both objects are walked in step, so the same keys in another order count as a difference:
    // {"a":1,"b":2} is not {"b":2,"a":1}. The sizes are equal by now, so testing only i against
    // the end also keeps j in range.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !jsonTextSame(*i, *j)) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!jsonTextSame(a[i], b[i])) return false;
    return true;
  }
  // Two discarded values must match here, because Json's == does not hold a discarded value equal
  // even to another one.
  if (a.is_discarded()) return true;
  return a == b;
}

struct JsonTextCase {
  const char* name;
  std::string text;
  bool direct;  // taken by the parser itself, not handed to Json::parse
};

TEST(JsonText, ParsesAsJsonParseDoes) {
  // 300 nested arrays are valid JSON, so this case tests the handover to Json::parse and not a
  // failure.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  // False in the last column does not mean invalid JSON. It says only that parseJsonTextDirect
  // must decline; the final value is still judged against Json::parse.
  const std::vector<JsonTextCase> cases = {
      {"rows with one key order", R"([{"a":1,"b":"x"},{"a":2,"b":"y"},{"a":3,"b":"z"}])", true},
      {"a row with its keys in another order", R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5}])", true},
      {"a duplicate in the first row", R"([{"a":1,"a":2,"b":3}])", true},
      {"a duplicate after the sibling's keys", R"([{"a":1,"b":2},{"a":3,"a":4},{"a":5,"b":6,"a":7}])", true},
      {"rows of different shapes", R"([{"a":{"x":[1,{"y":null}]}},[1,2],{"a":[]},"s",{}])", true},
      {"integers", R"([0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808,
                       -9223372036854775809,123456789012345678901234567890])", true},
      {"decimals", R"([1.5,-0.0,1e2,1E-2,1.25e+3,0.1,2.50,5e-324,1.7976931348623157e308])", true},
      {"a decimal beyond a double", "[1e400]", false},
      {"a decimal below a double", "[1e-400]", false},
      {"escapes", R"(["a\"b\\c\/d\b\f\n\r\t","\u00e9\u20AC\ud83d\ude00","\u0000x"])", true},
      {"raw UTF-8", "[\"é€😀 ünï\"]", true},
      {"literals and space", " \t\r\n[ true , false ,null ]\n ", true},
      {"scalars at the top", "3", true},
      {"a string at the top", "\"s\"", true},
      {"empty containers", R"({"a":[],"b":{}})", true},
      {"a lone high surrogate", R"(["\ud83d"])", false},
      {"a lone low surrogate", R"(["\ude00x"])", false},
      {"a bad escape", R"(["\x"])", false},
      {"a short unicode escape", R"(["\u12"])", false},
      {"a raw control character", "[\"a\tb\"]", false},
      {"an overlong UTF-8 form", "[\"\xC0\xAF\"]", false},
      {"a UTF-8 surrogate", "[\"\xED\xA0\x80\"]", false},
      {"beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
      {"a cut UTF-8 sequence", "[\"\xE2\x82\"]", false},
      {"a byte order mark", "\xEF\xBB\xBF[1]", false},
      {"nesting deeper than the parser goes", deep, false},
      {"a trailing comma", "[1,]", false},
      {"a missing colon", R"({"a" 1})", false},
      {"text after the value", "[] x", false},
      {"a leading zero", "[01]", false},
      {"a bare minus", "[-]", false},
      {"a point without digits", "[1.]", false},
      {"an exponent without digits", "[1e]", false},
      {"an unterminated string", "[\"abc", false},
      {"a cut literal", "[tru", false},
      {"nothing", "", false},
      {"only space", "  ", false},
  };
  for (const JsonTextCase& c : cases) {
    const char* b = c.text.data();
    const Json ours = parseJsonText(b, b + c.text.size());
    // The false argument makes Json::parse return a discarded value on bad text instead of
    // throwing, so failures can be compared like results.
    const Json theirs = Json::parse(b, b + c.text.size(), nullptr, false);
    Json direct;
    // Only the returned flag is checked, since direct is unspecified when the parser declines.
    EXPECT_EQ(parseJsonTextDirect(b, b + c.text.size(), &direct), c.direct) << c.name;
    EXPECT_EQ(ours.is_discarded(), theirs.is_discarded()) << c.name;
    EXPECT_TRUE(jsonTextSame(ours, theirs)) << c.name << "\n ours:   " << ours.dump() << "\n theirs: " << theirs.dump();
  }
}

// The expected text is written out here, so this order is pinned without relying on what
// Json::parse does. In the second row "a" is first 3 and later 5: it keeps its place before "b"
// and ends as 5.
TEST(JsonText, DuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  const std::string text = R"([{"a":1,"b":2},{"a":3,"b":4,"a":5}])";
  const Json rows = parseJsonText(text.data(), text.data() + text.size());
  ASSERT_TRUE(rows.is_array());
  EXPECT_EQ(rows[1].dump(), R"({"a":5,"b":4})");
}

}  // namespace
}  // namespace kestrio::supabase
