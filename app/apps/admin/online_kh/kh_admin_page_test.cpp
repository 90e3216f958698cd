/*
 * Drives the KitchenHub settings pane, menu pane and page against a fake service and real settings
 * documents. A test loads JSON into the "thirdparty" document, builds a pane over it, lets the
 * event loop settle, then acts through widgets or pane methods. Results are read back from the
 * document, from the calls the fake recorded and from the texts on show. The rules that turn a
 * menu reply and a stored routing into plain structures are also tested alone, without any widget.
 */
#include "app/apps/admin/online_kh/kh_admin_page.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/online_kh/kh_menu_admin.h"
#include "app/apps/admin/online_kh/kh_settings_pane.h"
#include "app/services/delivery/kh_service.h"
#include "app/shell/app_bar.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"

namespace kestrio {
namespace {

// Answers from the public JSON members, which a test may change between calls, and records what it
// was asked. A non-empty failure makes both getters throw; upsertStoreMap ignores it.
class FakeKhAdminApi final : public KhAdminApi {
 public:
  // The coordinates are numbers while the other values are text, so saving this record also covers
  // the turning of numbers into text.
  Json store = Json{{"result", {{"name", "Pho Corner"}, {"street", "1 Main St"}, {"city", "Portland"},
                                {"state", "OR"}, {"zipcode", "97201"}, {"lat", 45.5}, {"lon", -122.6}}}};
  Json menu = Json{{"result", Json::array()}};
  QString failure;
  QStringList storeKeys, menuKeys;
  struct MapRow {
    QString khStore;
    std::optional<QString> station;
    QString store;
  };
  std::vector<MapRow> mapRows;

  QCoro::Task<Json> getStore(QString key) override {
    // Recorded before the failure check, so a call that throws is still counted.
    storeKeys << key;
    // Thrown inside the coroutine, so the error reaches the pane where it awaits the task.
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    Json copy = store;
    co_return copy;
  }
  QCoro::Task<Json> getMenu(QString key) override {
    menuKeys << key;
    if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
    Json copy = menu;
    co_return copy;
  }
  QCoro::Task<> upsertStoreMap(QString khStore, std::optional<QString> station, QString store) override {
    MapRow row;  // no braced temporaries in a coroutine: GCC miscompiles them
    row.khStore = khStore;
    row.station = station;
    row.store = store;
    mapRows.push_back(std::move(row));
    co_return;
  }
};

class KhAdmin : public ::testing::Test {
 protected:
  // The order of the printers matters: the menu pane selects the first one, so the tests can count
  // on Grill.
  void SetUp() override {
    f.setData(f.context->documents().users(), Json{{"S1", {{"kind", "STATION"}}}, {"S2", {{"kind", "STATION"}}}});
    f.setData(f.context->documents().printers(),
              Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}}, Json{{"name", "Bar"}}})}}}});
  }
  SettingSession& doc() { return f.context->documents().thirdparty(); }
  // The pane gets pointers into the fixture and the fake, so both must outlive it. The store id
  // "s1" differs from station "S1" by case alone, which lets a test tell the two arguments of the
  // store map apart.
  KhPaneDeps deps() {
    KhPaneDeps d;
    d.shell = f.shell.get();
    d.document = &doc();
    d.users = &f.context->documents().users();
    d.printers = &f.context->documents().printers();
    d.api = &api;
    d.sync = f.sync.get();
    d.storeId = QStringLiteral("s1");
    return d;
  }
  // The document is filled first because the pane reads it in its constructor. A second call
  // destroys the earlier pane, so a reference from the first call must not be used after it.
  KhSettingsPane& openSettings(Json data) {
    f.setData(doc(), std::move(data));
    settings = std::make_unique<KhSettingsPane>(deps());
    settleAdminPage();
    return *settings;
  }
  // Settling lets the menu request, which the constructor only schedules, run and deliver its
  // items before the test looks.
  KhMenuAdmin& openMenu(Json data) {
    f.setData(doc(), std::move(data));
    menu = std::make_unique<KhMenuAdmin>(deps());
    settleAdminPage();
    return *menu;
  }
  Json stored(const char* key) { return doc().curr({"data", "settings", key}); }
  // Joins the texts of every label in the current store card, so a test can look for a piece
  // without knowing the layout. Needs openSettings first.
  QString cardText() {
    QStringList texts;
    for (QLabel* l : settings->storeCard()->findChildren<QLabel*>()) texts << l->text();
    return texts.join('|');
  }

  // Members are destroyed in reverse order, so the panes go before the api and the fixture they
  // point to.
  AdminPageFixture f;
  FakeKhAdminApi api;
  std::unique_ptr<KhSettingsPane> settings;
  std::unique_ptr<KhMenuAdmin> menu;
};

