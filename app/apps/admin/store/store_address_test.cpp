/*
 * Feeds hand-built and parsed JSON answers to the three address parsers and compares the results
 * field by field. The cases sit in tables whose name column is printed on failure, so a failing
 * row can be told from its neighbours. Malformed answers stand beside good ones, because the
 * parsers must return an empty result or a message for them.
 */
#include "app/apps/admin/store/store_address.h"

#include <gtest/gtest.h>

namespace kestrio::admin {
namespace {

// A null name leaves its key out altogether, which is how the cases get components without text.
// Long and short names are passed separately so that a test can tell which one was read.
Json storeAddressComponent(const char* longName, const char* shortName, std::initializer_list<const char*> types) {
  Json c{{"types", Json::array()}};
  for (const char* t : types) c["types"].push_back(t);
  if (longName) c["long_name"] = longName;
  if (shortName) c["short_name"] = shortName;
  return c;
}

// Wraps the components in the "OK" envelope that placeAddress demands, so a case can vary the list
// alone. What is passed need not be a list: one case passes a map to have it rejected.
Json storeAddressDetails(Json components) {
  return Json{{"status", "OK"}, {"result", {{"address_components", std::move(components)}}}};
}

TEST(PlaceAddress, ComponentRules) {
  struct Case {
    const char* name;
    Json answer;
    std::optional<PlaceAddress> expected;
  };
  // The positions are used below: 1 is the route, 2 the locality and 3 the state. "Oak Avenue"
  // against "Oak Ave" and "Illinois" against "IL" show whether the long or the short name was
  // taken.
  const Json full = Json::array({storeAddressComponent("12", "12", {"street_number"}),
                                 storeAddressComponent("Oak Avenue", "Oak Ave", {"route"}),
                                 storeAddressComponent("Springfield", "Springfield", {"locality", "political"}),
                                 storeAddressComponent("Illinois", "IL", {"administrative_area_level_1", "political"}),
                                 storeAddressComponent("62702", "62702", {"postal_code"})});
  Json laterWins = full;
  laterWins.push_back(storeAddressComponent("Chatham", "Chatham", {"locality"}));
  // "route" comes first in the component, yet the parser's own order decides: the number takes
  // "7", the street stays empty, and joining them gives "7 " with its trailing space.
  Json firstRuleOnly = Json::array({storeAddressComponent("7", "7", {"route", "street_number"})});
  Json missingText = full;
  missingText[2].erase("long_name");
  // The country has neither name, but no rule uses that kind, so the route after it is still read.
  Json ignored = Json::array(
      {storeAddressComponent(nullptr, nullptr, {"country"}), storeAddressComponent("Elm", "Elm", {"route"})});
  const Case cases[] = {
      {"every part", storeAddressDetails(full), PlaceAddress{"12 Oak Avenue", "Springfield", "IL", "62702"}},
      {"a later component of a kind wins", storeAddressDetails(laterWins),
       PlaceAddress{"12 Oak Avenue", "Chatham", "IL", "62702"}},
      {"no number: the street alone, no city", storeAddressDetails(Json::array({full[1], full[3]})),
       PlaceAddress{"Oak Avenue", "", "IL", ""}},
      {"the first matching rule takes a component", storeAddressDetails(firstRuleOnly), PlaceAddress{"7 ", "", "", ""}},
      {"unused kinds need no text", storeAddressDetails(ignored), PlaceAddress{"Elm", "", "", ""}},
      {"a used component without its text", storeAddressDetails(missingText), std::nullopt},
      {"status not OK", Json{{"status", "NOT_FOUND"}, {"result", {{"address_components", full}}}}, std::nullopt},
      {"components not a list", storeAddressDetails(Json::object()), std::nullopt},
      {"not a map", Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PlaceAddress> got = placeAddress(c.answer);
    // Stops the test on a mismatch, so the fields below are not read from an empty optional. A row
    // that expects no address ends at the continue.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->addr1, c.expected->addr1) << c.name;
    EXPECT_EQ(got->city, c.expected->city) << c.name;
    EXPECT_EQ(got->state, c.expected->state) << c.name;
    EXPECT_EQ(got->zip, c.expected->zip) << c.name;
  }
}

TEST(GeocodeResult, PositionOrMessage) {
  struct Case {
    const char* name;
    const char* answer;
    const char* lat;  // null: a message
    const char* text;
  };
  // The failure rows pin the fixed shape of the message: with no error text the " - " stays, as in
  // "Geocode: no status - ". An "OK" that lacks a usable location is reported as a failure with
  // "OK" as its status.
  const Case cases[] = {
      {"ok", R"({"status":"OK","results":[{"geometry":{"location":{"lat":39.799,"lng":-89.644}}}]})", "39.799",
       "-89.644"},
      {"error message first", R"({"status":"ZERO_RESULTS","error_message":"none here","error":"x"})", nullptr,
       "Geocode: ZERO_RESULTS - none here"},
      {"error", R"({"status":"REQUEST_DENIED","error":"bad key"})", nullptr, "Geocode: REQUEST_DENIED - bad key"},
      {"no message", R"({"status":"OVER_QUERY_LIMIT"})", nullptr, "Geocode: OVER_QUERY_LIMIT - "},
      {"no status", R"({"results":[]})", nullptr, "Geocode: no status - "},
      {"OK without results", R"({"status":"OK","results":[]})", nullptr, "Geocode: OK - "},
      {"OK without a location", R"({"status":"OK","results":[{"geometry":{}}]})", nullptr, "Geocode: OK - "},
      {"not a map", R"(["OK"])", nullptr, "Geocode: unexpected response"},
      {"null", "null", nullptr, "Geocode: unexpected response"},
  };
  for (const Case& c : cases) {
    const GeocodeResult r = geocodeResult(Json::parse(c.answer));
    if (c.lat) {
      ASSERT_TRUE(r.position.has_value()) << c.name;
      EXPECT_EQ(r.position->first, c.lat) << c.name;
      EXPECT_EQ(r.position->second, c.text) << c.name;
    } else {
      EXPECT_FALSE(r.position.has_value()) << c.name;
      EXPECT_EQ(r.message, c.text) << c.name;
    }
  }
}

TEST(AddressSuggestions, MapsOnlyWithTypesAlwaysAList) {
  const auto got = addressSuggestions(Json::parse(
      R"({"predictions":[{"description":"12 Oak Ave","place_id":"p1","types":["route"]},"junk",
          {"description":"14 Oak Ave","place_id":"p2","types":null},{"place_id":"p3"}]})"));
  // Four entries give three suggestions, since "junk" is not a map. The null types of the second
  // become an empty list, and the third is kept although it has no description.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].placeId, "p1");
  EXPECT_EQ(got[0].types, Json::array({"route"}));
  EXPECT_EQ(got[1].description, "14 Oak Ave");
  EXPECT_EQ(got[1].types, Json::array());
  EXPECT_EQ(got[2].description, "");
  EXPECT_TRUE(addressSuggestions(Json::parse(R"({"predictions":{}})")).empty());
  EXPECT_TRUE(addressSuggestions(Json::array()).empty());
}

}  // namespace
}  // namespace kestrio::admin
