#include "app/apps/admin/zelmora/zelmora_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <stdexcept>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/zelmora/zelmora_menu_admin.h"
#include "app/apps/admin/zelmora/zelmora_settings_pane.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/shell/app_bar.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_providers.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kZelmoraTestDemoKey = QStringLiteral("DEMO123-ABCDEFG-HIJKLMN-OPQRSTU");

Json zelmoraTestRestaurant(const std::string& name) {
  return Json{{"settings",
               {{"generalSettings",
                 {{"basic", {{"restaurant_name", name}, {"email_id", "hi@example.com"}, {"phone_number", "555-0100"}}},
                  {"location", {{"street", "1 Main St"}, {"city", ""}, {"state", "OR"}, {"postal_code", "97201"}}}}},
                {"paymentSettings", {{"payment_types", {{"pay_by_cash", true}, {"pay_by_card", false}}}}}}}};
}

// Answers from tables; a key without a record is refused the way the service words it.
class FakeZelmoraAdminApi final : public ZelmoraAdminApi {
 public:
  std::map<QString, Json> restaurants;
  std::optional<Json> menu;
  QString menuFailure;
  QStringList restaurantKeys;
  QStringList menuKeys;
  struct MapRow {
    QString restaurant;
    std::optional<QString> station;
    QString store;
  };
  std::vector<MapRow> mapRows;

  QCoro::Task<Json> getRestaurant(QString apiKey) override {
    restaurantKeys << apiKey;
    auto it = restaurants.find(apiKey);
    if (it == restaurants.end()) throw std::runtime_error("Failed to get restaurant: 401 - bad key");
    Json copy = it->second;  // co_return moves from what it is given
    co_return copy;
  }
  QCoro::Task<Json> getMenu(QString apiKey) override {
    menuKeys << apiKey;
    if (!menuFailure.isEmpty()) throw std::runtime_error(menuFailure.toStdString());
    co_return menu.value_or(Json::array());
  }
  QCoro::Task<> upsertStoreMap(QString restaurant, std::optional<QString> station, QString store) override {
    MapRow row;  // no braced temporaries in a coroutine: GCC miscompiles them
    row.restaurant = restaurant;
    row.station = station;
    row.store = store;
    mapRows.push_back(std::move(row));
    co_return;
  }
  QString demoKey() const override { return kZelmoraTestDemoKey; }
};

class ZelmoraAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    f.setData(f.context->documents().users(),
              Json{{"Counter 1", {{"kind", "STATION"}}}, {"Bar", {{"kind", "STATION"}}}, {"ann", {{"kind", "EMPLOYEE"}}}});
    f.setData(f.context->documents().printers(),
              Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}}, Json{{"ip", "10.0.0.9"}},
                                                          Json{{"name", "Fryer"}}, Json{{"name", "Grill"}}})}}}});
  }
  SettingSession& doc() { return f.context->documents().zelmora(); }
  ZelmoraPaneDeps deps() {
    ZelmoraPaneDeps d;
    d.shell = f.shell.get();
    d.document = &doc();
    d.users = &f.context->documents().users();
    d.printers = &f.context->documents().printers();
    d.api = &api;
    d.sync = f.sync.get();
    d.storeId = QStringLiteral("s1");
    return d;
  }
  ZelmoraSettingsPane& openSettings(Json data) {
    f.setData(doc(), std::move(data));
    settings = std::make_unique<ZelmoraSettingsPane>(deps());
    settleAdminPage();
    return *settings;
  }
  Json stored(const char* key) { return doc().curr({"data", "settings", key}); }
  ZelmoraMenuAdmin& openMenu(Json data) {
    f.setData(doc(), std::move(data));
    menu = std::make_unique<ZelmoraMenuAdmin>(deps());
    settleAdminPage();  // the fetch after the first frame
    return *menu;
  }

  AdminPageFixture f;
  FakeZelmoraAdminApi api;
  std::unique_ptr<ZelmoraSettingsPane> settings;
  std::unique_ptr<ZelmoraMenuAdmin> menu;
};