TEST_F(KhAdmin, TypedValuesAreSavedAtOnceAsTypedAndTheRoutingStays) {
  const Json kitchen{{"Grill", {"a", "b"}}};
  KhSettingsPane& pane = openSettings(Json{{"settings", {{"prep_time", 20}, {"kitchen", kitchen}}}});
  // The stored number 20 is shown as the text "20".
  EXPECT_EQ(pane.prepField()->text(), "20");
  EXPECT_TRUE(api.storeKeys.isEmpty()) << "opening makes no request";
  QTest::keyClicks(pane.keyField(), " K1");
  settleAdminPage();
  EXPECT_EQ(stored("api_key"), " K1") << "untrimmed";
  pane.prepField()->selectAll();
  // Emptying the field stores an empty text. The default of 15 is only for a value that is missing
  // or null.
  QTest::keyClick(pane.prepField(), Qt::Key_Backspace);
  settleAdminPage();
  EXPECT_EQ(stored("prep_time"), "");
  pane.stationList()->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, the signal that stands for a user's choice and that
  // the pane saves on, so the test emits it itself.
  emit pane.stationList()->activated(1);
  settleAdminPage();
  EXPECT_EQ(stored("station"), "S2");
  // The pane writes the whole settings object back, so this shows that a key it does not edit
  // survives.
  EXPECT_EQ(stored("kitchen"), kitchen);
  EXPECT_EQ(f.sync->getStatus("thirdparty"), SyncStatus::dirty);

  KhSettingsPane& fresh = openSettings(Json::object());
  EXPECT_EQ(fresh.prepField()->text(), "15");
  EXPECT_EQ(fresh.stationList()->currentIndex(), -1);
  EXPECT_NE(cardText().indexOf("No store info. Enter an API key and click Init."), -1);
}

TEST_F(KhAdmin, InitFetchesTheStoreAndMapsIt) {
  KhSettingsPane& pane =
      openSettings(Json{{"settings", {{"api_key", " KH-1 "}, {"station", "S1"}, {"email", "a@b.c"}}}});
  // Awaited directly rather than through a click, so the fetch, the save and the mapping are all
  // done when the checks run.
  QCoro::waitFor(pane._applyApiKey());
  // The service gets the trimmed key, while the document keeps the spaces as typed, as checked
  // below.
  EXPECT_EQ(api.storeKeys, QStringList{"KH-1"});
  EXPECT_EQ(pane.successMessage(), "Store: Pho Corner");
  EXPECT_EQ(stored("name"), "Pho Corner");
  EXPECT_EQ(stored("zip"), "97201");
  EXPECT_EQ(stored("latitude"), "45.5");
  EXPECT_EQ(stored("email"), "a@b.c") << "Init keeps e-mail and phone";
  EXPECT_EQ(stored("api_key"), " KH-1 ");
  ASSERT_EQ(api.mapRows.size(), 1u);
  EXPECT_EQ(api.mapRows[0].khStore, "KH-1");
  EXPECT_EQ(api.mapRows[0].station, std::optional<QString>("S1"));
  EXPECT_EQ(api.mapRows[0].store, "s1");
  EXPECT_NE(cardText().indexOf("Pho Corner"), -1);
  EXPECT_NE(cardText().indexOf("1 Main St, Portland, OR, 97201"), -1);

  // A record without a name.
  api.store = Json{{"result", {{"city", "Salem"}}}};
  // The new record replaces all the fetched fields, so the old name becomes empty, and without a
  // name the card falls back to its hint.
  QCoro::waitFor(pane._applyApiKey());
  EXPECT_EQ(pane.successMessage(), "Store: Unknown");
  EXPECT_NE(cardText().indexOf("No store info. Enter an API key and click Init."), -1);

  // A failure keeps the fields.
  api.failure = "kh-api-proxy error: unknown store";
  // The fetch throws before any field is assigned, so Salem from the previous record stays.
  QCoro::waitFor(pane._applyApiKey());
  EXPECT_EQ(pane.errorMessage(), "warning: Exception: kh-api-proxy error: unknown store");
  EXPECT_TRUE(pane.successMessage().isEmpty());
  EXPECT_EQ(stored("city"), "Salem");
  EXPECT_FALSE(pane.applying());
}

