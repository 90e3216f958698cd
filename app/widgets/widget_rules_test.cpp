/*
 * Pins down the widgets' plain logic without creating a widget: texts, schedules, price rows,
 * colours, list rules and the inspector's draft. Inputs that differ just in the data are tables
 * run through parameterised suites; behaviour that takes several steps has tests of its own. The
 * expected JSON is often compared as dumped text, so key order and number form count as part of
 * the result.
 */
#include <gtest/gtest.h>

#include "app/widgets/color_hex.h"
#include "app/widgets/combo_list_rules.h"
#include "app/widgets/inspector/inspector_draft.h"
#include "app/widgets/phone_format.h"
#include "app/widgets/price_rows.h"
#include "app/widgets/schedule_rules.h"
#include "app/widgets/toggle_rules.h"

namespace kestrio {
namespace {

struct PhoneCase {
  const char* name;
  const char* in;
  const char* out;
};
// A number is rewritten when it has ten digits, or eleven starting with 1; anything else comes
// back exactly as typed, punctuation included.
const PhoneCase kPhoneCases[] = {
    {"TenDigits", "5551234567", "(555) 123-4567"},
    {"ElevenWithOne", "15551234567", "(555) 123-4567"},
    {"PunctuatedPlusOne", "+1 (555) 123-4567", "(555) 123-4567"},
    {"SevenDigitsUnchanged", "5551234", "5551234"},
    {"ElevenNotOneUnchanged", "2 555-123-4567", "2 555-123-4567"},
    {"Empty", "", ""},
};
class FormatPhone : public ::testing::TestWithParam<PhoneCase> {};
TEST_P(FormatPhone, DisplayForm) { EXPECT_EQ(formatPhoneNumber(GetParam().in).toStdString(), GetParam().out); }
// The name becomes part of the test's name, so GoogleTest wants it unique in the table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, FormatPhone, ::testing::ValuesIn(kPhoneCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DeliveryOrderRoute, EncodesPhonePayload) {
  // The payload is the percent-encoded JSON {"phone":"5551234567"}: %7B and %7D are the braces,
  // %22 the quotes and %3A the colon.
  EXPECT_EQ(deliveryOrderRoute("s1", "5551234567"),
            "/s/s1/orders/new?kind=delivery&payload=%7B%22phone%22%3A%225551234567%22%7D");
}

TEST(ScheduleRules, RoundTripThroughStoredForm) {
  // Days have ids 0 to 6. The text "3" counts as 3 and a null end as empty, while 7, -1, "x" and
  // the bare string are skipped without spoiling the rest.
  const Json raw = Json::parse(R"([
    {"id": "3", "start": "9:5", "end": null},
    {"id": 7, "start": "10:00"}, {"id": -1, "start": "10:00"}, {"id": "x", "start": "10:00"},
    "not a map",
    {"id": 1, "start": "08:00", "end": "11:00"}, {"id": 1, "start": "12:00", "end": "14:30"}
  ])");
  const schedule::Week week = schedule::readScheduleList(raw);
  EXPECT_EQ(week[3].start, "9:5");
  EXPECT_EQ(week[3].end, "");
  EXPECT_EQ(week[1].start, "12:00");  // the later element wins
  EXPECT_EQ(week[0], (schedule::Day{0, "", ""}));
  const Json out = schedule::toOutput(week);
  // Output has all seven days in order, including those that were not in the input.
  ASSERT_EQ(out.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i]["id"], i);
  EXPECT_EQ(out[3].dump(), R"({"id":3,"start":"9:5","end":""})");
  // Reading the output back must give the same week, or saving without an edit would count as a
  // change.
  EXPECT_EQ(schedule::readScheduleList(out), week);
  EXPECT_EQ(schedule::readScheduleList(Json("nope")), schedule::readScheduleList(Json()));
}

TEST(ScheduleRules, TimesAndChangedDays) {
  EXPECT_EQ(schedule::parseHm("9:5"), QTime(9, 5));
  // Parsing accepts single digits, formatting pads them: "9:5" is read as 9:05 and written as
  // "09:05".
  EXPECT_EQ(schedule::formatHm(QTime(9, 5)), "09:05");
  EXPECT_FALSE(schedule::parseHm(""));
  EXPECT_FALSE(schedule::parseHm("9"));
  EXPECT_FALSE(schedule::parseHm("9:5:1"));
  EXPECT_FALSE(schedule::parseHm("a:b"));
  schedule::Week base = schedule::readScheduleList(Json());
  schedule::Week edited = base;
  edited[2].end = "17:00";
  EXPECT_TRUE(schedule::isDayChanged(edited, base, 2));
  EXPECT_FALSE(schedule::isDayChanged(edited, base, 3));
}

