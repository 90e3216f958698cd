/*
 * Answers a place request by picking a handler on its action text and reading one JSON resource,
 * parsed on first use and never changed afterwards. The handlers look a place up by its id or by
 * its street line, compare texts in a folded form, and build the reply from the entry they find. A
 * place that is not found still gives status 200, with the miss told in the body; only an unknown
 * action gives 400. Pointers to places lead into the shared data, so no handler copies or frees
 * one.
 */
#include "backend/gateway/places_proxy.h"

#include <QFile>
#include <cmath>
#include <optional>

// Q_INIT_RESOURCE declares a function in the scope where it stands, so it has to be expanded
// outside any namespace; inside one the linker would look for a name that does not exist.
static void initPlacesFixture() { Q_INIT_RESOURCE(places_fixture); }

namespace kestrio::gateway {
namespace {

// The lambda runs once, on the first call. A resource that cannot be opened, parsed or read as an
// object becomes an empty object, so later lookups simply find no places.
const Json& fixture() {
  static const Json data = [] {
    initPlacesFixture();
    QFile file(QStringLiteral(":/gateway/places_fixture.json"));
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray bytes = file.readAll();
    // The last argument turns exceptions off: bad text gives a discarded value, which fails the
    // is_object test below.
    Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
  }();
  return data;
}

// The fixture's lists by reference: places are handed out as pointers into them.
const Json& listOf(const char* key) {
  // Static because a reference to it is returned; a temporary would be gone when the caller starts
  // its loop.
  static const Json none = Json::array();
  const Json& data = fixture();
  auto it = data.find(key);
  return it != data.end() && it->is_array() ? *it : none;
}

// A missing key and a value that is not a string both read as empty, so a street number stored as
// a JSON number would count as absent.
std::string placesProxyText(const Json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Lower case with single blanks, for comparing what people type.
std::string folded(const std::string& s) {
  std::string out;
  bool blank = false;
  for (unsigned char c : s) {
    if (std::isspace(c)) {
      // A run of blanks is only remembered here and written before the next visible character, so
      // none is left at either end: "  12  Oak Ave " becomes "12 oak ave".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(static_cast<char>(std::tolower(c)));
  }
  return out;
}

std::string streetOf(const Json& place) {
  const std::string number = placesProxyText(place, "street_number");
  const std::string route = placesProxyText(place, "route");
  return number.empty() ? route : number + " " + route;
}

std::string descriptionOf(const Json& place) {
  return streetOf(place) + ", " + placesProxyText(place, "locality") + ", " + placesProxyText(place, "state") + ", USA";
}

const Json* placeById(const std::string& id) {
  for (const Json& p : listOf("places"))
    if (placesProxyText(p, "place_id") == id) return &p;
  return nullptr;
}

// The place whose street line is the address's first part ("12 Oak Ave, Springfield, IL").
const Json* placeByAddress(const std::string& address) {
  // Without a comma find gives npos and substr takes the whole text. The town is not compared: the
  // first place with this street line is the answer.
  const std::string street = folded(address.substr(0, address.find(',')));
  if (street.empty()) return nullptr;
  for (const Json& p : listOf("places"))
    if (folded(streetOf(p)) == street) return &p;
  return nullptr;
}

Json autocomplete(const Json& request) {
  const std::string query = folded(placesProxyText(request, "query"));
  Json predictions = Json::array();
  // Measured after folding, so blanks around the text do not help it reach three characters. A
  // shorter query is answered as ZERO_RESULTS.
  if (query.size() >= 3) {
    for (const Json& p : listOf("places")) {
      const std::string description = descriptionOf(p);
      if (folded(description).find(query) == std::string::npos) continue;
      const bool hasNumber = !placesProxyText(p, "street_number").empty();
      predictions.push_back(Json{
          {"description", description},
          {"place_id", placesProxyText(p, "place_id")},
          {"types", hasNumber ? Json::array({"street_address", "geocode"}) : Json::array({"route", "geocode"})},
          {"structured_formatting", Json{{"main_text", streetOf(p)},
                                         {"secondary_text", placesProxyText(p, "locality") + ", " + placesProxyText(p, "state") + ", USA"}}},
      });
    }
  }
  return Json{{"status", predictions.empty() ? "ZERO_RESULTS" : "OK"}, {"predictions", predictions}};
}

Json component(const std::string& longName, const std::string& shortName, Json types) {
  return Json{{"long_name", longName}, {"short_name", shortName}, {"types", std::move(types)}};
}

Json placeDetails(const Json& request) {
  const Json* p = placeById(placesProxyText(request, "place_id"));
  if (!p) return Json{{"status", "NOT_FOUND"}};
  Json components = Json::array();
  if (!placesProxyText(*p, "street_number").empty())
    components.push_back(component(placesProxyText(*p, "street_number"), placesProxyText(*p, "street_number"), {"street_number"}));
  components.push_back(component(placesProxyText(*p, "route"), placesProxyText(*p, "route"), {"route"}));
  components.push_back(component(placesProxyText(*p, "locality"), placesProxyText(*p, "locality"), {"locality", "political"}));
  components.push_back(
      component(placesProxyText(*p, "state_long"), placesProxyText(*p, "state"), {"administrative_area_level_1", "political"}));
  components.push_back(component("United States", "US", {"country", "political"}));
  if (!placesProxyText(*p, "postal_code").empty())
    components.push_back(component(placesProxyText(*p, "postal_code"), placesProxyText(*p, "postal_code"), {"postal_code"}));
  // The place must have both lat and lng: operator[] on a const Json needs the key to exist.
  return Json{{"status", "OK"},
              {"result", Json{{"address_components", components},
                              {"formatted_address", descriptionOf(*p)},
                              {"geometry", Json{{"location", Json{{"lat", (*p)["lat"]}, {"lng", (*p)["lng"]}}}}}}}};
}

// Great-circle distance by the haversine formula, with the angles turned from degrees into radians
// first. Two equal positions give exactly 0.
double haversineMeters(const Json& a, const Json& b) {
  constexpr double kEarthM = 6371000.0;
  constexpr double kRad = M_PI / 180.0;
  const double lat1 = a.value("lat", 0.0) * kRad, lat2 = b.value("lat", 0.0) * kRad;
  const double dLat = lat2 - lat1, dLng = (b.value("lng", 0.0) - a.value("lng", 0.0)) * kRad;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLng / 2) * std::sin(dLng / 2);
  return 2 * kEarthM * std::asin(std::sqrt(h));
}

Json distance(const Json& request) {
  const Json* from = placeByAddress(placesProxyText(request, "origin"));
  const Json* to = placeByAddress(placesProxyText(request, "destination"));
  if (!from || !to) return Json{{"routes", Json::array()}};
  // The addresses' street lines are folded but a route's from and to are taken as written, so the
  // fixture must hold those in lower case with single blanks. A route serves both directions.
  const std::string a = folded(streetOf(*from)), b = folded(streetOf(*to));
  for (const Json& r : listOf("routes")) {
    const std::string rf = placesProxyText(r, "from"), rt = placesProxyText(r, "to");
    if ((rf == a && rt == b) || (rf == b && rt == a))
      return Json{
          {"routes", Json::array({Json{{"distanceMeters", r["distanceMeters"]}, {"duration", r["duration"]}}})}};
  }
  // No recorded route: streets wind about a quarter longer than the straight line, at
  // town speed (about 40 km/h).
  const auto meters = static_cast<std::int64_t>(std::llround(haversineMeters(*from, *to) * 1.25));
  // Town speed in metres per second: 1600 m in a straight line become 2000 m of road, and 2000 /
  // 11.11 gives "180s".
  const auto seconds = static_cast<std::int64_t>(std::llround(meters / (40000.0 / 3600.0)));
  return Json{{"routes", Json::array({Json{{"distanceMeters", meters}, {"duration", std::to_string(seconds) + "s"}}})}};
}

Json geocode(const Json& request) {
  const Json* p = placeByAddress(placesProxyText(request, "address"));
  if (!p)
    return Json{
        {"status", "ZERO_RESULTS"}, {"results", Json::array()}, {"error_message", "No place matches the address"}};
  return Json{
      {"status", "OK"},
      {"results",
       Json::array({Json{{"formatted_address", descriptionOf(*p)},
                         {"place_id", placesProxyText(*p, "place_id")},
                         {"geometry", Json{{"location", Json{{"lat", (*p)["lat"]}, {"lng", (*p)["lng"]}}}}}}})}};
}

}  // namespace

PlacesReply placesProxy(const Json& request) {
  const std::string action = placesProxyText(request, "action");
  if (action == "autocomplete") return {200, autocomplete(request)};
  if (action == "place-details") return {200, placeDetails(request)};
  if (action == "distance") return {200, distance(request)};
  if (action == "geocode") return {200, geocode(request)};
  return {400, Json{{"error", "unknown action"}}};
}

}  // namespace kestrio::gateway