TEST(ZelmoraSettingValue, ReadsTheFallbacksKindOrItsText) {
  const Json settings{{"n", 5}, {"t", "5"}, {"b", true}, {"bt", "true"}, {"z", nullptr}, {"f", 5.5}, {"m", {{"a", 1}}}};
  struct Case {
    const char* key;
    Json fallback;
    Json expected;
  };
  const Case cases[] = {
      {"missing", "0", "0"}, {"z", "0", "0"},     {"n", "0", "5"},       {"t", "0", "5"},       {"f", "0", "5.5"},
      {"b", false, true},    {"bt", false, false}, {"n", false, false},  {"n", 0, 5},           {"t", 0, 0},
      {"f", 0, 0},           {"m", "", R"({"a":1})"}, {"m", Json::object(), Json{{"a", 1}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zelmoraSettingValue(settings, c.key, c.fallback), c.expected) << c.key << " " << c.fallback.dump();
  EXPECT_EQ(zelmoraSettingValue(Json("x"), "n", "d"), "d") << "settings that are no map";
}

TEST(ZelmoraRestaurantCardOf, ShowsOnlyRecordsOfTheExpectedShape) {
  const auto card = zelmoraRestaurantCard(zelmoraTestRestaurant("Noodle Bar"));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->name, "Noodle Bar");
  EXPECT_EQ(card->email, "hi@example.com");
  EXPECT_EQ(card->address, "1 Main St, OR, 97201") << "empty parts are left out";
  EXPECT_TRUE(card->cash);
  EXPECT_FALSE(card->card);

  Json bare{{"settings", {{"generalSettings", Json::object()}}}};
  const auto empty = zelmoraRestaurantCard(bare);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "N/A");
  EXPECT_EQ(empty->address, "N/A");
  EXPECT_FALSE(empty->cash || empty->card);

  Json numberName = zelmoraTestRestaurant("x");
  numberName["settings"]["generalSettings"]["basic"]["restaurant_name"] = 42;
  Json cashAsText = zelmoraTestRestaurant("x");
  cashAsText["settings"]["paymentSettings"]["payment_types"]["pay_by_cash"] = "true";
  for (const Json& none : {Json(), Json::object(), Json{{"settings", "x"}}, Json{{"settings", Json::object()}},
                           Json{{"settings", {{"generalSettings", Json::array()}}}}, numberName})
    EXPECT_FALSE(zelmoraRestaurantCard(none)) << none.dump();
  EXPECT_FALSE(zelmoraRestaurantCard(cashAsText)->cash) << "only true accepts cash";
  EXPECT_EQ(zelmoraRestaurantName(numberName), "Unknown");
  EXPECT_EQ(zelmoraRestaurantName(Json::object()), "Unknown");
  EXPECT_EQ(zelmoraRestaurantName(zelmoraTestRestaurant("Pho 1")), "Pho 1");
}

TEST_F(ZelmoraAdmin, FieldsOpenFromTheDocument) {
  struct Case {
    const char* name;
    Json data;
    QString key, restaurant, minutes;
    bool localId;
    QString status;
  };
  const Case cases[] = {
      {"no settings", Json::object(), "", "", "0", false, "Live Mode"},
      {"settings no map", Json{{"settings", "x"}}, "", "", "0", false, "Live Mode"},
      {"minutes as text", Json{{"settings", {{"auto_fetch", "5"}, {"api_key", "k1"}, {"restaurant_id", "r9"}}}}, "k1",
       "r9", "5", false, "Live Mode"},
      {"minutes as number, local id on", Json{{"settings", {{"auto_fetch", 12}, {"local_id", true}}}}, "", "", "12",
       true, "Live Mode"},
      {"local id as text", Json{{"settings", {{"local_id", "true"}}}}, "", "", "0", false, "Live Mode"},
      {"the demo key", Json{{"settings", {{"api_key", kZelmoraTestDemoKey.toStdString()}}}},
       kZelmoraTestDemoKey, "", "0", false, "Demo Mode (using demo key)"},
  };
  api.restaurants[kZelmoraTestDemoKey] = zelmoraTestRestaurant("Demo");
  api.restaurants["k1"] = zelmoraTestRestaurant("K1");
  for (const Case& c : cases) {
    ZelmoraSettingsPane& pane = openSettings(c.data);
    EXPECT_EQ(pane.keyField()->text(), c.key) << c.name;
    EXPECT_EQ(pane.keyField()->echoMode(), QLineEdit::Password) << c.name;
    EXPECT_EQ(pane.restaurantField()->text(), c.restaurant) << c.name;
    EXPECT_EQ(pane.autoFetchField()->text(), c.minutes) << c.name;
    EXPECT_EQ(pane.localIdSwitch()->isChecked(), c.localId) << c.name;
    EXPECT_EQ(pane.demoStatus()->text(), c.status) << c.name;
  }
}

