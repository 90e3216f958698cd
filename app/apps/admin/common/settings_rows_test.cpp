/*
 * Runs the conversions, the typed read, the form and the search match through GoogleTest cases,
 * with no widgets involved. The first tests call the free functions on literal texts and JSON. The
 * form tests share one small constant table and follow a form through load, edit, undo and save,
 * each building its own form so that no state passes between tests.
 */
#include "app/apps/admin/common/settings_rows.h"

#include <gtest/gtest.h>

namespace kestrio::admin {
namespace {

// Each text goes through all three list parsers, so a case shows where integer and decimal reading
// part: the piece "2.5" is 0 in the first and 2.5 in the other two.
TEST(SettingsRowConversions, FieldTextsBecomeNumbersAndLists) {
  struct Case {
    const char* name;
    const char* text;
    const char* ints;     // JSON
    const char* doubles;  // JSON
  };
  const Case cases[] = {
      {"empty pieces and a trailing comma add nothing", "0.15,, 0.18,", "[0,0]", "[0.15,0.18]"},
      {"a decimal item of an integer list is 0", "1, 2.5, 3", "[1,0,3]", "[1.0,2.5,3.0]"},
      {"an empty field is an empty list", "", "[]", "[]"},
      {"spaces only", "  ,  ", "[]", "[]"},
      {"another separator does not split", "1;2", "[0]", "[0.0]"},
      {"letters", "a, 4", "[0,4]", "[0.0,4.0]"},
      {"negative and spaced", " -2 ,7 ", "[-2,7]", "[-2.0,7.0]"},
      {"no number that the document cannot hold", "nan, inf, 1e999", "[0,0,0]", "[0.0,0.0,0.0]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_csv_to_ints(c.text), Json::parse(c.ints)) << c.name;
    const Json doubles = _csv_to_doubles(c.text);
    EXPECT_EQ(doubles, Json::parse(c.doubles)) << c.name;
    EXPECT_EQ(_csv_to_nums(c.text), doubles) << c.name;
    // The type is checked apart from the value, so an integer 4 in place of 4.0 is caught even if
    // equality accepts both.
    for (const Json& item : doubles) EXPECT_TRUE(item.is_number_float()) << c.name;
  }
}

TEST(SettingsRowConversions, SingleNumbers) {
  struct Case {
    const char* text;
    std::int64_t integer;
    double decimal;
  };
  // Integer reading does not truncate: 2.5 and 1e3 are not plain whole numbers and give 0, where
  // decimal reading gives 2.5 and 1000.
  const Case cases[] = {{" 1 ", 1, 1.0}, {"abc", 0, 0.0}, {"2.5", 0, 2.5}, {"-3", -3, -3.0},
                        {"", 0, 0.0},    {"1e3", 0, 1000.0}, {"NaN", 0, 0.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(_parse_int(c.text), c.integer) << c.text;
    EXPECT_EQ(_parse_double(c.text), c.decimal) << c.text;
  }
}

TEST(SettingsRowConversions, DecimalAndListTexts) {
  struct Case {
    const char* json;
    const char* text;
  };
  // Whole numbers keep their JSON type in the text: 2 reads "2" and 2.0 reads "2.0".
  const Case lists[] = {
      {"[0.15,0.18,0.2]", "0.15, 0.18, 0.2"},
      {"[2,4]", "2, 4"},
      {"[2.0,4.0]", "2.0, 4.0"},
      {"[0.0,0.0,0.0,0.0,0.0,0.0,0.0]", "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0"},
      {"[]", ""},
  };
  for (const Case& c : lists) EXPECT_EQ(_csv_from_list(Json::parse(c.json)), QString(c.text)) << c.json;
  EXPECT_EQ(decimalText(0.0), "0.0");
  EXPECT_EQ(decimalText(2.0), "2.0");
  EXPECT_EQ(decimalText(0.2), "0.2");
  // The sum is not the double nearest to 0.3, so a shorter text would read back as a different
  // number.
  EXPECT_EQ(decimalText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(decimalText(-1.5), "-1.5");
}

TEST(SettingsRowRead, TypedReadWithFallback) {
  struct Case {
    const char* name;
    const char* data;
    Wanted wanted;
    const char* expected;
  };
  // A text, so that a failed number, boolean or list read stands out by its type from a converted
  // value.
  const Json fallback = "fallback";
  const Case cases[] = {
      {"missing", "{}", Wanted::text, "\"fallback\""},
      {"null", "{\"k\":null}", Wanted::boolean, "\"fallback\""},
      {"boolean", "{\"k\":true}", Wanted::boolean, "true"},
      {"text for a boolean", "{\"k\":\"true\"}", Wanted::boolean, "\"fallback\""},
      {"number for a boolean", "{\"k\":1}", Wanted::boolean, "\"fallback\""},
      {"text", "{\"k\":\"a\"}", Wanted::text, "\"a\""},
      {"number as text", "{\"k\":0.1}", Wanted::text, "\"0.1\""},
      {"integer as text", "{\"k\":100}", Wanted::text, "\"100\""},
      {"boolean for a text", "{\"k\":true}", Wanted::text, "\"fallback\""},
      {"boolean as any text", "{\"k\":true}", Wanted::anyText, "\"true\""},
      {"list as any text", "{\"k\":[1,2]}", Wanted::anyText, "\"1, 2\""},
      {"integer", "{\"k\":5}", Wanted::integer, "5"},
      {"decimal for an integer", "{\"k\":5.5}", Wanted::integer, "\"fallback\""},
      {"text for an integer", "{\"k\":\"5\"}", Wanted::integer, "\"fallback\""},
      {"decimal text", "{\"k\":\"1.5\"}", Wanted::decimal, "1.5"},
      {"integer as decimal", "{\"k\":2}", Wanted::decimal, "2.0"},
      {"unparsable decimal text", "{\"k\":\"x\"}", Wanted::decimal, "\"fallback\""},
      {"list", "{\"k\":[1]}", Wanted::list, "[1]"},
      {"single number for a list", "{\"k\":1}", Wanted::list, "\"fallback\""},
      {"data that is not a map", "[1]", Wanted::list, "\"fallback\""},
  };
  for (const Case& c : cases) {
    const Json got = _get(Json::parse(c.data), "k", fallback, c.wanted);
    EXPECT_EQ(got, Json::parse(c.expected)) << c.name;
    // Tells 2.0 from 2: an integer read as a decimal has to come back as a floating-point value,
    // not merely an equal one.
    EXPECT_EQ(got.type(), Json::parse(c.expected).type()) << c.name;
  }
}

// A small table with one row of every kind, for the form's rules.
constexpr SettingRow kFormRows[] = {
    {"s1", "flag", "l_flag", RowControl::check, StoredAs::boolean, "false", "", Keyboard::text, false, false},
    {"s1", "off", "l_off", RowControl::check, StoredAs::boolean, "false", "", Keyboard::text, true, false},
    {"s1", "name", "l_name", RowControl::text, StoredAs::text, "\"x\"", "", Keyboard::text, false, false},
    {"s2", "seq", "l_seq", RowControl::text, StoredAs::integer, "\"1\"", "", Keyboard::numeric, false, true},
    {"s2", "start", "l_start", RowControl::text, StoredAs::timeOfDay, "\"3:0\"", "", Keyboard::text, false, true},
    {"s2", "rate", "l_rate", RowControl::text, StoredAs::decimal, "0.0", "", Keyboard::decimal, false, false},
    {"s2", "list", "l_list", RowControl::text, StoredAs::decimalList, "[2,4]", "", Keyboard::text, false, false},
    {"s3", "mode", "l_mode", RowControl::choice, StoredAs::choice, "\"a\"", "", Keyboard::text, false, false},
};
// The first option is also the absent value of the mode row, so moving to "b" is what counts as a
// change when the key is missing.
constexpr SettingChoice kFormChoices[] = {{"mode", "a", "l_a"}, {"mode", "b", "l_b"}};
// Starts with seq while the rows start with flag, which lets the save test tell save order from
// display order.
constexpr const char* kFormSaveOrder[] = {"seq", "flag", "off", "name", "start", "rate", "list", "mode"};
// Holds spans over the arrays above, whose static storage outlives the forms made in the tests.
const SettingsTable kFormTable{kFormRows, kFormChoices, kFormSaveOrder};

// This blank state is not the same as an empty document: here the inverted box off is unticked and
// name is empty, while loading {} ticks the box and shows "x".
TEST(SettingsFormLoad, StartsBlankUntilTheDocumentIsRead) {
  SettingsForm form(kFormTable);
  for (const char* key : {"flag", "off"}) EXPECT_FALSE(form.box(key)) << key;
  for (const char* key : {"name", "seq", "start", "rate", "list"}) EXPECT_EQ(form.text(key), "") << key;
  EXPECT_EQ(form.text("mode"), "a");
  EXPECT_TRUE(form.snapshot().empty());
  for (const SettingRow& row : kFormTable.rows) EXPECT_FALSE(form.changed(row.key)) << row.key;
}

// One form is loaded twice, so the second half also shows that values from the first load are
// replaced.
TEST(SettingsFormLoad, ShowsStoredValuesOrTheAbsentOnes) {
  SettingsForm form(kFormTable);
  form._hydrate_from_cache(Json::object());
  EXPECT_FALSE(form.box("flag"));
  EXPECT_TRUE(form.box("off"));  // absent counts as false, so the inverted box is ticked
  EXPECT_EQ(form.text("name"), "x");
  EXPECT_EQ(form.text("seq"), "1");
  EXPECT_EQ(form.text("start"), "3:0");
  EXPECT_EQ(form.text("rate"), "0.0");
  EXPECT_EQ(form.text("list"), "2, 4");
  EXPECT_EQ(form.text("mode"), "a");

  // Several values have another type than their row stores. seq is an integer row, yet its text
  // "100" is shown because the row sets anyAsText; a plain integer read would fall back to "1".
  form._hydrate_from_cache(Json::parse(R"({"flag":"yes","off":true,"name":7,"seq":"100",
      "start":{"hour":4,"miniute":30},"rate":"1.5","list":3,"mode":"c"})"));
  EXPECT_FALSE(form.box("flag"));  // not a boolean: absent
  EXPECT_FALSE(form.box("off"));
  EXPECT_EQ(form.text("name"), "7");
  EXPECT_EQ(form.text("seq"), "100");
  EXPECT_EQ(form.text("start"), "4:30");
  EXPECT_EQ(form.text("rate"), "1.5");
  EXPECT_EQ(form.text("list"), "2, 4");  // a single number is not a list
  EXPECT_EQ(form.text("mode"), "a");     // not one of the options
}

// The comparison is on the value as typed, before the conversion a save makes. " a" over a stored
// "a" counts as changed although it would be saved as "a".
TEST(SettingsFormMarker, ComparesWithTheSnapshot) {
  struct Case {
    const char* name;
    const char* data;
    const char* key;
    // Filled in for check rows, where text is then ignored; nullopt sends the case through
    // setText.
    std::optional<bool> box;  // set the box, else the text
    const char* text;
    bool changed;
  };
  const Case cases[] = {
      // Booleans: changed when exactly one of the two is true.
      {"box ticked over absent", "{}", "flag", true, "", true},
      {"box cleared over absent", "{}", "flag", false, "", false},
      {"box cleared over a non-boolean", R"({"flag":"yes"})", "flag", false, "", false},
      {"box ticked over true", R"({"flag":true})", "flag", true, "", false},
      {"inverted box cleared over absent stores true", "{}", "off", false, "", true},
      {"inverted box ticked over absent", "{}", "off", true, "", false},
      {"inverted box ticked over true", R"({"off":true})", "off", true, "", true},
      // Texts: by text, absent as "".
      {"text over absent", "{}", "name", std::nullopt, "x", true},
      {"empty text over absent", "{}", "name", std::nullopt, "", false},
      {"same text", R"({"name":"a"})", "name", std::nullopt, "a", false},
      {"untrimmed text differs", R"({"name":"a"})", "name", std::nullopt, " a", true},
      {"number read back", R"({"seq":100})", "seq", std::nullopt, "100", false},
      {"time map read back", R"({"start":{"hour":4,"miniute":30}})", "start", std::nullopt, "4:30", false},
      {"time map edited", R"({"start":{"hour":4,"miniute":30}})", "start", std::nullopt, "4:31", true},
      // A loaded list stays changed whatever the text.
      {"list typed back", R"({"list":[2,4]})", "list", std::nullopt, "2, 4", true},
      {"list over absent typed back", "{}", "list", std::nullopt, "", false},
      // A choice compares with its absent value when the key is missing.
      {"choice at its absent value", "{}", "mode", std::nullopt, "a", false},
      {"choice moved", "{}", "mode", std::nullopt, "b", true},
      {"choice back to the stored value", R"({"mode":"b"})", "mode", std::nullopt, "b", false},
  };
  for (const Case& c : cases) {
    // A new form for each case, so no value or flag carries over from the one before.
    SettingsForm form(kFormTable);
    form._hydrate_from_cache(Json::parse(c.data));
    if (c.box) {
      form.setBox(c.key, *c.box);
    } else {
      form.setText(c.key, c.text);
    }
    EXPECT_EQ(form.changed(c.key), c.changed) << c.name;
  }
}

TEST(SettingsFormUndo, RestoresTheSnapshotsValue) {
  SettingsForm form(kFormTable);
  form._hydrate_from_cache(Json::parse(R"({"flag":true,"off":true,"seq":5,"mode":"b","list":[1]})"));
  form.setBox("flag", false);
  form.setBox("off", true);
  form.setText("seq", "9");
  form.setText("name", "typed");
  form.setText("mode", "a");
  for (const char* key : {"flag", "off"}) form._revert_bool(key);
  // list was not edited above, but its undo goes through setText, which flags any loaded list.
  // That is why the last check expects it to be marked.
  for (const char* key : {"seq", "name", "mode", "list"}) form._revert_text(key);
  EXPECT_TRUE(form.box("flag"));
  // A stored true on an inverted row is an unticked box.
  EXPECT_FALSE(form.box("off"));
  EXPECT_EQ(form.text("seq"), "5");
  EXPECT_EQ(form.text("name"), "");  // absent: an empty field, not the shown "x"
  EXPECT_EQ(form.text("mode"), "b");
  EXPECT_EQ(form.text("list"), "1");
  for (const char* key : {"flag", "off", "seq", "name", "mode"}) EXPECT_FALSE(form.changed(key)) << key;
  EXPECT_TRUE(form.changed("list"));
}

TEST(SettingsFormSave, SetsThePagesKeysOverTheCurrentData) {
  SettingsForm form(kFormTable);
  form._hydrate_from_cache(Json::parse(R"({"other":1,"name":"a","start":{"hour":4,"miniute":30}})"));
  // These three edits need converting on save: " 7 " is trimmed and read as 7, "abc" becomes 0.0,
  // and the empty pieces of "1,, 2.5," vanish.
  form.setText("seq", " 7 ");
  form.setText("rate", "abc");
  form.setText("list", "1,, 2.5,");
  // Another station changed a key the page does not edit, and one it does, since the load.
  const Json current = Json::parse(R"({"other":2,"name":"b","later":true})");
  const Json saved = form.savedData(current);
  std::vector<std::string> keys;
  for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
  // other, name and later stand where current has them. The seven keys it lacks follow in save
  // order, with start right after off because name already has its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"other", "name", "later", "seq", "flag", "off", "start", "rate", "list",
                                            "mode"}));
  EXPECT_EQ(saved["other"], 2);
  EXPECT_EQ(saved["later"], true);
  EXPECT_EQ(saved["name"], "a");  // the page's own key takes the page's value
  EXPECT_EQ(saved["seq"], 7);
  EXPECT_TRUE(saved["seq"].is_number_integer());
  // The value is negated twice: the missing key counts as false, the inverted box shows true, and
  // the save turns that back into false.
  EXPECT_EQ(saved["off"], false);
  EXPECT_EQ(saved["start"], Json::parse(R"({"hour":4,"miniute":30})"));  // untouched map kept
  EXPECT_EQ(saved["rate"], 0.0);
  EXPECT_TRUE(saved["rate"].is_number_float());
  EXPECT_EQ(saved["list"], Json::parse("[1.0,2.5]"));
  // Neither document has mode, so the row's absent value is what gets written.
  EXPECT_EQ(saved["mode"], "a");

  // Once the text differs from the map's 4:30, plain text takes the map's place, trimmed on the
  // way. savedData leaves the form as it is, so the same form can be edited and saved again.
  form.setText("start", " 5:15 ");
  EXPECT_EQ(form.savedData(current)["start"], "5:15");
}

TEST(SettingsSearch, MatchesLabelsInAnyCase) {
  EXPECT_TRUE(_matches("Auto Receipt after Save", ""));
  // The search is folded as well as the label, so an upper-case search finds the mixed-case word.
  EXPECT_TRUE(_matches("Auto Receipt after Save", "RECEIPT"));
  EXPECT_TRUE(_matches("Auto Receipt after Save", "receipt"));
  // The label shares words with the one above, but the search has to occur in it as a whole.
  EXPECT_FALSE(_matches("Auto Save Order", "receipt"));
}

}  // namespace
}  // namespace kestrio::admin
