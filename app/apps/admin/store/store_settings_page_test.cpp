/*
 * Drives the store page as a person would, with typed keys and clicks, and calls a handler
 * directly where the result must be awaited. A test opens the page over a JSON document, acts,
 * lets the event loop settle, then compares the fields, the stored data and the requests that the
 * places double recorded. The search pause runs on a fake clock, so time passes for it only when a
 * test advances that clock.
 */
#include "app/apps/admin/store/store_settings_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/common/test/admin_page_typing.h"
#include "app/apps/admin/store/test/proxy_places.h"
#include "app/mixins/settings_sync_button.h"
#include "app/platform/await_task_for_test.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio::admin {
namespace {

// Requests pile up over the whole test: open() replaces the page and the document's data but
// leaves the recorded requests and scripted answers alone. A test that opens several pages and
// counts requests has to clear them itself.
class StorePage : public ::testing::Test {
 protected:
  StoreSettingsSession& doc() { return f.context->documents().store(); }
  StoreSettingsPage& open(Json data) {
    // The old page goes before the document gets new data, so it can neither react to that data
    // nor write over it, and open() can be called again within one test.
    page.reset();
    f.setData(doc(), std::move(data));
    StoreSettingsDeps deps;
    deps.page = f.deps(doc());
    deps.places = &places;
    // With the fake clock as timer factory, the search pause ends on advance() and not on real
    // time.
    deps.timers = &clock;
    page = std::make_unique<StoreSettingsPage>(std::move(deps));
    f.host(page.get(), QSize(900, 900));
    // A Qt widget has the keyboard focus only while its window is active. The address search
    // depends on that focus, so without an active window the typing tests would send no request.
    QApplication::setActiveWindow(f.shell.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.shell.get()));
    return *page;
  }
  // Reads the document and not the fields, so a check on it proves that an edit was written and
  // not merely shown.
  Json stored() { return doc().curr({"data"}); }
  QLineEdit* field(const char* key) { return page->field(key); }
  // Keys typed at the end of what the field holds.
  void typeMore(const char* key, const QString& text) {
    field(key)->setFocus();
    // Moves the cursor to the end without selecting, so keys append: a field holding "12" that
    // gets " Oak" ends as "12 Oak".
    field(key)->end(false);
    QTest::keyClicks(field(key), text);
    settleAdminPage();
  }
  std::size_t requests() const { return places.requests.size(); }

  AdminPageFixture f;
  testing::FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
  testing::ProxyPlaces places;
  // Declared last and so destroyed first, while the clock, the places double and the fixture it
  // points to still exist.
  std::unique_ptr<StoreSettingsPage> page;
};

TEST_F(StorePage, SearchWaitsForThreeCharactersAndAPause) {
  open(Json::object());
  typeMore("addr1", "12");
  EXPECT_EQ(stored()["addr1"], "12") << "every key is saved";
  clock.advance(std::chrono::milliseconds(500));
  // "12" is one character short of the minimum, so even a full pause sends nothing.
  EXPECT_EQ(requests(), 0u);
  EXPECT_TRUE(page->suggestions().empty());

  typeMore("addr1", " Oak");
  // 499 ms and then 1 ms pin the pause at exactly 500 ms after the last key. A timer still running
  // from an earlier key would fire too soon here.
  clock.advance(std::chrono::milliseconds(499));
  EXPECT_EQ(requests(), 0u) << "the pause restarts with each key";
  clock.advance(std::chrono::milliseconds(1));
  settleAdminPage();
  ASSERT_EQ(requests(), 1u);
  EXPECT_EQ(places.requests[0], Json({{"action", "autocomplete"}, {"query", "12 Oak"}}));
  ASSERT_EQ(page->suggestions().size(), 1u);
  EXPECT_EQ(page->suggestions()[0].description, "12 Oak Ave, Springfield, IL, USA");
  EXPECT_FALSE(page->suggestionList()->isHidden());
  EXPECT_FALSE(page->searching());

  // Changed without the focus (another field has it): saved, not searched.
  field("name")->setFocus();
  // setText does not count as typing and emits no textEdited, so the handler is called by hand.
  // With the focus in "name" the text is saved, but the request count stays at 1 even after a full
  // second.
  page->field("addr1")->setText("500 Elm");
  page->_onAddr1EditingChanged();
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(stored()["addr1"], "500 Elm");
}