TEST_F(ZelmoraAdmin, UpdateSavesTrimmedTextsWholeMinutesAndKeepsOtherKeys) {
  struct Case {
    const char* typed;
    int saved;
  };
  for (const Case& c : {Case{"abc", 0}, Case{"12", 12}, Case{" 7 ", 7}, Case{"5.5", 0}, Case{"", 0}}) {
    ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"other", "kept"}, {"auto_fetch", 3}}}});
    pane.keyField()->setText("  KEY-1 ");
    pane.restaurantField()->setText(" r-7 ");
    pane.autoFetchField()->setText(c.typed);
    pane.localIdSwitch()->setChecked(true);
    pane.findChild<QPushButton*>("zelmoraUpdate")->click();
    settleAdminPage();
    EXPECT_EQ(stored("auto_fetch"), c.saved) << c.typed;
    EXPECT_EQ(stored("api_key"), "KEY-1");
    EXPECT_EQ(stored("restaurant_id"), "r-7");
    EXPECT_EQ(stored("station"), "");
    EXPECT_EQ(stored("local_id"), true);
    EXPECT_EQ(stored("other"), "kept");
    EXPECT_TRUE(stored("restaurant_info").is_null()) << "no record known, none written";
    EXPECT_EQ(f.sync->getStatus("zelmora"), SyncStatus::dirty);
  }
}

TEST_F(ZelmoraAdmin, StationListOffersTheStoresStationsAndChoosingOnlyChangesTheField) {
  ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"station", "Patio"}}}});
  QComboBox* list = pane.stationList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "Bar");
  EXPECT_EQ(list->itemText(1), "Counter 1");
  EXPECT_EQ(list->currentIndex(), -1) << "a station the store does not have shows no choice";
  list->setCurrentIndex(1);
  emit list->activated(1);
  EXPECT_EQ(pane.stationText(), "Counter 1");
  EXPECT_EQ(stored("station"), "Patio") << "nothing saved before Update";
  ZelmoraSettingsPane& again = openSettings(Json{{"settings", {{"station", "Bar"}}}});
  EXPECT_EQ(again.stationList()->currentText(), "Bar");
}

TEST_F(ZelmoraAdmin, ApplyWithoutAKeyAsksForOne) {
  ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"api_key", "   "}}}});
  QCoro::waitFor(pane._applyApiKey());
  EXPECT_EQ(pane.errorMessage(), "API key cannot be empty");
  EXPECT_TRUE(pane.successMessage().isEmpty());
  EXPECT_TRUE(api.restaurantKeys.isEmpty());
  EXPECT_TRUE(stored("api_key").is_null() || stored("api_key") == "   ") << "nothing saved";
}