TEST_F(KhAdmin, InitWithoutAKeyClearsTheStoreFieldsOnly) {
  KhSettingsPane& pane = openSettings(
      Json{{"settings", {{"api_key", "  "}, {"station", "S1"}, {"prep_time", "25"}, {"name", "Old"}, {"city", "X"}}}});
  // Init messages get 5000 ms and the cleared message 50 ms, so the wait of 120 ms below outlasts
  // only the latter.
  pane.setMessageLifetimes(5000, 50);
  QCoro::waitFor(pane._applyApiKey());
  EXPECT_EQ(pane.successMessage(), "Settings cleared");
  // A key of spaces is empty once trimmed, so nothing is asked of the service.
  EXPECT_TRUE(api.storeKeys.isEmpty());
  EXPECT_EQ(stored("name"), "");
  EXPECT_EQ(stored("city"), "");
  EXPECT_EQ(stored("api_key"), "  ");
  EXPECT_EQ(stored("station"), "S1");
  EXPECT_EQ(stored("prep_time"), "25");
  QTest::qWait(120);
  EXPECT_TRUE(pane.successMessage().isEmpty()) << "the message goes after its time";
}

TEST(KhMenuRules, ItemsFromAListOrAMapOfListsAndRoutingOfLists) {
  // Holds one case for each fallback, plus two entries to be skipped: the text under "skip" and
  // the bare 3 among the drinks. That leaves three items, in the order of the reply.
  const Json result = Json::parse(R"({"Noodles": [{"id": "n1", "name": "Pho", "price": 12, "active": true},
                                                 {"item_id": "n2", "base_price": "9", "price": "11",
                                                  "provider_id": "doordash", "description": "Dry"}],
                                      "skip": "x", "Drinks": [{"name": "Tea"}, 3]})");
  const std::vector<KhMenuItem> items = khMenuItems(result);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, "n1");
  EXPECT_EQ(items[0].price, "12");
  EXPECT_TRUE(items[0].active);
  EXPECT_EQ(items[1].id, "n2") << "item_id when there is no id";
  // base_price wins over price, so "9" is taken and not "11".
  EXPECT_EQ(items[1].price, "9");
  EXPECT_EQ(items[1].provider, "doordash");
  EXPECT_EQ(items[1].name, "Unknown Item");
  EXPECT_FALSE(items[1].active);
  EXPECT_EQ(items[2].id, "");
  EXPECT_EQ(items[2].price, "0.00");
  EXPECT_EQ(khMenuItems(Json::array({Json{{"id", "a"}}})).size(), 1u);
  EXPECT_TRUE(khMenuItems(Json("menu")).empty());
  // Bar holds a single text and is dropped, while the empty list of Fry is kept as a printer
  // without items.
  EXPECT_EQ(khSavedRouting(Json{{"Grill", {"a"}}, {"Bar", "b"}, {"Fry", Json::array()}}),
            (KhRouting{{"Grill", {"a"}}, {"Fry", {}}}));
}

