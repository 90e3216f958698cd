// The table-side options and the station-to-table rows as read from the document and
// saved back over its other keys.
#include "app/apps/admin/tableside/table_side_admin_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Key order aside: the comparisons are of content.
nlohmann::json tableSideTestSorted(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Listed out of order and with a user and a room among them, so that sorting and the choice by
// kind both show. The first station is S1 and the first table T10, since "1" sorts before "2" as
// text.
const Json kTableSideUsers{{"S2", {{"kind", "STATION"}}}, {"S1", {{"kind", "STATION"}}}, {"u1", {{"kind", "USER"}}}};
const Json kTableSideHouse{{"T2", {{"kind", "TABLE"}}}, {"T10", {{"kind", "TABLE"}, {"name", "Window"}}},
                           {"r", {{"kind", "ROOM"}}}};

class TableSidePage : public ::testing::Test {
 protected:
  SettingSession& doc() { return f.context->documents().tableSideAdmin(); }
  // The page reads its stations and tables when it is built, so the three documents are filled
  // first. An earlier page is deleted before they change. Each call therefore starts from a new
  // page, and pointers to the former one's widgets are dead.
  TableSideAdminPage& open(Json data, Json users = kTableSideUsers, Json house = kTableSideHouse) {
    delete page;
    f.setData(doc(), std::move(data));
    f.setData(f.context->documents().users(), std::move(users));
    f.setData(f.context->documents().house(), std::move(house));
    TableSideAdminPageDeps deps;
    deps.page = f.deps(doc());
    deps.users = &f.context->documents().users();
    deps.house = &f.context->documents().house();
    page = new TableSideAdminPage(std::move(deps));
    f.host(page, QSize(900, 900));
    return *page;
  }
  // The click starts the save as a coroutine; it is given time to finish before a test looks at
  // the document.
  void save() {
    page->findChild<QPushButton*>("saveSettings")->click();
    settleAdminPage();
  }
  // rebuildRows() leaves its old rows to deleteLater(). Without delivering those deletions first,
  // the search would still find them and count too many.
  QList<QWidget*> rows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->mapRows()->findChildren<QWidget*>("tableMapRow", Qt::FindDirectChildrenOnly);
  }
  AdminPageFixture f;
  TableSideAdminPage* page = nullptr;
};

TEST_F(TableSidePage, StoredValuesAreReadIntoRangeAndSavedWithTheirTypes) {
  struct Case {
    const char* name;
    const char* data;
    const char* saved;
  };
  // The saved text is the whole expected data. In the second case credit_pay is the text "true",
  // which is no boolean and falls back to false, while the third accepts the text "5" as a number
  // and keeps the unknown key x.
  const Case cases[] = {
      {"no map: the first station and table", R"({})",
       R"({"table_map":{"S1":"T10"},"credit_pay":false,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"num_of_column":3})"},
      {"9 columns", R"({"num_of_column":9,"credit_pay":"true","table_map":{"S2":"T2"}})",
       R"({"table_map":{"S2":"T2"},"credit_pay":false,"prompt_tip":true,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"num_of_column":6})"},
      {"text and decimal columns; other keys kept",
       R"({"num_of_column":"5","credit_pay":true,"prompt_tip":false,"x":"kept","table_map":{"S2":"T2"}})",
       R"({"table_map":{"S2":"T2"},"credit_pay":true,"prompt_tip":false,"prompt_tip_after_pay":false,
           "email_receipt":false,"text_receipt":false,"num_of_column":5,"x":"kept"})"},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    save();
    EXPECT_EQ(tableSideTestSorted(doc().curr({"data"})), tableSideTestSorted(Json::parse(c.saved))) << c.name;
    EXPECT_EQ(page->lastSnack(), "Table-Side settings saved") << c.name;
    // A save reaches the local document and leaves it marked as not yet synced.
    EXPECT_EQ(f.sync->getStatus("table_side_admin"), SyncStatus::dirty) << c.name;
  }
  // 4.7 loses its fraction, and true and "many" are no usable numbers and give the default 3. The
  // clamp then lifts 0 and -2 to 1 and lowers 9 to 6.
  const std::pair<Json, int> columns[] = {{0, 1}, {-2, 1}, {4.7, 4}, {"5", 5}, {true, 3}, {"many", 3}, {9, 6}};
  for (const auto& [stored, saved] : columns) {
    open(Json{{"num_of_column", stored}});
    EXPECT_EQ(page->columnsBox()->currentText(), QString::number(saved)) << stored.dump();
    save();
    EXPECT_EQ(doc().curr({"data", "num_of_column"}), saved) << stored.dump();
  }
}

