/*
 * Checks the checkout rules on plain values: dates, times, settings and replies are passed in, so
 * no widget, network or running clock takes part. Small builders make the opening hours and the
 * expected slot runs, and the larger tests loop over tables whose case name or input is printed
 * when a check fails. Slot checks follow a fixed path: today's entry is picked out of the week's
 * hours first, and both the open state and the slot list are then read from that one entry. The
 * tests share only a constant date, so they can run in any order.
 */
#include "app/apps/online_order/widgets/checkout_rules.h"

#include <gtest/gtest.h>

namespace kestrio::online_checkout {
namespace {

// 2026-12-17 is a Thursday.
const QDate kRulesToday(2026, 12, 17);

// Both arguments are Json rather than bool and list, so that a case can pass a wrong type, such as
// the text "true" or "9:00-11:00", and see the day read as closed.
Json rulesDay(Json enabled, Json ranges) { return Json{{"enabled", std::move(enabled)}, {"slots", std::move(ranges)}}; }
Json rulesRange(const char* open, const char* close) { return Json{{"open", open}, {"close", close}}; }

// Both ends are included, unlike a store range, whose closing time is no slot: for hours up to
// 22:00 at 15 minutes the caller passes "21:45". The step must be positive, and `last` plus one
// step must stay before midnight, because QTime::addSecs wraps to 00:00 and the loop would go on.
QStringList rulesRun(const QString& first, const QString& last, int step) {
  QStringList out;
  const QTime end = QTime::fromString(last, "HH:mm");
  for (QTime t = QTime::fromString(first, "HH:mm"); t <= end; t = t.addSecs(step * 60)) out << t.toString("HH:mm");
  return out;
}

// Runs each case through todayHours, isOpenToday and availableSlots. The lead time is left at its
// default of 0, so only the rounding up to the interval moves the first slot.
TEST(CheckoutSlotsTest, TodaysSlots) {
  struct Case {
    const char* name;
    // None means the store has no hours at all. A map without a usable "thursday" entry must give
    // the same default day of 08:00 to 22:00.
    std::optional<Json> hours;
    QTime now;
    int interval;
    QStringList want;
    // Kept apart from `want` because the two can differ: an enabled day with no ranges, or one
    // whose range closes before it opens, counts as open and still offers nothing.
    bool open;
  };
  const Json lunchAndEvening =
      Json{{"thursday", rulesDay(true, Json::array({rulesRange("11:00", "14:00"), rulesRange("17:00", "21:00")}))}};
  const Json morning = Json{{"thursday", rulesDay(true, Json::array({rulesRange("9:00", "11:00")}))}};
  // Rounding by example: 10:07 at 15 minutes gives 10:15, and 10:15:40 still gives 10:15 since
  // only the minute counts. 14:01 at 30 gives 14:30, past the lunch range, so the list starts at
  // 17:00. 21:50 at 15 gives 22:00, which is the default closing time and so no slot. In the last
  // case "x:30" reads as 00:30 and "1:xx" as 01:00, leaving just 00:30.
  const std::vector<Case> cases = {
      {"no hours, before opening", std::nullopt, QTime(7, 10), 15, rulesRun("08:00", "21:45", 15), true},
      {"no hours, too late", std::nullopt, QTime(21, 50), 15, {}, true},
      {"inside a range", morning, QTime(10, 7), 15, {"10:15", "10:30", "10:45"}, true},
      {"seconds are ignored", morning, QTime(10, 15, 40), 15, {"10:15", "10:30", "10:45"}, true},
      {"after lunch only the evening", lunchAndEvening, QTime(14, 1), 30, rulesRun("17:00", "20:30", 30), true},
      {"ranges joined in order",
       lunchAndEvening,
       QTime(13, 0),
       60,
       {"13:00", "17:00", "18:00", "19:00", "20:00"},
       true},
      {"enabled with no ranges", Json{{"thursday", rulesDay(true, Json::array())}}, QTime(9, 0), 15, {}, true},
      {"enabled as text is closed",
       Json{{"thursday", rulesDay("true", Json::array({rulesRange("9:00", "11:00")}))}},
       QTime(9, 0),
       15,
       {},
       false},
      {"no entry for today",
       Json{{"monday", rulesDay(true, Json::array())}},
       QTime(21, 0),
       30,
       {"21:00", "21:30"},
       true},
      {"today not a map", Json{{"thursday", "9-5"}}, QTime(21, 0), 30, {"21:00", "21:30"}, true},
      {"slots not a list is closed", Json{{"thursday", rulesDay(true, "9:00-11:00")}}, QTime(9, 0), 15, {}, false},
      {"a range not a map is closed",
       Json{{"thursday", rulesDay(true, Json::array({rulesRange("9:00", "11:00"), "12:00-13:00"}))}},
       QTime(9, 0),
       15,
       {},
       false},
      {"interval 0 counts as 15", std::nullopt, QTime(21, 10), 0, {"21:15", "21:30", "21:45"}, true},
      {"negative interval counts as 15", std::nullopt, QTime(21, 10), -5, {"21:15", "21:30", "21:45"}, true},
      {"closing before opening",
       Json{{"thursday", rulesDay(true, Json::array({rulesRange("18:00", "17:00")}))}},
       QTime(9, 0),
       15,
       {},
       true},
      {"a range without close is skipped",
       Json{{"thursday", rulesDay(true, Json::array({Json{{"open", "9:00"}}, rulesRange("10:00", "10:30")}))}},
       QTime(9, 0),
       15,
       {"10:00", "10:15"},
       true},
      {"an hour that is no number",
       Json{{"thursday", rulesDay(true, Json::array({rulesRange("x:30", "1:xx")}))}},
       QTime(0, 0),
       30,
       {"00:30"},
       true},
  };
  for (const Case& c : cases) {
    // kRulesToday selects the "thursday" key. A case under another weekday therefore tests the
    // path without hours for today.
    const auto today = todayHours(c.hours, kRulesToday);
    EXPECT_EQ(isOpenToday(today), c.open) << c.name;
    EXPECT_EQ(availableSlots(today, c.now, c.interval), c.want) << c.name;
  }
}

// Compares the two formatters on the same input. They part only where the minute is missing: "17"
// gives "5: PM" from formatSlot, which keeps the empty minute text, and "5:00 PM" from
// formatTime24. An hour that is no number counts as 0, so "x:30" becomes 12:30 AM.
TEST(CheckoutSlotsTest, LabelsAndTimes) {
  struct Case {
    const char* in;
    const char* slot;
    const char* time24;
  };
  const std::vector<Case> cases = {{"00:15", "12:15 AM", "12:15 AM"}, {"12:00", "12:00 PM", "12:00 PM"},
                                   {"13:45", "1:45 PM", "1:45 PM"},   {"9:05", "9:05 AM", "9:05 AM"},
                                   {"17", "5: PM", "5:00 PM"},        {"x:30", "12:30 AM", "12:30 AM"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatSlot(c.in), c.slot) << c.in;
    EXPECT_EQ(formatTime24(c.in), c.time24) << c.in;
  }
  EXPECT_EQ(slotTime(kRulesToday, "18:30"), QDateTime(kRulesToday, QTime(18, 30)));
  // The seconds are cut off, not rounded: 08:05:59 stays "08:05".
  EXPECT_EQ(slotOf(QDateTime(kRulesToday, QTime(8, 5, 59))), "08:05");
}

// Covers one reason for "Closed" per day: not enabled, no ranges, an opening time that is empty, a
// day that is no map, `enabled` as text, and for Sunday no entry at all. Monday shows two ranges
// joined with a comma, and its "21" without minutes reads as 9:00 PM.
TEST(CheckoutSlotsTest, HoursBox) {
  const Json hours{{"monday", rulesDay(true, Json::array({rulesRange("9:00", "14:00"), rulesRange("17:00", "21")}))},
                   {"tuesday", rulesDay(false, Json::array({rulesRange("9:00", "14:00")}))},
                   {"wednesday", rulesDay(true, Json::array())},
                   {"thursday", rulesDay(true, Json::array({Json{{"open", ""}, {"close", "12:00"}}}))},
                   {"friday", "open"},
                   {"saturday", rulesDay("true", Json::array({rulesRange("9:00", "14:00")}))}};
  const std::vector<HoursRow> rows = storeHoursRows(hours, kRulesToday);
  // Must stop the test on a wrong count, because the loop below uses the row index to read `want`,
  // which has seven entries.
  ASSERT_EQ(rows.size(), 7u);
  const std::vector<std::pair<QString, QString>> want = {{"Monday", "9:00 AM - 2:00 PM, 5:00 PM - 9:00 PM"},
                                                         {"Tuesday", "Closed"},
                                                         {"Wednesday", "Closed"},
                                                         {"Thursday", "Closed"},
                                                         {"Friday", "Closed"},
                                                         {"Saturday", "Closed"},
                                                         {"Sunday", "Closed"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].day, want[i].first);
    EXPECT_EQ(rows[i].hours, want[i].second) << rows[i].day.toStdString();
    // The mark depends on the date alone: Thursday is marked although its hours read "Closed".
    EXPECT_EQ(rows[i].today, rows[i].day == "Thursday");
  }
}

TEST(CheckoutStepsTest, StepsAndContinue) {
  EXPECT_EQ(stepsFor("pickup"),
            (std::vector<StepKind>{StepKind::serviceType, StepKind::serviceTime, StepKind::payment}));
  EXPECT_EQ(stepsFor("delivery"), (std::vector<StepKind>{StepKind::serviceType, StepKind::serviceTime,
                                                         StepKind::address, StepKind::payment}));
  // The kind is matched with its exact case, so "Delivery" gets the three steps without an
  // address.
  EXPECT_EQ(stepsFor("Delivery").size(), 3u);
  // Step 4 exists for delivery but not for pickup; clamping gives the last pickup step instead of
  // reading past the list.
  EXPECT_EQ(stepAt(stepsFor("pickup"), 4), StepKind::payment);
  EXPECT_EQ(stepAt(stepsFor("pickup"), 0), StepKind::serviceType);
  EXPECT_EQ(stepKindText(StepKind::address), "_CheckoutStepKind.address");

  // Filled by position: time valid, ASAP, no chosen time, not out of range, then the address. The
  // four flags are all bool, so reordering them in ContinueState would still compile and silently
  // change what these cases test.
  const ContinueState filled{true, true, false, false, "1 Main St", "Springfield", "IL", "62701"};
  struct Case {
    const char* name;
    StepKind kind;
    // Each case changes only what it is about, starting from a state that may go on, so a refusal
    // can be traced to that one change.
    std::function<void(ContinueState&)> change;
    bool can;
  };
  const std::vector<Case> cases = {
      {"asap", StepKind::serviceTime, [](ContinueState&) {}, true},
      {"no time offered although asap", StepKind::serviceTime, [](ContinueState& s) { s.timeValid = false; }, false},
      {"scheduled without a time", StepKind::serviceTime, [](ContinueState& s) { s.isAsap = false; }, false},
      {"scheduled with a time", StepKind::serviceTime,
       [](ContinueState& s) {
         s.isAsap = false;
         s.hasServiceTime = true;
       },
       true},
      {"address filled", StepKind::address, [](ContinueState&) {}, true},
      {"blank city", StepKind::address, [](ContinueState& s) { s.city = "   "; }, false},
      {"empty zip", StepKind::address, [](ContinueState& s) { s.zip.clear(); }, false},
      {"out of range", StepKind::address, [](ContinueState& s) { s.outOfRange = true; }, false},
      {"service type always", StepKind::serviceType, [](ContinueState& s) { s.timeValid = false; }, true},
  };
  for (const Case& c : cases) {
    ContinueState s = filled;
    c.change(s);
    EXPECT_EQ(canContinue(c.kind, s), c.can) << c.name;
  }
}

TEST(CheckoutStepsTest, Radius) {
  EXPECT_EQ(readRadius(Json(5)), 5.0);
  EXPECT_EQ(readRadius(Json("4.5")), 4.5);
  EXPECT_EQ(readRadius(Json("five")), std::nullopt);
  // A null setting means no radius, and without a radius no distance is too far, not even 900
  // miles.
  EXPECT_EQ(readRadius(Json()), std::nullopt);
  EXPECT_FALSE(exceedsRadius(5.0, 5.0));
  // The comparison has no tolerance: 5.0002 miles is out although it would be shown as 5.0.
  EXPECT_TRUE(exceedsRadius(5.0, 5.0002));
  EXPECT_FALSE(exceedsRadius(std::nullopt, 900.0));
}

// Reads both kinds of reply. Of the six predictions, three stay: null `types` does no harm and a
// missing description becomes an empty text, while a description of 7 or `types` given as a text
// drops the entry.
TEST(CheckoutPlacesTest, Replies) {
  const Json predictions{
      {"predictions", Json::array({Json{{"description", "1 Main St"}, {"place_id", "p1"}},
                                   Json{{"description", "2 Oak Ave"}, {"place_id", "p2"}, {"types", nullptr}},
                                   "not a map", Json{{"description", 7}, {"place_id", "p3"}},
                                   Json{{"description", "4 Elm"}, {"types", "route"}}, Json{{"place_id", "p5"}}})}};
  const auto s = readSuggestions(predictions);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].description, "1 Main St");
  EXPECT_EQ(s[1].placeId, QString("p2"));
  EXPECT_EQ(s[2].description, "");
  EXPECT_EQ(s[2].placeId, QString("p5"));
  EXPECT_TRUE(readSuggestions(Json::array({1, 2})).empty());
  EXPECT_TRUE(readSuggestions(Json{{"status", "OK"}}).empty());

  // Long and short names differ for the route and the state, which shows which one is taken: the
  // street uses the long "Oak Avenue", the state the short "IL".
  const auto comp = [](const char* name, const char* shortName, const char* type) {
    return Json{{"long_name", name}, {"short_name", shortName}, {"types", Json::array({type})}};
  };
  const Json full =
      Json::array({comp("12", "12", "street_number"), comp("Oak Avenue", "Oak Ave", "route"),
                   comp("Springfield", "Springfield", "locality"),
                   comp("Illinois", "IL", "administrative_area_level_1"), comp("62704", "62704", "postal_code")});
  struct Case {
    const char* name;
    Json data;
    // None means the whole reply is refused. Parts that are merely absent come back as empty
    // texts, and without a house number the street has no leading space.
    std::optional<QStringList> fields;  // street, city, state, zip
  };
  const std::vector<Case> cases = {
      {"full", Json{{"status", "OK"}, {"result", {{"address_components", full}}}},
       QStringList{"12 Oak Avenue", "Springfield", "IL", "62704"}},
      {"no number", Json{{"status", "OK"}, {"result", {{"address_components", Json::array({full[1], full[2]})}}}},
       QStringList{"Oak Avenue", "Springfield", "", ""}},
      {"not OK", Json{{"status", "NOT_FOUND"}, {"result", {{"address_components", full}}}}, std::nullopt},
      {"no components", Json{{"status", "OK"}, {"result", Json::object()}}, std::nullopt},
      {"component without names",
       Json{{"status", "OK"}, {"result", {{"address_components", Json::array({Json{{"types", {"route"}}}})}}}},
       std::nullopt},
      {"not a map", Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto p = readPlaceDetails(c.data);
    // Stops the test if only one side has a value, so that `*c.fields` is read only when it is
    // there.
    ASSERT_EQ(p.has_value(), c.fields.has_value()) << c.name;
    if (p) EXPECT_EQ((QStringList{p->street, p->city, p->state, p->zip}), *c.fields) << c.name;
  }
}