TEST(PriceRows, SanitizeAndCompare) {
  const Json stored = Json::parse(R"({"id": "sp-1", "size": "L", "price": "12.50", "extra": 1})");
  // The text price becomes a number, unknown keys such as extra survive, and the missing lan2 and
  // prefix are filled in at the end.
  const Json clean = price_rows::sanitize(stored);
  EXPECT_EQ(clean.dump(), R"({"id":"sp-1","size":"L","price":12.5,"extra":1,"lan2":"","prefix":true})");
  // Equal despite the different id and extra, with "12.50" matching 12.5 and a missing prefix
  // counting as true; hence the explicit false below differs.
  EXPECT_TRUE(price_rows::rowEqual(stored, Json::parse(R"({"size": "L", "price": 12.5})")));
  EXPECT_FALSE(price_rows::rowEqual(stored, Json::parse(R"({"size": "L", "price": 12.5, "prefix": false})")));
  EXPECT_EQ(price_rows::numToText(stored["price"]), "12.50");
  EXPECT_EQ(price_rows::numToText(Json("abc")), "0.00");
  EXPECT_EQ(price_rows::numToText(Json()), "0.00");
  EXPECT_EQ(price_rows::ensureUid(stored)["id"], "sp-1");
  // A row without an id gets one of 36 characters, the length of a UUID written with hyphens; an
  // existing id is kept.
  EXPECT_EQ(price_rows::ensureUid(Json::object())["id"].get<std::string>().size(), 36u);
}

TEST(PriceRows, HeaderMarks) {
  const Json base = Json::parse(R"([{"size": "M", "price": 1}])");
  const Json added = Json::parse(R"([{"size": "M", "price": 1}, {"size": "M", "price": 0}])");
  EXPECT_FALSE(price_rows::headerDirty(QString("1.00"), std::nullopt, base, base));
  EXPECT_TRUE(price_rows::headerDirty(QString("1.00"), QString("2.00"), base, base));
  EXPECT_TRUE(price_rows::headerDirty(std::nullopt, QString("2.00"), base, base));
  // No second price is given here, so the mark comes from the added row alone.
  EXPECT_TRUE(price_rows::headerDirty(QString("1"), std::nullopt, added, base));
  EXPECT_FALSE(price_rows::rowDirty(added, base, 1));  // the header marks added rows
  EXPECT_FALSE(price_rows::rowDirty(added, base, 0));
}

