/*
 * Tests the customisation page from the list helpers up to the whole page, against real settings
 * documents and the fixture's recording remote. A typical test puts data in a document, builds a
 * panel over it, calls the panel's handlers or clicks its buttons, lets the event loop settle, and
 * then reads the document, the recorded snacks and the sync status. Settling matters because adds,
 * removes and saves finish in a later event. Questions are answered by the fixture and not by a
 * dialog, except in the last test, which taps the real one.
 */
#include "app/apps/admin/customization/customization_edit_sub.h"

#include <gtest/gtest.h>

#include <limits>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/customization/customization_env.h"
#include "app/apps/admin/customization/display_panel.h"
#include "app/apps/admin/customization/home_tile_lists.h"
#include "app/apps/admin/customization/presets_panel.h"
#include "app/apps/admin/customization/station_apps_panel.h"
#include "app/apps/admin/customization/store_wide_apps_panel.h"
#include "app/data/app_utils.h"
#include "app/mixins/settings_sync_button.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Keeps each snack in order, with its duration and colour, so tests can check that a message was
// shown and also that none was.
class CustomizationRecordedSnacks final : public SnackSink {
 public:
  std::vector<SnackBar> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(std::move(snack)); }
  // An empty string when nothing was shown, so a comparison fails with a readable message and does
  // not read past an empty vector.
  QString last() const { return shown.empty() ? QString() : shown.back().message; }
};

// The base of the panel tests: a store with its documents, a sink that records, and a confirmation
// that notes the title it was asked and answers with the value in answer.
class Customization : public ::testing::Test {
 protected:
  // Without sync, the environment is that of a page that has no sync service.
  CustomizationEnv env(bool withSync = true) {
    CustomizationEnv e;
    e.shell = f.shell.get();
    e.store = f.context.get();
    e.sync = withSync ? f.sync.get() : nullptr;
    e.snacks = &snacks;
    // This lambda is a coroutine, and its captured pointer lives in the lambda object, not in the
    // coroutine. customization::confirm copies the function before awaiting it, which keeps that
    // object alive long enough.
    e.confirm = [this](QWidget*, ConfirmText text) -> QCoro::Task<bool> {
      asked << text.title;
      co_return answer;
    };
    return e;
  }
  StoreSettingsSession& store() { return f.context->documents().store(); }
  UsersSettingsSession& users() { return f.context->documents().users(); }
  MenuSession& menu() { return f.context->documents().menu(); }

  AdminPageFixture f;
  CustomizationRecordedSnacks snacks;
  QStringList asked;
  bool answer = true;
};

// Reads the key stored in each item's user role, not its label, so the comparison does not depend
// on the language.
QStringList customizationListKeys(QListWidget* list) {
  QStringList keys;
  for (int i = 0; i < list->count(); ++i) keys << list->item(i)->data(Qt::UserRole).toString();
  return keys;
}

// A gap is a position between entries: for three entries, 0 is before the first and 3 after the
// last. It is counted while the moved entry is still in the list.
TEST(HomeTileMove, TheGapIsCountedOnTheListBeforeTheMove) {
  struct Case {
    const char* name;
    int from;
    int gap;
    QStringList after;
  };
  const QStringList abc{"a", "b", "c"};
  // Moving a from index 0 to gap 3 takes it out first, which shifts the others up, so it lands at
  // index 2: b, c, a. The gaps on either side of an entry, 1 and 2 for the middle one, both leave
  // the list as it is, as do a gap or an index outside it.
  const Case cases[] = {
      {"first below the last", 0, 3, {"b", "c", "a"}},
      {"down by one reports old + 2", 0, 2, {"b", "a", "c"}},
      {"middle down by one", 1, 3, {"a", "c", "b"}},
      {"last to the top", 2, 0, {"c", "a", "b"}},
      {"up by one", 2, 1, {"a", "c", "b"}},
      {"onto its own gap", 1, 1, abc},
      {"onto the gap after itself", 1, 2, abc},
      {"gap past the end", 0, 4, abc},
      {"no such entry", 3, 0, abc},
  };
  for (const Case& c : cases) {
    QStringList keys = abc;
    home_tiles::moveKey(keys, c.from, c.gap);
    EXPECT_EQ(keys, c.after) << c.name;
  }
  // Gap 6 lies below entry 4 and loses one when the entry is taken out, giving 5; gap 1 lies above
  // it and stays 1.
  EXPECT_EQ(home_tiles::targetIndex(4, 6), 5);
  EXPECT_EQ(home_tiles::targetIndex(4, 1), 1);
}

