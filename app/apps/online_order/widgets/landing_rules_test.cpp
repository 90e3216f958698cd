/*
 * Runs the front page's reading rules over tables of small inputs: JSON text for the store card,
 * gallery, icon and hours, and plain strings or numbers for links and sizes. A row holds one input
 * and the result expected from it, and most checks print the row's input or name when they fail.
 * The current day is handed in as a value, so no result depends on when the tests run.
 */
#include "app/apps/online_order/widgets/landing_rules.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace kestrio::online_landing {
namespace {

// Must stay a Monday: hoursLines lists Monday first, so this day marks index 0 as today and three
// days later marks index 3.
const QDate kLandingRulesMonday(2026, 12, 14);

Json landingRulesCard(const char* json) { return Json::parse(json); }

TEST(OnlineLandingRules, StoreCardReadsAsShown) {
  struct Case {
    const char* name;
    // No value stands for a store without a card and is passed on as std::nullopt, not as a JSON
    // null.
    std::optional<const char*> card;
    const char* gallery;
    const char* icon;
    const char* shownName;
    const char* phone;
    const char* address;
    QStringList pictures;
    // No value means no logo at all. An empty string, a JSON null and the number 12 as the icon
    // are all expected to end there.
    std::optional<const char*> logo;
    // Tells only whether an hours map came through. The text "9-5" is no map, so that row expects
    // none.
    bool hours;
  } cases[] = {
      {"no store card: nothing but defaults", std::nullopt, R"(["https://g/1.jpg"])", R"("")", "", "", "",
       {"https://g/1.jpg"}, std::nullopt, false},
      {"street, city and zip: two lines",
       R"({"name":"Noodle Bar","phone":"(555) 123-45 67","addr1":"1 Main St","addr2":"","city":"Springfield",
           "state":"","zip":"94000"})",
       "null", "null", "Noodle Bar", "(555) 123-45 67", "1 Main St\nSpringfield, 94000", {}, std::nullopt, false},
      {"all five parts: three lines",
       R"({"name":"N","addr1":"1 Main St","addr2":"Suite 4","city":"Springfield","state":"CA","zip":"94000"})", "[]",
       R"("https://g/logo.png")", "N", "", "1 Main St\nSuite 4\nSpringfield, CA, 94000", {},
       "https://g/logo.png", false},
      {"only a city: one line", R"({"name":"N","city":"Springfield"})", "null", "null", "N", "", "Springfield", {},
       std::nullopt, false},
      {"gallery keeps web addresses only, in order",
       R"({"name":"N","hours":{"monday":{"enabled":true}}})",
       R"(["https://g/2.jpg","ftp://g/x.jpg","g/rel.jpg",7,"http://g/1.jpg"," https://g/blank.jpg"])", "12", "N", "",
       "", {"https://g/2.jpg", "http://g/1.jpg"}, std::nullopt, true},
      {"gallery that is no list, hours that are no map", R"({"name":"N","hours":"9-5"})", R"("https://g/1.jpg")",
       "null", "N", "", "", {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<Json> card = c.card ? std::optional<Json>(landingRulesCard(*c.card)) : std::nullopt;
    // The gallery and icon columns are JSON text too, so "null" in a row becomes a JSON null and a
    // quoted address becomes a JSON string.
    const LandingStore s = readLandingStore(card, Json::parse(c.gallery), Json::parse(c.icon));
    EXPECT_EQ(s.name, c.shownName) << c.name;
    EXPECT_EQ(s.phone, c.phone) << c.name;
    EXPECT_TRUE(s.email.isEmpty()) << c.name;
    EXPECT_EQ(s.address, c.address) << c.name;
    EXPECT_EQ(s.gallery, c.pictures) << c.name;
    // Compares optionals, so an empty logo string would not pass for a missing one.
    EXPECT_EQ(s.logo, c.logo ? std::optional<QString>(*c.logo) : std::nullopt) << c.name;
    EXPECT_EQ(s.hours.has_value(), c.hours) << c.name;
  }
}

// Dialling keeps digits and plus signs wherever they stand, so the 2 of "ext. 2" ends up as the
// last digit of the number.
TEST(OnlineLandingRules, LinksCarryTheDialledNumberAndTheAddressAsOneQuery) {
  struct DialCase {
    const char* phone;
    const char* url;
  } dials[] = {
      {"(555) 123-45 67", "tel:5551234567"},
      {"+1 555", "tel:+1555"},
      {"+1 (555) 010-0100 ext. 2", "tel:+155501001002"},
  };
  for (const DialCase& d : dials) EXPECT_EQ(dialUrl(d.phone).toString(), d.url) << d.phone;

  const QUrl map = mapSearchUrl("1 Main St\nSpringfield, 94000");
  EXPECT_EQ(map.scheme(), "https");
  const QUrlQuery query(map);
  EXPECT_EQ(query.queryItemValue("api"), "1");
  // Full decoding undoes the percent encoding, so the comparison is with the readable address, its
  // line break turned into ", ".
  EXPECT_EQ(query.queryItemValue("query", QUrl::FullyDecoded), "1 Main St, Springfield, 94000");
  // A "&" or "#" in the address stays inside the query instead of ending it.
  const QUrlQuery odd(mapSearchUrl("Bread & Co #2\nSpringfield"));
  EXPECT_EQ(odd.queryItemValue("query", QUrl::FullyDecoded), "Bread & Co #2, Springfield");
  // An unencoded "#" would start the URL's fragment and cut the address off after "Co ".
  EXPECT_FALSE(mapSearchUrl("Bread & Co #2").hasFragment());
}

// The rows sit on both sides of each limit: 599 and 600, 899 and 900. For wide pages 55 % of 800
// is 440 and stays, 55 % of 500 is 275 and is raised to 400, and 55 % of 1200 is 660 and is cut to
// 550.
TEST(OnlineLandingRules, WidthsAndHeroHeights) {
  struct Case {
    int width;
    int screenHeight;
    LandingWidth expected;
    int hero;
  } cases[] = {
      {599, 800, LandingWidth::narrow, 350}, {600, 800, LandingWidth::medium, 400},
      {899, 800, LandingWidth::medium, 400}, {900, 800, LandingWidth::wide, 440},
      {1400, 500, LandingWidth::wide, 400},  {1400, 1200, LandingWidth::wide, 550},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(landingWidthOf(c.width), c.expected) << c.width;
    EXPECT_EQ(heroHeight(landingWidthOf(c.width), c.screenHeight), c.hero) << c.width << "x" << c.screenHeight;
  }
}

TEST(OnlineLandingRules, HoursReadOnePerDayWithTodayMarked) {
  // Mostly odd input on purpose. The text "true" does not enable Tuesday, Thursday loses only the
  // slot without an opening time and reads "9" as 9:00 AM, and a day with no slot list or an empty
  // one counts as closed.
  const Json hours = Json::parse(R"({
    "monday": {"enabled": true, "slots": [{"open": "11:00", "close": "14:00"}, {"open": "17:00", "close": "21:30"}]},
    "tuesday": {"enabled": "true", "slots": [{"open": "11:00", "close": "14:00"}]},
    "wednesday": {"enabled": true, "slots": []},
    "thursday": {"enabled": true, "slots": [{"open": "", "close": "14:00"}, {"open": "9", "close": "17:05"}]},
    "friday": {"enabled": true, "slots": "11:00-14:00"},
    "saturday": {"enabled": true, "slots": [{"open": "00:05", "close": "12:00"}, "23:00"]},
    "sunday": "closed"
  })");
  const char* expected[] = {
      "11:00 AM to 2:00 PM, 5:00 PM to 9:30 PM on Monday",
      "Closed on Tuesday",
      "Closed on Wednesday",
      "9:00 AM to 5:05 PM on Thursday",
      "Closed on Friday",
      "Closed on Saturday",
      "Closed on Sunday",
  };
  const std::vector<LandingHoursLine> lines = hoursLines(hours, kLandingRulesMonday);
  // Stops the test on a wrong count, so the loop cannot index past the seven expected texts.
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i]) << i;
    EXPECT_EQ(lines[i].today, i == 0) << i;
  }
  // An empty map still gives a line for each day, and the today mark follows the date alone, not
  // the hours.
  const std::vector<LandingHoursLine> thursday = hoursLines(Json::object(), kLandingRulesMonday.addDays(3));
  for (std::size_t i = 0; i < thursday.size(); ++i) EXPECT_EQ(thursday[i].today, i == 3) << i;
  EXPECT_EQ(thursday[3].text, "Closed on Thursday");
}

}  // namespace
}  // namespace kestrio::online_landing