TEST_F(ZelmoraAdmin, ApplyValidatesSavesTheFetchedRecordAndMapsTheRestaurant) {
  api.restaurants["OLD"] = zelmoraTestRestaurant("Old Place");
  api.restaurants["NEW"] = zelmoraTestRestaurant("New Place");
  ZelmoraSettingsPane& pane =
      openSettings(Json{{"settings", {{"api_key", "OLD"}, {"restaurant_info", zelmoraTestRestaurant("Old Place")}}}});
  EXPECT_TRUE(api.restaurantKeys.isEmpty()) << "a known record needs no request";
  ASSERT_NE(pane.restaurantCard(), nullptr);

  // A valid key with no restaurant id: validated and saved, but no map row.
  pane.keyField()->setText(" NEW ");
  QCoro::waitFor(pane._applyApiKey());
  settleAdminPage();
  EXPECT_EQ(api.restaurantKeys, QStringList{"NEW"});
  EXPECT_TRUE(api.mapRows.empty());
  EXPECT_EQ(pane.successMessage(), "API key validated successfully! Restaurant: New Place");
  EXPECT_TRUE(pane.errorMessage().isEmpty());
  EXPECT_FALSE(pane.applying());
  EXPECT_EQ(stored("api_key"), "NEW");
  EXPECT_EQ(stored("restaurant_info"), zelmoraTestRestaurant("New Place")) << "the record just fetched is saved";

  // Reopening shows the new restaurant's card without a request.
  ZelmoraSettingsPane& reopened = openSettings(doc().curr({"data"}));
  EXPECT_EQ(api.restaurantKeys, QStringList{"NEW"});
  ASSERT_NE(reopened.restaurantCard(), nullptr);
  EXPECT_EQ(*reopened.restaurantInfo(), zelmoraTestRestaurant("New Place"));

  // With a restaurant id the row maps it to this store and the chosen station.
  reopened.restaurantField()->setText(" z-42 ");
  QCoro::waitFor(reopened._applyApiKey());
  ASSERT_EQ(api.mapRows.size(), 1u);
  EXPECT_EQ(api.mapRows[0].restaurant, "z-42");
  EXPECT_EQ(api.mapRows[0].station, std::nullopt) << "no station: every station";
  EXPECT_EQ(api.mapRows[0].store, "s1");
  reopened.stationList()->setCurrentIndex(0);
  emit reopened.stationList()->activated(0);
  QCoro::waitFor(reopened._applyApiKey());
  ASSERT_EQ(api.mapRows.size(), 2u);
  EXPECT_EQ(api.mapRows[1].station, std::optional<QString>("Bar"));
  EXPECT_EQ(stored("station"), "Bar");
}

TEST_F(ZelmoraAdmin, AFailedApplyHidesTheCardAndKeepsTheDocument) {
  api.restaurants["GOOD"] = zelmoraTestRestaurant("Good");
  ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"auto_fetch", 5}}}});
  pane.keyField()->setText("GOOD");
  QCoro::waitFor(pane._applyApiKey());
  settleAdminPage();
  ASSERT_NE(pane.restaurantCard(), nullptr);
  const Json before = doc().curr({"data"});

  pane.keyField()->setText("WRONG");
  pane.autoFetchField()->setText("30");
  QCoro::waitFor(pane._applyApiKey());
  settleAdminPage();
  EXPECT_EQ(pane.errorMessage(), "Failed to validate API key: Exception: Failed to get restaurant: 401 - bad key");
  EXPECT_TRUE(pane.successMessage().isEmpty());
  EXPECT_EQ(pane.restaurantCard(), nullptr);
  EXPECT_FALSE(pane.restaurantInfo());
  EXPECT_FALSE(pane.applying());
  EXPECT_EQ(doc().curr({"data"}), before) << "nothing saved when the key is refused";
}

TEST_F(ZelmoraAdmin, UseDemoFillsTheKeyWithoutSaving) {
  ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"api_key", "LIVE"}}}});
  EXPECT_EQ(pane.demoStatus()->text(), "Live Mode");
  pane.findChild<QPushButton*>("zelmoraUseDemo")->click();
  EXPECT_EQ(pane.keyField()->text(), kZelmoraTestDemoKey);
  EXPECT_EQ(pane.demoStatus()->text(), "Demo Mode (using demo key)");
  EXPECT_EQ(stored("api_key"), "LIVE");
  // Typing does not recompute the flag; saving does.
  pane.keyField()->setText("LIVE");
  EXPECT_TRUE(pane.demo());
  QCoro::waitFor(pane._save());
  EXPECT_FALSE(pane.demo());
}

