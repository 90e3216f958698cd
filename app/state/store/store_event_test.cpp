/*
 * Checks how feed rows become events: type names and their fallbacks, time formats, rejected rows
 * and the text form. Each test starts from one valid row and changes only the keys it is about, so
 * a failure points at those keys.
 */
#include "app/state/store/store_event.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrio {
namespace {

// Returns a valid row with the overrides laid on top. The text "<drop>" removes a key, which
// differs from overriding it with null: that keeps the key with a null value.
Json row(Json overrides) {
  Json r = {{"id", "e1"},           {"store_id", "s1"},        {"event_type", "insert"},
            {"entity_type", "msg"}, {"entity_id", "m1"},       {"filter_key", "s1:bar"},
            {"cloud_rev", 7},       {"triggered_by", nullptr}, {"created_at", "2026-03-04T05:06:07.123Z"},
            {"payload", {{"a", 1}}}};
  for (auto& [k, v] : overrides.items()) {
    if (v.is_string() && v.get<std::string>() == "<drop>")
      r.erase(k);
    else
      r[k] = v;
  }
  return r;
}

struct FromMapCase {
  const char* name;
  Json overrides;
  StoreEventType eventType;
  StoreEntityType entityType;
  bool hasPayload;
};

TEST(StoreEventFromMap, ReadsTheRowKinds) {
  const FromMapCase cases[] = {
      {"insert msg", Json::object(), StoreEventType::insert, StoreEntityType::msg, true},
      {"unknown event type is update", {{"event_type", "upsert"}}, StoreEventType::update, StoreEntityType::msg, true},
      {"delete", {{"event_type", "delete"}}, StoreEventType::remove, StoreEntityType::msg, true},
      {"order_state", {{"entity_type", "order_state"}}, StoreEventType::insert, StoreEntityType::orderState, true},
      {"kds_job", {{"entity_type", "kds_job"}}, StoreEventType::insert, StoreEntityType::kdsJob, true},
      {"unknown entity is settings",
       {{"entity_type", "gizmo"}},
       StoreEventType::insert,
       StoreEntityType::settings,
       true},
      {"list payload is null", {{"payload", Json::array({1})}}, StoreEventType::insert, StoreEntityType::msg, false},
      {"missing payload is null", {{"payload", "<drop>"}}, StoreEventType::insert, StoreEntityType::msg, false},
  };
  // entity_id and filter_key are never overridden in these cases, so they must come through
  // unchanged whatever the types are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto event = StoreEvent::fromMap(row(c.overrides));
    EXPECT_EQ(event.eventType, c.eventType);
    EXPECT_EQ(event.entityType, c.entityType);
    EXPECT_EQ(event.payload.is_object(), c.hasPayload);
    EXPECT_EQ(event.entityId, QStringLiteral("m1"));
    EXPECT_EQ(event.filterKey, QStringLiteral("s1:bar"));
  }
}

TEST(StoreEventFromMap, ParsesPostgresAndIsoTimes) {
  const auto iso = StoreEvent::fromMap(row({}));
  // The same instant as the base row: 07:06:07 at +02 is 05:06:07 UTC, and .123456 is cut to .123.
  // Equality therefore covers the space separator, the short zone and the long fraction together.
  const auto pg = StoreEvent::fromMap(row({{"created_at", "2026-03-04 07:06:07.123456+02"}}));
  EXPECT_TRUE(iso.createdAt.isValid());
  EXPECT_EQ(iso.createdAt, pg.createdAt);
  EXPECT_EQ(iso.createdAt.toMSecsSinceEpoch() % 1000, 123);
}

TEST(StoreEventFromMap, RejectsRowsWithoutRequiredKeys) {
  // Covers missing keys, a time that is present but unreadable, a number where text is required,
  // and a row that is no object at all.
  const Json bad[] = {row({{"created_at", "<drop>"}}), row({{"created_at", "yesterday"}}),
                      row({{"entity_id", 5}}),         row({{"filter_key", "<drop>"}}),
                      row({{"id", "<drop>"}}),         Json::array()};
  for (const auto& r : bad) EXPECT_THROW(StoreEvent::fromMap(r), std::invalid_argument) << r.dump();
}

TEST(StoreEventText, NamesEnumsAndEvent) {
  EXPECT_EQ(toText(StoreEntityType::kdsJob), QStringLiteral("StoreEntityType.kdsJob"));
  EXPECT_EQ(toText(RealtimeConnectionStatus::connected), QStringLiteral("RealtimeConnectionStatus.connected"));
  // The enum value is remove, but its text is the row's word, delete.
  EXPECT_EQ(toText(StoreEventType::remove), QStringLiteral("StoreEventType.delete"));
  // Null is accepted for both optional keys: the revision prints as null and the payload counts as
  // absent.
  EXPECT_EQ(StoreEvent::fromMap(row({{"cloud_rev", nullptr}, {"payload", nullptr}})).toString(),
            QStringLiteral("StoreEvent(eventType: StoreEventType.insert, entityType: StoreEntityType.msg, "
                           "entityId: m1, cloudRev: null, hasPayload: false)"));
}

}  // namespace
}  // namespace kestrio