TEST_F(KhAdmin, MenuPaneRoutesItemsPerPrinter) {
  api.menu = Json{{"result", {{"Noodles", {{{"id", "n1"}, {"name", "Pho"}}, {{"id", "n2"}, {"name", "Bun"}}}},
                              {"Drinks", {{{"id", "d1"}, {"name", "Tea"}}}}}}};
  // Bar is stored as a text instead of a list, to show what loading makes of it.
  KhMenuAdmin& pane =
      openMenu(Json{{"settings", {{"api_key", " KH-1 "}, {"kitchen", {{"Grill", {"n1"}}, {"Bar", "d1"}}}}}});
  EXPECT_EQ(api.menuKeys, QStringList{"KH-1"});
  ASSERT_EQ(pane.items().size(), 3u);
  EXPECT_EQ(pane.selectedPrinter(), std::optional<QString>("Grill")) << "the first printer";
  EXPECT_TRUE(pane._isItemSelected("n1"));
  EXPECT_EQ(pane.routing().count("Bar"), 0u) << "a single text is dropped at load";
  QCoro::waitFor(pane.saveRouting());
  EXPECT_EQ(doc().curr({"data", "settings", "kitchen"}), (Json{{"Grill", {"n1"}}})) << "and gone at the next save";

  // The padded, lower-case search must still find Tea. _filteredItems only evens out the case, so
  // the padding has to be gone before it runs.
  pane.setSearch(" tea ");
  EXPECT_EQ(pane._filteredItems().size(), 1u);
  pane.selectAll();
  EXPECT_EQ(pane.routing().at("Grill"), (std::vector<std::string>{"n1", "n2", "d1"})) << "every item, whatever shows";
  pane._toggleItem("d1");
  EXPECT_FALSE(pane._isItemSelected("d1"));
  // Bar has no entry at this point; clearing it creates one with an empty list, and Grill keeps
  // its two items.
  pane.selectPrinter("Bar");
  pane.clearAll();
  QCoro::waitFor(pane.saveRouting());
  EXPECT_EQ(doc().curr({"data", "settings", "kitchen"}), (Json{{"Bar", Json::array()}, {"Grill", {"n1", "n2"}}}))
      << "a cleared printer keeps an empty list";
  EXPECT_EQ(doc().curr({"data", "settings", "api_key"}), " KH-1 ");
  EXPECT_EQ(pane.lastSnack(), "Kitchen routing saved successfully");
  EXPECT_EQ(f.sync->getStatus("thirdparty"), SyncStatus::dirty);
}

TEST_F(KhAdmin, MenuPaneWithoutItems) {
  // A result that is neither a list nor a map gives no items and no error.
  api.menu = Json{{"result", "none"}};
  KhMenuAdmin& pane = openMenu(Json{{"settings", {{"api_key", "KH"}, {"kitchen", {{"Grill", {"n1"}}}}}}});
  EXPECT_TRUE(pane.items().empty());
  EXPECT_TRUE(pane.saveButton()->isVisibleTo(&pane)) << "a routing to save, but no items";
  EXPECT_EQ(pane.findChild<QLabel*>("khPlaceholder")->text(), "No menu items loaded");
}

TEST_F(KhAdmin, TheMenuTabsSelectAndClearAllActOnThePane) {
  // No routing is stored, so the entry for Grill can only come from the button.
  f.setData(doc(), Json{{"settings", {{"api_key", "KH"}}}});
  api.menu = Json{{"result", {{{"id", "n1"}, {"name", "Pho"}}}}};
  KhPageDeps pageDeps;
  pageDeps.panes = deps();
  auto* page = new KhAdminPage(std::move(pageDeps));
  f.host(page, QSize(1280, 800));
  EXPECT_EQ(page->tab(), KhTab::settings);
  page->setTab(KhTab::menu);
  settleAdminPage();
  // Fatal on failure, since the lines below use the pane.
  ASSERT_NE(page->menuPane(), nullptr);
  page->selectAllButton()->click();
  EXPECT_EQ(page->menuPane()->routing().at("Grill"), std::vector<std::string>{"n1"});
  page->clearAllButton()->click();
  // at() throws on a missing key, so this also shows that clearing keeps the printer's entry.
  EXPECT_TRUE(page->menuPane()->routing().at("Grill").empty());
}

}  // namespace
}  // namespace kestrio