// A seed that cannot be opened is reported by key; the parse of the empty text then throws and
// ends the test.
Json tableSideSeed(const char* key) {
  QFile file(QStringLiteral(KESTRIO_DEMO_SEED_DIR "/%1.json").arg(QString::fromLatin1(key)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << key;
  return Json::parse(file.readAll().toStdString())["data"];
}

// The demo store as seeded: the mapping the page shows is the one stored, so the
// stations already order for it; saving untouched changes nothing of it.
TEST_F(TableSidePage, TheDemoStoresMappingIsTheStoredOne) {
  const Json stored = tableSideSeed("table_side_admin");
  // The loop below needs an object; without this check a changed seed would fail there in a less
  // obvious way.
  ASSERT_TRUE(stored.contains("table_map") && stored["table_map"].is_object());
  open(stored, tableSideSeed("users"), tableSideSeed("house"));
  std::vector<_TableMapEntry> expected;
  for (const auto& [station, table] : stored["table_map"].items()) expected.push_back({station, table.get<std::string>()});
  EXPECT_EQ(page->entries(), expected);
  ASSERT_EQ(rows().size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto boxes = rows()[static_cast<qsizetype>(i)]->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 2) << "both ids listed in the seed's users and house";
    EXPECT_EQ(boxes[0]->currentText().toStdString(), expected[i].stationId);
    // Compared by its start, because the entry may carry the table's name after the id.
    EXPECT_TRUE(boxes[1]->currentText().startsWith(QString::fromStdString(expected[i].tableId))) << i;
  }
  save();
  EXPECT_EQ(tableSideTestSorted(doc().curr({"data", "table_map"})), tableSideTestSorted(stored["table_map"]));
}

// Covers the three ways a row and the saved map can differ: an id no longer listed, a station with
// two rows and a changed station.
TEST_F(TableSidePage, RowsSaveOneEntryPerStationAndKeepUnlistedIds) {
  open(Json{{"table_map", {{"S1", "T2"}, {"GONE", "T9"}}}});
  ASSERT_EQ(rows().size(), 2);
  // Looked up by id, so the test does not rest on the order in which the map was read.
  const auto gone = std::find_if(page->entries().begin(), page->entries().end(),
                                 [](const _TableMapEntry& e) { return e.stationId == "GONE"; });
  ASSERT_NE(gone, page->entries().end());
  // This index is used again near the end; it stays right because a new row is added at the
  // bottom.
  const int goneRow = static_cast<int>(gone - page->entries().begin());
  QComboBox* goneStation = rows()[goneRow]->findChild<QComboBox*>("stationBox");
  EXPECT_EQ(goneStation->currentText(), "S1") << "an unlisted id shows the first one";
  QComboBox* goneTable = rows()[goneRow]->findChild<QComboBox*>("tableBox");
  EXPECT_EQ(goneTable->itemText(0), "T10 (Window)");
  EXPECT_EQ(goneTable->itemText(1), "T2") << "ids as text without regard to case, T10 before T2";
  // The box shows S1, yet the row in entries_ still says GONE, and the save reads the row and not
  // the box.
  save();
  EXPECT_EQ(tableSideTestSorted(doc().curr({"data", "table_map"})), tableSideTestSorted(Json{{"S1", "T2"}, {"GONE", "T9"}})) << "kept until a pick";

  // A second row for S1: the lower row's table wins.
  page->_addTableMapEntry();
  ASSERT_EQ(rows().size(), 3);
  QComboBox* table = rows()[2]->findChild<QComboBox*>("tableBox");
  // setCurrentIndex() emits no activated, so the signal is sent by hand to stand for a user's
  // pick. Index 0 is T10, and the row's station is S1, the default for a new row.
  table->setCurrentIndex(0);
  emit table->activated(0);
  save();
  EXPECT_EQ(tableSideTestSorted(doc().curr({"data", "table_map"})), tableSideTestSorted(Json{{"S1", "T10"}, {"GONE", "T9"}}));

  // The map is built from the rows at each save, so GONE vanishes with its last row and T9 moves
  // over to S2.
  page->_updateEntry(goneRow, std::string("S2"), std::nullopt);
  save();
  EXPECT_EQ(tableSideTestSorted(doc().curr({"data", "table_map"})), tableSideTestSorted(Json{{"S1", "T10"}, {"S2", "T9"}})) << "only the station changed";
}

// The rule is kept in two places, by the disabled button and in the method itself; both are tried.
TEST_F(TableSidePage, RemovingNeedsTwoRows) {
  open(Json{{"table_map", {{"S1", "T2"}}}});
  ASSERT_EQ(rows().size(), 1);
  EXPECT_FALSE(rows()[0]->findChild<QToolButton*>("removeMapping")->isEnabled());
  page->_removeTableMapEntry(0);
  EXPECT_EQ(page->entries().size(), 1u);
  page->_addTableMapEntry();
  page->_updateEntry(1, std::string("S2"), std::string("T10"));
  // Lets the rows replaced by the added one be deleted before the button is looked up.
  settleAdminPage();
  ASSERT_EQ(rows().size(), 2);
  rows()[0]->findChild<QToolButton*>("removeMapping")->click();
  // The removal is put off by a zero timer, so the list is still at two rows right after the
  // click.
  settleAdminPage();
  ASSERT_EQ(page->entries().size(), 1u);
  EXPECT_EQ(page->entries()[0], (_TableMapEntry{"S2", "T10"})) << "the other row stays";
}

// One row is still shown, with both ids empty. The save leaves it out and writes an empty object
// for the map.
TEST_F(TableSidePage, WithoutStationsOrTablesTheFieldsAreDisabledAndNothingIsMapped) {
  open(Json::object(), Json::object(), Json::object());
  ASSERT_EQ(rows().size(), 1);
  QLineEdit* station = rows()[0]->findChild<QLineEdit*>("stationField");
  ASSERT_NE(station, nullptr);
  EXPECT_FALSE(station->isEnabled());
  EXPECT_EQ(station->placeholderText(), "No stations configured");
  EXPECT_EQ(rows()[0]->findChild<QLineEdit*>("tableField")->placeholderText(), "No tables configured");
  save();
  EXPECT_EQ(doc().curr({"data", "table_map"}), Json::object());
}

TEST_F(TableSidePage, TipPromptsFollowCardPaymentWithoutLosingTheirValues) {
  open(Json{{"credit_pay", true}, {"prompt_tip", true}, {"prompt_tip_after_pay", true}});
  EXPECT_TRUE(page->option("prompt_tip")->isEnabled());
  // click() toggles the box as a user would, and the toggled signal then runs enableTips().
  page->option("credit_pay")->click();
  EXPECT_FALSE(page->option("prompt_tip")->isEnabled());
  EXPECT_FALSE(page->option("prompt_tip_after_pay")->isEnabled());
  save();
  EXPECT_EQ(doc().curr({"data", "credit_pay"}), false);
  // The box is disabled but still ticked, and the save reads the tick.
  EXPECT_EQ(doc().curr({"data", "prompt_tip_after_pay"}), true);
}

// A save that fails must say so and must not clear the mark that the document has changes.
TEST_F(TableSidePage, AFailedWriteIsSaidAndStaysMarked) {
  open(Json::object());
  // Infinity has no form in JSON. It is put under a key the page does not know, and since the page
  // keeps such keys, the value is still there when the save tries to write.
  doc().set_curr({"data", "bad"}, std::numeric_limits<double>::infinity());
  save();
  EXPECT_TRUE(page->lastSnack().startsWith("Save failed: ")) << page->lastSnack().toStdString();
  EXPECT_EQ(f.sync->getStatus("table_side_admin"), SyncStatus::dirty) << "still to be written and pushed";
}

}  // namespace
}  // namespace kestrio