// The result keeps the pool's order. The second "a" is dropped, "c" is left out as already
// selected, and "x" has no effect since the pool does not hold it.
TEST(HomeTileMove, AvailableKeysFollowThePoolWithoutSelectedOrRepeatedKeys) {
  EXPECT_EQ(home_tiles::availableKeys({"a", "b", "a", "c", "d"}, {"c", "x"}), QStringList({"a", "b", "d"}));
}

// With no list stored, the panel shows the 18 default keys, and saving writes those keys into the
// document even though nothing was edited.
TEST_F(Customization, AnEmptyStoreWideListOpensAsTheDefaultsAndSavesThemExplicitly) {
  f.setData(store(), Json::object());
  StoreWideAppsPanel panel(env());
  EXPECT_EQ(panel.selectedKeys(), homeKeys());
  EXPECT_EQ(homeKeys().size(), 18);
  // Beyond the defaults the guest pages' tile is offered.
  EXPECT_EQ(panel.availableKeys(), QStringList{"kestrio_online"});
  // The panel itself is never shown, so isVisible() would be false for everything in it;
  // isVisibleTo asks whether the note would show along with the panel.
  EXPECT_FALSE(panel.availableList()->emptyNote()->isVisibleTo(&panel));
  EXPECT_EQ(customizationListKeys(panel.selectedList()->list()), homeKeys());

  panel.saveButton()->click();
  settleAdminPage();
  EXPECT_EQ(home_tiles::toKeys(store().get_store_init_page()), homeKeys());
  EXPECT_EQ(f.sync->getStatus("store"), SyncStatus::dirty);
  ASSERT_FALSE(snacks.shown.empty());
  EXPECT_EQ(snacks.last(), "Store-wide app settings saved successfully");
  EXPECT_EQ(snacks.shown.back().durationMs, 4000);
  EXPECT_EQ(snacks.shown.back().background, customization::successColor());
}

// A failed save must leave three things as they were: the user's choice in the panel, the accepted
// list in the document, and a Save button that can be pressed again.
TEST_F(Customization, ARefusedStoreWideWriteSaysSoAndKeepsTheList) {
  f.setData(store(), Json{{"store_init_page", {"dinein", "togo"}}});
  StoreWideAppsPanel panel(env());
  // JSON has no number for infinity. It is put in a field of its own, so the write is refused
  // although the list being saved is a good one.
  store().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  panel._resetToDefault();
  const QStringList chosen = panel.selectedKeys();
  panel.saveButton()->click();
  settleAdminPage();
  ASSERT_FALSE(snacks.shown.empty());
  EXPECT_TRUE(snacks.last().startsWith("Save failed: ")) << snacks.last().toStdString();
  EXPECT_EQ(panel.selectedKeys(), chosen);
  // Reads the document's orig copy: it must still hold the old two keys, although the panel now
  // shows the 18 defaults.
  EXPECT_EQ(home_tiles::toKeys(store().orig({"data", "store_init_page"}).get<std::vector<std::string>>()),
            QStringList({"dinein", "togo"}));
  EXPECT_FALSE(panel.saving());
  EXPECT_TRUE(panel.saveButton()->isEnabled());
}

