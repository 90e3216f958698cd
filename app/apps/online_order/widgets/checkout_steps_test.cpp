/*
 * Drives the service type, service time and address steps as real widgets and checks what they
 * show and what they report through their callbacks. The fixtures stand in for the surroundings: a
 * fake clock supplies the time, a fake places service answers lookups, and vectors record the
 * reports in order. A test builds a step from its Inputs, acts on it by click, key or clock, lets
 * the event loop run, and then compares. That order matters, because several reports and replies
 * arrive only through the event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include "app/apps/online_order/widgets/address_step.h"
#include "app/apps/online_order/widgets/service_time_step.h"
#include "app/apps/online_order/widgets/service_type_step.h"
#include "app/apps/online_order/widgets/test/checkout_test_support.h"
#include "app/state/store/test/fake_clock.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// First compares which cards exist and which is selected, then clicks them on a step that is
// shown. When the chosen kind is not offered, no other card is selected in its place.
TEST(ServiceTypeStepTest, CardsAndTaps) {
  struct Case {
    const char* name;
    QString kind;
    bool pickup, delivery;
    // One number holds both questions, whether the card exists and whether it is selected, so a
    // single comparison covers them.
    int pickupCard;  // -1 none, 0 shown, 1 shown and selected
    int deliveryCard;
  };
  const std::vector<Case> cases = {
      {"both, pickup chosen", "pickup", true, true, 1, 0},       {"only delivery", "delivery", false, true, -1, 1},
      {"only pickup", "delivery", true, false, 0, -1},           {"neither", "pickup", false, false, -1, -1},
      {"chosen kind not offered", "pickup", false, true, -1, 0},
  };
  for (const Case& c : cases) {
    QStringList reported;
    // The inputs take delivery before pickup, the reverse of the order in Case. Both are bool, so
    // a swap would compile.
    OnlineOrderServiceTypeStep step({c.kind, [&](QString k) { reported << k; }, c.delivery, c.pickup});
    const auto state = [](_ServiceCard* card) { return card ? (card->selected() ? 1 : 0) : -1; };
    EXPECT_EQ(state(step.pickupCard()), c.pickupCard) << c.name;
    EXPECT_EQ(state(step.deliveryCard()), c.deliveryCard) << c.name;
    // Counts the cards in the widget tree as well, so that a card left there without being
    // returned by pickupCard() or deliveryCard() is noticed.
    EXPECT_EQ(step.findChildren<_ServiceCard*>().size(),
              static_cast<qsizetype>((c.pickupCard >= 0) + (c.deliveryCard >= 0)))
        << c.name;
  }
  QStringList reported;
  OnlineOrderServiceTypeStep step({"delivery", [&](QString k) { reported << k; }, true, true});
  // The step needs a size and must be shown first, since mouseClick aims at the middle of the card
  // as laid out.
  step.resize(400, 300);
  step.show();
  QTest::mouseClick(step.deliveryCard(), Qt::LeftButton);
  QTest::mouseClick(step.pickupCard(), Qt::LeftButton);
  EXPECT_EQ(reported, (QStringList{"delivery", "pickup"})) << "the selected card reports again";
}

// Holds the clock and the recorded reports for the service time step. The step gets a pointer to
// the clock and callbacks that capture the fixture, so a step must be gone before the fixture is.
struct ServiceTimeFixture : ::testing::Test {
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(17, 10))};  // a Thursday
  // One entry per report, not just the latest value, so tests can also check how often the step
  // reported.
  std::vector<bool> validity;
  // The first value tells whether ASAP was chosen. With ASAP the time is none; with a slot it is
  // today's date at the slot's time.
  std::vector<std::pair<bool, std::optional<QDateTime>>> changes;

  std::unique_ptr<OnlineOrderServiceTimeStep> make(std::optional<Json> hours, bool asap = true,
                                                   std::optional<QDateTime> time = std::nullopt, int interval = 30) {
    OnlineOrderServiceTimeStep::Inputs in;
    in.isAsap = asap;
    in.serviceTime = time;
    in.slotIntervalMinutes = interval;
    in.storeHours = std::move(hours);
    in.clock = &clock;
    in.onChanged = [this](bool a, std::optional<QDateTime> t) { changes.emplace_back(a, t); };
    in.onValidityChanged = [this](bool v) { validity.push_back(v); };
    auto step = std::make_unique<OnlineOrderServiceTimeStep>(std::move(in));
    // Lets the event loop run before the step is handed over, so that its first validity report is
    // already recorded when the test looks.
    QCoreApplication::processEvents();
    return step;
  }
  // Texts in chip order. ASAP is the first chip, so the slots start at index 1.
  static QStringList labels(const OnlineOrderServiceTimeStep& s) {
    QStringList out;
    for (QPushButton* b : s.chips()) out << b->text();
    return out;
  }
  static QStringList selected(const OnlineOrderServiceTimeStep& s) {
    QStringList out;
    for (QPushButton* b : s.chips())
      if (b->isChecked()) out << b->text();
    return out;
  }
};

// At the fixture's 17:10 and a 30 minute interval this range offers 17:30, 18:00 and 18:30; 19:00
// is the closing time and no slot.
Json timeEvening() {
  return Json{{"thursday", {{"enabled", true}, {"slots", Json::array({Json{{"open", "17:00"}, {"close", "19:00"}}})}}}};
}

// Follows one step from ASAP to a slot and back, checking the chips, the change reports and the
// validity reports after each move.
TEST_F(ServiceTimeFixture, ChipsSelectionAndReports) {
  auto step = make(timeEvening());
  EXPECT_EQ(labels(*step), (QStringList{QString::fromUtf8("⚡ ASAP"), "5:30 PM", "6:00 PM", "6:30 PM"}));
  EXPECT_EQ(validity, std::vector<bool>{true});
  // Index 3 is 6:30 PM, the third slot after the ASAP chip.
  step->chips()[3]->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].first);
  EXPECT_EQ(changes[0].second, QDateTime(QDate(2026, 12, 17), QTime(18, 30)));
  EXPECT_EQ(selected(*step), QStringList{"6:30 PM"});
  EXPECT_EQ(labels(*step)[0], "ASAP") << "the lightning shows only while ASAP is chosen";
  EXPECT_EQ(validity.size(), 2u) << "told after every draw";
  // chips() is asked again after each click instead of keeping a button, as a draw may have
  // replaced it.
  step->chips()[0]->click();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[1].first);
  // Going back to ASAP reports no time, so the 18:30 chosen before does not linger in the report.
  EXPECT_EQ(changes[1].second, std::nullopt);
  step->chips()[0]->click();
  EXPECT_EQ(changes.size(), 3u) << "ASAP again reports again";
}

// Builds a step twice with the same chosen time of 18:30, before and after that time has passed.
// At 18:40 the next slot is 19:00, so the choice has no chip left to mark. Building a step must
// not report a change, or merely returning to it would overwrite the stored choice.
TEST_F(ServiceTimeFixture, ComingBackToAChosenSlot) {
  const Json hours{
      {"thursday", {{"enabled", true}, {"slots", Json::array({Json{{"open", "17:00"}, {"close", "21:00"}}})}}}};
  const QDateTime chosen(QDate(2026, 12, 17), QTime(18, 30));
  auto step = make(hours, false, chosen);
  EXPECT_EQ(selected(*step), QStringList{"6:30 PM"});
  clock.setWallClock(QDateTime(QDate(2026, 12, 17), QTime(18, 40)));
  auto later = make(hours, false, chosen);
  EXPECT_EQ(labels(*later), (QStringList{"ASAP", "7:00 PM", "7:30 PM", "8:00 PM", "8:30 PM"}));
  EXPECT_TRUE(selected(*later).isEmpty()) << "neither the passed slot nor ASAP";
  EXPECT_TRUE(changes.empty()) << "the panel keeps the chosen time";
}

// The notice stands in for the chips: when it shows there are no chips and the step reports
// invalid. The hours box comes with the notice only if the store has hours to list. At 21:50
// without hours the next slot would be 22:00, the default closing time, hence the notice.
TEST_F(ServiceTimeFixture, ClosedNotice) {
  struct Case {
    const char* name;
    std::optional<Json> hours;
    QTime now;
    bool notice, hoursBox;
    QString today;  // Thursday's line in the box
  };
  const std::vector<Case> cases = {
      {"late without hours", std::nullopt, QTime(21, 50), true, false, {}},
      {"enabled without ranges", Json{{"thursday", {{"enabled", true}, {"slots", Json::array()}}}}, QTime(9, 0), true,
       true, "Closed"},
      {"enabled as text", Json{{"thursday", {{"enabled", "true"}, {"slots", timeEvening()["thursday"]["slots"]}}}},
       QTime(9, 0), true, true, "Closed"},
      {"no entry for today",
       Json{{"monday", {{"enabled", true}, {"slots", Json::array()}}}},
       QTime(9, 0),
       false,
       false,
       {}},
      {"open", timeEvening(), QTime(9, 0), false, false, {}},
  };
  for (const Case& c : cases) {
    // The fixture is shared by all cases in the loop, so earlier reports must go before the next
    // step is built.
    validity.clear();
    clock.setWallClock(QDateTime(QDate(2026, 12, 17), c.now));
    auto step = make(c.hours);
    EXPECT_EQ(step->notice() != nullptr, c.notice) << c.name;
    EXPECT_EQ(step->hoursBox() != nullptr, c.hoursBox) << c.name;
    // Compares the whole vector: exactly one report per new step, with the value opposite to the
    // notice.
    EXPECT_EQ(validity, std::vector<bool>{!c.notice}) << c.name;
    EXPECT_EQ(step->chips().empty(), c.notice) << c.name;
    if (step->hoursBox()) {
      // The line is found by its object name, so renaming "hours_<day>" in the widget makes this
      // lookup return null.
      auto* line = step->hoursBox()->findChild<QLabel*>("hours_Thursday");
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->text(), c.today) << c.name;
    }
  }
}

// The backend takes no slot before now plus the lead time on the store's clock, so the
// step offers none: the store's date, weekday and minute, whatever zone the device keeps.
TEST_F(ServiceTimeFixture, SlotsAfterTheLeadTimeOnTheStoresClock) {
  const Json allDay{{"enabled", true}, {"slots", Json::array({Json{{"open", "00:00"}, {"close", "23:59"}}})}};
  struct Case {
    const char* name;
    QDateTime now;  // an instant; the device's zone does not matter
    QString zone;
    int lead;
    QString first;   // first slot
    QDate slotDate;  // the date the chosen slot carries
  };
  // 2026-12-17 23:10 UTC is 13:10 on Thursday in Honolulu and 08:10 on Friday in Tokyo.
  const QDateTime utc(QDate(2026, 12, 17), QTime(23, 10), Qt::UTC);
  // Lead time first, then rounding to 15 minutes: 13:10 plus 30 is 13:40 and gives 13:45; without
  // lead it gives 13:15. In Tokyo 08:10 plus 30 is 08:40 and gives 08:45 on the 18th. In the last
  // case 12:45 plus 45 is exactly 13:30, which is kept and not pushed on to 13:45.
  const std::vector<Case> cases = {
      {"lead 30 in the store's zone", utc, "Pacific/Honolulu", 30, "13:45", QDate(2026, 12, 17)},
      {"no lead", utc, "Pacific/Honolulu", 0, "13:15", QDate(2026, 12, 17)},
      {"a zone already tomorrow", utc, "Asia/Tokyo", 30, "08:45", QDate(2026, 12, 18)},
      {"lead on a slot boundary", QDateTime(QDate(2026, 12, 17), QTime(22, 45), Qt::UTC), "Pacific/Honolulu", 45,
       "13:30", QDate(2026, 12, 17)},
  };
  for (const Case& c : cases) {
    changes.clear();
    // Sets the same instant as seen in the device's zone, so the expected slots hold on a machine
    // in any zone.
    clock.setWallClock(c.now.toLocalTime());
    OnlineOrderServiceTimeStep::Inputs in;
    in.slotIntervalMinutes = 15;
    // Both days are needed in the table: the same instant is Thursday in Honolulu and already
    // Friday in Tokyo.
    in.storeHours = Json{{"thursday", allDay}, {"friday", allDay}};
    in.clock = &clock;
    in.leadTimeMinutes = c.lead;
    in.storeTimeZone = c.zone;
    in.onChanged = [this](bool a, std::optional<QDateTime> t) { changes.emplace_back(a, t); };
    OnlineOrderServiceTimeStep step(std::move(in));
    ASSERT_FALSE(step.timeSlots().isEmpty()) << c.name;
    EXPECT_EQ(step.timeSlots().first(), c.first) << c.name;
    const QString first = step.timeSlots().first();  // the draw replaces the list
    step._selectSlot(first);
    ASSERT_EQ(changes.size(), 1u) << c.name;
    // The reported time must carry the store's date. For Tokyo that is the 18th although the
    // instant is still the 17th in UTC.
    EXPECT_EQ(changes[0].second->date(), c.slotDate) << c.name;
    EXPECT_EQ(changes[0].second->toString("HH:mm"), c.first) << c.name;
  }
  // An unknown zone reads the device's clock.
  clock.setWallClock(QDateTime(QDate(2026, 12, 17), QTime(17, 10)));
  OnlineOrderServiceTimeStep::Inputs in;
  in.slotIntervalMinutes = 15;
  in.clock = &clock;
  in.leadTimeMinutes = 30;
  in.storeTimeZone = "Nowhere/Atlantis";
  OnlineOrderServiceTimeStep step(std::move(in));
  ASSERT_FALSE(step.timeSlots().isEmpty());
  // 17:10 on the device plus 30 is 17:40, rounded up to 17:45.
  EXPECT_EQ(step.timeSlots().first(), "17:45");
}

// Once a step is destroyed, running the event loop must add nothing: `validity` keeps the single
// report that came while the second step was alive.
TEST_F(ServiceTimeFixture, StepGoneBeforeItsReport) {
  make(timeEvening()).reset();
  validity.clear();
  auto step = make(timeEvening());
  step.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(validity, std::vector<bool>{true}) << "only the step still on screen reports";
}

// Holds what the address step needs: the fake clock that times its search pause, the fake lookup
// service, a window to live in, and the recorded reports.
struct AddressFixture : ::testing::Test {
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  testing::CheckoutFakePlaces places;
  // Owns the steps as their parent. It is declared after the clock and the places, so it is
  // destroyed before them and no step outlives the objects it points to.
  QWidget window;
  std::vector<QStringList> addresses;
  std::vector<double> miles;

  // A complete store address with coordinates and a radius of 5 miles. Tests remove a single part,
  // such as the city or the longitude, to see what then stays undone.
  OnlineOrderAddressStep::Inputs inputs() {
    OnlineOrderAddressStep::Inputs in;
    in.storeAddr1 = "100 Main St";
    in.storeCity = "Springfield";
    in.storeState = "IL";
    in.storeZip = "62701";
    in.storeLat = "39.78";
    in.storeLng = "-89.65";
    in.storeRadiusMiles = 5.0;
    in.storeId = "s1";
    // The five texts are street, apartment, city, state and zip, the same order as the expected
    // fields in the cases.
    in.onAddressChanged = [this](QString a, QString b, QString c, QString d, QString e) {
      addresses.push_back({a, b, c, d, e});
    };
    in.onDistanceCalculated = [this](double m) { miles.push_back(m); };
    return in;
  }
  // Returns a step owned by the window; a test deletes it only when it needs it gone sooner.
  // Searching depends on the street field having the focus, so the window is made active first.
  // The wait uses EXPECT because ASSERT cannot be used in a function that returns a value.
  OnlineOrderAddressStep* make(OnlineOrderAddressStep::Inputs in) {
    auto* step = new OnlineOrderAddressStep(std::move(in), {&places, &clock}, &window);
    window.resize(420, 700);
    step->resize(420, 700);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    step->show();
    step->streetField()->setFocus();
    QCoreApplication::processEvents();
    return step;
  }
  void type(OnlineOrderAddressStep* step, const QString& text) {
    QTest::keyClicks(step->streetField(), text);
    QCoreApplication::processEvents();
  }
  // Moves only the fake clock, so the 500 ms pause costs no real time. Events are processed twice
  // so that work queued during the first pass is run as well.
  void wait(int ms) {
    clock.advance(std::chrono::milliseconds(ms));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Emits the list's click signal directly, which avoids depending on where the item is drawn. A
  // failed ASSERT in here leaves only this helper; the test itself goes on.
  void takeFirst(OnlineOrderAddressStep* step) {
    ASSERT_GT(step->suggestionList()->count(), 0);
    emit step->suggestionList()->itemClicked(step->suggestionList()->item(0));
    // Being idle alone is not enough to wait for, as the step is also idle before the details
    // request goes out; the count shows that the request was made.
    ASSERT_TRUE(testing::waitUntil([&] { return !step->calculating() && places.count("place-details") > 0; }));
    QCoreApplication::processEvents();
  }
};

// Pins the two conditions for a search, at least three characters and a pause of 500 ms, and what
// starts the pause again.
TEST_F(AddressFixture, SearchWaitsForThreeCharactersAndAPause) {
  places.replies["autocomplete"] =
      Json{{"status", "OK"},
           {"predictions", Json::array({Json{{"description", "12 Oak Ave, Springfield, IL"}, {"place_id", "p1"}}})}};
  auto* step = make(inputs());
  type(step, "Oa");
  wait(600);
  EXPECT_EQ(places.count("autocomplete"), 0) << "two characters send nothing";
  type(step, "k");
  // 499 ms and then 1 ms hit the limit from both sides: nothing is sent at 499, one request at
  // 500.
  wait(499);
  EXPECT_EQ(places.count("autocomplete"), 0) << "not before 500 ms";
  wait(1);
  ASSERT_TRUE(testing::waitUntil([&] { return !step->suggestions().empty(); }));
  EXPECT_EQ(places.count("autocomplete"), 1);
  const Json sent = places.last("autocomplete");
  EXPECT_EQ(sent["query"], "Oak");
  EXPECT_EQ(sent["location"], "39.78,-89.65");
  EXPECT_EQ(sent["store_id"], "s1");
  EXPECT_TRUE(step->suggestionList()->isVisible());
  EXPECT_LE(step->suggestionList()->maximumHeight(), 200);

  // Seven keystrokes, one request: each key starts the pause anew, and only the final text is
  // sent.
  type(step, " Avenue");
  wait(500);
  EXPECT_EQ(places.count("autocomplete"), 2) << "fast typing sends one request";
  EXPECT_EQ(places.last("autocomplete")["query"], "Oak Avenue");

  QTest::keyClick(step->streetField(), Qt::Key_Left);
  wait(500);
  EXPECT_EQ(places.count("autocomplete"), 3) << "moving the caret searches again";

  // Moves the focus away before changing the text. The change is still reported as an address, but
  // a field filled by code must not open the suggestions.
  step->cityField()->setFocus();
  QCoreApplication::processEvents();
  step->streetField()->setText("12 Oak Avenue");
  wait(600);
  EXPECT_EQ(places.count("autocomplete"), 3) << "no focus, no search";
  EXPECT_FALSE(addresses.empty());
}

TEST_F(AddressFixture, LocationOnlyWithBothCoordinates) {
  places.replies["autocomplete"] = Json{{"predictions", Json::array()}};
  auto in = inputs();
  in.storeLng.reset();
  auto* step = make(std::move(in));
  type(step, "Main");
  wait(500);
  // Waits for the search to end as well as for the request; otherwise the hidden list would prove
  // nothing, as the reply might still be on its way.
  ASSERT_TRUE(testing::waitUntil([&] { return places.count("autocomplete") == 1 && !step->searching(); }));
  EXPECT_FALSE(places.last("autocomplete").contains("location"));
  EXPECT_FALSE(step->suggestionList()->isVisible());
}

// Runs the whole chain for each case: type, search, take the first suggestion, fetch its details,
// fill the fields, measure the distance. The cases break the chain at different points. Failed
// details leave the fields as typed and never reach the distance call; a failed distance call
// keeps the filled fields but reports no miles.
TEST_F(AddressFixture, TakingAPlaceOverAndMeasuring) {
  struct Case {
    const char* name;
    Json details;
    std::optional<Json> distance;  // none: the distance call fails
    // "Apt 4" stays in every case, since taking a place over does not touch the second line. A
    // place without a zip empties the old one rather than leaving 97000 beside the new street.
    QStringList fields;            // street, apt, city, state, zip
    QString text;
    // Decided on the exact miles: 8045 m and 8047 m show the same "5.0 mi", but only the second is
    // beyond 5 miles.
    bool exceeds;
    std::vector<double> reported;
  };
  const std::vector<Case> cases = {
      {"within the radius",
       testing::checkoutPlace(true, true),
       testing::checkoutRoute(8045, "754s"),
       {"12 Oak Avenue", "Apt 4", "Springfield", "IL", "62704"},
       QString::fromUtf8("5.0 mi • 13 mins"),
       false,
       {8045 / 1609.344}},
      {"beyond the radius",
       testing::checkoutPlace(true, true),
       testing::checkoutRoute(8047, "754s"),
       {"12 Oak Avenue", "Apt 4", "Springfield", "IL", "62704"},
       QString::fromUtf8("5.0 mi • 13 mins"),
       true,
       {8047 / 1609.344}},
      {"route alone, no zip",
       testing::checkoutPlace(false, false),
       testing::checkoutRoute(1000, "90s"),
       {"Oak Avenue", "Apt 4", "Springfield", "IL", ""},
       QString::fromUtf8("0.6 mi • 2 mins"),
       false,
       {1000 / 1609.344}},
      {"distance fails",
       testing::checkoutPlace(true, true),
       std::nullopt,
       {"12 Oak Avenue", "Apt 4", "Springfield", "IL", "62704"},
       {},
       false,
       {}},
      {"details not OK",
       Json{{"status", "INVALID_REQUEST"}},
       testing::checkoutRoute(1000, "90s"),
       {"12 Oak", "Apt 4", "Old Town", "OR", "97000"},
       {},
       false,
       {}},
  };
  for (const Case& c : cases) {
    miles.clear();
    addresses.clear();
    // Forgets the requests of the case before, so the counts below, above all the zero for
    // "distance", speak of this case only.
    places.bodies.clear();
    // Replaces the whole map, so a distance reply from the previous case cannot stay behind and
    // turn the failing call into a success.
    places.replies = {
        {"autocomplete", Json{{"predictions", Json::array({Json{{"description", "12 Oak"}, {"place_id", "p1"}}})}}},
        {"place-details", c.details}};
    if (c.distance) places.replies["distance"] = *c.distance;
    auto in = inputs();
    in.initialAddr1 = "1 Old Rd";
    in.initialAddr2 = "Apt 4";
    in.initialCity = "Old Town";
    in.initialState = "OR";
    in.initialZip = "97000";
    auto* step = make(std::move(in));
    // Typing replaces the old street; without the selection the keys would be added to "1 Old Rd".
    step->streetField()->selectAll();
    type(step, "12 Oak");
    wait(500);
    ASSERT_TRUE(testing::waitUntil([&] { return !step->suggestions().empty(); })) << c.name;
    takeFirst(step);
    EXPECT_TRUE(step->suggestions().empty()) << c.name;
    EXPECT_EQ(places.last("place-details")["place_id"], "p1");
    const QStringList shown{step->streetField()->text(), step->aptField()->text(), step->cityField()->text(),
                            step->stateField()->text(), step->zipField()->text()};
    EXPECT_EQ(shown, c.fields) << c.name;
    EXPECT_EQ(step->distanceText().value_or(QString()), c.text) << c.name;
    EXPECT_EQ(step->exceeds(), c.exceeds) << c.name;
    EXPECT_EQ(step->exceedsLine()->isVisibleTo(step), c.exceeds) << c.name;
    ASSERT_EQ(miles.size(), c.reported.size()) << c.name;
    for (std::size_t i = 0; i < miles.size(); ++i) EXPECT_DOUBLE_EQ(miles[i], c.reported[i]) << c.name;
    if (c.details.value("status", "") == "OK") {
      ASSERT_FALSE(addresses.empty()) << c.name;
      EXPECT_EQ(addresses.back(), c.fields) << c.name;
      const Json sent = places.last("distance");
      EXPECT_EQ(sent["origin"], "100 Main St, Springfield, IL 62701");
      // The apartment is not part of the destination. Without a zip the text ends in the space
      // after "IL".
      EXPECT_EQ(sent["destination"], (c.fields[0] + ", Springfield, IL " + c.fields[4]).toStdString()) << c.name;
    } else {
      EXPECT_EQ(places.count("distance"), 0) << c.name;
    }
    // The window lives through all cases, so each step is removed here instead of staying beside
    // the next one.
    delete step;
  }
}

// Two ways to end up without a distance: the store's own address lacks its city, or the guest
// types without taking a suggestion. `miles` is not cleared in between, so the last check covers
// both.
TEST_F(AddressFixture, NoStoreAddressOrTypedByHandNeverMeasures) {
  places.replies = {
      {"autocomplete", Json{{"predictions", Json::array({Json{{"description", "12 Oak"}, {"place_id", "p1"}}})}}},
      {"place-details", testing::checkoutPlace(true, true)},
      {"distance", testing::checkoutRoute(1000, "60s")}};
  auto in = inputs();
  in.storeCity.clear();
  auto* step = make(std::move(in));
  type(step, "12 Oak");
  wait(500);
  ASSERT_TRUE(testing::waitUntil([&] { return !step->suggestions().empty(); }));
  takeFirst(step);
  EXPECT_EQ(step->streetField()->text(), "12 Oak Avenue") << "the fields are still filled";
  EXPECT_EQ(places.count("distance"), 0);
  delete step;

  places.bodies.clear();
  addresses.clear();
  auto* typed = make(inputs());
  QTest::keyClicks(typed->cityField(), " Springfield ");
  EXPECT_EQ(addresses.back()[2], "Springfield") << "reported trimmed";
  EXPECT_EQ(places.count("distance"), 0);
  EXPECT_TRUE(miles.empty());
}

// A reply that arrives after the step is destroyed must not touch it. The reply is held back until
// the request is out and the step deleted, then let go.
TEST_F(AddressFixture, RepliesAfterTheStepHasGoneAreDropped) {
  places.replies["autocomplete"] =
      Json{{"predictions", Json::array({Json{{"description", "12 Oak"}, {"place_id", "p1"}}})}};
  auto* step = make(inputs());
  type(step, "12 Oak");
  places.hold = true;
  wait(500);
  ASSERT_TRUE(testing::waitUntil([&] { return places.count("autocomplete") == 1; }));
  delete step;
  places.hold = false;
  // Real time, unlike wait(): it gives the released reply a chance to arrive while the test is
  // still running.
  QTest::qWait(30);
  EXPECT_TRUE(window.findChildren<QListWidget*>().isEmpty());
}

// Gets one good result first, so that there is a list to clear, and then lets the next search
// fail.
TEST_F(AddressFixture, FailedSearchClearsTheList) {
  places.replies["autocomplete"] =
      Json{{"predictions", Json::array({Json{{"description", "12 Oak"}, {"place_id", "p1"}}})}};
  auto* step = make(inputs());
  type(step, "12 Oak");
  wait(500);
  ASSERT_TRUE(testing::waitUntil([&] { return !step->suggestions().empty(); }));
  // With no reply stored the call fails, the same means by which the "distance fails" case works.
  places.replies.erase("autocomplete");
  type(step, " A");
  wait(500);
  ASSERT_TRUE(testing::waitUntil([&] { return step->suggestions().empty() && !step->searching(); }));
  EXPECT_FALSE(step->suggestionList()->isVisible());
}

}  // namespace
}  // namespace kestrio