struct DecimalCase {
  const char* name;
  const char* text;
  bool accepted;
};
// The filter judges text while it is being typed, so unfinished forms such as "12.", ".5" and the
// empty field have to pass.
const DecimalCase kDecimalCases[] = {
    {"TwoDecimals", "12.34", true},     {"TrailingPoint", "12.", true},
    {"LeadingPoint", ".5", true},       {"Empty", "", true},
    {"ThreeDecimals", "12.345", false}, {"TwoPoints", "1.2.3", false},
    {"Negative", "-1", false},          {"Exponent", "1e3", false},
};
class TwoDecimalInput : public ::testing::TestWithParam<DecimalCase> {};
TEST_P(TwoDecimalInput, Filter) { EXPECT_EQ(price_rows::acceptsTwoDecimals(GetParam().text), GetParam().accepted); }
INSTANTIATE_TEST_SUITE_P(Cases, TwoDecimalInput, ::testing::ValuesIn(kDecimalCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct HexCase {
  const char* name;
  const char* text;
  std::optional<color_hex::Argb> colour;
};
// Six digits get the alpha ff in front, and spaces and the hash are ignored. "#fff" is not widened
// to white as in CSS but read as the number 0xfff, which leaves alpha 0.
const HexCase kHexCases[] = {
    {"SixDigitsNoHash", "ff0000", 0xffff0000},
    {"EightDigits", "80ff0000", 0x80ff0000},
    {"UpperCaseHash", " #FF0000 ", 0xffff0000},
    {"ShorthandIsNumber", "#fff", 0x00000fff},
    {"Empty", "", std::nullopt},
    {"HashOnly", "#", std::nullopt},
    {"NotHex", "#gg0000", std::nullopt},
};
class ColourHex : public ::testing::TestWithParam<HexCase> {};
TEST_P(ColourHex, Reads) { EXPECT_EQ(color_hex::tryParseHex(GetParam().text), GetParam().colour); }
INSTANTIATE_TEST_SUITE_P(Cases, ColourHex, ::testing::ValuesIn(kHexCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ColourHexForm, ProducedFormAndRecentList) {
  EXPECT_EQ(color_hex::hex(0x80ff0000), "#80ff0000");
  EXPECT_EQ(color_hex::hex(0x0000000f), "#0000000f");
  QStringList recent = {"#FFFF0000", "#ff00ff00", "nope"};
  recent = color_hex::pushRecent(recent, 0xffff0000);
  // The stored "#FFFF0000" is the same colour in capitals, so it is replaced by the lower-case
  // form and not listed twice. The unreadable "nope" stays in the list, but readRecent leaves it
  // out.
  EXPECT_EQ(recent, (QStringList{"#ffff0000", "#ff00ff00", "nope"}));
  EXPECT_EQ(color_hex::readRecent(recent).size(), 2u);
  // Thirteen new colours go in, one more than fit: the newest, 0d, leads, 01 has dropped off and
  // 02 is last.
  for (color_hex::Argb c = 1; c <= 13; ++c) recent = color_hex::pushRecent(recent, 0xff000000 | c);
  EXPECT_EQ(recent.size(), color_hex::kRecentLimit);
  EXPECT_EQ(recent.front(), "#ff00000d");
  EXPECT_EQ(recent.back(), "#ff000002");
}

TEST(ComboListRules, EntriesMarksAndMoves) {
  const std::vector<combo_list::Entry> items = {{"a", "A"}, {"b", "B"}, {"a", "A again"}};
  // The repeated "a" is listed once with its first label, giving two entries; the unknown
  // selection "gone" adds a disabled one in front.
  auto entries = combo_list::entriesFor(items, "gone");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, "(missing) gone");
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_EQ(entries[1].label, "A");
  EXPECT_EQ(combo_list::entriesFor(items, "").size(), 2u);

  EXPECT_TRUE(combo_list::headerDirty(true, false, {"a"}, {"a"}));
  EXPECT_FALSE(combo_list::headerDirty(true, std::nullopt, {"a"}, {"a"}));
  EXPECT_TRUE(combo_list::headerDirty(true, true, {"a", ""}, {"a"}));
  // Unlike in the price rows, an added row is marked itself as well as the header.
  EXPECT_TRUE(combo_list::rowDirty({"a", ""}, {"a"}, 1));
  EXPECT_FALSE(combo_list::rowDirty({"a", ""}, {"a"}, 0));

  // A move past either end yields no list, so the caller can tell it from a real move.
  EXPECT_FALSE(combo_list::moved({"a", "b"}, 0, -1));
  EXPECT_FALSE(combo_list::moved({"a", "b"}, 1, +1));
  EXPECT_EQ(combo_list::moved({"a", "b", "c"}, 2, -1), (QStringList{"a", "c", "b"}));
}

TEST(ToggleTexts, LanguageNames) {
  EXPECT_EQ(languageName("ko"), "Korean");
  EXPECT_EQ(languageName("es"), "es");
  EXPECT_EQ(languageSwitchedText("Language switched", "en"), "Language switched: English");
  EXPECT_EQ(languageSwitchedText("Language switched", "es"), "Language switched: es");
  EXPECT_EQ(languageSwitchedText("语言已切换", "zh"), "语言已切换: Chinese");
}

TEST(InspectorDraftState, PatchRevertAndCommit) {
  InspectorDraft d;
  d.hydrate(Json::parse(R"({"original": {"name": "Tea", "options": {"a": 1, "schedule": [1, 2]}},
                            "current":  {"name": "Tea", "options": {"a": 1, "schedule": [1, 2]}}})"));
  EXPECT_FALSE(d.dirty());
  // applyPatch returns whether anything changed: the same name does not count, nor does null for
  // the name.
  EXPECT_FALSE(d.applyPatch(Json::parse(R"({"name": "Tea"})")));
  EXPECT_FALSE(d.applyPatch(Json::parse(R"({"name": null})")));
  EXPECT_TRUE(d.applyPatch(Json::parse(R"({"options": {"schedule": [3]}})")));
  // Objects are merged key by key, so "a" survives, while the array is replaced as a whole.
  EXPECT_EQ(d.current()["options"].dump(), R"({"a":1,"schedule":[3]})");
  EXPECT_TRUE(d.isPathDirty({"options", "schedule"}));
  EXPECT_FALSE(d.isPathDirty({"options", "a"}));
  EXPECT_FALSE(d.isPathDirty({"missing"}));

  // The returned patch carries the whole top-level "options" value, not just the schedule; a path
  // that does not exist adds nothing.
  const Json patch = d.revertPaths({{"options", "schedule"}, {"never"}});
  EXPECT_FALSE(d.dirty());
  EXPECT_EQ(patch.dump(), R"({"options":{"a":1,"schedule":[1,2]}})");

  EXPECT_TRUE(d.applyPatch(Json::parse(R"({"name": "Green tea"})")));
  // commit makes the current state the new original, so the new name is no longer dirty.
  d.commit();
  EXPECT_FALSE(d.dirty());
  EXPECT_FALSE(d.isPathDirty({"name"}));
}

}  // namespace
}  // namespace kestrio