TEST_F(Customization, AddAndRemoveWaitForTheEventAndAStrangeKeyIsNotOfferedOnceRemoved) {
  f.setData(store(), Json{{"store_init_page", {"dinein", "zz_custom", "togo"}}});
  StoreWideAppsPanel panel(env());
  EXPECT_EQ(panel.selectedKeys(), QStringList({"dinein", "zz_custom", "togo"}));
  EXPECT_FALSE(panel.availableKeys().contains("zz_custom"));
  // The pool holds 19 keys, the 18 defaults and kestrio_online. Taking out dinein and togo leaves
  // 17; zz_custom does not count, as it was never in the pool.
  EXPECT_EQ(panel.availableKeys().size(), 17);
  EXPECT_EQ(panel.availableKeys().back(), "kestrio_online");

  // Adding a key that is already selected changes nothing, so no key appears twice.
  panel._addApp("dinein");
  settleAdminPage();
  EXPECT_EQ(panel.selectedKeys(), QStringList({"dinein", "zz_custom", "togo"}));

  panel._addApp("kds");
  // Checked before the event loop runs: the add is queued, so the list still has its three entries
  // here.
  EXPECT_EQ(panel.selectedKeys().size(), 3) << "added before the event ended";
  settleAdminPage();
  EXPECT_EQ(panel.selectedKeys(), QStringList({"dinein", "zz_custom", "togo", "kds"}));
  EXPECT_FALSE(panel.availableKeys().contains("kds"));

  // The strange key is lost once removed: offered keys come from the pool alone, so the user can't
  // add it back from the list.
  panel._removeApp("zz_custom");
  settleAdminPage();
  EXPECT_EQ(panel.selectedKeys(), QStringList({"dinein", "togo", "kds"}));
  EXPECT_FALSE(panel.availableKeys().contains("zz_custom"));

  // A drop reports the gap on the list as it was; the panel takes its own list from it.
  QAbstractItemModel* model = panel.selectedList()->list()->model();
  // Qt's moveRow also counts its destination before the move: row 0 to 3 puts dinein last. The
  // panel must turn that gap into the same order in its own list, or the view and the saved keys
  // would differ.
  ASSERT_TRUE(model->moveRow(QModelIndex(), 0, QModelIndex(), 3));
  settleAdminPage();
  EXPECT_EQ(panel.selectedKeys(), QStringList({"togo", "kds", "dinein"}));
  EXPECT_EQ(customizationListKeys(panel.selectedList()->list()), panel.selectedKeys());
  panel._resetToDefault();
  EXPECT_EQ(panel.selectedKeys(), homeKeys());
  EXPECT_EQ(home_tiles::toKeys(store().get_store_init_page()), QStringList({"dinein", "zz_custom", "togo"}))
      << "reset writes nothing";
}

// Both changes are still queued when the panel is deleted. Settling afterwards would run them on a
// dead object if they were not dropped with it.
TEST_F(Customization, AnAddOrRemoveDueAfterThePanelHasGoneIsDropped) {
  f.setData(store(), Json{{"store_init_page", {"dinein"}}});
  auto* panel = new StoreWideAppsPanel(env());
  panel->_addApp("togo");
  panel->_removeApp("dinein");
  delete panel;
  settleAdminPage();
  EXPECT_EQ(home_tiles::toKeys(store().get_store_init_page()), QStringList({"dinein"}));
}

// An entry in the users document counts as a station by its kind, so a store with one employee has
// none. Saving then must neither write nor show a message.
TEST_F(Customization, AStoreWithoutStationsShowsItsNoticeAndSaveDoesNothing) {
  f.setData(users(), Json{{"u1", {{"kind", "EMPLOYEE"}, {"name", "Ann"}}}});
  const Json before = users().curr();
  StationAppsPanel panel(env());
  EXPECT_TRUE(panel.noStationsNotice()->isVisibleTo(&panel));
  EXPECT_FALSE(panel.station().has_value());
  EXPECT_TRUE(panel.selectedKeys().isEmpty());
  QCoro::waitFor(panel._saveSettings());
  settleAdminPage();
  EXPECT_EQ(users().curr(), before);
  EXPECT_TRUE(snacks.shown.empty());
}