TEST_F(ZelmoraAdmin, OpeningWithAKeyAndNoRecordLoadsAndStoresIt) {
  api.restaurants["K"] = zelmoraTestRestaurant("Loaded");
  ZelmoraSettingsPane& pane = openSettings(Json{{"settings", {{"api_key", " K "}, {"other", 1}}}});
  EXPECT_EQ(api.restaurantKeys, QStringList{"K"});
  ASSERT_NE(pane.restaurantCard(), nullptr);
  EXPECT_EQ(stored("restaurant_info"), zelmoraTestRestaurant("Loaded"));
  EXPECT_EQ(stored("other"), 1);

  QStringList warnings;
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    if (level == LogLevel::warn) warnings << message;
  });
  ZelmoraSettingsPane& refused = openSettings(Json{{"settings", {{"api_key", "BAD"}}}});
  setLogSink({});
  EXPECT_EQ(refused.restaurantCard(), nullptr);
  EXPECT_TRUE(refused.errorMessage().isEmpty()) << "nothing on screen";
  EXPECT_TRUE(warnings.contains("Failed to load restaurant info"));
}

TEST(ZelmoraMenuRules, CategoriesRoutingPrintersAndSearch) {
  const Json reply = Json::parse(R"([
    {"name": "Drinks", "menu_items": [{"id": "d1", "name": "Tea", "price": "2.50"}]},
    {"name": "Empty", "menu_items": []},
    {"name": "Mains", "menu_items": [{"id": 7, "name": "Pho", "price": 11}, "junk", {}]},
    "junk",
    {"menu_items": [{"id": "u1", "name": "Mystery tea"}]},
    {"name": "Drinks", "menu_items": [{"id": "d2", "name": "Iced Tea", "price": "3.00"}]}
  ])");
  const ZelmoraMenuCategories categories = zelmoraMenuCategories(reply);
  ASSERT_EQ(categories.size(), 3u);
  EXPECT_EQ(categories[0].first, "Drinks") << "a later category of the same name keeps the first place";
  ASSERT_EQ(categories[0].second.size(), 1u);
  EXPECT_EQ(categories[0].second[0].id, "d2");
  EXPECT_EQ(categories[1].first, "Mains");
  ASSERT_EQ(categories[1].second.size(), 2u);
  EXPECT_EQ(categories[1].second[0].id, "7");
  EXPECT_EQ(categories[1].second[0].price, "11");
  EXPECT_EQ(categories[1].second[1].id, "");
  EXPECT_EQ(categories[1].second[1].name, "Unknown Item");
  EXPECT_EQ(categories[1].second[1].price, "0.00");
  EXPECT_EQ(categories[2].first, "Unknown");
  EXPECT_TRUE(zelmoraMenuCategories(Json::object()).empty());

  const auto names = [](const std::vector<ZelmoraMenuItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.name;
    return out;
  };
  EXPECT_EQ(names(zelmoraDisplayItems(categories, QString("Mains"), "")), (QStringList{"Pho", "Unknown Item"}));
  EXPECT_EQ(names(zelmoraDisplayItems(categories, QString("Mains"), "TEA")), (QStringList{"Iced Tea", "Mystery tea"}))
      << "a search spans every category";
  EXPECT_TRUE(zelmoraDisplayItems(categories, std::nullopt, "").empty());

  const ZelmoraRouting saved =
      zelmoraSavedRouting(Json{{"a", {"Grill", "Fryer"}}, {"b", "Grill"}, {"c", ""}, {"d", nullptr}, {"e", 3}});
  EXPECT_EQ(saved, (ZelmoraRouting{{"a", {"Grill", "Fryer"}}, {"b", {"Grill"}}, {"e", {"3"}}}));
  EXPECT_TRUE(zelmoraSavedRouting(Json::array({"a"})).empty());

  const auto printers = zelmoraKitchenPrinters(
      Json::array({Json{{"name", "Grill"}}, Json{{"ip", "1.2.3.4"}}, Json{{"name", ""}}, Json{{"name", "Grill"}}}));
  ASSERT_EQ(printers.size(), 1u) << "unnamed printers are not offered; one name is one printer";
  EXPECT_EQ(printers[0].id, "Grill");

  ZelmoraRouting routing{{"a", {"Grill"}}};
  zelmoraTogglePrinter(routing, "a", "Fryer");
  EXPECT_EQ(routing["a"], (std::vector<std::string>{"Grill", "Fryer"}));
  zelmoraTogglePrinter(routing, "a", "Grill");
  zelmoraTogglePrinter(routing, "a", "Fryer");
  EXPECT_EQ(routing.count("a"), 0u) << "the last printer removed takes the entry";
}