TEST_F(StorePage, AChosenPlaceFillsTheAddressWithoutANewSearch) {
  // The stored values show what a chosen place touches: "Old Town" must be replaced, while "Suite
  // 4" and the latitude "1" must survive, since a place fills just the street, city, state and
  // zip.
  open(Json{{"addr2", "Suite 4"}, {"lat", "1"}, {"city", "Old Town"}});
  typeMore("addr1", "12 Oak");
  clock.advance(std::chrono::milliseconds(500));
  settleAdminPage();
  ASSERT_EQ(page->suggestionList()->count(), 1);
  QListWidget* list = page->suggestionList();
  // An item view takes its mouse events on the viewport, and visualItemRect answers in viewport
  // coordinates, so the click goes there and not to the list itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  settleAdminPage();
  EXPECT_EQ(field("addr1")->text(), "12 Oak Ave");
  EXPECT_EQ(field("city")->text(), "Springfield");
  EXPECT_EQ(field("state")->text(), "IL");
  EXPECT_EQ(field("zip")->text(), "62702");
  EXPECT_EQ(field("addr2")->text(), "Suite 4");
  EXPECT_EQ(field("lat")->text(), "1");
  EXPECT_TRUE(page->suggestions().empty());
  EXPECT_TRUE(list->isHidden());
  // Two seconds is well past the 500 ms pause. Had filling in "addr1" counted as typing, a second
  // "autocomplete" would follow "place-details" in the list of actions.
  clock.advance(std::chrono::seconds(2));
  settleAdminPage();
  EXPECT_EQ(places.actions(), (std::vector<std::string>{"autocomplete", "place-details"}));
  EXPECT_EQ(places.requests[1]["place_id"], "fx-12-oak");
  EXPECT_EQ(stored()["addr1"], "12 Oak Ave");
  EXPECT_EQ(stored()["zip"], "62702");
}

TEST_F(StorePage, PlaceDetailsReplaceTheFourFieldsEvenWithEmptyParts) {
  struct Case {
    const char* name;
    std::optional<Json> answer;  // none: the call fails
    const char* placeId;
    QStringList fields;  // addr1, city, state, zip
  };
  // Street number and route join to "9 Ridge Rd". The answer has neither a locality nor a postal
  // code, so City and ZIP must end up empty instead of keeping "Old Town" and "90000", which would
  // mix two addresses.
  const Json noLocality = Json::parse(R"({"status":"OK","result":{"address_components":[
      {"types":["street_number"],"long_name":"9","short_name":"9"},{"types":["route"],"long_name":"Ridge Rd","short_name":"Ridge Rd"},
      {"types":["administrative_area_level_1"],"long_name":"Illinois","short_name":"IL"}]}})");
  const Case cases[] = {
      {"no locality empties City", noLocality, "x", {"9 Ridge Rd", "", "IL", ""}},
      {"no street number: the street alone", std::nullopt, "fx-route-maple", {"Maple Rd", "Springfield", "IL", ""}},
      {"a failed call changes nothing", std::optional<Json>(), "x", {"1 Old St", "Old Town", "CA", "90000"}},
      {"a status other than OK changes nothing",
       Json{{"status", "NOT_FOUND"}},
       "x",
       {"1 Old St", "Old Town", "CA", "90000"}},
      {"no place id: no request", std::nullopt, "", {"1 Old St", "Old Town", "CA", "90000"}},
  };
  for (const Case& c : cases) {
    open(Json{{"addr1", "1 Old St"}, {"city", "Old Town"}, {"state", "CA"}, {"zip", "90000"}});
    // open() keeps both lists, so they are cleared to let the count below cover this case alone
    // and to stop an unused answer from reaching the next one.
    places.requests.clear();
    places.scripted.clear();
    // A case without an answer can mean two things: the address fixture replies, or the call
    // fails. The name tells them apart, and only the failing case queues an empty slot, which the
    // places double turns into a failure.
    const bool failing = std::string(c.name) == "a failed call changes nothing";
    if (c.answer || failing) places.scripted.push_back(c.answer);
    AddressSuggestion s;
    s.placeId = c.placeId;
    // waitFor runs the event loop until the coroutine has finished, so the fields can be read
    // straight after it. The suggestion carries nothing but the id, so whatever fills the fields
    // comes from the answer.
    QCoro::waitFor(page->_onPlaceSelected(s));
    EXPECT_EQ(
        (QStringList{field("addr1")->text(), field("city")->text(), field("state")->text(), field("zip")->text()}),
        c.fields)
        << c.name;
    EXPECT_EQ(requests(), std::string(c.placeId).empty() ? 0u : 1u) << c.name;
  }
}