// A station's entry has three distinct states: a list is its own choice, an empty list is an own
// choice of no apps, and null or no list means it follows the store-wide one.
TEST_F(Customization, StationListsSaveAsTheirModeSays) {
  // What Save stores for the first station after the steps, starting from its entry.
  struct Case {
    const char* name;
    Json entry;
    std::function<void(StationAppsPanel&)> steps;
    Json stored;  // data.<station>.store_init_page afterwards
  };
  // Two strings in braces make a JSON array here; an object would need each element to be a key
  // and value pair.
  const Json storeWide = Json{"kds", "togo"};
  const Case cases[] = {
      {"own empty list in custom mode", Json{{"kind", "STATION"}, {"store_init_page", Json::array()}},
       [](StationAppsPanel&) {}, Json::array()},
      {"customize keeps the store-wide list as its own", Json{{"kind", "STATION"}},
       [](StationAppsPanel& p) { p.customizeButton()->click(); }, storeWide},
      {"reset to the store default stores null", Json{{"kind", "STATION"}, {"store_init_page", {"ecr"}}},
       [](StationAppsPanel& p) { p.resetButton()->click(); }, Json(nullptr)},
      {"custom edits are stored", Json{{"kind", "STATION"}, {"store_init_page", {"ecr", "kds"}}},
       [](StationAppsPanel& p) {
         // Moves kds from index 1 to gap 0, giving kds, ecr. The add is queued and lands at the
         // end after settling: kds, ecr, recall.
         p._moveApp(1, 0);
         p._addApp("recall");
         settleAdminPage();
       },
       Json{"kds", "ecr", "recall"}},
  };
  for (const Case& c : cases) {
    f.setData(store(), Json{{"store_init_page", storeWide}});
    // "bar 2" is written first, but the panel lists Aft first and opens on it, so the steps and
    // the save below apply to Aft.
    f.setData(users(), Json{{"bar 2", {{"kind", "STATION"}}}, {"Aft", c.entry}});
    snacks.shown.clear();
    StationAppsPanel panel(env());
    ASSERT_EQ(panel.stationIds(), QStringList({"Aft", "bar 2"})) << c.name;
    c.steps(panel);
    panel.saveButton()->click();
    settleAdminPage();
    EXPECT_EQ(users().curr({"data", "Aft", "store_init_page"}), c.stored) << c.name;
    // Checks that the key itself is there, as the reset case must store an explicit null and not
    // just leave the key out.
    EXPECT_TRUE(users().curr({"data", "Aft"}).contains("store_init_page")) << c.name;
    EXPECT_EQ(snacks.last(), "Settings saved for station Aft") << c.name;
    EXPECT_EQ(f.sync->getStatus("users"), SyncStatus::dirty) << c.name;
  }
}

// The same promise as for the store-wide list: the added key stays in the panel after the refused
// write, so the user can try again without redoing it.
TEST_F(Customization, ARefusedStationWriteSaysSoAndKeepsTheList) {
  f.setData(users(), Json{{"Aft", {{"kind", "STATION"}, {"store_init_page", {"ecr"}}}}});
  StationAppsPanel panel(env());
  users().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  panel._addApp("kds");
  settleAdminPage();
  panel.saveButton()->click();
  settleAdminPage();
  ASSERT_FALSE(snacks.shown.empty());
  EXPECT_TRUE(snacks.last().startsWith("Save failed: ")) << snacks.last().toStdString();
  EXPECT_EQ(panel.selectedKeys(), QStringList({"ecr", "kds"}));
  EXPECT_FALSE(panel.saving());
  EXPECT_TRUE(panel.saveButton()->isEnabled());
}

// Station A has no list and follows the store, so its view allows no dragging, adding or removing.
// B has its own list and can be edited.
TEST_F(Customization, FollowingTheDefaultShowsTheStoreListReadOnlyAndSwitchingDropsEdits) {
  f.setData(store(), Json::object());
  f.setData(users(), Json{{"A", {{"kind", "STATION"}}}, {"B", {{"kind", "STATION"}, {"store_init_page", {"ecr"}}}}});
  StationAppsPanel panel(env());
  EXPECT_TRUE(panel.followsDefault());
  EXPECT_EQ(panel.selectedKeys(), homeKeys());
  EXPECT_EQ(panel.chip()->text(), "ⓘ Using Store Default");
  EXPECT_FALSE(panel.availableList()->isVisibleTo(&panel));
  EXPECT_EQ(panel.selectedList()->list()->dragDropMode(), QAbstractItemView::NoDragDrop);
  EXPECT_EQ(panel.selectedList()->list()->findChildren<QToolButton*>().size(), 0) << "no remove buttons";

  panel.stationPicker()->setCurrentIndex(1);
  EXPECT_EQ(*panel.station(), "B");
  EXPECT_FALSE(panel.followsDefault());
  EXPECT_EQ(panel.chip()->text(), "✎ Custom Settings");
  panel._removeApp("ecr");
  settleAdminPage();
  EXPECT_TRUE(panel.selectedKeys().isEmpty());
  EXPECT_TRUE(panel.selectedList()->emptyNote()->isVisibleTo(&panel));

  // Going to A and back reads B's list from the document again, which is why the removed ecr
  // returns.
  panel.stationPicker()->setCurrentIndex(0);
  panel.stationPicker()->setCurrentIndex(1);
  EXPECT_EQ(panel.selectedKeys(), QStringList({"ecr"})) << "the unsaved removal was dropped";
  // An empty choice from the picker is ignored, and the panel stays on B.
  panel._onStationChanged(std::nullopt);
  EXPECT_EQ(*panel.station(), "B");
}

