/*
 * Checks colour and time formatting, plan reading, order counting, alerts and geometry, along with
 * the key handling of the guest pad. Most tests run over a table of cases and print the case's
 * name or input on failure. Times are fixed values, so the results do not depend on the clock.
 * Order counting gets its input from the order helper, passed on as pointers to a local vector.
 */
#include "app/domain/orders/floor_plan.h"

#include <gtest/gtest.h>

#include "app/apps/orders/entry/guest_pad.h"

namespace kestrio::floor_plan {
namespace {

TEST(FloorPlan, ParseColor) {
  struct Case {
    const char* name;
    Json value;
    std::optional<std::uint32_t> want;
  };
  // The six-digit case also has blanks around it and small letters, so it covers trimming and case
  // along with the added alpha.
  const Case cases[] = {
      {"eight digits keep their alpha", "#80FF0000", 0x80FF0000u},
      {"six digits are opaque", " #00ff00 ", 0xFF00FF00u},
      {"no hash gives the theme colour", "FF0000", std::nullopt},
      {"three digits give the theme colour", "#F00", std::nullopt},
      {"not hexadecimal", "#GG0000", std::nullopt},
      {"not a text", 123, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(_parseColor(c.value), c.want) << c.name;
}

TEST(FloorPlan, FormatElapsed) {
  const QDateTime now(QDate(2026, 12, 17), QTime(12, 0));
  struct Case {
    qint64 secondsAgo;
    const char* want;
  };
  // The values sit at the switches between units: 59 and 60 minutes around the first hour, 61 for
  // the first remainder, 24 hours for the first day. 75 hours is 3 days and 3 hours, of which only
  // the days show.
  const Case cases[] = {{30, "<1m"},        {59 * 60, "59m"},  {60 * 60, "1h"},  {61 * 60, "1h1m"},
                        {125 * 60, "2h5m"}, {24 * 3600, "1d"}, {75 * 3600, "3d"}};
  for (const Case& c : cases) EXPECT_EQ(_formatElapsed(now.addSecs(-c.secondsAgo), now), c.want) << c.secondsAgo;
  EXPECT_EQ(_formatElapsed(std::nullopt, now), std::nullopt);
}

TEST(FloorPlan, NodesOfRoomsAndDefaults) {
  // The room's kind is in small letters to show that case is ignored. Under POS, "missing" has no
  // node and "t9" is a table, so r1 is the one room left. In r1 a wall stands between the two
  // tables, so the table list must skip it and keep the order.
  const FloorPlan plan(Json{
      {"POS", {{"subs", {"r1", "missing", "t9"}}}},
      {"r1", {{"kind", "room"}, {"name", "Patio"}, {"subs", {"t1", "w1", "t2"}}}},
      {"t1",
       {{"kind", "TABLE"},
        {"x", 0.5},
        {"y", 0.25},
        {"w", 0.2},
        {"h", 0.3},
        {"shape", "circle"},
        {"radius", 0.5},
        {"rotation", 45},
        {"color", "#80FF0000"}}},
      {"t2", {{"kind", "TABLE"}, {"name", ""}}},
      {"w1", {{"kind", "WALL"}}},
      {"t9", {{"kind", "TABLE"}}},
  });
  const auto rooms = plan._getRooms();
  ASSERT_EQ(rooms.size(), 1u) << "ids without a node and nodes of another kind are skipped";
  EXPECT_EQ(rooms[0].name, "Patio");
  const auto tables = plan._getTablesForRoom("r1");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].shape, "circle");
  EXPECT_EQ(tables[0].radius, 0.5);
  EXPECT_EQ(tables[0].rotation, 45);
  EXPECT_EQ(tables[0].color, 0x80FF0000u);
  // t2 holds an empty name and no geometry, so these checks cover the defaults of fromMap.
  EXPECT_EQ(tables[1].name, "t2") << "an empty name shows the id";
  EXPECT_EQ(tables[1].x, 0);
  EXPECT_EQ(tables[1].w, 0.1);
  EXPECT_EQ(tables[1].h, 0.1);
  EXPECT_EQ(tables[1].shape, "rect");
  EXPECT_EQ(plan._getWallsForRoom("r1").size(), 1u);
  EXPECT_TRUE(plan.isRoom("r1"));
  EXPECT_FALSE(plan.isRoom("t1"));
  // The lookup of "POS" gives null, whose "subs" is no array, so the list is empty.
  EXPECT_TRUE(FloorPlan(Json{{"r1", Json::object()}})._getRooms().empty()) << "no POS node";
}

// Keys in `extra` overwrite the defaults, which is how orders "e" and "f" replace the boolean
// `open`.
Json order(const char* id, Json extra) {
  Json o = {{"uuid", id}, {"open", true}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  return o;
}

TEST(FloorPlan, OpenOrderCounts) {
  // Orders a, b and c share t1 with a later, an earlier and no creation time; the second "a"
  // repeats an id; "d" names different tables in facts and on the order; "e" and "f" differ only
  // in how `open` is written.
  const std::vector<Json> orders = {
      order("a", {{"table_id", "t1"},
                  {"room_id", "r1"},
                  {"created_at", "2026-12-17 10:00:00"},
                  {"facts", {{"server_name", "Ann"}}},
                  {"splits", {Json::object(), Json::object()}}}),
      order("b", {{"table_id", "t1"},
                  {"created_at", "2026-12-17 09:30:00"},
                  {"server_first_name", "Bo"},
                  {"splits", {Json::object()}},
                  {"attention", true}}),
      order("c", {{"table_id", "t1"}, {"server_first_name", "Cy"}}),
      order("a", {{"table_id", "t1"}}),
      order("d", {{"table_id", "t2"}, {"facts", {{"table_id", "t3"}}}}),
      order("e", {{"table_id", "t4"}, {"open", "true"}}),
      order("f", {{"table_id", "t4"}, {"open", 1}}),
  };
  std::vector<const Json*> refs;
  // The pointers refer to elements of `orders`, which is const and outlives them.
  for (const Json& o : orders) refs.push_back(&o);
  const OpenOrderCounts counts = _getOpenOrderCounts(refs);
  const _TableOrderInfo& t1 = counts.tables.at("t1");
  // a, b and c make 3; the second "a" is dropped by its id.
  EXPECT_EQ(t1.orderCount, 3) << "a repeated id counts once";
  // "a" sets Ann at 10:00 first, then "b" replaces both values because 09:30 is earlier. "c" has
  // no time, so its name Cy is not taken.
  EXPECT_EQ(t1.serverName, "Bo") << "the server of the 09:30 order";
  EXPECT_EQ(t1.createdAt, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
  // Two splits from "a" and one from "b"; "c" has none.
  EXPECT_EQ(t1.splitCount, 3) << "shown as S3";
  EXPECT_TRUE(t1.attention);
  EXPECT_EQ(t1.attentionOrderIds, std::vector<std::string>{"b"});
  EXPECT_EQ(counts.rooms.at("r1"), 1);
  EXPECT_FALSE(counts.tables.contains("t2")) << "the facts table wins";
  EXPECT_EQ(counts.tables.at("t3").orderCount, 1);
  EXPECT_EQ(counts.tables.at("t4").orderCount, 1) << "open as the text \"true\" is not counted, 1 is";
}

TEST(FloorPlan, PulseOnlyForNewlyAttentiveTables) {
  struct Case {
    const char* name;
    std::set<std::string> before, now;
    bool pulse;
  };
  // The last case has the same sets as the first: only the previous set is compared, so a table
  // that asked at some earlier time counts as new again.
  const Case cases[] = {
      {"a table starts asking", {}, {"t1"}, true},     {"it keeps asking", {"t1"}, {"t1"}, false},
      {"one stops", {"t1", "t2"}, {"t2"}, false},      {"another starts", {"t1"}, {"t1", "t2"}, true},
      {"asks again after stopping", {}, {"t1"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(hasNewAttention(c.before, c.now), c.pulse) << c.name;
}

TEST(GuestPad, Keys) {
  using namespace guest_pad;
  int v = 0;
  // Each digit is appended to the number: 0, 1, 12, 123.
  for (const char* d : {"1", "2", "3"}) v = _onDigit(v, QString::fromLatin1(d));
  EXPECT_EQ(v, 123);
  // A fourth digit is expected to give 999, not 1234.
  EXPECT_EQ(_onDigit(v, QStringLiteral("4")), 999);
  EXPECT_EQ(_onDigit(0, QStringLiteral("0")), 0);
  // A leading zero leaves no trace, since the value is a number and not a text.
  EXPECT_EQ(_onDigit(_onDigit(0, QStringLiteral("0")), QStringLiteral("5")), 5);
  EXPECT_EQ(_onBackspace(12), 1);
  // Removing the last remaining digit gives 0.
  EXPECT_EQ(_onBackspace(7), 0);
  EXPECT_EQ(_onDigit(4, QStringLiteral("x")), 4) << "a key that is no digit";
  EXPECT_EQ(clampGuests(-3), 0);
}

TEST(PlanGeometry, TheCentredSquareCarriesEveryNode) {
  struct Case {
    const char* name;
    double width, height;
    PlanRect square;
  };
  // The spare length is split evenly: (900 - 600) / 2 = 150 for wide, (1000 - 400) / 2 = 300 for
  // tall. An area without width gives a square of side 0, still centred at y = 150.
  const Case cases[] = {
      {"wide", 900, 600, {150, 0, 600, 600}},
      {"tall", 400, 1000, {0, 300, 400, 400}},
      {"square", 500, 500, {0, 0, 500, 500}},
      {"empty", 0, 300, {0, 150, 0, 0}},
  };
  for (const Case& c : cases) {
    const PlanRect square = planSquare(c.width, c.height);
    EXPECT_EQ(square, c.square) << c.name;
    // A node as wide as it is tall stays so, whatever the area.
    const PlanRect box = planNodeBox(0.25, 0.5, 0.2, 0.2, square);
    EXPECT_DOUBLE_EQ(box.w, box.h) << c.name;
    EXPECT_DOUBLE_EQ(box.x, square.x + 0.25 * square.w) << c.name;
    EXPECT_DOUBLE_EQ(box.y, square.y + 0.5 * square.w) << c.name;
  }
  // The shorter side is 40, and 0.25 of it is 10; the 8 is used only without a radius.
  EXPECT_DOUBLE_EQ(planCornerRadius(0.25, 120, 40, 8), 10) << "a fraction of the shorter side";
  EXPECT_DOUBLE_EQ(planCornerRadius(std::nullopt, 120, 40, 8), 8);
}

}  // namespace
}  // namespace kestrio::floor_plan
