/*
 * Turns the JSON answers of the places function into plain values for the store page: suggestions,
 * address fields, or a position with a message in its place. Each parser walks down through
 * storeAddressMember, which makes a missing key, a null and a parent that is not a map look the
 * same, so a malformed answer ends in an empty result or a message. Nothing is kept between calls.
 */
#include "app/apps/admin/store/store_address.h"

#include "app/utils/string_utils.h"

namespace kestrio::admin {
namespace {

// The returned pointer points into map, so it is valid only while the caller's answer lives and
// stays unmodified.
const Json* storeAddressMember(const Json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

bool storeAddressHasType(const Json& types, const char* type) {
  if (!types.is_array()) return false;
  for (const Json& t : types) {
    if (t.is_string() && t.get<std::string>() == type) return true;
  }
  return false;
}

}  // namespace

QString storeFieldText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(numberText(value));
  return {};
}

std::vector<AddressSuggestion> addressSuggestions(const Json& answer) {
  std::vector<AddressSuggestion> out;
  const Json* predictions = storeAddressMember(answer, "predictions");
  if (!predictions || !predictions->is_array()) return out;
  for (const Json& p : *predictions) {
    // The value calls below need a map, so other entries are dropped first. A key that is absent
    // comes back as null, which storeFieldText turns into an empty text.
    if (!p.is_object()) continue;
    AddressSuggestion s;
    s.description = storeFieldText(p.value("description", Json()));
    s.placeId = storeFieldText(p.value("place_id", Json()));
    const Json* types = storeAddressMember(p, "types");
    s.types = types && types->is_array() ? *types : Json::array();
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<PlaceAddress> placeAddress(const Json& answer) {
  const Json* status = storeAddressMember(answer, "status");
  if (!status || *status != Json("OK")) return std::nullopt;
  const Json* result = storeAddressMember(answer, "result");
  const Json* components = result ? storeAddressMember(*result, "address_components") : nullptr;
  if (!components || !components->is_array()) return std::nullopt;
  struct Rule {
    const char* type;
    const char* name;  // which text the field takes
    QString* into;
  };
  QString number, street, city, state, zip;
  // The order matters: the first rule whose type a component carries takes it, and the break
  // leaves later rules out. A component typed both "route" and "street_number" fills number and
  // leaves street empty.
  const Rule rules[] = {
      {"street_number", "long_name", &number}, {"route", "long_name", &street},
      {"locality", "long_name", &city},        {"administrative_area_level_1", "short_name", &state},
      {"postal_code", "long_name", &zip},
  };
  for (const Json& component : *components) {
    if (!component.is_object()) continue;
    const Json types = component.value("types", Json());
    for (const Rule& rule : rules) {
      if (!storeAddressHasType(types, rule.type)) continue;
      const Json* text = storeAddressMember(component, rule.name);
      // One used component without text rejects the whole address, so no half-read address reaches
      // the form. A component that matches no rule never gets here.
      if (!text || !text->is_string()) return std::nullopt;
      *rule.into = QString::fromStdString(text->get<std::string>());
      break;
    }
  }
  PlaceAddress out;
  out.addr1 = number.isEmpty() ? street : number + QLatin1Char(' ') + street;
  out.city = city;
  out.state = state;
  out.zip = zip;
  return out;
}

GeocodeResult geocodeResult(const Json& answer) {
  GeocodeResult out;
  if (!answer.is_object()) {
    out.message = QStringLiteral("Geocode: unexpected response");
    return out;
  }
  const Json* status = storeAddressMember(answer, "status");
  const Json* results = storeAddressMember(answer, "results");
  if (status && *status == Json("OK") && results && results->is_array() && !results->empty()) {
    const Json* geometry = storeAddressMember((*results)[0], "geometry");
    const Json* location = geometry ? storeAddressMember(*geometry, "location") : nullptr;
    if (location && location->is_object()) {
      out.position =
          std::pair{storeFieldText(location->value("lat", Json())), storeFieldText(location->value("lng", Json()))};
      return out;
    }
  }
  // A status that is not text is shown as its JSON, so 5 gives "5". A null status counts as
  // absent.
  const QString statusText =
      status ? (status->is_string() ? storeFieldText(*status) : QString::fromStdString(status->dump()))
             : QStringLiteral("no status");
  QString message;
  if (const Json* m = storeAddressMember(answer, "error_message")) {
    message = m->is_string() ? storeFieldText(*m) : QString::fromStdString(m->dump());
  } else if (const Json* e = storeAddressMember(answer, "error")) {
    message = e->is_string() ? storeFieldText(*e) : QString::fromStdString(e->dump());
  }
  // Both texts go in through one arg call, so a "%2" inside the status is not taken for a
  // placeholder.
  out.message = QStringLiteral("Geocode: %1 - %2").arg(statusText, message);
  return out;
}

}  // namespace kestrio::admin