// Moving the slider only changes the label; the document is written once, when the drag ends. The
// confirming snack already uses the new duration, so 10 seconds gives 10000 ms.
TEST_F(Customization, TheSliderWritesWhenADragEndsAndZeroHidesLaterSnacks) {
  f.setData(store(), Json{{"snackbar_duration", 4}});
  DisplayPanel panel(env());
  EXPECT_EQ(panel.slider()->value(), 4);
  panel._onChanged(7);
  EXPECT_EQ(panel.valueLabel()->text(), "7 sec");
  EXPECT_EQ(store().get_snackbar_duration(), 4) << "a move writes nothing";

  panel._onChangeEnd(10);
  settleAdminPage();
  EXPECT_EQ(store().get_snackbar_duration(), 10);
  ASSERT_EQ(snacks.shown.size(), 1u);
  EXPECT_EQ(snacks.last(), "Snackbar duration: 10 sec");
  EXPECT_EQ(snacks.shown.back().durationMs, 10000);

  // Zero is stored as a real value meaning no snacks, so not even this change is confirmed.
  panel._onChangeEnd(0);
  settleAdminPage();
  EXPECT_EQ(store().curr({"data", "snackbar_duration"}), 0);
  EXPECT_EQ(panel.valueLabel()->text(), "Hidden");
  EXPECT_EQ(snacks.shown.size(), 1u) << "no message for 0";
  // Goes through the helper that asks the store for its duration. A snack handed straight to the
  // sink would still be recorded.
  showSnack(snacks, &store(), "later");
  EXPECT_EQ(snacks.shown.size(), 1u) << "snacks through the store's duration are suppressed";
}

// Exactly one snack is expected, the failure; a "Snackbar duration" message next to it would claim
// a save that did not happen.
TEST_F(Customization, ARefusedDurationWriteSaysSoAndNoDuration) {
  f.setData(store(), Json{{"snackbar_duration", 4}});
  DisplayPanel panel(env());
  store().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  panel._onChangeEnd(6);
  settleAdminPage();
  ASSERT_EQ(snacks.shown.size(), 1u);
  EXPECT_TRUE(snacks.last().startsWith("Save failed: ")) << snacks.last().toStdString();
}

// The slider can't go beyond 10, while the label gives the stored value: 15 puts the slider at 10
// and still reads "15 sec". A fraction is cut and not rounded, so 3.7 gives 3, and a missing value
// gives 2.
TEST_F(Customization, TheStoredDurationOpensTheSlider) {
  struct Case {
    const char* name;
    Json data;
    int slider;
    const char* label;
  };
  const Case cases[] = {
      {"fraction cut", Json{{"snackbar_duration", 3.7}}, 3, "3 sec"},
      {"absent", Json::object(), 2, "2 sec"},
      {"above the range", Json{{"snackbar_duration", 15}}, 10, "15 sec"},
      {"zero", Json{{"snackbar_duration", 0}}, 0, "Hidden"},
  };
  for (const Case& c : cases) {
    f.setData(store(), c.data);
    DisplayPanel panel(env());
    EXPECT_EQ(panel.slider()->value(), c.slider) << c.name;
    EXPECT_EQ(panel.valueLabel()->text(), c.label) << c.name;
  }
}

