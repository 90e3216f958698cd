#pragma once
// The local "google-places-proxy": autocomplete, place details, driving distance and
// geocoding answered from a fixture of addresses and routes, in the reply shapes of the
// hosted proxy, so the program's client works unchanged against either.
#include "kestrio/json.h"

namespace kestrio::gateway {

struct PlacesReply {
  int status = 200;
  Json body;
};

// `request` is the function's JSON body ("action" and the action's texts).
PlacesReply placesProxy(const Json& request);

}  // namespace kestrio::gateway