TEST_F(StorePage, GetGeoLooksThePositionUpOrSaysWhyNot) {
  // City is missing on purpose: street, state and zip together are not enough for a lookup.
  open(Json{{"addr1", "100 Main St"}, {"state", "IL"}, {"zip", "62701"}, {"lat", "5"}});
  QCoro::waitFor(page->_geocodeAddress());
  EXPECT_EQ(requests(), 0u) << "an empty City looks nothing up";
  EXPECT_EQ(page->lastSnack(), "Enter the address and city first");

  field("city")->setText("Springfield");
  page->geoButton()->click();
  settleAdminPage();
  ASSERT_EQ(requests(), 1u);
  // The query is put together as street, city, then state and zip with just a space between them.
  EXPECT_EQ(places.requests[0]["address"], "100 Main St, Springfield, IL 62701");
  EXPECT_EQ(field("lat")->text(), "39.799");
  EXPECT_EQ(field("long")->text(), "-89.644");
  EXPECT_EQ(stored()["long"], "-89.644");
  EXPECT_TRUE(page->geoButton()->isEnabled());

  struct Case {
    std::optional<Json> answer;
    const char* snack;
  };
  // The cases cover a status without and with an error text, a call that succeeds with JSON of the
  // wrong shape, and a call that fails. Without an error text the message still ends in " - ".
  const Case cases[] = {
      {Json{{"status", "ZERO_RESULTS"}}, "Geocode: ZERO_RESULTS - "},
      {Json{{"status", "REQUEST_DENIED"}, {"error", "no key"}}, "Geocode: REQUEST_DENIED - no key"},
      {Json::array({1}), "Geocode: unexpected response"},
      {std::nullopt, "Geocode error: offline"},
  };
  for (const Case& c : cases) {
    places.scripted.push_back(c.answer);
    QCoro::waitFor(page->_geocodeAddress());
    EXPECT_EQ(page->lastSnack(), c.snack);
    // A failed lookup keeps the position found earlier, and the busy flag must be down again after
    // each outcome, or the next lookup could be blocked.
    EXPECT_EQ(field("lat")->text(), "39.799") << c.snack;
    EXPECT_FALSE(page->geocoding());
  }
}

// The demo store's own address finds its position in the local places stand-in.
TEST_F(StorePage, GetGeoFillsTheDemoStoresPosition) {
  open(Json{{"addr1", "1 Market Street"}, {"city", "Springfield"}, {"state", "CA"}, {"zip", "94000"}});
  page->geoButton()->click();
  settleAdminPage();
  ASSERT_EQ(requests(), 1u);
  // The page's last message is added to the failure text, since it says why a lookup filled
  // nothing in.
  EXPECT_EQ(field("lat")->text(), "37.5483") << page->lastSnack().toStdString();
  EXPECT_EQ(field("long")->text(), "-121.9886");
  EXPECT_EQ(stored()["lat"], "37.5483");
}

// A page with a sync mixin of its own: its chip follows the language at once too.
TEST_F(StorePage, TheSyncChipSpeaksThePagesLanguageAtOnce) {
  open(Json::object());
  auto* chip = page->findChild<SettingsSyncButton*>();
  ASSERT_NE(chip, nullptr);
  // Two languages in turn make at least one of the steps a real change, whichever language the
  // page started in.
  for (const l10n::AppLanguage language : {l10n::AppLanguage::ja, l10n::AppLanguage::en}) {
    f.look.setLocale(language == l10n::AppLanguage::ja ? QLocale(QLocale::Japanese) : QLocale(QLocale::English));
    settleAdminPage();
    // The expected label is worked out from the status the chip has now, so the test holds for any
    // sync state and checks the language alone.
    const SyncButtonLook look = syncButtonLook(chip->status(), std::nullopt);
    EXPECT_EQ(chip->text(), l10n::AppLocalizations(language).text(look.labelKey)) << static_cast<int>(language);
  }
}

