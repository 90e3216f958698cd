// The local places stand-in agrees with the demo store: what a guest types near the
// store's address is suggested in the store's own town, each suggestion has a driving
// route from the store, and the store's address has a position for "Get Geo".
#include "backend/gateway/places_proxy.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kestrio::gateway {
namespace {

Json demoStore() {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/store.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return Json::parse(file.readAll().toStdString())["data"];
}

// The store's address as the online ordering checkout and the store page send it.
std::string storeAddress(const Json& store) {
  return store["addr1"].get<std::string>() + ", " + store["city"].get<std::string>() + ", " +
         store["state"].get<std::string>() + " " + store["zip"].get<std::string>();
}

TEST(PlacesStandIn, WhatAGuestTypesNearTheDemoStoreIsSuggestedThereWithARoute) {
  const Json store = demoStore();
  const std::string town = ", " + store["city"].get<std::string>() + ", " + store["state"].get<std::string>() + ", USA";
  for (const char* typed : {"Market St", "oak street", "310 Pine", "River", "Orchard", "Vine Ave", "Mission"}) {
    const PlacesReply found = placesProxy(Json{{"action", "autocomplete"}, {"query", typed}});
    ASSERT_EQ(found.status, 200) << typed;
    const Json& predictions = found.body["predictions"];
    ASSERT_FALSE(predictions.empty()) << typed;
    for (const Json& p : predictions) {
      const std::string description = p["description"].get<std::string>();
      EXPECT_NE(description.find(town), std::string::npos) << typed << ": " << description;
      const PlacesReply details = placesProxy(Json{{"action", "place-details"}, {"place_id", p["place_id"]}});
      EXPECT_EQ(details.body.value("status", ""), "OK") << description;
      const PlacesReply route = placesProxy(
          Json{{"action", "distance"}, {"origin", storeAddress(store)}, {"destination", description}});
      ASSERT_EQ(route.body["routes"].size(), 1u) << description;
      const auto meters = route.body["routes"][0]["distanceMeters"].get<std::int64_t>();
      const bool theStore = description.rfind(store["addr1"].get<std::string>() + ",", 0) == 0;
      EXPECT_TRUE(theStore ? meters == 0 : meters > 0) << description << ": " << meters;
      EXPECT_LT(meters, 10000) << description << ": near the store";
    }
  }
}

TEST(PlacesStandIn, TheDemoStoresAddressHasAPosition) {
  const PlacesReply geo = placesProxy(Json{{"action", "geocode"}, {"address", storeAddress(demoStore())}});
  ASSERT_EQ(geo.body.value("status", ""), "OK") << geo.body.dump();
  const Json& location = geo.body["results"][0]["geometry"]["location"];
  EXPECT_TRUE(location["lat"].is_number() && location["lng"].is_number()) << geo.body.dump();
}

}  // namespace
}  // namespace kestrio::gateway
