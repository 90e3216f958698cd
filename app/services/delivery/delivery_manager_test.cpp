// What both delivery managers share, tested once over each, with what differs given per
// manager below.
#include "app/services/delivery/delivery_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/services/delivery/test/manager_fixture.h"

namespace kestrio {
namespace {

using delivery_test::DeliveryManagerTest;
using delivery_test::Inputs;
using delivery_test::KhSide;
using delivery_test::ZelmoraSide;

// One set of inputs with the answer expected from each manager; a test picks its manager's column
// through Differences::autoStation.
struct AutoStationCase {
  const char* name;
  std::optional<Json> settings;
  std::optional<QString> station;
  bool zelmora;
  bool kitchenHub;
};

// In the "empty station id" row both sides are empty, and two equal empty values must not count as
// a match. The number 3 matches the id "3" because the settings' station is compared as text.
const AutoStationCase kAutoStationCases[] = {
    // Without settings or a station id, never.
    {"no settings", std::nullopt, QStringLiteral("s1"), false, false},
    {"settings not a map", Json::array({"s1"}), QStringLiteral("s1"), false, false},
    {"no station id", Json{{"station", "s1"}}, std::nullopt, false, false},
    {"empty station id", Json{{"station", ""}}, QString(), false, false},
    // No station named: every station takes Zelmora orders, none KitchenHub orders.
    {"station absent", Json{{"enabled", true}}, QStringLiteral("s1"), true, false},
    {"station empty", Json{{"station", ""}}, QStringLiteral("s1"), true, false},
    {"station null", Json{{"station", nullptr}}, QStringLiteral("s1"), true, false},
    // A station named: that one only.
    {"this station", Json{{"station", "s1"}}, QStringLiteral("s1"), true, true},
    {"a number naming this station", Json{{"station", 3}}, QStringLiteral("3"), true, true},
    {"another station", Json{{"station", "s2"}}, QStringLiteral("s1"), false, false},
};

// The inputs for one checkNow() and what it should lead to. Steps run in order on the same
// manager, so the expected change depends on the step before as well as on the inputs.
struct IntakeStep {
  const char* name;
  std::optional<Json> settings;
  std::optional<QString> station;
  bool running;
  const char* logged;  // a word of the line logged, or null for no change
};

// What differs between the managers.
struct Differences {
  // A pointer to one of the two bool members of AutoStationCase, so that one table serves both
  // managers.
  bool AutoStationCase::*autoStation;
  const char* enabledLine;
  const char* stoppedLine;
  int startNotices[2];  // what start() notifies when the intake does not run, and when it does
  std::vector<IntakeStep> checkNowSteps;
};

// Declared without a body: a side that has no specialisation below fails to link instead of
// running with wrong expectations.
template <typename Side>
const Differences& differences();

template <>
const Differences& differences<ZelmoraSide>() {
  // These two differ only in auto_accept, so the restart between them shows that a change in the
  // settings is enough while the station stays the same.
  const Json named = {{"station", "s1"}, {"auto_accept", true}};
  const Json renamed = {{"station", "s1"}, {"auto_accept", false}};
  const Json everyStation = {{"station", ""}};
  // Static, because the function returns a reference that has to stay valid after it ends.
  static const Differences zelmora{
      &AutoStationCase::zelmora,
      "Zelmora manager enabled, checking conditions...",
      "Zelmora intake stopped",
      {1, 2},  // start() notifies besides the intake's own change
      {
          {"named this station", named, QStringLiteral("s1"), true, "started"},
          {"nothing changed", named, QStringLiteral("s1"), true, nullptr},
          {"settings changed", renamed, QStringLiteral("s1"), true, "restarted"},
          {"every station now", everyStation, QStringLiteral("s1"), true, "restarted"},
          {"this station renamed", everyStation, QStringLiteral("s2"), true, "restarted"},
          {"another station named", named, QStringLiteral("s2"), false, "stopped"},
          {"still another", renamed, QStringLiteral("s2"), false, nullptr},
          {"every station again", everyStation, QStringLiteral("s2"), true, "started"},
          {"station id gone", everyStation, std::nullopt, false, "stopped"},
          {"back", everyStation, QStringLiteral("s2"), true, "started"},
          {"settings gone", std::nullopt, QStringLiteral("s2"), false, "stopped"},
      },
  };
  return zelmora;
}

template <>
const Differences& differences<KhSide>() {
  const Json here = {{"station", "s1"}, {"location_id", "a"}};
  const Json moved = {{"station", "s1"}, {"location_id", "b"}};
  // An empty station name stops this intake, whereas the same value keeps the other manager's
  // running.
  const Json none = {{"station", ""}};
  static const Differences kitchenHub{
      &AutoStationCase::kitchenHub,
      "KH manager enabled, checking conditions...",
      "KH: intake stopped",
      {0, 1},  // only the intake's change notifies
      {
          {"this station named", here, QStringLiteral("s1"), true, "started"},
          {"nothing changed", here, QStringLiteral("s1"), true, nullptr},
          {"settings changed", moved, QStringLiteral("s1"), true, "restarted"},
          {"no station named", none, QStringLiteral("s1"), false, "stopped"},
          {"named again", moved, QStringLiteral("s1"), true, "started"},
          {"this station renamed", moved, QStringLiteral("s2"), false, "stopped"},
          {"settings gone", std::nullopt, QStringLiteral("s2"), false, nullptr},
      },
  };
  return kitchenHub;
}

// Supplies the suffix googletest gives each typed suite, so a failure names the manager it belongs
// to.
struct SideName {
  template <typename Side>
  static std::string GetName(int) {
    return Side::kTag;
  }
};

using Sides = ::testing::Types<ZelmoraSide, KhSide>;
// Runs each typed test below once for each of the two sides.
TYPED_TEST_SUITE(DeliveryManagerTest, Sides, SideName);

TYPED_TEST(DeliveryManagerTest, IsAutoStation) {
  for (const AutoStationCase& c : kAutoStationCases) {
    // Every case gets a new manager that is not started: the rule answers whether or not the
    // manager is enabled.
    Inputs in{c.settings, c.station};
    typename TypeParam::Rig rig(in);
    // The member access binds tighter than the pointer-to-member operator, so this reads the
    // column of c that autoStation points to.
    EXPECT_EQ(rig.manager.isAutoStation(), c.*differences<TypeParam>().autoStation) << c.name;
  }
}

TYPED_TEST(DeliveryManagerTest, DisabledUntilStartedWhichRunsOnce) {
  const Differences& d = differences<TypeParam>();
  this->in = {Json{{"station", "s1"}}, QStringLiteral("s1")};
  // The inputs would be accepted, so only the missing start() keeps the intake from running here.
  this->manager.checkNow();
  EXPECT_FALSE(this->manager.isEnabled());
  EXPECT_FALSE(this->manager.intake().running);
  EXPECT_EQ(this->notified, 0);

  this->manager.start();
  EXPECT_TRUE(this->manager.isEnabled());
  EXPECT_EQ(this->manager.intake(), (DeliveryIntake{true, Json{{"station", "s1"}}, QStringLiteral("s1")}));
  EXPECT_EQ(this->lines.count(QLatin1String(d.enabledLine)), 1);
  EXPECT_EQ(this->notified, d.startNotices[1]);

  // The new settings name another station, so an intake still running after the second start()
  // shows that no check took place.
  this->in.settings = Json{{"station", "s2"}};  // noticed only by checkNow, not by a second start
  this->manager.start();
  EXPECT_TRUE(this->manager.intake().running);
  EXPECT_EQ(this->lines.count(QLatin1String(d.enabledLine)), 1);
  EXPECT_EQ(this->notified, d.startNotices[1]);
}

TYPED_TEST(DeliveryManagerTest, StartWithoutSettingsEnablesButRunsNothing) {
  this->manager.start();
  EXPECT_TRUE(this->manager.isEnabled());
  EXPECT_FALSE(this->manager.intake().running);
  // Entry 0 is the count without a running intake: 1 for Zelmora, which notifies for the start
  // itself, and 0 for KitchenHub.
  EXPECT_EQ(this->notified, differences<TypeParam>().startNotices[0]);
}

TYPED_TEST(DeliveryManagerTest, CheckNowStartsRestartsAndStopsTheIntake) {
  // Without settings the manager is enabled but stopped, so the first step of either table is a
  // plain start.
  this->in = {std::nullopt, QStringLiteral("s1")};
  this->manager.start();
  ASSERT_FALSE(this->manager.intake().running);
  for (const IntakeStep& s : differences<TypeParam>().checkNowSteps) {
    this->in = {s.settings, s.station};
    const int before = this->notified;
    this->lines.clear();
    this->manager.checkNow();
    // Only running steps are dereferenced, and those carry both values. A stopped intake must
    // equal the default one, with no settings or station left over.
    const DeliveryIntake expected = s.running ? DeliveryIntake{true, *s.settings, *s.station} : DeliveryIntake{};
    EXPECT_EQ(this->manager.intake(), expected) << s.name;
    // A change means one signal and one log line; a step without a word to look for must produce
    // neither.
    if (s.logged) {
      EXPECT_EQ(this->notified, before + 1) << s.name;
      ASSERT_EQ(this->lines.size(), 1) << s.name;
      EXPECT_TRUE(this->lines.first().contains(QLatin1String(s.logged)))
          << s.name << ": " << this->lines.first().toStdString();
    } else {
      EXPECT_EQ(this->notified, before) << s.name;
      EXPECT_TRUE(this->lines.isEmpty()) << s.name;
    }
  }
}

TYPED_TEST(DeliveryManagerTest, DisposeStopsTheIntakeForGood) {
  this->in = {Json{{"station", "s1"}}, QStringLiteral("s1")};
  this->manager.start();
  ASSERT_TRUE(this->manager.intake().running);
  // Taken after start(), so the last check shows that disposing and the calls after it notify
  // nothing.
  const int before = this->notified;

  this->manager.dispose();
  EXPECT_FALSE(this->manager.intake().running);
  EXPECT_TRUE(this->lines.contains(QLatin1String(differences<TypeParam>().stoppedLine)));
  // The inputs still name this station, so only the disposed state keeps these calls from starting
  // the intake again.
  this->manager.checkNow();
  this->manager.start();
  this->manager.dispose();
  EXPECT_FALSE(this->manager.intake().running);
  // The second dispose() finds nothing to stop, so the whole stop line was logged just once.
  EXPECT_EQ(this->lines.count(QLatin1String(differences<TypeParam>().stoppedLine)), 1);
  EXPECT_EQ(this->notified, before);
}

}  // namespace
}  // namespace kestrio