TEST_F(ZelmoraAdmin, MenuPaneFetchesRoutesAndSavesLists) {
  api.menu = Json::parse(R"([{"name": "Mains", "menu_items": [{"id": "m1", "name": "Pho", "price": "11.00"},
                                                              {"id": "m2", "name": "Bun", "price": "10.00"}]},
                             {"name": "Drinks", "menu_items": [{"id": "d1", "name": "Tea", "price": "2.50"}]}])");
  ZelmoraMenuAdmin& pane =
      openMenu(Json{{"settings", {{"api_key", " KEY "}}}, {"menu_printer_routing", {{"m1", "Grill"}, {"gone", {"Fryer"}}}}});
  EXPECT_EQ(api.menuKeys, QStringList{"KEY"});
  ASSERT_EQ(pane.categories().size(), 2u);
  EXPECT_EQ(pane.selected(), std::optional<QString>("Mains"));
  ASSERT_EQ(pane.printers().size(), 2u);
  EXPECT_EQ(pane.categoryList()->item(0)->text(), "Mains\n2 items");
  EXPECT_TRUE(pane.saveButton()->isVisibleTo(&pane));

  auto* grill = pane.findChild<QPushButton*>("zelmoraChip_m1_Grill");
  ASSERT_NE(grill, nullptr);
  EXPECT_TRUE(grill->isChecked()) << "a single-text entry loads as a list";
  pane.findChild<QPushButton*>("zelmoraChip_m2_Fryer")->click();
  settleAdminPage();
  pane.findChild<QPushButton*>("zelmoraChip_m1_Grill")->click();
  settleAdminPage();
  QCoro::waitFor(pane.saveRouting());
  EXPECT_EQ(doc().curr({"data", "menu_printer_routing"}), (Json{{"gone", {"Fryer"}}, {"m2", {"Fryer"}}}))
      << "removing the last printer deletes the entry; items off the menu stay";
  EXPECT_EQ(pane.lastSnack(), "Printer routing saved successfully");
  EXPECT_EQ(f.sync->getStatus("zelmora"), SyncStatus::dirty);

  // A search spans categories; choosing a category clears it.
  pane.searchField()->setText(" t ");
  settleAdminPage();
  EXPECT_NE(pane.findChild<QWidget*>("zelmoraItem_d1"), nullptr);
  EXPECT_EQ(pane.findChild<QLabel*>("zelmoraItemsTitle")->text(), "Search Results");
  pane.selectCategory("Mains");
  settleAdminPage();
  EXPECT_TRUE(pane.searchField()->text().isEmpty());
  EXPECT_EQ(pane.findChild<QLabel*>("zelmoraItemsCount")->text(), "(2 items)");

  // A failed refresh keeps the menu and shows the error; closing clears only the error.
  api.menuFailure = "Failed to get menu: 500 - down";
  QCoro::waitFor(pane.fetchMenu());
  EXPECT_EQ(pane.error(), "Exception: Failed to get menu: 500 - down");
  EXPECT_EQ(pane.categories().size(), 2u);
  EXPECT_FALSE(pane.loading());
  pane.findChild<QToolButton*>("zelmoraMenuErrorClose")->click();
  EXPECT_TRUE(pane.error().isEmpty());
  EXPECT_EQ(pane.categories().size(), 2u);
}

}  // namespace
}  // namespace kestrio