// Miles stay exact while the text is rounded: 8045 m is 4.9989 miles and 8047 m is 5.0002, and
// both show "5.0 mi". Minutes round to the nearest, halves up: 754 s is 12.57 and shows 13, 90 s
// is 1.5 and shows 2.
TEST(CheckoutPlacesTest, Distance) {
  struct Case {
    const char* name;
    Json data;
    std::optional<double> miles;
    QString text;
  };
  // Takes Json so that a case can pass 12.5 metres or "1 min", each of which makes the reply
  // unreadable.
  const auto route = [](Json meters, Json duration) {
    return Json{{"distanceMeters", std::move(meters)}, {"duration", std::move(duration)}};
  };
  const std::vector<Case> cases = {
      {"map of routes", Json{{"routes", Json::array({route(8045, "754s")})}}, 8045 / 1609.344,
       QString::fromUtf8("5.0 mi \u2022 13 mins")},
      {"list of routes", Json::array({route(8047, "754s"), route(1, "1s")}), 8047 / 1609.344,
       QString::fromUtf8("5.0 mi \u2022 13 mins")},
      {"a half rounds up", Json::array({route(1609, "90s")}), 1609 / 1609.344,
       QString::fromUtf8("1.0 mi \u2022 2 mins")},
      {"no routes", Json{{"routes", Json::array()}}, std::nullopt, {}},
      {"no duration", Json::array({Json{{"distanceMeters", 5}}}), std::nullopt, {}},
      {"metres not whole", Json::array({route(12.5, "60s")}), std::nullopt, {}},
      {"duration not seconds", Json::array({route(100, "1 min")}), std::nullopt, {}},
      {"a text", Json("8045"), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto d = readDistance(c.data);
    ASSERT_EQ(d.has_value(), c.miles.has_value()) << c.name;
    if (!d) continue;
    EXPECT_DOUBLE_EQ(d->miles, *c.miles) << c.name;
    EXPECT_EQ(d->text, c.text) << c.name;
  }
  // Written as plain numbers, so these two checks do not lean on the metres-per-mile divisor that
  // the table uses.
  EXPECT_NEAR(readDistance(Json::array({route(8045, "754s")}))->miles, 4.9989, 1e-4);
  EXPECT_NEAR(readDistance(Json::array({route(8047, "754s")}))->miles, 5.0002, 1e-4);
}

}  // namespace
}  // namespace kestrio::online_checkout