// Loading a preset asks first, then replaces the menu's data, here with just the root and no
// modifiers, and marks the document for sync.
TEST_F(Customization, BlankPresetLeavesTheRootAloneMarkedForSync) {
  PresetsPanel panel(env());
  ASSERT_EQ(panel.cards().size(), 2u);
  EXPECT_EQ(panel.cards()[0]->preset().name, "Japanese Cuisine");
  EXPECT_EQ(panel.cards()[1]->preset().name, "Blank");

  QCoro::waitFor(panel.cards()[1]->_load());
  EXPECT_EQ(asked, QStringList({"Load \"Blank\"?"}));
  EXPECT_EQ(menu().curr({"data"}), blankMenuData());
  EXPECT_EQ(menu().curr({"data", "menu", "POS", "kind"}), "ROOT");
  EXPECT_EQ(menu().curr({"data", "modifier"}), Json::object());
  // A loaded preset must look like a local menu: version -1, the fixed id "menu" and no store id.
  EXPECT_EQ(menu().curr({"version"}), -1);
  EXPECT_EQ(menu().curr({"id"}), "menu");
  EXPECT_FALSE(menu().curr().contains("store_id"));
  const QString ts = QString::fromStdString(menu().curr({"ts"}).get<std::string>());
  // The time is written without a zone mark, neither a trailing Z nor a plus offset.
  EXPECT_FALSE(ts.endsWith('Z') || ts.contains('+')) << ts.toStdString();
  EXPECT_TRUE(menu().syncDirty());
  EXPECT_EQ(f.sync->getStatus("menu"), SyncStatus::dirty);
  EXPECT_EQ(snacks.last(), "\"Blank\" menu loaded.");
  EXPECT_FALSE(panel.cards()[1]->busy());
}

TEST_F(Customization, TheJapaneseMenuHasItsFourGroupsAndAModifierGroup) {
  const Json data = awaitTask(_resolveMenuData(menuPresets()[0]));
  ASSERT_TRUE(data["menu"].is_object());
  QStringList groups;
  // The root lists its groups by id, and each id is a key of the same menu object; following that
  // list gives the names in display order.
  for (const Json& id : data["menu"]["POS"]["subs"]) groups << QString::fromStdString(data["menu"][id.get<std::string>()]["name"]);
  EXPECT_EQ(groups, QStringList({"Sushi", "Ramen", "Appetizers", "Drinks"}));
  EXPECT_EQ(data["modifier"]["POS"]["subs"].size(), 1u);
}

// Whatever goes wrong with a preset, the menu in use must come through unchanged and the card must
// be ready for another try. A cancelled load is no failure and shows nothing.
TEST_F(Customization, AnUnusableAssetOrACancelledLoadLeavesTheMenu) {
  QTemporaryDir dir;
  const QString list = dir.filePath("list.json");
  {
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON but not an object, so it gets past parsing and has to be refused by its shape;
    // the file after it can't be parsed at all.
    file.write("[1, 2]");
  }
  const QString broken = dir.filePath("broken.json");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"menu\":");
  }
  struct Case {
    const char* name;
    QString path;
    bool answer;
    const char* snack;  // the start of the message; empty: none
  };
  const Case cases[] = {
      {"missing asset", dir.filePath("none.json"), true, "Failed to load menu: "},
      {"a JSON list", list, true, "Failed to load menu: "},
      {"invalid JSON", broken, true, "Failed to load menu: "},
      {"cancelled", QString(), false, ""},
  };
  for (const Case& c : cases) {
    f.setData(menu(), Json{{"menu", {{"POS", {{"kind", "ROOT"}, {"subs", {"g1"}}}}}}});
    const Json before = menu().curr();
    snacks.shown.clear();
    answer = c.answer;
    _PresetCard card(_Preset{"Test", "", "", c.path}, env());
    QCoro::waitFor(card._load());
    EXPECT_EQ(menu().curr(), before) << c.name;
    if (*c.snack) EXPECT_TRUE(snacks.last().startsWith(c.snack)) << c.name << ": " << snacks.last().toStdString();
    // A snack must appear exactly in the cases that name one, so an unexpected message after
    // cancelling fails too.
    EXPECT_EQ(snacks.shown.empty(), std::string(c.snack).empty()) << c.name;
    EXPECT_FALSE(card.busy()) << c.name;
  }
}

