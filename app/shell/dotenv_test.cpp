/*
 * Runs short dotenv texts through parseDotenv and checks one key of each result, then wraps parsed
 * values in DotEnv to check the lookup built on them. The parsing rules are rows of a table, so a
 * new rule needs a new row and no new code.
 */
#include "app/shell/dotenv.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// One input text and the one key looked up in it. Other keys the text yields go unchecked, such as
// OTHER in the crlf row.
struct ParseCase {
  const char* name;
  const char* text;
  const char* key;
  std::optional<const char*> value;  // none: the key is absent
};

TEST(ParseDotenv, ReadsKeyValueLines) {
  const ParseCase cases[] = {
      {"plain", "SUPABASE_URL=http://127.0.0.1:54321\n", "SUPABASE_URL", "http://127.0.0.1:54321"},
      {"blanks around the key", "  KEY =value\n", "KEY", "value"},
      {"blanks in the value stay", "KEY=  value  \n", "KEY", "  value  "},
      {"export dropped", "export KEY=v\n", "KEY", "v"},
      {"comment dropped", "KEY=v # the key\n", "KEY", "v"},
      {"comment after a tab dropped", "KEY=v\t# the key\n", "KEY", "v"},
      {"hash inside the value kept", "KEY=abc#def\n", "KEY", "abc#def"},
      {"key ending in a hash kept", "SUPABASE_ANON_KEY=sb_publishable_x#1 # note\n", "SUPABASE_ANON_KEY",
       "sb_publishable_x#1"},
      {"double quotes", "KEY=\"a # b\"\n", "KEY", "a # b"},
      {"single quotes", "KEY='x y' # note\n", "KEY", "x y"},
      {"quoted blanks stay", "KEY=\"   \"\n", "KEY", "   "},
      {"empty value", "KEY=\n", "KEY", ""},
      {"line without equals ignored", "KEY\n", "KEY", std::nullopt},
      {"comment line ignored", "# KEY=v\n", "KEY", std::nullopt},
      {"crlf line ends", "KEY=v\r\nOTHER=w\r\n", "KEY", "v"},
      {"later line wins", "KEY=a\nKEY=b\n", "KEY", "b"},
      {"value with equals", "KEY=a=b\n", "KEY", "a=b"},
  };
  for (const auto& c : cases) {
    const auto values = parseDotenv(QByteArray(c.text));
    if (c.value) {
      // The "<absent>" default tells a dropped key from an empty one: "KEY=" must give "", so the
      // row fails if the parser leaves the key out.
      EXPECT_EQ(values.value(c.key, "<absent>").toStdString(), *c.value) << c.name;
    } else {
      EXPECT_FALSE(values.contains(c.key)) << c.name;
    }
  }
}

TEST(DotEnv, MissingOrEmptyValueNamesTheKey) {
  // SUPABASE_URL is in the map with an empty value, yet env() must report it just like NOT_THERE,
  // which is not in the map.
  const DotEnv env(parseDotenv("SUPABASE_URL=\nBLANK=\" \"\nSUPABASE_ANON_KEY=k\n"));
  const EnvResult url = env.env("SUPABASE_URL");
  EXPECT_FALSE(url.ok());
  EXPECT_EQ(url.message(), "Missing env `SUPABASE_URL` in dotenv.");
  EXPECT_EQ(env.env("NOT_THERE").message(), "Missing env `NOT_THERE` in dotenv.");
  EXPECT_EQ(env.env("BLANK").value(), " ");  // blanks count as present, untrimmed
  EXPECT_EQ(env.env("SUPABASE_ANON_KEY").value(), "k");
  EXPECT_FALSE(DotEnv::loadFile("/nonexistent/.env.prod").env("SUPABASE_URL").ok());
}

}  // namespace
}  // namespace kestrio
