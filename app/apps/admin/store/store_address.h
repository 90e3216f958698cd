#pragma once
// What the store information page reads from the places function's answers: the
// address suggestions, the address fields of a chosen place and the position of an
// address, or the message a failed lookup shows.
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::admin {

struct AddressSuggestion {
  QString description;
  QString placeId;
  Json types = Json::array();
};

// The autocomplete answer's predictions: each map becomes a suggestion, anything else
// is skipped; an answer that is not a map has none.
std::vector<AddressSuggestion> addressSuggestions(const Json& answer);

struct PlaceAddress {
  QString addr1;  // "<number> <street>", or the street alone
  QString city;
  QString state;  // the short name ("IL")
  QString zip;
};

// The fields of a place-details answer, component by component (a later one of a kind
// wins); none when the answer is not an "OK" map with a component list, or when a
// component the page uses lacks its text.
std::optional<PlaceAddress> placeAddress(const Json& answer);

struct GeocodeResult {
  std::optional<std::pair<QString, QString>> position;  // latitude and longitude texts
  QString message;                                      // otherwise, the snack text
};

// The first result's location of an "OK" answer, else "Geocode: <status> - <message>"
// ("Geocode: unexpected response" for an answer that is not a map).
GeocodeResult geocodeResult(const Json& answer);

// A stored value as a field shows it: a text itself, a number its decimal text,
// anything else empty.
QString storeFieldText(const Json& value);

}  // namespace kestrio::admin