// Selects each tab in turn and checks three things: the panel that is open, the document its sync
// button belongs to, and that no other panel is left behind.
TEST_F(Customization, ThePageHasSixTabsWithTheSyncButtonOfEachAppsAndDisplayTab) {
  struct Tab {
    const char* label;
    const char* panel;
    const char* sync;  // empty: none
  };
  const Tab tabs[] = {
      {"Store-Wide Apps", "storeWideAppsPanel", "store"}, {"Per-Station Apps", "stationAppsPanel", "users"},
      {"Display", "displayPanel", "store"},               {"Presets", "presetsPanel", ""},
      {"Share", "sharePanel", ""},                        {"Fetch", "fetchPanel", ""},
  };
  CustomizationEditSub page(env(), nullptr);
  MasterDetailShell* shell = page.shell();
  EXPECT_EQ(shell->appBar()->title(), "Customization");
  EXPECT_EQ(shell->index(), 0);
  for (int i = 0; i < 6; ++i) {
    shell->select(i);
    settleAdminPage();
    // Widgets released with deleteLater are destroyed here; otherwise the panel of the tab just
    // left could still be found and counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell->page()->objectName(), tabs[i].panel) << tabs[i].label;
    const auto buttons = shell->appBar()->findChildren<_SyncButton*>();
    // The page is never shown, so isVisible() would rule out every button. isHidden() drops only
    // those hidden themselves.
    const QList<_SyncButton*> shown = [&] {
      QList<_SyncButton*> out;
      for (_SyncButton* b : buttons)
        if (!b->isHidden()) out << b;
      return out;
    }();
    if (*tabs[i].sync) {
      ASSERT_EQ(shown.size(), 1) << tabs[i].label;
      EXPECT_EQ(shown[0]->settingId(), tabs[i].sync) << tabs[i].label;
    } else {
      EXPECT_TRUE(shown.isEmpty()) << tabs[i].label;
    }
    int panels = 0;
    for (const char* name : {"storeWideAppsPanel", "stationAppsPanel", "displayPanel", "presetsPanel", "sharePanel",
                             "fetchPanel"})
      if (QWidget* w = page.findChild<QWidget*>(name); w && !w->isHidden()) ++panels;
    EXPECT_EQ(panels, 1) << "only the selected tab's panel exists: " << tabs[i].label;
  }

  // Without a sync service, no tab may offer a button that could not push anything.
  CustomizationEditSub bare(env(/*withSync=*/false), nullptr);
  EXPECT_TRUE(bare.shell()->appBar()->findChildren<_SyncButton*>().isEmpty());
}

// Follows one push from end to end: the button opens on the dirty status, the remote receives the
// document's data, the snack says so, and the status turns clean through the service's signal.
TEST_F(Customization, TheSyncButtonPushesItsDocumentAndSaysSo) {
  f.setData(store(), Json{{"snackbar_duration", 5}});
  f.sync->markDirty("store");
  _SyncButton button("store", env());
  EXPECT_EQ(button.button()->status(), SyncStatus::dirty);
  QCoro::waitFor(button.press());
  settleAdminPage();
  EXPECT_EQ(snacks.last(), "Settings synced successfully");
  EXPECT_EQ(snacks.shown.back().durationMs, 4000);
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["data"]["snackbar_duration"], 5);
  EXPECT_EQ(button.button()->status(), SyncStatus::clean);
}

// Checks that the section is registered with a builder and that the builder gives null, not a
// half-built page, when its context is incomplete.
TEST_F(Customization, TheAdminHostBuildsThePageForItsSection) {
  const AdminSection* section = findAdminSection("customization_edit_sub");
  ASSERT_NE(section, nullptr);
  ASSERT_NE(section->build, nullptr);
  EXPECT_EQ(section->build(f.pageContext()), nullptr) << "outside an open store's providers there is no page";
}

// The question the panels ask before a change, its button tapped as a finger taps it,
// inside the running event loop: the answer reaches the panel (a dialog deleted as it
// closed took the panel's resumption along, and the change was silently dropped).
TEST(CustomizationConfirm, ATappedAnswerReachesTheAsker) {
  struct Case {
    const char* button;
    bool expected;
  } cases[] = {{"Reset", true}, {"Cancel", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    QWidget over;
    over.show();
    testing::Answer<bool> answer(
        customization::confirm(CustomizationEnv{}, &over, ConfirmText{"Reset Apps", "Put the apps back?", "Reset", true}));
    QPushButton* button = nullptr;
    // The dialog's widgets are children of the widget it stands over, so they can be found from
    // there. The wait ends only when the button is visible, since one that is not shown yet can't
    // be tapped.
    ASSERT_TRUE(testing::waitUntil([&] {
      for (auto* b : over.findChildren<QPushButton*>())
        if (b->text() == QLatin1String(c.button) && b->isVisible()) button = b;
      return button != nullptr;
    }));
    testing::tapInLoop(button);
    // Checked before the value is read: an answer that never came must fail here, and not pass for
    // a "no".
    ASSERT_TRUE(answer.given());
    EXPECT_EQ(answer.value(), c.expected);
  }
}

}  // namespace
}  // namespace kestrio