TEST_F(StorePage, EditsKeepTheOtherKeysAndStoreNumbersAsText) {
  const Json hours{{"monday", {{"enabled", false}}}};
  open(Json{{"lat", 39.5},
            {"long", -89},
            {"hours", hours},
            {"store_init_page", {"dinein", "togo"}},
            {"snackbar_duration", 3},
            {"custom", {{"a", 1}}}});
  EXPECT_EQ(field("lat")->text(), "39.5");
  EXPECT_EQ(field("long")->text(), "-89");
  typeMore("name", "Noodle Bar ");
  // A single edit to the name writes the page's other texts too: the number 39.5 becomes "39.5",
  // -89 becomes "-89" with no decimals, and the absent phone is added. Keys the page has no field
  // for keep their type and value.
  const Json data = stored();
  EXPECT_EQ(data["name"], "Noodle Bar ") << "texts are saved untrimmed";
  EXPECT_EQ(data["lat"], "39.5");
  EXPECT_EQ(data["long"], "-89");
  EXPECT_EQ(data["hours"], hours);
  EXPECT_EQ(data["store_init_page"], Json::array({"dinein", "togo"}));
  EXPECT_EQ(data["snackbar_duration"], 3);
  EXPECT_EQ(data["custom"], Json({{"a", 1}}));
  EXPECT_EQ(data["selected_lan2"], "zh");
  EXPECT_EQ(data["phone"], "");
}

TEST_F(StorePage, LanguageChipsFollowTheStoredLanguages) {
  // A null entry leaves the key out of the document, as in a store that has not chosen a second
  // language yet; "zh" is then the checked chip.
  for (const Json& lan2 : {Json(), Json("")}) {
    Json data = Json::object();
    if (!lan2.is_null()) data["selected_lan2"] = lan2;
    open(data);
    QStringList chips;
    for (const char* code : {"zh", "ko", "ja", "vi"}) {
      ASSERT_NE(page->languageChip(code), nullptr) << code;
      chips << page->languageChip(code)->text();
      EXPECT_EQ(page->languageChip(code)->isChecked(), std::string(code) == "zh") << code;
    }
    // The list is filled in the order the codes are asked for, so this checks the labels and not
    // the order on screen.
    EXPECT_EQ(chips, (QStringList{"Chinese (zh)", "Korean (ko)", "Japanese (ja)", "Vietnamese (vi)"}));
  }
  // A click flips a plain checkable button, so the page has to keep the current language checked
  // when its own chip is clicked.
  page->languageChip("zh")->click();
  settleAdminPage();
  EXPECT_TRUE(page->languageChip("zh")->isChecked());
  EXPECT_TRUE(page->lastSnack().isEmpty()) << "the chip already selected changes nothing";
  page->languageChip("ja")->click();
  settleAdminPage();
  EXPECT_EQ(stored()["selected_lan2"], "ja");
  EXPECT_EQ(page->lastSnack(), "Second language set to Japanese");
  EXPECT_FALSE(page->languageChip("zh")->isChecked());

  // The nested pairs build an object from code to name. Stored languages replace the built-in four
  // instead of adding to them, so there is no "zh" chip to find.
  open(Json{{"supported_languages", {{"es", "Spanish"}, {"fr", "French"}}}, {"selected_lan2", "fr"}});
  EXPECT_EQ(page->languageChip("zh"), nullptr);
  EXPECT_EQ(page->languageChip("es")->text(), "Spanish (es)");
  EXPECT_TRUE(page->languageChip("fr")->isChecked());
}

TEST_F(StorePage, ClosingStopsAPendingSearch) {
  open(Json::object());
  typeMore("addr1", "12 Oak");
  page.reset();
  // The page is closed inside the 500 ms pause and the clock then runs past it. No request, and no
  // timer left active, shows that the pending search ended with the page.
  clock.advance(std::chrono::seconds(1));
  settleAdminPage();
  EXPECT_EQ(requests(), 0u);
  EXPECT_EQ(clock.activeTimers(), 0);
}

}  // namespace
}  // namespace kestrio::admin
